// The query builder against real databases: SQLite (the database-access layer and the SQLite3 ODBC
// driver) and PostgreSQL; the statement it writes for two joined tables (joined on their foreign
// key, or by the user on the diagram or in the joins grid) runs and gives the rows expected, its
// text is read back, and what it cannot read puts it to sleep.
#include "platform/dbaccess/DbAccess.h"
#include "query/SqlResultModel.h"
#include "workbench/querybuilder/QbDiagramUn.h"
#include "workbench/querybuilder/QueryModelUn.h"
#include "workbench/querybuilder/fuAQBuilder.h"

#include "support/FocusOrder.h"
#include "support/ModalHelpers.h"
#include "support/NamedChild.h"
#include "support/QtTestApplication.h"
#include "support/RecordingPrompts.h"
#include "support/TestBackends.h"
#include "support/TestServers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include "ui/TextEditorFrameUn.h"
#include "ui/ZelFormStorage.h"
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidget>

#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// GoogleTest builds a new fixture object for each test, so messages recorded in Prompts during one
// test do not reach the next. The application made in SetUpTestSuite is shared by the whole suite
// and must exist before any builder widget is constructed.
class QueryBuilder : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }
    test::RecordingPrompts Prompts;
};

// The statements run in this order because the second table references the first, both in its
// definition and in its rows. The reference is what lets the builder join the two by itself, and
// the space in the second name forces quoting in the SQL it writes. Order totals are 5, 50, 20, 70
// and 9.
const QStringList SalesTables{
    QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(40), city VARCHAR(40))"),
    QStringLiteral("CREATE TABLE \"Order Lines\" (id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES "
                   "customers (id), total NUMERIC(10, 2))"),
    QStringLiteral("INSERT INTO customers VALUES (1, 'Ann', 'Oslo'), (2, 'Bob', 'Rome'), (3, 'Cid', 'Oslo')"),
    QStringLiteral("INSERT INTO \"Order Lines\" VALUES (10, 1, 5), (11, 1, 50), (12, 2, 20), (13, 3, 70), "
                   "(14, 2, 9)")};

// Writes the tables through a connection of its own, which closes on return, so the caller opens
// the finished file afresh by the path it gets back. Each call takes a directory from makeTempDir,
// where the fixed name sales.db is used.
QString sqliteFile(const QStringList &Statements)
{
    const QString file = QDir(test::makeTempDir()).filePath(QStringLiteral("sales.db"));
    TDbLogon logon;
    logon.Database = file;
    QFile(file).open(QIODevice::WriteOnly);
    const std::unique_ptr<TDbConnection> db = TDbConnection::Open(TDbKind::SQLite, logon);
    for (const QString &s : Statements)
        db->ExecDirect(s);
    return file;
}

// The sales tables in a new SQLite file, connected through the database-access layer.
std::unique_ptr<TQueryMetadataProvider> salesOnSqlite(const QStringList &Tables = SalesTables)
{
    // The connection that sqliteFile used is already closed when the provider connects. The
    // provider is returned connected and owned by the caller. The tests hand its raw pointer to a
    // builder, so it is declared before the builder and outlives it.
    TReaderConnection c;
    c.ConnectionType = dsSqLite;
    c.Logon.Database = sqliteFile(Tables);
    std::unique_ptr<TQueryMetadataProvider> provider = CreateMetadataProvider(c);
    provider->Connect();
    return provider;
}

// Reads the text the model displays, row by row in model order, so comparing the result also
// checks the statement's ORDER BY. A value without display text comes out as an empty string.
std::vector<QStringList> rowsOf(const QAbstractItemModel &Model)
{
    std::vector<QStringList> rows;
    for (int r = 0; r < Model.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < Model.columnCount(); ++c)
            row << Model.index(r, c).data().toString();
        rows.push_back(row);
    }
    return rows;
}

// Customers with their order lines over 10, the largest first: built as a user builds it.
void buildSalesQuery(TfmAQBuilder &Builder, const QString &Schema)
{
    // The order of these two calls fixes the table indexes used below: customers is 0 and Order
    // Lines is 1. The ASSERT macros return from the function they stand in, which is why this
    // helper returns void.
    ASSERT_TRUE(Builder.AddObject(Schema, QStringLiteral("customers")));
    ASSERT_TRUE(Builder.AddObject(Schema, QStringLiteral("Order Lines")));
    // The foreign key joined the two.
    ASSERT_EQ(Builder.Query().Joins.size(), 1u);
    Builder.ToggleField(0, QStringLiteral("name"));
    Builder.ToggleField(1, QStringLiteral("total"));
    // The field is copied, changed and handed back through SetField, so the builder itself takes
    // in the change. Index 1 is total because name was ticked first.
    TQbField total = Builder.Query().Fields[1];
    total.Criteria = QStringLiteral("> 10");
    total.Sort = soDescending;
    Builder.SetField(1, total);
}

// Of the totals 5, 50, 20, 70 and 9, the criterion > 10 leaves 50, 20 and 70. Sorted descending
// they belong to customers 3, 1 and 2, which gives Cid, Ann, Bob.
const std::vector<QStringList> ExpectedSales{{QStringLiteral("Cid"), QStringLiteral("70")},
                                             {QStringLiteral("Ann"), QStringLiteral("50")},
                                             {QStringLiteral("Bob"), QStringLiteral("20")}};

// Brings the second column to one form for all servers: "70.00" and "70" both become "70". The row
// needs at least two columns, the second of them a number.
QStringList numbersTrimmed(QStringList Row)
{
    // PostgreSQL shows NUMERIC(10, 2) with its two decimals.
    Row[1] = QString::number(Row[1].toDouble());
    return Row;
}

