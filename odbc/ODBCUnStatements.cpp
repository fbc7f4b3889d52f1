/*
 * Runs statements over the ODBC function table and turns result rows into text. A query goes
 * through connecting, allocating a statement, executing, describing the columns and binding
 * buffers; OdbcColumnText then fetches one row per call, and OdbcCloseQuery releases everything.
 * The field descriptions are the shared state: describing sets the C type and Size, binding hands
 * their buffers to the driver, and fetching fills StrValue. A Size of 0 marks a column that is not
 * bound, such as long text, which is read in pieces after the fetch. Functions that fail leave the
 * handles made so far to the caller, unless the handles are their own local ones.
 */
#include "odbc/ODBCUnStatements.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "odbc/ODBCUnBulkCopy.h"

#include <QDate>
#include <QTime>
#include <QtEndian>

#include <cstdio>
#include <vector>

namespace ferrolin {

namespace {

// Column sizes above this are read in pieces rather than bound: 500 block rows of such buffers
// would take more memory than the rows are worth.
constexpr qint32 MaxBoundCharacters = 16000;
// Piece size of a read whose total length the driver does not tell (2 to the power of 20).
constexpr SQLLEN UnknownLengthPiece = 1 << 20;

// Bytes of a wide buffer for Characters characters: two UTF-16 units each (a character outside
// the basic plane takes two) and the terminator.
qintptr wideBufferSize(qint32 Characters)
{
    // A varchar(50) gets 4 * 50 + 2 = 202 bytes. An unknown length (0 or less) or one above the
    // limit gives 0, which sends the column to OdbcReadPieces.
    return Characters > 0 && Characters <= MaxBoundCharacters ? 4 * qintptr(Characters) + 2 : 0;
}

void writeDigits(QChar *Target, quint32 Value, int Width)
{
    // Fills from the right with leading zeros, so 7 in width 2 gives "07". Digits beyond Width are
    // dropped, so the text never grows past its field.
    for (int i = Width - 1; i >= 0; --i) {
        Target[i] = QChar(u'0' + Value % 10);
        Value /= 10;
    }
}

// The text of a bound value of a fixed-size or bounded type; Buffer holds Desc.Size bytes.
QString boundText(const TODBCFieldDesc &Desc, const char *Buffer)
{
    switch (Desc.ODBCDataType) {
    case SQL_C_LONG:
        // A byte array promises no alignment for larger types, so numbers are copied out rather
        // than read through a cast pointer.
        return QString::number(qFromUnaligned<qint32>(Buffer));
    case SQL_C_SHORT:
        return QString::number(qFromUnaligned<qint16>(Buffer));
    case SQL_C_BIT:
        return QString::number(qFromUnaligned<quint8>(Buffer));
    case SQL_C_DOUBLE:
        return OdbcFloatText(qFromUnaligned<double>(Buffer));
    default:
        break;
    }
    return IsWideCType(Desc.ODBCDataType) ? OdbcWideText(Desc, Buffer) : OdbcAnsiText(Desc, Buffer);
}

// Bytes of a bound text value: the indicator, cut at the buffer less its terminator.
qintptr boundLength(const TODBCFieldDesc &Desc, qintptr Terminator)
{
    // A driver reports the full length of a value it had to cut, or a negative code when it
    // doesn't know it. With Size 202 and an indicator of 300, a wide text is read up to 200 bytes.
    // NULL has to be ruled out by the caller, since its negative indicator would also give the
    // limit.
    const qintptr limit = Desc.Size - Terminator;
    return Desc.BufferLength >= 0 && Desc.BufferLength <= limit ? Desc.BufferLength : limit;
}

} // namespace

QString OdbcWideText(const TODBCFieldDesc &Desc, const char *Buffer)
{
    return FromSqlW(reinterpret_cast<const SQLWCHAR *>(Buffer), boundLength(Desc, 2) / 2);
}

QString OdbcAnsiText(const TODBCFieldDesc &Desc, const char *Buffer)
{
    // Ends at the first zero byte even when the indicator says more, so padding after the
    // terminator stays out of the text.
    return AnsiToString(QByteArray(Buffer, int(qstrnlen(Buffer, size_t(boundLength(Desc, 1))))));
}

QString OdbcFloatText(double Value)
{
    char buffer[40];
    // Fifteen significant digits survive the trip through a double, so 0.1 prints as 0.1 and not
    // with trailing noise.
    std::snprintf(buffer, sizeof buffer, "%.15G", Value);
    QString text = QString::fromLatin1(buffer);
    const qsizetype e = text.indexOf(QLatin1Char('E'));
    if (e >= 0) {
        // C writes E+20 and E-05; the general format writes E20 and E-5.
        QString mantissa = text.left(e);
        QString exponent = text.mid(e + 1);
        const bool negative = exponent.startsWith(QLatin1Char('-'));
        // C always writes a sign after the E, so the first character can go unseen. The loop below
        // keeps the last digit: "1E-05" becomes "1E-5" and "1E+20" becomes "1E20".
        exponent.remove(0, 1);
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
            exponent.remove(0, 1);
        text = mantissa + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + exponent;
    }
    text.replace(QLatin1Char('.'), RegionalSettings().DecimalSeparator);
    return text;
}

QString OdbcTimestampText(int Year, int Month, int Day, int Hour, int Minute, int Second, int Milliseconds,
                          QChar TimeSeparator)
{
    QString text = QStringLiteral("0000-00-00 00:00:00.000");
    // Calling data() detaches the text from the shared literal, so the digits are written into a
    // private copy.
    QChar *c = text.data();
    // The offsets follow the template: year at 0, month at 5, day at 8, hour at 11, minute at 14,
    // second at 17, milliseconds at 20. The cast to 16 bits keeps a negative year from becoming a
    // huge number, though just its last four digits are shown.
    writeDigits(c, quint32(quint16(Year)), 4);
    writeDigits(c + 5, quint32(Month), 2);
    writeDigits(c + 8, quint32(Day), 2);
    writeDigits(c + 11, quint32(Hour), 2);
    writeDigits(c + 14, quint32(Minute), 2);
    writeDigits(c + 17, quint32(Second), 2);
    writeDigits(c + 20, quint32(Milliseconds), 3);
    c[13] = TimeSeparator;
    c[16] = TimeSeparator;
    return text;
}

// The milliseconds stay at the template's zeros: 7, 5, 9 gives "07:05:09.000".
QString OdbcTimeText(int Hour, int Minute, int Second)
{
    QString text = QStringLiteral("00:00:00.000");
    QChar *c = text.data();
    writeDigits(c, quint32(Hour), 2);
    writeDigits(c + 3, quint32(Minute), 2);
    writeDigits(c + 6, quint32(Second), 2);
    return text;
}

// Makes the two handles every connection needs. On failure a handle that was already made stays in
// Env, and the caller frees it with OdbcDisconnect.
bool OdbcAllocEnvDbc(SQLHENV &Env, SQLHDBC &Dbc, QString &Error)
{
    LoadOdbc();
    if (Odbc.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &Env) != SQL_SUCCESS) {
        Error = OdbcFailureText("The ODBC driver manager could not be started:", Env, SQL_HANDLE_ENV);
        return false;
    }
    // The version must be declared before a connection handle is allocated; the driver manager
    // refuses the allocation otherwise.
    if (Odbc.SQLSetEnvAttr(Env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0) !=
        SQL_SUCCESS) {
        Error = OdbcFailureText("The ODBC driver manager could not be started:", Env, SQL_HANDLE_ENV);
        return false;
    }
    if (Odbc.SQLAllocHandle(SQL_HANDLE_DBC, Env, &Dbc) != SQL_SUCCESS) {
        Error = OdbcFailureText("The ODBC driver manager could not make a connection:", Env, SQL_HANDLE_ENV);
        return false;
    }
    return true;
}

