#include "reader/TextSplitters.h"

#include "foundation/ZelAssert.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ferrolin {

namespace {

using TChar = char16_t;

inline const TChar *CharsOf(QStringView Text)
{
    return Text.utf16();
}

// The first position in [From, To) that holds C, or To. Most values are short, so a call into
// the library's search costs more than the search: eight characters at a time here, the rest one
// by one.
inline const TChar *FindChar(const TChar *From, const TChar *To, TChar C)
{
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(C));
    for (; To - From >= 8; From += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(From));
        const unsigned hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(block, wanted)));
        if (hits != 0)
            return From + (__builtin_ctz(hits) >> 1);
    }
#endif
    for (; From < To; ++From) {
        if (*From == C)
            return From;
    }
    return To;
}

// The first position in [From, To) where the Length characters of Text begin, or To.
inline const TChar *FindText(const TChar *From, const TChar *To, const TChar *Text, qsizetype Length)
{
    FERROLIN_ASSERT(Length > 0, "the callers search for a delimiter or a quote, never for nothing");
    if (Length == 1)
        return FindChar(From, To, Text[0]);
    for (;;) {
        if (To - From < Length)
            return To;
        const TChar *lastStart = To - Length;
        From = FindChar(From, lastStart + 1, Text[0]);
        if (From > lastStart)
            return To;
        if (std::equal(From + 1, From + Length, Text + 1))
            return From;
        ++From;
    }
}

inline bool StartsWith(const TChar *At, const TChar *End, const TChar *Text, qsizetype Length)
{
    return End - At >= Length && std::equal(At, At + Length, Text);
}

inline void SetNullFrom(TTrValues &Row, qsizetype First)
{
    for (qsizetype i = First; i < qsizetype(Row.size()); ++i)
        SetTextNull(Row[i]);
}

// The first position in [From, To) where Quote is followed directly by Delimiter, or To.
const TChar *FindQuoteDelimiter(const TChar *From, const TChar *To, QStringView Quote, QStringView Delimiter)
{
    const TChar *q = CharsOf(Quote);
    const qsizetype ql = Quote.size();
    for (const TChar *m = FindText(From, To, q, ql); m != To; m = FindText(m + 1, To, q, ql)) {
        if (StartsWith(m + ql, To, CharsOf(Delimiter), Delimiter.size()))
            return m;
    }
    return To;
}

// The unquoted split; the next search starts one character after a match, so overlapping
// occurrences of a long delimiter count again (the value between them is empty, so null).
TValueCount SplitPlain(QStringView Line, QStringView Delimiter, TTrValues &Row)
{
    const qsizetype n = Row.size();
    if (n == 0)
        return 0;
    const TChar *end = CharsOf(Line) + Line.size();
    const TChar *delimiter = CharsOf(Delimiter);
    const qsizetype dl = Delimiter.size();
    qsizetype i = 0;
    const TChar *s = CharsOf(Line);
    for (const TChar *m = FindText(s, end, delimiter, dl); m != end;
         m = FindText(m + 1, end, delimiter, dl)) {
        FERROLIN_ASSERT(i < n, "the row holds one entry per field, and the last field ends the loop");
        SetTextValue(Row[i], s, m - s);
        if (i == n - 1)
            return m + dl < end ? n + 1 : n;
        ++i;
        s = m + dl;
    }
    SetTextValue(Row[i], s, end - s);
    SetNullFrom(Row, i + 1);
    return i + 1;
}

// Reads the quoted value whose opening quote is at Pos into Value, joining the following lines
// while the value is open; returns the position after its closing quote (the end of the text when
// it stayed open).
qsizetype ReadQuotedValue(QString &Line, qsizetype Pos, QChar Quote, QString &Value,
                          const TNextLine &NextLine, TMultilineSplit &Result)
{
    Value.resize(0);
    qsizetype pos = Pos + 1;
    qsizetype len = Line.size();
    for (;;) {
        const qsizetype m = Line.indexOf(Quote, pos);
        if (m < 0) {
            Value.append(Line.constData() + pos, len - pos);
            pos = len;
            QString next;
            // A caller that cannot tell what ended the line leaves CR LF.
            QStringView lineBreak = u"\r\n";
            if (!NextLine || !NextLine(next, lineBreak)) {
                Result.Unterminated = true;
                return len;
            }
            // Line grows to the record's whole text.
            Line.append(lineBreak);
            Line.append(next);
            len = Line.size();
            ++Result.LinesJoined;
            continue;
        }
        Value.append(Line.constData() + pos, m - pos);
        if (m + 1 < len && Line.at(m + 1) == Quote) {
            Value.append(Quote);
            pos = m + 2;
            continue;
        }
        return m + 1;
    }
}

} // namespace

void SplitFixedWidth(QStringView Line, const TFieldMaps &Fields, TTrValues &Row)
{
    const qsizetype count = std::min<qsizetype>(Row.size(), Fields.size());
    const qsizetype len = Line.size();
    for (qsizetype i = 0; i < count; ++i) {
        const TFieldMap &f = Fields[i];
        const qsizetype start = std::max(f.StartPos, 1) - 1;
        if (f.Length <= 0 || start >= len)
            SetTextNull(Row[i]);
        else
            SetTextValue(Row[i], CharsOf(Line) + start, std::min<qsizetype>(f.Length, len - start));
    }
    SetNullFrom(Row, count);
}

