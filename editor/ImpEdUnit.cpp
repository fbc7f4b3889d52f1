// The editor frame's construction, its configuration, the package file commands, the Run and Check
// Script commands and the template page.

#include "editor/ImpEdUnit.h"

#include "editor/ImpEdMappingCheck.h"
#include "editor/ImpEdMappingTableModel.h"
#include "editor/ImpEdScriptWriter.h"
#include "editor/ImpEdSecrets.h"
#include "editor/ImpEdSourceGridModel.h"
#include "editor/zelProgrUn.h"
#include "engine/ZELImporter.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsConnectionText.h"
#include "foundation/ZelToolsFiles.h"
#include "ui/DMToolsUn.h"
#include "ui/SqlEditorUn.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelFileNameEdit.h"
#include "ui/ZelFormStorage.h"
#include "ui/ZelKeywordLexer.h"
#include "ui/ZelPrompts.h"
#include "ui/ZelShellOpen.h"
#include "ui/ZelTBU.h"
#include "writers/ImporterDMUn.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace ferrolin {

namespace {

// The key words of the package text that the template page shows in the key-word colour.
const char PackageKeywords[] =
    "ABORTONERROR ACCESSVERSION ADD ADMASK ADSOURCE ADUSEMASK BATCHSIZE BDEDRIVER BDEPARAMETERS BEGIN "
    "BLOCKLENGTH BLOCKS CALCULATED CHECKCONSTRAINTS CLIENT_ID CLIENT_SECRET COMMITDATA COMPRESS COUNTRECORDS "
    "CR "
    "CROSSTABLE DATABASE DATASOURCE DATASOURCETYPE DATATARGET DATATARGETTYPE DEFAUL DEFAULT DELETE DELIMITED "
    "DELIMITER DESCRIPTION DIRECTORY DISABLEBULKFETCH EMAIL END ENVIRONMENT EXCELSHEET EXCELVERSION FALSE "
    "FIELD "
    "FILEENCODING FILEMASK FILEUSEMASK FILTER FIRETRIGGERS FIRSTFIELD FOOTERLINES FORMAT FROM GROUP "
    "HASROOTNODE "
    "HEADERLINES IFERROR IFNULL INSERT INTERBASE JSON KEEPIDENTITY KEEPNULLS KEY LF LINETERMINATOR MAPPEDTO "
    "MAPPING MYSQL NOOFRECORDSTOREAD NOOFTABLESTOREAD NOTES ODBC ODBCDSNNAME ODBCMASK ODBCUSEMASK ORACLE "
    "ORDER "
    "PASSWORD PORT POSTGRESQL PROCEDURE QUEUENAME QUOTE READALLDATA READALLTABLES READFILECONTENT "
    "REJECTEDDELIMITER REJECTEDQUOTE ROOTNODE SEARCHINSUBDIRECTORIES SEARCHSTRING SECURITY_TOKEN SELECT "
    "SELECTSTATEMENT SERVER SHOWSYSTEMTABLES SOURCECONNECTIONID SOURCEFIELDS SOURCEFILE SOURCEISTABLE "
    "SOURCETABLE "
    "SOURCETABLES SQL_SEPARATOR SQLAFTER SQLBEFORE SQLCOUNT SQLDELETE SQLINSERT SQLSERVER SQLUPDATE "
    "SSLCACERT "
    "SSLCERT SSLKEY TABLE TARGETCONNECTIONID TARGETOBJECTTYPE TARGETTABLE TEXT TEXTMODE TIMEOUT "
    "TRANSFORMATIONTYPE TRUE UNKNOWN UPDATE USEORACLEDIRECTPATH USEQUERYALL USERNAME USESSL USEUNICODE "
    "USEUSERDEFINEDSQL WRITEREJECTED XMLIGNORETAGS XMLRECORDTAG XMLTABLETAG XMLTRANSFORMATION "
    "XMLTRANSFORMATIONTYPE";

const QString OpenFilter = QStringLiteral("All Files [*.*]|*.*|Ferl Scripts  [*.qpk]|*.qpk");
const QString SaveFilter = QStringLiteral("Ferl Scripts  [*.qpk]|*.qpk|All Files [*.*]|*.*");

} // namespace

