/*
 * Reads a query result forward, one row per call, turning column values into text. Prepare opens
 * the query, picks single-row or block fetching and gives the columns their converters; ReadRecord
 * then calls whichever row function FReadRecord points to. In block mode ReadRecordBulk fetches a
 * block and hands over to NextBlockRecord, which walks the buffer and switches back once the block
 * is used up. Converters find their value through shared state, either the column's own buffer or
 * FRBPosition, so the position must be set before they run. Finish closes the query before it
 * drops the buffer.
 */
#include "odbc/ZelODBCReader.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsConnectionStrings.h"
#include "odbc/ODBCUnStatements.h"

#include <QtEndian>

namespace ferrolin {

namespace {

// Bytes of the length indicator behind every value in a block row. Block rows are not aligned:
// values and indicators are copied out (qFromUnaligned), never read in place.
constexpr qint32 IndicatorBytes = 8;

// The two ranges work because the type codes are negative and adjacent: -4 to -1 covers the long
// and binary types, -11 to -8 the wide texts and GUID. The codes between them, -7 to -5 (bit, tiny
// and big integers), stay out.
bool isTextOrBinaryCType(SQLSMALLINT Type)
{
    return Type == SQL_C_CHAR || Type == SQL_VARCHAR ||
           (Type <= SQL_LONGVARCHAR && Type >= SQL_LONGVARBINARY) ||
           (Type <= SQL_C_WCHAR && Type >= SQL_GUID);
}

} // namespace

// Lays a row out as value, indicator, value, indicator, without padding. Columns of Size 4 and 42
// give (4 + 8) + (42 + 8) = 62 bytes a row and 31000 for 500 rows. The driver keeps the addresses
// of FetchBuffer and NumRowsFetched, so both must stay in place and the buffer must not be
// reallocated while the statement can still fetch.
bool OdbcBindBlockFetch(SQLHSTMT Stmt, TODBCFieldDescs &FieldDescs, QString &Error, QByteArray &FetchBuffer,
                        SQLULEN &NumRowsFetched, qint32 &RecordSize)
{
    RecordSize = 0;
    for (const TODBCFieldDesc &desc : FieldDescs)
        RecordSize += qint32(desc.Size) + IndicatorBytes;
    FetchBuffer = QByteArray(qsizetype(OdbcBlockRows) * RecordSize, '\0');
    auto setAttr = [&](SQLINTEGER Attribute, SQLPOINTER Value, const char *Prefix) {
        // SQL_SUCCESS_WITH_INFO counts as failure too: a driver may answer that way when it
        // substitutes another value, and the row layout here relies on the exact one.
        if (Odbc.SQLSetStmtAttrW(Stmt, Attribute, Value, 0) != SQL_SUCCESS) {
            Error = QLatin1String(Prefix) + OdbcErrorText(Stmt, SQL_HANDLE_STMT);
            return false;
        }
        return true;
    };
    // With a row size as bind type, the driver finds row n of a column at its bound address plus n
    // * RecordSize, so binding the first row is enough.
    if (!setAttr(SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQLULEN(RecordSize)),
                 "The statement could not be set up for block fetches:") ||
        !setAttr(SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(OdbcBlockRows),
                 "The statement could not be set up for block fetches:") ||
        !setAttr(SQL_ATTR_ROWS_FETCHED_PTR, &NumRowsFetched,
                 "The statement could not be set up for block fetches:"))
        return false;
    qsizetype offset = 0;
    for (TODBCFieldDesc &desc : FieldDescs) {
        if (desc.Size > 0) {
            char *value = FetchBuffer.data() + offset;
            Odbc.SQLBindCol(Stmt, SQLUSMALLINT(desc.FieldNo), desc.ODBCDataType, value, desc.Size,
                            reinterpret_cast<SQLLEN *>(value + desc.Size));
        }
        // Advances for an unbound column as well, keeping the offsets in step with RecordSize and
        // with the walk in NextBlockRecord.
        offset += desc.Size + IndicatorBytes;
    }
    return true;
}

