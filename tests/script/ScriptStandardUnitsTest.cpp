/*
 * Checks the standard script functions by evaluating one-line scripts and comparing the text of
 * the result, or the reason of the error. The functions are registered in an adapter that belongs
 * to the fixture, and its interpreter finds them there. Two helpers run whole tables of cases, and
 * a failed case is noted without stopping the table when its error is one they catch. Number and
 * date texts follow the process-wide regional settings, so these are reset before every test, and
 * the tests about separators and locales then change them on purpose.
 */
#include "script/ScriptStandardUnits.h"
#include "foundation/ZelSettings.h"
#include "script/ScriptInterpreter.h"
#include "tests/support/TestEnv.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// The standard units alone, so a library function of the same name cannot stand in for them.
class ScriptStandardUnitsTest : public ::testing::Test
{
protected:
    // Runs after both members are constructed, so the interpreter must see functions that are
    // added to its adapter later.
    ScriptStandardUnitsTest() { RegisterStandardUnits(Adapter); }

    // Also undoes what an earlier test left behind: the separator and locale tests change the
    // settings and do not put them back.
    void SetUp() override { SetRegionalSettings(TFormatSettings::fixedEnglish()); }

    QString Text(const QString &Source) const { return Interpreter.Evaluate(Source).toText(); }

    // Errors are caught inside the loop, so a script that fails is noted under its own source and
    // the rest of the table still runs.
    void ExpectAll(std::initializer_list<std::pair<const char *, const char *>> Cases) const
    {
        for (const auto &[source, expected] : Cases) {
            SCOPED_TRACE(source);
            try {
                EXPECT_EQ(Text(QString::fromUtf8(source)), QString::fromUtf8(expected));
            } catch (const EZelError &e) {
                ADD_FAILURE() << e.what();
            }
        }
    }

    // Compares the reason without the position. An exception that is not an EScriptError is not
    // caught here and ends the test.
    void ExpectErrors(std::initializer_list<std::pair<const char *, const char *>> Cases) const
    {
        for (const auto &[source, reason] : Cases) {
            SCOPED_TRACE(source);
            try {
                // The value is of no interest; coming back at all is the failure, noted on the
                // next line.
                Text(QString::fromUtf8(source));
                ADD_FAILURE() << "no error";
            } catch (const EScriptError &e) {
                EXPECT_EQ(e.Reason(), QString::fromUtf8(reason));
            }
        }
    }

    // Declared ahead of Interpreter, which is constructed from it.
    TScriptAdapter Adapter;
    TScriptInterpreter Interpreter{Adapter};
};

