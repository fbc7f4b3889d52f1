/*
 * Turns a spreadsheet number format code into tokens once and then writes any number of values
 * with them. The constructor splits the code at its semicolons and parses each part into a section
 * of tokens and flags. FormatNumber picks a section by the value's sign or by the sections'
 * conditions, then hands it to the date writer or the number writer, while FormatText uses the
 * section meant for texts. Digits come from a decimal form of 15 significant digits, so rounding
 * works on what the user sees and not on binary remainders. Whatever no section can show falls
 * back to the General text.
 */
#include "platform/workbook/ExcelNumberFormat.h"

#include <QDate>
#include <QVarLengthArray>

#include <charconv>
#include <cmath>

namespace ferrolin {

namespace {

using TToken = TExcelNumberFormat::TToken;
using TSection = TExcelNumberFormat::TSection;

// The decimal digits of a non-negative number rounded to 15 significant digits, as the spreadsheet
// keeps them: Value = 0.Digits x 10^Exponent. Digits has no trailing zeros; none for zero. Held in
// place: the numbers of every cell of a sheet pass through here.
struct TDecimal
{
    // Only the first Count characters are set, and no terminator follows them.
    char Digits[16];
    int Count = 0;
    int Exponent = 0;

    QLatin1StringView digits() const { return QLatin1StringView(Digits, Count); }
};

// Takes a magnitude: 1234.5 becomes the digits 12345 with exponent 4, that is 0.12345 x 10^4.
// Zero, negative, NaN and infinite values give no digits and exponent 0.
TDecimal decimalOf(double Value)
{
    TDecimal result;
    // Written as a negation so that NaN, which fails every comparison, is caught too.
    if (!(Value > 0) || !std::isfinite(Value))
        return result;
    char buffer[64];
    // Fourteen places after the first digit make 15 significant digits. This drops binary
    // remainders: 0.30000000000000004 yields the single digit 3.
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::scientific, 14).ptr;
    const char *e = std::find(buffer, end, 'e');
    for (const char *p = buffer; p < e && result.Count < int(sizeof result.Digits); ++p) {
        if (*p >= '0' && *p <= '9')
            result.Digits[result.Count++] = *p;
    }
    int exponent = 0;
    // from_chars does not accept a leading plus, so that sign is stepped over, while a minus is
    // left for it to read.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    // The scientific form has one digit before the point and TDecimal has none, hence one more.
    result.Exponent = exponent + 1;
    while (result.Count > 0 && result.Digits[result.Count - 1] == '0')
        --result.Count;
    return result;
}

// Value rounded half away from zero to Decimals places: the integer digits (no leading zeros,
// empty for zero) and exactly Decimals fraction digits.
void roundedDigits(double Value, int Decimals, QString &Integer, QString &Fraction)
{
    TDecimal d = decimalOf(Value);
    // How many of the digits stay. For 1234.5 without decimals that is 4, and the digit at index
    // 4, a 5, decides the rounding: 1235.
    const int keep = d.Exponent + Decimals;
    // One more place for a carry that adds a digit in front.
    char digitsBuffer[sizeof d.Digits + 1];
    char *digits = digitsBuffer + 1;
    std::copy(d.Digits, d.Digits + d.Count, digits);
    int count = d.Count;
    int exponent = d.Exponent;
    // A negative count means that even the first digit lies beyond the place that decides the
    // rounding: 0.004 with one decimal gives -1 and becomes zero. A count of 0 still rounds, so
    // 0.05 with one decimal becomes 0.1.
    if (keep < 0 || count == 0) {
        count = 0;
    } else if (keep < count) {
        const bool up = digits[keep] >= '5';
        count = keep;
        if (up) {
            // Carries through nines. 9.99 with one decimal keeps 99, turns both into 0 and puts a
            // 1 in front. The exponent grows from 1 to 2, so the result reads 10.0.
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9') {
                digits[i] = '0';
                --i;
            }
            if (i < 0) {
                *--digits = '1';
                ++count;
                ++exponent;
            } else {
                ++digits[i];
            }
        }
    }
    // Positions outside the kept digits read as zero, which supplies both the zeros after the
    // point in 0.05 and those that fill up the decimals.
    const auto digitAt = [&](int At) { return QLatin1Char(At >= 0 && At < count ? digits[At] : '0'); };
    // Leading zeros of the integer part are not kept.
    int first = 0;
    while (first < exponent && digitAt(first) == QLatin1Char('0'))
        ++first;
    Integer.resize(std::max(0, exponent - first));
    QChar *to = Integer.data();
    for (int i = first; i < exponent; ++i)
        *to++ = digitAt(i);
    Fraction.resize(std::max(0, Decimals));
    to = Fraction.data();
    for (int i = 0; i < Decimals; ++i)
        *to++ = digitAt(exponent + i);
}

bool startsWithNoCase(QStringView Text, qsizetype At, QLatin1StringView Word)
{
    return Text.mid(At, Word.size()).compare(Word, Qt::CaseInsensitive) == 0;
}

bool isDateLetter(QChar C)
{
    switch (C.toLower().unicode()) {
    case 'y':
    case 'm':
    case 'd':
    case 'h':
    case 's':
        return true;
    default:
        return false;
    }
}

// Whether a section shows a date or time: a date or time code outside quotes, escapes and brackets
// (or an elapsed-time bracket).
bool sectionIsDateTime(QStringView Code)
{
    for (qsizetype i = 0; i < Code.size(); ++i) {
        const QChar c = Code.at(i);
        if (c == QLatin1Char('"')) {
            // Steps over the quoted text. A quote that is never closed takes the rest of the code,
            // so no date code can follow.
            i = Code.indexOf(QLatin1Char('"'), i + 1);
            if (i < 0)
                return false;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // The next character belongs to this one and is not a code of its own, so "\d" does
            // not make the section a date.
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = Code.indexOf(QLatin1Char(']'), i);
            if (close < 0)
                return false;
            const QStringView inner = Code.mid(i + 1, close - i - 1);
            if (!inner.isEmpty() && isDateLetter(inner.at(0)) && inner.at(0).toLower() != QLatin1Char('d') &&
                inner.at(0).toLower() != QLatin1Char('y'))
                return true;
            i = close;
        } else if (startsWithNoCase(Code, i, QLatin1StringView("General"))) {
            i += 6;
        } else if (isDateLetter(c) || startsWithNoCase(Code, i, QLatin1StringView("AM/PM")) ||
                   startsWithNoCase(Code, i, QLatin1StringView("A/P"))) {
            return true;
        }
    }
    return false;
}

