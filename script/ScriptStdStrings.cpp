#include "script/ScriptStandardUnits.h"

#include "foundation/ZelAssert.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ferrolin {

namespace {

int compareSign(int Value)
{
    return Value < 0 ? -1 : (Value > 0 ? 1 : 0);
}

// The text of argument Index as a text value: a text argument as it is (a borrowed text stays
// borrowed), any other converted.
void setText(TScriptValue &Result, const TScriptArgs &Args, int Index)
{
    if (Args[Index].isText())
        Result = Args[Index];
    else
        Result = Args[Index].toText();
}

// The part of S from From to To into Result; S itself when that is all of it. A part of a text that
// stays as it is for the run (a constant, the row) is borrowed; any other is written into Result's
// own buffer, which a call site reuses from row to row.
Q_ALWAYS_INLINE void setPart(TScriptValue &Result, const TScriptArgs &Args, const QString &S, qsizetype From,
                             qsizetype To)
{
    if (From == 0 && To == S.size()) {
        setText(Result, Args, 0);
        return;
    }
    if (Args[0].isBorrowedText())
        Result.borrowChars(S.constData() + From, To - From);
    else
        Result.setText(S.constData() + From, To - From);
}

// The part of S from the 1-based Index, Count characters long, clipped to the text.
Q_ALWAYS_INLINE void setCopy(TScriptValue &Result, const TScriptArgs &Args, const QString &S, qint64 Index,
                             qint64 Count)
{
    if (Index < 1)
        Index = 1;
    if (Count <= 0 || Index > S.size()) {
        Result.textToFill().resize(0);
        return;
    }
    const qsizetype from = Index - 1;
    setPart(Result, Args, S, from, from + static_cast<qsizetype>(std::min<qint64>(Count, S.size() - from)));
}

Q_ALWAYS_INLINE qint64 positionOf(const QString &Sub, const QString &S)
{
    if (Sub.isEmpty())
        return 0;
    // One character is looked for as a character, which is quicker, and in a short text by hand.
    if (Sub.size() == 1) {
        const QChar c = Sub.front();
        if (S.size() <= 16) {
            const QChar *s = S.constData();
            for (qsizetype i = 0; i < S.size(); ++i)
                if (s[i] == c)
                    return i + 1;
            return 0;
        }
        return S.indexOf(c) + 1;
    }
    return S.indexOf(Sub) + 1;
}

// Characters up to the blank count as blanks, as the platform's Trim routines treat them.
bool isTrimmed(QChar C)
{
    return C.unicode() <= 32;
}

// S without the blanks at its left and at its right end, as asked.
Q_ALWAYS_INLINE void setTrimmedPart(TScriptValue &Result, const TScriptArgs &Args, const QString &S,
                                    bool Left, bool Right)
{
    const QChar *const s = S.constData();
    qsizetype n = S.size();
    while (Right && n > 0 && isTrimmed(s[n - 1]))
        --n;
    qsizetype i = 0;
    while (Left && i < n && isTrimmed(s[i]))
        ++i;
    setPart(Result, Args, S, i, n);
}

// A value of another kind, by its text, apart from the common case so that its call stays short.
Q_NEVER_INLINE void setTrimmedOfConverted(TScriptValue &Result, const TScriptArgs &Args, bool Left,
                                          bool Right)
{
    const QString text = Args[0].toText();
    setTrimmedPart(Result, Args, text, Left, Right);
}

Q_ALWAYS_INLINE void setTrimmed(TScriptValue &Result, const TScriptArgs &Args, bool Left, bool Right)
{
    if (Args[0].isText())
        setTrimmedPart(Result, Args, Args[0].text(), Left, Right);
    else
        setTrimmedOfConverted(Result, Args, Left, Right);
}

// Copy and Pos of values of other kinds, by their texts, apart from the common case so that its call
// stays short.
Q_NEVER_INLINE void setCopyOfConverted(TScriptValue &Result, const TScriptArgs &Args, qint64 Index,
                                       qint64 Count)
{
    const QString text = Args[0].toText();
    setCopy(Result, Args, text, Index, Count);
}
Q_NEVER_INLINE qint64 positionOfConverted(const TScriptArgs &Args)
{
    // The text is read before the part looked for, so a call with both faulty names the same one
    // as ever.
    return ScriptWithText(Args[1], [&](const QString &S) {
        return ScriptWithText(Args[0], [&](const QString &Sub) { return positionOf(Sub, S); });
    });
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

namespace {

template<bool Upper>
bool setAsciiCase(TScriptValue &Result, const TScriptValue &Text, bool AsciiOnly);

// A value of another kind, by its text.
template<bool Upper>
Q_NEVER_INLINE bool setAsciiCaseOfConverted(TScriptValue &Result, const TScriptValue &Value, bool AsciiOnly)
{
    return setAsciiCase<Upper>(Result, TScriptValue(Value.toText()), AsciiOnly);
}

template<bool Upper>
bool setAsciiCase(TScriptValue &Result, const TScriptValue &Text, bool AsciiOnly)
{
    if (!Text.isText())
        return setAsciiCaseOfConverted<Upper>(Result, Text, AsciiOnly);
    FERROLIN_ASSERT(&Result != &Text, "a case change writes its result apart from its argument");
    const QString &s = Text.text();
    constexpr char16_t first = Upper ? u'a' : u'A';
    constexpr char16_t shift = Upper ? char16_t(-32) : char16_t(32);
    // The letters to change: first to first + 25 (unsigned arithmetic puts all others above 25).
    const auto changes = [](char16_t C) { return char16_t(C - first) <= 25; };
    const char16_t *in = reinterpret_cast<const char16_t *>(s.constData());
    const qsizetype n = s.size();
    // Most texts have a letter to change, so every text is written in one pass, and one without
    // such a letter is the argument's own text after all.
    char16_t *to = reinterpret_cast<char16_t *>(Result.charsToFill(n));
    // The bits of all characters together show whether one is beyond ASCII.
    char16_t bits = 0;
    bool changed = false;
    qsizetype i = 0;
#ifdef __SSE2__
    if (n >= 8) {
        // Eight characters at a time: a letter to change is one whose distance from the first
        // letter, less 25 with saturation, is zero.
        const __m128i zero = _mm_setzero_si128();
        __m128i wideBits = zero, wideChanged = zero;
        const auto convert = [&](qsizetype At) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + At));
            const __m128i letters = _mm_cmpeq_epi16(
                _mm_subs_epu16(_mm_sub_epi16(v, _mm_set1_epi16(short(first))), _mm_set1_epi16(25)), zero);
            wideBits = _mm_or_si128(wideBits, v);
            wideChanged = _mm_or_si128(wideChanged, letters);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + At),
                             _mm_add_epi16(v, _mm_and_si128(letters, _mm_set1_epi16(short(shift)))));
        };
        for (; i + 8 <= n; i += 8)
            convert(i);
        // The last characters as the last eight, again: they are read from the argument, so
        // converting some twice does no harm.
        if (i < n)
            convert(n - 8);
        i = n;
        changed = _mm_movemask_epi8(wideChanged) != 0;
        if (_mm_movemask_epi8(
                _mm_cmpeq_epi16(_mm_and_si128(wideBits, _mm_set1_epi16(short(0xFF80))), zero)) != 0xFFFF)
            bits |= 0x80;
    }
