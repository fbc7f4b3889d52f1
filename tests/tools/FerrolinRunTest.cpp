// The unattended runner as a user starts it: the sample package of examples/ into SQLite, a package
// that cannot be loaded, a run that fails inside the engine and a run stopped by a signal, each with
// its exit code.

#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ferrolin;

namespace {

// What a finished child process left behind: Output holds its standard output followed by its
// standard error, not interleaved as they were written.
struct TRun
{
    int ExitCode = -1;
    QString Output;
};

// Every test works in a temporary directory holding copies of the sample package and its data
// file. A test changes the package with EditPackage, creates the target table if the case needs
// one, starts the runner through Runner and then checks exit code, output, Ferl.log and, through
// Sql, the rows in sample.db. The database does not exist until CreateSampleTable, Sql or a run
// creates it, and some checks depend on that.
class FerrolinRunTest : public ::testing::Test
{
protected:
    // Tests with several cases call this again for each case to get a fresh directory. QFile::copy
    // does not overwrite, so that works only while makeTempDir returns a new directory every time.
    void SetUp() override
    {
        Dir = test::makeTempDir();
        for (const char *name : {"customers.qpk", "customers.csv"})
            ASSERT_TRUE(QFile::copy(test::sourceDir() + "/examples/" + name, Dir + "/" + name));
    }

    // Runs the program to its end and copies the results out before the local process object goes
    // away. A test that must act while the runner is still working, as the signal test does, needs
    // a QProcess of its own.
    TRun Run(const QString &Program, const QStringList &Args, const QString &Input = QString())
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FERROLIN_COMMON_DOCUMENTS", Dir);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(Dir);
        p.start(Program, Args);
        p.write(Input.toUtf8());
        // Gives sqlite3 the end of its script; it would otherwise keep waiting for more input.
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
    }

    TRun Runner(const QString &Package) { return Run(test::binaryDir() + "/bin/ferrolin-run", {Package}); }

    // One list entry per non-empty output line, with the columns of a row joined by "|", the
    // default of sqlite3. Error text of sqlite3 would appear as entries too, so comparing with an
    // exact list also catches a failed query.
    QStringList Sql(const QString &Text)
    {
        return Run("sqlite3", {"sample.db"}, Text).Output.split('\n', Qt::SkipEmptyParts);
    }

    // Leaves an empty customers table. This also creates sample.db, so a test that checks whether
    // the runner created that file must not call it first.
    void CreateSampleTable()
    {
        QFile schema(test::sourceDir() + "/examples/customers.sql");
        ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
        Sql(QString::fromUtf8(schema.readAll()));
    }

    QString ReadFile(const QString &Name) const { return test::ReadText(Dir + "/" + Name); }

