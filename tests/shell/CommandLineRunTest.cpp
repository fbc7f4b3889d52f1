// The program run from the command line with a package: it runs the package as the editor's Run
// command does, writes nothing that needs a click, and ends with the exit codes of ferrolin-run.

#include "support/SamplePackage.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

struct TRun
{
    int ExitCode = -1;
    QString Output;
    QString Errors;
};

class CommandLineRun : public ::testing::Test
{
protected:
    void SetUp() override { Dir = test::CopySamplePackage(); }

    TRun Ferrolin(const QStringList &Arguments)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FERROLIN_COMMON_DOCUMENTS", Dir);
        env.insert("XDG_CONFIG_HOME", Dir + "/config");
        env.insert("XDG_CACHE_HOME", Dir + "/cache");
        env.insert("XDG_RUNTIME_DIR", Dir);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(Dir);
        p.start(test::binaryDir() + "/bin/ferrolin", Arguments);
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    QString RunLog()
    {
        QFile log(Dir + "/Ferl.log");
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    QString Dir;
};

TEST_F(CommandLineRun, TheSamplePackageRunsAndTheProgramEnds)
{
    const TRun run = Ferrolin({"customers.qpk", "RUNHIDDEN"});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    EXPECT_TRUE(run.Output.contains("Read: 5  Inserted: 4  Updated: 0  Deleted: 0  Rejected: 1"))
        << run.Output.toStdString();
    EXPECT_TRUE(RunLog().endsWith("\tImport is finished\r\n"));
    // "open" in lower case is no request to open: the package runs.
    EXPECT_EQ(Ferrolin({"customers.qpk", "open"}).ExitCode, 0);
    EXPECT_TRUE(Ferrolin({"customers.qpk"}).Output.contains("Inserted: 0  Updated: 4"));
}

TEST_F(CommandLineRun, EachFailureHasItsExitCodeAndItsMessage)
{
    const TRun missing = Ferrolin({"missing.qpk", "OPEN"});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_TRUE(missing.Errors.contains("package missing.qpk not loaded")) << missing.Errors.toStdString();

    // A mapping the check refuses: the message goes to the error output and the run log, not a box.
    QFile package(Dir + "/customers.qpk");
    ASSERT_TRUE(package.open(QIODevice::ReadOnly));
    QByteArray text = package.readAll();
    package.close();
    QFile broken(Dir + "/broken.qpk");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(text).replace("MappedTo=name", "MappedTo=surname"));
    broken.close();
    const TRun refused = Ferrolin({"broken.qpk"});
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_TRUE(refused.Errors.contains("Source field: surname not found")) << refused.Errors.toStdString();
    EXPECT_TRUE(RunLog().contains("Error\t")) << RunLog().toStdString();
    EXPECT_TRUE(RunLog().contains("Source field: surname not found"));

    // The target table is gone: the target cannot be read and nothing runs.
    test::Sqlite(Dir + "/sample.db", "drop table customers");
    const TRun failed = Ferrolin({"customers.qpk"});
    EXPECT_EQ(failed.ExitCode, 2) << failed.Errors.toStdString();
    EXPECT_TRUE(failed.Errors.contains("Failed to get list of fields")) << failed.Errors.toStdString();
}

} // namespace
