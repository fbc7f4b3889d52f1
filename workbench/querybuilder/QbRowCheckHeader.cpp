/*
 * Draws a check box at the left of each row header section and lets a click on it toggle that
 * row's selection. No check state is stored: the boxes are painted from the selection model, and a
 * change there repaints the viewport. Painting, hit testing and size all take the box from BoxIn,
 * so the place drawn and the place that reacts stay the same.
 */
#include "workbench/querybuilder/QbRowCheckHeader.h"

#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace ferrolin {

namespace {

constexpr int BoxMargin = 3;

} // namespace

TQbRowCheckHeader::TQbRowCheckHeader(QWidget *Parent)
    : QHeaderView(Qt::Vertical, Parent)
{
    setSectionsClickable(true);
    setHighlightSections(true);
}

void TQbRowCheckHeader::setSelectionModel(QItemSelectionModel *Selection)
{
    if (selectionModel())
        disconnect(selectionModel(), nullptr, this, nullptr);
    QHeaderView::setSelectionModel(Selection);
    // The boxes show the selection, whoever changes it.
    if (Selection)
        connect(Selection, &QItemSelectionModel::selectionChanged, viewport(), qOverload<>(&QWidget::update));
}

QRect TQbRowCheckHeader::BoxIn(const QRect &Section) const
{
    QStyleOptionButton option;
    const QSize box(style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this),
                    style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this));
    // Centres the box in the height of the section: a box 13 high in a section 21 high starts 4
    // below its top.
    return QRect(QPoint(Section.left() + BoxMargin, Section.top() + (Section.height() - box.height()) / 2),
                 box);
}

QRect TQbRowCheckHeader::CheckBoxRect(int Row) const
{
    return BoxIn(QRect(0, sectionViewportPosition(Row), width(), sectionSize(Row)));
}

bool TQbRowCheckHeader::Checked(int Row) const
{
    return selectionModel() && selectionModel()->isRowSelected(Row, rootIndex());
}

void TQbRowCheckHeader::paintSection(QPainter *Painter, const QRect &Rect, int Row) const
{
    const QRect box = BoxIn(Rect);
    // The number goes right of the box: the section is drawn as usual in what is left.
    Painter->save();
    QHeaderView::paintSection(Painter, Rect.adjusted(box.width() + BoxMargin, 0, 0, 0), Row);
    Painter->restore();
    Painter->save();
    // The base class painted only the narrowed section, so the strip under the box is filled here
    // before the box is drawn on it.
    Painter->fillRect(QRect(Rect.left(), Rect.top(), box.width() + BoxMargin, Rect.height()),
                      palette().button());
    QStyleOptionButton option;
    // Takes the rectangle and state of the whole header, so the box's own rectangle and check
    // state must be set after it.
    option.initFrom(this);
    option.rect = box;
    option.state |= Checked(Row) ? QStyle::State_On : QStyle::State_Off;
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, Painter, this);
    Painter->restore();
}

QSize TQbRowCheckHeader::sectionSizeFromContents(int Row) const
{
    QSize size = QHeaderView::sectionSizeFromContents(Row);
    // Only the size of the box is wanted here, so the width and position of the section passed do
    // not matter.
    const QRect box = BoxIn(QRect(0, 0, 0, size.height()));
    size.rwidth() += box.width() + BoxMargin;
    size.setHeight(qMax(size.height(), box.height() + 2));
    return size;
}

void TQbRowCheckHeader::mousePressEvent(QMouseEvent *Event)
{
    const QPoint at = Event->position().toPoint();
    const int row = logicalIndexAt(at);
    // Set anew on every press, so a press beside a box also clears what an earlier one left.
    FBoxPressed =
        row >= 0 && Event->button() == Qt::LeftButton && selectionModel() && CheckBoxRect(row).contains(at);
    if (!FBoxPressed) {
        QHeaderView::mousePressEvent(Event);
        return;
    }
    const QModelIndex index = model()->index(row, 0, rootIndex());
    // Moves the current cell without touching the selection; with a selecting flag the other
    // chosen rows could be lost. The Toggle below then flips this row alone, and Rows extends it
    // from column 0 to the whole row.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selectionModel()->select(index, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    Event->accept();
}

void TQbRowCheckHeader::mouseReleaseEvent(QMouseEvent *Event)
{
    if (FBoxPressed) {
        FBoxPressed = false;
        Event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(Event);
}

} // namespace ferrolin
