// The package editor frame on the sample package: what its grids show, an edit saved and read back,
// a run with its progress window, log view and rejected records, the recent files, and the secrets of
// the template page.

#include "editor/ImpEdMappingTableModel.h"
#include "editor/ImpEdSourceGridModel.h"
#include "editor/ImpEdUnit.h"
#include "editor/SqlEditorUn.h"
#include "editor/ZelTEdit.h"
#include "editor/zelProgrUn.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelFileNameEdit.h"
#include "ui/ZelGridFindDlg.h"

#include "support/CheckedFiles.h"
#include "support/FocusOrder.h"
#include "support/HostWindow.h"
#include "support/ItemViewTips.h"
#include "support/ModalHelpers.h"
#include "support/ModelTester.h"
#include "support/NamedChild.h"
#include "support/QtTestApplication.h"
#include "support/RecordingPrompts.h"
#include "support/SamplePackage.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// What the progress window showed when its run had ended.
struct TProgressSeen
{
    QStringList StatusLines;
    QStringList Messages;
};

class ImpEdFrame : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }

    void SetUp() override
    {
        Dir = test::CopySamplePackage();
        // The package names its files relative to the folder it is run in.
        Previous = QDir::currentPath();
        QDir::setCurrent(Dir);
        qputenv("FERROLIN_COMMON_DOCUMENTS", Dir.toUtf8());
        Edit = std::make_unique<TZelTEdit>();
        Edit->SetParseConnection(true);
        Edit->resize(1200, 800);
        ModelChecks.push_back(
            test::ModelTester(test::NamedChild<TImpEdSourceGridModel>(Frame(), "gDataModel")));
        ModelChecks.push_back(
            test::ModelTester(test::NamedChild<TImpEdMappingTableModel>(Frame(), "FieldsListModel")));
    }

    void TearDown() override
    {
        ModelChecks.clear();
        Edit.reset();
        QDir::setCurrent(Previous);
    }

    TImpEdFrm &Frame() { return Edit->Editor(); }
    // The frame's tabs and one of its pages, by name.
    QTabWidget &Pages() { return test::NamedChild<QTabWidget>(Frame(), "pc"); }
    QWidget *Page(const char *Name) { return &test::NamedChild<QWidget>(Frame(), Name); }

    // Opens the sample package with one text replaced, saved under Name.
    void OpenEdited(const QString &Name, const QByteArray &From, const QByteArray &To)
    {
        QByteArray text = test::CheckedReadBytes(Dir + "/customers.qpk");
        ASSERT_TRUE(text.contains(From));
        test::CheckedWriteBytes(Dir + "/" + Name, text.replace(From, To));
        Frame().SetTemplateFileName(Dir + "/" + Name);
    }

    int MappingRow(const QString &Field)
    {
        for (size_t i = 0; i < Frame().Model.FieldsList.size(); ++i)
            if (Frame().Model.FieldsList[i].Field == Field)
                return int(i);
        return -1;
    }

    // Runs the package; the progress window is read and closed once its run has ended.
    TRunOutcome Run(TProgressSeen &Seen)
    {
        test::OnNextModal(
            [&Seen](QWidget *Modal) {
                auto *progress = static_cast<TProgresFrm *>(Modal);
                const auto &status = test::NamedChild<QListWidget>(*progress, "LB");
                for (int i = 0; i < status.count(); ++i)
                    Seen.StatusLines.append(status.item(i)->text());
                const auto &messages = test::NamedChild<QTreeWidget>(*progress, "PList");
                for (int i = 0; i < messages.topLevelItemCount(); ++i)
                    Seen.Messages.append(messages.topLevelItem(i)->text(2));
                test::NamedChild<QPushButton>(*progress, "BtnCancel").click();
            },
            [](QWidget *Modal) {
                auto *progress = qobject_cast<TProgresFrm *>(Modal);
                return progress && test::NamedChild<QPushButton>(*progress, "BtnCancel").text() == "Close";
            });
        return Frame().ExecuteScript();
    }

    QString Dir;
    QString Previous;
    test::RecordingPrompts Prompts;
    std::unique_ptr<TZelTEdit> Edit;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> ModelChecks;
};

TEST_F(ImpEdFrame, TheSamplePackageShowsItsRowsAndMappings)
{
    EXPECT_EQ(Edit->LogFile(), Dir + "/Ferl.log") << "a fresh editor proposes the default log";
    Frame().SetTemplateFileName(Dir + "/customers.qpk");
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join("\n").toStdString();

    TImpEdSourceGridModel &grid = test::NamedChild<TImpEdSourceGridModel>(Frame(), "gDataModel");
    ASSERT_EQ(grid.rowCount(), TImpEdSourceGridModel::FixedRows + 6) << "the header line is a sample row";
    ASSERT_EQ(grid.columnCount(), 6);
    EXPECT_EQ(grid.index(1, 2).data().toString(), "name");
    EXPECT_EQ(grid.index(0, 3).data().toString(), "CITY ") << "the target fields mapped to the column";
    EXPECT_EQ(grid.index(4, 2).data().toString(), "5") << "the column's first character";
    EXPECT_EQ(grid.index(6, 2).data().toString(), "Ada Lovelace");
    EXPECT_EQ(grid.index(9, 2).data().toString(), "Hopper, Jr.");
    EXPECT_EQ(grid.index(6, 0).data().toString(), "2");
    EXPECT_EQ(grid.index(7, 3).data().toString(), "") << "an empty city";

    TImpEdMappingTableModel &table = test::NamedChild<TImpEdMappingTableModel>(Frame(), "FieldsListModel");
    ASSERT_EQ(table.rowCount(), 5);
    const int city = MappingRow("city");
    EXPECT_EQ(table.index(city, TImpEdMappingTableModel::colMappingType).data().toString(), "Mapped To");
    EXPECT_EQ(table.index(city, TImpEdMappingTableModel::colMappedTo).data().toString(), "city");
    EXPECT_EQ(table.index(city, TImpEdMappingTableModel::colDefault).data().toString(), "Unknown");
    EXPECT_EQ(table.index(city, TImpEdMappingTableModel::colIfNull).data().toString(), "Set To Default");
    EXPECT_EQ(table.index(MappingRow("id"), TImpEdMappingTableModel::colKey).data(Qt::CheckStateRole).toInt(),
              int(Qt::Checked));
    EXPECT_EQ(Pages().tabText(0), "Target Table: customers");
    EXPECT_EQ(test::NamedChild<TSqlEditorFrm>(Frame(), "seSqlAfter").Lines(),
              QStringList({"UPDATE customers SET name = trim(name)"}));

    Frame().tbCheckScriptClick();
    EXPECT_EQ(Prompts.Informations, QStringList({"No errors have been found"}));
    // The target kind alone changes none of what a whole writer configuration updates.
    Edit->SetDataTargetType(dtSalesForce);
    EXPECT_TRUE(Pages().isTabVisible(Pages().indexOf(Page("tsSql"))));
    Frame().SetWConnection(Frame().GetWConnection());
    EXPECT_FALSE(Pages().isTabVisible(Pages().indexOf(Page("tsSql"))));
}

