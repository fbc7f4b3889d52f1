// The workbench's data access on each database kind: results in pages, edits written back by key
// and found in the table, a failed post that keeps the edit, results that stay read-only, a table
// name with a quote and a blank, and a long query stopped by Cancel.
#include "query/SqlResultHelpers.h"
#include "support/TestBackends.h"

#include "foundation/ZelException.h"
#include "query/SqlNames.h"
#include "query/SqlResultModel.h"
#include "query/SqlValue.h"

#include "support/ModelTester.h"
#include "support/QStringPrinter.h"
#include "support/QtTestApplication.h"

#include <QSignalSpy>
#include <QTimer>

namespace ferrolin::test {
namespace {

// Takes the workbench's way to the data through each test backend. A test creates its own table,
// shows a select in Model, changes cells and posts rows, then reads the table back with Rows,
// which goes around the model and so shows what was really written. Statements run as jobs of
// Runner, whose Cancel reaches Session through OnCancel. SqlQueryWithoutRowsTest reuses the
// fixture on fewer kinds, and SqlValueTest at the end needs no database.
class SqlResultTest : public testing::TestWithParam<TTestBackend>
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        // When this ends SetUp early, Session and Model stay null, and googletest still calls
        // TearDown.
        FERROLIN_REQUIRE_BACKEND(backend, GetParam());
        Connection = backend.readerConnection();
        Session = std::make_unique<TSqlConnection>(Connection);
        Runner.OnCancel = [this] { Session->Cancel(); };
        Model = std::make_unique<TSqlResultModel>(Runner);
        ModelCheck = ModelTester(*Model);
        Table = TestTable("wb");
    }

    void TearDown() override
    {
        // The checker watches the model and has to go first. The model goes before the drop, so
        // that no shown result stands on the table any more.
        ModelCheck.reset();
        Model.reset();
        if (Session)
            TryExec(QStringLiteral("drop table ") + Table);
    }

    TDataSourceType Kind() const { return Connection.ConnectionType; }
    // A Firebird connection carries the Interbase kind.
    bool Firebird() const { return Kind() == dsInterbase; }

    void Exec(const QString &Sql)
    {
        // The false runs the text as a command; with true, Run hands back a cursor for the rows,
        // or null when there are none.
        Runner.Run([&] { Session->Run(Sql, false); });
    }
    // For statements that may fail, such as dropping a table that does not exist. Only EZelError
    // is swallowed; any other exception still ends the test.
    void TryExec(const QString &Sql)
    {
        try {
            Exec(Sql);
        } catch (const EZelError &) {
        }
    }
    void Recreate(const QString &Columns)
    {
        // A table left by an earlier run would make the create fail.
        TryExec(QStringLiteral("drop table ") + Table);
        Exec(QStringLiteral("create table %1 (%2)").arg(Table, Columns));
    }
    // "a|b" per row of Sql, null as "<null>".
    QStringList Rows(const QString &Sql)
    {
        QStringList rows;
        Runner.Run([&] {
            // The cursor is opened, read and closed inside the job, so nothing is left open on the
            // session for the next statement. A null cursor gives an empty list.
            std::unique_ptr<TDbQuery> c = Session->Run(Sql, true);
            while (c && c->Next()) {
                QStringList cells;
                // Cells are trimmed, so padding does not matter in comparisons, but a test cannot
                // see outer blanks through this method either.
                for (int i = 0; i < c->ColumnCount(); ++i)
                    cells << (c->IsNull(i) ? QStringLiteral("<null>") : c->Text(i).trimmed());
                rows << cells.join(QLatin1Char('|'));
            }
        });
        return rows;
    }
    void Show(const QString &Sql, int PageRows = 1000)
    {
        ShowResult(Runner, *Session, *Model, Sql, PageRows);
    }
    bool Set(int Row, int Column, const QVariant &Value)
    {
        return Model->setData(Model->index(Row, Column), Value);
    }
    void Post(int Row) { PostRow(*Model, Row); }

    TReaderConnection Connection;
    std::unique_ptr<TSqlConnection> Session;
    TSqlJobRunner Runner;
    std::unique_ptr<TSqlResultModel> Model;
    std::unique_ptr<QAbstractItemModelTester> ModelCheck;
    // Goes into the statements as it stands, so it has to be quoted already where the name needs
    // it. TearDown drops whatever it holds at the end.
    QString Table;
};

