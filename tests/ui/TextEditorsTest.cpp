// The text editor frame and the SQL log: their tool bars, the SQL log's rows, filters and copies, the
// completion lists, the shared images and the themes.

#include "foundation/ZelException.h"
#include "ui/SqlLogFrameUn.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelEditorColors.h"
#include "ui/ZelEditorSearch.h"
#include "ui/ZelFilterHeader.h"
#include "ui/ZelGridFindDlg.h"
#include "ui/ZelImages.h"
#include "ui/ZelKeywords.h"
#include "ui/ZelTheme.h"
#include "ui/dlgReplaceText.h"

#include "support/FocusOrder.h"
#include "support/ItemViewTips.h"
#include "support/ModalHelpers.h"
#include "support/NamedChild.h"
#include "support/QtTestApplication.h"
#include "support/RecordingPrompts.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace ferrolin;

namespace {

// Drives live SQL log and text editor frames, the keyword lists, the image tables and the theme
// object, mostly through public calls and named child widgets, and compares what they then show.
// Each test builds its own frames, but ZelKeywords(), ZelImages(), ZelTheme(), ZelEditorColors()
// and SearchSettings() give objects that outlive a test. The search settings are reset before each
// test, and the tests that change the theme, the editor colours or the function catalogue set them
// again at their end. Widgets need the application object, so the suite's set-up creates it first.
class TextEditors : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }
    // A default-built value drops what an earlier find left in the shared settings, so a search
    // starts from the same options whatever order the tests run in.
    void SetUp() override { SearchSettings() = TSearchSettings(); }

    // GoogleTest builds a new fixture for each test, so the recorder is in place before the body
    // opens any frame or dialog.
    test::RecordingPrompts Prompts;
};

// The menu is searched by the action's text, so the comparison covers the count as well as the
// key: no Paste entry gives an empty list, a second one a longer list.
TEST_F(TextEditors, TheSqlLogTextPastesWithCtrlV)
{
    TSqlLogFrame log;
    QStringList shortcuts;
    for (QAction *action : test::NamedChild<QMenu>(log, "TextMenu").actions())
        if (action->text() == "Paste")
            shortcuts.append(action->shortcut().toString());
    EXPECT_EQ(shortcuts, QStringList({"Ctrl+V"}));
    // SetSQL and SetMessage together make one entry. The statement comes back without its outer
    // blanks, and the message follows as a line of its own.
    log.SetSQL("  select 1  ");
    log.SetMessage("OK", 0);
    EXPECT_EQ(log.TextLines(), QStringList({"select 1", "OK"}));
    // Both views of the log have to empty together, the grid's rows and the text lines.
    log.Clear();
    EXPECT_EQ(log.RowCount(), 0);
    EXPECT_TRUE(log.TextLines().isEmpty());
}

