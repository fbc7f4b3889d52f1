#pragma once

// The function table of the script language: every function a script can call by name, registered
// once per process under a unit name ("ZEL" for this program's library; "System", "SysUtils" and
// "Math" for the standard routines) with its parameter count. Names are found without regard to
// letter case; a name registered under "ZEL" wins over the same name of a standard unit, and within
// the standard units the first registration wins.
//
// Calling convention: every argument expression is evaluated before the call; the interpreter
// refuses a call whose argument count differs from the registered count before the callback runs;
// the callback reads its arguments by position and leaves the call's value in the result slot. An
// EZelError raised by a callback ends the evaluation with its message.

#include "foundation/ZelException.h"
#include "script/ScriptStep.h"
#include "script/ScriptValue.h"

#include <QHash>
#include <QString>

#include <deque>
#include <functional>
#include <type_traits>

namespace ferrolin {

struct TScriptFunction
{
    QString UnitName;
    QString Name;
    TScriptCallback Callback;
    int ParamCount = 0;
    // Bit i set: parameter i is a variable parameter (the argument must be a variable).
    quint32 VarParams = 0;
    // Set for a plain routine, which Callback calls too.
    TScriptRoutine Routine = nullptr;
    // Set when an EZelError the routine raises reaches the script with this name in front.
    const char *ErrorName = nullptr;
    // Set for a plain routine that has a step of its own, which compiled calls run.
    TScriptStepHandler Step = nullptr;
};

// Calls Routine as its registration says: with ErrorName set, an EZelError it raises gets that
// name in front.
inline void CallScriptRoutine(TScriptRoutine Routine, const char *ErrorName, TScriptValue &Result,
                              const TScriptArgs &Args)
{
    if (!ErrorName) {
        Routine(Result, Args);
        return;
    }
    try {
        Routine(Result, Args);
    } catch (const EZelError &e) {
        RaiseScriptFunctionError(ErrorName, e);
    }
}

class TScriptAdapter
{
public:
    // Adds one registration; a later registration of the same unit and name replaces nothing.
    void AddFunction(const QString &UnitName, const QString &Name, TScriptCallback Callback, int ParamCount,
                     quint32 VarParams = 0);
    // The same for a plain routine (a function or a lambda without captures); Step is the routine's
    // own step, when it has one.
    void AddRoutine(const QString &UnitName, const QString &Name, TScriptRoutine Routine, int ParamCount,
                    quint32 VarParams = 0, const char *ErrorName = nullptr,
                    TScriptStepHandler Step = nullptr);
    template<typename F>
    requires std::is_convertible_v<F, TScriptRoutine>
    void AddFunction(const QString &UnitName, const QString &Name, F Routine, int ParamCount,
                     quint32 VarParams = 0, const char *ErrorName = nullptr)
    {
        AddRoutine(UnitName, Name, Routine, ParamCount, VarParams, ErrorName,
                   ScriptRoutineStepOf<F>(ErrorName != nullptr));
    }

    // The function a call of Name reaches, or null when none is registered.
    const TScriptFunction *FindFunction(const QString &Name) const;

    qsizetype Count() const { return static_cast<qsizetype>(FFunctions.size()); }
    // Every registration in the order made.
    const std::deque<TScriptFunction> &Functions() const { return FFunctions; }

private:
    // A deque keeps the entries in place, so compiled scripts may point at them.
    std::deque<TScriptFunction> FFunctions;
    QHash<QString, const TScriptFunction *> FByName;
};

// The process-wide table that every interpreter reads. Filled at start-up (see
// RegisterScriptFunctions), read-only afterwards.
TScriptAdapter &GlobalScriptAdapter();

// Start-up registration, once per process: the standard units "System", "SysUtils" and "Math", then
// this program's library under "ZEL". A second call does nothing.
void RegisterScriptFunctions();

// Raises the error for a call whose argument text cannot be read as a routine needs it.
[[noreturn]] void ScriptArgumentError(const QString &Message);

} // namespace ferrolin
