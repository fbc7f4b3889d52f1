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

// The text of Text with its letters a to z (Upper false: A to Z) changed, into Result: a text with
// nothing to change is handed on as it is, a changed one is written into Result's own buffer.
// With AsciiOnly, a text holding a character beyond ASCII gives false and leaves Result
// unspecified, for the caller to map it otherwise; the same pass checks and changes the text.
bool SetAsciiCase(TScriptValue &Result, const TScriptValue &Text, bool Upper, bool AsciiOnly = false);

} // namespace ferrolin
