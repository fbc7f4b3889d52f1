#pragma once

// What a keyboard user meets in a window: the widgets Tab visits, in order, and the order in which
// the same widgets are read on screen, so a test can hold one against the other. Tab walks the focus
// chain round, so a chain is read from the widget the window opens on.

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

#include <algorithm>

namespace ferrolin::test {

// Tab stops once in a group of exclusive radio buttons (the buttons of one parent), on whichever
// button of it got the focus first: the group is named by its first button.
inline QWidget *GroupStop(QWidget *Widget)
{
    const auto *radio = qobject_cast<const QRadioButton *>(Widget);
    if (!radio || !radio->autoExclusive())
        return Widget;
    for (QRadioButton *first :
         radio->parentWidget()->findChildren<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (first->autoExclusive() && first->isVisible() && first->isEnabled())
            return first;
    return Widget;
}

// A Tab stop: a widget that takes the focus by Tab itself, not through another widget (a line box
// of a combo box hands its focus to the combo box, a page control to its tab bar).
inline bool TakesTabFocus(QWidget *Widget)
{
    if (!Widget->isEnabled() || !Widget->isVisible() || Widget->focusProxy())
        return false;
    // A group of radio buttons moves its Tab stop to the button that has the focus.
    if (qobject_cast<QRadioButton *>(Widget) && static_cast<QRadioButton *>(Widget)->autoExclusive())
        return GroupStop(Widget) == Widget && (Widget->focusPolicy() & Qt::ClickFocus);
    return (Widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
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
            if (TakesTabFocus(child))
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

// The next Tab stop after Widget in Window's focus chain: where Tab goes from a widget that hands it on.
inline QWidget *NextTabStop(QWidget *Window, QWidget *Widget)
{
    for (QWidget *w = Widget->nextInFocusChain(); w && w != Widget; w = w->nextInFocusChain())
        if (w != Window && !Widget->isAncestorOf(w) && (TakesTabFocus(w) || GroupStop(w) != w))
            return w;
    return Widget;
}

// Puts the focus on First and presses Tab until the focus comes back to First or has visited as many
// widgets as the window holds: the widgets visited, First included. A widget that keeps Tab for itself
// (a text editor takes it as a character, a table moves from cell to cell) is left for the next
// stop of the focus chain, as the mouse or Ctrl+Tab would leave it.
inline QList<QWidget *> TabChain(QWidget *Window, QWidget *First)
{
    First->setFocus(Qt::TabFocusReason);
    QList<QWidget *> chain{GroupStop(QApplication::focusWidget())};
    const qsizetype limit = Window->findChildren<QWidget *>().size() + 1;
    while (chain.size() <= limit) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *next = GroupStop(QApplication::focusWidget());
        if (next == chain.last()) {
            NextTabStop(Window, QApplication::focusWidget())->setFocus(Qt::TabFocusReason);
            next = GroupStop(QApplication::focusWidget());
        }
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

// What a keyboard user meets in a shown Window, by name: the widget it has the focus on, its Tab
// stops as read on screen, and the stops Tab visits from the first of them. A widget without a
// name of its own is named by its class and its place among the stops shown ("QLineEdit#3"; "#-"
// when it is not among them), so that two such widgets are told apart.
struct TTabWalk
{
    QStringList OpensOn;
    QStringList Shown;
    QStringList Walked;
};

inline TTabWalk WalkTabs(QWidget *Window)
{
    // The window as it is laid out on screen once the changes made to it have settled.
    QCoreApplication::sendPostedEvents();
    const QList<QWidget *> shown = VisualOrder(Window);
    const auto names = [&shown](const QList<QWidget *> &Widgets) {
        QStringList named = WidgetNames(Widgets);
        for (qsizetype i = 0; i < Widgets.size(); ++i)
            if (Widgets[i] && Widgets[i]->objectName().isEmpty()) {
                const qsizetype at = shown.indexOf(Widgets[i]);
                named[i] += at < 0 ? QStringLiteral("#-") : QStringLiteral("#%1").arg(at);
            }
        return named;
    };
    TTabWalk walk;
    walk.OpensOn = names({GroupStop(QApplication::focusWidget())});
    walk.Shown = names(shown);
    if (!shown.isEmpty())
        walk.Walked = names(TabChain(Window, shown.first()));
    return walk;
}

// The pages Ctrl+Tab opens, from the current page once round the tab widget, by their tab texts;
// the shown pages in their order, each once, is what a keyboard user should meet.
inline QStringList CtrlTabPages(QTabWidget *Pages)
{
    QStringList opened;
    const int first = Pages->currentIndex();
    for (int i = 0; i < Pages->count(); ++i) {
        QTest::keyClick(Pages, Qt::Key_Tab, Qt::ControlModifier);
        opened << Pages->tabText(Pages->currentIndex());
        if (Pages->currentIndex() == first)
            break;
    }
    return opened;
}

// The tab texts of the shown pages, from the one after the current page round to it.
inline QStringList ShownPagesAfterCurrent(QTabWidget *Pages)
{
    QStringList shown;
    for (int i = 1; i <= Pages->count(); ++i) {
        const int page = (Pages->currentIndex() + i) % Pages->count();
        if (Pages->isTabVisible(page))
            shown << Pages->tabText(page);
    }
    return shown;
}

} // namespace ferrolin::test
