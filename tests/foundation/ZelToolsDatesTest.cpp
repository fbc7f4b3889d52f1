/*
 * Checks how date and time texts are read by a mask such as DD/MM/YYYY, and how timestamps are
 * written. SelectDateParser examines the mask in a field's Format, fills DR with the letter
 * positions and returns one of several parsers, which leaves its result in the field's
 * TimeStampValue. FixedDateLayoutOf and ReadFixedDate offer a second route for fixed-position
 * masks, and a large cross-check holds the two routes to the same results. Month names, AM/PM
 * texts and the window for short years come from shared settings, so the fixture sets them before
 * each of its tests.
 */
#include "foundation/ZelToolsDates.h"

#include "foundation/ZelException.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// The settings are shared by the whole process, so each test starts from fixed English ones and
// the year 2026. That year places the two-digit window at 1976: 80 means 1980, but 75 means 2075.
// TearDown puts the regional settings back for tests that follow.
class DateMasks : public ::testing::Test
{
protected:
    void SetUp() override { InitDateSettings(TFormatSettings::fixedEnglish(), 2026); }
    void TearDown() override { InitDateSettings(RegionalSettings(), 2026); }

    // Parses Text with Mask through the parser SelectDateParser picks; fills Parser with its name.
    TSQLTimeStamp parse(const char *Text, const char *Mask, TFormatStrToDate2 *Parser = nullptr)
    {
        // SelectDateParser has to run before the parser, because it also fills the field's letter
        // positions from Format.
        TZELFieldDef field;
        field.Format = QString::fromUtf8(Mask);
        const TFormatStrToDate2 parser = SelectDateParser(field);
        if (Parser)
            *Parser = parser;
        // The parser takes a QString it may modify, so it gets a local one.
        QString text = QString::fromUtf8(Text);
        parser(text, field);
        return field.TimeStampValue;
    }

    // Returns the text of the error, or "no error" when the parse succeeds, so one comparison can
    // check both that a text is refused and how the refusal reads.
    QString parseError(const char *Text, const char *Mask)
    {
        try {
            parse(Text, Mask);
        } catch (const EZelError &e) {
            return e.message();
        }
        return QStringLiteral("no error");
    }
};

TSQLTimeStamp ts(int Y, int Mo, int D, int H = 0, int Mi = 0, int S = 0, int Ms = 0)
{
    TSQLTimeStamp t;
    t.Year = quint16(Y);
    t.Month = quint16(Mo);
    t.Day = quint16(D);
    t.Hour = quint16(H);
    t.Minute = quint16(Mi);
    t.Second = quint16(S);
    t.Fraction = quint32(Ms);
    return t;
}

// TimeStampToStr stops at the seconds, so the fraction is appended. Comparing these strings then
// covers all seven parts and makes a failure readable.
std::string show(const TSQLTimeStamp &T)
{
    return TimeStampToStr(T).toStdString() + "." + std::to_string(T.Fraction);
}

} // namespace

TEST_F(DateMasks, SelectsTheParserByLetterCounts)
{
    // Fixed parsers need each letter at a known position, with or without separators. A month
    // name, a TT part or a single-letter part such as D sends the mask to the general parser.
    struct Case
    {
        const char *mask;
        TFormatStrToDate2 parser;
    } cases[] = {
        {"DD/MM/YYYY", &ParseDateFixed},
        {"YYYYMMDD", &ParseDateFixed},
        {"YYYY-MM-DD HH:NN:SS.FFF", &ParseDateTimeFixed},
        {"DDMMYYYY HHNNSS", &ParseDateTimeFixed},
        {"DD-MMM-YYYY", &ParseDateGeneral},
        {"DD/MM/YYYY HH:NN:SS.FFF TT", &ParseDateGeneral},
        {"D/M/YY", &ParseDateGeneral},
        {"HH:NN", &ParseTimeFixed},
        {"DD/MM/YYYY HH:NN", &ParseDateTimeFixed},
    };
    for (const Case &c : cases) {
        TZELFieldDef field;
        field.Format = QString::fromUtf8(c.mask);
        EXPECT_EQ(SelectDateParser(field), c.parser) << c.mask;
    }
    TZELFieldDef field;
    field.Format = QStringLiteral("YYYY-MM");
    SelectDateParser(field);
    // DR has one entry per mask letter and none for separators: four for the year and two for the
    // month. Entry 4 is the first M, whose zero-based position is 5 because the dash takes
    // position 4.
    ASSERT_EQ(field.DR.size(), 6u);
    EXPECT_EQ(field.DR[0].Index, dmlYear);
    EXPECT_EQ(field.DR[4].Index, dmlMonth);
    EXPECT_EQ(field.DR[4].ChacterIndex, 5);
}

