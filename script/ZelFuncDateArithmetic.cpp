#include "script/ZelFuncDateArithmetic.h"

#include "foundation/ZelException.h"
#include "script/ScriptClock.h"
#include "script/ScriptDateFormat.h"
#include "script/ZelFuncDates.h"
#include "script/ZelFunctionSupport.h"

#include <QDate>
#include <QDateTime>

#include <malloc.h>

#include <cstdlib>

namespace ferrolin {

namespace {

constexpr qint64 msPerSecond = 1000;
constexpr qint64 msPerMinute = 60 * msPerSecond;
constexpr qint64 msPerHour = 60 * msPerMinute;
constexpr qint64 msPerDay = 24 * msPerHour;

struct TUnit
{
    const char *Word;
    // Calendar months per unit, or 0 for a fixed length.
    qint64 Months;
    qint64 Milliseconds;
};

// The units in the order they are tried; a unit word is compared exactly, letter case included.
constexpr TUnit moveUnits[] = {{"YEAR", 12, 0},           {"MONTH", 1, 0},        {"WEEK", 0, 7 * msPerDay},
                               {"DAY", 0, msPerDay},      {"HOUR", 0, msPerHour}, {"MINUTE", 0, msPerMinute},
                               {"SECOND", 0, msPerSecond}};

const TUnit &moveUnit(const QString &Word)
{
    for (const TUnit &unit : moveUnits)
        if (Word == QLatin1String(unit.Word))
            return unit;
    // A misspelt unit would otherwise give a value nobody asked for.
    throw EZelError(
        QStringLiteral("Unknown change type '%1' (YEAR, MONTH, WEEK, DAY, HOUR, MINUTE or SECOND)")
            .arg(Word));
}

[[noreturn]] void outOfRange()
{
    throw EZelError(QStringLiteral("Invalid argument to date encode"));
}

// IncDateS with ChangeBy units, the sign already applied.
QString movedDate(const TScriptArgs &Args, qint64 ChangeBy)
{
    const TUnit &unit = moveUnit(Args[2].toText());
    const QString format = Args[1].toText();
    const TDateTime value = ReadZelDate(Args[0].toText(), format);
    TDateTime moved = 0;
    if (unit.Months != 0) {
        qint64 months = 0;
        if (__builtin_mul_overflow(ChangeBy, unit.Months, &months) || !TryIncMonthValue(value, months, moved))
            outOfRange();
    } else {
        qint64 step = 0, ms = 0;
        if (__builtin_mul_overflow(ChangeBy, unit.Milliseconds, &step) ||
            __builtin_add_overflow(DateTimeToMilliseconds(value), step, &ms))
            outOfRange();
        moved = MillisecondsToDateTime(ms);
    }
    const QDateTime check = QDateTimeFromDateTime(moved);
    if (!check.isValid() || check.date().year() < 1 || check.date().year() > 9999)
        outOfRange();
    // The mask that read the date is the pattern that writes it.
    return FormatDateTimeText(format, moved);
}

struct TDistanceUnit
{
    const char *Word;
    // Milliseconds per unit, or 0 for calendar months.
    qint64 Milliseconds;
};

constexpr TDistanceUnit distanceUnits[] = {
    {"YEAR", 31557600000}, {"MONTH", 2629800000}, {"MONTH_EXACT", 0},      {"WEEK", 7 * msPerDay},
    {"DAY", msPerDay},     {"HOUR", msPerHour},   {"MINUTE", msPerMinute}, {"SECOND", msPerSecond}};

const TDistanceUnit &distanceUnit(const QString &Word)
{
    for (const TDistanceUnit &unit : distanceUnits)
        if (Word == QLatin1String(unit.Word))
            return unit;
    throw EZelError(
        QStringLiteral("Unknown change type '%1' (YEAR, MONTH, MONTH_EXACT, WEEK, DAY, HOUR, MINUTE "
                       "or SECOND)")
            .arg(Word));
}

} // namespace

void RegisterZelDateArithmeticFunctions(TScriptAdapter &Adapter)
{
    AddZelFunction(Adapter, "IncDateS", 4, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = movedDate(Args, Args[3].toInteger());
    });
    AddZelFunction(Adapter, "DateDiffS", 5, [](TScriptValue &Result, const TScriptArgs &Args) {
        const TDistanceUnit &unit = distanceUnit(Args[4].toText());
        const TDateTime first = ReadZelDate(Args[0].toText(), Args[1].toText());
        const TDateTime second = ReadZelDate(Args[2].toText(), Args[3].toText());
        if (unit.Milliseconds == 0) {
            const QDate a = QDateTimeFromDateTime(first).date(), b = QDateTimeFromDateTime(second).date();
            Result = qint64(std::llabs((qint64(b.year()) - a.year()) * 12 + b.month() - a.month()));
            return;
        }
        // The distance never depends on which date comes first.
        const qint64 distance = std::llabs(DateTimeToMilliseconds(second) - DateTimeToMilliseconds(first));
        Result = distance / unit.Milliseconds;
    });
    AddZelFunction(Adapter, "DecDateS", 4, [](TScriptValue &Result, const TScriptArgs &Args) {
        // The script's arithmetic turns the argument round, so a text such as '1' moves back too.
        Result = movedDate(Args, ScriptNegate(Args[3]).toInteger());
    });
    AddZelFunction(Adapter, "GetSystemDate", 1, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = FormatDateTimeText(Args[0].toText(), ScriptNow());
    });
    AddZelFunction(Adapter, "ReleaseMemory", 0, [](TScriptValue &, const TScriptArgs &) {
        // Whether the allocator could give anything back does not matter.
        malloc_trim(0);
    });
}

} // namespace ferrolin