// The same file is opened twice, through the native layer and through ODBC, and both passes must
// give the same SQL text, the same rows and the same read-only result.
TEST_F(QueryBuilder, TwoJoinedTablesWithACriterionAndAnOrderRunOnSqlite)
{
    const QString file = sqliteFile(SalesTables);
    TReaderConnection native;
    native.ConnectionType = dsSqLite;
    native.Logon.Database = file;
    TReaderConnection odbc;
    odbc.ConnectionType = dsODBC;
    odbc.Logon.Server = QStringLiteral("DRIVER=SQLite3;Database=") + file;
    for (const TReaderConnection &c : {native, odbc}) {
        // Names the connection type in any failure message, since both passes run the same checks.
        SCOPED_TRACE(c.ConnectionType);
        std::unique_ptr<TQueryMetadataProvider> provider = CreateMetadataProvider(c);
        ASSERT_TRUE(provider);
        provider->Connect();
        // The ODBC driver names its database; that decides the dialect.
        EXPECT_EQ(QuerySyntaxOfDbmsName(provider->DbmsName()) == qsSqlite || c.ConnectionType == dsSqLite,
                  true);
        TfmAQBuilder builder(40, provider.get());
        buildSalesQuery(builder, QString());
        // The whole text is compared, line breaks and indentation included. Only the name with a
        // space is quoted, and the ON clause comes from the foreign key, with no join set by the
        // test.
        EXPECT_EQ(
            builder.Sql(),
            QStringLiteral("SELECT customers.name, \"Order Lines\".total\n"
                           "FROM customers\n"
                           "  INNER JOIN \"Order Lines\" ON customers.id = \"Order Lines\".customer_id\n"
                           "WHERE \"Order Lines\".total > 10\n"
                           "ORDER BY \"Order Lines\".total DESC"));
        // Bringing up the second page is what runs the statement; the test calls no run method.
        // The result model can be read straight afterwards.
        test::NamedChild<QTabWidget>(builder, "pc").setCurrentIndex(1);
        std::vector<QStringList> rows =
            rowsOf(test::NamedChild<TQbDataPage>(builder, "DataPage").ResultModel());
        for (QStringList &r : rows)
            r = numbersTrimmed(r);
        EXPECT_EQ(rows, ExpectedSales);
        EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();

        // Shown again, the page runs the statement again into its one result; rows of two tables
        // cannot be written back.
        test::NamedChild<QTabWidget>(builder, "pc").setCurrentIndex(0);
        // QTabWidget signals a page change only when the index really changes, so the step back to
        // page 0 is needed for this call to run the statement a second time. RunCount then stands
        // at 2, one for each showing.
        test::NamedChild<QTabWidget>(builder, "pc").setCurrentIndex(1);
        EXPECT_EQ(test::NamedChild<TQbDataPage>(builder, "DataPage").RunCount(), 2);
        EXPECT_TRUE(builder.IsRun());
        EXPECT_EQ(rowsOf(test::NamedChild<TQbDataPage>(builder, "DataPage").ResultModel()).size(),
                  ExpectedSales.size());
        EXPECT_TRUE(test::NamedChild<TQbDataPage>(builder, "DataPage").ResultModel().ReadOnly());
        EXPECT_FALSE(test::NamedChild<QAction>(test::NamedChild<TQbDataPage>(builder, "DataPage"), "tbAdd")
                         .isEnabled());
    }
}

TEST_F(QueryBuilder, TwoJoinedTablesWithACriterionAndAnOrderRunOnPostgreSql)
{
    // Provides pg, whose Server describes the test server for both logons below: the direct one
    // that prepares the tables and the one the provider connects with.
    FERROLIN_REQUIRE_BACKEND(pg, test::TTestBackend::PostgreSQL);
    const TDbLogon logon = test::LogonOf(pg.Server);
    {
        const std::unique_ptr<TDbConnection> db = TDbConnection::Open(TDbKind::PostgreSQL, logon);
        // Removes what an earlier run may have left, so that CREATE SCHEMA and the inserts with
        // fixed keys do not collide with it.
        db->ExecDirect(QStringLiteral("DROP SCHEMA IF EXISTS qb CASCADE"));
        db->ExecDirect(QStringLiteral("CREATE SCHEMA qb"));
        // The statements in SalesTables name no schema, so the search path decides that they land
        // in qb. The setting holds for this session alone and ends with the block, which is why
        // the builder below is given the schema by name.
        db->ExecDirect(QStringLiteral("SET search_path TO qb"));
        for (const QString &s : SalesTables)
            db->ExecDirect(s);
    }
    TReaderConnection c;
    c.ConnectionType = dsPostgreSQL;
    c.Logon = test::ConnectionLogonOf(TDbKind::PostgreSQL, pg.Server);
    std::unique_ptr<TQueryMetadataProvider> provider = CreateMetadataProvider(c);
    provider->Connect();
    TfmAQBuilder builder(30, provider.get());
    // With the schema passed in, the builder qualifies tables and columns alike, as in
    // qb.customers.id. The statement therefore runs in the provider's session, where the search
    // path was not changed.
    buildSalesQuery(builder, QStringLiteral("qb"));
    EXPECT_TRUE(builder.Sql().contains(QLatin1String("FROM qb.customers\n  INNER JOIN qb.\"Order Lines\" ON "
                                                     "qb.customers.id = qb.\"Order Lines\".customer_id")))
        << builder.Sql().toStdString();
    test::NamedChild<QTabWidget>(builder, "pc").setCurrentIndex(1);
    std::vector<QStringList> rows = rowsOf(test::NamedChild<TQbDataPage>(builder, "DataPage").ResultModel());
    for (QStringList &r : rows)
        r = numbersTrimmed(r);
    EXPECT_EQ(rows, ExpectedSales);
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
}

TEST_F(QueryBuilder, PostgreSqlFindsATableAsAStatementOfItsSessionWould)
{
    FERROLIN_REQUIRE_BACKEND(pg, test::TTestBackend::PostgreSQL);
    TReaderConnection c;
    c.ConnectionType = dsPostgreSQL;
    c.Logon = test::ConnectionLogonOf(TDbKind::PostgreSQL, pg.Server);
    std::unique_ptr<TQueryMetadataProvider> provider = CreateMetadataProvider(c);
    provider->Connect();
    // The tables are made and the path is set in the provider's own session. SET search_path
    // applies to one session, so set on another connection it would not affect the lookups tested
    // here.
    TDbConnection &db = provider->Session().Db();
    for (const char *s :
         {"DROP SCHEMA IF EXISTS qbpath_a CASCADE", "DROP SCHEMA IF EXISTS qbpath_b CASCADE",
          "CREATE SCHEMA qbpath_a", "CREATE SCHEMA qbpath_b", "CREATE TABLE qbpath_a.first (a1 INTEGER)",
          "CREATE TABLE qbpath_b.second (b1 INTEGER, b2 INTEGER)",
          "CREATE TABLE qbpath_b.\"Mixed Case\" (m1 INTEGER)", "SET search_path TO qbpath_a, qbpath_b"})
        db.ExecDirect(QString::fromLatin1(s));
    // A name without schema is looked for along the whole search path, not in its first schema only.
    const struct
    {
        // An empty schema asks for a lookup along the search path; a given one restricts the
        // lookup to that schema. So second is found without a schema and in qbpath_b, but not in
        // qbpath_a, though both schemas are on the path.
        const char *Schema;
        const char *Name;
        // Columns are expected in the table's own order. An empty list means that no table was
        // found, as for "mixed case", since the name is matched with its exact case against "Mixed
        // Case".
        QStringList Columns;
    } cases[] = {
        {"", "first", {QStringLiteral("a1")}},
        {"", "second", {QStringLiteral("b1"), QStringLiteral("b2")}},
        {"qbpath_b", "second", {QStringLiteral("b1"), QStringLiteral("b2")}},
        {"", "Mixed Case", {QStringLiteral("m1")}},
        {"qbpath_b", "Mixed Case", {QStringLiteral("m1")}},
        {"qbpath_a", "second", {}},
        {"", "mixed case", {}},
        {"", "no_such_table", {}},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(std::string(t.Schema) + "." + t.Name);
        EXPECT_EQ(provider->Columns(QString::fromLatin1(t.Schema), QString::fromLatin1(t.Name)), t.Columns);
    }
    // The server outlives the test, so both schemas are taken away again; CASCADE drops the tables
    // in them too.
    db.ExecDirect(QStringLiteral("DROP SCHEMA qbpath_a CASCADE"));
    db.ExecDirect(QStringLiteral("DROP SCHEMA qbpath_b CASCADE"));
}

