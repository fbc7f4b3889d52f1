#pragma once

// The grouping panel: a strip above a grid holding one caption per grouping level, outermost on the
// left. A column caption dragged from the grid's header onto the strip asks for a level there; a
// level leaves by its close button, its menu's "Ungroup" or by being dragged off the strip.

#include <QFrame>
#include <QStringList>

class QHBoxLayout;
class QLabel;
class QMimeData;

namespace ferrolin {

class TZelGroupingPanel : public QFrame
{
    Q_OBJECT

public:
    // What a drag from a header carries: the column's number.
    static const QString ColumnMimeType;
    static QMimeData *ColumnMimeData(int Column);

    explicit TZelGroupingPanel(QWidget *Parent = nullptr);

    // The captions of the levels, outermost first.
    void ShowLevels(const QStringList &Captions);
    QStringList Captions() const { return FCaptions; }
    // The level buttons, in order (each has a close button as its child).
    QList<QWidget *> LevelButtons() const { return FButtons; }

    // The column a drop carries, or -1.
    static int DroppedColumn(const QMimeData &Data);
    // The place among the levels for a drop at X of the strip.
    int PlaceAt(int X) const;

signals:
    void ColumnDropped(int Column, int Place);
    void LevelRemoved(int Place);

protected:
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dragMoveEvent(QDragMoveEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void DragLevel(int Place);

    QHBoxLayout *FLayout = nullptr;
    QLabel *FHint = nullptr;
    QStringList FCaptions;
    QList<QWidget *> FButtons;
    QPoint FPressAt;
    int FPressed = -1;
};

} // namespace ferrolin
