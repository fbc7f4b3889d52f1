#include "script/JvInterpreterZel.h"

namespace ferrolin {

void RegisterZelFunctions(TScriptAdapter &Adapter)
{
    const QString zel = QStringLiteral("ZEL");
    // Both values have been evaluated before the call; the chosen one keeps its own kind.
    Adapter.AddFunction(
        zel, QStringLiteral("Iif"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            Result = Args[0].toBoolean() ? Args[1] : Args[2];
        },
        3);
    RegisterZelDateFunctions(Adapter);
    RegisterZelDateArithmetic(Adapter);
    // Catalogued for the editor, but this program has no objects a calculation could run.
    Adapter.AddFunction(
        zel, QStringLiteral("ExecuteObject"),
        [](TScriptValue &, const TScriptArgs &) {
            ScriptArgumentError(QStringLiteral("ExecuteObject is not available: a calculation cannot run "
                                               "transformations, imports, SQL scripts or packages"));
        },
        1);
}

} // namespace ferrolin