TEST_F(QueryBuilder, EditedSqlIsReadBackAndSqlItCannotReadPutsItToSleep)
{
    const std::unique_ptr<TQueryMetadataProvider> provider = salesOnSqlite();
    TfmAQBuilder builder(40, provider.get());
    buildSalesQuery(builder, QString());

    // The user changes the criterion and adds a column in the text: the grid follows.
    QString sql = builder.Sql();
    // The edits are made on the text the builder wrote, so both replaced pieces must occur in it
    // exactly as buildSalesQuery leaves them. BETWEEN 10 AND 60 keeps 50 and 20 of the five
    // totals, which is why two rows are expected further down.
    sql.replace(QStringLiteral("> 10"), QStringLiteral("BETWEEN 10 AND 60"));
    sql.replace(QStringLiteral("SELECT customers.name"),
                QStringLiteral("SELECT customers.name, city AS Town"));
    test::NamedChild<TTextEditorFrame>(builder, "editSQL").SetText(sql);
    builder.ApplySqlText();
    ASSERT_FALSE(builder.SleepMode()) << test::NamedChild<QLabel>(builder, "lSleep").text().toStdString();
    // The applied text comes back unchanged: city, typed without its table, is not given one.
    EXPECT_EQ(builder.Sql(), sql);
    ASSERT_EQ(builder.Query().Fields.size(), 3u);
    // Fields follow the select list, so the new column goes in at index 1 and total moves from 1
    // to 2, keeping its sort order.
    EXPECT_EQ(builder.Query().Fields[1].Column, QStringLiteral("city"));
    EXPECT_EQ(builder.Query().Fields[1].Alias, QStringLiteral("Town"));
    EXPECT_EQ(builder.Query().Fields[2].Criteria, QStringLiteral("BETWEEN 10 AND 60"));
    EXPECT_EQ(builder.Query().Fields[2].Sort, soDescending);
    test::NamedChild<QTabWidget>(builder, "pc").setCurrentIndex(1);
    EXPECT_EQ(test::NamedChild<TQbDataPage>(builder, "DataPage").ResultModel().rowCount(), 2);

    // Statements it writes read back to the same statement, in every dialect.
    for (const TQuerySyntax d : {qsSqlite, qsPostgreSql, qsMySql, qsSqlServer, qsOracle, qsAccess}) {
        // A fresh copy for each dialect, so the tables, join and fields added below do not pile up
        // from one pass to the next, and the builder's own query stays as it is.
        TQbQuery q = builder.Query();
        // A derived table: it has a statement and an alias instead of a name. It becomes table 2,
        // after customers (0) and Order Lines (1), and the join and the field below refer to it by
        // that index.
        q.Tables.push_back(TQbTable{QString(),
                                    QString(),
                                    QStringLiteral("SELECT * FROM customers"),
                                    QStringLiteral("SubQuery1"),
                                    {}});
        q.Joins.push_back(TQbJoin{0, QStringLiteral("id"), 2, QStringLiteral("id"), jtLeft});
        // A criterion on a count, together with the maximum set on field 0, takes aggregates
        // through the round trip as well.
        q.Fields.push_back(
            TQbField{2, QStringLiteral("name"), false, QString(), agCount, QStringLiteral("> 0")});
        q.Fields[0].Aggregate = agMax;
        // Becomes table 3, a procedure used as a source of rows. Of the dialects in the loop only
        // Oracle is to write it as TABLE(HR.PEOPLE()).
        TQbTable procedure{QStringLiteral("HR"), QStringLiteral("PEOPLE"), QString(), QString(), {}};
        procedure.Procedure = true;
        q.Tables.push_back(procedure);
        const QString text = GenerateQuerySql(q, d, false);
        EXPECT_EQ(text.contains(QStringLiteral("TABLE(HR.PEOPLE())")), d == qsOracle) << text.toStdString();
        TQbQuery back;
        QString error;
        qsizetype position = 0;
        ASSERT_TRUE(ParseQuerySql(text, d, {}, back, error, position))
            << text.toStdString() << error.toStdString();
        // The round trip is judged by the text: what is generated from the parsed query must equal
        // what was parsed, character by character. The two query structures are not compared with
        // each other.
        EXPECT_EQ(GenerateQuerySql(back, d, false), text);
    }

    // What it cannot show is kept as written, and does not run, a SELECT neither.
    QTabWidget &pages = test::NamedChild<QTabWidget>(builder, "pc");
    for (const QString &other : {QStringLiteral("SELECT name FROM customers WHERE id = 1 OR id = 2"),
                                 QStringLiteral("UPDATE customers SET name = 'x'")}) {
        // Each pass clears the recorded errors, so exactly one message is expected from it. It
        // also goes back to page 0 before editing, because the later switch to page 1 has to be a
        // real change of page to attempt the run.
        Prompts.Errors.clear();
        pages.setCurrentIndex(0);
        test::NamedChild<TTextEditorFrame>(builder, "editSQL").SetText(other);
        builder.ApplySqlText();
        EXPECT_TRUE(builder.SleepMode()) << other.toStdString();
        EXPECT_EQ(builder.Sql(), other);
        pages.setCurrentIndex(1);
        // The SELECT with OR gets the same message as the UPDATE, because the refusal depends on
        // the sleep mode and not on the kind of statement. The text is compared whole, its double
        // space included.
        EXPECT_EQ(Prompts.Errors, QStringList{QStringLiteral("Cannot execute  Non-Select statement.")});
        EXPECT_FALSE(builder.IsRun());
    }
    pages.setCurrentIndex(0);
    // Building anew asks first; No keeps the statement.
    EXPECT_FALSE(builder.AddObject(QString(), QStringLiteral("customers")));
    // No answer was queued for this question, and the recorder then declines, so AddObject
    // returned false.
    EXPECT_EQ(Prompts.Confirmations,
              QStringList{QStringLiteral("Replace Loaded SQL by the new SELECT query?")});
    // With a yes queued, the same call drops the UPDATE, wakes the builder and starts from one
    // table. No field is ticked yet, so the statement written is SELECT * without anything left of
    // the earlier joins or criteria.
    Prompts.ConfirmAnswers = {true};
    EXPECT_TRUE(builder.AddObject(QString(), QStringLiteral("customers")));
    EXPECT_FALSE(builder.SleepMode());
    EXPECT_EQ(builder.Sql(), QStringLiteral("SELECT *\nFROM customers"));
}

