/*
 * Shows the grouping levels as a row of buttons and turns mouse actions into requests to change
 * them. Nothing here alters the levels: a dropped column emits ColumnDropped, an ungrouping emits
 * LevelRemoved, and the buttons change when ShowLevels is called with new captions. Two mime types
 * tell the drags apart, one for a column brought in and one for a level taken from the strip. The
 * event filter on the buttons notices the start of a level drag, and DragLevel runs it.
 */
#include "ui/ZelGroupingPanel.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>

namespace ferrolin {

namespace {

// A level dragged within the application: dropped on the strip it stays, anywhere else it goes.
const QString LevelMimeType = QStringLiteral("application/x-ferrolin-grouping-level");

} // namespace

const QString TZelGroupingPanel::ColumnMimeType = QStringLiteral("application/x-ferrolin-grid-column");

// The column travels as decimal text, which DroppedColumn reads back. The caller takes over the
// returned object.
QMimeData *TZelGroupingPanel::ColumnMimeData(int Column)
{
    auto *data = new QMimeData;
    data->setData(ColumnMimeType, QByteArray::number(Column));
    return data;
}

// Missing data, a number that does not parse and a negative one all give -1, so callers need a
// single test. How many columns there are is not known here.
int TZelGroupingPanel::DroppedColumn(const QMimeData &Data)
{
    if (!Data.hasFormat(ColumnMimeType))
        return -1;
    bool ok = false;
    const int column = Data.data(ColumnMimeType).toInt(&ok);
    return ok && column >= 0 ? column : -1;
}

TZelGroupingPanel::TZelGroupingPanel(QWidget *Parent)
    : QFrame(Parent)
{
    setObjectName(QStringLiteral("GroupingPanel"));
    setFrameShape(QFrame::StyledPanel);
    setAcceptDrops(true);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    // Auto-fill paints with the Window colour, so this becomes the strip's background.
    palette.setColor(QPalette::Window, palette.color(QPalette::Mid).lighter(150));
    setPalette(palette);
    FLayout = new QHBoxLayout(this);
    FLayout->setContentsMargins(4, 3, 4, 3);
    FLayout->setSpacing(4);
    FHint = new QLabel(QStringLiteral("Drag a column header here to group by that column"), this);
    QPalette hint = FHint->palette();
    hint.setColor(QPalette::WindowText, palette.color(QPalette::Dark));
    FHint->setPalette(hint);
    FLayout->addWidget(FHint);
    // The stretch stays the last item and keeps the hint and the buttons to the left.
    FLayout->addStretch(1);
    // Measured from the hint, so the strip keeps this height when the hint is hidden: a hint 16
    // pixels high gives 30.
    setMinimumHeight(FHint->sizeHint().height() + 14);
}

// The buttons are all made anew, because each has its place bound into its handlers and a removal
// shifts the places after it.
void TZelGroupingPanel::ShowLevels(const QStringList &Captions)
{
    FCaptions = Captions;
    // A button may be the sender of the removal that led here: it goes once its signal is over.
    for (QWidget *button : FButtons) {
        // Taken out of the layout and hidden at once, since deleteLater waits for the event loop
        // and the old buttons would meanwhile stand beside the new ones.
        FLayout->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    FButtons.clear();
    // A press noted on an old button must not start a drag of the new button at the same place.
    FPressed = -1;
    FHint->setVisible(Captions.isEmpty());
    for (int place = 0; place < Captions.size(); ++place) {
        auto *button = new QFrame(this);
        button->setObjectName(QStringLiteral("GroupingLevel"));
        button->setFrameShape(QFrame::StyledPanel);
        button->setFrameShadow(QFrame::Raised);
        button->setAutoFillBackground(true);
        button->setBackgroundRole(QPalette::Button);
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        button->setCursor(Qt::OpenHandCursor);
        auto *layout = new QHBoxLayout(button);
        layout->setContentsMargins(6, 1, 1, 1);
        layout->setSpacing(2);
        layout->addWidget(new QLabel(Captions[place], button));
        auto *close = new QToolButton(button);
        close->setObjectName(QStringLiteral("Ungroup"));
        close->setText(QStringLiteral("x"));
        close->setToolTip(QStringLiteral("Ungroup"));
        close->setAutoRaise(true);
        close->setCursor(Qt::ArrowCursor);
        layout->addWidget(close);
        connect(close, &QToolButton::clicked, this, [this, place] { emit LevelRemoved(place); });
        connect(button, &QWidget::customContextMenuRequested, this, [this, button, place](const QPoint &At) {
            QMenu menu;
            menu.addAction(QStringLiteral("Ungroup"), this, [this, place] { emit LevelRemoved(place); });
            menu.exec(button->mapToGlobal(At));
        });
        button->installEventFilter(this);
        // The hint's place is taken by the buttons, before the stretch.
        FLayout->insertWidget(FLayout->count() - 1, button);
        FButtons << button;
    }
}

// A drop left of a button's centre goes before that button. With centres at 50 and 150, X 40 gives
// 0, 100 gives 1 and 200 gives 2; an empty strip gives 0.
int TZelGroupingPanel::PlaceAt(int X) const
{
    for (int place = 0; place < FButtons.size(); ++place)
        if (X < FButtons[place]->geometry().center().x())
            return place;
    return int(FButtons.size());
}

void TZelGroupingPanel::dragEnterEvent(QDragEnterEvent *Event)
{
    if (DroppedColumn(*Event->mimeData()) >= 0 || Event->mimeData()->hasFormat(LevelMimeType))
        Event->acceptProposedAction();
}

void TZelGroupingPanel::dragMoveEvent(QDragMoveEvent *Event)
{
    if (DroppedColumn(*Event->mimeData()) >= 0 || Event->mimeData()->hasFormat(LevelMimeType))
        Event->acceptProposedAction();
}

void TZelGroupingPanel::dropEvent(QDropEvent *Event)
{
    // Accepting is enough: the drag in DragLevel then ends with an action other than IgnoreAction,
    // and the level stays where it was.
    if (Event->mimeData()->hasFormat(LevelMimeType)) {
        Event->acceptProposedAction();
        return;
    }
    const int column = DroppedColumn(*Event->mimeData());
    if (column < 0)
        return;
    Event->acceptProposedAction();
    emit ColumnDropped(column, PlaceAt(Event->position().toPoint().x()));
}

// Follows a left press on a level button until it is released or has moved far enough to be a
// drag. Events go on to the button, except the move that starts the drag.
bool TZelGroupingPanel::eventFilter(QObject *Watched, QEvent *Event)
{
    const int place = int(FButtons.indexOf(qobject_cast<QWidget *>(Watched)));
    if (place < 0)
        return QFrame::eventFilter(Watched, Event);
    if (Event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(Event);
        if (mouse->button() == Qt::LeftButton) {
            FPressed = place;
            FPressAt = mouse->position().toPoint();
        }
    } else if (Event->type() == QEvent::MouseButtonRelease) {
        FPressed = -1;
    } else if (Event->type() == QEvent::MouseMove && FPressed == place) {
        const auto *mouse = static_cast<QMouseEvent *>(Event);
        // The threshold keeps a slightly unsteady click from becoming a drag. If it is 10, a press
        // at (10, 5) and a move to (16, 9) give 6 + 4 = 10, which is enough.
        if ((mouse->position().toPoint() - FPressAt).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before the call, because the drag takes over the mouse and the button may
            // not receive the release that would clear it.
            FPressed = -1;
            DragLevel(place);
            return true;
        }
    }
    return QFrame::eventFilter(Watched, Event);
}

// Returns only when the drag has ended. Place must be a valid position in FButtons.
void TZelGroupingPanel::DragLevel(int Place)
{
    auto *drag = new QDrag(FButtons[Place]);
    auto *data = new QMimeData;
    data->setData(LevelMimeType, QByteArray::number(Place));
    drag->setMimeData(data);
    drag->setPixmap(FButtons[Place]->grab());
    // The picture hangs from the pointer at the point where the button was pressed.
    drag->setHotSpot(FPressAt);
    // Dropped where nothing takes it: off the strip, so the level goes.
    if (drag->exec(Qt::MoveAction) == Qt::IgnoreAction)
        emit LevelRemoved(Place);
}

} // namespace ferrolin
