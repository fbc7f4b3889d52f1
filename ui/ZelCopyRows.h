#pragma once

// The copy command of a list or grid: the selected rows with the whole text of every visible
// column, however narrow the column shows it; columns apart by a TAB, one row a line. Without whole
// rows selected, the selected block of cells.

class QAbstractItemView;
class QAction;
class QString;

namespace ferrolin {

QString SelectedRowsText(const QAbstractItemView &View);

// "Copy" (Ctrl+C while the view has the focus), which puts the selected rows on the clipboard; a
// context menu may show the action too.
QAction *AddCopyRowsAction(QAbstractItemView *View);

} // namespace ferrolin
