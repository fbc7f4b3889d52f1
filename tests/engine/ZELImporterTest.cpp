// The import engine with a recording writer: reading the package text, the run's log sequence, the
// row stages, the field processors and their policies, abort and cancel, the host-application road,
// the run log and the load-error file.

#include "RecordingWriter.h"
#include "support/TestEnv.h"
#include "support/TestPackage.h"

#include "engine/ZELImporter.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"
#include "reader/DataReader.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace ferrolin;
using ferrolin::test::TRecordingWriter;
using ferrolin::test::TTestBlock;
using ferrolin::test::TTestPackage;

namespace {

// Each test drives one importer with a fresh log. The usual path is Prepare to decode a package
// and put the recording writer in place, then Push, or StartImportData,
// SetApplicationSourceDataRow and FinishImportData by hand, and then checks on the writer's Calls,
// the counters and Log. Prepare may be called again in the same test: the importer stays and the
// writer is replaced, so Calls starts empty while Log goes on growing until the test clears it.
class EngineTest : public ::testing::Test
{
protected:
    // The regional settings are fixed before a package is read, so dates and numbers in the
    // expected texts don't depend on the machine. The log handler joins status and text with a
    // colon, and Errors() relies on that prefix.
    void SetUp() override
    {
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        InitDateSettings(TFormatSettings::fixedEnglish(), 2026);
        E.onWriteToLog = [this](const TLogMessage &M) { Log << M.Status + ": " + M.MessageText; };
    }

    // Decodes the package and puts a recording writer with these columns in place of the real one.
    TRecordingWriter &Prepare(const QStringList &Lines, const QStringList &Columns)
    {
        // Decoding has to come first: the writer is created, and the recording writer connected,
        // from the target connection that it fills.
        E.DecodeScript(Lines);
        E.SetRConnection(E.RConnection());
        E.CreateWriter();
        auto writer = std::make_unique<TRecordingWriter>();
        writer->Columns = Columns;
        // The recording writer doesn't come from CreateWriter, so it has to be given the decoded
        // target connection here.
        writer->SetConnection(E.WConnection());
        // The plain pointer is taken before the move, because the unique_ptr is null afterwards.
        W = writer.get();
        E.Importer = std::move(writer);
        return *W;
    }

    // Runs pushed rows through the host-application road.
    bool Push(const QStringList &Rows)
    {
        // A start that is refused returns false before any row is sent, and FinishImportData is
        // not called. Otherwise the result is that of the finish, which can be true even when rows
        // were rejected.
        QString error;
        if (!E.StartImportData(error))
            return false;
        for (const QString &row : Rows)
            E.SetApplicationSourceDataRow(row);
        return E.FinishImportData(error);
    }

    // The anchored pattern keeps the row calls in their order and drops GetFieldsForTable,
    // StartLoad, Finish and the SQL calls, so a test can compare just the rows.
    QStringList Writes() const { return W->Calls.filter(QRegularExpression("^(Insert|Update|Delete) ")); }
    QStringList Errors() const { return Log.filter(QRegularExpression("^Error: ")); }