bool OdbcConnect(SQLHENV &Env, SQLHDBC &Dbc, const QString &Dsn, const QString &UserName,
                 const QString &Password, QString &Error)
{
    if (!OdbcAllocEnvDbc(Env, Dbc, Error))
        return false;
    // With no user name and password, a text that names a driver is taken as a whole connection
    // string. Everything else is a data source name for SQLConnectW, which would not understand
    // "DRIVER=...;SERVER=...".
    if (UserName.isEmpty() && Password.isEmpty() && Dsn.toUpper().contains(QLatin1String("DRIVER="))) {
        SQLWCHAR out[4096];
        SQLSMALLINT outLength = 0;
        // SQL_DRIVER_NOPROMPT makes an incomplete string fail instead of opening a dialog. The
        // completed string in out is not used here; OdbcCompleteConnectionString returns it.
        const SQLRETURN rc = Odbc.SQLDriverConnectW(Dbc, nullptr, ToSqlW(Dsn), SQL_NTS, out, 4096, &outLength,
                                                    SQL_DRIVER_NOPROMPT);
        if (!OdbcSucceeded(rc)) {
            Error = OdbcFailureText("The driver refused the connection:", Dbc, SQL_HANDLE_DBC);
            return false;
        }
        return true;
    }
    const SQLRETURN rc =
        Odbc.SQLConnectW(Dbc, ToSqlW(Dsn), SQLSMALLINT(Dsn.size()), ToSqlW(UserName),
                         SQLSMALLINT(UserName.size()), ToSqlW(Password), SQLSMALLINT(Password.size()));
    if (!OdbcSucceeded(rc)) {
        Error = OdbcFailureText("The driver refused the connection:", Dbc, SQL_HANDLE_DBC);
        return false;
    }
    return true;
}

