#pragma once

// One call as the compiled form of a script makes it: the arguments a routine reads, the kinds of
// routine and callback it calls, and the step of the compiled code that holds them. Internal to the
// interpreter and the function table.
//
// A plain routine registered as a lambda without captures gets a step of its own, which calls the
// routine directly (the lambda is inlined into it): a call on every row then costs one indirect
// call instead of three.

#include "foundation/ZelException.h"
#include "script/ScriptValue.h"

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace ferrolin {

// The argument list of one call; arguments are passed by value, except those a routine declares as
// variable parameters, which it may change and the interpreter writes back into the variable.
class TScriptArgs
{
public:
    // The arguments are read where they are (constants, variables, the row, working values); their
    // count is the one the function declared, which the compiler checked.
    explicit TScriptArgs(const TScriptValue *const *Values)
        : FValues(Values)
    {}

    const TScriptValue &operator[](int Index) const { return *FValues[Index]; }
    // A variable parameter, to be changed in place: the interpreter passes a working value of its
    // own for each one, and writes it back into the variable after the call.
    TScriptValue &Var(int Index) const { return const_cast<TScriptValue &>(*FValues[Index]); }

private:
    const TScriptValue *const *FValues;
};

using TScriptCallback = std::function<void(TScriptValue &Result, const TScriptArgs &Args)>;
// A function that keeps no state of its own: compiled calls reach it directly.
using TScriptRoutine = void (*)(TScriptValue &Result, const TScriptArgs &Args);

using TUnaryOp = TScriptValue (*)(const TScriptValue &);
using TBinaryOp = TScriptValue (*)(const TScriptValue &, const TScriptValue &);

struct TScriptStep;

// Does one step's work and returns the step to run next.
using TScriptStepHandler = const TScriptStep *(*)(const TScriptStep &Step);

struct TScriptStep
{
    TScriptStepHandler Handler = nullptr;
    TScriptValue *Out = nullptr;
    const TScriptValue *A = nullptr;
    const TScriptValue *B = nullptr;
    // What the step applies, as its handler needs: the callback of a call (and, for a plain
    // routine, the routine and the name its errors get), or an operator.
    const TScriptCallback *Callback = nullptr;
    TScriptRoutine Routine = nullptr;
    const char *ErrorName = nullptr;
    TBinaryOp Binary = nullptr;
    TUnaryOp Unary = nullptr;
    // A call's arguments.
    std::vector<const TScriptValue *> Args;
    // A call's variable parameters: each variable, and the working copy the routine changed, which
    // is written back into it.
    std::vector<std::pair<TScriptValue *, const TScriptValue *>> WriteBack;
    // How far a step that decides early jumps.
    int Jump = 1;
    // Where an error of the step is reported.
    int Line = 0;
    int Column = 0;

    TScriptArgs CallArgs() const { return TScriptArgs(Args.data()); }
};
// A run walks its steps one after the other: a larger step spreads a code over more cache lines.
static_assert(sizeof(TScriptStep) <= 136, "a script step grew");

// Raises Error again with Name in front of its message.
[[noreturn]] void RaiseScriptFunctionError(const char *Name, const EZelError &Error);

// The step of a call of routine F (a lambda without captures), which names its errors with the
// step's ErrorName when Named is set. A routine that sets no result leaves the empty value, not
// what the value held before.
template<typename F, bool Named>
const TScriptStep *ScriptRoutineStep(const TScriptStep &Step)
{
    Step.Out->clear();
    if constexpr (Named) {
        try {
            F()(*Step.Out, Step.CallArgs());
        } catch (const EZelError &e) {
            RaiseScriptFunctionError(Step.ErrorName, e);
        }
    } else {
        F()(*Step.Out, Step.CallArgs());
    }
    return &Step + 1;
}

// The step of routine F, or null when F is not a lambda without captures (a function pointer),
// which then goes through the general call step.
template<typename F>
constexpr TScriptStepHandler ScriptRoutineStepOf(bool Named)
{
    if constexpr (std::is_class_v<F> && std::is_empty_v<F> && std::is_default_constructible_v<F>)
        return Named ? ScriptRoutineStep<F, true> : ScriptRoutineStep<F, false>;
    return nullptr;
}

} // namespace ferrolin
