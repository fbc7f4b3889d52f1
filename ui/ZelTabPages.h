#pragma once

// Pages of a tab widget that a kind or a mode does not use are hidden, not removed, so that their
// fields keep their values.

class QTabWidget;
class QWidget;

namespace ferrolin {

// Shows or hides Page of Tabs. A hidden page is disabled as well: Ctrl+Tab passes over disabled
// pages only, and would otherwise open a hidden one.
void SetTabPageShown(QTabWidget *Tabs, QWidget *Page, bool Shown);

} // namespace ferrolin