bool OdbcConnectStmt(const QString &ServerOrDsn, const QString &Database, const QString &UserName,
                     const QString &Password, SQLHENV &Env, SQLHDBC &Dbc, SQLHSTMT &Stmt, QString &Error)
{
    // A database name selects the BcpConnect route, with ServerOrDsn passed on as the server;
    // without one ServerOrDsn is a data source name or connection string.
    const bool connected = Database.isEmpty()
                               ? OdbcConnect(Env, Dbc, ServerOrDsn, UserName, Password, Error)
                               : BcpConnect(UserName, Password, Database, ServerOrDsn, Env, Dbc, Error);
    if (!connected)
        return false;
    if (Odbc.SQLAllocHandle(SQL_HANDLE_STMT, Dbc, &Stmt) != SQL_SUCCESS) {
        Error = OdbcFailureText("The driver could not make a statement:", Dbc, SQL_HANDLE_DBC);
        return false;
    }
    return true;
}

bool OdbcCompleteConnectionString(const QString &In, QString &Out, QString &Error)
{
    // A completed string longer than the buffer is reported with its whole length: connect once
    // more with a buffer of that size rather than read past the first one.
    SQLSMALLINT capacity = 1024;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Each attempt has its own handles and closes them on every path, so no connection
        // outlives the call.
        SQLHENV env = SQL_NULL_HENV;
        SQLHDBC dbc = SQL_NULL_HDBC;
        if (!OdbcAllocEnvDbc(env, dbc, Error)) {
            OdbcDisconnect(env, dbc);
            return false;
        }
        std::vector<SQLWCHAR> out(size_t(capacity) + 1, 0);
        SQLSMALLINT outLength = 0;
        const SQLRETURN rc = Odbc.SQLDriverConnectW(dbc, nullptr, ToSqlW(In), SQL_NTS, out.data(), capacity,
                                                    &outLength, SQL_DRIVER_NOPROMPT);
        if (!OdbcSucceeded(rc)) {
            Error = OdbcFailureText("The driver refused the connection:", dbc, SQL_HANDLE_DBC);
            OdbcDisconnect(env, dbc);
            return false;
        }
        OdbcDisconnect(env, dbc);
        // The length excludes the terminator, so it must be smaller than the capacity to have
        // fitted. A string of 1500 characters fails the first test against 1024, and the second
        // attempt with 1501 holds it.
        if (outLength < capacity) {
            Out = FromSqlW(out.data(), qMax<SQLSMALLINT>(outLength, 0));
            return true;
        }
        // The driver takes the capacity as a signed 16-bit number, hence the cap at 32767.
        capacity = SQLSMALLINT(qMin<int>(outLength + 1, 32767));
    }
    Error = QStringLiteral("The connection string the driver completed is too long");
    return false;
}

// Can be called after a partial connect and more than once, because null handles are skipped and
// freed ones are set to null.
void OdbcDisconnect(SQLHENV &Env, SQLHDBC &Dbc)
{
    // Without the loaded library there are no functions to call, and no handles can have been made
    // through them.
    if (!OdbcLibraryHandle)
        return;
    // The order is fixed by ODBC: disconnect, free the connection, then free the environment it
    // was made from.
    if (Dbc) {
        Odbc.SQLDisconnect(Dbc);
        Odbc.SQLFreeHandle(SQL_HANDLE_DBC, Dbc);
        Dbc = SQL_NULL_HDBC;
    }
    if (Env) {
        Odbc.SQLFreeHandle(SQL_HANDLE_ENV, Env);
        Env = SQL_NULL_HENV;
    }
}

