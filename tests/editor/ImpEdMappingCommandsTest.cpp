// The mapping table's commands on the editor's package: write-back into the target fields, the
// commands over every row, and the names of the target fields mapped to a source column.

#include "editor/ImpEdMappingCommands.h"
#include "editor/ImpEdModel.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// Holds three target fields twice, as FieldDefs and as rows of FieldsList, at the same index in
// both. The commands change the rows and carry the change over to the fields, so a test can
// compare the two sides. The source has two columns, "[A]" and "[B]".
class ImpEdMappingCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name : {"id", "name", "city"}) {
            TZELFieldDef def;
            // Taken before the push, so the numbers run 1, 2, 3 while the commands count rows from
            // 0.
            def.FieldNo = qint32(Editor.FieldDefs.size()) + 1;
            def.FieldName = QString::fromLatin1(name);
            // A different default for each field, so a value copied from the wrong row would show.
            def.DBDefault = QStringLiteral("db-") + def.FieldName;
            Editor.FieldDefs.push_back(def);
            TMappingRow row;
            row.No = def.FieldNo;
            row.Field = def.FieldName;
            row.DBDefault = def.DBDefault;
            row.MappingType = QStringLiteral("Not Mapped");
            Editor.FieldsList.push_back(row);
        }
        Editor.FieldsListOpen = true;
        for (const char *name : {"[A]", "[B]"}) {
            TFieldMap field;
            field.FieldName = QString::fromLatin1(name);
            Editor.FSourceFields.push_back(field);
        }
    }

    TImpEdModel Editor;
};

TEST_F(ImpEdMappingCommands, MappingAColumnReachesTheTargetFieldsAndTheirCaptions)
{
    // Both numbers count from 0: rows 0 and 2, id and city, go to source column 1, "[B]".
    MapRowToSourceField(Editor, 0, 1);
    MapRowToSourceField(Editor, 2, 1);
    EXPECT_EQ(Editor.FieldsList[0].MappingType, "Mapped To");
    EXPECT_EQ(Editor.FieldDefs[0].MappingType, fmtMappedTo);
    EXPECT_EQ(Editor.FieldDefs[2].MappedTo, "[B]");
    // The names come in upper case, in the order of the target fields, each followed by a blank. A
    // column with nothing mapped, or a number past the last column, gives an empty text.
    EXPECT_EQ(MappedTargetNames(Editor, 1), "ID CITY ");
    EXPECT_EQ(MappedTargetNames(Editor, 0), "");
    EXPECT_EQ(MappedTargetNames(Editor, 5), "");

    // Clearing by source column empties MappedTo too, unlike ClearAllMappings below.
    ClearMappingsOf(Editor, QStringLiteral("[B]"));
    EXPECT_EQ(Editor.FieldsList[0].MappingType, "Not Mapped");
    EXPECT_EQ(Editor.FieldsList[0].MappedTo, "");
    EXPECT_EQ(MappedTargetNames(Editor, 1), "");
}

TEST_F(ImpEdMappingCommands, ARowWithoutATargetFieldIsNotWrittenBack)
{
    // This row has index 3, but FieldDefs ends at 2. Its type is "Mapped To", so a write that
    // strayed into a real field would change that field's type.
    TMappingRow extra;
    extra.MappingType = QStringLiteral("Mapped To");
    Editor.FieldsList.push_back(extra);
    const TZELFieldDefs before = Editor.FieldDefs;
    WriteBackRow(Editor, 3);
    // No such row exists at all; the call must leave the fields as they are.
    WriteBackRow(Editor, 99);
    ASSERT_EQ(Editor.FieldDefs.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(Editor.FieldDefs[i].MappingType, before[i].MappingType);
}

TEST_F(ImpEdMappingCommands, CommandsOverEveryRow)
{
    SetIfErrorForAll(Editor, QStringLiteral("Set To Default"));
    SetIfNullForAll(Editor, QStringLiteral("Reject"));
    SetDefaultToDatabaseDefault(Editor);
    // Maps a row first, so that the clearing has something to undo.
    MapRowToSourceField(Editor, 1, 0);
    ClearAllMappings(Editor);
    for (const TMappingRow &row : Editor.FieldsList) {
        EXPECT_EQ(row.IfError, "Set To Default");
        EXPECT_EQ(row.IfNull, "Reject");
        EXPECT_EQ(row.Default, "db-" + row.Field);
        EXPECT_EQ(row.MappingType, "Not Mapped");
    }
    // Clearing keeps the source field: only the type changes.
    EXPECT_EQ(Editor.FieldsList[1].MappedTo, "[A]");
}

TEST_F(ImpEdMappingCommands, CorrectCalculationsWritesSourceFieldsBare)
{
    // Quotes of either kind around a known source field go, "==" becomes "=", and the double
    // quotes that are left become single: "[A]" turns into [A], but "x" into 'x'.
    Editor.FieldsList[0].Expression = QStringLiteral("if \"[A]\" == \"x\" then '[B]'");
    Editor.FFilter = QStringLiteral("\"[B]\"==\"y\"");
    CorrectCalculations(Editor);
    EXPECT_EQ(Editor.FieldsList[0].Expression, "if [A] = 'x' then [B]");
    EXPECT_EQ(Editor.FFilter, "[B]='y'");

    // Without source fields "==" stays; double quotes still become single ones.
    Editor.FSourceFields.clear();
    // Passes the text directly, so the result is returned and no row is involved.
    EXPECT_EQ(CorrectExpression(Editor, QStringLiteral("a == \"b\"")), "a == 'b'");
}

} // namespace
