#pragma once

// The texts of values that MariaDB stores exactly as their binary form (DbMariaDbLoader's batches
// in binary form).

#include <QtGlobal>

namespace ferrolin {

// Whether the text From..To is the canonical text of a value of its kind, which the server stores
// exactly as read from the text; Value (Year, Month, Day) then holds it. An integer between Min and
// Max, written without sign "+" or leading zeros; a double, "-digits[.digits][e[+-]digits]",
// within the doubles' range; a date "YYYY-MM-DD" of the calendar, its year from 1000.
bool MariaDbCanonicalInteger(const char *From, const char *To, qint64 Min, quint64 Max, long long &Value);
bool MariaDbCanonicalDouble(const char *From, const char *To, double &Value);
bool MariaDbCanonicalDate(const char *From, const char *To, int &Year, int &Month, int &Day);

} // namespace ferrolin
