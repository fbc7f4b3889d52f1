/*
 * Keeps registrations in a list in the order made, beside an index from upper-cased name to the
 * entry a call reaches. Plain routines are wrapped in a callback, take the same path as other
 * functions, and then have their direct-call fields filled in. The index holds bare pointers into
 * the list, so entries must stay where they are. Lookups take no lock, so registration has to
 * finish before scripts run.
 */
#include "script/ScriptAdapter.h"

#include "foundation/ZelException.h"
#include "script/JvInterpreterZel.h"
#include "script/ScriptStandardUnits.h"

#include <mutex>

namespace ferrolin {

namespace {

const QString &zelUnit()
{
    static const QString name = QStringLiteral("ZEL");
    return name;
}

} // namespace

void RaiseScriptFunctionError(const char *Name, const EZelError &Error)
{
    throw EZelError(QStringLiteral("%1: %2").arg(QLatin1String(Name), Error.message()));
}

void TScriptAdapter::AddRoutine(const QString &UnitName, const QString &Name, TScriptRoutine Routine,
                                int ParamCount, quint32 VarParams, const char *ErrorName,
                                TScriptStepHandler Step)
{
    AddFunction(
        UnitName, Name,
        [Routine, ErrorName](TScriptValue &Result, const TScriptArgs &Args) {
            CallScriptRoutine(Routine, ErrorName, Result, Args);
        },
        ParamCount, VarParams);
    // AddFunction appends, so the last entry is this routine's; the index points at the same
    // object and sees these fields too.
    TScriptFunction &added = FFunctions.back();
    added.Routine = Routine;
    added.ErrorName = ErrorName;
    added.Step = Step;
}

void TScriptAdapter::AddFunction(const QString &UnitName, const QString &Name, TScriptCallback Callback,
                                 int ParamCount, quint32 VarParams)
{
    FFunctions.push_back(TScriptFunction{UnitName, Name, std::move(Callback), ParamCount, VarParams});
    const TScriptFunction *added = &FFunctions.back();
    const QString key = Name.toUpper();
    const auto existing = FByName.constFind(key);
    const bool isZel = UnitName.compare(zelUnit(), Qt::CaseInsensitive) == 0;
    // With "Trim" indexed from SysUtils, "TRIM" from ZEL replaces it, while a second ZEL one does
    // not; the loser stays listed.
    if (existing == FByName.constEnd() ||
        (isZel && existing.value()->UnitName.compare(zelUnit(), Qt::CaseInsensitive) != 0))
        FByName.insert(key, added);
}

const TScriptFunction *TScriptAdapter::FindFunction(const QString &Name) const
{
    return FByName.value(Name.toUpper(), nullptr);
}

TScriptAdapter &GlobalScriptAdapter()
{
    static TScriptAdapter adapter;
    return adapter;
}

void RegisterScriptFunctions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TScriptAdapter &adapter = GlobalScriptAdapter();
        RegisterStandardUnits(adapter);
        RegisterZelFunctions(adapter);
    });
}

void ScriptArgumentError(const QString &Message)
{
    throw EZelError(Message);
}

} // namespace ferrolin
