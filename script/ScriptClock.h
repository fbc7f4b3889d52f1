#pragma once

// The clock the date routines of scripts read: the computer's local date and time, unless a host
// or a test sets another, so results that depend on "now" can be checked.

#include "foundation/ZelTypes.h"

#include <functional>

namespace ferrolin {

using TScriptClock = std::function<TDateTime()>;

// The current local date and time.
TDateTime ScriptNow();

// Replaces the clock; an empty one brings back the computer's. Set before scripts run, not while
// they do.
void SetScriptClock(TScriptClock Clock);

} // namespace ferrolin
