#include "script/ScriptStandardUnits.h"

#include "foundation/ZelException.h"

#include <unistd.h>

namespace ferrolin {

void RegisterStandardUnits(TScriptAdapter &Adapter)
{
    Adapter.AddFunction(
        QStringLiteral("System"), QStringLiteral("Abort"),
        [](TScriptValue &, const TScriptArgs &) { throw EZelAbort(); }, 0);
    // The bell of the terminal a run was started from; an unattended run has none and stays silent.
    Adapter.AddFunction(
        QStringLiteral("System"), QStringLiteral("Beep"),
        [](TScriptValue &, const TScriptArgs &) {
            // A bell that cannot sound is no fault of the script.
            if (isatty(STDERR_FILENO)) {
                [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, "\a", 1);
            }
        },
        0);
    RegisterStandardStringRoutines(Adapter);
    RegisterStandardConversionRoutines(Adapter);
    RegisterStandardDateRoutines(Adapter);
    RegisterStandardFileRoutines(Adapter);
    RegisterStandardMathRoutines(Adapter);
}

} // namespace ferrolin
