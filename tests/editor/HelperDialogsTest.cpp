// The package editor's helper dialogs on the sample package: the expression editor behind the
// calculation's ellipsis, the calculation and XSLT tests, auto-mapping, the data preview and the
// table creation script.

#include "editor/AutoMapUn.h"
#include "editor/CalculationPropUn.h"
#include "editor/DataPreviewUn.h"
#include "editor/ExEdUn.h"
#include "editor/ImpEdAutoMap.h"
#include "editor/ImpEdMappingCheck.h"
#include "editor/ImpEdMappingTableModel.h"
#include "editor/ImpEdUnit.h"
#include "editor/XSLTTransDlgUn.h"
#include "editor/ZelTEdit.h"
#include "editor/zelProgrUn.h"
#include "script/ZelIL.h"
#include "ui/TextEditorFrameUn.h"

#include "SampleEditorFixture.h"
#include "support/FocusOrder.h"
#include "support/ModalHelpers.h"
#include "support/ModelTester.h"
#include "support/NamedChild.h"
#include "support/QtTestApplication.h"
#include "support/RecordingPrompts.h"
#include "support/SamplePackage.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

class HelperDialogs : public test::SampleEditorFixture
{
protected:
    // Finds the row by its target field, so the tests do not depend on the order of fields in the
    // sample package. The result is -1 when there is none, and the callers use it as an index
    // without checking, so the name must exist in the package.
    int MappingRow(const QString &Field)
    {
        for (size_t i = 0; i < Frame().Model.FieldsList.size(); ++i)
            if (Frame().Model.FieldsList[i].Field == Field)
                return int(i);
        return -1;
    }
};

