#pragma once

// The library's date arithmetic: IncDateS and DecDateS move a date written as text by calendar
// units and write it back in the same mask, DateDiffS measures the distance between two such dates,
// GetSystemDate writes the current date and time, and ReleaseMemory hands free memory back to the
// operating system.

#include "script/ScriptAdapter.h"

namespace ferrolin {

void RegisterZelDateArithmeticFunctions(TScriptAdapter &Adapter);

} // namespace ferrolin
