/*
 * Runs script source through the interpreter under fixed regional settings and compares values,
 * kinds, error texts and positions. Tables of source and expected outcome cover expressions,
 * statements, editor snippets and faults, while other tests run one compiled program several times
 * to show what may survive a run. The later fixtures build on the first: one gives the interpreter
 * a host that answers field references through callbacks, the next also offers the row's texts by
 * address. In both, the row is read when the program runs, so a script is compiled once and the
 * row is changed under it. The host is set up before compiling, since compiled programs hold on to
 * the places of those texts.
 */
#include "script/ScriptInterpreter.h"
#include "foundation/ZelSettings.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

class ScriptInterpreterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The expected texts depend on these settings, such as the point in 3.5 and the
        // month-first date 2/29/2024. They are set anew before each test, so a change made by
        // another test does not carry over.
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        // The fixture's interpreter is already constructed when this runs, so functions have to be
        // found by later compiles and not gathered at construction. It also runs once per test, so
        // registering again must leave the table usable.
        RegisterScriptFunctions();
    }

    TScriptValue Eval(const QString &Source) const { return Interpreter.Evaluate(Source); }
    QString Text(const QString &Source) const { return Eval(Source).toText(); }

    TScriptInterpreter Interpreter;
};

// The kind is stated next to the text because the text alone can hide a change of type: 2 ** 3 **
// 2 must be a svkFloat, though its text 512 looks like an integer.
struct TValueCase
{
    const char *Source;
    const char *Text;
    TScriptValueKind Kind;
};

TEST_F(ScriptInterpreterTest, ExpressionsGiveTheirValues)
{
    // Several rows pin down how operators bind. 2 ** 3 ** 2 groups from the right, as 2 ** 9 =
    // 512; from the left it would be 8 ** 2 = 64. -2 ** 2 negates last and gives -4. In not 1 = 2
    // the not binds first, so the integer -2 is compared with 2 and the answer is False. The
    // largest 64-bit integer plus 1 moves on to a float and does not wrap round.
    const TValueCase cases[] = {
        // precedence and associativity
        {"1 + 2 * 3", "7", svkInteger},
        {"(1 + 2) * 3", "9", svkInteger},
        {"10 - 4 - 3", "3", svkInteger},
        {"2 ** 3 ** 2", "512", svkFloat},
        {"-2 ** 2", "-4", svkFloat},
        {"7 div 2", "3", svkInteger},
        {"7 mod 3", "1", svkInteger},
        {"7 % 3", "1", svkInteger},
        {"7 / 2", "3.5", svkFloat},
        {"1 shl 4", "16", svkInteger},
        {"256 shr 4", "16", svkInteger},
        {"not 1 = 2", "False", svkBoolean},
        {"not (1 = 2)", "True", svkBoolean},
        {"(1 < 2) and (2 < 3)", "True", svkBoolean},
        {"(1 > 2) or (2 > 3)", "False", svkBoolean},
        {"True xor True", "False", svkBoolean},
        {"6 and 3", "2", svkInteger},
        {"6 or 3", "7", svkInteger},
        {"1 <> 1", "False", svkBoolean},
        {"2 >= 2", "True", svkBoolean},
        // literals
        {"$FF", "255", svkInteger},
        {"1.5e3", "1500", svkFloat},
        {"'it''s'", "it's", svkText},
        {"'a'#65#$42'c'", "aABc", svkText},
        {"Length(#13#10)", "2", svkInteger},
        {"'x' // comment", "x", svkText},
        {"{ block } 1 (* old style *) + 1", "2", svkInteger},
        // variants and conversions
        {"'5' + 1", "6", svkFloat},
        {"'ab' + 'cd'", "abcd", svkText},
        {"'3' * '4'", "12", svkFloat},
        {"'10' > 9", "True", svkBoolean},
        {"'abc' < 'abd'", "True", svkBoolean},
        {"1 + 0.5", "1.5", svkFloat},
        {"9223372036854775807 + 1", "9.22337203685478E18", svkFloat},
        {"0.1 + 0.2", "0.3", svkFloat},
        {"1 / 3", "0.333333333333333", svkFloat},
        {"0.00001", "1E-5", svkFloat},
        {"True = 'true'", "True", svkBoolean},
        {"EncodeDate(2024, 2, 28) + 1", "2/29/2024", svkDateTime},
        {"EncodeDate(2024, 3, 1) - EncodeDate(2024, 2, 1)", "29", svkFloat},
        // null
        {"Null", "", svkNull},
        {"Null + 1", "", svkNull},
        {"Null = Null", "True", svkBoolean},
        {"Null = 0", "False", svkBoolean},
        {"Null < 0", "True", svkBoolean},
        // case-insensitive names, zero-argument calls without parentheses
        {"uppercase('abc')", "ABC", svkText},
        {"PI > 3", "True", svkBoolean},
        {"pi() < 4", "True", svkBoolean},
    };
    for (const TValueCase &c : cases) {
        SCOPED_TRACE(c.Source);
        const TScriptValue v = Eval(QString::fromUtf8(c.Source));
        EXPECT_EQ(v.kind(), c.Kind);
        // For a null the kind says everything, so the text column of those rows is not compared.
        if (v.kind() != svkNull) {
            EXPECT_EQ(v.toText(), QString::fromUtf8(c.Text));
        }
    }
}

