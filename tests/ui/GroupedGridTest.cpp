// Grouping a grid by its columns: the group rows and their counts for one and two levels, NULL and
// empty values as groups of their own, rows appended to the source joining their groups (and a
// source that reads more rows as the tree reaches its end), the plain grid back without levels,
// levels from a drop on the panel and from the header menu, removed by their close buttons, the
// grid's current row following the tree's, a sort of the source, and edits through the tree.

#include "ui/ZelGroupedGrid.h"
#include "ui/ZelGroupingModel.h"
#include "ui/ZelGroupingPanel.h"

#include "support/ModelTester.h"
#include "support/NamedChild.h"
#include "support/QtTestApplication.h"

#include <QAbstractTableModel>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using namespace ferrolin;

namespace {

enum
{
    colCity,
    colStatus,
    colName
};

// The tree as text: a group row as its caption, a data row as its name, inner rows indented.
QString Dump(const QAbstractItemModel &Model, const QModelIndex &Parent = QModelIndex(), int Depth = 0)
{
    QString text;
    for (int r = 0; r < Model.rowCount(Parent); ++r) {
        const QModelIndex row = Model.index(r, 0, Parent);
        const bool group = Model.rowCount(row) > 0;
        text += QString(Depth * 2, QLatin1Char(' ')) +
                (group ? row.data().toString() : Model.index(r, colName, Parent).data().toString()) + "\n";
        text += Dump(Model, row, Depth + 1);
    }
    return text;
}

class GroupedGrid : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }
    void SetUp() override
    {
        Source.setHorizontalHeaderLabels({"city", "status", "name"});
        Add("Oslo", "active", "Ann");
        Add("Rome", "active", "Bob");
        Add("Oslo", "closed", "Cid");
        Add("Oslo", "active", "Dan");
        Grid = new QTableView;
        Grid->setModel(&Source);
        Widget = std::make_unique<TZelGroupedGrid>(Grid);
        Widget->resize(500, 300);
        Model = Widget->Model();
        ModelCheck = test::ModelTester(*Model);
    }
    // A null QVariant leaves the cell without a value at all.
    void Add(const QVariant &City, const QString &Status, const QString &Name)
    {
        auto *city = new QStandardItem;
        if (City.isValid())
            city->setText(City.toString());
        Source.appendRow({city, new QStandardItem(Status), new QStandardItem(Name)});
    }
    QModelIndex Row(const QString &Name) const
    {
        const QModelIndexList found =
            Source.match(Source.index(0, colName), Qt::DisplayRole, Name, 1, Qt::MatchExactly);
        return found.isEmpty() ? QModelIndex() : found.first();
    }

    QStandardItemModel Source;
    QTableView *Grid = nullptr;
    std::unique_ptr<TZelGroupedGrid> Widget;
    TZelGroupingModel *Model = nullptr;
    std::unique_ptr<QAbstractItemModelTester> ModelCheck;
};

TEST_F(GroupedGrid, GroupsByOneAndByTwoColumnsWithTheirCounts)
{
    const struct
    {
        QList<int> Levels;
        QString Tree;
    } cases[] = {
        {{colCity}, "city: Oslo (3)\n  Ann\n  Cid\n  Dan\ncity: Rome (1)\n  Bob\n"},
        {{colStatus}, "status: active (3)\n  Ann\n  Bob\n  Dan\nstatus: closed (1)\n  Cid\n"},
        {{colCity, colStatus},
         "city: Oslo (3)\n  status: active (2)\n    Ann\n    Dan\n  status: closed (1)\n    Cid\n"
         "city: Rome (1)\n  status: active (1)\n    Bob\n"},
        {{colStatus, colCity},
         "status: active (3)\n  city: Oslo (2)\n    Ann\n    Dan\n  city: Rome (1)\n    Bob\n"
         "status: closed (1)\n  city: Oslo (1)\n    Cid\n"},
        {{}, "Ann\nBob\nCid\nDan\n"},
    };
    for (const auto &c : cases) {
        Widget->ClearLevels();
        for (int column : c.Levels)
            Widget->AddLevel(column);
        EXPECT_EQ(Widget->Levels(), c.Levels);
        EXPECT_EQ(Dump(*Model), c.Tree) << Dump(*Model).toStdString();
    }
    Widget->AddLevel(colCity);
    const QModelIndex oslo = Model->index(0, 0);
    EXPECT_TRUE(Model->IsGroup(oslo));
    EXPECT_EQ(Model->GroupCount(oslo), 3);
    EXPECT_FALSE(Model->IsGroup(Model->index(0, 0, oslo)));
    EXPECT_EQ(Model->MapToSource(Model->index(1, colName, oslo)), Row("Cid"));
    EXPECT_EQ(Model->MapFromSource(Row("Dan")), Model->index(2, colName, oslo));
    // A group row has its caption in the first column only.
    EXPECT_FALSE(Model->index(0, colName).data().isValid());
}