// A failed ASSERT returns from this helper only: the list then keeps its current item and the
// caller goes on with that one.
void Choose(QListWidget *List, const QString &Text)
{
    const QList<QListWidgetItem *> found = List->findItems(Text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << Text.toStdString();
    List->setCurrentItem(found.constFirst());
}

TEST_F(HelperDialogs, TheCalculationEllipsisEditsTheExpressionWithFunctionsFieldsAndOperators)
{
    const int city = MappingRow("city");
    Frame().Model.CurrentRow = city;
    QStringList categories, found, foundWild;
    QString equalsHint, templateText, snippet;
    // The handler must be set before the button is clicked, because the click does not return
    // until the modal dialog has closed. What the handler collects is therefore compared only
    // after the click.
    test::OnNextModal([&](QWidget *Modal) {
        auto *editor = qobject_cast<TExpressionFrm *>(Modal);
        ASSERT_NE(editor, nullptr);
        auto &types = test::NamedChild<QListWidget>(*editor, "lbTypes");
        auto &formulas = test::NamedChild<QListWidget>(*editor, "lbFormulas");
        auto &search = test::NamedChild<QComboBox>(*editor, "JvIncSearch");
        for (int i = 0; i < types.count(); ++i)
            categories.append(types.item(i)->text());
        // The search is the program's wildcard match, in any letter case.
        search.setEditText("sub");
        for (int i = 0; i < formulas.count(); ++i)
            found.append(formulas.item(i)->text());
        // The question mark stands for one character, so "s?b" has to find at least every name
        // that "sub" found; the loop over both lists below relies on this.
        search.setEditText("s?b");
        for (int i = 0; i < formulas.count(); ++i)
            foundWild.append(formulas.item(i)->text());
        // Clearing the search brings back the names it had filtered out, and UpperCase, chosen
        // next, contains no "sub".
        search.setEditText("");

        editor->SetText("");
        Choose(&formulas, "UpperCase");
        editor->lbFormulasDblClick();
        // The function arrives with its parentheses. UpperCase has nine letters, so column 10 lies
        // just behind the opening one and the field name lands inside.
        editor->ExEdt->setCursorPosition(0, 10);
        Choose(&test::NamedChild<QListWidget>(*editor, "lbVariables"), "name");
        editor->lbVariablesDblClick();
        // The four letters of "name" move the closing parenthesis to column 14, so column 15 is
        // behind it, and the operator makes the text "UpperCase(name)=".
        editor->ExEdt->setCursorPosition(0, 15);
        // The buttons stand in the order of Operators(), so an operator's index there finds its
        // button.
        QPushButton *equals = editor->OperatorButtons.at(TExpressionFrm::Operators().indexOf("="));
        equalsHint = equals->toolTip();
        equals->click();
        // Adds a line break and blanks at the end, which must be gone from the expression that OK
        // stores.
        editor->ExEdt->append("\r\n  ");

        // A template brings its whole snippet.
        Choose(&types, "Templates");
        ASSERT_GT(formulas.count(), 0);
        formulas.setCurrentRow(0);
        snippet = FunctionCatalog()[size_t(FunctionIndexByName(formulas.item(0)->text()))].Example;
        // The text is kept and put back after the template has been read, so that the snippet does
        // not end up in the expression taken by OK.
        const QString before = editor->Text();
        editor->ExEdt->setCursorPosition(editor->ExEdt->lines() - 1, 0);
        editor->lbFormulasDblClick();
        templateText = editor->Text();
        editor->SetText(before);
        test::NamedChild<QPushButton>(*editor, "OKBtn").click();
    });
    Frame().dceExpressionButtonClick();

    ASSERT_EQ(categories.size(), 8);
    EXPECT_EQ(categories.first(), "String Functions");
    EXPECT_EQ(categories.last(), "Procedures");
    ASSERT_FALSE(found.isEmpty());
    for (const QString &name : found)
        EXPECT_TRUE(name.contains("SUB", Qt::CaseInsensitive)) << name.toStdString();
    for (const QString &name : found)
        EXPECT_TRUE(foundWild.contains(name)) << name.toStdString();
    EXPECT_EQ(equalsHint, "=");
    EXPECT_TRUE(templateText.contains(snippet)) << templateText.toStdString();
    EXPECT_TRUE(snippet.contains('\n')) << "a template spans lines";
    // OK takes the text trimmed of blanks and line breaks.
    EXPECT_EQ(Frame().Model.FieldsList[size_t(city)].Expression, "UpperCase(name)=");
}

// Esc typed in the expression cancels the editor, as in every dialog; with the completion list
// open it closes only the list.
TEST_F(HelperDialogs, EscInTheExpressionCancelsTheExpressionEditor)
{
    const int city = MappingRow("city");
    Frame().Model.CurrentRow = city;
    const QString before = Frame().Model.FieldsList[size_t(city)].Expression;
    bool listClosedAlone = false;
    bool escClosed = false;
    test::OnNextModal([&](QWidget *Modal) {
        auto *editor = qobject_cast<TExpressionFrm *>(Modal);
        ASSERT_NE(editor, nullptr);
        editor->ExEdt->setFocus();
        QTest::keyClicks(editor->ExEdt, "Upp");
        // Opens the list directly, so the test does not depend on whether typing three letters
        // brings it up.
        editor->ExEdt->showUserList(1, {"UpperCase", "Upper2"});
        QTest::keyClick(editor->ExEdt, Qt::Key_Escape);
        listClosedAlone = editor->isVisible() && !editor->ExEdt->isListActive();
        QTest::keyClick(editor->ExEdt, Qt::Key_Escape);
        escClosed = !editor->isVisible() && editor->result() == QDialog::Rejected;
        // If Esc failed to close the dialog, the click on the ellipsis would never return;
        // cancelling here lets the test end and report the failure.
        if (editor->isVisible())
            test::NamedChild<QPushButton>(*editor, "CancelBtn").click();
    });
    Frame().dceExpressionButtonClick();
    EXPECT_TRUE(listClosedAlone);
    // The letters typed before Esc must not have reached the model.
    EXPECT_EQ(Frame().Model.FieldsList[size_t(city)].Expression, before);
    EXPECT_TRUE(escClosed);
}

TEST_F(HelperDialogs, TheCalculationColumnsEllipsisOpensTheEditorOnTheCell)
{
    const int city = MappingRow("city");
    Edit->resize(1200, 800);
    Edit->show();
    const QModelIndex cell = test::NamedChild<TImpEdMappingTableModel>(Frame(), "FieldsListModel")
                                 .index(city, TImpEdMappingTableModel::colExpression);
    test::NamedChild<QTableView>(Frame(), "gFieldsList").setCurrentIndex(cell);
    test::NamedChild<QTableView>(Frame(), "gFieldsList").edit(cell);
    // Qt makes a cell's editor a child of the grid's viewport, so the line edit is looked up
    // there.
    auto *box = test::NamedChild<QTableView>(Frame(), "gFieldsList").viewport()->findChild<QLineEdit *>();
    ASSERT_NE(box, nullptr);
    // The text is set in the box but not committed to the model. The dialog can therefore have it
    // only from the box, which the comparison with "seen" proves.
    box->setText("Trim(city)");
    ASSERT_EQ(box->actions().size(), 1);
    QString seen;
    test::OnNextModal([&seen](QWidget *Modal) {
        auto *editor = static_cast<TExpressionFrm *>(Modal);
        seen = editor->Text();
        editor->SetText("UpperCase(city)\n");
        test::NamedChild<QPushButton>(*editor, "OKBtn").click();
    });
    box->actions().constFirst()->trigger();
    // The new text may reach the model only after further events have been handled. The loop waits
    // for up to 100 times 20 ms, two seconds in all, and stops as soon as the text is there,
    // without the line break it was given.
    for (int i = 0; i < 100 && Frame().Model.FieldsList[size_t(city)].Expression != "UpperCase(city)"; ++i)
        QTest::qWait(20);
    EXPECT_EQ(seen, "Trim(city)") << "the editor starts from what the box held";
    EXPECT_EQ(Frame().Model.FieldsList[size_t(city)].Expression, "UpperCase(city)");
}

TEST_F(HelperDialogs, ACalculationTestBindsItsValuesAsNamesWithoutTouchingTheScript)
{
    TCalculationPropFrm dialog;
    // The third parameter has no name. It is shown and addressed as [F003], after its place in the
    // list.
    dialog.Parameters = {"Price", "PriceTax", ""};
    dialog.TestValues = {"O'Brien", "7", "x"};
    dialog.AddParameters();
    ASSERT_EQ(test::NamedChild<QTableWidget>(dialog, "PL").rowCount(), 3);
    EXPECT_EQ(test::NamedChild<QTableWidget>(dialog, "PL").item(2, 1)->text(), "[F003]")
        << "an unnamed parameter is numbered";

    // A quote in a value and a name that starts another change nothing: the script reads values.
    const QString script = "Price + '|' + PriceTax + '|' + [F003] + '|' + \"[PRICETAX]\"";
    test::NamedChild<TTextEditorFrame>(dialog, "se").SetText(script);
    dialog.RunBtnClick();
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join("\n").toStdString();
    // Each part tests one trap: the apostrophe would end a string literal if values were pasted
    // into the script, and replacing Price as text would break up PriceTax. The name inside the
    // double quotes is found in other letter case and gives its value, with the quotes around it
    // kept.
    EXPECT_EQ(test::NamedChild<QLineEdit>(dialog, "ResultEdt").text(), "O'Brien|7|x|\"7\"");
    EXPECT_EQ(test::NamedChild<TTextEditorFrame>(dialog, "se").Text(), script);

    // The second script type hands its result over in Result.Value. It can read a parameter by its
    // plain name or through GetVariable with the name in brackets.
    test::NamedChild<QComboBox>(dialog, "cbScriptType").setCurrentIndex(1);
    test::NamedChild<TTextEditorFrame>(dialog, "se")
        .SetText("Result.Value = Price + '|' + GetVariable('[PriceTax]')\n");
    dialog.RunBtnClick();
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join("\n").toStdString();
    EXPECT_EQ(test::NamedChild<QLineEdit>(dialog, "ResultEdt").text(), "O'Brien|7");

    // A failing script says why and leaves the last result.
    test::NamedChild<QComboBox>(dialog, "cbScriptType").setCurrentIndex(0);
    // The operator lacks its right side, so the script cannot run. One error must be reported, and
    // the result box must still show the outcome of the script before.
    test::NamedChild<TTextEditorFrame>(dialog, "se").SetText("Price +");
    dialog.RunBtnClick();
    EXPECT_EQ(Prompts.Errors.size(), 1);
    EXPECT_EQ(test::NamedChild<QLineEdit>(dialog, "ResultEdt").text(), "O'Brien|7");

    // "Delete Selected Records" deletes the selected row, and never the last one left.
    test::NamedChild<QTableWidget>(dialog, "PL").setCurrentCell(1, 1);
    dialog.tbDeleteClick();
    // Deleting acts on the table, and UpdateParameters then brings Parameters into line with it.
    // The unnamed parameter comes back under the name it was shown with, [F003].
    dialog.UpdateParameters();
    EXPECT_EQ(dialog.Parameters, QStringList({"Price", "[F003]"}));
    test::NamedChild<QTableWidget>(dialog, "PL").setCurrentCell(0, 1);
    dialog.tbDeleteClick();
    // The call before removed Price and left a single row, so this one must do nothing.
    dialog.tbDeleteClick();
    dialog.UpdateParameters();
    EXPECT_EQ(dialog.Parameters, QStringList({"[F003]"}));
}

TEST_F(HelperDialogs, TransformXmlRunsOnAClickOnlyAndShowsItsResultPage)
{
    TXSLTTransDlgFrm dialog;
    dialog.show();
    test::NamedChild<QTabWidget>(dialog, "PageControl1")
        .setCurrentWidget(&test::NamedChild<QWidget>(dialog, "TabSheet1"));
    test::NamedChild<QPushButton>(dialog, "RunBtn").click();
    // With both texts missing the stylesheet is asked for first; the XML is asked for only once a
    // stylesheet is there.
    EXPECT_EQ(Prompts.Errors, QStringList({"No XSLT was provided"}));

    dialog.SetXslt("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                   "<xsl:output method=\"text\"/><xsl:template match=\"/\">Hello <xsl:value-of "
                   "select=\"/a/@who\"/></xsl:template></xsl:stylesheet>");
    test::NamedChild<QPushButton>(dialog, "RunBtn").click();
    EXPECT_EQ(Prompts.Errors.last(), "No XML was provided");
    dialog.SetTestXml("<a who=\"Ada\"/>");
    // Moves the focus to the button without clicking it and lets the pending events run, so that
    // anything tied to the focus would have happened by the next check.
    test::NamedChild<QPushButton>(dialog, "RunBtn").setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::NamedChild<TTextEditorFrame>(dialog, "seResultFrm").Text().isEmpty())
        << "the focus alone runs nothing";
    EXPECT_NE(test::NamedChild<QTabWidget>(dialog, "PageControl1").currentWidget(),
              &test::NamedChild<QWidget>(dialog, "tsResult"));
    test::NamedChild<QPushButton>(dialog, "RunBtn").click();
    EXPECT_EQ(test::NamedChild<TTextEditorFrame>(dialog, "seResultFrm").Text(), "Hello Ada");
    EXPECT_EQ(test::NamedChild<QTabWidget>(dialog, "PageControl1").currentWidget(),
              &test::NamedChild<QWidget>(dialog, "tsResult"));
    dialog.reject();
}