// After a failed prepare Stmt is still allocated and remains the caller's to free.
bool OdbcPrepare(SQLHENV, SQLHDBC Dbc, SQLHSTMT &Stmt, const QString &Sql, QString &Error)
{
    if (Odbc.SQLAllocHandle(SQL_HANDLE_STMT, Dbc, &Stmt) != SQL_SUCCESS) {
        Error = OdbcFailureText("The driver could not make a statement:", Dbc, SQL_HANDLE_DBC);
        return false;
    }
    if (Odbc.SQLPrepareW(Stmt, ToSqlW(Sql), SQL_NTS) != SQL_SUCCESS) {
        Error = OdbcStatementFailureText(Sql, "could not be prepared", Stmt);
        return false;
    }
    return true;
}

bool OdbcExecSql(SQLHDBC Dbc, const QString &Sql, QString &Error, TOdbcRunningStatement *Running)
{
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (Odbc.SQLAllocHandle(SQL_HANDLE_STMT, Dbc, &stmt) != SQL_SUCCESS) {
        Error = OdbcFailureText("The driver could not make a statement:", Dbc, SQL_HANDLE_DBC);
        return false;
    }
    // SQL_NO_DATA is no failure here: an update or delete that touches no row returns it, and so
    // does SQLMoreResults when nothing follows.
    auto ok = [](SQLRETURN Rc) { return OdbcSucceeded(Rc) || Rc == SQL_NO_DATA; };
    bool ran;
    {
        // The inner block ends this object's life before the handle is freed below. The step to
        // the next result brings out an error that a batch reports only after its first result.
        const TOdbcRunningScope running(Running, stmt);
        ran = ok(Odbc.SQLExecDirectW(stmt, ToSqlW(Sql), SQL_NTS)) && ok(Odbc.SQLMoreResults(stmt));
    }
    if (!ran) {
        // The message belongs to the statement handle and would be lost once that is freed.
        Error = OdbcErrorText(stmt, SQL_HANDLE_STMT);
        Odbc.SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return false;
    }
    Odbc.SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return true;
}

// Asks the driver for type, name and size of a column, counted from 1, then picks the C type to
// fetch it as and the buffer Size. Size 0 means unbound; the original type code is replaced in
// most cases.
bool OdbcDescribeColumn(SQLHSTMT Stmt, SQLUSMALLINT ColumnNo, TODBCFieldDesc &Desc, QString &Error)
{
    SQLWCHAR typeName[64] = {0};
    SQLSMALLINT typeNameLength = 0;
    // This call counts its buffer in bytes, while SQLDescribeColW below counts characters.
    if (Odbc.SQLColAttributeW(Stmt, ColumnNo, SQL_DESC_TYPE_NAME, typeName, sizeof typeName, &typeNameLength,
                              nullptr) != SQL_SUCCESS) {
        Error = OdbcFailureText("The columns of the result could not be described:", Stmt, SQL_HANDLE_STMT);
        return false;
    }
    Desc.DataType = FromSqlW(typeName).toUpper();

    SQLWCHAR name[255] = {0};
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT dataType = 0;
    SQLULEN columnSize = 0;
    SQLSMALLINT decimalDigits = 0;
    SQLSMALLINT nullable = 0;
    if (Odbc.SQLDescribeColW(Stmt, ColumnNo, name, 254, &nameLength, &dataType, &columnSize, &decimalDigits,
                             &nullable) != SQL_SUCCESS) {
        Error = OdbcFailureText("The columns of the result could not be described:", Stmt, SQL_HANDLE_STMT);
        return false;
    }
    Desc.FieldName = FromSqlW(name);
    Desc.ODBCDataType = dataType;
    // Drivers may report sizes beyond 32 bits for unlimited columns; the cap keeps the number from
    // turning negative.
    Desc.Length = columnSize > SQLULEN(INT32_MAX) ? INT32_MAX : qint32(columnSize);
    Desc.Precision = Desc.Length;
    Desc.Scale = decimalDigits;
    Desc.Mandatory = MandatoryFromNullable(nullable);
    Desc.FieldNo = ColumnNo;

    auto fetchAs = [&Desc](SQLSMALLINT Type, qintptr Size) {
        Desc.ODBCDataType = Type;
        Desc.Size = Size;
    };
    // Dates and timestamps are fixed-size structures without decimal digits.
    auto fixedStructure = [&Desc](SQLSMALLINT Type, qintptr Size) {
        Desc.ODBCDataType = Type;
        Desc.Size = Size;
        Desc.Length = qint32(Size);
        Desc.Scale = 0;
    };
    switch (dataType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
        // Drivers deliver 8-bit text in their own encoding (UTF-8 here): wide text is never cut.
        fetchAs(SQL_C_WCHAR, wideBufferSize(Desc.Length));
        break;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
    case -151: // SQL_SS_UDT
    case -152: // SQL_SS_XML
        fetchAs(SQL_C_WCHAR, 0);
        break;
    case SQL_GUID:
        // The text form of a GUID has 36 characters, so it fits with its terminator.
        fetchAs(SQL_C_CHAR, 80);
        break;
    case -154: // SQL_SS_TIME2
        fetchAs(SQL_C_CHAR, 20);
        break;
    case -155: // SQL_SS_TIMESTAMPOFFSET
        fixedStructure(SQL_C_TIMESTAMP, 16);
        break;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
    case -150: // SQL_SS_VARIANT
        if (Desc.DataType == QLatin1String("DATETIMEOFFSET"))
            fixedStructure(SQL_C_TIMESTAMP, 16);
        else
            fetchAs(Desc.DataType == QLatin1String("TIMESTAMP") ? SQL_C_CHAR : SQL_C_BINARY, 0);
        break;
    case SQL_BIGINT:
        // As text: a double keeps only 15 digits.
        fetchAs(SQL_C_WCHAR, wideBufferSize(qMax(Desc.Length, 20) + 1));
        break;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        // As text with room for the sign, the decimal point and a leading zero.
        fetchAs(SQL_C_WCHAR, Desc.Length > 0 ? wideBufferSize(Desc.Length + 3) : 0);
        break;
    case SQL_TINYINT:
    case SQL_SMALLINT:
        fetchAs(SQL_C_SHORT, 2);
        break;
    case SQL_BIT:
        fetchAs(SQL_C_BIT, 2);
        break;
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
        fetchAs(SQL_C_DOUBLE, 8);
        break;
    case SQL_INTEGER:
        // Only four of the eight bytes are filled by SQL_C_LONG, and boundText reads just those.
        fetchAs(SQL_C_LONG, 8);
        break;
    case SQL_DATE:
    case SQL_TYPE_DATE:
        fixedStructure(SQL_C_DATE, 6);
        break;
    case SQL_TIME:
    case SQL_TYPE_TIME:
        // The type code stays as reported, because SQL and C use the same codes for times. Six
        // bytes hold hour, minute and second of two bytes each.
        Desc.Size = 6;
        Desc.Scale = 0;
        break;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
        fixedStructure(dataType, 16);
        break;
    default:
        Desc.Size = 0;
        break;
    }
    // Copied after the switch, so both take the C type chosen above and not the column's SQL type.
    Desc.ValueType = Desc.ODBCDataType;
    Desc.ParamType = Desc.ODBCDataType;
    return true;
}

