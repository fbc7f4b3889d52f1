// The workbench's data access on Oracle, against the fake client library: a row added to a result
// keyed by the row address gets the address the database gave and can be changed again at once, and
// a running statement is stopped by Cancel.
#include "platform/oracle/FakeOciClient.h"

#include "foundation/ZelException.h"
#include "query/SqlNames.h"
#include "query/SqlResultHelpers.h"

#include "support/QStringPrinter.h"
#include "support/QtTestApplication.h"

#include <QTimer>

namespace ferrolin::test {
namespace {

// Runs the session, the job runner and the result model against a fake Oracle client that holds
// one table with one row and logs what it is sent. Show reads a statement into the model, Set
// changes a cell and Post writes the row back. Runner carries the session's work, and its Cancel
// reaches the session through OnCancel. Members are destroyed from last to first, so the model
// goes before the runner and session it uses, and the fake goes last.
class SqlOracleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        Fake.table("SCOTT.T(ID NUMBER(9) NOT NULL, NAME VARCHAR2(10))");
        Fake.addRow("SCOTT.T", QStringLiteral("1|one"));
        Connection.ConnectionType = dsOracle;
        Connection.Logon.Server = QStringLiteral("ORCL");
        Connection.Logon.UserName = QStringLiteral("scott");
        Connection.Logon.Password = QStringLiteral("tiger");
        Session = std::make_unique<TSqlConnection>(Connection);
        Runner.OnCancel = [this] { Session->Cancel(); };
        Model = std::make_unique<TSqlResultModel>(Runner);
    }

    void Show(const QString &Sql) { ShowResult(Runner, *Session, *Model, Sql); }
    bool Set(int Row, int Column, const QVariant &Value)
    {
        return Model->setData(Model->index(Row, Column), Value);
    }
    void Post(int Row) { PostRow(*Model, Row); }

    FakeOciClient Fake;
    TReaderConnection Connection;
    std::unique_ptr<TSqlConnection> Session;
    TSqlJobRunner Runner;
    std::unique_ptr<TSqlResultModel> Model;
};

TEST_F(SqlOracleTest, ARowAddedGetsItsRowAddressAndCanBeChangedAgain)
{
    // The Oracle preview selects rowid first, so column 0 is the row address, 1 is ID and 2 is
    // NAME.
    Show(TablePreviewSql(Connection, QStringLiteral("T"), 1000, false));
    ASSERT_FALSE(Model->ReadOnly()) << Model->Target().Reason.toStdString();
    const int row = Model->AddRow();
    ASSERT_TRUE(Set(row, 1, QStringLiteral("2")));
    ASSERT_TRUE(Set(row, 2, QStringLiteral("two")));
    Post(row);
    // The address comes back through :P3 in the insert itself; without it the new row would have
    // no key for the next change.
    EXPECT_FALSE(
        Fake.log(QStringLiteral(
                     "prepare insert into T (\"ID\", \"NAME\") values (:P1, :P2) returning ROWID into :P3"))
            .isEmpty())
        << Fake.log().join(QLatin1Char('\n')).toStdString();
    // A ROWID written as text has 18 characters.
    EXPECT_EQ(Model->Text(row, 0).size(), 18) << Model->Text(row, 0).toStdString();
    EXPECT_EQ(Model->Text(row, 2), QStringLiteral("two"));
    ASSERT_TRUE(Model->flags(Model->index(row, 2)) & Qt::ItemIsEditable);
    // This post must change the row just inserted, so the table ends with two rows and not three.
    ASSERT_TRUE(Set(row, 2, QStringLiteral("deux")));
    Post(row);
    EXPECT_EQ(Fake.rows("SCOTT.T"), (QStringList{"1|one", "2|deux"}));
}

TEST_F(SqlOracleTest, CancelStopsARunningStatement)
{
    Fake.hangStatement("SLOW_PROC");
    // The timer is set before Run and fires on this thread, so it can only go off if Run keeps
    // handling events while the statement hangs.
    QTimer::singleShot(300, [&] { Runner.Cancel(); });
    try {
        Runner.Run([&] { Session->Run(QStringLiteral("begin SLOW_PROC(); end;"), false); });
        ADD_FAILURE() << "the statement was not stopped";
    } catch (const EZelError &e) {
        // ORA-01013 is Oracle's error for an operation cancelled at the user's request.
        EXPECT_NE(e.message().indexOf(QLatin1String("ORA-01013")), -1) << e.message().toStdString();
    }
    EXPECT_TRUE(Runner.Cancelled());
    EXPECT_EQ(Fake.breaks(), 1);
    // The session has to serve the next statement after the break.
    Show(QStringLiteral("select ID from T"));
    EXPECT_EQ(Model->rowCount(), 1);
}

} // namespace
} // namespace ferrolin::test
