/*
 * Builds the description of a test database from its name, turns it into reader and writer
 * configurations, and runs set-up statements on it. SQLite gets a file in a temporary folder,
 * while the other two take their login from the running test server.
 */
#include "OdbcTestBackends.h"

#include "odbc/ODBCUnStatements.h"
#include "support/TestServers.h"

#include <gtest/gtest.h>

namespace ferrolin::test {

TReaderConnection OdbcBackend::readerConnection() const
{
    TReaderConnection c;
    c.Description = Name;
    c.ConnectionType = dsODBC;
    c.Logon.Server = Dsn;
    c.Logon.UserName = UserName;
    c.Logon.Password = Password;
    return c;
}

TWriterConnection OdbcBackend::writerConnection() const
{
    TWriterConnection c;
    c.ConnectionType = dtODBC;
    c.Logon.Server = Dsn;
    c.Logon.UserName = UserName;
    c.Logon.Password = Password;
    return c;
}

void OdbcBackend::exec(const QStringList &Statements) const
{
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    QString error;
    ASSERT_TRUE(OdbcConnect(env, dbc, Dsn, UserName, Password, error)) << error.toStdString();
    // EXPECT lets the remaining statements run after a failure and makes sure that the disconnect
    // below is reached.
    for (const QString &sql : Statements)
        EXPECT_TRUE(OdbcExecSql(dbc, sql, error))
            << sql.left(200).toStdString() << ":" << error.toStdString();
    OdbcDisconnect(env, dbc);
}

OdbcBackend odbcBackend(const QString &Name)
{
    OdbcBackend b;
    b.Name = Name;
    if (Name == QLatin1String("SQLite")) {
        // This is a complete connection text, so user name and password stay empty.
        b.Dsn = QStringLiteral("Driver=SQLite3;Database=") + makeTempDir() + QStringLiteral("/test.db");
        b.TimestampType = QStringLiteral("TIMESTAMP");
        return b;
    }
    // Any name other than "PostgreSQL" gets here as MariaDB, since SQLite has already returned.
    const std::optional<ServerInfo> server =
        Name == QLatin1String("PostgreSQL") ? postgresServer() : mariadbServer();
    if (!server) {
        b.Missing = true;
        return b;
    }
    b.Dsn = server->dsn;
    b.UserName = server->user;
    b.Password = server->password;
    // Three fractional digits let a time such as 13:45:30.123 come back uncut.
    b.TimestampType =
        Name == QLatin1String("PostgreSQL") ? QStringLiteral("TIMESTAMP(3)") : QStringLiteral("DATETIME(3)");
    return b;
}

} // namespace ferrolin::test
