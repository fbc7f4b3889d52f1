// The text and SQL editor frames: find and replace, the SQL script run batch by batch against a real
// SQLite database through its ODBC driver, and the SQL log.

#include "ui/DMToolsUn.h"
#include "ui/SqlEditorUn.h"
#include "ui/SqlLogFrameUn.h"
#include "ui/dlgReplaceText.h"

#include "support/FocusOrder.h"
#include "support/ItemViewTips.h"
#include "support/ModalHelpers.h"
#include "support/QtTestApplication.h"
#include "support/RecordingPrompts.h"
#include "support/SamplePackage.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

class TextEditors : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }
    void SetUp() override { SearchSettings() = TSearchSettings(); }

    test::RecordingPrompts Prompts;
};

TEST_F(TextEditors, FindAndReplaceInTheSqlEditor)
{
    TSqlEditorFrm editor;
    editor.SetText("select Name from t\nwhere name = 'x' and nickname <> 'name'\n");

    // The replace dialog as the user fills it in.
    test::OnNextModal([](QWidget *Modal) {
        auto *dialog = qobject_cast<TTextReplaceDialog *>(Modal);
        ASSERT_NE(dialog, nullptr);
        dialog->SetSearchText("name");
        dialog->SetReplaceText("title");
        dialog->SetSearchWholeWords(true);
        dialog->SetSearchCaseSensitive(false);
        dialog->SetSearchFromCursor(false);
        dialog->SetSearchInSelectionOnly(false);
        dialog->SetSearchBackwards(false);
        dialog->accept();
    });
    editor.tbReplace->trigger();
    EXPECT_EQ(editor.Text(), "select title from t\nwhere title = 'x' and nickname <> 'title'\n")
        << "whole words, any case, from the start of the text";
    EXPECT_EQ(SearchSettings().ReplaceHistory.split("\r\n").constFirst(), "title");
    EXPECT_TRUE(SearchSettings().StartAtCaret);

    // Find Next and Find Previous repeat the remembered search from the caret.
    SearchSettings().TextToFind = "title";
    SearchSettings().MatchCase = true;
    editor.smEditor->setCursorPosition(0, 0);
    editor.tbRepeat->trigger();
    int line = -1, from = -1, lineTo = -1, to = -1;
    editor.smEditor->getSelection(&line, &from, &lineTo, &to);
    EXPECT_EQ(std::tuple(line, from, to), std::tuple(0, 7, 12));
    editor.tbRepeat->trigger();
    editor.smEditor->getSelection(&line, &from, &lineTo, &to);
    EXPECT_EQ(std::tuple(line, from), std::tuple(1, 6));
    editor.tbPrevious->trigger();
    editor.smEditor->getSelection(&line, &from, &lineTo, &to);
    EXPECT_EQ(std::tuple(line, from), std::tuple(0, 7));

    // Nothing found: a beep, and the text stays.
    SearchSettings().TextToFind = "missing";
    editor.tbRepeat->trigger();
    EXPECT_EQ(Prompts.Beeps, 1);
    SearchSettings().ReplacementText = "x";
    RunEditorSearch(true, false, *editor.smEditor);
    EXPECT_EQ(Prompts.Beeps, 2);
    EXPECT_EQ(editor.Text(), "select title from t\nwhere title = 'x' and nickname <> 'title'\n");
}