// The log's filter row keeps the rows whose cells hold its texts, in every column it is typed in;
// its find dialog moves to the next matching cell, past the rows the filter hides, and beeps when
// nothing matches.
TEST_F(TextEditors, TheSqlLogFiltersItsRowsAndFindsInThem)
{
    TSqlLogFrame log;
    log.resize(700, 300);
    log.show();
    // The two outer rows share "select" and "OK", and only the middle one holds "table" in its
    // message, so each filter below has one known result.
    const struct
    {
        const char *Sql;
        const char *Message;
        int Status;
    } rows[] = {{"select 1", "OK", 0}, {"delete from t", "no such table: t", 2}, {"select 2", "OK", 0}};
    for (const auto &r : rows) {
        log.SetSQL(QString::fromLatin1(r.Sql));
        log.SetMessage(QString::fromLatin1(r.Message), r.Status);
    }
    QTableView &grid = test::NamedChild<QTableView>(log, "gLog");
    // The filter hides rows in the view and leaves their numbers alone, so the same index serves
    // isRowHidden and Cell.
    const auto shown = [&] {
        QStringList sqls;
        for (int r = 0; r < log.RowCount(); ++r)
            if (!grid.isRowHidden(r))
                sqls << log.Cell(r, TSqlLogFrame::colSql);
        return sqls;
    };
    // The steps build on each other, because a box keeps its text while the next step types in
    // another. After the second step "SELECT" and "ok" both apply; the third clears the statement
    // filter only; the fourth puts "table" in place of "ok", which leaves the delete row. The
    // mixed case shows that matching ignores it.
    const struct
    {
        TSqlLogFrame::TColumn Column;
        const char *Filter;
        QStringList Shown;
    } filters[] = {
        {TSqlLogFrame::colSql, "SELECT", {"select 1", "select 2"}},
        {TSqlLogFrame::colMessage, "ok", {"select 1", "select 2"}},
        {TSqlLogFrame::colSql, "", {"select 1", "select 2"}},
        {TSqlLogFrame::colMessage, "table", {"delete from t"}},
        {TSqlLogFrame::colMessage, "", {"select 1", "delete from t", "select 2"}},
    };
    auto &header = test::NamedChild<TZelFilterHeader>(log, "FilterHeader");
    for (const auto &f : filters) {
        SCOPED_TRACE(f.Filter);
        QLineEdit *box = header.FilterBox(f.Column);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        // The box has to sit in the bottom strip of the header: in a header 45 pixels high, a box
        // of 20 must start at 25 or lower.
        EXPECT_GE(box->geometry().top(), header.height() - box->height()) << "under the titles";
        // The rows are compared right after setText, with no turn of the event loop between, so
        // the filter has to act as the text changes.
        box->setText(QString::fromLatin1(f.Filter));
        EXPECT_EQ(shown(), f.Shown);
    }
    // A row logged while a filter is set is filtered too.
    header.FilterBox(TSqlLogFrame::colSql)->setText("select");
    // This entry becomes row 3 and stays in the model though hidden, which gives the find below a
    // match it has to pass over.
    log.SetSQL("update t set a = 1");
    log.SetMessage("OK", 0);
    EXPECT_EQ(shown(), (QStringList{"select 1", "select 2"}));

    QAction *find = nullptr;
    for (QAction *action : test::NamedChild<QMenu>(log, "GridMenu").actions())
        if (action->text() == "Find")
            find = action;
    ASSERT_NE(find, nullptr);
    // The search goes on from the current cell, so its start is fixed here: the statement of row
    // 0, just before the first "OK".
    grid.setCurrentIndex(grid.model()->index(0, TSqlLogFrame::colSql));
    QList<QModelIndex> found;
    // Set before the action is triggered, since the modal dialog holds trigger() until it closes.
    // An ASSERT in here leaves only this handler, so the cells found are collected and compared
    // once the dialog is gone; the size check catches a handler that stopped early.
    test::OnNextModal([&](QWidget *Modal) {
        auto *dialog = qobject_cast<TZelGridFindDlg *>(Modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_LE(dialog->height(), dialog->sizeHint().height()) << "no taller than its fields need";
        test::NamedChild<QComboBox>(*dialog, "cbText").setEditText("OK");
        // The button finds the next match and leaves the dialog open, so it can be pressed again
        // for the following one.
        test::NamedChild<QPushButton>(*dialog, "OKBtn").click();
        found << grid.currentIndex();
        // The next match, past the hidden rows (the update's "OK" is filtered out).
        test::NamedChild<QPushButton>(*dialog, "OKBtn").click();
        found << grid.currentIndex();
        // No cell holds this text, so the press below is the one that beeps.
        test::NamedChild<QComboBox>(*dialog, "cbText").setEditText("nowhere");
        test::NamedChild<QPushButton>(*dialog, "OKBtn").click();
        found << grid.currentIndex();
        test::NamedChild<QPushButton>(*dialog, "CancelBtn").click();
    });
    find->trigger();
    ASSERT_EQ(found.size(), 3);
    // From row 0's statement the first match is the message beside it. The second is the message
    // in row 2, as row 1 is filtered out, and the failed third search stays there.
    EXPECT_EQ(found[0], grid.model()->index(0, TSqlLogFrame::colMessage));
    EXPECT_EQ(found[1], grid.model()->index(2, TSqlLogFrame::colMessage));
    EXPECT_EQ(found[2], found[1]) << "nothing found leaves the current cell";
    EXPECT_EQ(Prompts.Beeps, 1);
}

// The text editor: SQL highlighting unless a host sets another, the caret past a line's end, blanks
// typed at a line's end trimmed when the caret leaves it (text put in keeps its blanks), and the two
// tool-bar sizes.
TEST_F(TextEditors, TheTextEditorsDefaultsAndToolBarSizes)
{
    TTextEditorFrame frame;
    frame.resize(600, 300);
    frame.show();
    EXPECT_NE(qobject_cast<QsciLexerSQL *>(frame.Lexer()), nullptr);
    QsciScintilla &editor = frame.Editor();
    // Only the one flag is tested, not the whole value, so other virtual space options may be set
    // beside it.
    EXPECT_TRUE(editor.SendScintilla(QsciScintillaBase::SCI_GETVIRTUALSPACEOPTIONS) &
                QsciScintillaBase::SCVS_USERACCESSIBLE);
    // The text ends in a line break, yet Lines() gives two lines: the empty one after the last
    // break is not counted.
    frame.SetText("kept  \nnext\n");
    editor.setFocus();
    // Waiting events are run after the move, so that whatever the frame does when the caret leaves
    // a line is done before the lines are read.
    const auto moveTo = [&](int Line, int Index) {
        editor.setCursorPosition(Line, Index);
        QCoreApplication::processEvents();
    };
    moveTo(1, 4);
    moveTo(0, 0);
    EXPECT_EQ(frame.Lines(), (QStringList{"kept  ", "next"}));
    moveTo(1, 4);
    // Typed at index 4, the end of "next". While the caret stays on the line the two blanks have
    // to remain, or a user could not type a blank between words.
    QTest::keyClicks(&editor, "ab  ");
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.Lines(), (QStringList{"kept  ", "nextab  "}));
    moveTo(0, 0);
    EXPECT_EQ(frame.Lines(), (QStringList{"kept  ", "nextab"}));

    // The dock is 2 pixels higher than the bar in both sizes: 58 and 60, then 28 and 30. Large
    // comes first, so the second case also shows that the bar shrinks again.
    const struct
    {
        bool Large;
        QSize Button;
        int Bar;
        int Dock;
    } sizes[] = {{true, {63, 52}, 58, 60}, {false, {24, 24}, 28, 30}};
    // The frame's one tool bar.
    QToolBar &bar = *frame.findChild<QToolBar *>();
    for (const auto &c : sizes) {
        SCOPED_TRACE(c.Large);
        frame.SetUseLargeIcons(c.Large);
        // The new width forces another layout, so the sizes read below also hold after the window
        // has been resized.
        frame.resize(frame.width() + 10, frame.height());
        QCoreApplication::processEvents();
        EXPECT_EQ(bar.widgetForAction(frame.Command(TTextEditorFrame::ecOpen))->size(), c.Button);
        EXPECT_EQ(bar.height(), c.Bar);
        EXPECT_EQ(bar.parentWidget()->height(), c.Dock) << "the dock around the bar";
        EXPECT_EQ(bar.toolButtonStyle(), c.Large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    }
}

// A statement or message cut in the log's grid, at its column's width or at its row's height, shows
// whole in its tooltip; Ctrl+C copies the selected rows whole, Ctrl+A selects every row.
TEST_F(TextEditors, AStatementCutInTheSqlLogShowsWholeInItsTooltipAndItsCopy)
{
    TSqlLogFrame log;
    log.resize(700, 300);
    // The copies below depend on key presses reaching the grid, so the test stops here if the
    // window cannot be made ready for them.
    ASSERT_TRUE(test::ShowForKeys(&log));
    QTableView &grid = test::NamedChild<QTableView>(log, "gLog");
    // A stretched last section fills the free width whatever size it was given, so stretching goes
    // off before the fixed widths are set.
    grid.horizontalHeader()->setStretchLastSection(false);
    grid.setColumnWidth(TSqlLogFrame::colSql, 120);
    grid.setColumnWidth(TSqlLogFrame::colMessage, 120);
    // Twenty conditions, from "id <> 0" to "id <> 19", make one line far wider than 120 pixels. It
    // has no line break, so the width alone cuts it.
    QString wide = "select id, name, city, status from customers where";
    for (int i = 0; i < 20; ++i)
        wide += QString(" id <> %1 and").arg(i);
    wide += " 1 = 1";
    // Three short lines: here it is the number of lines, not their length, that the row has no
    // room for.
    const QString lines = "select 1\nfrom t\nwhere 1 = 1";
    const QString error = "no such table: nowhere; the statement was not run " + QString(80, '.');
    log.SetSQL("select 1");
    log.SetMessage("OK", 0);
    log.SetSQL(wide);
    log.SetMessage("OK", 0);
    log.SetSQL(lines);
    log.SetMessage(error, 2);
    ASSERT_EQ(log.RowCount(), 3);
    // An empty Tip means that no tooltip is expected, as for a cell whose text fits.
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

    // The clipboard is emptied first, so a key press that copies nothing gives an empty text and
    // not the one from an earlier copy.
    const auto copied = [&grid] {
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
        return QGuiApplication::clipboard()->text();
    };
    // The expected copy: every column's cell text in column order, parted by tabs.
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
    // The copy and row() could agree on a shortened text, so the full statement is also looked
    // for, with a tab on either side of it and of its message.
    EXPECT_TRUE(one.contains("\t" + wide + "\tOK\t")) << one.toStdString();
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
    // Rows are parted by a line feed with none after the last. The breaks inside row 2's statement
    // are copied as they are, so the text has more lines than the log has rows.
    EXPECT_EQ(copied(), QStringList({row(0), row(1), row(2)}).join('\n'));
}

TEST_F(TextEditors, CompletionListsMarkTheirEntriesWithTheSharedImages)
{
    TZelKeywords &tools = ZelKeywords();
    TCompletionProposal scp;
    tools.AssignKeywords(scp);
    // The lists run in parallel: the entry shown at a position in ItemList inserts the text at the
    // same position in InsertList, so their lengths must agree.
    ASSERT_EQ(scp.InsertList.size(), scp.ItemList.size());
    EXPECT_EQ(scp.InsertList.constLast(), "") << "no table names: one empty entry";
    // The item still carries its image mark, with no text after it.
    EXPECT_EQ(scp.ItemList.constLast(), "\\image{204}");
    EXPECT_TRUE(scp.ItemList.constFirst().startsWith("\\image{203}"));

    // One function has a description and one has none, which gives both forms of the item text:
    // "LeftString => The first n characters" and the bare "Pi".
    tools.SetFunctionCatalog({{"LeftString", "LeftString(s, n)", "The first n characters", zeftString},
                              {"Pi", "Pi", "", zeftMath}});
    // Filling the same proposal again replaces its entries, and the catalogue's functions come
    // last, in the order they were given.
    tools.AssignPascalKeywords(scp);
    EXPECT_EQ(scp.InsertList.constLast(), "Pi");
    EXPECT_EQ(scp.ItemList.constLast(), "\\image{135}Pi");
    EXPECT_TRUE(scp.ItemList.contains("\\image{135}LeftString => The first n characters"));
    EXPECT_TRUE(tools.GeneralKeywords().contains("LeftString"));
    // The call also switches the word list behind GeneralKeywords(): the Pascal functions leave it
    // and Python's words come in.
    tools.AssignPythonKeywords(scp);
    EXPECT_FALSE(tools.GeneralKeywords().contains("LeftString"));
    EXPECT_TRUE(tools.GeneralKeywords().contains("lambda"));
    // The catalogue itself was not lost by the switch, so choosing Pascal again brings its
    // functions back.
    tools.AssignPascalKeywords(scp);
    EXPECT_TRUE(tools.GeneralKeywords().contains("LeftString"));
    // The keyword object is shared, so the two functions are taken out again before another test
    // reads the lists.
    tools.SetFunctionCatalog({});
}

TEST_F(TextEditors, ImagesOfRepositoryEntries)
{
    EXPECT_EQ(RepositoryImageIndex(341), 3);
    EXPECT_EQ(RepositoryImageIndex(0), 3);
    // A number the mapping does not know gives image 0, not an error.
    EXPECT_EQ(RepositoryImageIndex(999), 0);
    // Every picture a window shows by number exists.
    for (int index : {int(imgOpen), int(imgSave), int(imgRun), int(imgImport), int(imgFunction),
                      int(imgKeyword), int(imgTable), 139, 3})
        EXPECT_FALSE(ZelImages().Image(index).isNull()) << index;
    for (int index = 0; index < 3; ++index)
        EXPECT_FALSE(ZelImages().LogImage(index).isNull());

    // The image of a repository row: "OBJECT_TYPE" where the data set has it, else
    // "CONNECTION_TYPE"; a data set without either, or a value that is no integer, is an error.
    const auto dataSet = [](const QStringList &Fields, const QStringList &Values) {
        auto model = std::make_unique<QStandardItemModel>(1, Fields.size());
        model->setHorizontalHeaderLabels(Fields);
        for (qsizetype c = 0; c < Values.size(); ++c)
            model->setItem(0, int(c), new QStandardItem(Values[c]));
        return model;
    };
    // In the second record the two fields disagree: 900 gives image 164, where 345 would give 166
    // as in the first, so the result shows which field was read.
    const struct
    {
        QStringList Fields;
        QStringList Values;
        int Image;
    } records[] = {{{"CONNECTION_NAME", "CONNECTION_TYPE"}, {"pg", "345"}, 166},
                   {{"OBJECT_TYPE", "CONNECTION_TYPE"}, {"900", "345"}, 164},
                   {{"CONNECTION_TYPE"}, {"999"}, 0},
                   {{"CONNECTION_TYPE"}, {"0"}, 3}};
    for (const auto &r : records)
        EXPECT_EQ(GetRecordImageIndex(*dataSet(r.Fields, r.Values), 0), r.Image)
            << r.Values.join(',').toStdString();
    // The two failures are kept apart: first no field of either name, then the right field with a
    // text that is no number.
    EXPECT_THROW(GetRecordImageIndex(*dataSet({"NAME"}, {"x"}), 0), EZelError);
    EXPECT_THROW(GetRecordImageIndex(*dataSet({"CONNECTION_TYPE"}, {"ODBC"}), 0), EZelError);
    // Here the caller names the field, so neither of the two usual names is needed.
    EXPECT_EQ(GetFieldImageIndex(*dataSet({"NAME", "CODE"}, {"x", "331"}), 0, "CODE"), 1);
}

// A theme sets the application style by its ID; the stylers follow it, with the exceptions of the
// XP, Vista and Whidbey styles, and the program's tool bars, menus, pagers and status bars are
// restyled at once. An ID outside the table keeps the style. Black-and-white editors recolour the
// editors that are open.
TEST_F(TextEditors, ThemesRestyleTheProgramAndEditorsGoBlackAndWhite)
{
    // Themes 3 and 14 share all their names, so the ID is compared apart from the style. Theme 0
    // stands last because the panel colour checked after the loop is its colour.
    const struct
    {
        int Id;
        const char *Style;
        const char *Menu;
        const char *Panel;
        const char *ToolBar;
    } themes[] = {
        {3, "tsOffice2007Luna", "osOffice2007Luna", "psOffice2007Luna", "bsOffice2007Luna"},
        {14, "tsOffice2007Luna", "osOffice2007Luna", "psOffice2007Luna", "bsOffice2007Luna"},
        {9, "tsWindowsXP", "osOfficeXP", "psXP", "bsWindowsXP"},
        {11, "tsWindowsVista", "osVista", "psWindowsVista", "bsWindowsVista"},
        {10, "tsWhidbey", "osWhidbey", "psWhidbey", "bsWhidbeyStyle"},
        {0, "tsOffice2003Blue", "osOffice2003Blue", "psOffice2003Blue", "bsOffice2003Blue"},
    };
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // An ordinary status bar stands for the program's own widgets. It is shown before the loop, so
    // it has to take each new style while it is open.
    auto *bar = new QStatusBar(&window);
    layout->addWidget(bar);
    window.resize(200, 60);
    window.show();
    for (const auto &t : themes) {
        SCOPED_TRACE(t.Id);
        ZelTheme().SetTheme(t.Id);
        EXPECT_EQ(ZelTheme().ThemeID(), t.Id);
        EXPECT_EQ(ZelTheme().ApplicationStyle(), t.Style);
        EXPECT_EQ(ZelTheme().Stylers().Menu, t.Menu);
        EXPECT_EQ(ZelTheme().Stylers().Panel, t.Panel);
        EXPECT_EQ(ZelTheme().Stylers().Panel2, t.Panel);
        EXPECT_EQ(ZelTheme().Stylers().ToolBar, t.ToolBar);
        // The status bar's name is the style's with its first two letters changed, so
        // "tsWindowsXP" gives "psWindowsXP", even though that theme's panel is "psXP".
        EXPECT_EQ(ZelTheme().Stylers().StatusBar, QString::fromLatin1(t.Style).replace(0, 2, "ps"));
        const QImage shown = bar->grab().toImage();
        // Sampled halfway along and one pixel down, away from the side edges and the outermost
        // row.
        const QColor top = shown.pixelColor(shown.width() / 2, 1);
        // The differences in red and blue are added and may reach 12, which leaves room for slight
        // shading: 5 and 6 pass with 11, 7 and 6 fail with 13.
        EXPECT_LE(std::abs(top.red() - ZelTheme().PanelColor().red()) +
                      std::abs(top.blue() - ZelTheme().PanelColor().blue()),
                  12)
            << top.name().toStdString() << " " << ZelTheme().PanelColor().name().toStdString();
    }
    EXPECT_EQ(ZelTheme().PanelColor(), QColor(0xE3EFFF));
    // Back to the program's own theme.
    ZelTheme().SetTheme(2);
    // The style sheet belongs to the application and would outlast this window, so it is cleared
    // for the widgets made later.
    qApp->setStyleSheet(QString());

    TTextEditorFrame frame;
    auto *sql = qobject_cast<QsciLexerSQL *>(frame.Lexer());
    ASSERT_NE(sql, nullptr);
    // Kept so that the return from black and white can be compared with it. It must not be black
    // itself, or the checks below would prove nothing.
    const QColor hotLight = sql->color(QsciLexerSQL::Keyword);
    EXPECT_NE(hotLight, QColor(Qt::black));
    // The frame is already open and is not touched again, so its lexer has to be recoloured by
    // this call alone.
    ZelEditorColors().SetBlackAndWhiteEditor(true);
    EXPECT_EQ(sql->color(QsciLexerSQL::Keyword), QColor(Qt::black));
    EXPECT_EQ(sql->color(QsciLexerSQL::Number), QColor(Qt::black));
    EXPECT_EQ(sql->color(QsciLexerSQL::Comment), QColor(Qt::black));
    ZelEditorColors().SetBlackAndWhiteEditor(false);
    EXPECT_EQ(sql->color(QsciLexerSQL::Keyword), hotLight);
    EXPECT_EQ(sql->color(QsciLexerSQL::Number), QColor(Qt::red));
}

// A long line scrolled to its end and then replaced, by the program or by typing over it: the view
// comes back to the start of the line, whose first character shows whole after the margin. Typing
// at the end of the long line keeps its end in view.
TEST_F(TextEditors, AReplacedLongLineLeavesTheStartOfItsLineInView)
{
    // 414 characters: 7 before the run of x, 400 in it and 7 after.
    const QString longLine =
        QStringLiteral("select ") + QString(400, QLatin1Char('x')) + QStringLiteral(" from t");
    // Each case is one way to change the line. AtStart tells whether the view has to return to the
    // line's start or stay at its end.
    const struct
    {
        const char *Name;
        std::function<void(TTextEditorFrame &)> Replace;
        bool AtStart;
    } cases[] = {
        {"set", [](TTextEditorFrame &Frame) { Frame.SetText(QStringLiteral("select 1")); }, true},
        {"lines", [](TTextEditorFrame &Frame) { Frame.SetLines({QStringLiteral("select 1")}); }, true},
        {"typed over",
         [](TTextEditorFrame &Frame) {
             // With everything selected, the one key typed replaces the whole long line.
             Frame.Editor().selectAll();
             QTest::keyClicks(&Frame.Editor(), QStringLiteral("s"));
         },
         true},
        {"typed at the end",
         [](TTextEditorFrame &Frame) { QTest::keyClicks(&Frame.Editor(), QStringLiteral(" x")); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new frame for each case, so no scroll position carries over from the one before.
        TTextEditorFrame frame;
        frame.resize(400, 200);
        frame.show();
        QsciScintilla &editor = frame.Editor();
        frame.SetText(longLine);
        editor.setFocus();
        editor.setCursorPosition(0, int(longLine.size()));
        editor.ensureCursorVisible();
        QCoreApplication::processEvents();
        // The view must really be scrolled at this point; otherwise an offset of 0 after the
        // change would say nothing.
        ASSERT_GT(editor.SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0);
        c.Replace(frame);
        QCoreApplication::processEvents();
        if (!c.AtStart) {
            // The end of 416 characters lies far to the right. At 7 pixels each, for example, they
            // take 2912, and a frame 400 wide still has to scroll by about 2500.
            EXPECT_GT(editor.SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 2000);
            continue;
        }
        EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0);
        // The text begins after the margins, so their widths are added up. With margins of 30, 14
        // and 0, the first character must start at 44 or further right; less would put part of it
        // under a margin.
        const long textStart = editor.SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0ul) +
                               editor.SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 1ul) +
                               editor.SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 2ul);
        EXPECT_GE(editor.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0ul, 0l), textStart);
    }
}

} // namespace
