#include "reader/TextSplitters.h"

#include <algorithm>
#include <cstring>

namespace ferrolin {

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
    const qsizetype N = Row.size();
    if (N == 0)
        return 0;
    const QChar *P = Line.data();
    const qsizetype Len = Line.size();
    qsizetype i = 0;
    qsizetype s = 0;
    for (qsizetype m = Line.indexOf(Delimiter); m >= 0; m = Line.indexOf(Delimiter, m + 1)) {
        SetValue(Row[i], P + s, m - s);
        if (i == N - 1)
            return m + DL < Len ? N + 1 : N;
        ++i;
        s = m + DL;
    }
    SetValue(Row[i], P + s, Len - s);
    SetNullFrom(Row, i + 1);
    return i + 1;
}

} // namespace

void SplitFixedWidth(QStringView Line, const TFieldMaps &Fields, TTrValues &Row)
{
    const qsizetype Count = std::min<qsizetype>(Row.size(), Fields.size());
    const qsizetype Len = Line.size();
    for (qsizetype i = 0; i < Count; ++i) {
        const TFieldMap &F = Fields[i];
        const qsizetype Start = std::max(F.StartPos, 1) - 1;
        if (F.Length <= 0 || Start >= Len)
            SetNull(Row[i]);
        else
            SetValue(Row[i], Line.data() + Start, std::min<qsizetype>(F.Length, Len - Start));
    }
    SetNullFrom(Row, Count);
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
    const qsizetype N = Row.size();
    if (N == 0)
        return 0;
    const QChar *P = Line.data();
    const qsizetype Len = Line.size();
    const qsizetype QL = Quote.size();
    const qsizetype DL = Delimiter.size();

    SetNull(Row[0]);
    qsizetype i = 0;
    // Quoted: the value being read began with the quote and ends at quote + delimiter.
    bool Quoted = Line.startsWith(Quote);
    qsizetype s = Quoted ? QL : 0;
    for (;;) {
        const qsizetype m =
            Quoted ? FindQuoteDelimiter(Line, Quote, Delimiter, s) : Line.indexOf(Delimiter, s);
        if (m < 0)
            break;
        if (i >= N)
            return N + 1;
        SetValue(Row[i], P + s, m - s);
        ++i;
        s = m + (Quoted ? QL : 0) + DL;
        bool Full = false;
        for (;;) {
            const QStringView Rest = Line.sliced(s);
            if (Rest.startsWith(Quote)) {
                Quoted = true;
                s += QL;
                break;
            }
            if (Rest.startsWith(Delimiter)) {
                if (i >= N) {
                    Full = true;
                    break;
                }
                SetNull(Row[i]);
                ++i;
                s += DL;
                continue;
            }
            Quoted = false;
            break;
        }
        if (Full || s >= Len - 1)
            break;
    }
    if (i >= N)
        return s < Len ? N + 1 : N;
    if (Len > 0) {
        qsizetype End = Len;
        // A quoted value that runs to the end of the line loses its closing quote only when it
        // ends with one; other characters after an inner quote are data.
        if (Quoted && Len - s >= QL && Line.sliced(s).endsWith(Quote))
            End = Len - QL;
        SetValue(Row[i], P + s, End - s);
    }
    SetNullFrom(Row, i + 1);
    return i + 1;
}

TMultilineSplit SplitQuotedMultiline(QString &Line, QChar Quote, QChar Delimiter, TTrValues &Row,
                                     const TNextLine &NextLine)
{
    TMultilineSplit Result;
    const qsizetype N = Row.size();
    if (N == 0)
        return Result;
    qsizetype Len = Line.size();
    qsizetype i = 0;
    qsizetype Pos = 0;
    // The line ends with a delimiter: one more, empty value.
    bool TrailingEmpty = false;
    // Something other than a lone trailing delimiter follows the last field's value.
    const auto MoreAfter = [&](qsizetype At) {
        return At < Len && !(At + 1 == Len && Line.at(At) == Delimiter);
    };
    while (Pos < Len) {
        if (Line.at(Pos) == Quote) {
            QString &V = Row[i].StrValue;
            V.resize(0);
            ++Pos;
            for (;;) {
                const qsizetype m = Line.indexOf(Quote, Pos);
                if (m < 0) {
                    V.append(Line.constData() + Pos, Len - Pos);
                    Pos = Len;
                    QString Next;
                    // A caller that cannot tell what ended the line leaves CR LF.
                    QStringView Break = u"\r\n";
                    if (!NextLine || !NextLine(Next, Break)) {
                        Result.Unterminated = true;
                        break;
                    }
                    // Line grows to the record's whole text.
                    Line.append(Break);
                    Line.append(Next);
                    Len = Line.size();
                    ++Result.LinesJoined;
                    continue;
                }
                V.append(Line.constData() + Pos, m - Pos);
                if (m + 1 < Len && Line.at(m + 1) == Quote) {
                    V.append(Quote);
                    Pos = m + 2;
                    continue;
                }
                Pos = m + 1;
                break;
            }
            Row[i].ValueIsNull = V.isEmpty();
        } else {
            qsizetype m = Line.indexOf(Delimiter, Pos);
            if (m < 0)
                m = Len;
            SetValue(Row[i], Line.constData() + Pos, m - Pos);
            Pos = m;
        }
        if (i == N - 1) {
            Result.Values = MoreAfter(Pos) ? N + 1 : N;
            return Result;
        }
        ++i;
        if (Pos < Len && Line.at(Pos) == Delimiter) {
            if (Pos + 1 == Len) {
                TrailingEmpty = true;
                break;
            }
            while (Pos + 1 < Len && Line.at(Pos + 1) == Delimiter) {
                SetNull(Row[i]);
                if (i == N - 1) {
                    Result.Values = MoreAfter(Pos + 1) ? N + 1 : N;
                    return Result;
                }
                ++i;
                ++Pos;
            }
            ++Pos;
            TrailingEmpty = Pos == Len;
            while (Pos < Len && Line.at(Pos).unicode() >= 1 && Line.at(Pos).unicode() <= 31)
                ++Pos;
        }
        // Characters between a closing quote and the next delimiter form a value of their own.
    }
    Result.Values = i + (TrailingEmpty ? 1 : 0);
    SetNullFrom(Row, i);
    return Result;
}

} // namespace ferrolin
