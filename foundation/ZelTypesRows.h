#pragma once

// Rows as they travel from the reader to the engine, and the entries of the source field list.

#include <QString>

#include <vector>

namespace ferrolin {

// The longest value, in UTF-16 code units, that a row is given by a source or a function builds: a
// longer one comes from damaged input or a faulty calculation and would only exhaust memory.
inline constexpr qint64 kMaxValueLength = 16 * 1024 * 1024;

// One cell of a row; StrValue is empty when ValueIsNull.
struct TTrValue
{
    qint32 FieldID = 0;
    QString FieldName;
    QString StrValue;
    bool ValueIsNull = false;

    bool operator==(const TTrValue &) const = default;
};

using TTrValues = std::vector<TTrValue>;
using TTrValuesA = std::vector<TTrValues>;

// One entry of the source field list; StartPos and EndPos are 1-based and inclusive.
struct TFieldMap
{
    QString FieldName;
    QString Value;
    qint32 StartPos = 0;
    qint32 EndPos = 0;
    qint32 Length = 0;
    bool Visible = false;

    bool operator==(const TFieldMap &) const = default;
};

using TFieldMaps = std::vector<TFieldMap>;

} // namespace ferrolin
