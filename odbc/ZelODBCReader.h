#pragma once

// TODBCReader: the forward-only cursor through which the data reader reads its ODBC-family
// sources. With every column of bounded size it fetches blocks of 500 rows through one row-wise
// bound buffer; otherwise (or with DisableBulkFetch) one row at a time, reading unbounded values in
// pieces.

#include "foundation/ZelODBCFieldDesc.h"
#include "foundation/ZelTypes.h"
#include "odbc/ODBCUnBinding.h"

#include <QByteArray>
#include <QString>

namespace ferrolin {

// Rows of one block fetch.
constexpr SQLULEN OdbcBlockRows = 500;

// Computes the row size (every column's buffer followed by its 8-byte length indicator), allocates
// FetchBuffer for 500 rows and binds the columns row-wise; the driver counts the rows of each block
// into NumRowsFetched.
bool OdbcBindBlockFetch(SQLHSTMT Stmt, TODBCFieldDescs &FieldDescs, QString &Error, QByteArray &FetchBuffer,
                        SQLULEN &NumRowsFetched, qint32 &RecordSize);

class TODBCReader
{
public:
    TODBCReader() = default;
    TODBCReader(const TODBCReader &) = delete;
    TODBCReader &operator=(const TODBCReader &) = delete;
    ~TODBCReader() { Finish(); }

    // Connects, runs Statement, describes the columns and chooses the fetch mode and the
    // converters. On failure logs an "Error" entry and returns false.
    bool Prepare();
    // The next row into Data: true with a row, false at the end. Data is grown to one element per
    // column when it is shorter. A failing fetch raises EZelError with the diagnostic text.
    bool ReadRecord(TTrValues &Data)
    {
        if (Data.size() < FieldDescs.size())
            Data.resize(FieldDescs.size());
        return (this->*FReadRecord)(Data);
    }
    // Releases everything Prepare opened; a second call frees nothing twice.
    void Finish();

    const TWriteToLog &onWriteToLog() const { return FWriteToLog; }
    void setOnWriteToLog(const TWriteToLog &Value) { FWriteToLog = Value; }
    const QString &Statement() const { return FStatement; }
    void setStatement(const QString &Value) { FStatement = Value; }
    const TReaderConnection &Connection() const { return FConnection; }
    void setConnection(const TReaderConnection &Value) { FConnection = Value; }

    // One description per result column.
    TODBCFieldDescs FieldDescs;

private:
    bool ReadRecordSingle(TTrValues &Data);
    bool ReadRecordBulk(TTrValues &Data);
    bool NextBlockRecord(TTrValues &Data);

    void log(const QString &Status, const QString &Text);
    void chooseConverters();
    // The value of column Column in the current row: its own buffer per row, the block otherwise.
    const char *valueAt(const TODBCFieldDesc &Desc) const
    {
        return FHasBlobs ? Desc.Value.constData() : FRBPosition;
    }
    void GetDataVariant(qint32 Column, QString &Value);
    void GetDataLong(qint32 Column, QString &Value);

    SQLHENV FHENV = SQL_NULL_HENV;
    SQLHDBC FHDBC = SQL_NULL_HDBC;
    SQLHSTMT FHSMT = SQL_NULL_HSTMT;
    TReaderConnection FConnection;
    QString FStatement;
    SQLRETURN sqlres = SQL_SUCCESS;
    SQLLEN iv = 0;
    bool FHasBlobs = false;
    qint32 FRecordSize = 0;
    qint32 FCurrentRecord = -1;
    QByteArray FFetchBuffer;
    SQLULEN FNumRowsFetched = 0;
    const char *FRBPosition = nullptr;
    const char *FRecordPosition = nullptr;
    const char *FBLPosition = nullptr;
    TWriteToLog FWriteToLog;
    TLogMessage FLogMessage;
    bool (TODBCReader::*FReadRecord)(TTrValues &Data) = &TODBCReader::ReadRecordSingle;
};

} // namespace ferrolin
