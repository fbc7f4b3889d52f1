// The mapping check that guards a run: what each kind of row reports, the update-key rules, and the
// quick mode of the data preview.

#include "editor/ImpEdMappingCheck.h"
#include "editor/ImpEdModel.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// Builds one mapping row from plain literals. The arguments are positional, so a case that needs a
// late one has to fill those before it: the calculation case passes an empty source field,
// VARCHAR, false and an empty format just to reach Expression. The mapping type is the text shown
// in the table, such as "Mapped To", not an enum value.
TMappingRow Row(const char *Field, const char *Type, const char *MappedTo = "",
                const char *DataType = "VARCHAR", bool Key = false, const char *Format = "",
                const char *Expression = "")
{
    TMappingRow row;
    row.Field = QString::fromLatin1(Field);
    row.MappingType = QString::fromLatin1(Type);
    row.MappedTo = QString::fromLatin1(MappedTo);
    row.DataType = QString::fromLatin1(DataType);
    row.Key = Key;
    row.DateFormat = QString::fromLatin1(Format);
    row.Expression = QString::fromLatin1(Expression);
    return row;
}

// One line of the table below. The cases are written as brace lists, so the order of these members
// is the order of the values in each case; move a member and the cases must move with it.
struct TCase
{
    const char *What;
    TDataTargetType Target;
    TTransformationType Transformation;
    std::vector<TMappingRow> Rows;
    bool Passed;
    QStringList Lines; // the lines the message holds, in order
};

TEST(ImpEdMappingCheck, ReportsWhatEachRowLacks)
{
    // The loop offers a single source field, "[ID]", so any other name counts as unknown, and two
    // rows may share it. In the second case the source field is one blank: it counts as empty and
    // is also looked up, and the expected "Source field:   not found" has three blanks because the
    // name itself is the middle one.
    const TCase cases[] = {
        {"all well", dtODBC, ttADD, {Row("id", "Mapped To", "[ID]"), Row("n", "Not Mapped")}, true, {}},
        {"empty source field: both lines",
         dtODBC,
         ttADD,
         {Row("id", "Mapped To", " ")},
         false,
         {"Target field: id must be mapped to a source field", "Source field:   not found"}},
        {"unknown source field, compared exactly",
         dtODBC,
         ttADD,
         {Row("id", "Mapped To", "[id]")},
         false,
         {"Source field: [id] not found"}},
        {"calculation without text",
         dtODBC,
         ttADD,
         {Row("c", "Calculated", "", "VARCHAR", false, "", " ")},
         false,
         {"Target field: c must have calculation assigned"}},
        {"date without format, text with format",
         dtODBC,
         ttADD,
         {Row("d", "Mapped To", "[ID]", "DATETIME"),
          Row("v", "Mapped To", "[ID]", "VARCHAR", false, "DD/MM/YYYY")},
         false,
         {"Target field: d must have format assigned", "Target field: v must not have format assigned"}},
        {"SQL functions on SQL Server",
         dtSqlServer,
         ttADD,
         {Row("s", "Sql Function", "", "VARCHAR", false, "", "getdate()")},
         false,
         {"Using of Sql Functions is not implemented for Ms Sql Server. Target field: s"}},
        {"every field a mapped key",
         dtODBC,
         ttUPDATE,
         {Row("a", "Mapped To", "[ID]", "VARCHAR", true), Row("b", "Mapped To", "[ID]", "VARCHAR", true)},
         false,
         {"Can't use all fields for Update/Add New "}},
        {"no update key",
         dtODBC,
         ttADDUPDATE,
         {Row("a", "Mapped To", "[ID]"), Row("b", "Not Mapped")},
         false,
         {"Please specify update key "}},
        {"an unmapped key",
         dtODBC,
         ttUPDATE,
         {Row("a", "Mapped To", "[ID]", "VARCHAR", true), Row("b", "Not Mapped", "", "VARCHAR", true)},
         false,
         {"Target field: b which is a part of Update Key must be mapped to a source field"}},
        {"Slemma needs no key",
         dtSlemma,
         ttUPDATE,
         {Row("a", "Mapped To", "[ID]"), Row("b", "Not Mapped")},
         true,
         {}},
        {"nothing mapped",
         dtODBC,
         ttADD,
         {Row("a", "Not Mapped")},
         false,
         {"You have not mapped anything.", "Please map fields of target table to the source file/table.",
          "You may use drag and drop or auto map feature."}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        // A fresh model for each case, so no rows or connection settings carry over from the case
        // before.
        TImpEdModel editor;
        editor.FSourceFields.resize(1);
        editor.FSourceFields[0].FieldName = QStringLiteral("[ID]");
        editor.FWConnection.ConnectionType = c.Target;
        editor.FWConnection.TransformationType = c.Transformation;
        editor.FieldsList = c.Rows;
        // The check needs the table marked as open as well as filled; the quick mode test below
        // shows the refusal without it.
        editor.FieldsListOpen = true;
        const TMappingCheck check = CheckMappings(editor, true);
        EXPECT_EQ(check.Passed, c.Passed);
        // Each reported line may end in a line break, which leaves an empty last part:
        // "a\r\nb\r\n" splits into "a", "b" and "". An empty message splits into one empty part,
        // so taking the last element is valid here too.
        QStringList lines = check.Message.split(QStringLiteral("\r\n"));
        if (lines.constLast().isEmpty())
            lines.removeLast();
        // The text is compared only for a failed check, line by line and in order. For a passed
        // one the list is taken as empty, whatever the message holds.
        EXPECT_EQ(check.Passed ? QStringList() : lines, c.Lines);
    }
}

TEST(ImpEdMappingCheck, QuickModeOnlyNeedsSomethingMapped)
{
    TImpEdModel editor;
    // An update without a key would fail the full check, so this setting shows that quick mode
    // does not look at the key rules.
    editor.FWConnection.TransformationType = ttUPDATE;
    EXPECT_FALSE(CheckMappings(editor, false).Passed) << "no mapping table";
    EXPECT_TRUE(CheckMappings(editor, false).Message.isEmpty());
    editor.FieldsListOpen = true;
    // Two faults at once for the full check: a source field that the model does not have and no
    // update key. Quick mode passes because row b is mapped to something.
    editor.FieldsList = {Row("a", "Not Mapped"), Row("b", "Mapped To", "[MISSING]")};
    EXPECT_TRUE(CheckMappings(editor, false).Passed) << "errors do not stop the preview";
    EXPECT_FALSE(CheckMappings(editor, true).Passed);
    // With its one mapped row gone, the table fails in quick mode as well.
    editor.FieldsList = {Row("a", "Not Mapped")};
    EXPECT_FALSE(CheckMappings(editor, false).Passed);
}

} // namespace
