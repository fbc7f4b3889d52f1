/*
 * Presents a flat source model as a tree: group rows for the levels, then the source rows
 * themselves. AddRow files one source row under nested nodes keyed by its level values, Rebuild
 * does so for the whole source, and FRowGroup and FRowPlace remember where each row went, so that
 * mapping works both ways. An index carries a pointer to its parent's node, not its own, which is
 * why the nodes may be replaced only between beginResetModel and endResetModel. The source's
 * signals drive the updates: appended rows are filed into the standing tree, while moves, removals
 * and changed grouping values rebuild it.
 */
#include "ui/ZelGroupingModel.h"

#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>

namespace ferrolin {

// The root or one group. A node fills either Groups or Rows, depending on whether its Depth has
// reached the number of levels. Nodes are held by unique_ptr, so a growing Groups leaves their
// addresses alone, which ByKey, FRowGroup and the model indexes rely on.
struct TZelGroupingModel::TNode
{
    // Null in the root, which is where the upward walks stop.
    TNode *Parent = nullptr;
    // Its row among its parent's groups, and its level (the root is 0).
    int Place = 0;
    int Depth = 0;
    // Invalid for the group of NULL values, otherwise a string, as KeyOf returns it.
    QVariant Key;
    // The group's first source row (the picture of its value comes from there) and its row count.
    int FirstRow = -1;
    // In an outer group this takes in the rows of its inner groups. While appended rows are being
    // filed it runs ahead of Rows.
    int Count = 0;
    std::vector<std::unique_ptr<TNode>> Groups;
    // Finds a child by the HashKey of its value; Groups owns the nodes.
    QHash<QString, TNode *> ByKey;
    // Source row numbers in ascending order; the row of a tree index is a position in this list.
    std::vector<int> Rows;
};

namespace {

// NULL and an empty text are different groups: the hash key says which.
QString HashKey(const QVariant &Key)
{
    // The prefix keeps the cases apart: an empty text gives "v", the text "n" gives "vn", and NULL
    // gives "n".
    return Key.isValid() ? QLatin1Char('v') + Key.toString() : QStringLiteral("n");
}

} // namespace

TZelGroupingModel::TZelGroupingModel(QObject *Parent)
    : QAbstractItemModel(Parent)
    , FRoot(std::make_unique<TNode>())
{}

// Defaulted here because unique_ptr needs the complete TNode to delete it, and the header only
// declares it.
TZelGroupingModel::~TZelGroupingModel() = default;

// Levels are column numbers of the old source, so they are dropped with it. The source is not
// owned; a null one leaves a model without rows or columns.
void TZelGroupingModel::SetSourceModel(QAbstractItemModel *Source)
{
    beginResetModel();
    for (const QMetaObject::Connection &c : FConnections)
        disconnect(c);
    FConnections.clear();
    FSource = Source;
    FLevels.clear();
    FLevelCaptions.clear();
    if (FSource) {
        using M = QAbstractItemModel;
        const auto beginReset = [this] { beginResetModel(); };
        // The tree is built from the changed source before the reset ends, so the views come back
        // to new nodes and not to freed ones.
        const auto endReset = [this] {
            Rebuild();
            endResetModel();
        };
        // Each "about to" signal opens the reset that its partner closes. Insertion is the special
        // case: the opening handler and SourceRowsInserted both compare First with the size of
        // FRowGroup, which stays the same between the two signals, so both take the same branch.
        FConnections << connect(FSource, &M::modelAboutToBeReset, this,
                                &TZelGroupingModel::SourceAboutToBeReset)
                     << connect(FSource, &M::modelReset, this, &TZelGroupingModel::SourceReset)
                     << connect(FSource, &M::rowsAboutToBeInserted, this,
                                [this](const QModelIndex &Parent, int First) {
                                    // Rows inserted before the end renumber the rows after them.
                                    if (!Parent.isValid() && First != int(FRowGroup.size()))
                                        beginResetModel();
                                })
                     << connect(FSource, &M::rowsInserted, this, &TZelGroupingModel::SourceRowsInserted)
                     << connect(FSource, &M::rowsAboutToBeRemoved, this, beginReset)
                     << connect(FSource, &M::rowsRemoved, this, endReset)
                     << connect(FSource, &M::rowsAboutToBeMoved, this, beginReset)
                     << connect(FSource, &M::rowsMoved, this, endReset)
                     << connect(FSource, &M::layoutAboutToBeChanged, this, beginReset)
                     << connect(FSource, &M::layoutChanged, this, endReset)
                     << connect(FSource, &M::columnsAboutToBeInserted, this, beginReset)
                     << connect(FSource, &M::columnsInserted, this, endReset)
                     << connect(FSource, &M::columnsAboutToBeRemoved, this, beginReset)
                     << connect(FSource, &M::columnsRemoved, this, endReset)
                     << connect(FSource, &M::dataChanged, this, &TZelGroupingModel::SourceDataChanged)
                     << connect(FSource, &M::headerDataChanged, this, &TZelGroupingModel::headerDataChanged);
    }
    Rebuild();
    endResetModel();
}

// Columns outside the source and repeats are left out: with 4 columns, {2, 7, 2, 0} becomes {2,
// 0}. An unchanged list returns early and spares the views a reset.
void TZelGroupingModel::SetLevels(const QList<int> &Columns)
{
    QList<int> levels;
    for (int column : Columns)
        if (FSource && column >= 0 && column < FSource->columnCount() && !levels.contains(column))
            levels << column;
    if (levels == FLevels)
        return;
    beginResetModel();
    FLevels = levels;
    FLevelCaptions.clear();
    for (int column : FLevels)
        FLevelCaptions << FSource->headerData(column, Qt::Horizontal).toString();
    Rebuild();
    endResetModel();
}

// The value is reduced to its text, so two values that read the same share a group. An invalid
// result stands for NULL.
QVariant TZelGroupingModel::KeyOf(int Row, int Column) const
{
    const QModelIndex cell = FSource->index(Row, Column);
    QVariant value = cell.data(Qt::DisplayRole);
    // A cell drawn as a picture keeps its value behind it.
    if (!value.isValid())
        value = cell.data(Qt::UserRole);
    return value.isValid() ? QVariant(value.toString()) : QVariant();
}

QString TZelGroupingModel::KeyText(const QVariant &Key)
{
    if (!Key.isValid())
        return QStringLiteral("(null)");
    const QString text = Key.toString();
    return text.isEmpty() ? QStringLiteral("(empty)") : text;
}

// Frees the old nodes, so the caller must have a reset open. For one level whose column reads A,
// B, A, A, the entries of FRowGroup point to A, B, A, A and FRowPlace holds 0, 0, 1, 2.
void TZelGroupingModel::Rebuild()
{
    FRoot = std::make_unique<TNode>();
    FRowGroup.clear();
    FRowPlace.clear();
    if (!FSource)
        return;
    const int rows = FSource->rowCount();
    FRowGroup.reserve(size_t(rows));
    FRowPlace.reserve(size_t(rows));
    QList<TNode *> touched;
    for (int r = 0; r < rows; ++r)
        AddRow(r, false, touched);
}

void TZelGroupingModel::Regroup()
{
    beginResetModel();
    Rebuild();
    endResetModel();
}

// Walks down from the root, creating the groups it does not find and counting the row in each node
// it passes. Rows must come in source order, because their entries are appended to FRowGroup and
// FRowPlace and have to land at index Row. Without levels the loop does nothing and the row
// belongs to the root.
void TZelGroupingModel::AddRow(int Row, bool Announce, QList<TNode *> &Touched)
{
    TNode *node = FRoot.get();
    ++node->Count;
    for (int d = 0; d < FLevels.size(); ++d) {
        const QVariant key = KeyOf(Row, FLevels[d]);
        const QString hash = HashKey(key);
        TNode *child = node->ByKey.value(hash);
        if (!child) {
            // A new group goes last, which keeps groups in the order of their first row. It is
            // announced while still empty; its rows follow in an insertion of their own.
            const int place = int(node->Groups.size());
            if (Announce)
                beginInsertRows(IndexOf(node), place, place);
            auto group = std::make_unique<TNode>();
            group->Parent = node;
            group->Place = place;
            group->Depth = d + 1;
            group->Key = key;
            group->FirstRow = Row;
            child = group.get();
            node->Groups.push_back(std::move(group));
            node->ByKey.insert(hash, child);
            if (Announce)
                endInsertRows();
        }
        // The same group can be listed many times, once per row; the caller reduces the list to a
        // set.
        if (Announce)
            Touched << child;
        ++child->Count;
        node = child;
    }
    // The row itself is announced by the caller, which adds a group's new rows at once.
    FRowGroup.push_back(node);
    // With Announce this is provisional: Rows has not grown yet, so several new rows of one group
    // get the same place until SourceRowsInserted sets the real one.
    FRowPlace.push_back(int(node->Rows.size()));
    if (!Announce)
        node->Rows.push_back(Row);
}

// An append takes two passes: AddRow creates the missing groups and raises the counts, then the
// rows are inserted group by group. If A holds 3 rows and B holds 1, and new rows 4, 5 and 6 read
// B, C, B, then C is created, B gains places 1 to 2 and C gains place 0.
void TZelGroupingModel::SourceRowsInserted(const QModelIndex &Parent, int First, int Last)
{
    if (Parent.isValid())
        return;
    // Closes the reset that was opened before the insertion because the rows did not go to the
    // end.
    if (First != int(FRowGroup.size())) {
        Rebuild();
        endResetModel();
        return;
    }
    // A view laying out the new rows may ask for more; they wait until these are filed.
    const QScopedValueRollback<bool> filing(FFiling, true);
    QList<TNode *> touched;
    for (int r = First; r <= Last; ++r)
        AddRow(r, true, touched);
    // The new rows of each innermost group follow its old ones: one insertion per group.
    QList<TNode *> groups;
    QHash<TNode *, std::vector<int>> added;
    for (int r = First; r <= Last; ++r) {
        TNode *group = FRowGroup[size_t(r)];
        if (!added.contains(group))
            groups << group;
        added[group].push_back(r);
    }
    for (TNode *group : groups) {
        const std::vector<int> &rows = added[group];
        const int from = int(group->Rows.size());
        beginInsertRows(IndexOf(group), from, from + int(rows.size()) - 1);
        for (int row : rows) {
            // Replaces the provisional place, so that MapFromSource and Rows agree by the time the
            // views are told.
            FRowPlace[size_t(row)] = int(group->Rows.size());
            group->Rows.push_back(row);
        }
        endInsertRows();
    }
    // Their counts are in the captions of the groups that were there before.
    const QSet<TNode *> changed(touched.cbegin(), touched.cend());
    for (TNode *group : changed) {
        const QModelIndex at = IndexOf(group);
        emit dataChanged(at, at, {Qt::DisplayRole});
    }
}

void TZelGroupingModel::SourceDataChanged(const QModelIndex &TopLeft, const QModelIndex &BottomRight,
                                          const QList<int> &Roles)
{
    if (TopLeft.parent().isValid())
        return;
    const bool grouped = std::any_of(FLevels.cbegin(), FLevels.cend(), [&](int Column) {
        return Column >= TopLeft.column() && Column <= BottomRight.column();
    });
    // Rows are checked only when the changed columns include a level. The walk runs from the
    // innermost group outwards, and a node at depth d holds the value of FLevels[d - 1].
    for (int r = TopLeft.row(); grouped && r <= BottomRight.row() && r < int(FRowGroup.size()); ++r)
        for (const TNode *node = FRowGroup[size_t(r)]; node->Parent; node = node->Parent)
            if (HashKey(KeyOf(r, FLevels[node->Depth - 1])) != HashKey(node->Key)) {
                // A row whose value changed goes to another group.
                Regroup();
                // The reset makes the views read everything again, so no dataChanged has to
                // follow.
                return;
            }
    // One notice per row, because neighbouring source rows may lie in different groups and a
    // dataChanged range must have a single parent.
    for (int r = TopLeft.row(); r <= BottomRight.row() && r < int(FRowGroup.size()); ++r)
        emit dataChanged(MapFromSource(FSource->index(r, TopLeft.column())),
                         MapFromSource(FSource->index(r, BottomRight.column())), Roles);
}

void TZelGroupingModel::SourceAboutToBeReset()
{
    beginResetModel();
}

// Captions are compared by position, so a column that moved loses its level. Levels {2, 0}
// captioned City and Name, met by a result with Name in column 0 and Date in column 2, leave {0}.
void TZelGroupingModel::SourceReset()
{
    // A new result keeps the levels whose columns it still has under the same caption.
    QList<int> levels;
    QStringList captions;
    for (int i = 0; i < FLevels.size(); ++i)
        if (FLevels[i] < FSource->columnCount() &&
            FSource->headerData(FLevels[i], Qt::Horizontal).toString() == FLevelCaptions[i]) {
            levels << FLevels[i];
            captions << FLevelCaptions[i];
        }
    FLevels = levels;
    FLevelCaptions = captions;
    Rebuild();
    endResetModel();
}

// Decides whether a node's children are read from Rows or from Groups. True for the innermost
// groups, and for the root when there are no levels. FLevels and the nodes must therefore change
// together, within one reset.
bool TZelGroupingModel::HoldsRows(const TNode *Node) const
{
    return Node->Depth == FLevels.size();
}

// The root has no index of its own and maps to the invalid one, Qt's sign for the top level.
QModelIndex TZelGroupingModel::IndexOf(const TNode *Node) const
{
    if (!Node || !Node->Parent)
        return QModelIndex();
    return createIndex(Node->Place, 0, Node->Parent);
}

// The index points to the parent's node and its row picks the child. An invalid index gives the
// root; a source row gives null, which is how the other methods tell it from a group.
TZelGroupingModel::TNode *TZelGroupingModel::NodeOf(const QModelIndex &Index) const
{
    if (!Index.isValid())
        return FRoot.get();
    auto *parent = static_cast<TNode *>(Index.internalPointer());
    if (HoldsRows(parent) || Index.row() >= int(parent->Groups.size()))
        return nullptr;
    return parent->Groups[size_t(Index.row())].get();
}

// Validity and model are tested first: NodeOf would answer an invalid index with the root, and the
// pointer in another model's index is not a TNode.
bool TZelGroupingModel::IsGroup(const QModelIndex &Index) const
{
    return Index.isValid() && Index.model() == this && NodeOf(Index) != nullptr;
}

int TZelGroupingModel::GroupCount(const QModelIndex &Group) const
{
    const TNode *node = IsGroup(Group) ? NodeOf(Group) : nullptr;
    return node ? node->Count : 0;
}

// Group rows give an invalid index. In a group whose Rows are 0, 2, 3, tree row 1 maps to source
// row 2; the column is unchanged.
QModelIndex TZelGroupingModel::MapToSource(const QModelIndex &Index) const
{
    if (!Index.isValid() || !FSource)
        return QModelIndex();
    const auto *parent = static_cast<const TNode *>(Index.internalPointer());
    if (!HoldsRows(parent) || Index.row() >= int(parent->Rows.size()))
        return QModelIndex();
    return FSource->index(parent->Rows[size_t(Index.row())], Index.column());
}

// A source row that has not been filed yet gives an invalid index.
QModelIndex TZelGroupingModel::MapFromSource(const QModelIndex &Source) const
{
    if (!Source.isValid() || Source.model() != FSource || Source.row() >= int(FRowGroup.size()))
        return QModelIndex();
    return createIndex(FRowPlace[size_t(Source.row())], Source.column(), FRowGroup[size_t(Source.row())]);
}

QVariantList TZelGroupingModel::GroupPath(const QModelIndex &Group) const
{
    QVariantList path;
    for (const TNode *node = IsGroup(Group) ? NodeOf(Group) : nullptr; node && node->Parent;
         node = node->Parent)
        path.prepend(node->Key);
    return path;
}

// Descends by one key at a time. A path shorter than the levels finds an outer group; an empty
// path, one that is too long or one with a value no longer present gives an invalid index.
QModelIndex TZelGroupingModel::FindGroup(const QVariantList &Path) const
{
    const TNode *node = FRoot.get();
    for (const QVariant &key : Path) {
        node = HoldsRows(node) ? nullptr : node->ByKey.value(HashKey(key));
        if (!node)
            return QModelIndex();
    }
    return IndexOf(node);
}

// Children hang from column 0 alone, as is usual for Qt trees, and rowCount follows the same rule.
QModelIndex TZelGroupingModel::index(int Row, int Column, const QModelIndex &Parent) const
{
    TNode *node = Parent.isValid() && Parent.column() != 0 ? nullptr : NodeOf(Parent);
    if (!node || Row < 0 || Column < 0 || Column >= columnCount() || Row >= rowCount(Parent))
        return QModelIndex();
    return createIndex(Row, Column, node);
}

QModelIndex TZelGroupingModel::parent(const QModelIndex &Child) const
{
    if (!Child.isValid())
        return QModelIndex();
    return IndexOf(static_cast<const TNode *>(Child.internalPointer()));
}

int TZelGroupingModel::rowCount(const QModelIndex &Parent) const
{
    if (Parent.column() > 0)
        return 0;
    const TNode *node = NodeOf(Parent);
    if (!node)
        return 0;
    return int(HoldsRows(node) ? node->Rows.size() : node->Groups.size());
}

int TZelGroupingModel::columnCount(const QModelIndex &) const
{
    return FSource ? FSource->columnCount() : 0;
}

// Source rows answer from the source in whatever role is asked. A group row has content in column
// 0 only, with a text such as "City: Rome (3)".
QVariant TZelGroupingModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid() || !FSource)
        return QVariant();
    const TNode *group = NodeOf(Index);
    if (!group)
        return FSource->data(MapToSource(Index), Role);
    if (Index.column() != 0)
        return QVariant();
    const int column = FLevels[group->Depth - 1];
    switch (Role) {
    case Qt::DisplayRole:
        return QStringLiteral("%1: %2 (%3)")
            .arg(FSource->headerData(column, Qt::Horizontal).toString(), KeyText(group->Key))
            .arg(group->Count);
    case Qt::DecorationRole:
        return FSource->index(group->FirstRow, column).data(Qt::DecorationRole);
    default:
        return QVariant();
    }
}