// The sections of a code, split at the semicolons that are not quoted, escaped or bracketed.
QList<QStringView> splitSections(QStringView Code)
{
    // The parts are views into Code, so they are valid only as long as its text lives.
    QList<QStringView> parts;
    qsizetype start = 0;
    bool quoted = false;
    bool bracket = false;
    for (qsizetype i = 0; i < Code.size(); ++i) {
        const QChar c = Code.at(i);
        if (quoted) {
            quoted = c != QLatin1Char('"');
        } else if (bracket) {
            bracket = c != QLatin1Char(']');
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('[')) {
            bracket = true;
        } else if (c == QLatin1Char('\\')) {
            ++i;
        } else if (c == QLatin1Char(';')) {
            parts.append(Code.mid(start, i - start));
            start = i + 1;
        }
    }
    // Added even when empty, because an empty section has a meaning: with "0;" a negative number
    // goes to the second section and shows nothing.
    parts.append(Code.mid(start));
    return parts;
}

// Joins neighbouring literals, so a run of plain characters takes one token.
void addLiteral(TSection &Section, const QString &Text)
{
    if (!Section.Tokens.empty() && Section.Tokens.back().Kind == TToken::Literal)
        Section.Tokens.back().Text += Text;
    else
        Section.Tokens.push_back({TToken::Literal, Text, QChar(), 0});
}

// Handles the inside of a bracket: a condition, an elapsed-time code or a currency tag. An empty
// bracket adds nothing.
void parseBracket(TSection &Section, QStringView Inner)
{
    if (Inner.isEmpty())
        return;
    const QChar first = Inner.at(0);
    if (first == QLatin1Char('<') || first == QLatin1Char('>') || first == QLatin1Char('=')) {
        // In ">=100" the operator takes two characters and the number starts at the third. A
        // second "=" or ">" is what marks the longer operators.
        qsizetype opLength = 1;
        if (Inner.size() > 1 && (Inner.at(1) == QLatin1Char('=') || Inner.at(1) == QLatin1Char('>')))
            opLength = 2;
        bool ok = false;
        const double value = Inner.mid(opLength).trimmed().toDouble(&ok);
        // A limit that is not a number leaves the section without a condition.
        if (ok) {
            Section.HasCondition = true;
            Section.ConditionOp = Inner.left(opLength).toString();
            Section.ConditionValue = value;
        }
        return;
    }
    const QChar lower = first.toLower();
    if (lower == QLatin1Char('h') || lower == QLatin1Char('m') || lower == QLatin1Char('s')) {
        bool same = true;
        // Only a run of one letter counts. "[hh]" becomes elapsed hours with a Count of 2, the
        // least number of digits shown.
        for (const QChar c : Inner)
            same = same && c.toLower() == lower;
        if (same) {
            const TToken::TKind kind = lower == QLatin1Char('h')   ? TToken::ElapsedHours
                                       : lower == QLatin1Char('m') ? TToken::ElapsedMinutes
                                                                   : TToken::ElapsedSeconds;
            Section.Tokens.push_back({kind, QString(), QChar(), int(Inner.size())});
            return;
        }
    }
    if (first == QLatin1Char('$')) {
        // A currency and locale tag: "[$€-407]" shows "€".
        const qsizetype dash = Inner.indexOf(QLatin1Char('-'));
        // In "$€-407" the dash is at index 2, which leaves one character after the dollar sign.
        // "$-407" has no symbol and adds nothing, and without a dash the whole rest is the symbol.
        const QStringView symbol = Inner.mid(1, dash < 0 ? -1 : dash - 1);
        if (!symbol.isEmpty())
            addLiteral(Section, symbol.toString());
    }
    // Colours and other tags show nothing.
}