TEST_F(QueryBuilder, ADerivedTableRunsAndAnUnreachableDatabaseEndsTheCommand)
{
    const std::unique_ptr<TQueryMetadataProvider> provider = salesOnSqlite();
    {
        TfmAQBuilder builder(40, provider.get());
        // Given an object, the builder writes the inner SELECT itself and names it SubQuery. The
        // ticked column is then qualified by that alias and not by the table's name.
        ASSERT_TRUE(builder.AddDerivedTable(QString(), QStringLiteral("Order Lines")));
        builder.ToggleField(0, QStringLiteral("total"));
        EXPECT_EQ(builder.Sql(),
                  QStringLiteral("SELECT SubQuery.total\nFROM (SELECT * FROM \"Order Lines\") SubQuery"));
        test::NamedChild<QTabWidget>(builder, "pc").setCurrentIndex(1);
        // All five order lines come back, since nothing filters them here.
        EXPECT_EQ(test::NamedChild<TQbDataPage>(builder, "DataPage").ResultModel().rowCount(), 5);
        EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
        // Without an object chosen, a subquery for the user to finish.
        test::NamedChild<QTabWidget>(builder, "pc").setCurrentIndex(0);
        // The second derived table gets the alias SubQuery2, as SubQuery is taken. Its inner
        // select has no table yet, so the test reads the text and does not run it.
        ASSERT_TRUE(builder.AddDerivedTable(QString(), QString()));
        EXPECT_TRUE(builder.Sql().contains(QStringLiteral("(select *) SubQuery2")))
            << builder.Sql().toStdString();
    }

    // A kind without a connection here opens offline, with the universal syntax detecting the
    // server, and says so when asked to connect.
    TReaderConnection bde;
    bde.ConnectionType = dsBDE;
    // The handler has to be set before the builder is opened: BuildSqlWithQueryBuilder returns
    // only once its dialog has closed, so everything done inside the dialog, closing it included,
    // happens in this handler.
    test::OnNextModal([](QWidget *Dialog) {
        auto *builder = qobject_cast<TfmAQBuilder *>(Dialog);
        ASSERT_TRUE(builder);
        EXPECT_FALSE(builder->Online());
        EXPECT_EQ(test::NamedChild<QComboBox>(*builder, "cbSyntaxProvider").currentText(),
                  QStringLiteral("Universal"));
        EXPECT_TRUE(builder->SyntaxProvider().ServerDetection);
        EXPECT_FALSE(test::NamedChild<QAction>(*builder, "tbConnect").isChecked());
        // The attempt to connect leaves the builder offline and records one information message,
        // which is checked after the dialog has closed.
        test::NamedChild<QAction>(*builder, "tbConnect").trigger();
        EXPECT_FALSE(builder->Online());
        // Cancel returns the given statement, though the query changed.
        test::NamedChild<TTextEditorFrame>(*builder, "editSQL").SetText(QStringLiteral("SELECT a FROM t"));
        builder->ApplySqlText();
        builder->reject();
    });
    EXPECT_EQ(BuildSqlWithQueryBuilder(bde, QStringLiteral("SELECT 1")), QStringLiteral("SELECT 1"));
    EXPECT_EQ(
        Prompts.Informations,
        QStringList{QStringLiteral("You have no Database Connection (Metadata was loaded from XML file)")});

    // No server listens there: the command ends with the provider's message, and no dialog.
    TReaderConnection down;
    down.ConnectionType = dsPostgreSQL;
    down.Logon.Server = QStringLiteral("127.0.0.1");
    down.Logon.Port = 1;
    down.Logon.Database = QStringLiteral("none");
    bool opened = false;
    // No dialog is expected here. Should one open all the same, the handler notes it and closes
    // it, so the test fails on the flag below instead of waiting for a user.
    test::OnNextModal([&opened](QWidget *Dialog) {
        opened = true;
        static_cast<QDialog *>(Dialog)->reject();
    });
    EXPECT_EQ(BuildSqlWithQueryBuilder(down, QStringLiteral("SELECT 1")), QStringLiteral("SELECT 1"));
    EXPECT_FALSE(opened);
    // Nothing earlier in this test recorded an error, so the count is that of the failed
    // connection alone. The message is checked for having text, not for its wording.
    ASSERT_EQ(Prompts.Errors.size(), 1);
    EXPECT_FALSE(Prompts.Errors[0].isEmpty());
}

// Two tables with no foreign key between them: the user joins them. Dan has no orders.
const QStringList UnkeyedTables{
    QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(40))"),
    QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER, total INTEGER)"),
    QStringLiteral("INSERT INTO customers VALUES (1, 'Ann'), (2, 'Bob'), (4, 'Dan')"),
    QStringLiteral("INSERT INTO orders VALUES (10, 1, 5), (11, 1, 50), (12, 2, 20)")};

// By total ascending: 5, 20, 50. Dan is absent, because an inner join drops a customer without
// orders.
const std::vector<QStringList> UnkeyedInner{{QStringLiteral("Ann"), QStringLiteral("5")},
                                            {QStringLiteral("Bob"), QStringLiteral("20")},
                                            {QStringLiteral("Ann"), QStringLiteral("50")}};
// Joined outer on the customers' side, Dan comes with an empty total, first.
const std::vector<QStringList> UnkeyedOuter{{QStringLiteral("Dan"), QString()},
                                            {QStringLiteral("Ann"), QStringLiteral("5")},
                                            {QStringLiteral("Bob"), QStringLiteral("20")},
                                            {QStringLiteral("Ann"), QStringLiteral("50")}};
// The place marker takes the join type, so one text serves for INNER and LEFT OUTER. SQLite sorts
// NULL before other values in ascending order, which puts Dan's missing total at the head of the
// outer result.
const QString UnkeyedSql = QStringLiteral("SELECT customers.name, orders.total\n"
                                          "FROM customers\n"
                                          "  %1 JOIN orders ON customers.id = orders.customer_id\n"
                                          "ORDER BY orders.total");

// Customers and orders chosen, names and totals by total, with no join yet.
void chooseUnjoined(TfmAQBuilder &Builder)
{
    ASSERT_TRUE(Builder.AddObject(QString(), QStringLiteral("customers")));
    ASSERT_TRUE(Builder.AddObject(QString(), QStringLiteral("orders")));
    // Without a foreign key the builder must not join by itself; the tests that use this helper
    // count joins starting from none.
    ASSERT_TRUE(Builder.Query().Joins.empty());
    Builder.ToggleField(0, QStringLiteral("name"));
    Builder.ToggleField(1, QStringLiteral("total"));
    // Index 1 is total, the second column ticked. It is copied, given its sort order and set back,
    // as in buildSalesQuery.
    TQbField total = Builder.Query().Fields[1];
    total.Sort = soAscending;
    Builder.SetField(1, total);
}

