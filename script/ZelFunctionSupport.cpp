#include "script/ZelFunctionSupport.h"

#include "foundation/ZelSettings.h"
#include "script/ScriptStandardUnits.h"

#include <algorithm>
#include <atomic>

namespace ferrolin {

qint64 ZelIntegerText(const TScriptValue &Value)
{
    const QString text = Value.toText();
    qint64 result = 0;
    if (ScriptTextToInteger(text, result))
        return result;
    // "0x" is the other spelling of the "$" of a hexadecimal number.
    QString hex = text.trimmed();
    const qsizetype at = hex.startsWith(QLatin1Char('-')) || hex.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (QStringView(hex).mid(at, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0 &&
        ScriptTextToInteger(hex.replace(at, 2, QLatin1Char('$')), result))
        return result;
    throw EZelError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

namespace {

// A locale that maps the case of ASCII letters as plain ASCII: every locale but Turkish and Azeri,
// which map i and I apart. ASCII texts then skip the locale's case mapping, which is costly.
bool plainAsciiLocale()
{
    const QLocale::Language language = RegionalSettings().Locale.language();
    return language != QLocale::Turkish && language != QLocale::Azerbaijani;
}

} // namespace

std::atomic<int> gZelAsciiLocale{-1};

bool ZelLearnAsciiLocale()
{
    const int generation = RegionalSettingsGeneration();
    const bool plain = plainAsciiLocale();
    gZelAsciiLocale.store(generation << 1 | (plain ? 1 : 0), std::memory_order_relaxed);
    return plain;
}

QString ZelUpperCase(const QString &S)
{
    TScriptValue upper;
    if (ZelAsciiLocale() && SetAsciiCase(upper, TScriptValue::borrowedText(S), true, true))
        return std::move(upper).toText();
    return RegionalSettings().Locale.toUpper(S);
}

QString ZelLowerCase(const QString &S)
{
    TScriptValue lower;
    if (ZelAsciiLocale() && SetAsciiCase(lower, TScriptValue::borrowedText(S), false, true))
        return std::move(lower).toText();
    return RegionalSettings().Locale.toLower(S);
}

void ZelSetLocaleCase(TScriptValue &Result, const TScriptValue &Text, bool Upper)
{
    const QString s = Text.toText();
    Result = Upper ? RegionalSettings().Locale.toUpper(s) : RegionalSettings().Locale.toLower(s);
}

QString ZelPadText(const QString &S, qint64 Length, const QString &Char, bool Left)
{
    if (Length > ZelMaxTextLength)
        throw EZelError(QStringLiteral("Length %1 is above the longest text of %2 characters")
                            .arg(Length)
                            .arg(ZelMaxTextLength));
    if (Length <= S.size())
        return S;
    if (Char.isEmpty())
        throw EZelError(QStringLiteral("No character to pad with: Char is empty"));
    // A character beyond the Basic Multilingual Plane pads as its whole surrogate pair, never half.
    const QString unit = ZelFirstCharacter(Char);
    const qint64 missing = Length - S.size();
    if (missing % unit.size() != 0)
        throw EZelError(
            QStringLiteral("Cannot pad to %1 units with a character of two UTF-16 units").arg(Length));
    const QString padding = unit.repeated(static_cast<qsizetype>(missing / unit.size()));
    return Left ? padding + S : S + padding;
}

QString ZelFirstCharacter(const QString &S)
{
    const bool pair = S.size() > 1 && S.at(0).isHighSurrogate() && S.at(1).isLowSurrogate();
    return S.left(pair ? 2 : 1);
}

} // namespace ferrolin
