#include "foundation/ZelToolsDates.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsStrings.h"

#include <QDate>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace ferrolin {

namespace {

constexpr int kLetterCount = 8;
const char kLetters[kLetterCount + 1] = "YMDHNSFT";

int letterOf(QChar C)
{
    if (C.unicode() > 127)
        return -1;
    const char *found = std::char_traits<char>::find(kLetters, kLetterCount, char(C.unicode()));
    return found ? int(found - kLetters) : -1;
}

bool isDigit(QChar C)
{
    return C >= QLatin1Char('0') && C <= QLatin1Char('9');
}

int digitOf(QChar C)
{
    return C.unicode() - '0';
}

bool isBlank(QChar C)
{
    return C.isSpace();
}

QChar upperAscii(QChar C)
{
    return (C >= QLatin1Char('a') && C <= QLatin1Char('z')) ? QChar(C.unicode() - 32) : C;
}

struct DateState
{
    TFormatSettings settings;
    quint16 year = 0;
    // The masks a text without a mask of its own is read with (ParseDateUnmasked).
    QStringList unmaskedMasks;
};

// The regional short date format ("M/d/yyyy", "dd.MM.yy") as a mask whose day and month take one
// or two digits ("M/D/YYYY", "D.M.YY"); empty for a format with parts a mask cannot express.
QString regionalDateMask(const QString &Format)
{
    QString mask;
    for (qsizetype i = 0; i < Format.size();) {
        const QChar c = Format.at(i);
        qsizetype run = 1;
        while (i + run < Format.size() && Format.at(i + run) == c)
            ++run;
        i += run;
        if (c == QLatin1Char('d') && run <= 2)
            mask += QLatin1Char('D');
        else if (c == QLatin1Char('M'))
            mask += run <= 2 ? QStringLiteral("M") : QStringLiteral("MMM");
        else if (c == QLatin1Char('y'))
            mask += run <= 2 ? QStringLiteral("YY") : QStringLiteral("YYYY");
        else if (c.isLetter() || c == QLatin1Char('\''))
            return QString();
        else
            mask += QString(run, c);
    }
    return mask;
}

// The ISO form first, then the regional date (with an optional time), then the editor's masks,
// those with the day and month in the regional order ahead of the others.
QStringList unmaskedMasksFor(const TFormatSettings &Settings)
{
    QStringList masks{QStringLiteral("YYYY-MM-DD HH:NN:SS.FFF")};
    const QString regionalDate = regionalDateMask(Settings.ShortDateFormat);
    if (!regionalDate.isEmpty())
        masks << regionalDate + QStringLiteral(" H:N:S.FFF");
    const QString order = Settings.ShortDateFormat.toUpper();
    const bool monthFirst = order.indexOf(QLatin1Char('M')) < order.indexOf(QLatin1Char('D'));
    QStringList regional, other;
    for (const QString &mask : DateMaskList().split(QLatin1Char(','))) {
        const bool maskMonthFirst = mask.indexOf(QLatin1Char('M')) < mask.indexOf(QLatin1Char('D'));
        (maskMonthFirst == monthFirst ? regional : other) << mask;
    }
    return masks + regional + other;
}

std::optional<DateState> &dateState()
{
    static std::optional<DateState> state;
    return state;
}

const DateState &currentDateState()
{
    std::optional<DateState> &state = dateState();
    if (!state)
        InitDateSettings(RegionalSettings(), quint16(QDate::currentDate().year()));
    return *state;
}

[[noreturn]] void raiseInvalid(const QString &Str, const QString &Mask)
{
    throw EZelError(
        QStringLiteral("'%1' is not a valid date and/or time (format: %2)").arg(ValueForLog(Str), Mask));
}

// Milliseconds of a fraction read as its first (up to three) digits.
quint32 fractionMilliseconds(quint32 Value, int Digits)
{
    for (int d = Digits; d < 3 && d > 0; ++d)
        Value *= 10;
    return Value;
}

// A year of one or two digits moves into the century window around the current year; a longer one
// is taken as written, so "0000" stays year 0 (which no calendar has) and "0099" is the year 99.
int applyYearRule(int Year, int YearDigits)
{
    if (YearDigits == 0)
        return CurrentYear();
    if (YearDigits <= 2) {
        const int window = DateSettings().TwoDigitYearCenturyWindow;
        const int pivot = int(CurrentYear()) - window;
        Year += 100 * (pivot / 100);
        if (window > 0 && Year < pivot)
            Year += 100;
    }
    return Year;
}

// The parts a text gave, before they become a timestamp; Read says which letters had digits.
struct Parts
{
    std::array<int, kLetterCount> value = {};
    std::array<bool, kLetterCount> read = {};
    // A part of more than four digits (the fraction excepted) fits no calendar.
    bool tooLong = false;
    // How many digits the year was written with.
    int yearDigits = 0;
};

// Values out of range (month 13, hour 25, 31 February) are errors, not stored timestamps.
bool partsInRange(const Parts &P)
{
    if (P.tooLong)
        return false;
    if (P.read[dmlYear] && (P.value[dmlYear] < 1 || P.value[dmlYear] > 9999))
        return false;
    if (P.read[dmlMonth] && (P.value[dmlMonth] < 1 || P.value[dmlMonth] > 12))
        return false;
    if (P.read[dmlDay]) {
        int last = 31;
        if (P.read[dmlMonth])
            last = DaysInMonth(P.read[dmlYear] ? P.value[dmlYear] : 2000, P.value[dmlMonth]);
        if (P.value[dmlDay] < 1 || P.value[dmlDay] > last)
            return false;
    }
    return !(P.read[dmlHour] && P.value[dmlHour] > 23) && !(P.read[dmlMinute] && P.value[dmlMinute] > 59) &&
           !(P.read[dmlSecond] && P.value[dmlSecond] > 59);
}

void storeParts(const Parts &P, bool WithDate, bool WithTime, TSQLTimeStamp &Ts)
{
    Ts = TSQLTimeStamp();
    if (WithDate) {
        Ts.Year = quint16(P.value[dmlYear]);
        Ts.Month = quint16(P.value[dmlMonth]);
        Ts.Day = quint16(P.value[dmlDay]);
    }
    if (WithTime) {
        Ts.Hour = quint16(P.value[dmlHour]);
        Ts.Minute = quint16(P.value[dmlMinute]);
        Ts.Second = quint16(P.value[dmlSecond]);
        Ts.Fraction = quint32(P.value[dmlFraction]);
    }
}

// Steps shared by the fixed-position parsers: the digits at the compiled letter positions, from
// the first non-blank character on; literals are not compared.
Parts readFixed(const QString &Str, TZELFieldDef &TF)
{
    TF.TimeStampValue = TSQLTimeStamp();
    TF.DI = {};
    Parts p;
    std::array<int, kLetterCount> digits = {};
    qsizetype start = 0;
    while (start < Str.size() && isBlank(Str.at(start)))
        ++start;
    for (const TDateFRecord &entry : TF.DR) {
        const qsizetype pos = start + entry.ChacterIndex;
        if (entry.Index < 0 || entry.Index >= kLetterCount || entry.ChacterIndex < 0 || pos >= Str.size() ||
            !isDigit(Str.at(pos)))
            break;
        const int letter = entry.Index;
        ++digits[letter];
        // Beyond three digits a fraction adds nothing; beyond four any other part is invalid.
        if (letter == dmlFraction ? digits[letter] > 3 : digits[letter] > 4) {
            p.tooLong = p.tooLong || letter != dmlFraction;
            continue;
        }
        TF.DI[letter] = TF.DI[letter] * 10 + digitOf(Str.at(pos));
        p.read[letter] = true;
    }
    for (int letter = 0; letter < kLetterCount; ++letter)
        p.value[letter] = TF.DI[letter];
    p.value[dmlFraction] = int(fractionMilliseconds(quint32(TF.DI[dmlFraction]), digits[dmlFraction]));
    p.yearDigits = digits[dmlYear];
    return p;
}

// The checks of a fixed date parser on the parts it read: a month and a day, every part in range.
// The year is completed by the year rule.
bool fixedDateValid(Parts &P, bool WithTime)
{
    if (P.value[dmlMonth] == 0 || P.value[dmlDay] == 0 || P.value[dmlMonth] > 12)
        return false;
    P.value[dmlYear] = applyYearRule(P.value[dmlYear], P.yearDigits);
    P.read[dmlYear] = true;
    if (!WithTime)
        P.read[dmlHour] = P.read[dmlMinute] = P.read[dmlSecond] = false;
    return partsInRange(P);
}

void parseFixedDate(QString &Str, TZELFieldDef &TF, bool WithTime)
{
    Parts p = readFixed(Str, TF);
    if (!fixedDateValid(p, WithTime))
        raiseInvalid(Str, TF.Format);
    storeParts(p, true, WithTime, TF.TimeStampValue);
}

} // namespace

