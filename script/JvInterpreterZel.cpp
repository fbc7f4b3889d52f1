#include "script/JvInterpreterZel.h"

#include "script/ZelFuncCharacters.h"
#include "script/ZelFuncChecksums.h"
#include "script/ZelFuncConversions.h"
#include "script/ZelFuncEscaping.h"
#include "script/ZelFuncExcel.h"
#include "script/ZelFuncFiles.h"
#include "script/ZelFuncRegex.h"
#include "script/ZelFuncStrings.h"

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
}

} // namespace ferrolin
