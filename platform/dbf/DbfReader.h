#pragma once

// TDbfReader: the cursor of the DBF source over a folder of dBASE tables, with the contract of the
// ODBC cursor (Connection, Statement, onWriteToLog, Prepare, ReadRecord, FieldDescs, Finish), so
// the reader's ODBC routine reads a folder of .dbf files as it reads a data source. A table is a
// .dbf file of the folder Directory, named without its extension. It answers
// "select * from TABLE" and the counts that the reader builds around a table or that statement;
// deleted records are neither delivered nor counted.

#include "foundation/ZelODBCFieldDesc.h"
#include "foundation/ZelTypes.h"
#include "platform/dbf/DbfFile.h"

#include <QString>

namespace ferrolin {

class TDbfReader
{
public:
    // Opens the table the statement names and describes its fields (or the one count column). On
    // failure logs an "Error" entry and returns false.
    bool Prepare();
    // The next record into Data: true with a row, false at the end. A memo that cannot be read
    // raises EZelError.
    bool ReadRecord(TTrValues &Data);
    void Finish();

    void setOnWriteToLog(const TWriteToLog &Value) { FWriteToLog = Value; }
    void setStatement(const QString &Value) { FStatement = Value; }
    void setConnection(const TReaderConnection &Value) { FConnection = Value; }

    TODBCFieldDescs FieldDescs;

private:
    bool Fail(const QString &Error);
    void ReadField(qsizetype Index, TTrValue &Value);

    TReaderConnection FConnection;
    QString FStatement;
    TWriteToLog FWriteToLog;
    TDbfFile FFile;
    // The statement is a count: one row with the number of live records.
    bool FCounting = false;
    bool FCountDelivered = false;
    QByteArray FMemo;
};

// The .dbf file of Directory that Table names ("ORDERS", "orders.dbf", "\"my orders\"", "[x]"),
// compared without regard to letter case; empty when the folder holds none. Only files directly
// in the folder are found, so a table text cannot reach anywhere else.
QString DbfTablePath(const QString &Directory, const QString &Table);

// The tables of Directory: the base names of its .dbf files, in double quotes where they need them.
QStringList DbfTableNames(const QString &Directory);

} // namespace ferrolin
