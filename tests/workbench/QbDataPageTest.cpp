// The query builder's "Data" page on a SQLite table: what is edited, added, cloned and deleted there
// is in the table afterwards; Delete asks first, or deletes the rows checked in the row header; each show
// (and Refresh) runs the statement again into one result; the search panel filters while it is typed; the
// commands wait for a result; title clicks sort, Ctrl+C copies, typing searches a read-only result;
// printing takes every row.
#include "workbench/querybuilder/QbDataPage.h"
#include "platform/dbaccess/DbAccess.h"
#include "query/SqlResultModel.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelImages.h"
#include "ui/ZelPrinting.h"
#include "ui/zelPrvFrmEh.h"
#include "workbench/querybuilder/QbRowCheckHeader.h"
#include "workbench/querybuilder/fuAQBuilder.h"

#include "support/FocusOrder.h"
#include "support/ModalHelpers.h"
#include "support/NamedChild.h"
#include "support/QtTestApplication.h"
#include "support/RecordingPrompts.h"
#include "support/TestServers.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

class QbDataPage : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }

    void SetUp() override
    {
        File = QDir(test::makeTempDir()).filePath(QStringLiteral("people.db"));
        QFile(File).open(QIODevice::WriteOnly);
        const std::unique_ptr<TDbConnection> db = Database();
        db->ExecDirect(QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT, city TEXT)"));
        db->ExecDirect(QStringLiteral(
            "INSERT INTO people VALUES (1, 'Ann', 'Oslo'), (2, 'Bob', 'Rome'), (3, 'Cid', 'Bergen')"));
        Connection.ConnectionType = dsSqLite;
        Connection.Logon.Database = File;
        Provider = CreateMetadataProvider(Connection);
        Provider->Connect();
        Builder = std::make_unique<TfmAQBuilder>(40, Provider.get());
        Page = &test::NamedChild<TQbDataPage>(*Builder, "DataPage");
    }

    std::unique_ptr<TDbConnection> Database() const
    {
        TDbLogon logon;
        logon.Database = File;
        return TDbConnection::Open(TDbKind::SQLite, logon);
    }

    // The table's rows as "id name city", by id.
    QStringList TableRows() const
    {
        QStringList rows;
        const std::unique_ptr<TDbQuery> q =
            Database()->Query(QStringLiteral("SELECT id, name, city FROM people ORDER BY id"));
        while (q->Next())
            rows << q->Text(0) + u' ' + q->Text(1) + u' ' + q->Text(2);
        return rows;
    }

    // Every row of the table on the "Data" page.
    void ShowAll()
    {
        ASSERT_TRUE(Builder->AddObject(QString(), QStringLiteral("people")));
        test::NamedChild<QTabWidget>(*Builder, "pc").setCurrentIndex(1);
        ASSERT_TRUE(Builder->IsRun()) << Prompts.Errors.join(u'\n').toStdString();
        ASSERT_EQ(Page->ResultModel().rowCount(), 3);
        ASSERT_FALSE(Page->ResultModel().ReadOnly()) << Page->ResultModel().Target().Reason.toStdString();
    }

    QModelIndex Cell(int Row, int Column) const { return Page->ResultModel().index(Row, Column); }

    test::RecordingPrompts Prompts;
    QString File;
    TReaderConnection Connection;
    std::unique_ptr<TQueryMetadataProvider> Provider;
    std::unique_ptr<TfmAQBuilder> Builder;
    TQbDataPage *Page = nullptr;
};