TEST_F(ScriptInterpreterTest, StatementsAndProgramForms)
{
    // The loop results tell exact stepping from near misses. The while loop takes i through 2, 4
    // and 6 and stops at 6; Break at 4 leaves 1 + 2 + 3 = 6; Continue on even numbers leaves 1 + 3
    // + 5 = 9. Exit keeps the Result set before it. In the nested try, the finally part sets x to
    // 3 while Abort passes through, and the outer except then ends the Abort.
    const std::pair<const char *, const char *> cases[] = {
        {"begin Result := 12 end;", "12"},
        {"begin\r\n Result:=12\r\nend;", "12"},
        {"var i, s: integer;\nbegin s := 0; for i := 1 to 10 do s := s + i; Result := s end.", "55"},
        {"var i: integer; s: string; begin for i := 3 downto 1 do s := s + IntToStr(i); Result := s end",
         "321"},
        {"var i: integer; begin i := 0; while i < 5 do i := i + 2; Result := i end", "6"},
        {"var i: integer; begin i := 0; repeat i := i + 1 until i >= 3; Result := i end", "3"},
        {"var i, s: integer; begin for i := 1 to 10 do begin if i = 4 then Break; s := s + i end; Result := "
         "s end",
         "6"},
        {"var i, s: integer; begin for i := 1 to 5 do begin if i mod 2 = 0 then Continue; s := s + i end; "
         "Result := s end",
         "9"},
        {"begin Result := 1; Exit; Result := 2 end", "1"},
        {"if 1 < 2 then Result := 'a' else Result := 'b'", "a"},
        {"if 1 > 2 then Result := 'a' else if 2 > 1 then Result := 'c'", "c"},
        {"case 2 of 1: Result := 'one'; 2, 3: Result := 'two or three'; else Result := 'other' end",
         "two or three"},
        {"case 7 of 1..5: Result := 'low'; 6..9: Result := 'high' end", "high"},
        {"case 'b' of 'a': Result := 1; else Result := 5; end", "5"},
        {"var x: integer; begin try x := 1 div 0 except x := 2 end; Result := x end", "2"},
        {"var x: integer; begin try try Abort finally x := 3 end except end; Result := x end", "3"},
        {"const version = '1.23'; begin Result := version end", "1.23"},
        {"const two: integer = 1 + 1; begin Result := two * 2 end", "4"},
        {"var s: string; begin s := 5; Result := s + s end", "55"},
        {"var n: integer; begin n := '42'; Result := n + 1 end", "43"},
        {"var v; begin end", ""},
        // no Result: the last expression statement's value
        {"1; 2; 'last'", "last"},
        {"var s: string; s := 'x'; s + 'y'", "xy"},
        // Result wins over a later expression statement
        {"Result := 'r'; 'e'", "r"},
    };
    for (const auto &[source, expected] : cases) {
        SCOPED_TRACE(source);
        EXPECT_EQ(Text(QString::fromUtf8(source)), QString::fromUtf8(expected));
    }
}

