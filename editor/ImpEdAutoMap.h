#pragma once

// Auto-mapping of the editor's mapping table, apart from its dialog: matching the target fields
// with the source fields by position or by names normalised as the user chose, putting a match
// into the mapping table, and the one-call mapping a host asks for.

#include "foundation/ZelTypes.h"

#include <QString>

#include <vector>

namespace ferrolin {

class TImpEdModel;

// How "Map Now" matches.
struct TAutoMapOptions
{
    bool ByPosition = true;
    bool IgnoreCase = false;
    bool IgnoreSpecial = false;
    QString SpecialCharacters;
    bool UseSourcePrefix = true;
    QString SourcePrefix = QStringLiteral("[");
    bool UseSourceSuffix = true;
    QString SourceSuffix = QStringLiteral("]");
    bool UseTargetPrefix = false;
    QString TargetPrefix;
    bool UseTargetSuffix = false;
    QString TargetSuffix;
    bool SetDateFormat = false;
    QString DateFormat;
};

// One target field and the source field matched with it.
struct TAutoMapRow
{
    int No = 0;
    QString SourceField;
    QString TargetField;
    QString DateFormat;
};

// The name as the comparison sees it: upper-cased (U; with the prefix, the suffix and the characters
// to delete, so that they still match), without the prefix (P) and the suffix (S), and without any of
// the characters Chars (D).
QString NormalizeFieldName(bool U, bool P, bool S, bool D, const QString &Prefix, const QString &Suffix,
                           const QString &Chars, const QString &Name);

// One row per target field, in their order. By name the last matching source field wins. With
// SetDateFormat, date and time targets get DateFormat.
std::vector<TAutoMapRow> AutoMatch(const TZELFieldDefs &TargetFields, const TFieldMaps &SourceFields,
                                   const TAutoMapOptions &Options);

// Puts the rows (one per mapping row, in number order) into the mapping table: each row's source
// field, "Mapped To" or "Not Mapped", and with SetDateFormat its date format. A date or time field
// whose row has no format keeps the one it has, so that the field still passes the mapping check.
void ApplyAutoMap(TImpEdModel &Editor, const std::vector<TAutoMapRow> &Rows, bool SetDateFormat);

// The mapping part of the one-call auto-mapping: by position, or by name (the first source field
// whose name, without brackets or whole, equals the upper-cased target name); with SetUpdateKey the
// update key becomes the primary key; date and time fields get DateFormat (when it is not blank).
void SimpleAutoMapRows(TImpEdModel &Editor, const QString &DateFormat, bool Position, bool SetUpdateKey);

} // namespace ferrolin
