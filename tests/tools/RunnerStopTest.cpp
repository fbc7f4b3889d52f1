// A stop (SIGTERM) of the unattended runner in the middle of a load into each native database target:
// the run ends as aborted, and the counters on its output and in its run log are the rows the table
// holds. Row 25,000 of 40,000 reads a named pipe in a calculation: the signal is sent while the
// runner waits on it, with the earlier batches sent, and the pipe's other end is closed then. A stop
// while the SQL before runs a long statement cancels it, natively and over ODBC drivers.

#include "support/TestBackends.h"

#include "support/TestFiles.h"
#include "support/TestPackage.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolin::test {
namespace {

class RunnerStopTest : public DbBackendTest
{
protected:
    void SetUp() override
    {
        DbBackendTest::SetUp();
        if (!Db)
            return;
        Dir = makeTempDir();
        Recreate(Table, QStringLiteral("id int not null primary key, name varchar(20), note varchar(20)"));
    }

    QString Upper(const QString &Name) const { return Kind() == TDbKind::Firebird ? Name.toUpper() : Name; }

    void WritePackage(const QString &Gate, const QString &SqlBefore = QString())
    {
        QFile data(Dir + QStringLiteral("/data.csv"));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        QByteArray text("id,name,gate\r\n");
        for (int row = 1; row <= Rows; ++row)
            text += QStringLiteral("%1,n%1,%2\r\n").arg(row).arg(row == GateRow ? Gate : QString()).toUtf8();
        data.write(text);
        data.close();

        static const char *const kinds[] = {"POSTGRESQL", "MYSQL", "SQLITE", "INTERBASE"};
        TTestBlock note(Upper(QStringLiteral("note")), QStringLiteral("Calculated"));
        note.Block.Expression = QStringLiteral("FileToString([gate])");
        TTestPackage package(
            {"id", "name", "gate"},
            {TTestBlock(Upper(QStringLiteral("id")), QStringLiteral("Mapped To"), QStringLiteral("id")),
             TTestBlock(Upper(QStringLiteral("name")), QStringLiteral("Mapped To"), QStringLiteral("name")),
             note},
            TTestPackage::DelimitedFileKeys(data.fileName()) << QStringLiteral("WriteRejected=True"),
            {"Server=" + Server.host, "Port=" + QString::number(Server.port),
             "Database=" + DbDatabaseText(Kind(), Server), "UserName=" + Server.user,
             "Password=" + Server.password, QStringLiteral("RejectedDelimiter=TAB")});
        package.TargetType = QString::fromLatin1(kinds[int(Kind())]);
        package.TargetTable =
            Kind() == TDbKind::PostgreSQL ? QStringLiteral("public.") + Table : Upper(Table);
        if (!SqlBefore.isEmpty())
            package.SqlBefore << SqlBefore;
        package.Write(Dir + QStringLiteral("/stop.qpk"));
    }

    // The runner on the package WritePackage wrote, its log and rejected records in Dir.
    void StartRunner(QProcess &Runner) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FERROLIN_COMMON_DOCUMENTS"), Dir);
        Runner.setProcessEnvironment(env);
        Runner.setWorkingDirectory(Dir);
        Runner.start(binaryDir() + QStringLiteral("/bin/ferrolin-run"), {QStringLiteral("stop.qpk")});
    }

    QString ReadFile(const QString &Name) const { return ReadText(Dir + QLatin1Char('/') + Name); }

    // The last value of the run log's counter line Label ("Inserted", "Rejected", "Read").
    QString Logged(const QString &Label) const
    {
        QString value;
        QRegularExpressionMatchIterator it =
            QRegularExpression(QStringLiteral("\\t%1: ([0-9,]+) Record").arg(Label))
                .globalMatch(ReadFile("Ferl.log"));
        while (it.hasNext())
            value = it.next().captured(1).remove(QLatin1Char(','));
        return value;
    }

    static constexpr int Rows = 40000;
    static constexpr int GateRow = 25000;
    QString Table = TestTable("stop");
    QString Dir;
};

TEST_P(RunnerStopTest, ASignalMidLoadLeavesTheCountersEqualToTheTable)
{
    const QString gate = Dir + QStringLiteral("/gate");
    ASSERT_EQ(mkfifo(gate.toLocal8Bit().constData(), 0600), 0);
    WritePackage(gate);

    QProcess runner;
    StartRunner(runner);
    ASSERT_TRUE(runner.waitForStarted());
    // The pipe opens for writing once the runner reads it: it waits in the gate row then.
    QDeadlineTimer deadline(120000);
    int fd = -1;
    while (fd < 0 && !deadline.hasExpired() && runner.state() == QProcess::Running) {
        fd = ::open(gate.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            QThread::msleep(10);
    }
    ASSERT_GE(fd, 0) << ReadFile("Ferl.log").toStdString();
    ASSERT_EQ(::kill(pid_t(runner.processId()), SIGTERM), 0);
    ::close(fd);
    ASSERT_TRUE(runner.waitForFinished(120000));
    const QString output = QString::fromUtf8(runner.readAllStandardOutput() + runner.readAllStandardError());
    const QString log = ReadFile("Ferl.log");
    EXPECT_EQ(runner.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(runner.exitCode(), 2) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("the run failed: Execution Aborted"))) << output.toStdString();

    const QRegularExpressionMatch counters =
        QRegularExpression(
            QStringLiteral("Read: (\\d+)  Inserted: (\\d+)  Updated: 0  Deleted: 0  Rejected: (\\d+)"))
            .match(output);
    ASSERT_TRUE(counters.hasMatch()) << output.toStdString();
    const QString inserted = counters.captured(2);
    EXPECT_EQ(Column(QStringLiteral("select count(*) from %1").arg(Table)), QStringList{inserted})
        << log.toStdString();
    EXPECT_GE(counters.captured(1).toInt(), GateRow);
    EXPECT_LT(counters.captured(1).toInt(), Rows);
    EXPECT_EQ(Logged(QStringLiteral("Read")), counters.captured(1));
    EXPECT_EQ(Logged(QStringLiteral("Inserted")), inserted) << log.toStdString();
    EXPECT_EQ(Logged(QStringLiteral("Rejected")), counters.captured(3));
    EXPECT_EQ(log.count(QStringLiteral("\tExecution Aborted\r\n")), 1) << log.toStdString();
}

