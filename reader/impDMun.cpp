#include "reader/impDMun.h"

#include "connectors/JDBCApi.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsConnectionStrings.h"
#include "foundation/ZelToolsEnums.h"
#include "foundation/ZelToolsEnvironment.h"
#include "foundation/ZelToolsIdentifiers.h"
#include "odbc/ODBCUnBulkCopy.h"
#include "odbc/ODBCUnCatalogue.h"
#include "odbc/ODBCUnStatements.h"
#include "platform/ado/AdoConnection.h"
#include "platform/dbaccess/DbUniConnection.h"
#include "platform/dbf/DbfReader.h"
#include "platform/net/ImapClient.h"
#include "reader/DataReader.h"
#include "reader/sources/OracleSource.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace ferrolin {

namespace {

// Filled by the first request for SQL Server names, kept for the process.
QStringList &SqlServerNames()
{
    static QStringList names;
    return names;
}

[[noreturn]] void NotOnThisPlatform(const QString &What)
{
    throw EZelError(What + QStringLiteral(" is not available on this platform"));
}

// The error of a failed connection, with a reason even when the driver gave none.
QString ConnectError(const QString &Error)
{
    if (!Error.trimmed().endsWith(QLatin1Char(':')) && !Error.trimmed().isEmpty())
        return Error;
    return Error.trimmed() + QStringLiteral(" the connection failed without a message from the driver");
}

// An ODBC connection for one call, closed when the object goes.
class TOdbcSession
{
public:
    TOdbcSession(const QString &Source, const QString &UserName, const QString &Password)
    {
        QString error;
        if (!OdbcConnect(FEnv, FDbc, Source, UserName, Password, error)) {
            OdbcDisconnect(FEnv, FDbc);
            throw EZelError(ConnectError(error));
        }
    }
    ~TOdbcSession() { OdbcDisconnect(FEnv, FDbc); }
    TOdbcSession(const TOdbcSession &) = delete;
    TOdbcSession &operator=(const TOdbcSession &) = delete;

private:
    SQLHENV FEnv = nullptr;
    SQLHDBC FDbc = nullptr;
};

// A connection of the database-access layer to the database-access-pack source of C (MySQL,
// PostgreSQL, InterBase/Firebird, SQLite), to Database instead of C's own when one is given.
std::unique_ptr<TDbConnection> OpenNative(const TReaderConnection &C, const QString *Database = nullptr)
{
    TUniConnection u;
    SetupUniConnection(C, u);
    if (Database)
        u.Database = *Database;
    return OpenUniConnection(u);
}

// The rows of a catalogue query, every value as text; Parameters are bound, never spliced in.
std::vector<QStringList> NativeRows(TDbConnection &Connection, const QString &Sql,
                                    const QStringList &Parameters = {})
{
    std::vector<QStringList> rows;
    const std::unique_ptr<TDbQuery> query = Connection.Query(Sql, Parameters);
    while (query->Next()) {
        QStringList row;
        for (int i = 0; i < query->ColumnCount(); ++i)
            row << query->Text(i).trimmed();
        rows.push_back(row);
    }
    return rows;
}

void ListNativeTables(const TReaderConnection &C, QStringList &List)
{
    const bool procedures = C.TableType == ttStoredProcedure;
    const std::unique_ptr<TDbConnection> connection = OpenNative(C);
    List.clear();
    switch (C.ConnectionType) {
    case dsMySql: {
        const QString schema =
            C.Logon.Database.isEmpty() ? QStringLiteral("database()") : QStringLiteral("?");
        const QStringList parameters =
            C.Logon.Database.isEmpty() ? QStringList() : QStringList{C.Logon.Database};
        const QString sql =
            procedures
                ? QStringLiteral("select routine_name from information_schema.routines where "
                                 "routine_type = 'PROCEDURE' and routine_schema = %1 order by 1")
                : QStringLiteral("select table_name from information_schema.tables where table_schema = "
                                 "%1 order by 1");
        for (const QStringList &row : NativeRows(*connection, sql.arg(schema), parameters))
            List << QuoteListedName(C, row.value(0));
        break;
    }
    case dsPostgreSQL: {
        const QString sql =
            procedures
                ? QStringLiteral("select routine_schema, routine_name from information_schema.routines where "
                                 "routine_schema not in ('information_schema', 'pg_catalog') order by 1, 2")
                : QStringLiteral("select table_schema, table_name from information_schema.tables where "
                                 "table_schema not in ('information_schema', 'pg_catalog') order by 1, 2");
        for (const QStringList &row : NativeRows(*connection, sql))
            List << QuoteMixedCaseName(row.value(0)) + QLatin1Char('.') + QuoteMixedCaseName(row.value(1));
        break;
    }
    case dsInterbase: {
        const QString sql = procedures
                                ? QStringLiteral("select rdb$procedure_name from rdb$procedures order by 1")
                                : QStringLiteral("select rdb$relation_name from rdb$relations where "
                                                 "coalesce(rdb$system_flag, 0) = 0 order by 1");
        for (const QStringList &row : NativeRows(*connection, sql))
            List << QuoteListedName(C, row.value(0));
        break;
    }
    default:
        for (const QStringList &row : NativeRows(
                 *connection, QStringLiteral("select name from sqlite_master where type in ('table', 'view') "
                                             "and name not like 'sqlite\\_%' escape '\\' order by 1")))
            List << QuoteListedName(C, row.value(0));
        break;
    }
}

void ListOleDbTables(const TReaderConnection &C, QStringList &List, bool ShowSystemTables, bool ShowViews)
{
    TAdoConnection adc;
    adc.ConnectionString = C.Logon.Server;
    QString error;
    if (!adc.Open(error))
        throw EZelError(ConnectError(error));
    List.clear();
    const QString separator = adc.CatalogSeparator();
    std::vector<TAdoSchemaRow> rows;
    if (C.TableType == ttStoredProcedure) {
        if (!adc.Procedures(rows, error))
            throw EZelError(error);
        for (const TAdoSchemaRow &row : rows)
            List << QuoteListedName(C, row.Name);
        return;
    }
    if (!adc.Tables(rows, error))
        throw EZelError(error);
    for (const TAdoSchemaRow &row : rows) {
        const bool listed = row.Type == QLatin1String("TABLE") || row.Type == QLatin1String("ACCESS TABLE") ||
                            (row.Type == QLatin1String("VIEW") && ShowViews) ||
                            (row.Type == QLatin1String("SYSTEM TABLE") && ShowSystemTables);
        if (!listed)
            continue;
        if (row.Schema.isEmpty()) {
            List << QuoteListedName(C, row.Name);
            continue;
        }
        QString entry;
        if (!row.Catalog.isEmpty())
            entry = QuoteListedName(C, row.Catalog) + separator;
        List << entry + QuoteListedName(C, row.Schema) + separator + QuoteListedName(C, row.Name);
    }
}

// The kinds whose source lists its own tables (workbooks, service objects, ...).
void ListThroughSource(const TReaderConnection &C, QStringList &List)
{
    const TSourceKind &kind = SourceKindOf(C.ConnectionType);
    if (kind.Kind != C.ConnectionType || !kind.ListTables)
        return;
    TDataReader reader;
    reader.SetConnection(C);
    TSourceReader source(reader);
    try {
        kind.ListTables(source, List);
    } catch (...) {
        List.clear();
        throw;
    }
}

} // namespace

