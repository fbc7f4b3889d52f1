#pragma once

// Tab order for a run of widgets: each one follows the one before it in the focus chain (the
// widgets in between move after the last), as QWidget::setTabOrder does for a pair.

#include <initializer_list>

class QWidget;

namespace ferrolin {

void SetTabOrder(std::initializer_list<QWidget *> Widgets);

} // namespace ferrolin
