#include "ui/ZelTBU.h"

#include <QToolBar>
#include <QWidget>

namespace ferrolin {

void CompactToolBars(QWidget *FormOrFrame)
{
    const QList<QWidget *> widgets = FormOrFrame->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (widget->property(ToolBarDockProperty).toBool()) {
            widget->setFixedHeight(30);
        } else if (auto *bar = qobject_cast<QToolBar *>(widget)) {
            bar->setFixedHeight(28);
            bar->setIconSize(QSize(16, 16));
        } else if (qobject_cast<QToolBar *>(widget->parentWidget())) {
            // Buttons, separators and menu buttons hosted on a tool bar.
            widget->setFixedHeight(24);
        }
    }
}

} // namespace ferrolin