// Reads one section from left to right into tokens, then settles what depends on neighbours:
// minute or month in a date, and the role of each comma in a number. The date flag has to be known
// first, since it decides whether letters are codes and whether points, commas and slashes are
// plain text.
TSection parseSection(QStringView Code)
{
    TSection section;
    section.DateTime = sectionIsDateTime(Code);
    for (qsizetype i = 0; i < Code.size(); ++i) {
        const QChar c = Code.at(i);
        const ushort u = c.unicode();
        if (u == '"') {
            const qsizetype close = Code.indexOf(QLatin1Char('"'), i + 1);
            // A quote without its partner runs to the end of the section.
            const qsizetype end = close < 0 ? Code.size() : close;
            addLiteral(section, Code.mid(i + 1, end - i - 1).toString());
            i = end;
        } else if (u == '\\') {
            if (i + 1 < Code.size())
                addLiteral(section, QString(Code.at(++i)));
        } else if (u == '_') {
            // The character after the underscore only names a width, so it is skipped and one
            // blank stands for it.
            ++i;
            addLiteral(section, QStringLiteral(" "));
        } else if (u == '*') {
            ++i; // fills the column: no width here
        } else if (u == '[') {
            qsizetype close = Code.indexOf(QLatin1Char(']'), i);
            if (close < 0)
                close = Code.size();
            parseBracket(section, Code.mid(i + 1, close - i - 1));
            i = close;
        } else if (startsWithNoCase(Code, i, QLatin1StringView("General"))) {
            section.Tokens.push_back({TToken::General, QString(), QChar(), 0});
            // The loop's own step adds the seventh letter of the word.
            i += 6;
        } else if (u == '@') {
            section.HasText = true;
            section.Tokens.push_back({TToken::TextValue, QString(), QChar(), 0});
        } else if (section.DateTime) {
            if (startsWithNoCase(Code, i, QLatin1StringView("AM/PM"))) {
                // Keeps the text as the code spells it: its length later tells the long form from
                // the short one, and the short form shows its own letters.
                section.Tokens.push_back({TToken::AmPm, Code.mid(i, 5).toString(), QChar(), 0});
                i += 4;
            } else if (startsWithNoCase(Code, i, QLatin1StringView("A/P"))) {
                section.Tokens.push_back({TToken::AmPm, Code.mid(i, 3).toString(), QChar(), 0});
                i += 2;
            } else if (isDateLetter(c)) {
                // A run of one letter is one token, and its length chooses the form: "d" and "dd"
                // are numbers, "ddd" and "dddd" day names.
                qsizetype run = 1;
                while (i + run < Code.size() && Code.at(i + run).toLower() == c.toLower())
                    ++run;
                TToken::TKind kind = TToken::Year;
                switch (c.toLower().unicode()) {
                case 'm':
                    kind = TToken::Month;
                    break;
                case 'd':
                    kind = TToken::Day;
                    break;
                case 'h':
                    kind = TToken::Hour;
                    break;
                case 's':
                    kind = TToken::Second;
                    break;
                default:
                    break;
                }
                section.Tokens.push_back({kind, QString(), QChar(), int(run)});
                i += run - 1;
            } else if (u == '.' && i + 1 < Code.size() && Code.at(i + 1) == QLatin1Char('0') &&
                       !section.Tokens.empty() &&
                       (section.Tokens.back().Kind == TToken::Second ||
                        section.Tokens.back().Kind == TToken::ElapsedSeconds)) {
                // A point starts fractions of a second only straight after a seconds code. More
                // than three zeros are all consumed, but count as three, so milliseconds are the
                // finest unit.
                qsizetype run = 0;
                while (i + 1 + run < Code.size() && Code.at(i + 1 + run) == QLatin1Char('0'))
                    ++run;
                section.Tokens.push_back(
                    {TToken::SubSecond, QString(), QChar(), int(std::min<qsizetype>(run, 3))});
                i += run;
            } else {
                addLiteral(section, QString(c));
            }
        } else if (u == '0' || u == '#' || u == '?') {
            // Other digits are placeholders only as part of a fixed denominator. In "# ?/16" the 1
            // follows the slash and the 6 follows a digit other than 0, while elsewhere a 1 or a 6
            // is plain text.
            section.Tokens.push_back({TToken::Digit, QString(), c, 0});
        } else if (u >= '1' && u <= '9' && !section.Tokens.empty() &&
                   (section.Tokens.back().Kind == TToken::FractionSlash ||
                    (section.Tokens.back().Kind == TToken::Digit && section.Tokens.back().Symbol.isDigit() &&
                     section.Tokens.back().Symbol != QLatin1Char('0')))) {
            section.Tokens.push_back({TToken::Digit, QString(), c, 0});
        } else if (u == '.') {
            section.Tokens.push_back({TToken::DecimalPoint, QString(), QChar(), 0});
        } else if (u == ',') {
            section.Tokens.push_back({TToken::Thousands, QString(), QChar(), 0});
        } else if (u == '%') {
            section.Tokens.push_back({TToken::Percent, QString(), QChar(), 0});
        } else if ((u == 'E' || u == 'e') && i + 1 < Code.size() &&
                   (Code.at(i + 1) == QLatin1Char('+') || Code.at(i + 1) == QLatin1Char('-'))) {
            // The sign goes into Symbol because it decides later whether an exponent that is not
            // negative shows a plus.
            section.Tokens.push_back({TToken::Exponent, QString(), Code.at(i + 1), 0});
            ++i;
        } else if (u == '/' && !section.Tokens.empty() && section.Tokens.back().Kind == TToken::Digit) {
            // Only a slash straight after a digit placeholder makes a fraction; elsewhere it is
            // shown as it is.
            section.Tokens.push_back({TToken::FractionSlash, QString(), QChar(), 0});
        } else {
            addLiteral(section, QString(c));
        }
    }

    if (section.DateTime) {
        // "m" is the minute right after an hour or right before a second, else the month.
        auto &tokens = section.Tokens;
        // Literals between the codes are passed over, so in "h:mm" the colon does not hide the
        // hour, and in "mm:ss" the seconds are found behind it. Three or more letters always mean
        // a month name.
        for (size_t i = 0; i < tokens.size(); ++i) {
            if (tokens[i].Kind != TToken::Month || tokens[i].Count > 2)
                continue;
            // Literal stands for "no neighbour" here, since a real literal is never taken as one.
            TToken::TKind before = TToken::Literal;
            for (size_t j = i; j-- > 0;) {
                if (tokens[j].Kind != TToken::Literal) {
                    before = tokens[j].Kind;
                    break;
                }
            }
            TToken::TKind after = TToken::Literal;
            for (size_t j = i + 1; j < tokens.size(); ++j) {
                if (tokens[j].Kind != TToken::Literal) {
                    after = tokens[j].Kind;
                    break;
                }
            }
            if (before == TToken::Hour || before == TToken::ElapsedHours || after == TToken::Second ||
                after == TToken::ElapsedSeconds)
                tokens[i].Kind = TToken::Minute;
        }
        return section;
    }

    // Commas: between integer digits they group thousands; after the last digit of the number each
    // divides by 1000; anywhere else they are shown.
    auto &tokens = section.Tokens;
    // The end of the tokens also serves as "not found yet", so the first match wins. Without a
    // point, exponent or slash the whole section is the integer part.
    size_t integerEnd = tokens.size();
    size_t mantissaEnd = tokens.size();
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TToken::TKind kind = tokens[i].Kind;
        if (integerEnd == tokens.size() &&
            (kind == TToken::DecimalPoint || kind == TToken::Exponent || kind == TToken::FractionSlash))
            integerEnd = i;
        if (mantissaEnd == tokens.size() && kind == TToken::Exponent)
            mantissaEnd = i;
    }
    auto digitBetween = [&tokens](size_t From, size_t To) {
        for (size_t j = From; j < To && j < tokens.size(); ++j) {
            if (tokens[j].Kind == TToken::Digit)
                return true;
        }
        return false;
    };
    // In "#,##0" the comma has digits on both sides within the integer part and switches grouping
    // on. In "0.0,," both commas come after the last digit, so Scale becomes 2 and 1234567 is
    // shown as 1.2.
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].Kind != TToken::Thousands)
            continue;
        const bool digitBefore = digitBetween(0, i);
        // A comma that groups or scales stays in the list as a literal with no text, so it shows
        // nothing. Only the last branch gives it a text.
        tokens[i].Kind = TToken::Literal;
        if (digitBefore && i < integerEnd && digitBetween(i + 1, integerEnd)) {
            section.Grouping = true;
        } else if (digitBefore && !digitBetween(i + 1, mantissaEnd)) {
            ++section.Scale;
        } else {
            tokens[i].Text = QStringLiteral(",");
        }
    }
    return section;
}

// Compares exactly, without a tolerance. An operator not tested by name is treated as "=".
bool conditionHolds(const TSection &Section, double Value)
{
    const QString &op = Section.ConditionOp;
    const double limit = Section.ConditionValue;
    if (op == QLatin1String("<"))
        return Value < limit;
    if (op == QLatin1String("<="))
        return Value <= limit;
    if (op == QLatin1String(">"))
        return Value > limit;
    if (op == QLatin1String(">="))
        return Value >= limit;
    if (op == QLatin1String("<>"))
        return Value != limit;
    return Value == limit;
}