TEST_F(QbDataPage, EditedAddedAndClonedRowsAreWrittenToTheTable)
{
    // Without a result the commands are off and do nothing.
    for (QAction *command :
         {&test::NamedChild<QAction>(*Page, "tbRefresh"), &test::NamedChild<QAction>(*Page, "tbAdd"),
          &test::NamedChild<QAction>(*Page, "tbPost"), &test::NamedChild<QAction>(*Page, "tbDelete"),
          &test::NamedChild<QAction>(*Page, "tbClone"), &test::NamedChild<QAction>(*Page, "tbSearch"),
          &test::NamedChild<QAction>(*Page, "tbVertical"), &test::NamedChild<QAction>(*Page, "tbMRU"),
          &test::NamedChild<QAction>(*Page, "tbWidth")})
        EXPECT_FALSE(command->isEnabled()) << command->text().toStdString();
    Page->AddRecord();
    Page->CloneRecord();
    EXPECT_FALSE(Page->ResultModel().Active());

    ShowAll();
    EXPECT_TRUE(test::NamedChild<QAction>(*Page, "tbAdd").isEnabled());
    // A cell edited, then the grid moves to the next row: the row is written.
    test::NamedChild<QTableView>(*Page, "DBGridEh1").setCurrentIndex(Cell(0, 1));
    ASSERT_TRUE(Page->ResultModel().setData(Cell(0, 1), QStringLiteral("Anna")));
    EXPECT_EQ(TableRows().value(0), QStringLiteral("1 Ann Oslo"));
    test::NamedChild<QTableView>(*Page, "DBGridEh1").setCurrentIndex(Cell(1, 1));
    EXPECT_EQ(TableRows().value(0), QStringLiteral("1 Anna Oslo"));

    // Added (the database gives the key) and posted.
    test::NamedChild<QAction>(*Page, "tbAdd").trigger();
    const int added = test::NamedChild<QTableView>(*Page, "DBGridEh1").currentIndex().row();
    ASSERT_GE(added, 0);
    ASSERT_TRUE(Page->ResultModel().setData(Cell(added, 1), QStringLiteral("Dan")));
    ASSERT_TRUE(Page->ResultModel().setData(Cell(added, 2), QStringLiteral("Lima")));
    test::NamedChild<QAction>(*Page, "tbPost").trigger();
    EXPECT_EQ(TableRows().value(3), QStringLiteral("4 Dan Lima"));

    // A clone of the first row, posted, is a row of its own.
    test::NamedChild<QTableView>(*Page, "DBGridEh1").setCurrentIndex(Cell(0, 1));
    test::NamedChild<QAction>(*Page, "tbClone").trigger();
    test::NamedChild<QAction>(*Page, "tbPost").trigger();
    EXPECT_EQ(TableRows().value(4), QStringLiteral("5 Anna Oslo"));

    // A row still being edited when the user goes back to the query is written.
    ASSERT_TRUE(test::ShowForKeys(Builder.get()));
    test::NamedChild<QTabWidget>(*Builder, "pc").setCurrentIndex(1);
    int bob = 0;
    while (bob < Page->ResultModel().rowCount() && Page->ResultModel().Text(bob, 1) != QLatin1String("Bob"))
        ++bob;
    test::NamedChild<QTableView>(*Page, "DBGridEh1").setCurrentIndex(Cell(bob, 2));
    ASSERT_TRUE(Page->ResultModel().setData(Cell(bob, 2), QStringLiteral("Pisa")));
    test::NamedChild<QTabWidget>(*Builder, "pc").setCurrentIndex(0);
    EXPECT_EQ(TableRows().value(1), QStringLiteral("2 Bob Pisa"));
    Builder->hide();
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
}

TEST_F(QbDataPage, DeleteAsksForTheCurrentRowAndDeletesSelectedRows)
{
    ShowAll();
    test::NamedChild<QTableView>(*Page, "DBGridEh1").setCurrentIndex(Cell(1, 1));
    Prompts.ConfirmAnswers = {false};
    test::NamedChild<QAction>(*Page, "tbDelete").trigger();
    EXPECT_EQ(Prompts.Confirmations, QStringList{QStringLiteral("Delete record?")});
    EXPECT_EQ(TableRows().size(), 3);
    Prompts.ConfirmAnswers = {true};
    test::NamedChild<QAction>(*Page, "tbDelete").trigger();
    EXPECT_EQ(TableRows(), (QStringList{QStringLiteral("1 Ann Oslo"), QStringLiteral("3 Cid Bergen")}));

    // Rows checked in the row header: the grid's own delete, for all of them. A second click on a
    // box takes its row out again.
    Prompts.Confirmations.clear();
    Prompts.ConfirmAnswers = {true};
    Database()->ExecDirect(QStringLiteral("INSERT INTO people VALUES (4, 'Dan', 'Lima')"));
    Page->Refresh();
    ASSERT_TRUE(test::ShowForKeys(Builder.get()));
    auto *header =
        qobject_cast<TQbRowCheckHeader *>(test::NamedChild<QTableView>(*Page, "DBGridEh1").verticalHeader());
    ASSERT_TRUE(header);
    test::NamedChild<QTableView>(*Page, "DBGridEh1").clearSelection();
    for (int row : {0, 1, 2, 1})
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->CheckBoxRect(row).center());
    QSet<int> checked;
    for (const QModelIndex &index :
         test::NamedChild<QTableView>(*Page, "DBGridEh1").selectionModel()->selectedRows())
        checked.insert(index.row());
    EXPECT_EQ(checked, (QSet<int>{0, 2}));
    test::NamedChild<QAction>(*Page, "tbDelete").trigger();
    Builder->hide();
    EXPECT_EQ(Prompts.Confirmations, QStringList{QStringLiteral("Delete selected records?")});
    EXPECT_EQ(TableRows(), QStringList{QStringLiteral("3 Cid Bergen")});
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
}

