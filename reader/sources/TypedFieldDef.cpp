#include "reader/sources/TypedFieldDef.h"

#include "foundation/ZelToolsIdentifiers.h"

namespace ferrolin {

void SetTypedFieldDef(TSourceReader &Reader, qint32 n, const QString &FieldName, const QString &DataType)
{
    TTrValue &value = Reader.Row()[n - 1];
    value.FieldID = n;
    value.FieldName = MakeUniqueColumnName(Reader.SourceFields(), n - 1, FieldName);
    value.ValueIsNull = false;
    Reader.SourceFields()[n - 1].FieldName = value.FieldName;
    TODBCFieldDesc &desc = Reader.FieldDescs()[n - 1];
    desc.FieldNo = n;
    desc.FieldName = value.FieldName;
    desc.DataType = DataType;
}

} // namespace ferrolin
