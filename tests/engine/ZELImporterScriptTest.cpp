// Whole package runs with calculated fields and a row filter: a delimited text file into SQLite through
// the "SQLite3" ODBC driver, with the target rows, the filter count and a failing calculation under the
// field's error policy checked.

#include "support/TestEnv.h"

#include "engine/ZELImporter.h"
#include "engine/ZelPackageText.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

QStringList Sqlite(const QString &Database, const QString &Sql)
{
    QProcess P;
    P.start("sqlite3", {Database});
    P.write(Sql.toUtf8());
    P.closeWriteChannel();
    P.waitForFinished(60000);
    EXPECT_EQ(P.exitCode(), 0) << P.readAllStandardError().toStdString();
    return QString::fromUtf8(P.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

struct TTargetField
{
    QString Name;
    QString Expression; // empty: mapped to the source field of the same name
    QString IfError = "Reject";
    QString Default = "-1";
};

class EngineScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        InitDateSettings(TFormatSettings::fixedEnglish(), 2026);
        Dir = test::makeTempDir();
        Database = Dir + "/target.db";
    }

    // Runs a package from Data (with a header line) into table t; Error holds the run's error.
    bool Run(const QString &Filter, const std::vector<TTargetField> &Fields, const QString &Data)
    {
        QFile File(Dir + "/data.csv");
        EXPECT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        File.write(Data.toUtf8());
        File.close();
        TPackageTextWriter W;
        W.AddLine("Description=script test");
        W.AddLine("Datasource");
        W.AddKey("DataSourceType=", "TEXT");
        W.AddFlag("Delimited=", true);
        W.AddKey("Delimiter=", ",");
        W.AddKey("Quote=", "\"");
        W.AddNumber("HeaderLines=", 1);
        W.AddNumber("FileEncoding=", 2);
        W.AddKey("SourceFile=", Dir + "/data.csv");
        W.AddKey("LineTerminator=", "{CR}+{LF},{LF}");
        W.AddKey("Filter=", Filter);
        W.AddFlag("WriteRejected=", true);
        W.AddLine("SourceFields");
        int Pos = 1;
        for (const char *Name : {"id", "name", "city", "qty"}) {
            W.AddSourceField(Name, Pos, Pos + 9);
            Pos += 10;
        }
        W.AddLine("DataTarget");
        W.AddKey("DataTargetType=", "ODBC");
        W.AddKey("Server=", "DRIVER=SQLite3;Database=" + Database);
        W.AddKey("TargetTable=", "t");
        W.AddKey("TransformationType=", "ADD");
        W.AddKey("RejectedDelimiter=", "TAB");
        for (const TTargetField &F : Fields) {
            TPackageFieldBlock B;
            B.Mapping = F.Expression.isEmpty() ? "Mapped To" : "Calculated";
            B.MappedTo = F.Expression.isEmpty() ? F.Name : QString();
            B.Expression = F.Expression;
            B.IfNull = "Ignore";
            B.IfError = F.IfError;
            B.Default = F.Default;
            W.AddFieldBlock(F.Name, B);
        }
        tZELImporter E;
        E.ParseConnection = true;
        E.DecodeScript(W.lines());
        E.onWriteToLog = [this](const TLogMessage &M) { Log << M.Status + ": " + M.MessageText; };
        E.RejectedFile = Dir + "/rejected.tab";
        E.SetRConnection(E.RConnection());
        E.SetWConnection(E.WConnection());
        const bool Ok = E.ImportData(Error);
        Filtered = E.Filtered();
        Rejected = E.Rejected();
        return Ok;
    }

    QString Dir;
    QString Database;
    QString Error;
    QStringList Log;
    qint64 Filtered = -1;
    qint64 Rejected = -1;
};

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
    const TCase Cases[] = {
        {"Reject", {"1|ADA LOVELACE-Lon#1|11", "4|GRACE-Rom#4|25"}, 1},
        {"Set To Null", {"1|ADA LOVELACE-Lon#1|11", "3|ALAN-Osl#3|<null>", "4|GRACE-Rom#4|25"}, 0},
        {"Set To Default", {"1|ADA LOVELACE-Lon#1|11", "3|ALAN-Osl#3|-1", "4|GRACE-Rom#4|25"}, 0},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.IfError);
        Log.clear();
        QFile::remove(Dir + "/rejected.tab");
        Sqlite(Database, "DROP TABLE IF EXISTS t; CREATE TABLE t (id INTEGER PRIMARY KEY, label "
                         "VARCHAR(40), total VARCHAR(20));");
        ASSERT_TRUE(Run("Pos('skip', [name]) = 0",
                        {{"id", ""},
                         {"label", "UpperCase(Trim([NAME])) + '-' + Copy([city], 1, 3) + '#' + "
                                   "GETSYSTEMVARIABLE('LINENUMBER')"},
                         {"total", "IntToStr(StrToInt([qty]) * 2 + 1)", C.IfError}},
                        Rows))
            << Error.toStdString();
        EXPECT_EQ(Sqlite(Database, "SELECT id, label, coalesce(total, '<null>') FROM t ORDER BY id;"),
                  C.Rows);
        EXPECT_EQ(Filtered, 1);
        EXPECT_EQ(Rejected, C.Rejected);
        const QStringList Errors = Log.filter("Can't calculate expression");
        if (C.Rejected) {
            ASSERT_EQ(Errors.size(), 1);
            EXPECT_TRUE(Errors[0].startsWith("Error: Record/Line:3 Record rejected : Can't calculate"))
                << Errors[0].toStdString();
            EXPECT_TRUE(Errors[0].contains("many")) << Errors[0].toStdString();
            QFile File(Dir + "/rejected.tab");
            ASSERT_TRUE(File.open(QIODevice::ReadOnly));
            EXPECT_EQ(File.readAll(), "3\tAlan\tOslo\tmany\r\n");
        } else {
            EXPECT_EQ(Errors, QStringList());
        }
    }
}

TEST_F(EngineScriptTest, LibraryFunctionsInCalculationsAndTheFilter)
{
    Sqlite(Database, "CREATE TABLE t (id INTEGER PRIMARY KEY, label VARCHAR(40), total VARCHAR(20));");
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
    EXPECT_EQ(Log.filter("Cannot compile the calculation of field total").size(), 1);
    EXPECT_EQ(Filtered, 0);
}

TEST_F(EngineScriptTest, AFilterThatDoesNotCompileEndsTheRunBeforeAnyRow)
{
    Sqlite(Database, "CREATE TABLE t (id INTEGER PRIMARY KEY);");
    EXPECT_FALSE(Run("[qty] > > 1", {{"id", ""}}, Rows));
    EXPECT_TRUE(Error.startsWith("Cannot execute filter [qty] > > 1")) << Error.toStdString();
    EXPECT_EQ(Sqlite(Database, "SELECT count(*) FROM t;"), QStringList({"0"}));
}

} // namespace
