#pragma once

// The query builder's "Data" page: the rows of the built statement in the workbench's result grid,
// editable where the rows are one table's (written back by key, a row when the grid leaves it),
// with the current row on its side. Its commands (Refresh, Add, Post, Delete, Clone, Find, Print,
// Preview, Width, Search, Vertical, MRU) are on its tool bar and on the menu of both grids, and act
// only while a result is open.

#include <QMap>
#include <QWidget>

#include <memory>
#include <optional>

namespace ferrolin {

class TSqlJobRunner;
class TSqlResultGrid;
class TSqlResultModel;
class TSqlConnection;

class TQbDataPage : public QWidget
{
    Q_OBJECT

public:
    explicit TQbDataPage(QWidget *Parent = nullptr);
    // A page still being read is stopped; the session must outlive the page's result.
    ~TQbDataPage() override;

    // Runs Sql on Session and shows its rows; false (the error said) when it fails. Edits not written
    // yet are written first.
    bool Open(TSqlConnection &Session, const QString &Sql);
    // Writes what is not written yet (a failure is said) and forgets the result.
    void Close();
    // Forgets a result whose rows are still being read: the catalogue needs the connection.
    void ReleaseFetching();
    // A result is open.
    bool Active() const;
    // How many times a statement was run here.
    int RunCount() const { return FRunCount; }

    // The rows shown; empty without a result.
    TSqlResultModel &ResultModel() const { return *Result; }
    // A line beside the commands about what is (or is not) shown.
    void ShowStatus(const QString &Text);

    // The commands; each does nothing without an open result.
    void Refresh();
    void AddRecord();
    bool PostRecords();
    void DeleteRecords();
    void CloneRecord();
    void FindInGrid();
    // Keeps the rows whose cell in the current column holds the current cell's value (with the
    // filters set before); "Remove Filters" on the menu shows every row again.
    void FilterByCurrentValue();

protected:
    // A row still being edited is written when the page is left, as when the grid leaves it.
    void hideEvent(QHideEvent *Event) override;

private:
    // The widgets, built in the .cpp.
    struct TUi;
    std::unique_ptr<TUi> Ui;
    TSqlResultModel *Result = nullptr;

    void BuildToolBar();
    void BuildMenu();
    void UpdateCommands();
    void ApplySearch();
    void ReportError(const QString &Error);
    QString RowsText() const;

    TSqlJobRunner *FRunner = nullptr;
    TSqlResultGrid *ResultGrid = nullptr;
    TSqlConnection *FSession = nullptr;
    QString FSql;
    int FRunCount = 0;
    // Column name to the value its rows must hold (none: empty).
    QMap<QString, std::optional<QString>> FFilters;
};

} // namespace ferrolin