bool HasUnsizedColumn(const TODBCFieldDescs &FieldDescs)
{
    for (const TODBCFieldDesc &desc : FieldDescs) {
        if (desc.Size == 0)
            return true;
    }
    return false;
}

bool OdbcOpenQuery(SQLHENV &Env, SQLHDBC &Dbc, SQLHSTMT &Stmt, const QString &ServerOrDsn,
                   const QString &Database, const QString &UserName, const QString &Password,
                   const QString &Statement, TODBCFieldDescs &FieldDescs, QString &Error, bool BulkFetch,
                   TDataSourceType Kind, qint32 TimeOut)
{
    return OdbcConnectStmt(ServerOrDsn, Database, UserName, Password, Env, Dbc, Stmt, Error) &&
           OdbcRunQuery(Stmt, Statement, FieldDescs, Error, BulkFetch, Kind, TimeOut);
}

// Executes on an allocated statement and describes its result. A statement that returns no columns
// gives an empty FieldDescs and still succeeds.
bool OdbcRunQuery(SQLHSTMT Stmt, const QString &Statement, TODBCFieldDescs &FieldDescs, QString &Error,
                  bool BulkFetch, TDataSourceType Kind, qint32 TimeOut)
{
    if (Odbc.SQLSetStmtAttrW(Stmt, SQL_ATTR_CURSOR_TYPE,
                             reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0) != SQL_SUCCESS)
        Error = OdbcFailureText("The statement could not be set up:", Stmt, SQL_HANDLE_STMT);
    // Zero or less leaves the driver's own time limit in force.
    if (TimeOut > 0)
        Odbc.SQLSetStmtAttrW(Stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(TimeOut)), 0);
    if (!OdbcSucceeded(Odbc.SQLExecDirectW(Stmt, ToSqlW(Statement), SQL_NTS))) {
        Error = OdbcStatementFailureText(Statement, "failed", Stmt);
        return false;
    }
    SQLLEN count = 0;
    // For SQL_DESC_COUNT the column number is ignored, so the 1 is only a placeholder.
    if (Odbc.SQLColAttributeW(Stmt, 1, SQL_DESC_COUNT, nullptr, 0, nullptr, &count) != SQL_SUCCESS) {
        Error = OdbcFailureText("The columns of the result could not be described:", Stmt, SQL_HANDLE_STMT);
        return false;
    }
    if (!OdbcDescribeResult(Stmt, int(count), Kind, FieldDescs, Error))
        return false;
    // For a bulk fetch with every column sized nothing is bound here, and the caller has to supply
    // the buffers. One unsized column is enough to fall back to binding for single rows.
    if (HasUnsizedColumn(FieldDescs) || !BulkFetch)
        OdbcBindResult(Stmt, FieldDescs);
    return true;
}

