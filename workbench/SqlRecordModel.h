#pragma once

// The record view beside the result grid: the current row of a result turned on its side, one
// line per column with the column's name in the header, edited in place like the grid.

#include <QAbstractTableModel>
#include <QPointer>

namespace ferrolin {

class TSqlRecordModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TSqlRecordModel(QAbstractItemModel *Source, QObject *Parent = nullptr);

    // The row shown; -1 for none.
    void SetRow(int Row);
    int Row() const { return FRow; }

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;

private:
    QModelIndex SourceIndex(const QModelIndex &Index) const;

    QPointer<QAbstractItemModel> FSource;
    int FRow = -1;
};

} // namespace ferrolin