TEST(AutoMap, MatchesByPositionAndByNormalisedNames)
{
    // Types may be shorter than Names or left out: a field without a type of its own becomes
    // VARCHAR.
    const auto targets = [](const QStringList &Names, const QStringList &Types = {}) {
        TZELFieldDefs fields;
        for (qsizetype i = 0; i < Names.size(); ++i) {
            TZELFieldDef field;
            field.FieldName = Names[i];
            field.DataType = Types.value(i, "VARCHAR");
            fields.push_back(field);
        }
        return fields;
    };
    const auto sources = [](const QStringList &Names) {
        TFieldMaps fields;
        for (const QString &name : Names) {
            TFieldMap field;
            field.FieldName = name;
            fields.push_back(field);
        }
        return fields;
    };
    const auto matched = [](const std::vector<TAutoMapRow> &Rows) {
        QStringList names;
        for (const TAutoMapRow &row : Rows)
            names.append(row.SourceField);
        return names;
    };

    TAutoMapOptions byPosition;
    // Options left as they are created match by position. There is still one row for each target,
    // and the two targets beyond the last source get an empty source.
    EXPECT_EQ(
        matched(AutoMatch(targets({"a", "b", "c", "d", "e"}), sources({"[X]", "[Y]", "[Z]"}), byPosition)),
        QStringList({"[X]", "[Y]", "[Z]", "", ""}));

    // One case of matching by name. The sources are the same in each case, and an empty Expected
    // means that none of them may match.
    struct Case
    {
        const char *Target;
        bool IgnoreCase;
        bool IgnoreSpecial;
        const char *Special;
        const char *Expected;
    };
    // Ignoring "_" turns CUSTOMER_ID into CUSTOMERID, which equals CustomerID once letter case is
    // ignored too; without that option the underscore keeps them apart. Ignoring "x" strikes the X
    // from CUSTOMERXID, but only when letter case is ignored.
    const Case cases[] = {
        {"CUSTOMER_ID", false, false, "", "[CUSTOMER_ID]"},
        {"customer_id", false, false, "", ""},
        {"customer_id", true, false, "", "[CUSTOMER_ID]"},
        {"CustomerID", true, false, "", ""},
        {"CustomerID", true, true, "_", "[CUSTOMER_ID]"},
        // The characters to ignore are compared in the names' letter case too.
        {"CUSTOMERID", true, true, "x", "[CUSTOMERXID]"},
        {"CUSTOMERID", false, true, "x", ""},
    };
    for (const Case &c : cases) {
        TAutoMapOptions byName;
        // Needed because matching by position is the default, and the single target would then get
        // [NAME] whatever it is called.
        byName.ByPosition = false;
        byName.IgnoreCase = c.IgnoreCase;
        byName.IgnoreSpecial = c.IgnoreSpecial;
        byName.SpecialCharacters = c.Special;
        const auto rows =
            AutoMatch(targets({c.Target}), sources({"[NAME]", "[CUSTOMER_ID]", "[CUSTOMERXID]"}), byName);
        EXPECT_EQ(rows.at(0).SourceField, c.Expected) << c.Target << " " << c.Special;
    }

    // One date rule for the dialog and the check: a "D" field gets the format and then passes.
    TAutoMapOptions withDates;
    // The match stays by position here, so "born" gets [BORN] although the letter case differs.
    // Only the field of type D may take the format; the VARCHAR field beside it must stay without
    // one.
    withDates.SetDateFormat = true;
    withDates.DateFormat = "DD/MM/YYYY";
    const TZELFieldDefs dated = targets({"born", "name"}, {"D", "VARCHAR"});
    const auto rows = AutoMatch(dated, sources({"[BORN]", "[NAME]"}), withDates);
    EXPECT_EQ(rows.at(0).DateFormat, "DD/MM/YYYY");
    EXPECT_EQ(rows.at(1).DateFormat, "");
    TImpEdModel editor;
    editor.FWConnection.TransformationType = ttADD;
    editor.FSourceFields = sources({"[BORN]", "[NAME]"});
    editor.FieldDefs = dated;
    // The model is built by hand with one unmapped row per field, numbered from 1, so a passing
    // check below can only be owed to what ApplyAutoMap filled in.
    for (int i = 0; i < 2; ++i) {
        TMappingRow row;
        row.No = i + 1;
        row.Field = dated[size_t(i)].FieldName;
        row.DataType = dated[size_t(i)].DataType;
        row.MappingType = "Not Mapped";
        editor.FieldsList.push_back(row);
    }
    editor.FieldsListOpen = true;
    ApplyAutoMap(editor, rows, true);
    const TMappingCheck check = CheckMappings(editor, true);
    EXPECT_TRUE(check.Passed) << check.Message.toStdString();
    // The format must arrive in the field definition as well, not only in the rows that AutoMatch
    // returned.
    EXPECT_EQ(editor.FieldDefs[0].Format, "DD/MM/YYYY");
}

