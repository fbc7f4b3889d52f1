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

// Full mode (run, check script) fails on any error; quick mode (data preview) only when nothing is
// mapped.
TMappingCheck CheckMappings(const TImpEdModel &Editor, bool Full);

} // namespace ferrolin
