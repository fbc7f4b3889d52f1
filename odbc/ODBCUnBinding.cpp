/*
 * Loads the ODBC driver manager at run time, fills the table of function pointers the rest of the
 * program calls through, and uses it to find out which SQL Server client is installed. LoadOdbc
 * must have succeeded before a call goes through the table; listing the drivers does this itself.
 * Detection passes the driver names through a preference table and stores the driver clause,
 * bulk-copy name and prefix length in process-wide variables, and LoadBcp later reads that
 * bulk-copy name. Loader problems are thrown as EZelError, while failed ODBC calls in the listing
 * return false with a text built from the handle's diagnostic records.
 */
#include "odbc/ODBCUnBinding.h"

#include "foundation/ZelException.h"

#include <QScopeGuard>

#include <dlfcn.h>

#include <array>

namespace ferrolin {

TOdbcEntryPoints Odbc;
TBcpEntryPoints Bcp;

// Null means not loaded; LoadOdbc, UnloadOdbc and GetOdbcProc decide by this alone.
void *OdbcLibraryHandle = nullptr;
// Read only when LoadOdbc really opens the library, so a change made while it is loaded waits for
// the next load.
QString OdbcLibraryName = QStringLiteral("libodbc.so.2");
const TBcpEntryPoints *BcpLibraryHandle = nullptr;
qint32 BcpUseCount = 0;
QString BulkCopyLibraryName;
quint32 BulkPrefixLength = 8;

namespace {

QString loaderError()
{
    // dlerror hands out its message once and clears it, so this may be called only once per
    // failure.
    const char *text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

// The type of Variable supplies the signature for the untyped address. A missing name throws out
// of GetOdbcProc, which ends bindAll at the first gap.
template<typename F>
void bind(F &Variable, const char *Name)
{
    Variable = reinterpret_cast<F>(GetOdbcProc(QByteArray(Name)));
}

void bindAll()
{
    TOdbcEntryPoints &o = Odbc;
    bind(o.SQLAllocHandle, "SQLAllocHandle");
    bind(o.SQLSetEnvAttr, "SQLSetEnvAttr");
    bind(o.SQLFreeHandle, "SQLFreeHandle");
    bind(o.SQLBrowseConnect, "SQLBrowseConnect");
    bind(o.SQLDisconnect, "SQLDisconnect");
    bind(o.SQLSetConnectAttrW, "SQLSetConnectAttrW");
    bind(o.SQLDataSourcesW, "SQLDataSourcesW");
    bind(o.SQLConnectW, "SQLConnectW");
    bind(o.SQLTablesW, "SQLTablesW");
    bind(o.SQLProceduresW, "SQLProceduresW");
    bind(o.SQLBindCol, "SQLBindCol");
    bind(o.SQLFetch, "SQLFetch");
    bind(o.SQLDriverConnectW, "SQLDriverConnectW");
    bind(o.SQLExecDirectW, "SQLExecDirectW");
    bind(o.SQLGetDiagRecW, "SQLGetDiagRecW");
    bind(o.SQLColAttributeW, "SQLColAttributeW");
    bind(o.SQLGetData, "SQLGetData");
    bind(o.SQLCloseCursor, "SQLCloseCursor");
    bind(o.SQLPrimaryKeysW, "SQLPrimaryKeysW");
    bind(o.SQLForeignKeysW, "SQLForeignKeysW");
    bind(o.SQLPrepareW, "SQLPrepareW");
    bind(o.SQLExecute, "SQLExecute");
    bind(o.SQLBindParameter, "SQLBindParameter");
    bind(o.SQLFreeStmt, "SQLFreeStmt");
    bind(o.SQLDescribeColW, "SQLDescribeColW");
    bind(o.SQLFetchScroll, "SQLFetchScroll");
    bind(o.SQLSetStmtAttrW, "SQLSetStmtAttrW");
    bind(o.SQLSetPos, "SQLSetPos");
    bind(o.SQLEndTran, "SQLEndTran");
    bind(o.SQLParamData, "SQLParamData");
    bind(o.SQLPutData, "SQLPutData");
    bind(o.SQLColumnsW, "SQLColumnsW");
    bind(o.SQLProcedureColumnsW, "SQLProcedureColumnsW");
    bind(o.SQLDriversW, "SQLDriversW");
    bind(o.SQLMoreResults, "SQLMoreResults");
    bind(o.SQLGetInfoW, "SQLGetInfoW");
    bind(o.SQLRowCount, "SQLRowCount");
    dlerror();
    // These two bypass GetOdbcProc because it throws on a missing name; here a failed lookup just
    // leaves the pointer null.
    o.SQLCancel = reinterpret_cast<decltype(o.SQLCancel)>(dlsym(OdbcLibraryHandle, "SQLCancel"));
    o.SQLNumResultCols =
        reinterpret_cast<decltype(o.SQLNumResultCols)>(dlsym(OdbcLibraryHandle, "SQLNumResultCols"));
}

// One row of the preference table. A null Driver matches any system, so such a row has to stand
// last.
struct TSqlServerClient
{
    const char *Driver;
    const char *DriverText;
    const char *BulkCopy;
    quint32 PrefixLength;
};

// Newest first; FreeTDS is the client found on Linux. The last row applies when none is installed.
constexpr std::array<TSqlServerClient, 6> SqlServerClients{{
    {"ODBC Driver 11 for SQL Server", "DRIVER={ODBC Driver 11 for SQL Server}", "MSODBCSQL11.dll", 8},
    {"SQL Server Native Client 11.0", "DRIVER={SQL Server Native Client 11.0}", "Sqlncli11.dll", 8},
    {"SQL Server Native Client 10.0", "DRIVER={SQL Server Native Client 10.0}", "Sqlncli10.dll", 8},
    {"SQL Native Client", "DRIVER={SQL Native Client}", "Sqlncli.dll", 8},
    {"FreeTDS", "DRIVER={FreeTDS}", "FreeTDS", 8},
    {nullptr, "DRIVER={SQL Server}", "ODBCBCP.DLL", 4},
}};

} // namespace

void *GetOdbcProc(const QByteArray &Name)
{
    // Drops a message left by an earlier loader call, so that the error text below belongs to this
    // lookup.
    dlerror();
    // A null handle must not reach dlsym: glibc takes it as RTLD_DEFAULT and would search the
    // libraries already loaded into the process.
    void *address = OdbcLibraryHandle ? dlsym(OdbcLibraryHandle, Name.constData()) : nullptr;
    if (!address)
        throw EZelError(QStringLiteral("Error Getting adress for ") + QString::fromLatin1(Name) +
                        QLatin1Char('\r') + loaderError());
    return address;
}

void LoadOdbc()
{
    if (OdbcLibraryHandle)
        return;
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps
    // the library's names from serving other libraries loaded afterwards.
    OdbcLibraryHandle = dlopen(OdbcLibraryName.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!OdbcLibraryHandle)
        throw EZelError(loaderError());
    try {
        bindAll();
    } catch (...) {
        // A later load must not find a half-bound interface behind a set handle.
        dlclose(OdbcLibraryHandle);
        OdbcLibraryHandle = nullptr;
        Odbc = TOdbcEntryPoints();
        throw;
    }
}

void UnloadOdbc()
{
    if (!OdbcLibraryHandle)
        return;
    // When closing fails the handle stays set, so the library still counts as loaded.
    if (dlclose(OdbcLibraryHandle) != 0)
        throw EZelError(loaderError());
    OdbcLibraryHandle = nullptr;
}

void LoadBcp()
{
    ++BcpUseCount;
    if (BcpLibraryHandle)
        return;
    if (BulkCopyLibraryName != FreeTdsBulkCopyName)
        throw EZelError(QStringLiteral("The bulk-copy library %1 is not available on this platform")
                            .arg(BulkCopyLibraryName));
    BcpLibraryHandle = &FreeTdsBcpEntryPoints();
    // Callers use this copy of the table; the handle only records that it has been filled.
    Bcp = *BcpLibraryHandle;
}

void UnloadBcp()
{
    if (!BcpLibraryHandle)
        return;
    // After two loads the first unload takes the count from 2 to 1 and keeps the binding; the
    // second reaches 0 and drops it.
    --BcpUseCount;
    if (BcpUseCount > 0)
        return;
    BcpLibraryHandle = nullptr;
}

QString OdbcErrorText(SQLHANDLE Handle, SQLSMALLINT HandleType)
{
    QString text;
    // The second test covers a call before the first LoadOdbc, when the pointer is still null.
    if (!Handle || !Odbc.SQLGetDiagRecW)
        return text;
    SQLWCHAR state[256];
    SQLWCHAR message[256];
    // Diagnostic records are numbered from 1. A message too long for the buffer comes back cut
    // short with SQL_SUCCESS_WITH_INFO, so it still counts and the loop goes on.
    for (SQLSMALLINT record = 1;; ++record) {
        SQLINTEGER nativeError = 0;
        SQLSMALLINT length = 0;
        state[0] = 0;
        message[0] = 0;
        const SQLRETURN rc =
            Odbc.SQLGetDiagRecW(HandleType, Handle, record, state, &nativeError, message, 255, &length);
        // Only records that were read count; SQL_NO_DATA, an error or an invalid handle end the list.
        if (!OdbcSucceeded(rc))
            break;
        text += QLatin1Char(' ') + FromSqlW(state).trimmed() + QLatin1Char(' ') + FromSqlW(message).trimmed();
    }
    return text;
}

QString OdbcFailureText(const char *Prefix, SQLHANDLE Handle, SQLSMALLINT HandleType)
{
    return QLatin1String(Prefix) + OdbcErrorText(Handle, HandleType);
}

QString OdbcStatementFailureText(const QString &Statement, const char *Outcome, SQLHSTMT Stmt)
{
    // No space follows the colon because each diagnostic record brings its own leading one: "The
    // statement X failed: 42000 text".
    return QStringLiteral("The statement ") + Statement.trimmed() + QLatin1Char(' ') +
           QLatin1String(Outcome) + QLatin1Char(':') + OdbcErrorText(Stmt, SQL_HANDLE_STMT);
}

// Returns false with Error set when an ODBC call fails, but a driver manager that cannot be loaded
// leaves as an exception from LoadOdbc.
bool OdbcListDriversWithAttributes(std::vector<TOdbcDriver> &List, QString &Error)
{
    List.clear();
    LoadOdbc();
    SQLHENV env = SQL_NULL_HENV;
    if (Odbc.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) != SQL_SUCCESS) {
        Error = QStringLiteral("The ODBC driver manager could not be started:") +
                OdbcErrorText(env, SQL_HANDLE_ENV);
        return false;
    }
    // Runs after the return statements below have built their Error text, which still needs the
    // live environment.
    const auto freeEnv = qScopeGuard([&] { Odbc.SQLFreeHandle(SQL_HANDLE_ENV, env); });
    // ODBC requires the version to be declared before the environment is used for anything else,
    // including SQLDriversW.
    if (Odbc.SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0) !=
        SQL_SUCCESS) {
        Error = QStringLiteral("The ODBC driver manager could not be started:") +
                OdbcErrorText(env, SQL_HANDLE_ENV);
        return false;
    }
    SQLWCHAR description[1024];
    SQLWCHAR attributes[4096];
    SQLSMALLINT descriptionLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        // A driver with more attributes than the buffer holds comes back with a notice, not an end.
        attributes[0] = attributes[1] = 0;
        const SQLRETURN rc = Odbc.SQLDriversW(env, direction, description, 1024, &descriptionLength,
                                              attributes, 4096, &attributesLength);
        if (!OdbcSucceeded(rc)) {
            // Only the first fetch can fail the whole listing; once a driver has been read, an
            // unsuccessful call simply ends the list.
            if (direction == SQL_FETCH_FIRST) {
                Error = QStringLiteral("The list of drivers could not be read:") +
                        OdbcErrorText(env, SQL_HANDLE_ENV);
                return false;
            }
            break;
        }
        // Ensures that both buffers end in nulls even if the text filled them, since the reads
        // below stop only at a null.
        description[1023] = 0;
        attributes[4094] = attributes[4095] = 0;
        TOdbcDriver driver;
        driver.Name = FromSqlW(description);
        // "Key=Value" entries, each ended by a null character, the list by a second one.
        const SQLWCHAR *entry = attributes;
        const SQLWCHAR *end = attributes + 4095;
        // An empty entry marks the end. For "Driver=a", null, "Setup=b", null, null the entries
        // start at 0 and 9, and the null at 17 stops the loop.
        while (entry < end && *entry) {
            const QString text = FromSqlW(entry);
            const qsizetype eq = text.indexOf(QLatin1Char('='));
            // Splits at the first '=', so a value may contain more of them; entries without a name
            // or without '=' are skipped.
            if (eq > 0)
                driver.Attributes.emplace_back(text.left(eq), text.mid(eq + 1));
            entry += text.size() + 1;
        }
        List.push_back(std::move(driver));
        direction = SQL_FETCH_NEXT;
    }
    return true;
}

