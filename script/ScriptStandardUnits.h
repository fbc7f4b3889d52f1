#pragma once

// The standard routines of the script language: the units "System" and "SysUtils" (texts,
// conversions, dates, files) and "Math".

#include "script/ScriptAdapter.h"

namespace ferrolin {

void RegisterStandardUnits(TScriptAdapter &Adapter);

// One routine group each, called by RegisterStandardUnits.
void RegisterStandardStringRoutines(TScriptAdapter &Adapter);
void RegisterStandardConversionRoutines(TScriptAdapter &Adapter);
void RegisterStandardDateRoutines(TScriptAdapter &Adapter);
void RegisterStandardFileRoutines(TScriptAdapter &Adapter);
void RegisterStandardMathRoutines(TScriptAdapter &Adapter);

} // namespace ferrolin