// The mapping grid: its search panel keeps the rows holding the text while it is typed, its columns
// can be moved, its find dialog goes to the next matching cell, and a row the user adds (Insert, or
// Down on the last row) starts unmapped with errors set to null and gets its null policy when left,
// without becoming a target field.
TEST_F(ImpEdFrame, TheMappingGridSearchesFindsMovesColumnsAndTakesAddedRows)
{
    Frame().SetTemplateFileName(Dir + "/customers.qpk");
    Edit->show();
    QTableView &grid = test::NamedChild<QTableView>(Frame(), "gFieldsList");
    TImpEdMappingTableModel &table = test::NamedChild<TImpEdMappingTableModel>(Frame(), "FieldsListModel");
    QLineEdit &search = test::NamedChild<QLineEdit>(Frame(), "edMappingSearch");
    ASSERT_EQ(table.rowCount(), 5);
    const auto shown = [&] {
        QStringList fields;
        for (int r = 0; r < table.rowCount(); ++r)
            if (!grid.isRowHidden(r))
                fields << table.index(r, TImpEdMappingTableModel::colField).data().toString();
        return fields;
    };
    const struct
    {
        const char *Typed;
        QStringList Shown;
    } searches[] = {{"cit", {"city"}},
                    {"CITY", {"city"}},
                    {"", {"id", "name", "city", "joined", "status"}},
                    {"Mapped", {"id", "name", "city", "joined", "status"}},
                    {"dd/mm", {"joined"}},
                    {"nothing", {}}};
    for (const auto &c : searches) {
        SCOPED_TRACE(c.Typed);
        search.clear();
        QTest::keyClicks(&search, c.Typed);
        EXPECT_EQ(shown(), c.Shown);
    }
    search.clear();

    QHeaderView &header = *grid.horizontalHeader();
    EXPECT_TRUE(header.sectionsMovable());
    header.moveSection(TImpEdMappingTableModel::colComments, 0);
    EXPECT_EQ(header.logicalIndex(0), int(TImpEdMappingTableModel::colComments));

    grid.setCurrentIndex(table.index(0, TImpEdMappingTableModel::colField));
    QModelIndex found;
    test::OnNextModal([&](QWidget *Modal) {
        auto *dialog = qobject_cast<TZelGridFindDlg *>(Modal);
        ASSERT_NE(dialog, nullptr);
        test::NamedChild<QComboBox>(*dialog, "cbText").setEditText("status");
        test::NamedChild<QCheckBox>(*dialog, "cbWholeCell").setChecked(true);
        test::NamedChild<QPushButton>(*dialog, "OKBtn").click();
        found = grid.currentIndex();
        test::NamedChild<QPushButton>(*dialog, "CancelBtn").click();
    });
    QMenu &menu = test::NamedChild<QMenu>(Frame(), "PopupMenu1");
    for (QAction *action : menu.actions())
        if (action->text() == "Find")
            action->trigger();
    EXPECT_EQ(found, table.index(MappingRow("status"), TImpEdMappingTableModel::colField));

    const size_t fields = Frame().Model.FieldDefs.size();
    grid.setFocus();
    grid.setCurrentIndex(table.index(4, TImpEdMappingTableModel::colField));
    QTest::keyClick(&grid, Qt::Key_Down);
    ASSERT_EQ(table.rowCount(), 6) << "Down on the last row adds one";
    const TMappingRow &added = Frame().Model.FieldsList[5];
    EXPECT_EQ(added.No, 0);
    EXPECT_EQ(added.MappingType, "Not Mapped");
    EXPECT_EQ(added.IfError, "Set To Null");
    EXPECT_EQ(added.IfNull, "");
    ASSERT_TRUE(table.setData(table.index(5, TImpEdMappingTableModel::colDefault), "x"));
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(Frame().Model.FieldsList[5].IfNull, "Ignore") << "posted when left";
    EXPECT_EQ(Frame().Model.FieldDefs.size(), fields) << "no target field of its own";
    QTest::keyClick(&grid, Qt::Key_Insert);
    EXPECT_EQ(table.rowCount(), 7);
    EXPECT_EQ(grid.currentIndex().row(), 6);
}

// A frame made for a host's window without a parent widget is owned by that window (a transient
// window of it, where the platform knows foreign windows); with a parent widget it is that widget's
// child. The host repository's connection is the host's to give.
TEST_F(ImpEdFrame, AHostsWindowOwnsAFrameWithoutParent)
{
    test::ExpectTheHostsWindowOwnsAFrameWithoutParent<TImpEdFrm>();
    EXPECT_EQ(TImpEdFrm(nullptr, 0).AdoConnection(), nullptr);
}

