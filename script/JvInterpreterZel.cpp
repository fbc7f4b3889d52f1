/*
 * Fills the script adapter with the program's function library by calling the registration routine
 * of each group in turn. ExecuteObject belongs to no group and is registered directly: the adapter
 * knows its name and its one parameter, but running it only raises an error.
 */
#include "script/JvInterpreterZel.h"

#include "script/ZelFuncCharacters.h"
#include "script/ZelFuncChecksums.h"
#include "script/ZelFuncConversions.h"
#include "script/ZelFuncDateArithmetic.h"
#include "script/ZelFuncDates.h"
#include "script/ZelFuncEscaping.h"
#include "script/ZelFuncExcel.h"
#include "script/ZelFuncFiles.h"
#include "script/ZelFuncRegex.h"
#include "script/ZelFuncStrings.h"
#include "script/ZelFunctionSupport.h"

namespace ferrolin {

void RegisterZelFunctions(TScriptAdapter &Adapter)
{
    RegisterZelStringFunctions(Adapter);
    RegisterZelConversionFunctions(Adapter);
    RegisterZelChecksumFunctions(Adapter);
    RegisterZelFileFunctions(Adapter);
    RegisterZelCharacterFunctions(Adapter);
    RegisterZelEscapingFunctions(Adapter);
    RegisterZelRegexFunctions(Adapter);
    RegisterZelExcelFunctions(Adapter);
    RegisterZelDateFunctions(Adapter);
    RegisterZelDateArithmeticFunctions(Adapter);
    // Catalogued for the editor, but this program has no objects a calculation could run.
    AddZelFunction(Adapter, "ExecuteObject", 1, [](TScriptValue &, const TScriptArgs &) {
        // Raised when the function is called, not when it is registered, so the rest of the
        // library stays usable.
        throw EZelError(
            QStringLiteral("not available: a calculation cannot run transformations, imports, SQL "
                           "scripts or packages"));
    });
}

} // namespace ferrolin