// The snippets the expression editor inserts, as the catalogue holds them (lines end in CR LF), with
// the variables they use declared in front.
TEST_F(ScriptInterpreterTest, CatalogueTemplatesCompileAndRun)
{
    // Stands in for the host function one snippet calls. The name arrives in upper case, however
    // the script spells it, and an empty callback tells the interpreter that the host does not
    // know the name with that many arguments.
    Interpreter.Host.ResolveName = [](const QString &Name, int Count) -> TScriptCallback {
        if (Name == QLatin1String("GETVARIABLE") && Count == 1)
            return [](TScriptValue &Result, const TScriptArgs &Args) {
                Result = QStringLiteral("value of ") + Args[0].toText();
            };
        return TScriptCallback();
    };
    // Integer variables start at 0, which decides the expected values: A < B is 0 < 0, so the else
    // branch returns B as 0, and case A matches neither 1 nor 2 and gives 5.
    const QString declare = QStringLiteral("var A, B, i: integer;\r\n");
    const std::pair<const char *, const char *> templates[] = {
        {"begin\r\n  Result :=GetVariable('Variable Name')\r\nend;", "value of Variable Name"},
        {"begin\r\n Result:=12\r\nend;", "12"},
        {"var\r\nMyVariable : integer;", ""},
        {"if A < B then\r\nResult := A\r\nelse\r\nResult := B", "0"},
        {"For i:=0 to 10 do", ""},
        {"while a>b do", ""},
        {"repeat until a>b", ""},
        {"case A of \r\n    1:\r\n       Result := 1;\r\n    2:\r\n      Result := 3;\r\n    else\r\n      "
         "Result := 5;\r\n  end;",
         "5"},
        {"try \r\nfinally\r\nend;", ""},
        {"try \r\nexcept\r\nend;", ""},
    };
    for (const auto &[snippet, expected] : templates) {
        SCOPED_TRACE(snippet);
        // The snippet decides its own prefix. One that opens with var brings its declaration
        // along; the repeat loop gets b = -1, so 0 > -1 holds after the first pass; the others get
        // the common variables, with which the while condition 0 > 0 fails at once.
        const QString text = QString::fromUtf8(snippet);
        // "repeat until a>b" must find a > b to stop, "while a>b do" must not.
        const QString source = text.startsWith(QLatin1String("var")) ? text
                               : text.startsWith(QLatin1String("repeat"))
                                   ? QStringLiteral("var a: integer;\r\nconst b = -1;\r\n") + text
                                   : declare + text;
        EXPECT_EQ(Text(source), QString::fromUtf8(expected));
    }
}

TEST_F(ScriptInterpreterTest, VariablesStartAfreshOnEveryRun)
{
    // Compiled once and run twice: if n kept its value between runs, the second would give 2.
    auto program = Interpreter.Compile(QStringLiteral("var n: integer; begin n := n + 1; Result := n end"));
    EXPECT_EQ(program->Run().toText(), QStringLiteral("1"));
    EXPECT_EQ(program->Run().toText(), QStringLiteral("1"));
}

// Line and Column count from 1 and name the place the error is reported at, which is not always
// where the script starts to go wrong.
struct TErrorCase
{
    const char *Source;
    const char *Reason;
    int Line;
    int Column;
};

