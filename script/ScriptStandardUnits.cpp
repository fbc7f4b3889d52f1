#include "script/ScriptStandardUnits.h"

#include "foundation/ZelException.h"

namespace ferrolin {

void RegisterStandardUnits(TScriptAdapter &Adapter)
{
    Adapter.AddFunction(
        QStringLiteral("System"), QStringLiteral("Abort"),
        [](TScriptValue &, const TScriptArgs &) { throw EZelAbort(); }, 0);
    RegisterStandardStringRoutines(Adapter);
    RegisterStandardConversionRoutines(Adapter);
    RegisterStandardDateRoutines(Adapter);
    RegisterStandardFileRoutines(Adapter);
    RegisterStandardMathRoutines(Adapter);
}

} // namespace ferrolin