    tZELImporter E;
    // Not owned: the importer holds the writer, so this pointer is valid only until E.Importer is
    // replaced, as the next Prepare does. It is null until Prepare has run.
    TRecordingWriter *W = nullptr;
    QStringList Log;
};

// ---------------------------------------------------------------------------------------------------
// Reading the package text

TEST_F(EngineTest, DecodeReadsTheKeysItHonoursAndNothingMore)
{
    // The text mixes keys that must be read with lines that must leave no trace: an indented
    // lower-case delimiter key that counts, a RejectedDelimiter in the source section whose x
    // shows up nowhere, a value that starts with an equals sign, and logon keys that are skipped
    // while ParseConnection is off.
    const QStringList lines = {"Description=d",
                               "Datasource",
                               "",
                               "DataSourceType=SQLSERVERCE",
                               "  delimiter=;",
                               "RejectedDelimiter=x",
                               "Quote=\"",
                               "Delimited=True",
                               "HeaderLines=1",
                               "CrossTable=False",
                               "SelectStatement=SELECT a FROM t",
                               "SelectStatement=WHERE PORT=5 AND USERNAME=x",
                               "Filter=A > 1",
                               "Filter=OR B < 2",
                               "ReadAllData=False",
                               "FileEncoding=2",
                               "UserName=u",
                               "Port=77",
                               "",
                               "SourceFields",
                               "",
                               ":City=[1,10]",
                               ":=[11,12]",
                               "",
                               "DataTarget",
                               "",
                               "DataTargetType=SQLSERVER",
                               "Default==ODBC",
                               "TargetTable=dbo.T",
                               "TransformationType=ADDUPDATE",
                               "RejectedDelimiter=",
                               "RejectedQuote='",
                               "SQL_SEPARATOR= go ",
                               "SqlInsert=a\\nb\\c",
                               "BatchSize=10",
                               "TargetObjectType=Procedure",
                               "Password=p",
                               "",
                               "SqlBefore",
                               "",
                               "delete from t",
                               "   ",
                               " SqlAfter ",
                               "",
                               "update t set a=1"};
    E.DecodeScript(lines);
    ASSERT_TRUE(E.GoodScript());
    const TReaderConnection &r = E.RConnection();
    EXPECT_EQ(r.ConnectionType, dsSqlServerCE);
    EXPECT_EQ(r.TextLayout.Delimiter, ";");
    EXPECT_EQ(r.TextLayout.Quote, "\"");
    EXPECT_TRUE(r.TextLayout.Delimited);
    EXPECT_EQ(r.HeaderLines, 1u);
    // Repeated SelectStatement lines add up, each ended by CR LF. Only the first equals sign
    // splits key from value, so PORT=5 stays part of the statement.
    EXPECT_EQ(r.SelectStatement, "SELECT a FROM t\r\nWHERE PORT=5 AND USERNAME=x\r\n");
    EXPECT_FALSE(r.ReadAllData);
    // ReadAllData=False turns off only its own flag. ReadAllTables is not named in the package and
    // stays true.
    EXPECT_TRUE(r.ReadAllTables);
    EXPECT_EQ(r.TextLayout.FileEncoding, ftUTF8);
    // Logon keys need ParseConnection; a select statement never sets them.
    EXPECT_EQ(r.Logon.UserName, "");
    EXPECT_EQ(r.Logon.Port, 0);
    EXPECT_EQ(r.RDelimiter, "TAB");
    EXPECT_EQ(r.RQuote, "'");
    // Filter lines are joined by CR LF too, but without one at the end, unlike the select
    // statement.
    EXPECT_EQ(E.Filter(), "A > 1\r\nOR B < 2");
    ASSERT_EQ(E.SourceFields().size(), 2u);
    // Names keep the letter case they were written in.
    EXPECT_EQ(E.SourceFields()[0].FieldName, "City");
    EXPECT_EQ(E.SourceFields()[0].EndPos, 10);
    // A source field without a name, from the line :=[11,12], still takes its place in the list.
    // Dropping it would shift the index of the fields behind it.
    EXPECT_EQ(E.SourceFields()[1].FieldName, "");

    const TWriterConnection &t = E.WConnection();
    EXPECT_EQ(t.ConnectionType, dtSqlServer);
    EXPECT_EQ(t.TargetTable, "dbo.T");
    EXPECT_EQ(t.TransformationType, ttADDUPDATE);
    // The separator is trimmed and put in upper case: " go " becomes GO.
    EXPECT_EQ(t.Sql.Separator, "GO");
    // The package holds the characters a\nb\c, since the C++ literal doubles each backslash.
    // Decoding turns \n into a carriage return and \c into a comma.
    EXPECT_EQ(t.SqlInsert, "a\rb,");
    EXPECT_EQ(t.BatchSize, 10);
    EXPECT_EQ(t.TableType, ttStoredProcedure);
    EXPECT_EQ(t.Logon.Password, "");
    // The blank line of the SQL before is kept; the SQL after is read once.
    EXPECT_EQ(E.SqlBefore(), QStringList({"delete from t", "   "}));
    // The heading was written as " SqlAfter " with spaces around it and still opens its section
    // instead of becoming one more line of the SQL before.
    EXPECT_EQ(E.SqlAfter(), QStringList({"update t set a=1"}));
}

// The editor keeps long values whole, so the engine must run the same text, not its first 1000
// characters.
TEST_F(EngineTest, DecodeKeepsLongValuesWhole)
{
    const QString longSql = "INSERT INTO t VALUES (" + QString(1500, 'x') + ")";
    const QString longFile = "/data/" + QString(1200, 'f') + ".csv";
    E.DecodeScript({"Datasource", "DataSourceType=TEXT", "SourceFile=" + longFile, "DataTarget",
                    "DataTargetType=ODBC", "SqlInsert=" + longSql});
    ASSERT_TRUE(E.GoodScript());
    EXPECT_EQ(E.RConnection().SourceFile, longFile);
    EXPECT_EQ(E.WConnection().SqlInsert, longSql);
}

// ParseConnection has to be set before DecodeScript, because the logon keys are taken or skipped
// while the text is read.
TEST_F(EngineTest, DecodeWithParseConnectionReadsTheLogonKeys)
{
    E.ParseConnection = true;
    E.DecodeScript(TTestPackage({"A"}, {}, {"UserName=reader", "Password=secret", "Port=0", "Server=srv"},
                                {"Server=tsrv", "Database=db", "UserName=tu", "Port=5432"})
                       .Lines());
    EXPECT_EQ(E.RConnection().Logon.UserName, "reader");
    EXPECT_EQ(E.RConnection().Logon.Password, "secret");
    EXPECT_EQ(E.WConnection().Logon.Server, "tsrv");
    EXPECT_EQ(E.WConnection().Logon.Database, "db");
    // The Database key of the target fills two members, the logon database and TargetFile.
    EXPECT_EQ(E.WConnection().TargetFile, "db");
    EXPECT_EQ(E.WConnection().Logon.UserName, "tu");
    EXPECT_EQ(E.WConnection().Logon.Port, 5432);
    EXPECT_EQ(E.WConnection().ConnectionType, dtApplication);
}

// The event log source is the exception to the ParseConnection rule: OdbcDsnName gives the
// computer and Database the log to read, and both land in the logon members although the flag is
// off.
TEST_F(EngineTest, DecodeEventLogReadsItsComputerAndLogWithoutParseConnection)
{
    E.DecodeScript(
        {"Datasource", "DataSourceType=EVENTLOG", "OdbcDsnName=pc1", "Database=System", "DataTarget"});
    EXPECT_EQ(E.RConnection().ConnectionType, dsEventLog);
    EXPECT_EQ(E.RConnection().Logon.Server, "pc1");
    EXPECT_EQ(E.RConnection().Logon.Database, "System");
}

TEST_F(EngineTest, DecodeFailsOnANumberThatDoesNotConvertAndTheRunDoesNotStart)
{
    EXPECT_THROW(E.DecodeScript({"Datasource", "HeaderLines=one"}), EZelError);
    // The exception leaves the importer marked as not ready. A host that catches it and starts
    // anyway gets false from StartImportData, not a run on a half-read package.
    EXPECT_FALSE(E.GoodScript());
    QString error;
    EXPECT_FALSE(E.StartImportData(error));
}

TEST_F(EngineTest, FieldBlocksTheFirstBlockCountsAndTheLastMatchingSourceField)
{
    // A block names the target field, the kind of mapping and the source field. A has two blocks
    // on purpose, and B points to a name that is not among the source fields.
    std::vector<TTestBlock> blocks = {
        {"A", "Mapped To", "[CITY]"}, {"A", "Mapped To", "[Other]"}, {"B", "Mapped To", "Missing"}};
    TRecordingWriter &writer =
        Prepare(TTestPackage({"[City]", "[CITY]", "[Other]"}, blocks).Lines(), {"A", "B"});
    // B names no source field the package has: the run does not start, and says why.
    EXPECT_FALSE(Push({"c1\tc2\tc3"}));
    // MappedToId counts from 0. The first block of A asks for [CITY], which is at 1, while [City]
    // at 0 differs only in letter case; the second block would have given 2. B finds nothing and
    // gets -1.
    EXPECT_EQ(E.TargetFields()[0].MappedToId, 1);
    EXPECT_EQ(E.TargetFields()[1].MappedToId, -1);
    // The mapping is checked after the writer has been asked for its columns and before StartLoad,
    // so there is no load to finish.
    EXPECT_EQ(writer.Calls, QStringList({"GetFieldsForTable"}));
    EXPECT_EQ(Errors(), QStringList({"Error: The target field B is mapped to the source field Missing, which "
                                     "the package does not have"}));
    EXPECT_EQ(Log.filter("Warning: The package holds 2 field blocks for the target field A;").size(), 1);
}

// ---------------------------------------------------------------------------------------------------
// The run

TEST_F(EngineTest, ARunLogsItsStepsAndCountsItsRows)
{
    TTestPackage package({"A", "B"}, {{"X", "Mapped To", "A"}, {"Y", "Mapped To", "B"}});
    package.SqlBefore = {"delete from t"};
    package.SqlAfter = {"vacuum"};
    Prepare(package.Lines(), {"X", "Y"});
    // In the second row the quoted value is t, a tab, then wo. The tab inside the quotes is data
    // and does not split the value.
    ASSERT_TRUE(Push({"1\tone", "2\t\"t\two\""}));
    EXPECT_EQ(W->Calls, QStringList({"GetFieldsForTable", "StartLoad", "Insert 1|one", "Insert 2|t\two",
                                     "Finish aborted=0"}));
    // The SQL before and after is seen here as log lines; the writer's calls above show no trace
    // of it.
    EXPECT_EQ(Log,
              QStringList({"Information: Starting...", "Information: Target Table: T",
                           "Information: Trasnformation Type:  ADD Records", "Information: delete from t",
                           "Information: vacuum", "Information: Import is finished"}));
    EXPECT_EQ(E.Inserted(), 2);
    EXPECT_EQ(E.RecordsRead(), 2);
    E.WriteStatistics();
    // The first six log lines are those of the run checked above, so mid(6) leaves what
    // WriteStatistics added.
    EXPECT_EQ(Log.mid(6),
              QStringList({"Information: Inserted: 2 Record(s)", "Information: Updated: 0 Record(s)",
                           "Information: Deleted: 0 Record(s)", "Information: Filtered: 0 Record(s)"}));
}

TEST_F(EngineTest, HostApplicationTargetReceivesEachRowAsText)
{
    E.DecodeScript(TTestPackage({"A", "B"}, {{"X", "Mapped To", "B"}, {"Y", "Mapped To", "A"}}).Lines());
    // This test keeps the writer that CreateWriter makes for a host-application target instead of
    // putting the recording writer in its place, so the rows come back through onWriteData.
    E.CreateWriter();
    ASSERT_NE(E.Importer, nullptr);
    // The target columns are given as one tab-separated line, and their order sets the order of
    // the values in each row handed out.
    E.SetApplicationTargetFields("X\tY");
    QStringList received;
    E.onWriteData = [&](const QString &Row) { received << Row; };
    QString error;
    ASSERT_TRUE(E.StartImportData(error));
    E.SetApplicationSourceDataRow("1\ttwo");
    EXPECT_EQ(E.CurrentStatus(), "OK");
    E.SetApplicationSourceDataRow("3");
    ASSERT_TRUE(E.FinishImportData(error));
    // X takes B and Y takes A, so "1, two" comes out as "two, 1". The row "3" has no second value:
    // X is null and is written as empty text, which leaves the tab in front of 3.
    EXPECT_EQ(received, QStringList({"two\t1", "\t3"}));
    EXPECT_EQ(E.Inserted(), 2);
}

// StartLoad and Finish are a pair: once StartLoad has been called, Finish must follow even if the
// start failed, so that the writer can let go of what it had opened.
TEST_F(EngineTest, AStartLoadFailureStillFinishesTheWriter)
{
    // A source that can be read: the run reaches the writer's start.
    const QString source = test::makeTempDir() + "/a.csv";
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("A\r\n1\r\n");
    file.close();
    Prepare(TTestPackage({"A"}, {{"X", "Mapped To", "A"}}, TTestPackage::DelimitedFileKeys(source)).Lines(),
            {"X"})
        .StartError = "Failed to Connect : nope";
    QString error;
    EXPECT_FALSE(E.ImportData(error));
    EXPECT_EQ(error, "Failed to Connect : nope");
    // A load that did not start is finished as aborted: nothing of it may be committed.
    EXPECT_EQ(W->Calls, QStringList({"GetFieldsForTable", "StartLoad", "Finish aborted=1"}));
    // mid(3) skips the three opening lines. The closing line is logged for a failed run as well.
    EXPECT_EQ(Log.mid(3),
              QStringList({"Error: Failed to Connect : nope", "Information: Import is finished"}));
}

TEST_F(EngineTest, WithoutAWriterOrWhenAStartStepFailsTheWriterIsNeverCalled)
{
    // A target kind that has no writer.
    TTestPackage package({"A"}, {{"X", "Mapped To", "A"}});
    package.TargetType = "BDE";
    E.DecodeScript(package.Lines());
    E.CreateWriter();
    // CreateWriter reports an unsupported target by leaving Importer null, without throwing. The
    // message that names the type comes only from ImportData.
    EXPECT_EQ(E.Importer, nullptr);
    QString error;
    EXPECT_FALSE(E.ImportData(error));
    EXPECT_EQ(error, "No data writer is available for the target type BDE");
    EXPECT_EQ(Log, QStringList({"Error: No data writer is available for the target type BDE",
                                "Information: Import is finished"}));

    // A filter that does not compile stops the run before the writer starts loading.
    Log.clear();
    Prepare(TTestPackage({"A"}, {{"X", "Mapped To", "A"}}, {"Filter=[A] = = 1"}).Lines(), {"X"});
    EXPECT_FALSE(E.ImportData(error));
    // Neither StartLoad nor Finish is called here, unlike a failure inside StartLoad, which is
    // followed by an aborted Finish.
    EXPECT_EQ(W->Calls, QStringList({"GetFieldsForTable"}));
    EXPECT_TRUE(error.startsWith("Cannot execute filter [A] = = 1")) << error.toStdString();
    EXPECT_EQ(Log.last(), "Information: Import is finished");
}

TEST_F(EngineTest, FilterAndCalculationsSeeTheRowAndTheLineNumber)
{
    TTestBlock calc{"C", "Calculated"};
    // The expression reads the source field through [A] and the line number through a system
    // variable, so both must be set for each row before it is evaluated.
    calc.Block.Expression = "[A] + '-' + GETSYSTEMVARIABLE('LINENUMBER')";
    Prepare(TTestPackage({"A"}, {{"X", "Mapped To", "A"}, calc}, {"Filter=[A] <> 'skip'"}).Lines(),
            {"X", "C"});
    ASSERT_TRUE(Push({"a", "skip", "b"}));
    EXPECT_EQ(Writes(), QStringList({"Insert a|a-1", "Insert b|b-3"}));
    EXPECT_EQ(E.Filtered(), 1);
    // The field keeps the expression as written for hosts to show.
    EXPECT_EQ(E.TargetFields()[1].MappedTo, "[A] + '-' + GETSYSTEMVARIABLE('LINENUMBER')");
}

// With no source fields at all, each pushed line still makes one row, even an empty line; the two
// empty lines give two rows of the constant.
TEST_F(EngineTest, ACalculationNeedsNoSourceField)
{
    TTestBlock calc{"C", "Calculated"};
    calc.Block.Expression = "'fixed'";
    Prepare(TTestPackage({}, {calc}).Lines(), {"C"});
    ASSERT_TRUE(Push({"", ""}));
    EXPECT_EQ(Writes(), QStringList({"Insert fixed", "Insert fixed"}));
}

TEST_F(EngineTest, NullPolicies)
{
    // After the source field a block goes on with the format, the default value, the policy for
    // nulls and the policy for errors. Each target field here is named after the policy it tries
    // out.
    std::vector<TTestBlock> blocks = {{"Ignore", "Mapped To", "A"},
                                      {"Default", "Mapped To", "B", "", "dflt", "Set To Default"},
                                      {"Reject", "Mapped To", "C", "", "", "Reject"}};
    Prepare(TTestPackage({"A", "B", "C"}, blocks).Lines(), {"Ignore", "Default", "Reject"});
    ASSERT_TRUE(Push({"a\tb\tc", "\t\tc", "a\tb\t"}));
    // The second row's null replaces the first row's value; nothing of it stays behind.
    EXPECT_EQ(Writes(), QStringList({"Insert a|b|c", "Insert <null>|dflt|c"}));
    EXPECT_EQ(Errors(),
              QStringList({"Error: Record/Line:3 Record Rejected: Field: Reject can't contain null"}));
    EXPECT_EQ(E.Rejected(), 1);
    // The target fields keep the values of the last row processed, which is the rejected third one
    // with a in its first column.
    EXPECT_TRUE(E.TargetFields()[0].AnsiStrValue == "a");
}

TEST_F(EngineTest, FormatsAndTheirErrorPolicies)
{
    // D, N and S share one format and differ only in the error policy: reject the row, set the
    // field to null, or use the default 2000-01-01.
    std::vector<TTestBlock> blocks = {
        {"Key", "Mapped To", "K"},
        {"D", "Mapped To", "D", "YYYY-MM-DD", "2000-01-01", "Ignore", "Reject"},
        {"N", "Mapped To", "N", "YYYY-MM-DD", "", "Ignore", "Set To Null"},
        {"S", "Mapped To", "S", "YYYY-MM-DD", "2000-01-01", "Ignore", "Set To Default"}};
    Prepare(TTestPackage({"K", "D", "N", "S"}, blocks).Lines(), {"Key", "D", "N", "S"});
    // A year 0 written in full is no date either: it goes to the policy as any wrong value does.
    ASSERT_TRUE(Push({"3\twrong\t\t", "1\t2026-12-15\t2026-12-16\t2026-12-17", "2\t2026-12-15\twrong\twrong",
                      "4\t0000-01-01\t\t", "5\t2026-12-15\t0000-01-01\t0000-01-01"}));
    EXPECT_EQ(Writes(), QStringList({"Insert 1|2026-12-15|2026-12-16|2026-12-17",
                                     "Insert 2|2026-12-15|<null>|2000-01-01",
                                     "Insert 5|2026-12-15|<null>|2000-01-01"}));
    EXPECT_EQ(Errors(),
              QStringList({"Error: Record/Line:1 Record rejected : Can't apply format YYYY-MM-DD for  "
                           "field D(STRING) value wrong",
                           "Error: Record/Line:4 Record rejected : Can't apply format YYYY-MM-DD for  "
                           "field D(STRING) value 0000-01-01"}));
    // The parsed date stays in the field after the run: day 15 comes from 2026-12-15 in the last
    // row.
    EXPECT_EQ(E.TargetFields()[1].TimeStampValue.Day, 15);
}

TEST_F(EngineTest, DiscardSysdateAndAbortPoliciesAct)
{
    // The three policies have no text of their own in a package; a host sets them on the fields.
    Prepare(
        TTestPackage({"K", "D"}, {{"Key", "Mapped To", "K"}, {"D", "Mapped To", "D", "YYYY-MM-DD"}}).Lines(),
        {"Key", "D"});
    QString error;
    // Each pass is a full run on the same importer and writer, so the log and the calls are
    // cleared first, and the counters must begin again at 0 for the checks below to hold.
    for (TOnErrorType policy : {oeDiscard, oeSetToSysdate, oeAbort}) {
        Log.clear();
        W->Calls.clear();
        ASSERT_TRUE(E.StartImportData(error));
        // TargetFields() gives read-only access, hence the cast. It changes the importer's own
        // field, so the policy is in force from the next row on.
        const_cast<TZELFieldDef &>(E.TargetFields()[1]).IfError = policy;
        E.SetApplicationSourceDataRow("1\twrong");
        E.SetApplicationSourceDataRow("2\t2026-01-02");
        E.FinishImportData(error);
        const QStringList rows = Writes();
        switch (policy) {
        case oeDiscard:
            EXPECT_EQ(rows, QStringList({"Insert 2|2026-01-02"}));
            // A discarded row counts as filtered, not as rejected, and is logged as a warning, not
            // an error.
            EXPECT_EQ(E.Rejected(), 0);
            EXPECT_EQ(E.Filtered(), 1);
            EXPECT_TRUE(
                Log.contains("Warning: Record/Line:1 Record discarded : Can't apply format YYYY-MM-DD "
                             "for  field D(STRING) value wrong"));
            break;
        case oeSetToSysdate:
            ASSERT_EQ(rows.size(), 2);
            // Only the date at the start is compared, because the rest of the value depends on the
            // moment of the run.
            EXPECT_TRUE(rows[0].startsWith("Insert 1|" + QDate::currentDate().toString("yyyy-MM-dd")));
            break;
        default:
            // The wrong row is rejected, the run stops and the writer rolls back.
            EXPECT_EQ(rows, QStringList());
            EXPECT_EQ(Log.filter("Execution Aborted").size(), 1);
            EXPECT_TRUE(W->Calls.contains("Finish aborted=1"));
            break;
        }
    }
}

// The same whether the writer takes the values it holds or a view of their texts.
TEST_F(EngineTest, WriterRefusalsRejectTheRowWithOneLogLine)
{
    for (const bool routines : {false, true}) {
        SCOPED_TRACE(routines ? "value routines" : "values held");
        Log.clear();
        Prepare(TTestPackage({"A"}, {{"X", "Mapped To", "A"}}).Lines(), {"X"}).ValueRoutines = routines;
        // The recording writer refuses certain texts in different ways: bad with a message, quiet
        // without one, throw by an exception. The empty line is no refusal and is written as null.
        ASSERT_TRUE(Push({"bad", "quiet", "throw", "ok", ""}));
        EXPECT_EQ(Writes(), QStringList({"Insert ok", "Insert <null>"}));
        EXPECT_EQ(Errors(),
                  QStringList({"Error: Record/Line:1 Record Rejected: Field: X Message: bad value",
                               "Error: Record/Line:3 Record Rejected: Field: X Value: throw Datatype: "
                               "STRING Message: conversion failed"}));
        // Three rows are rejected but only two are logged: the refusal without a message is
        // counted in silence.
        EXPECT_EQ(E.Rejected(), 3);
    }
}

TEST_F(EngineTest, TransformationTypes)
{
    struct TCase
    {
        const char *Keyword;
        QStringList Expected;
    };
    // Key 1 exists in the target and key 2 does not. ADD inserts both without looking, ADDONLY
    // leaves out key 1, and ADDUPDATE updates key 1 and inserts key 2. UPDATE and DELETE are sent
    // for both keys, found or not.
    const TCase cases[] = {
        {"ADD", {"Insert 1|a", "Insert 2|b"}},       {"ADDONLY", {"Insert 2|b"}},
        {"ADDUPDATE", {"Update 1|a", "Insert 2|b"}}, {"UPDATE", {"Update 1|a", "Update 2|b"}},
        {"DELETE", {"Delete 1|a", "Delete 2|b"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Keyword);
        TTestBlock key{"K", "Mapped To", "K"};
        key.Block.Key = true;
        TTestPackage package({"K", "V"}, {key, {"V", "Mapped To", "V"}});
        package.Transformation = c.Keyword;
        Prepare(package.Lines(), {"K", "V"}).ExistingKeys = {"1"};
        ASSERT_TRUE(Push({"1\ta", "2\tb"}));
        EXPECT_EQ(Writes(), c.Expected);
        // The row that ADDONLY leaves out is no rejection. It is in none of the three counters
        // summed below, so that case adds up to 1 and the others to 2.
        EXPECT_EQ(E.Rejected(), 0);
        EXPECT_EQ(E.Inserted() + E.Updated() + E.Deleted(), c.Expected.size());
    }
}

TEST_F(EngineTest, AFailedWriteCountsAsErrorAndAbortOnErrorStopsOnce)
{
    Prepare(TTestPackage({"A"}, {{"X", "Mapped To", "A"}}, {"AbortOnError=True"}).Lines(), {"X"})
        .FailWriteOn = "2";
    // Push still returns true: an abort by AbortOnError shows in the log and in the aborted
    // Finish, not in the result.
    EXPECT_TRUE(Push({"1", "2", "3", "4"}));
    // The failing row 2 is in the calls because it did reach the writer; rows 3 and 4 were pushed
    // after the abort and are ignored.
    EXPECT_EQ(Writes(), QStringList({"Insert 1", "Insert 2"}));
    EXPECT_EQ(E.ErrorCount(), 1);
    EXPECT_EQ(E.Rejected(), 1);
    EXPECT_EQ(Log.filter("Execution Aborted").size(), 1);
    EXPECT_EQ(W->Calls.last(), "Finish aborted=1");
}

TEST_F(EngineTest, CrossTableBlocksStopAtAnAbort)
{
    // The pivot repeats from field 2 on: Id is fixed, and three blocks of two fields follow, 1 + 3
    // * 2 = 7 fields in all. V is mapped to the first field of the first block and takes the
    // matching field of each later block.
    Prepare(
        TTestPackage({"Id", "P1", "P2", "Q1", "Q2", "R1", "R2"},
                     {{"Id", "Mapped To", "Id"}, {"V", "Mapped To", "P1"}},
                     {"CrossTable=True", "FirstField=2", "Blocks=3", "BlockLength=2", "AbortOnError=True"})
            .Lines(),
        {"Id", "V"});
    QString error;
    ASSERT_TRUE(E.StartImportData(error));
    // Builds a line as the reader delivers it, with the values numbered from 1. The size is read
    // before the push, so the first value gets 0 + 1.
    auto row = [](const QStringList &Values) {
        TTrValues r;
        for (const QString &v : Values)
            r.push_back({qint32(r.size() + 1), QString(), v, false});
        return r;
    };
    // Calling the reader's handler directly feeds a line that is already split into values,
    // without a source file. One line gives three rows, from a, b and c; x, y and z are not
    // mapped.
    E.Reader().onSetData(row({"1", "a", "x", "b", "y", "c", "z"}));
    EXPECT_EQ(Writes(), QStringList({"Insert 1|a", "Insert 1|b", "Insert 1|c"}));
    // Records are counted per block, not per line: one line with three blocks counts as 3.
    EXPECT_EQ(E.RecordsRead(), 3);
    // The second block is refused: the third block of the line and later lines are not processed.
    E.Reader().onSetData(row({"2", "d", "", "bad", "", "e", ""}));
    E.Reader().onSetData(row({"3", "f", "", "g", "", "h", ""}));
    E.FinishImportData(error);
    EXPECT_EQ(Writes(), QStringList({"Insert 1|a", "Insert 1|b", "Insert 1|c", "Insert 2|d"}));
    EXPECT_EQ(Log.filter("Execution Aborted").size(), 1);
}

TEST_F(EngineTest, WrongPivotParametersStopTheStart)
{
    // These parameters need 1 fixed field plus 2 blocks of 1, that is 3 fields, but the package
    // has only 2.
    Prepare(TTestPackage({"A", "B"}, {{"X", "Mapped To", "A"}},
                         {"CrossTable=True", "FirstField=2", "Blocks=2", "BlockLength=1"})
                .Lines(),
            {"X"});
    QString error;
    EXPECT_FALSE(E.StartImportData(error));
    EXPECT_EQ(error, "Wrong pivot table parameters");
    // StartImportData returns this message only through its error argument. A host that calls it
    // directly has to show the text itself.
    EXPECT_EQ(Errors(), QStringList());
}

TEST_F(EngineTest, FastPathToleratesShortRowsAndCancelStopsTheReader)
{
    Prepare(TTestPackage({"A", "B"}, {{"X", "Mapped To", "A"}, {"Y", "Mapped To", "B"}}).Lines(), {"X", "Y"});
    QString error;
    ASSERT_TRUE(E.StartImportData(error));
    // The line has one value for two source fields. The value that isn't there must be taken as
    // null, not read past the end of the row.
    E.Reader().onSetData({{1, QString(), "only", false}});
    EXPECT_EQ(Writes(), QStringList({"Insert only|<null>"}));

    TStatusInfo status;
    bool stop = false;
    E.onProgress = [](TStatusInfo &Info, bool &StopLoad) {
        EXPECT_EQ(Info.Inserted, "1");
        StopLoad = true;
    };
    // The reader's progress call passes through the engine, which fills in the counters before the
    // host sees them: status goes in empty and arrives with Inserted at "1". The host's wish to
    // stop comes back as AbortExecution on the reader.
    E.Reader().onProgress(status, stop);
    EXPECT_TRUE(E.Reader().AbortExecution);
    E.FinishImportData(error);
    // A cancel by the host ends like an abort: the writer is told not to keep the load.
    EXPECT_EQ(W->Calls.last(), "Finish aborted=1");
}

TEST_F(EngineTest, CheckModeReportsEveryWrongFieldAndWritesNothing)
{
    E.CheckData = true;
    Prepare(TTestPackage({"A", "B"}, {{"X", "Mapped To", "A"}, {"Y", "Mapped To", "B"}}).Lines(), {"X", "Y"});
    QStringList seen;
    // The preview is called for rejected rows too, with the flag set. Stopping at record 2 keeps
    // the third row from being shown.
    E.onPreview = [&](const TZELFieldDefs &Row, bool &Stop, bool Rejected, qint32 RecNo, qint32) {
        seen << QStringLiteral("%1 %2 %3").arg(RecNo).arg(Row[0].StrValue, Rejected ? "true" : "false");
        Stop = RecNo == 2;
    };
    ASSERT_TRUE(Push({"bad\tbad", "ok\tok", "never\tseen"}));
    EXPECT_EQ(seen, QStringList({"1 bad true", "2 ok false"}));
    // Both wrong fields of row 1 are reported; the check does not stop at the first one in a row.
    EXPECT_EQ(Errors().size(), 2);
    EXPECT_EQ(Writes(), QStringList());
    EXPECT_TRUE(Log.contains("Information: Checking Data..."));
}

// ---------------------------------------------------------------------------------------------------
// Run log and load-error file

TEST_F(EngineTest, RunLogLinesHaveThreeColumnsAndRunsAppend)
{
    const QString dir = test::makeTempDir();
    E.WriteLog = true;
    E.SetLogFile(dir + "/run.log");
    Prepare(TTestPackage({"A"}, {{"X", "Mapped To", "A"}}).Lines(), {"X"});
    ASSERT_TRUE(Push({"bad"}));
    // The log file is still open after the run, so this line lands between the two runs. Trimming
    // removes the outer spaces, and CR, LF and tab each become one space, or the line would break
    // the three columns. That is why two blanks follow "two".
    E.InternalSimpleWriteToLog("Warning", "  two\r\nlines\tand a tab  ");
    E.CloseLogFile();
    ASSERT_TRUE(Push({"ok"}));

    QFile file(dir + "/run.log");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    // The first run gives 5 lines: three opening lines, the rejection and the closing line. The
    // warning makes 6, and the second run without a rejection adds 4.
    ASSERT_EQ(lines.size(), 10);
    for (const QString &line : lines)
        EXPECT_EQ(line.split('\t').size(), 3) << line.toStdString();
    EXPECT_TRUE(lines[0].startsWith("Information\t"));
    EXPECT_TRUE(lines[0].endsWith("\tStarting..."));
    EXPECT_TRUE(lines[3].endsWith("\tRecord/Line:1 Record Rejected: Field: X Message: bad value"));
    EXPECT_TRUE(lines[5].startsWith("Warning\t"));
    EXPECT_TRUE(lines[5].endsWith("\ttwo  lines and a tab"));
    EXPECT_TRUE(lines[6].endsWith("\tStarting..."));
}

TEST_F(EngineTest, ARunLogThatCannotBeCreatedFailsTheRunOnce)
{
    E.WriteLog = true;
    // The folder in this path is never created, so the log file cannot be opened.
    E.SetLogFile(test::makeTempDir() + "/missing/run.log");
    Prepare(TTestPackage({"A"}, {{"X", "Mapped To", "A"}}).Lines(), {"X"});
    QString error;
    EXPECT_FALSE(E.ImportData(error));
    EXPECT_TRUE(error.startsWith("Cannot access(Create) log file ")) << error.toStdString();
    // The first line of the log comes before the writer is asked for anything.
    EXPECT_EQ(W->Calls, QStringList());
    // The failure concerns only the file; the log handler still receives the closing line.
    EXPECT_EQ(Log.last(), "Information: Import is finished");
}

// A run log on a full disk: the rows are still written, and the run fails saying why.
TEST_F(EngineTest, ARunLogThatCannotBeWrittenFailsTheRunItsRowsWritten)
{
    E.WriteLog = true;
    // On Linux this device can be opened, but each write to it fails for lack of space. So the
    // start succeeds, and the failure comes out only at the finish.
    E.SetLogFile(QStringLiteral("/dev/full"));
    Prepare(TTestPackage({"A"}, {{"X", "Mapped To", "A"}}).Lines(), {"X"});
    QString error;
    ASSERT_TRUE(E.StartImportData(error)) << error.toStdString();
    for (int i = 0; i < 300; ++i)
        E.SetApplicationSourceDataRow(QString::number(i));
    EXPECT_FALSE(E.FinishImportData(error));
    EXPECT_TRUE(error.startsWith("The run log /dev/full could not be written: ")) << error.toStdString();
    EXPECT_EQ(Writes().size(), 300);
    EXPECT_EQ(E.Inserted(), 300);
}

TEST_F(EngineTest, LoadErrorFileIsCopiedAndDeletedOnlyWhenThisRunMadeIt)
{
    const QString dir = test::makeTempDir();
    E.WriteLog = true;
    E.SetLogFile(dir + "/run.log");
    Prepare(TTestPackage({"A"}, {{"X", "Mapped To", "A"}}).Lines(), {"X"});
    QString error;
    ASSERT_TRUE(E.StartImportData(error));
    // The name of the load-error file comes from the run log, with LD put before the extension:
    // run.log gives runLD.log.
    EXPECT_EQ(W->Settings().ErrorLog, dir + "/runLD.log");
    // The test plays the part of a writer that leaves a load-error file behind: it is written
    // after the start and before the finish, the time in which a file counts as made by this run.
    QFile made(W->Settings().ErrorLog);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.write("row 7 failed\r\nrow 9 failed\r\n");
    made.close();
    E.FinishImportData(error);
    // Each line of the file is copied to the log as an error, and then the file is removed.
    EXPECT_FALSE(QFile::exists(W->Settings().ErrorLog));
    EXPECT_TRUE(Log.contains("Error: row 7 failed"));
    EXPECT_TRUE(Log.contains("Error: row 9 failed"));

    // A file that was there before the run and that the writer left alone is someone else's.
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.write("not ours\n");
    made.close();
    Log.clear();
    ASSERT_TRUE(Push({"ok"}));
    // The file has the same name as before, but it was written before the run started, so it is
    // neither copied nor deleted.
    EXPECT_TRUE(QFile::exists(W->Settings().ErrorLog));
    EXPECT_FALSE(Log.contains("Error: not ours"));

    // Without a run log the writer gets a name of its own in the temporary folder.
    E.SetLogFile(QString());
    ASSERT_TRUE(E.StartImportData(error));
    EXPECT_TRUE(W->Settings().ErrorLog.startsWith(QDir::tempPath()));
    EXPECT_TRUE(W->Settings().ErrorLog.endsWith("LD.log"));
    E.FinishImportData(error);
}

TEST_F(EngineTest, SqlScriptRunsTheChunksBetweenSeparators)
{
    Prepare(TTestPackage({"A"}, {}).Lines(), {});
    // The script begins with a separator, has one in lower case with spaces around it, and has an
    // empty line before the last statement. None of these may give an empty chunk.
    const QString script = "GO\r\nselect 1\r\n go \r\nselect fail\r\nGO\r\n\r\nselect 3";
    // The result is the number of chunks that failed. With false as the last argument the run goes
    // on after a failure, so select 3 is still sent.
    EXPECT_EQ(E.ExecSqlScript(script, "go", false), 1);
    EXPECT_EQ(W->Calls, QStringList({"StartSqlScript", "Sql select 1", "Sql select fail", "Sql select 3",
                                     "EndSqlScript"}));
    EXPECT_TRUE(Log.contains("Error: syntax error"));
    W->Calls.clear();
    EXPECT_EQ(E.ExecSqlScript(script, "go", true), 1);
    // With true the run stops at the first failure and select 3 is not sent, but EndSqlScript is
    // still called to close what StartSqlScript opened.
    EXPECT_EQ(W->Calls, QStringList({"StartSqlScript", "Sql select 1", "Sql select fail", "EndSqlScript"}));
}

} // namespace