// A signal while the SQL before runs a statement that would take ten minutes: the statement is
// cancelled on the server and the run ends as an abort does, without a row written.
TEST_P(RunnerStopTest, ASignalStopsALongStatementOfTheSqlBefore)
{
    const QString statement =
        Kind() == TDbKind::PostgreSQL ? QStringLiteral("select pg_sleep(600)")
        : Kind() == TDbKind::MySql    ? QStringLiteral("select sleep(600)")
        : Kind() == TDbKind::SQLite
            ? QStringLiteral(
                  "with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c")
            : QStringLiteral("execute block as declare i bigint = 0; begin while (i >= 0) do i = i + 1; end");
    WritePackage(QString(), statement);
    QProcess runner;
    StartRunner(runner);
    ASSERT_TRUE(runner.waitForStarted());
    // The statement is on its way by then; a signal that comes earlier stops the run as well.
    QThread::msleep(2500);
    ASSERT_EQ(runner.state(), QProcess::Running) << ReadFile("Ferl.log").toStdString();
    ASSERT_EQ(::kill(pid_t(runner.processId()), SIGTERM), 0);
    // Far less than the statement would take: it was stopped, not waited for.
    ASSERT_TRUE(runner.waitForFinished(60000)) << ReadFile("Ferl.log").toStdString();
    const QString output = QString::fromUtf8(runner.readAllStandardOutput() + runner.readAllStandardError());
    const QString log = ReadFile("Ferl.log");
    EXPECT_EQ(runner.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(runner.exitCode(), 2) << output.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("\tExecution Aborted\r\n")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("\tImport is finished\r\n"))) << log.toStdString();
    EXPECT_EQ(Column(QStringLiteral("select count(*) from %1").arg(Table)), QStringList{QStringLiteral("0")});
}

FERROLIN_NATIVE_BACKENDS(RunnerStopTest);

// The same stop of a long statement of the SQL before, on an ODBC target through a real driver: the
// driver is asked to cancel it (SQLCancel).
class RunnerOdbcStopTest : public testing::TestWithParam<TTestBackend>
{};

TEST_P(RunnerOdbcStopTest, ASignalCancelsALongStatementOfTheSqlBefore)
{
    FERROLIN_REQUIRE_BACKEND(backend, GetParam());
    const QString table = TestTable("odbcstop");
    backend.exec(
        {QStringLiteral("drop table if exists ") + table,
         QStringLiteral("create table %1 (id int not null primary key, name varchar(20))").arg(table)});
    const QString dir = makeTempDir();
    QFile data(dir + QStringLiteral("/data.csv"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write("id,name\r\n1,a\r\n2,b\r\n");
    data.close();
    TTestPackage package(
        {"id", "name"},
        {TTestBlock(QStringLiteral("id"), QStringLiteral("Mapped To"), QStringLiteral("id")),
         TTestBlock(QStringLiteral("name"), QStringLiteral("Mapped To"), QStringLiteral("name"))},
        TTestPackage::DelimitedFileKeys(data.fileName()),
        {"Server=" + backend.Dsn, "UserName=" + backend.UserName, "Password=" + backend.Password});
    package.TargetType = QStringLiteral("ODBC");
    package.TargetTable = table;
    package.SqlBefore << (backend.Kind == TDbKind::PostgreSQL
                              ? QStringLiteral("select pg_sleep(600)")
                              : QStringLiteral(
                                    "with recursive c(x) as (select 1 union all select x + 1 from c) "
                                    "select count(*) from c"));
    package.Write(dir + QStringLiteral("/stop.qpk"));
    QProcess runner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FERROLIN_COMMON_DOCUMENTS"), dir);
    runner.setProcessEnvironment(env);
    runner.setWorkingDirectory(dir);
    runner.start(binaryDir() + QStringLiteral("/bin/ferrolin-run"), {QStringLiteral("stop.qpk")});
    ASSERT_TRUE(runner.waitForStarted());
    QThread::msleep(2500);
    const auto log = [&dir] { return ReadText(dir + QStringLiteral("/Ferl.log")); };
    ASSERT_EQ(runner.state(), QProcess::Running) << log().toStdString();
    ASSERT_EQ(::kill(pid_t(runner.processId()), SIGTERM), 0);
    ASSERT_TRUE(runner.waitForFinished(60000)) << log().toStdString();
    const QString output = QString::fromUtf8(runner.readAllStandardOutput() + runner.readAllStandardError());
    EXPECT_EQ(runner.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(runner.exitCode(), 2) << output.toStdString();
    EXPECT_EQ(log().count(QStringLiteral("\tExecution Aborted\r\n")), 1) << log().toStdString();
    EXPECT_TRUE(log().contains(QLatin1String("\tImport is finished\r\n"))) << log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Drivers, RunnerOdbcStopTest,
                         testing::Values(TTestBackend::OdbcSQLite, TTestBackend::OdbcPostgreSQL),
                         BackendParamName);

} // namespace
} // namespace ferrolin::test