TValueCount SplitSingleDelimiter(QStringView Line, QChar Delimiter, TTrValues &Row)
{
    return SplitPlain(Line, QStringView(&Delimiter, 1), Row);
}

TValueCount SplitMultiDelimiter(QStringView Line, QStringView Delimiter, TTrValues &Row)
{
    return SplitPlain(Line, Delimiter, Row);
}

TValueCount SplitQuoted(QStringView Line, QStringView Quote, QStringView Delimiter, TTrValues &Row)
{
    const qsizetype n = Row.size();
    if (n == 0)
        return 0;
    const TChar *begin = CharsOf(Line);
    const TChar *end = begin + Line.size();
    const TChar *quote = CharsOf(Quote);
    const TChar *delimiter = CharsOf(Delimiter);
    const qsizetype ql = Quote.size();
    const qsizetype dl = Delimiter.size();

    SetTextNull(Row[0]);
    qsizetype i = 0;
    // quoted: the value being read began with the quote and ends at quote + delimiter.
    bool quoted = StartsWith(begin, end, quote, ql);
    const TChar *s = quoted ? begin + ql : begin;
    for (;;) {
        const TChar *m =
            quoted ? FindQuoteDelimiter(s, end, Quote, Delimiter) : FindText(s, end, delimiter, dl);
        if (m == end)
            break;
        if (i >= n)
            return n + 1;
        SetTextValue(Row[i], s, m - s);
        ++i;
        s = m + (quoted ? ql : 0) + dl;
        bool full = false;
        for (;;) {
            if (StartsWith(s, end, quote, ql)) {
                quoted = true;
                s += ql;
                break;
            }
            if (StartsWith(s, end, delimiter, dl)) {
                if (i >= n) {
                    full = true;
                    break;
                }
                SetTextNull(Row[i]);
                ++i;
                s += dl;
                continue;
            }
            quoted = false;
            break;
        }
        if (full || s >= end - 1)
            break;
    }
    if (i >= n)
        return s < end ? n + 1 : n;
    if (begin != end) {
        const TChar *last = end;
        // A quoted value that runs to the end of the line loses its closing quote only when it
        // ends with one; other characters after an inner quote are data.
        if (quoted && end - s >= ql && std::equal(end - ql, end, quote))
            last = end - ql;
        SetTextValue(Row[i], s, last - s);
    }
    SetNullFrom(Row, i + 1);
    return i + 1;
}

TMultilineSplit SplitQuotedMultiline(QString &Line, QChar Quote, QChar Delimiter, TTrValues &Row,
                                     const TNextLine &NextLine)
{
    TMultilineSplit result;
    const qsizetype n = Row.size();
    if (n == 0)
        return result;
    const TChar quote = Quote.unicode();
    const TChar delimiter = Delimiter.unicode();
    // Only the quoted values that need more than one copy (doubled quotes, further lines) touch
    // Line; begin and end are taken again after them, as Line may have grown.
    const TChar *begin = CharsOf(Line);
    const TChar *end = begin + Line.size();
    const TChar *p = begin;
    qsizetype i = 0;
    // The line ends with a delimiter: one more, empty value.
    bool trailingEmpty = false;
    // Something other than a lone trailing delimiter follows the last field's value.
    const auto moreAfter = [&](const TChar *At) { return At < end && !(At + 1 == end && *At == delimiter); };
    while (p < end) {
        FERROLIN_ASSERT(i < n, "the last field returns above, so every value read has its entry in the row");
        if (*p == quote) {
            const TChar *close = FindChar(p + 1, end, quote);
            if (close != end && (close + 1 == end || close[1] != quote)) {
                SetTextValue(Row[i], p + 1, close - (p + 1));
                p = close + 1;
            } else {
                TTrValue &v = Row[i];
                const qsizetype after = ReadQuotedValue(Line, p - begin, Quote, v.StrValue, NextLine, result);
                v.ValueIsNull = v.StrValue.isEmpty();
                begin = CharsOf(Line);
                end = begin + Line.size();
                p = begin + after;
            }
        } else {
            const TChar *m = FindChar(p, end, delimiter);
            SetTextValue(Row[i], p, m - p);
            p = m;
        }
        if (i == n - 1) {
            result.Values = moreAfter(p) ? n + 1 : n;
            return result;
        }
        ++i;
        if (p < end && *p == delimiter) {
            if (p + 1 == end) {
                trailingEmpty = true;
                break;
            }
            while (p + 1 < end && p[1] == delimiter) {
                SetTextNull(Row[i]);
                if (i == n - 1) {
                    result.Values = moreAfter(p + 1) ? n + 1 : n;
                    return result;
                }
                ++i;
                ++p;
            }
            ++p;
            trailingEmpty = p == end;
            while (p < end && *p >= 1 && *p <= 31)
                ++p;
        }
        // Characters between a closing quote and the next delimiter form a value of their own.
    }
    result.Values = i + (trailingEmpty ? 1 : 0);
    SetNullFrom(Row, i);
    return result;
}

} // namespace ferrolin