TEST_F(ScriptInterpreterTest, FaultsAreReportedWithTheirPosition)
{
    // The column depends on the kind of fault. A missing token is reported where it was expected:
    // (1 + 2 is six characters long, so the end of the script is column 7. An open string is
    // reported at its opening quote, column 9 after version= on the second line. A failing
    // operator gives its own place, so 1 div 0 points at the div in column 3, and a failing call
    // gives the start of its name.
    const TErrorCase cases[] = {
        {"Foo(1)", "Undeclared identifier: 'Foo'", 1, 1},
        {"1 +\n  Bar", "Undeclared identifier: 'Bar'", 2, 3},
        {"Copy('abc', 1)", "Wrong number of arguments for 'Copy': 3 expected, 2 given", 1, 1},
        {"PI(1)", "Wrong number of arguments for 'PI': 0 expected, 1 given", 1, 1},
        {"'abc", "Unterminated string", 1, 1},
        {"{ open", "Unterminated comment", 1, 1},
        {"1 ? 2", "Invalid character '?'", 1, 3},
        {"(1 + 2", "')' expected but end of script found", 1, 7},
        {"1 2", "';' expected but '2' found", 1, 3},
        {"begin Result := 1", "END expected but end of script found", 1, 18},
        {"const c = 1; begin c := 2 end", "Left side cannot be assigned to: 'c'", 1, 20},
        {"var x: widget;", "Unknown type 'widget'", 1, 8},
        {"Break", "'Break' outside of a loop", 1, 1},
        {"[CITY]", "Unknown source field '[CITY]'", 1, 1},
        {"const\nversion='1.23;", "Unterminated string", 2, 9},
        // run-time faults carry the place of the operator or call
        {"1 div 0", "Division by zero", 1, 3},
        {"1 / 0", "Floating point division by zero", 1, 3},
        {"'abc' + 1", "Could not convert variant of type (String) into type (Double)", 1, 7},
        {"StrToInt('x1')", "'x1' is not a valid integer value", 1, 1},
        {"begin\n  Result := Sqrt(-1)\nend", "Invalid floating point operation", 2, 13},
        {"if 'maybe' then 1", "Could not convert variant of type (String) into type (Boolean)", 1, 4},
    };
    for (const TErrorCase &c : cases) {
        SCOPED_TRACE(c.Source);
        try {
            Eval(QString::fromUtf8(c.Source));
            // Needed because a script that runs without error would otherwise pass unnoticed: the
            // checks stand in the handler alone.
            ADD_FAILURE() << "no error";
        } catch (const EScriptError &e) {
            EXPECT_EQ(e.Reason(), QString::fromUtf8(c.Reason));
            EXPECT_EQ(e.Line(), c.Line);
            EXPECT_EQ(e.Column(), c.Column);
            // Reason() holds the bare text, while the full message carries the position at its
            // end.
            EXPECT_TRUE(
                e.message().endsWith(QStringLiteral(" at line %1, column %2").arg(c.Line).arg(c.Column)));
        }
    }
}

TEST_F(ScriptInterpreterTest, AbortIsSilentAndStopsTheRun)
{
    // With no except part in the script to take it, Abort leaves the run as EZelAbort and the
    // Result set before it is not handed out. The nested try among the statement cases shows an
    // Abort that a script does catch.
    EXPECT_THROW(Eval(QStringLiteral("begin Result := 1; Abort; Result := 2 end")), EZelAbort);
}

TEST_F(ScriptInterpreterTest, SetCurrentDirStaysInsideTheRun)
{
    // Remembered so that the process's own folder can be compared after the run.
    const QString before = QDir::currentPath();
    const QString dir = QDir::tempPath();
    auto program = Interpreter.Compile(
        QStringLiteral("begin SetCurrentDir('%1'); Result := GetCurrentDir end").arg(dir));
    EXPECT_EQ(program->Run().toText(), QDir::cleanPath(dir));
    EXPECT_EQ(QDir::currentPath(), before);
    // A new run starts from the process's folder again, not from the one the earlier script chose.
    EXPECT_EQ(Text(QStringLiteral("GetCurrentDir")), before);
}