// A group row maps to no source index, so editing it fails. If the source reports the edit through
// dataChanged, the row may move to another group.
bool TZelGroupingModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    const QModelIndex source = MapToSource(Index);
    return source.isValid() && FSource->setData(source, Value, Role);
}

QVariant TZelGroupingModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (!FSource || Orientation != Qt::Horizontal)
        return QVariant();
    return FSource->headerData(Section, Orientation, Role);
}

// Group rows can be selected but not edited. Source rows keep the source's flags, with a mark that
// they have no children.
Qt::ItemFlags TZelGroupingModel::flags(const QModelIndex &Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    if (NodeOf(Index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return FSource->flags(MapToSource(Index)) | Qt::ItemNeverHasChildren;
}

bool TZelGroupingModel::canFetchMore(const QModelIndex &Parent) const
{
    // More rows of the source can join any group: the view asks when it reaches its end. Without
    // levels the tree is not shown and the grid reads the pages it shows itself; the hidden tree,
    // which would find its end always in view, must not read the whole result page by page.
    return !Parent.isValid() && !FLevels.isEmpty() && !FFiling && FSource &&
           FSource->canFetchMore(QModelIndex());
}

// The conditions are tested again so that a direct call is also held back while rows are being
// filed. Fetched rows arrive through the source's rowsInserted.
void TZelGroupingModel::fetchMore(const QModelIndex &Parent)
{
    if (canFetchMore(Parent))
        FSource->fetchMore(QModelIndex());
}

// Nothing is sorted here: the tree follows when the source signals its new order.
void TZelGroupingModel::sort(int Column, Qt::SortOrder Order)
{
    if (FSource)
        FSource->sort(Column, Order);
}

} // namespace ferrolin