TEST_F(ScriptStandardUnitsTest, StringRoutines)
{
    // Positions in a text count from 1. Copy with start 0 acts as if it were 1, a start past the
    // end or a negative count gives an empty text, and a count that is too large stops at the end.
    // Delete from 0 changes nothing, while Insert past the end appends. UpperCase and LowerCase
    // leave letters such as ß and Ä alone; the Ansi versions change them, and ß even grows to SS.
    ExpectAll({
        {"Copy('abcdef', 2, 3)", "bcd"},
        {"Copy('abc', 0, 2)", "ab"},
        {"Copy('abc', 3, 10)", "c"},
        {"Copy('abc', 4, 1)", ""},
        {"Copy('abc', 1, -1)", ""},
        {"Pos('cd', 'abcdcd')", "3"},
        {"Pos('x', 'abc')", "0"},
        {"Pos('', 'abc')", "0"},
        {"AnsiPos('é', 'café')", "4"},
        {"Length('')", "0"},
        {"Length('äbc')", "3"},
        {"Trim(#9'  a b '#13#10)", "a b"},
        {"TrimLeft('  a ') + '|'", "a |"},
        {"TrimRight('  a ') + '|'", "  a|"},
        {"UpperCase('straße')", "STRAßE"},
        {"LowerCase('ÄBC')", "Äbc"},
        // Texts of eight characters and more, with and without a letter to change.
        {"UpperCase('1234567890 ÄÖÜ')", "1234567890 ÄÖÜ"},
        {"LowerCase('ABCDEFGHIJ ÄBC')", "abcdefghij Äbc"},
        {"UpperCase('customer 123 lyon')", "CUSTOMER 123 LYON"},
        {"AnsiUpperCase('straße')", "STRASSE"},
        {"AnsiLowerCase('ÄBC')", "äbc"},
        {"AnsiCompareStr('a', 'b')", "-1"},
        {"AnsiCompareText('ABC', 'abc')", "0"},
        {"AnsiStrLIComp('ABCx', 'abcy', 3)", "0"},
        {"AnsiStrLIComp('ABCx', 'abcy', 4)", "-1"},
        {"AnsiLastChar('abc')", "c"},
        {"AnsiLastChar('')", ""},
        {"QuotedStr('it''s')", "'it''s'"},
        {"AnsiQuotedStr('say \"hi\"', '\"')", "\"say \"\"hi\"\"\""},
        {"AnsiExtractQuotedStr('\"a\"\"b\" rest', '\"')", "a\"b"},
        {"AnsiExtractQuotedStr('plain', '\"')", ""},
        {"Chr(65) + Chr(228)", "Aä"},
        {"var s: string; begin s := 'abc'; SetLength(s, 2); Result := s end", "ab"},
        {"var s: string; begin s := 'abc'; Result := Delete(s, 0, 1) + '|' + s end", "abc|abc"},
        {"var s: string; begin s := 'abc'; Insert('X', s, 99); Result := s end", "abcX"},
        // Delete and Insert write the new text back into their variable
        {"var s: string; begin s := 'abcdef'; Delete(s, 2, 3); Result := s end", "aef"},
        {"var s: string; begin s := 'ad'; Insert('bc', s, 2); Result := s end", "abcd"},
    });
    // 70000 does not fit in one 16-bit character, and it is refused, not cut down. Delete needs a
    // variable because it stores the shortened text back into its first argument.
    ExpectErrors({
        {"Chr(70000)", "Character code out of range: 70000"},
        {"Delete('abc', 1, 1)", "Argument 1 of 'Delete' must be a variable"},
    });
}

TEST_F(ScriptStandardUnitsTest, ConversionRoutines)
{
    // Fractions are rounded with halves going to the even neighbour, so 2.5 gives 2 and 3.5 gives
    // 4. The width given to IntToHex is a minimum: -1 takes eight digits although 2 are asked for.
    // The lowest 64-bit integer is reached by a subtraction, since its digits without the sign
    // exceed the largest one. DateTimeToStr leaves the time out at midnight.
    ExpectAll({
        {"IntToStr(42) + 'x'", "42x"},
        {"IntToStr(2.5)", "2"},
        {"IntToStr(3.5)", "4"},
        {"IntToHex(255, 4)", "00FF"},
        {"IntToHex(-1, 2)", "FFFFFFFF"},
        {"StrToInt(' 12 ') + 1", "13"},
        {"StrToInt('$1F')", "31"},
        {"StrToIntDef('x', -1)", "-1"},
        {"StrToIntDef('7', -1)", "7"},
        {"FloatToStr(1.5)", "1.5"},
        {"FloatToStr(1e20)", "1E20"},
        {"FloatToStr(10)", "10"},
        {"FloatToStr(0.05)", "0.05"},
        {"FloatToStr(-4418.15)", "-4418.15"},
        {"FloatToStr(0)", "0"},
        {"IntToStr(-9223372036854775807 - 1)", "-9223372036854775808"},
        {"StrToFloat('2.25') * 2", "4.5"},
        {"DateToStr(EncodeDate(2024, 1, 31))", "1/31/2024"},
        {"TimeToStr(EncodeTime(13, 5, 9, 0))", "1:05:09 PM"},
        {"DateTimeToStr(EncodeDate(2024, 1, 31) + EncodeTime(6, 0, 0, 0))", "1/31/2024 6:00:00 AM"},
        {"DateTimeToStr(EncodeDate(2024, 1, 31))", "1/31/2024"},
        {"FormatDateTime('yyyy-mm-dd', StrToDate('12/25/2023'))", "2023-12-25"},
        {"FormatDateTime('hh:nn:ss.zzz', StrToTime('1:02:03 PM'))", "13:02:03.000"},
        {"FormatDateTime('hh:nn', StrToTime('23:59'))", "23:59"},
        {"FormatDateTime('yyyy-mm-dd hh:nn', StrToDateTime('2/29/2024 10:30'))", "2024-02-29 10:30"},
        {"FormatDateTime('yyyy', StrToDate('1/2/49'))", "2049"},
    });
    // The faulty text is quoted in the reason as it was given. 2/30/2024 has the right form but
    // names a day that does not exist, and that is refused too, not carried over into March.
    ExpectErrors({
        {"StrToInt('12a')", "'12a' is not a valid integer value"},
        {"StrToFloat('1,5')", "'1,5' is not a valid floating point value"},
        {"StrToDate('2/30/2024')", "'2/30/2024' is not a valid date"},
        {"StrToTime('25:00')", "'25:00' is not a valid time"},
        {"StrToDateTime('tomorrow')", "'tomorrow' is not a valid date and time"},
    });
}

