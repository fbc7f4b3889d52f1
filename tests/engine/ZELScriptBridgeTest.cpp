/*
 * Drives the script bridge through its public calls in the order a run uses them: calculations or
 * a filter are prepared once, a row is set, and the prepared text is evaluated against that row.
 * The fixture plays the engine. Its source fields and parameter array are handed to the bridge
 * once and changed in place afterwards, and the next evaluation sees the new values. Log lines and
 * package variables go through callbacks into plain containers, so a test can tell what the bridge
 * asked of its host from what it answered itself.
 */
#include "engine/ZELScriptBridge.h"
#include "foundation/ZelSettings.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// The position of a name here is its index in the fixture's Parameters: LINENUMBER is 4,
// RECORDNUMBER 5, SOURCE_FILE_NAME 7 and SOURCE_FILE_CREATION_DATE 10. SetRow and the system
// variable test use these numbers directly, so a name inserted in the middle breaks them.
const QStringList &ParameterNames()
{
    static const QStringList names = {QStringLiteral("COMPUTERNAME"),
                                      QStringLiteral("OSUSERNAME"),
                                      QStringLiteral("DBUSERNAME"),
                                      QStringLiteral("BLOCKNUMBER"),
                                      QStringLiteral("LINENUMBER"),
                                      QStringLiteral("RECORDNUMBER"),
                                      QStringLiteral("SYSTEM_DATE"),
                                      QStringLiteral("SOURCE_FILE_NAME"),
                                      QStringLiteral("SOURCE_TABLE_NAME"),
                                      QStringLiteral("OUTPUT_RECORDNUMBER"),
                                      QStringLiteral("SOURCE_FILE_CREATION_DATE")};
    return names;
}

TFieldMap Field(const char *Name)
{
    TFieldMap f;
    f.FieldName = QString::fromUtf8(Name);
    return f;
}

// Expression goes in as the user wrote it. PrepareCalculations later moves that text to MappedTo
// and puts the rewritten form here.
TZELFieldDef Target(const char *Name, TFieldMapingType Mapping, const char *Expression)
{
    TZELFieldDef f;
    f.FieldName = QString::fromUtf8(Name);
    f.MappingType = Mapping;
    f.Expression = QString::fromUtf8(Expression);
    return f;
}

// The engine's side: source fields with the current row's values, the system parameters, a log and
// the host's package variables.
class ZELScriptBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Number text depends on the regional settings, so they are fixed before a script runs:
        // 1.25 doubled has to read 2.5 whatever the machine's locale.
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        Bridge.OnWriteToLog = [this](const QString &Status, const QString &Message) {
            Log.append(Status + QLatin1Char('\t') + Message);
        };
        // The name is recorded before the lookup, so a test can see that the host was asked even
        // when it holds nothing under that name and answers with an empty string.
        Bridge.OnGetPackageVariable = [this](const QString &Name) {
            HostReads.append(Name);
            return HostVariables.value(Name);
        };
        Bridge.OnSetPackageVariable = [this](const QString &Name, const QString &Value) {
            HostVariables.insert(Name, Value);
        };
    }

    // Fills the fields in their declared order. Values may hold at most as many entries as
    // SourceFields, which is three; with fewer, the remaining fields keep the previous row's
    // values.
    void SetRow(qint32 LineNumber, std::initializer_list<const char *> Values)
    {
        size_t i = 0;
        for (const char *v : Values)
            SourceFields[i++].Value = QString::fromUtf8(v);
        Parameters[4] = Parameters[5] = QString::number(LineNumber);
    }

    // Members are built in the order they are declared, so the fields and parameters must stand
    // before Bridge, which receives both. AMOUNT is stored without brackets, yet scripts refer to
    // it as [AMOUNT].
    TFieldMaps SourceFields{Field("[ID]"), Field("[CITY]"), Field("AMOUNT")};
    StringArray Parameters = StringArray(11);
    TZelScriptBridge Bridge{SourceFields, Parameters, ParameterNames()};
    QStringList Log;
    QHash<QString, QString> HostVariables;
    QStringList HostReads;
};

