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
        // The editor open on the current cell (the view gives it as the cell's widget): the view
        // hears the delegate's signals, writes the value into its model and closes the editor.
        const QModelIndex current = view->currentIndex();
        QWidget *editor = current.isValid() ? view->indexWidget(current) : nullptr;
        QAbstractItemDelegate *delegate = editor ? view->itemDelegateForIndex(current) : nullptr;
        if (!delegate)
            continue;
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

} // namespace ferrolin