// The decimal digits of a value that is not negative, with zeros in front up to Width digits, at
// the end of Out.
void appendPadded(QString &Out, qint64 Value, int Width)
{
    // Room for the 19 digits a qint64 can have.
    char digits[24];
    const int n = int(std::to_chars(digits, digits + sizeof digits, Value).ptr - digits);
    for (int i = n; i < Width; ++i)
        Out += QLatin1Char('0');
    Out += QLatin1StringView(digits, n);
}

// Month has to be 1 to 12, as it indexes the table directly.
QString englishMonth(int Month, bool Long)
{
    static const char *const names[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
    const QString name = QString::fromLatin1(names[Month - 1]);
    return Long ? name : name.left(3);
}

// Value counts days, with the time of day as its fraction. FormatNumber has already turned away
// negative values and those past the last date, so the divisions below work on numbers that are
// not negative.
QString formatDateTime(const TSection &Section, double Value, bool Date1904, const TFormatSettings &Settings)
{
    int subDigits = 0;
    bool twelveHours = false;
    bool elapsedHours = false, elapsedMinutes = false;
    // A pass over all tokens comes first because a later token can change an earlier one: "AM/PM"
    // after the hour turns that hour into the twelve-hour form, and the finest fraction sets the
    // rounding.
    for (const TToken &t : Section.Tokens) {
        if (t.Kind == TToken::SubSecond)
            subDigits = std::max(subDigits, t.Count);
        twelveHours = twelveHours || t.Kind == TToken::AmPm;
        elapsedHours = elapsedHours || t.Kind == TToken::ElapsedHours;
        elapsedMinutes = elapsedMinutes || t.Kind == TToken::ElapsedMinutes;
    }
    // The value is rounded to the smallest unit the format shows.
    const double unitsPerSecond = std::pow(10.0, subDigits);
    // Rounding the whole value once lets a carry run through every part. 1.999999 days are
    // 172799.9136 seconds, which round to 172800 and show as midnight of day 2, not as second 60.
    const qint64 units = qint64(std::llround(Value * 86400.0 * unitsPerSecond));
    const qint64 perSecond = qint64(unitsPerSecond);
    const qint64 totalSeconds = units / perSecond;
    const qint64 subUnits = units % perSecond;
    const qint64 days = totalSeconds / 86400;
    const int secondsOfDay = int(totalSeconds % 86400);

    int year = 0, month = 0, day = 0;
    QDate date;
    if (Date1904) {
        date = QDate(1904, 1, 1).addDays(days);
    } else if (days == 0) {
        // Day 0 of the 1900 system is shown as the 0th of January 1900.
        year = 1900;
        month = 1;
        day = 0;
        // With year, month and day set by hand, this date only supplies the name of the weekday.
        date = QDate(1899, 12, 31);
    } else if (days == 60) {
        // The 1900 system counts a 29th of February 1900.
        year = 1900;
        month = 2;
        day = 29;
        // QDate has no such day, so a neighbouring one stands in where a weekday name is needed.
        date = QDate(1900, 2, 28);
    } else {
        // Day 1 is 1 January 1900, counted from 31 December 1899. After the extra day 60 the base
        // moves back by one, so that day 61 is 1 March 1900.
        date = QDate(1899, 12, days < 60 ? 31 : 30).addDays(days);
    }
    // Year 0 marks that neither special day applied.
    if (year == 0)
        date.getDate(&year, &month, &day);
    const int hour = secondsOfDay / 3600;
    const int minute = secondsOfDay / 60 % 60;
    const int second = secondsOfDay % 60;

    QString out;
    out.reserve(32);
    for (const TToken &t : Section.Tokens) {
        switch (t.Kind) {
        case TToken::Literal:
            out += t.Text;
            break;
        case TToken::Year:
            if (t.Count <= 2)
                appendPadded(out, year % 100, 2);
            else
                appendPadded(out, year, 4);
            break;
        case TToken::Month:
            if (t.Count <= 2)
                appendPadded(out, month, t.Count);
            else if (t.Count == 3)
                out += Settings.ShortMonthNames.size() == 12 ? Settings.ShortMonthNames.at(month - 1)
                                                             : englishMonth(month, false);
            else {
                const QString name = Settings.LongMonthNames.size() == 12
                                         ? Settings.LongMonthNames.at(month - 1)
                                         : englishMonth(month, true);
                out += t.Count == 5 ? name.left(1) : name;
            }
            break;
        case TToken::Day:
            if (t.Count <= 2)
                appendPadded(out, day, t.Count);
            else if (t.Count == 3)
                out += Settings.shortDayName(date.dayOfWeek());
            else
                out += Settings.longDayName(date.dayOfWeek());
            break;
        case TToken::Hour: {
            int shown = hour;
            // Midnight and noon are both 12 on a twelve-hour clock: hour 0 shows as 12, hour 13 as
            // 1.
            if (twelveHours)
                shown = hour % 12 == 0 ? 12 : hour % 12;
            appendPadded(out, shown, t.Count >= 2 ? 2 : 1);
            break;
        }
        case TToken::Minute: {
            const qint64 m = elapsedHours ? totalSeconds / 60 % 60 : minute;
            appendPadded(out, m, t.Count >= 2 ? 2 : 1);
            break;
        }
        case TToken::Second: {
            const qint64 s = (elapsedHours || elapsedMinutes) ? totalSeconds % 60 : second;
            appendPadded(out, s, t.Count >= 2 ? 2 : 1);
            break;
        }
        case TToken::SubSecond: {
            // Zeros in front are restored before cutting: 5 milliseconds are "005". A token with
            // fewer digits than the finest one shows the leading part of it.
            const QString digits = QString::number(subUnits).rightJustified(subDigits, QLatin1Char('0'));
            out += Settings.DecimalSeparator + digits.left(t.Count);
            break;
        }
        case TToken::AmPm: {
            const bool pm = hour >= 12;
            if (t.Text.size() == 3) {
                // The first letter of "A/P" is for the morning and the third for the afternoon, in
                // the case the code used.
                const QChar letter = t.Text.at(pm ? 2 : 0);
                out += letter;
            } else {
                const QString designator = pm ? Settings.TimePMString : Settings.TimeAMString;
                out += designator.isEmpty() ? QString::fromLatin1(pm ? "PM" : "AM") : designator;
            }
            break;
        }
        case TToken::ElapsedHours:
            // Elapsed units are totals and do not start again each day: 1.5 days show as 36 hours.
            // Count is only the least width.
            out += QString::number(totalSeconds / 3600).rightJustified(t.Count, QLatin1Char('0'));
            break;
        case TToken::ElapsedMinutes:
            out += QString::number(totalSeconds / 60).rightJustified(t.Count, QLatin1Char('0'));
            break;
        case TToken::ElapsedSeconds:
            out += QString::number(totalSeconds).rightJustified(t.Count, QLatin1Char('0'));
            break;
        case TToken::General:
            out += ExcelGeneralText(Value, Settings.DecimalSeparator);
            break;
        default:
            break;
        }
    }
    return out;
}

// The placeholders of one part of a number ('0', '#', '?'), few enough to stay in place.
using TPlaces = QVarLengthArray<QChar, 16>;

// Integer digits placed into the integer placeholders (right-aligned), with grouping.
QString integerText(const QString &Digits, const TPlaces &Placeholders, bool Grouping, QChar Separator)
{
    // Digits beyond the placeholders are still shown, so a number is never cut off on the left.
    const qsizetype count = std::max<qsizetype>(Digits.size(), Placeholders.size());
    // Written from the right end, a separator at most every three digits.
    QVarLengthArray<QChar, 64> text(count + count / 3 + 1);
    QChar *const end = text.data() + text.size();
    QChar *p = end;
    int shown = 0;
    for (qsizetype k = 0; k < count; ++k) {
        QChar c;
        if (k < Digits.size()) {
            c = Digits.at(Digits.size() - 1 - k);
        } else {
            // Past the last digit the placeholder decides: "0" gives a zero, "?" a blank and "#"
            // nothing. So 5 in "000" becomes 005.
            const QChar place = Placeholders.at(Placeholders.size() - 1 - k);
            if (place == QLatin1Char('0'))
                c = QLatin1Char('0');
            else if (place == QLatin1Char('?'))
                c = QLatin1Char(' ');
            else
                continue;
        }
        // Zeros that fill up count as digits, so 5 in "0,000" becomes 0,005. Blanks are not
        // counted and get no separator.
        if (Grouping && c != QLatin1Char(' ') && shown > 0 && shown % 3 == 0)
            *--p = Separator;
        *--p = c;
        if (c != QLatin1Char(' '))
            ++shown;
    }
    return QString(p, end - p);
}

// The best fraction Numerator/Denominator of Value with a denominator of at most MaxDenominator.
void bestFraction(double Value, qint64 MaxDenominator, qint64 &Numerator, qint64 &Denominator)
{
    // Expands Value as a continued fraction. p1/q1 is the latest convergent and p0/q0 the one
    // before it, starting from the usual 0/1 and 1/0. The loop ends when the next denominator
    // would be too large.
    qint64 p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    double x = Value;
    for (int step = 0; step < 64; ++step) {
        const double a = std::floor(x);
        const qint64 ai = qint64(a);
        const qint64 q2 = q0 + ai * q1;
        if (q2 > MaxDenominator)
            break;
        const qint64 p2 = p0 + ai * p1;
        p0 = p1;
        q0 = q1;
        p1 = p2;
        q1 = q2;
        // The rest is practically zero, so the fraction is exact. Going on would divide by that
        // rest.
        if (x - a < 1e-12)
            break;
        x = 1.0 / (x - a);
    }
    // The semiconvergent with the largest denominator allowed may be closer.
    if (q1 == 0) {
        // Reached only with a MaxDenominator below 1, since the first convergent always has the
        // denominator 1.
        Numerator = 0;
        Denominator = 1;
        return;
    }
    // For 3.14159 and at most 99 the convergents stop at 22/7, with 3/1 before it. k = (99 - 1) /
    // 7 = 14 gives (3 + 14 * 22) / (1 + 14 * 7) = 311/99, which is closer and is taken.
    const qint64 k = (MaxDenominator - q0) / q1;
    const qint64 ps = p0 + k * p1, qs = q0 + k * q1;
    if (qs > 0 && std::fabs(Value - double(ps) / double(qs)) < std::fabs(Value - double(p1) / double(q1))) {
        Numerator = ps;
        Denominator = qs;
    } else {
        Numerator = p1;
        Denominator = q1;
    }
}

QString placeDigits(const QString &Digits, const TPlaces &Placeholders, bool LeftAligned)
{
    QString text = Digits;
    int zeros = 0, spaces = 0;
    for (const QChar p : Placeholders) {
        if (p == QLatin1Char('0'))
            ++zeros;
        else if (p == QLatin1Char('?'))
            ++spaces;
    }
    const qsizetype width = qsizetype(Placeholders.size());
    if (text.size() < zeros)
        text = text.rightJustified(zeros, QLatin1Char('0'));
    if (text.size() < width && spaces > 0) {
        // At most as many blanks as there are "?" places; a "#" adds no width.
        const qsizetype fill = std::min<qsizetype>(width - text.size(), spaces);
        text = LeftAligned ? text + QString(fill, QLatin1Char(' ')) : QString(fill, QLatin1Char(' ')) + text;
    }
    return text;
}

// Writes a value that is not negative; the caller puts the minus in front. Percent signs and
// scaling commas change the value first, since rounding has to see the number as it will be shown.
// A slash then leads to the fraction form, and everything else to the decimal form with or without
// an exponent.
QString formatNumberSection(const TSection &Section, double Value, const TFormatSettings &Settings)
{
    const auto &tokens = Section.Tokens;
    double v = Value;
    for (const TToken &t : tokens) {
        if (t.Kind == TToken::Percent)
            v *= 100.0;
    }
    for (int i = 0; i < Section.Scale; ++i)
        v /= 1000.0;

    // Where the parts of the number are.
    qsizetype point = -1, exponent = -1, slash = -1;
    // The first token of each kind sets the structure. A point after the exponent does not count
    // as the decimal point.
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].Kind == TToken::DecimalPoint && point < 0 && exponent < 0)
            point = qsizetype(i);
        else if (tokens[i].Kind == TToken::Exponent && exponent < 0)
            exponent = qsizetype(i);
        else if (tokens[i].Kind == TToken::FractionSlash && slash < 0)
            slash = qsizetype(i);
    }

    QString out;
    out.reserve(32);
    if (slash >= 0) {
        // Whole part, numerator and denominator: the digit runs around the slash.
        qsizetype numStart = slash;
        // The digit places that touch the slash are the numerator, and any before them belong to
        // the whole part. "# ?/?" shows 2.5 as 2 1/2, but "?/?" has no whole part and shows 5/2.
        while (numStart > 0 && tokens[numStart - 1].Kind == TToken::Digit)
            --numStart;
        TPlaces wholePlaces, numPlaces, denPlaces;
        for (qsizetype i = 0; i < numStart; ++i) {
            if (tokens[i].Kind == TToken::Digit)
                wholePlaces.push_back(tokens[i].Symbol);
        }
        for (qsizetype i = numStart; i < slash; ++i)
            numPlaces.push_back(tokens[i].Symbol);
        qsizetype denEnd = slash + 1;
        while (denEnd < qsizetype(tokens.size()) && tokens[denEnd].Kind == TToken::Digit)
            denPlaces.push_back(tokens[denEnd++].Symbol);
        QString fixed;
        for (const QChar p : denPlaces)
            fixed += p;
        bool fixedDenominator = !fixed.isEmpty();
        for (const QChar p : fixed)
            fixedDenominator = fixedDenominator && p.isDigit() && !(fixed.startsWith(QLatin1Char('0')));
        qint64 whole = 0;
        double rest = v;
        if (!wholePlaces.empty()) {
            whole = qint64(std::floor(v));
            rest = v - double(whole);
        }
        qint64 num = 0, den = 1;
        if (fixedDenominator) {
            den = fixed.toLongLong();
            // A fixed denominator is not reduced: 0.5 in sixteenths is 8/16.
            num = std::llround(rest * double(den));
        } else {
            // Two places allow denominators up to 99. The limit of seven places bounds the search,
            // and the next line keeps it at 1 or more when there are no places.
            const qint64 maxDen = qint64(std::pow(10.0, std::min<size_t>(denPlaces.size(), 7))) - 1;
            bestFraction(rest, std::max<qint64>(maxDen, 1), num, den);
        }
        // The fraction was rounded up to a whole. 2.97 in sixteenths gives 15.52, rounded to
        // 16/16, and so becomes 3 without a fraction.
        if (!wholePlaces.empty() && num == den && den > 0) {
            ++whole;
            num = 0;
        }
        const bool noFraction = num == 0 && !wholePlaces.empty();
        // Zero needs its "0" when no fraction is shown. With a fraction, a whole part of 0 is left
        // to the placeholders, so "#" shows no digit in front of 1/2.
        const QString wholeText =
            (whole == 0 && noFraction)
                ? QStringLiteral("0")
                : integerText(whole == 0 ? QString() : QString::number(whole), wholePlaces, Section.Grouping,
                              Settings.ThousandSeparator);
        bool wholeShown = false;
        for (qsizetype i = 0; i < qsizetype(tokens.size()); ++i) {
            const TToken &t = tokens[i];
            if (i < numStart) {
                if (t.Kind == TToken::Digit && !wholeShown) {
                    wholeShown = true;
                    out += wholeText;
                } else if (t.Kind == TToken::Literal) {
                    out += t.Text;
                }
            } else if (i < denEnd) {
                // The whole fraction is written at its first token, and its other tokens are
                // passed over.
                if (i != numStart)
                    continue;
                // Blanks as wide as numerator, slash and denominator keep the whole numbers of a
                // column aligned with those that have a fraction.
                if (noFraction)
                    out += QString(int(numPlaces.size() + 1 + denPlaces.size()), QLatin1Char(' '));
                else
                    out += placeDigits(QString::number(num), numPlaces, false) + QLatin1Char('/') +
                           (fixedDenominator ? fixed : placeDigits(QString::number(den), denPlaces, true));
            } else if (t.Kind == TToken::Literal) {
                out += t.Text;
            } else if (t.Kind == TToken::Percent) {
                out += QLatin1Char('%');
            }
        }
        return out;
    }

    const qsizetype mantissaEnd = exponent >= 0 ? exponent : qsizetype(tokens.size());
    TPlaces intPlaces, fracPlaces, expPlaces;
    // Sorts the placeholders by position: after the exponent, after the point, or before both.
    for (qsizetype i = 0; i < qsizetype(tokens.size()); ++i) {
        if (tokens[i].Kind != TToken::Digit)
            continue;
        if (i >= mantissaEnd)
            expPlaces.push_back(tokens[i].Symbol);
        else if (point >= 0 && i > point)
            fracPlaces.push_back(tokens[i].Symbol);
        else
            intPlaces.push_back(tokens[i].Symbol);
    }
    const int decimals = int(fracPlaces.size());

    int exp10 = 0;
    // Zero has no magnitude to take out, so its exponent stays 0.
    if (exponent >= 0 && v != 0) {
        const TDecimal d = decimalOf(v);
        const int intCount = std::max<int>(1, int(intPlaces.size()));
        bool engineering = false;
        for (const QChar p : intPlaces)
            engineering = engineering || p == QLatin1Char('#');
        int magnitude = d.Exponent - 1; // v = x.yyy * 10^magnitude
        // A "#" among several integer places asks for exponents in steps of their number. With
        // "##0.0E+0" 12345 has magnitude 4, so the exponent is 3 and 12.3E+3 is shown. Rounding
        // down, not toward zero, makes 0.00012 with magnitude -4 come out as 120.0E-6.
        if (engineering && intCount > 1) {
            exp10 = int(std::floor(double(magnitude) / intCount)) * intCount;
        } else {
            // Otherwise all integer places are filled: 12345 is 1.23E+04 with "0.00E+00" and
            // 12.3E+3 with "00.0E+0".
            exp10 = magnitude - (intCount - 1);
        }
        v = v / std::pow(10.0, exp10);
        // Rounding may carry into a new digit: 9.99 shown with one decimal is 1.0E+01.
        QString i1, f1;
        roundedDigits(v, decimals, i1, f1);
        if (!engineering && i1.size() > intCount) {
            ++exp10;
            v /= 10.0;
        }
    }

    QString intDigits, fracDigits;
    roundedDigits(v, decimals, intDigits, fracDigits);
    // How many fraction digits are shown: '#' and '?' drop trailing zeros.
    int lastShown = decimals;
    // Works from the right and stops at the first digit that is not zero or at a "0" place. With
    // "0.0##" 1.5 shows as 1.5 and 2 as 2.0.
    while (lastShown > 0 && fracDigits.at(lastShown - 1) == QLatin1Char('0') &&
           fracPlaces[lastShown - 1] != QLatin1Char('0'))
        --lastShown;

    bool intDone = false;
    int fracIndex = 0;
    int expIndex = 0;
    for (qsizetype i = 0; i < qsizetype(tokens.size()); ++i) {
        const TToken &t = tokens[i];
        switch (t.Kind) {
        case TToken::Literal:
            out += t.Text;
            break;
        case TToken::Percent:
            out += QLatin1Char('%');
            break;
        case TToken::DecimalPoint:
            if (i == point) {
                // Without integer digits in the format the integer part still shows in front.
                if (intPlaces.empty() && !intDigits.isEmpty())
                    out += integerText(intDigits, intPlaces, Section.Grouping, Settings.ThousandSeparator);
                out += Settings.DecimalSeparator;
            } else {
                out += QLatin1Char('.');
            }
            break;
        case TToken::Digit:
            if (i >= mantissaEnd) {
                // The complete exponent is written at its first place and the other places add
                // nothing. Trimming takes off the blanks a "?" would leave.
                if (expIndex++ == 0) {
                    out += placeDigits(QString::number(std::abs(exp10)), expPlaces, false).trimmed();
                }
            } else if (point >= 0 && i > point) {
                const QChar p = t.Symbol;
                // A dropped trailing zero leaves a blank at a "?" place and nothing at a "#"
                // place.
                if (fracIndex < lastShown)
                    out += fracDigits.at(fracIndex);
                else if (p == QLatin1Char('?'))
                    out += QLatin1Char(' ');
                ++fracIndex;
            } else if (!intDone) {
                // The first integer place writes the entire integer part, so the later ones are
                // passed over.
                intDone = true;
                // Literals between integer digits ("000-00-0000") keep their places.
                bool literalsInside = false;
                qsizetype lastInt = i;
                for (qsizetype j = i;
                     j < qsizetype(tokens.size()) && j < mantissaEnd && (point < 0 || j < point); ++j) {
                    if (tokens[j].Kind == TToken::Digit)
                        lastInt = j;
                }
                // Commas that only group or scale are literals without text and do not count here,
                // so "#,##0" takes the simple way.
                for (qsizetype j = i; j < lastInt; ++j)
                    literalsInside =
                        literalsInside || (tokens[j].Kind == TToken::Literal && !tokens[j].Text.isEmpty());
                if (!literalsInside) {
                    out += integerText(intDigits, intPlaces, Section.Grouping, Settings.ThousandSeparator);
                } else {
                    // Positive when the number has more digits than places, negative when it has
                    // fewer. With "000-00-0000" 12345 gives -4, so the first four places fall back
                    // to their own symbol: 000-01-2345.
                    const qsizetype extra = intDigits.size() - qsizetype(intPlaces.size());
                    qsizetype place = 0;
                    for (qsizetype j = i; j <= lastInt; ++j) {
                        if (tokens[j].Kind == TToken::Literal) {
                            out += tokens[j].Text;
                            continue;
                        }
                        if (tokens[j].Kind != TToken::Digit)
                            continue;
                        const qsizetype at = extra + place;
                        // The first place takes the surplus digits along with its own. 1234567890
                        // in "000-00-0000" has one too many and becomes 1234-56-7890.
                        if (place == 0 && extra > 0)
                            out += intDigits.left(extra + 1);
                        else if (at >= 0)
                            out += intDigits.at(at);
                        else if (tokens[j].Symbol == QLatin1Char('0'))
                            out += QLatin1Char('0');
                        else if (tokens[j].Symbol == QLatin1Char('?'))
                            out += QLatin1Char(' ');
                        ++place;
                    }
                    // Everything up to the last integer place is written, including the literals,
                    // so the outer loop goes on behind it.
                    i = lastInt;
                }
            }
            break;
        case TToken::Exponent:
            out += QLatin1Char('E');
            // A minus is always shown, a plus only when the code has "E+".
            if (exp10 < 0)
                out += QLatin1Char('-');
            else if (t.Symbol == QLatin1Char('+'))
                out += QLatin1Char('+');
            break;
        case TToken::TextValue:
        case TToken::General:
            // Uses the scaled magnitude, so percent signs and scaling commas also act on a General
            // part.
            out += ExcelGeneralText(v, Settings.DecimalSeparator);
            break;
        default:
            break;
        }
    }
    return out;
}

} // namespace

