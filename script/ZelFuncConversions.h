#pragma once

// The library's conversions between texts and numbers, the choice between two values, one field
// of a delimited text, a new GUID and the program's command-line arguments.

#include "script/ScriptAdapter.h"

#include <QStringList>

namespace ferrolin {

void RegisterZelConversionFunctions(TScriptAdapter &Adapter);

// The program's command line as CommandLineParameter reads it: the full path of the program file,
// then its arguments.
QStringList ZelCommandLine();

} // namespace ferrolin
