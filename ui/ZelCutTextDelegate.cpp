#include "ui/ZelCutTextDelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace ferrolin {

bool TZelCutTextDelegate::IsCut(const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    QStyleOptionViewItem option = Option;
    initStyleOption(&option, Index);
    // The width the text, its icon and the cell's margins need, as the cell is drawn.
    return !option.text.isEmpty() && sizeHint(Option, Index).width() > Option.rect.width();
}

bool TZelCutTextDelegate::helpEvent(QHelpEvent *Event, QAbstractItemView *View,
                                    const QStyleOptionViewItem &Option, const QModelIndex &Index)
{
    if (Event->type() != QEvent::ToolTip || !Index.isValid() || Index.data(Qt::ToolTipRole).isValid())
        return QStyledItemDelegate::helpEvent(Event, View, Option, Index);
    if (!IsCut(Option, Index)) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(Event->globalPos(), Index.data(Qt::DisplayRole).toString(), View->viewport(),
                       Option.rect);
    return true;
}

} // namespace ferrolin
