#pragma once

// The line splitters of the text sources: each fills a row that already holds one entry per
// source field, overwriting every entry, and allocates nothing once the row's strings have grown
// to the size of their values. A value is null exactly when it is empty.

#include "foundation/ZelTypes.h"

#include <QString>
#include <QStringView>

#include <cstring>
#include <functional>

namespace ferrolin {

// A value of a row that is reused line after line: a string with its own buffer only gets its
// length set, as QString::resize would leave it, without the call into the library per value.
inline void SetTextNull(TTrValue &V)
{
    QString::DataPointer &d = V.StrValue.data_ptr();
    if (d.d && !d.needsDetach()) {
        d.size = 0;
        d.data()[0] = u'\0';
    } else {
        V.StrValue.resize(0);
    }
    V.ValueIsNull = true;
}

// The N characters at P; null when there are none. Once the string has reached the length of its
// values nothing is allocated: a value that fits its buffer is written in place (length,
// characters, the closing NUL).
inline void SetTextValue(TTrValue &V, const char16_t *P, qsizetype N)
{
    if (N <= 0) {
        SetTextNull(V);
        return;
    }
    QString::DataPointer &d = V.StrValue.data_ptr();
    if (d.d && !d.needsDetach() && N <= d.constAllocatedCapacity() - d.freeSpaceAtBegin())
        d.size = N;
    else
        V.StrValue.resize(N);
    char16_t *out = d.data();
    std::memcpy(out, P, size_t(N) * sizeof(char16_t));
    out[N] = u'\0';
    V.ValueIsNull = false;
}

// How many values a line held compared with the fields of the row: the number of values found,
// or the number of fields + 1 when values were dropped at the end.
using TValueCount = qsizetype;

// Fixed width: field i takes Length characters from StartPos (counted from 1) of its field map.
void SplitFixedWidth(QStringView Line, const TFieldMaps &Fields, TTrValues &Row);

// One delimiter character, no quotes.
TValueCount SplitSingleDelimiter(QStringView Line, QChar Delimiter, TTrValues &Row);

// A delimiter of several characters, no quotes. The scan moves one character at a time, so an
// occurrence that overlaps the previous one counts again ("||" splits "a|||b" into a, null, b).
TValueCount SplitMultiDelimiter(QStringView Line, QStringView Delimiter, TTrValues &Row);

// Quotes and delimiters of any length. A value is quoted when it starts with the quote and ends
// at the quote followed directly by the delimiter; inner quotes stay as they are.
TValueCount SplitQuoted(QStringView Line, QStringView Quote, QStringView Delimiter, TTrValues &Row);

// Asked for the next line when a quoted value is still open at the end of the text: fills Line,
// and Break with the line end that ended the text so far (CR LF when left as it is); false when
// there is none (end of the file or footer lines).
using TNextLine = std::function<bool(QString &Line, QStringView &Break)>;

// The result of SplitQuotedMultiline.
struct TMultilineSplit
{
    TValueCount Values = 0;
    // Lines taken from NextLine to complete a quoted value.
    int LinesJoined = 0;
    // The text ended inside a quoted value; that value runs to the end of the text.
    bool Unterminated = false;
};

// One quote and one delimiter character, with doubled quotes inside quoted values. A quoted value
// may run over several lines: the following lines are fetched with NextLine and joined with the
// line end that NextLine names, so the value keeps its own line breaks. Line holds the whole
// joined text afterwards.
TMultilineSplit SplitQuotedMultiline(QString &Line, QChar Quote, QChar Delimiter, TTrValues &Row,
                                     const TNextLine &NextLine);

} // namespace ferrolin
