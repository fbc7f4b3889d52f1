#pragma once

// The library's date part and date conversion functions: Year (the year of a date, as Month and Day
// give theirs), Month, Day, Hour, Minute, Second, their text forms YearS to SecondS,
// FormatStrToDate, DateToEpoch, EpochToDate, UTCToLocalDateTime and LocalDateTimeToUTC.
//
// A date that a script gives as a text and its mask is upper-cased and read with the general
// mask-driven parser (the mask as written: its letters Y, M, D, H, N, S, F, T in upper case, every
// other character a literal); the date functions share that reading.

#include "foundation/ZelTypes.h"
#include "script/ScriptAdapter.h"

#include <QString>

namespace ferrolin {

void RegisterZelDateFunctions(TScriptAdapter &Adapter);

// The parts of Date read by Format. Raises EZelError "'%s' is not a valid date and/or time (format:
// %s)" when the text does not fit the mask.
TSQLTimeStamp ReadZelDateParts(const QString &Date, const QString &Format);

// The date-time value of the parts: 0 when every part is 0; otherwise they must form a real date
// of the years 1 to 9999 ("Invalid argument to date encode") and time of day ("Invalid argument to
// time encode").
TDateTime ZelDateValue(const TSQLTimeStamp &Parts);

// Both steps at once.
TDateTime ReadZelDate(const QString &Date, const QString &Format);

} // namespace ferrolin
