#pragma once

// The SQL workbench for one database connection: the connection's tables (a click previews one),
// an SQL editor in the connection's dialect whose statements run one ("Run SQL", F6) or all ("Run
// Script"), a result grid whose rows are read as it scrolls and whose edits are written back to
// their table, a record view, export and print of the grid, the log of executed statements and the
// history of statements run. Long statements run on a worker thread and can be stopped.

#include "foundation/ZelTypesConnections.h"
#include "query/SqlHistory.h"
#include "query/SqlNames.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <memory>

class QAction;
class QToolBar;

namespace ferrolin {

class TAppRegistryStorage;
class TSqlJobRunner;
class TSqlResultModel;
class TSqlConnection;

class TSqlFrm : public QWidget
{
    Q_OBJECT

public:
    explicit TSqlFrm(QWidget *Parent = nullptr);
    // A frame for a host: AParentWnd is the host's window, which owns the frame's window when the
    // frame has no parent widget.
    TSqlFrm(QWidget *Parent, WId AParentWnd);
    ~TSqlFrm() override;

    WId ParentWnd() const { return FParentWnd; }

    // The connection. Writing it sets the editor's dialect and completion key words; a connection
    // to another database closes the one that was open.
    const TReaderConnection &Connection() const { return FConnection; }
    void SetConnection(const TReaderConnection &Value);

    // The table list: every name (as the connection's SQL or its list names it), the names the
    // incremental search leaves, and the one selected.
    void SetTables(const QStringList &Names);
    QStringList Tables() const { return FTables; }
    QString SelectedTable() const;
    void SelectTable(const QString &Name);

    // The editor's text.
    QString SqlText() const;
    void SetSqlText(const QString &Value);

    // The statements of the table list's commands for a listed name, in the connection's dialect.
    QString TablePreviewSql(const QString &Table) const;

    // In a table browser the connections button shows the table list, and there is no tab to add.
    void ServeTableBrowser();
    // "System": the table list takes the system tables too.
    bool ShowsSystemTables() const;
    // Puts the caret into the SQL editor.
    void FocusEditor();

    // Connects unless connected (the connection stays open until the connection changes or the
    // frame goes); false after the error was shown.
    bool OpenConnection();
    void CloseConnection();
    bool Connected() const;

    // A click on a table: its first rows in the grid (the editor keeps its text).
    void PreviewTable(const QString &Table);
    // "Run SQL": the first statement of the selection, or of the text from the caret's line on.
    void RunSql();
    // "Run Script": every statement of the selection, or of the whole text; it stops at the first
    // statement that fails unless "Go On" is down.
    void RunScript();
    // "Refresh": the last statement that showed rows, again.
    void Refresh();
    // Asks the running statement to stop.
    void Cancel();
    bool Busy() const;

    // Grid commands on the current row or the selected rows.
    void AddRecord();
    bool PostRecords();
    void DeleteRecords();
    void CloneRecord();
    void ExportToWorkbook();
    // "Import": rows of a workbook sheet into the table of the grid's rows (the import wizard).
    void ImportData();
    // Before the grid's rows are replaced: edits not written yet are written, dropped or kept
    // (the answer Cancel); false when the user keeps them.
    bool SettlePendingEdits();

    // "Log": the log panel 150 pixels high under its splitter, or no log (0 high, hidden).
    void ShowLogPanel();
    void ApplyToggles();

    // A theme ID (-1 counts as 0): 0 to 13 set the application style to that theme's (others keep
    // it); then the panels and grid titles take the style's colours and the stored settings are
    // saved where they were last restored or saved.
    int Theme() const { return FTheme; }
    void SetTheme(int Value);

    // Large tool-bar buttons (63 x 52, captions under the pictures) or small ones; double-clicking
    // the first tool bar switches.
    bool UseLargeIcons() const { return FUseLargeIcons; }
    void SetUseLargeIcons(bool Value);

    // The stored settings of the frame: the listed ones of its names (FrameStoredValues), of which
    // a table browser keeps BrowserStoredValues.
    // Both remember where the settings are kept, for SetTheme.
    void RestoreSettings(TAppRegistryStorage &Storage, const QString &Path, const QStringList &Names);
    void SaveSettings(TAppRegistryStorage &Storage, const QString &Path, const QStringList &Names);
    static const QStringList &FrameStoredValues();
    static const QStringList &BrowserStoredValues();

    TSqlHistory &History() { return FHistory; }
    void ShowHistory();
    void PreviousStatement();
    void NextStatement();

    // The rows the result grid shows.
    TSqlResultModel *Result = nullptr;

protected:
    // A double click on the first tool bar switches the large icons.
    bool eventFilter(QObject *Watched, QEvent *Event) override;

signals:
    // Progress texts for a host: "Connecting", "Connected!", "Executing", "OK.", "Error", errors.
    void StatusChanged(const QString &Status);
    // The table list may no longer hold the connection's tables: a statement that changes the
    // schema (CREATE, DROP, ALTER, RENAME) ran, or the user asked for "Refresh" on the list.
    void TablesOutdated();

private:
    // The widgets, built in the .cpp.
    struct TUi;
    std::unique_ptr<TUi> Ui;

    struct TRunOutcome;
    QAction *AddButton(QToolBar *Bar, const QString &Caption, const QString &Hint, int Image,
                       bool Check = false);
    void BuildToolBars();
    void BuildPanels();
    void BuildMenus();
    void PostStatus(const QString &Status);
    bool NothingToExecute();
    // Runs one statement: rows go to the grid, the outcome to the log. A failure's message starts
    // with Where (a script's statement and line) and ends with FailNote.
    bool RunStatement(const QString &Sql, const QString &Where, const QString &FailNote);
    // The text a run takes: the selection, or with FromCaret the lines from the caret's on, else all.
    QString RunText(bool FromCaret) const;
    QString Delimiter() const;
    // The quotes of the connected driver's names; null before connecting.
    const TNameQuotes *Quotes() const;
    void FilterTables();
    void UpdateGridCommands();
    void SearchGrid(const QString &Text);
    void ReportPostError(const QString &Error);
    // The panels, the frame and the grid titles in the colours of the application style.
    void TakeThemeColors();

    TReaderConnection FConnection;
    std::unique_ptr<TSqlConnection> FSession;
    TSqlJobRunner *FRunner = nullptr;
    QStringList FTables;
    QString FLastQuery;
    TSqlHistory FHistory;
    mutable TNameQuotes FQuotes;
    bool FUseLargeIcons = false;
    int FTheme = 0;
    WId FParentWnd = 0;
    std::unique_ptr<QWindow> FHostWindow;
    // Where the settings were last restored or saved.
    TAppRegistryStorage *FStorage = nullptr;
    QString FStoragePath;
    QStringList FStoredNames;
    // Stored settings of parts this program does not show (the connection list, the grouping
    // button's drawing): kept as they were read, so that they are written back unchanged.
    QVariant FConnectionsGridHeight;
    QVariant FGrouppingDrawPosition;
};

} // namespace ferrolin
