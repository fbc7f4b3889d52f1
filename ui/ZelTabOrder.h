#pragma once

// Tab order for a run of widgets: each one follows the one before it in the focus chain (the
// widgets in between move after the last), as QWidget::setTabOrder does for a pair.

#include <initializer_list>

class QButtonGroup;
class QWidget;

namespace ferrolin {

void SetTabOrder(std::initializer_list<QWidget *> Widgets);

// Makes a group of exclusive choices one stop of the focus chain: Tab enters it at the checked
// button (so that Space there changes nothing) and the next Tab leaves it; the arrow keys move
// between the choices. While no button of it that can take the focus is checked, each is a stop.
void MakeOneTabStop(QButtonGroup &Group);

} // namespace ferrolin
