// The Python runner: results, the namespace that carries over, the functions scripts call, the
// 8-bit round trip, Python's errors, and a runtime that cannot start.

#include "script/PythonDMUn.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "script/ScriptError.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace ferrolin;

namespace {

QString RunScript(TPythonDM &Runner, const char *Script)
{
    Runner.Execute(QString::fromUtf8(Script));
    return Runner.ResultValue().toText();
}

TEST(PythonDMUn, ScriptsSetTheResultAndKeepTheirNames)
{
    struct TCase
    {
        const char *Script;
        TScriptValueKind Kind;
        const char *Text;
    };
    const TCase cases[] = {
        {"Result.Value = 6 * 7", svkInteger, "42"},
        // The runner made for trying scripts answers no variables.
        {"x = GetVariable('abc')\nResult.Value = x", svkText, ""},
        {"y = 5", svkText, ""},
        // Names and the result carry over from one script to the next.
        {"Result.Value = y * 2", svkInteger, "10"},
        {"z = 1", svkInteger, "10"},
        {"Result.value = 'any case'", svkText, "any case"},
        {"Result.VALUE = Result.vAlUe + '!'", svkText, "any case!"},
        {"a = 1\r\nb = 2\r\nResult.Value = a + b", svkInteger, "3"},
        {"Result.Value = 1.5", svkFloat, "1.5"},
        {"Result.Value = 2 > 1", svkBoolean, "True"},
        {"Result.Value = 2 ** 70", svkText, "1180591620717411303424"},
        {"Result.Value = [1, 'a']", svkText, "[1, 'a']"},
        {"print('nowhere')\nResult.Value = 'printed'", svkText, "printed"},
        // The script passes through the 8-bit code page: what it lacks becomes "?".
        {"Result.Value = 'caf\xc3\xa9 \xce\xa9'", svkText, "caf\xc3\xa9 ?"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Script);
        const TScriptValue value = PythonExecute(QString::fromUtf8(c.Script));
        EXPECT_EQ(value.kind(), c.Kind);
        EXPECT_EQ(value.toText(), QString::fromUtf8(c.Text));
    }
    EXPECT_TRUE(PythonExecute(QStringLiteral("Result.Value = None")).isNull());
}

TEST(PythonDMUn, FunctionsReachTheRunnersEvents)
{
    TPythonDM runner;
    QStringList calls;
    runner.OnGetVariable = [&](const QString &Name) {
        calls << QStringLiteral("get ") + Name;
        return QStringLiteral("value of ") + Name;
    };
    runner.OnSetVariable = [&](const QString &Name, const QString &Value) {
        calls << QStringLiteral("set ") + Name + QLatin1Char('=') + Value;
    };
    runner.OnWriteLog = [&](const TLogMessage &Message) {
        calls << Message.Status + QLatin1Char(' ') + Message.MessageText;
    };
    EXPECT_EQ(RunScript(runner, "Result.Value = GetVariable('abc')"), QStringLiteral("value of abc"));
    // Names and values are taken as Python writes them with str(): no quotes of a literal stay.
    RunScript(runner, "SetVariable('n', 5)\nSetVariable('n', 'abc')\nSetVariable(\"it's\", 'a, b')");
    RunScript(runner, "WriteToLog('hello')\nWriteToLog(\"it's\")");
    EXPECT_EQ(calls, QStringList({QStringLiteral("get abc"), QStringLiteral("set n=5"),
                                  QStringLiteral("set n=abc"), QStringLiteral("set it's=a, b"),
                                  QStringLiteral("Information hello"), QStringLiteral("Information it's")}));
    // Each runner has its namespace of its own.
    RunScript(runner, "mine = 1");
    EXPECT_EQ(PythonExecute(QStringLiteral("Result.Value = 'mine' in globals()")).toText(),
              QStringLiteral("False"));
}

TEST(PythonDMUn, PythonErrorsBecomeScriptErrorsWithTheirLine)
{
    TPythonDM runner;
    runner.OnGetVariable = [](const QString &) -> QString {
        throw EZelError(QStringLiteral("no such variable"));
    };
    struct TCase
    {
        const char *Script;
        const char *Reason;
        int Line;
    };
    const TCase cases[] = {
        {"a = 1\nb = (", "SyntaxError: '(' was never closed", 2},
        {"a = 1\nb = a / 0\nc = 2", "ZeroDivisionError: division by zero", 2},
        {"def f():\n    raise ValueError('bad value')\n\nf()", "ValueError: bad value", 2},
        {"x = undefined_name", "NameError: name 'undefined_name' is not defined", 1},
        {"Result.Other = 1", "AttributeError: Other", 1},
        {"GetVariable('x')", "RuntimeError: no such variable", 1},
        {"SetVariable('only one')", "TypeError: SetVariable() takes exactly 2 arguments (1 given)", 1},
        // Leaving Python ends the script, never the program.
        {"import sys\nsys.exit(3)", "SystemExit: 3", 2},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Script);
        try {
            runner.Execute(QString::fromUtf8(c.Script));
            ADD_FAILURE() << "no error";
        } catch (const EScriptError &e) {
            EXPECT_EQ(e.Reason(), QString::fromUtf8(c.Reason));
            EXPECT_EQ(e.Line(), c.Line);
        }
    }
    EXPECT_EQ(RunScript(runner, "Result.Value = 'still running'"), QStringLiteral("still running"));
}

// A runtime that cannot start (here: a standard library that is not there) is an error of the
// script, and the program goes on. Run in a process of its own, as the runtime starts once.
TEST(PythonDMUnDeathTest, ARuntimeThatCannotStartIsAnError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("FERROLIN_PYTHON_HOME", "/nonexistent/python", 1);
            for (int attempt = 0; attempt < 2; ++attempt) {
                try {
                    PythonExecute(QStringLiteral("Result.Value = 1"));
                    std::_Exit(1);
                } catch (const EZelError &E) {
                    std::fprintf(stderr, "%s\n", E.what());
                }
            }
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(7), "Python could not be properly initialized: .*\nPython could not be");
}

} // namespace
