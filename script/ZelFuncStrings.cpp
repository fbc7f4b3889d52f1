#include "script/ZelFuncStrings.h"

#include "script/ZelFunctionSupport.h"

#include <algorithm>
#include <array>

namespace ferrolin {

namespace {

// Count units of S from the 1-based Index, clipped to the text.
QString subString(const QString &S, qint64 Index, qint64 Count)
{
    Index = std::max<qint64>(Index, 1);
    if (Count <= 0 || Index > S.size())
        return QString();
    return S.mid(static_cast<qsizetype>(Index - 1),
                 static_cast<qsizetype>(std::min<qint64>(Count, S.size())));
}

QString leftString(const QString &S, qint64 Count)
{
    return Count <= 0 ? QString() : S.left(static_cast<qsizetype>(std::min<qint64>(Count, S.size())));
}

QString rightString(const QString &S, qint64 Count)
{
    return Count <= 0 ? QString() : S.right(static_cast<qsizetype>(std::min<qint64>(Count, S.size())));
}

QString replaced(QString S, const QString &OldPattern, const QString &NewPattern)
{
    // An empty pattern occurs nowhere.
    if (!OldPattern.isEmpty())
        S.replace(OldPattern, NewPattern, Qt::CaseSensitive);
    return S;
}

QString makeString(const QString &Char, qint64 Count)
{
    if (Count <= 0)
        return QString();
    const QString unit = ZelFirstCharacter(Char);
    if (unit.isEmpty())
        throw EZelError(QStringLiteral("No character to repeat: Char is empty"));
    if (Count > ZelMaxTextLength / unit.size())
        throw EZelError(QStringLiteral("Count %1 is above the longest text of %2 characters")
                            .arg(Count)
                            .arg(ZelMaxTextLength));
    return unit.repeated(static_cast<qsizetype>(Count));
}

// Every run of two or more blanks (code 32 only) becomes one blank.
QString deleteSpaces(const QString &S)
{
    if (!S.contains(QLatin1String("  ")))
        return S;
    QString out;
    out.reserve(S.size());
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
    const char32_t code = Character.toUcs4().value(0);
    return QString::fromUcs4(std::array<char32_t, 1>{QChar::toUpper(code)}.data(), 1);
}

// Lower case, with the first character and each character after a blank in upper case.
QString properCase(const QString &S)
{
    const QString lower = ZelLowerCase(S);
    QString out;
    out.reserve(lower.size());
    bool wordStart = true;
    for (qsizetype i = 0; i < lower.size();) {
        const qsizetype n = ZelFirstCharacter(lower.mid(i, 2)).size();
        const QStringView character = QStringView(lower).mid(i, n);
        if (wordStart)
            out += upperCharacter(character);
        else
            out += character;
        wordStart = character == u' ';
        i += n;
    }
    return out;
}

} // namespace

void RegisterZelStringFunctions(TScriptAdapter &A)
{
    AddZelFunction(A, "UpperCase", 1,
                   [](TScriptValue &R, const TScriptArgs &a) { R = ZelUpperCase(a[0].toText()); });
    AddZelFunction(A, "LowerCase", 1,
                   [](TScriptValue &R, const TScriptArgs &a) { R = ZelLowerCase(a[0].toText()); });
    AddZelFunction(A, "Replace", 3, [](TScriptValue &R, const TScriptArgs &a) {
        R = replaced(a[0].toText(), a[1].toText(), a[2].toText());
    });
    AddZelFunction(A, "SubString", 3, [](TScriptValue &R, const TScriptArgs &a) {
        R = subString(a[0].toText(), a[1].toInteger(), a[2].toInteger());
    });
    AddZelFunction(A, "RightString", 2, [](TScriptValue &R, const TScriptArgs &a) {
        R = rightString(a[0].toText(), a[1].toInteger());
    });
    AddZelFunction(A, "LeftString", 2, [](TScriptValue &R, const TScriptArgs &a) {
        R = leftString(a[0].toText(), a[1].toInteger());
    });
    // The character comes first, then the text and the length of the result.
    AddZelFunction(A, "AddCharLeft", 3, [](TScriptValue &R, const TScriptArgs &a) {
        R = ZelPadText(a[1].toText(), a[2].toInteger(), a[0].toText(), true);
    });
    AddZelFunction(A, "AddCharRight", 3, [](TScriptValue &R, const TScriptArgs &a) {
        R = ZelPadText(a[1].toText(), a[2].toInteger(), a[0].toText(), false);
    });
    AddZelFunction(A, "MakeString", 2, [](TScriptValue &R, const TScriptArgs &a) {
        R = makeString(a[0].toText(), a[1].toInteger());
    });
    AddZelFunction(A, "DeleteSpaces", 1,
                   [](TScriptValue &R, const TScriptArgs &a) { R = deleteSpaces(a[0].toText()); });
    for (const char *name : {"ProperCase", "FirstUp"})
        AddZelFunction(A, name, 1,
                       [](TScriptValue &R, const TScriptArgs &a) { R = properCase(a[0].toText()); });
}

} // namespace ferrolin