// A title click sorts the rows on the page, a second click reverses them; an edit and a delete
// afterwards reach the row the grid shows.
TEST_F(QbDataPage, TitleClicksSortTheRowsAndEditsReachTheRowShown)
{
    ShowAll();
    ASSERT_TRUE(test::ShowForKeys(Builder.get()));
    QTableView &grid = test::NamedChild<QTableView>(*Page, "DBGridEh1");
    TSqlResultModel &result = Page->ResultModel();
    QHeaderView *titles = grid.horizontalHeader();
    const auto clickTitle = [&](int Column) {
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(Column) + titles->sectionSize(Column) / 2,
                                 titles->height() / 2));
    };
    const auto cities = [&] {
        QStringList texts;
        for (int row = 0; row < result.rowCount(); ++row)
            texts << result.Text(row, 2);
        return texts;
    };
    clickTitle(2);
    EXPECT_EQ(cities(), (QStringList{"Bergen", "Oslo", "Rome"}));
    clickTitle(2);
    EXPECT_EQ(cities(), (QStringList{"Rome", "Oslo", "Bergen"}));
    clickTitle(0);
    EXPECT_EQ(result.Text(0, 0), QStringLiteral("1"));

    clickTitle(2);
    clickTitle(2);
    grid.setCurrentIndex(Cell(0, 1));
    ASSERT_TRUE(result.setData(Cell(0, 1), QStringLiteral("Bobby")));
    grid.setCurrentIndex(Cell(2, 1));
    Prompts.ConfirmAnswers = {true};
    test::NamedChild<QAction>(*Page, "tbDelete").trigger();
    Builder->hide();
    EXPECT_EQ(TableRows(), (QStringList{"1 Ann Oslo", "2 Bobby Rome"}));
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
}