TEST_F(ZELScriptBridgeTest, CalculationsAreCompiledOnceAndEvaluatedPerRow)
{
    // Calculate takes the position in this list, not a position among the calculations: A is
    // merely mapped, and C is still number 2.
    TZELFieldDefs targets{Target("A", fmtMappedTo, ""),
                          Target("B", fmtCalculation, "UpperCase([city]) + '-' + IntToStr([ID] * 2)"),
                          Target("C", fmtCalculation,
                                 "GETSYSTEMVARIABLE('LINENUMBER') + '/' + "
                                 "GetSystemVariable('linenumber')"),
                          Target("D", fmtCalculation, "'[CITY]' + \"[CITY]\"")};
    ASSERT_TRUE(Bridge.PrepareCalculations(targets));
    EXPECT_EQ(targets[1].MappedTo, QStringLiteral("UpperCase([city]) + '-' + IntToStr([ID] * 2)"));
    // A reference becomes a call with the field's index, found without regard to case: [city] is
    // field 1. The next check shows the two quoted forms: inside single quotes the text is left
    // alone, inside double quotes it becomes GetSFS.
    EXPECT_EQ(targets[1].Expression, QStringLiteral("UpperCase(GetSFF(1)) + '-' + IntToStr(GetSFF(0) * 2)"));
    EXPECT_EQ(targets[3].Expression, QStringLiteral("'[CITY]' + GetSFS(1)"));
    EXPECT_TRUE(targets[0].MappedTo.isEmpty());

    const char *cities[] = {"oslo", "bergen", "tromsø"};
    for (int row = 1; row <= 3; ++row) {
        // The temporary byte array lives until the end of the whole statement, so the pointer from
        // constData stays valid while SetRow copies the text. The IDs are 10, 20 and 30, which
        // makes the doubled ID of the last row 60.
        SetRow(row, {QByteArray::number(row * 10).constData(), cities[row - 1], "1.5"});
        // The function is found in either case, but the variable's name has to match exactly:
        // 'linenumber' yields an empty string, so row 2 gives "2/" and not "2/2".
        EXPECT_EQ(Bridge.Calculate(2), QStringLiteral("%1/").arg(row));
    }
    // The library's UpperCase (which a script reaches before the standard one) maps every letter.
    EXPECT_EQ(Bridge.Calculate(1), QStringLiteral("TROMSØ-60"));
    // GetSFS returns the value with double quotes around it, while the single-quoted part stays
    // the literal text [CITY].
    EXPECT_EQ(Bridge.Calculate(3), QStringLiteral("[CITY]\"tromsø\""));
}

TEST_F(ZELScriptBridgeTest, NoCalculationMeansNoScriptWork)
{
    TZELFieldDefs targets{Target("A", fmtMappedTo, ""), Target("B", fmtSqlFunction, "NOW()")};
    EXPECT_FALSE(Bridge.PrepareCalculations(targets));
    // A filter of nothing but blanks and line breaks counts as no filter, and without a filter a
    // row passes.
    EXPECT_FALSE(Bridge.PrepareFilter(QStringLiteral("  \r\n")));
    EXPECT_TRUE(Bridge.EvaluateFilter());
}

TEST_F(ZELScriptBridgeTest, ACompileErrorIsLoggedOnceAndFailsEveryRow)
{
    TZELFieldDefs targets{Target("B", fmtCalculation, "Copy([CITY], 1)")};
    // The result says that there are calculations, not that they compiled: Copy lacks its third
    // argument, and the failure shows in the log and later in Calculate.
    ASSERT_TRUE(Bridge.PrepareCalculations(targets));
    ASSERT_EQ(Log.size(), 1);
    EXPECT_EQ(Log[0],
              QStringLiteral("Error\tCannot compile the calculation of field B: Wrong number of arguments "
                             "for 'Copy': 3 expected, 2 given at line 1, column 1"));
    for (int row = 1; row <= 2; ++row) {
        SetRow(row, {"1", "x", "2"});
        try {
            Bridge.Calculate(0);
            ADD_FAILURE();
        } catch (const EZelError &e) {
            // What Calculate throws is the bare compile message. The words naming field B belong
            // to the log entry, which is not written again for later rows.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Wrong number of arguments")));
        }
    }
    EXPECT_EQ(Log.size(), 1);
}

TEST_F(ZELScriptBridgeTest, FilterComparesQuotedReferencesWithTheQuotedValue)
{
    // The literal holds double quotes inside single ones because GetSFS(1) yields "Oslo" with its
    // quotes; comparing with a plain 'Oslo' would not match.
    ASSERT_TRUE(Bridge.PrepareFilter(QStringLiteral("\"[CITY]\" = '\"Oslo\"'")));
    EXPECT_EQ(Bridge.Filter(), QStringLiteral("GetSFS(1) = '\"Oslo\"'"));
    SetRow(1, {"1", "Oslo", "0"});
    EXPECT_TRUE(Bridge.EvaluateFilter());
    SetRow(2, {"2", "Bergen", "0"});
    EXPECT_FALSE(Bridge.EvaluateFilter());
}

