#include "ui/ZelCommitEdits.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>

namespace ferrolin {

void CommitOpenEditors(QWidget &Root)
{
    QList<QAbstractItemView *> views = Root.findChildren<QAbstractItemView *>();
    if (auto *self = qobject_cast<QAbstractItemView *>(&Root))
        views.prepend(self);
    for (QAbstractItemView *view : views) {
        if (view->state() != QAbstractItemView::EditingState)
            continue;
        const QModelIndex current = view->currentIndex();
        QAbstractItemDelegate *delegate = view->itemDelegateForIndex(current);
        if (!delegate)
            continue;
        // The editor of the current cell is the viewport's child over it; the view hears the
        // delegate's signals and writes the value into its model, then closes the editor.
        const QRect cell = view->visualRect(current);
        for (QWidget *editor : view->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!editor->isVisibleTo(view) || !editor->geometry().intersects(cell) ||
                view->indexWidget(current) == editor)
                continue;
            emit delegate->commitData(editor);
            emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
            break;
        }
    }
}

} // namespace ferrolin
