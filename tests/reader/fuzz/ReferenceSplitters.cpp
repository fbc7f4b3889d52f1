// The line splitters of the text sources as they were before they were rewritten to read a line in
// one pass without library calls per value: plain index searches over QStringView, values set with
// QString::resize. Kept as the oracle of the splitters' differential fuzz harness (SplitFuzz.cpp).
#include "reader/fuzz/ReferenceSplitters.h"

#include "foundation/ZelAssert.h"

#include <algorithm>
#include <cstring>

namespace ferrolin::reference {

namespace {

// resize() keeps the string's buffer when it is not shared, so a reused row stops allocating once
// its strings have reached the length of their values.
inline void SetValue(TTrValue &V, const QChar *P, qsizetype N)
{
    if (N <= 0) {
        V.StrValue.resize(0);
        V.ValueIsNull = true;
        return;
    }
    V.StrValue.resize(N);
    std::memcpy(V.StrValue.data(), P, size_t(N) * sizeof(QChar));
    V.ValueIsNull = false;
}

inline void SetNull(TTrValue &V)
{
    V.StrValue.resize(0);
    V.ValueIsNull = true;
}

inline void SetNullFrom(TTrValues &Row, qsizetype First)
{
    for (qsizetype i = First; i < qsizetype(Row.size()); ++i)
        SetNull(Row[i]);
}

// First position at or after From where Quote is followed directly by Delimiter.
qsizetype FindQuoteDelimiter(QStringView Line, QStringView Quote, QStringView Delimiter, qsizetype From)
{
    for (qsizetype m = Line.indexOf(Quote, From); m >= 0; m = Line.indexOf(Quote, m + 1)) {
        if (Line.sliced(m + Quote.size()).startsWith(Delimiter))
            return m;
    }
    return -1;
}

// The unquoted split; the next search starts one character after a match, so overlapping
// occurrences of a long delimiter count again.
template<typename Separator>
TValueCount SplitPlain(QStringView Line, Separator Delimiter, qsizetype DL, TTrValues &Row)
{
    const qsizetype n = Row.size();
    if (n == 0)
        return 0;
    const QChar *p = Line.data();
    const qsizetype len = Line.size();
    qsizetype i = 0;
    qsizetype s = 0;
    for (qsizetype m = Line.indexOf(Delimiter); m >= 0; m = Line.indexOf(Delimiter, m + 1)) {
        FERROLIN_ASSERT(i < n, "the row holds one entry per field, and the last field ends the loop");
        SetValue(Row[i], p + s, m - s);
        if (i == n - 1)
            return m + DL < len ? n + 1 : n;
        ++i;
        s = m + DL;
    }
    SetValue(Row[i], p + s, len - s);
    SetNullFrom(Row, i + 1);
    return i + 1;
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
            SetNull(Row[i]);
        else
            SetValue(Row[i], Line.data() + start, std::min<qsizetype>(f.Length, len - start));
    }
    SetNullFrom(Row, count);
}

TValueCount SplitSingleDelimiter(QStringView Line, QChar Delimiter, TTrValues &Row)
{
    return SplitPlain(Line, Delimiter, 1, Row);
}

TValueCount SplitMultiDelimiter(QStringView Line, QStringView Delimiter, TTrValues &Row)
{
    return SplitPlain(Line, Delimiter, Delimiter.size(), Row);
}

TValueCount SplitQuoted(QStringView Line, QStringView Quote, QStringView Delimiter, TTrValues &Row)
{
    const qsizetype n = Row.size();
    if (n == 0)
        return 0;
    const QChar *p = Line.data();
    const qsizetype len = Line.size();
    const qsizetype ql = Quote.size();
    const qsizetype dl = Delimiter.size();

    SetNull(Row[0]);
    qsizetype i = 0;
    // quoted: the value being read began with the quote and ends at quote + delimiter.
    bool quoted = Line.startsWith(Quote);
    qsizetype s = quoted ? ql : 0;
    for (;;) {
        const qsizetype m =
            quoted ? FindQuoteDelimiter(Line, Quote, Delimiter, s) : Line.indexOf(Delimiter, s);
        if (m < 0)
            break;
        if (i >= n)
            return n + 1;
        SetValue(Row[i], p + s, m - s);
        ++i;
        s = m + (quoted ? ql : 0) + dl;
        bool full = false;
        for (;;) {
            const QStringView rest = Line.sliced(s);
            if (rest.startsWith(Quote)) {
                quoted = true;
                s += ql;
                break;
            }
            if (rest.startsWith(Delimiter)) {
                if (i >= n) {
                    full = true;
                    break;
                }
                SetNull(Row[i]);
                ++i;
                s += dl;
                continue;
            }
            quoted = false;
            break;
        }
        if (full || s >= len - 1)
            break;
    }
    if (i >= n)
        return s < len ? n + 1 : n;
    if (len > 0) {
        qsizetype end = len;
        // A quoted value that runs to the end of the line loses its closing quote only when it
        // ends with one; other characters after an inner quote are data.
        if (quoted && len - s >= ql && Line.sliced(s).endsWith(Quote))
            end = len - ql;
        SetValue(Row[i], p + s, end - s);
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
    qsizetype len = Line.size();
    qsizetype i = 0;
    qsizetype pos = 0;
    // The line ends with a delimiter: one more, empty value.
    bool trailingEmpty = false;
    // Something other than a lone trailing delimiter follows the last field's value.
    const auto moreAfter = [&](qsizetype At) {
        return At < len && !(At + 1 == len && Line.at(At) == Delimiter);
    };
    while (pos < len) {
        FERROLIN_ASSERT(i < n, "the last field returns above, so every value read has its entry in the row");
        if (Line.at(pos) == Quote) {
            QString &v = Row[i].StrValue;
            v.resize(0);
            ++pos;
            for (;;) {
                const qsizetype m = Line.indexOf(Quote, pos);
                if (m < 0) {
                    v.append(Line.constData() + pos, len - pos);
                    pos = len;
                    QString next;
                    // A caller that cannot tell what ended the line leaves CR LF.
                    QStringView lineBreak = u"\r\n";
                    if (!NextLine || !NextLine(next, lineBreak)) {
                        result.Unterminated = true;
                        break;
                    }
                    // Line grows to the record's whole text.
                    Line.append(lineBreak);
                    Line.append(next);
                    len = Line.size();
                    ++result.LinesJoined;
                    continue;
                }
                v.append(Line.constData() + pos, m - pos);
                if (m + 1 < len && Line.at(m + 1) == Quote) {
                    v.append(Quote);
                    pos = m + 2;
                    continue;
                }
                pos = m + 1;
                break;
            }
            Row[i].ValueIsNull = v.isEmpty();
        } else {
            qsizetype m = Line.indexOf(Delimiter, pos);
            if (m < 0)
                m = len;
            SetValue(Row[i], Line.constData() + pos, m - pos);
            pos = m;
        }
        if (i == n - 1) {
            result.Values = moreAfter(pos) ? n + 1 : n;
            return result;
        }
        ++i;
        if (pos < len && Line.at(pos) == Delimiter) {
            if (pos + 1 == len) {
                trailingEmpty = true;
                break;
            }
            while (pos + 1 < len && Line.at(pos + 1) == Delimiter) {
                SetNull(Row[i]);
                if (i == n - 1) {
                    result.Values = moreAfter(pos + 1) ? n + 1 : n;
                    return result;
                }
                ++i;
                ++pos;
            }
            ++pos;
            trailingEmpty = pos == len;
            while (pos < len && Line.at(pos).unicode() >= 1 && Line.at(pos).unicode() <= 31)
                ++pos;
        }
        // Characters between a closing quote and the next delimiter form a value of their own.
    }
    result.Values = i + (trailingEmpty ? 1 : 0);
    SetNullFrom(Row, i);
    return result;
}

} // namespace ferrolin::reference
