// The SQL editor of the package editor: find and replace on its SQL, and its script run batch by batch
// against a real SQLite database through its ODBC driver.

#include "editor/SqlEditorUn.h"
#include "foundation/ZelTypes.h"
#include "ui/SqlLogFrameUn.h"
#include "ui/ZelEditorSearch.h"
#include "ui/dlgReplaceText.h"

#include "support/ModalHelpers.h"
#include "support/QtTestApplication.h"
#include "support/RecordingPrompts.h"
#include "support/SamplePackage.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>

#include <gtest/gtest.h>

#include <tuple>

using namespace ferrolin;

namespace {

class SqlEditor : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }
    void SetUp() override { SearchSettings() = TSearchSettings(); }

    test::RecordingPrompts Prompts;
};

TEST_F(SqlEditor, FindAndReplaceInTheSqlEditor)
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
    editor.Command(TTextEditorFrame::ecReplace)->trigger();
    EXPECT_EQ(editor.Text(), "select title from t\nwhere title = 'x' and nickname <> 'title'\n")
        << "whole words, any case, from the start of the text";
    EXPECT_EQ(SearchSettings().ReplaceHistory.split("\r\n").constFirst(), "title");
    EXPECT_TRUE(SearchSettings().StartAtCaret);

    // Find Next and Find Previous repeat the remembered search from the caret.
    SearchSettings().TextToFind = "title";
    SearchSettings().MatchCase = true;
    editor.Editor().setCursorPosition(0, 0);
    editor.Command(TTextEditorFrame::ecRepeat)->trigger();
    int line = -1, from = -1, lineTo = -1, to = -1;
    editor.Editor().getSelection(&line, &from, &lineTo, &to);
    EXPECT_EQ(std::tuple(line, from, to), std::tuple(0, 7, 12));
    editor.Command(TTextEditorFrame::ecRepeat)->trigger();
    editor.Editor().getSelection(&line, &from, &lineTo, &to);
    EXPECT_EQ(std::tuple(line, from), std::tuple(1, 6));
    editor.Command(TTextEditorFrame::ecPrevious)->trigger();
    editor.Editor().getSelection(&line, &from, &lineTo, &to);
    EXPECT_EQ(std::tuple(line, from), std::tuple(0, 7));

    // Nothing found: a beep, and the text stays.
    SearchSettings().TextToFind = "missing";
    editor.Command(TTextEditorFrame::ecRepeat)->trigger();
    EXPECT_EQ(Prompts.Beeps, 1);
    SearchSettings().ReplacementText = "x";
    RunEditorSearch(true, false, editor.Editor());
    EXPECT_EQ(Prompts.Beeps, 2);
    EXPECT_EQ(editor.Text(), "select title from t\nwhere title = 'x' and nickname <> 'title'\n");
}

TEST_F(SqlEditor, TheSqlEditorRunsItsBatchesAgainstTheTarget)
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
    editor.Command(TTextEditorFrame::ecStop)->setChecked(false);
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
    editor.Command(TTextEditorFrame::ecStop)->setChecked(true);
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

} // namespace