TEST_P(SqlResultTest, EditedAddedClonedAndDeletedRowsReachTheTable)
{
    Recreate(QStringLiteral("id int not null primary key, name varchar(20) not null, note varchar(20)"));
    Exec(QStringLiteral("insert into %1 (id, name, note) values (1, 'one', 'x')").arg(Table));
    Exec(QStringLiteral("insert into %1 (id, name, note) values (2, 'two', null)").arg(Table));
    Show(QStringLiteral("select id, name, note from %1 order by id").arg(Table));
    // The key id is among the selected columns, which is what lets the rows be written back.
    ASSERT_FALSE(Model->ReadOnly()) << Model->Target().Reason.toStdString();
    ASSERT_EQ(Model->rowCount(), 2);

    ASSERT_TRUE(Set(0, 1, QStringLiteral("uno")));
    // Covers two things at once: a null cell takes a value, and a quote inside the text must not
    // break the statement.
    ASSERT_TRUE(Set(1, 2, QStringLiteral("it's")));
    EXPECT_TRUE(Model->HasPendingEdits());
    Post(0);
    Post(1);
    const int added = Model->AddRow();
    ASSERT_TRUE(Set(added, 0, QStringLiteral("3")));
    ASSERT_TRUE(Set(added, 1, QStringLiteral("three")));
    Post(added);
    const int cloned = Model->CloneRow(0);
    // The column has no default and the source row already holds 1, so the clone needs a key of
    // its own before it is posted.
    ASSERT_TRUE(Set(cloned, 0, QStringLiteral("4")));
    Post(cloned);
    EXPECT_FALSE(Model->HasPendingEdits());
    // The clone took the name as edited and posted, "uno", and not the "one" first read.
    EXPECT_EQ(Rows(QStringLiteral("select id, name, note from %1 order by id").arg(Table)),
              (QStringList{"1|uno|x", "2|two|it's", "3|three|<null>", "4|uno|x"}));

    // The clone stands after the row it was made of.
    EXPECT_EQ(Model->Text(1, 0), QStringLiteral("4"));
    QString error;
    // With the clone at index 1 the model's ids run 1, 4, 2, 3, so deleting indexes 1 and 0
    // removes 4 and 1 and leaves 2 and 3.
    ASSERT_TRUE(Model->DeleteRows({1, 0}, error)) << error.toStdString();
    EXPECT_EQ(Model->rowCount(), 2);
    EXPECT_EQ(Rows(QStringLiteral("select id from %1 order by id").arg(Table)), (QStringList{"2", "3"}));
}

TEST_P(SqlResultTest, AFailedPostIsUndoneAndKeepsTheEditWithTheServersMessage)
{
    Recreate(QStringLiteral("id int not null primary key, name varchar(20) not null"));
    Exec(QStringLiteral("insert into %1 (id, name) values (1, 'one')").arg(Table));
    Exec(QStringLiteral("insert into %1 (id, name) values (2, 'two')").arg(Table));
    Show(QStringLiteral("select * from %1 order by id").arg(Table));
    // The second row's key given to the first: the server refuses it.
    ASSERT_TRUE(Set(0, 0, QStringLiteral("2")));
    // A second change in the same row, to show that a refused key takes the name down with it.
    ASSERT_TRUE(Set(0, 1, QStringLiteral("changed")));
    QString error;
    // The row must be looked up by the key it was read with, 1. Looked up by the edited 2, the
    // update would hit the second row and succeed. PostRow is not used here because it expects
    // success.
    EXPECT_FALSE(Model->Post(0, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Model->RowError(0), error);
    EXPECT_TRUE(Model->RowPending(0));
    EXPECT_EQ(Model->Text(0, 1), QStringLiteral("changed"));
    // The server still holds both rows as inserted, while the model keeps the edit, the pending
    // mark and the message.
    EXPECT_EQ(Rows(QStringLiteral("select id, name from %1 order by id").arg(Table)),
              (QStringList{"1|one", "2|two"}));

    // Put right, the same edit goes through.
    ASSERT_TRUE(Set(0, 0, QStringLiteral("1")));
    Post(0);
    EXPECT_TRUE(Model->RowError(0).isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("select name from %1 where id = 1").arg(Table)), QStringList{"changed"});
}

