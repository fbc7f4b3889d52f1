/*
 * Gives scripts their text functions: case, replacing, cutting, padding, repeating and tidying
 * blanks. Each registered function turns its arguments into texts and 64-bit integers and leaves
 * the work to a helper, either one of those here or a shared Zel function. The helpers clip counts
 * and positions to the text instead of failing; makeString is the one that raises errors of its
 * own. Lengths and positions count UTF-16 units, while makeString and properCase keep a character
 * of two units together.
 */
#include "script/ZelFuncStrings.h"

#include "script/ZelFunctionSupport.h"

#include <algorithm>
#include <array>

namespace ferrolin {

namespace {

// Count units of S from the 1-based Index, clipped to the text.
QString subString(const QString &S, qint64 Index, qint64 Count)
{
    // An index below 1 is raised to 1 without shortening Count: from "abcdef", index -1 and count
    // 3 give "abc".
    Index = std::max<qint64>(Index, 1);
    if (Count <= 0 || Index > S.size())
        return QString();
    // Count is cut to the text's length so that it fits qsizetype, and mid stops at the end by
    // itself: index 5 and count 10 of "abcdef" give "ef".
    return S.mid(static_cast<qsizetype>(Index - 1),
                 static_cast<qsizetype>(std::min<qint64>(Count, S.size())));
}

QString leftString(const QString &S, qint64 Count)
{
    // The test for Count <= 0 is needed because QString::left returns the whole text for a
    // negative length; right does the same in rightString.
    return Count <= 0 ? QString() : S.left(static_cast<qsizetype>(std::min<qint64>(Count, S.size())));
}

QString rightString(const QString &S, qint64 Count)
{
    return Count <= 0 ? QString() : S.right(static_cast<qsizetype>(std::min<qint64>(Count, S.size())));
}

// S is a copy, so it can be changed in place. Inserted text is not searched again: replacing "aa"
// by "a" in "aaa" gives "aa", not "a".
QString replaced(QString S, const QString &OldPattern, const QString &NewPattern)
{
    // An empty pattern occurs nowhere.
    if (!OldPattern.isEmpty())
        S.replace(OldPattern, NewPattern, Qt::CaseSensitive);
    return S;
}

QString makeString(const QString &Char, qint64 Count)
{
    // Tested first, so an empty Char raises only when there is something to repeat.
    if (Count <= 0)
        return QString();
    const QString unit = ZelFirstCharacter(Char);
    if (unit.isEmpty())
        throw EZelError(QStringLiteral("No character to repeat: Char is empty"));
    // Dividing the limit avoids the overflow that Count * unit.size() could run into, and a
    // character of two units gets half the count. The empty test above also keeps the divisor from
    // being zero.
    if (Count > ZelMaxTextLength / unit.size())
        throw EZelError(QStringLiteral("Count %1 is above the longest text of %2 characters")
                            .arg(Count)
                            .arg(ZelMaxTextLength));
    return unit.repeated(static_cast<qsizetype>(Count));
}

// Every run of two or more blanks (code 32 only) becomes one blank.
QString deleteSpaces(const QString &S)
{
    // Without two adjacent blanks there is nothing to shorten, and the text is returned as it is.
    if (!S.contains(QLatin1String("  ")))
        return S;
    QString out;
    out.reserve(S.size());
    // A blank is dropped when the one before it in S is a blank as well, so "a   b" becomes "a b".
    // Runs at the start or end shrink to one blank too; they are not trimmed away.
    for (qsizetype i = 0; i < S.size(); ++i)
        if (!(i > 0 && S.at(i) == u' ' && S.at(i - 1) == u' '))
            out += S.at(i);
    return out;
}

// One character upper-cased; a mapping that would make it longer (German sharp s) gives way to
// the character's own simple mapping, so a word start stays one character.
QString upperCharacter(QStringView Character)
{
    const QString upper = ZelUpperCase(Character.toString());
    if (upper.size() == Character.size())
        return upper;
    // The simple mapping turns one code point into one code point; sharp s has none and stays as
    // it is.
    const char32_t code = Character.toUcs4().value(0);
    return QString::fromUcs4(std::array<char32_t, 1>{QChar::toUpper(code)}.data(), 1);
}

// Lower case, with the first character and each character after a blank in upper case.
QString properCase(const QString &S)
{
    // The loop walks the lowered text and not S, because lowering may change the length and shift
    // positions.
    const QString lower = ZelLowerCase(S);
    QString out;
    out.reserve(lower.size());
    bool wordStart = true;
    for (qsizetype i = 0; i < lower.size();) {
        // Two units are enough to hold any one character, so n is the step that keeps a surrogate
        // pair whole.
        const qsizetype n = ZelFirstCharacter(lower.mid(i, 2)).size();
        const QStringView character = QStringView(lower).mid(i, n);
        if (wordStart)
            out += upperCharacter(character);
        else
            out += character;
        // Only a blank starts a new word; an apostrophe or hyphen does not: "o'neil-smith jones"
        // becomes "O'neil-smith Jones".
        wordStart = character == u' ';
        i += n;
    }
    return out;
}

} // namespace

void RegisterZelStringFunctions(TScriptAdapter &Adapter)
{
    // ZelSetCase receives the script value itself, not its text as the helpers here do.
    AddZelFunction(Adapter, "UpperCase", 1,
                   [](TScriptValue &Result, const TScriptArgs &Args) { ZelSetCase(Result, Args[0], true); });
    AddZelFunction(Adapter, "LowerCase", 1,
                   [](TScriptValue &Result, const TScriptArgs &Args) { ZelSetCase(Result, Args[0], false); });
    AddZelFunction(Adapter, "Replace", 3, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = replaced(Args[0].toText(), Args[1].toText(), Args[2].toText());
    });
    AddZelFunction(Adapter, "SubString", 3, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = subString(Args[0].toText(), Args[1].toInteger(), Args[2].toInteger());
    });
    AddZelFunction(Adapter, "RightString", 2, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = rightString(Args[0].toText(), Args[1].toInteger());
    });
    AddZelFunction(Adapter, "LeftString", 2, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = leftString(Args[0].toText(), Args[1].toInteger());
    });
    // The character comes first, then the text and the length of the result.
    AddZelFunction(Adapter, "AddCharLeft", 3, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = ZelPadText(Args[1].toText(), Args[2].toInteger(), Args[0].toText(), true);
    });
    AddZelFunction(Adapter, "AddCharRight", 3, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = ZelPadText(Args[1].toText(), Args[2].toInteger(), Args[0].toText(), false);
    });
    AddZelFunction(Adapter, "MakeString", 2, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = makeString(Args[0].toText(), Args[1].toInteger());
    });
    AddZelFunction(Adapter, "DeleteSpaces", 1, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = deleteSpaces(Args[0].toText());
    });
    // Both names run the same properCase.
    for (const char *name : {"ProperCase", "FirstUp"})
        AddZelFunction(Adapter, name, 1, [](TScriptValue &Result, const TScriptArgs &Args) {
            Result = properCase(Args[0].toText());
        });
}

} // namespace ferrolin
