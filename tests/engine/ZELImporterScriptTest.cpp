// Whole package runs with calculated fields and a row filter: a delimited text file into SQLite through
// the "SQLite3" ODBC driver, with the target rows, the filter count and a failing calculation under the
// field's error policy checked.

#include "support/TestEnv.h"
#include "support/TestPackage.h"

#include "engine/ZELImporter.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// Checks calculated fields and row filters by loading small text files into a SQLite file and
// reading it back with the sqlite3 command-line tool, so that the check itself does not depend on
// the engine or ODBC. A test creates table t through this function first, because Run expects it
// to exist. Run then writes the data file, turns the field list into package blocks, has a new
// engine decode and import them, and copies error, counts, names and log into the fixture. The
// tests compare those members with the table afterwards.
QStringList Sqlite(const QString &Database, const QString &Sql)
{
    QProcess p;
    p.start("sqlite3", {Database});
    p.write(Sql.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

struct TTargetField
{
    QString Name;
    QString Expression; // empty: mapped to the source field of the same name
    QString IfError = "Reject";
    // Shows up in the table under "Set To Default": a quantity of many then gives a total of -1.
    QString Default = "-1";
};

class EngineScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fixed settings keep the reading of numbers and dates independent of the machine's
        // locale. The new directory gives each test an empty database, so most can create t
        // without dropping it first.
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        InitDateSettings(TFormatSettings::fixedEnglish(), 2026);
        Dir = test::makeTempDir();
        Database = Dir + "/target.db";
    }

    // Runs a package from Data (with a header line) into table t; Error holds the run's error.
    bool Run(const QString &Filter, const std::vector<TTargetField> &Fields, const QString &Data)
    {
        // Truncating matters when one test calls Run several times; the file must also be closed
        // before the import, so that its buffered text is on disk.
        QFile file(Dir + "/data.csv");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Data.toUtf8());
        file.close();
        test::TTestPackage package(SourceFields);
        package.SourceKeys = test::TTestPackage::DelimitedFileKeys(Dir + "/data.csv");
        package.SourceKeys << "Filter=" + Filter << "WriteRejected=True";
        package.TargetType = "ODBC";
        package.TargetTable = "t";
        package.TargetKeys = {"Server=DRIVER=SQLite3;Database=" + Database, "RejectedDelimiter=TAB"};
        for (const TTargetField &f : Fields) {
            // An expression makes the block calculated and leaves its source field out; otherwise
            // it is mapped to the source field with the target's own name.
            const bool calculated = !f.Expression.isEmpty();
            test::TTestBlock b(f.Name, calculated ? "Calculated" : "Mapped To",
                               calculated ? QString() : f.Name, "", f.Default, "Ignore", f.IfError);
            b.Block.Expression = f.Expression;
            package.Blocks.push_back(b);
        }
        tZELImporter e;
        e.ParseConnection = true;
        // The package goes in as script lines, so these tests cover the decoding of filters and
        // expressions as well.
        e.DecodeScript(package.Lines());
        // Lines are added to Log across runs, so a test that loops has to clear it itself. The
        // status comes first, as in "Error: Record/Line:3 ...".
        e.onWriteToLog = [this](const TLogMessage &M) { Log << M.Status + ": " + M.MessageText; };
        e.RejectedFile = Dir + "/rejected.tab";
        e.SetRConnection(e.RConnection());
        e.CreateWriter();
        const bool ok = e.ImportData(Error);
        SourceNames.clear();
        for (const TFieldMap &field : e.SourceFields())
            SourceNames << field.FieldName;
        Filtered = e.Filtered();
        Rejected = e.Rejected();
        return ok;
    }

    // Has to agree in number and order with the columns of the data; a test may replace it before
    // calling Run.
    QStringList SourceFields = {"id", "name", "city", "qty"};
    QString Dir;
    QString Database;
    QString Error;
    // The source field names as the engine read them.
    QStringList SourceNames;
    QStringList Log;
    // No real count is negative, so -1 shows that no run has set the value yet.
    qint64 Filtered = -1;
    qint64 Rejected = -1;
};

// Each row has a purpose: spaces to trim, a name for the filter to drop, a quantity that is no
// number, and a plain row after these to show that the run carried on.
const char *const Rows = "id,name,city,qty\r\n"
                         "1,  ada lovelace ,London,5\r\n"
                         "2,skip me,Paris,1\r\n"
                         "3,Alan,Oslo,many\r\n"
                         "4,grace,Rome,12\r\n";