TEST_F(ImpEdFrame, AnEditedMappingIsSavedAndTheRestStaysByteForByte)
{
    const QByteArray original = test::CheckedReadBytes(Dir + "/customers.qpk");
    Frame().SetTemplateFileName(Dir + "/customers.qpk");
    TImpEdMappingTableModel &table = test::NamedChild<TImpEdMappingTableModel>(Frame(), "FieldsListModel");
    const int city = MappingRow("city");
    ASSERT_TRUE(table.setData(table.index(city, TImpEdMappingTableModel::colDefault), "Nowhere"));
    Frame().tbSaveClick();
    QByteArray expected = original;
    expected.replace("Default=Unknown", "Default=Nowhere");
    EXPECT_EQ(test::CheckedReadBytes(Dir + "/customers.qpk"), expected);

    Edit.reset();
    Edit = std::make_unique<TZelTEdit>();
    Edit->SetParseConnection(true);
    Frame().SetTemplateFileName(Dir + "/customers.qpk");
    EXPECT_EQ(Frame().Model.FieldsList[size_t(MappingRow("city"))].Default, "Nowhere");
    // Reading the package text twice without edits gives the same text.
    EXPECT_EQ(Edit->Script(), Edit->Script());
}

// The value of one line of a field's block in a package file ("IfNull=" of the block "Field=city").
QString BlockValue(const QByteArray &Package, const QString &Field, const QString &Key)
{
    const QStringList lines = QString::fromUtf8(Package).split("\r\n");
    const qsizetype at = lines.indexOf("Field=" + Field);
    for (qsizetype i = at + 1; at >= 0 && i < lines.size() && !lines[i].isEmpty(); ++i)
        if (lines[i].startsWith(Key + "="))
            return lines[i].mid(Key.size() + 1);
    return "(none)";
}

// Save and Run encode the package while the template page is out of view; a later visit to the page
// must neither take its older text back nor lose the edit on the next save.
TEST_F(ImpEdFrame, AnEditSurvivesAVisitToTheTemplatePageAfterASaveOrARun)
{
    const QString file = Dir + "/customers.qpk";
    for (const bool run : {false, true}) {
        SCOPED_TRACE(run ? "after a run" : "after a save");
        // As the program opens a package: on the template page.
        Pages().setCurrentWidget(Page("tsScript"));
        Frame().SetTemplateFileName(file);
        ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join("\n").toStdString();

        Pages().setCurrentWidget(Page("tsTarget"));
        TImpEdMappingTableModel &table =
            test::NamedChild<TImpEdMappingTableModel>(Frame(), "FieldsListModel");
        const int city = MappingRow("city");
        const QString ifNull = run ? "Ignore" : "Reject";
        ASSERT_TRUE(table.setData(table.index(city, TImpEdMappingTableModel::colIfNull), ifNull));
        Pages().setCurrentWidget(Page("tsSql"));
        const QString sql = run ? "SELECT 3" : "SELECT 2";
        test::NamedChild<TSqlEditorFrm>(Frame(), "seSqlAfter").SetLines({sql});
        if (run) {
            TProgressSeen seen;
            const TRunOutcome outcome = Run(seen);
            ASSERT_TRUE(outcome.Started) << outcome.Message.toStdString();
        } else {
            Frame().tbSaveClick();
            EXPECT_EQ(BlockValue(test::CheckedReadBytes(file), "city", "IfNull"), ifNull);
        }

        Pages().setCurrentWidget(Page("tsScript"));
        EXPECT_TRUE(test::NamedChild<TTextEditorFrame>(Frame(), "seScript")
                        .Text()
                        .contains("Field=city\nMapping=Mapped To\nMappedTo=city\n"
                                  "Calculated=\nFormat=\nDefault=Unknown\nIfNull=" +
                                  ifNull + "\n"))
            << "the page shows the package as it is now";
        EXPECT_TRUE(test::NamedChild<TTextEditorFrame>(Frame(), "seScript")
                        .Text()
                        .contains("SqlAfter\n\n" + sql + "\n"));
        Pages().setCurrentWidget(Page("tsTarget"));
        EXPECT_EQ(Frame().Model.FieldsList[size_t(MappingRow("city"))].IfNull, ifNull);
        Pages().setCurrentWidget(Page("tsSql"));
        EXPECT_EQ(test::NamedChild<TSqlEditorFrm>(Frame(), "seSqlAfter").Lines(), QStringList({sql}));

        Frame().tbSaveClick();
        const QByteArray saved = test::CheckedReadBytes(file);
        EXPECT_EQ(BlockValue(saved, "city", "IfNull"), ifNull);
        EXPECT_TRUE(saved.endsWith("SqlAfter\r\n\r\n" + sql.toUtf8()));
        EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join("\n").toStdString();
    }
}

