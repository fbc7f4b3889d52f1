#pragma once

// The rows of a query for a grid, read only: fetched from the open rows in steps as the grid scrolls
// down, never all at once.

#include "workbench/QueryMetadataUn.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

namespace ferrolin {

class TQbResultModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TQbResultModel(QObject *Parent = nullptr);
    ~TQbResultModel() override;

    // Shows Rows (owned) from the start; null empties the model.
    void SetRows(std::unique_ptr<TQbRows> Rows);
    // The reading failed: the message (rows read so far stay).
    QString Error() const { return FError; }
    static constexpr int FetchStep = 200;

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    bool canFetchMore(const QModelIndex &Parent) const override;
    void fetchMore(const QModelIndex &Parent) override;

private:
    std::unique_ptr<TQbRows> FRows;
    QStringList FColumns;
    // Null values as a null QString.
    std::vector<QStringList> FData;
    bool FAtEnd = true;
    QString FError;
};

} // namespace ferrolin
