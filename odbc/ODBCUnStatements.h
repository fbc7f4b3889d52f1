#pragma once

// The procedural ODBC operations: environment and connection handles, statements, opening a query
// and describing its columns, fetching a row as text, closing, and transactions. Every operation
// that can fail returns false and assigns the reason to Error (a fixed prefix followed by the
// diagnostic text of the handle concerned).

#include "foundation/ZelODBCFieldDesc.h"
#include "foundation/ZelTypes.h"
#include "odbc/ODBCUnBinding.h"

#include <QByteArray>
#include <QString>

#include <mutex>

namespace ferrolin {

bool OdbcAllocEnvDbc(SQLHENV &Env, SQLHDBC &Dbc, QString &Error);

// Dsn is a data source name, or a complete connection string (holding "DRIVER=") when no user name
// and no password are given.
bool OdbcConnect(SQLHENV &Env, SQLHDBC &Dbc, const QString &Dsn, const QString &UserName,
                 const QString &Password, QString &Error);

// With a Database, a bulk-copy enabled SQL Server connection to the server ServerOrDsn; without,
// OdbcConnect. Then a statement handle.
bool OdbcConnectStmt(const QString &ServerOrDsn, const QString &Database, const QString &UserName,
                     const QString &Password, SQLHENV &Env, SQLHDBC &Dbc, SQLHSTMT &Stmt, QString &Error);

// Disconnects and frees the connection and the environment; the handles become null.
void OdbcDisconnect(SQLHENV &Env, SQLHDBC &Dbc);

// Connects with the connection string In without letting the driver prompt, and gives back the
// completed string the driver reports (read whole, however long), then disconnects. False with
// Error (the driver's diagnostics) when the connection cannot be made.
bool OdbcCompleteConnectionString(const QString &In, QString &Out, QString &Error);

bool OdbcPrepare(SQLHENV Env, SQLHDBC Dbc, SQLHSTMT &Stmt, const QString &Sql, QString &Error);

// The statement that runs on a connection now, so that another thread can stop it (SQLCancel,
// where the driver manager has it: the call running on the statement then fails). A statement is
// marked by a TOdbcRunningScope while it runs, and is freed only once its scope has ended.
class TOdbcRunningStatement
{
public:
    void Cancel()
    {
        const std::lock_guard<std::mutex> lock(FLock);
        if (FStmt && Odbc.SQLCancel)
            Odbc.SQLCancel(FStmt);
    }

private:
    friend class TOdbcRunningScope;
    std::mutex FLock;
    SQLHSTMT FStmt = SQL_NULL_HSTMT;
};

class TOdbcRunningScope
{
public:
    // Running null: nothing is marked.
    TOdbcRunningScope(TOdbcRunningStatement *Running, SQLHSTMT Stmt)
        : FRunning(Running)
    {
        Mark(Stmt);
    }
    ~TOdbcRunningScope() { Mark(SQL_NULL_HSTMT); }
    TOdbcRunningScope(const TOdbcRunningScope &) = delete;
    TOdbcRunningScope &operator=(const TOdbcRunningScope &) = delete;

private:
    void Mark(SQLHSTMT Stmt)
    {
        if (!FRunning)
            return;
        const std::lock_guard<std::mutex> lock(FRunning->FLock);
        FRunning->FStmt = Stmt;
    }