TEST_F(TextEditors, TheSqlEditorRunsItsBatchesAgainstTheTarget)
{
    const QString documents = test::makeTempDir();
    qputenv("FERROLIN_COMMON_DOCUMENTS", documents.toUtf8());
    const QString database = documents + "/editor.db";
    TWriterConnection target;
    target.ConnectionType = dtODBC;
    target.Logon.Server = "DRIVER=SQLite3;Database=" + database;
    target.Sql.Separator = "GO";
    TSqlEditorFrm editor;
    editor.SetConnection(target);
    editor.SetLines({"create table t(a text)", " go ", "", "GO", "insert into t values ('one')", "GO",
                     "insert into nowhere values (1)", "GO",
                     "insert into t values ('<CommonDocumentsDir>')"});
    editor.tbStop->setChecked(false);
    editor.tbRunClick();
    TSqlLogFrame &log = *editor.LogPanel;
    ASSERT_EQ(log.RowCount(), 4) << "the blank batch runs nothing";
    EXPECT_EQ(log.Cell(0, TSqlLogFrame::colSql), "create table t(a text)");
    EXPECT_EQ(log.Cell(0, TSqlLogFrame::colMessage), "OK");
    EXPECT_EQ(log.Status(2), 2);
    EXPECT_TRUE(log.Cell(2, TSqlLogFrame::colMessage).contains("nowhere"));
    EXPECT_EQ(log.Status(3), 0);
    EXPECT_GE(log.TimeTakenMs(0), 0);
    // Only the batch after the last separator line has the path macro expanded.
    EXPECT_EQ(test::Sqlite(database, "select a from t order by rowid"), QStringList({"one", documents}));

    // With "Stop on Error" down a failing batch ends the run.
    log.Clear();
    editor.tbStop->setChecked(true);
    editor.SetLines({"insert into nowhere values (1)", "GO", "insert into t values ('two')"});
    editor.tbRunClick();
    EXPECT_EQ(log.RowCount(), 1);
    EXPECT_EQ(test::Sqlite(database, "select count(*) from t"), QStringList({"2"}));

    // A separator typed in lower case never matches: the whole text is one batch.
    log.Clear();
    target.Sql.Separator = "go";
    editor.SetConnection(target);
    editor.SetLines({"insert into t values ('x')", "go", "insert into t values ('y')"});
    editor.tbRunClick();
    EXPECT_EQ(log.RowCount(), 1);
}

TEST_F(TextEditors, TheSqlLogTextPastesWithCtrlV)
{
    TSqlLogFrame log;
    QStringList shortcuts;
    for (QAction *action : log.TextMenu->actions())
        if (action->text() == "Paste")
            shortcuts.append(action->shortcut().toString());
    EXPECT_EQ(shortcuts, QStringList({"Ctrl+V"}));
    log.SetSQL("  select 1  ");
    log.SetMessage("OK", 0);
    EXPECT_EQ(log.TextLines(), QStringList({"select 1", "OK"}));
    log.Clear();
    EXPECT_EQ(log.RowCount(), 0);
    EXPECT_TRUE(log.TextLines().isEmpty());
}

// A statement or message cut in the log's grid, at its column's width or at its row's height, shows
// whole in its tooltip; Ctrl+C copies the selected rows whole, Ctrl+A selects every row.
TEST_F(TextEditors, AStatementCutInTheSqlLogShowsWholeInItsTooltipAndItsCopy)
{
    TSqlLogFrame log;
    log.resize(700, 300);
    ASSERT_TRUE(test::ShowForKeys(&log));
    QTableView &grid = *log.gLog;
    grid.horizontalHeader()->setStretchLastSection(false);
    grid.setColumnWidth(TSqlLogFrame::colSql, 120);
    grid.setColumnWidth(TSqlLogFrame::colMessage, 120);
    QString wide = "select id, name, city, status from customers where";
    for (int i = 0; i < 20; ++i)
        wide += QString(" id <> %1 and").arg(i);
    wide += " 1 = 1";
    const QString lines = "select 1\nfrom t\nwhere 1 = 1";
    const QString error = "no such table: nowhere; the statement was not run " + QString(80, '.');
    log.SetSQL("select 1");
    log.SetMessage("OK", 0);
    log.SetSQL(wide);
    log.SetMessage("OK", 0);
    log.SetSQL(lines);
    log.SetMessage(error, 2);
    ASSERT_EQ(log.RowCount(), 3);
    const struct
    {
        int Row;
        TSqlLogFrame::TColumn Column;
        QString Tip;
    } cells[] = {
        {0, TSqlLogFrame::colSql, QString()}, // shown whole
        {0, TSqlLogFrame::colMessage, QString()},
        {1, TSqlLogFrame::colSql, wide},  // cut at the column's width
        {2, TSqlLogFrame::colSql, lines}, // cut at the row's height
        {2, TSqlLogFrame::colMessage, error},
    };
    for (const auto &cell : cells) {
        SCOPED_TRACE(testing::Message() << "row " << cell.Row << " column " << cell.Column);
        EXPECT_EQ(test::ToolTipOf(grid, grid.model()->index(cell.Row, cell.Column)), cell.Tip);
    }

    const auto copied = [&grid] {
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
        return QGuiApplication::clipboard()->text();
    };
    const auto row = [&log](int Row) {
        QStringList cells;
        for (int c = 0; c < TSqlLogFrame::colCount; ++c)
            cells.append(log.Cell(Row, TSqlLogFrame::TColumn(c)));
        return cells.join('\t');
    };
    grid.setFocus();
    grid.selectRow(1);
    const QString one = copied();
    EXPECT_EQ(one, row(1));
    EXPECT_TRUE(one.contains("\t" + wide + "\tOK\t")) << one.toStdString();
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(copied(), QStringList({row(0), row(1), row(2)}).join('\n'));
}

