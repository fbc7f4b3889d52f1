#include "script/ScriptClock.h"
#include "script/ScriptDateFormat.h"
#include "script/ScriptStandardUnits.h"

#include <QDate>

#include <cmath>

namespace ferrolin {

namespace {

int intArg(const TScriptArgs &a, int i)
{
    return static_cast<int>(std::clamp<qint64>(a[i].toInteger(), INT32_MIN, INT32_MAX));
}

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

void RegisterStandardDateRoutines(TScriptAdapter &A)
{
    const QString SysUtils = QStringLiteral("SysUtils");
    A.AddFunction(
        SysUtils, QStringLiteral("EncodeDate"),
        [](TScriptValue &R, const TScriptArgs &a) {
            TDateTime v = 0;
            if (!TryEncodeDateValue(intArg(a, 0), intArg(a, 1), intArg(a, 2), v))
                ScriptArgumentError(QStringLiteral("Invalid argument to date encode"));
            R = TScriptValue::dateTime(v);
        },
        3);
    A.AddFunction(
        SysUtils, QStringLiteral("EncodeTime"),
        [](TScriptValue &R, const TScriptArgs &a) {
            TDateTime v = 0;
            if (!TryEncodeTimeValue(intArg(a, 0), intArg(a, 1), intArg(a, 2), intArg(a, 3), v))
                ScriptArgumentError(QStringLiteral("Invalid argument to time encode"));
            R = TScriptValue::dateTime(v);
        },
        4);
    A.AddFunction(
        SysUtils, QStringLiteral("DayOfWeek"),
        [](TScriptValue &R, const TScriptArgs &a) {
            const QDateTime dt = QDateTimeFromDateTime(a[0].toDateTime());
            if (!dt.isValid())
                ScriptArgumentError(QStringLiteral("Invalid argument to date encode"));
            // Sunday is 1, Saturday 7.
            R = qint64(dt.date().dayOfWeek() % 7 + 1);
        },
        1);
    A.AddFunction(
        SysUtils, QStringLiteral("Now"),
        [](TScriptValue &R, const TScriptArgs &) { R = TScriptValue::dateTime(ScriptNow()); }, 0);
    A.AddFunction(
        SysUtils, QStringLiteral("Date"),
        [](TScriptValue &R, const TScriptArgs &) { R = TScriptValue::dateTime(std::floor(ScriptNow())); }, 0);
    A.AddFunction(
        SysUtils, QStringLiteral("Time"),
        [](TScriptValue &R, const TScriptArgs &) {
            const TDateTime now = ScriptNow();
            R = TScriptValue::dateTime(now - std::floor(now));
        },
        0);
    A.AddFunction(
        SysUtils, QStringLiteral("IncMonth"),
        [](TScriptValue &R, const TScriptArgs &a) {
            R = TScriptValue::dateTime(incMonth(a[0].toDateTime(), a[1].toInteger()));
        },
        2);
    A.AddFunction(
        SysUtils, QStringLiteral("IsLeapYear"),
        [](TScriptValue &R, const TScriptArgs &a) { R = isLeapYear(a[0].toInteger()); }, 1);
    A.AddFunction(
        SysUtils, QStringLiteral("FormatDateTime"),
        [](TScriptValue &R, const TScriptArgs &a) {
            R = FormatDateTimeText(a[0].toText(), a[1].toDateTime());
        },
        2);
}

} // namespace ferrolin
