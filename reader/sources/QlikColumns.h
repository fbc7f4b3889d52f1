#pragma once

// The columns of the two Qlik file kinds (QVX and QVD): one per field of the file's header.

#include "reader/DataReader.h"

#include <QString>

namespace ferrolin {

// Names column Index after the header's field: the name as it stands when field names are kept,
// otherwise in brackets (each added only where missing, letter case kept) and unique among the
// columns before it. The description shows TypeName as the column's type.
void SetQlikColumn(TDataReader &Reader, qsizetype Index, const QString &Name, const QString &TypeName);

} // namespace ferrolin
