/*
 * Draws the tables of a query as movable boxes in a graphics scene, with lines between joined
 * columns, and turns mouse and key input into signals. SetQuery finds a place for each box and
 * calls Redraw, which rebuilds the whole scene; DrawJoins replaces just the lines and runs again
 * whenever a box moves. Input never changes FQuery: a ticked column, a drawn join or a removed
 * table shows only after the next SetQuery. FPlaces and, once drawn, FBoxes run parallel to
 * FQuery.Tables, so one index means the same table in all three.
 */
#include "workbench/querybuilder/QbDiagramUn.h"

#include <QApplication>
#include <QBrush>
#include <QFontMetricsF>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <functional>

namespace ferrolin {

namespace {

// A box is this wide unless its names need more.
constexpr qreal DefaultTableWidth = 90;
// Drawing and hit testing share these sizes. Row c starts at TitleHeight + RowHeight * c + 2
// within its box, so the first rows start at 24, 42 and 60; a change to that formula has to be
// made in Redraw, DrawJoins, ColumnPosition and ColumnAt alike.
constexpr qreal TitleHeight = 22;
constexpr qreal RowHeight = 18;
// The check box of a column row: its left edge and size.
constexpr qreal CheckLeft = 6;
constexpr qreal CheckSize = 12;

// The check box of a column row, drawn as the style draws a check box: ticked for an output
// column.
class TCheckMark : public QGraphicsRectItem
{
public:
    TCheckMark(const QRectF &Rect, bool Checked, QGraphicsItem *Parent)
        : QGraphicsRectItem(Rect, Parent)
        , FChecked(Checked)
    {}

    void paint(QPainter *Painter, const QStyleOptionGraphicsItem *, QWidget *Widget) override
    {
        QStyleOptionButton option;
        if (Widget)
            option.initFrom(Widget);
        // initFrom copies the state of the whole view, so a focused view would otherwise give each
        // mark the look of having the focus.
        option.state &= ~QStyle::State_HasFocus;
        option.state |= QStyle::State_Enabled | (FChecked ? QStyle::State_On : QStyle::State_Off);
        option.rect = rect().toRect();
        (Widget ? Widget->style() : QApplication::style())
            ->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, Painter, Widget);
    }

private:
    bool FChecked;
};

// A table's box; tells the diagram when it was moved, so the joins follow.
class TTableBox : public QGraphicsRectItem
{
public:
    TTableBox(qreal Width, qreal Height, std::function<void()> Moved)
        : QGraphicsRectItem(0, 0, Width, Height)
        , FMoved(std::move(Moved))
    {
        // Without ItemSendsGeometryChanges Qt does not report position changes to itemChange, and
        // the joins would stay behind when a box is dragged.
        setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    }
    QStringList Columns;

protected:
    QVariant itemChange(GraphicsItemChange Change, const QVariant &Value) override
    {
        // The change is taken after the fact, because DrawJoins reads pos() and needs the new
        // position.
        if (Change == ItemPositionHasChanged && FMoved)
            FMoved();
        return QGraphicsRectItem::itemChange(Change, Value);
    }

private:
    std::function<void()> FMoved;
};

} // namespace

TQbDiagram::TQbDiagram(QWidget *Parent)
    : QGraphicsView(Parent)
    , FScene(new QGraphicsScene(this))
{
    setScene(FScene);
    setObjectName(QStringLiteral("QueryDiagram"));
    // A scene smaller than the view would otherwise be centred and shift as it grows.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setRenderHint(QPainter::Antialiasing);
    setMinimumHeight(160);
}

void TQbDiagram::SetQuery(const TQbQuery &Query)
{
    // Keep each box where it was: places follow the tables by caption when one was removed.
    std::vector<QPointF> places;
    for (size_t i = 0; i < Query.Tables.size(); ++i) {
        // (-1, -1) marks a table without a known place. A loaded layout, when there is one, is the
        // only source of places; otherwise they come from the boxes now on screen.
        QPointF place(-1, -1);
        if (FLoaded)
            place = FLoaded->value(Query.Tables[i].Caption(), place);
        for (size_t k = 0; !FLoaded && k < FQuery.Tables.size() && k < FBoxes.size(); ++k)
            if (FQuery.Tables[k].Caption() == Query.Tables[i].Caption() && FBoxes[k])
                place = FBoxes[k]->pos();
        if (place.x() < 0) {
            // A table without a place goes right of the widths of all tables before it, with every
            // second one 30 lower. With widths of 90 and 120 the first three tables land at (20,
            // 20), (170, 50) and (350, 20).
            qreal x = 20;
            for (size_t k = 0; k < i; ++k)
                x += BoxWidth(Query, int(k)) + 60;
            place = QPointF(x, 20 + qreal(i % 2) * 30);
        }
        places.push_back(place);
    }
    // A loaded layout serves a single call; from then on the boxes themselves hold the places,
    // including what the user has moved.
    FLoaded.reset();
    // Replaced only now, since the loop above pairs the old query's captions with the old boxes by
    // index.
    FQuery = Query;
    FPlaces = places;
    Redraw();
}

