#include "ui/ZelTBU.h"

#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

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
}

} // namespace ferrolin
