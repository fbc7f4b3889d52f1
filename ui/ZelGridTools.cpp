// Column widths, completion lists of the column values, and the Delete and Clone commands of
// editable grids.

#include "ui/ZelGridTools.h"

#include "ui/ZelPrompts.h"

#include <QAbstractItemModel>
#include <QCompleter>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>

namespace ferrolin {

namespace {

// A cell editor with a completion list of the values its column holds; it keeps the delegate it
// replaced, to give it back.
class TMRUDelegate : public QStyledItemDelegate
{
public:
    TMRUDelegate(QAbstractItemDelegate *Previous, QObject *Parent)
        : QStyledItemDelegate(Parent)
        , FPrevious(Previous)
    {}

    QAbstractItemDelegate *Previous() const { return FPrevious.data(); }

    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option,
                          const QModelIndex &Index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (!line)
            return editor;
        QStringList values;
        QSet<QString> seen;
        const QAbstractItemModel *model = Index.model();
        for (int row = 0; row < model->rowCount(Index.parent()); ++row) {
            const QString value =
                model->index(row, Index.column(), Index.parent()).data(Qt::DisplayRole).toString();
            if (!value.isEmpty() && !seen.contains(value)) {
                seen.insert(value);
                values.append(value);
            }
        }
        auto *completer = new QCompleter(new QStringListModel(values, line), line);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        line->setCompleter(completer);
        return editor;
    }

private:
    QPointer<QAbstractItemDelegate> FPrevious;
};

} // namespace

void OptimizeGrid(QTableView &Grid)
{
    Grid.resizeColumnsToContents();
    const int half = Grid.viewport()->width() / 2;
    QHeaderView *header = Grid.horizontalHeader();
    for (int column = 0; column < header->count(); ++column)
        if (header->sectionSize(column) > Grid.viewport()->width())
            header->resizeSection(column, half);
}

void SetMRUGrid(bool Active, QTableView &Grid)
{
    auto *current = dynamic_cast<TMRUDelegate *>(Grid.itemDelegate());
    if (Active && !current) {
        Grid.setItemDelegate(new TMRUDelegate(Grid.itemDelegate(), &Grid));
    } else if (!Active && current) {
        QAbstractItemDelegate *previous = current->Previous();
        Grid.setItemDelegate(previous ? previous : new QStyledItemDelegate(&Grid));
        current->deleteLater();
    }
}

void DeleteGridSelection(QTableView &Grid)
{
    QAbstractItemModel *model = Grid.model();
    if (!model || model->rowCount() == 0)
        return;
    QItemSelectionModel *selection = Grid.selectionModel();
    QList<int> rows;
    if (selection)
        for (const QModelIndex &index : selection->selectedRows())
            rows.append(index.row());
    if (!rows.isEmpty()) {
        if (!Prompts().Confirm(QStringLiteral("Delete selected records?"), true))
            return;
        // From the last row up, as contiguous blocks; a block the model refuses ends the command.
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        for (qsizetype i = 0; i < rows.size();) {
            qsizetype end = i + 1;
            while (end < rows.size() && rows[end] == rows[end - 1] - 1)
                ++end;
            if (!model->removeRows(rows[end - 1], int(end - i)))
                return;
            i = end;
        }
        return;
    }
    const QModelIndexList cells = selection ? selection->selectedIndexes() : QModelIndexList();
    if (cells.size() > 1) {
        // A block of cells is cleared, not deleted.
        for (const QModelIndex &index : cells)
            if (index.flags() & Qt::ItemIsEditable)
                model->setData(index, QVariant());
        return;
    }
    const QModelIndex current = Grid.currentIndex();
    if (!current.isValid() || !Prompts().Confirm(QStringLiteral("Delete record?"), true))
        return;
    model->removeRow(current.row());
}

void DuplicateRecord(QTableView &Grid)
{
    QAbstractItemModel *model = Grid.model();
    const QModelIndex current = Grid.currentIndex();
    if (!model || !current.isValid())
        return;
    const int row = current.row();
    // A model that copies its own rows (it knows which values the database gives) does so.
    int copied = -1;
    if (model->metaObject()->indexOfMethod("CloneRow(int)") >= 0 &&
        QMetaObject::invokeMethod(model, "CloneRow", Q_RETURN_ARG(int, copied), Q_ARG(int, row))) {
        if (copied < 0)
            return;
        const QModelIndex copy = model->index(copied, current.column());
        Grid.setCurrentIndex(copy);
        Grid.edit(copy);
        return;
    }
    QVariantList values;
    for (int column = 0; column < model->columnCount(); ++column)
        values.append(model->index(row, column).data(Qt::EditRole));
    if (!model->insertRow(row + 1))
        return;
    for (int column = 0; column < values.size(); ++column) {
        // A value the model refuses (a read-only column, a counter, a type it cannot take) stays
        // empty, and the next column is tried.
        if (model->index(row, column).flags() & Qt::ItemIsEditable)
            model->setData(model->index(row + 1, column), values.at(column));
    }
    const QModelIndex copy = model->index(row + 1, current.column());
    Grid.setCurrentIndex(copy);
    Grid.edit(copy);
}

} // namespace ferrolin
