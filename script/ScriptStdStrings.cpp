#include "script/ScriptStandardUnits.h"

#include <algorithm>

namespace ferrolin {

namespace {

int sign(int Value)
{
    return Value < 0 ? -1 : (Value > 0 ? 1 : 0);
}

// The part of S from the 1-based Index, Count characters long, clipped to the text.
QString copyOf(const QString &S, qint64 Index, qint64 Count)
{
    if (Index < 1)
        Index = 1;
    if (Count <= 0 || Index > S.size())
        return QString();
    return S.mid(Index - 1, static_cast<qsizetype>(std::min<qint64>(Count, S.size() - Index + 1)));
}

qint64 positionOf(const QString &Sub, const QString &S)
{
    if (Sub.isEmpty())
        return 0;
    return S.indexOf(Sub) + 1;
}

// Characters up to the blank count as blanks, as the platform's Trim routines treat them.
bool isTrimmed(QChar C)
{
    return C.unicode() <= 32;
}

QString trimLeft(const QString &S)
{
    qsizetype i = 0;
    while (i < S.size() && isTrimmed(S.at(i)))
        ++i;
    return S.mid(i);
}

QString trimRight(const QString &S)
{
    qsizetype n = S.size();
    while (n > 0 && isTrimmed(S.at(n - 1)))
        --n;
    return S.left(n);
}

// Both ends at once, so a text blank on both sides is copied once.
QString trimBoth(const QString &S)
{
    qsizetype n = S.size();
    while (n > 0 && isTrimmed(S.at(n - 1)))
        --n;
    qsizetype i = 0;
    while (i < n && isTrimmed(S.at(i)))
        ++i;
    return S.mid(i, n - i);
}

QString asciiCase(const QString &S, bool Upper)
{
    const char16_t First = Upper ? u'a' : u'A';
    const auto changes = [First](QChar C) { return C.unicode() >= First && C.unicode() <= First + 25; };
    // A text with nothing to change is shared, not copied.
    const qsizetype start = std::find_if(S.cbegin(), S.cend(), changes) - S.cbegin();
    if (start == S.size())
        return S;
    QString r = S;
    for (auto c = r.begin() + start; c != r.end(); ++c)
        if (changes(*c))
            *c = QChar(static_cast<char16_t>(Upper ? c->unicode() - 32 : c->unicode() + 32));
    return r;
}

QString quoted(const QString &S, QChar Quote)
{
    QString doubled = S;
    doubled.replace(Quote, QString(2, Quote));
    return Quote + doubled + Quote;
}

// The text between the opening quote and the first quote not doubled; empty unless S starts with
// the quote.
QString extractQuoted(const QString &S, QChar Quote)
{
    if (S.isEmpty() || S.at(0) != Quote)
        return QString();
    QString out;
    for (qsizetype i = 1; i < S.size(); ++i) {
        if (S.at(i) == Quote) {
            if (i + 1 < S.size() && S.at(i + 1) == Quote) {
                out += Quote;
                ++i;
                continue;
            }
            break;
        }
        out += S.at(i);
    }
    return out;
}

QChar quoteOf(const TScriptValue &V)
{
    const QString q = V.toText();
    return q.isEmpty() ? QChar() : q.at(0);
}

} // namespace

void RegisterStandardStringRoutines(TScriptAdapter &A)
{
    const QString System = QStringLiteral("System");
    const QString SysUtils = QStringLiteral("SysUtils");
    A.AddFunction(
        System, QStringLiteral("Length"),
        [](TScriptValue &R, const TScriptArgs &a) { R = qint64(a[0].toText().size()); }, 1);
    A.AddFunction(
        System, QStringLiteral("Copy"),
        [](TScriptValue &R, const TScriptArgs &a) {
            R = copyOf(a[0].toText(), a[1].toInteger(), a[2].toInteger());
        },
        3);
    A.AddFunction(
        System, QStringLiteral("Pos"),
        [](TScriptValue &R, const TScriptArgs &a) { R = positionOf(a[0].toText(), a[1].toText()); }, 2);
    // Delete and Insert change the variable passed to them and also return the new text.
    A.AddFunction(
        System, QStringLiteral("Delete"),
        [](TScriptValue &R, const TScriptArgs &a) {
            QString s = a[0].toText();
            const qint64 index = a[1].toInteger(), count = a[2].toInteger();
            if (index >= 1 && index <= s.size() && count > 0)
                s.remove(index - 1, static_cast<qsizetype>(std::min<qint64>(count, s.size() - index + 1)));
            a.Var(0) = s;
            R = s;
        },
        3, 0x1);
    A.AddFunction(
        System, QStringLiteral("Insert"),
        [](TScriptValue &R, const TScriptArgs &a) {
            QString s = a[1].toText();
            const qint64 index = std::clamp<qint64>(a[2].toInteger(), 1, s.size() + 1);
            s.insert(index - 1, a[0].toText());
            a.Var(1) = s;
            R = s;
        },
        3, 0x2);
    A.AddFunction(
        System, QStringLiteral("SetLength"),
        [](TScriptValue &R, const TScriptArgs &a) {
            QString s = a[0].toText();
            const qint64 n = std::max<qint64>(a[1].toInteger(), 0);
            if (n < s.size())
                s.truncate(n);
            else
                s.append(QString(n - s.size(), QChar()));
            a.Var(0) = s;
            R = s;
        },
        2, 0x1);
    A.AddFunction(
        System, QStringLiteral("Chr"),
        [](TScriptValue &R, const TScriptArgs &a) {
            const qint64 code = a[0].toInteger();
            if (code < 0 || code > 0xFFFF)
                ScriptArgumentError(QStringLiteral("Character code out of range: %1").arg(code));
            R = QString(QChar(static_cast<char16_t>(code)));
        },
        1);
    A.AddFunction(
        SysUtils, QStringLiteral("UpperCase"),
        [](TScriptValue &R, const TScriptArgs &a) { R = asciiCase(a[0].toText(), true); }, 1);
    A.AddFunction(
        SysUtils, QStringLiteral("LowerCase"),
        [](TScriptValue &R, const TScriptArgs &a) { R = asciiCase(a[0].toText(), false); }, 1);
    A.AddFunction(
        SysUtils, QStringLiteral("AnsiUpperCase"),
        [](TScriptValue &R, const TScriptArgs &a) { R = a[0].toText().toUpper(); }, 1);
    A.AddFunction(
        SysUtils, QStringLiteral("AnsiLowerCase"),
        [](TScriptValue &R, const TScriptArgs &a) { R = a[0].toText().toLower(); }, 1);
    A.AddFunction(
        SysUtils, QStringLiteral("AnsiCompareStr"),
        [](TScriptValue &R, const TScriptArgs &a) {
            R = qint64(sign(QString::localeAwareCompare(a[0].toText(), a[1].toText())));
        },
        2);
    A.AddFunction(
        SysUtils, QStringLiteral("AnsiCompareText"),
        [](TScriptValue &R, const TScriptArgs &a) {
            R = qint64(sign(QString::localeAwareCompare(a[0].toText().toLower(), a[1].toText().toLower())));
        },
        2);
    A.AddFunction(
        SysUtils, QStringLiteral("AnsiStrLIComp"),
        [](TScriptValue &R, const TScriptArgs &a) {
            const qsizetype n = static_cast<qsizetype>(std::max<qint64>(a[2].toInteger(), 0));
            R = qint64(sign(a[0].toText().left(n).compare(a[1].toText().left(n), Qt::CaseInsensitive)));
        },
        3);
    A.AddFunction(
        SysUtils, QStringLiteral("AnsiLastChar"),
        [](TScriptValue &R, const TScriptArgs &a) { R = a[0].toText().right(1); }, 1);
    A.AddFunction(
        SysUtils, QStringLiteral("Trim"),
        [](TScriptValue &R, const TScriptArgs &a) { R = trimBoth(a[0].toText()); }, 1);
    A.AddFunction(
        SysUtils, QStringLiteral("TrimLeft"),
        [](TScriptValue &R, const TScriptArgs &a) { R = trimLeft(a[0].toText()); }, 1);
    A.AddFunction(
        SysUtils, QStringLiteral("TrimRight"),
        [](TScriptValue &R, const TScriptArgs &a) { R = trimRight(a[0].toText()); }, 1);
    A.AddFunction(
        SysUtils, QStringLiteral("QuotedStr"),
        [](TScriptValue &R, const TScriptArgs &a) { R = quoted(a[0].toText(), QLatin1Char('\'')); }, 1);
    A.AddFunction(
        SysUtils, QStringLiteral("AnsiQuotedStr"),
        [](TScriptValue &R, const TScriptArgs &a) { R = quoted(a[0].toText(), quoteOf(a[1])); }, 2);
    A.AddFunction(
        SysUtils, QStringLiteral("AnsiExtractQuotedStr"),
        [](TScriptValue &R, const TScriptArgs &a) { R = extractQuoted(a[0].toText(), quoteOf(a[1])); }, 2);
    A.AddFunction(
        SysUtils, QStringLiteral("AnsiPos"),
        [](TScriptValue &R, const TScriptArgs &a) { R = positionOf(a[0].toText(), a[1].toText()); }, 2);
}

} // namespace ferrolin
