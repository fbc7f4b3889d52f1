#pragma once

// Cells of a list or grid whose text is cut at the column's width ("value ...") or at the row's
// height (a text of several lines): hovering over one shows its whole text in a tooltip. A cell that shows
// its text whole has no tooltip.

#include <QStyledItemDelegate>

namespace ferrolin {

class TZelCutTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent *Event, QAbstractItemView *View, const QStyleOptionViewItem &Option,
                   const QModelIndex &Index) override;

    // The cell's text does not fit the width or the height Option gives it.
    bool IsCut(const QStyleOptionViewItem &Option, const QModelIndex &Index) const;
};

} // namespace ferrolin
