/*
 * Turns the values of file codecs into text and back, using serial day numbers as the common form
 * of dates and times. splitSerial and serialOf are the two directions of that form, and the public
 * date functions are built on them; dateTimeText lays out the result. CodecVariantText and
 * CodecVariantNumber choose the conversion by the type held in the variant. Separators are read
 * from the regional and date settings at each call, so the same value may give another text after
 * those settings change.
 */
#include "connectors/CodecValues.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"
#include "foundation/ZelTypesValues.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ferrolin {

namespace {

const QDate &serialEpoch()
{
    static const QDate epoch(1899, 12, 30);
    return epoch;
}

// The calendar date and the time of day of a serial day number; false when it lies outside the
// years 1 to 9999. A negative serial counts its fraction forward from its whole day, as the
// serial day numbers do.
bool splitSerial(double Serial, QDate &Date, QTime &Time)
{
    // The limit is a coarse guard that keeps the conversions to integers below in range; the exact
    // bounds are tested at the end. NaN and infinities stop here too.
    if (!std::isfinite(Serial) || std::fabs(Serial) > 3.0e6)
        return false;
    // -1.25 splits into day -1 and 0.25, which is 1899-12-29 06:00, not 18:00 of the day before.
    double whole = std::trunc(Serial);
    qint64 msecs = std::llround(std::fabs(Serial - whole) * double(MSecsPerDay));
    // Rounding can fill up the day: 0.9999999999 gives 86400000 ms, which becomes day 1 at
    // midnight. Without this step the time would be invalid.
    if (msecs >= MSecsPerDay) {
        whole += Serial < 0 ? -1 : 1;
        msecs -= MSecsPerDay;
    }
    Date = serialEpoch().addDays(qint64(whole));
    Time = QTime::fromMSecsSinceStartOfDay(int(msecs));
    return Date.isValid() && Date.year() >= 1 && Date.year() <= 9999;
}

// The inverse of splitSerial: before the epoch the time is subtracted, so 1899-12-29 06:00 gives
// -1.25 again. An invalid time counts as midnight.
double serialOf(const QDate &Date, const QTime &Time)
{
    const double days = double(serialEpoch().daysTo(Date));
    const double time = Time.isValid() ? double(Time.msecsSinceStartOfDay()) / double(MSecsPerDay) : 0;
    return days < 0 ? days - time : days + time;
}

QString twoDigits(int Value)
{
    return QStringLiteral("%1").arg(Value, 2, 10, QLatin1Char('0'));
}

QString dateTimeText(const QDate &Date, const QTime &Time, bool Milliseconds)
{
    const QChar sep = DateSettings().TimeSeparator;
    QString text = QStringLiteral("%1-%2-%3 ")
                       .arg(Date.year(), 4, 10, QLatin1Char('0'))
                       .arg(twoDigits(Date.month()), twoDigits(Date.day())) +
                   twoDigits(Time.hour()) + sep + twoDigits(Time.minute()) + sep + twoDigits(Time.second());
    if (Milliseconds)
        text += QLatin1Char('.') + QStringLiteral("%1").arg(Time.msec(), 3, 10, QLatin1Char('0'));
    return text;
}

} // namespace

QString CodecNumberText(double Value)
{
    if (std::isnan(Value))
        return QStringLiteral("NAN");
    if (std::isinf(Value))
        return Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Covers negative zero as well, which to_chars would write as "-0".
    if (Value == 0)
        return QStringLiteral("0");
    char buf[64];
    // Fifteen digits hide binary rounding: 0.1 + 0.2 gives "0.3". to_chars ignores the locale, so
    // the point is always '.' at this stage.
    const auto res = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::general, 15);
    // The text is built in place: "1e+20" becomes "1E20", "1e-05" "1E-5".
    char out[64];
    int n = 0;
    bool point = false;
    for (const char *p = buf; p < res.ptr; ++p) {
        if (*p == 'e') {
            out[n++] = 'E';
            ++p;
            if (*p == '-')
                out[n++] = '-';
            ++p;
            // Stops before the last digit, so an exponent keeps at least one.
            while (p + 1 < res.ptr && *p == '0')
                ++p;
            for (; p < res.ptr; ++p)
                out[n++] = *p;
            break;
        }
        point = point || *p == '.';
        out[n++] = *p;
    }
    QString text = QString::fromLatin1(out, n);
    const QChar sep = RegionalSettings().DecimalSeparator;
    // Done last, when the only point left to replace is the one in the mantissa.
    if (point && sep != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), sep);
    return text;
}

