/*
 * Checks the functions that turn enum values into display text and, for three of the enums, back
 * again. Those three tests build a display table and a parse table and pass both to expectTexts
 * together with the two conversion functions. The other tests compare text in one direction,
 * because some of their texts are shared by several values or are empty. Numbers cast to the enum
 * type pin the fallback text for values outside the named range.
 */
#include "foundation/ZelToolsEnums.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// One table row, used for both directions. The rows are brace-initialised by position, so text has
// to stay ahead of value.
template<typename E>
struct TextCase
{
    QString text;
    E value;
};

// Every value shows its text and that text reads back as the value; each parse case reads as given.
template<typename E, typename ToText, typename FromText>
void expectTexts(const std::vector<TextCase<E>> &Display, const std::vector<TextCase<E>> &Parse, ToText ToStr,
                 FromText FromStr)
{
    // A display row is checked both ways, so its text must belong to one value only. A table that
    // gave two values the same text would fail on the way back.
    for (const auto &c : Display) {
        EXPECT_EQ(ToStr(c.value), c.text);
        EXPECT_EQ(FromStr(c.text), c.value) << c.text.toStdString();
    }
    // Parse rows are read one way, since their spelling need not be what the value shows: "mapped
    // to" reads as fmtMappedTo, which is written "Mapped To".
    for (const auto &c : Parse)
        EXPECT_EQ(FromStr(c.text), c.value) << c.text.toStdString();
}

} // namespace

TEST(ZelToolsEnums, MappingTypeTexts)
{
    const std::vector<TextCase<TFieldMapingType>> display = {{"Not Mapped", fmtNotMapped},
                                                             {"Mapped To", fmtMappedTo},
                                                             {"Sql Function", fmtSqlFunction},
                                                             {"Calculated", fmtCalculation},
                                                             {"Script", fmtScript}};
    // Reading ignores case but not blanks: "sQl FuNcTiOn" is found, while " Script" with its
    // leading blank is not. Text that is not found, the empty string included, reads as
    // fmtNotMapped.
    const std::vector<TextCase<TFieldMapingType>> parse = {{"mapped to", fmtMappedTo},
                                                           {"sQl FuNcTiOn", fmtSqlFunction},
                                                           {"SQL Script", fmtNotMapped},
                                                           {" Script", fmtNotMapped},
                                                           {"", fmtNotMapped}};
    expectTexts(display, parse, MappingTypeToStr, StrToMappingType);
    // Writing has a different fallback from reading: numbers outside the range, above or below it,
    // show "Script", whereas unknown text reads as fmtNotMapped.
    EXPECT_EQ(MappingTypeToStr(static_cast<TFieldMapingType>(9)), QStringLiteral("Script"));
    EXPECT_EQ(MappingTypeToStr(static_cast<TFieldMapingType>(-1)), QStringLiteral("Script"));
}

TEST(ZelToolsEnums, IfNullTexts)
{
    const std::vector<TextCase<TIfNull>> display = {
        {"Ignore", inIgnore}, {"Set To Default", inDefault}, {"Reject", inReject}, {"Abort", inAbort}};
    // Unknown text falls back to inIgnore here, so " Reject" with a leading blank does not reject
    // anything.
    const std::vector<TextCase<TIfNull>> parse = {
        {"set to default", inDefault}, {" Reject", inIgnore}, {"ABORT", inAbort}, {"Nothing", inIgnore}};
    expectTexts(display, parse, IfNullToStr, StrToIfNull);
    EXPECT_EQ(IfNullToStr(static_cast<TIfNull>(4)), QStringLiteral("Abort"));
}

TEST(ZelToolsEnums, OnErrorTextsReadBackAsTheSameValue)
{
    const std::vector<TextCase<TOnErrorType>> display = {{"Reject", oeReject},
                                                         {"Set To Null", oeSetToNull},
                                                         {"Set To Default", oeSetToDefault},
                                                         {"Set To Sysdate", oeSetToSysdate},
                                                         {"Discard", oeDiscard},
                                                         {"Abort", oeAbort}};
    // "Ignore" is a text of TIfNull, not of this enum, so it falls back to oeReject like the empty
    // text. The trailing blank in "Set To Null " is enough to miss the match as well.
    const std::vector<TextCase<TOnErrorType>> parse = {
        {"set to null", oeSetToNull}, {"Set To Null ", oeReject}, {"Ignore", oeReject}, {"", oeReject}};
    expectTexts(display, parse, OnErrorToStr, StrToOnError);
    // Pins the number behind oeAbort, so inserting or reordering enum values before it makes this
    // fail even though the texts still agree.
    EXPECT_EQ(int(StrToOnError("Abort")), 5);
    // 6 is one past oeAbort, which the line above fixes at 5, and shows the same text as oeAbort.
    EXPECT_EQ(OnErrorToStr(static_cast<TOnErrorType>(6)), QStringLiteral("Abort"));
}