    TOdbcRunningStatement *FRunning;
};

// Runs one text on a statement of its own, marked in Running while it runs; statements that affect
// nothing succeed.
bool OdbcExecSql(SQLHDBC Dbc, const QString &Sql, QString &Error, TOdbcRunningStatement *Running = nullptr);

// Connects, runs Statement and describes its columns into FieldDescs; unless block fetch will be
// used, binds every bounded column to a buffer of its own. TimeOut in seconds, 0 for none.
bool OdbcOpenQuery(SQLHENV &Env, SQLHDBC &Dbc, SQLHSTMT &Stmt, const QString &ServerOrDsn,
                   const QString &Database, const QString &UserName, const QString &Password,
                   const QString &Statement, TODBCFieldDescs &FieldDescs, QString &Error, bool BulkFetch,
                   TDataSourceType Kind, qint32 TimeOut);

// OdbcOpenQuery's work after the connection: runs Statement on the statement handle Stmt of an
// open connection, describes its columns and binds them as OdbcOpenQuery does.
bool OdbcRunQuery(SQLHSTMT Stmt, const QString &Statement, TODBCFieldDescs &FieldDescs, QString &Error,
                  bool BulkFetch, TDataSourceType Kind, qint32 TimeOut);

// The number of columns of an executed statement's result, 0 when no result set came back. Some
// drivers refuse the column count attribute of a statement without one: the driver manager's
// SQLNumResultCols is asked where it has one.
SQLSMALLINT OdbcResultColumnCount(SQLHSTMT Stmt);

// Describes the Count columns of an executed statement's result into FieldDescs (OdbcDescribeColumn;
// the Access driver's 8-bit texts are read as wide text).
bool OdbcDescribeResult(SQLHSTMT Stmt, int Count, TDataSourceType Kind, TODBCFieldDescs &FieldDescs,
                        QString &Error);
// Binds every bounded column of FieldDescs to a buffer of its own; the others are read in pieces.
void OdbcBindResult(SQLHSTMT Stmt, TODBCFieldDescs &FieldDescs);

// Describes column ColumnNo of the open result and chooses the C type and buffer size it is
// fetched with. Character and numeric-text columns are fetched as wide text with room for every
// character of their declared size; BIGINT, NUMERIC and DECIMAL as text, so no digit is lost.
bool OdbcDescribeColumn(SQLHSTMT Stmt, SQLUSMALLINT ColumnNo, TODBCFieldDesc &Desc, QString &Error);

// True when some column is read in pieces (Size 0).
bool HasUnsizedColumn(const TODBCFieldDescs &FieldDescs);

// Fetches the next row and sets StrValue of every column; false at the end (Error untouched) and
// on failure. Raises EZelError for a date or timestamp that is no calendar value.
bool OdbcColumnText(SQLHSTMT Stmt, TODBCFieldDescs &FieldDescs, QString &Error);

void OdbcCloseQuery(SQLHENV &Env, SQLHDBC &Dbc, SQLHSTMT &Stmt, TODBCFieldDescs &FieldDescs);

bool OdbcStartTransaction(SQLHDBC Dbc, QString &Error);
bool OdbcCommit(SQLHDBC Dbc, QString &Error);
bool OdbcRollback(SQLHDBC Dbc, QString &Error);

// One value read in pieces with SQLGetData as C type TargetType: wide text for the wide types,
// otherwise the bytes (8-bit text or raw). Indicator is the last length indicator; a NULL gives
// SQL_NULL_DATA there and empty Bytes. Returns the result of the probe when it failed, else that of
// the last read.
struct TPiecewiseRead
{
    SQLRETURN Result = SQL_SUCCESS;
    SQLLEN Indicator = 0;
    qint32 Pieces = 0;
    QByteArray Bytes;

    bool IsNull() const { return Indicator == SQL_NULL_DATA; }
};
TPiecewiseRead OdbcReadPieces(SQLHSTMT Stmt, SQLUSMALLINT FieldNo, SQLSMALLINT TargetType);

// True for the C types whose values are wide text.
inline bool IsWideCType(SQLSMALLINT Type)
{
    return Type == SQL_C_WCHAR || Type == SQL_WVARCHAR || Type == SQL_WLONGVARCHAR;
}

// The text in a bound wide or 8-bit text buffer: as long as the length indicator (BufferLength)
// says, cut at the buffer's end when the value was longer.
QString OdbcWideText(const TODBCFieldDesc &Desc, const char *Buffer);
QString OdbcAnsiText(const TODBCFieldDesc &Desc, const char *Buffer);

// The general number format with 15 significant digits and the regional decimal separator
// ("1.5", "1E20", "1E-5").
QString OdbcFloatText(double Value);

// "YYYY-MM-DD HH:NN:SS.ZZZ" of the parts, written digit by digit without a calendar check.
QString OdbcTimestampText(int Year, int Month, int Day, int Hour, int Minute, int Second, int Milliseconds,
                          QChar TimeSeparator = QLatin1Char(':'));
// "HH:NN:SS.000".
QString OdbcTimeText(int Hour, int Minute, int Second);

} // namespace ferrolin
