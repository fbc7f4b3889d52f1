/*
 * Writes and reads date-time values, which count days from 1899-12-30 and hold the time of day as
 * a fraction. Formatting walks the pattern from left to right and takes quoted text, day-half
 * words and separators before runs of one letter. Reading tries plain numbers first and then the
 * regional format, and ends in the encode functions, which check the ranges. Regional settings are
 * fetched anew in the calls that need them, and nothing is kept between calls.
 */
#include "script/ScriptDateFormat.h"

#include "foundation/ZelSettings.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>

#include <cmath>

namespace ferrolin {

namespace {

QString padded(int Value, int Digits)
{
    return QString::number(Value).rightJustified(Digits, QLatin1Char('0'));
}

// Counts without regard to case, so "Mm" is a run of two. The result is at least 1, which keeps
// the formatting loop moving; From must be a valid position.
qsizetype runLength(const QString &Pattern, qsizetype From)
{
    const QChar c = Pattern.at(From).toUpper();
    qsizetype n = 1;
    while (From + n < Pattern.size() && Pattern.at(From + n).toUpper() == c)
        ++n;
    return n;
}

bool startsWithAt(const QString &Pattern, qsizetype At, QLatin1String Word)
{
    // Near the end mid() returns a shorter text, which simply compares unequal.
    return Pattern.mid(At, Word.size()).compare(Word, Qt::CaseInsensitive) == 0;
}

// The whole pattern is searched before formatting begins, because the hour usually stands before
// the element that makes it a 12-hour one, as in "h:nn am/pm". Quoted text does not count.
bool hasDesignator(const QString &Pattern)
{
    // Null outside quotes, otherwise the quote character that must close the text; the other kind
    // is ordinary text in between.
    QChar quote;
    for (qsizetype i = 0; i < Pattern.size(); ++i) {
        const QChar c = Pattern.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        else if (startsWithAt(Pattern, i, QLatin1String("AM/PM")) ||
                 startsWithAt(Pattern, i, QLatin1String("A/P")) ||
                 startsWithAt(Pattern, i, QLatin1String("AMPM")))
            return true;
    }
    return false;
}

// The "AM/PM" or "A/P" element as written: the first half before noon, the second after.
QString halfAsWritten(const QString &Element, bool Afternoon)
{
    const qsizetype slash = Element.indexOf(QLatin1Char('/'));
    return Afternoon ? Element.mid(slash + 1) : Element.left(slash);
}

void appendFormatted(QString &Out, const QString &Pattern, const QDateTime &DT, int Depth);

void appendLocaleFormat(QString &Out, const QString &QtFormat, const QDateTime &DT)
{
    // These regional formats are in Qt's syntax, where "m" means minutes, so they go through
    // QLocale and not through appendFormatted.
    Out += RegionalSettings().Locale.toString(DT, QtFormat);
}

void appendFormatted(QString &Out, const QString &Pattern, const QDateTime &DT, int Depth)
{
    const TFormatSettings &fs = RegionalSettings();
    const QDate date = DT.date();
    const QTime time = DT.time();
    const bool twelveHour = hasDesignator(Pattern);
    // The last letter run handled by the switch. Separators, quoted text and day-half words leave
    // it alone, so M is still the minute in "hh:mm", but the month in "hh:nn mm".
    QChar lastLetter;
    qsizetype i = 0;
    while (i < Pattern.size()) {
        const QChar ch = Pattern.at(i);
        const QChar c = ch.toUpper();
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            const qsizetype close = Pattern.indexOf(ch, i + 1);
            // Without a closing quote the rest of the pattern is copied, and i then lies past the
            // end, which stops the loop.
            const qsizetype end = close < 0 ? Pattern.size() : close;
            Out += Pattern.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('A')) {
            if (startsWithAt(Pattern, i, QLatin1String("AM/PM")) ||
                startsWithAt(Pattern, i, QLatin1String("A/P"))) {
                const qsizetype len = startsWithAt(Pattern, i, QLatin1String("AM/PM")) ? 5 : 3;
                Out += halfAsWritten(Pattern.mid(i, len), time.hour() >= 12);
                i += len;
                continue;
            }
            if (startsWithAt(Pattern, i, QLatin1String("AMPM"))) {
                Out += time.hour() >= 12 ? fs.TimePMString : fs.TimeAMString;
                i += 4;
                continue;
            }
            // Tested before "AAA", which would match the same text and leave one A over. An A that
            // fits none of these words falls through to the switch and is copied.
            if (startsWithAt(Pattern, i, QLatin1String("AAAA"))) {
                Out += fs.longDayName(date.dayOfWeek());
                i += 4;
                continue;
            }
            if (startsWithAt(Pattern, i, QLatin1String("AAA"))) {
                Out += fs.shortDayName(date.dayOfWeek());
                i += 3;
                continue;
            }
        }
        if (c == QLatin1Char('/')) {
            Out += fs.DateSeparator;
            ++i;
            continue;
        }
        if (c == QLatin1Char(':')) {
            Out += fs.TimeSeparator;
            ++i;
            continue;
        }
        if (c < QLatin1Char('A') || c > QLatin1Char('Z')) {
            Out += ch;
            ++i;
            continue;
        }
        const qsizetype n = runLength(Pattern, i);
        switch (c.unicode()) {
        case 'Y':
            // One or two letters give 24 for 2024, three or more give 2024.
            Out += n <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
            break;
        case 'M':
            if (lastLetter == QLatin1Char('H'))
                Out += n >= 2 ? padded(time.minute(), 2) : QString::number(time.minute());
            else if (n == 1)
                Out += QString::number(date.month());
            else if (n == 2)
                Out += padded(date.month(), 2);
            else
                Out += (n == 3 ? fs.ShortMonthNames : fs.LongMonthNames).value(date.month() - 1);
            break;
        case 'D':
            if (n == 1)
                Out += QString::number(date.day());
            else if (n == 2)
                Out += padded(date.day(), 2);
            else if (n == 3)
                Out += fs.shortDayName(date.dayOfWeek());
            else if (n == 4)
                Out += fs.longDayName(date.dayOfWeek());
            else
                appendLocaleFormat(Out, n == 5 ? fs.ShortDateFormat : fs.LongDateFormat, DT);
            break;
        case 'H': {
            int h = time.hour();
            if (twelveHour) {
                // Hour 0 becomes 12, 12 stays 12 and 13 becomes 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            Out += n >= 2 ? padded(h, 2) : QString::number(h);
            break;
        }
        case 'N':
            Out += n >= 2 ? padded(time.minute(), 2) : QString::number(time.minute());
            break;
        case 'S':
            Out += n >= 2 ? padded(time.second(), 2) : QString::number(time.second());
            break;
        case 'Z':
            // The run length is only a minimum width: 7 ms gives "7", "07" or "007", while 250 ms
            // stays "250" even for a single Z.
            Out += padded(time.msec(), static_cast<int>(std::min<qsizetype>(n, 3)));
            break;
        case 'T':
            appendLocaleFormat(Out, n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, DT);
            break;
        case 'C':
            if (Depth == 0) {
                appendLocaleFormat(Out, fs.ShortDateFormat, DT);
                // Counted in milliseconds, so one millisecond past midnight already brings the
                // time out.
                if (time.msecsSinceStartOfDay() != 0) {
                    Out += QLatin1Char(' ');
                    appendLocaleFormat(Out, fs.LongTimeFormat, DT);
                }
            }
            break;
        case 'E':
            Out += QString::number(date.year());
            break;
        case 'G':
            Out += date.year() > 0 ? QStringLiteral("AD") : QStringLiteral("BC");
            break;
        default:
            // Letters without a meaning are copied as written, the whole run at once.
            Out += Pattern.mid(i, n);
            break;
        }
        lastLetter = c;
        i += n;
    }
}

// Places a two-digit year in the hundred years that begin at the current year less the window.
// With 2024 and a window of 50 these start at 1974: 74 gives 1974, while 73 gives 1973, which is
// too early and becomes 2073.
int expandYear(int Year, bool TwoDigits)
{
    if (!TwoDigits)
        return Year;
    const int current = QDate::currentDate().year();
    const int base = current - RegionalSettings().TwoDigitYearCenturyWindow;
    int y = Year + (base / 100) * 100;
    if (y < base)
        y += 100;
    return y;
}

// The order of day, month and year in the short date format: a three-letter word of D, M and Y.
QString dateOrder()
{
    const QString f = RegionalSettings().ShortDateFormat;
    QString order;
    for (QChar c : f) {
        const QChar u = c.toUpper();
        if ((u == QLatin1Char('D') || u == QLatin1Char('M') || u == QLatin1Char('Y')) && !order.contains(u))
            order += u;
    }
    return order.size() == 3 ? order : QStringLiteral("MDY");
}

// The longest run of the year letter in a Qt date format.
int yearDigits(const QString &Format)
{
    int longest = 0;
    for (qsizetype i = 0; i < Format.size();) {
        qsizetype n = 0;
        while (i + n < Format.size() && Format.at(i + n) == QLatin1Char('y'))
            ++n;
        longest = std::max<int>(longest, int(n));
        // Moves by at least one, as a character other than "y" gives a run of zero.
        i += std::max<qsizetype>(n, 1);
    }
    return longest;
}

// A date in the regional short date format itself, as DateToStr writes it: for the formats that the
// numbers alone do not give (month names, words, several separators). Two-digit years follow the
// century window, as they do when the numbers are read.
bool readRegionalDate(const QString &Text, TDateTime &Value)
{
    const TFormatSettings &fs = RegionalSettings();
    const QDate date = fs.Locale.toDate(Text, fs.ShortDateFormat);
    if (!date.isValid())
        return false;
    // QLocale puts a two-digit year into the 1900s, so only its last two digits are used: "24"
    // arrives as 1924 and becomes 2024 under a window of 50 in 2024.
    const int year = yearDigits(fs.ShortDateFormat) <= 2 ? expandYear(date.year() % 100, true) : date.year();
    return TryEncodeDateValue(year, date.month(), date.day(), Value);
}

// The common separators are accepted besides the regional one; the region still decides the order
// of the numbers.
bool isDateSeparator(QChar C)
{
    return C == RegionalSettings().DateSeparator || C == QLatin1Char('/') || C == QLatin1Char('-') ||
           C == QLatin1Char('.');
}

} // namespace

QString FormatDateTimeText(const QString &Pattern, TDateTime Value)
{
    const QDateTime dt = QDateTimeFromDateTime(Value);
    QString out;
    appendFormatted(out, Pattern.isEmpty() ? QStringLiteral("C") : Pattern, dt, 0);
    return out;
}

bool TryEncodeDateValue(int Year, int Month, int Day, TDateTime &Value)
{
    if (Year < 1 || Year > 9999 || !QDate::isValid(Year, Month, Day))
        return false;
    // Day 0 is 1899-12-30, so 1899-12-31 is 1, 1970-01-01 is 25569 and earlier dates are negative.
    // Value is left untouched on failure.
    Value = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(Year, Month, Day)));
    return true;
}