TEST_F(TextEditors, CompletionListsMarkTheirEntriesWithTheSharedImages)
{
    TdmTools &tools = dmTools();
    TCompletionProposal scp;
    tools.AssignKeywords(scp);
    ASSERT_EQ(scp.InsertList.size(), scp.ItemList.size());
    EXPECT_EQ(scp.InsertList.constLast(), "") << "no table names: one empty entry";
    EXPECT_EQ(scp.ItemList.constLast(), "\\image{204}");
    EXPECT_TRUE(scp.ItemList.constFirst().startsWith("\\image{203}"));

    tools.SetFunctionCatalog({{"LeftString", "LeftString(s, n)", "The first n characters", zeftString},
                              {"Pi", "Pi", "", zeftMath}});
    tools.AssignPascalKeywords(scp);
    EXPECT_EQ(scp.InsertList.constLast(), "Pi");
    EXPECT_EQ(scp.ItemList.constLast(), "\\image{135}Pi");
    EXPECT_TRUE(scp.ItemList.contains("\\image{135}LeftString => The first n characters"));
    EXPECT_TRUE(tools.GeneralKeywords().contains("LeftString"));
    tools.AssignPythonKeywords(scp);
    EXPECT_FALSE(tools.GeneralKeywords().contains("LeftString"));
    EXPECT_TRUE(tools.GeneralKeywords().contains("lambda"));
    tools.AssignPascalKeywords(scp);
    EXPECT_TRUE(tools.GeneralKeywords().contains("LeftString"));
    tools.SetFunctionCatalog({});
}

TEST_F(TextEditors, ImagesOfConnectionKindsAndRepositoryEntries)
{
    EXPECT_EQ(ConnectionImageIndex(dsPOP3, 7), 7);
    EXPECT_EQ(ConnectionImageIndex(dsQVD, 7), 188);
    EXPECT_EQ(ConnectionImageIndex(dtOracle, 7), 1);
    EXPECT_EQ(RepositoryImageIndex(341), 3);
    EXPECT_EQ(RepositoryImageIndex(0), 3);
    EXPECT_EQ(RepositoryImageIndex(999), 0);
    // Every picture a window shows by number exists.
    for (int index : {int(imgOpen), int(imgSave), int(imgRun), int(imgImport), int(imgFunction),
                      int(imgKeyword), int(imgTable), 139, 3})
        EXPECT_FALSE(dmTools().Image(index).isNull()) << index;
    for (int index = 0; index < 3; ++index)
        EXPECT_FALSE(dmTools().LogImage(index).isNull());
}

} // namespace
