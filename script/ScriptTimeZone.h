#pragma once

// Date-time values between UTC and the computer's local time, by the rules of the time-zone
// database for the zone the process runs in (the TZ setting, else the system's zone), read anew
// at every call.

#include "foundation/ZelTypes.h"

namespace ferrolin {

// The local date and time of a UTC date-time value.
TDateTime UtcToLocalDateTime(TDateTime Utc);

// The UTC date-time value of a local one. A local time that occurs twice (the hour repeated when
// daylight saving ends) is taken as standard time. A local time that does not exist (the hour
// skipped when daylight saving begins) raises EZelError.
TDateTime LocalDateTimeToUtc(TDateTime Local);

} // namespace ferrolin
