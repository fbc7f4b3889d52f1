#include "ui/ZelTBU.h"

#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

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

namespace {

// The narrowest width at which a button shows its caption under its picture whole: the style cuts a
// caption short that is wider than the button less the style's own padding around its contents.
int WholeCaptionWidth(QToolButton &Button)
{
    Button.ensurePolished();
    QStyleOptionToolButton option;
    option.initFrom(&Button);
    option.toolButtonStyle = Qt::ToolButtonTextUnderIcon;
    option.text = Button.text();
    const int padding =
        Button.style()->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(0, 0), &Button).width();
    return option.fontMetrics.horizontalAdvance(option.text) + padding;
}

// A shown window too narrow for a large bar grows until the bar shows every control, as far as its
// screen lets it (an overfull bar hides the rest behind its extension button, where controls other
// than buttons cannot be reached). The bar may get only a share of what the window gains (a splitter
// shares it out), so the window grows again by what is still missing over that share while that helps.
void WidenWindowForBar(QToolBar &Bar)
{
    QWidget *window = Bar.window();
    if (window == &Bar || !window->isVisible() || window->isMaximized() || window->isFullScreen())
        return;
    const QRect room = window->screen()->availableGeometry();
    const auto settle = [&] {
        Bar.layout()->invalidate();
        if (QLayout *layout = window->layout())
            layout->activate();
    };
    double share = 1.0;
    for (int round = 0; round < 8; ++round) {
        settle();
        const int missing = Bar.sizeHint().width() - Bar.width();
        const int frame = window->frameGeometry().width() - window->width();
        const int width =
            std::min(window->width() + static_cast<int>(std::ceil(missing / share)), room.width() - frame);
        if (missing <= 0 || width <= window->width())
            break;
        const int before = Bar.width();
        const int previous = window->width();
        const int grown = width - previous;
        window->resize(width, window->height());
        settle();
        if (Bar.width() <= before) {
            // The bar got nothing of it: the window gives it back.
            window->resize(previous, window->height());
            break;
        }
        share = std::min(1.0, double(Bar.width() - before) / grown);
    }
    // What grew past the screen's right edge moves back onto it.
    const QRect placed = window->frameGeometry();
    if (placed.right() > room.right())
        window->move(std::max(room.left(), window->x() - (placed.right() - room.right())), window->y());
}

} // namespace

void SizeToolBar(QToolBar &Bar, bool Large, Qt::ToolButtonStyle SmallStyle)
{
    Bar.setToolButtonStyle(Large ? Qt::ToolButtonTextUnderIcon : SmallStyle);
    Bar.setIconSize(Large ? QSize(32, 32) : QSize(16, 16));
    Bar.setFixedHeight(Large ? 58 : 28);
    if (QWidget *dock = Bar.parentWidget(); dock && dock->property(ToolBarDockProperty).toBool())
        dock->setFixedHeight(Large ? 60 : 30);
    for (QWidget *widget : Bar.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (auto *button = qobject_cast<QToolButton *>(widget)) {
            // The extension button of an overfull bar keeps its own size.
            if (button->objectName() == QLatin1String("qt_toolbar_ext_button"))
                continue;
            const bool caption = !Large && button->property(KeepCaptionProperty).toBool();
            button->setToolButtonStyle(caption ? Qt::ToolButtonTextBesideIcon : Bar.toolButtonStyle());
            if (Large) {
                button->setFixedSize(std::max(63, WholeCaptionWidth(*button)), 52);
            } else if (SmallStyle == Qt::ToolButtonIconOnly && !caption) {
                button->setFixedSize(24, 24);
            } else {
                // Captions beside the pictures take the width they need.
                button->setMinimumWidth(24);
                button->setMaximumWidth(QWIDGETSIZE_MAX);
                button->setFixedHeight(24);
            }
        } else if (widget->inherits("QToolBarSeparator")) {
            widget->setFixedHeight(Large ? 52 : 24);
        }
    }
    if (Large)
        WidenWindowForBar(Bar);
}

} // namespace ferrolin