TEST_F(ScriptStandardUnitsTest, NumbersFollowTheRegionalDecimalSeparator)
{
    TFormatSettings german = TFormatSettings::fixedEnglish();
    // Just the decimal separator changes, so a difference in the results comes from it alone and
    // not from other German settings.
    german.DecimalSeparator = QLatin1Char(',');
    SetRegionalSettings(german);
    // The separator applies to texts, not to numbers in the source: 1.5 is still written with a
    // point in the script and comes out as 1,5. The sum '1,5' + 1 shows that a conversion made by
    // an operator follows the setting as well.
    ExpectAll({{"FloatToStr(1.5)", "1,5"}, {"StrToFloat('2,5') + 1", "3,5"}, {"'1,5' + 1", "2,5"}});
    // The point is now refused; it is not accepted as a second way to write the separator.
    ExpectErrors({{"StrToFloat('2.5')", "'2.5' is not a valid floating point value"}});
}

TEST_F(ScriptStandardUnitsTest, DateRoutines)
{
    // Dates are counts of days from 30 December 1899, with the time as a fraction. IncMonth cuts
    // the day to the length of the new month: 31 January plus one month is 29 February 2024. In a
    // pattern, mm after an hour means minutes, so h:mm gives 3:07. Before day 0 the fraction still
    // counts forward from midnight: 29 December is -1, so -1.25 is 06:00 on that day.
    ExpectAll({
        {"DayOfWeek(EncodeDate(2024, 6, 2))", "1"},
        {"DayOfWeek(EncodeDate(2024, 6, 8))", "7"},
        {"IsLeapYear(2000)", "True"},
        {"IsLeapYear(1900)", "False"},
        {"IsLeapYear(2024)", "True"},
        {"DateToStr(IncMonth(EncodeDate(2024, 1, 31), 1))", "2/29/2024"},
        {"DateToStr(IncMonth(EncodeDate(2024, 3, 31), -13))", "2/28/2023"},
        {"FormatDateTime('hh:nn', IncMonth(EncodeDate(2024, 1, 1) + EncodeTime(8, 15, 0, 0), 2))", "08:15"},
        {"Trunc(EncodeDate(1970, 1, 1))", "25569"},
        {"EncodeDate(1899, 12, 30) = 0", "True"},
        {"Date <= Now", "True"},
        {"(Time >= 0) and (Time < 1)", "True"},
        {"Trunc(Date) = Trunc(Now)", "True"},
        // the formatting patterns
        {"FormatDateTime('dddd d mmmm yy', EncodeDate(2024, 3, 5))", "Tuesday 5 March 24"},
        {"FormatDateTime('ddd mmm', EncodeDate(2024, 3, 5))", "Tue Mar"},
        {"FormatDateTime('h:mm am/pm', EncodeTime(15, 7, 0, 0))", "3:07 pm"},
        {"FormatDateTime('hh A/P', EncodeTime(0, 0, 0, 0))", "12 A"},
        {"FormatDateTime('h ampm', EncodeTime(1, 0, 0, 0))", "1 AM"},
        {"FormatDateTime('\"Day\" d', EncodeDate(2024, 3, 5))", "Day 5"},
        {"FormatDateTime('''at'' hh:nn:ss', EncodeTime(9, 8, 7, 0))", "at 09:08:07"},
        {"FormatDateTime('yyyy/mm/dd', EncodeDate(2024, 3, 5))", "2024/03/05"},
        {"FormatDateTime('z zzz', EncodeTime(0, 0, 0, 7))", "7 007"},
        {"FormatDateTime('ddddd t', EncodeDate(2024, 3, 5) + EncodeTime(14, 30, 0, 0))", "3/5/2024 2:30 PM"},
        {"FormatDateTime('', EncodeDate(2024, 3, 5))", "3/5/2024"},
        {"FormatDateTime('c', EncodeDate(2024, 3, 5) + EncodeTime(14, 30, 0, 0))", "3/5/2024 2:30:00 PM"},
        {"FormatDateTime('aaaa', EncodeDate(2024, 3, 5))", "Tuesday"},
        {"FormatDateTime('yyyy-mm-dd hh:nn', EncodeDate(1899, 12, 29) - 0.25)", "1899-12-29 06:00"},
    });
    // 2023 has no 29 February, and hour 24 is refused, not taken as midnight of the next day.
    ExpectErrors({
        {"EncodeDate(2023, 2, 29)", "Invalid argument to date encode"},
        {"EncodeTime(24, 0, 0, 0)", "Invalid argument to time encode"},
    });
}