// Reuses one message object; the object name and type come from Prepare. Without a callback the
// entry is dropped.
void TODBCReader::log(const QString &Status, const QString &Text)
{
    FLogMessage.Status = Status;
    FLogMessage.MessageText = Text;
    if (FWriteToLog)
        FWriteToLog(FLogMessage);
}

bool TODBCReader::Prepare()
{
    FLogMessage.ObjectName = FConnection.Description;
    FLogMessage.ObjectType = QStringLiteral("Reader");
    QString error;
    const bool odbcKind = FConnection.ConnectionType == dsODBC;
    // An ODBC source passes its server entry and logon separately. For the other kinds a
    // connection string is built from the connection, and the user name and password arguments
    // stay empty.
    const QString source = odbcKind ? FConnection.Logon.Server : ReaderOdbcConnectionString(FConnection);
    if (!OdbcOpenQuery(
            FHENV, FHDBC, FHSMT, source, QString(), odbcKind ? FConnection.Logon.UserName : QString(),
            odbcKind ? FConnection.Logon.Password : QString(), FStatement, FieldDescs, error,
            !FConnection.DisableBulkFetch, FConnection.ConnectionType, FConnection.Logon.TimeOut)) {
        log(QStringLiteral("Error"), error);
        return false;
    }
    // One unbounded column is enough to put the whole result into single-row mode, since a block
    // row needs a fixed size for its columns.
    FHasBlobs = FConnection.DisableBulkFetch || HasUnsizedColumn(FieldDescs);
    if (FHasBlobs) {
        FReadRecord = &TODBCReader::ReadRecordSingle;
    } else {
        FReadRecord = &TODBCReader::ReadRecordBulk;
        // When this fails the statement is already open; it stays in the members until Finish
        // releases it.
        if (!OdbcBindBlockFetch(FHSMT, FieldDescs, error, FFetchBuffer, FNumRowsFetched, FRecordSize)) {
            log(QStringLiteral("Error"), error);
            return false;
        }
        FCurrentRecord = -1;
        log(QStringLiteral("Information"), QStringLiteral("Using Bulk Fetch"));
    }
    chooseConverters();
    return true;
}

