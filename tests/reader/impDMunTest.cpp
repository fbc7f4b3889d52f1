// The metadata helper's lists and connection tests against the real databases (through their ODBC
// drivers), and its failure paths against the fake driver manager.

#include "reader/impDMun.h"

#include "foundation/ZelException.h"
#include "odbc/FakeDriverManager.h"
#include "support/TestBackends.h"
#include "support/TestEnv.h"
#include "support/TestServers.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// Runs Call and hands back the message of the EZelError it throws, so that a test can compare
// texts. A call that returns normally gives the marker "<no error>", which lets the same
// comparison prove success too. Exceptions of other types are not caught here.
QString Failure(const std::function<void()> &Call)
{
    try {
        Call();
    } catch (const EZelError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// The source kind and the log-on are both derived from Kind, so the two cannot disagree.
TReaderConnection Native(TDbKind Kind, const test::ServerInfo &S)
{
    TReaderConnection c;
    c.ConnectionType = test::DbSourceKind(Kind);
    c.Logon = test::ConnectionLogonOf(Kind, S);
    return c;
}

TEST(MetadataHelper, ListsMariaDbNamesInBackQuotes)
{
    FERROLIN_REQUIRE_BACKEND(db, test::TTestBackend::OdbcMariaDB);
    // The names cover a blank, a back quote inside the name (doubled in SQL) and a plain one. The
    // DROP comes first because tables left by an earlier run would make the CREATE statements
    // fail.
    db.exec({QStringLiteral("DROP TABLE IF EXISTS `md my table`, `md_a``b`, md_plain"),
             QStringLiteral("CREATE TABLE `md my table` (id INTEGER)"),
             QStringLiteral("CREATE TABLE `md_a``b` (id INTEGER)"),
             QStringLiteral("CREATE TABLE md_plain (id INTEGER)")});
    TimpDM dm;
    const TReaderConnection c = Native(TDbKind::MySql, db.Server);
    QStringList tables;
    dm.GetTablesListR(c, tables, false, true);
    // Names come back ready for use in SQL: the table md_a`b is listed as `md_a``b`, and even the
    // plain name is quoted. Membership is checked, not equality, since the database may hold other
    // tables.
    for (const char *name : {"`md my table`", "`md_a``b`", "`md_plain`"})
        EXPECT_TRUE(tables.contains(QLatin1String(name))) << name;
    QStringList databases;
    QString error;
    EXPECT_TRUE(dm.GetListOfDataBasesR(c, databases, error));
    EXPECT_TRUE(databases.contains(db.Server.database));
    dm.TestRConnection(c);
    // A copy that differs in the password alone, so the refusal can only come from it.
    TReaderConnection wrong = c;
    wrong.Logon.Password = QStringLiteral("wrong");
    EXPECT_TRUE(Failure([&] { dm.TestRConnection(wrong); }).contains(QLatin1String("denied")));
}

TEST(MetadataHelper, ListsPostgreSqlTablesOutsideTheSystemSchemas)
{
    FERROLIN_REQUIRE_BACKEND(db, test::TTestBackend::OdbcPostgreSQL);
    // PostgreSQL folds unquoted names to lower case, so only the quoted CREATE keeps the capitals
    // of MdMixed.
    db.exec({QStringLiteral("DROP TABLE IF EXISTS \"MdMixed\", md_lower"),
             QStringLiteral("CREATE TABLE \"MdMixed\" (id INTEGER)"),
             QStringLiteral("CREATE TABLE md_lower (id INTEGER)")});
    TimpDM dm;
    const TReaderConnection c = Native(TDbKind::PostgreSQL, db.Server);
    QStringList tables;
    dm.GetTablesListR(c, tables, false, true);
    // Each name carries its schema, and quotes are added only where the name needs them:
    // public."MdMixed" but public.md_lower.
    EXPECT_TRUE(tables.contains(QStringLiteral("public.\"MdMixed\"")));
    EXPECT_TRUE(tables.contains(QStringLiteral("public.md_lower")));
    EXPECT_FALSE(std::any_of(tables.begin(), tables.end(), [](const QString &T) {
        return T.startsWith(QLatin1String("pg_catalog.")) ||
               T.startsWith(QLatin1String("information_schema."));
    }));
    QStringList databases;
    QString error;
    dm.GetListOfDataBasesR(c, databases, error);
    EXPECT_TRUE(databases.contains(db.Server.database));
    // PostgreSQL accepts no connections to template0 by default, so it would be a useless choice
    // in the list.
    EXPECT_FALSE(databases.contains(QStringLiteral("template0")));
}

TEST(MetadataHelper, ListsSqliteOdbcAndOleDbTables)
{
    const test::BackendInfo db = test::backendInfo(test::TTestBackend::OdbcSQLite);
    // The exact comparisons below rely on these three being the only tables in the database.
    db.exec({QStringLiteral("CREATE TABLE plain (id INTEGER)"),
             QStringLiteral("CREATE TABLE \"with blank\" (id INTEGER)"),
             QStringLiteral("CREATE TABLE \"a\"\"b\" (id INTEGER)")});
    TimpDM dm;
    QStringList tables;
    dm.GetTablesListR(db.readerConnection(), tables, false, true);
    // Sorted because the order of this list is not part of the check. The quote character sorts
    // before letters, so the two quoted names come first.
    tables.sort();
    EXPECT_EQ(tables, (QStringList{QStringLiteral("\"a\"\"b\""), QStringLiteral("\"with blank\""),
                                   QStringLiteral("plain")}));

    TReaderConnection sqlite;
    sqlite.ConnectionType = dsSqLite;
    // Takes everything after the first "Database=": "Driver=X;Database=/tmp/t.db" would give
    // "/tmp/t.db". Any key that followed it in the Dsn would end up in the path.
    sqlite.Logon.Database = db.Dsn.section(QStringLiteral("Database="), 1);
    dm.GetTablesListR(sqlite, tables, false, true);
    // Unlike the ODBC list, this one quotes every name, and it is compared unsorted, so its order
    // counts. The list still held the names of the previous call, so equality also shows that the
    // call replaces them.
    EXPECT_EQ(tables, (QStringList{QStringLiteral("\"a\"\"b\""), QStringLiteral("\"plain\""),
                                   QStringLiteral("\"with blank\"")}));

    TReaderConnection oleDb;
    oleDb.ConnectionType = dsOleDb;
    // MSDASQL is the OLE DB provider for ODBC. The ODBC text goes in whole as Extended Properties,
    // in quotes because it has semicolons of its own, and must give the same names as the direct
    // ODBC connection.
    oleDb.Logon.Server =
        QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"") + db.Dsn + QLatin1Char('"');
    dm.GetTablesListR(oleDb, tables, false, true);
    tables.sort();
    EXPECT_EQ(tables, (QStringList{QStringLiteral("\"a\"\"b\""), QStringLiteral("\"with blank\""),
                                   QStringLiteral("plain")}));
    dm.TestRConnection(oleDb);
    oleDb.Logon.Server = QStringLiteral("Provider=MSOLAP.4;Data Source=srv");
    EXPECT_EQ(Failure([&] { dm.TestRConnection(oleDb); }),
              QStringLiteral("The OLE DB provider MSOLAP.4 is not available on this platform"));
}

TEST(MetadataHelper, FixedListsAndKindsWithoutAConnection)
{
    TimpDM dm;
    // Starts with an entry so that the empty result proves the call clears the list.
    QStringList list{QStringLiteral("old")};
    dm.GetServersList(QStringLiteral("BDE"), list);
    EXPECT_TRUE(list.isEmpty());
    TReaderConnection c;
    // Only the kind is set: this list of databases needs no log-on. Its size, first and last
    // entries are checked.
    c.ConnectionType = dsBrightPearl;
    QString error;
    EXPECT_TRUE(dm.GetListOfDataBasesR(c, list, error));
    EXPECT_EQ(list.size(), 10);
    EXPECT_EQ(list.first(), QStringLiteral("brand"));
    EXPECT_EQ(list.last(), QStringLiteral("goods-out-note"));
    c.ConnectionType = dsBDE;
    EXPECT_EQ(Failure([&] { dm.TestRConnection(c); }),
              QStringLiteral("The BDE is not available on this platform"));
    c.ConnectionType = dsDbf;
    // A child of a newly made folder, so it cannot exist. For this kind the connection test
    // reports the missing folder.
    c.Directory = test::makeTempDir() + QStringLiteral("/missing");
    EXPECT_EQ(Failure([&] { dm.TestRConnection(c); }),
              QStringLiteral("The folder ") + c.Directory + QStringLiteral(" does not exist"));
}

// A suite name of its own, since GoogleTest does not let TEST and TEST_F share one.
class MetadataHelperFake : public test::FakeDriverManagerTest
{};

TEST_F(MetadataHelperFake, AConnectionRefusedWithoutDiagnosticsIsAFailure)
{
    TimpDM dm;
    TReaderConnection c;
    c.ConnectionType = dsODBC;
    // The connection text steers the fake driver: FailSilently=1 makes it refuse without a
    // diagnostic record, and the helper must still report a failure with a text of its own.
    c.Logon.Server = QStringLiteral("DRIVER={X};FailSilently=1");
    EXPECT_EQ(
        Failure([&] { dm.TestRConnection(c); }),
        QStringLiteral("The driver refused the connection: the connection failed without a message from the driver"));
    // The counterpart: the same kind and call without FailSilently must succeed, so the failure
    // above comes from that key.
    c.Logon.Server = QStringLiteral("DRIVER={X};Database=fine");
    EXPECT_EQ(Failure([&] { dm.TestRConnection(c); }), QStringLiteral("<no error>"));
}

} // namespace

namespace {

TEST(MetadataHelper, ListsFirebirdTablesWithoutTheSystemOnes)
{
    FERROLIN_REQUIRE_BACKEND(fb, test::TTestBackend::Firebird);
    TReaderConnection c;
    c.ConnectionType = dsInterbase;
    // The InterBase kind names its database alone: the server goes into the database text.
    c.Logon.Database = test::DbDatabaseText(TDbKind::Firebird, fb.Server);
    c.Logon.UserName = fb.Server.user;
    c.Logon.Password = fb.Server.password;
    TimpDM dm;
    // Throws when the log-on fails, so the list below is read with a connection known to work.
    dm.TestRConnection(c);
    QStringList tables;
    dm.GetTablesListR(c, tables, false, true);
    // Firebird's system tables start with RDB$. Only their absence is checked, as the test creates
    // no table of its own.
    EXPECT_FALSE(std::any_of(tables.begin(), tables.end(),
                             [](const QString &T) { return T.startsWith(QLatin1String("RDB$")); }));
}

} // namespace
