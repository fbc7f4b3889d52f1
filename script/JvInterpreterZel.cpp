#include "script/JvInterpreterZel.h"

namespace ferrolin {

void RegisterZelFunctions(TScriptAdapter &Adapter)
{
    const QString Zel = QStringLiteral("ZEL");
    // Both values have been evaluated before the call; the chosen one keeps its own kind.
    Adapter.AddFunction(
        Zel, QStringLiteral("Iif"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            Result = Args[0].toBoolean() ? Args[1] : Args[2];
        },
        3);
}

} // namespace ferrolin
