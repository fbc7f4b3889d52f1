// The library's own functions as scripts reach them through the process-wide table.

#include "script/JvInterpreterZel.h"
#include "foundation/ZelSettings.h"
#include "script/ScriptInterpreter.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

class JvInterpreterZelTest : public ::testing::Test
{
protected:
    // The function table is shared by the whole process, so registering once for the suite is
    // enough; each test still gets a fresh Interpreter.
    static void SetUpTestSuite() { RegisterScriptFunctions(); }
    // The expected texts "2.5" and "12/15/2026" depend on these regional settings.
    void SetUp() override { SetRegionalSettings(TFormatSettings::fixedEnglish()); }

    TScriptInterpreter Interpreter;
};

TEST_F(JvInterpreterZelTest, IifReturnsTheChosenValueWithItsOwnKind)
{
    struct TCase
    {
        const char *Source;
        TScriptValueKind Kind;
        const char *Text;
    };
    // Conditions need not be Boolean: 3 counts as true and 0 as false, and text is accepted when
    // it spells true or false, ignoring case and surrounding blanks. The function name ignores
    // case as well.
    const TCase cases[] = {
        {"Iif(1 < 2, 12, 'no')", svkInteger, "12"},
        {"Iif(False, 'yes', 2.5)", svkFloat, "2.5"},
        {"iif(3, 'yes', 'no')", svkText, "yes"},
        {"IIF(0, 'yes', 'no')", svkText, "no"},
        {"Iif(' true ', 'yes', 'no')", svkText, "yes"},
        {"Iif('FALSE', 'yes', Null)", svkNull, ""},
        {"Iif(True, EncodeDate(2026, 12, 15), 0)", svkDateTime, "12/15/2026"},
        {"Iif(True, 1 = 1, 0) = True", svkBoolean, "True"},
        // The value reaches the caller unconverted: a number still adds as a number.
        {"Iif(True, 2, '') + 3", svkInteger, "5"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Source);
        const TScriptValue v = Interpreter.Evaluate(QString::fromUtf8(c.Source));
        EXPECT_EQ(v.kind(), c.Kind);
        // For Null only the kind is checked; the empty text in its row is just a filler.
        if (v.kind() != svkNull) {
            EXPECT_EQ(v.toText(), QString::fromUtf8(c.Text));
        }
    }
}

TEST_F(JvInterpreterZelTest, IifEvaluatesEveryArgumentAndNeedsABooleanCondition)
{
    // Arguments are evaluated before Iif runs, so it cannot guard an expression: in the first row
    // the condition is True, yet 1 div 0 still fails.
    const std::pair<const char *, const char *> cases[] = {
        // The value not chosen is still evaluated, and its error ends the call.
        {"Iif(True, 1, 1 div 0)", "Division by zero"},
        {"Iif(False, StrToInt('x'), 2)", "'x' is not a valid integer value"},
        {"Iif(Null, 1, 2)", "Iif: Could not convert variant of type (Null) into type (Boolean)"},
        {"Iif('maybe', 1, 2)", "Iif: Could not convert variant of type (String) into type (Boolean)"},
        {"Iif(True, 1)", "Wrong number of arguments for 'Iif': 3 expected, 2 given"},
    };
    for (const auto &[Source, Reason] : cases) {
        SCOPED_TRACE(Source);
        try {
            Interpreter.Evaluate(QString::fromUtf8(Source));
            // Reached only if Evaluate returns normally, so a script that wrongly succeeds fails
            // the test.
            ADD_FAILURE() << "no error";
        } catch (const EScriptError &e) {
            // Compares the whole reason, including the "Iif: " prefix that conversion errors carry
            // and errors from evaluating an argument do not.
            EXPECT_EQ(e.Reason(), QString::fromUtf8(Reason));
        }
    }
}

} // namespace