TEST_F(ZELScriptBridgeTest, AFilterThatCannotRunEndsTheRunWithItsMessage)
{
    try {
        // An unknown field is found while the filter is prepared, and the message quotes the
        // filter as written. The bridge can still be given another filter afterwards.
        Bridge.PrepareFilter(QStringLiteral("[NOPE] = 1"));
        ADD_FAILURE();
    } catch (const EZelError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral(
                      "Cannot execute filter [NOPE] = 1 Unknown source field '[NOPE]' at line 1, column 1"));
    }
    ASSERT_TRUE(Bridge.PrepareFilter(QStringLiteral("[AMOUNT] / [ID] > 1")));
    // AMOUNT is 5 and ID is 0, so the filter compiles and fails only when evaluated.
    SetRow(1, {"0", "x", "5"});
    try {
        Bridge.EvaluateFilter();
        ADD_FAILURE();
    } catch (const EZelError &e) {
        // The message quotes the rewritten filter, but column 10 is the slash in the text as
        // written: [AMOUNT] takes 8 characters and a blank the ninth. In the rewritten text the
        // slash stands at 11.
        EXPECT_EQ(e.message(),
                  QStringLiteral("Cannot execute filter GetSFF(2) / GetSFF(0) > 1 Floating point "
                                 "division by zero at line 1, column 10"));
    }
}

TEST_F(ZELScriptBridgeTest, SourceFieldIndexesAreChecked)
{
    // With three fields, index 7 is out of range and '1x' is not a number, while the text '2' is
    // accepted as an index. The two bad ones show as errors from Calculate.
    TZELFieldDefs targets{Target("A", fmtCalculation, "GetSFF(7)"),
                          Target("B", fmtCalculation, "GetSFF('1x')"),
                          Target("C", fmtCalculation, "GetSFF('2') + GetSFS(0)")};
    Bridge.PrepareCalculations(targets);
    SetRow(1, {"1", "x", "9"});
    EXPECT_THROW(Bridge.Calculate(0), EZelError);
    EXPECT_THROW(Bridge.Calculate(1), EZelError);
    EXPECT_EQ(Bridge.Calculate(2), QStringLiteral("9\"1\""));
}

TEST_F(ZELScriptBridgeTest, VariablesAndPackageVariables)
{
    TZELFieldDefs targets{Target("Set", fmtCalculation,
                                 "SetVariable('Count', IntToStr(StrToIntDef(GetVariable('Count'), 0) + 1))"),
                          Target("Get", fmtCalculation, "GetVariable('Count')"),
                          Target("Pkg", fmtCalculation, "GetPackageVariable('Count')"),
                          Target("SetPkg", fmtCalculation, "SetPackageVariable('Mode', 'fast')"),
                          Target("Host", fmtCalculation, "GetVariable('HostOnly')")};
    Bridge.PrepareCalculations(targets);
    // SetVariable gives no value, so the field is empty. The first call finds no Count and stores
    // 0 + 1, the second makes it 2.
    EXPECT_EQ(Bridge.Calculate(0), QString());
    // A name the store lacks is looked up at the host, as HostOnly shows at the end. This drops
    // such reads of the first call, so that the check below counts later ones only.
    HostReads.clear();
    EXPECT_EQ(Bridge.Calculate(0), QString());
    // The store answers without asking the host.
    EXPECT_EQ(Bridge.Calculate(1), QStringLiteral("2"));
    EXPECT_TRUE(HostReads.isEmpty());
    // The package variable asks the host first; the host was told every SetVariable.
    EXPECT_EQ(Bridge.Calculate(2), QStringLiteral("2"));
    EXPECT_EQ(HostReads, QStringList{QStringLiteral("Count")});
    HostVariables.insert(QStringLiteral("Count"), QStringLiteral("host"));
    EXPECT_EQ(Bridge.Calculate(2), QStringLiteral("host"));
    // Reading the package variable did not copy the host's text into the store: GetVariable still
    // answers 2.
    EXPECT_EQ(Bridge.Calculate(1), QStringLiteral("2"));
    Bridge.Calculate(3);
    EXPECT_EQ(HostVariables.value(QStringLiteral("Mode")), QStringLiteral("fast"));
    // SetPackageVariable writes to both sides, the host and the bridge's own store.
    EXPECT_EQ(Bridge.Variables().GetValueOf(QStringLiteral("Mode")), QStringLiteral("fast"));
    HostVariables.insert(QStringLiteral("HostOnly"), QStringLiteral("h"));
    EXPECT_EQ(Bridge.Calculate(4), QStringLiteral("h"));
}