TEST_F(ImpEdFrame, AChangedPackageIsSavedDiscardedOrKeptAsTheUserAnswers)
{
    const QString file = Dir + "/customers.qpk";
    const QByteArray original = test::CheckedReadBytes(file);
    EXPECT_FALSE(Frame().Modified()) << "a new package as it starts";
    Frame().SetTemplateFileName(file);
    Pages().setCurrentWidget(Page("tsScript"));
    Pages().setCurrentWidget(Page("tsTarget"));
    EXPECT_FALSE(Frame().Modified()) << "opened and looked at";
    EXPECT_TRUE(Frame().QuerySaveChanges());
    EXPECT_TRUE(Prompts.Questions.isEmpty()) << "an unchanged package is closed without a question";

    TImpEdMappingTableModel &table = test::NamedChild<TImpEdMappingTableModel>(Frame(), "FieldsListModel");
    ASSERT_TRUE(table.setData(table.index(MappingRow("city"), TImpEdMappingTableModel::colIfNull), "Reject"));
    EXPECT_TRUE(Frame().Modified());
    Prompts.SaveAnswers = {saCancel, saDiscard, saSave};
    EXPECT_FALSE(Frame().QuerySaveChanges()) << "Cancel keeps the window open";
    EXPECT_TRUE(Frame().QuerySaveChanges()) << "Discard closes it";
    EXPECT_EQ(test::CheckedReadBytes(file), original);
    EXPECT_TRUE(Frame().QuerySaveChanges()) << "Save saves, then closes";
    EXPECT_EQ(BlockValue(test::CheckedReadBytes(file), "city", "IfNull"), "Reject");
    EXPECT_FALSE(Frame().Modified());
    ASSERT_EQ(Prompts.Questions.size(), 3);
    EXPECT_EQ(Prompts.Questions[0],
              "The package " + file + " has been changed.\nDo you want to save the changes?");

    // An SQL edit and a text typed on the template page are changes too.
    test::NamedChild<TSqlEditorFrm>(Frame(), "seSqlBefore").SetLines({"DELETE FROM customers"});
    EXPECT_TRUE(Frame().Modified());
    Frame().tbSaveClick();
    EXPECT_FALSE(Frame().Modified());
    Pages().setCurrentWidget(Page("tsScript"));
    test::NamedChild<TTextEditorFrame>(Frame(), "seScript")
        .SetText(test::NamedChild<TTextEditorFrame>(Frame(), "seScript")
                     .Text()
                     .replace("Default=Unknown", "Default=Elsewhere"));
    EXPECT_TRUE(Frame().Modified());

    // A new package has no name yet: a Save whose file dialog is cancelled keeps the window open.
    Frame().SetScript(QString::fromUtf8(original.mid(3)));
    EXPECT_FALSE(Frame().Modified());
    test::NamedChild<TSqlEditorFrm>(Frame(), "seSqlAfter").SetLines({"SELECT 1"});
    Prompts.SaveAnswers = {saSave};
    EXPECT_FALSE(Frame().QuerySaveChanges());
    EXPECT_EQ(Prompts.Questions.last(), "The package has been changed.\nDo you want to save the changes?");

    // Opening another package asks first; Cancel keeps the changed one without a file dialog.
    Prompts.SaveAnswers = {saCancel};
    Prompts.Answers = {file};
    Frame().tbOpenClick();
    EXPECT_EQ(Prompts.Answers.size(), 1u) << "no file dialog after Cancel";
    EXPECT_TRUE(Frame().Modified());
    Prompts.SaveAnswers = {saDiscard};
    Frame().tbOpenClick();
    EXPECT_TRUE(Prompts.Answers.empty());
    EXPECT_EQ(Frame().TemplateFileName(), file);
}

TEST_F(ImpEdFrame, ANewPackageShowsTheLinesOfTheFilePickedForIt)
{
    // The source file's browse button, as a user picks the file.
    Prompts.Answers.push_back(Dir + "/customers.csv");
    test::NamedChild<QToolButton>(test::NamedChild<TZelFileNameEdit>(Frame(), "fe"), "Button").click();
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join("\n").toStdString();
    TImpEdSourceGridModel &grid = test::NamedChild<TImpEdSourceGridModel>(Frame(), "gDataModel");
    ASSERT_EQ(grid.rowCount(), TImpEdSourceGridModel::FixedRows + 6) << "the header line and five lines";
    ASSERT_EQ(grid.columnCount(), 6) << "the file's five columns";
    EXPECT_EQ(grid.index(5, 1).data().toString(), "id");
    EXPECT_EQ(grid.index(6, 2).data().toString(), "Ada Lovelace");
    EXPECT_EQ(grid.index(9, 2).data().toString(), "Hopper, Jr.") << "a quoted comma";
    EXPECT_EQ(grid.index(10, 4).data().toString(), "11/05/2002");

    Prompts.Answers.push_back("1");
    Frame().SetFirstLineAsFieldsNamesClick();
    EXPECT_EQ(Frame().Model.SourceFieldNames(),
              QStringList({"[ID]", "[NAME]", "[CITY]", "[JOINED]", "[STATUS]"}));
    const QStringList script = Frame().Script();
    for (const char *line : {"DataSourceType=TEXT", "Delimited=True", "Delimiter=,", "Quote=\"",
                             "LineTerminator={CR}+{LF},{LF}", ":[JOINED]=[27,36]"})
        EXPECT_TRUE(script.contains(line)) << line << "\n" << script.join("\n").toStdString();
}

// When a run ends, the status lines show the engine's closing counters, the run log's figures, not
// those of its last progress report, which comes before the last rows are written.
TEST_F(ImpEdFrame, TheProgressWindowEndsWithTheRunsClosingCounters)
{
    QByteArray rows = "id,name,city,joined,status\r\n";
    for (int i = 1; i <= 200; ++i)
        rows += QByteArray::number(i) + ",Name " + QByteArray::number(i) + ",City,10/12/2015,gold\r\n";
    test::CheckedWriteBytes(Dir + "/customers.csv", rows);
    struct TCase
    {
        const char *From;
        const char *To;
        const char *Records;
        const char *Inserted;
        const char *Updated;
        const char *Rejected;
    };
    const TCase cases[] = {
        {"TransformationType=ADDUPDATE", "TransformationType=ADD", "200", "200", "0", "0"},
        // Every key is taken: the target refuses each row.
        {"TransformationType=ADDUPDATE", "TransformationType=ADD", "0", "0", "0", "200"},
        {"TransformationType=ADDUPDATE", "TransformationType=ADDUPDATE", "200", "0", "200", "0"},
    };
    for (const TCase &c : cases) {
        QByteArray text = test::CheckedReadBytes(Dir + "/customers.qpk");
        // The database layer's own SQLite writer, sending its rows in batches that outlast the
        // reading.
        text.replace("UPDATE customers SET name = trim(name)", "")
            .replace(c.From, c.To)
            .replace("BatchSize=0", "BatchSize=500")
            .replace("CommitData=False", "CommitData=True")
            .replace("DataTargetType=ODBC", "DataTargetType=SQLITE")
            .replace("Server=DRIVER=SQLite3;Database=sample.db\r\nDatabase=",
                     "Server=\r\nDatabase=" + Dir.toUtf8() + "/sample.db");
        test::CheckedWriteBytes(Dir + "/big.qpk", text);
        Frame().SetTemplateFileName(Dir + "/big.qpk");
        TProgressSeen seen;
        const TRunOutcome outcome = Run(seen);
        ASSERT_TRUE(outcome.Started) << outcome.Message.toStdString();
        ASSERT_EQ(seen.StatusLines.size(), TProgresFrm::StatusLines)
            << seen.StatusLines.join("|").toStdString();
        // The records read less the rejected and filtered ones.
        EXPECT_EQ(seen.StatusLines[8], QString("    Records:  ") + c.Records) << c.To;
        EXPECT_EQ(seen.StatusLines[9], QString("    Inserted:  ") + c.Inserted) << c.To;
        EXPECT_EQ(seen.StatusLines[11], QString("    Updated:  ") + c.Updated) << c.To;
        EXPECT_EQ(seen.StatusLines[12], QString("    Rejected:  ") + c.Rejected) << c.To;
        EXPECT_TRUE(outcome.Counters.contains(QString("Inserted: ") + c.Inserted + "  Updated: " + c.Updated))
            << outcome.Counters.toStdString();
        Prompts.Errors.clear();
    }
}

