// The date part and date conversion functions of the library: Year (the year of a date, as Month
// and Day give theirs), Month, Day, Hour, Minute, Second, their text forms YearS to SecondS,
// FormatStrToDate, DateToEpoch, EpochToDate, UTCToLocalDateTime and LocalDateTimeToUTC.

#include "script/JvInterpreterZelDates.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsDates.h"
#include "script/JvInterpreterZel.h"
#include "script/ScriptDateFormat.h"
#include "script/ScriptTimeZone.h"

#include <QDateTime>

namespace ferrolin {

// The field definition carries the format into the parser and the parsed parts back out.
TSQLTimeStamp ReadZelDateParts(const QString &Date, const QString &Format)
{
    TZELFieldDef field;
    field.Format = Format;
    // The parser works on this copy, so the caller's text stays unchanged.
    QString text = Date;
    ParseDateGeneral(text, field);
    return field.TimeStampValue;
}

TDateTime ZelDateValue(const TSQLTimeStamp &Parts)
{
    // Empty parts give 0 and no error; encoded, their zero month and day would be refused as an
    // invalid date.
    if (IsEmptyTimeStamp(Parts))
        return 0;
    TDateTime date = 0, time = 0;
    if (!TryEncodeDateValue(Parts.Year, Parts.Month, Parts.Day, date))
        throw EZelError(QStringLiteral("Invalid argument to date encode"));
    // The fraction counts milliseconds, 0 to 999. It is tested before the conversion to int, so
    // that a value too large for an int cannot slip through changed.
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

// Expects the date text first and its format second, so it serves only functions registered with
// two parameters.
TSQLTimeStamp partsOf(const TScriptArgs &Args)
{
    return ReadZelDateParts(Args[0].toText(), Args[1].toText());
}

} // namespace

void RegisterZelDateFunctions(TScriptAdapter &Adapter)
{
    const QString zel = QStringLiteral("ZEL");
    using TPart = quint16 TSQLTimeStamp::*;
    // Pairs each name with the member it reads, so one loop registers twelve functions: Year and
    // YearS, Month and MonthS, and so on.
    const std::pair<const char *, TPart> parts[] = {
        {"Year", &TSQLTimeStamp::Year},     {"Month", &TSQLTimeStamp::Month},
        {"Day", &TSQLTimeStamp::Day},       {"Hour", &TSQLTimeStamp::Hour},
        {"Minute", &TSQLTimeStamp::Minute}, {"Second", &TSQLTimeStamp::Second}};
    for (const auto &[name, part] : parts) {
        // A plain copy, because a lambda cannot capture a structured binding in C++17.
        const TPart member = part;
        Adapter.AddFunction(
            zel, QString::fromLatin1(name),
            [member](TScriptValue &Result, const TScriptArgs &Args) {
                // The parts are not encoded, so the checks of ZelDateValue do not apply and the
                // part is returned as the parser left it.
                Result = qint64(partsOf(Args).*member);
            },
            2);
        // The text forms, without leading zeros.
        Adapter.AddFunction(
            zel, QString::fromLatin1(name) + QLatin1Char('S'),
            [member](TScriptValue &Result, const TScriptArgs &Args) {
                Result = QString::number(partsOf(Args).*member);
            },
            2);
    }
    Adapter.AddFunction(
        zel, QStringLiteral("FormatStrToDate"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            // Goes through ZelDateValue, so a date that does not exist raises an error.
            Result = TScriptValue::dateTime(ZelDateValue(partsOf(Args)));
        },
        2);
    Adapter.AddFunction(
        zel, QStringLiteral("DateToEpoch"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            // The parsed value is taken as UTC; seconds are cut toward zero, as the distance in whole
            // seconds from 1970-01-01.
            const qint64 ms = DateTimeToMilliseconds(ZelDateValue(partsOf(Args))) - UnixEpochMilliseconds;
            // Integer division drops the remainder on both sides of 1970: 1999 ms gives 1 and
            // -1999 ms gives -1, not -2.
            Result = QString::number(ms / 1000);
        },
        2);
    Adapter.AddFunction(
        zel, QStringLiteral("EpochToDate"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            // 64-bit seconds, so times after 2038 and long before 1970 are read as well.
            const QString text = Args[0].toText();
            bool ok = false;
            // Blanks around the number are accepted; the error message shows the text as it was
            // given.
            const qint64 seconds = text.trimmed().toLongLong(&ok);
            if (!ok)
                throw EZelError(QStringLiteral("'%1' is not a valid integer value").arg(text));
            const QDateTime moment = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
            // QDateTime can hold years far outside 1 to 9999, so the range is checked here.
            if (!moment.isValid() || moment.date().year() < 1 || moment.date().year() > 9999)
                throw EZelError(QStringLiteral("Invalid argument to date encode"));
            Result = DateTimeMsText(moment);
        },
        1);
    Adapter.AddFunction(
        zel, QStringLiteral("UTCToLocalDateTime"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            // The argument is taken as a numeric date value, not as text with a format, so partsOf
            // is not used.
            Result = TScriptValue::dateTime(UtcToLocalDateTime(Args[0].toFloat()));
        },
        1);
    Adapter.AddFunction(
        zel, QStringLiteral("LocalDateTimeToUTC"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            Result = TScriptValue::dateTime(LocalDateTimeToUtc(Args[0].toFloat()));
        },
        1);
}

} // namespace ferrolin
