// The catalogue of the script language as the expression editor reads it.

#include "script/ZelIL.h"
#include "foundation/ZelSettings.h"
#include "script/ScriptInterpreter.h"

#include <gtest/gtest.h>

#include <map>

using namespace ferrolin;

namespace {

// Pins down the function catalogue: its order and counts per category, lookup by name, the wording
// of its entries, and that its templates compile. The tests read one shared list through
// FunctionCatalog, and the listing and lookup functions are checked against that same list. An
// entry carries a name, a category, an example and a description, and which of these are filled
// depends on the category. Only the last test needs an interpreter.
class ZelILTest : public ::testing::Test
{
protected:
    void SetUp() override { SetRegionalSettings(TFormatSettings::fixedEnglish()); }
};

TEST_F(ZelILTest, EntriesComeInTheirBlocksAndCategories)
{
    const std::vector<TZelFunction> &catalog = FunctionCatalog();
    // A wrong size stops the test here, so front() and back() are not called on an empty
    // catalogue.
    ASSERT_EQ(catalog.size(), 318u);
    EXPECT_EQ(catalog.front().Name, QStringLiteral("LowerCase"));
    EXPECT_EQ(catalog.back().Name, QStringLiteral("False"));
    const std::map<TZelFunctionType, int> expected = {
        {zeftString, 69},    {zeftConversion, 17}, {zeftFileSystem, 38}, {zeftNumber, 10},
        {zeftDatetime, 29},  {zeftMisc, 15},       {zeftMath, 53},       {zeftVariables, 68},
        {zeftTemplates, 11}, {zeftProcedures, 8}};
    for (const auto &[type, count] : expected) {
        SCOPED_TRACE(FunctionTypeCaption(type).toStdString());
        QStringList names;
        ListCatalogFunctions(type, names);
        EXPECT_EQ(names.size(), count);
    }
    QStringList all;
    ListCatalogFunctions(zeftAll, all);
    // The ten counts above add up to 318 as well, so no entry falls outside those categories.
    // Adding an entry means changing its category's count and both totals.
    EXPECT_EQ(all.size(), 318);
    // The blocks that follow the macros start where the standard routines end.
    EXPECT_EQ(all.indexOf(QStringLiteral("UpperCase")), all.indexOf(QStringLiteral("<Script>")) + 1);
    EXPECT_EQ(all.indexOf(QStringLiteral("Using Variables")),
              all.indexOf(QStringLiteral("GetExcelCellValue")) + 1);
}

TEST_F(ZelILTest, ListsHoldDuplicatesAndMacrosAsWritten)
{
    QStringList math;
    ListCatalogFunctions(zeftMath, math);
    // Names are not unique in the catalogue, and listing a category must not merge entries that
    // share one.
    EXPECT_EQ(math.count(QStringLiteral("Tan")), 2);
    EXPECT_EQ(math.count(QStringLiteral("ArcTan")), 2);
    // The list starts with a foreign entry to show that ListCatalogFunctions replaces the contents
    // and does not append: the first name afterwards has to be a macro.
    QStringList macros{QStringLiteral("left over")};
    ListCatalogFunctions(zeftVariables, macros);
    EXPECT_EQ(macros.first(), QStringLiteral("<username>"));
    EXPECT_EQ(macros.last(), QStringLiteral("<Script>"));
    EXPECT_TRUE(macros.contains(QStringLiteral("<Transformation Records/Sec>")));
    // Macros carry a name only, so code that shows an example or description must cope with empty
    // texts for them.
    for (const TZelFunction &entry : FunctionCatalog())
        if (entry.FunctionType == zeftVariables) {
            EXPECT_TRUE(entry.Example.isEmpty() && entry.Description.isEmpty()) << entry.Name.toStdString();
        }
}

TEST_F(ZelILTest, NamesAreFoundWithoutRegardToCaseAndTheFirstWins)
{
    const std::vector<TZelFunction> &catalog = FunctionCatalog();
    const qint32 trim = FunctionIndexByName(QStringLiteral("Trim"));
    // A name that is not found gives -1, which must not be used as an index, hence the fatal check
    // before the catalogue is read.
    ASSERT_GE(trim, 0);
    EXPECT_EQ(catalog[trim].Name, QStringLiteral("Trim"));
    EXPECT_EQ(FunctionIndexByName(QStringLiteral("trim")), trim);
    EXPECT_EQ(FunctionIndexByName(QStringLiteral("TRIM")), trim);
    EXPECT_EQ(FunctionIndexByName(QStringLiteral("<source file>")),
              FunctionIndexByName(QStringLiteral("<Source File>")));
    const qint32 tan = FunctionIndexByName(QStringLiteral("Tan"));
    // With two entries called Tan, the index must be that of the earlier one. No entry before it
    // may bear the name, and the description checked next tells which of the two was found.
    for (qint32 i = 0; i < tan; ++i)
        EXPECT_NE(catalog[i].Name, QStringLiteral("Tan"));
    EXPECT_EQ(catalog[tan].Description, QStringLiteral("Returns the tangent of the angle X in radians"));
    EXPECT_EQ(FunctionIndexByName(QStringLiteral("NoSuchFunction")), -1);
    EXPECT_EQ(FunctionIndexByName(QString()), -1);
}

TEST_F(ZelILTest, TextsAreTheSystemsOwnWithTheirSlipsMended)
{
    // Returns a copy of the first entry with that name. The name must exist in the catalogue,
    // since the index is used without a check for -1.
    const auto entry = [](const char *Name) {
        return FunctionCatalog()[FunctionIndexByName(QString::fromLatin1(Name))];
    };
    EXPECT_EQ(entry("CRC32").Example, QStringLiteral("CRC32(String,Format)"));
    EXPECT_EQ(entry("CRC32").Description,
              QStringLiteral("Returns CRC32 checksum of a String, Format 0=HEX ,1=Base64"));
    EXPECT_EQ(entry("FileSHA256").Description,
              QStringLiteral("Returns SHA256 checksum of a File, Format 0=HEX ,1=Base64"));
    EXPECT_EQ(entry("HourS").Example, QStringLiteral("HourS(Date,Format):String"));
    EXPECT_EQ(entry("Year").Description, QStringLiteral("Year('01012003','DDMMYYYY')"));
    EXPECT_EQ(entry("EncodeXMLElement").Description, QStringLiteral("Returns XML Element ElementName=\"S\""));
    EXPECT_EQ(entry("DeleteSpaces").Description, QStringLiteral("\"two  spaces\"->\"two spaces\""));
    EXPECT_EQ(entry("FirstUp").Description, entry("ProperCase").Description);
    EXPECT_EQ(entry("True").Example, QStringLiteral("True;"));
    // Slips a user would see: a call pattern that starts with a stray "teS=", a suffix described as
    // a prefix, the wrong result types and an unterminated constant in a template.
    EXPECT_EQ(entry("IncDateS").Example, QStringLiteral("IncDateS(Date,Format,ChangeType,ChangeBy):String"));
    EXPECT_EQ(entry("EnsureSuffix").Description,
              QStringLiteral("Adds suffix to the string when not present"));
    EXPECT_EQ(entry("EnsureNoSuffix").Description,
              QStringLiteral("Removes suffix from the string when present"));
    EXPECT_NE(entry("DecodeXMLString").Description, entry("DecodeXMLElement").Description);
    EXPECT_TRUE(entry("DateDiffS").Example.endsWith(QLatin1String(":Integer")));
    EXPECT_TRUE(entry("DateToEpoch").Example.endsWith(QLatin1String(":String")));
    EXPECT_TRUE(entry("EpochToDate").Example.endsWith(QLatin1String(":String")));
    EXPECT_EQ(entry("Sign").Example, QStringLiteral("Sign(Float):Integer"));
    EXPECT_EQ(entry("Constant declaration").Example, QStringLiteral("const\r\nversion='1.23';"));
    // Outside macros and templates, an example is a call pattern that begins with the function's
    // own name, as CRC32(String,Format) does. Macros have no example, and a template's example is
    // a snippet that need not contain its name: "Constant declaration" starts with const.
    for (const TZelFunction &e : FunctionCatalog()) {
        if (e.FunctionType == zeftVariables || e.FunctionType == zeftTemplates)
            continue;
        SCOPED_TRACE(e.Name.toStdString());
        EXPECT_TRUE(e.Example.startsWith(e.Name));
        EXPECT_FALSE(e.Description.isEmpty());
    }
    EXPECT_EQ(FunctionTypeCaption(zeftAll), QStringLiteral("All Functions"));
    EXPECT_EQ(FunctionTypeCaption(zeftMisc), QStringLiteral("Miscellaneous Functions"));
    EXPECT_EQ(FunctionTypeCaption(zeftProcedures), QStringLiteral("Procedures"));
}

// Every snippet the editor inserts compiles, once the names it uses are declared.
TEST_F(ZelILTest, TemplatesCompile)
{
    // This fixture does not register the library functions as ZelFunctionTest does, so it is done
    // here before any snippet that might call them is compiled.
    RegisterScriptFunctions();
    TScriptInterpreter interpreter;
    // Supplies the one host function declared for the snippets. The comparison is case-sensitive,
    // so it answers only to the upper-case spelling with one argument; for other names the empty
    // callback means that the host does not know them. The callback's empty result is never used,
    // because the snippets are compiled and not run.
    interpreter.Host.ResolveName = [](const QString &Name, int Count) -> TScriptCallback {
        if (Name == QLatin1String("GETVARIABLE") && Count == 1)
            return [](TScriptValue &Result, const TScriptArgs &) { Result = QString(); };
        return TScriptCallback();
    };
    for (const TZelFunction &e : FunctionCatalog()) {
        if (e.FunctionType != zeftTemplates)
            continue;
        SCOPED_TRACE(e.Name.toStdString());
        // A snippet that starts with var or const brings its own declarations and is compiled as
        // it stands. The others use variables they do not declare, so a var line is put in front
        // of them.
        const QString declared =
            e.Example.startsWith(QLatin1String("var")) || e.Example.startsWith(QLatin1String("const"))
                ? e.Example
                : QStringLiteral("var A, B, a, b, i: integer;\r\n") + e.Example;
        EXPECT_NO_THROW(interpreter.Compile(declared));
    }
}

} // namespace