// A source file that is not there: the rows of the file before go, and it is said once per name.
TEST_F(ImpEdFrame, AMissingSourceFileClearsTheRowsAndIsSaidOncePerName)
{
    Frame().SetTemplateFileName(Dir + "/customers.qpk");
    TZelFileNameEdit &fe = test::NamedChild<TZelFileNameEdit>(Frame(), "fe");
    TImpEdSourceGridModel &grid = test::NamedChild<TImpEdSourceGridModel>(Frame(), "gDataModel");
    ASSERT_EQ(grid.index(TImpEdSourceGridModel::FixedRows + 1, 2).data().toString(), "Ada Lovelace");
    QSpinBox &records = test::NamedChild<QSpinBox>(Frame(), "rseRecords");
    struct TCase
    {
        const char *File;
        // Leaving the records box (which reloads the sample) rather than the file box.
        bool FromRecords;
        qsizetype Errors;
        bool Rows;
    };
    const TCase cases[] = {
        {"gone.csv", false, 1, false}, {"gone.csv", true, 1, false},      {"other.csv", false, 2, false},
        {"other.csv", true, 2, false}, {"customers.csv", false, 2, true}, {"gone.csv", false, 3, false},
    };
    for (const TCase &c : cases) {
        fe.SetText(c.File);
        if (c.FromRecords)
            emit records.editingFinished();
        else
            emit fe.EditingFinished();
        EXPECT_EQ(Prompts.Errors.size(), c.Errors) << c.File;
        EXPECT_EQ(!grid.index(TImpEdSourceGridModel::FixedRows + 1, 2).data().toString().isEmpty(), c.Rows)
            << c.File;
    }
    ASSERT_FALSE(Prompts.Errors.isEmpty());
    EXPECT_EQ(Prompts.Errors.last(), "Source File: gone.csv not found!");
}

// A value typed into a mapping cell and not committed yet is kept by the commands that read the
// mapping: Save and Check Script (Run encodes the package as Save does).
TEST_F(ImpEdFrame, AValueTypedIntoAnOpenMappingCellIsKept)
{
    Frame().SetTemplateFileName(Dir + "/customers.qpk");
    ASSERT_TRUE(test::ShowForKeys(Edit.get()));
    QTableView &grid = test::NamedChild<QTableView>(Frame(), "gFieldsList");
    const int city = MappingRow("city");
    for (const char *command : {"Save", "Check Script"}) {
        const QString value = QString("Town ") + command;
        // The editor closed before is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QModelIndex cell = grid.model()->index(city, TImpEdMappingTableModel::colDefault);
        grid.setCurrentIndex(cell);
        grid.edit(cell);
        QPointer<QLineEdit> editor = grid.viewport()->findChild<QLineEdit *>();
        ASSERT_TRUE(editor) << command;
        editor->setText(value);
        if (QString(command) == "Save")
            Frame().tbSaveClick();
        else
            Frame().tbCheckScriptClick();
        EXPECT_EQ(Frame().Model.FieldsList[size_t(city)].Default, value) << command;
        EXPECT_TRUE(!editor || !editor->isVisible()) << "the editor is closed after " << command;
    }
    EXPECT_TRUE(QString::fromUtf8(test::CheckedReadBytes(Dir + "/customers.qpk")).contains("Town Save"));
}

// A date format or source field typed into the mapping panel or the grid's cell stays as typed when
// the box is left with Tab, although the list holds longer entries that begin with it.
TEST_F(ImpEdFrame, WhatIsTypedIntoAFormatOrSourceBoxStandsWhenItIsLeft)
{
    Frame().SetTemplateFileName(Dir + "/customers.qpk");
    ASSERT_TRUE(test::ShowForKeys(Edit.get()));
    QTableView &grid = test::NamedChild<QTableView>(Frame(), "gFieldsList");
    const int joined = MappingRow("joined");
    struct TCase
    {
        const char *Box;
        const char *Typed;
    };
    for (const TCase c : {TCase{"cbDateFormat", "YYYY-MM-DD"}, TCase{"cbDateFormat", "yyyy-mm-dd"},
                          TCase{"cbDateFormat", "DD/MM/YYYY"}, TCase{"cbVariables", "na"},
                          TCase{"grid", "YYYY-MM-DD"}, TCase{"grid", "dd/mm/yyyy"}}) {
        SCOPED_TRACE(std::string(c.Box) + " " + c.Typed);
        // Tab out of a cell opened the next cell's box: leaving the cell closes it.
        grid.setCurrentIndex(grid.model()->index(joined, TImpEdMappingTableModel::colField));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QComboBox *box = nullptr;
        if (QString(c.Box) == "grid") {
            const QModelIndex cell = grid.model()->index(joined, TImpEdMappingTableModel::colDateFormat);
            grid.setCurrentIndex(cell);
            grid.edit(cell);
            box = grid.viewport()->findChild<QComboBox *>();
        } else {
            box = &test::NamedChild<QComboBox>(Frame(), c.Box);
            box->setFocus(Qt::TabFocusReason);
        }
        ASSERT_NE(box, nullptr);
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), c.Typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const TMappingRow &row = Frame().Model.FieldsList[size_t(joined)];
        EXPECT_EQ(QString(c.Box) == "cbVariables" ? row.MappedTo : row.DateFormat, c.Typed);
        if (QString(c.Box) != "grid") {
            EXPECT_EQ(box->currentText(), c.Typed);
        }
    }
}

