/*
 * Reads dates that scripts pass as a text and a mask, and answers with single parts, date-time
 * values or epoch seconds. The text goes through ReadZelDateParts into a TSQLTimeStamp; the part
 * functions pick a member straight from it, while FormatStrToDate and DateToEpoch hand it to
 * ZelDateValue, which checks it and encodes it as one value. EpochToDate and the two UTC
 * conversions use no mask: they start from seconds or from a date-time value.
 */
#include "script/ZelFuncDates.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsDates.h"
#include "script/ScriptDateFormat.h"
#include "script/ScriptTimeZone.h"
#include "script/ZelFunctionSupport.h"

#include <QDateTime>

#include <tuple>

namespace ferrolin {

TSQLTimeStamp ReadZelDateParts(const QString &Date, const QString &Format)
{
    // Only the mask of this temporary field is set; the parser leaves its result in
    // TimeStampValue.
    TZELFieldDef field;
    field.Format = Format;
    QString text = Date;
    ParseDateGeneral(text, field);
    return field.TimeStampValue;
}

TDateTime ZelDateValue(const TSQLTimeStamp &Parts)
{
    // An all-zero stamp has no year, month or day to encode and would raise below, so it becomes
    // the value 0 here.
    if (IsEmptyTimeStamp(Parts))
        return 0;
    TDateTime date = 0, time = 0;
    if (!TryEncodeDateValue(Parts.Year, Parts.Month, Parts.Day, date))
        throw EZelError(QStringLiteral("Invalid argument to date encode"));
    // The fraction counts milliseconds. It is tested before the cast to int, so an oversized one
    // cannot wrap into the valid range.
    if (Parts.Fraction > 999 ||
        !TryEncodeTimeValue(Parts.Hour, Parts.Minute, Parts.Second, int(Parts.Fraction), time))
        throw EZelError(QStringLiteral("Invalid argument to time encode"));
    return CombineDateTimeValue(date, time);
}

TDateTime ReadZelDate(const QString &Date, const QString &Format)
{
    return ZelDateValue(ReadZelDateParts(Date, Format));
}

namespace {

TSQLTimeStamp partsOf(const TScriptArgs &Args)
{
    return ReadZelDateParts(Args[0].toText(), Args[1].toText());
}

} // namespace

void RegisterZelDateFunctions(TScriptAdapter &Adapter)
{
    using TPart = quint16 TSQLTimeStamp::*;
    const std::tuple<const char *, const char *, TPart> parts[] = {
        {"Year", "YearS", &TSQLTimeStamp::Year},       {"Month", "MonthS", &TSQLTimeStamp::Month},
        {"Day", "DayS", &TSQLTimeStamp::Day},          {"Hour", "HourS", &TSQLTimeStamp::Hour},
        {"Minute", "MinuteS", &TSQLTimeStamp::Minute}, {"Second", "SecondS", &TSQLTimeStamp::Second}};
    for (const auto &[name, textName, part] : parts) {
        // A structured binding cannot be captured by a lambda in C++17, so the member pointer is
        // copied to a plain variable; each closure then holds its own copy and does not depend on
        // the local table.
        const TPart member = part;
        AddZelFunction(Adapter, name, 2, [member](TScriptValue &Result, const TScriptArgs &Args) {
            // The part is taken without ZelDateValue, so the checks of the date as a whole do not
            // run here.
            Result = qint64(partsOf(Args).*member);
        });
        // The text forms, without leading zeros.
        AddZelFunction(Adapter, textName, 2, [member](TScriptValue &Result, const TScriptArgs &Args) {
            Result = QString::number(partsOf(Args).*member);
        });
    }
    AddZelFunction(Adapter, "FormatStrToDate", 2, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = TScriptValue::dateTime(ZelDateValue(partsOf(Args)));
    });
    AddZelFunction(Adapter, "DateToEpoch", 2, [](TScriptValue &Result, const TScriptArgs &Args) {
        // The parsed value is taken as UTC; seconds are cut toward zero, as the distance in whole
        // seconds from 1970-01-01.
        const qint64 ms = DateTimeToMilliseconds(ZelDateValue(partsOf(Args))) - UnixEpochMilliseconds;
        // Integer division drops the remainder for both signs: 1500 ms gives 1, and -1500 ms gives
        // -1, not -2.
        Result = QString::number(ms / 1000);
    });
    AddZelFunction(Adapter, "EpochToDate", 1, [](TScriptValue &Result, const TScriptArgs &Args) {
        // 64-bit seconds, so times after 2038 and long before 1970 are read as well.
        const QString text = Args[0].toText();
        bool ok = false;
        const qint64 seconds = text.trimmed().toLongLong(&ok);
        if (!ok)
            throw EZelError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        const QDateTime moment = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        // These are the years ZelDateValue accepts too; 64-bit seconds can reach far beyond them.
        if (!moment.isValid() || moment.date().year() < 1 || moment.date().year() > 9999)
            throw EZelError(QStringLiteral("Invalid argument to date encode"));
        Result = DateTimeMsText(moment);
    });
    AddZelFunction(Adapter, "UTCToLocalDateTime", 1, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = TScriptValue::dateTime(UtcToLocalDateTime(Args[0].toFloat()));
    });
    AddZelFunction(Adapter, "LocalDateTimeToUTC", 1, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = TScriptValue::dateTime(LocalDateTimeToUtc(Args[0].toFloat()));
    });
}

} // namespace ferrolin
