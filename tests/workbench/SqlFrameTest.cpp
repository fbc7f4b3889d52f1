// The SQL workbench frame on the sample's SQLite database, as a keyboard and mouse user drives it:
// F6 runs the statement only while the focus is in the frame, "Go On" runs the rest of a script past
// a failing statement, "Stop" ends a running statement (and the script around it), the progress
// texts a host receives, "SQL Build..." hands the editor's statement to the query builder, and
// export and print take the whole result.
#include "platform/workbook/Workbook.h"
#include "query/SqlResultModel.h"
#include "ui/SqlLogFrameUn.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelFormStorage.h"
#include "ui/ZelPrinting.h"
#include "ui/ZelTheme.h"
#include "ui/zelPrvFrmEh.h"
#include "workbench/sql/SqlUn.h"

#include "support/CheckedFiles.h"
#include "support/FocusOrder.h"
#include "support/HostWindow.h"
#include "support/ModalHelpers.h"
#include "support/NamedChild.h"
#include "support/QStringPrinter.h"
#include "support/QtTestApplication.h"
#include "support/QueryBuilderOpener.h"
#include "support/RecordingPrompts.h"
#include "support/SamplePackage.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace ferrolin::test {
namespace {

class SqlFrame : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        Database = CopySamplePackage() + QStringLiteral("/sample.db");
        Sqlite(Database, QStringLiteral("insert into customers (id, name) values (1, 'Ada')"));
        TReaderConnection c;
        c.ConnectionType = dsSqLite;
        c.Logon.Database = Database;
        Window = std::make_unique<QWidget>();
        Frame = new TSqlFrm(Window.get());
        Outside = new QLineEdit(Window.get());
        auto *layout = new QVBoxLayout(Window.get());
        layout->addWidget(Frame);
        layout->addWidget(Outside);
        Frame->SetConnection(c);
        QObject::connect(Frame, &TSqlFrm::StatusChanged,
                         [this](const QString &Status) { Statuses << Status; });
    }

    QStringList Ids() { return Sqlite(Database, QStringLiteral("select id from customers order by id")); }
    TSqlLogFrame &Log() const { return test::NamedChild<TSqlLogFrame>(*Frame, "LogPanel"); }
    QList<int> LogStatuses() const
    {
        QList<int> statuses;
        for (int i = 0; i < Log().RowCount(); ++i)
            statuses << Log().Status(i);
        return statuses;
    }
    QString LogMessage(int Row) const { return Log().Cell(Row, TSqlLogFrame::colMessage); }

    RecordingPrompts Prompts;
    QString Database;
    // Before the window, which takes the frame with it.
    QStringList Statuses;
    std::unique_ptr<QWidget> Window;
    TSqlFrm *Frame = nullptr;
    QLineEdit *Outside = nullptr;
};

