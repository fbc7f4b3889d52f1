#pragma once

// The workbench's editable result grid: the rows of a result model in a grid that can be grouped
// by its columns, and beside it the current row on its side. A row is written when the grid leaves
// it, as a database grid does, and Esc drops the current row's edits. The row commands (Add, Post,
// Delete, Clone) go through the grid tools and do nothing on a result that is not open or cannot
// be written.

#include <QSplitter>

#include <functional>

class QTableView;

namespace ferrolin {

class TSqlRecordModel;
class TSqlResultModel;
class TZelGroupedGrid;

class TSqlResultGrid : public QSplitter
{
    Q_OBJECT

public:
    explicit TSqlResultGrid(TSqlResultModel &Result, QWidget *Parent = nullptr);

    // The views, for the page that shows them to name, set up and act on: the rows, the rows with
    // their grouping panel and grouped view, and the current row on its side.
    QTableView &RowsView() const { return *Grid; }
    TZelGroupedGrid &GroupedView() const { return *Groups; }
    QTableView &RecordView() const { return *Vertical; }
    // A row left in the grid is written only while this allows it (no statement is running).
    std::function<bool()> MayWrite;

    void AddRecord();
    // Writes every row edited, added or cloned; false (WriteFailed said why) when the server refused.
    bool PostRecords();
    // The selected rows, or the current one after "Delete record?".
    void DeleteRecords();
    void CloneRecord();
    // A cell editor still open gives its value to the grid.
    void CommitEditor();
    // The column titles and the record view's labels in the colour of the application style's
    // panels.
    void TakeThemeColors();
    // Before the rows are exported or printed: the rows of the result not read yet are read, with
    // a window that counts them and whose Cancel gives up (a page being read still comes in).
    // False when the user gave up, the result was closed, or a page could not be read (said).
    bool ReadAllRows();

signals:
    // A write was refused: the server's message.
    void WriteFailed(const QString &Error);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QTableView *Grid = nullptr;
    TZelGroupedGrid *Groups = nullptr;
    QTableView *Vertical = nullptr;

    bool Writable() const;
    void CurrentRowChanged(int Current, int Previous);

    TSqlResultModel &FResult;
    TSqlRecordModel *FRecord = nullptr;
};

} // namespace ferrolin