const QString &DateMaskList()
{
    static const QString list = QStringLiteral(
        "D/M/YY,DD/MM/YY,DD/MM/YYYY,DD/MM/YYYY HH:NN:SS,DD/MM/YYYY HH:NN:SS.FFF,DD/MM/YYYY HH:NN:SS.FFF TT,"
        "DD-MMM-YY,DD-MMM-YYYY,DDMMYY,DD-MM-YY,DDMMYYYY,DDMMYYYY HHNNSS,D-M-YY,MM/DD/YY,MM/DD/YYYY,"
        "MM/DD/YYYY HH:NN:SS,MM/DD/YYYY HH:NN:SS TT,YYMMDD,YYYYMMDD,YYYY-MM-DD HH:NN:SS.FFF");
    return list;
}

const TFormatSettings &DateSettings()
{
    return currentDateState().settings;
}

quint16 CurrentYear()
{
    return currentDateState().year;
}

void InitDateSettings(const TFormatSettings &Regional, quint16 Year)
{
    DateState state;
    state.settings = Regional;
    for (QString &name : state.settings.LongMonthNames)
        name = Regional.Locale.toUpper(name);
    for (QString *designator : {&state.settings.TimeAMString, &state.settings.TimePMString}) {
        if (!designator->isEmpty())
            (*designator)[0] = designator->at(0).toUpper();
    }
    state.year = Year;
    state.unmaskedMasks = unmaskedMasksFor(state.settings);
    dateState() = std::move(state);
}

