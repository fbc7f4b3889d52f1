#include "script/JvInterpreterZel.h"

#include "script/ZelFuncStrings.h"

namespace ferrolin {

void RegisterZelFunctions(TScriptAdapter &Adapter)
{
    RegisterZelStringFunctions(Adapter);
    // Both values have been evaluated before the call; the chosen one keeps its own kind.
    Adapter.AddFunction(
        QStringLiteral("ZEL"), QStringLiteral("Iif"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            Result = Args[0].toBoolean() ? Args[1] : Args[2];
        },
        3);
}

} // namespace ferrolin