TEST_P(SqlResultTest, ARowAddedWithoutItsKeyGetsTheKeyTheDatabaseGave)
{
    // Both ODBC backends have the kind dsODBC, so only the test parameter tells which database is
    // behind the driver.
    const bool postgres = Kind() == dsPostgreSQL || GetParam() == TTestBackend::OdbcPostgreSQL;
    // Each dialect has its own way to number rows. The last choice serves SQLite, native or
    // through ODBC, where an integer primary key is numbered when it is left out.
    const QString key = postgres            ? QStringLiteral("id serial primary key")
                        : Kind() == dsMySql ? QStringLiteral("id int auto_increment primary key")
                        : Firebird() ? QStringLiteral("id int generated by default as identity primary key")
                                     : QStringLiteral("id integer primary key");
    Recreate(key + QStringLiteral(", name varchar(20)"));
    Show(QStringLiteral("select * from %1").arg(Table));
    ASSERT_FALSE(Model->ReadOnly()) << Model->Target().Reason.toStdString();
    const int row = Model->AddRow();
    // Only the name is set; column 0 stays without a value so that the database fills it.
    ASSERT_TRUE(Set(row, 1, QStringLiteral("first")));
    Post(row);
    if (Kind() == dsODBC) {
        // ODBC cannot tell the key it gave: the row is written and can no longer be changed.
        EXPECT_FALSE(Model->flags(Model->index(row, 1)) & Qt::ItemIsEditable);
        EXPECT_EQ(Rows(QStringLiteral("select name from %1").arg(Table)), QStringList{"first"});
        return;
    }
    // The table was just created, so the first number given is 1. The model has to show it without
    // reading the result again.
    EXPECT_EQ(Model->Text(row, 0), QStringLiteral("1"));
    // A clone leaves the key to the database too.
    const int clone = Model->CloneRow(row);
    EXPECT_TRUE(Model->IsNull(clone, 0));
    Post(clone);
    // The clone was put after its source, so row still points at the first record. The clone
    // copied the name before this change and keeps "first".
    ASSERT_TRUE(Set(row, 1, QStringLiteral("again")));
    Post(row);
    EXPECT_EQ(Rows(QStringLiteral("select id, name from %1 order by id").arg(Table)),
              (QStringList{"1|again", "2|first"}));
}

TEST_P(SqlResultTest, ResultsWithoutAKnownKeyStayReadOnly)
{
    Recreate(QStringLiteral("id int, name varchar(20)"));
    Exec(QStringLiteral("insert into %1 (id, name) values (1, 'one')").arg(Table));
    // The first statement fails for want of a primary key; the second also has an expression where
    // the key column would be.
    for (const QString &sql : {QStringLiteral("select * from %1").arg(Table),
                               QStringLiteral("select id + 1, name from %1").arg(Table)}) {
        Show(sql);
        EXPECT_TRUE(Model->ReadOnly()) << sql.toStdString();
        EXPECT_FALSE(Model->Target().Reason.isEmpty());
        EXPECT_FALSE(Model->flags(Model->index(0, 1)) & Qt::ItemIsEditable);
        EXPECT_FALSE(Set(0, 1, QStringLiteral("x")));
        // A read-only result takes no new row and says so with -1 in place of an index.
        EXPECT_EQ(Model->AddRow(), -1);
    }
    // Target belongs to the result shown last, so this reads the reason given for the "id + 1"
    // statement.
    EXPECT_NE(Model->Target().Reason.indexOf(QLatin1String("primary key")), -1)
        << Model->Target().Reason.toStdString();
}

TEST_P(SqlResultTest, ATableNamedWithAQuoteAndABlankPreviewsCountsAndEdits)
{
    // The number, from 0 to 999, is worked out from the fixture's table name. The name has a
    // single quote, double quotes and blanks, so it is valid only when quoted.
    const QString raw = QStringLiteral("it's a \"t\" ") + QString::number(qHash(Table) % 1000);
    const QString quoted = QuoteTableName(Connection, raw);
    // Has to be set before Recreate, which uses it as it stands, and it lets TearDown drop this
    // table in place of the fixture's first name.
    Table = quoted;
    Recreate(QStringLiteral("id int not null primary key, name varchar(20)"));
    Exec(QStringLiteral("insert into %1 (id, name) values (1, 'one')").arg(quoted));
    // The statement builders take the raw name and quote it themselves.
    const QString preview = TablePreviewSql(Connection, raw, 10, false);
    EXPECT_EQ(Rows(preview), QStringList{"1|one"});
    EXPECT_EQ(Rows(TableCountSql(Connection, raw)), QStringList{"1"});
    Show(preview);
    ASSERT_FALSE(Model->ReadOnly()) << Model->Target().Reason.toStdString();
    ASSERT_TRUE(Set(0, 1, QStringLiteral("uno")));
    Post(0);
    EXPECT_EQ(Rows(preview), QStringList{"1|uno"});
}

