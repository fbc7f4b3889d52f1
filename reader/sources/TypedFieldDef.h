#pragma once

// The column definition of the directory and queue sources (Active Directory, MSMQ).

#include "reader/DataReader.h"

namespace ferrolin {

// Column n (from 1): the value's FieldID n and a name made unique against the columns before it,
// not null; the source field and the description (FieldNo n, the type text) named alike. Called
// again for the same n it replaces the column.
void SetTypedFieldDef(TDataReader &Reader, qint32 N, const QString &FieldName, const QString &DataType);

} // namespace ferrolin
