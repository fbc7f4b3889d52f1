// Reader and writer configurations reach a real connection through the database-access-pack
// settings: provider, logon, time-out, compression and TLS.
#include "DbTestBackend.h"

#include "platform/dbaccess/DbUniConnection.h"

namespace ferrolin::test {
namespace {

TEST(DbUniConnection, SettingsOfEachKindBecomeTheBackendsLogon)
{
    struct Case
    {
        TDataSourceType Type;
        qint32 TLS;
        const char *CaCert;
        TDbKind Kind;
        const char *Server;
        bool UseTLS;
    };
    const Case Cases[] = {
        {dsMySql, 1, "/ca.pem", TDbKind::MySql, "db.example", true},
        {dsMySql, 0, "", TDbKind::MySql, "db.example", false},
        {dsPostgreSQL, 1, "", TDbKind::PostgreSQL, "db.example", true},
        {dsPostgreSQL, 0, "/ca.pem", TDbKind::PostgreSQL, "db.example", false},
        // Firebird: the database text names the server itself.
        {dsInterbase, 0, "", TDbKind::Firebird, "", false},
        {dsSqLite, 0, "", TDbKind::SQLite, "db.example", false},
    };
    for (const Case &C : Cases) {
        TReaderConnection R;
        R.ConnectionType = C.Type;
        R.Server = QStringLiteral("db.example");
        R.Port = 5000;
        R.DataBase = QStringLiteral("sales");
        R.UserName = QStringLiteral("u");
        R.Password = QStringLiteral("p;'x");
        R.TLS = C.TLS;
        R.SSLCACert = QString::fromUtf8(C.CaCert);
        R.TimeOut = 30;
        R.Compress = true;
        TUniConnection U;
        SetupUniConnection(R, U);
        EXPECT_EQ(DbKindOfProvider(U.ProviderName), C.Kind) << C.Type;
        const TDbLogon L = DbLogonOfUniConnection(U);
        EXPECT_EQ(L.Server, QString::fromUtf8(C.Server)) << C.Type;
        EXPECT_EQ(L.Database, QStringLiteral("sales"));
        EXPECT_EQ(L.Password, QStringLiteral("p;'x"));
        EXPECT_EQ(L.UseTLS, C.UseTLS) << C.Type;
        if (C.Type == dsMySql || C.Type == dsPostgreSQL) {
            EXPECT_EQ(L.ConnectTimeout, 30);
            EXPECT_EQ(L.Port, 5000);
            EXPECT_EQ(L.SSLCACert, QString::fromUtf8(C.CaCert));
        }
        EXPECT_EQ(L.Compress, C.Type == dsMySql);
    }
}

TEST(DbUniConnection, CompactEditionIsNotAvailableOnThisPlatform)
{
    TReaderConnection R;
    R.ConnectionType = dsSqlServerCE;
    TUniConnection U;
    SetupUniConnection(R, U);
    try {
        OpenUniConnection(U);
        FAIL() << "a SQL Server CE connection was made";
    } catch (const EDbError &E) {
        EXPECT_EQ(E.message(), QStringLiteral("SQL Server Compact Edition is not available on this platform"));
    }
}

TEST(DbUniConnection, AReaderConfigurationConnectsToTheRealServer)
{
    FERROLIN_REQUIRE_SERVER(pg, postgresServer());
    TReaderConnection R;
    R.ConnectionType = dsPostgreSQL;
    R.Server = pg->host;
    R.Port = pg->port;
    R.DataBase = pg->database;
    R.UserName = pg->user;
    R.Password = pg->password;
    R.TimeOut = 10;
    TUniConnection U;
    SetupUniConnection(R, U);
    std::unique_ptr<TDbConnection> Db = OpenUniConnection(U);
    std::unique_ptr<TDbQuery> Q = Db->Query(QStringLiteral("select current_user"));
    ASSERT_TRUE(Q->Next());
    EXPECT_EQ(Q->Text(0), pg->user);
}

} // namespace
} // namespace ferrolin::test
