#pragma once

// The row header of the "Data" page grid: each row's record number beside a check box that shows
// whether the row is selected; clicking the box adds the row to the selection or takes it out,
// so the rows for Delete are chosen one by one with the mouse. A click beside the box selects
// the row as a row header does.

#include <QHeaderView>

namespace ferrolin {

class TQbRowCheckHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit TQbRowCheckHeader(QWidget *Parent = nullptr);

    void setSelectionModel(QItemSelectionModel *Selection) override;
    // Where the check box of a row is drawn, in the header's viewport.
    QRect CheckBoxRect(int Row) const;

protected:
    void paintSection(QPainter *Painter, const QRect &Rect, int Row) const override;
    QSize sectionSizeFromContents(int Row) const override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    QRect BoxIn(const QRect &Section) const;
    bool Checked(int Row) const;

    // A press on a box: its release must not go on to select the row.
    bool FBoxPressed = false;
};

} // namespace ferrolin