// Drags with the left button from one point of the diagram to another, as the user draws a join.
void dragColumn(TQbDiagram &Diagram, const QPoint &From, const QPoint &To)
{
    // Both points are in viewport coordinates, as ColumnPosition gives them, and the events go to
    // the viewport because that is the widget that receives the mouse in a scroll area.
    QTest::mousePress(Diagram.viewport(), Qt::LeftButton, Qt::NoModifier, From);
    // Built by hand so that it carries the left button as held: a move has no button that changed,
    // hence NoButton, but the held buttons must say that a drag is going on.
    QMouseEvent move(QEvent::MouseMove, QPointF(To), Diagram.viewport()->mapToGlobal(QPointF(To)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Diagram.viewport(), &move);
    QTest::mouseRelease(Diagram.viewport(), Qt::LeftButton, Qt::NoModifier, To);
}

// Picks Caption in one of the join grid's combo boxes as the user does.
void pick(QTableWidget &Grid, int Row, int Column, const QString &Caption)
{
    // Looked up again on each call, because the grid replaces its combo boxes when it is refilled.
    // After the last line of this function the pointer must not be used any more.
    auto *combo = qobject_cast<QComboBox *>(Grid.cellWidget(Row, Column));
    ASSERT_TRUE(combo);
    // findText gives -1 for a caption that is not in the list; the check stops there, before an
    // index of -1 would clear the selection.
    const int at = combo->findText(Caption);
    ASSERT_GE(at, 0) << Caption.toStdString();
    combo->setCurrentIndex(at);
    // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the signal is
    // sent by hand.
    emit combo->activated(at);
    // The grid is filled anew once the combo box has done with its signal.
    QCoreApplication::processEvents();
}

// A column dragged onto a column of the other table joins the two, whichever way it is drawn; the
// statement runs.
// The query page's bar in its order, the SQL editor's first height, and the tree toggle after a
// run or a close of the result.
TEST_F(QueryBuilder, TheQueryBarTheSqlEditorAndTheTreeToggleAsTheyOpen)
{
    const std::unique_ptr<TQueryMetadataProvider> provider = salesOnSqlite();
    TfmAQBuilder builder(40, provider.get());
    QStringList labels;
    for (const QLabel *label : builder.findChildren<QLabel *>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("SQL Syntax Provider:"))) << labels.join(u'|').toStdString();
    QStringList order;
    // Only actions whose names begin with t count, so separators and other unnamed entries of the
    // bar do not disturb the comparison of the order.
    for (const QAction *action : test::NamedChild<QToolBar>(builder, "tbQuery").actions())
        if (action->objectName().startsWith(u't'))
            order << action->objectName();
    EXPECT_EQ(order, (QStringList{"tbQueryTree", "tbProperties", "tbQueryProperties", "tbAddObject",
                                  "tbAddDerived", "tbAddUnion", "tbCopyUnion", "tbConnect", "tbMetadata"}));

    // The editor's height is read after the window is shown, once the layout has given the widgets
    // their sizes.
    ASSERT_TRUE(test::ShowForKeys(&builder));
    EXPECT_EQ(test::NamedChild<TTextEditorFrame>(builder, "editSQL").height(), 131);
    QAction &treeToggle = test::NamedChild<QAction>(builder, "tbQueryTree");
    // Before each call the toggle is put to the opposite of what is expected: off before
    // SetIsRun(true), on before SetIsRun(false). A SetIsRun that left the toggle alone would
    // therefore fail in both passes.
    for (bool run : {true, false}) {
        builder.SetQueryTreeVisible(run);
        treeToggle.setChecked(!run);
        builder.SetIsRun(run);
        EXPECT_EQ(treeToggle.isChecked(), run);
    }
    builder.hide();
}

TEST_F(QueryBuilder, AJoinDrawnOnTheDiagramRunsOnSqlite)
{
    const std::unique_ptr<TQueryMetadataProvider> provider = salesOnSqlite(UnkeyedTables);
    TfmAQBuilder builder(40, provider.get());
    chooseUnjoined(builder);
    ASSERT_TRUE(test::ShowForKeys(&builder));
    TQbDiagram &diagram = test::NamedChild<TQbDiagram>(builder, "QueryDiagram");
    // The positions are asked for once the builder is shown, and the checks below make sure both
    // lie inside the visible viewport; an event sent outside it would not land on the column.
    const QPoint id = diagram.ColumnPosition(0, QStringLiteral("id"));
    const QPoint customer = diagram.ColumnPosition(1, QStringLiteral("customer_id"));
    ASSERT_TRUE(diagram.viewport()->rect().contains(id));
    ASSERT_TRUE(diagram.viewport()->rect().contains(customer));

    // Onto a column of its own table, or let go on nothing, it joins nothing.
    dragColumn(diagram, id, diagram.ColumnPosition(0, QStringLiteral("name")));
    // Two pixels inside the bottom right corner, a point still in the viewport but away from the
    // table boxes.
    dragColumn(diagram, id, QPoint(diagram.viewport()->width() - 2, diagram.viewport()->height() - 2));
    EXPECT_TRUE(builder.Query().Joins.empty());

    dragColumn(diagram, id, customer);
    ASSERT_EQ(builder.Query().Joins.size(), 1u);
    // The table where the drag starts becomes the join's left side, here customers with index 0.
    EXPECT_EQ(builder.Query().Joins[0].Left, 0);
    EXPECT_EQ(builder.Query().Joins[0].RightColumn, QStringLiteral("customer_id"));
    EXPECT_EQ(builder.Sql(), UnkeyedSql.arg(QLatin1String("INNER")));
    EXPECT_EQ(test::NamedChild<QTableWidget>(builder, "gJoins").rowCount(), 1);
    test::NamedChild<QTabWidget>(builder, "pc").setCurrentIndex(1);
    EXPECT_EQ(rowsOf(test::NamedChild<TQbDataPage>(builder, "DataPage").ResultModel()), UnkeyedInner);

    // Taken out in the grid and drawn from the second table to the first, it is written from the
    // first all the same.
    test::NamedChild<QTabWidget>(builder, "pc").setCurrentIndex(0);
    test::NamedChild<QTableWidget>(builder, "gJoins").setCurrentCell(0, 0);
    builder.findChild<QPushButton *>(QStringLiteral("btRemoveJoin"))->click();
    EXPECT_TRUE(builder.Query().Joins.empty());
    dragColumn(diagram, customer, id);
    ASSERT_EQ(builder.Query().Joins.size(), 1u);
    // The join keeps the direction it was drawn in, so its left side is now orders, index 1. The
    // statement does not change with it, because FROM still begins with customers, the first table
    // added.
    EXPECT_EQ(builder.Query().Joins[0].Left, 1);
    EXPECT_EQ(builder.Sql(), UnkeyedSql.arg(QLatin1String("INNER")));
    // All customers kept, said from the orders' side.
    pick(test::NamedChild<QTableWidget>(builder, "gJoins"), 0, 1, QStringLiteral("Right outer"));
    // In this join customers is the right side, so Right outer keeps all customers. The text names
    // customers first, and there the same meaning has to be written as LEFT OUTER.
    EXPECT_EQ(builder.Sql(), UnkeyedSql.arg(QLatin1String("LEFT OUTER")));
    test::NamedChild<QTabWidget>(builder, "pc").setCurrentIndex(1);
    EXPECT_EQ(rowsOf(test::NamedChild<TQbDataPage>(builder, "DataPage").ResultModel()), UnkeyedOuter);
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
    builder.hide();
}

