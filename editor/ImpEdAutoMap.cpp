/*
 * Maps source fields to target fields, by position or by name. AutoMatch() only proposes pairs and
 * leaves the editor's model alone; ApplyAutoMap() then writes such a proposal into the mapping
 * rows, while SimpleAutoMapRows() matches and writes in one pass. Both writers take their rows
 * from RowsByNumber(), derive the mapping type from the mapped name and end each row with
 * WriteBackRow().
 */
#include "editor/ImpEdAutoMap.h"

#include "editor/ImpEdMappingCheck.h"
#include "editor/ImpEdMappingCommands.h"
#include "editor/ImpEdModel.h"
#include "foundation/ZelToolsEnums.h"

#include <algorithm>

namespace ferrolin {

namespace {

// The positions of the target fields' rows in number order (rows added by hand and mappings kept
// for fields the target does not have are no target field).
std::vector<size_t> RowsByNumber(const TImpEdModel &Editor)
{
    std::vector<size_t> order;
    for (size_t i = 0; i < Editor.FieldsList.size(); ++i) {
        const qint32 no = Editor.FieldsList[i].No;
        // Valid numbers run from 1 to the count of target fields: with five fields, rows numbered
        // 0 or 6 are left out. Testing for at least 1 first keeps a negative number from turning
        // huge in the cast.
        if (no >= 1 && size_t(no) <= Editor.FieldDefs.size())
            order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&Editor](size_t A, size_t B) {
        return Editor.FieldsList[A].No < Editor.FieldsList[B].No;
    });
    return order;
}

QString MappingTypeOf(const QString &MappedTo)
{
    return MappingTypeToStr(MappedTo.trimmed().isEmpty() ? fmtNotMapped : fmtMappedTo);
}

void SetDateFormatOf(TMappingRow &Row, const QString &DateFormat)
{
    // An empty format would only make the check refuse a date field: the one it has stays.
    if (NeedsDateFormat(Row.DataType) && DateFormat.trimmed().isEmpty())
        return;
    // A type that needs no date format takes an empty value too, which clears an old one.
    Row.DateFormat = DateFormat;
}

} // namespace

// Reduces a name to the form used for comparison. The prefix and suffix go before the special
// characters, since they may contain such characters themselves: with all options on, prefix
// "tbl_" and character "_", "tbl_Cust_Id" becomes "TBL_CUST_ID", then "CUST_ID", then "CUSTID".
QString NormalizeFieldName(bool U, bool P, bool S, bool D, const QString &Prefix, const QString &Suffix,
                           const QString &Chars, const QString &Name)
{
    QString name = Name;
    QString prefix = Prefix;
    QString suffix = Suffix;
    QString chars = Chars;
    if (U) {
        name = name.toUpper();
        prefix = prefix.toUpper();
        suffix = suffix.toUpper();
        // The name is in capitals by now, so letters among the characters to remove must be as
        // well.
        chars = chars.toUpper();
    }
    if (P && !prefix.isEmpty() && name.startsWith(prefix))
        name.remove(0, prefix.size());
    if (S && !suffix.isEmpty() && name.endsWith(suffix))
        name.chop(suffix.size());
    if (D)
        for (const QChar c : chars)
            name.remove(c);
    return name;
}

// Returns exactly one row per target field, in field order and numbered from 1. A field without a
// partner keeps an empty source name.
std::vector<TAutoMapRow> AutoMatch(const TZELFieldDefs &TargetFields, const TFieldMaps &SourceFields,
                                   const TAutoMapOptions &Options)
{
    const TAutoMapOptions &o = Options;
    std::vector<TAutoMapRow> rows;
    for (size_t j = 0; j < TargetFields.size(); ++j) {
        const TZELFieldDef &target = TargetFields[j];
        TAutoMapRow row;
        row.No = int(j) + 1;
        row.TargetField = target.FieldName;
        if (o.ByPosition) {
            if (j < SourceFields.size())
                row.SourceField = SourceFields[j].FieldName;
        } else {
            const QString wanted =
                NormalizeFieldName(o.IgnoreCase, o.UseTargetPrefix, o.UseTargetSuffix, o.IgnoreSpecial,
                                   o.TargetPrefix, o.TargetSuffix, o.SpecialCharacters, target.FieldName);
            // The loop runs to the end, so among several sources with the same reduced name the
            // last one is taken.
            for (const TFieldMap &source : SourceFields)
                if (NormalizeFieldName(o.IgnoreCase, o.UseSourcePrefix, o.UseSourceSuffix, o.IgnoreSpecial,
                                       o.SourcePrefix, o.SourceSuffix, o.SpecialCharacters,
                                       source.FieldName) == wanted)
                    row.SourceField = source.FieldName;
        }
        if (o.SetDateFormat && NeedsDateFormat(target.DataType))
            row.DateFormat = o.DateFormat;
        rows.push_back(row);
    }
    return rows;
}

// Pairs proposal and mapping row by rank, not by equal numbers: the lowest number on one side goes
// with the lowest on the other. Rows should therefore hold an entry for every target field, as
// AutoMatch() delivers; a surplus on either side is ignored.
void ApplyAutoMap(TImpEdModel &Editor, const std::vector<TAutoMapRow> &Rows, bool SetDateFormat)
{
    std::vector<TAutoMapRow> sorted = Rows;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TAutoMapRow &A, const TAutoMapRow &B) { return A.No < B.No; });
    const std::vector<size_t> order = RowsByNumber(Editor);
    for (size_t k = 0; k < sorted.size() && k < order.size(); ++k) {
        TMappingRow &row = Editor.FieldsList[order[k]];
        // An empty proposal removes an existing mapping, and the row becomes not mapped.
        row.MappedTo = sorted[k].SourceField;
        row.MappingType = MappingTypeOf(row.MappedTo);
        if (SetDateFormat)
            SetDateFormatOf(row, sorted[k].DateFormat);
        WriteBackRow(Editor, qsizetype(order[k]));
    }
}

// Unlike ApplyAutoMap(), a row that finds no partner keeps the source it had.
void SimpleAutoMapRows(TImpEdModel &Editor, const QString &DateFormat, bool Position, bool SetUpdateKey)
{
    const TFieldMaps &sources = Editor.FSourceFields;
    for (size_t index : RowsByNumber(Editor)) {
        TMappingRow &row = Editor.FieldsList[index];
        if (Position) {
            // Numbers start at 1 and the source list at 0, so row 3 takes sources[2].
            if (row.No >= 1 && size_t(row.No) <= sources.size())
                row.MappedTo = sources[size_t(row.No - 1)].FieldName;
        } else {
            const QString wanted = row.Field.toUpper();
            for (const TFieldMap &source : sources) {
                // A source called "[NAME]" is compared as "NAME" too, but the mapping stores the
                // name with its brackets.
                QString bare = source.FieldName;
                bare.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
                if (bare == wanted || source.FieldName == wanted) {
                    row.MappedTo = source.FieldName;
                    break;
                }
            }
        }
        if (SetUpdateKey)
            row.Key = row.PK;
        row.MappingType = MappingTypeOf(row.MappedTo);
        if (NeedsDateFormat(row.DataType))
            SetDateFormatOf(row, DateFormat);
        // Comes last, when the row has its final values.
        WriteBackRow(Editor, qsizetype(index));
    }
}

} // namespace ferrolin