// Runs after the fetch mode is settled. The lambdas hold this and look the description up by index
// at call time, so they depend on the reader staying at its address.
void TODBCReader::chooseConverters()
{
    for (size_t i = 0; i < FieldDescs.size(); ++i) {
        TODBCFieldDesc &desc = FieldDescs[i];
        // The distance from the start of the previous column, not from the start of the row. Sizes
        // 4, 42 and 8 give 0, 12 and 50, which NextBlockRecord adds up to the positions 0, 12 and
        // 62.
        desc.FieldOffset = i == 0 ? 0 : qint32(FieldDescs[i - 1].Size) + IndicatorBytes;
        const SQLSMALLINT type = desc.ODBCDataType;
        if (isTextOrBinaryCType(type) && desc.Size == 0) {
            if (IsWideCType(type) || desc.DataType == QLatin1String("SQL_VARIANT"))
                desc.GetData = [this](qint32 Column, QString &Value) { GetDataVariant(Column, Value); };
            else
                desc.GetData = [this](qint32 Column, QString &Value) { GetDataLong(Column, Value); };
            continue;
        }
        switch (type) {
        case SQL_C_CHAR:
            desc.GetData = [this](qint32 Column, QString &Value) {
                const TODBCFieldDesc &d = FieldDescs[size_t(Column)];
                Value = OdbcAnsiText(d, valueAt(d));
            };
            break;
        case SQL_C_LONG:
            desc.GetData = [this](qint32 Column, QString &Value) {
                Value = QString::number(qFromUnaligned<qint32>(valueAt(FieldDescs[size_t(Column)])));
            };
            break;
        case SQL_C_SHORT:
            desc.GetData = [this](qint32 Column, QString &Value) {
                Value = QString::number(qFromUnaligned<qint16>(valueAt(FieldDescs[size_t(Column)])));
            };
            break;
        case SQL_C_BIT:
            desc.GetData = [this](qint32 Column, QString &Value) {
                Value = QString::number(qFromUnaligned<quint8>(valueAt(FieldDescs[size_t(Column)])));
            };
            break;
        case SQL_C_DOUBLE:
            desc.GetData = [this](qint32 Column, QString &Value) {
                Value = OdbcFloatText(qFromUnaligned<double>(valueAt(FieldDescs[size_t(Column)])));
            };
            break;
        case SQL_C_DATE:
        case SQL_C_TYPE_DATE:
            desc.GetData = [this](qint32 Column, QString &Value) {
                const auto d = qFromUnaligned<SQL_DATE_STRUCT>(valueAt(FieldDescs[size_t(Column)]));
                // A date gets a midnight time part, as in "2024-03-05 00:00:00.000".
                Value = OdbcTimestampText(d.year, d.month, d.day, 0, 0, 0, 0);
            };
            break;
        case SQL_C_TIME:
        case SQL_C_TYPE_TIME:
            desc.GetData = [this](qint32 Column, QString &Value) {
                const auto t = qFromUnaligned<SQL_TIME_STRUCT>(valueAt(FieldDescs[size_t(Column)]));
                Value = OdbcTimeText(t.hour, t.minute, t.second);
            };
            break;
        case SQL_C_TIMESTAMP:
        case SQL_C_TYPE_TIMESTAMP:
            desc.GetData = [this](qint32 Column, QString &Value) {
                const auto t = qFromUnaligned<SQL_TIMESTAMP_STRUCT>(valueAt(FieldDescs[size_t(Column)]));
                // The fraction counts nanoseconds; the division cuts to milliseconds, so 123456789
                // gives 123.
                Value = OdbcTimestampText(t.year, t.month, t.day, t.hour, t.minute, t.second,
                                          int(t.fraction / 1000000));
            };
            break;
        default:
            // SQL_C_WCHAR arrives here, having no case of its own above.
            if (isTextOrBinaryCType(type)) {
                desc.GetData = [this](qint32 Column, QString &Value) {
                    const TODBCFieldDesc &d = FieldDescs[size_t(Column)];
                    Value = OdbcWideText(d, valueAt(d));
                };
            } else {
                // No converter (interval types, for instance): the value arrives as an empty text.
                desc.GetData = nullptr;
            }
            break;
        }
    }
}

void TODBCReader::GetDataVariant(qint32 Column, QString &Value)
{
    TODBCFieldDesc &desc = FieldDescs[size_t(Column)];
    const TPiecewiseRead read = OdbcReadPieces(FHSMT, SQLUSMALLINT(desc.FieldNo), desc.ODBCDataType);
    sqlres = read.Result;
    iv = read.Indicator;
    // BufferLength carries the NULL state back to ReadRecordSingle, which tests it after the call.
    desc.BufferLength = read.IsNull() ? SQL_NULL_DATA : read.Bytes.size();
    // The byte count is halved to get UTF-16 units: 10 bytes are 5 units.
    Value = FromSqlW(reinterpret_cast<const SQLWCHAR *>(read.Bytes.constData()), read.Bytes.size() / 2);
}

void TODBCReader::GetDataLong(qint32 Column, QString &Value)
{
    TODBCFieldDesc &desc = FieldDescs[size_t(Column)];
    const TPiecewiseRead read = OdbcReadPieces(FHSMT, SQLUSMALLINT(desc.FieldNo), desc.ODBCDataType);
    sqlres = read.Result;
    iv = read.Indicator;
    // A failed read does not end the row: it is logged, and the length 0 makes the cell an empty
    // text rather than NULL.
    if (read.Result == SQL_ERROR) {
        log(QStringLiteral("Error"), QStringLiteral("A value could not be read:") +
                                         OdbcErrorText(FHSMT, SQL_HANDLE_STMT) +
                                         QStringLiteral(", Field Name: ") + desc.FieldName);
        desc.BufferLength = 0;
        Value.clear();
        return;
    }
    desc.BufferLength = read.IsNull() ? SQL_NULL_DATA : read.Bytes.size();
    Value = AnsiToString(read.Bytes);
}

