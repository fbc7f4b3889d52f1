// The unattended runner as a user starts it: the sample package of examples/ into SQLite, a package
// that cannot be loaded, and a run that fails inside the engine, each with its exit code.

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

struct TRun
{
    int ExitCode = -1;
    QString Output;
};

class FerrolinRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Dir = test::makeTempDir();
        for (const char *Name : {"customers.qpk", "customers.csv"})
            ASSERT_TRUE(QFile::copy(test::sourceDir() + "/examples/" + Name, Dir + "/" + Name));
    }

    TRun Run(const QString &Program, const QStringList &Args, const QString &Input = QString())
    {
        QProcess P;
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert("FERROLIN_COMMON_DOCUMENTS", Dir);
        P.setProcessEnvironment(Env);
        P.setWorkingDirectory(Dir);
        P.start(Program, Args);
        P.write(Input.toUtf8());
        P.closeWriteChannel();
        EXPECT_TRUE(P.waitForFinished(120000));
        return {P.exitCode(), QString::fromUtf8(P.readAllStandardOutput() + P.readAllStandardError())};
    }

    TRun Runner(const QString &Package) { return Run(test::binaryDir() + "/bin/ferrolin-run", {Package}); }

    QStringList Sql(const QString &Text)
    {
        return Run("sqlite3", {"sample.db"}, Text).Output.split('\n', Qt::SkipEmptyParts);
    }

    QString Dir;
};

TEST_F(FerrolinRunTest, TheSamplePackageLoadsItsRowsAndRejectsOne)
{
    QFile Schema(test::sourceDir() + "/examples/customers.sql");
    ASSERT_TRUE(Schema.open(QIODevice::ReadOnly));
    Sql(QString::fromUtf8(Schema.readAll()));

    TRun First = Runner("customers.qpk");
    EXPECT_EQ(First.ExitCode, 0) << First.Output.toStdString();
    EXPECT_TRUE(First.Output.contains("Read: 5  Inserted: 4  Updated: 0  Deleted: 0  Rejected: 1"))
        << First.Output.toStdString();
    EXPECT_EQ(
        Sql("SELECT id, name, city, joined, status FROM customers ORDER BY id;"),
        QStringList({"1|Ada Lovelace|London|2015-12-10|gold", "2|Alan Turing|Unknown|2012-06-23|standard",
                     "3|Grace Hopper|New York|2006-12-09|silver",
                     "5|Edsger Dijkstra|Rotterdam|2002-05-11|standard"}));
    QFile Rejected(Dir + "/Rejected Records.tab");
    ASSERT_TRUE(Rejected.open(QIODevice::ReadOnly));
    EXPECT_EQ(Rejected.readAll(), "4\tHopper, Jr.\tArlington\tnot a date\tbronze\r\n");

    // The key makes a second run update what the first inserted.
    TRun Second = Runner("customers.qpk");
    EXPECT_EQ(Second.ExitCode, 0);
    EXPECT_TRUE(Second.Output.contains("Inserted: 0  Updated: 4")) << Second.Output.toStdString();
    QFile Log(Dir + "/Ferl.log");
    ASSERT_TRUE(Log.open(QIODevice::ReadOnly));
    const QStringList Lines = QString::fromUtf8(Log.readAll()).split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(Lines.filter(QRegularExpression("\tStarting...$")).size(), 2);
    EXPECT_TRUE(Lines.last().endsWith("\tImport is finished"));
}

TEST_F(FerrolinRunTest, APackageThatCannotBeLoadedExitsOne)
{
    const TRun R = Runner("missing.qpk");
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_FALSE(QFile::exists(Dir + "/Ferl.log"));
}

// A file that is no package, or a damaged one, is refused before anything runs: exit 1, the message
// names the file and what is wrong, and no run log is started.
TEST_F(FerrolinRunTest, ADamagedPackageIsNotLoaded)
{
    QFile Sample(Dir + "/customers.qpk");
    ASSERT_TRUE(Sample.open(QIODevice::ReadOnly));
    const QByteArray Bom("\xEF\xBB\xBF");
    const QString Text = QString::fromUtf8(Sample.readAll().mid(Bom.size()));
    const auto Edited = [&](const QString &Line, const QString &By) {
        QString Copy = Text;
        EXPECT_TRUE(Copy.contains(Line + "\r\n")) << Line.toStdString();
        return Bom + Copy.replace(Line + "\r\n", By + "\r\n").toUtf8();
    };
    QByteArray Random;
    for (quint32 State = 7; Random.size() < 4096;)
        Random.append(char((State = State * 1103515245u + 12345u) >> 24));
    QStringEncoder Utf16(QStringConverter::Utf16LE);

    const struct
    {
        const char *What;
        QByteArray Bytes;
        QString Message;
    } Cases[] = {
        {"empty", QByteArray(), "The package text is empty"},
        {"random bytes", Random, "holds a NUL character"},
        {"UTF-16 without byte-order mark", Utf16.encode(Text), "Package line 1 holds a NUL character"},
        {"source field without =", Edited(":name=[5,24]", ":name"),
         "Package line 76: \":name\" is not a valid source field line"},
        {"cut inside a field block", Text.left(Text.indexOf("IfNull=Set To Default")).toUtf8(),
         "the package ends inside this field block"},
        {"unknown target kind", Edited("DataTargetType=ODBC", "DataTargetType=MERGE"),
         "\"DATATARGETTYPE=MERGE\": MERGE is not a known target type"},
        {"unknown transformation", Edited("TransformationType=ADDUPDATE", "TransformationType=MERGE"),
         "\"TRANSFORMATIONTYPE=MERGE\": MERGE is not a known transformation type"},
        {"no target", Edited("DataTargetType=ODBC", "DataTargetType=UNKNOWN"),
         "the package names no data target (DataTargetType=UNKNOWN)"},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.What);
        QFile File(Dir + "/damaged.qpk");
        ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        File.write(C.Bytes);
        File.close();
        const TRun R = Runner("damaged.qpk");
        EXPECT_EQ(R.ExitCode, 1) << R.Output.toStdString();
        EXPECT_TRUE(R.Output.startsWith("ferrolin-run: package damaged.qpk not loaded: "))
            << R.Output.toStdString();
        EXPECT_TRUE(R.Output.contains(C.Message)) << R.Output.toStdString();
        EXPECT_FALSE(QFile::exists(Dir + "/Ferl.log"));
    }
}

TEST_F(FerrolinRunTest, ARunThatFailsInsideTheEngineExitsTwo)
{
    // No target table: the writer cannot list its fields.
    const TRun R = Runner("customers.qpk");
    EXPECT_EQ(R.ExitCode, 2) << R.Output.toStdString();
    EXPECT_TRUE(R.Output.contains("the run failed: Cannot get list of fields for table customers"))
        << R.Output.toStdString();
}

} // namespace