// The date routines read what their writing counterparts write, in the C locale (the default of a
// Debian machine), in one with day-first dates and two-digit years, and in the machine's own.
TEST_F(ScriptStandardUnitsTest, DatesReadBackWhatTheyWriteInEveryLocale)
{
    // The system locale makes this test depend on the machine it runs on; the other two give the
    // same coverage everywhere.
    const QLocale locales[] = {QLocale::c(), QLocale(QLocale::German, QLocale::Germany), QLocale::system()};
    // The values have no milliseconds, because a text that stops at seconds could not bring them
    // back. The years 2031 and 1999 lie on either side of 2000, so a year written as 31 or 99 has
    // to return to the right century.
    const char *const values[] = {"EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 9, 0)",
                                  "EncodeDate(2031, 12, 1)",
                                  "EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 59, 0)"};
    for (const QLocale &locale : locales) {
        SCOPED_TRACE(locale.name().toStdString());
        // The whole format is replaced for each locale, before any text is made, so writing and
        // reading use the same patterns.
        SetRegionalSettings(TFormatSettings::fromLocale(locale));
        for (const char *value : values) {
            const QString d = QString::fromLatin1(value);
            // Puts the written date into the trace, so that a failure shows the text that could
            // not be read back.
            SCOPED_TRACE(Text(QStringLiteral("DateTimeToStr(%1)").arg(d)).toStdString());
            try {
                // arg fills in both places marked %1. The written date has lost its time of day,
                // so it is compared with the whole days of the value.
                EXPECT_EQ(Text(QStringLiteral("StrToDate(DateToStr(%1)) = Trunc(%1)").arg(d)),
                          QStringLiteral("True"));
                // Here the time has to return too, and the comparison is exact: 1:05:09 PM must
                // give the same fraction of a day as EncodeTime did.
                EXPECT_EQ(Text(QStringLiteral("StrToDateTime(DateTimeToStr(%1)) = %1").arg(d)),
                          QStringLiteral("True"));
            } catch (const std::exception &e) {
                ADD_FAILURE() << e.what();
            }
        }
    }
}

