// Reader and writer configurations reach a real connection through the database-access-pack
// settings: provider, logon, time-out, compression and TLS.
#include "support/TestBackends.h"

#include "platform/dbaccess/DbUniConnection.h"

namespace ferrolin::test {
namespace {

// Each case goes the whole way: SetupUniConnection turns the reader's settings into a
// TUniConnection, and DbLogonOfUniConnection reads them back as a TDbLogon. The TLS mode alone
// decides UseTLS: PostgreSQL with mode 0 and "/ca.pem" still carries the CA file over, but asks
// for no TLS.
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
    const Case cases[] = {
        {dsMySql, 1, "/ca.pem", TDbKind::MySql, "db.example", true},
        {dsMySql, 0, "", TDbKind::MySql, "db.example", false},
        {dsPostgreSQL, 1, "", TDbKind::PostgreSQL, "db.example", true},
        {dsPostgreSQL, 0, "/ca.pem", TDbKind::PostgreSQL, "db.example", false},
        // Firebird: the database text names the server itself.
        {dsInterbase, 0, "", TDbKind::Firebird, "", false},
        {dsSqLite, 0, "", TDbKind::SQLite, "db.example", false},
    };
    for (const Case &c : cases) {
        TReaderConnection r;
        r.ConnectionType = c.Type;
        r.Logon.Server = QStringLiteral("db.example");
        r.Logon.Port = 5000;
        r.Logon.Database = QStringLiteral("sales");
        r.Logon.UserName = QStringLiteral("u");
        // The semicolon and the quote would show a password that was cut, split or quoted on its
        // way through the settings.
        r.Logon.Password = QStringLiteral("p;'x");
        r.Tls.Mode = c.TLS;
        r.Tls.CACert = QString::fromUtf8(c.CaCert);
        r.Logon.TimeOut = 30;
        r.Driver.Compress = true;
        TUniConnection u;
        SetupUniConnection(r, u);
        EXPECT_EQ(DbKindOfProvider(u.ProviderName), c.Kind) << c.Type;
        const TDbLogon l = DbLogonOfUniConnection(u);
        EXPECT_EQ(l.Server, QString::fromUtf8(c.Server)) << c.Type;
        EXPECT_EQ(l.Database, QStringLiteral("sales"));
        EXPECT_EQ(l.Password, QStringLiteral("p;'x"));
        EXPECT_EQ(l.UseTLS, c.UseTLS) << c.Type;
        // The time-out, the port and the CA file are held to their values for these two kinds
        // alone; for the others the test makes no claim about them.
        if (c.Type == dsMySql || c.Type == dsPostgreSQL) {
            EXPECT_EQ(l.ConnectTimeout, 30);
            EXPECT_EQ(l.Port, 5000);
            EXPECT_EQ(l.SSLCACert, QString::fromUtf8(c.CaCert));
        }
        // Compression is asked for in every case, but only the MySql logon may carry it.
        EXPECT_EQ(l.Compress, c.Type == dsMySql);
    }
}

TEST(DbUniConnection, CompactEditionIsNotAvailableOnThisPlatform)
{
    TReaderConnection r;
    r.ConnectionType = dsSqlServerCE;
    TUniConnection u;
    SetupUniConnection(r, u);
    // SetupUniConnection stands outside the try, so it must accept the kind without raising; the
    // refusal is due only when the connection is opened.
    try {
        OpenUniConnection(u);
        FAIL() << "a SQL Server CE connection was made";
    } catch (const EDbError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("SQL Server Compact Edition is not available on this platform"));
    }
}

TEST(DbUniConnection, AReaderConfigurationConnectsToTheRealServer)
{
    FERROLIN_REQUIRE_BACKEND(pg, TTestBackend::PostgreSQL);
    TReaderConnection r;
    r.ConnectionType = dsPostgreSQL;
    r.Logon = ConnectionLogonOf(TDbKind::PostgreSQL, pg.Server);
    r.Logon.TimeOut = 10;
    TUniConnection u;
    SetupUniConnection(r, u);
    std::unique_ptr<TDbConnection> db = OpenUniConnection(u);
    std::unique_ptr<TDbQuery> q = db->Query(QStringLiteral("select current_user"));
    ASSERT_TRUE(q->Next());
    // The server itself names the user, which shows that the logon reached it and not only that
    // some connection was made.
    EXPECT_EQ(q->Text(0), pg.Server.user);
}

} // namespace
} // namespace ferrolin::test