// Double-clicking the first tool bar switches every bar of the frame between large and small
// buttons; the editor's menu selects all; the stored values of the parts this program does not show
// are written back as they were read; Clone copies the row through the grid tools, leaving the key
// the database gives to it.
TEST_F(SqlFrame, ToolBarSizesEditorMenuStoredValuesAndClone)
{
    Window->resize(1200, 700);
    Window->show();
    auto &mainBar = test::NamedChild<QToolBar>(*Frame, "tbMain");
    QWidget *sqlButton = mainBar.widgetForAction(&test::NamedChild<QAction>(*Frame, "tbShowSql"));
    QWidget *refreshButton = test::NamedChild<QToolBar>(*Frame, "tbGrid")
                                 .widgetForAction(&test::NamedChild<QAction>(*Frame, "tbRefresh"));
    const QPoint empty(mainBar.width() - 5, mainBar.height() / 2);
    const struct
    {
        bool Large;
        QSize Refresh;
        int Bar;
    } sizes[] = {{true, {63, 52}, 58}, {false, {24, 24}, 28}};
    for (const auto &c : sizes) {
        SCOPED_TRACE(c.Large);
        QTest::mouseDClick(&mainBar, Qt::LeftButton, Qt::NoModifier, empty);
        EXPECT_EQ(Frame->UseLargeIcons(), c.Large);
        EXPECT_EQ(refreshButton->size(), c.Refresh);
        EXPECT_EQ(mainBar.height(), c.Bar);
        EXPECT_EQ(sqlButton->height(), c.Refresh.height());
    }

    QMenu &menu = *Frame->findChild<QMenu *>(QStringLiteral("pmEditor"));
    QStringList captions;
    for (QAction *action : menu.actions())
        if (!action->isSeparator())
            captions << action->text();
    EXPECT_EQ(captions, (QStringList{"Cut", "Copy", "Paste", "Select All", "Undo", "Redo", "Print", "Preview",
                                     "Search", "Repeat Search", "Replace"}));
    Frame->SetSqlText("select 1;\nselect 2;");
    for (QAction *action : menu.actions())
        if (action->text() == "Select All")
            action->trigger();
    EXPECT_EQ(test::NamedChild<TTextEditorFrame>(*Frame, "se").Editor().selectedText(),
              "select 1;\nselect 2;");

    // The table browser keeps these of the frame's values too.
    TAppRegistryStorage &storage = LocalMachineStorage();
    const QString path = QStringLiteral("SqlFrameTest\\");
    for (const QStringList *names : {&TSqlFrm::FrameStoredValues(), &TSqlFrm::BrowserStoredValues()}) {
        storage.Write(path, "ConnectionsGrid.Height", 123);
        storage.Write(path, "tbShowGroupping.DrawPosition", "dpLeft");
        Frame->RestoreSettings(storage, path, *names);
        storage.Write(path, "ConnectionsGrid.Height", 0);
        storage.Write(path, "tbShowGroupping.DrawPosition", "");
        Frame->SaveSettings(storage, path, *names);
        EXPECT_EQ(storage.Read(path, "ConnectionsGrid.Height").toInt(), 123);
        EXPECT_EQ(storage.Read(path, "tbShowGroupping.DrawPosition").toString(), "dpLeft");
    }

    Frame->PreviewTable("customers");
    ASSERT_FALSE(Frame->Result->ReadOnly()) << Frame->Result->Target().Reason.toStdString();
    test::NamedChild<QTableView>(*Frame, "grid").setCurrentIndex(Frame->Result->index(0, 1));
    test::NamedChild<QAction>(*Frame, "tbClone").trigger();
    ASSERT_EQ(Frame->Result->rowCount(), 2);
    EXPECT_EQ(test::NamedChild<QTableView>(*Frame, "grid").currentIndex().row(), 1);
    EXPECT_TRUE(Frame->Result->IsNull(1, 0)) << "the key is the database's to give";
    EXPECT_EQ(Frame->Result->Text(1, 1), "Ada");
}

TEST_F(SqlFrame, F6RunsTheStatementOnlyWhileTheFocusIsInTheFrame)
{
    ASSERT_TRUE(ShowForKeys(Window.get()));
    Frame->SetSqlText(QStringLiteral("select 41 + 1 as answer"));
    Outside->setFocus();
    QTest::keyClick(Outside, Qt::Key_F6);
    EXPECT_EQ(Log().RowCount(), 0) << "F6 of another widget is not the frame's";

    test::NamedChild<TTextEditorFrame>(*Frame, "se").Editor().setFocus();
    QTest::keyClick(&test::NamedChild<TTextEditorFrame>(*Frame, "se").Editor(), Qt::Key_F6);
    ASSERT_EQ(Log().RowCount(), 1);
    EXPECT_EQ(Log().Status(0), 0) << LogMessage(0).toStdString();
    ASSERT_EQ(Frame->Result->rowCount(), 1);
    EXPECT_EQ(Frame->Result->Text(0, 0), QStringLiteral("42"));
    EXPECT_EQ(Frame->SqlText(), QStringLiteral("select 41 + 1 as answer"));

    // From the table list too: the whole frame is its place.
    test::NamedChild<QListWidget>(*Frame, "lbTables").setFocus();
    QTest::keyClick(&test::NamedChild<QListWidget>(*Frame, "lbTables"), Qt::Key_F6);
    EXPECT_EQ(Log().RowCount(), 2);
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
}

TEST_F(SqlFrame, GoOnRunsTheRestOfAScriptPastAFailingStatement)
{
    test::NamedChild<QAction>(*Frame, "tbGoOn").setChecked(true);
    Frame->SetSqlText(QStringLiteral("insert into customers (id, name) values (10, 'a')\nGO\n"
                                     "insert into no_such_table (id) values (1)\nGO\n"
                                     "insert into customers (id, name) values (11, 'b')"));
    Frame->RunScript();
    EXPECT_EQ(LogStatuses(), (QList<int>{0, 2, 0}));
    EXPECT_TRUE(LogMessage(1).startsWith(QLatin1String("Statement 2 of 3 (line 3): ")))
        << LogMessage(1).toStdString();
    EXPECT_FALSE(LogMessage(1).contains(QLatin1String("stopped"))) << LogMessage(1).toStdString();
    EXPECT_EQ(Ids(), (QStringList{"1", "10", "11"}));
}

