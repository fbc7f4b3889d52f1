#pragma once

// The former line splitters (ReferenceSplitters.cpp), the oracle of the splitters' fuzz harness:
// same signatures as reader/TextSplitters.h.

#include "reader/TextSplitters.h"

namespace ferrolin::reference {

void SplitFixedWidth(QStringView Line, const TFieldMaps &Fields, TTrValues &Row);
TValueCount SplitSingleDelimiter(QStringView Line, QChar Delimiter, TTrValues &Row);
TValueCount SplitMultiDelimiter(QStringView Line, QStringView Delimiter, TTrValues &Row);
TValueCount SplitQuoted(QStringView Line, QStringView Quote, QStringView Delimiter, TTrValues &Row);
TMultilineSplit SplitQuotedMultiline(QString &Line, QChar Quote, QChar Delimiter, TTrValues &Row,
                                     const TNextLine &NextLine);

} // namespace ferrolin::reference
