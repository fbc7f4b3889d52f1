#pragma once

// The execution log of SQL runs: a table of the executed statements with status, times and messages,
// and a plain text view of the same.

#include <QDateTime>
#include <QWidget>

class QMenu;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QToolButton;

namespace ferrolin {

class TTextEditorFrame;
class TZelFilterHeader;
class TZelGroupedGrid;

class TSqlLogFrame : public QWidget
{
    Q_OBJECT

public:
    // The columns of the table.
    enum TColumn
    {
        colNo,
        colStatus,
        colTime,
        colSql,
        colMessage,
        colTimeTaken,
        colCount
    };

    explicit TSqlLogFrame(QWidget *Parent = nullptr);

    // Appends a row for a statement about to run (status 0, both times now) and its line of text.
    void SetSQL(const QString &Sql);
    // Gives the current row its outcome (0 information, 1 warning, 2 error) and its end time.
    void SetMessage(const QString &TextMessage, int Status);
    void Clear();

    int RowCount() const;
    QString Cell(int Row, TColumn Column) const;
    int Status(int Row) const;
    // The time between SetSQL and SetMessage, in milliseconds.
    qint64 TimeTakenMs(int Row) const;
    QStringList TextLines() const;

    // The caption and the grid's titles in the colour of the application style's panels.
    void TakeThemeColors();

signals:
    // The caption's close button: the host hides the log.
    void CloseClicked();

private:
    void SaveLog();
    void AddTextLine(const QString &Line);
    void FindInGrid();

    QTableView *gLog = nullptr;
    // gLog with its grouping panel.
    TZelGroupedGrid *gLogGroups = nullptr;
    // gLog's titles with the filter row.
    TZelFilterHeader *FilterHeader = nullptr;
    TTextEditorFrame *seLog = nullptr;
    QTabWidget *pager = nullptr;
    QMenu *GridMenu = nullptr;
    QMenu *TextMenu = nullptr;
    QWidget *Caption = nullptr;
    QToolButton *CloseButton = nullptr;
    QStandardItemModel *md = nullptr;
    int FNextNo = 1;
};

} // namespace ferrolin