// A statement that would run for hours, stopped from the frame's "Stop" once it runs; with "Go On" down
// the statements after it do not run either: Stop ends the script.
TEST_F(SqlFrame, StopEndsTheRunningStatementAndTheScriptAndTheFrameGoesOn)
{
    test::NamedChild<QAction>(*Frame, "tbGoOn").setChecked(true);
    Frame->SetSqlText(QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c "
                                     "where x < 10000000000) select count(*) from c\nGO\n"
                                     "insert into customers (id, name) values (12, 'c')"));
    bool stopShown = false;
    QTimer stopper;
    stopper.setInterval(20);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        // Connecting is over: the statement itself runs. A Stop that comes before the statement
        // reached the database is lost, so the user presses it again.
        if (!Statuses.contains(QStringLiteral("Executing")) || !Frame->Busy())
            return;
        stopShown = stopShown || test::NamedChild<QAction>(*Frame, "tbStop").isEnabled();
        test::NamedChild<QAction>(*Frame, "tbStop").trigger();
    });
    stopper.start();
    Frame->RunScript();
    stopper.stop();
    EXPECT_TRUE(stopShown);
    EXPECT_FALSE(test::NamedChild<QAction>(*Frame, "tbStop").isEnabled());
    ASSERT_EQ(LogStatuses(), QList<int>{2});
    EXPECT_TRUE(LogMessage(0).startsWith(QLatin1String("Statement 1 of 2 (line 1): Stopped: ")))
        << LogMessage(0).toStdString();
    EXPECT_EQ(Ids(), QStringList{"1"});

    Frame->SetSqlText(QStringLiteral("select count(*) from customers"));
    Frame->RunSql();
    EXPECT_EQ(LogStatuses(), (QList<int>{2, 0}));
    ASSERT_EQ(Frame->Result->rowCount(), 1);
    EXPECT_EQ(Frame->Result->Text(0, 0), QStringLiteral("1"));
}

TEST_F(SqlFrame, AHostIsToldWhatTheFrameIsDoing)
{
    Frame->SetSqlText(QStringLiteral("select 1"));
    Frame->RunSql();
    EXPECT_EQ(Statuses, (QStringList{"Connecting", "Connected!", "Executing", "OK."}));
    Statuses.clear();
    Frame->SetSqlText(QStringLiteral("select nothing from nowhere"));
    Frame->RunSql();
    EXPECT_EQ(Statuses, (QStringList{"Executing", "Error"}));
    Statuses.clear();
    Frame->CloseConnection();
    EXPECT_EQ(Statuses, QStringList{"Disconnected"});

    // A database that cannot be opened: the status is the reason, which the user sees too.
    Statuses.clear();
    TReaderConnection missing;
    missing.ConnectionType = dsSqLite;
    missing.Logon.Database = makeTempDir() + QStringLiteral("/no/such/folder/x.db");
    Frame->SetConnection(missing);
    Frame->RunSql();
    ASSERT_FALSE(Statuses.isEmpty());
    EXPECT_FALSE(Statuses.contains(QStringLiteral("Connected!"))) << Statuses.join(u'|').toStdString();
    EXPECT_EQ(Prompts.Errors, QStringList{Statuses.last()});
}

TEST_F(SqlFrame, SqlBuildTakesTheQueryBuildersStatementOnOkOnly)
{
    ExpectQueryBuilderOpener([this] { test::NamedChild<QAction>(*Frame, "tbSqlBuild").trigger(); },
                             [this] { return Frame->SqlText(); },
                             [this](const QString &Sql) { Frame->SetSqlText(Sql); });
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
}