bool OdbcListDrivers(QStringList &List, QString &Error)
{
    List.clear();
    std::vector<TOdbcDriver> drivers;
    const bool listed = OdbcListDriversWithAttributes(drivers, Error);
    for (const TOdbcDriver &driver : drivers)
        List.append(driver.Name);
    return listed;
}

// The first row whose driver is installed wins, whatever the order of InstalledDrivers: with
// "FreeTDS" and "SQL Native Client" both present, the latter is chosen. With no match the last row
// applies, giving "DRIVER={SQL Server}" and prefix length 4.
void DetectSqlServerClientFrom(const QStringList &InstalledDrivers)
{
    BulkPrefixLength = 8;
    for (const TSqlServerClient &client : SqlServerClients) {
        if (!client.Driver || InstalledDrivers.contains(QLatin1String(client.Driver), Qt::CaseInsensitive)) {
            SqlServerDriverText = QLatin1String(client.DriverText);
            BulkCopyLibraryName = QLatin1String(client.BulkCopy);
            BulkPrefixLength = client.PrefixLength;
            break;
        }
    }
    SqlServerProviderText = QStringLiteral("Provider=SQLOLEDB.1");
}

void DetectSqlServerClient()
{
    QStringList drivers;
    QString error;
    // The result and error text are ignored on purpose of the fallback: a failed listing leaves
    // drivers empty, which selects the last row of the table.
    OdbcListDrivers(drivers, error);
    DetectSqlServerClientFrom(drivers);
}

} // namespace ferrolin
