#pragma once

// The tooltip a list or grid shows for a cell, as hovering over the cell asks for it.

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QToolTip>

namespace ferrolin::test {

// The tooltip that hovering over the cell Index of View shows; empty when none shows.
inline QString ToolTipOf(QAbstractItemView &View, const QModelIndex &Index)
{
    QToolTip::hideText();
    QCoreApplication::sendPostedEvents();
    const QPoint at = View.visualRect(Index).center();
    QHelpEvent event(QEvent::ToolTip, at, View.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(View.viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace ferrolin::test