QString TQbDiagram::SaveLayout() const
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("root"));
    // Positions are read from the boxes and not from FPlaces, which does not follow a drag.
    for (size_t t = 0; t < FQuery.Tables.size() && t < FBoxes.size(); ++t) {
        writer.writeStartElement(QStringLiteral("table"));
        writer.writeAttribute(QStringLiteral("caption"), FQuery.Tables[t].Caption());
        writer.writeAttribute(QStringLiteral("x"), QString::number(FBoxes[t]->pos().x()));
        writer.writeAttribute(QStringLiteral("y"), QString::number(FBoxes[t]->pos().y()));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

// Only stores the places; they take effect with the next SetQuery. Text that is empty or not XML
// gives an empty map that still counts as loaded, so all tables then get default places.
void TQbDiagram::LoadLayout(const QString &Xml)
{
    QMap<QString, QPointF> places;
    QXmlStreamReader reader(Xml);
    while (reader.readNextStartElement()) {
        if (reader.name() != u"root") {
            reader.skipCurrentElement();
            continue;
        }
        while (reader.readNextStartElement()) {
            if (reader.name() == u"table") {
                const QXmlStreamAttributes a = reader.attributes();
                places.insert(
                    a.value(QLatin1String("caption")).toString(),
                    QPointF(a.value(QLatin1String("x")).toDouble(), a.value(QLatin1String("y")).toDouble()));
            }
            // Moves to the end of this element. Without it the next read would meet the end of the
            // table element and stop the loop as if root had ended.
            reader.skipCurrentElement();
        }
    }
    FLoaded = places;
}

// The text drawn in the title, such as "ORDERS o" for a table with an alias or "d (derived)" for a
// derived one. Layouts are keyed by the table's own Caption() instead.
QString TQbDiagram::Caption(const TQbTable &Table)
{
    QString caption = Table.Derived() ? Table.Alias + QStringLiteral(" (derived)") : Table.Name;
    if (!Table.Alias.isEmpty() && !Table.Derived())
        caption += QStringLiteral(" ") + Table.Alias;
    return caption;
}

// Takes the query as an argument because SetQuery measures the new tables while FQuery is still
// the old one. A column name starts at 22, after its check box, and keeps 6 free on the right: a
// name 80 wide needs 108.
qreal TQbDiagram::BoxWidth(const TQbQuery &Query, int Table) const
{
    QFont bold = font();
    bold.setBold(true);
    qreal width = QFontMetricsF(bold).horizontalAdvance(Caption(Query.Tables[size_t(Table)])) + 12;
    const QFontMetricsF metrics(font());
    for (const QString &c : Query.KnownColumns(Table))
        width = std::max(width, 22 + metrics.horizontalAdvance(c) + 6);
    return std::max(DefaultTableWidth, std::ceil(width));
}

void TQbDiagram::Redraw()
{
    // These pointers are dropped before the scene is cleared, since clear deletes the items they
    // point to.
    FDragLine = nullptr;
    FJoinItems.clear();
    FBoxes.clear();
    FScene->clear();
    const QPalette pal = palette();
    for (size_t t = 0; t < FQuery.Tables.size(); ++t) {
        const QStringList columns = FQuery.KnownColumns(int(t));
        const qreal width = BoxWidth(FQuery, int(t));
        // A table without known columns still gets the height of one row: 22 + 18 + 4 = 44,
        // against 80 for three columns.
        auto *box =
            new TTableBox(width, TitleHeight + RowHeight * qreal(std::max<qsizetype>(columns.size(), 1)) + 4,
                          [this] { DrawJoins(); });
        box->Columns = columns;
        box->setData(0, int(t));
        box->setBrush(pal.base());
        box->setPen(QPen(pal.color(QPalette::Mid)));
        // Moving the box to its place already triggers DrawJoins, at a time when this box and the
        // later ones are not yet in FBoxes.
        box->setPos(FPlaces[t]);
        auto *title = new QGraphicsRectItem(0, 0, width, TitleHeight, box);
        title->setBrush(pal.button());
        title->setPen(Qt::NoPen);
        auto *text = new QGraphicsSimpleTextItem(Caption(FQuery.Tables[t]), box);
        QFont bold = font();
        bold.setBold(true);
        text->setFont(bold);
        text->setPos(6, 3);
        for (qsizetype c = 0; c < columns.size(); ++c) {
            bool output = false;
            for (const TQbField &f : FQuery.Fields)
                output = output || (f.Table == int(t) && f.Output && f.Column == columns[c]);
            const qreal y = TitleHeight + RowHeight * qreal(c) + 2;
            // Centred in the row: for the first one y is 24, so the mark runs from 27 to 39. As
            // children of the box, mark and name move with it and are deleted with it.
            new TCheckMark(QRectF(CheckLeft, y + 9 - CheckSize / 2, CheckSize, CheckSize), output, box);
            auto *name = new QGraphicsSimpleTextItem(columns[c], box);
            name->setPos(22, y + 1);
        }
        FScene->addItem(box);
        FBoxes.push_back(box);
    }
    DrawJoins();
}

void TQbDiagram::DrawJoins()
{
    for (QGraphicsItem *item : FJoinItems) {
        FScene->removeItem(item);
        delete item;
    }
    FJoinItems.clear();
    const auto anchor = [this](int Table, const QString &Column, bool Right) {
        auto *box = static_cast<TTableBox *>(FBoxes[size_t(Table)]);
        // A column the box does not list gives -1 and is raised to 0, so the join is still drawn,
        // ending at the first row.
        const qsizetype row = std::max<qsizetype>(box->Columns.indexOf(Column), 0);
        return box->pos() + QPointF(Right ? box->rect().width() : 0,
                                    TitleHeight + RowHeight * qreal(row) + RowHeight / 2 + 2);
    };
    QPen pen(palette().color(QPalette::Text), 1.5);
    for (const TQbJoin &j : FQuery.Joins) {
        // While Redraw is still adding boxes, a join may name a table that has none yet; it is
        // passed over and drawn by the final call.
        if (j.Left >= int(FBoxes.size()) || j.Right >= int(FBoxes.size()))
            continue;
        // The line runs between the facing sides: the box further left is left at its right edge
        // and the other met at its left edge.
        const bool leftFirst = FBoxes[size_t(j.Left)]->pos().x() <= FBoxes[size_t(j.Right)]->pos().x();
        const QPointF a = anchor(j.Left, j.LeftColumn, leftFirst);
        const QPointF b = anchor(j.Right, j.RightColumn, !leftFirst);
        auto *line = FScene->addLine(QLineF(a, b), pen);
        // Behind the boxes, so a line crossing a table does not cover its names.
        line->setZValue(-1);
        FJoinItems.push_back(line);
        // The outer side of a join: a dot at the table whose rows are all kept.
        const auto dot = [&](const QPointF &P) {
            auto *e = FScene->addEllipse(P.x() - 4, P.y() - 4, 8, 8, pen, QBrush(pen.color()));
            FJoinItems.push_back(e);
        };
        // Point a belongs to the join's Left table even when that box stands on the right, so the
        // dots follow the join type and not the layout.
        if (j.Type == jtLeft || j.Type == jtFull)
            dot(a);
        if (j.Type == jtRight || j.Type == jtFull)
            dot(b);
    }
}

QPoint TQbDiagram::ColumnPosition(int Table, const QString &Column) const
{
    if (Table < 0 || Table >= int(FBoxes.size()))
        return QPoint(-1, -1);
    const auto *box = static_cast<const TTableBox *>(FBoxes[size_t(Table)]);
    const qsizetype row = box->Columns.indexOf(Column);
    if (row < 0)
        return QPoint(-1, -1);
    // 40 from the left edge falls on the name, clear of the check box, so a press at this point
    // starts a join and does not tick the column.
    return mapFromScene(box->pos() + QPointF(40, TitleHeight + RowHeight * qreal(row) + RowHeight / 2 + 2));
}

QPoint TQbDiagram::CheckBoxPosition(int Table, const QString &Column) const
{
    const QPoint row = ColumnPosition(Table, Column);
    if (row.x() < 0)
        return row;
    const auto *box = FBoxes[size_t(Table)];
    return QPoint(mapFromScene(box->pos() + QPointF(CheckLeft + CheckSize / 2, 0)).x(), row.y());
}

// Accepts 3 to 21 from the box's left edge, just short of the names at 22. Table must be a valid
// index, as ColumnAt delivers it.
bool TQbDiagram::OnCheckBox(const QPoint &Position, int Table) const
{
    const qreal x = mapToScene(Position).x() - FBoxes[size_t(Table)]->pos().x();
    // A little room around the box, as a click beside a small box is meant for it.
    return x >= CheckLeft - 3 && x <= CheckLeft + CheckSize + 3;
}

bool TQbDiagram::ColumnAt(const QPoint &Position, int &Table, QString &Column) const
{
    const QPointF p = mapToScene(Position);
    // Runs backwards because boxes added later are drawn on top, so the visible one wins where two
    // overlap. The result is true with an empty Column on the title or below the last row.
    for (int t = int(FBoxes.size()) - 1; t >= 0; --t) {
        const auto *box = static_cast<const TTableBox *>(FBoxes[size_t(t)]);
        const QPointF local = p - box->pos();
        if (!box->rect().contains(local))
            continue;
        Table = t;
        // For a local y of 65 this is 41 / 18, row 2. The two pixels under the title give a small
        // negative that truncates to 0, so they count as the first row.
        const int row = int((local.y() - TitleHeight - 2) / RowHeight);
        Column =
            local.y() >= TitleHeight && row >= 0 && row < box->Columns.size() ? box->Columns[row] : QString();
        return true;
    }
    return false;
}

int TQbDiagram::SelectedTable() const
{
    for (size_t t = 0; t < FBoxes.size(); ++t)
        if (FBoxes[t]->isSelected())
            return int(t);
    return -1;
}

void TQbDiagram::mousePressEvent(QMouseEvent *Event)
{
    int table = -1;
    QString column;
    if (Event->button() == Qt::LeftButton && ColumnAt(Event->pos(), table, column) && !column.isEmpty()) {
        if (OnCheckBox(Event->pos(), table)) {
            emit ColumnToggled(table, column);
            return;
        }
        // A press on a column name starts a join and is kept from the base class, which would move
        // the box; hence the selection is made by hand. A press on the title goes on to the base
        // class and drags the box.
        FDragTable = table;
        FDragColumn = column;
        FScene->clearSelection();
        FBoxes[size_t(table)]->setSelected(true);
        return;
    }
    QGraphicsView::mousePressEvent(Event);
}

void TQbDiagram::mouseMoveEvent(QMouseEvent *Event)
{
    if (FDragTable >= 0) {
        // Worked out anew at each move, so the line stays fixed to its column if the view scrolls.
        // The line is created on the first move, so a plain click draws none.
        const QPointF from = mapToScene(ColumnPosition(FDragTable, FDragColumn));
        const QLineF line(from, mapToScene(Event->pos()));
        if (!FDragLine)
            FDragLine = FScene->addLine(line, QPen(palette().color(QPalette::Highlight), 1.5, Qt::DashLine));
        else
            FDragLine->setLine(line);
        return;
    }
    QGraphicsView::mouseMoveEvent(Event);
}

void TQbDiagram::mouseReleaseEvent(QMouseEvent *Event)
{
    if (FDragTable >= 0) {
        // The drag is copied, ended and its line deleted before the signal goes out, because a
        // receiver may call SetQuery, which clears the scene.
        const int from = FDragTable;
        const QString fromColumn = FDragColumn;
        FDragTable = -1;
        if (FDragLine) {
            FScene->removeItem(FDragLine);
            delete FDragLine;
            FDragLine = nullptr;
        }
        int table = -1;
        QString column;
        // A drop on the same table, on a title or on empty space makes no join. The column where
        // the drag began becomes the join's left side.
        if (ColumnAt(Event->pos(), table, column) && table != from && !column.isEmpty())
            emit JoinDrawn(TQbJoin{from, fromColumn, table, column, jtInner});
        return;
    }
    QGraphicsView::mouseReleaseEvent(Event);
}

void TQbDiagram::mouseDoubleClickEvent(QMouseEvent *Event)
{
    int table = -1;
    QString column;
    // Ends any drag, so the release that follows the double click cannot draw a join.
    FDragTable = -1;
    // On the check box the second click of a double click ticks it again, as a check box does.
    if (ColumnAt(Event->pos(), table, column) && !column.isEmpty()) {
        emit ColumnToggled(table, column);
        return;
    }
    QGraphicsView::mouseDoubleClickEvent(Event);
}

void TQbDiagram::keyPressEvent(QKeyEvent *Event)
{
    // With several boxes selected, SelectedTable gives the one with the lowest index, so each
    // press asks for one table to be removed.
    if (Event->key() == Qt::Key_Delete && SelectedTable() >= 0) {
        emit RemoveTableRequested(SelectedTable());
        return;
    }
    QGraphicsView::keyPressEvent(Event);
}

} // namespace ferrolin
