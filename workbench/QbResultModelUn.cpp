/*
 * Feeds a grid from an open row reader, one page at a time. SetRows() takes the reader, drops the
 * old rows and reads the first page; the view then asks canFetchMore() and calls fetchMore() as it
 * needs more. FData holds the rows read so far, and FAtEnd stops the paging after the last row or
 * a failure.
 */
#include "workbench/QbResultModelUn.h"

#include "foundation/ZelException.h"

#include <QBrush>
#include <QPalette>

namespace ferrolin {

TQbResultModel::TQbResultModel(QObject *Parent)
    : QAbstractTableModel(Parent)
{}

TQbResultModel::~TQbResultModel() = default;

void TQbResultModel::SetRows(std::unique_ptr<TQbRows> Rows)
{
    beginResetModel();
    FRows = std::move(Rows);
    FColumns = FRows ? FRows->Columns : QStringList();
    FData.clear();
    FError.clear();
    FAtEnd = !FRows;
    endResetModel();
    // Only after endResetModel(), because fetchMore() announces inserted rows and that must not
    // happen inside a reset.
    if (FRows)
        fetchMore(QModelIndex());
}

int TQbResultModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : int(FData.size());
}

int TQbResultModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TQbResultModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid() || size_t(Index.row()) >= FData.size())
        return QVariant();
    const QString &value = FData[size_t(Index.row())].at(Index.column());
    if (Role == Qt::DisplayRole)
        return value.isNull() ? QStringLiteral("(null)") : value;
    if (Role == Qt::ForegroundRole && value.isNull())
        return QBrush(QPalette().color(QPalette::Disabled, QPalette::Text));
    return QVariant();
}

QVariant TQbResultModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Role != Qt::DisplayRole)
        return QVariant();
    if (Orientation == Qt::Horizontal)
        return FColumns.value(Section);
    return Section + 1;
}

Qt::ItemFlags TQbResultModel::flags(const QModelIndex &Index) const
{
    return Index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool TQbResultModel::canFetchMore(const QModelIndex &Parent) const
{
    return !Parent.isValid() && !FAtEnd;
}

void TQbResultModel::fetchMore(const QModelIndex &Parent)
{
    if (Parent.isValid() || FAtEnd)
        return;
    std::vector<QStringList> rows;
    try {
        while (int(rows.size()) < FetchStep) {
            // A full page does not tell whether more rows follow: for a result of 200 rows the
            // first call leaves FAtEnd false, and the second finds none and sets it.
            if (!FRows->Next()) {
                FAtEnd = true;
                break;
            }
            QStringList row;
            // Empty text is stored as a non-null string, or data() would show it as "(null)" like
            // a database null.
            for (int c = 0; c < FColumns.size(); ++c)
                row << (FRows->IsNull(c)          ? QString()
                        : FRows->Text(c).isNull() ? QStringLiteral("")
                                                  : FRows->Text(c));
            rows.push_back(row);
        }
    } catch (const EZelError &e) {
        // The rows read before the failure are still added below; no further read is tried.
        FError = e.message();
        FAtEnd = true;
    }
    if (rows.empty())
        return;
    beginInsertRows(QModelIndex(), int(FData.size()), int(FData.size() + rows.size()) - 1);
    for (QStringList &r : rows)
        FData.push_back(std::move(r));
    endInsertRows();
}

} // namespace ferrolin
