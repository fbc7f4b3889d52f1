#pragma once

// The run-time binding of the ODBC 3 wide-character interface of the driver manager (unixODBC's
// libodbc.so.2, every entry point looked up by name), of the SQL Server bulk-copy functions, the
// detection of the installed SQL Server client driver, and the diagnostic text of a handle.

#include "foundation/ZelToolsConnectionStrings.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <QString>
#include <QStringList>

namespace ferrolin {

// One function variable per entry point, typed after the published declarations. LoadOdbc fills
// them; after UnloadOdbc none may be called until the next load.
struct TOdbcEntryPoints
{
    decltype(&::SQLAllocHandle) SQLAllocHandle = nullptr;
    decltype(&::SQLSetEnvAttr) SQLSetEnvAttr = nullptr;
    decltype(&::SQLFreeHandle) SQLFreeHandle = nullptr;
    decltype(&::SQLBrowseConnect) SQLBrowseConnect = nullptr;
    decltype(&::SQLDisconnect) SQLDisconnect = nullptr;
    decltype(&::SQLSetConnectAttrW) SQLSetConnectAttrW = nullptr;
    decltype(&::SQLDataSourcesW) SQLDataSourcesW = nullptr;
    decltype(&::SQLConnectW) SQLConnectW = nullptr;
    decltype(&::SQLTablesW) SQLTablesW = nullptr;
    decltype(&::SQLProceduresW) SQLProceduresW = nullptr;
    decltype(&::SQLBindCol) SQLBindCol = nullptr;
    decltype(&::SQLFetch) SQLFetch = nullptr;
    decltype(&::SQLDriverConnectW) SQLDriverConnectW = nullptr;
    decltype(&::SQLExecDirectW) SQLExecDirectW = nullptr;
    decltype(&::SQLGetDiagRecW) SQLGetDiagRecW = nullptr;
    decltype(&::SQLColAttributeW) SQLColAttributeW = nullptr;
    decltype(&::SQLGetData) SQLGetData = nullptr;
    decltype(&::SQLCloseCursor) SQLCloseCursor = nullptr;
    decltype(&::SQLPrimaryKeysW) SQLPrimaryKeysW = nullptr;
    decltype(&::SQLForeignKeysW) SQLForeignKeysW = nullptr;
    decltype(&::SQLPrepareW) SQLPrepareW = nullptr;
    decltype(&::SQLExecute) SQLExecute = nullptr;
    decltype(&::SQLBindParameter) SQLBindParameter = nullptr;
    decltype(&::SQLFreeStmt) SQLFreeStmt = nullptr;
    decltype(&::SQLDescribeColW) SQLDescribeColW = nullptr;
    decltype(&::SQLFetchScroll) SQLFetchScroll = nullptr;
    decltype(&::SQLSetStmtAttrW) SQLSetStmtAttrW = nullptr;
    decltype(&::SQLSetPos) SQLSetPos = nullptr;
    decltype(&::SQLEndTran) SQLEndTran = nullptr;
    decltype(&::SQLParamData) SQLParamData = nullptr;
    decltype(&::SQLPutData) SQLPutData = nullptr;
    decltype(&::SQLColumnsW) SQLColumnsW = nullptr;
    decltype(&::SQLProcedureColumnsW) SQLProcedureColumnsW = nullptr;
    decltype(&::SQLDriversW) SQLDriversW = nullptr;
    decltype(&::SQLMoreResults) SQLMoreResults = nullptr;
    decltype(&::SQLGetInfoW) SQLGetInfoW = nullptr;
    decltype(&::SQLRowCount) SQLRowCount = nullptr;
    // Optional: null when the driver manager lacks them (callers have a way around each).
    decltype(&::SQLCancel) SQLCancel = nullptr;
    decltype(&::SQLNumResultCols) SQLNumResultCols = nullptr;
};

// The bound ODBC entry points.
extern TOdbcEntryPoints Odbc;

// The bulk-copy functions that have callers, after the SQL Server client's declarations
// (bcp_initA, bcp_control, bcp_bind, bcp_sendrow, bcp_batch, bcp_done), and what the
// implementation behind them cannot do, so that callers can warn instead of failing.
struct TBcpEntryPoints
{
    int (*bcp_batch)(SQLHDBC Dbc) = nullptr;
    RETCODE(*bcp_bind)
    (SQLHDBC Dbc, const unsigned char *VarAddr, int PrefixLen, int VarLen, const unsigned char *Terminator,
     int TermLen, int VarType, int TableColumn) = nullptr;
    RETCODE (*bcp_control)(SQLHDBC Dbc, int Option, void *Value) = nullptr;
    int (*bcp_done)(SQLHDBC Dbc) = nullptr;
    RETCODE(*bcp_initA)
    (SQLHDBC Dbc, const char *Table, const char *DataFile, const char *ErrorFile, int Direction) = nullptr;
    RETCODE (*bcp_sendrow)(SQLHDBC Dbc) = nullptr;
    // False when the implementation refuses a data-file or load-error file name: they are passed
    // as absent.
    bool TakesFiles = true;
};

// The bound bulk-copy functions.
extern TBcpEntryPoints Bcp;

// Bulk-copy option numbers and the direction, as the SQL Server client declares them.
constexpr int BCPKEEPIDENTITY = 8;
constexpr int BCPHINTS = 10;
constexpr int DB_IN = 1;
constexpr RETCODE BCP_FAIL = 0;
constexpr SQLINTEGER SQL_COPT_SS_BCP = 1219;
constexpr SQLUINTEGER SQL_BCP_ON = 1;

// Module state, one instance per process (with SqlServerDriverText and SqlServerProviderText).
extern void *OdbcLibraryHandle;
// File name of the driver manager; tests point it at a fake one.
extern QString OdbcLibraryName;
// The bound bulk-copy implementation, null when not loaded.
extern const TBcpEntryPoints *BcpLibraryHandle;
extern qint32 BcpUseCount;
// Name of the bulk-copy implementation, chosen at start.
extern QString BulkCopyLibraryName;
extern quint32 BulkPrefixLength;

// The bulk-copy implementation of FreeTDS (its driver "FreeTDS" has no bcp library: the functions
// are connection attributes of the driver).
extern const QString FreeTdsBulkCopyName;
const TBcpEntryPoints &FreeTdsBcpEntryPoints();

// Loads the driver manager and binds all 36 entry points (and the optional ones it has); returns
// at once when loaded. Raises EZelError with the loader's text, or "Error Getting adress for
// NAME\r..." for a missing entry point, in which case the library is released again (no half-bound
// interface stays behind).
void LoadOdbc();
void *GetOdbcProc(const QByteArray &Name);
void UnloadOdbc();

// Counted loading of the bulk-copy functions named by BulkCopyLibraryName.
void LoadBcp();
void UnloadBcp();

// " state message" for every diagnostic record of the handle (1 environment, 2 connection,
// 3 statement), in record order; empty for a null handle.
QString OdbcErrorText(SQLHANDLE Handle, SQLSMALLINT HandleType);

// The message of a failed call: Prefix (what failed, in the user's words: never the call itself)
// and the handle's diagnostics, the driver's own words.
QString OdbcFailureText(const char *Prefix, SQLHANDLE Handle, SQLSMALLINT HandleType);
// "The statement ... failed:" (Outcome "failed", "could not be prepared") and the statement's
// diagnostics.
QString OdbcStatementFailureText(const QString &Statement, const char *Outcome, SQLHSTMT Stmt);

// SQL_SUCCESS or SQL_SUCCESS_WITH_INFO: the call did its work, perhaps with a notice.
inline bool OdbcSucceeded(SQLRETURN Result)
{
    return Result == SQL_SUCCESS || Result == SQL_SUCCESS_WITH_INFO;
}

// The descriptions of the installed drivers.
bool OdbcListDrivers(QStringList &List, QString &Error);
// One installed driver: its name and the attributes the driver manager keeps for it (the keys of
// its section in odbcinst.ini: Driver, Setup, Description...).
struct TOdbcDriver
{
    QString Name;
    TConnectionAttributes Attributes;
};
bool OdbcListDriversWithAttributes(std::vector<TOdbcDriver> &List, QString &Error);

// Chooses the SQL Server driver clause, bulk-copy implementation and prefix length from the
// installed drivers.
void DetectSqlServerClient();
// The choice for a given driver list (DetectSqlServerClient without asking the driver manager).
void DetectSqlServerClientFrom(const QStringList &InstalledDrivers);

// Text of an ODBC wide-character buffer and back (unixODBC's SQLWCHAR is UTF-16).
inline QString FromSqlW(const SQLWCHAR *Text, qsizetype Length = -1)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(Text), Length);
}
inline SQLWCHAR *ToSqlW(const QString &Text)
{
    return reinterpret_cast<SQLWCHAR *>(
        const_cast<char16_t *>(reinterpret_cast<const char16_t *>(Text.utf16())));
}

} // namespace ferrolin
