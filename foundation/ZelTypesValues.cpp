#include "foundation/ZelTypesValues.h"

#include <cmath>

namespace ferrolin {

namespace {

QDate dateTimeEpoch()
{
    return QDate(1899, 12, 30);
}

} // namespace

TDateTime DateTimeFromQDateTime(const QDateTime &Value)
{
    if (!Value.isValid())
        return 0;
    const double days = static_cast<double>(dateTimeEpoch().daysTo(Value.date()));
    const double time = static_cast<double>(Value.time().msecsSinceStartOfDay()) / MSecsPerDay;
    return days < 0 ? days - time : days + time;
}

QDateTime QDateTimeFromDateTime(TDateTime Value)
{
    if (!std::isfinite(Value))
        return QDateTime();
    double whole = std::trunc(Value);
    qint64 msecs = std::llround(std::fabs(Value - whole) * MSecsPerDay);
    if (msecs >= MSecsPerDay) {
        whole += 1;
        msecs -= MSecsPerDay;
    }
    const QDate date = dateTimeEpoch().addDays(static_cast<qint64>(whole));
    // A value is a wall-clock time of no zone: held as UTC so that no time of day falls into a gap
    // of the local zone's daylight-saving rules (a local 02:30 on the night clocks skip that hour
    // would be invalid).
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)), Qt::UTC);
}

} // namespace ferrolin
