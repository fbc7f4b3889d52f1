#include "script/ScriptTimeZone.h"

#include "foundation/ZelException.h"
#include "script/ScriptDateFormat.h"

#include <ctime>

namespace ferrolin {

namespace {

struct TZoneState
{
    // Seconds east of UTC.
    long Offset = 0;
    bool DaylightSaving = false;
};

// The zone's offset at a moment of Unix time.
TZoneState zoneAt(time_t Moment)
{
    struct tm local = {};
    if (!localtime_r(&Moment, &local))
        throw EZelError(QStringLiteral("Invalid argument to date encode"));
    return TZoneState{local.tm_gmtoff, local.tm_isdst > 0};
}

qint64 floorDivide(qint64 Value, qint64 Divisor)
{
    const qint64 quotient = Value / Divisor;
    return (Value % Divisor < 0) ? quotient - 1 : quotient;
}

// Whole seconds of a millisecond count since 1970, rounded down.
time_t unixSeconds(qint64 UnixMilliseconds)
{
    return time_t(floorDivide(UnixMilliseconds, 1000));
}

} // namespace

TDateTime UtcToLocalDateTime(TDateTime Utc)
{
    tzset();
    const qint64 utc = DateTimeToMilliseconds(Utc) - UnixEpochMilliseconds;
    const TZoneState zone = zoneAt(unixSeconds(utc));
    return MillisecondsToDateTime(utc + qint64(zone.Offset) * 1000 + UnixEpochMilliseconds);
}

TDateTime LocalDateTimeToUtc(TDateTime Local)
{
    tzset();
    // The local time read as if it were UTC; the moments it can stand for lie one offset away, and
    // the offsets in force around it are those a day before and a day after.
    const qint64 local = DateTimeToMilliseconds(Local) - UnixEpochMilliseconds;
    const time_t asUtc = unixSeconds(local);
    const long offsets[] = {zoneAt(asUtc - 86400).Offset, zoneAt(asUtc + 86400).Offset};
    bool found = false;
    TZoneState chosen;
    for (const long offset : offsets) {
        const TZoneState zone = zoneAt(time_t(asUtc - offset));
        // A moment whose own offset brings it back to this local time.
        if (zone.Offset != offset)
            continue;
        // Of the two moments of a repeated hour, standard time.
        if (!found || (chosen.DaylightSaving && !zone.DaylightSaving))
            chosen = zone;
        found = true;
    }
    if (!found)
        throw EZelError(QStringLiteral("The given \"%1\" local time is invalid (situated within the missing "
                                       "period prior to DST).")
                            .arg(FormatDateTimeText(QStringLiteral("ddddd tt"), Local)));
    return MillisecondsToDateTime(local - qint64(chosen.Offset) * 1000 + UnixEpochMilliseconds);
}

} // namespace ferrolin
