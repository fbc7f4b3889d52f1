// The library's date functions as calculations call them: date parts and conversions, time zones
// across both daylight-saving changes, date arithmetic, the system date and memory release.

#include "ZelFunctionCases.h"
#include "foundation/ZelToolsDates.h"
#include "script/ScriptClock.h"
#include "script/ScriptDateFormat.h"

#include <cstdlib>
#include <ctime>

using namespace ferrolin;

namespace {

// Runs the date functions through the interpreter under a controlled start year, time zone and
// clock. All three are settings of the whole process, so a test changes what it needs and TearDown
// puts fixed values back before the next one starts. Most tests hand tables of expressions to the
// base class; the time-zone tests build their expressions in loops, because the zone has to be
// switched between rows. Text returns the value of an expression, and Error the reason for its
// failure.
class ZelFuncDatesTest : public test::ZelFunctionTest
{
protected:
    void SetUp() override
    {
        ZelFunctionTest::SetUp();
        // Two-digit and missing years are completed from the year the program started.
        InitDateSettings(TFormatSettings::fixedEnglish(), 2026);
    }
    void TearDown() override
    {
        // Undoes the dotted time separator that one test installs; left in place, it would change
        // how later masks are read and how dates are written.
        InitDateSettings(TFormatSettings::fixedEnglish(), 2026);
        // The clock test installs a lambda that refers to its own local variables. It has to be
        // replaced before anything asks for the time after that test has ended.
        SetScriptClock(TScriptClock());
        UseZone("UTC");
    }

    static void UseZone(const char *Zone)
    {
        // The 1 overwrites a value already set, which matters when a loop switches from one zone
        // to the next.
        setenv("TZ", Zone, 1);
        // Makes the C library read TZ again; localtime_r is not obliged to do so by itself.
        tzset();
    }

    // This overload hides the base version, so the call needs the qualified name. The source is
    // decoded as UTF-8.
    QString Text(const char *Source) const { return ZelFunctionTest::Text(QString::fromUtf8(Source)); }