// A column's check box in a table's box ticks with one click and shows its tick; a double click on
// its name ticks it too.
TEST_F(QueryBuilder, OneClickOnAColumnsCheckBoxTicksIt)
{
    const std::unique_ptr<TQueryMetadataProvider> provider = salesOnSqlite(UnkeyedTables);
    TfmAQBuilder builder(40, provider.get());
    ASSERT_TRUE(builder.AddObject(QString(), QStringLiteral("customers")));
    ASSERT_TRUE(test::ShowForKeys(&builder));
    TQbDiagram &diagram = test::NamedChild<TQbDiagram>(builder, "QueryDiagram");
    // Lists the output columns in the order of the query's fields, joined by commas: "name,id"
    // when name was ticked before id. Fields that are not in the output are left out.
    const auto output = [&] {
        QStringList names;
        for (const TQbField &field : builder.Query().Fields)
            if (field.Output)
                names << field.Column;
        return names.join(u',');
    };
    struct TCase
    {
        const char *Column;
        bool OnCheckBox;
        bool Double;
        const char *Expected;
    };
    // The cases build on each other in one builder, so their order matters. Ticking name gives
    // "name", ticking id gives "name,id", and clicking name again leaves "id". The double click
    // appends name once more, and the last press changes nothing.
    const TCase cases[] = {
        {"name", true, false, "name"},
        {"id", true, false, "name,id"},
        {"name", true, false, "id"},
        {"name", false, true, "id,name"},
        // A press on the name alone starts a join, which a click ends on its own column.
        {"id", false, false, "id,name"},
    };
    for (const TCase &c : cases) {
        const QString column = QString::fromLatin1(c.Column);
        const QPoint at =
            c.OnCheckBox ? diagram.CheckBoxPosition(0, column) : diagram.ColumnPosition(0, column);
        // The point must be visible, or the click would miss and the case would report a wrong
        // column list instead of the real cause.
        ASSERT_TRUE(diagram.viewport()->rect().contains(at)) << c.Column;
        if (c.Double)
            QTest::mouseDClick(diagram.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        else
            QTest::mouseClick(diagram.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_EQ(output(), QString::fromLatin1(c.Expected)) << c.Column;
        // The box shows its tick (dark strokes inside it) when the column is in the output.
        const QImage shot = diagram.viewport()->grab().toImage();
        // Both boxes are examined after each click, not just the one clicked, so a tick drawn at
        // the wrong column is noticed too.
        for (const QString &shown : {QStringLiteral("id"), QStringLiteral("name")}) {
            const QPoint centre = diagram.CheckBoxPosition(0, shown);
            // Counts dark pixels in a square of 7 by 7 around the centre of the box, 49 in all.
            // Lightness runs from 0 to 255 and anything under 100 counts as part of the tick; a
            // single such pixel is enough.
            int dark = 0;
            for (int dx = -3; dx <= 3; ++dx)
                for (int dy = -3; dy <= 3; ++dy)
                    dark += shot.pixelColor(centre + QPoint(dx, dy)).lightness() < 100 ? 1 : 0;
            EXPECT_EQ(dark > 0, output().split(u',').contains(shown))
                << c.Column << " " << shown.toStdString();
        }
    }
    builder.hide();
}

// A join added in the joins grid, its column and its type then changed there; the statement runs.
TEST_F(QueryBuilder, AJoinAddedAndChangedInTheJoinsGridRunsOnSqlite)
{
    const std::unique_ptr<TQueryMetadataProvider> provider = salesOnSqlite(UnkeyedTables);
    TfmAQBuilder builder(40, provider.get());
    chooseUnjoined(builder);
    QTableWidget &joins = test::NamedChild<QTableWidget>(builder, "gJoins");
    // The button adds a complete row at once, with a type and a column on both sides already
    // filled in, which the picks below then change.
    builder.findChild<QPushButton *>(QStringLiteral("btAddJoin"))->click();
    ASSERT_EQ(builder.Query().Joins.size(), 1u);
    ASSERT_EQ(joins.rowCount(), 1);

    // Grid column 2 holds the right side of the join and column 1 its type. With this one pick the
    // text is already an inner join from customers.id, so those two came with the new row.
    pick(joins, 0, 2, QStringLiteral("orders.customer_id"));
    EXPECT_TRUE(
        builder.Sql().contains(QLatin1String("INNER JOIN orders ON customers.id = orders.customer_id")))
        << builder.Sql().toStdString();
    // Customers is the left side here, so Left outer is what keeps Dan, whereas the join drawn
    // from orders on the diagram needed Right outer for the same rows.
    pick(joins, 0, 1, QStringLiteral("Left outer"));
    ASSERT_EQ(builder.Query().Joins.size(), 1u);
    EXPECT_EQ(builder.Query().Joins[0].Type, jtLeft);
    EXPECT_EQ(builder.Sql(), UnkeyedSql.arg(QLatin1String("LEFT OUTER")));
    test::NamedChild<QTabWidget>(builder, "pc").setCurrentIndex(1);
    EXPECT_EQ(rowsOf(test::NamedChild<TQbDataPage>(builder, "DataPage").ResultModel()), UnkeyedOuter);
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();

    // A join of a table with itself is not taken from the grid.
    pick(joins, 0, 2, QStringLiteral("customers.name"));
    // The right side was to become a column of customers, which is the left side already. The
    // query keeps orders.customer_id, whatever was picked in the combo box.
    EXPECT_EQ(builder.Query().Joins[0].RightColumn, QStringLiteral("customer_id"));
}

// The builder opens on its first field, and Tab walks the page it opens on, with two tables and
// their columns in it, in the order its fields are shown.
TEST_F(QueryBuilder, TabWalksThePageItOpensOnInTheOrderItsFieldsAreShown)
{
    const std::unique_ptr<TQueryMetadataProvider> provider = salesOnSqlite();
    TfmAQBuilder builder(40, provider.get());
    buildSalesQuery(builder, QString());
    // The window has to be up and able to take the keyboard before focus can be walked with Tab.
    ASSERT_TRUE(test::ShowForKeys(&builder));
    const test::TTabWalk walk = test::WalkTabs(&builder);
    // Guards the comparisons below: two empty lists would be equal, so a walk that found no fields
    // could pass unnoticed.
    ASSERT_GE(walk.Shown.size(), 4);
    // mid(0, 1) is a list holding just the first shown field, to match OpensOn, which is a list as
    // well.
    EXPECT_EQ(walk.OpensOn, walk.Shown.mid(0, 1)) << "it opens on its first field";
    EXPECT_EQ(walk.Walked, walk.Shown);
    builder.hide();
}

TEST_F(QueryBuilder, ItsOptionsAreKeptInTheSettingsFolder)
{
    const std::unique_ptr<TQueryMetadataProvider> provider = salesOnSqlite();
    TfmAQBuilder builder(40, provider.get());
    ASSERT_TRUE(builder.AddObject(QString(), QStringLiteral("customers")));
    // Set before the action is triggered, since the options dialog holds up the trigger call until
    // it is closed.
    test::OnNextModal([](QWidget *Dialog) {
        Dialog->findChild<QCheckBox *>(QStringLiteral("cbQuoteAll"))->setChecked(true);
        test::NamedChild<QPushButton>(*Dialog, "OKBtn").click();
    });
    test::NamedChild<QAction>(builder, "tbProperties").trigger();
    // A plain lower-case name needs no quotes in SQLite, so those seen here can come only from the
    // option, which takes effect on the query already built.
    EXPECT_EQ(builder.Sql(), QStringLiteral("SELECT *\nFROM \"customers\""));
    TAppRegistryStorage &storage = LocalMachineStorage();
    // The default passed is false, so true can only have been read from the storage.
    EXPECT_TRUE(
        storage.ReadBool(QStringLiteral("QueryBuilder\\"), QStringLiteral("QuoteAllIdentifiers"), false));
    EXPECT_TRUE(QFile::exists(TAppRegistryStorage::FileName(shLocalMachine)));
    EXPECT_FALSE(
        QFile::exists(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("options.ini"))));
    // The stored setting outlives this builder, so it is put back to false; the statements
    // expected elsewhere in these tests have customers without quotes.
    storage.WriteBool(QStringLiteral("QueryBuilder\\"), QStringLiteral("QuoteAllIdentifiers"), false);
}

// The connect toggle starts released though the database is connected; its clicks alone switch
// between offline and online work, and it has no hint.
TEST_F(QueryBuilder, TheConnectToggleStartsReleasedAndFollowsItsClicks)
{
    std::unique_ptr<TQueryMetadataProvider> provider = salesOnSqlite();
    TfmAQBuilder builder(40, provider.get());
    EXPECT_EQ(builder.MetadataProvider(), provider.get());
    EXPECT_TRUE(builder.Online());
    EXPECT_FALSE(test::NamedChild<QAction>(builder, "tbConnect").isChecked());
    builder.show();
    // The tool bar makes a button for each action; the hint event is sent to that button, at a
    // point just inside it, as Qt does when the mouse rests there. sendEvent delivers at once, so
    // a hint would be visible on the next line.
    QWidget *button = builder.findChild<QToolBar *>(QStringLiteral("tbQuery"))
                          ->widgetForAction(&test::NamedChild<QAction>(builder, "tbConnect"));
    QHelpEvent hint(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(button, &hint);
    EXPECT_FALSE(QToolTip::isVisible());

    // The three clicks trace the rule. The first presses the toggle, and the builder, online
    // already, stays so without a message. The second releases it, goes offline and says so. The
    // third presses it again and brings the connection back.
    test::NamedChild<QAction>(builder, "tbConnect").trigger();
    EXPECT_TRUE(test::NamedChild<QAction>(builder, "tbConnect").isChecked());
    EXPECT_TRUE(builder.Online());
    EXPECT_TRUE(Prompts.Informations.isEmpty());
    test::NamedChild<QAction>(builder, "tbConnect").trigger();
    EXPECT_FALSE(test::NamedChild<QAction>(builder, "tbConnect").isChecked());
    EXPECT_FALSE(builder.Online());
    EXPECT_EQ(
        Prompts.Informations,
        QStringList{QStringLiteral("Offline Mode On (Now QueryBuilder works without Database connection)")});
    test::NamedChild<QAction>(builder, "tbConnect").trigger();
    EXPECT_TRUE(builder.Online());
    // Adding a table and running the statement shows that the database really is in use again,
    // beyond what Online reports.
    ASSERT_TRUE(builder.AddObject(QString(), QStringLiteral("customers")));
    test::NamedChild<QTabWidget>(builder, "pc").setCurrentIndex(1);
    EXPECT_TRUE(builder.IsRun());
    builder.hide();
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
}

// The procedures and functions of a server's catalogue are in the tree's "Procedures" and the
// add-object window; one that returns rows is added with its columns and its rows are run. MariaDB's
// routines return no rows to a FROM clause: they are listed only.
TEST_F(QueryBuilder, TheCataloguesProceduresAreListedAndTheirRowsRun)
{
    struct TCase
    {
        test::TTestBackend Backend;
        // Statements that make the routine, run on a separate connection. Empty for ODBC to
        // PostgreSQL, which uses the function made by the PostgreSQL case and must therefore come
        // after it.
        QStringList Create;
        QString Schema;
        QString Procedure;
        // The statement expected once the routine is added and its name column ticked. Left empty,
        // it marks a server whose routines are listed but not run.
        QString Sql;
    };
    // Firebird stores unquoted names in upper case, so its case compares with QB_PEOPLE, and its
    // column is ticked as NAME.
    const QString people = QStringLiteral("qb_people");
    const TCase cases[] = {
        {test::TTestBackend::PostgreSQL,
         {QStringLiteral("DROP SCHEMA IF EXISTS qbproc CASCADE"), QStringLiteral("CREATE SCHEMA qbproc"),
          QStringLiteral(
              "CREATE FUNCTION qbproc.qb_people() RETURNS TABLE (id INTEGER, name TEXT) LANGUAGE sql "
              "AS 'SELECT 1, ''Ann''::text'"),
          QStringLiteral("CREATE PROCEDURE qbproc.qb_tidy() LANGUAGE sql AS 'SELECT 1'")},
         QStringLiteral("qbproc"),
         people,
         QStringLiteral("SELECT qb_people.name\nFROM qbproc.qb_people()")},
        {test::TTestBackend::OdbcPostgreSQL,
         {},
         QStringLiteral("qbproc"),
         people,
         QStringLiteral("SELECT qb_people.name\nFROM qbproc.qb_people()")},
        {test::TTestBackend::Firebird,
         {QStringLiteral(
             "CREATE OR ALTER PROCEDURE QB_PEOPLE RETURNS (ID INTEGER, NAME VARCHAR(10)) AS BEGIN "
             "ID = 1; NAME = 'Ann'; SUSPEND; END")},
         QString(),
         people.toUpper(),
         QStringLiteral("SELECT QB_PEOPLE.NAME\nFROM QB_PEOPLE")},
        {test::TTestBackend::MariaDB,
         {QStringLiteral("DROP PROCEDURE IF EXISTS qb_people"),
          QStringLiteral("CREATE PROCEDURE qb_people() SELECT 1 AS id, 'Ann' AS name")},
         QString(),
         people,
         QString()},
    };
    for (const TCase &c : cases) {
        const test::BackendInfo backend = test::backendInfo(c.Backend);
        SCOPED_TRACE(backend.Name.toStdString());
        // A server that is not available fails the test under CI, where it is expected to be
        // there, and is passed over elsewhere. The remaining cases run either way.
        if (!backend.Missing.isEmpty()) {
            if (test::underCI())
                ADD_FAILURE() << backend.Missing.toStdString();
            continue;
        }
        // The connection that creates the routines is closed at the end of this block, before the
        // provider connects and reads the catalogue.
        if (!c.Create.isEmpty()) {
            const std::unique_ptr<TDbConnection> db =
                TDbConnection::Open(backend.Kind, test::LogonOf(backend.Server));
            for (const QString &statement : c.Create)
                db->ExecDirect(statement);
        }
        std::unique_ptr<TQueryMetadataProvider> provider = CreateMetadataProvider(backend.readerConnection());
        provider->Connect();
        const bool firebird = backend.Kind == TDbKind::Firebird;
        TfmAQBuilder builder(firebird ? 90 : backend.Kind == TDbKind::MySql ? 23 : 30, provider.get());
        // Stays null unless an item with the routine's name stands directly under a parent called
        // Procedures; the same name elsewhere in the tree does not count.
        QTreeWidgetItem *procedure = nullptr;
        const QTreeWidget &tree = test::NamedChild<QTreeWidget>(builder, "tvMetadata");
        // The iterator takes a pointer to a non-const tree, hence the cast; the loop only reads
        // the items.
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(&tree)); *it; ++it)
            if ((*it)->text(0) == c.Procedure && (*it)->parent() &&
                (*it)->parent()->text(0) == QLatin1String("Procedures"))
                procedure = *it;
        ASSERT_TRUE(procedure) << "not in the tree's procedures";
        // The window lists a routine with its schema in front, such as qbproc.qb_people, or by its
        // bare name where the case has no schema. Closing the window without a choice lets the
        // trigger below return and adds nothing to the query.
        test::OnNextModal([&c](QWidget *Window) {
            const QListWidget &list = test::NamedChild<QListWidget>(*Window, "lbProcedures");
            const QString item = c.Schema.isEmpty() ? c.Procedure : c.Schema + u'.' + c.Procedure;
            EXPECT_FALSE(list.findItems(item, Qt::MatchExactly).isEmpty()) << item.toStdString();
            Window->close();
        });
        test::NamedChild<QAction>(builder, "tbAddObject").trigger();
        if (c.Sql.isEmpty())
            continue;
        ASSERT_TRUE(builder.AddObject(c.Schema, c.Procedure));
        builder.ToggleField(0, firebird ? QStringLiteral("NAME") : QStringLiteral("name"));
        EXPECT_EQ(builder.Sql(), c.Sql);
        test::NamedChild<QTabWidget>(builder, "pc").setCurrentIndex(1);
        const QAbstractItemModel &rows = *test::NamedChild<QTableView>(builder, "DBGridEh1").model();
        // Each routine returns the single row 1, Ann. Only the name column is ticked, so Ann
        // stands in column 0 of the result.
        ASSERT_EQ(rows.rowCount(), 1);
        EXPECT_EQ(rows.index(0, 0).data().toString(), QStringLiteral("Ann"));
        EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
    }
}