TEST_F(HelperDialogs, AutoMapByNameWithAnEmptyDateFormatKeepsThePackagePassingTheCheck)
{
    // Every field unmapped first, so what the dialog maps is all there is.
    for (TMappingRow &row : Frame().Model.FieldsList) {
        row.MappingType = "Not Mapped";
        row.MappedTo.clear();
    }
    test::OnNextModal([](QWidget *Modal) {
        auto *dialog = qobject_cast<TAutoMapFrm *>(Modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(test::NamedChild<QCheckBox>(*dialog, "cbDeleteAllObjects").isVisible());
        test::NamedChild<QRadioButton>(*dialog, "rbFieldNumbers").setChecked(true);
        test::NamedChild<QCheckBox>(*dialog, "cbSetDateFormat").setChecked(true);
        // The option stays on while its format is emptied. The field "joined" must then still get
        // DD/MM/YYYY, since the check of the mappings has to pass afterwards.
        test::NamedChild<QComboBox>(*dialog, "cbDateFormats").setEditText("");
        // The mapping is worked out by this button and reaches the package only with OK; the
        // second half of the test cancels at the same point and expects no change.
        test::NamedChild<QPushButton>(*dialog, "GoButton").click();
        test::NamedChild<QPushButton>(*dialog, "OKBtn").click();
    });
    Frame().AutoMapDataClick();
    for (const TMappingRow &row : Frame().Model.FieldsList) {
        EXPECT_EQ(row.MappingType, "Mapped To") << row.Field.toStdString();
        EXPECT_EQ(row.MappedTo, row.Field);
    }
    EXPECT_EQ(Frame().Model.FieldsList[size_t(MappingRow("joined"))].DateFormat, "DD/MM/YYYY");
    const TMappingCheck check = CheckMappings(Frame().Model, true);
    EXPECT_TRUE(check.Passed) << check.Message.toStdString();

    // "Map Now" and then Cancel change nothing.
    Frame().Model.FieldsList[size_t(MappingRow("city"))].MappedTo = "status";
    // The field city now points to "status", which the mapping would set back to "city", so a
    // change leaking out of the cancelled dialog would be seen.
    test::OnNextModal([](QWidget *Modal) {
        auto *dialog = static_cast<TAutoMapFrm *>(Modal);
        test::NamedChild<QPushButton>(*dialog, "GoButton").click();
        test::NamedChild<QPushButton>(*dialog, "CancelBtn").click();
    });
    Frame().AutoMapDataClick();
    EXPECT_EQ(Frame().Model.FieldsList[size_t(MappingRow("city"))].MappedTo, "status");

    // The one-call mapping names the columns after the header line and takes the first match.
    Frame().SimpleAutoMap("DD/MM/YYYY", false, true);
    // This call gives bracketed names in upper case, such as [CITY] for city, where the dialog
    // above gave the plain field name.
    for (const TMappingRow &row : Frame().Model.FieldsList) {
        EXPECT_EQ(row.MappedTo, "[" + row.Field.toUpper() + "]");
        EXPECT_EQ(row.Key, row.PK) << row.Field.toStdString();
    }
    EXPECT_EQ(Frame().Model.FieldsList[size_t(MappingRow("joined"))].DateFormat, "DD/MM/YYYY");
    const TMappingCheck simple = CheckMappings(Frame().Model, true);
    EXPECT_TRUE(simple.Passed) << simple.Message.toStdString();
}

TEST_F(HelperDialogs, ThePreviewShowsTheRowsARunWritesAndLogsIntoTheEditorsRunLog)
{
    QStringList firstRun, secondRun;
    int shownFirst = 0, shownSecond = 0;
    // Reads the rows from the model, so those scrolled out of view count as well. The fixed rows
    // at the top and column 0 are left out, which makes cell n of a joined row the model's column
    // n + 1.
    const auto rowsOf = [](TDataPreviewFrm *Preview) {
        QStringList rows;
        QAbstractItemModel *model = test::NamedChild<QTableView>(*Preview, "sg").model();
        for (int r = TDataPreviewFrm::FixedRows; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 1; c < model->columnCount(); ++c)
                cells.append(model->index(r, c).data().toString());
            rows.append(cells.join('|'));
        }
        return rows;
    };
    // The second function tells when the first may run: the dialog must be the preview and its
    // status must say "records shown", so the rows are not read before they are there.
    test::OnNextModal(
        [&](QWidget *Modal) {
            auto *preview = static_cast<TDataPreviewFrm *>(Modal);
            auto &grid = test::NamedChild<QTableView>(*preview, "sg");
            auto &records = test::NamedChild<QSpinBox>(*preview, "rseRecords");
            const auto modelCheck = test::ModelTester(*grid.model());
            firstRun = rowsOf(preview);
            // The current row's value cells are light blue: red 10, green 202, blue 240.
            const QModelIndex cell = grid.model()->index(TDataPreviewFrm::FixedRows + 1, 5);
            grid.setCurrentIndex(cell);
            const QRect rect = grid.visualRect(cell);
            const QImage shown = grid.viewport()->grab().toImage();
            // The colour is read from the painted grid and not from the model, near the right edge
            // of the cell but a few pixels in, so that its border is not hit.
            EXPECT_EQ(shown.pixelColor(rect.right() - 3, rect.center().y()), QColor(10, 202, 240));
            // Taken before the box is changed: it must have come down to the five rows the source
            // really has.
            shownFirst = records.value();
            // A lower limit must give the first three rows of the run before, unchanged and in the
            // same order.
            records.setValue(3);
            preview->RunPreview();
            secondRun = rowsOf(preview);
            shownSecond = records.value();
            // Column 4 is cell 3 of the joined rows, the target field id.
            EXPECT_EQ(grid.model()->index(1, 4).data().toString(), "id");
            EXPECT_EQ(grid.model()->index(8, 4).data().toString(), "Null");
            EXPECT_EQ(preview->RunError(), "");
            // Zero means no rows at all; it must not be taken for "no limit" or be changed back to
            // another number.
            records.setValue(0);
            preview->RunPreview();
            EXPECT_TRUE(rowsOf(preview).isEmpty());
            EXPECT_EQ(records.value(), 0);
            test::NamedChild<QPushButton>(*preview, "OKBtn").click();
        },
        [](QWidget *Modal) {
            auto *preview = qobject_cast<TDataPreviewFrm *>(Modal);
            return preview && test::NamedChild<QLabel>(*preview, "lbStatus").text().contains("records shown");
        });
    Frame().tbDataPreviewClick();
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join("\n").toStdString();
    EXPECT_EQ(shownFirst, 5) << "a five-row source shows five rows";
    ASSERT_EQ(firstRun.size(), 5);
    // The fourth row is the one a run refuses, because "not a date" does not fit the date format.
    // The preview shows it all the same, with its values as processed, and the reason goes to the
    // log.
    EXPECT_EQ(firstRun[3], "4|0|[ x ]|4|Hopper, Jr.|Arlington|not a date|bronze") << "as processed";
    EXPECT_EQ(shownSecond, 3);
    EXPECT_EQ(secondRun, firstRun.mid(0, 3));
    {
        // The preview's messages go to the editor's run log, the refused row's reason among them.
        QFile log(Dir + "/Ferl.log");
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "the preview logs into the editor's run log";
        const QString text = QString::fromUtf8(log.readAll());
        // One line for each of the three runs: the one on opening, the one with three records and
        // the one with none.
        EXPECT_EQ(text.count("\tChecking Data...\r\n"), 3) << text.toStdString();
        EXPECT_TRUE(text.contains("Record/Line:4 Record rejected : Can't apply format DD/MM/YYYY"))
            << text.toStdString();
    }
    // Although a row was refused, the preview must leave no file of rejected records, and the
    // target table must still be empty.
    EXPECT_FALSE(QFile::exists(Dir + "/Rejected Records.tab"));
    EXPECT_TRUE(test::Sqlite(Dir + "/sample.db", "select count(*) from customers") == QStringList({"0"}));

    // A run writes what the preview showed.
    test::OnNextModal([](QWidget *Modal) { test::NamedChild<QPushButton>(*Modal, "BtnCancel").click(); },
                      [](QWidget *Modal) {
                          auto *progress = qobject_cast<TProgresFrm *>(Modal);
                          return progress &&
                                 test::NamedChild<QPushButton>(*progress, "BtnCancel").text() == "Close";
                      });
    // The run shows its progress dialog and waits for it to be closed. The handler above clicks
    // only when the button reads "Close", so that it does not press the same button while the run
    // is still going on.
    EXPECT_EQ(Frame().ExecuteScript().Code, recSucceeded);
    // The first three rows are compared, the same ones the second preview showed; the refused row
    // 4 lies outside them.
    const QStringList written =
        test::Sqlite(Dir + "/sample.db", "select id, name, city, status from customers "
                                         "where id <= 3 order by id");
    ASSERT_EQ(written.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QStringList cells = secondRun[i].split('|');
        // Cells 3, 4, 5 and 7 are id, name, city and status. Cell 6 between them is the date,
        // which the query does not select.
        EXPECT_EQ(written[i], QStringList({cells[3], cells[4], cells[5], cells[7]}).join('|'));
    }
}