// "12345" with 2 places gives "123.45", and "100" with 2 gives "1", since the fraction is stripped
// away whole.
QString CodecDecimalText(QStringView Digits, int Places, bool Negative)
{
    Places = std::max(Places, 0);
    // Declared outside the branch because Digits may become a view of it and must stay valid until
    // the end.
    QString padded;
    // "5" with 3 places becomes "005", hence "0.005".
    if (Places > Digits.size()) {
        // More places than digits: the digits stand after leading zeros of the fraction.
        padded = QString(Places - Digits.size(), QLatin1Char('0')) + Digits.toString();
        Digits = padded;
    }
    QStringView whole = Digits.left(Digits.size() - Places);
    QStringView fraction = Digits.right(Places);
    while (!whole.isEmpty() && whole.front() == QLatin1Char('0'))
        whole = whole.mid(1);
    while (!fraction.isEmpty() && fraction.back() == QLatin1Char('0'))
        fraction.chop(1);
    QString text = whole.isEmpty() ? QStringLiteral("0") : whole.toString();
    if (!fraction.isEmpty())
        text += RegionalSettings().DecimalSeparator + fraction.toString();
    // Compared after stripping, so negative zeros of any length lose their sign.
    if (Negative && text != QLatin1String("0"))
        text.prepend(QLatin1Char('-'));
    return text;
}

bool CodecSerialText(double Serial, int MaxYear, QString &Text)
{
    QDate date;
    QTime time;
    // Text is left untouched on failure. A Serial of 2.5 gives 1900-01-01 at 12:00:00.000.
    if (!splitSerial(Serial, date, time) || date.year() > MaxYear)
        return false;
    Text = dateTimeText(date, time, true);
    return true;
}

bool CodecTextToNumber(const QString &Text, double &Value)
{
    const QString trimmed = Text.trimmed();
    const QChar sep = RegionalSettings().DecimalSeparator;
    QByteArray bytes;
    bytes.reserve(trimmed.size());
    // Letting only these characters through keeps out the "inf" and "nan" that from_chars would
    // accept. When the separator is a comma, a point is refused, not read as one.
    for (QChar c : trimmed) {
        if (c == sep)
            bytes += '.';
        else if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
                 c == QLatin1Char('-') || c == QLatin1Char('e') || c == QLatin1Char('E'))
            bytes += char(c.unicode());
        else
            return false;
    }
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    // from_chars accepts a leading minus but no plus.
    if (begin != end && *begin == '+')
        ++begin;
    double parsed = 0;
    const auto result = std::from_chars(begin, end, parsed, std::chars_format::general);
    // The whole text must be used up, so "1-2" fails although it starts with a number. Numbers out
    // of range fail as well, and Value then keeps its old content.
    if (begin == end || result.ec != std::errc() || result.ptr != end)
        return false;
    Value = parsed;
    return true;
}

QString CodecTimeText(TDateTime Value)
{
    QDate date;
    QTime time;
    if (!splitSerial(Value, date, time))
        return QString();
    return dateTimeText(date, time, false);
}

bool CodecParseTime(const QString &Text, TDateTime &Value)
{
    TZELFieldDef field;
    field.Format = QStringLiteral("YYYY-MM-DD HH:NN:SS");
    // A copy goes to the parser, so the caller's text stays as it is.
    QString text = Text;
    try {
        ParseDateGeneral(text, field);
    } catch (const EZelError &) {
        return false;
    }
    Value = CodecSerialOf(field.TimeStampValue);
    return true;
}

QString CodecVariantText(const QVariant &Value)
{
    if (Value.isNull() || !Value.isValid())
        return QString();
    double number = 0;
    switch (Value.typeId()) {
    case QMetaType::Bool:
        return Value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return CodecNumberText(Value.toDouble());
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        QString text;
        // Dates outside the years 1 to 9999 fall through to Qt's own text.
        if (CodecVariantNumber(Value, number) && CodecSerialText(number, 9999, text))
            return text;
        return Value.toString();
    }
    default:
        return Value.toString();
    }
}

bool CodecVariantNumber(const QVariant &Value, double &Number)
{
    if (Value.isNull() || !Value.isValid())
        return false;
    switch (Value.typeId()) {
    case QMetaType::Bool:
        // True is -1, the value OLE Automation uses for it.
        Number = Value.toBool() ? -1 : 0;
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        Number = Value.toDouble();
        return true;
    case QMetaType::QDate:
        Number = serialOf(Value.toDate(), QTime());
        return true;
    case QMetaType::QDateTime: {
        const QDateTime dateTime = Value.toDateTime();
        // Date and time are taken as the value shows them, without conversion to another time
        // zone.
        Number = serialOf(dateTime.date(), dateTime.time());
        return true;
    }
    case QMetaType::QString:
        return CodecTextToNumber(Value.toString(), Number);
    default:
        return false;
    }
}

TDateTime CodecUtcNow()
{
    // The clock is read once, so date and time belong to the same instant even at midnight.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return serialOf(now.date(), now.time());
}

TDateTime CodecSerialOf(const TSQLTimeStamp &Stamp)
{
    const QDate date(Stamp.Year, Stamp.Month, Stamp.Day);
    // Fraction counts milliseconds.
    const qint64 msecs =
        ((qint64(Stamp.Hour) * 60 + Stamp.Minute) * 60 + Stamp.Second) * 1000 + qint64(Stamp.Fraction);
    // A stamp without a valid date gives the time alone: 06:00 becomes 0.25. The remainder turns
    // 24:00 into 00:00 of the same date.
    return serialOf(date.isValid() ? date : serialEpoch(),
                    QTime::fromMSecsSinceStartOfDay(int(msecs % MSecsPerDay)));
}

} // namespace ferrolin