// A host that answers GETSFF / GETSFS from a fixed row and one name of its own.
class ScriptHostTest : public ScriptInterpreterTest
{
protected:
    void SetUp() override
    {
        ScriptInterpreterTest::SetUp();
        // The answer is a position in Names, counted from 0, or -1 for a name that is no field.
        // Case is ignored, so [city] gives 1 and zip gives 2; the brackets are part of the name
        // where Names has them.
        Interpreter.Host.SourceFieldIndex = [this](const QString &Reference) {
            for (int i = 0; i < static_cast<int>(Names.size()); ++i)
                if (Names[i].compare(Reference, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        };
        // Name and argument count are matched together, and in upper case. ROWNO with one argument
        // therefore gets an empty callback, the same answer as an unknown name.
        Interpreter.Host.ResolveName = [this](const QString &Name, int Count) -> TScriptCallback {
            if ((Name == QLatin1String("GETSFF") || Name == QLatin1String("GETSFS")) && Count == 1) {
                const bool quoted = Name == QLatin1String("GETSFS");
                return [this, quoted](TScriptValue &Result, const TScriptArgs &Args) {
                    // Read when the callback runs and not when it is handed out, so a program sees
                    // the row as it stands at that moment. The index is the one SourceFieldIndex
                    // gave.
                    const QString v = Values.at(Args[0].toInteger());
                    Result = quoted ? QLatin1Char('"') + v + QLatin1Char('"') : v;
                };
            }
            // Counts its own calls, so a script that names it twice can show whether it was called
            // twice.
            if (Name == QLatin1String("ROWNO") && Count == 0)
                return [this](TScriptValue &Result, const TScriptArgs &) { Result = qint64(++Calls); };
            return TScriptCallback();
        };
    }

    QStringList Names{QStringLiteral("[ID]"), QStringLiteral("[CITY]"), QStringLiteral("ZIP")};
    QStringList Values{QStringLiteral("7"), QStringLiteral("Oslo"), QStringLiteral("0150")};
    int Calls = 0;
};

TEST_F(ScriptHostTest, SourceFieldReferencesAreTokensNotText)
{
    // Holds the three ways a field can be written next to two texts that merely look like fields.
    // [city] and zip are replaced by GetSFF with their index; "[CITY]" in double quotes becomes
    // GetSFS, whose value comes back inside double quotes; whatever stands in single quotes stays
    // as it is.
    const QString source = QStringLiteral("[city] + '[CITY]' + \"[CITY]\" + zip + '\"[ID]\"'");
    auto program = Interpreter.Compile(source);
    EXPECT_EQ(program->Run().toText(), QStringLiteral("Oslo[CITY]\"Oslo\"0150\"[ID]\""));
    EXPECT_EQ(program->RewrittenSource(),
              QStringLiteral("GetSFF(1) + '[CITY]' + GetSFS(1) + GetSFF(2) + '\"[ID]\"'"));
    // The rewriting leaves the source as the user typed it available.
    EXPECT_EQ(program->Source(), source);
}

TEST_F(ScriptHostTest, ValuesFollowTheCurrentRow)
{
    // The same program is run before and after the change: '7' + 1 is 8, then '41' + 1 is 42, so
    // the field's value cannot have been fixed at compile time.
    auto program = Interpreter.Compile(QStringLiteral("[ID] + 1"));
    EXPECT_EQ(program->Run().toText(), QStringLiteral("8"));
    Values[0] = QStringLiteral("41");
    EXPECT_EQ(program->Run().toText(), QStringLiteral("42"));
}

// A host that offers the current row's texts in place, as the engine does.
class ScriptRowTest : public ScriptHostTest
{
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        // The address is handed over, so the vector must keep its three elements where they are
        // for as long as a program compiled here is run.
        Interpreter.Host.SourceFieldValues = &Texts;
        // Comes after the base set-up and gives Texts their first content, so a test can compile
        // and run without setting a row.
        SetRow({QStringLiteral("7"), QStringLiteral("Oslo"), QStringLiteral("0150")});
    }

    // The texts keep their places, as the compiled programs point at them.
    void SetRow(const QStringList &Row)
    {
        // Copied first, so that borrowText is given strings that live in the fixture; Row is often
        // a temporary that ends with the call. A row may hold at most three entries, because Texts
        // has three and its index is not checked.
        Values = Row;
        for (qsizetype i = 0; i < Values.size(); ++i)
            Texts[size_t(i)].borrowText(Values[i]);
    }

    // One element for each entry of Names, in the same order, as the field index is used for both.
    std::vector<TScriptValue> Texts = std::vector<TScriptValue>(3);
};

TEST_F(ScriptRowTest, ResultsBuiltRowAfterRowHoldNothingOfEarlierRows)
{
    // Joins parts that are built in different ways. For the first row it gives SPRINGFIELD, a
    // dash, 23 from characters 2 and 3 of 12345, "10" with its quotes, and 10 / 4 = 2.5. A ZIP of
    // one character or none adds nothing.
    auto program = Interpreter.Compile(
        QStringLiteral("UpperCase([CITY]) + '-' + Copy(ZIP, 2, 2) + Trim(\"[ID]\") + FloatToStr([ID] / 4)"));
    const std::pair<QStringList, const char *> rows[] = {
        {{QStringLiteral("10"), QStringLiteral("Springfield"), QStringLiteral("12345")},
         "SPRINGFIELD-23\"10\"2.5"},
        {{QStringLiteral("2"), QStringLiteral("Oslo"), QStringLiteral("9")}, "OSLO-\"2\"0.5"},
        {{QStringLiteral("0"), QStringLiteral(""), QStringLiteral("")}, "-\"0\"0"},
        {{QStringLiteral("1"), QStringLiteral("lyon"), QStringLiteral("69001")}, "LYON-90\"1\"0.25"},
    };
    // One value takes the result of run after run. A long row comes before shorter ones, so
    // characters left over from an earlier text would show up in the comparison.
    TScriptValue result;
    for (const auto &[row, expected] : rows) {
        SetRow(row);
        program->Run(result);
        EXPECT_EQ(result.toText(), QString::fromUtf8(expected));
    }
}

TEST_F(ScriptRowTest, AValueARunHandsOutOutlivesTheRowAndTheProgram)
{
    // Declared outside the block, so that they are still there when the programs have been
    // destroyed.
    TScriptValue field, constant, part;
    QString partText;
    {
        auto fieldProgram = Interpreter.Compile(QStringLiteral("[CITY]"));
        auto constantProgram = Interpreter.Compile(QStringLiteral("'a constant'"));
        auto partProgram = Interpreter.Compile(QStringLiteral("Copy([CITY], 2, 2)"));
        field = fieldProgram->Run();
        constant = constantProgram->Run();
        part = partProgram->Run();
        // This value is turned into text while its program still lives; the ones from Run are kept
        // as values beyond it.
        partText = partProgram->Evaluate().toText();
    }
    // The row's text changed in place, as a reader reuses its buffers.
    Values[1].fill(QLatin1Char('x'));
    // By now the old text has been overwritten with x characters as well, and the row is replaced
    // on top of that. A value that still looked into the row could no longer be counted on to read
    // Oslo or sl.
    SetRow({QStringLiteral("8"), QStringLiteral("Bergen"), QStringLiteral("5003")});
    EXPECT_EQ(field.toText(), QStringLiteral("Oslo"));
    EXPECT_EQ(constant.toText(), QStringLiteral("a constant"));
    EXPECT_EQ(part.toText(), QStringLiteral("sl"));
    EXPECT_EQ(partText, QStringLiteral("sl"));
}

TEST_F(ScriptRowTest, PartsOfTheRowKeptInVariablesStayAsTheyWereTaken)
{
    // The parts are taken by the same call on every pass of the loop.
    SetRow({QStringLiteral("  7 "), QStringLiteral("Springfield"), QStringLiteral("0150")});
    // Copy takes three characters from 2, then 4, then 6 of Springfield: pri, ing, gfi. The
    // variable first must still hold pri after two more passes through the same call, and blank
    // must still hold the trimmed 7.
    auto program =
        Interpreter.Compile(QStringLiteral("var first, last, blank: String; i: Integer;\n"
                                           "begin\n"
                                           "  for i := 1 to 3 do begin\n"
                                           "    last := Copy([CITY], i * 2, 3);\n"
                                           "    if i = 1 then begin first := last; blank := Trim([ID]) end;\n"
                                           "  end;\n"
                                           "  Result := first + '|' + last + '|' + blank;\n"
                                           "end"));
    EXPECT_EQ(program->Run().toText(), QStringLiteral("pri|gfi|7"));
}

// Arithmetic on the row's texts gives what it gives on the same texts written as constants, and
// a host value that is a number is taken as one.
TEST_F(ScriptRowTest, ArithmeticOnTheRowIsArithmeticOnItsTexts)
{
    // Turns a run into one comparable text: the kind and value, or the reason of the error. The
    // position is left out because the paired scripts differ in length, so their operators stand
    // in different columns.
    const auto outcome = [this](const char *Source) {
        try {
            const TScriptValue v = Interpreter.Evaluate(QString::fromUtf8(Source));
            return TScriptValue::kindName(v.kind()) + QLatin1Char(' ') + v.toText();
        } catch (const EScriptError &e) {
            return e.Reason();
        }
    };
    // Each pair writes the same sum with fields and with quoted constants. Failures are compared
    // too: Oslo times 2 and 7 divided by 0 have to give the same reason both ways.
    const std::pair<const char *, const char *> cases[] = {
        {"[ID] * 2", "'7' * 2"},        {"3 - ZIP", "3 - '0150'"},         {"[ID] / ZIP", "'7' / '0150'"},
        {"1.5 + [ID]", "1.5 + '7'"},    {"[ID] + [CITY]", "'7' + 'Oslo'"}, {"[CITY] * 2", "'Oslo' * 2"},
        {"ZIP - [ID]", "'0150' - '7'"}, {"[ID] / 0", "'7' / 0"},
    };
    for (const auto &[row, constants] : cases)
        EXPECT_EQ(outcome(row), outcome(constants)) << row;
    // From here the first field is a number and no longer a text. The kind in the outcome matters
    // now: 7 * 2 is an integer, while a product of numeric texts is a float. It has to follow the
    // loop, whose pairs expect the text '7'.
    Texts[0] = TScriptValue(qint64(7));
    EXPECT_EQ(outcome("[ID] * 2"), outcome("7 * 2"));
    EXPECT_EQ(outcome("[ID] - 0.5"), outcome("7 - 0.5"));
}

// The text of a number row after row, short and long ones in the same buffer.
TEST_F(ScriptRowTest, IntegerTextsRowAfterRow)
{
    // The rows sit where the length of the result changes: 49 gives 99 and 50 gives 101, one digit
    // more. The nine digits of 246913579 are followed by a single 9, so a tail left from the
    // longer number would be seen.
    auto program = Interpreter.Compile(QStringLiteral("IntToStr(StrToInt([ID]) * 2 + 1)"));
    const std::pair<const char *, const char *> rows[] = {
        {"3", "7"}, {"49", "99"}, {"50", "101"}, {"-1", "-1"}, {"0", "1"}, {"123456789", "246913579"},
        {"4", "9"}};
    TScriptValue result;
    for (const auto &[id, expected] : rows) {
        SetRow({QString::fromUtf8(id), QStringLiteral("Oslo"), QStringLiteral("0150")});
        program->Run(result);
        EXPECT_EQ(result.toText(), QString::fromUtf8(expected)) << id;
    }
}

TEST_F(ScriptHostTest, HostNamesComeAfterVariablesAndFunctions)
{
    // Each mention calls the host once, so the sum is 1 + 2; a value fetched once and used twice
    // would give 2.
    EXPECT_EQ(Text(QStringLiteral("RowNo + RowNo")), QStringLiteral("3"));
    // The declared variable hides the host's name, so the result is its starting value 0 and not a
    // count.
    EXPECT_EQ(Text(QStringLiteral("var RowNo: integer; begin Result := RowNo end")), QStringLiteral("0"));
    EXPECT_THROW(Eval(QStringLiteral("RowNo(1)")), EScriptError);
    // A script without source fields or host names runs unchanged.
    auto program = Interpreter.Compile(QStringLiteral("UpperCase('abc')"));
    EXPECT_EQ(program->RewrittenSource(), program->Source());
}

} // namespace
