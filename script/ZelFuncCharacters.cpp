#include "script/ZelFuncCharacters.h"

#include "script/ZelFunctionSupport.h"

#include <algorithm>
#include <vector>

namespace ferrolin {

namespace {

// The set of a set text, compared exactly. A surrogate pair is one character of the set and of
// the text, so filtering never leaves half of a pair behind.
class TCharacterSet
{
public:
    explicit TCharacterSet(const QString &Characters)
    {
        for (qsizetype i = 0; i < Characters.size();)
            FCodes.push_back(CharacterAt(Characters, i));
        std::sort(FCodes.begin(), FCodes.end());
    }

    bool Contains(char32_t Code) const { return std::binary_search(FCodes.begin(), FCodes.end(), Code); }

    // The character at Index, moving Index past it; a lone surrogate is a character of its own.
    static char32_t CharacterAt(const QString &S, qsizetype &Index)
    {
        const QChar c = S.at(Index++);
        if (c.isHighSurrogate() && Index < S.size() && S.at(Index).isLowSurrogate())
            return QChar::surrogateToUcs4(c, S.at(Index++));
        return c.unicode();
    }

    // The character that ends before Index, moving Index to its start.
    static char32_t CharacterBefore(const QString &S, qsizetype &Index)
    {
        const QChar c = S.at(--Index);
        if (c.isLowSurrogate() && Index > 0 && S.at(Index - 1).isHighSurrogate())
            return QChar::surrogateToUcs4(S.at(--Index), c);
        return c.unicode();
    }

private:
    std::vector<char32_t> FCodes;
};

// The characters of S that are (Keep) or are not in the set, in their order.
QString filtered(const QString &S, const QString &Characters, bool Keep)
{
    const TCharacterSet set(Characters);
    QString out;
    out.reserve(S.size());
    for (qsizetype i = 0; i < S.size();) {
        const qsizetype start = i;
        if (set.Contains(TCharacterSet::CharacterAt(S, i)) == Keep)
            out += QStringView(S).mid(start, i - start);
    }
    return out;
}

QString deleteLeading(const QString &S, const QString &Characters)
{
    const TCharacterSet set(Characters);
    qsizetype from = 0;
    for (qsizetype i = 0; i < S.size() && set.Contains(TCharacterSet::CharacterAt(S, i));)
        from = i;
    return S.mid(from);
}

QString deleteTrailing(const QString &S, const QString &Characters)
{
    const TCharacterSet set(Characters);
    qsizetype to = S.size();
    for (qsizetype i = S.size(); i > 0 && set.Contains(TCharacterSet::CharacterBefore(S, i));)
        to = i;
    return S.left(to);
}

QString deleted(QString S, qint64 Index, qint64 Count)
{
    if (Index >= 1 && Index <= S.size() && Count > 0)
        S.remove(static_cast<qsizetype>(Index - 1),
                 static_cast<qsizetype>(std::min<qint64>(Count, S.size())));
    return S;
}

QString leftDelete(const QString &S, qint64 Length)
{
    return Length <= 0 ? S : S.mid(static_cast<qsizetype>(std::min<qint64>(Length, S.size())));
}

QString rightDelete(const QString &S, qint64 Length)
{
    return Length <= 0 ? S : S.left(static_cast<qsizetype>(S.size() - std::min<qint64>(Length, S.size())));
}

// Affixes compare without regard to case: the part of S that the affix would cover is upper-cased
// with the affix, so a letter whose capital is longer (German sharp s) still compares as itself.
bool startsWith(const QString &S, const QString &Prefix)
{
    return Prefix.isEmpty() ||
           (Prefix.size() <= S.size() && ZelUpperCase(S.left(Prefix.size())) == ZelUpperCase(Prefix));
}

bool endsWith(const QString &S, const QString &Suffix)
{
    return Suffix.isEmpty() ||
           (Suffix.size() <= S.size() && ZelUpperCase(S.right(Suffix.size())) == ZelUpperCase(Suffix));
}

} // namespace

void RegisterZelCharacterFunctions(TScriptAdapter &Adapter)
{
    AddZelFunction(Adapter, "DeleteCharacters", 2, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = filtered(Args[0].toText(), Args[1].toText(), false);
    });
    AddZelFunction(Adapter, "KeepCharacters", 2, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = filtered(Args[0].toText(), Args[1].toText(), true);
    });
    AddZelFunction(Adapter, "DeleteLeadingCharacters", 2, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = deleteLeading(Args[0].toText(), Args[1].toText());
    });
    AddZelFunction(Adapter, "DeleteTrailingCharacters", 2, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = deleteTrailing(Args[0].toText(), Args[1].toText());
    });
    // Index, Count and the length of LeftDelete are integer texts: a fraction is an error.
    AddZelFunction(Adapter, "Delete", 3, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = deleted(Args[0].toText(), ZelIntegerText(Args[1]), ZelIntegerText(Args[2]));
    });
    AddZelFunction(Adapter, "LeftDelete", 2, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = leftDelete(Args[0].toText(), ZelIntegerText(Args[1]));
    });
    AddZelFunction(Adapter, "RightDelete", 2, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = rightDelete(Args[0].toText(), Args[1].toInteger());
    });
    AddZelFunction(Adapter, "LeftPad", 3, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = ZelPadText(Args[0].toText(), Args[1].toInteger(), Args[2].toText(), true);
    });
    AddZelFunction(Adapter, "RightPad", 3, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = ZelPadText(Args[0].toText(), Args[1].toInteger(), Args[2].toText(), false);
    });
    // The joins are the language's addition: two numbers add up.
    AddZelFunction(Adapter, "EnsurePrefix", 2, [](TScriptValue &Result, const TScriptArgs &Args) {
        const QString s = Args[0].toText();
        Result = startsWith(s, Args[1].toText()) ? TScriptValue(s) : ScriptAdd(Args[1], Args[0]);
    });
    AddZelFunction(Adapter, "EnsureSuffix", 2, [](TScriptValue &Result, const TScriptArgs &Args) {
        const QString s = Args[0].toText();
        Result = endsWith(s, Args[1].toText()) ? TScriptValue(s) : ScriptAdd(Args[0], Args[1]);
    });
    AddZelFunction(Adapter, "EnsureNoPrefix", 2, [](TScriptValue &Result, const TScriptArgs &Args) {
        const QString s = Args[0].toText(), prefix = Args[1].toText();
        Result = startsWith(s, prefix) ? s.mid(prefix.size()) : s;
    });
    AddZelFunction(Adapter, "EnsureNoSuffix", 2, [](TScriptValue &Result, const TScriptArgs &Args) {
        const QString s = Args[0].toText(), suffix = Args[1].toText();
        Result = endsWith(s, suffix) ? s.left(s.size() - suffix.size()) : s;
    });
}

} // namespace ferrolin