TEST_F(ImpEdFrame, APackageWithoutSourceFieldsSaysHowToAddThem)
{
    OpenEdited("nofields.qpk",
               ":id=[1,4]\r\n:name=[5,24]\r\n:city=[25,40]\r\n:joined=[41,50]\r\n:status=[51,58]\r\n", "");
    ASSERT_EQ(Prompts.Errors.size(), 1);
    EXPECT_EQ(Prompts.Errors[0],
              "No source fields are defined for ./customers.csv: add them as columns of the package editor's "
              "source grid "
              "(\"Add New Column\" or \"Set number of fields\"), then name them with \"Set "
              "First Line As Field's Names\"");
}

TEST_F(ImpEdFrame, ARunShowsItsCountersLogAndRejectedRow)
{
    // Without SQL after the rows, the status lines keep the counters when the run has ended.
    OpenEdited("customers.qpk", "UPDATE customers SET name = trim(name)", "");
    Pages().setCurrentWidget(Page("tsLog"));
    EXPECT_EQ(test::NamedChild<QTreeWidget>(Frame(), "lvLog").topLevelItemCount(), 0) << "no log yet";

    TProgressSeen seen;
    const TRunOutcome outcome = Run(seen);
    EXPECT_TRUE(outcome.Started);
    EXPECT_EQ(outcome.Code, recSucceeded) << outcome.Message.toStdString();
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join("\n").toStdString();
    ASSERT_EQ(seen.StatusLines.size(), TProgresFrm::StatusLines);
    EXPECT_EQ(seen.StatusLines[2], "    Target:   customers");
    // The engine counts the records read less the rejected and filtered ones.
    EXPECT_EQ(seen.StatusLines[8], "    Records:  4");
    EXPECT_EQ(seen.StatusLines[9], "    Inserted:  4");
    EXPECT_EQ(seen.StatusLines[11], "    Updated:  0");
    EXPECT_EQ(seen.StatusLines[12], "    Rejected:  1");
    EXPECT_EQ(
        outcome.Counters,
        "Read: 5  Inserted: 4  Updated: 0  Deleted: 0  Rejected: 1  Filtered: 0  Errors: 0  Rolled back: 0");

    // The log page, on view during the run, shows the run log line for line.
    const QStringList lines =
        QString::fromUtf8(test::CheckedReadBytes(Dir + "/Ferl.log")).split("\r\n", Qt::SkipEmptyParts);
    QTreeWidget &view = test::NamedChild<QTreeWidget>(Frame(), "lvLog");
    ASSERT_EQ(view.topLevelItemCount(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList parts = lines[i].split('\t');
        QTreeWidgetItem *item = view.topLevelItem(i);
        EXPECT_EQ(item->text(0), QString::number(i + 1));
        EXPECT_EQ(item->text(1), parts.value(0));
        EXPECT_EQ(item->text(2), parts.value(1));
        EXPECT_EQ(item->text(3), parts.mid(2).join('\t'));
    }
    EXPECT_EQ(lines.filter(QRegularExpression("\tInserted: 4 Record\\(s\\)$")).size(), 1);
    // The progress list shows the same messages, in order.
    ASSERT_FALSE(seen.Messages.isEmpty());
    for (int i = 0; i < seen.Messages.size(); ++i)
        EXPECT_EQ(seen.Messages[i], lines[i].section('\t', 2, -1)) << i;

    Pages().setCurrentWidget(Page("tsRejected"));
    EXPECT_EQ(test::NamedChild<TTextEditorFrame>(Frame(), "seRejected").Text(),
              "4\tHopper, Jr.\tArlington\tnot a date\tbronze\r\n");
    test::NamedChild<TTextEditorFrame>(Frame(), "seRejected").Command(TTextEditorFrame::ecClear)->trigger();
    EXPECT_EQ(test::CheckedReadBytes(Dir + "/Rejected Records.tab"), "\xEF\xBB\xBF");
}

TEST_F(ImpEdFrame, ARunFromTheCommandLineClosesItsWindowAndReportsAFailure)
{
    Frame().SetTemplateFileName(Dir + "/customers.qpk");
    test::Sqlite(Dir + "/sample.db", "drop table customers");
    Frame().CommandLineRun = true;
    const TRunOutcome outcome = Frame().ExecuteScript();
    EXPECT_TRUE(outcome.Started);
    EXPECT_EQ(outcome.Code, recRunFailed);
    EXPECT_TRUE(outcome.Message.contains("customers")) << outcome.Message.toStdString();
}

TEST_F(ImpEdFrame, OpenedPackagesAreRememberedAcrossEditors)
{
    const QString second = Dir + "/second.qpk";
    QFile::copy(Dir + "/customers.qpk", second);
    // Earlier tests of the same process opened packages of their own: the list starts empty.
    for (int i = 0; i < TRecentFiles::Count; ++i)
        Frame().Recent.SetEntry(i, QString());
    for (const QString &name : {Dir + "/customers.qpk", second}) {
        Prompts.Answers.push_back(name);
        Frame().tbOpenClick();
    }
    Edit.reset();
    Edit = std::make_unique<TZelTEdit>();
    Edit->SetParseConnection(true);
    EXPECT_EQ(Frame().Recent.Entry(0), Dir + "/customers.qpk");
    EXPECT_EQ(Frame().Recent.Entry(1), second);
    EXPECT_EQ(test::NamedChild<QAction>(Frame(), "f2").text(), second);
    Frame().RecentFileClick(1);
    EXPECT_EQ(Frame().TemplateFileName(), second);
    QFile::remove(second);
    Frame().RecentFileClick(1);
    ASSERT_EQ(Prompts.Errors.size(), 1) << "a recent package gone missing says so";
    EXPECT_TRUE(Prompts.Errors[0].contains("second.qpk"));
}

TEST_F(ImpEdFrame, TheTemplatePageMasksSecretsAndSecretPackagesAreSavedPrivately)
{
    OpenEdited("secret.qpk", "Password=\r\nPort=0\r\nTimeout=0", "Password=hunter2\r\nPort=0\r\nTimeout=0");
    Pages().setCurrentWidget(Page("tsScript"));
    const QString shown = test::NamedChild<TTextEditorFrame>(Frame(), "seScript").Text();
    EXPECT_FALSE(shown.contains("hunter2"));
    EXPECT_TRUE(shown.contains("Password=********"));

    // An edit elsewhere on the page is taken over; the masked password keeps its value.
    test::NamedChild<TTextEditorFrame>(Frame(), "seScript")
        .SetText(QString(shown).replace("Default=Unknown", "Default=Elsewhere"));
    Pages().setCurrentWidget(Page("tsTarget"));
    EXPECT_EQ(Frame().Model.FRConnection.Logon.Password, "hunter2");
    ASSERT_GE(MappingRow("city"), 0) << Prompts.Errors.join("\n").toStdString();
    EXPECT_EQ(Frame().Model.FieldsList[size_t(MappingRow("city"))].Default, "Elsewhere");

    Prompts.Answers.push_back(Dir + "/saved.qpk");
    Frame().tbSaveAsClick();
    EXPECT_TRUE(test::CheckedReadBytes(Dir + "/saved.qpk").contains("Password=hunter2"));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(Dir + "/saved.qpk") & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFile::permissions(Dir + "/saved.qpk") & QFileDevice::ReadOwner);
    Prompts.Answers.push_back(Dir + "/plain.qpk");
    Frame().SetTemplateFileName(Dir + "/customers.qpk");
    Frame().tbSaveAsClick();
    EXPECT_TRUE(QFile::permissions(Dir + "/plain.qpk") & QFileDevice::ReadOther);
}

