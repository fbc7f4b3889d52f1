#pragma once

// The library's file functions: a file's size, one line of a text file, a copy, a whole file as
// text and a text written as a whole file. Relative names are taken from the running script's
// working folder (the process's own unless the script changed it).

#include "script/ScriptAdapter.h"

namespace ferrolin {

// The largest file FileToString reads and the longest line FileLine returns: a larger one would
// only exhaust memory.
constexpr qint64 ZelMaxFileTextBytes = 64 * 1024 * 1024;

void RegisterZelFileFunctions(TScriptAdapter &Adapter);

} // namespace ferrolin
