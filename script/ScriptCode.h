#pragma once

// The compiled form of an expression: a flat sequence of steps run in order, each a plain function
// that reads its operands and writes its value through pointers fixed when the script is compiled:
// constants, variables, the host's current row, and the working values that earlier steps fill.
// Running an expression walks no tree and makes no virtual call, and a call's arguments are read
// where they already are. Internal to the interpreter.
//
// Every step writes its own working value (an operator works in the value of its left operand
// when that is a working value too, so a chain of joins grows one text), and working values keep
// their text buffers from one run to the next, so running a compiled expression does not allocate
// for numbers, Booleans, constants and source-field references. A code is therefore run by one
// thread at a time, and never inside its own run.

#include "foundation/ZelAssert.h"
#include "script/ScriptAdapter.h"
#include "script/ScriptError.h"
#include "script/ScriptStep.h"
#include "script/ScriptValue.h"

#include <deque>
#include <vector>

namespace ferrolin {

// The constants and working values of the codes of one program; values stay in place, so steps
// point at them.
class TScriptStore
{
public:
    // A constant as steps read it: a text borrowed from the store's own copy.
    const TScriptValue *Constant(const TScriptValue &Value);
    TScriptValue *WorkingValue();
    // A callback of the host, kept for the steps that call it.
    const TScriptCallback *Callback(const TScriptCallback &Callback);

private:
    std::deque<TScriptValue> FOwned;
    std::deque<TScriptValue> FValues;
    std::deque<TScriptCallback> FCallbacks;
};

// Where an expression's value is once its steps have run, and whether that is a working value of
// its own (which its user may change or take over) or a constant, variable or source field.
struct TScriptPlace
{
    const TScriptValue *Value;
    TScriptValue *Working;
};

class TScriptCode
{
public:
    TScriptCode() = default;
    TScriptCode(std::vector<TScriptStep> Steps, TScriptPlace Value, int Line, int Column);

    // Raises what a step raises; an EZelError without a place gets the step's.
    Q_ALWAYS_INLINE void Run() const
    {
        if (FSteps.empty())
            return;
        const TRunMark mark(FRunning);
        const TScriptStep *step = FSteps.data();
        const TScriptStep *const end = step + FSteps.size();
        try {
            do
                step = step->Handler(*step);
            while (step != end);
        } catch (const EScriptError &) {
            throw;
        } catch (const EZelError &e) {
            RaisePlaced(e, *step);
        }
    }
    // The value the last run left.
    const TScriptValue &Value() const { return *FValue.Value; }
    // Into Target: a working value is handed over (its buffer swapped with Target's), any other
    // copied.
    void TakeValue(TScriptValue &Target) const
    {
        if (FValue.Working)
            Target = std::move(*FValue.Working);
        else
            Target = *FValue.Value;
    }
    // The working value the value is in, or null when it is a constant, variable or source field.
    TScriptValue *Working() const { return FValue.Working; }
    // Where the expression starts, for errors of what is done with its value.
    int Line() const { return FLine; }
    int Column() const { return FColumn; }

private:
    // Marks the code as running while it is in scope, where asserts are compiled in: steps keep
    // their working values in the code, so a run inside its own run would overwrite the values the
    // outer run is using.
    class TRunMark
    {
    public:
        explicit TRunMark(bool &Running)
            : FRunning(Running)
        {
            FERROLIN_ASSERT(!FRunning, "a script code is not run inside its own run");
            if constexpr (FERROLIN_ASSERTS)
                FRunning = true;
        }
        ~TRunMark()
        {
            if constexpr (FERROLIN_ASSERTS)
                FRunning = false;
        }
        TRunMark(const TRunMark &) = delete;
        TRunMark &operator=(const TRunMark &) = delete;

    private:
        bool &FRunning;
    };

    [[noreturn]] static void RaisePlaced(const EZelError &Error, const TScriptStep &Step);

    std::vector<TScriptStep> FSteps;
    TScriptPlace FValue{nullptr, nullptr};
    int FLine = 0;
    int FColumn = 0;
    mutable bool FRunning = false;
};

class TScriptExpr;

// Turns an expression's nodes into steps.
class TScriptCodeBuilder
{
public:
    // Slots are the program's variables; they stay where they are for as long as the code is run.
    TScriptCodeBuilder(TScriptStore &Store, std::vector<TScriptValue> &Slots);

    TScriptCode Build(const TScriptExpr &Expr);

    // For the nodes.
    TScriptStore &Store() { return FStore; }
    const TScriptValue *Slot(int Index) const { return &FSlots[size_t(Index)]; }
    TScriptValue *SlotToChange(int Index) { return &FSlots[size_t(Index)]; }
    // Set while an expression that calls a routine with variable parameters is built: variables
    // are then read where they stand in the expression, not when the step that uses them runs.
    bool CopiesVariables() const { return FCopiesVariables; }
    // A new step, placed where Where stands in the script.
    TScriptStep &Add(TScriptStepHandler Handler, const TScriptExpr &Where);
    size_t StepCount() const { return FSteps.size(); }
    TScriptStep &StepAt(size_t Index) { return FSteps[Index]; }
    // The working value an operator writes: its left operand's when that is a working value, so a
    // chain of operators works in one value.
    TScriptValue *ResultFor(const TScriptPlace &Left);
    // A copy of Value in a working value of its own, made by a step.
    TScriptPlace CopyOf(const TScriptValue *Value, const TScriptExpr &Where);

private:
    TScriptStore &FStore;
    std::vector<TScriptValue> &FSlots;
    std::vector<TScriptStep> FSteps;
    bool FCopiesVariables = false;
};

// The steps of the operators and calls.
namespace ScriptSteps {

TScriptStepHandler Call(bool WritesBack);
// A call of a plain routine, which names errors with ErrorName when Names is set.
TScriptStepHandler Routine(bool Names);
TScriptStepHandler Unary();
// The step of a binary operator, with the quick paths that operator has; AppendsToLeft when it
// works in the working value of its left operand and that may be a text, to which "+" appends;
// MeetsText when an operand is as a rule a text, so the arithmetic starts at the step for a number
// meeting a text (which takes every other pair by the general rules too).
TScriptStepHandler Binary(TBinaryOp Op, bool AppendsToLeft, bool MeetsText);
TScriptStepHandler Compare(TScriptComparison Op);
// Before the right operand of "and" / "or": the left one decides when it is a Boolean that does.
TScriptStepHandler Decide(TBinaryOp Op);
TScriptStepHandler Copy();
TScriptStepHandler Quoted();

} // namespace ScriptSteps

} // namespace ferrolin