TExcelNumberFormat::TExcelNumberFormat() = default;

// A blank code or "General" leaves the section list empty; any other code gives at least one
// section. SectionFor relies on that and must not be called for a General format.
TExcelNumberFormat::TExcelNumberFormat(const QString &Code)
    : FCode(Code)
{
    const QString trimmed = Code.trimmed();
    FGeneral = trimmed.isEmpty() || trimmed.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
    if (FGeneral)
        return;
    for (const QStringView part : splitSections(Code))
        FSections.push_back(parseSection(part));
}

// An Id without a code here, such as 23 to 36, gives an empty string, which the constructor takes
// as General.
QString TExcelNumberFormat::BuiltInCode(int Id)
{
    switch (Id) {
    case 0:
        return QStringLiteral("General");
    case 1:
        return QStringLiteral("0");
    case 2:
        return QStringLiteral("0.00");
    case 3:
        return QStringLiteral("#,##0");
    case 4:
        return QStringLiteral("#,##0.00");
    case 5:
        return QStringLiteral("$#,##0_);($#,##0)");
    case 6:
        return QStringLiteral("$#,##0_);[Red]($#,##0)");
    case 7:
        return QStringLiteral("$#,##0.00_);($#,##0.00)");
    case 8:
        return QStringLiteral("$#,##0.00_);[Red]($#,##0.00)");
    case 9:
        return QStringLiteral("0%");
    case 10:
        return QStringLiteral("0.00%");
    case 11:
        return QStringLiteral("0.00E+00");
    case 12:
        return QStringLiteral("# ?/?");
    case 13:
        return QStringLiteral("# ?\?/??");
    case 14:
        return QStringLiteral("m/d/yyyy");
    case 15:
        return QStringLiteral("d-mmm-yy");
    case 16:
        return QStringLiteral("d-mmm");
    case 17:
        return QStringLiteral("mmm-yy");
    case 18:
        return QStringLiteral("h:mm AM/PM");
    case 19:
        return QStringLiteral("h:mm:ss AM/PM");
    case 20:
        return QStringLiteral("h:mm");
    case 21:
        return QStringLiteral("h:mm:ss");
    case 22:
        return QStringLiteral("m/d/yyyy h:mm");
    case 37:
        return QStringLiteral("#,##0 ;(#,##0)");
    case 38:
        return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39:
        return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40:
        return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 41:
        return QStringLiteral("_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)");
    case 42:
        return QStringLiteral("_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)");
    case 43:
        return QStringLiteral("_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)");
    case 44:
        return QStringLiteral("_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)");
    case 45:
        return QStringLiteral("mm:ss");
    case 46:
        return QStringLiteral("[h]:mm:ss");
    case 47:
        return QStringLiteral("mm:ss.0");
    case 48:
        return QStringLiteral("##0.0E+0");
    case 49:
        return QStringLiteral("@");
    default:
        return QString();
    }
}

