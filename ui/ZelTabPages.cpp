/*
 * Shows or hides a tab page by its index, leaving it in the widget.
 */
#include "ui/ZelTabPages.h"

#include <QTabWidget>

namespace ferrolin {

void SetTabPageShown(QTabWidget *Tabs, QWidget *Page, bool Shown)
{
    const int index = Tabs->indexOf(Page);
    Tabs->setTabVisible(index, Shown);
    Tabs->setTabEnabled(index, Shown);
}

} // namespace ferrolin
