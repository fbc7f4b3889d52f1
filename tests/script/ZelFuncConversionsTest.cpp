// Conversions between texts and numbers, one field of a delimited text, GUIDs and the command line.

#include "ZelFunctionCases.h"

#include "script/ZelFuncConversions.h"

#include <QFileInfo>
#include <QRegularExpression>

using namespace ferrolin;
using ferrolin::test::ZelFunctionTest;

namespace {

// Evaluates the conversion functions and compares the text of each value, or the reason of the
// error, with a literal. Between them the rows fix three things a change can easily shift: where a
// number turns to exponent form, which integers are in range, and how a field is picked from
// delimited text.
TEST_F(ZelFunctionTest, ConversionFunctions)
{
    // Exponents begin below 0.0001 and at 1e15: 0.00001 becomes 1E-5, while the fifteen digits of
    // 123456789012345 stay plain. Fields count from 1, and a number outside the text gives an
    // empty result, not an error. With the double quote as quote character, the semicolon inside
    // "a;b" does not split.
    ExpectResults({
        {"Sign(-2.5)", "-1"},
        {"Sign(0)", "0"},
        {"Sign(-0.0)", "0"},
        {"Sign('3')", "1"},
        {"StringToNumber('12.5')", "12.5"},
        {"StringToNumber(' -1e3 ')", "-1000"},
        {"StringToNumber(7) + 1", "8"},
        {"NumberToString(0.0001)", "0.0001"},
        {"NumberToString(0.00001)", "1E-5"},
        {"NumberToString(123456789012345)", "123456789012345"},
        {"NumberToString(1e15)", "1E15"},
        {"IntegerToString(12)", "12"},
        {"IntegerToString(12.5)", "12.5"},
        {"IntegerToString(1e16)", "1E16"},
        {"StringToInteger('$1F')", "31"},
        {"StringToInteger('0x1f')", "31"},
        {"StringToInteger('-42')", "-42"},
        {"StringToInteger('-2147483648')", "-2147483648"},
        {"StrGetLine('a;b;c', 2, ';', '')", "b"},
        {"StrGetLine('a;b;c', 5, ';', '')", ""},
        {"StrGetLine('a;b;c', 0, ';', '')", ""},
        {"StrGetLine('a;b;c', -1, ';', '')", ""},
        {"StrGetLine('\"a;b\";c', 1, ';', '\"')", "a;b"},
        {"StrGetLine('\"a;b\";c', 1, ';', ' ')", "\"a"},
        {"StrGetLine('é;😀', 2, ';', '')", "😀"},
        {"StrGetLine('', 1, ';', '')", ""},
        // A field number far past the text costs nothing.
        {"StrGetLine('x', 2147483647000, ';', '')", ""},
        {"CommandLineParameter(100000)", ""},
        {"CommandLineParameter(-1)", ""},
    });
    // StringToInteger stops at 32 bits: -2147483648 is accepted above, 2147483648 is refused here.
    // '12.0' is refused although its value is whole.
    ExpectErrors({
        {"Sign('x')", "Sign: Could not convert variant of type (String) into type (Double)"},
        {"Sign(Null)", "Sign: Could not convert variant of type (Null) into type (Double)"},
        {"StringToNumber('1,5')", "StringToNumber: '1,5' is not a valid floating point value"},
        {"StringToNumber('')", "StringToNumber: '' is not a valid floating point value"},
        {"NumberToString('abc')",
         "NumberToString: Could not convert variant of type (String) into type (Double)"},
        {"StringToInteger('12.0')", "StringToInteger: '12.0' is not a valid integer value"},
        {"StringToInteger('2147483648')", "StringToInteger: '2147483648' is not a valid integer value"},
        {"StringToInteger('0x')", "StringToInteger: '0x' is not a valid integer value"},
        {"StrGetLine('a;b', 'one', ';', '')",
         "StrGetLine: Could not convert variant of type (String) into type (Int64)"},
        {"GUID(1)", "Wrong number of arguments for 'GUID': 0 expected, 1 given"},
    });
}

TEST_F(ZelFunctionTest, GuidAndCommandLine)
{
    const QString first = Text("GUID");
    // Braces and upper-case hexadecimal digits belong to the format, so a lower-case GUID fails.
    const QRegularExpression form("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    // Each call must give a new value; the lower-case spelling also shows that function names
    // match in any case.
    EXPECT_NE(Text("guid()"), first);
    // On Linux this link leads to the running program, so parameter 0 is its resolved path.
    EXPECT_EQ(Text("CommandLineParameter(0)"),
              QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    const QStringList commandLine = ZelCommandLine();
    // Stops the test here on an empty list, because the next line reads element 0.
    ASSERT_GE(commandLine.size(), 1);
    EXPECT_EQ(Text("CommandLineParameter(0)"), commandLine[0]);
}

} // namespace