TFormatStrToDate2 SelectDateParser(TZELFieldDef &TF)
{
    std::array<int, kLetterCount> count = {};
    for (int letter = 0; letter < kLetterCount; ++letter) {
        for (qsizetype i = 0; i < TF.Format.size(); ++i) {
            if (letterOf(TF.Format.at(i)) == letter) {
                TF.DR.push_back(TDateFRecord{letter, qint32(i)});
                ++count[letter];
            }
        }
    }
    auto each = [&](std::initializer_list<int> Letters, int N) {
        for (int letter : Letters) {
            if (count[letter] != N)
                return false;
        }
        return true;
    };
    const bool anyOnce = count[dmlMonth] == 1 || count[dmlDay] == 1 || count[dmlHour] == 1 ||
                         count[dmlMinute] == 1 || count[dmlSecond] == 1;
    const bool shortOrLongYear = count[dmlYear] == 2 || count[dmlYear] == 4;
    if (count[dmlDesignator] > 0 || anyOnce || count[dmlMonth] >= 3)
        return &ParseDateGeneral;
    if (shortOrLongYear && each({dmlMonth, dmlDay, dmlHour, dmlMinute, dmlSecond}, 2))
        return &ParseDateTimeFixed;
    if (shortOrLongYear && each({dmlMonth, dmlDay}, 2) && each({dmlHour, dmlMinute, dmlSecond}, 0))
        return &ParseDateFixed;
    if (each({dmlYear, dmlMonth, dmlDay}, 0) && each({dmlHour, dmlMinute}, 2))
        return &ParseTimeFixed;
    return &ParseDateTimeFixed;
}

