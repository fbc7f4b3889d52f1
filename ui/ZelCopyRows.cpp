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

const QHeaderView *ColumnHeader(const QAbstractItemView &View)
{
    if (const auto *tree = qobject_cast<const QTreeView *>(&View))
        return tree->header();
    if (const auto *table = qobject_cast<const QTableView *>(&View))
        return table->horizontalHeader();
    return nullptr;
}

} // namespace

QString SelectedRowsText(const QAbstractItemView &View)
{
    const QAbstractItemModel *model = View.model();
    if (!model || !View.selectionModel())
        return QString();
    QModelIndexList rows = View.selectionModel()->selectedRows();
    // Rows in the order they are shown, whatever order they were selected in.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &A, const QModelIndex &B) { return A.row() < B.row(); });
    const QHeaderView *header = ColumnHeader(View);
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
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(copy, &QAction::triggered, View, [View] {
        const QString text = SelectedRowsText(*View);
        if (!text.isEmpty())
            QGuiApplication::clipboard()->setText(text);
    });
    View->addAction(copy);
    return copy;
}

} // namespace ferrolin
