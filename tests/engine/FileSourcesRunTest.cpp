// Whole runs of the import engine from the file formats with codecs of their own (a QVX file, a QVD
// file, a Clarion table) into SQLite through the "SQLite3" ODBC driver, as the unattended runner
// starts them.

#include "support/FormatFixtures.h"
#include "support/TestEnv.h"
#include "support/TestPackage.h"

#include "connectors/ClDb2.h"
#include "connectors/QVDLib.h"
#include "connectors/QvxLib.h"
#include "engine/ZELImporter.h"
#include "engine/ZelPackageText.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Each test writes a small source file in its own format, lets Run import it into table t through
// ODBC, and reads the rows back with Sql, which starts the sqlite3 client on the same database
// file. GoogleTest builds a new fixture for each test, so the folder, the database and the
// Inserted count start afresh.
class FileSourcesRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        InitDateSettings(TFormatSettings::fixedEnglish(), 2026);
        // The table must exist before the engine writes to it. day is a text column, so the
        // comparison sees the date text exactly as it was stored.
        Sql("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(40), day VARCHAR(30));");
    }

    // Runs the text in a separate sqlite3 process and returns one string per output row, columns
    // joined by "|". NULL and an empty string both print as nothing, so "2||..." fits either.
    QStringList Sql(const QString &Text) const
    {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {Database});
        p.write(Text.toUtf8());
        // sqlite3 reads statements until its input ends; without this it would wait for more and
        // the call would run into the timeout.
        p.closeWriteChannel();
        p.waitForFinished(60000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Runs a package of the source kind Kind whose columns are Columns into t (id, name, day);
    // Directory stands in for the editor, which hands the reader its folder.
    bool Run(const char *Kind, const QStringList &Columns, const QString &SourceFile,
             const QString &Table = QString(), const QString &Directory = QString())
    {
        TTestPackage package(Columns, {},
                             {"SourceFile=" + SourceFile, "SourceIsTable=True", "SourceTables=" + Table,
                              "WriteRejected=True"},
                             {"Server=DRIVER=SQLite3;Database=" + Database});
        package.SourceType = QString::fromLatin1(Kind);
        package.TargetType = QStringLiteral("ODBC");
        package.TargetTable = QStringLiteral("t");
        const char *targets[] = {"id", "name", "day"};
        // Columns are paired with id, name and day by position, so callers must pass at least
        // three, in that order.
        for (int i = 0; i < 3; ++i)
            package.Blocks.emplace_back(QString::fromLatin1(targets[i]), "Mapped To", Columns[i]);
        tZELImporter engine;
        engine.ParseConnection = true;
        engine.DecodeScript(package.Lines());
        engine.WriteLog = true;
        engine.SetLogFile(Dir + QStringLiteral("/run.log"));
        engine.RejectedFile = Dir + QStringLiteral("/rejected.tab");
        // reader is a local copy: the changed Directory reaches the engine only when
        // SetRConnection hands it back, which has to happen before ImportData.
        TReaderConnection reader = engine.RConnection();
        reader.Directory = Directory;
        engine.SetRConnection(reader);
        engine.SetWConnection(engine.WConnection());
        QString error;
        const bool ok = engine.ImportData(error);
        // Puts the engine's message into the test report; the returned value then lets the
        // caller's ASSERT_TRUE stop before it compares rows.
        EXPECT_TRUE(ok) << error.toStdString();
        Inserted = engine.Inserted();
        return ok;
    }

    // Dir must stay declared above Database, since members are initialised in declaration order
    // and Database is built from it.
    QString Dir = makeTempDir();
    QString Database = Dir + QStringLiteral("/target.db");
    qint64 Inserted = 0;
};

// Shared by the QVX and QVD tests. A day without a time comes back as midnight with milliseconds,
// so 2016-03-31 becomes "2016-03-31 00:00:00.000"; a missing name or day leaves its column empty.
const QStringList Expected = {"1|Ada L\u00F6velace|2016-03-31 00:00:00.000", "2||2016-04-01 12:30:00.000",
                              "3|\u5F20\u4E09|"};

} // namespace