// A result read in pages is read whole before it is exported or printed: 5,000 rows where the grid
// had read 1,000, each format reading back every row. The workbook export writes every field of
// the rows, the column the grid hides too; the text formats and the Excel button write the grid's
// columns. Cancel in the progress window ends the command with nothing written.
TEST_F(SqlFrame, AResultIsReadWholeBeforeItIsExportedOrPrinted)
{
    Sqlite(Database, QStringLiteral("create table big (id integer primary key, name text, note text); "
                                    "insert into big with recursive c(x) as (select 1 union all select "
                                    "x + 1 from c where x < 5000) select x, 'name ' || x, 'hidden ' || x "
                                    "from c"));
    auto &grid = test::NamedChild<QTableView>(*Frame, "grid");
    const auto run = [&](int PageRows) {
        test::NamedChild<QSpinBox>(*Frame, "seRecords").setValue(PageRows);
        Frame->SetSqlText(QStringLiteral("select id, name, note from big order by id"));
        Frame->RunSql();
        grid.setColumnHidden(2, true);
        ASSERT_EQ(Frame->Result->rowCount(), PageRows);
    };
    const QString dir = makeTempDir();
    // Rows read back: the lines of a text, the rows of a workbook with its widest row's cells.
    const auto lines = [](const QString &File, const QByteArray &Row) {
        return int(test::CheckedReadBytes(File).count(Row));
    };
    struct TRead
    {
        int Rows = 0;
        int Columns = 0;
        QString Last;
    };
    const auto workbook = [](const QString &File) {
        TRead read;
        std::unique_ptr<TWorkbook> book = TWorkbook::Open(File);
        book->ReadRows(1, [&](int, const std::vector<TWorkbookCell> &Cells) {
            ++read.Rows;
            read.Columns = std::max(read.Columns, int(Cells.size()));
            read.Last = Cells.empty() ? QString() : book->DisplayText(Cells.front());
            return true;
        });
        return read;
    };
    const struct
    {
        const char *File;
        const char *Button;
        const char *Row;
        int Columns;
    } cases[] = {
        {"big.csv", "tbExport", "\r\n", 0},    {"big.tab", "tbExport", "\r\n", 0},
        {"big.rtf", "tbExport", "\\row", 0},   {"big.html", "tbExport", "<tr>", 0},
        {"big.xls", "tbExport", nullptr, 3},   {"big.xlsx", "tbExport", nullptr, 3},
        {"excel.xlsx", "tbExcel", nullptr, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File);
        run(1000);
        const QString file = dir + "/" + c.File;
        Prompts.Answers.push_back(file);
        test::NamedChild<QAction>(*Frame, c.Button).trigger();
        EXPECT_EQ(Frame->Result->rowCount(), 5000);
        if (c.Row) {
            EXPECT_EQ(lines(file, c.Row), 5001) << "the titles and every row";
            const QByteArray text = test::CheckedReadBytes(file);
            EXPECT_TRUE(text.contains("name 5000"));
            EXPECT_FALSE(text.contains("hidden")) << "the grid's columns";
        } else {
            const TRead read = workbook(file);
            EXPECT_EQ(read.Rows, 5001);
            EXPECT_EQ(read.Columns, c.Columns);
            EXPECT_EQ(read.Last, "5000");
        }
    }
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();

    // Both print buttons preview the whole result.
    for (const char *button : {"tbPrint", "tbPreview"}) {
        SCOPED_TRACE(button);
        run(1000);
        test::NamedChild<QAction>(*Frame, button).trigger();
        EXPECT_EQ(Frame->Result->rowCount(), 5000);
        QPointer<TzelPreviewFormEh> preview = ZelPrinting().CurrentGridPreview();
        ASSERT_FALSE(preview.isNull());
        EXPECT_TRUE(preview->isVisible());
        EXPECT_GE(preview->PageCount(), 5000 / 60);
        preview->close();
    }

    // Cancel while the rows are read, a row at a time: nothing is written or shown.
    run(1);
    bool cancelled = false;
    test::OnNextModal([&](QWidget *Modal) {
        auto *progress = qobject_cast<QProgressDialog *>(Modal);
        ASSERT_NE(progress, nullptr);
        cancelled = true;
        progress->cancel();
    });
    Prompts.Answers.push_back(dir + "/cancelled.csv");
    test::NamedChild<QAction>(*Frame, "tbExport").trigger();
    EXPECT_TRUE(cancelled);
    EXPECT_LT(Frame->Result->rowCount(), 5000);
    EXPECT_FALSE(QFile::exists(dir + "/cancelled.csv"));
    EXPECT_EQ(Prompts.Confirmations.size(), std::size(cases)) << "no offer to open a file";
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
}