QString QuoteListedName(const TReaderConnection &C, const QString &Name)
{
    static const QString dq = QStringLiteral("\"");
    switch (C.ConnectionType) {
    case dsMySql:
        return QuoteIdentifier(Name, QStringLiteral("`"), QStringLiteral("`"));
    case dsSqLite:
        return QuoteIdentifier(Name, dq, dq);
    default: {
        if (IsPlainIdentifier(Name) && !IsSqlReservedWord(Name))
            return Name;
        const QString server = C.Logon.Server.toUpper();
        if (C.ConnectionType == dsOleDb &&
            (server.contains(QLatin1String(".JET.")) || server.contains(QLatin1String(".ACE."))))
            return QuoteIdentifier(Name, QStringLiteral("["), QStringLiteral("]"));
        return QuoteIdentifier(Name, dq, dq);
    }
    }
}

void TimpDM::GetServersList(const QString &TargetType, QStringList &ServersList)
{
    ServersList.clear();
    QString error;
    if (TargetType == QLatin1String("ODBC")) {
        OdbcListDataSources(ServersList, error);
    } else if (TargetType == QLatin1String("ORACLE")) {
        QString aliases = GetTnsAliases();
        for (qsizetype eq = aliases.indexOf(QLatin1Char('=')); eq >= 0;
             eq = aliases.indexOf(QLatin1Char('='))) {
            ServersList << aliases.left(eq);
            aliases.remove(0, eq + 1);
        }
    } else if (TargetType == QLatin1String("SQL SERVER")) {
        if (SqlServerNames().isEmpty())
            ListSqlServers(SqlServerNames(), error);
        ServersList = SqlServerNames();
    }
}

