#include "platform/ado/AdoConnection.h"

#include "foundation/ZelToolsConnectionStrings.h"
#include "odbc/ODBCUnBinding.h"
#include "odbc/ODBCUnCatalogue.h"
#include "odbc/ODBCUnStatements.h"

namespace ferrolin {

namespace {

QString Attribute(const std::vector<std::pair<QString, QString>> &Attributes, const char *Key)
{
    QString value;
    for (const auto &[key, text] : Attributes) {
        if (key == QLatin1String(Key))
            value = text;
    }
    return value;
}

// Text of column Column of the current row, read with SQLGetData; empty for NULL.
QString ColumnText(SQLHSTMT Stmt, SQLUSMALLINT Column)
{
    SQLWCHAR buffer[512];
    SQLLEN indicator = 0;
    const SQLRETURN result = Odbc.SQLGetData(Stmt, Column, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
    if (!OdbcSucceeded(result) || indicator == SQL_NULL_DATA)
        return QString();
    return FromSqlW(buffer);
}

} // namespace

std::vector<std::pair<QString, QString>> OleDbAttributes(const QString &ConnectionString)
{
    TConnectionAttributes attributes = OleDbConnectionAttributes(ConnectionString);
    for (auto &attribute : attributes)
        attribute.first = attribute.first.toLower();
    return attributes;
}

bool OleDbToOdbcLogon(const QString &ConnectionString, TOdbcLogon &Logon, QString &Error)
{
    const auto attributes = OleDbAttributes(ConnectionString);
    const QString provider = Attribute(attributes, "provider").trimmed();
    const QString name = provider.section(QLatin1Char('.'), 0, 0).toUpper();
    if (!provider.isEmpty() && name != QLatin1String("MSDASQL")) {
        Error = QStringLiteral("The OLE DB provider ") + provider +
                QStringLiteral(" is not available on this platform");
        return false;
    }
    Logon = TOdbcLogon();
    Logon.ConnectionString = Attribute(attributes, "extended properties").trimmed();
    Logon.Dsn = Attribute(attributes, "data source");
    if (Logon.Dsn.isEmpty())
        Logon.Dsn = Attribute(attributes, "dsn");
    Logon.UserName = Attribute(attributes, "user id");
    if (Logon.UserName.isEmpty())
        Logon.UserName = Attribute(attributes, "uid");
    Logon.Password = Attribute(attributes, "password");
    if (Logon.Password.isEmpty())
        Logon.Password = Attribute(attributes, "pwd");
    Logon.Catalog = Attribute(attributes, "initial catalog");
    if (Logon.ConnectionString.isEmpty() && Logon.Dsn.isEmpty()) {
        Error = QStringLiteral("The OLE DB connection string names no data source");
        return false;
    }
    if (!Logon.ConnectionString.isEmpty()) {
        // A logon given beside the ODBC string completes it, unless the string has its own.
        const QString upper = Logon.ConnectionString.toUpper();
        QString &text = Logon.ConnectionString;
        const bool ownUser = upper.contains(QLatin1String("UID=")) || upper.contains(QLatin1String("USER="));
        const bool ownPassword =
            upper.contains(QLatin1String("PWD=")) || upper.contains(QLatin1String("PASSWORD="));
        if (!Logon.UserName.isEmpty() && !ownUser)
            text += (text.endsWith(QLatin1Char(';')) ? QString() : QStringLiteral(";")) +
                    OdbcAttribute(QStringLiteral("UID"), Logon.UserName);
        if (!Logon.Password.isEmpty() && !ownPassword)
            text += (text.endsWith(QLatin1Char(';')) ? QString() : QStringLiteral(";")) +
                    OdbcAttribute(QStringLiteral("PWD"), Logon.Password);
    }
    return true;
}

bool TAdoConnection::Open(QString &Error)
{
    Close();
    if (!OleDbToOdbcLogon(ConnectionString, FLogon, Error))
        return false;
    bool connected = false;
    if (FLogon.ConnectionString.isEmpty()) {
        connected = OdbcConnect(FEnv, FDbc, FLogon.Dsn, FLogon.UserName, FLogon.Password, Error);
    } else if (OdbcAllocEnvDbc(FEnv, FDbc, Error)) {
        SQLWCHAR out[1024];
        SQLSMALLINT outLength = 0;
        connected =
            OdbcSucceeded(Odbc.SQLDriverConnectW(FDbc, nullptr, ToSqlW(FLogon.ConnectionString), SQL_NTS, out,
                                                 1024, &outLength, SQL_DRIVER_NOPROMPT));
        if (!connected)
            Error =
                QStringLiteral("The driver refused the connection:") + OdbcErrorText(FDbc, SQL_HANDLE_DBC);
    }
    if (connected && !FLogon.Catalog.isEmpty() &&
        !OdbcSucceeded(Odbc.SQLSetConnectAttrW(FDbc, SQL_ATTR_CURRENT_CATALOG, ToSqlW(FLogon.Catalog),
                                               SQLINTEGER(FLogon.Catalog.size() * 2)))) {
        Error = QStringLiteral("Initial Catalog ") + FLogon.Catalog + QStringLiteral(" Failed:") +
                OdbcErrorText(FDbc, SQL_HANDLE_DBC);
        connected = false;
    }
    if (!connected) {
        OdbcDisconnect(FEnv, FDbc);
        FEnv = nullptr;
        FDbc = nullptr;
    }
    return connected;
}

void TAdoConnection::Close()
{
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
    const SQLRETURN listed = Procedures
                                 ? Odbc.SQLProceduresW(stmt, nullptr, 0, nullptr, 0, nullptr, 0)
                                 : Odbc.SQLTablesW(stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
    bool result = OdbcSucceeded(listed);
    if (!result) {
        Error = QLatin1String(Procedures ? "The list of procedures could not be read:"
                                         : "The list of tables could not be read:") +
                OdbcErrorText(stmt, SQL_HANDLE_STMT);
    }
    while (result) {
        const SQLRETURN fetched = Odbc.SQLFetch(stmt);
        if (fetched == SQL_NO_DATA)
            break;
        if (!OdbcSucceeded(fetched)) {
            Error = QStringLiteral("A row could not be fetched:") + OdbcErrorText(stmt, SQL_HANDLE_STMT);
            result = false;
            break;
        }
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
    const bool ok = result == SQL_NO_DATA;
    if (!ok)
        Error = OdbcErrorText(stmt, SQL_HANDLE_STMT);
    Odbc.SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return ok;
}

} // namespace ferrolin
