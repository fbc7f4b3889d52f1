/*
 * Sends script source through an interpreter built on an adapter of its own, which is filled with
 * a few small callbacks before every test. The tests watch what comes back: a value, an error with
 * its position, or the counter that one callback raises. That counter tells a call refused
 * beforehand from one that ran, which the error alone could not show.
 */
#include "script/ScriptInterpreter.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// A private adapter, so the convention is tested apart from the process-wide table.
class ScriptAdapterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Added ahead of the ZEL function of the same name, so a lookup that stopped at the first
        // entry would answer 'standard'.
        Adapter.AddFunction(
            QStringLiteral("SysUtils"), QStringLiteral("UpperCase"),
            [](TScriptValue &Result, const TScriptArgs &) { Result = QStringLiteral("standard"); }, 1);
        Adapter.AddFunction(
            QStringLiteral("ZEL"), QStringLiteral("UpperCase"),
            [](TScriptValue &Result, const TScriptArgs &Args) { Result = Args[0].toText().toUpper(); }, 1);
        Adapter.AddFunction(
            QStringLiteral("System"), QStringLiteral("Pick"),
            [this](TScriptValue &Result, const TScriptArgs &Args) {
                ++Calls;
                Result = Args[0].toBoolean() ? Args[1] : Args[2];
            },
            3);
        Adapter.AddFunction(
            QStringLiteral("ZEL"), QStringLiteral("Fail"),
            [](TScriptValue &, const TScriptArgs &) { ScriptArgumentError(QStringLiteral("boom")); }, 0);
        Adapter.AddFunction(
            QStringLiteral("ZEL"), QStringLiteral("Nothing"), [](TScriptValue &, const TScriptArgs &) {}, 0);
    }

    TScriptAdapter Adapter;
    // Built from Adapter, so it has to be declared after it: members are constructed in the order
    // of their declaration.
    TScriptInterpreter Interpreter{Adapter};
    int Calls = 0;
};

TEST_F(ScriptAdapterTest, NamesAreFoundWithoutRegardToCaseAndZelComesFirst)
{
    EXPECT_EQ(Interpreter.Evaluate(QStringLiteral("uppercase('ß-é')")).toText(), QStringLiteral("SS-É"));
    EXPECT_EQ(Adapter.FindFunction(QStringLiteral("UPPERCASE"))->UnitName, QStringLiteral("ZEL"));
    EXPECT_EQ(Adapter.FindFunction(QStringLiteral("nosuch")), nullptr);
}

TEST_F(ScriptAdapterTest, AWrongArgumentCountIsRefusedBeforeTheCallbackRuns)
{
    EXPECT_THROW(Interpreter.Compile(QStringLiteral("Pick(True, 1)")), EScriptError);
    EXPECT_THROW(Interpreter.Compile(QStringLiteral("Pick(True, 1, 2, 3)")), EScriptError);
    EXPECT_EQ(Calls, 0);
}

TEST_F(ScriptAdapterTest, EveryArgumentIsEvaluatedBeforeTheCall)
{
    EXPECT_EQ(Interpreter.Evaluate(QStringLiteral("Pick(True, 'yes', 'no')")).toText(),
              QStringLiteral("yes"));
    // The unused third argument still runs, and its error ends the call.
    EXPECT_THROW(Interpreter.Evaluate(QStringLiteral("Pick(True, 'yes', 1 div 0)")), EScriptError);
    // One call, from the first script: in the second, 1 div 0 raises while the arguments are
    // worked out, before the callback is entered.
    EXPECT_EQ(Calls, 1);
}

TEST_F(ScriptAdapterTest, AnErrorInACallbackEndsTheRunWithItsMessage)
{
    try {
        Interpreter.Evaluate(QStringLiteral("begin\n  Result := 'x' + Fail\nend"));
        ADD_FAILURE();
    } catch (const EScriptError &e) {
        EXPECT_EQ(e.Reason(), QStringLiteral("boom"));
        // Both numbers count from 1: on the second line, Result starts at column 3 and the plus
        // sign stands at 17, so Fail starts at 19.
        EXPECT_EQ(e.Line(), 2);
        EXPECT_EQ(e.Column(), 19);
    }
}

TEST_F(ScriptAdapterTest, AFunctionThatSetsNoResultCanBeCalledAsAStatement)
{
    EXPECT_EQ(Interpreter.Evaluate(QStringLiteral("begin Nothing; Result := 1 end")).toText(),
              QStringLiteral("1"));
}

} // namespace