TEST_F(ScriptStandardUnitsTest, MathRoutines)
{
    // Round sends halves to the even neighbour, also below zero: -2.5 gives -2 and -3.5 gives -4.
    // The case 0.49999999999999994 catches rounding done by adding a half, since that sum becomes
    // 1 in a double. Trunc cuts towards zero while Floor goes down. An outer Round takes up the
    // last-digit error of functions such as ArcTan. The upper end of RandomRange is left out
    // unless both ends are equal, and a deviation of 0 makes RandG return its mean.
    ExpectAll({
        {"Abs(-3)", "3"},
        {"Abs(-2.5)", "2.5"},
        {"Round(2.5)", "2"},
        {"Round(3.5)", "4"},
        {"Round(-2.5)", "-2"},
        {"Round(-3.5)", "-4"},
        {"Round(-2.6)", "-3"},
        {"Round(0.49999999999999994)", "0"},
        {"Round(1e17)", "100000000000000000"},
        {"Trunc(-2.7)", "-2"},
        {"Floor(-2.1)", "-3"},
        {"Ceil(2.1)", "3"},
        {"Max(3, 7)", "7"},
        {"Min(3, 2.5)", "2.5"},
        {"Sqr(12)", "144"},
        {"Sqr(1.5)", "2.25"},
        {"Sqrt(16)", "4"},
        {"Exp(0)", "1"},
        {"Ln(Exp(2))", "2"},
        {"Round(Sin(PI / 2))", "1"},
        {"Round(Cos(0))", "1"},
        {"Round(RadToDeg(ArcTan(1)))", "45"},
        {"Round(DegToRad(180) * 1000)", "3142"},
        {"DegToGrad(90)", "100"},
        {"GradToDeg(100)", "90"},
        {"CycleToDeg(0.5)", "180"},
        {"DegToCycle(90)", "0.25"},
        {"Round(RadToGrad(PI))", "200"},
        {"Hypot(3, 4)", "5"},
        {"IntPower(2, 10)", "1024"},
        {"IntPower(2, -2)", "0.25"},
        {"Ldexp(1, 4)", "16"},
        {"LogN(2, 8)", "3"},
        {"Log10(1000)", "3"},
        {"Log2(8)", "3"},
        {"Power(9, 0.5)", "3"},
        {"Round(Sec(0))", "1"},
        {"Round(Cosh(0))", "1"},
        {"Tanh(0)", "0"},
        {"Round(ArcCot(1) * 4 / PI)", "1"},
        {"Round(Cot(PI / 4))", "1"},
        {"(RandomRange(3, 5) >= 3) and (RandomRange(3, 5) < 5)", "True"},
        {"RandomRange(4, 4)", "4"},
        {"Abs(RandG(10, 0) - 10) < 1E-9", "True"},
    });
    // The two kinds of failure are kept apart: an argument outside the function's domain is an
    // invalid operation, while Ln(0), which runs towards minus infinity, is an overflow.
    ExpectErrors({
        {"Sqrt(-1)", "Invalid floating point operation"},
        {"Ln(0)", "Floating point overflow"},
        {"ArcSin(2)", "Invalid floating point operation"},
    });
}