namespace {

// What the general parser's walk of a text along a mask found.
struct GeneralWalk
{
    Parts parts;
    bool failed = false;
    // The walk read the text to its end (blanks after it aside).
    bool whole = false;
};

// The general parser's walk of Str (upper case) along Mask, into Items; the month name and the
// designator are applied, the year rule and the range check are left to the caller.
GeneralWalk walkGeneral(const QString &Str, const QString &Mask, DItems &Items)
{
    for (TDTItem &item : Items)
        item = TDTItem();
    const TFormatSettings &settings = DateSettings();

    qsizetype t = 0;
    while (t < Str.size() && Str.at(t) == QLatin1Char(' '))
        ++t;
    bool failed = false;
    for (qsizetype m = 0; !failed && m < Mask.size() && t < Str.size(); ++m) {
        const int letter = letterOf(Mask.at(m));
        QChar mc = Mask.at(m) == QLatin1Char(':') ? settings.TimeSeparator : Mask.at(m);
        QChar tc = Str.at(t);
        if (isBlank(mc))
            mc = QLatin1Char(' ');
        if (isBlank(tc))
            tc = QLatin1Char(' ');
        if (letter < 0) {
            failed = tc != mc;
        } else if (isDigit(tc)) {
            TDTItem &item = Items[letter];
            auto addDigit = [&](QChar Digit) {
                ++item.digits;
                item.parsed = true;
                // A fraction keeps its first three digits (milliseconds); other parts never need
                // more than four, so longer runs stop growing and fail the range check.
                if (item.digits > (letter == dmlFraction ? 3 : 4))
                    return;
                item.value = quint16(item.value * 10 + digitOf(Digit));
            };
            addDigit(tc);
            const bool singleLetter = m + 1 >= Mask.size() || Mask.at(m + 1) != Mask.at(m);
            if (item.digits == 1 && singleLetter && t + 1 < Str.size() && isDigit(Str.at(t + 1))) {
                addDigit(Str.at(t + 1));
                ++t;
            }
        } else if (letter == dmlMonth || letter == dmlDesignator) {
            Items[letter].StrValue.append(tc);
        } else {
            failed = true;
        }
        if (!failed)
            ++t;
    }

    GeneralWalk walk;
    walk.failed = failed;
    while (t < Str.size() && isBlank(Str.at(t)))
        ++t;
    walk.whole = !failed && t == Str.size();
    Parts &p = walk.parts;
    for (int letter = 0; letter < kLetterCount; ++letter) {
        p.value[letter] = Items[letter].value;
        p.read[letter] = Items[letter].digits > 0;
        p.tooLong = p.tooLong || (letter != dmlFraction && Items[letter].digits > 4);
    }
    p.value[dmlFraction] = int(fractionMilliseconds(p.value[dmlFraction], Items[dmlFraction].digits));
    p.yearDigits = Items[dmlYear].digits;

    const QString &monthText = Items[dmlMonth].StrValue;
    if (!monthText.isEmpty()) {
        p.value[dmlMonth] = 13;
        for (int i = 0; i < settings.LongMonthNames.size() && i < 12; ++i) {
            if (settings.LongMonthNames.at(i).startsWith(monthText)) {
                p.value[dmlMonth] = i + 1;
                break;
            }
        }
        p.read[dmlMonth] = true;
    }
    const QString &designator = Items[dmlDesignator].StrValue;
    if (!designator.isEmpty()) {
        const QChar first = designator.at(0);
        if (!settings.TimePMString.isEmpty() && first == settings.TimePMString.at(0) &&
            p.value[dmlHour] <= 11)
            p.value[dmlHour] += 12;
        if (!settings.TimeAMString.isEmpty() && first == settings.TimeAMString.at(0) &&
            p.value[dmlHour] >= 12)
            p.value[dmlHour] -= 12;
    }
    return walk;
}

void upperCase(QString &Str)
{
    // Only a text with small letters is touched, so a shared text is not copied for nothing.
    if (std::any_of(Str.cbegin(), Str.cend(), [](QChar C) { return upperAscii(C) != C; })) {
        for (QChar &c : Str)
            c = upperAscii(c);
    }
}

} // namespace

