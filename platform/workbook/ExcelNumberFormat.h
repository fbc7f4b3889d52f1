#pragma once

// The number formats of workbooks: a format code ("#,##0.00", "d-mmm-yy", "0%;[Red]-0%", "@") parsed
// once and then applied to the values of many cells, so that a cell's text comes out as the
// spreadsheet shows it. Separators and month and day names are those of the regional settings.

#include "foundation/ZelSettings.h"

#include <QString>

#include <vector>

namespace ferrolin {

class TExcelNumberFormat
{
public:
    // The "General" format.
    TExcelNumberFormat();
    explicit TExcelNumberFormat(const QString &Code);

    // The code of a built-in format number (0 "General", 14 the short date ...); empty for a number
    // that has no built-in code.
    static QString BuiltInCode(int Id);

    const QString &Code() const { return FCode; }
    // No format of its own: numbers show as general numbers, texts as they are.
    bool IsGeneral() const { return FGeneral; }
    // The format shows numbers as dates or times.
    bool IsDateTime() const;

    // Value as the format shows it; Date1904 chooses the workbook's date system for date formats.
    QString FormatNumber(double Value, bool Date1904, const TFormatSettings &Settings) const;
    // A text cell's value as the format shows it (its text section, else the text unchanged).
    QString FormatText(const QString &Text) const;

    struct TToken
    {
        enum TKind
        {
            Literal,
            Digit,
            DecimalPoint,
            Thousands,
            Percent,
            Exponent,
            FractionSlash,
            TextValue,
            General,
            Year,
            Month,
            Minute,
            Day,
            Hour,
            Second,
            SubSecond,
            AmPm,
            ElapsedHours,
            ElapsedMinutes,
            ElapsedSeconds
        };
        TKind Kind;
        // Literal: the text; AmPm: the code as written ("AM/PM", "a/p").
        QString Text;
        // Digit: '0', '#', '?' or a fixed denominator digit; Exponent: '+' or '-'.
        QChar Symbol;
        // Letters of a date or time code ("mmm" is 3), digits of a fraction of a second.
        int Count = 0;
    };

    struct TSection
    {
        std::vector<TToken> Tokens;
        bool DateTime = false;
        bool HasText = false;
        bool HasCondition = false;
        QString ConditionOp;
        double ConditionValue = 0;
        // Commas after the last integer digit: the value is divided by 1000 for each.
        int Scale = 0;
        bool Grouping = false;
    };

private:
    const TSection *SectionFor(double Value, bool &Absolute) const;

    QString FCode;
    bool FGeneral = true;
    std::vector<TSection> FSections;
};

// A number as the "General" format shows it: up to 15 significant digits, scientific notation for
// very large and very small numbers.
QString ExcelGeneralText(double Value, QChar DecimalSeparator);

} // namespace ferrolin
