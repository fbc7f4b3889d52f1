/*
 * Turns the selection of a table or tree into tab-separated text and puts it on the clipboard.
 * Whole selected rows are preferred; when there are none and the view has a column header, the
 * block spanned by the selected cells is built instead. Both ways take the columns in the order
 * the header shows them. The text is made from the view's selection each time the action is
 * triggered, so nothing is kept between copies.
 */
#include "ui/ZelCopyRows.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStringList>
#include <QTableView>
#include <QTreeView>

#include <algorithm>

namespace ferrolin {

namespace {

// Null for a view that is neither tree nor table; SelectedRowsText() then takes the columns in
// model order.
const QHeaderView *ColumnHeader(const QAbstractItemView &View)
{
    if (const auto *tree = qobject_cast<const QTreeView *>(&View))
        return tree->header();
    if (const auto *table = qobject_cast<const QTableView *>(&View))
        return table->horizontalHeader();
    return nullptr;
}

// A block of cells: the rows and columns that hold a selected cell, an unselected one left empty.
QString SelectedCellsText(const QAbstractItemView &View, const QHeaderView &Header)
{
    const QModelIndexList cells = View.selectionModel()->selectedIndexes();
    if (cells.isEmpty())
        return QString();
    QList<int> rows;
    // Visual positions, not model columns, so sorting gives the order on screen. With the last of
    // three columns dragged to the front, columns 0 and 2 have positions 1 and 0, and column 2 is
    // written first.
    QList<int> shown;
    for (const QModelIndex &cell : cells) {
        if (!rows.contains(cell.row()))
            rows.append(cell.row());
        if (!shown.contains(Header.visualIndex(cell.column())))
            shown.append(Header.visualIndex(cell.column()));
    }
    std::sort(rows.begin(), rows.end());
    std::sort(shown.begin(), shown.end());
    const QModelIndex parent = cells.first().parent();
    QStringList lines;
    for (int row : rows) {
        QStringList texts;
        for (int visual : shown) {
            const QModelIndex cell = View.model()->index(row, Header.logicalIndex(visual), parent);
            texts.append(View.selectionModel()->isSelected(cell) ? cell.data(Qt::DisplayRole).toString()
                                                                 : QString());
        }
        lines.append(texts.join(QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString SelectedRowsText(const QAbstractItemView &View)
{
    const QAbstractItemModel *model = View.model();
    if (!model || !View.selectionModel())
        return QString();
    // Holds only the rows selected in all their columns; a few single cells leave it empty and
    // lead to the block of cells.
    QModelIndexList rows = View.selectionModel()->selectedRows();
    const QHeaderView *header = ColumnHeader(View);
    if (rows.isEmpty() && header)
        return SelectedCellsText(View, *header);
    // Rows in the order they are shown, whatever order they were selected in.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &A, const QModelIndex &B) { return A.row() < B.row(); });
    QStringList lines;
    for (const QModelIndex &row : rows) {
        QStringList cells;
        for (int shown = 0; shown < model->columnCount(row.parent()); ++shown) {
            const int column = header ? header->logicalIndex(shown) : shown;
            if (header && header->isSectionHidden(column))
                continue;
            cells.append(model->index(row.row(), column, row.parent()).data(Qt::DisplayRole).toString());
        }
        lines.append(cells.join(QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n'));
}

QAction *AddCopyRowsAction(QAbstractItemView *View)
{
    auto *copy = new QAction(QStringLiteral("Copy"), View);
    copy->setShortcut(QKeySequence::Copy);
    // Limits the shortcut to this view and its children, so several views in one window can each
    // have their own.
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(copy, &QAction::triggered, View, [View] {
        const QString text = SelectedRowsText(*View);
        // With nothing selected the clipboard keeps what it had.
        if (!text.isEmpty())
            QGuiApplication::clipboard()->setText(text);
    });
    // The parent given above only sets ownership; the shortcut needs the action added to a widget.
    View->addAction(copy);
    return copy;
}

} // namespace ferrolin