TEST_F(ImpEdFrame, ATemplateTheReaderRefusesLeavesThePackageAsItWas)
{
    Frame().SetTemplateFileName(Dir + "/customers.qpk");
    Pages().setCurrentWidget(Page("tsScript"));
    const QString shown = test::NamedChild<TTextEditorFrame>(Frame(), "seScript").Text();
    test::NamedChild<TTextEditorFrame>(Frame(), "seScript")
        .SetText(QString(shown).replace("TransformationType=ADDUPDATE", "TransformationType=MERGE"));
    Pages().setCurrentWidget(Page("tsTarget"));
    ASSERT_EQ(Prompts.Errors.size(), 1);
    EXPECT_TRUE(Prompts.Errors[0].contains("MERGE is not a known transformation type"));
    EXPECT_EQ(Frame().Model.FWConnection.TransformationType, ttADDUPDATE);
    EXPECT_EQ(test::NamedChild<TImpEdMappingTableModel>(Frame(), "FieldsListModel").rowCount(), 5);
    QCoreApplication::processEvents();
    EXPECT_EQ(Pages().currentWidget(), Page("tsScript")) << "back to the page, to mend the text";
    EXPECT_TRUE(
        test::NamedChild<TTextEditorFrame>(Frame(), "seScript").Text().contains("TransformationType=MERGE"));
}

TEST_F(ImpEdFrame, DroppingAMappingRowOnTheTopCaptionMapsIt)
{
    Frame().SetTemplateFileName(Dir + "/customers.qpk");
    TImpEdSourceGridModel &grid = test::NamedChild<TImpEdSourceGridModel>(Frame(), "gDataModel");
    const int status = MappingRow("status");
    QMimeData drag;
    drag.setData(TImpEdSourceGridModel::MappingRowMimeType, QByteArray::number(status));
    grid.dropMimeData(&drag, Qt::CopyAction, -1, -1, grid.index(3, 1));
    EXPECT_EQ(Frame().Model.FieldsList[size_t(status)].MappedTo, "status") << "row 3 maps nothing";
    grid.dropMimeData(&drag, Qt::CopyAction, -1, -1, grid.index(0, 1));
    EXPECT_EQ(Frame().Model.FieldsList[size_t(status)].MappedTo, "id");
    EXPECT_EQ(grid.index(0, 1).data().toString(), "ID STATUS ");
}