TEST_F(HelperDialogs, TheTableCreationScriptGoesToTheClipboard)
{
    Frame().Generatetablecreationscript1Click();
    EXPECT_EQ(Prompts.Informations, QStringList({"The script is in the clipboard now"}));
    const QString script = QGuiApplication::clipboard()->text();
    // The statement is written for "TableName" and not for the sample's own table, customers.
    EXPECT_TRUE(script.startsWith("create table TableName")) << script.toStdString();
    EXPECT_TRUE(script.contains("status")) << script.toStdString();
}

// Every helper dialog opens on its first field, and Tab walks it in the order its fields are read on
// screen, the buttons last.
TEST_F(HelperDialogs, TabWalksEveryHelperDialogInTheOrderItsFieldsAreShown)
{
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.push_back(std::make_unique<TAutoMapFrm>());
    dialogs.push_back(std::make_unique<TCalculationPropFrm>());
    dialogs.push_back(std::make_unique<TXSLTTransDlgFrm>());
    dialogs.push_back(std::make_unique<TDataPreviewFrm>());
    dialogs.push_back(std::make_unique<TExpressionFrm>());
    for (const std::unique_ptr<QDialog> &dialog : dialogs) {
        // The checks are the same for each dialog, so the class name is added to a failure to tell
        // which one it came from.
        SCOPED_TRACE(dialog->metaObject()->className());
        ASSERT_TRUE(test::ShowForKeys(dialog.get()));
        const QList<QWidget *> shown = test::VisualOrder(dialog.get());
        // With fewer than two widgets the comparison of the Tab order below would prove nothing.
        ASSERT_GE(shown.size(), 2);
        // Both sides are compared by name, so a failure names the widgets and does not print
        // pointers.
        EXPECT_EQ(test::WidgetNames({test::GroupStop(QApplication::focusWidget())}),
                  test::WidgetNames({shown.first()}))
            << "it opens on its first field";
        EXPECT_EQ(test::WidgetNames(test::TabChain(dialog.get(), shown.first())), test::WidgetNames(shown));
        // Hidden before the next one opens, so that the focus cannot stay behind in a dialog
        // already checked; the dialogs themselves live until the test ends.
        dialog->hide();
    }
}

} // namespace