TEST_F(GroupedGrid, ANullAndAnEmptyValueAreGroupsOfTheirOwn)
{
    Add(QVariant(), "new", "Eve");
    Add(QString(""), "new", "Fay");
    Add(QVariant(), "closed", "Gus");
    Widget->AddLevel(colCity);
    EXPECT_EQ(Dump(*Model), "city: Oslo (3)\n  Ann\n  Cid\n  Dan\ncity: Rome (1)\n  Bob\n"
                            "city: (null) (2)\n  Eve\n  Gus\ncity: (empty) (1)\n  Fay\n");
    EXPECT_EQ(Model->GroupPath(Model->index(2, 0)), QVariantList{QVariant()});
    EXPECT_EQ(Model->FindGroup({QVariant()}), Model->index(2, 0));
    EXPECT_EQ(Model->FindGroup({QString("")}), Model->index(3, 0));
}

TEST_F(GroupedGrid, RowsAppendedToTheSourceJoinTheirGroupsAndOpenGroupsStayOpen)
{
    Widget->AddLevel(colCity);
    QTreeView &tree = *Widget->Tree();
    tree.expand(Model->index(1, 0));
    Add("Rome", "new", "Eve");
    Add("Bergen", "new", "Fay");
    // Two rows at once, as a page of a result comes.
    Source.insertRows(Source.rowCount(), 2);
    for (const auto &[row, city, name] : {std::tuple{6, "Oslo", "Gus"}, std::tuple{7, "Bergen", "Hal"}}) {
        Source.setData(Source.index(row, colCity), city);
        Source.setData(Source.index(row, colName), name);
    }
    EXPECT_EQ(Dump(*Model), "city: Oslo (4)\n  Ann\n  Cid\n  Dan\n  Gus\n"
                            "city: Rome (2)\n  Bob\n  Eve\ncity: Bergen (2)\n  Fay\n  Hal\n");
    EXPECT_TRUE(tree.isExpanded(Model->index(1, 0)));
    EXPECT_FALSE(tree.isExpanded(Model->index(0, 0)));
    EXPECT_TRUE(tree.isFirstColumnSpanned(2, QModelIndex()));

    // A row inserted before the end, or removed, regroups everything; open groups stay open.
    Source.insertRow(0, {new QStandardItem("Rome"), new QStandardItem("new"), new QStandardItem("Ida")});
    Source.removeRow(Row("Ann").row());
    EXPECT_EQ(Dump(*Model), "city: Rome (3)\n  Ida\n  Bob\n  Eve\ncity: Oslo (3)\n  Cid\n  Dan\n  Gus\n"
                            "city: Bergen (2)\n  Fay\n  Hal\n");
    EXPECT_TRUE(tree.isExpanded(Model->FindGroup({QString("Rome")})));
    EXPECT_FALSE(tree.isExpanded(Model->FindGroup({QString("Oslo")})));
}

// Rows read a few at a time, as the workbench's result reads its pages.
class TPagedModel : public QAbstractTableModel
{
public:
    QStringList All;
    int Read = 2;
    int rowCount(const QModelIndex &Parent = QModelIndex()) const override
    {
        return Parent.isValid() ? 0 : Read;
    }
    int columnCount(const QModelIndex & = QModelIndex()) const override { return 3; }
    QVariant data(const QModelIndex &Index, int Role) const override
    {
        if (Role != Qt::DisplayRole)
            return QVariant();
        const QStringList fields = All[Index.row()].split(',');
        return fields[Index.column()];
    }
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override
    {
        if (Role != Qt::DisplayRole || Orientation != Qt::Horizontal)
            return QVariant();
        return QStringList{"city", "status", "name"}[Section];
    }
    bool canFetchMore(const QModelIndex &Parent) const override
    {
        return !Parent.isValid() && Read < All.size();
    }
    void fetchMore(const QModelIndex &) override
    {
        const int more = std::min<int>(2, int(All.size()) - Read);
        beginInsertRows(QModelIndex(), Read, Read + more - 1);
        Read += more;
        endInsertRows();
    }
};

