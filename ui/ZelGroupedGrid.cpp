/*
 * Shows a table as the plain grid or, once it is grouped by columns, as a tree over the same data.
 * The panel, the header menu and header drags lead to AddLevel or RemoveLevel, which pass the new
 * list to SetLevels; this hands it to the grouping model and lets LevelsChanged bring the grid or
 * the tree to the front. Current cell and selection travel between the views by mapping indexes to
 * and from the grid's model, and FSyncing keeps a change from echoing back. Widths and sorting
 * chosen in the tree are applied to the grid.
 */
#include "ui/ZelGroupedGrid.h"

#include "ui/ZelGroupingModel.h"
#include "ui/ZelGroupingPanel.h"
#include "ui/ZelPartNames.h"

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

namespace ferrolin {

// The grid must come with its model set: its model and selection model are taken once, here. The
// stack becomes the grid's parent.
TZelGroupedGrid::TZelGroupedGrid(QTableView *Grid, QWidget *Parent)
    : QWidget(Parent)
    , FGrid(Grid)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FPanel = new TZelGroupingPanel(this);
    layout->addWidget(FPanel);
    FStack = new QStackedWidget(this);
    layout->addWidget(FStack, 1);
    FStack->addWidget(FGrid);
    FTree = new QTreeView(FStack);
    FTree->setObjectName(FGrid->objectName() + QStringLiteral("Groups"));
    FTree->setUniformRowHeights(true);
    FStack->addWidget(FTree);
    FModel = new TZelGroupingModel(this);
    FModel->SetSourceModel(FGrid->model());
    // Has to precede the connections below: setModel gives the tree its selection model, and the
    // tree's own reset then runs ahead of the modelReset handler that opens the groups again.
    FTree->setModel(FModel);

    HeaderMenu = new QMenu(this);
    GroupByThisColumn = HeaderMenu->addAction(QStringLiteral("Group by This Column"), this, [this] {
        if (FMenuSection >= 0)
            AddLevel(FMenuSection);
    });
    NameParts({{HeaderMenu, "HeaderMenu"}, {GroupByThisColumn, "GroupByThisColumn"}});
    WatchHeader(FGrid->horizontalHeader());
    WatchHeader(FTree->header());

    connect(FPanel, &TZelGroupingPanel::ColumnDropped, this, &TZelGroupedGrid::AddLevel);
    connect(FPanel, &TZelGroupingPanel::LevelRemoved, this, &TZelGroupedGrid::RemoveLevel);
    connect(FModel, &QAbstractItemModel::modelAboutToBeReset, this, &TZelGroupedGrid::SaveExpanded);
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        RestoreExpanded();
        SpanGroups(QModelIndex(), 0, FModel->rowCount() - 1);
        LevelsChanged();
        GridCurrentChanged(FGrid->currentIndex());
    });
    connect(FModel, &QAbstractItemModel::rowsInserted, this, &TZelGroupedGrid::SpanGroups);
    connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TZelGroupedGrid::TreeCurrentChanged);
    connect(FTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TZelGroupedGrid::TreeSelectionChanged);
    connect(FGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TZelGroupedGrid::GridCurrentChanged);
    // The tree's column widths are the grid's.
    connect(FTree->header(), &QHeaderView::sectionResized, this, [this](int Section, int, int Size) {
        // TakeGridLook sizes the tree's columns while the grid is still in front; this test keeps
        // those changes from being written back.
        if (FStack->currentWidget() == FTree)
            FGrid->setColumnWidth(Section, Size);
    });
    connect(FTree->header(), &QHeaderView::sortIndicatorChanged, this,
            [this](int Section, Qt::SortOrder Order) {
                if (FGrid->isSortingEnabled() && FStack->currentWidget() == FTree)
                    FGrid->sortByColumn(Section, Order);
            });
    // The owner's menu of the grid serves the tree as well.
    connect(FTree, &QWidget::customContextMenuRequested, this, [this](const QPoint &At) {
        // The point goes by way of screen coordinates, so a handler that maps it from the grid's
        // viewport opens its menu under the mouse.
        emit FGrid->customContextMenuRequested(
            FGrid->viewport()->mapFromGlobal(FTree->viewport()->mapToGlobal(At)));
    });
}

void TZelGroupedGrid::SetPanelVisible(bool Value)
{
    FPanelVisible = Value;
    FPanel->setVisible(Value);
    // No grouping stays that the user could neither see nor undo.
    if (!Value)
        ClearLevels();
}

QList<int> TZelGroupedGrid::Levels() const
{
    return FModel->Levels();
}

