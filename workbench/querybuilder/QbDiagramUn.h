#pragma once

// The query builder's diagram: each chosen table as a box listing its columns (those in the
// statement's output marked), the joins as lines between the joined columns. A click on a column's
// check box, or a double click on its name, adds it to the output or takes it out; dragging a
// column onto a column of another table
// joins the two; the boxes are moved with the mouse, and Delete removes the selected table.

#include "workbench/querybuilder/QueryModelUn.h"

#include <QGraphicsView>
#include <QMap>
#include <QPointF>

#include <optional>
#include <vector>

class QGraphicsScene;

namespace ferrolin {

class TQbDiagram : public QGraphicsView
{
    Q_OBJECT

public:
    explicit TQbDiagram(QWidget *Parent = nullptr);

    // Draws the query; boxes keep their places by table.
    void SetQuery(const TQbQuery &Query);
    // The boxes' places as an XML document with the root "root", one "table" element (caption, x,
    // y) per box.
    QString SaveLayout() const;
    // Places by caption for the next query drawn, from a document SaveLayout wrote; the others
    // are placed anew.
    void LoadLayout(const QString &Xml);
    // Where a column's row of a table's box is, in view coordinates (for tests and the drag).
    QPoint ColumnPosition(int Table, const QString &Column) const;
    // Where the check box of a column's row is, in view coordinates.
    QPoint CheckBoxPosition(int Table, const QString &Column) const;
    // The table whose box holds the view point and the column there (empty on the title).
    bool ColumnAt(const QPoint &Position, int &Table, QString &Column) const;
    int SelectedTable() const;

signals:
    void ColumnToggled(int Table, const QString &Column);
    void JoinDrawn(const TQbJoin &Join);
    void RemoveTableRequested(int Table);

protected:
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    // What a box's title shows: the name and alias, or a derived table's alias.
    static QString Caption(const TQbTable &Table);
    // A table's box: the default width, or what its caption and column names need.
    qreal BoxWidth(const TQbQuery &Query, int Table) const;
    void Redraw();
    // The view point lies on the check box of the column row ColumnAt found.
    bool OnCheckBox(const QPoint &Position, int Table) const;
    void DrawJoins();

    QGraphicsScene *FScene = nullptr;
    TQbQuery FQuery;
    std::vector<QPointF> FPlaces;
    // Set by LoadLayout: the next SetQuery draws from these places alone.
    std::optional<QMap<QString, QPointF>> FLoaded;
    std::vector<class QGraphicsRectItem *> FBoxes;
    std::vector<class QGraphicsItem *> FJoinItems;
    // A join being drawn: from this table's column.
    int FDragTable = -1;
    QString FDragColumn;
    class QGraphicsLineItem *FDragLine = nullptr;
};

} // namespace ferrolin
