/*
 * Opens and closes an ODBC connection described by an OLE DB connection string, and runs catalogue
 * lists and plain statements on it. Open maps the string to a logon first, then connects through a
 * data source name or a complete driver string, whichever the mapping filled. The environment and
 * connection handles are shared state: Connected tests the connection handle, so a failed Open has
 * to reset both. The other calls make a statement of their own, read its diagnostics and free it
 * before returning, and they need an open connection.
 */
#include "platform/ado/AdoConnection.h"

#include "foundation/ZelToolsConnectionStrings.h"
#include "odbc/ODBCUnBinding.h"
#include "odbc/ODBCUnCatalogue.h"
#include "odbc/ODBCUnStatements.h"

namespace ferrolin {

namespace {

// Text of column Column of the current row, read with SQLGetData; empty for NULL.
QString ColumnText(SQLHSTMT Stmt, SQLUSMALLINT Column)
{
    // Room for 511 characters and the terminator, which SQLGetData writes even when it cuts a
    // longer text.
    SQLWCHAR buffer[512];
    SQLLEN indicator = 0;
    const SQLRETURN result = Odbc.SQLGetData(Stmt, Column, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
    // A failed read looks the same as NULL, so one unreadable column does not end a schema list.
    if (!OdbcSucceeded(result) || indicator == SQL_NULL_DATA)
        return QString();
    return FromSqlW(buffer);
}

} // namespace

// Just the keys are changed; the values keep their case.
std::vector<std::pair<QString, QString>> OleDbAttributes(const QString &ConnectionString)
{
    TConnectionAttributes attributes = OleDbConnectionAttributes(ConnectionString);
    for (auto &attribute : attributes)
        attribute.first = attribute.first.toLower();
    return attributes;
}

namespace {

// The mapping of ConnectionString, when ODBC serves its provider.
bool MapToOdbc(const QString &ConnectionString, TOleDbLogon &Mapped, QString &Error)
{
    if (!MapOleDbConnection(ConnectionString, Mapped, Error))
        return false;
    // An Oracle mapping succeeds but leaves the ODBC logon empty, so it is turned into an error
    // before a caller could try to connect with it.
    if (Mapped.Client == TOleDbClient::Oracle) {
        const TOleDbLogon &mapped = Mapped;
        Error = QStringLiteral(
                    "The OLE DB provider %1 reaches Oracle through the Oracle client, which serves the "
                    "OLE DB source here; as a target or in the SQL workbench use an Oracle connection "
                    "(Tns Name %2)")
                    .arg(mapped.Provider, mapped.Oracle.Database);
        return false;
    }
    return true;
}

} // namespace

bool OleDbToOdbcLogon(const QString &ConnectionString, TOdbcLogon &Logon, QString &Error)
{
    TOleDbLogon mapped;
    if (!MapToOdbc(ConnectionString, mapped, Error))
        return false;
    // Assigned after the mapping succeeded; on failure the caller's Logon keeps its old content.
    Logon = mapped.Odbc;
    return true;
}

bool TAdoConnection::Open(QString &Error)
{
    // Each Open starts disconnected, so a failure never leaves the previous connection in use.
    Close();
    TOleDbLogon mapped;
    if (!MapToOdbc(ConnectionString, mapped, Error))
        return false;
    // Stored before connecting, so Logon() tells what was tried even when the driver refuses.
    FLogon = mapped.Odbc;
    bool connected = false;
    // An empty string means the mapping found just a data source name. With both given, the
    // complete string wins and the name is not used.
    if (FLogon.ConnectionString.isEmpty()) {
        connected = OdbcConnect(FEnv, FDbc, FLogon.Dsn, FLogon.UserName, FLogon.Password, Error);
    } else if (OdbcAllocEnvDbc(FEnv, FDbc, Error)) {
        // The login timeout acts while connecting, so it has to be set between allocating the
        // handle and SQLDriverConnectW.
        if (FLogon.LoginTimeout > 0)
            Odbc.SQLSetConnectAttrW(FDbc, SQL_ATTR_LOGIN_TIMEOUT,
                                    reinterpret_cast<SQLPOINTER>(SQLULEN(FLogon.LoginTimeout)), 0);
        // Receives the completed connection string, which is not used further. SQL_DRIVER_NOPROMPT
        // makes an incomplete string fail instead of opening a dialog.
        SQLWCHAR out[1024];
        SQLSMALLINT outLength = 0;
        connected =
            OdbcSucceeded(Odbc.SQLDriverConnectW(FDbc, nullptr, ToSqlW(FLogon.ConnectionString), SQL_NTS, out,
                                                 1024, &outLength, SQL_DRIVER_NOPROMPT));
        if (!connected)
            Error =
                QStringLiteral("The driver refused the connection:") + OdbcErrorText(FDbc, SQL_HANDLE_DBC);
    }
    // The catalog is selected on the live connection, and a refusal fails the whole Open. The
    // length is in bytes: "Sales" passes 10.
    if (connected && !FLogon.Catalog.isEmpty() &&
        !OdbcSucceeded(Odbc.SQLSetConnectAttrW(FDbc, SQL_ATTR_CURRENT_CATALOG, ToSqlW(FLogon.Catalog),
                                               SQLINTEGER(FLogon.Catalog.size() * 2)))) {
        Error = QStringLiteral("Initial Catalog ") + FLogon.Catalog + QStringLiteral(" Failed:") +
                OdbcErrorText(FDbc, SQL_HANDLE_DBC);
        connected = false;
    }
    // Runs after the error texts were read, because the diagnostics live on the handle. A refused
    // connection can still own allocated handles, and a handle left in FDbc would make Connected()
    // true.
    if (!connected) {
        OdbcDisconnect(FEnv, FDbc);
        FEnv = nullptr;
        FDbc = nullptr;
    }
    return connected;
}

void TAdoConnection::Close()
{
    // Tests both handles, so calling it on a closed connection does nothing. FLogon is kept.
    if (FDbc || FEnv)
        OdbcDisconnect(FEnv, FDbc);
    FEnv = nullptr;
    FDbc = nullptr;
}

bool TAdoConnection::SchemaRows(bool Procedures, std::vector<TAdoSchemaRow> &Rows, QString &Error)
{
    Rows.clear();
    SQLHSTMT stmt = nullptr;
    if (Odbc.SQLAllocHandle(SQL_HANDLE_STMT, FDbc, &stmt) != SQL_SUCCESS) {
        Error =
            QStringLiteral("The driver could not make a statement:") + OdbcErrorText(FDbc, SQL_HANDLE_DBC);
        return false;
    }
    // The null arguments set no filter on catalog, schema, name or type.
    const SQLRETURN listed = Procedures
                                 ? Odbc.SQLProceduresW(stmt, nullptr, 0, nullptr, 0, nullptr, 0)
                                 : Odbc.SQLTablesW(stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
    bool result = OdbcSucceeded(listed);
    if (!result) {
        Error = QLatin1String(Procedures ? "The list of procedures could not be read:"
                                         : "The list of tables could not be read:") +
                OdbcErrorText(stmt, SQL_HANDLE_STMT);
    }
    // Is skipped when the listing call failed. If a later fetch fails, the rows read so far stay
    // in Rows although the result is false.
    while (result) {
        const SQLRETURN fetched = Odbc.SQLFetch(stmt);
        if (fetched == SQL_NO_DATA)
            break;
        if (!OdbcSucceeded(fetched)) {
            Error = QStringLiteral("A row could not be fetched:") + OdbcErrorText(stmt, SQL_HANDLE_STMT);
            result = false;
            break;
        }
        // Both lists start with catalog, schema and name; the fourth column is a type in the
        // tables list alone. The columns are read in ascending order, which many drivers require
        // of SQLGetData.
        TAdoSchemaRow row;
        row.Catalog = ColumnText(stmt, 1);
        row.Schema = ColumnText(stmt, 2);
        row.Name = ColumnText(stmt, 3);
        if (!Procedures)
            row.Type = ColumnText(stmt, 4);
        Rows.push_back(row);
    }
    Odbc.SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return result;
}

bool TAdoConnection::Tables(std::vector<TAdoSchemaRow> &Rows, QString &Error)
{
    return SchemaRows(false, Rows, Error);
}

bool TAdoConnection::Procedures(std::vector<TAdoSchemaRow> &Rows, QString &Error)
{
    return SchemaRows(true, Rows, Error);
}

QString TAdoConnection::CatalogSeparator()
{
    QString error;
    // A failed query is not reported: error is dropped and the fallback applies.
    const QString separator = OdbcGetInfoText(FDbc, SQL_CATALOG_NAME_SEPARATOR, error);
    return separator.trimmed().isEmpty() ? QStringLiteral(".") : separator;
}

bool TAdoConnection::Execute(const QString &Sql, qint32 TimeOut, QString &Error)
{
    SQLHSTMT stmt = nullptr;
    if (Odbc.SQLAllocHandle(SQL_HANDLE_STMT, FDbc, &stmt) != SQL_SUCCESS) {
        Error =
            QStringLiteral("The driver could not make a statement:") + OdbcErrorText(FDbc, SQL_HANDLE_DBC);
        return false;
    }
    if (TimeOut > 0)
        Odbc.SQLSetStmtAttrW(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(TimeOut)), 0);
    SQLRETURN result = Odbc.SQLExecDirectW(stmt, ToSqlW(Sql), SQL_NTS);
    // Every result of a batch is taken, so that a failing later statement is not missed.
    while (OdbcSucceeded(result))
        result = Odbc.SQLMoreResults(stmt);
    // The loop ends with SQL_NO_DATA when the results are used up, and an update that matched no
    // row gives the same code. Any other ending is a failure.
    const bool ok = result == SQL_NO_DATA;
    if (!ok)
        Error = OdbcErrorText(stmt, SQL_HANDLE_STMT);
    Odbc.SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return ok;
}

} // namespace ferrolin