void ParseDateGeneral(QString &Str, TZELFieldDef &TF)
{
    upperCase(Str);
    const QString &mask = TF.Format;
    GeneralWalk walk = walkGeneral(Str, mask, TF.Items);
    Parts &p = walk.parts;
    const auto &items = TF.Items;
    if (!walk.failed) {
        if (items[dmlYear].digits > 0 || items[dmlMonth].digits > 0 || items[dmlDay].digits > 0) {
            p.value[dmlYear] = applyYearRule(p.value[dmlYear], p.yearDigits);
            p.read[dmlYear] = true;
        }
    } else {
        const bool dateOrTime = (items[dmlMonth].digits > 0 && items[dmlDay].digits > 0) ||
                                (items[dmlHour].digits > 0 && items[dmlMinute].digits > 0);
        const bool pairsAgree = items[dmlMonth].parsed == items[dmlDay].parsed &&
                                items[dmlHour].parsed == items[dmlMinute].parsed;
        if (!dateOrTime || !pairsAgree || p.value[dmlMonth] > 12)
            raiseInvalid(Str, mask);
    }
    if (!partsInRange(p))
        raiseInvalid(Str, mask);
    storeParts(p, true, true, TF.TimeStampValue);
}

void ParseDateUnmasked(QString &Str, TZELFieldDef &TF)
{
    upperCase(Str);
    // ISO 8601 writes a "T" between the date and the time, and always ":" between the time's parts.
    QString iso = Str.trimmed();
    if (iso.size() > 10 && iso.at(4) == QLatin1Char('-') && iso.at(7) == QLatin1Char('-') &&
        iso.at(10) == QLatin1Char('T'))
        iso[10] = QLatin1Char(' ');
    iso.replace(QLatin1Char(':'), DateSettings().TimeSeparator);
    const QStringList &masks = currentDateState().unmaskedMasks;
    for (qsizetype m = 0; m < masks.size(); ++m) {
        GeneralWalk walk = walkGeneral(m == 0 ? iso : Str, masks.at(m), TF.Items);
        const auto &items = TF.Items;
        // A whole date: year, month and day, nothing left over, every part in its range.
        if (!walk.whole || items[dmlYear].digits == 0 || items[dmlDay].digits == 0 ||
            !walk.parts.read[dmlMonth])
            continue;
        walk.parts.value[dmlYear] = applyYearRule(walk.parts.value[dmlYear], walk.parts.yearDigits);
        if (!partsInRange(walk.parts))
            continue;
        storeParts(walk.parts, true, true, TF.TimeStampValue);
        return;
    }
    throw EZelError(QStringLiteral("'%1' is not a valid date and/or time").arg(ValueForLog(Str)));
}

void ParseDateTimeFixed(QString &Str, TZELFieldDef &TF)
{
    parseFixedDate(Str, TF, true);
}

void ParseDateFixed(QString &Str, TZELFieldDef &TF)
{
    parseFixedDate(Str, TF, false);
}

void ParseTimeFixed(QString &Str, TZELFieldDef &TF)
{
    const Parts p = readFixed(Str, TF);
    if (!partsInRange(p))
        raiseInvalid(Str, TF.Format);
    storeParts(p, false, true, TF.TimeStampValue);
}