bool TimpDM::GetListOfDataBasesR(const TReaderConnection &C, QStringList &aList, QString &Error)
{
    switch (C.ConnectionType) {
    case dsMySql: {
        const QString none;
        const std::unique_ptr<TDbConnection> connection = OpenNative(C, &none);
        aList.clear();
        for (const QStringList &row :
             NativeRows(*connection,
                        QStringLiteral("select schema_name from information_schema.schemata order by 1")))
            aList << row.value(0);
        break;
    }
    case dsPostgreSQL: {
        const QString postgres = QStringLiteral("postgres");
        const std::unique_ptr<TDbConnection> connection = OpenNative(C, &postgres);
        aList.clear();
        for (const QStringList &row :
             NativeRows(*connection,
                        QStringLiteral("select datname from pg_database where not datistemplate order by 1")))
            aList << row.value(0);
        break;
    }
    case dsSqlServer:
        ListSqlServerDatabases(C.Logon.Server, C.Logon.UserName, C.Logon.Password, aList, Error);
        break;
    case dsBrightPearl:
        aList = QStringList{QStringLiteral("brand"),         QStringLiteral("brightpearl-category"),
                            QStringLiteral("contact"),       QStringLiteral("order"),
                            QStringLiteral("option"),        QStringLiteral("option-value"),
                            QStringLiteral("product"),       QStringLiteral("product-type"),
                            QStringLiteral("goods-in-note"), QStringLiteral("goods-out-note")};
        break;
    case dsImap: {
        TImapClient imap;
        imap.Host = C.Logon.Server;
        imap.Port = C.Logon.Port;
        imap.UserName = C.Logon.UserName;
        imap.Password = C.Logon.Password;
        imap.Tls = MailTlsFromSetting(C.Tls.Mode);
        // The session ends however the listing ends.
        struct TLogOut
        {
            TImapClient &Client;
            ~TLogOut() { Client.Disconnect(); }
        } logOut{imap};
        imap.Connect();
        aList = imap.ListMailboxes();
        break;
    }
    default:
        break;
    }
    return true;
}

