/*
 * Checks how numbers and texts are displayed under spreadsheet format codes. A table of value,
 * code and expected text covers the 1900 date system with English separators. Separate cases cover
 * the 1904 system, the ends of the date range, text sections, other separators and the codes
 * looked up by built-in number. Each check passes its TFormatSettings explicitly, so the results
 * do not depend on the machine's locale.
 */
#include "platform/workbook/ExcelNumberFormat.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// One row of the table below. Code and Shown are read as UTF-8, so a sign such as the euro is
// written as an escape in the literal.
struct TFormatCase
{
    double Value;
    const char *Code;
    const char *Shown;
};

} // namespace

TEST(ExcelNumberFormat, NumbersShowAsTheSpreadsheetShowsThem)
{
    const TFormatSettings english = TFormatSettings::fixedEnglish();
    // Some rows pin down rounding and scaling. The double nearest to 2.675 lies slightly below it,
    // yet 2.68 is expected, so rounding has to go by the decimal digits. A comma after the last
    // digit place divides by 1000: 1234567 becomes 1234.567 and shows as 1,235. Serial 60 must
    // give 1900-02-29, a day the calendar lacks but the 1900 system counts.
    const TFormatCase cases[] = {
        {1234.5, "General", "1234.5"},
        {0.1 + 0.2, "General", "0.3"},
        {1e20, "General", "1E+20"},
        {-0.000000000123, "General", "-1.23E-10"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {0, "#,##0.00", "0.00"},
        {2.675, "0.00", "2.68"},
        {0.256, "0.0%", "25.6%"},
        {1.5, ".00", "1.50"},
        {12345.678, "0.00E+00", "1.23E+04"},
        {0.000123, "0.00E+00", "1.23E-04"},
        {12345, "##0.0E+0", "12.3E+3"},
        {1.5, "# ?/?", "1 1/2"},
        {0.75, "# ?/4", " 3/4"},
        {-5, "0;(0)", "(5)"},
        {0, "0.00;(0.00);\"zero\"", "zero"},
        {1234567, "#,##0,", "1,235"},
        {1234567, "0.0,,", "1.2"},
        {123456789, "000-00-0000", "123-45-6789"},
        {-5, "\"$\"#,##0", "-$5"},
        {1234.5, "[$\u20ac-407] #,##0.00", "\u20ac 1,234.50"},
        {5, "[Red]0", "5"},
        {150, "[>100]\"big\";[<=100]0", "big"},
        {50, "[>100]\"big\";[<=100]0", "50"},
        {7, "0_);(0)", "7 "},
        {45000, "yyyy-mm-dd", "2023-03-15"},
        {45000, "m/d/yyyy", "3/15/2023"},
        {45000, "mm/dd/yy", "03/15/23"},
        {45000, "d-mmm-yy", "15-Mar-23"},
        {45000, "dddd, mmmm d, yyyy", "Wednesday, March 15, 2023"},
        {45000, "mmmmm", "M"},
        {45000.75, "h:mm AM/PM", "6:00 PM"},
        {45000.75, "yyyy-mm-dd hh:mm", "2023-03-15 18:00"},
        {1.5, "[h]:mm:ss", "36:00:00"},
        {0.5 + 1.5 / 86400, "mm:ss.0", "00:01.5"},
        {59, "yyyy-mm-dd", "1900-02-28"},
        {60, "yyyy-mm-dd", "1900-02-29"},
        {61, "yyyy-mm-dd", "1900-03-01"},
        {1, "d/m/yyyy", "1/1/1900"},
    };
    for (const TFormatCase &c : cases) {
        const TExcelNumberFormat format{QString::fromUtf8(c.Code)};
        EXPECT_EQ(format.FormatNumber(c.Value, false, english), QString::fromUtf8(c.Shown))
            << c.Code << " of " << c.Value;
    }
}

TEST(ExcelNumberFormat, DatesOfThe1904SystemAndTexts)
{
    const TFormatSettings english = TFormatSettings::fixedEnglish();
    const TExcelNumberFormat date{QStringLiteral("yyyy-mm-dd")};
    EXPECT_TRUE(date.IsDateTime());
    EXPECT_EQ(date.FormatNumber(0, true, english), QStringLiteral("1904-01-01"));
    // The two systems lie 1462 days apart, so 43538 here is the same day as 45000 in the 1900
    // system.
    EXPECT_EQ(date.FormatNumber(45000 - 1462, true, english), QStringLiteral("2023-03-15"));
    // The last day each system has, and the numbers past it, which are no dates.
    EXPECT_EQ(date.FormatNumber(2958465.5, false, english), QStringLiteral("9999-12-31"));
    // 2958465 - 1462 = 2957003, so both limits are the same day; the half day still belongs to it.
    EXPECT_EQ(date.FormatNumber(2957003.5, true, english), QStringLiteral("9999-12-31"));
    EXPECT_EQ(date.FormatNumber(2958466, false, english), QStringLiteral("2958466"));
    EXPECT_EQ(date.FormatNumber(2957004, true, english), QStringLiteral("2957004"));
    EXPECT_EQ(TExcelNumberFormat(QStringLiteral("mmmm [h]:mm")).FormatNumber(1e300, false, english),
              QStringLiteral("1E+300"));

    EXPECT_EQ(TExcelNumberFormat(QStringLiteral("@")).FormatText(QStringLiteral("abc")),
              QStringLiteral("abc"));
    // The fourth section is the one for texts, and its @ stands for the text itself.
    EXPECT_EQ(TExcelNumberFormat(QStringLiteral("0;0;0;\"<\"@\">\"")).FormatText(QStringLiteral("abc")),
              QStringLiteral("<abc>"));
    EXPECT_EQ(TExcelNumberFormat(QStringLiteral("0.00")).FormatText(QStringLiteral("abc")),
              QStringLiteral("abc"));
    // A number in a text format shows as a general number.
    EXPECT_EQ(TExcelNumberFormat(QStringLiteral("@")).FormatNumber(2.5, false, english),
              QStringLiteral("2.5"));

    // A copy of the English settings, so that the two separators are all that differs.
    TFormatSettings german = english;
    german.DecimalSeparator = QLatin1Char(',');
    german.ThousandSeparator = QLatin1Char('.');
    EXPECT_EQ(TExcelNumberFormat(QStringLiteral("#,##0.00")).FormatNumber(1234.5, false, german),
              QStringLiteral("1.234,50"));
    EXPECT_EQ(TExcelNumberFormat().FormatNumber(0.5, false, german), QStringLiteral("0,5"));
}

TEST(ExcelNumberFormat, BuiltInFormats)
{
    EXPECT_EQ(TExcelNumberFormat::BuiltInCode(14), QStringLiteral("m/d/yyyy"));
    EXPECT_EQ(TExcelNumberFormat::BuiltInCode(0), QStringLiteral("General"));
    // A number without a built-in code gives an empty string, not General.
    EXPECT_TRUE(TExcelNumberFormat::BuiltInCode(100).isEmpty());
    EXPECT_TRUE(TExcelNumberFormat(TExcelNumberFormat::BuiltInCode(0)).IsGeneral());
}
