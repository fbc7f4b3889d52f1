#pragma once

// What the functions of the "ZEL" library share: their registration, which makes every error a
// call raises name the function; the integer texts some of them read; the case mapping and the
// padding several of them use; and the largest text a function builds.

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelTypesRows.h"
#include "script/ScriptAdapter.h"
#include "script/ScriptStandardUnits.h"

#include <QString>

#include <atomic>

namespace ferrolin {

// The longest text that a padding or repeating function builds: the longest value.
constexpr qint64 ZelMaxTextLength = kMaxValueLength;

// Registers Fn under the unit name "ZEL". An error raised inside the call (an argument of the
// wrong kind, a file that cannot be read) reaches the script with the function's name in front.
// Name must stay as it is for the life of the process.
template<typename F>
void AddZelFunction(TScriptAdapter &Adapter, const char *Name, int ParamCount, F Fn)
{
    if constexpr (std::is_convertible_v<F, TScriptRoutine>) {
        Adapter.AddFunction(QStringLiteral("ZEL"), QString::fromLatin1(Name), Fn, ParamCount, 0, Name);
    } else {
        Adapter.AddFunction(
            QStringLiteral("ZEL"), QString::fromLatin1(Name),
            [Name, Fn](TScriptValue &Result, const TScriptArgs &Args) {
                try {
                    Fn(Result, Args);
                } catch (const EZelError &e) {
                    RaiseScriptFunctionError(Name, e);
                }
            },
            ParamCount);
    }
}

// The value's text read as an integer: an optional sign and decimal digits, or a hexadecimal
// number after "$" or "0x". A fraction or any other text raises "'...' is not a valid integer
// value".
qint64 ZelIntegerText(const TScriptValue &Value);

// The text in upper or lower case by the regional settings' locale (all letters, not only A to Z).
QString ZelUpperCase(const QString &S);
QString ZelLowerCase(const QString &S);
// Whether the regional settings' locale maps ASCII letters as plain ASCII (all but Turkish and
// Azeri), which case changes on every row ask: the answer is kept, with the generation of the
// settings it is for (RegionalSettingsGeneration() << 1 | answer), until they change.
extern std::atomic<int> gZelAsciiLocale;
bool ZelLearnAsciiLocale();
inline bool ZelAsciiLocale()
{
    const int known = gZelAsciiLocale.load(std::memory_order_relaxed);
    if (Q_LIKELY(known >= 0 && known >> 1 == RegionalSettingsGeneration()))
        return known & 1;
    return ZelLearnAsciiLocale();
}
// The locale's case mapping of ZelSetCase, for a text beyond ASCII or a locale that maps ASCII
// letters apart; out of line, so that the common call stays short.
void ZelSetLocaleCase(TScriptValue &Result, const TScriptValue &Text, bool Upper);

// The same for the value Text, into Result, reusing its buffer where it can.
inline void ZelSetCase(TScriptValue &Result, const TScriptValue &Text, bool Upper)
{
    if (!ZelAsciiLocale() || !SetAsciiCase(Result, Text, Upper, true))
        ZelSetLocaleCase(Result, Text, Upper);
}

// S padded on the left (or right) with the first character of Char until it is Length units long;
// a longer S comes back unchanged. A Length above ZelMaxTextLength, or padding needed with an
// empty Char, raises an error.
QString ZelPadText(const QString &S, qint64 Length, const QString &Char, bool Left);

// The first character of S: one code unit, or both units of a surrogate pair; empty for an empty S.
QString ZelFirstCharacter(const QString &S);

} // namespace ferrolin
