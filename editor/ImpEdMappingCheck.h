#pragma once

// The mapping check that guards a run: every mapped field has what its mapping type needs, dates
// have a format and other types none, the update key is mapped and is not the whole row.

#include <QString>

namespace ferrolin {

class TImpEdModel;

struct TMappingCheck
{
    bool Passed = false;
    // What to show when the check failed; empty when it failed without a message (no mapping table).
    QString Message;
};

// Whether a target field of this type takes a date format: its type, upper-cased, holds "DATE" or
// "TIME" or is "D". The check and the auto-mapping commands share this one rule, so a field that
// auto-mapping gave a format is one the check wants a format for.
bool NeedsDateFormat(const QString &DataType);

// Full mode (run, check script) fails on any error; quick mode (data preview) only when nothing is
// mapped.
TMappingCheck CheckMappings(const TImpEdModel &Editor, bool Full);

} // namespace ferrolin
