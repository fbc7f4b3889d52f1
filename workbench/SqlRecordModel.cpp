/*
 * Presents one row of another table model as a column of values, each source column becoming a
 * line. FRow picks the source row, and SourceIndex() maps a line to its cell for data(), flags()
 * and setData(), so no values are kept here. The constructor's connections keep FRow on the same
 * record while rows come and go in the source, and a source reset leaves no row shown.
 */
#include "workbench/SqlRecordModel.h"

namespace ferrolin {

TSqlRecordModel::TSqlRecordModel(QAbstractItemModel *Source, QObject *Parent)
    : QAbstractTableModel(Parent)
    , FSource(Source)
{
    const auto reset = [this] {
        beginResetModel();
        FRow = -1;
        endResetModel();
    };
    connect(Source, &QAbstractItemModel::modelReset, this, reset);
    connect(Source, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int First, int Last) {
        // Rows below the removed ones move up: with FRow 7 and rows 2 to 4 removed it becomes 7 -
        // 3 = 4. If the shown row itself went, none is shown.
        if (FRow < First)
            return;
        SetRow(FRow > Last ? FRow - (Last - First + 1) : -1);
    });
    connect(Source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int First, int Last) {
                // Rows put in at or above the shown one push it down: FRow 5 with rows 3 and 4
                // inserted becomes 7.
                if (FRow >= First)
                    SetRow(FRow + Last - First + 1);
            });
    connect(Source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &TopLeft, const QModelIndex &BottomRight) {
                // Refreshes all lines, whichever columns changed. An edit made through setData()
                // also comes back this way, from the source's own signal.
                if (FRow >= TopLeft.row() && FRow <= BottomRight.row() && rowCount() > 0)
                    emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
            });
}

void TSqlRecordModel::SetRow(int Row)
{
    // A full reset, since going to or from -1 changes the number of lines. A row outside the
    // source counts as none.
    beginResetModel();
    FRow = FSource && Row >= 0 && Row < FSource->rowCount() ? Row : -1;
    endResetModel();
}

int TSqlRecordModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() || !FSource || FRow < 0 ? 0 : FSource->columnCount();
}

int TSqlRecordModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : 1;
}

QModelIndex TSqlRecordModel::SourceIndex(const QModelIndex &Index) const
{
    if (!FSource || FRow < 0 || !Index.isValid())
        return QModelIndex();
    // The line number here is the column number in the source.
    return FSource->index(FRow, Index.row());
}

QVariant TSqlRecordModel::data(const QModelIndex &Index, int Role) const
{
    const QModelIndex source = SourceIndex(Index);
    if (!source.isValid())
        return QVariant();
    // Values line up on the left, whatever their alignment in the grid.
    if (Role == Qt::TextAlignmentRole)
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    return source.data(Role);
}

QVariant TSqlRecordModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation == Qt::Horizontal)
        return Role == Qt::DisplayRole ? QVariant(QStringLiteral("Value")) : QVariant();
    if (!FSource)
        return QVariant();
    return FSource->headerData(Section, Qt::Horizontal, Role);
}

Qt::ItemFlags TSqlRecordModel::flags(const QModelIndex &Index) const
{
    const QModelIndex source = SourceIndex(Index);
    return source.isValid() ? source.flags() : Qt::NoItemFlags;
}

bool TSqlRecordModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    const QModelIndex source = SourceIndex(Index);
    return source.isValid() && FSource->setData(source, Value, Role);
}

} // namespace ferrolin
