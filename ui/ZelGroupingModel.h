#pragma once

// The rows of a flat grid model as a tree grouped by columns: one group row per distinct value of
// the outermost grouping column ("Caption: value (N)"), the next column's groups inside it, and the
// source rows inside the innermost groups. A NULL value and an empty text are groups of their own.
// Groups come in the order of their first row, and a group's rows in the source's order, so a sort of
// the source orders both. Rows the source appends join their groups as they arrive (a paged result
// goes on being read as the view scrolls); any other change regroups everything. Edits of a row go
// to the source.

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

namespace ferrolin {

class TZelGroupingModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit TZelGroupingModel(QObject *Parent = nullptr);
    ~TZelGroupingModel() override;

    QAbstractItemModel *SourceModel() const { return FSource; }
    void SetSourceModel(QAbstractItemModel *Source);

    // The grouping columns of the source, outermost first; none gives the source's rows as they are.
    const QList<int> &Levels() const { return FLevels; }
    void SetLevels(const QList<int> &Columns);

    bool IsGroup(const QModelIndex &Index) const;
    // The number of source rows in a group.
    int GroupCount(const QModelIndex &Group) const;
    QModelIndex MapToSource(const QModelIndex &Index) const;
    QModelIndex MapFromSource(const QModelIndex &Source) const;
    // A group's values from the outermost level in, by which it is found again after a regrouping.
    QVariantList GroupPath(const QModelIndex &Group) const;
    QModelIndex FindGroup(const QVariantList &Path) const;

    QModelIndex index(int Row, int Column, const QModelIndex &Parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &Child) const override;
    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    bool canFetchMore(const QModelIndex &Parent) const override;
    void fetchMore(const QModelIndex &Parent) override;
    void sort(int Column, Qt::SortOrder Order = Qt::AscendingOrder) override;

private:
    struct TNode;
    // The value a row is grouped by in a column, and its text in the group row.
    QVariant KeyOf(int Row, int Column) const;
    static QString KeyText(const QVariant &Key);
    void Rebuild();
    void Regroup();
    // Files the source row in its groups; with Announce the view hears of each new row and group.
    void AddRow(int Row, bool Announce, QList<TNode *> &Touched);
    QModelIndex IndexOf(const TNode *Node) const;
    TNode *NodeOf(const QModelIndex &Index) const;
    bool HoldsRows(const TNode *Node) const;
    void SourceRowsInserted(const QModelIndex &Parent, int First, int Last);
    void SourceDataChanged(const QModelIndex &TopLeft, const QModelIndex &BottomRight,
                           const QList<int> &Roles);
    void SourceAboutToBeReset();
    void SourceReset();

    QAbstractItemModel *FSource = nullptr;
    QList<int> FLevels;
    // The captions the levels were chosen under: a reset source keeps the levels whose column still
    // has its caption.
    QStringList FLevelCaptions;
    std::unique_ptr<TNode> FRoot;
    // Per source row: its innermost group and its place there.
    std::vector<TNode *> FRowGroup;
    std::vector<int> FRowPlace;
    QList<QMetaObject::Connection> FConnections;
    // Set while appended rows are filed into their groups.
    bool FFiling = false;
};

} // namespace ferrolin