TEST_F(DateMasks, ParsesTextsByMask)
{
    // The first rows show that fixed masks go by position: a dash passes where the mask has a
    // slash, and leading blanks are skipped. With TT, 12 AM becomes hour 0 and 02 PM becomes hour
    // 14. A mask of time only leaves year, month and day at 0.
    struct Case
    {
        const char *text;
        const char *mask;
        TSQLTimeStamp expected;
    } cases[] = {
        {"31/12/2020", "DD/MM/YYYY", ts(2020, 12, 31)},
        {"31-12-2020", "DD/MM/YYYY", ts(2020, 12, 31)},
        {"  31/12/2020", "DD/MM/YYYY", ts(2020, 12, 31)},
        {"1/2/20", "D/M/YY", ts(2020, 2, 1)},
        {"11/12/20", "D/M/YY", ts(2020, 12, 11)},
        {"01/01/00", "DD/MM/YY", ts(2000, 1, 1)},
        {"01/01/80", "DD/MM/YY", ts(1980, 1, 1)},
        {"01/01/75", "DD/MM/YY", ts(2075, 1, 1)},
        // A year of three or four digits is taken as written; one or two digits follow the window.
        {"0099-01-02", "YYYY-MM-DD", ts(99, 1, 2)},
        {"0001-01-01", "YYYY-MM-DD", ts(1, 1, 1)},
        {"01/01/0080", "DD/MM/YYYY", ts(80, 1, 1)},
        {"1/2/0020", "D/M/YYYY", ts(20, 2, 1)},
        {"1/2/020", "D/M/YYYY", ts(20, 2, 1)},
        {"1/2/20", "D/M/YYYY", ts(2020, 2, 1)},
        {"1/2/0", "D/M/YY", ts(2000, 2, 1)},
        {"01-JAN-0080", "DD-MMM-YYYY", ts(80, 1, 1)},
        {"01-JAN-2020", "DD-MMM-YYYY", ts(2020, 1, 1)},
        {"01-sep-20", "DD-MMM-YY", ts(2020, 9, 1)},
        {"05/06/2020 02:30:00 PM", "MM/DD/YYYY HH:NN:SS TT", ts(2020, 5, 6, 14, 30)},
        {"05/06/2020 12:30:00 AM", "MM/DD/YYYY HH:NN:SS TT", ts(2020, 5, 6, 0, 30)},
        {"12:00:00 AM", "HH:NN:SS TT", ts(0, 0, 0)},
        {"12:34", "HH:NN", ts(0, 0, 0, 12, 34)},
        {"2020-01-02 03:04:05.123", "YYYY-MM-DD HH:NN:SS.FFF", ts(2020, 1, 2, 3, 4, 5, 123)},
        {"29/02/2024", "DD/MM/YYYY", ts(2024, 2, 29)},
        {"311220", "DDMMYY", ts(2020, 12, 31)},
        // A text ending before its mask is complete: the remaining letters stay 0.
        {"31/12/2020", "DD/MM/YYYY HH:NN:SS.FFF TT", ts(2020, 12, 31)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(show(parse(c.text, c.mask)), show(c.expected)) << c.text << " / " << c.mask;
}

// Without a mask: ISO dates and the editor's masks, read whole, day and month in the regional
// order first (month first in these settings); anything else is refused.
TEST_F(DateMasks, ReadsTextsWithoutAMask)
{
    // The month is tried first, so "01/02/2020" is 2 January. "13/02/2020" has no month 13 and is
    // then read with the day first, as 13 February.
    const std::pair<const char *, TSQLTimeStamp> read[] = {
        {"2020-12-31", ts(2020, 12, 31)},
        {" 2020-12-31 10:20:30 ", ts(2020, 12, 31, 10, 20, 30)},
        {"2020-12-31T10:20:30.5", ts(2020, 12, 31, 10, 20, 30, 500)},
        {"2020-12-31 10:20", ts(2020, 12, 31, 10, 20)},
        {"01/02/2020", ts(2020, 1, 2)},
        {"13/02/2020", ts(2020, 2, 13)},
        {"31/12/1999", ts(1999, 12, 31)},
        {"1/2/20", ts(2020, 1, 2)},
        {"31-dec-2020", ts(2020, 12, 31)},
        {"20201231", ts(2020, 12, 31)},
        {"0099-12-31", ts(99, 12, 31)},
    };
    for (const auto &[Text, Expected] : read) {
        TZELFieldDef field;
        QString text = QString::fromUtf8(Text);
        ParseDateUnmasked(text, field);
        EXPECT_EQ(show(field.TimeStampValue), show(Expected)) << Text;
    }
    // The text must be used up and must give a full date. A year with a month, a time alone,
    // trailing words and a trailing Z are therefore refused, as are days that do not exist.
    for (const char *input :
         {"not a date", "2020-02-30", "2020-12", "10:20", "31/12/2020 junk", "2020-12-31Z", "0000-01-01"}) {
        TZELFieldDef field;
        QString text = QString::fromUtf8(input);
        EXPECT_THROW(ParseDateUnmasked(text, field), EZelError) << input;
    }
}

TEST_F(DateMasks, FractionIsADecimalFractionOfTheSecond)
{
    // Digits count from the decimal point: "5" is 500 ms and "05" is 50 ms. Digits past the third
    // are cut off, not rounded, so "1239" gives 123. The row with TT checks the same rule in the
    // general parser.
    struct Case
    {
        const char *text;
        const char *mask;
        int ms;
    } cases[] = {
        {"10:20:30.5", "HH:NN:SS.F", 500},
        {"10:20:30.05", "HH:NN:SS.FF", 50},
        {"10:20:30.123", "HH:NN:SS.FFF", 123},
        {"10:20:30.1239", "HH:NN:SS.FFFF", 123},
        {"01/02/2020 10:20:30.5 AM", "DD/MM/YYYY HH:NN:SS.F TT", 500},
        {"2020-01-02 03:04:05.5", "YYYY-MM-DD HH:NN:SS.F", 500},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parse(c.text, c.mask).Fraction, quint32(c.ms)) << c.text << " / " << c.mask;
}

TEST_F(DateMasks, RejectsTextsOutsideTheCalendar)
{
    // The row "01.01.2020" fails because D/M/YYYY goes to the general parser, which does not take
    // a dot for a slash. The fixed parsers are looser about separators.
    struct Case
    {
        const char *text;
        const char *mask;
    } cases[] = {
        {"13/01/2020", "MM/DD/YYYY"},
        {"31/02/2021", "DD/MM/YYYY"},
        {"29/02/2023", "DD/MM/YYYY"},
        {"00/01/2020", "DD/MM/YYYY"},
        {"01/01/2020 25:00:00", "DD/MM/YYYY HH:NN:SS"},
        {"01/01/2020 10:61:00", "DD/MM/YYYY HH:NN:SS"},
        {"25:00", "HH:NN"},
        {"01-FOO-2020", "DD-MMM-YYYY"},
        {"1/13/20", "D/M/YY"},
        {"x1/01/2020", "DD/MM/YYYY"},
        {"01.01.2020", "D/M/YYYY"},
        // No calendar has a year 0.
        {"0000-01-01", "YYYY-MM-DD"},
        {"01/01/0000", "DD/MM/YYYY"},
        {"0000-01-01 10:00:00", "YYYY-MM-DD HH:NN:SS"},
        {"01-JAN-0000", "DD-MMM-YYYY"},
        {"1/1/0000", "D/M/YYYY"},
    };
    for (const Case &c : cases)
        EXPECT_NE(parseError(c.text, c.mask), QStringLiteral("no error")) << c.text << " / " << c.mask;
    EXPECT_EQ(parseError("13/01/2020", "MM/DD/YYYY"),
              QStringLiteral("'13/01/2020' is not a valid date and/or time (format: MM/DD/YYYY)"));
    // The month appears in capitals because the general parser has already upper-cased the text by
    // the time it raises the error.
    EXPECT_EQ(parseError("01-foo-2020", "DD-MMM-YYYY"),
              QStringLiteral("'01-FOO-2020' is not a valid date and/or time (format: DD-MMM-YYYY)"));
}

TEST_F(DateMasks, FixedParsersStopAtPositionsOutsideTheText)
{
    // DR is a plain field a caller may fill itself: a position before the text is never read.
    TZELFieldDef field;
    field.Format = QStringLiteral("DD/MM/YYYY");
    // The entry at -5 comes before a valid one at 4, where the text holds "2". Parsing must stop
    // there: the day is already 1 and the month stays 0. Merely skipping the bad entry would have
    // given month 2.
    field.DR = {{dmlDay, 0}, {dmlDay, 1}, {dmlMonth, -5}, {dmlMonth, 4}};
    QString text = QStringLiteral("01/02/2020");
    EXPECT_THROW(ParseDateFixed(text, field), EZelError);
    EXPECT_EQ(field.DI[dmlDay], 1);
    EXPECT_EQ(field.DI[dmlMonth], 0);
}

// The read in place of a fixed-position mask gives what its parser gives, on every mask the editor
// offers and some others: the same parts, or false where the parser raises (or leaves a text to
// it); the usual texts are read in place.
TEST_F(DateMasks, ReadsInPlaceWhatTheFixedParsersRead)
{
    // The editor's list is extended with unusual shapes: a year of five letters, a year split over
    // two places, a year in the middle, and masks with only a time or a year.
    QStringList masks = DateMaskList().split(QLatin1Char(','));
    masks << "YYYY-MM-DD"
          << "HH:NN"
          << "HH:NN:SS"
          << "YYYY"
          << "YYYYY-MM-DD"
          << "DD/MM/YYYY HH:NN"
          << "YYYY-MM-DD HH:NN:SS.FFFF"
          << "HHNN"
          << "YY-MM-DD"
          << "YYYY.DD.MM"
          << "YYMMDDYY"
          << "MM-YYYY-DD";
    // Each text is tried with each mask, so many of them are meant not to fit. They cover leap
    // years (1900 is not one, 2000 is), ASCII and Unicode blanks, signs, full-width digits, parts
    // out of range, and texts that end early or run on.
    const char *const texts[] = {"2023-02-28",
                                 "2023-02-29",
                                 "2024-02-29",
                                 "1900-02-29",
                                 "2000-02-29",
                                 "0000-01-01",
                                 " 2023-01-05",
                                 "\t 2023-01-05",
                                 "\u00a02023-01-05",
                                 "\u20032023-01-05",
                                 "2023-1-05",
                                 "2023x01y05 junk",
                                 "99-12-31",
                                 "   ",
                                 "28/02/2023",
                                 "29/02/2023",
                                 "29/02/2024",
                                 "31/04/2024 10:20:30",
                                 "01/02/50",
                                 "01/02/49",
                                 "010250",
                                 "01022024 102030",
                                 "02/28/2023 23:59:59",
                                 "02/28/2023 24:00:00",
                                 "2023-02-28 10:20:30.123",
                                 "2023-02-28 10:20:30.1",
                                 "2023-02-28 10:20:30.12345",
                                 "231231",
                                 "20231231",
                                 "10:20",
                                 "24:00",
                                 "00:00",
                                 "0000",
                                 "99999-01-01",
                                 "-2023-01-01",
                                 "+2023-01-01",
                                 "\uff12\uff10\uff12\uff13-01-01",
                                 "31/12/2020 25:61:61",
                                 "12/31/2020 11:59:59 PM",
                                 "2023-12-31\u00e9",
                                 "1",
                                 "12/12",
                                 "9999-12-31",
                                 "0001-01-01",
                                 "2023-13-01",
                                 "2023-00-10",
                                 "2023-04-31",
                                 "2023-04-00",
                                 "2023-04-3",
                                 "2023-04-3x",
                                 "31/12/9999",
                                 "00/12/2023",
                                 "29022024",
                                 "29022023",
                                 "20240229",
                                 "20231301",
                                 "2023-12-31 10:20",
                                 "12-2023-31",
                                 "2023.31.12"};
    // Counts the successful reads in place. Without the check after the loops, a ReadFixedDate
    // that returned false each time could pass, since false is accepted wherever the parser
    // raises.
    int readInPlace = 0;
    for (const QString &mask : masks) {
        TZELFieldDef field;
        field.Format = mask;
        const TFormatStrToDate2 parser = SelectDateParser(field);
        const TFixedDateLayout layout = FixedDateLayoutOf(field, parser);
        // A layout exists exactly when the mask has a fixed parser. Masks for the general parser
        // give None.
        EXPECT_EQ(layout.Kind == TFixedDateLayout::None, parser == &ParseDateGeneral) << mask.toStdString();
        for (const char *input : texts) {
            const QString text = QString::fromUtf8(input);
            SCOPED_TRACE(mask.toStdString() + " / " + input);
            // The parser gets its own copy, because the general one upper-cases its argument and
            // ReadFixedDate must see the original text.
            QString parsed = text;
            bool raised = false;
            try {
                parser(parsed, field);
            } catch (const EZelError &) {
                raised = true;
            }
            // Seven different non-zero parts, so that even a single part written before a failed
            // read shows up. On false the value must be exactly as it was before.
            TSQLTimeStamp value = ts(1, 2, 3, 4, 5, 6, 7);
            const TSQLTimeStamp before = value;
            // Success is allowed only where the parser also succeeded, and with equal parts. One
            // field serves all texts of a mask, so parts left over from an earlier text would
            // appear here as a difference.
            if (ReadFixedDate(text, layout, value)) {
                ++readInPlace;
                EXPECT_FALSE(raised);
                EXPECT_EQ(show(value), show(field.TimeStampValue));
            } else {
                EXPECT_EQ(show(value), show(before));
                // Only a text whose first non-blank character is outside ASCII is left to a fixed
                // parser.
                const qsizetype first = text.indexOf(QRegularExpression(QStringLiteral("[^ \\t-\\r]")));
                // A text starting with the no-break space, code 0xA0, may return false even if the
                // parser accepts it. For a text of blanks only, first is -1, so it must have
                // raised or have no layout.
                EXPECT_TRUE(raised || layout.Kind == TFixedDateLayout::None ||
                            (first >= 0 && text.at(first).unicode() >= 0x80));
            }
        }
    }
    EXPECT_GT(readInPlace, 100);
    // Masks of a whole date take their texts' places at once; the texts above went both ways.
    for (const auto &[Mask, Whole] : {std::pair{"YYYY-MM-DD", true},
                                      {"DD/MM/YYYY", true},
                                      {"YYYYMMDD", true},
                                      {"MM-YYYY-DD", true},
                                      {"DD/MM/YY", false},
                                      {"YYMMDDYY", false},
                                      {"YYYY-MM-DD HH:NN", false}}) {
        // WholeDate holds here for masks with day, month and a four-letter year in one piece, in
        // whatever order. A two-letter year, a split year or a time part rules it out.
        TZELFieldDef field;
        field.Format = QString::fromUtf8(Mask);
        EXPECT_EQ(FixedDateLayoutOf(field, SelectDateParser(field)).WholeDate, Whole) << Mask;
    }
    // The dates of the usual masks are read in place.
    for (const auto &[Mask, Text] : {std::pair{"YYYY-MM-DD", "2024-02-29"},
                                     {"DD/MM/YY", "01/02/50"},
                                     {"YYYY-MM-DD HH:NN:SS.FFF", "2023-02-28 10:20:30.123"},
                                     {"HH:NN", "10:20"}}) {
        TZELFieldDef field;
        field.Format = QString::fromUtf8(Mask);
        TSQLTimeStamp value;
        // The cross-check above would also accept false for some of these if the parser raised, so
        // here success itself is required.
        EXPECT_TRUE(
            ReadFixedDate(QString::fromUtf8(Text), FixedDateLayoutOf(field, SelectDateParser(field)), value))
            << Mask;
    }
}

TEST_F(DateMasks, GeneralParserUpperCasesTheCallersText)
{
    TZELFieldDef field;
    field.Format = QStringLiteral("DD-MMM-YYYY");
    // The text is passed by reference and comes back in capitals, which callers that reuse it must
    // expect. The month names in the settings are in capitals too, so "feb" can match.
    QString text = QStringLiteral("02-feb-2021");
    SelectDateParser(field)(text, field);
    EXPECT_EQ(text, QStringLiteral("02-FEB-2021"));
    EXPECT_EQ(field.TimeStampValue, ts(2021, 2, 2));
}

TEST_F(DateMasks, DateSettingsUpperCaseMonthsAndDesignators)
{
    TFormatSettings s = TFormatSettings::fixedEnglish();
    s.TimeAMString = QStringLiteral("am");
    s.TimePMString = QStringLiteral("pm");
    // Replaces the settings made by SetUp for the rest of this test. The next test of the fixture
    // sets its own again.
    InitDateSettings(s, 2030);
    EXPECT_EQ(DateSettings().LongMonthNames.at(0), QStringLiteral("JANUARY"));
    // Month names are put wholly in capitals, but of the designators only the first letter
    // changes: "am" becomes "Am", not "AM".
    EXPECT_EQ(DateSettings().TimeAMString, QStringLiteral("Am"));
    EXPECT_EQ(DateSettings().TimePMString, QStringLiteral("Pm"));
    EXPECT_EQ(CurrentYear(), 2030);
    // The window moves with the current year: 2030 - 50 = 1980.
    EXPECT_EQ(parse("01/01/79", "DD/MM/YY").Year, 2079);
    EXPECT_EQ(parse("01/01/80", "DD/MM/YY").Year, 1980);
    // Without year digits the year is the current one.
    EXPECT_EQ(parse("01-03", "DD-MM").Year, 2030);
}

TEST(ZelToolsDates, TimeStampTexts)
{
    EXPECT_EQ(TimeStampToStr(ts(2020, 1, 2, 3, 4, 5)), QByteArray("2020-01-02 03:04:05"));
    EXPECT_EQ(TimeStampToStr(ts(987, 12, 31, 23, 59, 59)), QByteArray("0987-12-31 23:59:59"));
    // A timestamp is empty only when its parts are all zero. A time without a date, or a single
    // millisecond, already counts as a value.
    EXPECT_TRUE(IsEmptyTimeStamp(TSQLTimeStamp()));
    EXPECT_FALSE(IsEmptyTimeStamp(ts(0, 0, 0, 12, 34)));
    EXPECT_FALSE(IsEmptyTimeStamp(ts(0, 0, 0, 0, 0, 0, 1)));

    // The form chooses which parts are written, and parts are padded with zeros to their usual
    // width: year 5 becomes "0005" and 12 ms becomes ".012".
    const struct
    {
        TSQLTimeStamp value;
        TTimeStampForm form;
        const char *text;
    } forms[] = {
        {ts(2023, 2, 5, 7, 8, 9, 12), TTimeStampForm::Date, "2023-02-05"},
        {ts(2023, 2, 5, 7, 8, 9, 12), TTimeStampForm::Time, "07:08:09.012"},
        {ts(2023, 2, 5, 23, 59, 59, 999), TTimeStampForm::DateTime, "2023-02-05 23:59:59.999"},
        {ts(5, 1, 1), TTimeStampForm::DateTime, "0005-01-01 00:00:00.000"},
        // Only the milliseconds of a fraction; parts wider than their width are written whole.
        {ts(0, 0, 0, 0, 0, 0, 1234), TTimeStampForm::Time, "00:00:00.234"},
        {ts(65535, 65535, 65535, 65535, 65535, 65535, 1999), TTimeStampForm::DateTime,
         "65535-65535-65535 65535:65535:65535.999"},
    };
    for (const auto &f : forms) {
        // The buffer has to hold the widest case, six parts of five digits with separators and
        // milliseconds, which is 39 characters. The returned length sets the end of the string, so
        // no terminating zero is relied on.
        QChar text[TimeStampTextRoom];
        EXPECT_EQ(QString(text, TimeStampText(f.value, f.form, text)), QString::fromLatin1(f.text));
    }

    // The time keeps its own UTC clock values in the text, with 89 ms padded to ".089". An invalid
    // time gives an empty string instead of an error.
    const QDateTime utc(QDate(2021, 3, 4), QTime(5, 6, 7, 89), QTimeZone::utc());
    EXPECT_EQ(FileTimeToStr(utc), QStringLiteral("2021-03-04 05:06:07.089"));
    EXPECT_EQ(FileTimeToStr(QDateTime()), QString());
}

TEST(ZelToolsDates, MaskListInEditorOrder)
{
    // The masks come as one text separated by commas, so a mask cannot contain a comma itself. The
    // cross-check of the fixed parsers splits the same list, and a mask added here is tested there
    // as well.
    const QStringList masks = DateMaskList().split(QLatin1Char(','));
    ASSERT_EQ(masks.size(), 20);
    EXPECT_EQ(masks.first(), QStringLiteral("D/M/YY"));
    EXPECT_EQ(masks.last(), QStringLiteral("YYYY-MM-DD HH:NN:SS.FFF"));
}
