/*
 * Links widgets into a Tab order pair by pair, and turns a button group into one Tab stop by
 * resetting its buttons' focus policies at each toggle.
 */
#include "ui/ZelTabOrder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QWidget>

namespace ferrolin {

namespace {

void SetTabStops(const QButtonGroup &Group)
{
    const QAbstractButton *checked = Group.checkedButton();
    // isHidden() stays false for a button that merely waits for its window to be shown, so the
    // group can be set up beforehand.
    const bool stop = checked && checked->isEnabled() && !checked->isHidden();
    for (QAbstractButton *button : Group.buttons())
        button->setFocusPolicy(!stop || button == checked ? Qt::StrongFocus : Qt::ClickFocus);
}

} // namespace

void SetTabOrder(std::initializer_list<QWidget *> Widgets)
{
    QWidget *previous = nullptr;
    for (QWidget *widget : Widgets) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void MakeOneTabStop(QButtonGroup &Group)
{
    SetTabStops(Group);
    QObject::connect(&Group, &QButtonGroup::buttonToggled, &Group, [&Group] { SetTabStops(Group); });
}

} // namespace ferrolin