TEST(ZelToolsEnums, TransformationTypeTexts)
{
    // The last two rows share "DELETE Records": ttDELETE and the out-of-range 17. Such a table
    // could not go through expectTexts, which needs each text to lead back to one value.
    const std::vector<TextCase<TTransformationType>> display = {
        {"ADD Records", ttADD},
        {"ADD New Records", ttADDONLY},
        {"ADD New and UPDATE Old Records", ttADDUPDATE},
        {"UPDATE Records", ttUPDATE},
        {"DELETE Records", ttDELETE},
        {"DELETE Records", static_cast<TTransformationType>(17)}};
    for (const auto &c : display)
        EXPECT_EQ(TransformationTypeToStr(c.value), c.text);
}

TEST(ZelToolsEnums, DataSourceTypeNames)
{
    // The rows hold only the part after the fixed prefix. "Unknown" is expected for dsNone, for
    // numbers outside the range (45 and -3), and also for the named values dsApplication and
    // dsODATA.
    const std::vector<TextCase<TDataSourceType>> names = {{"Unknown", dsNone},
                                                          {"Text", dsText},
                                                          {"Insert", dssInsert},
                                                          {"MS Sql Server Compact Edition", dsSqlServerCE},
                                                          {"Unknown", dsApplication},
                                                          {"Unknown", dsODATA},
                                                          {"Tableau", dsTDE},
                                                          {"JSON", dsJson},
                                                          {"Unknown", static_cast<TDataSourceType>(45)},
                                                          {"Unknown", static_cast<TDataSourceType>(-3)}};
    // The function takes a whole connection, so one default record is reused and only its
    // ConnectionType changes from row to row.
    TReaderConnection connection;
    for (const auto &c : names) {
        connection.ConnectionType = c.value;
        EXPECT_EQ(DataSourceTypeToStr(connection), QStringLiteral("Connection Type is: ") + c.text);
    }
    // Walks the values from 0 to EnumCount - 1. The prefix "Connection Type is: " is 20 characters
    // long, so a size above 20 means that some name follows it; the index is printed to show which
    // value failed.
    for (int i = 0; i < EnumCount<TDataSourceType>; ++i) {
        connection.ConnectionType = static_cast<TDataSourceType>(i);
        EXPECT_GT(DataSourceTypeToStr(connection).size(), 20) << i;
    }
}

TEST(ZelToolsEnums, FieldTypeNames)
{
    // An empty text is the expected answer for several named types, such as ftReference and
    // ftTimeStamp, as well as for the number 99; only ftUnknown gives "UNKNOWN". Rows with an
    // empty text are placed after rows with a name, so a leftover from the previous call would
    // show up.
    const std::vector<TextCase<TFieldType>> names = {{"UNKNOWN", ftUnknown},
                                                     {"MEMO", ftFmtMemo},
                                                     {"OLE", ftDBaseOle},
                                                     {"", ftReference},
                                                     {"DISCPATCH", ftIDispatch},
                                                     {"", ftTimeStamp},
                                                     {"TIMESTAMP", ftOraTimeStamp},
                                                     {"TIMESTAMP", ftTimeStampOffset},
                                                     {"", ftObject},
                                                     {"SINGLE", ftSingle},
                                                     {"", ftLongWord},
                                                     {"", static_cast<TFieldType>(99)}};
    // Several calls in a row: a name never carries over from the previous field.
    for (const auto &c : names)
        EXPECT_EQ(FieldTypeToStr(c.value), c.text) << int(c.value);
    EXPECT_EQ(BoolToText(true), QStringLiteral("True"));
    EXPECT_EQ(BoolToText(false), QStringLiteral("False"));
}
