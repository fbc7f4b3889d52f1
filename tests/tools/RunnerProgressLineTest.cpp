// The unattended runner's live progress line: on a terminal (a pseudo-terminal here) the error
// output shows the run's figures as one line rewritten at each progress report and cleared at the
// end; through a pipe it shows none, and the closing lines are those of every run.

#include "support/TestEnv.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

using namespace ferrolin;

namespace {

class RunnerProgressLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Dir = test::makeTempDir();
        ASSERT_TRUE(QFile::copy(test::sourceDir() + "/examples/customers.qpk", Dir + "/customers.qpk"));
        // Enough rows for several progress reports; into a table the runner's first statement
        // finds.
        QFile csv(Dir + "/customers.csv");
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write("id,name,city,joined,status\r\n");
        for (int i = 1; i <= 2500; ++i)
            csv.write(QByteArray::number(i) + ",Name,City,10/12/2015,gold\r\n");
        csv.close();
        QFile schema(test::sourceDir() + "/examples/customers.sql");
        ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
        QProcess sqlite;
        sqlite.setWorkingDirectory(Dir);
        sqlite.start("sqlite3", {"sample.db"});
        sqlite.write(schema.readAll());
        sqlite.closeWriteChannel();
        ASSERT_TRUE(sqlite.waitForFinished(30000));
    }

    // Runs the sample package with the error output on a terminal or a pipe; Err gets what the
    // error output showed, Out the standard output.
    int Run(bool Terminal, QByteArray &Out, QByteArray &Err)
    {
        int master = -1;
        int slave = -1;
        if (Terminal) {
            master = posix_openpt(O_RDWR | O_NOCTTY);
            EXPECT_GE(master, 0);
            EXPECT_EQ(grantpt(master), 0);
            EXPECT_EQ(unlockpt(master), 0);
            slave = open(ptsname(master), O_RDWR | O_NOCTTY);
            EXPECT_GE(slave, 0);
            fcntl(master, F_SETFL, O_NONBLOCK);
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FERROLIN_COMMON_DOCUMENTS", Dir);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(Dir);
        if (Terminal)
            p.setChildProcessModifier([slave] { dup2(slave, STDERR_FILENO); });
        p.start(test::binaryDir() + "/bin/ferrolin-run", {"customers.qpk"});
        EXPECT_TRUE(p.waitForStarted());
        if (Terminal)
            close(slave);
        const QDeadlineTimer deadline(120000);
        const auto drain = [&] {
            char buffer[4096];
            for (ssize_t n; master >= 0 && (n = read(master, buffer, sizeof buffer)) > 0;)
                Err.append(buffer, n);
        };
        while (!p.waitForFinished(20) && !deadline.hasExpired())
            drain();
        pollfd ready{master, POLLIN, 0};
        while (master >= 0 && poll(&ready, 1, 200) > 0 && (ready.revents & POLLIN)) {
            const qsizetype before = Err.size();
            drain();
            if (Err.size() == before)
                break;
        }
        if (master >= 0)
            close(master);
        Out = p.readAllStandardOutput();
        if (!Terminal)
            Err = p.readAllStandardError();
        return p.exitCode();
    }

    QString Dir;
};

TEST_F(RunnerProgressLine, ATerminalShowsTheFiguresAsOneLiveLineAPipeNone)
{
    QByteArray out, err;
    ASSERT_EQ(Run(true, out, err), 0) << out.constData() << err.constData();
    // Each report starts the line anew and clears what a longer one left; the end clears it.
    const QList<QByteArray> reports = err.split('\r');
    int shown = 0;
    for (const QByteArray &report : reports)
        if (report.startsWith("Read: ")) {
            ++shown;
            EXPECT_TRUE(report.endsWith("\x1b[K")) << report.constData();
            for (const char *figure :
                 {"  Inserted: ", "  Updated: ", "  Rejected: ", "  Rec/Sec: ", "  Time: ", "  Time Left: "})
                EXPECT_TRUE(report.contains(figure)) << figure << " in " << report.constData();
        }
    EXPECT_GE(shown, 2) << err.constData();
    EXPECT_TRUE(err.endsWith("\r\x1b[K")) << err.constData();
    EXPECT_FALSE(err.contains('\n')) << "the live line never scrolls: " << err.constData();
    EXPECT_TRUE(out.startsWith("Read: 2500  Inserted: 2500  Updated: 0")) << out.constData();

    // Through a pipe, as in a log or under CI: the closing lines only.
    QByteArray pipedOut, pipedErr;
    ASSERT_EQ(Run(false, pipedOut, pipedErr), 0);
    EXPECT_TRUE(pipedErr.isEmpty()) << pipedErr.constData();
    EXPECT_TRUE(pipedOut.startsWith("Read: 2500  Inserted: 0  Updated: 2500")) << pipedOut.constData();
    EXPECT_FALSE(pipedOut.contains('\r'));
}

} // namespace
