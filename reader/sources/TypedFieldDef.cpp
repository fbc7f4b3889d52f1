/*
 * Fills the same slot, N - 1, of the reader's row, source fields and descriptions. The unique name
 * is made first and then copied, so that all three agree.
 */
#include "reader/sources/TypedFieldDef.h"

#include "foundation/ZelToolsIdentifiers.h"

namespace ferrolin {

void SetTypedFieldDef(TDataReader &Reader, qint32 N, const QString &FieldName, const QString &DataType)
{
    TTrValue &value = Reader.Row()[N - 1];
    value.FieldID = N;
    value.FieldName = MakeUniqueColumnName(Reader.SourceFields(), N - 1, FieldName);
    value.ValueIsNull = false;
    Reader.SourceFields()[N - 1].FieldName = value.FieldName;
    TODBCFieldDesc &desc = Reader.FieldDescs[N - 1];
    desc.FieldNo = N;
    desc.FieldName = value.FieldName;
    desc.DataType = DataType;
}

} // namespace ferrolin