#endif
    for (; i < n; ++i) {
        const char16_t c = in[i];
        const bool change = changes(c);
        bits |= c;
        changed = changed || change;
        to[i] = char16_t(c + (change ? shift : 0));
    }
    if (!changed) {
        if (AsciiOnly && bits >= 0x80)
            return false;
        Result = Text;
        return true;
    }
    return !AsciiOnly || bits < 0x80;
}

} // namespace

bool SetAsciiCase(TScriptValue &Result, const TScriptValue &Text, bool Upper, bool AsciiOnly)
{
    return Upper ? setAsciiCase<true>(Result, Text, AsciiOnly) : setAsciiCase<false>(Result, Text, AsciiOnly);
}

void RegisterStandardStringRoutines(TScriptAdapter &Adapter)
{
    const QString system = QStringLiteral("System");
    const QString sysUtils = QStringLiteral("SysUtils");
    Adapter.AddFunction(
        system, QStringLiteral("Length"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            Result.setInteger(ScriptWithText(Args[0], [](const QString &S) { return S.size(); }));
        },
        1);
    Adapter.AddFunction(
        system, QStringLiteral("Copy"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            // The arguments are read from the last to the first, so a call with two faulty ones
            // names the same one as ever.
            const qint64 count = Args[2].toInteger();
            const qint64 index = Args[1].toInteger();
            if (Args[0].isText())
                setCopy(Result, Args, Args[0].text(), index, count);
            else
                setCopyOfConverted(Result, Args, index, count);
        },
        3);
    Adapter.AddFunction(
        system, QStringLiteral("Pos"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            const TScriptValue &sub = Args[0], &s = Args[1];
            Result.setInteger(sub.isText() && s.isText() ? positionOf(sub.text(), s.text())
                                                         : positionOfConverted(Args));
        },
        2);
    // Delete and Insert change the variable passed to them and also return the new text.
    Adapter.AddFunction(
        system, QStringLiteral("Delete"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            QString s = Args[0].toText();
            const qint64 index = Args[1].toInteger(), count = Args[2].toInteger();
            if (index >= 1 && index <= s.size() && count > 0)
                s.remove(index - 1, static_cast<qsizetype>(std::min<qint64>(count, s.size() - index + 1)));
            Args.Var(0) = s;
            Result = s;
        },
        3, 0x1);
    Adapter.AddFunction(
        system, QStringLiteral("Insert"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            QString s = Args[1].toText();
            const qint64 index = std::clamp<qint64>(Args[2].toInteger(), 1, s.size() + 1);
            s.insert(index - 1, Args[0].toText());
            Args.Var(1) = s;
            Result = s;
        },
        3, 0x2);
    Adapter.AddFunction(
        system, QStringLiteral("SetLength"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            QString s = Args[0].toText();
            const qint64 n = std::max<qint64>(Args[1].toInteger(), 0);
            if (n < s.size())
                s.truncate(n);
            else
                s.append(QString(n - s.size(), QChar()));
            Args.Var(0) = s;
            Result = s;
        },
        2, 0x1);
    Adapter.AddFunction(
        system, QStringLiteral("Chr"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            const qint64 code = Args[0].toInteger();
            if (code < 0 || code > 0xFFFF)
                ScriptArgumentError(QStringLiteral("Character code out of range: %1").arg(code));
            Result = QString(QChar(static_cast<char16_t>(code)));
        },
        1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("UpperCase"),
        [](TScriptValue &Result, const TScriptArgs &Args) { SetAsciiCase(Result, Args[0], true); }, 1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("LowerCase"),
        [](TScriptValue &Result, const TScriptArgs &Args) { SetAsciiCase(Result, Args[0], false); }, 1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("AnsiUpperCase"),
        [](TScriptValue &Result, const TScriptArgs &Args) { Result = Args[0].toText().toUpper(); }, 1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("AnsiLowerCase"),
        [](TScriptValue &Result, const TScriptArgs &Args) { Result = Args[0].toText().toLower(); }, 1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("AnsiCompareStr"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            Result = qint64(compareSign(QString::localeAwareCompare(Args[0].toText(), Args[1].toText())));
        },
        2);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("AnsiCompareText"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            Result = qint64(compareSign(
                QString::localeAwareCompare(Args[0].toText().toLower(), Args[1].toText().toLower())));
        },
        2);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("AnsiStrLIComp"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            const qsizetype n = static_cast<qsizetype>(std::max<qint64>(Args[2].toInteger(), 0));
            Result = qint64(
                compareSign(Args[0].toText().left(n).compare(Args[1].toText().left(n), Qt::CaseInsensitive)));
        },
        3);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("AnsiLastChar"),
        [](TScriptValue &Result, const TScriptArgs &Args) { Result = Args[0].toText().right(1); }, 1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("Trim"),
        [](TScriptValue &Result, const TScriptArgs &Args) { setTrimmed(Result, Args, true, true); }, 1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("TrimLeft"),
        [](TScriptValue &Result, const TScriptArgs &Args) { setTrimmed(Result, Args, true, false); }, 1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("TrimRight"),
        [](TScriptValue &Result, const TScriptArgs &Args) { setTrimmed(Result, Args, false, true); }, 1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("QuotedStr"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            Result = quoted(Args[0].toText(), QLatin1Char('\''));
        },
        1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("AnsiQuotedStr"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            Result = quoted(Args[0].toText(), quoteOf(Args[1]));
        },
        2);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("AnsiExtractQuotedStr"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            Result = extractQuoted(Args[0].toText(), quoteOf(Args[1]));
        },
        2);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("AnsiPos"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            Result = positionOf(Args[0].toText(), Args[1].toText());
        },
        2);
}

} // namespace ferrolin