TEST_F(ZELScriptBridgeTest, SystemVariablesAndTheLog)
{
    TZELFieldDefs targets{Target("F", fmtCalculation, "GetSystemVariable('SOURCE_FILE_NAME')"),
                          Target("T", fmtCalculation, "GetSystemVariable('SOURCE_TABLE_NAME')"),
                          Target("L", fmtCalculation, "WriteToLog('Warning', '  odd row '#13#10)"),
                          Target("U", fmtCalculation, "GetSystemVariable('NOSUCH')")};
    Bridge.PrepareCalculations(targets);
    TReaderConnection connection;
    connection.SourceFile = QStringLiteral("C:\\data\\in.txt");
    connection.Table = QStringLiteral("orders");
    connection.SourceFileCreationDate = QStringLiteral("2024-01-02");
    Bridge.SourceChanged(connection);
    // The parameter keeps the full path, but a script asking for SOURCE_FILE_NAME gets the bare
    // file name in.txt. The host is told the full path.
    EXPECT_EQ(Parameters[7], QStringLiteral("C:\\data\\in.txt"));
    EXPECT_EQ(Parameters[10], QStringLiteral("2024-01-02"));
    EXPECT_EQ(Bridge.Calculate(0), QStringLiteral("in.txt"));
    EXPECT_EQ(Bridge.Calculate(1), QStringLiteral("orders"));
    EXPECT_EQ(HostVariables.value(QStringLiteral("<Source File>")), QStringLiteral("C:\\data\\in.txt"));
    EXPECT_EQ(HostVariables.value(QStringLiteral("<Source Table>")), QStringLiteral("orders"));
    EXPECT_EQ(Bridge.Calculate(2), QString());
    // The blanks and the line break around the message are cut before it reaches the log.
    EXPECT_EQ(Log, QStringList{QStringLiteral("Warning\todd row")});
    // An unknown system variable reads as empty and raises no error.
    EXPECT_EQ(Bridge.Calculate(3), QString());
}

TEST_F(ZELScriptBridgeTest, ScriptFieldsAreCalculationsToo)
{
    // A script field is a whole block that hands back its value by assigning Result; a calculation
    // is a single expression.
    TZELFieldDefs targets{Target("S", fmtScript, "begin Result := [AMOUNT] * 2 end")};
    EXPECT_TRUE(Bridge.PrepareCalculations(targets));
    SetRow(1, {"1", "x", "1.25"});
    EXPECT_EQ(Bridge.Calculate(0), QStringLiteral("2.5"));
}

} // namespace

// A reader fills the same row entries in place: a field that turns null reads as empty, and its
// text again once it is not.
TEST_F(ZELScriptBridgeTest, ARowFilledInPlaceShowsEachRowsNulls)
{
    TZELFieldDefs targets{Target("A", fmtCalculation, "[ID] + '|' + [CITY] + '|' + [AMOUNT]")};
    ASSERT_TRUE(Bridge.PrepareCalculations(targets));
    // One vector serves all the cases, so the bridge gets the same address each time and cannot
    // tell a new row by its pointer.
    TTrValues row(3);
    struct TCase
    {
        const char *City;
        bool CityNull;
        const char *Expected;
    };
    // The null rows carry leftover text on purpose: the null flag has to win over StrValue. Two
    // nulls in a row and then a real value check both that the null persists and that it goes away
    // again.
    const TCase cases[] = {{"Oslo", false, "7|Oslo|2"},
                           {"Lyon", false, "7|Lyon|2"},
                           {"stale", true, "7||2"},
                           {"stale", true, "7||2"},
                           {"Bergen", false, "7|Bergen|2"}};
    for (const TCase &c : cases) {
        row[0].StrValue = QStringLiteral("7");
        row[1].StrValue = QString::fromUtf8(c.City);
        row[1].ValueIsNull = c.CityNull;
        row[2].StrValue = QStringLiteral("2");
        Bridge.SetRow(&row);
        EXPECT_EQ(Bridge.Calculate(0), QString::fromUtf8(c.Expected)) << c.City;
    }
}