// Failure and a statement without a result both give 0.
SQLSMALLINT OdbcResultColumnCount(SQLHSTMT Stmt)
{
    SQLSMALLINT columns = 0;
    // The function pointer may be null, in which case the count comes from the column attributes.
    if (Odbc.SQLNumResultCols)
        return OdbcSucceeded(Odbc.SQLNumResultCols(Stmt, &columns)) ? columns : SQLSMALLINT(0);
    SQLLEN count = 0;
    if (Odbc.SQLColAttributeW(Stmt, 1, SQL_DESC_COUNT, nullptr, 0, nullptr, &count) != SQL_SUCCESS)
        return 0;
    return SQLSMALLINT(count);
}

bool OdbcDescribeResult(SQLHSTMT Stmt, int Count, TDataSourceType Kind, TODBCFieldDescs &FieldDescs,
                        QString &Error)
{
    // Replaces all former descriptions, so buffers bound from them must no longer be in use by the
    // driver.
    FieldDescs.assign(size_t(qMax(Count, 0)), TODBCFieldDesc());
    for (size_t k = 0; k < FieldDescs.size(); ++k) {
        TODBCFieldDesc &desc = FieldDescs[k];
        // ODBC counts columns from 1, the vector from 0.
        if (!OdbcDescribeColumn(Stmt, SQLUSMALLINT(k + 1), desc, Error))
            return false;
        // The Access driver's 8-bit texts come as wide text.
        if (Kind == dsAccess && (desc.ODBCDataType == SQL_C_CHAR || desc.ODBCDataType == SQL_VARCHAR)) {
            desc.ODBCDataType = SQL_C_WCHAR;
            if (desc.Size > 0)
                desc.Size = 2 * desc.Size + 1;
        }
    }
    return true;
}

// The driver keeps the addresses of Value's bytes and of BufferLength and writes to them at every
// fetch. FieldDescs must therefore not be resized, nor Value reassigned, while the statement can
// still fetch. BufferLength must be as wide as SQLLEN for the cast to hold.
void OdbcBindResult(SQLHSTMT Stmt, TODBCFieldDescs &FieldDescs)
{
    for (TODBCFieldDesc &desc : FieldDescs) {
        desc.Value = QByteArray(int(desc.Size), '\0');
        if (desc.Size > 0)
            Odbc.SQLBindCol(Stmt, SQLUSMALLINT(desc.FieldNo), desc.ODBCDataType, desc.Value.data(), desc.Size,
                            reinterpret_cast<SQLLEN *>(&desc.BufferLength));
        else
            desc.BufferLength = 0;
    }
}