// Ctrl+C copies a block of cells; a filter keeps the rows of a cell's value; on a read-only result
// typing moves to the next row whose cell in the current column starts with the text; Delete with a
// block of cells asks for the current record.
TEST_F(QbDataPage, CopySearchByTypingAndDeleteWithABlockOfCells)
{
    ShowAll();
    ASSERT_TRUE(test::ShowForKeys(Builder.get()));
    QTableView *grid = &test::NamedChild<QTableView>(*Page, "DBGridEh1");
    grid->setFocus();
    grid->setCurrentIndex(Cell(1, 1));
    grid->selectionModel()->select(QItemSelection(Cell(1, 1), Cell(2, 2)),
                                   QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Bob\tRome\nCid\tBergen"));

    Prompts.ConfirmAnswers = {true};
    test::NamedChild<QAction>(*Page, "tbDelete").trigger();
    EXPECT_EQ(Prompts.Confirmations, QStringList{QStringLiteral("Delete record?")});
    EXPECT_EQ(TableRows(), (QStringList{"1 Ann Oslo", "3 Cid Bergen"}));

    // Filtered by a cell's value, and shown whole again.
    grid->setCurrentIndex(Cell(1, 2));
    Page->FilterByCurrentValue();
    EXPECT_TRUE(grid->isRowHidden(0));
    EXPECT_FALSE(grid->isRowHidden(1));
    for (QAction *entry : test::NamedChild<QMenu>(*Builder, "PM").actions())
        if (entry->text() == QLatin1String("Remove Filters"))
            entry->trigger();
    EXPECT_FALSE(grid->isRowHidden(0));

    Page->ResultModel().SetForcedReadOnly(true);
    grid->setCurrentIndex(Cell(0, 2));
    QTest::keyClicks(grid, QStringLiteral("be"));
    EXPECT_EQ(grid->currentIndex(), Cell(1, 2));
    // No cell editor took the keys.
    EXPECT_EQ(QApplication::focusWidget(), grid);
    Builder->hide();
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
}

TEST_F(QbDataPage, EachShowAndRefreshRunsAgainIntoOneResultAndTheSearchPanelFilters)
{
    ShowAll();
    Database()->ExecDirect(QStringLiteral("UPDATE people SET city = 'Oslo' WHERE id = 3"));
    test::NamedChild<QTabWidget>(*Builder, "pc").setCurrentIndex(0);
    test::NamedChild<QTabWidget>(*Builder, "pc").setCurrentIndex(1);
    EXPECT_EQ(Page->RunCount(), 2);
    EXPECT_EQ(Page->ResultModel().rowCount(), 3);
    EXPECT_EQ(Page->ResultModel().Text(2, 2), QStringLiteral("Oslo"));
    Database()->ExecDirect(QStringLiteral("DELETE FROM people WHERE id = 2"));
    // F5 on the grid, as the menu says.
    ASSERT_TRUE(test::ShowForKeys(Builder.get()));
    test::NamedChild<QTableView>(*Page, "DBGridEh1").setFocus();
    QTest::keyClick(&test::NamedChild<QTableView>(*Page, "DBGridEh1"), Qt::Key_F5);
    EXPECT_EQ(Page->RunCount(), 3);
    EXPECT_EQ(Page->ResultModel().rowCount(), 2);

    test::NamedChild<QAction>(*Page, "tbSearch").setChecked(true);
    EXPECT_FALSE(test::NamedChild<QWidget>(*Page, "SearchPanel").isHidden());
    QTest::keyClicks(&test::NamedChild<QLineEdit>(*Page, "edSearch"), QStringLiteral("ci"));
    EXPECT_TRUE(test::NamedChild<QTableView>(*Page, "DBGridEh1").isRowHidden(0));
    EXPECT_FALSE(test::NamedChild<QTableView>(*Page, "DBGridEh1").isRowHidden(1));
    test::NamedChild<QAction>(*Page, "tbSearch").setChecked(false);
    EXPECT_FALSE(test::NamedChild<QTableView>(*Page, "DBGridEh1").isRowHidden(0));
    test::NamedChild<QAction>(*Page, "tbVertical").setChecked(false);
    EXPECT_TRUE(test::NamedChild<QTableView>(*Page, "VG").isHidden());

    // Offline the statement does not run, and the result goes.
    Builder->hide();
    Builder->WorkOffline();
    EXPECT_FALSE(Builder->IsRun());
    EXPECT_FALSE(Page->ResultModel().Active());
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
}

// Print and Preview take every row of the result, those not read yet too.
TEST_F(QbDataPage, PrintingReadsTheRowsNotReadYetFirst)
{
    Page->ResultModel().PageRows = 1;
    ASSERT_TRUE(Builder->AddObject(QString(), QStringLiteral("people")));
    for (const char *button : {"tbPrint", "tbPreview"}) {
        SCOPED_TRACE(button);
        test::NamedChild<QTabWidget>(*Builder, "pc").setCurrentIndex(0);
        test::NamedChild<QTabWidget>(*Builder, "pc").setCurrentIndex(1);
        ASSERT_EQ(Page->ResultModel().rowCount(), 1);
        test::NamedChild<QAction>(*Page, button).trigger();
        EXPECT_EQ(Page->ResultModel().rowCount(), 3);
        QPointer<TzelPreviewFormEh> preview = ZelPrinting().CurrentGridPreview();
        ASSERT_FALSE(preview.isNull());
        EXPECT_TRUE(preview->isVisible());
        preview->close();
    }
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
}

// Large icons: every button of both pages' bars and of the SQL editor's 63 x 52 (wider where a caption
// needs it to show whole), else 24 x 24; shown, the dialog takes the program's setting (small).
TEST_F(QbDataPage, LargeIconsSizeTheBarsOfBothPagesAndTheSqlEditor)
{
    const auto sizes = [&] {
        QSet<QString> found;
        for (QToolBar *bar :
             {Builder->findChild<QToolBar *>(QStringLiteral("tbQuery")),
              &test::NamedChild<QToolBar>(*Page, "tbData"),
              test::NamedChild<TTextEditorFrame>(*Builder, "editSQL").findChild<QToolBar *>()})
            for (QToolButton *b : bar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
                if (b->isVisibleTo(bar) && b->objectName() != QLatin1String("qt_toolbar_ext_button"))
                    found.insert(QStringLiteral("%1x%2").arg(b->width()).arg(b->height()));
        return QStringList(found.begin(), found.end());
    };
    Builder->SetUseLargeIcons(true);
    Builder->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(sizes(), QStringList{QStringLiteral("24x24")});
    Builder->SetUseLargeIcons(true);
    QCoreApplication::processEvents();
    for (const QString &size : sizes()) {
        EXPECT_TRUE(size.endsWith(QLatin1String("x52"))) << size.toStdString();
        EXPECT_GE(size.section(u'x', 0, 0).toInt(), 63) << size.toStdString();
    }
    for (const char *shortCaption : {"tbAdd", "tbPost", "tbFind"})
        EXPECT_EQ(test::NamedChild<QToolBar>(*Page, "tbData")
                      .widgetForAction(&test::NamedChild<QAction>(*Page, shortCaption))
                      ->size(),
                  QSize(63, 52))
            << shortCaption;
    EXPECT_EQ(test::NamedChild<QToolBar>(*Page, "tbData").height(), 58);
    Builder->hide();
}

TEST_F(QbDataPage, OkWithoutLeavingTheEditorReturnsTheTypedText)
{
    Builder.reset();
    const QString typed = QStringLiteral("SELECT name FROM people WHERE city = 'Rome'");
    test::OnNextModal([&](QWidget *Dialog) {
        auto *builder = qobject_cast<TfmAQBuilder *>(Dialog);
        ASSERT_TRUE(builder);
        QsciScintilla *editor = &test::NamedChild<TTextEditorFrame>(*builder, "editSQL").Editor();
        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        test::NamedChild<QPushButton>(*builder, "OKBtn").click();
    });
    EXPECT_EQ(BuildSqlWithQueryBuilder(Connection, QStringLiteral("SELECT 1")), typed);
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
}

// The pages and the result's commands show their images of the shared list, as every window
// numbers them; the menu's Find has one of its own.
TEST_F(QbDataPage, ThePagesAndCommandsShowTheirImagesOfTheSharedList)
{
    const auto same = [](const QIcon &Icon, int Image) {
        return !Icon.isNull() && Icon.cacheKey() == ZelImages().Image(Image).cacheKey();
    };
    const QTabWidget &pages = test::NamedChild<QTabWidget>(*Builder, "pc");
    EXPECT_TRUE(same(pages.tabIcon(0), 51));
    EXPECT_TRUE(same(pages.tabIcon(1), 97));
    const std::pair<const char *, int> commands[] = {{"tbRefresh", 46}, {"tbAdd", 28},       {"tbPost", 144},
                                                     {"tbDelete", 29},  {"tbClone", 35},     {"tbFind", 18},
                                                     {"tbPrint", 10},   {"tbPreview", 9},    {"tbWidth", 174},
                                                     {"tbSearch", 209}, {"tbVertical", 228}, {"tbMRU", 146}};
    for (const auto &[name, image] : commands)
        EXPECT_TRUE(same(test::NamedChild<QAction>(*Builder, name).icon(), image)) << name;
    const QMenu &menu = test::NamedChild<QMenu>(*Builder, "PM");
    const QList<QAction *> entries = menu.actions();
    const auto find = std::find_if(entries.begin(), entries.end(),
                                   [](const QAction *A) { return A->text() == QLatin1String("Find"); });
    ASSERT_NE(find, entries.end());
    EXPECT_TRUE(same((*find)->icon(), 40));
}

} // namespace
