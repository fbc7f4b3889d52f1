/*
 * Checks what the writer does with one field value before a row is built from it. The tests fill a
 * field definition, hand the list to SetFieldsList, put the text into StrValue and call
 * AssignFieldValue, or call ValidateFloat directly. Three outcomes are told apart: true with
 * StrValue normalised, false with a report through onWriteToLog, and an EZelError for text that is
 * not a number at all. Number parsing follows settings shared through SetRegionalSettings, so the
 * tests that depend on them set them first, and the one that changes them puts them back.
 */
#include "writers/ImporterDMUn.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// One row of the table below: the column, the incoming value and the expected outcome. A rejected
// value is expected to keep its text, so for rejections Normalised repeats Value.
struct ValidatorCase
{
    TZelFieldType Class;
    const char *DataType;
    int Length;
    int Scale;
    bool Mandatory;
    const char *Value;
    // Separate from an empty Value. A mandatory VARCHAR with "" is rejected when this is true and
    // accepted when it is false, because an empty text is still a value.
    bool IsNull;
    bool Accepted;
    const char *Normalised; // StrValue afterwards
    const char *Report;     // the rejection report after "Record/Line:12 Record Rejected: Field: ", or ""
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ValidatorCase. Without it a failing case would be printed as raw bytes of the struct.
void PrintTo(const ValidatorCase &C, std::ostream *Out)
{
    *Out << C.DataType << " '" << C.Value << "'" << (C.IsNull ? " null" : "")
         << (C.Mandatory ? " mandatory" : "");
}

// Validates one value through the writer as the engine does: field list set, then AssignFieldValue.
class Validators : public testing::TestWithParam<ValidatorCase>
{
protected:
    // The expected texts use "." as the decimal separator, so the result must not depend on the
    // settings of the machine or on an earlier test.
    void SetUp() override { SetRegionalSettings(TFormatSettings::fixedEnglish()); }
};

TEST_P(Validators, CheckAndNormaliseTheValue)
{
    const ValidatorCase &C = GetParam();
    TImporterDM W;
    TWriterConnection Conn;
    // The connection type influences which check a column gets: with dtSalesForce an integer
    // column is checked by text length, which would defeat the range cases here.
    Conn.ConnectionType = dtODBC;
    W.SetConnection(Conn);
    std::vector<TLogMessage> Log;
    W.onWriteToLog = [&](const TLogMessage &M) { Log.push_back(M); };
    TZELFieldDefs Fields(1);
    // A reference, not a copy: StrValue and ValueIsNull are set after SetFieldsList and have to
    // land in the same element that was handed to the writer.
    TZELFieldDef &F = Fields[0];
    F.FieldName = "Qty";
    F.FieldNo = 3;
    F.DataType = C.DataType;
    F.ValFieldType = C.Class;
    F.Length = C.Length;
    F.Scale = C.Scale;
    F.Mandatory = C.Mandatory;
    F.MappingType = fmtMappedTo;
    W.SetFieldsList(Fields, "T");
    // This number appears in the report prefix "Record/Line:12".
    W.SourceRecordNo = 12;
    F.StrValue = C.Value;
    F.ValueIsNull = C.IsNull;
    EXPECT_EQ(W.AssignFieldValue(F), C.Accepted);
    EXPECT_EQ(F.StrValue.toStdString(), C.Normalised);
    if (*C.Report) {
        // ASSERT rather than EXPECT, because the lines below index Log[0]. It also proves that one
        // rejection gives exactly one report.
        ASSERT_EQ(Log.size(), 1u);
        EXPECT_EQ(Log[0].Status.toStdString(), "Error");
        EXPECT_EQ(Log[0].MessageText.toStdString(),
                  std::string("Record/Line:12 Record Rejected: Field: ") + C.Report);
        EXPECT_EQ(Log[0].FieldNo, 3);
        EXPECT_EQ(Log[0].FieldName.toStdString(), "Qty");
        EXPECT_EQ(Log[0].DataType.toStdString(), C.DataType);
    } else {
        EXPECT_TRUE(Log.empty());
    }
}

// The numbers sit on the edges of the checks. 9007199254740993 is 2^53 + 1, which a double cannot
// hold, so it shows that BIGINT does not pass through one. The same kind of long number as DOUBLE
// is cut to 15 significant digits: 123456789012345678 becomes 1.23456789012346E17. An integer
// class with a Scale above 0 takes decimals, as 12.25 shows. TINYINT runs from 0 to 255, so -1 is
// reported as too big as well.
INSTANTIATE_TEST_SUITE_P(
    Table, Validators,
    testing::Values(
        // mandatory values
        ValidatorCase{zftInteger, "INTEGER", 0, 0, true, "", true, false, "",
                      "Mandatory field Qty is missing"},
        ValidatorCase{zftString, "VARCHAR", 10, 0, true, "", true, false, "",
                      "Mandatory field Qty is missing"},
        ValidatorCase{zftDate, "DATE", 0, 0, true, "", true, false, "", "Mandatory field Qty is missing"},
        ValidatorCase{zftDate, "DATE", 0, 0, false, "", true, true, "", ""},
        ValidatorCase{zftString, "VARCHAR", 10, 0, true, "", false, true, "", ""},
        // text length
        ValidatorCase{zftString, "VARCHAR", 10, 0, false, "abcdefghijk", false, false, "abcdefghijk",
                      "Value 'abcdefghijk' is too long for field Qty"},
        ValidatorCase{zftWideString, "NVARCHAR", 10, 0, false, "abcdefghij", false, true, "abcdefghij", ""},
        ValidatorCase{zftString, "TEXT", 0, 0, false, "any length at all", false, true, "any length at all",
                      ""},
        // numbers: outer blanks and control characters go, the value is normalised
        ValidatorCase{zftInteger, "INTEGER", 0, 0, false, " \t+0042\r\n", false, true, "42", ""},
        ValidatorCase{zftInteger, "INTEGER", 0, 0, false, "  ", false, true, "", ""},
        ValidatorCase{zftFloat, "FLOAT", 0, 0, false, "", false, true, "", ""},
        ValidatorCase{zftFloat, "DOUBLE", 0, 0, false, " 1.50 ", false, true, "1.5", ""},
        ValidatorCase{zftFloat, "DOUBLE", 0, 0, false, "1e20", false, true, "1E20", ""},
        ValidatorCase{zftFloat, "DOUBLE", 0, 0, false, "-0.000001", false, true, "-1E-6", ""},
        ValidatorCase{zftFloat, "DOUBLE", 0, 0, false, "0.00001", false, true, "0.00001", ""},
        ValidatorCase{zftFloat, "DOUBLE", 0, 0, false, "123456789012345678", false, true,
                      "1.23456789012346E17", ""},
        ValidatorCase{zftInteger, "INTEGER", 0, 2, false, "12.25", false, true, "12.25", ""},
        // exact decimals keep every digit
        ValidatorCase{zftFloat, "NUMERIC", 0, 6, false, " 123456789012345678.123456 ", false, true,
                      "123456789012345678.123456", ""},
        ValidatorCase{zftInteger, "BIGINT", 0, 4, false, "12345678901234.5678", false, true,
                      "12345678901234.5678", ""},
        // integer ranges of the column
        ValidatorCase{zftInteger, "INTEGER", 0, 0, false, "2147483647", false, true, "2147483647", ""},
        ValidatorCase{zftInteger, "INTEGER", 0, 0, false, "2147483648", false, false, "2147483648",
                      "Value '2147483648' is too big for type INTEGER for  field Qty"},
        ValidatorCase{zftInteger, "bigint", 0, 0, false, "9007199254740993", false, true, "9007199254740993",
                      ""},
        ValidatorCase{zftInteger, "BIGINT", 0, 0, false, "-9223372036854775808", false, true,
                      "-9223372036854775808", ""},
        ValidatorCase{zftInteger, "INT64", 0, 0, false, "99999999999999999999", false, false,
                      "99999999999999999999",
                      "Value '99999999999999999999' is too big for type INT64 for  field Qty"},
        ValidatorCase{zftSmallInt, "SMALLINT", 0, 0, false, "40000", false, false, "40000",
                      "Value '40000' is too big for type SMALLINT for  field Qty"},
        ValidatorCase{zftSmallInt, "SMALLINT", 0, 0, false, "-32768", false, true, "-32768", ""},
        ValidatorCase{zftSmallInt, "SMALLINT", 0, 0, false, "32767", false, true, "32767", ""},
        ValidatorCase{zftTinyInt, "TINYINT", 0, 0, false, "255", false, true, "255", ""},
        ValidatorCase{zftTinyInt, "TINYINT", 0, 0, false, "256", false, false, "256",
                      "Value '256' is too big for type TINYINT for  field Qty"},
        ValidatorCase{zftTinyInt, "TINYINT", 0, 0, false, "-1", false, false, "-1",
                      "Value '-1' is too big for type TINYINT for  field Qty"},
        ValidatorCase{zftTinyInt, "TINYINT", 0, 0, true, "", false, true, "", ""}));

// Unlike a value that is too long or out of range, text that cannot be parsed leaves
// AssignFieldValue as an exception, not as false with a report.
TEST(ValidatorConversion, TextThatIsNoNumberRaisesNamingTheValue)
{
    SetRegionalSettings(TFormatSettings::fixedEnglish());
    // The scale decides which message comes: "12.5" in an INTEGER of scale 0 is no valid integer,
    // while "1 000.5" in one of scale 2 is no valid floating point value. "1e999" has the form of
    // a number but exceeds the range of a double.
    const struct
    {
        TZelFieldType Class;
        const char *DataType;
        int Scale;
        const char *Value;
        const char *Message;
    } Cases[] = {
        {zftInteger, "INTEGER", 0, "1 5", "'1 5' is not a valid integer value"},
        {zftInteger, "INTEGER", 0, "12.5", "'12.5' is not a valid integer value"},
        {zftInteger, "BIGINT", 0, "0x10", "'0x10' is not a valid integer value"},
        {zftSmallInt, "SMALLINT", 0, "-", "'-' is not a valid integer value"},
        {zftFloat, "FLOAT", 0, "1,5", "'1,5' is not a valid floating point value"},
        {zftFloat, "FLOAT", 0, "nan", "'nan' is not a valid floating point value"},
        {zftFloat, "FLOAT", 0, "1e999", "'1e999' is not a valid floating point value"},
        {zftInteger, "INTEGER", 2, "1 000.5", "'1 000.5' is not a valid floating point value"},
    };
    for (const auto &C : Cases) {
        TImporterDM W;
        TZELFieldDefs Fields(1);
        Fields[0].ValFieldType = C.Class;
        Fields[0].DataType = C.DataType;
        Fields[0].Scale = C.Scale;
        Fields[0].MappingType = fmtMappedTo;
        W.SetFieldsList(Fields, "T");
        Fields[0].StrValue = C.Value;
        try {
            W.AssignFieldValue(Fields[0]);
            // Reached when nothing was thrown. It records the failure without leaving the loop, so
            // the remaining cases still run.
            ADD_FAILURE() << C.Value << " was accepted";
        } catch (const EZelError &E) {
            EXPECT_EQ(E.message().toStdString(), C.Message);
        }
    }
}

TEST(ValidatorConversion, FloatsFollowTheRegionalDecimalSeparator)
{
    TFormatSettings Settings = TFormatSettings::fixedEnglish();
    Settings.DecimalSeparator = QLatin1Char(',');
    SetRegionalSettings(Settings);
    TImporterDM W;
    TZELFieldDef F;
    F.StrValue = " 2,50 ";
    // Calls the validator directly, so no field list or connection is needed. The normalised text
    // keeps the regional separator, while VarValue holds the number itself: " 2,50 " gives "2,5"
    // and 2.5.
    EXPECT_TRUE(W.ValidateFloat(F));
    EXPECT_EQ(F.StrValue.toStdString(), "2,5");
    EXPECT_DOUBLE_EQ(F.VarValue.toDouble(), 2.5);
    F.StrValue = "2.5";
    // With "," in force, "." is not accepted as a second spelling of the separator.
    EXPECT_THROW(W.ValidateFloat(F), EZelError);
    // An exact decimal travels on as text with "." as its separator.
    F.DataType = "DECIMAL";
    // Nineteen digits are more than a double can keep, so a detour through one would change the
    // last places.
    F.StrValue = "-12345678901234567,89";
    EXPECT_TRUE(W.ValidateFloat(F));
    EXPECT_EQ(F.VarValue.toString().toStdString(), "-12345678901234567.89");
    // The settings outlive this test, and the ValidatorChoice tests do not set their own.
    SetRegionalSettings(TFormatSettings::fixedEnglish());
}

// Which validator a column gets: the mandatory form only for a mapped column without a default.
TEST(ValidatorChoice, MandatoryNeedsMappedColumnWithoutDefault)
{
    // The first row is the one that must be rejected. The second differs from it by a default, the
    // third by its mapping, and the last is an optional calculated column.
    const struct
    {
        bool Mandatory;
        const char *DBDefault;
        TFieldMapingType Mapping;
        bool Rejected;
    } Cases[] = {{true, "", fmtMappedTo, true},
                 {true, "0", fmtMappedTo, false},
                 {true, "", fmtNotMapped, false},
                 {false, "", fmtCalculation, false}};
    for (const auto &C : Cases) {
        TImporterDM W;
        TZELFieldDefs Fields(1);
        Fields[0].ValFieldType = zftInteger;
        Fields[0].DataType = "INTEGER";
        Fields[0].Mandatory = C.Mandatory;
        Fields[0].DBDefault = C.DBDefault;
        Fields[0].MappingType = C.Mapping;
        W.SetFieldsList(Fields, "T");
        // The same null goes into every case, so the outcome depends on the column's definition
        // alone.
        Fields[0].ValueIsNull = true;
        EXPECT_EQ(!W.AssignFieldValue(Fields[0]), C.Rejected) << C.DBDefault << C.Mapping;
    }
}

TEST(ValidatorChoice, BlobsAndSalesforceTexts)
{
    TImporterDM W;
    TZELFieldDefs Fields(2);
    // The integer type is set on purpose: the text below would raise an exception if the blob flag
    // did not take precedence over it.
    Fields[0].IsBlob = true;
    Fields[0].ValFieldType = zftInteger;
    Fields[1].ValFieldType = zftInteger;
    // With a limit of 3, "1234" fails by its four characters although it is a valid integer, and
    // "abc" passes although it is none.
    Fields[1].Length = 3;
    TWriterConnection Conn;
    Conn.ConnectionType = dtSalesForce;
    // Given before SetFieldsList, so that the connection type is known when the writer receives
    // the columns.
    W.SetConnection(Conn);
    W.SetFieldsList(Fields, "T");
    Fields[0].StrValue = "not a number, and not checked";
    EXPECT_TRUE(W.AssignFieldValue(Fields[0]));
    Fields[1].StrValue = "1234";
    EXPECT_FALSE(W.AssignFieldValue(Fields[1])); // a text-length check, not an integer one
    Fields[1].StrValue = "abc";
    EXPECT_TRUE(W.AssignFieldValue(Fields[1]));
}

} // namespace