// Reads one unbound column of the current row by repeated SQLGetData calls, each of which
// continues where the last one stopped. Bytes ends up without a terminator, and is empty for NULL,
// for an empty value and after a failure; Result and Indicator tell these apart.
TPiecewiseRead OdbcReadPieces(SQLHSTMT Stmt, SQLUSMALLINT FieldNo, SQLSMALLINT TargetType)
{
    TPiecewiseRead read;
    const bool wide = IsWideCType(TargetType);
    const SQLLEN terminator = wide ? 2 : (TargetType == SQL_C_CHAR ? 1 : 0);
    char scratch[4];
    // A buffer length of 0 fetches nothing but makes the driver report how long the value is, or
    // that it is NULL.
    read.Result = Odbc.SQLGetData(Stmt, FieldNo, TargetType, scratch, 0, &read.Indicator);
    ++read.Pieces;
    if (read.Result == SQL_ERROR || read.Result == SQL_INVALID_HANDLE || read.Result == SQL_NO_DATA ||
        read.Indicator == SQL_NULL_DATA || (read.Result == SQL_SUCCESS && read.Indicator == 0))
        return read;
    // With a known length one piece is enough. Otherwise pieces of 1,048,576 characters are asked
    // for, twice as many bytes for wide text, and an odd count is rounded up so that no UTF-16
    // unit is split.
    SQLLEN increment = read.Indicator > 0 ? read.Indicator : UnknownLengthPiece * (wide ? 2 : 1);
    if (wide)
        increment += increment % 2;
    qsizetype received = 0;
    do {
        // Each piece ends in a terminator that the next one overwrites, as received does not count
        // it. Ten wide characters report 20 bytes: 22 are offered and 20 kept.
        read.Bytes.resize(received + increment + terminator);
        read.Result = Odbc.SQLGetData(Stmt, FieldNo, TargetType, read.Bytes.data() + received,
                                      increment + terminator, &read.Indicator);
        ++read.Pieces;
        if (read.Result == SQL_NO_DATA || read.Indicator == 0)
            break;
        if (read.Indicator == SQL_NULL_DATA || !OdbcSucceeded(read.Result)) {
            received = 0;
            break;
        }
        // The indicator gives what was left before this call, so a value above increment, or no
        // total, means the piece was filled. An 8-bit text of 1,500,000 bytes without a total
        // comes as 1,048,576 and then 451,424 bytes.
        if (read.Result == SQL_SUCCESS_WITH_INFO &&
            (read.Indicator == SQL_NO_TOTAL || read.Indicator > increment))
            received += increment;
        else
            received += read.Indicator;
    } while (read.Result == SQL_SUCCESS_WITH_INFO);
    read.Bytes.truncate(received);
    // After the first call this only means that the value had already been read to its end.
    if (read.Result == SQL_NO_DATA)
        read.Result = SQL_SUCCESS;
    return read;
}

// Fetches the next row and writes each column's text to StrValue. False means either the end of
// the rows, with Error untouched, or a failed fetch, with Error set; an invalid date or time
// throws EZelError instead.
bool OdbcColumnText(SQLHSTMT Stmt, TODBCFieldDescs &FieldDescs, QString &Error)
{
    const SQLRETURN rc = Odbc.SQLFetch(Stmt);
    if (rc == SQL_NO_DATA)
        return false;
    if (!OdbcSucceeded(rc)) {
        Error = OdbcErrorText(Stmt, SQL_HANDLE_STMT);
        return false;
    }
    const QChar timeSeparator = RegionalSettings().TimeSeparator;
    for (TODBCFieldDesc &desc : FieldDescs) {
        // The range test covers the long text and binary codes, which lie next to each other from
        // SQL_LONGVARBINARY (-4) up to SQL_LONGVARCHAR (-1).
        if (desc.Size == 0 &&
            (IsWideCType(desc.ODBCDataType) || desc.ODBCDataType == SQL_C_CHAR ||
             desc.ODBCDataType == SQL_VARCHAR ||
             (desc.ODBCDataType <= SQL_LONGVARCHAR && desc.ODBCDataType >= SQL_LONGVARBINARY))) {
            const TPiecewiseRead read = OdbcReadPieces(Stmt, SQLUSMALLINT(desc.FieldNo), desc.ODBCDataType);
            if (read.Result == SQL_ERROR) {
                Error = OdbcFailureText("A value could not be read:", Stmt, SQL_HANDLE_STMT);
                desc.StrValue.clear();
                continue;
            }
            // No bound indicator exists for this column, so it is set by hand. It is what tells
            // NULL from an empty text, since StrValue is empty for both.
            desc.BufferLength = read.IsNull() ? SQL_NULL_DATA : read.Bytes.size();
            desc.StrValue = IsWideCType(desc.ODBCDataType)
                                ? FromSqlW(reinterpret_cast<const SQLWCHAR *>(read.Bytes.constData()),
                                           read.Bytes.size() / 2)
                                : AnsiToString(read.Bytes);
            continue;
        }
        if (desc.BufferLength == SQL_NULL_DATA) {
            desc.StrValue.clear();
            continue;
        }
        // constData doesn't detach, so this is the very buffer the driver wrote to.
        const char *value = desc.Value.constData();
        switch (desc.ODBCDataType) {
        case SQL_C_DATE:
        case SQL_C_TYPE_DATE: {
            const auto date = qFromUnaligned<SQL_DATE_STRUCT>(value);
            if (!QDate::isValid(date.year, date.month, date.day))
                throw EZelError(
                    QStringLiteral("Invalid date in column %1: %2")
                        .arg(desc.FieldName,
                             OdbcTimestampText(date.year, date.month, date.day, 0, 0, 0, 0).left(10)));
            // A date carries a zero time, as in "2024-03-05 00:00:00.000", with the regional time
            // separator.
            desc.StrValue = OdbcTimestampText(date.year, date.month, date.day, 0, 0, 0, 0, timeSeparator);
            break;
        }
        case SQL_C_TIME:
        case SQL_C_TYPE_TIME: {
            const auto time = qFromUnaligned<SQL_TIME_STRUCT>(value);
            const QTime t(time.hour, time.minute, time.second);
            if (!t.isValid())
                throw EZelError(QStringLiteral("Invalid time in column %1: %2")
                                    .arg(desc.FieldName, OdbcTimeText(time.hour, time.minute, time.second)));
            desc.StrValue = RegionalSettings().Locale.toString(t, RegionalSettings().LongTimeFormat);
            break;
        }
        case SQL_C_TIMESTAMP:
        case SQL_C_TYPE_TIMESTAMP: {
            const auto ts = qFromUnaligned<SQL_TIMESTAMP_STRUCT>(value);
            // The fraction counts billionths of a second, so 123456789 gives 123 milliseconds; the
            // rest is cut, not rounded. The text is made before the check because the error
            // message shows it.
            const QString text = OdbcTimestampText(ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second,
                                                   int(ts.fraction / 1000000), timeSeparator);
            if (!QDate::isValid(ts.year, ts.month, ts.day) || !QTime::isValid(ts.hour, ts.minute, ts.second))
                throw EZelError(
                    QStringLiteral("Invalid timestamp in column %1: %2").arg(desc.FieldName, text));
            desc.StrValue = text;
            break;
        }
        case SQL_C_LONG:
        case SQL_C_SHORT:
        case SQL_C_BIT:
        case SQL_C_DOUBLE:
            desc.StrValue = boundText(desc, value);
            break;
        default:
            if (IsWideCType(desc.ODBCDataType) || desc.ODBCDataType == SQL_C_CHAR ||
                desc.ODBCDataType == SQL_VARCHAR)
                desc.StrValue = boundText(desc, value);
            break;
        }
    }
    return true;
}

