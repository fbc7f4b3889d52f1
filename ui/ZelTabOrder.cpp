#include "ui/ZelTabOrder.h"

#include <QWidget>

namespace ferrolin {

void SetTabOrder(std::initializer_list<QWidget *> Widgets)
{
    QWidget *previous = nullptr;
    for (QWidget *widget : Widgets) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

} // namespace ferrolin