// Needs no fixture: quoting, parsing and generating work on text alone, with no window and no
// database.
TEST(SqlDialect, NamesAreQuotedWhereTheDialectNeedsIt)
{
    struct Case
    {
        TQuerySyntax Dialect;
        const char *Name;
        const char *Written;
    };
    // PostgreSQL folds unquoted names to lower case, Oracle and Firebird to upper case, so a name
    // in the other case must be quoted to keep its spelling. Reserved words, spaces, a dollar sign
    // and a leading digit call for quotes too. A closing quote character inside the name is
    // doubled: a]b becomes [a]]b].
    const Case cases[] = {{qsPostgreSql, "customers", "customers"},
                          {qsPostgreSql, "Customers", "\"Customers\""},
                          {qsOracle, "CUSTOMERS", "CUSTOMERS"},
                          {qsOracle, "customers", "\"customers\""},
                          {qsMySql, "order", "`order`"},
                          {qsMySql, "a`b", "`a``b`"},
                          {qsSqlServer, "Order Lines", "[Order Lines]"},
                          {qsSqlServer, "a]b", "[a]]b]"},
                          {qsSqlite, "user", "\"user\""},
                          {qsAnsi, "Sheet1$", "\"Sheet1$\""},
                          {qsFirebird, "TOTAL", "TOTAL"},
                          {qsAccess, "2nd", "[2nd]"}};
    for (const Case &c : cases)
        EXPECT_EQ(QuoteSqlName(c.Dialect, QString::fromUtf8(c.Name)), QString::fromUtf8(c.Written)) << c.Name;
    // A reserved word the server takes as a name unquoted is read back, and written quoted.
    TQbQuery query;
    QString error;
    qsizetype position = 0;
    ASSERT_TRUE(
        ParseQuerySql(QStringLiteral("select date, key from log"), qsSqlite, {}, query, error, position))
        << error.toStdString();
    // Both columns come back qualified with log, the one table in the statement, although the text
    // read had them bare.
    EXPECT_EQ(GenerateQuerySql(query, qsSqlite, false),
              QStringLiteral("SELECT log.\"date\", log.\"key\"\nFROM log"));
    EXPECT_EQ(QuerySyntaxOfDbmsName(QStringLiteral("Microsoft SQL Server")), qsSqlServer);
    // MariaDB shares MySQL's dialect, so it has no value of its own.
    EXPECT_EQ(QuerySyntaxOfDbmsName(QStringLiteral("MariaDB")), qsMySql);
    EXPECT_EQ(QuerySyntaxOfDbmsName(QStringLiteral("PostgreSQL")), qsPostgreSql);
    EXPECT_EQ(QuerySyntaxOfDbmsName(QStringLiteral("SQLite")), qsSqlite);
    // A source that is none of the database servers above is given the general ANSI dialect, whose
    // quotes are shown in the Sheet1$ case.
    EXPECT_EQ(QuerySyntaxOfDbmsName(QStringLiteral("EXCEL")), qsAnsi);
}

} // namespace