// Judged by the first section alone. A General format has no sections and is never a date.
bool TExcelNumberFormat::IsDateTime() const
{
    return !FSections.empty() && FSections.front().DateTime;
}

// Chooses the section for a number, or null when none fits and the General text is to be used.
// Absolute is set only for the section of negative numbers, which brings its own sign or brackets:
// -5 with "0;(0)" shows as (5).
const TExcelNumberFormat::TSection *TExcelNumberFormat::SectionFor(double Value, bool &Absolute) const
{
    Absolute = false;
    // The sections for numbers: a fourth section, or a lone text section, is for texts.
    size_t count = std::min<size_t>(FSections.size(), 3);
    if (count == 1 && FSections.front().HasText && FSections.size() == 1)
        return nullptr;
    const bool conditional = FSections.front().HasCondition || (count > 1 && FSections[1].HasCondition);
    if (conditional) {
        // Conditions replace the choice by sign. Sections are tried in order, and one without a
        // condition takes whatever reaches it: with "[<10]0.0;0" 5 shows as 5.0 and 12 as 12.
        for (size_t i = 0; i < count; ++i) {
            if (!FSections[i].HasCondition || conditionHolds(FSections[i], Value))
                return &FSections[i];
        }
        return nullptr;
    }
    // A single section serves every number, and with two sections zero goes to the first.
    if (count == 1 || Value > 0 || (count == 2 && Value == 0))
        return &FSections[0];
    if (Value < 0) {
        Absolute = true;
        return &FSections[1];
    }
    // Only zero gets here, with at least three sections.
    return &FSections[2];
}