TEST(GroupedPagedGrid, AResultReadInPagesIsRegroupedAsItsPagesCome)
{
    test::EnsureApplication();
    TPagedModel source;
    source.All = {"Oslo,a,Ann", "Rome,a,Bob", "Oslo,b,Cid", "Rome,b,Dan", "Nice,a,Eve",
                  "Oslo,a,Fay", "Nice,b,Gus", "Rome,a,Hal", "Oslo,c,Ida"};
    auto *grid = new QTableView;
    grid->setModel(&source);
    TZelGroupedGrid widget(grid);
    // Ungrouped, the tree is not shown and leaves the reading to the grid.
    widget.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(widget.Model()->canFetchMore(QModelIndex()));
    EXPECT_LT(source.Read, int(source.All.size()));
    widget.AddLevel(colCity);
    TZelGroupingModel &model = *widget.Model();
    // The rows read so far are grouped, however many the grid asked for.
    int grouped = 0;
    for (int r = 0; r < model.rowCount(); ++r)
        grouped += model.GroupCount(model.index(r, 0));
    EXPECT_EQ(grouped, source.rowCount());
    ASSERT_TRUE(model.canFetchMore(QModelIndex()));
    EXPECT_FALSE(model.canFetchMore(model.index(0, 0)));
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    EXPECT_EQ(Dump(model), "city: Oslo (4)\n  Ann\n  Cid\n  Fay\n  Ida\ncity: Rome (3)\n  Bob\n  Dan\n  Hal\n"
                           "city: Nice (2)\n  Eve\n  Gus\n");
}

TEST_F(GroupedGrid, WithoutLevelsThePlainGridIsBack)
{
    Widget->show();
    EXPECT_TRUE(Grid->isVisible());
    EXPECT_FALSE(Widget->Tree()->isVisible());
    Widget->AddLevel(colCity);
    Widget->AddLevel(colStatus);
    EXPECT_FALSE(Grid->isVisible());
    EXPECT_TRUE(Widget->Tree()->isVisible());
    EXPECT_EQ(Widget->Panel()->Captions(), QStringList({"city", "status"}));
    Widget->RemoveLevel(0);
    EXPECT_EQ(Widget->Levels(), QList<int>{colStatus});
    EXPECT_EQ(Dump(*Model), "status: active (3)\n  Ann\n  Bob\n  Dan\nstatus: closed (1)\n  Cid\n");
    Widget->RemoveLevel(0);
    EXPECT_TRUE(Grid->isVisible());
    EXPECT_FALSE(Widget->Tree()->isVisible());
    EXPECT_EQ(Widget->Panel()->Captions(), QStringList());
    EXPECT_EQ(Grid->model(), &Source);

    // Hiding the panel ends the grouping.
    Widget->AddLevel(colCity);
    Widget->SetPanelVisible(false);
    EXPECT_FALSE(Widget->Panel()->isVisible());
    EXPECT_FALSE(Widget->Grouped());
    EXPECT_TRUE(Grid->isVisible());
}

TEST_F(GroupedGrid, LevelsComeFromADropOrTheHeaderMenuAndGoByTheirCloseButtons)
{
    Widget->show();
    TZelGroupingPanel &panel = *Widget->Panel();
    // A drop reaches the widget that took the drag when it entered.
    const auto dropData = [&](const QMimeData &Data, int X) {
        const QPoint at(X, panel.height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&panel, &enter);
        QDropEvent event(at, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        event.ignore();
        QCoreApplication::sendEvent(&panel, &event);
        return enter.isAccepted() && event.isAccepted();
    };
    const auto drop = [&](int Column, int X) {
        std::unique_ptr<QMimeData> data(TZelGroupingPanel::ColumnMimeData(Column));
        return dropData(*data, X);
    };
    EXPECT_TRUE(drop(colStatus, 5));
    QCoreApplication::processEvents();
    // Dropped left of the first level's middle, a level comes before it.
    EXPECT_TRUE(drop(colCity, 1));
    EXPECT_EQ(Widget->Levels(), QList<int>({colCity, colStatus}));
    // A column already grouped is not grouped twice.
    drop(colCity, 400);
    EXPECT_EQ(Widget->Levels(), QList<int>({colCity, colStatus}));
    // Other data is refused.
    QMimeData text;
    text.setText("city");
    EXPECT_FALSE(dropData(text, 5));
    EXPECT_EQ(Widget->Levels(), QList<int>({colCity, colStatus}));

    ASSERT_EQ(panel.LevelButtons().size(), 2);
    panel.LevelButtons()[0]->findChild<QToolButton *>("Ungroup")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Widget->Levels(), QList<int>{colStatus});
    panel.LevelButtons()[0]->findChild<QToolButton *>("Ungroup")->click();
    EXPECT_FALSE(Widget->Grouped());

    // The header's menu, for keyboard users, groups by the column it was opened on.
    QHeaderView &header = *Grid->horizontalHeader();
    QAction &groupBy = test::NamedChild<QAction>(*Widget, "GroupByThisColumn");
    QMenu &menu = test::NamedChild<QMenu>(*Widget, "HeaderMenu");
    const int x = header.sectionViewportPosition(colName) + 5;
    emit header.customContextMenuRequested(QPoint(x, 5));
    EXPECT_TRUE(groupBy.isEnabled());
    groupBy.trigger();
    menu.hide();
    EXPECT_EQ(Widget->Levels(), QList<int>{colName});
    // In the tree's header too; a grouped column is not offered again.
    QHeaderView &treeHeader = *Widget->Tree()->header();
    emit treeHeader.customContextMenuRequested(QPoint(treeHeader.sectionViewportPosition(colName) + 5, 5));
    EXPECT_FALSE(groupBy.isEnabled());
    menu.hide();
    Widget->SetPanelVisible(false);
    emit header.customContextMenuRequested(QPoint(x, 5));
    EXPECT_FALSE(groupBy.isEnabled());
    menu.hide();
}

