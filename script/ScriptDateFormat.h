#pragma once

// Date-time values as texts: the formatting patterns of the script language (letters in either
// case: Y, M, D, H, N, S, Z, T, C, AM/PM, A/P, AMPM, AAA, AAAA, E, G; "/" and ":" are the regional
// separators, quoted text is copied) and the reading of date and time texts in the user's regional
// short date order.

#include "foundation/ZelTypes.h"

#include <QString>

namespace ferrolin {

// Value written by Pattern; an empty pattern means "C" (short date, then the long time unless the
// time is midnight).
QString FormatDateTimeText(const QString &Pattern, TDateTime Value);

// A date in the order of the regional short date format ("1/31/2024"; the year may be left out or
// written with two digits), a time ("13:05", "1:05:30 PM", "13:05:30.250"), or a date followed by
// a time. False when the text is none of these or names no real day or time.
bool TryStrToDateText(const QString &Text, TDateTime &Value);
bool TryStrToTimeText(const QString &Text, TDateTime &Value);
bool TryStrToDateTimeText(const QString &Text, TDateTime &Value);

// The day number of a calendar date, false for a date that does not exist (years 1 to 9999).
bool TryEncodeDateValue(int Year, int Month, int Day, TDateTime &Value);
// The fraction of a day, false unless hour < 24, minute < 60, second < 60 and msec < 1000.
bool TryEncodeTimeValue(int Hour, int Minute, int Second, int MSec, TDateTime &Value);
// Date plus time, as a date-time value counts them (before 1899-12-30 the time counts backwards).
TDateTime CombineDateTimeValue(TDateTime Date, TDateTime Time);

// Value moved by Months calendar months: a day beyond the new month's end becomes its last day and
// the time of day stays; false when the result leaves the years 1 to 9999.
bool TryIncMonthValue(TDateTime Value, qint64 Months, TDateTime &Result);

// A date-time value as whole milliseconds since 1899-12-30 00:00 (the time of day to the nearest
// millisecond), and back.
qint64 DateTimeToMilliseconds(TDateTime Value);
TDateTime MillisecondsToDateTime(qint64 Milliseconds);

// Milliseconds of the day 1970-01-01 00:00 as DateTimeToMilliseconds counts them.
constexpr qint64 UnixEpochMilliseconds = 25569LL * 86400000;

} // namespace ferrolin