TEST_F(EngineScriptTest, CalculationsAndAFilterIntoSqlite)
{
    struct TCase
    {
        const char *IfError;
        QStringList Rows;
        qint64 Rejected;
    };
    // Row 3's quantity does not convert: the policy decides what becomes of the row.
    const TCase cases[] = {
        {"Reject", {"1|ADA LOVELACE-Lon#1|11", "4|GRACE-Rom#4|25"}, 1},
        {"Set To Null", {"1|ADA LOVELACE-Lon#1|11", "3|ALAN-Osl#3|<null>", "4|GRACE-Rom#4|25"}, 0},
        {"Set To Default", {"1|ADA LOVELACE-Lon#1|11", "3|ALAN-Osl#3|-1", "4|GRACE-Rom#4|25"}, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.IfError);
        // Together with removing the rejected file and rebuilding the table, this keeps one
        // policy's results from passing as the next one's.
        Log.clear();
        QFile::remove(Dir + "/rejected.tab");
        Sqlite(Database, "DROP TABLE IF EXISTS t; CREATE TABLE t (id INTEGER PRIMARY KEY, label "
                         "VARCHAR(40), total VARCHAR(20));");
        // Row 1 becomes ADA LOVELACE-Lon#1 with 5 * 2 + 1 = 11, and row 4 gets 25. Row 2 is
        // filtered because Pos finds skip at position 1, yet row 4 still has line number 4:
        // filtered rows are counted and the header is not.
        ASSERT_TRUE(Run("Pos('skip', [name]) = 0",
                        {{"id", ""},
                         {"label", "UpperCase(Trim([NAME])) + '-' + Copy([city], 1, 3) + '#' + "
                                   "GETSYSTEMVARIABLE('LINENUMBER')"},
                         {"total", "IntToStr(StrToInt([qty]) * 2 + 1)", c.IfError}},
                        Rows))
            << Error.toStdString();
        // sqlite3 prints a null as nothing, so coalesce makes it distinct from an empty text.
        EXPECT_EQ(Sqlite(Database, "SELECT id, label, coalesce(total, '<null>') FROM t ORDER BY id;"),
                  c.Rows);
        EXPECT_EQ(Filtered, 1);
        EXPECT_EQ(Rejected, c.Rejected);
        const QStringList errors = Log.filter("Can't calculate expression");
        // The message is expected only when the row is rejected; the two replacing policies must
        // leave no trace of it.
        if (c.Rejected) {
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].startsWith("Error: Record/Line:3 Record rejected : Can't calculate"))
                << errors[0].toStdString();
            EXPECT_TRUE(errors[0].contains("many")) << errors[0].toStdString();
            QFile file(Dir + "/rejected.tab");
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // The file repeats the source row as read, not the calculated fields.
            EXPECT_EQ(file.readAll(), "3\tAlan\tOslo\tmany\r\n");
        } else {
            EXPECT_EQ(errors, QStringList());
        }
    }
}

TEST_F(EngineScriptTest, LibraryFunctionsInCalculationsAndTheFilter)
{
    Sqlite(Database, "CREATE TABLE t (id INTEGER PRIMARY KEY, label VARCHAR(40), total VARCHAR(20));");
    // The pattern refuses x12, so row 2 is filtered, not rejected. In row 1 the three inner spaces
    // shrink to one and 5 is padded to 0005; in row 3 ProperCase also lowers the capitals.
    ASSERT_TRUE(
        Run("RegularExpression([qty], '^[0-9]+$')",
            {{"id", ""},
             {"label", "ProperCase(DeleteSpaces(Trim([name]))) + ' (' + EnsureSuffix(LeftString([city], 3), "
                       "'.') + ')'"},
             {"total", "LeftPad([qty], 4, '0') + '-' + CRC32([city], 0)"}},
            "id,name,city,qty\r\n"
            "1,  ada   lovelace ,London,5\r\n"
            "2,grace hopper,New York,x12\r\n"
            "3,ALAN TURING,Wilmslow,7\r\n"))
        << Error.toStdString();
    EXPECT_EQ(Sqlite(Database, "SELECT id, label, total FROM t ORDER BY id;"),
              QStringList({"1|Ada Lovelace (Lon.)|0005-0e7253d3", "3|Alan Turing (Wil.)|0007-2e38fe9c"}));
    EXPECT_EQ(Filtered, 1);
    EXPECT_EQ(Rejected, 0);
}

TEST_F(EngineScriptTest, ACalculationThatDoesNotCompileAppliesTheFieldPolicyOnEveryRow)
{
    Sqlite(Database, "CREATE TABLE t (id INTEGER PRIMARY KEY, total VARCHAR(20));");
    ASSERT_TRUE(Run("", {{"id", ""}, {"total", "[qty] * * 2", "Set To Null"}}, Rows)) << Error.toStdString();
    EXPECT_EQ(Sqlite(Database, "SELECT id, coalesce(total, 'null') FROM t ORDER BY id;"),
              QStringList({"1|null", "2|null", "3|null", "4|null"}));
    // The expression is reported once for the run, not once for each of the four rows it affects.
    EXPECT_EQ(Log.filter("Cannot compile the calculation of field total").size(), 1);
    EXPECT_EQ(Filtered, 0);
}

TEST_F(EngineScriptTest, AFilterThatDoesNotCompileEndsTheRunBeforeAnyRow)
{
    Sqlite(Database, "CREATE TABLE t (id INTEGER PRIMARY KEY);");
    // A broken filter has no field policy to fall back on, so in contrast to a broken calculation
    // it fails the run.
    EXPECT_FALSE(Run("[qty] > > 1", {{"id", ""}}, Rows));
    EXPECT_TRUE(Error.startsWith("Cannot execute filter [qty] > > 1")) << Error.toStdString();
    EXPECT_EQ(Sqlite(Database, "SELECT count(*) FROM t;"), QStringList({"0"}));
}

// Source-field names keep the letter case they are written in; a mapping or a calculation that names a
// field in another case still finds it, as packages written with upper-cased names rely on.
TEST_F(EngineScriptTest, SourceFieldNamesKeepTheirCaseAndMatchInAnyCase)
{
    // The header in Rows stays in lower case, so the comparison with SourceNames shows that the
    // names come from the package and not from the file.
    SourceFields = {"Id", "Name", "City", "Qty"};
    Sqlite(Database, "CREATE TABLE t (id INTEGER PRIMARY KEY, label VARCHAR(40));");
    ASSERT_TRUE(Run("", {{"ID", ""}, {"label", "Trim([NAME]) + '/' + [city]"}}, Rows)) << Error.toStdString();
    EXPECT_EQ(SourceNames, SourceFields);
    EXPECT_EQ(Sqlite(Database, "SELECT id, label FROM t ORDER BY id;"),
              QStringList({"1|ada lovelace/London", "2|skip me/Paris", "3|Alan/Oslo", "4|grace/Rome"}));
}

} // namespace