// Also cleans up after an OdbcOpenQuery that failed halfway, since null handles are skipped.
void OdbcCloseQuery(SQLHENV &Env, SQLHDBC &Dbc, SQLHSTMT &Stmt, TODBCFieldDescs &FieldDescs)
{
    if (OdbcLibraryHandle && Stmt) {
        Odbc.SQLFreeStmt(Stmt, SQL_CLOSE);
        Odbc.SQLFreeHandle(SQL_HANDLE_STMT, Stmt);
    }
    Stmt = SQL_NULL_HSTMT;
    // The buffers go only after the statement is freed, because until then the driver holds
    // pointers into them. StrValue and the column descriptions stay usable.
    for (TODBCFieldDesc &desc : FieldDescs)
        desc.Value = QByteArray();
    OdbcDisconnect(Env, Dbc);
}

// ODBC has no call to begin a transaction: with autocommit off, the next statement opens one.
// Neither OdbcCommit nor OdbcRollback turns autocommit on again, so later statements on this
// connection need their own commit.
bool OdbcStartTransaction(SQLHDBC Dbc, QString &Error)
{
    if (Odbc.SQLSetConnectAttrW(Dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                                SQL_IS_UINTEGER) != SQL_SUCCESS) {
        Error = OdbcFailureText("The transaction could not be started:", Dbc, SQL_HANDLE_DBC);
        return false;
    }
    return true;
}

bool OdbcCommit(SQLHDBC Dbc, QString &Error)
{
    // Given the connection handle, this ends the work of all statements on that connection, not of
    // a single one.
    if (Odbc.SQLEndTran(SQL_HANDLE_DBC, Dbc, SQL_COMMIT) != SQL_SUCCESS) {
        Error = OdbcFailureText("The commit failed:", Dbc, SQL_HANDLE_DBC);
        return false;
    }
    return true;
}

bool OdbcRollback(SQLHDBC Dbc, QString &Error)
{
    if (Odbc.SQLEndTran(SQL_HANDLE_DBC, Dbc, SQL_ROLLBACK) != SQL_SUCCESS) {
        Error = OdbcFailureText("The roll-back failed:", Dbc, SQL_HANDLE_DBC);
        return false;
    }
    return true;
}

} // namespace ferrolin
