#pragma once

// TDbfReader: the cursor of the DBF source over a folder of dBASE tables, with the contract of the
// ODBC cursor (Connection, Statement, onWriteToLog, Prepare, ReadRecord, FieldDescs, Finish), so
// the reader's ODBC routine reads a folder of .dbf files as it reads a data source. A table is a
// .dbf file of the folder Directory, named with or without its extension. The statement is one SQL
// select (SQLite's dialect, with the ODBC escapes and scalar functions of DbfOdbcEscapes.h) over
// those tables, run by SQLite over our dBASE reader (DbfSqlTables.h): a column list, WHERE,
// ORDER BY, joins, and the counts the reader builds around a table or a statement. Columns are
// described as the dBASE ODBC driver describes them. No value may be longer than the longest value
// (kMaxValueLength), nor the statement hold more memory than its budget (DbfHeap.h).

#include "foundation/ZelODBCFieldDesc.h"
#include "foundation/ZelTypes.h"
#include "platform/dbf/DbfFile.h"

#include <QString>

#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ferrolin {

class TDbfReader
{
public:
    TDbfReader() = default;
    TDbfReader(const TDbfReader &) = delete;
    TDbfReader &operator=(const TDbfReader &) = delete;
    ~TDbfReader() { Finish(); }

    // Prepares the statement over the tables it names and describes its columns. On failure
    // (a table the folder does not have, a damaged file, an error in the statement) logs an
    // "Error" entry and returns false.
    bool Prepare();
    // The next row into Data: true with a row, false at the end. A record that cannot be read
    // (a damaged memo) raises EZelError.
    bool ReadRecord(TTrValues &Data);
    void Finish();

    void setOnWriteToLog(const TWriteToLog &Value) { FWriteToLog = Value; }
    void setStatement(const QString &Value) { FStatement = Value; }
    void setConnection(const TReaderConnection &Value) { FConnection = Value; }

    TODBCFieldDescs FieldDescs;

private:
    bool Fail(const QString &Error);
    bool PrepareStatement(QString &Error);
    QString SqliteError() const;

    TReaderConnection FConnection;
    QString FStatement;
    TWriteToLog FWriteToLog;
    sqlite3 *FDb = nullptr;
    sqlite3_stmt *FQuery = nullptr;
    // The kind of field of each result column (Text for an expression).
    std::vector<TDbfKind> FKinds;
};

// The .dbf file of Directory that Table names ("ORDERS", "orders.dbf", "\"my orders\"", "[x]"),
// compared without regard to letter case; empty when the folder holds none. Only files directly
// in the folder are found, so a table text cannot reach anywhere else.
QString DbfTablePath(const QString &Directory, const QString &Table);

// The tables of Directory: the base names of its .dbf files, in double quotes where they need them.
QStringList DbfTableNames(const QString &Directory);

} // namespace ferrolin