bool TryEncodeTimeValue(int Hour, int Minute, int Second, int MSec, TDateTime &Value)
{
    if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59 || MSec < 0 ||
        MSec > 999)
        return false;
    // The milliseconds are a whole number until the single division, which keeps rounding small:
    // 06:00 is 21600000 / 86400000 = 0.25.
    Value = (((Hour * 60.0 + Minute) * 60.0 + Second) * 1000.0 + MSec) / 86400000.0;
    return true;
}

TDateTime CombineDateTimeValue(TDateTime Date, TDateTime Time)
{
    // 06:00 on 1899-12-29 is -1 - 0.25 = -1.25; adding would give -0.75, which belongs to day 0.
    return Date < 0 ? Date - Time : Date + Time;
}

bool TryIncMonthValue(TDateTime Value, qint64 Months, TDateTime &Result)
{
    const QDateTime dt = QDateTimeFromDateTime(Value);
    // Beyond 120,000 months every date leaves the years 1 to 9999.
    if (!dt.isValid() || Months < -120000 || Months > 120000)
        return false;
    // The range check above must come first, as it also makes the narrowing to int lossless.
    // addMonths turns January 31 plus one month into the last day of February.
    const QDate moved = dt.date().addMonths(static_cast<int>(Months));
    if (!moved.isValid() || moved.year() < 1 || moved.year() > 9999)
        return false;
    // In UTC no daylight saving change can shift the time of day.
    Result = DateTimeFromQDateTime(QDateTime(moved, dt.time(), Qt::UTC));
    return true;
}

