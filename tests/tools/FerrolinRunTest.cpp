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
        for (const char *name : {"customers.qpk", "customers.csv"})
            ASSERT_TRUE(QFile::copy(test::sourceDir() + "/examples/" + name, Dir + "/" + name));
    }

    TRun Run(const QString &Program, const QStringList &Args, const QString &Input = QString())
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FERROLIN_COMMON_DOCUMENTS", Dir);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(Dir);
        p.start(Program, Args);
        p.write(Input.toUtf8());
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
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
    QFile schema(test::sourceDir() + "/examples/customers.sql");
    ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
    Sql(QString::fromUtf8(schema.readAll()));

    TRun first = Runner("customers.qpk");
    EXPECT_EQ(first.ExitCode, 0) << first.Output.toStdString();
    EXPECT_TRUE(first.Output.contains("Read: 5  Inserted: 4  Updated: 0  Deleted: 0  Rejected: 1"))
        << first.Output.toStdString();
    EXPECT_EQ(
        Sql("SELECT id, name, city, joined, status FROM customers ORDER BY id;"),
        QStringList({"1|Ada Lovelace|London|2015-12-10|gold", "2|Alan Turing|Unknown|2012-06-23|standard",
                     "3|Grace Hopper|New York|2006-12-09|silver",
                     "5|Edsger Dijkstra|Rotterdam|2002-05-11|standard"}));
    QFile rejected(Dir + "/Rejected Records.tab");
    ASSERT_TRUE(rejected.open(QIODevice::ReadOnly));
    EXPECT_EQ(rejected.readAll(), "4\tHopper, Jr.\tArlington\tnot a date\tbronze\r\n");

    // The key makes a second run update what the first inserted.
    TRun second = Runner("customers.qpk");
    EXPECT_EQ(second.ExitCode, 0);
    EXPECT_TRUE(second.Output.contains("Inserted: 0  Updated: 4")) << second.Output.toStdString();
    QFile log(Dir + "/Ferl.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter(QRegularExpression("\tStarting...$")).size(), 2);
    EXPECT_TRUE(lines.last().endsWith("\tImport is finished"));
}

TEST_F(FerrolinRunTest, APackageThatCannotBeLoadedExitsOne)
{
    const TRun r = Runner("missing.qpk");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_FALSE(QFile::exists(Dir + "/Ferl.log"));
}

// A file that is no package, or a damaged one, is refused before anything runs: exit 1, the message
// names the file and what is wrong, and no run log is started.
TEST_F(FerrolinRunTest, ADamagedPackageIsNotLoaded)
{
    QFile sample(Dir + "/customers.qpk");
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray Bom("\xEF\xBB\xBF");
    const QString text = QString::fromUtf8(sample.readAll().mid(Bom.size()));
    const auto edited = [&](const QString &Line, const QString &By) {
        QString copy = text;
        EXPECT_TRUE(copy.contains(Line + "\r\n")) << Line.toStdString();
        return Bom + copy.replace(Line + "\r\n", By + "\r\n").toUtf8();
    };
    QByteArray random;
    for (quint32 state = 7; random.size() < 4096;)
        random.append(char((state = state * 1103515245u + 12345u) >> 24));
    QStringEncoder utf16(QStringConverter::Utf16LE);

    const struct
    {
        const char *What;
        QByteArray Bytes;
        QString Message;
    } cases[] = {
        {"empty", QByteArray(), "The package text is empty"},
        {"random bytes", random, "holds a NUL character"},
        {"UTF-16 without byte-order mark", utf16.encode(text), "Package line 1 holds a NUL character"},
        {"source field without =", edited(":name=[5,24]", ":name"),
         "Package line 76: \":name\" is not a valid source field line"},
        {"cut inside a field block", text.left(text.indexOf("IfNull=Set To Default")).toUtf8(),
         "the package ends inside this field block"},
        {"unknown target kind", edited("DataTargetType=ODBC", "DataTargetType=MERGE"),
         "\"DATATARGETTYPE=MERGE\": MERGE is not a known target type"},
        {"unknown transformation", edited("TransformationType=ADDUPDATE", "TransformationType=MERGE"),
         "\"TRANSFORMATIONTYPE=MERGE\": MERGE is not a known transformation type"},
        {"no target", edited("DataTargetType=ODBC", "DataTargetType=UNKNOWN"),
         "the package names no data target (DataTargetType=UNKNOWN)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QFile file(Dir + "/damaged.qpk");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.Bytes);
        file.close();
        const TRun r = Runner("damaged.qpk");
        EXPECT_EQ(r.ExitCode, 1) << r.Output.toStdString();
        EXPECT_TRUE(r.Output.startsWith("ferrolin-run: package damaged.qpk not loaded: "))
            << r.Output.toStdString();
        EXPECT_TRUE(r.Output.contains(c.Message)) << r.Output.toStdString();
        EXPECT_FALSE(QFile::exists(Dir + "/Ferl.log"));
    }
}

TEST_F(FerrolinRunTest, ARunThatFailsInsideTheEngineExitsTwo)
{
    // No target table: the writer cannot list its fields.
    const TRun r = Runner("customers.qpk");
    EXPECT_EQ(r.ExitCode, 2) << r.Output.toStdString();
    EXPECT_TRUE(r.Output.contains("the run failed: Cannot get list of fields for table customers"))
        << r.Output.toStdString();
}

} // namespace