TFixedDateLayout FixedDateLayoutOf(const TZELFieldDef &TF, TFormatStrToDate2 Parser)
{
    TFixedDateLayout layout;
    if (TF.DR.size() > size_t(TFixedDateLayout::Room))
        return layout;
    if (Parser == &ParseDateFixed)
        layout.Kind = TFixedDateLayout::Date;
    else if (Parser == &ParseDateTimeFixed)
        layout.Kind = TFixedDateLayout::DateTime;
    else if (Parser == &ParseTimeFixed)
        layout.Kind = TFixedDateLayout::Time;
    else
        return layout;
    for (const TDateFRecord &entry : TF.DR) {
        // The fixed parsers stop at an entry outside the letters; so does the read.
        if (entry.Index < 0 || entry.Index >= kLetterCount || entry.ChacterIndex < 0)
            break;
        if (entry.ChacterIndex > 0xffff)
            return TFixedDateLayout();
        layout.Letters[layout.Count] = quint8(entry.Index);
        layout.Positions[layout.Count] = quint16(entry.ChacterIndex);
        ++layout.Count;
    }
    // Each of year, month and day one run of places after each other, of 4, 2 and 2 digits.
    std::array<int, kLetterCount> digits = {};
    std::array<int, kLetterCount> first = {};
    bool runs = layout.Kind == TFixedDateLayout::Date && layout.Count == 8;
    for (int k = 0; k < layout.Count && runs; ++k) {
        const int letter = layout.Letters[size_t(k)];
        if (digits[size_t(letter)] == 0)
            first[size_t(letter)] = layout.Positions[size_t(k)];
        runs = layout.Positions[size_t(k)] == first[size_t(letter)] + digits[size_t(letter)]++;
    }
    if (runs && digits[dmlYear] == 4 && digits[dmlMonth] == 2 && digits[dmlDay] == 2) {
        layout.WholeDate = true;
        layout.YearAt = quint16(first[dmlYear]);
        layout.MonthAt = quint16(first[dmlMonth]);
        layout.DayAt = quint16(first[dmlDay]);
    }
    return layout;
}

namespace {

// The whole date of a layout's places from Text[Start] on (WholeDate), as the letters' read gives
// it; false where a place holds no digit or the date is out of range, which that read decides.
bool ReadWholeDate(const char16_t *Text, qsizetype Size, qsizetype Start, const TFixedDateLayout &Layout,
                   TSQLTimeStamp &Value)
{
    const qsizetype end = Start + std::max({Layout.YearAt + 4, Layout.MonthAt + 2, Layout.DayAt + 2});
    if (end > Size)
        return false;
    unsigned part[3] = {0, 0, 0};
    const auto read = [Text, Start, &part](int Part, qsizetype At, int Digits) {
        for (int i = 0; i < Digits; ++i) {
            const unsigned digit = unsigned(Text[Start + At + i]) - u'0';
            if (digit > 9)
                return false;
            part[Part] = part[Part] * 10 + digit;
        }
        return true;
    };
    if (!read(0, Layout.YearAt, 4) || !read(1, Layout.MonthAt, 2) || !read(2, Layout.DayAt, 2))
        return false;
    // Four digits make a year as written: 0 is the only one out of range.
    if (part[0] == 0 || part[1] < 1 || part[1] > 12 || part[2] < 1 ||
        part[2] > unsigned(DaysInMonth(int(part[0]), int(part[1]))))
        return false;
    Value = TSQLTimeStamp();
    Value.Year = quint16(part[0]);
    Value.Month = quint16(part[1]);
    Value.Day = quint16(part[2]);
    return true;
}

} // namespace