qint64 DateTimeToMilliseconds(TDateTime Value)
{
    constexpr double msPerDay = 86400000.0;
    const double whole = std::trunc(Value);
    // The fraction counts forward from the start of its day even when the value is negative: -1.25
    // gives -86400000 + 21600000 = -64800000. For the same reason -0.25 and 0.25 give the same
    // result.
    return qint64(whole) * 86400000 + std::llround(std::fabs(Value - whole) * msPerDay);
}

TDateTime MillisecondsToDateTime(qint64 Milliseconds)
{
    constexpr qint64 msPerDay = 86400000;
    qint64 days = Milliseconds / msPerDay;
    qint64 ofDay = Milliseconds % msPerDay;
    // Division truncates toward zero, so a negative remainder is moved to the day before:
    // -64800000 gives day 0 and becomes day -1 with 21600000 ms, hence -1.25.
    if (ofDay < 0) {
        days -= 1;
        ofDay += msPerDay;
    }
    return CombineDateTimeValue(double(days), double(ofDay) / double(msPerDay));
}

namespace {

// Day, month and year as numbers in the order of the regional short date format.
bool tryNumericDate(const QString &T, TDateTime &Value)
{
    QList<int> numbers;
    // Digit counts as typed, since the number alone loses leading zeros: "05" goes through the
    // century window, "0005" does not.
    QList<int> digits;
    qsizetype i = 0;
    while (i < T.size()) {
        if (!T.at(i).isDigit())
            return false;
        qsizetype j = i;
        while (j < T.size() && T.at(j).isDigit())
            ++j;
        if (j - i > 4)
            return false;
        numbers.append(T.mid(i, j - i).toInt());
        digits.append(static_cast<int>(j - i));
        i = j;
        if (i < T.size()) {
            // A separator must be followed by another number: "1/2/" fails here and "1//2" at the
            // digit test of the next round.
            if (!isDateSeparator(T.at(i)) || i + 1 == T.size())
                return false;
            ++i;
        }
    }
    if (numbers.size() < 2 || numbers.size() > 3)
        return false;
    const QString order = dateOrder();
    // The current year stands when the text gives only two numbers.
    int y = QDate::currentDate().year(), m = 0, d = 0;
    if (numbers.size() == 3) {
        for (int k = 0; k < 3; ++k) {
            const QChar part = order.at(k);
            if (part == QLatin1Char('Y'))
                y = expandYear(numbers[k], digits[k] <= 2);
            else if (part == QLatin1Char('M'))
                m = numbers[k];
            else
                d = numbers[k];
        }
    } else {
        // Year left out: day and month in the order they have in the format.
        const QString dm = QString(order).remove(QLatin1Char('Y'));
        m = dm.startsWith(QLatin1Char('M')) ? numbers[0] : numbers[1];
        d = dm.startsWith(QLatin1Char('M')) ? numbers[1] : numbers[0];
    }
    return TryEncodeDateValue(y, m, d, Value);
}

} // namespace