void TimpDM::GetTablesListR(const TReaderConnection &C, QStringList &TablesList, bool ShowSystemTables,
                            bool ShowViews)
{
    TReaderConnection c = ExpandReaderConnection(C);
    c.Logon.Server = ExpandPathMacros(c.Logon.Server);
    c.Logon.Database = ExpandPathMacros(c.Logon.Database);
    const bool procedures = c.TableType == ttStoredProcedure;
    QString error;
    bool listed = true;
    switch (c.ConnectionType) {
    case dsODBC:
        if (procedures)
            listed =
                OdbcListProcedures(c.Logon.Server, c.Logon.UserName, c.Logon.Password, TablesList, error);
        else if (c.Driver.AnsiDriver)
            listed = OdbcListTablesAnsi(c.Logon.Server, c.Logon.UserName, c.Logon.Password, TablesList, error,
                                        ShowSystemTables);
        else
            listed = OdbcListTables(c.Logon.Server, c.Logon.UserName, c.Logon.Password, TablesList, error,
                                    ShowSystemTables);
        break;
    case dsDbf:
        TablesList = DbfTableNames(c.Directory);
        break;
    case dsAccess:
        if (c.SourceFile.isEmpty())
            return;
        listed = OdbcListTables(ReaderOdbcConnectionString(c), QString(), QString(), TablesList, error,
                                ShowSystemTables);
        break;
    case dsSqlServer:
        if (procedures)
            listed =
                OdbcListProcedures(ReaderOdbcConnectionString(c), QString(), QString(), TablesList, error);
        else
            listed = ListSqlServerTables(c.Logon.Server, c.Logon.Database, c.Logon.UserName, c.Logon.Password,
                                         TablesList, error, ShowViews);
        break;
    case dsMySql:
    case dsPostgreSQL:
        ListNativeTables(c, TablesList);
        break;
    case dsSqLite:
        if (!c.Logon.Database.isEmpty())
            ListNativeTables(c, TablesList);
        break;
    case dsInterbase:
        if (!c.Logon.Database.isEmpty())
            ListNativeTables(c, TablesList);
        break;
    case dsSqlServerCE:
        if (!c.Logon.Database.isEmpty())
            NotOnThisPlatform(QStringLiteral("SQL Server CE"));
        break;
    case dsOracle:
        ListOracleObjects(c, procedures, ShowViews, TablesList);
        break;
    case dsOleDb:
        ListOleDbTables(c, TablesList, ShowSystemTables, ShowViews);
        break;
    default:
        ListThroughSource(c, TablesList);
        break;
    }
    if (!listed)
        throw EZelError(error);
}

void TimpDM::TestRConnection(const TReaderConnection &C)
{
    const TReaderConnection c = ExpandReaderConnection(C);
    switch (c.ConnectionType) {
    case dsODBC: {
        TOdbcSession session(c.Logon.Server, c.Logon.UserName, c.Logon.Password);
        return;
    }
    case dsSqlServer: {
        SQLHENV env = nullptr;
        SQLHDBC dbc = nullptr;
        QString error;
        const bool connected =
            BcpConnect(c.Logon.UserName, c.Logon.Password, c.Logon.Database, c.Logon.Server, env, dbc, error);
        OdbcDisconnect(env, dbc);
        if (!connected)
            throw EZelError(ConnectError(error));
        return;
    }
    case dsAccess: {
        TOdbcSession session(ReaderOdbcConnectionString(c), QString(), QString());
        return;
    }
    case dsDbf:
        if (!QFileInfo(ExpandPathMacros(c.Directory)).isDir())
            throw EZelError(QStringLiteral("The folder ") + c.Directory + QStringLiteral(" does not exist"));
        return;
    case dsMySql:
    case dsPostgreSQL:
    case dsInterbase:
    case dsSqLite:
        OpenNative(c);
        return;
    case dsOleDb: {
        TAdoConnection adc;
        adc.ConnectionString = c.Logon.Server;
        QString error;
        if (!adc.Open(error))
            throw EZelError(ConnectError(error));
        return;
    }
    case dsBDE:
        NotOnThisPlatform(QStringLiteral("The BDE"));
    case dsSqlServerCE:
        NotOnThisPlatform(QStringLiteral("SQL Server CE"));
    case dsJDBC: {
        TJDBCApi api;
        api.Url = c.Logon.Server;
        api.userName = c.Logon.UserName;
        api.Password = c.Logon.Password;
        if (!api.checkConnection()) {
            // A driver may quote the address, and with it a password.
            TDataReader reader;
            reader.SetConnection(c);
            const TSourceReader masking(reader);
            throw EZelError(QStringLiteral("Failed to connect:") + masking.MaskPasswords(api.GetLastError()));
        }
        return;
    }
    case dsOracle:
        TestOracleLogon(c);
        return;
    default:
        throw EZelError(QStringLiteral("The source kind ") + DataSourceTypeName(c.ConnectionType) +
                        QStringLiteral(" has no database connection to test"));
    }
}

} // namespace ferrolin
