/*
 * Turns a line of the backend table into what a test needs to reach that database. backendInfo
 * finds the server of the line's database kind and fills in either the server's facts alone or
 * also an ODBC data source; the connection methods and exec then work from that result. A backend
 * whose server is not there comes back with Missing set, which callers check before they use the
 * rest.
 */
#include "TestBackends.h"

#include "TestEnv.h"

#include "odbc/ODBCUnStatements.h"

#include <QFile>

#include <algorithm>
#include <iterator>

namespace ferrolin::test {

namespace {

// The backend list: one line per backend, in the order of TTestBackend.
const TestBackendEntry Backends[] = {
    {TTestBackend::PostgreSQL, "PostgreSQL", TDbKind::PostgreSQL, false, dsPostgreSQL, nullptr,
     "TIMESTAMP(3)"},
    {TTestBackend::MariaDB, "MariaDB", TDbKind::MySql, false, dsMySql, nullptr, "DATETIME(3)"},
    {TTestBackend::SQLite, "SQLite", TDbKind::SQLite, false, dsSqLite, nullptr, "TIMESTAMP"},
    {TTestBackend::Firebird, "Firebird", TDbKind::Firebird, false, dsInterbase, nullptr, "TIMESTAMP"},
    {TTestBackend::OdbcSQLite, "OdbcSQLite", TDbKind::SQLite, true, dsODBC, "SQLite3", "TIMESTAMP"},
    {TTestBackend::OdbcPostgreSQL, "OdbcPostgreSQL", TDbKind::PostgreSQL, true, dsODBC, nullptr,
     "TIMESTAMP(3)"},
    {TTestBackend::OdbcMariaDB, "OdbcMariaDB", TDbKind::MySql, true, dsODBC, nullptr, "DATETIME(3)"},
};

// The server of a database kind; SQLite: an empty database file in a folder of the test's own.
std::optional<ServerInfo> serverOf(TDbKind Kind)
{
    switch (Kind) {
    case TDbKind::PostgreSQL:
        return postgresServer();
    case TDbKind::MySql:
        return mariadbServer();
    case TDbKind::Firebird:
        return firebirdServer();
    case TDbKind::SQLite: {
        // SQLite has no server to look up, so it is always present. Opening the file for writing
        // creates it, and an empty file is a valid empty database. Each call makes its own file,
        // so two BackendInfo values for SQLite do not share data.
        ServerInfo info;
        info.database = makeTempDir() + QStringLiteral("/test.db");
        QFile file(info.database);
        file.open(QIODevice::WriteOnly);
        return info;
    }
    // No test server stands for these kinds; the empty result becomes the Missing text in
    // backendInfo.
    case TDbKind::Odbc:
    case TDbKind::Oracle:
        break;
    }
    return std::nullopt;
}

std::vector<TTestBackend> backendsThrough(bool Odbc)
{
    std::vector<TTestBackend> backends;
    for (const TestBackendEntry &entry : Backends)
        if (entry.Odbc == Odbc)
            backends.push_back(entry.Backend);
    return backends;
}

// The logon of a reader or writer configuration: through ODBC the data source names the server.
TConnectionLogon configurationLogon(const BackendInfo &B)
{
    if (!B.Odbc)
        return ConnectionLogonOf(B.Kind, B.Server);
    // Database and port keep their defaults here, since the data source or connection text already
    // settles them.
    TConnectionLogon logon;
    logon.Server = B.Dsn;
    logon.UserName = B.UserName;
    logon.Password = B.Password;
    return logon;
}

} // namespace

const TestBackendEntry &backendEntry(TTestBackend Backend)
{
    // The enum value is the index: OdbcSQLite is 4 and so takes the fifth line. The assertion
    // catches a line added or moved without the same change to the enum.
    const TestBackendEntry &entry = Backends[static_cast<int>(Backend)];
    FERROLIN_ASSERT(entry.Backend == Backend, "the backend list keeps the order of TTestBackend");
    return entry;
}

const char *backendName(TTestBackend Backend)
{
    return backendEntry(Backend).Name;
}

TTestBackend nativeBackend(TDbKind Kind)
{
    // The kind alone is not enough: PostgreSQL, MySql and SQLite each have an ODBC line as well. A
    // kind without a native line, such as Oracle, fails the assertion.
    const auto entry = std::find_if(std::begin(Backends), std::end(Backends),
                                    [&](const TestBackendEntry &E) { return E.Kind == Kind && !E.Odbc; });
    FERROLIN_ASSERT(entry != std::end(Backends), "a kind of the database-access layer's own");
    return entry->Backend;
}

std::vector<TTestBackend> nativeBackends()
{
    return backendsThrough(false);
}

std::vector<TTestBackend> odbcBackends()
{
    return backendsThrough(true);
}

TDataSourceType DbSourceKind(TDbKind Kind)
{
    return backendEntry(nativeBackend(Kind)).Source;
}

BackendInfo backendInfo(TTestBackend Backend)
{
    const TestBackendEntry &entry = backendEntry(Backend);
    BackendInfo b;
    b.Backend = Backend;
    b.Name = QString::fromLatin1(entry.Name);
    b.Kind = entry.Kind;
    b.Odbc = entry.Odbc;
    b.TimestampType = QString::fromLatin1(entry.TimestampType);
    // Looked up by database kind, so a native backend and its ODBC counterpart use the same server
    // facts.
    const std::optional<ServerInfo> server = serverOf(entry.Kind);
    if (!server) {
        b.Missing = missingServerText(entry.Name);
        return b;
    }
    b.Server = *server;
    // With a driver named, the text is complete by itself, such as
    // "Driver=SQLite3;Database=<folder>/test.db", and user and password stay empty. Otherwise the
    // server's own data source is used with its logon.
    if (entry.OdbcDriver) {
        b.Dsn =
            QStringLiteral("Driver=%1;Database=%2").arg(QLatin1String(entry.OdbcDriver), server->database);
    } else if (entry.Odbc) {
        b.Dsn = server->dsn;
        b.UserName = server->user;
        b.Password = server->password;
    }
    return b;
}

TReaderConnection BackendInfo::readerConnection() const
{
    TReaderConnection c;
    c.Description = Name;
    c.ConnectionType = backendEntry(Backend).Source;
    c.Logon = configurationLogon(*this);
    return c;
}

TWriterConnection BackendInfo::writerConnection() const
{
    TWriterConnection c;
    // The cast relies on source and target kinds having the same ordinals, for ODBC too; a value
    // inserted into just one of the enums would select another target.
    c.ConnectionType = static_cast<TDataTargetType>(static_cast<int>(backendEntry(Backend).Source));
    c.Logon = configurationLogon(*this);
    return c;
}

void BackendInfo::exec(const QStringList &Statements) const
{
    FERROLIN_ASSERT(Odbc, "statements go through the driver");
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    QString error;
    // A failed connection leaves exec at once, but not the calling test. A failed statement is
    // reported with its first 200 characters and the remaining ones still run.
    ASSERT_TRUE(OdbcConnect(env, dbc, Dsn, UserName, Password, error)) << error.toStdString();
    for (const QString &sql : Statements)
        EXPECT_TRUE(OdbcExecSql(dbc, sql, error))
            << sql.left(200).toStdString() << ":" << error.toStdString();
    OdbcDisconnect(env, dbc);
}

} // namespace ferrolin::test
