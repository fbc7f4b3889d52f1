#pragma once

// The library's basic text functions: case, replacing, parts of a text, padding, repeating a
// character, collapsing spaces and capital letters at word starts. Positions and lengths count
// UTF-16 code units from 1.

#include "script/ScriptAdapter.h"

namespace ferrolin {

void RegisterZelStringFunctions(TScriptAdapter &Adapter);

} // namespace ferrolin
