// Catalogue lists against real schemas, and the SQL Server browse answer through the fake driver
// manager.
#include "FakeDriverManager.h"
#include "support/TestBackends.h"

#include "odbc/ODBCUnCatalogue.h"

namespace ferrolin::test {
namespace {

// Runs its tests once per backend. createTables sets the tag from which the table names are built,
// so a test must call it before it uses any of them.
class ODBCCatalogueTest : public testing::TestWithParam<TTestBackend>
{
protected:
    // Tests run in parallel against one server: each names its tables after its own tag, which
    // PostgreSQL also takes as the schema of the tables.
    QString tag;

    // With the tag odbc_lst the orders table is odbc_lst.odbc_lst_orders on PostgreSQL and
    // odbc_lst_orders elsewhere.
    QString qualified(const BackendInfo &B, const QString &Table) const
    {
        return B.Kind == TDbKind::PostgreSQL ? tag + QLatin1Char('.') + Table : Table;
    }
    // The blank inside the name makes it unusable without quotes, which tests the quoting on the
    // way to the server and back.
    QString blankTable() const { return QLatin1Char('"') + tag + QStringLiteral(" blank\""); }
    QString ordersTable() const { return tag + QStringLiteral("_orders"); }
    QString victimTable() const { return tag + QStringLiteral("_victim"); }

