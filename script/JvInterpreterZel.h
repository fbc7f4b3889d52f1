#pragma once

// This program's own function library for calculations and filters, registered under the unit
// name "ZEL". Each function group adds its registrations here, with its parameter count.

#include "script/ScriptAdapter.h"

namespace ferrolin {

void RegisterZelFunctions(TScriptAdapter &Adapter);

} // namespace ferrolin