    // The sample package with its text changed.
    void EditPackage(const QString &Line, const QString &By)
    {
        QFile file(Dir + "/customers.qpk");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        // An open QFile cannot be opened again, so it is closed between reading and writing.
        file.close();
        // Guards against an edit that finds nothing, which would leave the case testing the
        // unchanged sample.
        ASSERT_TRUE(text.contains(Line)) << Line.toStdString();
        // Replaces every occurrence, also in the middle of a line, so Line has to be specific
        // enough. "XMLTransformation=" with its equals sign, for instance, does not touch
        // "XMLTransformationType=".
        text.replace(Line, By);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    QString Dir;
};

TEST_F(FerrolinRunTest, TheSamplePackageLoadsItsRowsAndRejectsOne)
{
    CreateSampleTable();

    TRun first = Runner("customers.qpk");
    EXPECT_EQ(first.ExitCode, 0) << first.Output.toStdString();
    // The counters add up: 5 read are 4 inserted and 1 rejected. The rejected record is number 4,
    // which is why the ids below go from 3 to 5.
    EXPECT_TRUE(first.Output.contains("Read: 5  Inserted: 4  Updated: 0  Deleted: 0  Rejected: 1"))
        << first.Output.toStdString();
    EXPECT_EQ(
        Sql("SELECT id, name, city, joined, status FROM customers ORDER BY id;"),
        QStringList({"1|Ada Lovelace|London|2015-12-10|gold", "2|Alan Turing|Unknown|2012-06-23|standard",
                     "3|Grace Hopper|New York|2006-12-09|silver",
                     "5|Edsger Dijkstra|Rotterdam|2002-05-11|standard"}));
    QFile rejected(Dir + "/Rejected Records.tab");
    ASSERT_TRUE(rejected.open(QIODevice::ReadOnly));
    // The rejected record keeps its source values, "not a date" included, separated by tabs; the
    // comma in the name therefore needs no quotes.
    EXPECT_EQ(rejected.readAll(), "4\tHopper, Jr.\tArlington\tnot a date\tbronze\r\n");

    // The key makes a second run update what the first inserted.
    TRun second = Runner("customers.qpk");
    EXPECT_EQ(second.ExitCode, 0);
    EXPECT_TRUE(second.Output.contains("Inserted: 0  Updated: 4")) << second.Output.toStdString();
    QFile log(Dir + "/Ferl.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split("\r\n", Qt::SkipEmptyParts);
    // Two start lines mean that the second run appended to the log of the first instead of
    // replacing it.
    EXPECT_EQ(lines.filter(QRegularExpression("\tStarting...$")).size(), 2);
    EXPECT_TRUE(lines.last().endsWith("\tImport is finished"));
}

TEST_F(FerrolinRunTest, APackageThatCannotBeLoadedExitsOne)
{
    const TRun r = Runner("missing.qpk");
    EXPECT_EQ(r.ExitCode, 1);
    // No log shows that the runner gave up before a run began, which sets exit code 1 apart from
    // 2.
    EXPECT_FALSE(QFile::exists(Dir + "/Ferl.log"));
}

// A file that is no package, or a damaged one, is refused before anything runs: exit 1, the message
// names the file and what is wrong, and no run log is started.
TEST_F(FerrolinRunTest, ADamagedPackageIsNotLoaded)
{
    QFile sample(Dir + "/customers.qpk");
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray bom("\xEF\xBB\xBF");
    // Drops the three bytes of the byte-order mark so that each case decides on its own: edited()
    // puts them back, while the UTF-16 and cut cases go without.
    const QString text = QString::fromUtf8(sample.readAll().mid(bom.size()));
    // Changes a copy, so the cases stay independent. Line has to reach up to a line ending, and
    // the check reports a sample that no longer contains it.
    const auto edited = [&](const QString &Line, const QString &By) {
        QString copy = text;
        EXPECT_TRUE(copy.contains(Line + "\r\n")) << Line.toStdString();
        return bom + copy.replace(Line + "\r\n", By + "\r\n").toUtf8();
    };
    QByteArray random;
    // A generator with a fixed seed, so every run of the test sees the same 4096 bytes. The
    // unsigned state wraps at 32 bits and its top byte is used: 7 * 1103515245 + 12345 wraps to
    // 3429651764, whose top byte is 204. The append itself moves the loop forward.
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
        // Flushes the bytes to disk before the runner, another process, opens the file.
        file.close();
        const TRun r = Runner("damaged.qpk");
        EXPECT_EQ(r.ExitCode, 1) << r.Output.toStdString();
        // The message has to be the very first output, with nothing printed ahead of it.
        EXPECT_TRUE(r.Output.startsWith("ferrolin-run: package damaged.qpk not loaded: "))
            << r.Output.toStdString();
        EXPECT_TRUE(r.Output.contains(c.Message)) << r.Output.toStdString();
        // The cases share one directory, so a log started by any of them would also fail those
        // after it.
        EXPECT_FALSE(QFile::exists(Dir + "/Ferl.log"));
    }
}

// A package listing a field that a source with fixed column names does not have is refused as one
// mapping a target field to a source field it does not list: a run that failed, exit 2. The fixed names
// are matched before the target is reached (the log does not connect to it, its database is not
// created), also when the source would give no rows.
TEST_F(FerrolinRunTest, RunsThatFailInsideTheEngineExitTwo)
{
    // This path and the Dir used in the table below belong to the directory of the first SetUp.
    // The loop moves Dir to new directories, but these cases keep reading the first one, which
    // holds the sample files and this empty folder.
    const QString empty = Dir + "/empty";
    ASSERT_TRUE(QDir().mkpath(empty));
    const struct
    {
        const char *What;
        // Whether the customers table, and with it sample.db, exists before the run.
        bool Table;
        QList<std::pair<QString, QString>> Edits;
        QString Message;
        // Whether the run gets as far as connecting to the target; false for the sources whose
        // fixed column names do not match.
        bool TargetReached = true;
    } cases[] = {
        {"no target table: the writer cannot list its fields",
         false,
         {},
         "the run failed: Cannot get list of fields for table customers"},
        {"an HL7 listener without its response file",
         true,
         {{"DataSourceType=TEXT", "DataSourceType=HL7"},
          {"ADMask=", "ADMask=\r\nResponseFile=missing.hl7"},
          {":id=[1,4]\r\n:name=[5,24]\r\n:city=[25,40]\r\n:joined=[41,50]\r\n:status=[51,58]\r\n",
           ":[Data]=[1,4]\r\n"},
          {"MappedTo=id\r\n", "MappedTo=[Data]\r\n"},
          {"MappedTo=name\r\n", "MappedTo=[Data]\r\n"},
          {"MappedTo=city\r\n", "MappedTo=[Data]\r\n"},
          {"MappedTo=joined\r\n", "MappedTo=[Data]\r\n"},
          {"MappedTo=status\r\n", "MappedTo=[Data]\r\n"}},
         "the run failed: File not found: missing.hl7"},
        {"a mapping to a source field the package does not have",
         true,
         {{"MappedTo=city\r\n", "MappedTo=town\r\n"}},
         "the run failed: The target field city is mapped to the source field town, which the package does "
         "not have"},
        {"a source with fixed columns that has none of the package's",
         true,
         {{"DataSourceType=TEXT", "DataSourceType=FILESYSTEM"}, {"Directory=", "Directory=" + Dir}},
         "the run failed: The source field id of the package is not a column of this source (its columns: "
         "[Directory], [File Name],",
         false},
        {"the same from a directory without files",
         false,
         {{"DataSourceType=TEXT", "DataSourceType=FILESYSTEM"}, {"Directory=", "Directory=" + empty}},
         "the run failed: The source field id of the package is not a column of this source (its columns: "
         "[Directory], [File Name],",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        SetUp();
        if (c.Table)
            CreateSampleTable();
        // Applied in order, each to the package the previous edit left, so an edit must not remove
        // text that a later one looks for.
        for (const auto &[line, by] : c.Edits)
            EditPackage(line, by);
        const TRun r = Runner("customers.qpk");
        EXPECT_EQ(r.ExitCode, 2) << r.Output.toStdString();
        EXPECT_TRUE(r.Output.contains(c.Message)) << r.Output.toStdString();
        EXPECT_TRUE(r.Output.contains("Inserted: 0")) << r.Output.toStdString();
        // Checks both directions: the line must be there when the target is reached and must be
        // missing when it is not.
        EXPECT_EQ(ReadFile("Ferl.log").contains("Connecting to the target"), c.TargetReached);
        // With the table created beforehand the file exists anyway and says nothing. Without it,
        // its existence shows whether the runner opened the database: expected in the first case,
        // not in the last.
        if (!c.Table) {
            EXPECT_EQ(QFile::exists(Dir + "/sample.db"), c.TargetReached);
        }
    }
}

// A source file past a cap of its reader fails the run: exit 2, nothing written, and the run log
// names the file and the cap.
TEST_F(FerrolinRunTest, ASourcePastItsReadersCapFailsTheRun)
{
    // A valid record placed ahead of the oversized number, so the count of 0 at the end also shows
    // that rows before the fault do not stay in the table.
    const QByteArray row = "{\"id\": 1, \"name\": \"Ada\", \"city\": \"London\", \"joined\": \"10/12/2015\", "
                           "\"status\": \"gold\"}";
    QByteArray attributes;
    // Counts from 0 to 1000, which makes 1001 attributes, one more than the cap. The leading space
    // separates each from the one before.
    for (int i = 0; i < 1001; ++i)
        attributes += " a" + QByteArray::number(i) + "='1'";
    const struct
    {
        const char *What;
        QList<std::pair<QString, QString>> Edits;
        QString File;
        QByteArray Content;
        // Length to extend the file to after Content is written, or 0 to leave it as written. The
        // XML case uses 67108865 bytes, one more than 64 MiB.
        qint64 Size;
        QString Logged;
    } cases[] = {
        {"a JSON number of 2000 digits",
         {{"DataSourceType=TEXT", "DataSourceType=JSON"}},
         "big.json",
         "[" + row + ", {\"id\": " + QByteArray(2000, '9') + "}]",
         0,
         "cannot be read: a number or literal is longer than 1024 characters"},
        {"an XML element with 1001 attributes",
         {{"DataSourceType=TEXT", "DataSourceType=XML"},
          {"XMLTableTag=", "XMLTableTag=rows"},
          {"XMLRecordTag=", "XMLRecordTag=row"}},
         "wide.xml",
         "<rows><row" + attributes + "><id>1</id></row></rows>",
         0,
         "cannot be read: an element has more than 1000 attributes (line 1)"},
        // A stylesheet reads the document's tree; without one, the document streams past.
        {"an XML file past 64 MiB that a stylesheet transforms",
         {{"DataSourceType=TEXT", "DataSourceType=XML"},
          {"XMLTableTag=", "XMLTableTag=rows"},
          {"XMLRecordTag=", "XMLRecordTag=row"},
          {"XMLTransformationType=0", "XMLTransformationType=1"},
          {"XMLTransformation=", "XMLTransformation=<xsl:stylesheet version=\"1.0\" "
                                 "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template "
                                 "match=\"/\"><xsl:copy-of select=\".\"/></xsl:template></xsl:stylesheet>"}},
         "big.xml",
         "<rows><row><id>1</id></row>",
         64 * 1024 * 1024 + 1,
         "cannot be read: it is larger than 64 MiB"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        SetUp();
        CreateSampleTable();
        EditPackage("SourceFile=customers.csv", "SourceFile=" + c.File);
        for (const auto &[line, by] : c.Edits)
            EditPackage(line, by);
        QFile data(Dir + "/" + c.File);
        ASSERT_TRUE(data.open(QIODevice::WriteOnly | QIODevice::Truncate));
        data.write(c.Content);
        if (c.Size > 0) {
            // Extends the file without having to build 64 MiB of content in memory. What follows
            // Content is not XML, but the expected error is about the size alone.
            ASSERT_TRUE(data.resize(c.Size));
        }
        data.close();
        const TRun r = Runner("customers.qpk");
        EXPECT_EQ(r.ExitCode, 2) << r.Output.toStdString();
        EXPECT_TRUE(r.Output.contains("Inserted: 0")) << r.Output.toStdString();
        const QString log = ReadFile("Ferl.log");
        // Ties the message to the file of this case, for example "./wide.xml" followed by the text
        // on 1000 attributes.
        EXPECT_TRUE(log.contains("\"./" + c.File + "\" " + c.Logged)) << log.toStdString();
        EXPECT_EQ(Sql("SELECT count(*) FROM customers;"), QStringList({"0"}));
    }
}

// A run that is rolled back says on its counters line that nothing it wrote stayed.
TEST_F(FerrolinRunTest, ARolledBackRunExitsTwoAndCountsNothingAsWritten)
{
    CreateSampleTable();
    // Makes an SQL statement of the package fail on a table that does not exist. The 4 rows
    // expected as rolled back are those the unchanged sample inserts, so it fails after they were
    // written; the rejected record still counts as 1.
    EditPackage("UPDATE customers SET name = trim(name)", "UPDATE no_such_table SET name = 1");
    const TRun r = Runner("customers.qpk");
    EXPECT_EQ(r.ExitCode, 2) << r.Output.toStdString();
    EXPECT_TRUE(r.Output.contains("Inserted: 0  Updated: 0  Deleted: 0  Rejected: 1  Filtered: 0  Errors: 0  "
                                  "Rolled back: 4"))
        << r.Output.toStdString();
    EXPECT_EQ(Sql("SELECT count(*) FROM customers;"), QStringList({"0"}));
}

// SIGTERM and SIGINT stop a run between two rows: "Execution Aborted", the load rolled back, the
// rows rejected so far on disk, the log closed, exit 2. The third row's calculation reads a named
// pipe, which holds the run until the signal has been sent.
TEST_F(FerrolinRunTest, ASignalStopsTheRunAndRollsItBack)
{
    // The city is now computed by reading the file that the city column names, which lets the data
    // file decide which row blocks. The edit stands outside the loop because its text would not be
    // found a second time.
    EditPackage("Field=city\r\nMapping=Mapped To\r\nMappedTo=city\r\nCalculated=\r\n",
                "Field=city\r\nMapping=Calculated\r\nMappedTo=city\r\nCalculated=FileToString([city])\r\n");
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        // Both signals use the same directory, so traces of the first pass have to go: an old
        // reject file would end the wait below too early, and mkfifo fails if the pipe already
        // exists.
        for (const char *name : {"sample.db", "Ferl.log", "Rejected Records.tab", "gate"})
            QFile::remove(Dir + "/" + name);
        CreateSampleTable();
        const QString gate = Dir + "/gate";
        ASSERT_EQ(mkfifo(gate.toLocal8Bit().constData(), 0600), 0);
        QFile data(Dir + "/customers.csv");
        ASSERT_TRUE(data.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Row 1 loads, row 2 is the one rejected, and row 3 names the pipe as its city. Row 4 is
        // there so that the run still has work left when the signal arrives.
        data.write(("id,name,city,joined,status\r\n1,Ada,,10/12/2015,gold\r\n2,,,10/12/2015,x\r\n"
                    "3,Grace," +
                    gate + ",09/12/2006,silver\r\n4,Edsger,,11/05/2002,\r\n")
                       .toUtf8());
        data.close();

        // Run() returns only after the child has ended; here the process id is needed while it is
        // running, so the same setup is repeated.
        QProcess runner;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FERROLIN_COMMON_DOCUMENTS", Dir);
        runner.setProcessEnvironment(env);
        runner.setWorkingDirectory(Dir);
        runner.start(test::binaryDir() + "/bin/ferrolin-run", {"customers.qpk"});
        ASSERT_TRUE(runner.waitForStarted());
        // The second row is rejected, and on disk, before the third is read.
        QDeadlineTimer deadline(60000);
        // Ends on the rejected row, on timeout or when the runner quits; the assertion after the
        // loop tells the first from the other two and shows the log.
        while (!ReadFile("Rejected Records.tab").startsWith("2\t") && !deadline.hasExpired() &&
               runner.state() == QProcess::Running)
            QThread::msleep(10);
        ASSERT_TRUE(ReadFile("Rejected Records.tab").startsWith("2\t")) << ReadFile("Ferl.log").toStdString();
        // Sent while the pipe has no writer, so the runner cannot have got past the third row,
        // whether or not it has reached it yet.
        ASSERT_EQ(::kill(pid_t(runner.processId()), signal), 0);
        // Opening the pipe's other end lets the third row's calculation finish.
        int fd = -1;
        // A non-blocking open for writing fails until the runner has the pipe open for reading, so
        // it is retried. A blocking open would hang the test if the runner had already ended.
        while (fd < 0 && !deadline.hasExpired() && runner.state() == QProcess::Running) {
            fd = ::open(gate.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                QThread::msleep(10);
        }
        // Nothing was written, so closing gives the reader an end of file at once and the
        // calculation sees empty content.
        if (fd >= 0)
            ::close(fd);
        ASSERT_TRUE(runner.waitForFinished(60000));
        const QString output =
            QString::fromUtf8(runner.readAllStandardOutput() + runner.readAllStandardError());
        // The runner has to end by itself after the signal; being killed by it would count as a
        // crash exit.
        EXPECT_EQ(runner.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(runner.exitCode(), 2) << output.toStdString();
        EXPECT_TRUE(output.contains("the run failed: Execution Aborted")) << output.toStdString();
        EXPECT_TRUE(output.contains("Inserted: 0")) << output.toStdString();
        EXPECT_EQ(Sql("SELECT count(*) FROM customers;"), QStringList({"0"}));
        // The rollback covers the database only: row 1 is gone from the table, while the rejected
        // row stays in its file.
        EXPECT_TRUE(ReadFile("Rejected Records.tab").startsWith("2\t"));
        const QStringList log = ReadFile("Ferl.log").split("\r\n", Qt::SkipEmptyParts);
        // The abort is logged exactly once, and the closing line still follows it as the last
        // entry.
        EXPECT_EQ(log.filter(QRegularExpression("\tExecution Aborted$")).size(), 1);
        EXPECT_TRUE(log.last().endsWith("\tImport is finished")) << log.last().toStdString();
        EXPECT_TRUE(log.filter(QRegularExpression("^Error\t.*\tRecord/Line:4 ")).isEmpty());
    }
}

} // namespace