QString TExcelNumberFormat::FormatNumber(double Value, bool Date1904, const TFormatSettings &Settings) const
{
    if (FGeneral || !std::isfinite(Value))
        return ExcelGeneralText(Value, Settings.DecimalSeparator);
    bool absolute = false;
    const TSection *section = SectionFor(Value, absolute);
    if (!section)
        return ExcelGeneralText(Value, Settings.DecimalSeparator);
    if (section->DateTime) {
        // Dates before the start of the date system or after 9999-12-31 cannot be shown as dates.
        static const double last1900 = double(QDate(1899, 12, 30).daysTo(QDate(9999, 12, 31)));
        static const double last1904 = double(QDate(1904, 1, 1).daysTo(QDate(9999, 12, 31)));
        // One is added so that the times of the last day, whose serial has a fraction, still pass.
        if (Value < 0 || Value >= (Date1904 ? last1904 : last1900) + 1)
            return ExcelGeneralText(Value, Settings.DecimalSeparator);
        return formatDateTime(*section, Value, Date1904, Settings);
    }
    // An empty section hides the number, and returning here keeps a minus from being put in front
    // of nothing.
    if (section->Tokens.empty())
        return QString();
    // The writer gets the magnitude, so the minus is added here unless the chosen section is the
    // one for negative numbers.
    const bool negative = Value < 0 && !absolute;
    QString text = formatNumberSection(*section, std::fabs(Value), Settings);
    if (negative)
        text.prepend(QLatin1Char('-'));
    return text;
}