TEST_F(GroupedGrid, TheGridsCurrentRowFollowsTheTreeAndTheTreeTheGrid)
{
    Widget->show();
    Widget->AddLevel(colCity);
    QTreeView &tree = *Widget->Tree();
    const QModelIndex oslo = Model->index(0, 0);
    tree.expand(oslo);
    tree.setCurrentIndex(Model->index(1, colStatus, oslo));
    EXPECT_EQ(Grid->currentIndex(), Source.index(Row("Cid").row(), colStatus));
    EXPECT_TRUE(Grid->selectionModel()->isSelected(Source.index(Row("Cid").row(), colStatus)));
    // A group row chosen leaves the grid where it was.
    tree.setCurrentIndex(Model->index(1, 0));
    EXPECT_EQ(Grid->currentIndex().row(), Row("Cid").row());
    EXPECT_FALSE(Grid->selectionModel()->hasSelection());

    // The owner's command moving the grid opens the row's group in the tree.
    Grid->setCurrentIndex(Source.index(Row("Bob").row(), colName));
    const QModelIndex rome = Model->index(1, 0);
    EXPECT_TRUE(tree.isExpanded(rome));
    EXPECT_EQ(tree.currentIndex(), Model->index(0, colName, rome));
}

TEST_F(GroupedGrid, ASortOfTheSourceOrdersGroupsAndRowsAndTheTreeSortsTheGrid)
{
    Grid->setSortingEnabled(true);
    Widget->show();
    Widget->AddLevel(colStatus);
    Grid->sortByColumn(colName, Qt::DescendingOrder);
    EXPECT_EQ(Dump(*Model), "status: active (3)\n  Dan\n  Bob\n  Ann\nstatus: closed (1)\n  Cid\n");
    // A click on the tree's header sorts the grid, which the groups follow.
    QHeaderView &header = *Widget->Tree()->header();
    header.setSortIndicator(colStatus, Qt::DescendingOrder);
    EXPECT_EQ(Grid->horizontalHeader()->sortIndicatorSection(), colStatus);
    EXPECT_EQ(Dump(*Model).section('\n', 0, 0), "status: closed (1)");
}

TEST_F(GroupedGrid, AnEditThroughTheTreeReachesTheSourceAndMovesTheRowWhenItsGroupChanges)
{
    Widget->AddLevel(colCity);
    const QModelIndex oslo = Model->index(0, 0);
    Widget->Tree()->expand(oslo);
    EXPECT_TRUE(Model->flags(Model->index(0, colName, oslo)) & Qt::ItemIsEditable);
    EXPECT_FALSE(Model->flags(oslo) & Qt::ItemIsEditable);
    EXPECT_FALSE(Model->setData(oslo, "Paris"));
    ASSERT_TRUE(Model->setData(Model->index(0, colName, oslo), "Ada"));
    EXPECT_EQ(Source.item(0, colName)->text(), "Ada");
    EXPECT_TRUE(Widget->Tree()->isExpanded(Model->index(0, 0)));

    ASSERT_TRUE(Model->setData(Model->index(1, colCity, oslo), "Rome"));
    EXPECT_EQ(Source.item(2, colCity)->text(), "Rome");
    EXPECT_EQ(Dump(*Model), "city: Oslo (2)\n  Ada\n  Dan\ncity: Rome (2)\n  Bob\n  Cid\n");
    EXPECT_TRUE(Widget->Tree()->isExpanded(Model->index(0, 0)));
}

} // namespace