bool ReadFixedDate(QStringView Text, const TFixedDateLayout &Layout, TSQLTimeStamp &Value)
{
    if (Layout.Kind == TFixedDateLayout::None)
        return false;
    // As readFixed: the digits at the letters' positions from the first non-blank character on,
    // up to the first position that holds no digit; literals are not compared.
    const char16_t *text = Text.utf16();
    const qsizetype size = Text.size();
    qsizetype start = 0;
    for (; start < size; ++start) {
        const char16_t c = text[start];
        if (c >= 0x80)
            return false;
        if (c != u' ' && (c < u'\t' || c > u'\r'))
            break;
    }
    if (Layout.WholeDate && ReadWholeDate(text, size, start, Layout, Value))
        return true;
    Parts p;
    std::array<int, kLetterCount> digits = {};
    for (int k = 0; k < Layout.Count; ++k) {
        const qsizetype pos = start + Layout.Positions[size_t(k)];
        if (pos >= size || text[pos] < u'0' || text[pos] > u'9')
            break;
        const int letter = Layout.Letters[size_t(k)];
        if (letter == dmlFraction ? ++digits[size_t(letter)] > 3 : ++digits[size_t(letter)] > 4) {
            p.tooLong = p.tooLong || letter != dmlFraction;
            continue;
        }
        p.value[size_t(letter)] = p.value[size_t(letter)] * 10 + (text[pos] - u'0');
        p.read[size_t(letter)] = true;
    }
    p.value[dmlFraction] = int(fractionMilliseconds(quint32(p.value[dmlFraction]), digits[dmlFraction]));
    p.yearDigits = digits[dmlYear];
    const bool withDate = Layout.Kind != TFixedDateLayout::Time;
    const bool withTime = Layout.Kind != TFixedDateLayout::Date;
    if (withDate ? !fixedDateValid(p, withTime) : !partsInRange(p))
        return false;
    storeParts(p, withDate, withTime, Value);
    return true;
}

qsizetype TimeStampText(const TSQLTimeStamp &Value, TTimeStampForm Form, QChar *Out)
{
    QChar *to = Out;
    // Number at its width at least, zero-padded.
    const auto put = [&to](unsigned Number, int Width) {
        static constexpr unsigned limits[] = {1, 10, 100, 1000, 10000};
        if (Number < limits[Width]) {
            for (int i = Width - 1; i >= 0; --i, Number /= 10)
                to[i] = QLatin1Char(char('0' + Number % 10));
            to += Width;
            return;
        }
        char digits[10];
        int n = 0;
        for (; Number > 0; Number /= 10)
            digits[n++] = char('0' + Number % 10);
        while (n > 0)
            *to++ = QLatin1Char(digits[--n]);
    };
    if (Form != TTimeStampForm::Time) {
        put(Value.Year, 4);
        *to++ = QLatin1Char('-');
        put(Value.Month, 2);
        *to++ = QLatin1Char('-');
        put(Value.Day, 2);
        if (Form == TTimeStampForm::Date)
            return to - Out;
        *to++ = QLatin1Char(' ');
    }
    put(Value.Hour, 2);
    *to++ = QLatin1Char(':');
    put(Value.Minute, 2);
    *to++ = QLatin1Char(':');
    put(Value.Second, 2);
    *to++ = QLatin1Char('.');
    put(Value.Fraction % 1000, 3);
    return to - Out;
}

QString FileTimeToStr(const QDateTime &Value)
{
    return DateTimeMsText(Value.toUTC());
}

QString DateTimeMsText(const QDateTime &Value)
{
    if (!Value.isValid())
        return QString();
    const QChar sep = DateSettings().TimeSeparator;
    const QTime time = Value.time();
    auto two = [](int N) { return QStringLiteral("%1").arg(N, 2, 10, QLatin1Char('0')); };
    return Value.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + two(time.hour()) + sep +
           two(time.minute()) + sep + two(time.second()) + QLatin1Char('.') +
           QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
}

QByteArray TimeStampToStr(const TSQLTimeStamp &Value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", unsigned(Value.Year),
                  unsigned(Value.Month), unsigned(Value.Day), unsigned(Value.Hour), unsigned(Value.Minute),
                  unsigned(Value.Second));
    return QByteArray(text);
}

bool IsEmptyTimeStamp(const TSQLTimeStamp &Value)
{
    return Value == TSQLTimeStamp();
}

} // namespace ferrolin