bool TryStrToDateText(const QString &Text, TDateTime &Value)
{
    const QString t = Text.trimmed();
    // Numbers come first because they accept several separators and a missing year, which the
    // regional format need not.
    return tryNumericDate(t, Value) || readRegionalDate(t, Value);
}

bool TryStrToTimeText(const QString &Text, TDateTime &Value)
{
    const TFormatSettings &fs = RegionalSettings();
    QString t = Text.trimmed();
    // -1 means no day-half word was found, so the hour is read on the 24-hour clock.
    int addHours = -1;
    for (const auto &[word, afternoon] :
         {std::pair{fs.TimeAMString, false}, std::pair{fs.TimePMString, true},
          std::pair{QStringLiteral("AM"), false}, std::pair{QStringLiteral("PM"), true}}) {
        // An empty regional word must be skipped, as every text ends with it and the English words
        // would never be tried.
        if (!word.isEmpty() && t.endsWith(word, Qt::CaseInsensitive)) {
            t = t.left(t.size() - word.size()).trimmed();
            addHours = afternoon ? 12 : 0;
            break;
        }
    }
    QString fraction;
    // Cut off after the day-half word, which stands behind it in "1:05:30.5 PM", and before the
    // split, so the seconds hold digits only.
    const qsizetype dot = t.indexOf(fs.DecimalSeparator);
    if (dot >= 0) {
        fraction = t.mid(dot + 1);
        t = t.left(dot);
    }
    QStringList parts = t.split(fs.TimeSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int values[3] = {0, 0, 0};
    for (qsizetype k = 0; k < parts.size(); ++k) {
        const QString p = parts[k];
        if (p.isEmpty() || p.size() > 2)
            return false;
        for (QChar c : p)
            if (!c.isDigit())
                return false;
        values[k] = p.toInt();
    }
    int msec = 0;
    if (!fraction.isEmpty()) {
        for (QChar c : fraction)
            if (!c.isDigit())
                return false;
        // Digits are filled up or cut to three, not rounded: "5" is 500 ms and "2509" is 250 ms.
        msec = fraction.left(3).leftJustified(3, QLatin1Char('0')).toInt();
    }
    int hour = values[0];
    if (addHours >= 0) {
        if (hour < 1 || hour > 12)
            return false;
        // 12 AM becomes 0, 12 PM becomes 12 and 1 PM becomes 13.
        hour = hour % 12 + addHours;
    }
    return TryEncodeTimeValue(hour, values[1], values[2], msec, Value);
}

bool TryStrToDateTimeText(const QString &Text, TDateTime &Value)
{
    const QString t = Text.trimmed();
    TDateTime date = 0, time = 0;
    // The date goes first, so a text that fits both is a date, such as "10.11" where the time
    // separator is a full stop.
    if (TryStrToDateText(t, date)) {
        Value = date;
        return true;
    }
    if (TryStrToTimeText(t, time)) {
        // A time alone falls on day 0, so the value is just the fraction.
        Value = time;
        return true;
    }
    // A date followed by a time; the date may hold blanks itself ("5 Jan 2024 10:20:30").
    for (qsizetype blank = t.indexOf(QLatin1Char(' ')); blank >= 0;
         blank = t.indexOf(QLatin1Char(' '), blank + 1)) {
        // Each blank is tried from the left until both sides can be read. Failed rounds may
        // already have filled date, so Value is set only after both succeed.
        if (TryStrToDateText(t.left(blank), date) && TryStrToTimeText(t.mid(blank + 1), time)) {
            Value = CombineDateTimeValue(date, time);
            return true;
        }
    }
    return false;
}

} // namespace ferrolin
