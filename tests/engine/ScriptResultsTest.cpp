// A broad sweep of scripts whose every result must stay exactly what data/script-results.txt
// recorded: the package benchmark's calculations and filter over rows like its own, every function
// a calculation can call with sample arguments given as constants, as source fields and as
// variables, every operator over pairs of sample values, statements, and the catalogue's templates.
// The file was written by the tree-walking interpreter that the compiled steps replaced, so any
// difference is a change of behaviour. With FERROLIN_RECORD_SCRIPT_RESULTS=FILE set, the test
// writes FILE instead of comparing.

#include "engine/ZELImporter.h"
#include "engine/ZELScriptBridge.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"
#include "script/ScriptClock.h"
#include "script/ScriptInterpreter.h"
#include "script/ZelIL.h"
#include "support/TestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>

using namespace ferrolin;

namespace {

// Literal values of every kind a script meets: texts (empty, plain, blanks around, numbers, a
// Boolean, a date, separators, beyond Latin-1), integers, floating-point values, Booleans, null and
// a date-time.
const char *const Samples[] = {"''",
                               "'abc'",
                               "'  Mixed Case 12 '",
                               "'3.5'",
                               "'-7'",
                               "'True'",
                               "'2024-02-29 13:45:00'",
                               "'a,b;\"c\"'",
                               "'ÄÖü😀'",
                               "0",
                               "42",
                               "-3",
                               "2.5",
                               "1E20",
                               "True",
                               "False",
                               "Null",
                               "(EncodeDate(2024, 2, 29) + 0.25)"};
// Modulus of the index sums in AddFunctionCalls, 18 at present. Adding, removing or moving a
// sample changes which values meet in a call, so the generated scripts no longer match the
// recorded ones and the data file has to be recorded again.
constexpr int SampleCount = int(std::size(Samples));

// The operands of the operators: one of each kind.
const char *const Operands[] = {"''", "'abc'", "'3.5'", "'True'", "0",
                                "42", "2.5",   "True",  "Null",   "(EncodeDate(2024, 2, 29) + 0.25)"};

// Each is set between two operands with a blank on both sides, which the operators spelled as
// words need to stay apart from their operands.
const char *const BinaryOperators[] = {"+",   "-",   "*", "/",  "div", "mod", "and", "or", "xor",
                                       "shl", "shr", "=", "<>", "<",   ">",   "<=",  ">="};

// Two rows of four source fields; the second run of every script reads the second row.
const char *const RowTexts[2][4] = {{"  Mixed Case 12 ", "3.5", "abc", "2024-02-29 13:45:00"},
                                    {"-7", "", "ÄÖü😀", "True"}};
// The position here is the field's index everywhere: SourceFieldIndex returns it, and RowTexts,
// FRow and FTexts are read by it.
const char *const FieldNames[] = {"A", "B", "C", "D"};

// Functions whose results depend on more than their arguments (the machine, the process, chance)
// or that change files.
const QStringList &Unrepeatable()
{
    // Compared by name alone, whatever the unit, and with the case as written. A newly registered
    // function whose result varies from run to run must be added here, or its recorded line will
    // differ at random.
    static const QStringList names = {QStringLiteral("GUID"),          QStringLiteral("RandG"),
                                      QStringLiteral("RandomRange"),   QStringLiteral("DiskFree"),
                                      QStringLiteral("DiskSize"),      QStringLiteral("GetCurrentDir"),
                                      QStringLiteral("SetCurrentDir"), QStringLiteral("CreateDir"),
                                      QStringLiteral("RemoveDir"),     QStringLiteral("DeleteFile"),
                                      QStringLiteral("RenameFile"),    QStringLiteral("CopyFile"),
                                      QStringLiteral("StringToFile"),  QStringLiteral("CommandLineParameter"),
                                      QStringLiteral("Beep"),          QStringLiteral("ReleaseMemory")};
    return names;
}

// Keeps a script or a result on one line of the data file, which is read back by splitting at line
// feeds and at the first tab followed by "=> ". Because a tab inside a text becomes a backslash
// and a t, a real tab in the file is always a separator. Doubling the backslash keeps a text that
// already holds those two characters distinct from a real tab.
QString escaped(const QString &Text)
{
    QString out;
    for (const QChar c : Text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c.unicode() < 0x20)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        // A surrogate alone does not survive UTF-8, so every one is written by its number.
        else if (c.isSurrogate())
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// A long text by its length and digest.
QString textOf(const QString &Text)
{
    // The limit counts UTF-16 units before escaping: 200 are still written in full, 201 become a
    // digest.
    if (Text.size() <= 200)
        return escaped(Text);
    const QByteArray digest = QCryptographicHash::hash(Text.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("(%1 characters, SHA-1 %2)").arg(Text.size()).arg(QString::fromLatin1(digest));
}

// A value with its kind and every digit of a number.
QString describe(const TScriptValue &Value)
{
    // The kind is part of the result, so a calculation that begins to give the float 1 or the text
    // 1 instead of the integer 1 shows as a difference although the digits are the same.
    switch (Value.kind()) {
    case svkEmpty:
        return QStringLiteral("empty");
    case svkNull:
        return QStringLiteral("null");
    case svkBoolean:
        return Value.toBoolean() ? QStringLiteral("bool True") : QStringLiteral("bool False");
    case svkInteger:
        return QStringLiteral("int ") + QString::number(Value.toInteger());
    case svkFloat:
        // 17 significant digits tell any two different doubles apart, so a change in the last bit
        // is noticed; 0.1 is written as 0.10000000000000001.
        return QStringLiteral("float ") + QString::number(Value.toFloat(), 'g', 17);
    case svkDateTime:
        // A date-time is written as its day number, free of any date format: 6 o'clock on
        // 2024-02-29 is 45351.25.
        return QStringLiteral("date ") + QString::number(Value.toFloat(), 'g', 17);
    case svkText:
        return QStringLiteral("text ") + textOf(Value.text());
    }
    return QStringLiteral("?");
}

// The position goes into the record where the error carries one, so an error reported at another
// line or column counts as a change even if its words stay the same.
QString describeError(const EZelError &Error)
{
    if (const auto *placed = dynamic_cast<const EScriptError *>(&Error))
        return QStringLiteral("error %1:%2 %3")
            .arg(placed->Line())
            .arg(placed->Column())
            .arg(escaped(placed->Reason()));
    return QStringLiteral("error ") + escaped(Error.message());
}

// Turns the end of an action into text, whether it returns or throws, so failures are recorded and
// compared like values. An exception of a type not caught here is no result and leaves the
// function.
template<typename TAction>
QString outcome(TAction &&Action)
{
    try {
        return Action();
    } catch (const EZelAbort &) {
        return QStringLiteral("abort");
    } catch (const EZelError &e) {
        return describeError(e);
    }
}

// Gives the scripts a fixed surrounding (formats, code page, time zone, clock, folder, source row)
// and gathers their results. Add compiles and runs a script and hands its result to Record, which
// files it in Results; the test body compares or writes that map at the end.
class ScriptResultsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterScriptFunctions();
        // The formats, the code page, the time zone and the clock are pinned because results that
        // depend on them would otherwise follow the machine or the hour of the run.
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        InitDateSettings(TFormatSettings::fixedEnglish(), 2026);
        QString error;
        ASSERT_TRUE(SetAnsiCodePage(QStringLiteral("Windows-1252"), error)) << error.toStdString();
        const char *zone = getenv("TZ");
        // The value is copied before setenv, which may invalidate the pointer getenv returned. An
        // unset and an empty TZ both end up as an empty array, and TearDown then removes the
        // variable.
        FSavedZone = zone ? QByteArray(zone) : QByteArray();
        setenv("TZ", "Europe/Berlin", 1);
        // Makes the C library take up the changed TZ now; TearDown calls it again for the same
        // reason.
        tzset();
        // 2024-03-31 01:30, an hour before the clocks of Berlin go forward.
        SetScriptClock([] { return 45382.0625; });
        // Relative file names meet an empty folder.
        FSavedDir = QDir::currentPath();
        FFolder = test::makeTempDir();
        ASSERT_TRUE(QDir::setCurrent(FFolder));
        for (int i = 0; i < 4; ++i) {
            TFieldMap f;
            f.FieldName = QStringLiteral("[%1]").arg(QLatin1String(FieldNames[i]));
            FFields.push_back(f);
        }
        // Finds a field with or without its brackets and in any case: "[a]" loses its first and
        // last character and matches "A" at index 0. An unknown name such as [Missing] gives -1.
        Interpreter.Host.SourceFieldIndex = [](const QString &Reference) {
            QString name = Reference;
            if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
                name = name.mid(1, name.size() - 2);
            for (int i = 0; i < 4; ++i)
                if (name.compare(QLatin1String(FieldNames[i]), Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        };
        // The interpreter gets the address of the vector, so SetRow changes the values in place
        // and compiled programs see the new row without being compiled again.
        Interpreter.Host.SourceFieldValues = &FTexts;
        SetRow(0);
    }

    // These settings belong to the whole process, so the folder, the clock and the time zone are
    // put back for the tests that follow in the same program.
    void TearDown() override
    {
        QDir::setCurrent(FSavedDir);
        SetScriptClock(TScriptClock());
        if (FSavedZone.isEmpty())
            unsetenv("TZ");
        else
            setenv("TZ", FSavedZone.constData(), 1);
        tzset();
    }

    void SetRow(int Row)
    {
        for (int i = 0; i < 4; ++i) {
            // The text is stored in a member rather than a local, so what borrowText receives
            // still exists when the program runs after this call has returned.
            FRow[i] = QString::fromUtf8(RowTexts[Row][i]);
            FTexts[i].borrowText(FRow[i]);
        }
    }

    // Compiled once, run on both rows.
    void Add(const QString &Source)
    {
        QString result;
        try {
            // Compiling stands outside outcome, so its errors reach the outer handler and are
            // recorded with "compile " in front, distinct from errors of a run. Such a script has
            // one result, as no row is read.
            const std::unique_ptr<TScriptProgram> program = Interpreter.Compile(Source);
            // The same program object serves both rows, so anything it wrongly kept from the first
            // run would show up in the second.
            for (int row = 0; row < 2; ++row) {
                SetRow(row);
                // The folder the test runs in differs from run to run.
                const QString run = outcome([&] {
                                        return describe(program->Run());
                                    }).replace(FFolder, QStringLiteral("<folder>"));
                // The second run is written only where it differs.
                if (row == 0)
                    result = run;
                else if (run != result)
                    result += QStringLiteral("\tthen ") + run;
            }
        } catch (const EZelError &e) {
            result = QStringLiteral("compile ") + describeError(e);
        }
        // The next script is compiled with the first row in place, whatever the last one ran on.
        SetRow(0);
        Record(Source, result);
    }

    // Results is keyed by the escaped script, the same form the data file holds, so the two can be
    // looked up against each other directly.
    void Record(const QString &Source, const QString &Result)
    {
        const QString key = escaped(Source);
        // A script listed twice must give the same result both times.
        const auto it = Results.find(key);
        if (it != Results.end()) {
            EXPECT_EQ(it->second, Result) << key.toStdString();
        }
        Results[key] = Result;
    }

    // Without arguments the name stands alone, with no empty parentheses: Name, but Name(a, b).
    static QString Call(const QString &Name, const QStringList &Args)
    {
        return Args.isEmpty() ? Name
                              : Name + QLatin1Char('(') + Args.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    // Adds a function's calls in four forms, as arguments known at compile time, read from a row,
    // computed from a row, and held in variables may be handled differently. One parameter makes
    // 18 + 3 + 1 + 2 = 24 scripts, two or more make 6 + 3 + 1 + 2 = 12, and none makes a single
    // call.
    void AddFunctionCalls(const TScriptFunction &Fn)
    {
        const int n = Fn.ParamCount;
        // As constants: every sample as the only argument, else tuples that pair them differently.
        const int tuples = n == 0 ? 1 : (n == 1 ? SampleCount : 6);
        for (int t = 0; t < tuples; ++t) {
            QStringList args;
            // Parameter k steps through the samples by 2k + 1 from a start of 5k, so the
            // parameters do not move together. For t = 1 and three parameters the indexes are 1, 8
            // and 15: 'abc', the text beyond Latin-1 and False. A sole parameter has index t and
            // so meets every sample.
            for (int k = 0; k < n; ++k)
                args.append(QString::fromUtf8(Samples[(t * (2 * k + 1) + 5 * k) % SampleCount]));
            Add(Call(Fn.Name, args));
        }
        if (n == 0)
            return;
        // As source fields, and as a source field's text worked on first.
        for (int t = 0; t < 3; ++t) {
            QStringList args;
            // The fields shift by one with each t: two parameters get [A], [B], then [B], [C],
            // then [C], [D].
            for (int k = 0; k < n; ++k)
                args.append(QStringLiteral("[%1]").arg(QLatin1String(FieldNames[(t + k) % 4])));
            Add(Call(Fn.Name, args));
        }
        QStringList worked;
        for (int k = 0; k < n; ++k)
            worked.append(QStringLiteral("Trim([%1])").arg(QLatin1String(FieldNames[k % 4])));
        Add(Call(Fn.Name, worked));
        // As variables (which variable parameters need).
        for (int t = 0; t < 2; ++t) {
            QString source = QStringLiteral("var ");
            QStringList vars;
            for (int k = 0; k < n; ++k)
                vars.append(QStringLiteral("v%1").arg(k));
            source += vars.join(QStringLiteral(", ")) + QStringLiteral("; begin ");
            // Each variable is assigned before the call. With two parameters the first script uses
            // samples 3 and 7, '3.5' and the text with separators; the second uses 10 and 14, the
            // integer 42 and True.
            for (int k = 0; k < n; ++k)
                source += QStringLiteral("v%1 := %2; ")
                              .arg(k)
                              .arg(QString::fromUtf8(Samples[(3 + t * 7 + k * 4) % SampleCount]));
            source += QStringLiteral("Result := ") + Call(Fn.Name, vars);
            // What a variable parameter was changed to.
            if (Fn.VarParams != 0)
                source += QStringLiteral(" + '|' + v0 + '|' + v1");
            Add(source + QStringLiteral(" end"));
        }
    }

    // Sorted by script, so a newly recorded file keeps its order and a comparison of two files
    // shows just the changed lines.
    std::map<QString, QString> Results;
    TScriptInterpreter Interpreter;

private:
    QByteArray FSavedZone;
    QString FSavedDir;
    QString FFolder;
    TFieldMaps FFields;
    std::vector<QString> FRow = std::vector<QString>(4);
    // In place from before the first script is compiled, as programs point at them.
    std::vector<TScriptValue> FTexts = std::vector<TScriptValue>(4);
};

// First every group of scripts fills Results, then the map is either written out or compared as a
// whole. A group added here needs new lines in the data file, as a script that is not recorded
// fails the test.
TEST_F(ScriptResultsTest, EveryResultIsTheRecordedOne)
{
    // Every registered function that gives the same result for the same arguments.
    QStringList seen;
    for (const TScriptFunction &fn : GlobalScriptAdapter().Functions()) {
        // The unit is part of the key, so a function listed twice under one unit is called once,
        // while functions of the same name in two units are both taken.
        const QString key = fn.UnitName + QLatin1Char('.') + fn.Name;
        if (Unrepeatable().contains(fn.Name) || seen.contains(key))
            continue;
        seen.append(key);
        AddFunctionCalls(fn);
    }
    // Every operator: on variables, on a source field's text and a constant, and on constants of
    // every other operand (worked out when the script compiles).
    const int operandCount = int(std::size(Operands));
    for (const char *op : BinaryOperators) {
        for (int i = 0; i < operandCount; ++i) {
            const char *a = Operands[i];
            for (int j = 0; j < operandCount; ++j) {
                const QString x = QString::fromUtf8(a), y = QString::fromUtf8(Operands[j]),
                              o = QString::fromLatin1(op);
                // Constants are paired only at even positions ('', '3.5', 0, 2.5 and Null), 25
                // scripts for each operator, while the variables below cover all 100 pairs.
                if (i % 2 == 0 && j % 2 == 0)
                    Add(QStringLiteral("%1 %2 %3").arg(x, o, y));
                // The three texts go in through one call of arg, which replaces all markers in a
                // single pass, so nothing in an inserted value can be taken for a marker.
                Add(QStringLiteral("var x, y; begin x := %1; y := %3; Result := x %2 y end").arg(x, o, y));
            }
            for (const char *field : {"A", "B"})
                Add(QStringLiteral("[%1] %2 %3")
                        .arg(QLatin1String(field), QLatin1String(op), QString::fromUtf8(a)));
        }
    }
    for (const char *a : Operands) {
        for (const char *op : {"not", "-"}) {
            Add(QStringLiteral("%1 %2").arg(QLatin1String(op), QString::fromUtf8(a)));
            Add(QStringLiteral("var x; begin x := %2; Result := %1 x end")
                    .arg(QLatin1String(op), QString::fromUtf8(a)));
        }
    }
    for (const char *field : FieldNames)
        for (const char *op : {"not", "-"})
            Add(QStringLiteral("%1 [%2]").arg(QLatin1String(op), QLatin1String(field)));
    // Chains and nesting, texts joined and numbers read from texts, conditions that stop early.
    for (const char *source : {
             "[A] + [B] + [C] + [D]",
             "[A] + ' ' + [C] + ' ' + [A]",
             "UpperCase(Trim([A])) + ' ' + Copy([C], 1, 3) + '!'",
             "Trim([A]) + Trim([A])",
             "[B] * 2 + [B] / 4 - 1",
             "1 + 2 * 3 - 4 div 3 + 7 mod 4",
             "(Length([A]) > 2) and (Pos('9', [B]) = 0)",
             "(Length([C]) > 10) and (1 div 0 = 1)",
             "(Length([C]) < 10) or (1 div 0 = 1)",
             "([B] = '') or (StrToFloat([B]) > 1)",
             "not (([A] = 'x') or ([B] <> '3.5'))",
             "Iif([B] = '', 'none', [B] + 'kg')",
             "IntToStr(StrToInt(Trim([A])) * 2 + 1)",
             "FloatToStr(Round(StrToFloat([B]) * 3 * 100) / 100)",
             "'[A]' + \"A\" + [a]",
             "A + B",
             "Length(\"C\") + Length([C])",
             "Copy(UpperCase([C] + [C]), 2, Length([C]))",
         })
        Add(QString::fromUtf8(source));
    // Statements.
    for (const char *source : {
             "var i, s; begin s := ''; for i := 1 to 5 do s := s + IntToStr(i); Result := s end",
             "var i, s; begin s := 0; for i := 10 downto 1 do begin if i = 3 then Break; s := s + i end; "
             "Result "
             ":= s end",
             "var i, s; begin s := 0; i := 0; while i < 10 do begin i := i + 1; if i mod 2 = 0 then "
             "Continue; s "
             ":= s + i end; Result := s end",
             "var i: integer; begin i := 0; repeat i := i + 3 until i > 10; Result := i end",
             "var s: string; begin s := [B]; case Length(s) of 0: Result := 'empty'; 1..3: Result := 'short' "
             "else Result := 'long' end end",
             "case [A] of 'x': 1; '-7': 2 else 3 end",
             "var x: double; begin x := [B]; Result := x * 2 end",
             "var x: integer; begin x := [B]; Result := x end",
             "var x: boolean; begin x := [D]; Result := x end",
             "var d: TDateTime; begin d := 45000; Result := d + 1 end",
             "var t: string; begin t := 12.5; Result := t + '!' end",
             "const k = 4; c: string = 'x'; begin Result := c + IntToStr(k * k) end",
             "begin try Result := 1 div 0 except Result := 'caught' end end",
             "var s; begin s := 'a'; try s := s + 'b'; Exit; finally s := s + 'c'; Result := s end end",
             "begin Result := 1; Exit; Result := 2 end",
             "begin try Abort except Result := 'no' end end",
             "var s; begin s := 'abcdef'; Delete(s, 2, 3); Result := s end",
             "var s; begin s := 'abc'; Insert('XY', s, 2); SetLength(s, 4); Result := s end",
             "1; 2; 'last'",
             "var a; begin a := 1 end",
             "Abort",
             "1 +",
             "Nothing(1)",
             "UpperCase(1, 2)",
             "[Missing]",
         })
        Add(QString::fromUtf8(source));
    // The catalogue's templates, with the variables they use declared and set so that every loop
    // ends.
    for (const TZelFunction &e : FunctionCatalog()) {
        // Other catalogue entries are left out, as only a template's example is used as a script
        // here.
        if (e.FunctionType != zeftTemplates)
            continue;
        // A and B are declared as constants, so a loop condition on them never changes while the
        // script runs. A while template is therefore run only with A = 1 and B = 2 and a repeat
        // template only with A = 2 and B = 1; the others get both pairs.
        for (const auto &[a, b] : {std::pair{1, 2}, std::pair{2, 1}}) {
            if ((e.Example.startsWith(QLatin1String("while")) && a > b) ||
                (e.Example.startsWith(QLatin1String("repeat")) && a <= b))
                continue;
            // A template with declarations of its own is taken as it stands. It is then added
            // twice with the same text, and Record checks that both runs agree.
            const QString declared =
                e.Example.startsWith(QLatin1String("var")) || e.Example.startsWith(QLatin1String("const"))
                    ? e.Example
                    : QStringLiteral("const A = %1; B = %2;\r\nvar i: integer;\r\n").arg(a).arg(b) +
                          e.Example;
            Add(declared);
        }
    }

    // The package benchmark's calculations and filter, through the engine's bridge, over rows like
    // its own and a few that make them fail.
    TFieldMaps fields;
    // The order is that of the values in each row below: index 0 is [id] and index 4 is [price].
    for (const char *name : {"[id]", "[name]", "[city]", "[qty]", "[price]"}) {
        TFieldMap f;
        f.FieldName = QString::fromLatin1(name);
        fields.push_back(f);
    }
    StringArray parameters(spCount);
    TZelScriptBridge bridge(fields, parameters, SystemParameterNames());
    // Not cleared between rows, so what one row stores a later row can read. The order of the rows
    // is therefore part of the recorded results.
    QHash<QString, QString> packageVariables;
    bridge.OnGetPackageVariable = [&](const QString &Name) { return packageVariables.value(Name); };
    bridge.OnSetPackageVariable = [&](const QString &Name, const QString &Value) {
        packageVariables.insert(Name, Value);
    };
    QStringList log;
    bridge.OnWriteToLog = [&](const QString &Status, const QString &Message) {
        log.append(Status + QLatin1Char(' ') + Message);
    };
    const char *const calculations[] = {
        "UpperCase(Trim([name])) + ' ' + Copy([city], 1, 3)", "IntToStr(StrToInt([qty]) * 2 + 1)",
        "FloatToStr(Round(StrToFloat([price]) * [qty] * 100) / 100)",
        // The names the engine answers.
        "SetVariable('n', [id]) + GetVariable('n') + GetPackageVariable('n')",
        "WriteToLog('Information', [name]) + GetSFF(2) + GetSFS(1) + \"[city]\"",
        "GetSystemVariable('SOURCE_FILE_NAME') + '|' + GetSystemVariable('nothing')",
        // The catalogue's first template.
        "begin\r\n  Result :=GetVariable('n')\r\nend;"};
    const QString filter = QStringLiteral("(Length([name]) > 2) and (Pos('9', [qty]) = 0)");
    TZELFieldDefs targets;
    for (const char *calculation : calculations) {
        TZELFieldDef f;
        // Named by the count before the field is added, f0 to f6, which is also the index later
        // passed to Calculate.
        f.FieldName = QStringLiteral("f%1").arg(targets.size());
        f.MappingType = fmtCalculation;
        f.Expression = QString::fromUtf8(calculation);
        targets.push_back(f);
    }
    // The calculations and the filter are prepared once, before the source is announced and the
    // first row is set; each row is then only evaluated.
    bridge.PrepareCalculations(targets);
    bridge.PrepareFilter(filter);
    bridge.SourceChanged(TReaderConnection());
    std::vector<TTrValues> rows;
    const char *cities[] = {"Springfield", "Oslo", "Lyon"};
    // Row i = 59 reads 59, "  customer 59 ", Lyon, 9 and 59.25. Its quantity holds a 9, so it
    // fails the filter's second condition, whereas i = 60 has quantity 10 and meets both.
    for (int i = 1; i <= 120; ++i) {
        TTrValues row(5);
        row[0].StrValue = QString::number(i);
        row[1].StrValue = QStringLiteral("  customer %1 ").arg(i);
        row[2].StrValue = QString::fromLatin1(cities[i % 3]);
        row[3].StrValue = QString::number(i % 50);
        row[4].StrValue = QString::number(i % 100) + QStringLiteral(".25");
        rows.push_back(row);
    }
    // Rows that are all empty, that hold words where numbers are expected, and that hold a
    // fraction and an exponent where the others have plain numbers.
    for (const auto &odd : std::vector<std::vector<const char *>>{
             {"", "", "", "", ""}, {"x", " a ", "Oslo", "x", "y"}, {"7", "b", "Lyon", "1.5", "1e3"}}) {
        TTrValues row(5);
        for (int i = 0; i < 5; ++i)
            row[i].StrValue = QString::fromUtf8(odd[i]);
        rows.push_back(row);
    }
    TTrValues nulls(5);
    for (TTrValue &v : nulls)
        v.ValueIsNull = true;
    rows.push_back(nulls);
    // A row with two values for five fields: [city], [qty] and [price] lie beyond its end.
    rows.push_back(TTrValues(2));
    for (size_t r = 0; r < rows.size(); ++r) {
        // The bridge is given a pointer into rows, which is complete by now; adding a row inside
        // this loop could move the elements and leave the pointer dangling.
        bridge.SetRow(&rows[r]);
        QString line = outcome(
            [&] { return bridge.EvaluateFilter() ? QStringLiteral("kept") : QStringLiteral("filtered"); });
        // Every calculation runs even for a row the filter drops or fails on, so one line records
        // the filter, seven results and the log.
        for (size_t c = 0; c < targets.size(); ++c) {
            // A value no calculation produces by itself: if it turns up in the record, Calculate
            // returned without setting the text.
            QString text = QStringLiteral("old");
            line += QLatin1Char('\t') + outcome([&] {
                        bridge.Calculate(qsizetype(c), text);
                        return QStringLiteral("text ") + textOf(text);
                    });
        }
        bridge.SetRow(nullptr);
        line += QLatin1Char('\t') + escaped(log.join(QLatin1Char('|')));
        // Emptied for the next row, so each line holds only the messages its own filter and
        // calculations wrote.
        log.clear();
        Record(QStringLiteral("bridge row %1").arg(r), line);
    }

    const QString path = test::sourceDir() + QStringLiteral("/tests/engine/data/script-results.txt");
    const QByteArray recordTo = qgetenv("FERROLIN_RECORD_SCRIPT_RESULTS");
    if (!recordTo.isEmpty()) {
        // SetUp has made the temporary folder the current one, so a relative name would be created
        // there; give an absolute path.
        QFile out(QString::fromLocal8Bit(recordTo));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Declared after the file, so it is destroyed first and its buffered text reaches the file
        // before that closes.
        QTextStream stream(&out);
        for (const auto &[source, result] : Results)
            stream << source << QStringLiteral("\t=> ") << result << '\n';
        // Recording ends the test without reading the old file, so a passing run in this mode says
        // nothing about changed results.
        return;
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
    std::map<QString, QString> recorded;
    for (const QByteArray &line : in.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QString text = QString::fromUtf8(line);
        // The first separator is the right one, since an escaped script holds no real tab. The
        // result starts 4 characters later, after the tab, the two signs and the blank, and may
        // hold tabs of its own.
        const qsizetype cut = text.indexOf(QStringLiteral("\t=> "));
        ASSERT_GE(cut, 0) << line.toStdString();
        recorded[text.left(cut)] = text.mid(cut + 4);
    }
    // Counts every changed result but reports just the first 50 in full, so a broad change does
    // not flood the output. Scripts that are not recorded are reported each time and not counted
    // here.
    int differences = 0;
    for (const auto &[source, result] : Results) {
        const auto it = recorded.find(source);
        if (it == recorded.end()) {
            ADD_FAILURE() << "not recorded: " << source.toStdString();
        } else if (it->second != result && ++differences <= 50) {
            ADD_FAILURE() << source.toStdString() << "\n  recorded: " << it->second.toStdString()
                          << "\n  now:      " << result.toStdString();
        }
    }
    EXPECT_EQ(differences, 0);
    // The loop looks only from the new results to the recorded ones; comparing the sizes also
    // catches recorded scripts that are no longer produced.
    EXPECT_EQ(recorded.size(), Results.size());
}

} // namespace