TImpEdFrm::TImpEdFrm(QWidget *Parent)
    : QWidget(Parent)
{
    setObjectName(QStringLiteral("ImpEdFrm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildTargetToolBar();
    layout->addWidget(tbTarget);
    pc = new QTabWidget(this);
    layout->addWidget(pc, 1);
    BuildTargetPage();
    BuildSqlPage();
    BuildScriptPage();
    BuildLogPage();
    BuildRejectedPage();
    connect(pc, &QTabWidget::currentChanged, this, &TImpEdFrm::PageChanged);

    FStorage = std::make_unique<TZelFormStorage>(this, QStringLiteral("%FORM_NAME%\\"));
    FStorage->Storage = &LocalMachineStorage();
    for (int i = 0; i < TRecentFiles::Count; ++i)
        FStorage->StoredValues.append(QStringLiteral("f%1.Caption").arg(i + 1));
    PrepareForm();
}

TImpEdFrm::~TImpEdFrm()
{
    // A host's step run that was never finished is finished now, so its open load is not lost.
    FinishUnfinishedStepRun();
}

void TImpEdFrm::PrepareForm()
{
    Sample.SetOnWriteToLog([this](const TLogMessage &LogMessage) { WriteToLog(LogMessage); });
    Model.OnLoadBuf = [this] { LoadBuf(); };
    Model.OnShowError = [](const QString &Message) { Prompts().ShowError(Message); };
    Model.OnTargetProperties = [this] { FTargetPropertiesPending = true; };
    FLogFileOpen = false;
    ShowPackage(true);
    pc->setCurrentWidget(tsScript);
    MarkUnmodified();
}

void TImpEdFrm::BuildTargetToolBar()
{
    tbTarget = new QToolBar(this);
    tbTarget->setIconSize(QSize(16, 16));
    const auto button = [this](const char *Hint, int Image) {
        QAction *action = tbTarget->addAction(dmTools().Image(Image), QString::fromLatin1(Hint));
        action->setToolTip(QString::fromLatin1(Hint));
        return action;
    };
    tbTargetProperties = button("Data Target Options", imgProperties);
    tbSaveAs = button("Save As", imgSaveAs);
    tbSaveToDB = button("Save to the Repository", imgRepository);
    tbSaveToDB->setVisible(false);
    tbRefreshFields = button("Refresh Fields List", imgRefresh);
    tbCheckScript = button("Check Script", imgCheck);
    tbSave = button("Save", imgSave);
    tbOpen = button("Open", imgOpen);
    pmOpen = new QMenu(this);
    for (int i = 0; i < TRecentFiles::Count; ++i) {
        RecentActions[i] = pmOpen->addAction(QString());
        RecentActions[i]->setObjectName(QStringLiteral("f%1").arg(i + 1));
        connect(RecentActions[i], &QAction::triggered, this, [this, i] { RecentFileClick(i); });
    }
    tbOpen->setMenu(pmOpen);
    if (auto *openButton = qobject_cast<QToolButton *>(tbTarget->widgetForAction(tbOpen)))
        openButton->setPopupMode(QToolButton::MenuButtonPopup);
    connect(pmOpen, &QMenu::aboutToShow, this, &TImpEdFrm::RecentMenuAboutToShow);
    tbPreview = button("Data Preview", imgPrintPreview);
    tbClearMapping = button("Clear Mapping", imgClearMapping);
    tbClearMapping->setCheckable(true);
    tbShowMapping = button("Show Mapping", imgShowMapping);
    tbShowMapping->setCheckable(true);
    tbShowMapping->setChecked(true);
    tbRun = button("Import", imgImport);
    tbVersionSeparator = tbTarget->addSeparator();
    tbVersionControl = button("Version Control", imgVersionControl);
    tbCheckIn = button("Check In", imgCheckIn);
    tbRevert = button("Revert to the Old Version", imgRevert);
    tbReadOnly = button("Read Only", imgReadOnly);
    tbSchedule = button("Schedule for execution", imgSchedule);
    tbViewExecutionLog = button("View Execution Log", imgLog);
    // The version-control buttons have no action; the scheduling ones are hidden from the start.
    for (QAction *hidden : {tbReadOnly, tbSchedule, tbViewExecutionLog})
        hidden->setVisible(false);

    connect(tbTargetProperties, &QAction::triggered, this, &TImpEdFrm::tbTargetPropertiesClick);
    connect(tbSaveAs, &QAction::triggered, this, &TImpEdFrm::tbSaveAsClick);
    connect(tbSaveToDB, &QAction::triggered, this, &TImpEdFrm::SaveToDb);
    connect(tbRefreshFields, &QAction::triggered, this, &TImpEdFrm::tbRefreshFieldsClick);
    connect(tbCheckScript, &QAction::triggered, this, &TImpEdFrm::tbCheckScriptClick);
    connect(tbSave, &QAction::triggered, this, &TImpEdFrm::tbSaveClick);
    connect(tbOpen, &QAction::triggered, this, &TImpEdFrm::tbOpenClick);
    connect(tbPreview, &QAction::triggered, this, &TImpEdFrm::tbDataPreviewClick);
    connect(tbShowMapping, &QAction::toggled, this, [this](bool On) { pMapping->setVisible(On); });
    connect(tbRun, &QAction::triggered, this, [this] { ExecuteScript(); });
}

void TImpEdFrm::BuildSqlPage()
{
    tsSql = new QWidget(pc);
    auto *layout = new QVBoxLayout(tsSql);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Vertical, tsSql);
    for (auto [editor, caption] :
         {std::pair{&seSqlBefore, "SQL Before"}, std::pair{&seSqlAfter, "SQL After"}}) {
        auto *box = new QWidget(splitter);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->setSpacing(0);
        auto *label = new QLabel(QStringLiteral("<b>%1</b>").arg(QString::fromLatin1(caption)), box);
        label->setContentsMargins(4, 2, 4, 2);
        boxLayout->addWidget(label);
        *editor = new TSqlEditorFrm(box);
        boxLayout->addWidget(*editor, 1);
        splitter->addWidget(box);
    }
    layout->addWidget(splitter);
    pc->addTab(tsSql, QStringLiteral("SQL"));
}

void TImpEdFrm::BuildScriptPage()
{
    tsScript = new QWidget(pc);
    auto *layout = new QVBoxLayout(tsScript);
    layout->setContentsMargins(0, 0, 0, 0);
    seScript = new TTextEditorFrame(tsScript);
    for (QAction *hidden : {seScript->tbOpen, seScript->tbSave, seScript->tbClear})
        hidden->setVisible(false);
    auto *lexer = new TZelKeywordLexer(seScript);
    lexer->SetKeywords(QString::fromLatin1(PackageKeywords).split(QLatin1Char(' ')));
    lexer->SetWordCharacters(TZelKeywordLexer::PackageWords);
    seScript->SetLexer(lexer);
    layout->addWidget(seScript);
    pc->addTab(tsScript, QStringLiteral("Template"));
}

// --- Configuration ------------------------------------------------------------------------------

QStringList TImpEdFrm::Script()
{
    EncodeScript();
    return Model.Script;
}

void TImpEdFrm::EncodeScript()
{
    TakeEditorTexts();
    Model.EncodeScript();
    ShowTemplate();
}

void TImpEdFrm::SetScript(const QString &Value)
{
    Model.TemplateFileName.clear();
    try {
        Model.SetScript(Value);
    } catch (...) {
        FTargetPropertiesPending = false;
        ShowPackage(true);
        throw;
    }
    ShowPackage(true);
    MarkUnmodified();
    OpenPendingTargetProperties();
}

void TImpEdFrm::SetTemplateFileName(const QString &Value)
{
    try {
        Model.OpenPackageFile(Value);
    } catch (...) {
        FTargetPropertiesPending = false;
        ShowPackage(true);
        throw;
    }
    ShowPackage(true);
    MarkUnmodified();
    OpenPendingTargetProperties();
}

TReaderConnection TImpEdFrm::GetRConnection()
{
    return Model.GetRConnection();
}

void TImpEdFrm::SetRConnection(const TReaderConnection &Value)
{
    Model.SetRConnection(Value);
    ApplySourceControls();
}

void TImpEdFrm::SetWConnection(const TWriterConnection &Value)
{
    Model.SetWConnection(Value);
    ApplyTargetControls();
}

void TImpEdFrm::ApplyTargetControls()
{
    TWriterConnection &w = Model.FWConnection;
    dmTools().SetSQLDialect(WriterToReaderConnection(w));
    for (TSqlEditorFrm *editor : {seSqlBefore, seSqlAfter}) {
        dmTools().AssignKeywords(editor->scp);
        editor->RefreshHighlighter();
    }
    const QString prefix = w.TableType == ttStoredProcedure ? QStringLiteral("Target Procedure: ")
                                                            : QStringLiteral("Target Table: ");
    pc->setTabText(pc->indexOf(tsTarget), prefix + w.TargetTable);
    // A SQL Server table is named with its database, so the statements reach it from any default.
    if (w.ConnectionType == dtSqlServer && w.TargetTable.contains(QLatin1Char('.'))) {
        const qsizetype dot = w.TargetTable.indexOf(QLatin1Char('.'));
        w.TargetTable = QLatin1Char('[') + w.Database + QLatin1Char(']') + w.TargetTable.mid(dot);
    }
    pc->setTabIcon(pc->indexOf(tsTarget), dmTools().Image(ConnectionImageIndex(w.ConnectionType, imgTable)));
    pc->setTabVisible(pc->indexOf(tsSql), w.ConnectionType != dtSalesForce && w.ConnectionType != dtSlemma);
    seSqlBefore->SetConnection(w);
    seSqlAfter->SetConnection(w);
}

bool TImpEdFrm::ShowSaveToDB() const
{
    return tbSaveToDB->isVisible();
}

void TImpEdFrm::SetShowSaveToDB(bool Value)
{
    tbSaveToDB->setVisible(Value);
}

// The editor's texts that live in its windows go into the package before it is used: the SQL
// editors' lines, and a package text edited on the template page. A text the package reader refuses
// raises EZelError and leaves the package as it was.
void TImpEdFrm::TakeEditorTexts()
{
    Model.SqlBefore = seSqlBefore->Lines();
    Model.SqlAfter = seSqlAfter->Lines();
    if (pc->currentWidget() == tsScript && !FShowingPackage)
        TakeTemplateEdits();
}

// A package text edited on the template page is read back into the editor. Only a text the user
// changed is: what the page shows unchanged may be older than the package, which Save, Run and the
// other commands encode anew while the page is out of view.
void TImpEdFrm::TakeTemplateEdits()
{
    const QStringList shown = seScript->Lines();
    if (shown == FShownTemplate)
        return;
    const QStringList previous = Model.Script;
    const QStringList edited = RestoreSecrets(shown, FShownScript);
    try {
        Model.Script = edited;
        Model.ParseScript();
    } catch (const EZelError &) {
        Model.Script = previous;
        try {
            Model.ParseScript();
        } catch (const EZelError &) {
        }
        ShowPackage(false);
        throw;
    }
    FShownTemplate = shown;
    FShownScript = edited;
    ShowPackage(false);
}

// The template page shows the package text the model holds now.
void TImpEdFrm::ShowTemplate()
{
    const QStringList shown = MaskSecrets(Model.Script);
    // An unchanged text is left alone, so the caret stays where the user put it.
    if (seScript->Lines() != shown) {
        const bool showing = FShowingPackage;
        FShowingPackage = true;
        seScript->SetLines(shown);
        FShowingPackage = showing;
    }
    FShownTemplate = shown;
    FShownScript = Model.Script;
}

// Shows the package that the model holds now in every window; the template page keeps its text
// unless WithTemplate.
void TImpEdFrm::ShowPackage(bool WithTemplate)
{
    FShowingPackage = true;
    seSqlBefore->SetLines(Model.SqlBefore);
    seSqlAfter->SetLines(Model.SqlAfter);
    ApplyTargetControls();
    ApplySourceControls();
    FieldsListModel->Reset();
    // Type names longer than the designed width are shown whole.
    const int typeColumn = TImpEdMappingTableModel::colDataType;
    const int designed = gFieldsList->columnWidth(typeColumn);
    gFieldsList->resizeColumnToContents(typeColumn);
    if (gFieldsList->columnWidth(typeColumn) < designed)
        gFieldsList->setColumnWidth(typeColumn, designed);
    gDataModel->Reset();
    ApplyColumnWidths();
    ShowColumnCaptions();
    RefreshSourceFieldNames();
    CurrentMappingRowChanged();
    if (WithTemplate)
        ShowTemplate();
    FShowingPackage = false;
}

// --- Package files ------------------------------------------------------------------------------

void TImpEdFrm::AfterRecentChange(const QString &FileName)
{
    if (Recent.Add(FileName)) {
        UpdateRecentMenu();
        SaveFormStorage();
    }
}

void TImpEdFrm::UpdateRecentMenu()
{
    for (int i = 0; i < TRecentFiles::Count; ++i) {
        RecentActions[i]->setText(Recent.Entry(i));
        RecentActions[i]->setVisible(!Recent.Entry(i).isEmpty());
    }
}

void TImpEdFrm::RestoreFormStorage()
{
    FStorage->Restore();
    for (int i = 0; i < TRecentFiles::Count; ++i)
        Recent.SetEntry(i, RecentActions[i]->text());
    UpdateRecentMenu();
}

void TImpEdFrm::SaveFormStorage()
{
    for (int i = 0; i < TRecentFiles::Count; ++i)
        RecentActions[i]->setText(Recent.Entry(i));
    FStorage->Save();
}

void TImpEdFrm::RecentMenuAboutToShow()
{
    RestoreFormStorage();
}

void TImpEdFrm::tbOpenClick()
{
    // Opening another package would drop the changes of this one.
    if (!QuerySaveChanges())
        return;
    const QString name = Prompts().OpenFileName(OpenFilter, QString());
    if (name.isEmpty())
        return;
    AfterRecentChange(name);
    ShowingErrors([&] { SetTemplateFileName(name); });
}

void TImpEdFrm::SaveTo(const QString &FileName)
{
    try {
        TakeEditorTexts();
        Model.SavePackageFile(FileName);
        ShowTemplate();
        FSavedScript = Model.Script;
    } catch (const EZelError &e) {
        Prompts().ShowError(e.message());
        throw;
    }
}

void TImpEdFrm::tbSaveClick()
{
    if (Model.TemplateFileName.isEmpty()) {
        tbSaveAsClick();
        return;
    }
    try {
        SaveTo(Model.TemplateFileName);
    } catch (const EZelError &) {
    }
}

void TImpEdFrm::tbSaveAsClick()
{
    QString name = Prompts().SaveFileName(SaveFilter, QStringLiteral("qpk"));
    if (name.isEmpty())
        return;
    try {
        SaveTo(name);
    } catch (const EZelError &) {
        return;
    }
    const bool known = Recent.Contains(name);
    AfterRecentChange(name);
    // A name already listed is opened again, as choosing it from the list would.
    if (known) {
        ShowingErrors([&] { SetTemplateFileName(name); });
    }
}

void TImpEdFrm::RecentFileClick(int Index)
{
    const QString name = TRecentFiles::WithoutAccelerators(Recent.Entry(Index));
    if (name.isEmpty() || !QuerySaveChanges())
        return;
    // A recent package that cannot be read any more is said so rather than passed over.
    ShowingErrors([&] { SetTemplateFileName(name); });
}

void TImpEdFrm::SaveToDb()
{
    SaveFormStorage();
    if (onSaveToDb)
        onSaveToDb(Script());
}

void TImpEdFrm::tbEditFileClick()
{
    const QString target = fe->isVisibleTo(this) ? fe->Text() : de->Text();
    ShellOpen(CleanFileName(target));
}

// The package is measured by its encoded text, so what the encoding does not keep (the sample, the
// grid's scroll position) is no change.
void TImpEdFrm::MarkUnmodified()
{
    try {
        ::ferrolin::EncodeScript(Model, FSavedScript);
    } catch (const EZelError &) {
        FSavedScript.clear();
    }
}

bool TImpEdFrm::Modified()
{
    // A text typed on the template page and not taken back yet is a change, also one the package
    // reader refused.
    if (seScript->Lines() != FShownTemplate)
        return true;
    Model.SqlBefore = seSqlBefore->Lines();
    Model.SqlAfter = seSqlAfter->Lines();
    QStringList now;
    try {
        ::ferrolin::EncodeScript(Model, now);
    } catch (const EZelError &) {
        return true;
    }
    return now != FSavedScript;
}

bool TImpEdFrm::QuerySaveChanges()
{
    if (!Modified())
        return true;
    // A package handed over as text (a new one, one from the command line) has no file name yet.
    const QString name = Model.TemplateFileName.isEmpty()
                             ? QStringLiteral("The package")
                             : QStringLiteral("The package ") + Model.TemplateFileName;
    switch (Prompts().AskSaveChanges(
        name + QStringLiteral(" has been changed.\nDo you want to save the changes?"))) {
    case saSave:
        tbSaveClick();
        // A save that was cancelled or failed keeps the window open.
        return !Modified();
    case saDiscard:
        return true;
    default:
        return false;
    }
}

// --- Template page ------------------------------------------------------------------------------

void TImpEdFrm::PageChanged(int)
{
    QWidget *page = pc->currentWidget();
    if (FPreviousPage == tsScript && page != tsScript)
        tsScriptHide();
    FPreviousPage = page;
    if (page == tsScript)
        tsScriptShow();
    else if (page == tsLog)
        tsLogFileShow();
    else if (page == tsRejected)
        tsRejectedShow();
}

void TImpEdFrm::tsScriptShow()
{
    seScript->tbFileSeparator->setVisible(false);
    // Text the package reader refused stays as the user left it, to be mended.
    if (FScriptRejected) {
        FScriptRejected = false;
        return;
    }
    ShowingErrors([&] { EncodeScript(); });
}

void TImpEdFrm::tsScriptHide()
{
    try {
        TakeTemplateEdits();
    } catch (const EZelError &e) {
        Prompts().ShowError(e.message());
        // The page comes back with the text that was refused, to be mended.
        FScriptRejected = true;
        QTimer::singleShot(0, this, [this] { pc->setCurrentWidget(tsScript); });
    }
}

// --- Run and check ------------------------------------------------------------------------------

TRunOutcome TImpEdFrm::ExecuteScript()
{
    TRunOutcome outcome;
    FStopReadingLogFile = true;
    QCoreApplication::processEvents();
    // A log view that is still loading (the Run came while it yielded) is let finish first.
    if (FLogFileOpen) {
        outcome.Message = QStringLiteral("the run log is still being loaded");
        return outcome;
    }
    if (!Model.FieldsListOpen) {
        outcome.Code = recRunFailed;
        outcome.Message =
            QStringLiteral("the package has no target field list: its target could not be read");
        return outcome;
    }
    try {
        EncodeScript();
    } catch (const EZelError &e) {
        Prompts().ShowError(e.message());
        outcome.Message = e.message();
        return outcome;
    }
    const TMappingCheck check = CheckMappings(Model, true);
    if (!check.Passed) {
        if (!check.Message.isEmpty())
            Prompts().ShowError(check.Message);
        outcome.Code = recRunFailed;
        outcome.Message = check.Message;
        return outcome;
    }

    auto progress = std::make_unique<TProgresFrm>(this);
    progress->RegAuto->Storage = FStorage->Storage;
    progress->RegAuto->Restore();
    progress->CloseWhenDone = CommandLineRun;
    if (progress->cbClear->isChecked())
        tbClearLogClick();
    tZELImporter &engine = progress->ZELImp();
    try {
        ConfigureRunEngine(engine);
        // A run from the command line stops as an abort does when the program is asked to end.
        if (CommandLineRun)
            engine.StopRequest = &StopRequested();
    } catch (const EZelError &e) {
        Prompts().ShowError(e.message());
        outcome.Message = e.message();
        return outcome;
    }
    progress->exec();
    outcome.Started = true;
    outcome.Code = progress->Result();
    outcome.Message = progress->ErrorText();
    outcome.Counters = RunCountersText(engine);
    progress.reset();

    if (pc->currentWidget() == tsRejected)
        tsRejectedShow();
    if (pc->currentWidget() == tsLog)
        tsLogFileShow();
    return outcome;
}

void TImpEdFrm::ConfigureRunEngine(tZELImporter &Engine)
{
    Engine.DecodeScript(Model.Script);
    Engine.SetLogFile(LogFile());
    Engine.WriteRejected = Model.FWriteRejected;
    Engine.AbortOnError = Model.FAbortOnError;
    Engine.WriteLog = true;
    Engine.RejectedFile = RejectedFile();
    // The rejected-row delimiter and quote are the target's settings, kept apart from the source's.
    TReaderConnection reader = Model.GetRConnection();
    reader.RDelimiter = Model.FRejectedDelimeter;
    reader.RQuote = Model.FRejectedQualifier;
    Engine.SetRConnection(reader);
    Engine.SetWConnection(Model.GetWConnection());
    Engine.SetApplicationSourceData(ApplicationSourceData);
    Engine.SetApplicationTargetFields(ApplicationTargetFields);
    Engine.onWriteData = onWriteData;
}

void TImpEdFrm::tbCheckScriptClick()
{
    const TMappingCheck check = CheckMappings(Model, true);
    if (check.Passed)
        Prompts().ShowInformation(QStringLiteral("No errors have been found"));
    else if (!check.Message.isEmpty())
        Prompts().ShowError(check.Message);
}

} // namespace ferrolin