// Texts use the fourth section, or a lone section with "@", and otherwise stay as they are. Only
// literals and the text itself are written, so with ";;;" the empty fourth section hides the text.
QString TExcelNumberFormat::FormatText(const QString &Text) const
{
    const TSection *section = nullptr;
    if (FSections.size() >= 4)
        section = &FSections[3];
    else if (FSections.size() == 1 && FSections.front().HasText)
        section = &FSections.front();
    if (!section)
        return Text;
    QString out;
    for (const TToken &t : section->Tokens) {
        if (t.Kind == TToken::Literal)
            out += t.Text;
        else if (t.Kind == TToken::TextValue)
            out += Text;
    }
    return out;
}

// Writes a number without a format: plainly between 1e-9 and 1e15 and with an exponent outside
// that range, at most 15 significant digits in both cases. NaN and infinity show as an error text.
QString ExcelGeneralText(double Value, QChar DecimalSeparator)
{
    if (Value == 0)
        return QStringLiteral("0");
    if (std::isnan(Value))
        return QStringLiteral("#NUM!");
    if (std::isinf(Value))
        return QStringLiteral("#NUM!");
    const double a = std::fabs(Value);
    // Whole numbers below 1e15 fit a qint64 exactly and have at most 15 digits, so they need no
    // rounding.
    if (a < 1e15 && a == std::floor(a))
        return QString::number(qint64(Value));
    const TDecimal d = decimalOf(a);
    // At most a sign, 15 digits, a separator, 9 zeros after it or an exponent of three digits.
    QChar text[40];
    int n = 0;
    const auto put = [&](QChar C) { text[n++] = C; };
    const auto putDigits = [&](int From, int To) {
        for (int i = From; i < To; ++i)
            put(QLatin1Char(d.Digits[i]));
    };
    if (Value < 0)
        put(QLatin1Char('-'));
    if (a >= 1e15 || a < 1e-9) {
        putDigits(0, 1);
        if (d.Count > 1) {
            put(DecimalSeparator);
            putDigits(1, d.Count);
        }
        // Back from 0.Digits to one digit before the separator: 1234567890123456 has exponent 16
        // and shows as 1.23456789012346E+15.
        const int e = d.Exponent - 1;
        put(QLatin1Char('E'));
        put(QLatin1Char(e < 0 ? '-' : '+'));
        char exponent[8];
        const int digits =
            int(std::to_chars(exponent, exponent + sizeof exponent, std::abs(e)).ptr - exponent);
        // The exponent has at least two digits.
        if (digits < 2)
            put(QLatin1Char('0'));
        for (int i = 0; i < digits; ++i)
            put(QLatin1Char(exponent[i]));
    } else if (d.Exponent <= 0) {
        put(QLatin1Char('0'));
        put(DecimalSeparator);
        // For 0.00123 the exponent is -2, so two zeros come between the separator and 123.
        for (int i = 0; i < -d.Exponent; ++i)
            put(QLatin1Char('0'));
        putDigits(0, d.Count);
    } else if (d.Exponent >= d.Count) {
        // The fraction was lost in rounding to 15 digits: 99999999999999.99 becomes the digit 1
        // with exponent 15, and 14 zeros are filled in.
        putDigits(0, d.Count);
        for (int i = d.Count; i < d.Exponent; ++i)
            put(QLatin1Char('0'));
    } else {
        // The exponent is the number of digits before the separator: 1234.5 has 4.
        putDigits(0, d.Exponent);
        put(DecimalSeparator);
        putDigits(d.Exponent, d.Count);
    }
    return QString(text, n);
}

} // namespace ferrolin
