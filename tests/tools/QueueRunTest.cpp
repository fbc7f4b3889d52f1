// Runs of the unattended runner from a queue of the test broker (RabbitMQ, tests/servers) into a
// keyed SQLite table, through the native writer and through the "SQLite3" ODBC driver (one
// transaction per load), under the faults a queue's messages must outlive: a row the table refuses,
// a commit the database refuses, a stop (SIGTERM) or a kill (SIGKILL) of the runner while it reads,
// and the broker gone while it reads (its connection cut by a relay in front of it, as a stop of
// the broker cuts it). No message is ever lost or doubled: each is in the table, kept in the
// rejected-records file or back in the queue, and the next run takes each one left exactly once;
// every run's counters are what it left in the table.

#include "platform/msmq/MessageQueue.h"
#include "support/TcpRelay.h"
#include "support/TestBroker.h"
#include "support/TestEnv.h"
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

#include <gtest/gtest.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

enum class TTarget
{
    Native,
    Odbc
};

// What a run of the runner came to.
struct TRunResult
{
    int Exit = -1;
    QString Output;
    int Read = -1;
    int Inserted = -1;
    int Updated = -1;
    int Rejected = -1;
    int Written() const { return Inserted + Updated; }
};

class QueueRun : public testing::TestWithParam<TTarget>
{
protected:
    void SetUp() override
    {
        FERROLIN_REQUIRE_SERVER(server, brokerServer());
        Server = server;
        Broker.emplace(*Server);
        Dir = makeTempDir();
        Address = Broker->NewQueue(
            QString::fromLatin1(testing::UnitTest::GetInstance()->current_test_info()->name())
                .replace(QLatin1Char('/'), QLatin1Char('-')));
        Empty = Dir + QStringLiteral("/empty");
        QFile(Empty).open(QIODevice::WriteOnly);
        Gate = Dir + QStringLiteral("/gate");
        Sql("CREATE TABLE known (id TEXT PRIMARY KEY);"
            "CREATE TABLE msgs (id TEXT PRIMARY KEY CHECK (id <> 'refused') REFERENCES known (id) "
            "DEFERRABLE INITIALLY DEFERRED, body TEXT, note TEXT);");
    }

    // Messages labelled Ids, every one of them known to the table; the one numbered GateRow holds
    // the runner at its row until the test opens the gate.
    void Fill(const QStringList &Ids, int GateRow = 0)
    {
        QStringList known;
        for (qsizetype n = 1; n <= Ids.size(); ++n) {
            const QString path = n == GateRow ? Gate : Empty;
            Broker->Put(Address, {.Body = path.toUtf8(), .Type = Ids[n - 1].toUtf8()});
            known << QStringLiteral("('%1')").arg(Ids[n - 1]);
        }
        Sql(QStringLiteral("INSERT INTO known VALUES %1;").arg(known.join(QLatin1Char(','))));
        All = Ids;
        All.sort();
        if (GateRow > 0) {
            ASSERT_EQ(mkfifo(Gate.toLocal8Bit().constData(), 0600), 0);
        }
    }
    // Messages m0001 to mCount.
    void Fill(int Count, int GateRow = 0)
    {
        QStringList ids;
        for (int n = 1; n <= Count; ++n)
            ids << QStringLiteral("m%1").arg(n, 4, 10, QLatin1Char('0'));
        Fill(ids, GateRow);
    }

