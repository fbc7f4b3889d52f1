#pragma once

// The checksum and digest functions of the library: each algorithm over the 8-bit form of a text
// ("CRC32") and over the bytes of a file ("FileCRC32"), with the Format of the result.

#include "script/ScriptAdapter.h"

namespace ferrolin {

void RegisterZelChecksumFunctions(TScriptAdapter &Adapter);

} // namespace ferrolin