// Drags mapping row Row with the mouse and drops it at At (a point of the source grid's viewport). The
// mouse goes down on the row's field name and moves past the drag distance, so the mapping view
// starts its drag; the offscreen platform's drag manager does not move, so the drag's enter, move
// and drop are sent to the window at the drop point, as the drag manager of a desktop sends them.
void DragMappingRow(TImpEdFrm &Frame, int Row, QPoint At)
{
    QTableView &from = test::NamedChild<QTableView>(Frame, "gFieldsList");
    // The view makes its drag as a child of its own, which the platform deletes once the drag is over.
    const auto started = [&from]() -> QDrag * {
        const QList<QDrag *> drags = from.findChildren<QDrag *>(QString(), Qt::FindDirectChildrenOnly);
        return drags.isEmpty() ? nullptr : drags.last();
    };
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QPoint start = from.visualRect(test::NamedChild<TImpEdMappingTableModel>(Frame, "FieldsListModel")
                                             .index(Row, TImpEdMappingTableModel::colField))
                             .center();
    QTest::mousePress(from.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 3 && !started(); ++step)
        QTest::mouseMove(from.viewport(), start + QPoint(0, step * QApplication::startDragDistance()));
    QTest::mouseRelease(from.viewport(), Qt::LeftButton, Qt::NoModifier,
                        start + QPoint(0, 3 * QApplication::startDragDistance()));
    ASSERT_TRUE(started()) << "the mapping table starts a drag";
    QDrag &drag = *started();
    EXPECT_EQ(drag.mimeData()->data(TImpEdSourceGridModel::MappingRowMimeType), QByteArray::number(Row));

    QWidget *window = Frame.window();
    const QPoint point = test::NamedChild<QTableView>(Frame, "gData").viewport()->mapTo(window, At);
    QWindow *handle = window->windowHandle();
    QDragEnterEvent enter(point, drag.supportedActions(), drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &enter);
    QDragMoveEvent move(point, drag.supportedActions(), drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
    if (enter.isAccepted()) {
        move.setDropAction(enter.dropAction());
        move.accept();
    }
    QCoreApplication::sendEvent(handle, &move);
    ASSERT_TRUE(move.isAccepted()) << "the source grid takes the drag";
    QDropEvent drop(QPointF(point), drag.supportedActions(), drag.mimeData(), Qt::NoButton, Qt::NoModifier);
    drop.setDropAction(move.dropAction());
    QCoreApplication::sendEvent(handle, &drop);
}

// A mapping row dragged with the mouse onto the top caption of a source column maps the row to it,
// wherever in the cell it lands; dropped lower in the grid it maps nothing.
TEST_F(ImpEdFrame, AMappingRowDraggedWithTheMouseOntoAColumnMapsIt)
{
    Frame().SetTemplateFileName(Dir + "/customers.qpk");
    Pages().setCurrentWidget(Page("tsTarget"));
    ASSERT_TRUE(test::ShowForKeys(Edit.get()));
    QTableView &grid = test::NamedChild<QTableView>(Frame(), "gData");
    const int status = MappingRow("status");
    const auto cell = [&grid](int Row, int Column) {
        return grid.visualRect(grid.model()->index(Row, Column));
    };
    const auto mappedTo = [this, status] { return Frame().Model.FieldsList[size_t(status)].MappedTo; };

    DragMappingRow(Frame(), status, cell(3, 1).center());
    EXPECT_EQ(mappedTo(), "status") << "a caption row below the top maps nothing";
    DragMappingRow(Frame(), status, cell(0, 1).center());
    EXPECT_EQ(mappedTo(), "id");
    EXPECT_EQ(test::NamedChild<TImpEdSourceGridModel>(Frame(), "gDataModel").index(0, 1).data().toString(),
              "ID STATUS ");
    EXPECT_EQ(test::NamedChild<QComboBox>(Frame(), "cbVariables").currentText(), "id")
        << "the mapping panel shows the row as it is now";
    for (const QPoint at : {cell(0, 2).topLeft() + QPoint(3, 1), cell(0, 3).bottomLeft() + QPoint(3, -1)}) {
        DragMappingRow(Frame(), status, at);
        EXPECT_NE(mappedTo(), "id") << "the edges of the cell take the drop too";
    }
    EXPECT_EQ(mappedTo(), "city");
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join("\n").toStdString();
}

// What Ctrl+C puts on the clipboard while the rows are selected.
QString CopyOf(QTreeWidget &View, const QList<QTreeWidgetItem *> &Rows)
{
    QGuiApplication::clipboard()->clear();
    View.clearSelection();
    for (QTreeWidgetItem *row : Rows)
        row->setSelected(true);
    View.setFocus();
    QTest::keyClick(&View, Qt::Key_C, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text();
}

TEST_F(ImpEdFrame, ALogLineCutAtItsColumnShowsWholeInItsTooltipAndItsCopy)
{
    QString message = "Reader:{customers}\tThe value of field [JOINED] is not a date:";
    for (int i = 0; i < 60; ++i)
        message += " not a date";
    test::CheckedWriteBytes(
        Dir + "/Ferl.log", "\xEF\xBB\xBFInformation\t2024-05-01 10:00:00.000\tStarted\r\nWarning\t2024-05-01 "
                           "10:00:01.000\t" +
                               message.toUtf8() + "\r\n");
    Frame().SetLogFile(Dir + "/Ferl.log");
    ASSERT_TRUE(test::ShowForKeys(Edit.get()));
    Pages().setCurrentWidget(Page("tsLog"));
    QTreeWidget &log = test::NamedChild<QTreeWidget>(Frame(), "lvLog");
    ASSERT_EQ(log.topLevelItemCount(), 2);
    const QModelIndex shortText = log.model()->index(0, 3);
    const QModelIndex cut = log.model()->index(1, 3);
    EXPECT_EQ(cut.data().toString(), message);
    EXPECT_EQ(test::ToolTipOf(log, shortText), "") << "a text shown whole has no tooltip";
    EXPECT_EQ(test::ToolTipOf(log, cut), message);
    EXPECT_EQ(CopyOf(log, {log.topLevelItem(1)}), "2\tWarning\t2024-05-01 10:00:01.000\t" + message);
    EXPECT_EQ(CopyOf(log, {log.topLevelItem(1), log.topLevelItem(0)}),
              "1\tInformation\t2024-05-01 10:00:00.000\tStarted\n2\tWarning\t2024-05-01 10:00:01.000\t" +
                  message);

    // An empty name gets the default (the same file here) and the log is listed once.
    Pages().setCurrentWidget(Page("tsTarget"));
    Frame().SetLogFile(QString());
    Pages().setCurrentWidget(Page("tsLog"));
    EXPECT_EQ(log.topLevelItemCount(), 2);
}

TEST(ProgressWindow, TabWalksItInTheOrderItIsShown)
{
    test::EnsureApplication();
    TProgresFrm progress;
    ASSERT_TRUE(test::ShowForKeys(&progress));
    // Shown for the keys only: no run starts.
    progress.Timer1->stop();
    const QList<QWidget *> shown = test::VisualOrder(&progress);
    EXPECT_EQ(test::WidgetNames(shown), QStringList({"PList", "cbClosed", "cbClear", "BtnCancel"}));
    EXPECT_EQ(test::WidgetNames(test::TabChain(&progress, shown.first())), test::WidgetNames(shown));
}

TEST(ProgressWindow, AMessageCutAtItsColumnShowsWholeInItsTooltipAndItsCopy)
{
    test::EnsureApplication();
    TProgresFrm progress;
    ASSERT_TRUE(test::ShowForKeys(&progress));
    progress.Timer1->stop();
    TLogMessage message;
    message.Status = "Error";
    message.MessageText = "Cannot connect to the target: " + QString(300, 'x');
    progress.WriteToLog(message);
    QTreeWidget &list = test::NamedChild<QTreeWidget>(progress, "PList");
    ASSERT_EQ(list.topLevelItemCount(), 1);
    EXPECT_EQ(test::ToolTipOf(list, list.model()->index(0, 2)), message.MessageText);
    EXPECT_EQ(CopyOf(list, {list.topLevelItem(0)}), "0\tError\t" + message.MessageText);
}

} // namespace
