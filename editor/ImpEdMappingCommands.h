#pragma once

// What the mapping table's commands do to the editor's package, apart from the windows that show it:
// writing a row back into the target field list, mapping a source column, the commands that change
// every row, and the names of the target fields mapped to a source column.

#include <QString>
#include <QStringList>

namespace ferrolin {

class TImpEdModel;

// The longest calculation or SQL function the mapping table takes.
inline constexpr int MaxExpressionLength = 9000;

// The date masks the format lists offer.
QStringList DefaultDateFormats();

// Writes a mapping row's type, source field, key and format into its target field. A row without a
// target field of its own (its number outside the field list) is not written back.
void WriteBackRow(TImpEdModel &Editor, qsizetype Row);

struct TMappingRow;

// A row the user adds in the grid starts unmapped, errors setting the value to null; when it is
// posted first, an empty null policy becomes "Reject" for a key or not-null field and "Ignore"
// otherwise, and an empty mapping type or error policy its start value.
void FieldsListNewRecord(TMappingRow &Row);
void FieldsListBeforePost(TMappingRow &Row);

// Maps Row to source field Index (from 0): "Mapped To" that field, as the pick list writes it.
void MapRowToSourceField(TImpEdModel &Editor, qsizetype Row, qsizetype Index);
// Every row mapped to the source field Name (exactly) becomes "Not Mapped" with no source field.
void ClearMappingsOf(TImpEdModel &Editor, const QString &Name);

// The commands of the mapping table's menu, each over every row.
void ClearAllMappings(TImpEdModel &Editor);
void SetIfErrorForAll(TImpEdModel &Editor, const QString &Policy);
void SetIfNullForAll(TImpEdModel &Editor, const QString &Policy);
void SetDefaultToDatabaseDefault(TImpEdModel &Editor);
// Rewrites every calculation and the package filter into the form where source fields are written
// bare: quoted field names lose their quotes, "==" becomes "=", double quotes become single quotes.
void CorrectCalculations(TImpEdModel &Editor);
QString CorrectExpression(const TImpEdModel &Editor, const QString &Expression);

// The upper-cased names of the target fields mapped to source field Index, each followed by a blank;
// empty for an index outside the source fields.
QString MappedTargetNames(const TImpEdModel &Editor, qsizetype Index);

} // namespace ferrolin
