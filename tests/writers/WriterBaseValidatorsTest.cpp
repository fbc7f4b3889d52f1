/*
 * Checks how the writer base accepts, rewrites or refuses a single field value. A test describes
 * the column first, hands the list to SetFieldsList, then fills in the value and calls
 * AssignFieldValue. There are three outcomes: true, with StrValue possibly rewritten; false, for a
 * value that is missing, too long or out of range; or an EZelError for text that cannot be read as
 * a number. Decimals are read by regional settings kept outside the writer, so the tests that
 * depend on them set them first.
 */
#include "writers/WriterBase.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ferrolin;

namespace {

// One column together with one value and the expected verdict. A Length of 0 sets no limit in the
// text rows, and a Scale above 0 lets an integer class take decimals: zftInteger with scale 2
// accepts 12.25.
struct ValidatorCase
{
    TZelFieldType Class;
    const char *DataType;
    int Length;
    int Scale;
    bool Mandatory;
    const char *Value;
    // Kept apart from an empty Value because the two differ: a mandatory VARCHAR refuses null but
    // accepts the empty string.
    bool IsNull;
    bool Accepted;
    // In the refused rows this equals Value, since a rejection leaves the text as it came.
    const char *Normalised; // StrValue afterwards
    const char *Report;     // the rejection report after "Record/Line:12 Record Rejected: Field: ", or ""
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of ValidatorCase; otherwise a failing row would be printed as raw bytes.
void PrintTo(const ValidatorCase &C, std::ostream *Out)
{
    *Out << C.DataType << " '" << C.Value << "'" << (C.IsNull ? " null" : "")
         << (C.Mandatory ? " mandatory" : "");
}

// Validates one value through the writer as the engine does: field list set, then AssignFieldValue.
class Validators : public testing::TestWithParam<ValidatorCase>
{
protected:
    // Set anew for each row, because the settings are shared by the whole program and another test
    // here switches the decimal separator to a comma.
    void SetUp() override { SetRegionalSettings(TFormatSettings::fixedEnglish()); }
};

TEST_P(Validators, CheckAndNormaliseTheValue)
{
    const ValidatorCase &c = GetParam();
    TWriterBase w;
    TWriterConnection conn;
    conn.ConnectionType = dtODBC;
    w.SetConnection(conn);
    std::vector<TLogMessage> log;
    w.onWriteToLog = [&](const TLogMessage &M) { log.push_back(M); };
    // The writer holds the address of this vector and f refers into it, so it must not be resized
    // before the last check.
    TZELFieldDefs fields(1);
    TZELFieldDef &f = fields[0];
    f.FieldName = "Qty";
    f.FieldNo = 3;
    f.DataType = c.DataType;
    f.ValFieldType = c.Class;
    f.Length = c.Length;
    f.Scale = c.Scale;
    f.Mandatory = c.Mandatory;
    // The mandatory rows depend on this: an unmapped column would let their null through.
    f.MappingType = fmtMappedTo;
    w.SetFieldsList(fields, "T");
    // This number comes back in the expected report as "Record/Line:12".
    w.SetSourceRecordNo(12);
    f.StrValue = c.Value;
    f.ValueIsNull = c.IsNull;
    EXPECT_EQ(w.AssignFieldValue(f), c.Accepted);
    EXPECT_EQ(f.StrValue.toStdString(), c.Normalised);
    if (*c.Report) {
        // An ASSERT, because the lines below read log[0], which does not exist when nothing was
        // logged.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].Status.toStdString(), "Error");
        EXPECT_EQ(log[0].MessageText.toStdString(),
                  std::string("Record/Line:12 Record Rejected: Field: ") + c.Report);
        EXPECT_EQ(log[0].FieldNo, 3);
        EXPECT_EQ(log[0].FieldName.toStdString(), "Qty");
        EXPECT_EQ(log[0].DataType.toStdString(), c.DataType);
    } else {
        EXPECT_TRUE(log.empty());
    }
}

// Some rows deserve tracing. " \t+0042\r\n" loses its outer characters, its sign and its leading
// zeros and ends as 42. A DOUBLE is rewritten with 15 significant digits, so 123456789012345678
// becomes 1.23456789012346E17, while NUMERIC keeps all its digits. The BIGINT 9007199254740993 is
// 2^53 + 1, which a double cannot hold, so it must not pass through one. TINYINT runs from 0 to
// 255, and a value below a range gets the same "too big" text as one above it.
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

// Text that is no number is handled differently from a number out of range: 2147483648 in an
// INTEGER column returns false and logs, while 12.5 there throws. For floating point, a number too
// large for a double, such as 1e999, also throws.
TEST(ValidatorConversion, TextThatIsNoNumberRaisesNamingTheValue)
{
    SetRegionalSettings(TFormatSettings::fixedEnglish());
    const struct
    {
        TZelFieldType Class;
        const char *DataType;
        // A scale above 0 sends an integer class to the floating point reader, which is why the
        // last row expects that reader's wording.
        int Scale;
        const char *Value;
        const char *Message;
    } cases[] = {
        {zftInteger, "INTEGER", 0, "1 5", "'1 5' is not a valid integer value"},
        {zftInteger, "INTEGER", 0, "12.5", "'12.5' is not a valid integer value"},
        {zftInteger, "BIGINT", 0, "0x10", "'0x10' is not a valid integer value"},
        {zftSmallInt, "SMALLINT", 0, "-", "'-' is not a valid integer value"},
        {zftFloat, "FLOAT", 0, "1,5", "'1,5' is not a valid floating point value"},
        {zftFloat, "FLOAT", 0, "nan", "'nan' is not a valid floating point value"},
        {zftFloat, "FLOAT", 0, "1e999", "'1e999' is not a valid floating point value"},
        {zftInteger, "INTEGER", 2, "1 000.5", "'1 000.5' is not a valid floating point value"},
    };
    for (const auto &c : cases) {
        TWriterBase w;
        TZELFieldDefs fields(1);
        fields[0].ValFieldType = c.Class;
        fields[0].DataType = c.DataType;
        fields[0].Scale = c.Scale;
        fields[0].MappingType = fmtMappedTo;
        w.SetFieldsList(fields, "T");
        fields[0].StrValue = c.Value;
        try {
            w.AssignFieldValue(fields[0]);
            // Reached when nothing was thrown, whether AssignFieldValue returned true or false;
            // without it such a case would pass unnoticed.
            ADD_FAILURE() << c.Value << " was accepted";
        } catch (const EZelError &e) {
            EXPECT_EQ(e.message().toStdString(), c.Message);
        }
    }
}

// The readers of numbers' texts that the native writers hand values on with: integers at the edges
// of 64 bits and of their range, signs, leading zeros, non-digits after digits that are too many;
// texts that are or are not the general form of their floating-point number.
TEST(ValidatorConversion, NumberTextsAreReadAtTheirEdges)
{
    SetRegionalSettings(TFormatSettings::fixedEnglish());
    const qint64 min64 = std::numeric_limits<qint64>::min();
    const qint64 max64 = std::numeric_limits<qint64>::max();
    const struct
    {
        const char *Text;
        // Both bounds are inclusive: with -32768 to 32767, 32767 is read and 32768 is not.
        qint64 Min, Max;
        bool Read;
        qint64 Value;
        // True when the text is already the shortest spelling of its number: "-12" is, while "+5",
        // "007" and "-0" are read correctly but are not.
        bool Plain;
    } integers[] = {
        {"0", min64, max64, true, 0, true},
        {"-0", min64, max64, true, 0, false},
        {"+5", min64, max64, true, 5, false},
        {"007", min64, max64, true, 7, false},
        {"-12", min64, max64, true, -12, true},
        {"123456789012345678", min64, max64, true, 123456789012345678, true},
        {"1234567890123456789", min64, max64, true, 1234567890123456789, true},
        {"9223372036854775807", min64, max64, true, max64, true},
        {"-9223372036854775808", min64, max64, true, min64, true},
        {"9223372036854775808", min64, max64, false, 0, false},
        {"-9223372036854775809", min64, max64, false, 0, false},
        {"00000000000000000000000042", min64, max64, true, 42, false},
        {"99999999999999999999", min64, max64, false, 0, false},
        {"99999999999999999999x", min64, max64, false, 0, false},
        {"12a", min64, max64, false, 0, false},
        {"1 5", min64, max64, false, 0, false},
        {"-", min64, max64, false, 0, false},
        {"+", min64, max64, false, 0, false},
        {"", min64, max64, false, 0, false},
        {"\uff11", min64, max64, false, 0, false},
        {"32767", -32768, 32767, true, 32767, true},
        {"32768", -32768, 32767, false, 0, false},
        {"-32769", -32768, 32767, false, 0, false},
    };
    for (const auto &c : integers) {
        qint64 value = 0;
        bool plain = false;
        const bool read = ReadInteger(QString::fromUtf8(c.Text), c.Min, c.Max, value, plain);
        EXPECT_EQ(read, c.Read) << c.Text;
        // In refused rows Value and Plain are mere fillers, so they are compared just when the
        // text was read and was meant to be.
        if (read && c.Read) {
            EXPECT_EQ(value, c.Value) << c.Text;
            EXPECT_EQ(plain, c.Plain) << c.Text;
        }
    }
    const struct
    {
        const char *Text;
        // True when normalising would leave the text as it is: no plus sign, no exponent, no
        // trailing zero or bare point, and at most 15 significant digits. 1234567890123.45 has 15
        // and passes, 12345678901234.56 has 16 and fails. Zeros before the first significant digit
        // are not counted, but 0.000001 is too small for the plain form and fails where 0.00001
        // passes.
        bool General;
    } floats[] = {
        {"0", true},
        {"-0", false},
        {"7", true},
        {"-7", true},
        {"0.5", true},
        {"-0.5", true},
        {"123.45", true},
        {"1.50", false},
        {"1.", false},
        {".5", false},
        {"00.5", false},
        {"-", false},
        {"", false},
        {"1e5", false},
        {"1,5", false},
        {"0.00001", true},
        {"0.000001", false},
        {"-0.00012", true},
        {"123456789012345", true},
        {"1234567890123456", false},
        {"1234567890123.45", true},
        {"12345678901234.56", false},
        {"0.123456789012345", true},
        {"0.1234567890123456", false},
        {"1.5 ", false},
        {"+1.5", false},
        {"-0.0", false},
    };
    for (const auto &c : floats)
        EXPECT_EQ(IsGeneralFloatText(QString::fromUtf8(c.Text)), c.General) << c.Text;
}

// The decimal validator that descendants use on its own.
class TFloatWriter : public TWriterBase
{
public:
    using TWriterBase::ValidateFloat;
};

TEST(ValidatorConversion, FloatsFollowTheRegionalDecimalSeparator)
{
    TFormatSettings settings = TFormatSettings::fixedEnglish();
    settings.DecimalSeparator = QLatin1Char(',');
    SetRegionalSettings(settings);
    // ValidateFloat is called directly, with neither a connection nor a field list, so it has to
    // work from the field and the regional settings alone.
    TFloatWriter w;
    TZELFieldDef f;
    f.StrValue = " 2,50 ";
    EXPECT_TRUE(w.ValidateFloat(f));
    EXPECT_EQ(f.StrValue.toStdString(), "2,5");
    EXPECT_DOUBLE_EQ(f.VarValue.toDouble(), 2.5);
    // With a comma as separator the point is not dropped as a digit grouping mark; the text
    // throws, so 2.5 cannot silently turn into 25.
    f.StrValue = "2.5";
    EXPECT_THROW(w.ValidateFloat(f), EZelError);
    // An exact decimal travels on as text with "." as its separator.
    f.DataType = "DECIMAL";
    // These 19 digits are more than a double can keep, so a trip through one would change the last
    // of them.
    f.StrValue = "-12345678901234567,89";
    EXPECT_TRUE(w.ValidateFloat(f));
    EXPECT_EQ(f.VarValue.toString().toStdString(), "-12345678901234567.89");
    // Puts the shared settings back, since tests that run later in the same process may read
    // decimals with a point.
    SetRegionalSettings(TFormatSettings::fixedEnglish());
}

// Which validator a column gets: the mandatory form only for a mapped column without a default.
TEST(ValidatorChoice, MandatoryNeedsMappedColumnWithoutDefault)
{
    // The first row is refused, and the next two each change one condition of it, a default or the
    // mapping, so that this condition alone explains why the null passes. The last drops the
    // mandatory flag and uses a calculation.
    const struct
    {
        bool Mandatory;
        const char *DBDefault;
        TFieldMapingType Mapping;
        bool Rejected;
    } cases[] = {{true, "", fmtMappedTo, true},
                 {true, "0", fmtMappedTo, false},
                 {true, "", fmtNotMapped, false},
                 {false, "", fmtCalculation, false}};
    for (const auto &c : cases) {
        TWriterBase w;
        TZELFieldDefs fields(1);
        fields[0].ValFieldType = zftInteger;
        fields[0].DataType = "INTEGER";
        fields[0].Mandatory = c.Mandatory;
        fields[0].DBDefault = c.DBDefault;
        fields[0].MappingType = c.Mapping;
        w.SetFieldsList(fields, "T");
        // No onWriteToLog is set here, so the refusal has to come back as false without a log to
        // write to.
        fields[0].ValueIsNull = true;
        EXPECT_EQ(!w.AssignFieldValue(fields[0]), c.Rejected) << c.DBDefault << c.Mapping;
    }
}

TEST(ValidatorChoice, BlobsAndSalesforceTexts)
{
    TWriterBase w;
    TZELFieldDefs fields(2);
    // The blob flag outweighs the integer class: the text below is no number and still passes.
    fields[0].IsBlob = true;
    fields[0].ValFieldType = zftInteger;
    fields[1].ValFieldType = zftInteger;
    fields[1].Length = 3;
    TWriterConnection conn;
    conn.ConnectionType = dtSalesForce;
    w.SetConnection(conn);
    w.SetFieldsList(fields, "T");
    fields[0].StrValue = "not a number, and not checked";
    EXPECT_TRUE(w.AssignFieldValue(fields[0]));
    // Four characters against a Length of 3, though a valid integer; "abc" below is the reverse.
    // An integer check would treat both the other way round.
    fields[1].StrValue = "1234";
    EXPECT_FALSE(w.AssignFieldValue(fields[1])); // a text-length check, not an integer one
    fields[1].StrValue = "abc";
    EXPECT_TRUE(w.AssignFieldValue(fields[1]));
}

} // namespace
