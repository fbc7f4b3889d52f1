#pragma once

// What a keyboard user meets in a window: the widgets Tab visits, in order, and the order in which
// the same widgets are read on screen, so a test can hold one against the other. Tab walks the focus
// chain round, so a chain is read from the widget the window opens on.

#include <QAbstractButton>
#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <QWidget>

#include <algorithm>

namespace ferrolin::test {

// A Tab stop: a widget that takes the focus by Tab itself, not through another widget (a line box
// of a combo box hands its focus to the combo box, a page control to its tab bar).
inline bool TakesTabFocus(const QWidget *Widget)
{
    return (Widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !Widget->focusProxy() &&
           Widget->isEnabled() && Widget->isVisible();
}

// Tab stops once in a group of exclusive radio buttons, on the one that is checked.
inline bool SkippedByTab(const QWidget *Widget)
{
    const auto *radio = qobject_cast<const QRadioButton *>(Widget);
    if (!radio || !radio->autoExclusive() || radio->isChecked())
        return false;
    for (const QRadioButton *other :
         radio->parentWidget()->findChildren<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (other->autoExclusive() && other->isChecked())
            return true;
    return false;
}

// The widgets of Container that Tab can reach, read as on screen: rows from the top, a row from the
// left, a box that holds widgets read whole before the next box. Two widgets share a row when
// they overlap by half the height of the smaller one.
inline QList<QWidget *> VisualOrder(QWidget *Container)
{
    QList<QWidget *> children;
    for (QObject *object : Container->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && !child->isWindow() && child->isVisible())
            children.append(child);
    }
    std::sort(children.begin(), children.end(),
              [](const QWidget *A, const QWidget *B) { return A->y() < B->y(); });
    QList<QList<QWidget *>> rows;
    for (QWidget *child : children) {
        const auto overlaps = [child](const QWidget *Other) {
            const int overlap = std::min(child->geometry().bottom(), Other->geometry().bottom()) -
                                std::max(child->y(), Other->y());
            return overlap * 2 >= std::min(child->height(), Other->height());
        };
        if (!rows.isEmpty() && std::any_of(rows.last().begin(), rows.last().end(), overlaps))
            rows.last().append(child);
        else
            rows.append({child});
    }
    QList<QWidget *> order;
    for (QList<QWidget *> &row : rows) {
        std::sort(row.begin(), row.end(), [](const QWidget *A, const QWidget *B) { return A->x() < B->x(); });
        for (QWidget *child : row) {
            // A stop may hold further stops: a page control's tab bar, then the fields of its page.
            if (TakesTabFocus(child) && !SkippedByTab(child))
                order.append(child);
            order.append(VisualOrder(child));
        }
    }
    return order;
}

// Shows Window and makes it the active window, as a keyboard user finds it.
inline bool ShowForKeys(QWidget *Window)
{
    Window->show();
    QApplication::setActiveWindow(Window);
    return QTest::qWaitForWindowActive(Window);
}

// Puts the focus on First and presses Tab until the focus comes back to First, stays where it is, or
// has visited as many widgets as the window holds: the widgets visited, First included.
inline QList<QWidget *> TabChain(QWidget *Window, QWidget *First)
{
    First->setFocus(Qt::TabFocusReason);
    QList<QWidget *> chain{QApplication::focusWidget()};
    const qsizetype limit = Window->findChildren<QWidget *>().size() + 1;
    while (chain.size() <= limit) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *next = QApplication::focusWidget();
        if (next == chain.first() || next == chain.last())
            break;
        chain.append(next);
    }
    return chain;
}

// The object names of Widgets, else their class names, for a readable failure.
inline QStringList WidgetNames(const QList<QWidget *> &Widgets)
{
    QStringList names;
    for (const QWidget *widget : Widgets) {
        if (!widget)
            names.append(QStringLiteral("(none)"));
        else if (!widget->objectName().isEmpty())
            names.append(widget->objectName());
        else if (auto *button = qobject_cast<const QAbstractButton *>(widget))
            names.append(button->text());
        else
            names.append(QString::fromLatin1(widget->metaObject()->className()));
    }
    return names;
}

} // namespace ferrolin::test