    // An add or update by the key id; Port: the broker's, or a relay's in front of it.
    void WritePackage(int Port = 0, const QString &SqlBefore = QString())
    {
        TTestBlock id(QStringLiteral("id"), QStringLiteral("Mapped To"), QStringLiteral("[Label]"));
        id.Block.Key = true;
        TTestBlock note(QStringLiteral("note"), QStringLiteral("Calculated"));
        note.Block.Expression = QStringLiteral("FileToString([Body])");
        QString address = Address;
        if (Port > 0)
            address.replace(QStringLiteral(":%1/").arg(Server->port), QStringLiteral(":%1/").arg(Port));
        const QString database = Dir + QStringLiteral("/target.db");
        TTestPackage package(
            {"[Label]", "[Body]", "[Priority]", "[Sent Time]", "[Arrive Time]"},
            {id, TTestBlock(QStringLiteral("body"), QStringLiteral("Mapped To"), QStringLiteral("[Body]")),
             note},
            {"QueueName=" + address, "Password=" + Server->password, "ReadAllTables=True",
             "WriteRejected=True"},
            GetParam() == TTarget::Native
                ? QStringList{"Database=" + database}
                : QStringList{"Server=DRIVER=SQLite3;Database=" + database + ";FKSupport=1"});
        package.TargetKeys << QStringLiteral("RejectedDelimiter=TAB");
        package.SourceType = QStringLiteral("MSMQ");
        package.TargetType =
            GetParam() == TTarget::Native ? QStringLiteral("SQLITE") : QStringLiteral("ODBC");
        package.TargetTable = QStringLiteral("msgs");
        package.Transformation = QStringLiteral("ADDUPDATE");
        if (!SqlBefore.isEmpty())
            package.SqlBefore << SqlBefore;
        package.Write(Dir + QStringLiteral("/queue.qpk"));
    }