    // Creates three tables: one whose name needs quotes, one with a key of two columns, and a
    // victim that the injection test tries to drop.
    void createTables(const BackendInfo &B, const char *Tag)
    {
        tag = QLatin1String(Tag);
        QString blank = blankTable();
        // MySQL reads double quotes as a string by default, so the SQL here uses backticks. The
        // change is made in a local copy: the tests still pass the double-quoted name to the
        // catalogue functions.
        if (B.Kind == TDbKind::MySql)
            blank.replace(QLatin1Char('"'), QLatin1Char('`'));
        QStringList sql;
        // The schema has to exist before a table can be created in it.
        if (B.Kind == TDbKind::PostgreSQL)
            sql << QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + tag;
        // Dropping first clears what an earlier run left, which would otherwise make CREATE TABLE
        // fail. The victim table goes without the schema, since the injection test uses its bare
        // name.
        sql << QStringLiteral("DROP TABLE IF EXISTS %1").arg(qualified(B, blank))
            << QStringLiteral("CREATE TABLE %1 (a INTEGER NOT NULL, b VARCHAR(30) DEFAULT 'x')")
                   .arg(qualified(B, blank))
            << QStringLiteral("DROP TABLE IF EXISTS %1").arg(qualified(B, ordersTable()))
            << QStringLiteral(
                   "CREATE TABLE %1 (id INTEGER NOT NULL, code VARCHAR(5) NOT NULL, note VARCHAR(10), "
                   "PRIMARY KEY (id, code))")
                   .arg(qualified(B, ordersTable()))
            << QStringLiteral("DROP TABLE IF EXISTS ") + victimTable()
            << QStringLiteral("CREATE TABLE %1 (a INTEGER)").arg(victimTable());
        B.exec(sql);
    }
};

TEST_P(ODBCCatalogueTest, ListsTablesWithQuotedNamesAndTheirKeys)
{
    FERROLIN_REQUIRE_BACKEND(b, GetParam());
    createTables(b, "odbc_lst");
    QStringList tables;
    QString error;
    ASSERT_TRUE(OdbcListTables(b.Dsn, b.UserName, b.Password, tables, error, false)) << error.toStdString();
    // Other tests may have tables on the same server at this moment, so the test looks for its own
    // name instead of comparing the whole list.
    const QStringList found = tables.filter(QStringLiteral("odbc_lst blank"));
    ASSERT_EQ(found.size(), 1) << tables.join(QLatin1Char(' ')).toStdString();
    // A backend may put more qualifiers in front, so the end is compared. The name comes back in
    // double quotes on MySQL too.
    EXPECT_TRUE(found[0].endsWith(qualified(b, blankTable()))) << found[0].toStdString();

    QStringList keys;
    ASSERT_TRUE(OdbcPrimaryKeys(b.Dsn, b.UserName, b.Password, qualified(b, ordersTable()), keys, error))
        << error.toStdString();
    // The columns were created as id and code: the names come back in capitals and in the order of
    // the key.
    EXPECT_EQ(keys, QStringList({QStringLiteral("ID"), QStringLiteral("CODE")}));
}

TEST_P(ODBCCatalogueTest, DescribesTheColumnsOfAQualifiedName)
{
    FERROLIN_REQUIRE_BACKEND(b, GetParam());
    createTables(b, "odbc_dsc");
    TODBCFieldDescs descs;
    QString error;
    ASSERT_TRUE(
        OdbcTableColumns(b.Dsn, QString(), b.UserName, b.Password, qualified(b, blankTable()), descs, error))
        << error.toStdString();
    ASSERT_EQ(descs.size(), 2u);
    EXPECT_EQ(descs[0].FieldName, QStringLiteral("a"));
    EXPECT_TRUE(descs[0].Mandatory);
    EXPECT_EQ(descs[1].FieldName, QStringLiteral("b"));
    EXPECT_FALSE(descs[1].Mandatory);
    EXPECT_EQ(descs[1].Length, 30);
    // Servers word a default differently, PostgreSQL for example with a type cast, so the test
    // looks for the value inside the text.
    EXPECT_TRUE(descs[1].Default.contains(QLatin1Char('x'))) << descs[1].Default.toStdString();
}

TEST_P(ODBCCatalogueTest, NameCannotAddStatements)
{
    FERROLIN_REQUIRE_BACKEND(b, GetParam());
    createTables(b, "odbc_inj");
    TODBCFieldDescs descs;
    QString error;
    // The whole text must be taken as one table name, and no such table exists. The failure alone
    // proves little, as the DROP could have run before it, so the victim is described again
    // afterwards.
    EXPECT_FALSE(OdbcTableColumns(b.Dsn, QString(), b.UserName, b.Password,
                                  victimTable() + QStringLiteral("; DROP TABLE ") + victimTable(), descs,
                                  error));
    ASSERT_TRUE(OdbcTableColumns(b.Dsn, QString(), b.UserName, b.Password, victimTable(), descs, error))
        << "the table is still there: " << error.toStdString();
}

// gtest runs a TEST_P only for parameters that are instantiated for its fixture, so the three
// tests above depend on this line.
FERROLIN_ODBC_BACKENDS(ODBCCatalogueTest);

TEST(ODBCCatalogue, ProcedureParametersComeInOrderAndUnnamedOnesGetANumber)
{
    FERROLIN_REQUIRE_BACKEND(b, TTestBackend::OdbcMariaDB);
    b.exec({QStringLiteral("DROP PROCEDURE IF EXISTS odbc_cat_proc"),
            QStringLiteral("CREATE PROCEDURE odbc_cat_proc(IN amount DECIMAL(20,4), OUT label VARCHAR(20)) "
                           "SET label = 'x'")});
    TODBCFieldDescs descs;
    QString error;
    ASSERT_TRUE(OdbcProcedureParams(b.Dsn, QString(), b.UserName, b.Password, QStringLiteral("odbc_cat_proc"),
                                    descs, error))
        << error.toStdString();
    ASSERT_EQ(descs.size(), 2u);
    EXPECT_EQ(descs[0].FieldName, QStringLiteral("amount"));
    // The two types differ on purpose: the value travels as wide text, while the parameter keeps
    // the server's type DECIMAL.
    EXPECT_EQ(descs[0].ValueType, SQL_C_WCHAR) << "DECIMAL is bound as text";
    EXPECT_EQ(descs[0].ParamType, SQL_DECIMAL);
    EXPECT_EQ(descs[1].FieldName, QStringLiteral("label"));
    // Parameters are numbered from 1, so the second one has number 2 at index 1.
    EXPECT_EQ(descs[1].FieldNo, 2);
}

TEST(ODBCCatalogue, ListsTheDataSourcesOfTheTestServers)
{
    // The backend is needed here for its data source name, which the driver manager must list.
    FERROLIN_REQUIRE_BACKEND(pg, TTestBackend::OdbcPostgreSQL);
    QStringList sources;
    QString error;
    ASSERT_TRUE(OdbcListDataSources(sources, error)) << error.toStdString();
    EXPECT_TRUE(sources.contains(pg.Dsn)) << sources.join(QLatin1Char(' ')).toStdString();
}

TEST(ODBCCatalogue, FailedConnectionNamesTheConnectionStringWithoutItsPassword)
{
    // The password holds a semicolon inside braces. Hiding it has to treat the braced value as a
    // whole: cutting at the first semicolon would leave "et}" in the message.
    const QString connection = QStringLiteral("DRIVER={No Such Driver};UID=u;PWD={s3cr;et}");
    // The list starts with an old entry to show that a failed call empties it.
    QStringList tables{QStringLiteral("stale")};
    QString error;
    EXPECT_FALSE(OdbcListTables(connection, QString(), QString(), tables, error, false));
    EXPECT_EQ(error, QStringLiteral("Failed to connect to DSN: DRIVER={No Such Driver};UID=u;PWD=*****"));
    EXPECT_TRUE(tables.isEmpty());
}

// The SQL Server table list through FreeTDS to a port nothing listens on: the driver's words.
TEST(ODBCCatalogue, ARefusedSqlServerTableListSaysWhatFailedInTheDriversWords)
{
    SqlServerDriverText = QStringLiteral("DRIVER={FreeTDS}");
    QStringList tables;
    QString error;
    EXPECT_FALSE(ListSqlServerTables(QStringLiteral("127.0.0.1,1"), QStringLiteral("sales"),
                                     QStringLiteral("sa"), QStringLiteral("x"), tables, error, false));
    EXPECT_TRUE(error.startsWith(QStringLiteral("The driver refused the connection: ")))
        << error.toStdString();
    // The prefix by itself would pass the check above, so the length proves that the driver's own
    // text follows it.
    EXPECT_GT(error.size(), QStringLiteral("The driver refused the connection: ").size())
        << error.toStdString();
    EXPECT_TRUE(tables.isEmpty());
}

TEST(ODBCCatalogue, ListsProcedures)
{
    FERROLIN_REQUIRE_BACKEND(b, TTestBackend::OdbcMariaDB);
    b.exec({QStringLiteral("DROP PROCEDURE IF EXISTS odbc_cat_listed"),
            QStringLiteral("CREATE PROCEDURE odbc_cat_listed() SELECT 1")});
    QStringList procedures;
    QString error;
    ASSERT_TRUE(OdbcListProcedures(b.Dsn, b.UserName, b.Password, procedures, error)) << error.toStdString();
    EXPECT_EQ(procedures.filter(QStringLiteral("odbc_cat_listed")).size(), 1)
        << procedures.join(QLatin1Char(' ')).toStdString();
}

using ODBCBrowseTest = FakeDriverManagerTest;

// Here the failure brings no diagnostic record, so the message ends at the colon, unlike the
// driver list, where "HY000 no drivers" follows.
TEST_F(ODBCBrowseTest, NoDataSourcesIsAFailureWithTheBarePrefix)
{
    QStringList sources{QStringLiteral("stale")};
    QString error;
    EXPECT_FALSE(OdbcListDataSources(sources, error));
    EXPECT_EQ(error, QStringLiteral("The list of data sources could not be read:"));
    EXPECT_TRUE(sources.isEmpty());
}

TEST_F(ODBCBrowseTest, DatabaseListConnectsTrustedForABlankLogonAndQuotesValues)
{
    SqlServerDriverText = QStringLiteral("DRIVER={FreeTDS}");
    QStringList databases;
    QString error;
    // The results are ignored because this test is about the connection strings in the log. Two
    // blanks as logon give the trusted form. The second call sends sa bare and puts a;b in braces
    // because of the semicolon.
    ListSqlServerDatabases(QStringLiteral("db1"), QStringLiteral("  "), QString(), databases, error);
    ListSqlServerDatabases(QStringLiteral("db1"), QStringLiteral("sa"), QStringLiteral("a;b"), databases,
                           error);
    const QStringList connects = callLog().split(QLatin1Char('\n')).filter(QStringLiteral("DriverConnect"));
    EXPECT_EQ(connects,
              QStringList({QStringLiteral("DriverConnect DRIVER={FreeTDS};Server=db1;Trusted_Connection=Yes"),
                           QStringLiteral("DriverConnect DRIVER={FreeTDS};Server=db1;UID=sa;PWD={a;b}")}));
}

TEST_F(ODBCBrowseTest, ServerListIsTheBracedPartOfTheBrowseAnswer)
{
    SqlServerDriverText = QStringLiteral("DRIVER={FreeTDS}");
    QStringList servers;
    QString error;
    ASSERT_TRUE(ListSqlServers(servers, error)) << error.toStdString();
    // "gamma delta" stays one name, so the answer must not be split at blanks.
    EXPECT_EQ(servers,
              QStringList({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma delta")}));
    EXPECT_TRUE(callLog().contains(QStringLiteral("BrowseConnect DRIVER={FreeTDS}")));
}

} // namespace
} // namespace ferrolin::test