TEST_F(ScriptStandardUnitsTest, FileRoutines)
{
    // The steps below share this folder and build on each other, so their order matters.
    const QString dir = ferrolin::test::makeTempDir();
    QFile f(dir + QStringLiteral("/a.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("hello");
    // Closed before the scripts run, so the content is written out and the file is not held open
    // while it is renamed and deleted.
    f.close();
    // Puts the folder into a script in place of each %1. It lands inside a quoted script text, so
    // the path must hold no single quote.
    const auto inDir = [&](const char *Source) { return QString::fromUtf8(Source).arg(dir); };
    EXPECT_EQ(Text(inDir("FileExists('%1/a.txt')")), QStringLiteral("True"));
    EXPECT_EQ(Text(inDir("FileExists('%1/none.txt')")), QStringLiteral("False"));
    // A folder is not a file, though the path exists.
    EXPECT_EQ(Text(inDir("FileExists('%1')")), QStringLiteral("False"));
    EXPECT_EQ(Text(inDir("FileAge('%1/a.txt') > EncodeDate(2020, 1, 1)")), QStringLiteral("True"));
    // A missing file gives -1 and no error.
    EXPECT_EQ(Text(inDir("FileAge('%1/none.txt')")), QStringLiteral("-1"));
    // Moves the file to the name that the next two lines use. The first delete succeeds and the
    // second finds nothing, which gives False and not an error.
    EXPECT_EQ(Text(inDir("RenameFile('%1/a.txt', '%1/b.txt')")), QStringLiteral("True"));
    EXPECT_EQ(Text(inDir("DeleteFile('%1/b.txt')")), QStringLiteral("True"));
    EXPECT_EQ(Text(inDir("DeleteFile('%1/b.txt')")), QStringLiteral("False"));
    EXPECT_EQ(Text(inDir("CreateDir('%1/sub')")), QStringLiteral("True"));
    // False because the line before made the folder; it stays for the relative names further down.
    EXPECT_EQ(Text(inDir("CreateDir('%1/sub')")), QStringLiteral("False"));
    // Relative names follow the script's own working folder.
    EXPECT_EQ(Text(inDir("begin SetCurrentDir('%1'); Result := ExpandFileName('sub') end")),
              dir + QStringLiteral("/sub"));
    // A folder that does not exist is not taken over and raises no error, so the run keeps the
    // process's folder it started with.
    EXPECT_EQ(Text(inDir("begin SetCurrentDir('%1/none'); Result := GetCurrentDir end")),
              QDir::currentPath());
    // Takes sub away again, so it has to come after the steps that rely on it. The name is looked
    // up in the folder the script chose, not in the process's own.
    EXPECT_EQ(Text(inDir("begin SetCurrentDir('%1'); Result := RemoveDir('sub') end")),
              QStringLiteral("True"));
    EXPECT_EQ(Text(QStringLiteral("DiskFree(0) > 0")), QStringLiteral("True"));
    EXPECT_EQ(Text(QStringLiteral("DiskSize(0) >= DiskFree(0)")), QStringLiteral("True"));
    // A drive number without figures to report gives -1, where 0 above gives real sizes.
    EXPECT_EQ(Text(QStringLiteral("DiskSize(3)")), QStringLiteral("-1"));

    ExpectAll({
        {"ChangeFileExt('/d/a.txt', '.csv')", "/d/a.csv"},
        {"ChangeFileExt('/d.x/a', '.csv')", "/d.x/a.csv"},
        {"ExtractFilePath('/data/in.txt')", "/data/"},
        {"ExtractFileDir('/data/in.txt')", "/data"},
        {"ExtractFileName('/data/in.txt')", "in.txt"},
        {"ExtractFileExt('/data/in.tar.gz')", ".gz"},
        {"ExtractFileExt('/data.d/in')", ""},
        {"ExtractFileName('C:\\data\\in.txt')", "in.txt"},
        {"ExtractFilePath('C:\\data\\in.txt')", "C:\\data\\"},
        {"ExtractFileDir('C:\\in.txt')", "C:\\"},
        {"ExtractFileDrive('C:\\data\\in.txt')", "C:"},
        {"ExtractFileDrive('\\\\server\\share\\in.txt')", "\\\\server\\share"},
        {"ExtractFileDrive('/data/in.txt')", ""},
        {"ExtractRelativePath('/a/b/base.txt', '/a/c/f.txt')", "../c/f.txt"},
        {"ExpandUNCFileName('/a/./b/../c')", "/a/c"},
    });
}

} // namespace
