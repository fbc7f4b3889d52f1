#pragma once

// The package editor frame: the target tool bar and the pages "Target Table" (the mapping table above
// the source data grid), "SQL" (the statements before and after the rows), "Template" (the package
// text), "Transformation Log" and "Rejected Records". It holds the package while it is edited and runs
// it; the package text is the only thing that passes from it to the engine. The mapping table, the
// source grid and the two file pages are page classes of their own on the frame's model; the frame
// keeps its widgets to itself (a test finds them by object name).

#include "editor/ImpEdModel.h"
#include "editor/ImpEdRecentFiles.h"
#include "editor/ImpEdSourceSample.h"
#include "engine/ZelPackageRun.h"

#include <QWidget>
#include <QWindow>

#include <memory>

namespace ferrolin {

class TAdoConnection;
class TImpEdLogPage;
class TImpEdMappingPage;
class TImpEdRejectedPage;
class TImpEdSourcePage;
class TZelFormStorage;
class tZELImporter;

// What became of a Run command.
struct TRunOutcome
{
    // The progress window ran the engine.
    bool Started = false;
    TRunExitCode Code = recNotLoaded;
    // Why the run did not start or how it failed.
    QString Message;
    // The counters of the run that ran.
    QString Counters;
};

class TImpEdFrm : public QWidget
{
    Q_OBJECT

public:
    explicit TImpEdFrm(QWidget *Parent = nullptr);
    // A frame for a host: AParentWnd is the host's window, which owns the frame's window when the
    // frame has no parent widget (on X11 through a foreign window and a transient parent).
    TImpEdFrm(QWidget *Parent, WId AParentWnd);
    ~TImpEdFrm() override;

    WId ParentWnd() const { return FParentWnd; }
    // A host repository's database connection; this program gives none.
    TAdoConnection *AdoConnection() const { return FAdoConnection; }
    void SetAdoConnection(TAdoConnection *Value) { FAdoConnection = Value; }

    // --- The package ----------------------------------------------------------------------------

    TImpEdModel Model;
    TImpEdSourceSample Sample;

    // The package text of the editor's current state (encoded into the template lines first).
    QStringList Script();
    // Loads a package text handed over by a host or the command line.
    void SetScript(const QString &Value);
    const QString &TemplateFileName() const { return Model.TemplateFileName; }
    // Loads the package file: one double quote off each end, the path macro expanded.
    void SetTemplateFileName(const QString &Value);

    TReaderConnection GetRConnection();
    void SetRConnection(const TReaderConnection &Value);
    TWriterConnection GetWConnection() const { return Model.GetWConnection(); }
    void SetWConnection(const TWriterConnection &Value);

    // The run log and the rejected-records file; reading proposes the default when the box is empty.
    QString LogFile();
    void SetLogFile(const QString &Value);
    QString RejectedFile();
    void SetRejectedFile(const QString &Value);

    bool ParseConnection() const { return Model.FParseConnection; }
    void SetParseConnection(bool Value) { Model.FParseConnection = Value; }
    bool UpdateTablesList = false;
    bool ShowSaveToDB() const;
    void SetShowSaveToDB(bool Value);
    TSaveToDbEvent onSaveToDb;
    TWriteData onWriteData;
    QString ApplicationSourceData;
    QString ApplicationTargetFields;
    // A run from the command line: the progress window closes when the run ends.
    bool CommandLineRun = false;
    // The file a package handed over as text came from (opened from the command line): Save As
    // proposes it, so saving writes back where the package was read.
    QString SaveAsProposal;

    // --- Commands -------------------------------------------------------------------------------

    void tbOpenClick();
    void tbSaveClick();
    void tbSaveAsClick();
    // A recent entry (0 to 4) of the Open button's menu.
    void RecentFileClick(int Index);
    TRunOutcome ExecuteScript();
    void tbCheckScriptClick();
    void SaveToDb();
    // The package differs from what was last opened or saved (a new package: from how it started).
    bool Modified();
    // Before the window closes: a changed package is saved, discarded or kept open as the user
    // answers. False when the window must stay open.
    bool QuerySaveChanges();

    // The recent-file list and the frame's storage ("%FORM_NAME%\", machine-wide).
    TRecentFiles Recent;
    void RestoreFormStorage();
    void SaveFormStorage();

    // The source grid (ImpEdUnitPages.cpp).
    void tbSourcePropertiesClick();
    void LoadBuf();
    void RefreshSourceFieldNames();
    void ShowColumnCaptions();
    void tbAddColumnClick();
    void tbRemoveColumnClick();
    void SetFirstLineAsFieldsNamesClick();
    void SetSourceFieldsCount(int Count);
    void tbEditFileClick();

    // The mapping table (ImpEdUnitPages.cpp).
    void UpdateFieldsList();
    void tbRefreshFieldsClick();
    // "Data Target Options": the writer dialog on the package's target; its result is applied.
    void tbTargetPropertiesClick();

