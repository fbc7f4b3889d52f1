#pragma once

// Date and time masks: a target field's Format (such as "DD/MM/YYYY HH:NN:SS") is compiled once per
// run into the field's DR, and the parser chosen for it turns each row's text into the field's
// TimeStampValue. Mask letters (upper case only): Y year, M month, D day, H hour, N minute,
// S second, F fraction, T AM/PM designator; every other character is a literal.
//
// The fraction is a decimal fraction of the second, kept in TimeStampValue.Fraction as milliseconds
// (".5" is 500, ".123" is 123; digits after the third are dropped).

#include "foundation/ZelSettings.h"
#include "foundation/ZelTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <array>

namespace ferrolin {

// The numbers of the mask letters, as DR, DI and Items index them.
enum TDateMaskLetter : int
{
    dmlYear,
    dmlMonth,
    dmlDay,
    dmlHour,
    dmlMinute,
    dmlSecond,
    dmlFraction,
    dmlDesignator
};

// The masks the editor offers, joined by ",".
const QString &DateMaskList();

// The date engine's settings: the regional settings with the long month names upper-cased and the
// first letter of each designator upper-cased, and the year of the local clock, both taken once.
const TFormatSettings &DateSettings();
quint16 CurrentYear();
// Takes the date settings from Regional and the given current year (start-up, and tests that need a
// fixed clock).
void InitDateSettings(const TFormatSettings &Regional, quint16 Year);

// The days of Month (1 to 12) of a Gregorian Year, without a calendar object per value.
inline int DaysInMonth(int Year, int Month)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
    return Month == 2 && leap ? 29 : days[Month - 1];
}

// Compiles TF.Format into TF.DR (appending to it) and returns the parser suited to the mask.
TFormatStrToDate2 SelectDateParser(TZELFieldDef &TF);

// The parsers: fill TF.TimeStampValue from Str or raise EZelError
// "'%s' is not a valid date and/or time (format: %s)". ParseDateGeneral upper-cases Str.
void ParseDateGeneral(QString &Str, TZELFieldDef &TF);
void ParseDateTimeFixed(QString &Str, TZELFieldDef &TF);
void ParseDateFixed(QString &Str, TZELFieldDef &TF);
void ParseTimeFixed(QString &Str, TZELFieldDef &TF);

// A fixed-position mask compiled once per field, for reading its texts in place (ReadFixedDate): the
// parser's kind and its letters' positions in the order it reads them. Kind None: the general parser
// reads the mask, or it has more letters than a layout holds.
struct TFixedDateLayout
{
    enum TKind : quint8
    {
        None,
        Date,
        DateTime,
        Time
    };
    static constexpr int Room = 32;
    TKind Kind = None;
    quint8 Count = 0;
    std::array<quint8, Room> Letters = {};
    std::array<quint16, Room> Positions = {};
    // A date mask of a four-digit year, a two-digit month and a two-digit day alone (YYYY-MM-DD,
    // DD/MM/YYYY, YYYYMMDD...): where each starts. A text whose places all hold digits of a date
    // in range is read from them at once; any other goes the way of every mask.
    bool WholeDate = false;
    quint16 YearAt = 0;
    quint16 MonthAt = 0;
    quint16 DayAt = 0;
};

// The layout of TF's mask (compiled into TF.DR) for Parser, the parser SelectDateParser chose for it.
TFixedDateLayout FixedDateLayoutOf(const TZELFieldDef &TF, TFormatStrToDate2 Parser);
// The date parts the parser of Layout reads from Text, read in place into Value. False where that
// parser raises, and for the texts it is left to (those that start with a blank outside ASCII):
// the caller hands those to the parser, which decides them as ever. Value is set only on success.
bool ReadFixedDate(QStringView Text, const TFixedDateLayout &Layout, TSQLTimeStamp &Value);

// A date, or a date and time, of a field without a mask: read whole with the general parser under
// the first mask that takes all of the text: ISO 8601 first ("2020-12-31", "2020-12-31 10:20:30.5",
// also with "T" before the time), then the regional short date with an optional time, then the
// masks of DateMaskList, those in the regional order of day and month first. A text that gives no
// whole date in range raises EZelError "'%s' is not a valid date and/or time". Upper-cases Str, as
// ParseDateGeneral does.
void ParseDateUnmasked(QString &Str, TZELFieldDef &TF);

// Value as it stands as "YYYY-MM-DD HH:NN:SS.ZZZ" (":" is the regional time separator); empty for
// an invalid time.
QString DateTimeMsText(const QDateTime &Value);

// A file-system time as "YYYY-MM-DD HH:NN:SS.ZZZ" in UTC (":" is the regional time separator);
// empty for an invalid time.
QString FileTimeToStr(const QDateTime &Value);

// "YYYY-MM-DD HH:NN:SS" with zero-padded fields.
QByteArray TimeStampToStr(const TSQLTimeStamp &Value);

// The texts of time stamps the database targets take: "YYYY-MM-DD", "HH:NN:SS.ZZZ" (the fraction's
// milliseconds) and "YYYY-MM-DD HH:NN:SS.ZZZ", every part at its width at least.
enum class TTimeStampForm : char
{
    Date,
    Time,
    DateTime
};
inline constexpr qsizetype TimeStampTextRoom = 40;
// The text of Value in Form at Out (room for TimeStampTextRoom characters); its length.
qsizetype TimeStampText(const TSQLTimeStamp &Value, TTimeStampForm Form, QChar *Out);

// True when every part, the fraction included, is 0.
bool IsEmptyTimeStamp(const TSQLTimeStamp &Value);

} // namespace ferrolin