// A theme ID chooses the application style (-1 counts as 0; one outside 0 to 13 keeps the style);
// the panels and the grids' titles then take its colours, and the settings are saved where the
// frame keeps them.
TEST_F(SqlFrame, AThemeRecoloursThePanelsAndSavesTheSettings)
{
    TAppRegistryStorage &storage = LocalMachineStorage();
    const QString path = QStringLiteral("SqlFrameThemeTest\\");
    Frame->RestoreSettings(storage, path, TSqlFrm::FrameStoredValues());
    const struct
    {
        int Theme;
        int Stored;
        const char *Style;
    } cases[] = {
        {3, 3, "tsOffice2007Luna"}, {-1, 0, "tsOffice2003Blue"}, {13, 13, "tsTerminal"},
        {14, 14, "tsTerminal"},     {-2, -2, "tsTerminal"},      {9, 9, "tsWindowsXP"},
    };
    const auto color = [](QWidget &Widget, QPalette::ColorRole Role) { return Widget.palette().color(Role); };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Theme);
        const QString text = QStringLiteral("select %1").arg(c.Theme);
        Frame->SetSqlText(text);
        Frame->SetTheme(c.Theme);
        EXPECT_EQ(Frame->Theme(), c.Stored);
        EXPECT_EQ(ZelTheme().ApplicationStyle(), QString::fromLatin1(c.Style));
        const QColor panel = ZelTheme().PanelColor();
        EXPECT_EQ(color(*test::NamedChild<QTableView>(*Frame, "grid").horizontalHeader(), QPalette::Button),
                  panel);
        EXPECT_EQ(color(*test::NamedChild<QTableView>(*Frame, "vgrid").verticalHeader(), QPalette::Button),
                  panel);
        EXPECT_EQ(color(*test::NamedChild<QTableView>(Log(), "gLog").horizontalHeader(), QPalette::Button),
                  panel);
        EXPECT_EQ(color(test::NamedChild<QWidget>(*Frame, "SqlPanel"), QPalette::Window), panel);
        EXPECT_EQ(color(*Frame, QPalette::Window), ZelTheme().BarColorTo());
        EXPECT_EQ(storage.Read(path, "se.Lines").toString(), text);
    }
}

// "Log" shows the log 150 pixels high, whatever height it had, and hides it; a host's window owns
// a frame made for it without a parent widget.
TEST_F(SqlFrame, TheLogShowsAtItsHeightAndAHostsWindowOwnsAFrameWithoutParent)
{
    Window->resize(1000, 800);
    Window->show();
    QAction &showLog = test::NamedChild<QAction>(*Frame, "tbShowLog");
    auto &splitter = test::NamedChild<QSplitter>(*Frame, "RightSplitter");
    splitter.setSizes({200, 200, 300});
    for (bool shown : {false, true, false, true}) {
        SCOPED_TRACE(shown);
        showLog.setChecked(shown);
        QCoreApplication::processEvents();
        EXPECT_EQ(Log().isVisible(), shown);
        EXPECT_EQ(splitter.sizes().value(2), shown ? 150 : 0);
    }

    test::ExpectTheHostsWindowOwnsAFrameWithoutParent<TSqlFrm>();
}

// Shown with pages of two rows, the grid reads the pages it shows and no more: the frame is soon
// free for the user's commands.
TEST_F(SqlFrame, TheGridReadsOnlyThePagesItShows)
{
    Sqlite(Database, QStringLiteral("create table big (id integer primary key, name text); "
                                    "insert into big with recursive c(x) as (select 1 union all select "
                                    "x + 1 from c where x < 400) select x, 'name ' || x from c"));
    Window->resize(1000, 700);
    Window->show();
    test::NamedChild<QSpinBox>(*Frame, "seRecords").setValue(2);
    Frame->SetSqlText(QStringLiteral("select id, name from big order by id"));
    Frame->RunSql();
    // The grid has read the pages that fill it.
    auto &grid = test::NamedChild<QTableView>(*Frame, "grid");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const int last = Frame->Result->rowCount() - 1;
            return !Frame->Busy() && last >= 0 && grid.rowViewportPosition(last) > grid.viewport()->height();
        },
        30000));
    const int shown = Frame->Result->rowCount();
    QTest::qWait(200);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Frame->Busy(); }, 30000));
    EXPECT_EQ(Frame->Result->rowCount(), shown);
    EXPECT_LT(shown, 100);
}

} // namespace
} // namespace ferrolin::test
