/*
 * Gives one Qlik column its final name and writes it to the row value, the source field and the
 * description, which must agree.
 */
#include "reader/sources/QlikColumns.h"

#include "foundation/ZelToolsIdentifiers.h"

namespace ferrolin {

void SetQlikColumn(TDataReader &Reader, qsizetype Index, const QString &Name, const QString &TypeName)
{
    QString column = Name;
    if (!Reader.KeepFieldNames()) {
        // Each bracket is tested separately: Name and [Name both become [Name].
        if (!column.startsWith(QLatin1Char('[')))
            column.prepend(QLatin1Char('['));
        if (!column.endsWith(QLatin1Char(']')))
            column.append(QLatin1Char(']'));
        // Uniqueness comes after the brackets, so the name compared is the one that will be
        // stored.
        column = MakeUniqueColumnName(Reader.SourceFields(), int(Index), column);
    }
    TTrValue &value = Reader.Row()[size_t(Index)];
    value.FieldID = qint32(Index);
    value.FieldName = column;
    value.ValueIsNull = false;
    Reader.SourceFields()[size_t(Index)].FieldName = column;
    TODBCFieldDesc &desc = Reader.FieldDescs[size_t(Index)];
    desc.FieldNo = qint32(Index) + 1;
    desc.FieldName = column;
    desc.DataType = TypeName;
    desc.Length = 20;
    desc.Precision = 0;
    desc.Scale = 0;
}

} // namespace ferrolin