void TZelGroupedGrid::AddLevel(int Column, int Place)
{
    QList<int> levels = Levels();
    if (Column < 0 || Column >= FModel->columnCount() || levels.contains(Column))
        return;
    // A place outside the list means the end. With levels 2, 0, column 5 at place 1 gives 2, 5, 0,
    // and at place -1 gives 2, 0, 5.
    levels.insert(Place < 0 || Place > levels.size() ? levels.size() : Place, Column);
    SetLevels(levels);
}

void TZelGroupedGrid::RemoveLevel(int Place)
{
    QList<int> levels = Levels();
    if (Place < 0 || Place >= levels.size())
        return;
    levels.removeAt(Place);
    SetLevels(levels);
}

void TZelGroupedGrid::ClearLevels()
{
    SetLevels({});
}

void TZelGroupedGrid::SetLevels(const QList<int> &Columns)
{
    FModel->SetLevels(Columns);
    LevelsChanged();
}

// Brings the panel and the visible view in line with the model's levels. It runs after SetLevels
// and on each model reset, so a repeated call changes nothing: equal captions leave the panel
// alone, and it returns when the right view is in front.
void TZelGroupedGrid::LevelsChanged()
{
    QStringList captions;
    for (int column : Levels())
        captions << FModel->headerData(column, Qt::Horizontal).toString();
    if (captions != FPanel->Captions() || captions.size() != FPanel->LevelButtons().size())
        FPanel->ShowLevels(captions);
    QWidget *wanted = captions.isEmpty() ? static_cast<QWidget *>(FGrid) : FTree;
    if (FStack->currentWidget() == wanted)
        return;
    // Asked before the switch, because a widget that gets hidden loses the focus.
    const bool focused = FStack->currentWidget()->hasFocus();
    if (wanted == FTree) {
        // The look is copied while the tree is still behind. GridCurrentChanged has to wait until
        // after the switch, since it ignores calls while the tree is not in front.
        TakeGridLook();
        FStack->setCurrentWidget(FTree);
        GridCurrentChanged(FGrid->currentIndex());
    } else {
        FStack->setCurrentWidget(FGrid);
    }
    if (focused)
        wanted->setFocus();
}

// Runs each time the tree comes to the front, and so picks up what changed in the grid meanwhile.
// Columns are matched by number, which must mean the same in both models.
void TZelGroupedGrid::TakeGridLook()
{
    FTree->setFont(FGrid->font());
    FTree->header()->setPalette(FGrid->horizontalHeader()->palette());
    FTree->header()->setStretchLastSection(FGrid->horizontalHeader()->stretchLastSection());
    FTree->setSelectionBehavior(FGrid->selectionBehavior());
    FTree->setSelectionMode(FGrid->selectionMode());
    FTree->setEditTriggers(FGrid->editTriggers());
    FTree->setAlternatingRowColors(FGrid->alternatingRowColors());
    FTree->setContextMenuPolicy(FGrid->contextMenuPolicy());
    FTree->addActions(FGrid->actions());
    QHeaderView *grid = FGrid->horizontalHeader();
    QHeaderView *tree = FTree->header();
    tree->setSortIndicatorShown(FGrid->isSortingEnabled());
    tree->setSectionsClickable(FGrid->isSortingEnabled());
    {
        const QSignalBlocker quiet(tree);
        tree->setSortIndicator(grid->sortIndicatorSection(), grid->sortIndicatorOrder());
    }
    for (int c = 0; c < FModel->columnCount(); ++c) {
        FTree->setColumnHidden(c, FGrid->isColumnHidden(c));
        tree->resizeSection(c, FGrid->columnWidth(c));
    }
}

void TZelGroupedGrid::WatchHeader(QHeaderView *Header)
{
    // Mouse events go to a header's viewport, not to the header itself, so the filter sits there
    // and eventFilter finds the header as the parent.
    Header->viewport()->installEventFilter(this);
    Header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Header, &QWidget::customContextMenuRequested, this, [this, Header](const QPoint &At) {
        // popup returns at once, so the section is kept in a field for the menu action to read
        // when it is chosen.
        FMenuSection = Header->logicalIndexAt(At);
        if (FMenuSection < 0)
            return;
        GroupByThisColumn->setEnabled(FPanelVisible && !Levels().contains(FMenuSection));
        HeaderMenu->popup(Header->mapToGlobal(At));
    });
}