    // The reason of the script error Source raises.
    QString Error(const char *Source) const
    {
        try {
            Text(Source);
        } catch (const EScriptError &e) {
            return e.Reason();
        }
        // Reached when the expression succeeds. The comparison in the caller then fails with this
        // text instead of passing unnoticed.
        return QStringLiteral("no error");
    }
};

TEST_F(ZelFuncDatesTest, DatePartsAreReadByTheMask)
{
    // The functions ending in S return text and the others numbers, which shows in what + does:
    // Year gives 2003 + 1 = 2004, while MinuteS and SecondS join '5' and '9' to '59'. With 2026 as
    // the start year, '20' is read as 2020 and '80' as 1980, and a missing year becomes 2026.
    // Before 1899-12-30 the whole part of a date value counts days backwards, but the fraction
    // still counts forward from midnight, so 06:00 on 1899-12-29 is -1.25, not -0.75.
    ExpectResults({
        {"Month('01012003', 'DDMMYYYY')", "1"},
        {"MonthS('01012003', 'DDMMYYYY')", "1"},
        {"YearS('01012003', 'DDMMYYYY')", "2003"},
        {"DayS('01012003', 'DDMMYYYY')", "1"},
        {"Year('01012003', 'DDMMYYYY') + 1", "2004"},
        {"Day('31/12/1999', 'DD/MM/YYYY')", "31"},
        // The text is upper-cased, so a month name matches in any case.
        {"Month('15-jan-2020', 'DD-MMM-YYYY')", "1"},
        {"Hour('10:30 PM', 'HH:NN TT')", "22"},
        {"Hour('12:15 AM', 'HH:NN TT')", "0"},
        {"MinuteS('10:05:09', 'HH:NN:SS') + SecondS('10:05:09', 'HH:NN:SS')", "59"},
        {"YearS('010120', 'DDMMYY')", "2020"},
        {"YearS('010180', 'DDMMYY')", "1980"},
        {"YearS('0101', 'DDMM')", "2026"},
        {"FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', FormatStrToDate('2020-01-15 10:20:30.5', "
         "'YYYY-MM-DD HH:NN:SS.F'))",
         "2020-01-15 10:20:30.500"},
        {"FormatStrToDate('00:00', 'HH:NN') = 0", "True"},
        {"FormatDateTime('yyyy-mm-dd hh:nn', FormatStrToDate('1899-12-29 06:00', 'YYYY-MM-DD "
         "HH:NN'))",
         "1899-12-29 06:00"},
        {"FormatStrToDate('1899-12-29 06:00', 'YYYY-MM-DD HH:NN') * 1", "-1.25"},
    });
    // A mask without a date leaves nothing to encode, so '12:30' fails as a whole date value,
    // although Hour can read such a text and '00:00' is accepted above as 0.
    ExpectErrors({
        // Lower-case mask letters are literals.
        {"Month('2020-01-15', 'yyyy-mm-dd')",
         "Month: '2020-01-15' is not a valid date and/or time (format: yyyy-mm-dd)"},
        // A month name that matches none is no month.
        {"Month('15-XYZ-2020', 'DD-MMM-YYYY')",
         "Month: '15-XYZ-2020' is not a valid date and/or time (format: DD-MMM-YYYY)"},
        {"FormatStrToDate('12:30', 'HH:NN')", "FormatStrToDate: Invalid argument to date encode"},
        {"FormatStrToDate('31.02.2003', 'DD.MM.YYYY')",
         "FormatStrToDate: '31.02.2003' is not a valid date and/or time (format: DD.MM.YYYY)"},
        {"Month('01012003')", "Wrong number of arguments for 'Month': 2 expected, 1 given"},
    });
}

TEST_F(ZelFuncDatesTest, TheTimeSeparatorOfTheMaskIsTheRegionalOne)
{
    TFormatSettings dotted = TFormatSettings::fixedEnglish();
    dotted.TimeSeparator = QLatin1Char('.');
    // From here on the colon in a mask stands for a dot in the text, and written times use the dot
    // as well. The mask itself keeps its colon, which is also how the error message shows it.
    InitDateSettings(dotted, 2026);
    EXPECT_EQ(Text("Hour('10.30', 'HH:NN')"), QStringLiteral("10"));
    EXPECT_EQ(Error("Hour('10:30', 'HH:NN')"),
              QStringLiteral("Hour: '10:30' is not a valid date and/or time (format: HH:NN)"));
    EXPECT_EQ(Text("EpochToDate(86400)"), QStringLiteral("1970-01-02 00.00.00.000"));
}

TEST_F(ZelFuncDatesTest, UnixTimesAre64Bit)
{
    // Half a second before 1970 gives 0 and not -1, so a fraction is not rounded down. 3000000000
    // is above 2147483647, the largest signed 32-bit number.
    ExpectResults({
        {"DateToEpoch('1970-01-02', 'YYYY-MM-DD')", "86400"},
        {"DateToEpoch('1969-12-31', 'YYYY-MM-DD')", "-86400"},
        {"DateToEpoch('1969-12-31 23:59:59.5', 'YYYY-MM-DD HH:NN:SS.F')", "0"},
        // Past 2038 and long before 1970, where 32 bits end.
        {"DateToEpoch('2100-01-01', 'YYYY-MM-DD')", "4102444800"},
        {"DateToEpoch('1800-01-01', 'YYYY-MM-DD')", "-5364662400"},
        {"EpochToDate(86400)", "1970-01-02 00:00:00.000"},
        {"EpochToDate('-86400')", "1969-12-31 00:00:00.000"},
        {"EpochToDate(3000000000)", "2065-01-24 05:20:00.000"},
        {"EpochToDate(DateToEpoch('2100-01-01 12:34', 'YYYY-MM-DD HH:NN'))", "2100-01-01 12:34:00.000"},
    });
    EXPECT_EQ(Error("EpochToDate('soon')"),
              QStringLiteral("EpochToDate: 'soon' is not a valid integer value"));
    // This many seconds reach about 9500 years past 1970, beyond the year 9999, where date values
    // end.
    EXPECT_EQ(Error("EpochToDate(300000000000)"),
              QStringLiteral("EpochToDate: Invalid argument to date encode"));
}

// One row for the conversions in either direction: Value is UTC in the first test and local time
// in the second. Expected holds the converted time or, for a local time that does not exist, the
// reason of the error. The pointers refer to string literals, so the rows own nothing.
struct TZoneCase
{
    const char *Zone;
    const char *Value;
    const char *Expected;
};

// The local time of a UTC time and back, in two zones across both changes of each: Berlin moves
// from 02:00 to 03:00 on 2024-03-31 and from 03:00 back to 02:00 on 2024-10-27 (01:00 UTC both);
// New York from 02:00 to 03:00 on 2024-03-10 (07:00 UTC) and from 02:00 back to 01:00 on
// 2024-11-03 (06:00 UTC).
TEST_F(ZelFuncDatesTest, UtcBecomesLocalTimeByTheZoneRules)
{
    // When the clocks go back, two UTC times share one local time: in Berlin 00:30 UTC is 02:30 at
    // +2 hours and 01:30 UTC is 02:30 at +1. The 1899 row guards the arithmetic on negative date
    // values. Its noon is -1.5, and simply adding -5/24 would give about -1.708, which reads as
    // 17:00 instead of 07:00.
    const TZoneCase cases[] = {
        {"Europe/Berlin", "2024-01-15 12:00", "2024-01-15 13:00"},
        {"Europe/Berlin", "2024-07-01 12:00", "2024-07-01 14:00"},
        {"Europe/Berlin", "2024-03-31 00:59", "2024-03-31 01:59"},
        {"Europe/Berlin", "2024-03-31 01:00", "2024-03-31 03:00"},
        {"Europe/Berlin", "2024-10-27 00:30", "2024-10-27 02:30"},
        {"Europe/Berlin", "2024-10-27 01:30", "2024-10-27 02:30"},
        {"America/New_York", "2024-03-10 06:59", "2024-03-10 01:59"},
        {"America/New_York", "2024-03-10 07:00", "2024-03-10 03:00"},
        {"America/New_York", "2024-11-03 05:30", "2024-11-03 01:30"},
        {"America/New_York", "2024-11-03 06:30", "2024-11-03 01:30"},
        {"America/New_York", "1899-12-29 12:00", "1899-12-29 07:00"},
    };
    for (const TZoneCase &c : cases) {
        // Names the zone and the time in a failure message, since every row fails on the same
        // source line.
        SCOPED_TRACE(std::string(c.Zone) + " " + c.Value);
        // Must come before the evaluation, because the conversion works in the zone that is
        // current for the process.
        UseZone(c.Zone);
        EXPECT_EQ(Interpreter
                      .Evaluate(QStringLiteral("FormatDateTime('yyyy-mm-dd hh:nn', UTCToLocalDateTime("
                                               "FormatStrToDate('%1', 'YYYY-MM-DD HH:NN')))")
                                    .arg(QString::fromLatin1(c.Value)))
                      .toText(),
                  QString::fromLatin1(c.Expected));
    }
}

TEST_F(ZelFuncDatesTest, LocalTimeBecomesUtcAndTheSkippedHourIsRefused)
{
    // The rows stand on both sides of each change. In Berlin 01:59 on the October day still has
    // the summer offset, which puts its UTC time on the day before, while 02:30 occurs twice and
    // is converted with +1 hour. The skipped hour begins exactly at 02:00, which is refused, and
    // ends at 03:00, which is valid.
    const TZoneCase cases[] = {
        {"Europe/Berlin", "2024-03-31 01:59", "2024-03-31 00:59"},
        {"Europe/Berlin", "2024-03-31 03:00", "2024-03-31 01:00"},
        {"Europe/Berlin", "2024-10-27 01:59", "2024-10-26 23:59"},
        // The repeated hour is taken as standard time.
        {"Europe/Berlin", "2024-10-27 02:30", "2024-10-27 01:30"},
        {"Europe/Berlin", "2024-10-27 03:00", "2024-10-27 02:00"},
        {"America/New_York", "2024-03-10 01:59", "2024-03-10 06:59"},
        {"America/New_York", "2024-03-10 03:30", "2024-03-10 07:30"},
        {"America/New_York", "2024-11-03 00:30", "2024-11-03 04:30"},
        {"America/New_York", "2024-11-03 01:30", "2024-11-03 06:30"},
        {"Europe/Berlin", "2024-03-31 02:30",
         "LocalDateTimeToUTC: The given \"3/31/2024 2:30:00 AM\" local time is invalid (situated within the "
         "missing period "
         "prior to DST)."},
        {"America/New_York", "2024-03-10 02:00",
         "LocalDateTimeToUTC: The given \"3/10/2024 2:00:00 AM\" local time is invalid (situated within the "
         "missing period "
         "prior to DST)."},
    };
    for (const TZoneCase &c : cases) {
        SCOPED_TRACE(std::string(c.Zone) + " " + c.Value);
        UseZone(c.Zone);
        const QString source = QStringLiteral("FormatDateTime('yyyy-mm-dd hh:nn', LocalDateTimeToUTC("
                                              "FormatStrToDate('%1', 'YYYY-MM-DD HH:NN')))")
                                   .arg(QString::fromLatin1(c.Value));
        // Value and error are compared with the same column, so a row fails either way if the
        // outcome is of the wrong kind: a date where a refusal is due, or a refusal where a date
        // is due.
        try {
            EXPECT_EQ(Interpreter.Evaluate(source).toText(), QString::fromLatin1(c.Expected));
        } catch (const EScriptError &e) {
            EXPECT_EQ(e.Reason(), QString::fromLatin1(c.Expected));
        }
    }
    // A date written as text has no floating-point value.
    EXPECT_EQ(
        Error("LocalDateTimeToUTC('2024-01-01')"),
        QStringLiteral("LocalDateTimeToUTC: Could not convert variant of type (String) into type (Double)"));
}

TEST_F(ZelFuncDatesTest, LocalAndUtcRoundTripOutsideTheRepeatedHour)
{
    UseZone("Europe/Berlin");
    // Every quarter hour of the two days of change, in UTC.
    for (const char *day : {"2024-03-31", "2024-10-27"}) {
        // 96 quarters make 24 hours. Quarter 5 becomes 01:15: 5 / 4 is the hour, and 5 % 4 * 15
        // the minutes.
        for (int quarter = 0; quarter < 96; ++quarter) {
            const QString utc = QStringLiteral("FormatStrToDate('%1 %2:%3', 'YYYY-MM-DD HH:NN')")
                                    .arg(QString::fromLatin1(day))
                                    .arg(quarter / 4, 2, 10, QLatin1Char('0'))
                                    .arg(quarter % 4 * 15, 2, 10, QLatin1Char('0'));
            // 00:00 to 00:59 UTC on the October day is the summer-time pass of the repeated hour.
            const bool repeated = day[6] == '0' && quarter < 4;
            SCOPED_TRACE(utc.toStdString());
            // arg replaces both places of %1, so the script compares the converted time with the
            // very expression it started from.
            const QString back =
                Interpreter
                    .Evaluate(QStringLiteral("LocalDateTimeToUTC(UTCToLocalDateTime(%1)) = %1").arg(utc))
                    .toText();
            // In the repeated hour the way back cannot tell the two passes apart. On the October
            // day 00:15 UTC becomes 02:15 local time, which is taken as standard time and returns
            // as 01:15 UTC.
            EXPECT_EQ(back, repeated ? QStringLiteral("False") : QStringLiteral("True"));
        }
    }
}

TEST_F(ZelFuncDatesTest, DatesMoveByCalendarUnits)
{
    // A month step keeps the day if the target month has it and otherwise takes that month's last
    // day: 31.01.2003 plus 13 months is 29.02.2004. The other units are plain lengths of time, so
    // 3600 * 24 * 366 seconds are 366 days and lead from 2003-01-01 to 2004-01-02. The result is
    // written with the mask that read the input.
    ExpectResults({
        {"IncDateS('01.01.2003', 'DD.MM.YYYY', 'YEAR', 1)", "01.01.2004"},
        {"DecDateS('2003-01-01', 'YYYY-MM-DD', 'YEAR', 1)", "2002-01-01"},
        {"IncDateS('31.01.2003', 'DD.MM.YYYY', 'MONTH', 1)", "28.02.2003"},
        {"IncDateS('31.01.2003', 'DD.MM.YYYY', 'MONTH', 13)", "29.02.2004"},
        {"IncDateS('31.12.2003', 'DD.MM.YYYY', 'MONTH', -12)", "31.12.2002"},
        {"IncDateS('31.03.2003', 'DD.MM.YYYY', 'MONTH', -13)", "28.02.2002"},
        {"IncDateS('2003.01.01 23.30', 'YYYY.MM.DD HH.NN', 'MINUTE', 45)", "2003.01.02 00.15"},
        {"IncDateS('2003-01-01', 'YYYY-MM-DD', 'WEEK', 5)", "2003-02-05"},
        {"IncDateS('2003-01-01 10:00', 'YYYY-MM-DD HH:NN', 'DAY', -1)", "2002-12-31 10:00"},
        {"IncDateS('2003-01-01 10:00:00', 'YYYY-MM-DD HH:NN:SS', 'SECOND', 3600 * 24 * 366)",
         "2004-01-02 10:00:00"},
        {"IncDateS('2003-01-01 10:00', 'YYYY-MM-DD HH:NN', 'HOUR', 100000)", "2014-05-30 02:00"},
        // The argument is turned round by the script's arithmetic.
        {"DecDateS('2003-01-01', 'YYYY-MM-DD', 'DAY', '1')", "2002-12-31"},
        {"IncDateS('2003-01-15', 'YYYY-MM-DD', 'MONTH', 1) = DecDateS('2003-01-15', 'YYYY-MM-DD', "
         "'MONTH', -1)",
         "True"},
        // The mask is written back as a pattern: MMM is the month's short name.
        {"IncDateS('15-JAN-2003', 'DD-MMM-YYYY', 'MONTH', 1)", "15-Feb-2003"},
    });
    // A result past 31.12.9999 is an error, whether it is reached by days or by months.
    ExpectErrors({
        // Unit words are compared exactly, letter case included.
        {"IncDateS('01.01.2003', 'DD.MM.YYYY', 'year', 1)",
         "IncDateS: Unknown change type 'year' (YEAR, MONTH, WEEK, DAY, HOUR, MINUTE or SECOND)"},
        {"IncDateS('31.12.9999', 'DD.MM.YYYY', 'DAY', 1)", "IncDateS: Invalid argument to date encode"},
        {"IncDateS('31.12.9999', 'DD.MM.YYYY', 'MONTH', 1)", "IncDateS: Invalid argument to date encode"},
        {"IncDateS('01.01.2003', 'DD.MM.YYYY', 'DAY', 'x')",
         "IncDateS: Could not convert variant of type (String) into type (Int64)"},
    });
}

// Arithmetic on wall-clock times: a time of day that the local zone skips is a time like any other.
TEST_F(ZelFuncDatesTest, DateArithmeticIgnoresTheLocalZone)
{
    // Berlin skips 02:00 to 03:00 on 2024-03-31, so a detour through local time would show in
    // these results.
    UseZone("Europe/Berlin");
    EXPECT_EQ(Text("IncDateS('2024-03-31 01:30', 'YYYY-MM-DD HH:NN', 'HOUR', 1)"),
              QStringLiteral("2024-03-31 02:30"));
    EXPECT_EQ(Text("IncDateS('2024-02-29 02:30', 'YYYY-MM-DD HH:NN', 'MONTH', 1)"),
              QStringLiteral("2024-03-29 02:30"));
    // Three hours lie between the two clock readings, although only two pass in Berlin that night.
    EXPECT_EQ(
        Text("DateDiffS('2024-03-31 01:00', 'YYYY-MM-DD HH:NN', '2024-03-31 04:00', 'YYYY-MM-DD HH:NN', "
             "'HOUR')"),
        QStringLiteral("3"));
}

TEST_F(ZelFuncDatesTest, DistancesBetweenDates)
{
    // The distance has no sign, so the order of the two dates does not matter. MONTH_EXACT
    // compares calendar months and finds one between 31 January and 1 February, whereas MONTH
    // measures length and finds none in a single day. The span of 8000 years gives 252455616000
    // seconds, far more than 32 bits hold. In the last check neither date can be read, yet the
    // unit is what gets reported.
    ExpectResults({
        {"DateDiffS('2003-01-01', 'YYYY-MM-DD', '2000-01-01', 'YYYY-MM-DD', 'YEAR')", "3"},
        {"DateDiffS('2000-01-01', 'YYYY-MM-DD', '2003-01-01', 'YYYY-MM-DD', 'YEAR')", "3"},
        {"DateDiffS('2003-01-31', 'YYYY-MM-DD', '2003-02-01', 'YYYY-MM-DD', 'MONTH_EXACT')", "1"},
        {"DateDiffS('2003-01-31', 'YYYY-MM-DD', '2003-02-01', 'YYYY-MM-DD', 'MONTH')", "0"},
        // 366 days are a year of 365.25 days, 365 are not.
        {"DateDiffS('2000-01-01', 'YYYY-MM-DD', '2001-01-01', 'YYYY-MM-DD', 'YEAR')", "1"},
        {"DateDiffS('2001-01-01', 'YYYY-MM-DD', '2002-01-01', 'YYYY-MM-DD', 'YEAR')", "0"},
        {"DateDiffS('20030101', 'YYYYMMDD', '01.01.2003 00:01:30', 'DD.MM.YYYY HH:NN:SS', 'SECOND')", "90"},
        {"DateDiffS('2003-01-01', 'YYYY-MM-DD', '2003-01-15', 'YYYY-MM-DD', 'WEEK')", "2"},
        {"DateDiffS('1000-01-01', 'YYYY-MM-DD', '9000-01-01', 'YYYY-MM-DD', 'HOUR')", "70126560"},
        {"DateDiffS('1000-01-01', 'YYYY-MM-DD', '9000-01-01', 'YYYY-MM-DD', 'SECOND')", "252455616000"},
    });
    // A misspelt unit is an error rather than a call without a value.
    EXPECT_EQ(
        Error("DateDiffS('x', 'YYYY', 'y', 'YYYY', 'QUARTER')"),
        QStringLiteral(
            "DateDiffS: Unknown change type 'QUARTER' (YEAR, MONTH, MONTH_EXACT, WEEK, DAY, HOUR, MINUTE or "
            "SECOND)"));
}

TEST_F(ZelFuncDatesTest, TheSystemDateComesFromTheClock)
{
    TDateTime afternoon = 0, midnight = 0;
    ASSERT_TRUE(TryEncodeDateValue(2026, 3, 4, midnight));
    // A date value counts days, so the time 13:02:03 is added as seconds divided by the 86400 of a
    // day.
    afternoon = midnight + (13 * 3600 + 2 * 60 + 3) / 86400.0;
    // The lambda captures by reference, so the later assignment to the variable moves the clock
    // without installing a new one.
    SetScriptClock([&] { return afternoon; });
    EXPECT_EQ(Text("GetSystemDate('YYYY-MM-DD')"), QStringLiteral("2026-03-04"));
    EXPECT_EQ(Text("GetSystemDate('')"), QStringLiteral("3/4/2026 1:02:03 PM"));
    EXPECT_EQ(Text("FormatDateTime('yyyy-mm-dd hh:nn', Now)"), QStringLiteral("2026-03-04 13:02"));
    afternoon = midnight;
    // At exactly midnight the time is left out and only the date is written.
    EXPECT_EQ(Text("GetSystemDate('')"), QStringLiteral("3/4/2026"));
}

TEST_F(ZelFuncDatesTest, ReleaseMemoryTakesNoArgumentsAndSetsNoValue)
{
    EXPECT_EQ(Text("begin ReleaseMemory; Result := 'done' end"), QStringLiteral("done"));
    // As a whole expression the call yields an empty value; the block above needs its own Result
    // to return something.
    EXPECT_TRUE(Interpreter.Evaluate(QStringLiteral("ReleaseMemory")).isEmpty());
    EXPECT_EQ(Error("ReleaseMemory(1)"),
              QStringLiteral("Wrong number of arguments for 'ReleaseMemory': 0 expected, 1 given"));
}

} // namespace