    // The log and rejected-records pages (ImpEdUnitPages.cpp).
    void tsLogFileShow();
    void tbClearLogClick();
    void tsRejectedShow();
    // The log handler of the frame's own data reader: errors are shown at once.
    void WriteToLog(const TLogMessage &LogMessage);

    // --- Helper dialogs (ImpEdUnitHelpers.cpp) ------------------------------------------------

    // The expression editor for the current row's calculation, and for the package filter.
    void dceExpressionButtonClick();
    // The expression editor on a calculation's text; true with the edited text after OK.
    bool EditCalculation(QString &Text);
    void tbFilterClick();
    void AutoMapDataClick();
    // Maps without a dialog, by position or by name; date and time fields get DateFormat.
    void SimpleAutoMap(const QString &DateFormat, bool Position, bool SetUpdateKey);
    void tbDataPreviewClick();
    // "Generate Table Creation Script": the statement for the sample's columns, on the clipboard.
    void Generatetablecreationscript1Click();

    // --- The host's steps (ImpEdUnitHost.cpp) ---------------------------------------------------

    // The Run command without any window or message box; false when it did not run or failed,
    // with the reason in CurrentMessage.
    bool ExecuteSilent();
    // A run driven row by row: StartImport, one SetApplicationSourceDataRow per row (read
    // CurrentStatus and CurrentMessage after each), FinishImport. A failure leaves its reason in
    // CurrentMessage with the status "Error".
    bool StartImport();
    void SetApplicationSourceDataRow(const QString &Value);
    const QString &ApplicationSourceDataRow() const { return FApplicationSourceDataRow; }
    bool FinishImport();
    // The source fields as the host names them: TAB-separated, a name with a TAB in double quotes.
    QString ApplicationSourceFields() const;
    void SetApplicationSourceFields(const QString &Value);
    // The host target's fields, TAB-separated; empty means the source's.
    void SetApplicationTargetFields(const QString &Value);
    const QString &CurrentStatus() const { return FCurrentStatus; }
    const QString &CurrentMessage() const { return FCurrentMessage; }

    // Hides the tool bar's version-control buttons, which a host without a repository has no use for.
    void HideVersionControl();

private:
    // The tool bar's and the tab pages' widgets (ImpEdUnit.cpp).
    struct TUi;

    // Construction, by page.
    void BuildTargetToolBar();
    void BuildTargetPage();
    void BuildSqlPage();
    void BuildScriptPage();
    void BuildLogPages();
    // The pages' requests and changes reach the frame.
    void ConnectPages();
    void PrepareForm();

    // The model and the windows in step.
    void ShowPackage(bool WithTemplate);
    // The editor's state into the package text, which the template page then shows.
    void EncodeScript();
    void TakeEditorTexts();
    void TakeTemplateEdits();
    void ShowTemplate();
    // What is now opened or saved: the measure of Modified.
    void MarkUnmodified();
    void ApplyTargetControls();
    void PageChanged(int Index);
    void tsScriptShow();
    void tsScriptHide();
    void AfterRecentChange(const QString &FileName);
    void RecentMenuAboutToShow();
    void UpdateRecentMenu();
    void SaveTo(const QString &FileName);
    void ShowLogPageIfCurrent();
    void ShowRejectedPageIfCurrent();

    // Decodes the package into Engine and gives it the editor's run settings, as the Run command does.
    void ConfigureRunEngine(tZELImporter &Engine);
    void FinishUnfinishedStepRun();
    // What the silent and the step runs check first, without any message box.
    bool PrepareHostRun();
    void SetCurrent(const QString &Status, const QString &Message);

    std::unique_ptr<TUi> Ui;
    WId FParentWnd = 0;
    std::unique_ptr<QWindow> FHostWindow;
    TAdoConnection *FAdoConnection = nullptr;
    TImpEdMappingPage *FMapping = nullptr;
    TImpEdSourcePage *FSource = nullptr;
    TImpEdLogPage *FLog = nullptr;
    TImpEdRejectedPage *FRejected = nullptr;
    std::unique_ptr<TZelFormStorage> FStorage;
    std::unique_ptr<tZELImporter> FZELI;
    QString FApplicationSourceDataRow;
    QString FCurrentStatus;
    QString FCurrentMessage;
    QWidget *FPreviousPage = nullptr;
    // What the template page was last given to show, and the package text it was made from: a page
    // text that differs from it is the user's edit.
    QStringList FShownTemplate;
    QStringList FShownScript;
    QStringList FSavedScript;
    bool FShowingPackage = false;
    // A package read without a target table asks for one once it is shown (never in a run from
    // the command line), not while the package reader is still at work.
    bool FTargetPropertiesPending = false;
    void OpenPendingTargetProperties();
    // After the target options: an error naming a target table the database does not have.
    void SayWhenTheTargetTableIsMissing();
    // After the user rebuilt the table on a target that has fields: the mappings kept for fields it
    // does not have are dropped only when the user says so.
    void AskToDropMissingFields();
    bool FScriptRejected = false;
};

} // namespace ferrolin