TEST_F(FileSourcesRunTest, QvxFileIntoSqlite)
{
    const QString file = Dir + QStringLiteral("/people.qvx");
    TQVXFile out;
    out.FileName = file;
    DescribeFields(out, {"Id", "Name", "Day"}, {zftFloat, zftString, zftDate});
    out.WriteHeader();
    // Typed values, with an empty QVariant for a missing one; row 2 carries a time of day, to show
    // that 12:30 survives the import.
    const std::vector<QVariantList> rows = {{1, QStringLiteral("Ada L\u00F6velace"), QDate(2016, 3, 31)},
                                            {2, QVariant(), QDateTime(QDate(2016, 4, 1), QTime(12, 30))},
                                            {3, QStringLiteral("\u5F20\u4E09"), QVariant()}};
    for (const QVariantList &row : rows) {
        for (int i = 0; i < 3; ++i)
            out.AssignFieldValue(i, row[i]);
        out.WriteRecord();
    }
    // The file has to be finished before Run reads it.
    out.FinishWriting();
    ASSERT_TRUE(Run("QVX", {"[Id]", "[Name]", "[Day]"}, file));
    EXPECT_EQ(Inserted, 3);
    EXPECT_EQ(Sql("SELECT id, name, day FROM t ORDER BY id;"), Expected);
}

TEST_F(FileSourcesRunTest, QvdFileIntoSqlite)
{
    const QString file = Dir + QStringLiteral("/people.qvd");
    TQvdFile out;
    out.SetFileName(file);
    DescribeFields(out, {"Id", "Name", "Day"}, {zftFloat, zftString, zftDate});
    out.StartWriting();
    // The same three rows as text: here an empty string stands for the missing name and day.
    const QStringList rows[] = {{"1", QStringLiteral("Ada L\u00F6velace"), "2016-03-31"},
                                {"2", "", "2016-04-01 12:30:00.000"},
                                {"3", QStringLiteral("\u5F20\u4E09"), ""}};
    for (const QStringList &row : rows) {
        for (int i = 0; i < 3; ++i)
            out.AssignFieldValueString(i, row[i]);
        out.WriteRecord();
    }
    out.FinishWriting();
    ASSERT_TRUE(Run("QVD", {"[Id]", "[Name]", "[Day]"}, file));
    EXPECT_EQ(Inserted, 3);
    EXPECT_EQ(Sql("SELECT id, name, day FROM t ORDER BY id;"), Expected);
}

TEST_F(FileSourcesRunTest, ClarionTableIntoSqlite)
{
    ClarionTableSpec spec;
    spec.Pictures = {QStringLiteral("@D10")};
    // Offsets and sizes follow each other without gaps: 4 bytes at 0, 20 at 4 and 4 at 24 make a
    // 28-byte record, which the Records below must match. The package asks for the names without
    // their "PEO:" prefix.
    spec.Fields = {
        {cftLong, "PEO:ID", 0, 4}, {cftString, "PEO:NAME", 4, 20}, {cftLong, "PEO:DAY", 24, 4, 0, 0, 1}};
    // One byte per character, so the name fits the fixed 20-byte field as a single-byte string.
    const QByteArray ada = QStringLiteral("Ada L\u00F6velace").toLatin1();
    spec.Records = {TBytes().I32(1).Fixed(ada, 20).I32(ClarionDateToDay(QDate(2016, 3, 31))).Data,
                    TBytes().I32(2).Fixed("", 20).I32(ClarionDateToDay(QDate(2016, 4, 1))).Data,
                    TBytes().I32(9).Fixed("gone", 20).I32(0).Data,
                    TBytes().I32(3).Fixed("Zhang", 20).I32(0).Data};
    // One status byte per record, in the same order. The third, 0x10, marks the record with id 9
    // as deleted, and NumDels agrees with it; so four records are stored but three are imported.
    spec.Status = {0x02, 0x02, 0x10, 0x02};
    spec.NumDels = 1;
    WriteBytes(Dir + QStringLiteral("/PEOPLE.DAT"), ClarionFile(spec));
    // No SourceFile here: the table is named by its file name and found through Directory.
    ASSERT_TRUE(Run("CLARION", {"[ID]", "[NAME]", "[DAY]"}, QString(), QStringLiteral("PEOPLE.DAT"), Dir));
    EXPECT_EQ(Inserted, 3);
    // Expected does not fit this format: the days arrive without a time, and the day number 0 of
    // record 3 comes out empty.
    EXPECT_EQ(Sql("SELECT id, name, day FROM t ORDER BY id;"),
              QStringList({"1|Ada L\u00F6velace|2016-03-31", "2||2016-04-01", "3|Zhang|"}));
}