    void Start(QProcess &Runner) const
    {
        QFile::remove(Dir + QStringLiteral("/Rejected Records.tab"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FERROLIN_COMMON_DOCUMENTS"), Dir);
        Runner.setProcessEnvironment(env);
        Runner.setWorkingDirectory(Dir);
        Runner.start(binaryDir() + QStringLiteral("/bin/ferrolin-run"), {QStringLiteral("queue.qpk")});
        ASSERT_TRUE(Runner.waitForStarted());
    }

    TRunResult Finish(QProcess &Runner) const
    {
        EXPECT_TRUE(Runner.waitForFinished(120000));
        TRunResult result;
        result.Output = QString::fromUtf8(Runner.readAllStandardOutput() + Runner.readAllStandardError());
        result.Exit = Runner.exitStatus() == QProcess::NormalExit ? Runner.exitCode() : -1;
        const QRegularExpressionMatch counters =
            QRegularExpression(
                QStringLiteral(
                    "Read: (\\d+)  Inserted: (\\d+)  Updated: (\\d+)  Deleted: 0  Rejected: (\\d+)"))
                .match(result.Output);
        if (counters.hasMatch()) {
            result.Read = counters.captured(1).toInt();
            result.Inserted = counters.captured(2).toInt();
            result.Updated = counters.captured(3).toInt();
            result.Rejected = counters.captured(4).toInt();
        }
        return result;
    }

    TRunResult Run() const
    {
        QProcess runner;
        Start(runner);
        return Finish(runner);
    }

    // Holds the runner at the gate's row, sends it Signal, and lets it go on.
    TRunResult RunAndSignal(int Signal, const std::function<void()> &AtTheGate = {}) const
    {
        QProcess runner;
        Start(runner);
        // The pipe opens for writing once the runner reads it: it waits in the gate's row then.
        QDeadlineTimer deadline(120000);
        int fd = -1;
        while (fd < 0 && !deadline.hasExpired() && runner.state() == QProcess::Running) {
            fd = ::open(Gate.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                QThread::msleep(5);
        }
        EXPECT_GE(fd, 0) << Log().toStdString();
        if (AtTheGate)
            AtTheGate();
        if (Signal != 0) {
            EXPECT_EQ(::kill(pid_t(runner.processId()), Signal), 0);
        }
        ::close(fd);
        return Finish(runner);
    }

    QStringList Sql(const QString &Text) const
    {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {Dir + QStringLiteral("/target.db")});
        p.write(Text.toUtf8());
        p.closeWriteChannel();
        p.waitForFinished(60000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QStringList Table() const { return Sql(QStringLiteral("SELECT id FROM msgs ORDER BY id;")); }

    // The labels in the rejected-records file of the last run.
    QStringList Kept() const
    {
        QStringList labels;
        for (const QString &line : ReadText(Dir + QStringLiteral("/Rejected Records.tab"))
                                       .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            labels << line.section(QLatin1Char('\t'), 0, 0);
        return labels;
    }

    // The labels of the messages waiting in the queue, once Expected of them are back; taken and
    // given back.
    QStringList Left(qsizetype Expected)
    {
        EXPECT_EQ(Broker->Waiting(Address, int(Expected)), Expected);
        std::unique_ptr<TMessageQueue> queue = OpenMessageQueue(Address, QString(), Server->password);
        QStringList labels;
        while (std::optional<TQueueMessage> m = queue->Take(100))
            labels << m->Label;
        queue->Close();
        labels.sort();
        return labels;
    }

    QString Log() const { return ReadText(Dir + QStringLiteral("/Ferl.log")); }

    // Every message is once in the table, in Kept or in Left (Kept and Left may share a message:
    // the file keeps what a failed commit refused, and the queue gives it again).
    void ExpectEachOnce(const QStringList &InTable, const QStringList &Kept, const QStringList &Left) const
    {
        QStringList all = InTable + Left;
        for (const QString &id : Kept)
            if (!Left.contains(id))
                all << id;
        all.sort();
        EXPECT_EQ(all, All) << Log().toStdString();
    }

    // The next run takes every message left, each once, and ends with the whole queue in the table.
    void ExpectTheNextRunTakesTheRest(const QStringList &Left, const QStringList &Refused = {})
    {
        const qsizetype before = Table().size();
        // The gate's message passes now.
        if (QFile::remove(Gate))
            QFile(Gate).open(QIODevice::WriteOnly);
        const TRunResult next = Run();
        EXPECT_EQ(next.Exit, 0) << next.Output.toStdString() << Log().toStdString();
        EXPECT_EQ(next.Read, Left.size());
        EXPECT_EQ(next.Rejected, 0);
        QStringList expected = All;
        for (const QString &id : Refused)
            expected.removeOne(id);
        EXPECT_EQ(Table(), expected);
        EXPECT_EQ(Broker->Waiting(Address, 0), 0);
        // Rows a failed run kept come again as updates.
        EXPECT_EQ(next.Inserted, expected.size() - before);
        EXPECT_EQ(next.Written(), Left.size());
    }

    std::optional<ServerInfo> Server;
    std::optional<TTestBroker> Broker;
    QString Address;
    QString Dir;
    QString Empty;
    QString Gate;
    QStringList All;
};

// The table refuses the second row: it is kept in the rejected-records file and leaves the queue;
// the others leave it once their load committed. The ODBC load rolls back at the failed insert, so
// its messages wait for the next run.
TEST_P(QueueRun, ARowTheTableRefusesIsKeptAndTheOthersWaitForTheCommit)
{
    Fill({"m0001", "refused", "m0003"});
    WritePackage();
    const TRunResult run = Run();
    const bool rolledBack = GetParam() == TTarget::Odbc;
    EXPECT_EQ(run.Exit, rolledBack ? 2 : 0) << run.Output.toStdString();
    EXPECT_EQ(run.Rejected, 1);
    EXPECT_EQ(Kept(), QStringList{"refused"});
    const QStringList table = Table();
    EXPECT_EQ(table, rolledBack ? QStringList() : QStringList({"m0001", "m0003"}));
    EXPECT_EQ(run.Written(), table.size());
    const QStringList left = Left(rolledBack ? 2 : 0);
    ExpectEachOnce(table, Kept(), left);
    ExpectTheNextRunTakesTheRest(left, {"refused"});
}

// The database refuses the commit (a deferred key that only the commit checks): every message goes
// back, also those the native writer's commit refused into the rejected-records file.
TEST_P(QueueRun, ACommitTheDatabaseRefusesGivesEveryMessageBack)
{
    Fill(3);
    Sql("DELETE FROM known WHERE id = 'm0002';");
    WritePackage(0, GetParam() == TTarget::Native ? QStringLiteral("PRAGMA foreign_keys = ON") : QString());
    const TRunResult run = Run();
    EXPECT_EQ(run.Exit, 2) << run.Output.toStdString();
    EXPECT_TRUE(Log().contains(QLatin1String("FOREIGN KEY constraint failed"))) << Log().toStdString();
    EXPECT_EQ(Table(), QStringList());
    EXPECT_EQ(run.Written(), 0) << run.Output.toStdString();
    const QStringList left = Left(3);
    EXPECT_EQ(left, All) << run.Output.toStdString();
    ExpectEachOnce({}, Kept(), left);
    Sql("INSERT INTO known VALUES ('m0002');");
    ExpectTheNextRunTakesTheRest(left);
}

// A stop lets the run end as an abort does (the native writer keeps what it wrote, the ODBC load
// rolls back); a kill ends it at once. Either way the messages not committed are back.
TEST_P(QueueRun, AStopOrAKillWhileReadingLosesNoMessage)
{
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGKILL");
        Sql("DELETE FROM msgs; DELETE FROM known;");
        QFile::remove(Gate);
        Fill(1000, 500);
        WritePackage();
        const TRunResult run = RunAndSignal(signal);
        const QStringList table = Table();
        QStringList kept;
        if (signal == SIGTERM) {
            EXPECT_EQ(run.Exit, 2) << run.Output.toStdString();
            EXPECT_EQ(run.Written(), table.size()) << run.Output.toStdString();
            // The row at the gate is written, or rejected when the signal broke its read.
            kept = Kept();
            EXPECT_EQ(table.size() + kept.size(), GetParam() == TTarget::Native ? 500 : kept.size());
        } else {
            EXPECT_EQ(run.Exit, -1);
            EXPECT_EQ(table.size(), 0);
        }
        const QStringList left = Left(1000 - table.size() - kept.size());
        ExpectEachOnce(table, kept, left);
        ExpectTheNextRunTakesTheRest(left, kept);
    }
}

// The broker goes while the runner waits in a row: the run fails at its next message, and every
// message goes back, also those whose rows the native writer kept (the broker could not be told);
// the next run takes them again, as updates of the rows they made.
TEST_P(QueueRun, TheBrokerLostWhileReadingLosesNoMessage)
{
    Fill(1000, 500);
    TTcpRelay relay(Server->port);
    ASSERT_GT(relay.Port(), 0);
    WritePackage(relay.Port());
    const TRunResult run = RunAndSignal(0, [&] { relay.Cut(); });
    EXPECT_EQ(run.Exit, 2) << run.Output.toStdString();
    EXPECT_TRUE(run.Output.contains(QLatin1String("cannot be read"))) << run.Output.toStdString();
    const QStringList table = Table();
    EXPECT_EQ(run.Written(), table.size()) << run.Output.toStdString();
    EXPECT_EQ(table.size(), GetParam() == TTarget::Native ? 500 : 0);
    if (!table.isEmpty()) {
        EXPECT_TRUE(
            Log().contains(QStringLiteral("500 message(s) whose rows are final went back to the queue")))
            << Log().toStdString();
    }
    const QStringList left = Left(1000);
    EXPECT_EQ(left, All);
    relay.Restore();
    ExpectTheNextRunTakesTheRest(left);
}

INSTANTIATE_TEST_SUITE_P(Targets, QueueRun, testing::Values(TTarget::Native, TTarget::Odbc),
                         [](const testing::TestParamInfo<TTarget> &Info) {
                             return Info.param == TTarget::Native ? "Native" : "Odbc";
                         });

} // namespace
