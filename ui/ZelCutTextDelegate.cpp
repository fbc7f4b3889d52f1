#include "ui/ZelCutTextDelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace ferrolin {

bool TZelCutTextDelegate::IsCut(const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    QStyleOptionViewItem option = Option;
    initStyleOption(&option, Index);
    // The size the text, its icon and the cell's margins need, as the cell is drawn: a text of
    // several lines in a row of one is cut too.
    const QSize needed = sizeHint(Option, Index);
    return !option.text.isEmpty() &&
           (needed.width() > Option.rect.width() || needed.height() > Option.rect.height());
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
