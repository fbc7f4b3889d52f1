#pragma once

// A grid that can be grouped by its columns: the grouping panel above it and, while the panel holds
// levels, a tree of group rows over the grid's own model in the grid's place. The grid stays the
// owner's: its current row and selection follow the tree's, so commands on the grid act on the rows
// chosen in the tree, and the tree edits through to the grid's model where the grid may edit. A
// column caption dragged from the header onto the panel, or the header menu's "Group by This
// Column", adds a level; hiding the panel ends the grouping.

#include <QList>
#include <QVariantList>
#include <QWidget>

class QAction;
class QHeaderView;
class QMenu;
class QStackedWidget;
class QTableView;
class QTreeView;

namespace ferrolin {

class TZelGroupingModel;
class TZelGroupingPanel;

class TZelGroupedGrid : public QWidget
{
    Q_OBJECT

public:
    // Takes Grid, whose model is set, into itself; the owner puts this widget where the grid was.
    explicit TZelGroupedGrid(QTableView *Grid, QWidget *Parent = nullptr);

    QTableView *Grid() const { return FGrid; }
    QTreeView *Tree() const { return FTree; }
    TZelGroupingPanel *Panel() const { return FPanel; }
    TZelGroupingModel *Model() const { return FModel; }

    bool PanelVisible() const { return FPanelVisible; }
    void SetPanelVisible(bool Value);

    // The grouping columns, outermost first; Place -1 adds the innermost.
    QList<int> Levels() const;
    void AddLevel(int Column, int Place = -1);
    void RemoveLevel(int Place);
    void ClearLevels();
    bool Grouped() const { return !Levels().isEmpty(); }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void SetLevels(const QList<int> &Columns);
    void LevelsChanged();
    void WatchHeader(QHeaderView *Header);
    void TakeGridLook();
    void SpanGroups(const QModelIndex &Parent, int First, int Last);
    void SaveExpanded();
    void RestoreExpanded();
    void TreeCurrentChanged(const QModelIndex &Current);
    void TreeSelectionChanged();
    void GridCurrentChanged(const QModelIndex &Current);

    QTableView *FGrid = nullptr;
    QTreeView *FTree = nullptr;
    TZelGroupingPanel *FPanel = nullptr;
    TZelGroupingModel *FModel = nullptr;
    QStackedWidget *FStack = nullptr;
    // The headers' menu of the grid and of the tree.
    QMenu *HeaderMenu = nullptr;
    QAction *GroupByThisColumn = nullptr;
    bool FPanelVisible = true;
    // Set while one view's choice is copied into the other.
    bool FSyncing = false;
    QList<QVariantList> FExpanded;
    // The header section pressed, where, and in which header.
    QHeaderView *FPressedHeader = nullptr;
    int FPressedSection = -1;
    QPoint FPressAt;
    // The column whose header was right-clicked.
    int FMenuSection = -1;
};

} // namespace ferrolin