bool TZelGroupedGrid::eventFilter(QObject *Watched, QEvent *Event)
{
    auto *header = qobject_cast<QHeaderView *>(Watched->parent());
    if (!header || (header != FGrid->horizontalHeader() && header != FTree->header()))
        return QWidget::eventFilter(Watched, Event);
    const auto *mouse = static_cast<QMouseEvent *>(Event);
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
        // The press is noted and still passed on, so that the header can sort, resize or move its
        // sections.
        if (mouse->button() == Qt::LeftButton) {
            FPressedHeader = header;
            FPressedSection = header->logicalIndexAt(mouse->position().toPoint());
            FPressAt = mouse->position().toPoint();
        }
        break;
    case QEvent::MouseButtonRelease:
        FPressedHeader = nullptr;
        break;
    case QEvent::MouseMove: {
        if (header != FPressedHeader || FPressedSection < 0 || !FPanelVisible ||
            !(mouse->buttons() & Qt::LeftButton))
            break;
        // Along the header a press moves or selects columns; away from it, the caption is dragged.
        const QPoint moved = mouse->position().toPoint() - FPressAt;
        // The move must be long enough and more vertical than horizontal. With a start distance of
        // 10, a move of (4, 12) begins a drag and one of (15, 12) does not.
        if (qAbs(moved.y()) < QApplication::startDragDistance() || qAbs(moved.y()) <= qAbs(moved.x()))
            break;
        const int section = FPressedSection;
        // Cleared before exec, which runs until the drop: the header may not see the release, and
        // a press left standing could begin another drag.
        FPressedHeader = nullptr;
        auto *drag = new QDrag(header);
        drag->setMimeData(TZelGroupingPanel::ColumnMimeData(section));
        const QRect caption(header->sectionViewportPosition(section), 0, header->sectionSize(section),
                            header->height());
        drag->setPixmap(header->viewport()->grab(caption));
        drag->setHotSpot(FPressAt - caption.topLeft());
        drag->exec(Qt::CopyAction);
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(Watched, Event);
}

// Stretches group rows over the full width, down through nested groups. It relies on the rows
// under one parent being either all groups or all records, so the first record ends the walk.
void TZelGroupedGrid::SpanGroups(const QModelIndex &Parent, int First, int Last)
{
    for (int r = First; r <= Last; ++r) {
        const QModelIndex group = FModel->index(r, 0, Parent);
        if (!FModel->IsGroup(group))
            return;
        FTree->setFirstColumnSpanned(r, Parent, true);
        SpanGroups(group, 0, FModel->rowCount(group) - 1);
    }
}

// Walks the open groups level by level and keeps their paths, because indexes do not survive the
// reset. A group open inside a closed one is not reached, so it is not opened again afterwards.
void TZelGroupedGrid::SaveExpanded()
{
    FExpanded.clear();
    QList<QModelIndex> open{QModelIndex()};
    while (!open.isEmpty()) {
        const QModelIndex parent = open.takeFirst();
        for (int r = 0; r < FModel->rowCount(parent); ++r) {
            const QModelIndex group = FModel->index(r, 0, parent);
            if (!FModel->IsGroup(group))
                break;
            if (FTree->isExpanded(group)) {
                FExpanded << FModel->GroupPath(group);
                open << group;
            }
        }
    }
}

void TZelGroupedGrid::RestoreExpanded()
{
    // Outer groups were saved before the ones inside them. A path that no longer leads to a group
    // is skipped.
    for (const QVariantList &path : FExpanded)
        if (const QModelIndex group = FModel->FindGroup(path); group.isValid())
            FTree->expand(group);
    FExpanded.clear();
}

void TZelGroupedGrid::TreeCurrentChanged(const QModelIndex &Current)
{
    const QModelIndex row = FModel->MapToSource(Current);
    if (FSyncing || !row.isValid())
        return;
    FSyncing = true;
    // NoUpdate moves the current cell alone; the selection follows separately through
    // TreeSelectionChanged.
    FGrid->selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
    FSyncing = false;
}

void TZelGroupedGrid::TreeSelectionChanged()
{
    if (FSyncing)
        return;
    // Indexes without a source row add nothing. If no selected index has one, the grid's selection
    // ends up empty.
    QItemSelection rows;
    for (const QModelIndex &index : FTree->selectionModel()->selectedIndexes())
        if (const QModelIndex row = FModel->MapToSource(index); row.isValid())
            rows.select(row, row);
    FSyncing = true;
    FGrid->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    FSyncing = false;
}

void TZelGroupedGrid::GridCurrentChanged(const QModelIndex &Current)
{
    if (FSyncing || FStack->currentWidget() != FTree)
        return;
    const QModelIndex row = FModel->MapFromSource(Current);
    if (!row.isValid())
        return;
    // The groups around the row are opened first, since a row inside a closed group cannot be
    // scrolled to.
    for (QModelIndex group = row.parent(); group.isValid(); group = group.parent())
        FTree->expand(group);
    // Without the flag the tree's handlers would write this selection back and replace a larger
    // one in the grid.
    FSyncing = true;
    FTree->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    FTree->scrollTo(row);
    FSyncing = false;
}

} // namespace ferrolin
