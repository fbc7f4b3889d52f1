// The SQL workbench frame on the sample's SQLite database, as a keyboard and mouse user drives it:
// F6 runs the statement only while the focus is in the frame, "Go On" runs the rest of a script past
// a failing statement, "Stop" ends a running statement (and the script around it), the progress
// texts a host receives, and "SQL Build..." hands the editor's statement to the query builder.
#include "query/SqlResultModel.h"
#include "ui/SqlLogFrameUn.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelFormStorage.h"
#include "workbench/SqlUn.h"

#include "support/FocusOrder.h"
#include "support/ModalHelpers.h"
#include "support/NamedChild.h"
#include "support/QStringPrinter.h"
#include "support/QtTestApplication.h"
#include "support/QueryBuilderOpener.h"
#include "support/RecordingPrompts.h"
#include "support/SamplePackage.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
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

    TAppRegistryStorage &storage = LocalMachineStorage();
    const QString path = QStringLiteral("SqlFrameTest\\");
    storage.Write(path, "ConnectionsGrid.Height", 123);
    storage.Write(path, "tbShowGroupping.DrawPosition", "dpLeft");
    Frame->RestoreSettings(storage, path, TSqlFrm::FrameStoredValues());
    storage.Write(path, "ConnectionsGrid.Height", 0);
    storage.Write(path, "tbShowGroupping.DrawPosition", "");
    Frame->SaveSettings(storage, path, TSqlFrm::FrameStoredValues());
    EXPECT_EQ(storage.Read(path, "ConnectionsGrid.Height").toInt(), 123);
    EXPECT_EQ(storage.Read(path, "tbShowGroupping.DrawPosition").toString(), "dpLeft");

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

} // namespace
} // namespace ferrolin::test
