#pragma once

// Basic value types: date-time values as the system counts them, SQL time stamps, plain arrays.

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

namespace ferrolin {

// Days since 1899-12-30; the fraction is the time of day. Before that day the fraction still counts
// forward from midnight (-1.25 is 1899-12-29 06:00).
using TDateTime = double;
// The milliseconds of one day of a TDateTime.
inline constexpr qint64 MSecsPerDay = 86400000;

// Wall-clock date and time of Value (no time-zone shift).
TDateTime DateTimeFromQDateTime(const QDateTime &Value);
// Wall-clock date and time of Value, rounded to the millisecond, as a QDateTime in UTC (no time-zone
// shift, and valid for every time of day whatever the local zone's daylight-saving rules).
QDateTime QDateTimeFromDateTime(TDateTime Value);

// A date and time as the SQL drivers exchange it.
struct TSQLTimeStamp
{
    quint16 Year = 0;
    quint16 Month = 0;
    quint16 Day = 0;
    quint16 Hour = 0;
    quint16 Minute = 0;
    quint16 Second = 0;
    quint32 Fraction = 0;

    bool operator==(const TSQLTimeStamp &) const = default;
};

using StringArray = QStringList;
using TCArray = QByteArray;

} // namespace ferrolin
