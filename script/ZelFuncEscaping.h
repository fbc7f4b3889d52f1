#pragma once

// The library's escaping of control characters with backslash pairs, and the small XML text
// functions: an element's value, an attribute, and the five predefined entities.

#include "script/ScriptAdapter.h"

namespace ferrolin {

void RegisterZelEscapingFunctions(TScriptAdapter &Adapter);

} // namespace ferrolin