TEST_P(SqlResultTest, LongResultsComeInPagesAndALongQueryCanBeCancelled)
{
    // The model checker fetches pages of its own, while this test reads the connection between pages.
    ModelCheck.reset();
    Recreate(QStringLiteral("id int not null primary key, n int"));
    // One transaction for the 25 rows spares a commit for each. The session is connected first
    // because the transaction is started directly on Db().
    Runner.Run([&] {
        Session->Connect();
        Session->Db().StartTransaction();
        for (int i = 1; i <= 25; ++i)
            Session->Run(QStringLiteral("insert into %1 (id, n) values (%2, 0)").arg(Table).arg(i), false);
        Session->Db().Commit();
    });
    // With 10 rows to a page the result comes as 10, 10 and 5.
    Show(QStringLiteral("select id, n from %1 order by id").arg(Table), 10);
    EXPECT_EQ(Model->rowCount(), 10);
    // A row is written while the rest of the result is still to be read.
    ASSERT_TRUE(Set(0, 1, QStringLiteral("5")));
    Post(0);
    // Reading the row back uses the same session while the shown result still has 15 rows to come,
    // so neither may disturb the other.
    EXPECT_EQ(Rows(QStringLiteral("select n from %1 where id = 1").arg(Table)), QStringList{"5"});
    // Set up after the first page, so it records only the pages fetched below.
    QSignalSpy pages(Model.get(), &TSqlResultModel::PageLoaded);
    while (Model->canFetchMore(QModelIndex())) {
        Model->fetchMore(QModelIndex());
        // fetchMore only starts the load, and the signal tells when the page is there. The assert
        // ends the test if none comes within 20 seconds, where the loop would otherwise go on.
        ASSERT_TRUE(pages.wait(20000));
        EXPECT_TRUE(pages.constLast().at(0).toString().isEmpty());
    }
    EXPECT_EQ(Model->rowCount(), 25);
    EXPECT_EQ(Model->Text(24, 0), QStringLiteral("25"));
    EXPECT_TRUE(Model->AtEnd());

    // Each kind gets a statement that runs far longer than the test waits. PostgreSQL can simply
    // sleep; MySQL and Firebird count a product of system tables, and the rest, both ODBC backends
    // included, count ten billion recursive rows.
    const QString slow =
        Kind() == dsPostgreSQL ? QStringLiteral("select pg_sleep(600)")
        : Kind() == dsMySql    ? QStringLiteral("select count(*) from information_schema.columns a, "
                                                   "information_schema.columns b, information_schema.columns c")
        : Firebird()
            ? QStringLiteral("select count(*) from rdb$fields a, rdb$fields b, rdb$fields c, "
                             "rdb$fields d")
            : QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c where x < "
                             "10000000000) select count(*) from c");
    // Started before Run, which blocks this function until the job ends; the cancel comes in while
    // the query is at work.
    QTimer::singleShot(300, [&] { Runner.Cancel(); });
    EXPECT_THROW(Runner.Run([&] {
        std::unique_ptr<TDbQuery> c = Session->Run(slow, true);
        // Some databases, SQLite among them, do the work while rows are fetched and not when the
        // statement is sent, so the rows have to be read for the stop to have something to hit.
        while (c && c->Next()) {
        }
    }),
                 EZelError);
    EXPECT_TRUE(Runner.Cancelled());
    // The session goes on.
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from %1").arg(Table)), QStringList{"25"});
}

// A stop asked before the statement went out (while the session was still connecting) is not
// lost: neither a command nor a query is sent, and the next job runs as usual.
TEST_P(SqlResultTest, AStopAskedBeforeTheStatementIsSentKeepsItFromTheServer)
{
    Recreate(QStringLiteral("id int not null primary key, n int"));
    // Set only after Recreate. The session asks this before it sends a statement, and it stays in
    // force for the final Rows call.
    Session->StopRequested = [this] { return Runner.Cancelled(); };
    for (const bool asQuery : {false, true}) {
        SCOPED_TRACE(asQuery ? "query" : "command");
        const QString sql = asQuery ? QStringLiteral("select id from %1").arg(Table)
                                    : QStringLiteral("insert into %1 (id, n) values (7, 0)").arg(Table);
        try {
            Runner.Run([&] {
                // Called inside the job, so the stop belongs to this job and is already in place
                // when Run is reached.
                Runner.Cancel();
                Session->Run(sql, asQuery);
            });
            ADD_FAILURE() << "the statement ran";
        } catch (const EZelError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Stopped before the statement reached the database"));
        }
    }
    // The count of 0 shows that the insert was not sent. That this job runs at all shows that
    // Cancelled is false again for a new one.
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from %1").arg(Table)), QStringList{"0"});
}