bool TODBCReader::ReadRecordSingle(TTrValues &Data)
{
    sqlres = Odbc.SQLFetch(FHSMT);
    // Any result but success and end of data raises, including SQL_SUCCESS_WITH_INFO.
    if (sqlres != SQL_SUCCESS) {
        if (sqlres == SQL_NO_DATA)
            return false;
        throw EZelError(OdbcErrorText(FHSMT, SQL_HANDLE_STMT));
    }
    for (size_t i = 0; i < FieldDescs.size(); ++i) {
        TODBCFieldDesc &desc = FieldDescs[i];
        TTrValue &cell = Data[i];
        // Bound columns already have their length from the fetch, but here GetData has to run
        // before the NULL test. Going through the columns in ascending order also suits drivers
        // that demand it of SQLGetData.
        if (desc.Size == 0) {
            // Read in pieces: the read itself tells whether the value is NULL.
            cell.StrValue.clear();
            if (desc.GetData)
                desc.GetData(qint32(i), cell.StrValue);
            cell.ValueIsNull = desc.BufferLength == SQL_NULL_DATA;
            if (cell.ValueIsNull)
                cell.StrValue.clear();
            continue;
        }
        cell.ValueIsNull = desc.BufferLength == SQL_NULL_DATA;
        if (cell.ValueIsNull || !desc.GetData)
            cell.StrValue.clear();
        else
            desc.GetData(qint32(i), cell.StrValue);
    }
    return true;
}

// Called when no rows of a block are left. One SQLFetch fills up to 500 rows, so 1200 rows arrive
// as 500, 500 and 200, and the next call meets SQL_NO_DATA.
bool TODBCReader::ReadRecordBulk(TTrValues &Data)
{
    sqlres = Odbc.SQLFetch(FHSMT);
    if (sqlres == SQL_NO_DATA)
        return false;
    if (sqlres != SQL_SUCCESS)
        throw EZelError(OdbcErrorText(FHSMT, SQL_HANDLE_STMT));
    if (FNumRowsFetched == 0)
        return false;
    FCurrentRecord = 0;
    // Must be set before NextBlockRecord runs: for a block of one row that call already switches
    // back to ReadRecordBulk, and a later assignment would undo it.
    FReadRecord = &TODBCReader::NextBlockRecord;
    FRecordPosition = FFetchBuffer.constData();
    const qint32 recordSize = FRecordSize;
    // NextBlockRecord steps forward by FRecordSize before reading. A step of 0 keeps it on the
    // first row; the real size is restored for the following rows.
    FRecordSize = 0;
    const bool result = NextBlockRecord(Data);
    FRecordSize = recordSize;
    return result;
}

bool TODBCReader::NextBlockRecord(TTrValues &Data)
{
    FRecordPosition += FRecordSize;
    FRBPosition = FRecordPosition;
    for (size_t i = 0; i < FieldDescs.size(); ++i) {
        TODBCFieldDesc &desc = FieldDescs[i];
        FRBPosition += desc.FieldOffset;
        FBLPosition = FRBPosition + desc.Size;
        // Copied into the description because the text converters take the value's length from
        // there.
        desc.BufferLength = qFromUnaligned<SQLLEN>(FBLPosition);
        TTrValue &cell = Data[i];
        cell.ValueIsNull = desc.BufferLength == SQL_NULL_DATA;
        if (cell.ValueIsNull || !desc.GetData)
            cell.StrValue.clear();
        else
            desc.GetData(qint32(i), cell.StrValue);
    }
    ++FCurrentRecord;
    // FCurrentRecord now equals the number of rows handed out. After the last fetched row, the
    // next call has to fetch a new block instead of stepping past the data.
    if (SQLULEN(FCurrentRecord) >= FNumRowsFetched) {
        FCurrentRecord = -1;
        FReadRecord = &TODBCReader::ReadRecordBulk;
    }
    return true;
}

void TODBCReader::Finish()
{
    if (FHSMT || FHDBC || FHENV)
        OdbcCloseQuery(FHENV, FHDBC, FHSMT, FieldDescs);
    // Released after the statement is closed, because the driver holds addresses inside this
    // buffer while the columns are bound.
    FFetchBuffer = QByteArray();
    FRBPosition = FRecordPosition = FBLPosition = nullptr;
    FReadRecord = &TODBCReader::ReadRecordSingle;
}

} // namespace ferrolin
