/*
 * Registers the SysUtils routines that build, take apart, shift and format date values. A date
 * value is a number whose whole part counts days and whose fraction is the time of day, which is
 * why Date and Time come from plain floor arithmetic on ScriptNow. Encoding and month steps go
 * through Try functions that answer false for impossible input, and the lambdas turn that into a
 * script argument error.
 */
#include "script/ScriptClock.h"
#include "script/ScriptDateFormat.h"
#include "script/ScriptStandardUnits.h"

#include <QDate>

#include <cmath>

namespace ferrolin {

namespace {

// Limits the argument instead of letting the cast wrap: 4294967297 would wrap to 1 and pass for a
// month or day, whereas here it stays at 2147483647.
int intArg(const TScriptArgs &Args, int I)
{
    return static_cast<int>(std::clamp<qint64>(Args[I].toInteger(), INT32_MIN, INT32_MAX));
}

// The century rule makes 1900 a common year and 2000 a leap year. The year is taken at its full 64
// bits, without intArg.
bool isLeapYear(qint64 Year)
{
    return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
}

TDateTime incMonth(TDateTime Value, qint64 Months)
{
    TDateTime moved = 0;
    if (!TryIncMonthValue(Value, Months, moved))
        ScriptArgumentError(QStringLiteral("Invalid argument to date encode"));
    return moved;
}

} // namespace

void RegisterStandardDateRoutines(TScriptAdapter &Adapter)
{
    const QString sysUtils = QStringLiteral("SysUtils");
    Adapter.AddFunction(
        sysUtils, QStringLiteral("EncodeDate"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            TDateTime v = 0;
            if (!TryEncodeDateValue(intArg(Args, 0), intArg(Args, 1), intArg(Args, 2), v))
                ScriptArgumentError(QStringLiteral("Invalid argument to date encode"));
            Result = TScriptValue::dateTime(v);
        },
        3);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("EncodeTime"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            TDateTime v = 0;
            if (!TryEncodeTimeValue(intArg(Args, 0), intArg(Args, 1), intArg(Args, 2), intArg(Args, 3), v))
                ScriptArgumentError(QStringLiteral("Invalid argument to time encode"));
            Result = TScriptValue::dateTime(v);
        },
        4);
    // Qt numbers the days from Monday 1 to Sunday 7. The remainder turns Sunday's 7 into 0 before
    // 1 is added, so Sunday gives 1, Monday 2 and Saturday 6 % 7 + 1 = 7.
    Adapter.AddFunction(
        sysUtils, QStringLiteral("DayOfWeek"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            const QDateTime dt = QDateTimeFromDateTime(Args[0].toDateTime());
            // Has to come before the calculation: Qt gives 0 as the day of an invalid date, which
            // would come out as 1, a Sunday.
            if (!dt.isValid())
                ScriptArgumentError(QStringLiteral("Invalid argument to date encode"));
            // Sunday is 1, Saturday 7.
            Result = qint64(dt.date().dayOfWeek() % 7 + 1);
        },
        1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("Now"),
        [](TScriptValue &Result, const TScriptArgs &) { Result = TScriptValue::dateTime(ScriptNow()); }, 0);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("Date"),
        [](TScriptValue &Result, const TScriptArgs &) {
            Result = TScriptValue::dateTime(std::floor(ScriptNow()));
        },
        0);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("Time"),
        [](TScriptValue &Result, const TScriptArgs &) {
            // The clock is read once for both uses. With two readings, midnight falling between
            // them would subtract the new day from the old time and give a negative result.
            const TDateTime now = ScriptNow();
            // For 45000.75 this leaves 0.75, which is 18:00; Date gives 45000 for the same moment.
            Result = TScriptValue::dateTime(now - std::floor(now));
        },
        0);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("IncMonth"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            Result = TScriptValue::dateTime(incMonth(Args[0].toDateTime(), Args[1].toInteger()));
        },
        2);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("IsLeapYear"),
        [](TScriptValue &Result, const TScriptArgs &Args) { Result = isLeapYear(Args[0].toInteger()); }, 1);
    // The format comes first and the date second, in the script call as in FormatDateTimeText.
    Adapter.AddFunction(
        sysUtils, QStringLiteral("FormatDateTime"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            Result = FormatDateTimeText(Args[0].toText(), Args[1].toDateTime());
        },
        2);
}

} // namespace ferrolin