FERROLIN_SQL_BACKENDS(SqlResultTest);

// The kinds with a statement that opens as a query and returns no rows (Firebird has none).
class SqlQueryWithoutRowsTest : public SqlResultTest
{};

TEST_P(SqlQueryWithoutRowsTest, RunsAsACommand)
{
    Recreate(QStringLiteral("id int not null primary key"));
    Exec(QStringLiteral("insert into %1 (id) values (1)").arg(Table));
    // Both forms look like queries from their first word after the comment. MySQL puts the count
    // into a variable and returns no rows; the others delete behind a with clause.
    const QString sql =
        Kind() == dsMySql
            ? QStringLiteral("/* tidy */ select count(*) into @n from %1").arg(Table)
            : QStringLiteral(
                  "/* tidy */ with d as (select 1 as id) delete from %1 where id in (select id from d)")
                  .arg(Table);
    // Makes sure the statement is one that is taken for a query; otherwise the check below would
    // prove nothing.
    ASSERT_TRUE(OpensAsQuery(sql, Session->Syntax()));
    Runner.Run([&] { EXPECT_EQ(Session->Run(sql, true), nullptr); });
    // Shows that the statement took effect though it gave no cursor: @n holds the count 1, or the
    // table is empty. The variable lives in the session, so it has to be read over the same
    // connection.
    EXPECT_EQ(Rows(Kind() == dsMySql ? QStringLiteral("select @n")
                                     : QStringLiteral("select count(*) from %1").arg(Table)),
              QStringList{Kind() == dsMySql ? "1" : "0"});
}

INSTANTIATE_TEST_SUITE_P(Kinds, SqlQueryWithoutRowsTest,
                         testing::Values(TTestBackend::PostgreSQL, TTestBackend::MariaDB,
                                         TTestBackend::SQLite, TTestBackend::OdbcSQLite,
                                         TTestBackend::OdbcPostgreSQL),
                         BackendParamName);

} // namespace
} // namespace ferrolin::test

namespace ferrolin::test {
namespace {

// The typed value of a column's text: what reads as its class becomes that type, the rest stays
// the text it was.
TEST(SqlValueTest, ATextBecomesTheValueOfItsColumnsClassOrStaysText)
{
    using C = TDbValueClass;
    const QDateTime stamp(QDate(2024, 3, 5), QTime(6, 7, 8, 120), Qt::UTC);
    struct TCase
    {
        TDbValueClass Class;
        const char *Text;
        QVariant Expected;
    };
    // 9007199254740993 is one more than 2 to the 53rd, which a double cannot hold, so it has to
    // arrive as an integer. A zone offset is dropped and not applied: 06:07:08.120+01:00 stays
    // 06:07:08.120, the same stamp as the text without a zone. A date with a time of midnight
    // gives the date alone.
    const TCase cases[] = {
        {C::Integer, "-42", qlonglong(-42)},
        {C::LargeInt, "9007199254740993", qlonglong(9007199254740993LL)},
        {C::Integer, "abc", QStringLiteral("abc")},
        {C::Numeric, "12.50", 12.5},
        {C::Numeric, "-0.000123456789012345", -0.000123456789012345},
        // More digits than a double keeps stays text.
        {C::Numeric, "1234567890.1234567", QStringLiteral("1234567890.1234567")},
        {C::Float, "2.5e-3", 0.0025},
        {C::Float, "NaN", QStringLiteral("NaN")},
        {C::Boolean, "True", true},
        {C::Boolean, "0", false},
        {C::Boolean, "maybe", QStringLiteral("maybe")},
        {C::Date, "2024-03-05", QDate(2024, 3, 5)},
        {C::Date, "2024-03-05 00:00:00", QDate(2024, 3, 5)},
        {C::Date, "0000-00-00", QStringLiteral("0000-00-00")},
        {C::Time, "13:45:30.5", QTime(13, 45, 30, 500)},
        {C::Time, "13:45:30+02", QTime(13, 45, 30)},
        {C::DateTime, "2024-03-05 06:07:08.12", stamp},
        {C::DateTime, "2024-03-05T06:07:08.120+01:00", stamp},
        {C::DateTime, "2024-03-05", QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC)},
        {C::DateTime, "yesterday", QStringLiteral("yesterday")},
        {C::Text, "42", QStringLiteral("42")},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(SqlValue(c.Class, QString::fromLatin1(c.Text)), c.Expected) << c.Text;
}

} // namespace
} // namespace ferrolin::test
