#pragma once

// The library's character filters (delete or keep the characters of a set), deleting parts of a
// text, padding to a length, and making sure a text has, or has not, a prefix or a suffix.

#include "script/ScriptAdapter.h"

namespace ferrolin {

void RegisterZelCharacterFunctions(TScriptAdapter &Adapter);

} // namespace ferrolin
