// The editor frame's construction, its configuration, the package file commands, the Run and Check
// Script commands and the template page.

#include "editor/ImpEdUnit.h"

#include "editor/ImpEdLogPage.h"
#include "editor/ImpEdMappingCheck.h"
#include "editor/ImpEdMappingPage.h"
#include "editor/ImpEdRejectedPage.h"
#include "editor/ImpEdScriptWriter.h"
#include "editor/ImpEdSecrets.h"
#include "editor/ImpEdSourcePage.h"
#include "editor/SqlEditorUn.h"
#include "editor/zelProgrUn.h"
#include "engine/ZELImporter.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsConnectionText.h"
#include "foundation/ZelToolsFiles.h"
#include "reader/SourceKind.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelCommitEdits.h"
#include "ui/ZelFormStorage.h"
#include "ui/ZelHostWindow.h"
#include "ui/ZelImages.h"
#include "ui/ZelKeywordLexer.h"
#include "ui/ZelKeywords.h"
#include "ui/ZelPrompts.h"
#include "ui/ZelTBU.h"
#include "ui/ZelTabPages.h"
#include "writers/ImporterDMUn.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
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

// In both filters descriptions and masks alternate, separated by bars. Opening lists all files
// first and saving lists the qpk mask first; tbSaveAsClick passes the same extension as the
// default suffix, so the two have to change together.
const QString OpenFilter = QStringLiteral("All Files [*.*]|*.*|Ferl Scripts  [*.qpk]|*.qpk");
const QString SaveFilter = QStringLiteral("Ferl Scripts  [*.qpk]|*.qpk|All Files [*.*]|*.*");

} // namespace

// The frame's actions and widgets. The pointers own nothing: the objects are made with Qt parents,
// which delete them. They are null until the Build methods called by the constructor fill them, so
// a method that uses one must not run before its page is built.
struct TImpEdFrm::TUi
{
    QToolBar *tbTarget = nullptr;
    QAction *tbTargetProperties = nullptr;
    QAction *tbSaveAs = nullptr;
    QAction *tbSaveToDB = nullptr;
    QAction *tbRefreshFields = nullptr;
    QAction *tbCheckScript = nullptr;
    QAction *tbSave = nullptr;
    QAction *tbOpen = nullptr;
    QAction *tbPreview = nullptr;
    QAction *tbClearMapping = nullptr;
    QAction *tbShowMapping = nullptr;
    QAction *tbRun = nullptr;
    // The separator is kept as an action so that HideVersionControl can hide it together with the
    // buttons it sets apart.
    QAction *tbVersionSeparator = nullptr;
    QAction *tbVersionControl = nullptr;
    QAction *tbCheckIn = nullptr;
    QAction *tbRevert = nullptr;
    QAction *tbReadOnly = nullptr;
    QAction *tbSchedule = nullptr;
    QAction *tbViewExecutionLog = nullptr;
    QMenu *pmOpen = nullptr;
    // One menu entry for each slot of the recent list. The texts of these actions are also what
    // the form storage saves and restores, so they carry the file names between Recent and the
    // storage.
    QAction *RecentActions[TRecentFiles::Count] = {};

    QTabWidget *pc = nullptr;
    QWidget *tsTarget = nullptr;
    QWidget *tsSql = nullptr;
    QWidget *tsScript = nullptr;
    // The log and rejected pages are the same objects as FLog and FRejected, held here as plain
    // widgets to be compared with the current tab.
    QWidget *tsLog = nullptr;
    QWidget *tsRejected = nullptr;
    QSplitter *TargetSplitter = nullptr;
    TSqlEditorFrm *seSqlBefore = nullptr;
    TSqlEditorFrm *seSqlAfter = nullptr;
    TTextEditorFrame *seScript = nullptr;
};

// The order matters. The pages are built before ConnectPages and PrepareForm use them, and
// currentChanged is connected only after the tabs exist, because QTabWidget already emits it when
// the first tab is added, when the later pages are still null. PrepareForm comes last as it fills
// every page.
TImpEdFrm::TImpEdFrm(QWidget *Parent)
    : QWidget(Parent)
    , Ui(std::make_unique<TUi>())
{
    setObjectName(QStringLiteral("ImpEdFrm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildTargetToolBar();
    layout->addWidget(Ui->tbTarget);
    Ui->pc = new QTabWidget(this);
    Ui->pc->setObjectName(QStringLiteral("pc"));
    layout->addWidget(Ui->pc, 1);
    BuildTargetPage();
    BuildSqlPage();
    BuildScriptPage();
    BuildLogPages();
    ConnectPages();
    connect(Ui->pc, &QTabWidget::currentChanged, this, &TImpEdFrm::PageChanged);

    FStorage = std::make_unique<TZelFormStorage>(this, QStringLiteral("%FORM_NAME%\\"));
    FStorage->Storage = &LocalMachineStorage();
    // The names must match the object names that BuildTargetToolBar gives the recent-file actions:
    // i = 0 gives "f1.Caption" for the action named "f1".
    for (int i = 0; i < TRecentFiles::Count; ++i)
        FStorage->StoredValues.append(QStringLiteral("f%1.Caption").arg(i + 1));
    PrepareForm();
}

// Delegates first, so the frame is fully built and shows its package before it is tied to the
// host's native window.
TImpEdFrm::TImpEdFrm(QWidget *Parent, WId AParentWnd)
    : TImpEdFrm(Parent)
{
    FParentWnd = AParentWnd;
    FHostWindow = OwnByHostWindow(*this, AParentWnd);
}

TImpEdFrm::~TImpEdFrm()
{
    // A host's step run that was never finished is finished now, so its open load is not lost.
    FinishUnfinishedStepRun();
}

// Connects the model's and the sample's callbacks before the first ShowPackage, so that whatever
// is reported while the windows are being filled already has a receiver.
void TImpEdFrm::PrepareForm()
{
    Sample.SetOnWriteToLog([this](const TLogMessage &LogMessage) { WriteToLog(LogMessage); });
    Model.OnLoadBuf = [this] { LoadBuf(); };
    Model.OnShowError = [](const QString &Message) { Prompts().ShowError(Message); };
    // A request for the target options is only noted here, because it can come while a package is
    // still being read. SetScript and SetTemplateFileName act on it after ShowPackage, and drop it
    // when the load fails.
    Model.OnTargetProperties = [this] { FTargetPropertiesPending = true; };
    FAdoConnection = nullptr;
    ShowPackage(true);
    // Making the template page current runs PageChanged and, through tsScriptShow, encodes the
    // package. The unmodified state is marked after that, so that a new editor does not count its
    // own preparation as a change.
    Ui->pc->setCurrentWidget(Ui->tsScript);
    MarkUnmodified();
}

void TImpEdFrm::BuildTargetToolBar()
{
    Ui->tbTarget = new QToolBar(this);
    Ui->tbTarget->setObjectName(QStringLiteral("tbTarget"));
    Ui->tbTarget->setIconSize(QSize(16, 16));
    // Appends one action to the tool bar, so the order of the calls below is the order of the
    // buttons. The hint serves as both the action's text and its tool tip; the object name is set
    // apart from them.
    const auto button = [this](const char *Name, const char *Hint, int Image) {
        QAction *action = Ui->tbTarget->addAction(ZelImages().Image(Image), QString::fromLatin1(Hint));
        action->setObjectName(QString::fromLatin1(Name));
        action->setToolTip(QString::fromLatin1(Hint));
        return action;
    };
    Ui->tbTargetProperties = button("tbTargetProperties", "Data Target Options", imgProperties);
    Ui->tbSaveAs = button("tbSaveAs", "Save As", imgSaveAs);
    Ui->tbSaveToDB = button("tbSaveToDB", "Save to the Repository", imgRepository);
    // Hidden until SetShowSaveToDB turns it on.
    Ui->tbSaveToDB->setVisible(false);
    Ui->tbRefreshFields = button("tbRefreshFields", "Refresh Fields List", imgRefresh);
    Ui->tbCheckScript = button("tbCheckScript", "Check Script", imgCheck);
    Ui->tbSave = button("tbSave", "Save", imgSave);
    Ui->tbOpen = button("tbOpen", "Open", imgOpen);
    Ui->pmOpen = new QMenu(this);
    for (int i = 0; i < TRecentFiles::Count; ++i) {
        Ui->RecentActions[i] = Ui->pmOpen->addAction(QString());
        Ui->RecentActions[i]->setObjectName(QStringLiteral("f%1").arg(i + 1));
        connect(Ui->RecentActions[i], &QAction::triggered, this, [this, i] { RecentFileClick(i); });
    }
    Ui->tbOpen->setMenu(Ui->pmOpen);
    // With MenuButtonPopup a click on the button itself still runs tbOpenClick, while the arrow
    // beside it opens the recent files.
    if (auto *openButton = qobject_cast<QToolButton *>(Ui->tbTarget->widgetForAction(Ui->tbOpen)))
        openButton->setPopupMode(QToolButton::MenuButtonPopup);
    connect(Ui->pmOpen, &QMenu::aboutToShow, this, &TImpEdFrm::RecentMenuAboutToShow);
    Ui->tbPreview = button("tbPreview", "Data Preview", imgPrintPreview);
    Ui->tbClearMapping = button("tbClearMapping", "Clear Mapping", imgClearMapping);
    Ui->tbClearMapping->setCheckable(true);
    Ui->tbShowMapping = button("tbShowMapping", "Show Mapping", imgShowMapping);
    Ui->tbShowMapping->setCheckable(true);
    // Checked before the toggled signal is connected below; FMapping does not exist yet when the
    // tool bar is built, and the handler would call it.
    Ui->tbShowMapping->setChecked(true);
    Ui->tbRun = button("tbRun", "Import", imgImport);
    Ui->tbVersionSeparator = Ui->tbTarget->addSeparator();
    Ui->tbVersionControl = button("tbVersionControl", "Version Control", imgVersionControl);
    Ui->tbCheckIn = button("tbCheckIn", "Check In", imgCheckIn);
    Ui->tbRevert = button("tbRevert", "Revert to the Old Version", imgRevert);
    Ui->tbReadOnly = button("tbReadOnly", "Read Only", imgReadOnly);
    Ui->tbSchedule = button("tbSchedule", "Schedule for execution", imgSchedule);
    Ui->tbViewExecutionLog = button("tbViewExecutionLog", "View Execution Log", imgLog);
    // The version-control buttons have no action; the scheduling ones are hidden from the start.
    for (QAction *hidden : {Ui->tbReadOnly, Ui->tbSchedule, Ui->tbViewExecutionLog})
        hidden->setVisible(false);

    connect(Ui->tbTargetProperties, &QAction::triggered, this, &TImpEdFrm::tbTargetPropertiesClick);
    connect(Ui->tbSaveAs, &QAction::triggered, this, &TImpEdFrm::tbSaveAsClick);
    connect(Ui->tbSaveToDB, &QAction::triggered, this, &TImpEdFrm::SaveToDb);
    connect(Ui->tbRefreshFields, &QAction::triggered, this, &TImpEdFrm::tbRefreshFieldsClick);
    connect(Ui->tbCheckScript, &QAction::triggered, this, &TImpEdFrm::tbCheckScriptClick);
    connect(Ui->tbSave, &QAction::triggered, this, &TImpEdFrm::tbSaveClick);
    connect(Ui->tbOpen, &QAction::triggered, this, &TImpEdFrm::tbOpenClick);
    connect(Ui->tbPreview, &QAction::triggered, this, &TImpEdFrm::tbDataPreviewClick);
    // FMapping and FSource are still unset at this point. The lambdas capture the frame and read
    // the members when the button is toggled, by which time BuildTargetPage has created both
    // pages.
    connect(Ui->tbShowMapping, &QAction::toggled, this, [this](bool On) { FMapping->SetPanelVisible(On); });
    connect(Ui->tbClearMapping, &QAction::toggled, this, [this](bool On) { FSource->SetClearMapping(On); });
    connect(Ui->tbRun, &QAction::triggered, this, [this] { ExecuteScript(); });
}

void TImpEdFrm::BuildSqlPage()
{
    Ui->tsSql = new QWidget(Ui->pc);
    Ui->tsSql->setObjectName(QStringLiteral("tsSql"));
    auto *layout = new QVBoxLayout(Ui->tsSql);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Vertical, Ui->tsSql);
    // The loop runs over the addresses of the two editor pointers, so that each new editor is
    // stored straight into Ui. The object name is then chosen by comparing the stored pointer,
    // which is already set by that time.
    for (auto [editor, caption] :
         {std::pair{&Ui->seSqlBefore, "SQL Before"}, std::pair{&Ui->seSqlAfter, "SQL After"}}) {
        auto *box = new QWidget(splitter);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->setSpacing(0);
        auto *label = new QLabel(QStringLiteral("<b>%1</b>").arg(QString::fromLatin1(caption)), box);
        label->setContentsMargins(4, 2, 4, 2);
        boxLayout->addWidget(label);
        *editor = new TSqlEditorFrm(box);
        (*editor)->setObjectName(*editor == Ui->seSqlBefore ? QStringLiteral("seSqlBefore")
                                                            : QStringLiteral("seSqlAfter"));
        boxLayout->addWidget(*editor, 1);
        splitter->addWidget(box);
    }
    layout->addWidget(splitter);
    Ui->pc->addTab(Ui->tsSql, QStringLiteral("SQL"));
}

void TImpEdFrm::BuildScriptPage()
{
    Ui->tsScript = new QWidget(Ui->pc);
    Ui->tsScript->setObjectName(QStringLiteral("tsScript"));
    auto *layout = new QVBoxLayout(Ui->tsScript);
    layout->setContentsMargins(0, 0, 0, 0);
    Ui->seScript = new TTextEditorFrame(Ui->tsScript);
    Ui->seScript->setObjectName(QStringLiteral("seScript"));
    // The text frame's own open, save and clear commands are hidden here; package files go through
    // the tool bar, whose commands also keep the model, the file name and the recent list in step.
    for (QAction *hidden :
         {Ui->seScript->Command(TTextEditorFrame::ecOpen), Ui->seScript->Command(TTextEditorFrame::ecSave),
          Ui->seScript->Command(TTextEditorFrame::ecClear)})
        hidden->setVisible(false);
    auto *lexer = new TZelKeywordLexer(Ui->seScript);
    // The words are split at single spaces, so each piece of the literal but the last must end
    // with one. Without the space after CR, for example, the joined text would hold the single
    // word CRCROSSTABLE and neither CR nor CROSSTABLE would be coloured.
    lexer->SetKeywords(QString::fromLatin1(PackageKeywords).split(QLatin1Char(' ')));
    lexer->SetWordCharacters(TZelKeywordLexer::PackageWords);
    Ui->seScript->SetLexer(lexer);
    layout->addWidget(Ui->seScript);
    Ui->pc->addTab(Ui->tsScript, QStringLiteral("Template"));
}

void TImpEdFrm::BuildTargetPage()
{
    Ui->tsTarget = new QWidget(Ui->pc);
    Ui->tsTarget->setObjectName(QStringLiteral("tsTarget"));
    auto *layout = new QVBoxLayout(Ui->tsTarget);
    layout->setContentsMargins(0, 0, 0, 0);
    Ui->TargetSplitter = new QSplitter(Qt::Vertical, Ui->tsTarget);
    FMapping = new TImpEdMappingPage(Model, Ui->TargetSplitter);
    FSource = new TImpEdSourcePage(Model, Sample, ApplicationSourceData, Ui->TargetSplitter);
    // Closing the panel from the page only unchecks the button; the button's toggled handler then
    // hides the panel. Going through the button keeps its state and the panel's the same.
    connect(FMapping, &TImpEdMappingPage::PanelCloseRequested, this,
            [this] { Ui->tbShowMapping->setChecked(false); });
    Ui->TargetSplitter->addWidget(FMapping);
    Ui->TargetSplitter->addWidget(FSource);
    Ui->TargetSplitter->setStretchFactor(0, 1);
    Ui->TargetSplitter->setStretchFactor(1, 1);
    // Equal halves at first: the mapping details' minimum height would otherwise leave the sample
    // only a few rows.
    Ui->TargetSplitter->setSizes({1000, 1000});
    layout->addWidget(Ui->TargetSplitter);
    Ui->pc->addTab(Ui->tsTarget, QStringLiteral("Target Table"));
}

void TImpEdFrm::BuildLogPages()
{
    FLog = new TImpEdLogPage(Ui->pc);
    Ui->tsLog = FLog;
    Ui->pc->addTab(FLog, QStringLiteral("Transformation Log"));
    FRejected = new TImpEdRejectedPage(Ui->pc);
    Ui->tsRejected = FRejected;
    Ui->pc->addTab(FRejected, QStringLiteral("Rejected Records"));
}

// Reloads the log after a run only when its page is in view. Otherwise PageChanged loads it when
// the user turns to the page.
void TImpEdFrm::ShowLogPageIfCurrent()
{
    if (Ui->pc->currentWidget() == Ui->tsLog)
        tsLogFileShow();
}

void TImpEdFrm::ShowRejectedPageIfCurrent()
{
    if (Ui->pc->currentWidget() == Ui->tsRejected)
        tsRejectedShow();
}

void TImpEdFrm::HideVersionControl()
{
    for (QAction *hidden :
         {Ui->tbReadOnly, Ui->tbVersionControl, Ui->tbCheckIn, Ui->tbRevert, Ui->tbVersionSeparator})
        hidden->setVisible(false);
}

// --- Configuration ------------------------------------------------------------------------------

QStringList TImpEdFrm::Script()
{
    // Encoding first takes in what the user typed in the windows, so the text returned is current.
    // For the same reason the call can raise EZelError, when an edited template is refused.
    EncodeScript();
    return Model.Script;
}

// Brings the windows, the model and the template page into step, in that order: the texts typed in
// the windows go into the model, the model encodes its script, and the page shows the result. If
// the typed text is refused, the exception leaves before anything is encoded or shown.
void TImpEdFrm::EncodeScript()
{
    TakeEditorTexts();
    Model.EncodeScript();
    ShowTemplate();
}

// Loads a package handed over as text. It has no file, so the file name and the proposed name are
// cleared first; a later Save then asks for a name instead of writing over the file opened before.
void TImpEdFrm::SetScript(const QString &Value)
{
    Model.TemplateFileName.clear();
    SaveAsProposal.clear();
    try {
        Model.SetScript(Value);
    } catch (...) {
        // The model may have asked for the target options before it failed, and that request must
        // not outlive the load. The windows are then shown anew from whatever the model holds now,
        // and the caller gets the exception.
        FTargetPropertiesPending = false;
        ShowPackage(true);
        throw;
    }
    ShowPackage(true);
    // Marked only after ShowPackage, because ApplyTargetControls can rewrite the target table's
    // name in the model. Marked earlier, that rewriting would count as a change by the user.
    MarkUnmodified();
    OpenPendingTargetProperties();
}

// Loads a package from its file, with the same handling of errors and of the options request as
// SetScript. It raises on failure, which is why the menu and dialog commands call it inside
// ShowingErrors.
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
    FSource->ApplySourceControls();
}

void TImpEdFrm::SetWConnection(const TWriterConnection &Value)
{
    Model.SetWConnection(Value);
    ApplyTargetControls();
}

// Adapts the frame to the target connection: SQL key words, caption and icon of the target tab,
// the SQL page and its editors. It works on the model's own connection by reference, so the change
// to the table name below stays in the package.
void TImpEdFrm::ApplyTargetControls()
{
    TWriterConnection &w = Model.FWConnection;
    // The dialect is set on the shared key-word object before the loop, because the editors take
    // their words from that object.
    ZelKeywords().SetSQLDialect(WriterToReaderConnection(w));
    for (TSqlEditorFrm *editor : {Ui->seSqlBefore, Ui->seSqlAfter}) {
        ZelKeywords().AssignKeywords(editor->scp);
        editor->RefreshHighlighter();
    }
    const QString prefix = w.TableType == ttStoredProcedure ? QStringLiteral("Target Procedure: ")
                                                            : QStringLiteral("Target Table: ");
    // The caption is set before the name is changed below, so the tab shows the name as it stood
    // when this call began.
    Ui->pc->setTabText(Ui->pc->indexOf(Ui->tsTarget), prefix + w.TargetTable);
    // A SQL Server table is named with its database, so the statements reach it from any default.
    if (w.ConnectionType == dtSqlServer && w.TargetTable.contains(QLatin1Char('.'))) {
        // Everything before the first dot is replaced and the dot itself is kept. With the
        // database Sales, Old.dbo.Orders becomes [Sales].dbo.Orders, and another call with the
        // same logon leaves that name as it is. A name without a dot is not touched.
        const qsizetype dot = w.TargetTable.indexOf(QLatin1Char('.'));
        w.TargetTable = QLatin1Char('[') + w.Logon.Database + QLatin1Char(']') + w.TargetTable.mid(dot);
    }
    Ui->pc->setTabIcon(Ui->pc->indexOf(Ui->tsTarget),
                       ZelImages().Image(ConnectionImageIndex(w.ConnectionType, imgTable)));
    // These two target kinds get no SQL page. Its editors exist all the same, so the code that
    // reads their lines needs no check for the kind.
    SetTabPageShown(Ui->pc, Ui->tsSql, w.ConnectionType != dtSalesForce && w.ConnectionType != dtSlemma);
    Ui->seSqlBefore->SetConnection(w);
    Ui->seSqlAfter->SetConnection(w);
}

bool TImpEdFrm::ShowSaveToDB() const
{
    return Ui->tbSaveToDB->isVisible();
}

void TImpEdFrm::SetShowSaveToDB(bool Value)
{
    Ui->tbSaveToDB->setVisible(Value);
}

// The editor's texts that live in its windows go into the package before it is used: the SQL
// editors' lines, and a package text edited on the template page. A text the package reader refuses
// raises EZelError and leaves the package as it was.
void TImpEdFrm::TakeEditorTexts()
{
    // An editor still open in a cell holds a value the model has not seen, so it is committed
    // before anything else is read.
    CommitOpenEditors(*this);
    Model.SqlBefore = Ui->seSqlBefore->Lines();
    Model.SqlAfter = Ui->seSqlAfter->Lines();
    // When another page is in view, tsScriptHide has already dealt with the template's text. While
    // ShowPackage or ShowTemplate fills the windows, the text is not the user's, and the flag
    // keeps it from being read back.
    if (Ui->pc->currentWidget() == Ui->tsScript && !FShowingPackage)
        TakeTemplateEdits();
}

// A package text edited on the template page is read back into the editor. Only a text the user
// changed is: what the page shows unchanged may be older than the package, which Save, Run and the
// other commands encode anew while the page is out of view.
void TImpEdFrm::TakeTemplateEdits()
{
    const QStringList shown = Ui->seScript->Lines();
    if (shown == FShownTemplate)
        return;
    // Kept so that a refused text can be undone below.
    const QStringList previous = Model.Script;
    // The page holds the script after MaskSecrets. FShownScript is the unmasked script behind the
    // text last shown, from which the secrets are put back before parsing; without this step the
    // masks themselves would be read as values.
    const QStringList edited = RestoreSecrets(shown, FShownScript);
    try {
        Model.Script = edited;
        Model.ParseScript();
    } catch (const EZelError &) {
        // A parse that fails midway may have changed part of the model, so putting the old text
        // back is not enough and it is parsed again. An error from that second parse is swallowed,
        // so that the caller gets the one about the user's text.
        Model.Script = previous;
        try {
            Model.ParseScript();
        } catch (const EZelError &) {
        }
        // The windows return to the old package, but the page keeps the refused text.
        // FShownTemplate is not moved on, so Modified still reports a change and the next attempt
        // reads the text again.
        ShowPackage(false);
        throw;
    }
    // The two are a pair, the masked and the unmasked form of one text, and must change together,
    // or the next RestoreSecrets would work from the wrong script.
    FShownTemplate = shown;
    FShownScript = edited;
    ShowPackage(false);
}

// The template page shows the package text the model holds now.
void TImpEdFrm::ShowTemplate()
{
    // Compared and shown in masked form; the unmasked script stays in the model and in
    // FShownScript.
    const QStringList shown = MaskSecrets(Model.Script);
    // An unchanged text is left alone, so the caret stays where the user put it.
    if (Ui->seScript->Lines() != shown) {
        // The flag is put back to its former value, not simply cleared, since ShowPackage calls
        // this method while its own flag is set and still has work to do under it.
        const bool showing = FShowingPackage;
        FShowingPackage = true;
        Ui->seScript->SetLines(shown);
        FShowingPackage = showing;
    }
    // Stored even when the page's text did not change: two scripts that differ only in a masked
    // value look the same on the page, and FShownScript must hold the newer one.
    FShownTemplate = shown;
    FShownScript = Model.Script;
}

// Shows the package that the model holds now in every window; the template page keeps its text
// unless WithTemplate.
void TImpEdFrm::ShowPackage(bool WithTemplate)
{
    // While the flag is set, TakeEditorTexts does not read the template page back, so a signal
    // raised by a half-filled window cannot put an older text over the package being shown.
    FShowingPackage = true;
    FMapping->SetShowingPackage(true);
    Ui->seSqlBefore->SetLines(Model.SqlBefore);
    Ui->seSqlAfter->SetLines(Model.SqlAfter);
    ApplyTargetControls();
    FSource->ApplySourceControls();
    FMapping->ResetTable();
    FSource->ResetGrid();
    ShowColumnCaptions();
    RefreshSourceFieldNames();
    FMapping->CurrentMappingRowChanged();
    // TakeTemplateEdits passes false so that the text the user is working on is not replaced.
    if (WithTemplate)
        ShowTemplate();
    FMapping->SetShowingPackage(false);
    FShowingPackage = false;
}

// --- Package files ------------------------------------------------------------------------------

void TImpEdFrm::AfterRecentChange(const QString &FileName)
{
    // The menu and the stored list are written only when Add reports a change.
    if (Recent.Add(FileName)) {
        UpdateRecentMenu();
        SaveFormStorage();
    }
}

void TImpEdFrm::UpdateRecentMenu()
{
    for (int i = 0; i < TRecentFiles::Count; ++i) {
        Ui->RecentActions[i]->setText(Recent.Entry(i));
        // Unused slots have an empty text and are hidden, so the menu shows no blank lines.
        Ui->RecentActions[i]->setVisible(!Recent.Entry(i).isEmpty());
    }
}

void TImpEdFrm::RestoreFormStorage()
{
    // The storage fills the actions' texts, the list is read from those texts, and the menu is
    // then updated from the list. SaveFormStorage goes the opposite way, from the list through the
    // texts to the storage.
    FStorage->Restore();
    for (int i = 0; i < TRecentFiles::Count; ++i)
        Recent.SetEntry(i, Ui->RecentActions[i]->text());
    UpdateRecentMenu();
}

void TImpEdFrm::SaveFormStorage()
{
    for (int i = 0; i < TRecentFiles::Count; ++i)
        Ui->RecentActions[i]->setText(Recent.Entry(i));
    FStorage->Save();
}

void TImpEdFrm::RecentMenuAboutToShow()
{
    // Read again at each opening of the menu, so it shows what the storage holds now and not what
    // it held when the frame was made.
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
    // The name enters the list before the file is read, so it is listed even if the load then
    // fails.
    AfterRecentChange(name);
    ShowingErrors([&] { SetTemplateFileName(name); });
}

// Shows the error itself and then raises it again, so that callers can stop. That is why
// tbSaveClick and tbSaveAsClick catch it without a further message.
void TImpEdFrm::SaveTo(const QString &FileName)
{
    try {
        TakeEditorTexts();
        Model.SavePackageFile(FileName);
        ShowTemplate();
        // The saved text becomes the one Modified compares with. A failed save does not get this
        // far, so the package still counts as changed.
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
    TSaveFileChoice choice;
    choice.Filter = SaveFilter;
    choice.DefaultSuffix = QStringLiteral("qpk");
    // Proposes the package's own file, or SaveAsProposal for a package that has none.
    // ChooseSaveFile puts the user's choice into the same field.
    choice.FileName = Model.TemplateFileName.isEmpty() ? SaveAsProposal : Model.TemplateFileName;
    if (!Prompts().ChooseSaveFile(choice) || choice.FileName.isEmpty())
        return;
    const QString name = choice.FileName;
    try {
        SaveTo(name);
    } catch (const EZelError &) {
        return;
    }
    // Asked before AfterRecentChange, which adds the name; asked afterwards, a name saved for the
    // first time would look like one already listed.
    const bool known = Recent.Contains(name);
    AfterRecentChange(name);
    // A name already listed is opened again, as choosing it from the list would.
    if (known) {
        ShowingErrors([&] { SetTemplateFileName(name); });
    }
}

void TImpEdFrm::RecentFileClick(int Index)
{
    // A menu text can carry accelerator marks that are no part of the path, so they are taken out
    // before the file is opened. An empty slot returns before the question about unsaved changes
    // is asked.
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

// The package is measured by its encoded text, so what the encoding does not keep (the sample, the
// grid's scroll position) is no change.
void TImpEdFrm::MarkUnmodified()
{
    // This is the free function, which encodes into the list given to it and does not refresh the
    // template page, unlike the frame's own EncodeScript. If encoding fails, the comparison text
    // is left empty.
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
    if (Ui->seScript->Lines() != FShownTemplate)
        return true;
    // The SQL texts live in their editors until they are taken, so they are copied into the model
    // first. This question therefore does write to the model, though only what the editors already
    // show.
    Model.SqlBefore = Ui->seSqlBefore->Lines();
    Model.SqlAfter = Ui->seSqlAfter->Lines();
    QStringList now;
    try {
        ::ferrolin::EncodeScript(Model, now);
    } catch (const EZelError &) {
        // A package that cannot be encoded cannot be compared, so it is reported as changed and
        // the user is asked before it is dropped.
        return true;
    }
    return now != FSavedScript;
}

// Returns true when the caller may go on and drop the package: nothing changed, the changes were
// saved, or the user gave them up. Any other answer counts as cancel.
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
    // QTabWidget reports only the new page, so FPreviousPage remembers the one being left. The
    // template page is left before the new page is shown, so the log and other pages come up after
    // its edits are in the package.
    QWidget *page = Ui->pc->currentWidget();
    if (FPreviousPage == Ui->tsScript && page != Ui->tsScript)
        tsScriptHide();
    FPreviousPage = page;
    if (page == Ui->tsScript)
        tsScriptShow();
    else if (page == Ui->tsLog)
        tsLogFileShow();
    else if (page == Ui->tsRejected)
        tsRejectedShow();
}

void TImpEdFrm::tsScriptShow()
{
    Ui->seScript->HideFileSeparator();
    // Text the package reader refused stays as the user left it, to be mended.
    if (FScriptRejected) {
        // The flag lasts for one showing. Encoding here would replace the refused text with the
        // old package; leaving the page again tries the text once more.
        FScriptRejected = false;
        return;
    }
    // Encodes anew because the package may have changed on the other pages. The page still holds
    // the text last shown, so TakeTemplateEdits finds nothing to take and the fresh text replaces
    // it.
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
        // The switch back waits for the event loop, because this method runs inside the tab
        // widget's currentChanged signal, and changing the page here would enter PageChanged again
        // before it has finished.
        QTimer::singleShot(0, this, [this] { Ui->pc->setCurrentWidget(Ui->tsScript); });
    }
}

// --- Run and check ------------------------------------------------------------------------------

TRunOutcome TImpEdFrm::ExecuteScript()
{
    // Started becomes true only after the progress dialog has run. The early returns below leave
    // it alone and give the reason in Message, so a caller can tell a run that never began from
    // one that failed.
    TRunOutcome outcome;
    // Asks a log view that is still loading to stop, then lets pending events run so that it can
    // do so.
    FLog->StopLoading();
    QCoreApplication::processEvents();
    // A log view that is still loading (the Run came while it yielded) is let finish first.
    if (FLog->Loading()) {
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
        // Must come before the check and the engine's set-up: it brings the typed texts into the
        // model, and the engine decodes the script encoded here.
        EncodeScript();
    } catch (const EZelError &e) {
        Prompts().ShowError(e.message());
        outcome.Message = e.message();
        return outcome;
    }
    const TMappingCheck check = CheckMappings(Model, true);
    if (!check.Passed) {
        // A failed check may come without a message; no empty box is shown then, but the run is
        // refused all the same.
        if (!check.Message.isEmpty())
            Prompts().ShowError(check.Message);
        outcome.Code = recRunFailed;
        outcome.Message = check.Message;
        return outcome;
    }

    auto progress = std::make_unique<TProgresFrm>(this);
    progress->RegAuto->Storage = FStorage->Storage;
    // The stored settings are restored before the dialog is asked whether to clear the log, and
    // the log is cleared before the engine runs.
    progress->RegAuto->Restore();
    progress->CloseWhenDone = CommandLineRun;
    if (progress->ClearsLogFirst())
        tbClearLogClick();
    // The engine belongs to the dialog, so this reference is valid only until progress.reset();
    // the result, the error text and the counters are copied out before that.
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

    // Run last, so that a page already in view shows what this run wrote.
    ShowRejectedPageIfCurrent();
    ShowLogPageIfCurrent();
    return outcome;
}

void TImpEdFrm::ConfigureRunEngine(tZELImporter &Engine)
{
    // Decoding comes first, so that the settings made below have the last word over what the
    // script holds.
    Engine.DecodeScript(Model.Script);
    Engine.SetLogFile(LogFile());
    Engine.WriteRejected = Model.FWriteRejected;
    Engine.AbortOnError = Model.FAbortOnError;
    Engine.WriteLog = true;
    Engine.RejectedFile = RejectedFile();
    // The rejected-row delimiter and quote are the target's settings, kept apart from the source's.
    TReaderConnection reader = Model.GetRConnection();
    // Changed in a local copy, so the source connection in the model keeps its own delimiter and
    // quote.
    reader.RDelimiter = Model.FRejectedDelimeter;
    reader.RQuote = Model.FRejectedQualifier;
    Engine.SetRConnection(reader);
    Engine.SetWConnection(Model.GetWConnection());
    Engine.SetApplicationSourceData(ApplicationSourceData);
    Engine.SetApplicationTargetFields(ApplicationTargetFields);
    Engine.onWriteData = onWriteData;
}

void TImpEdFrm::WriteToLog(const TLogMessage &LogMessage)
{
    // Only messages whose status is exactly "Error" are shown; the reader's other messages while
    // sampling are dropped here.
    if (LogMessage.Status == QLatin1String("Error"))
        Prompts().ShowError(LogMessage.MessageText);
}

void TImpEdFrm::tbCheckScriptClick()
{
    // Commits a cell still being edited, so that the check covers the value the user sees.
    CommitOpenEditors(*this);
    const TMappingCheck check = CheckMappings(Model, true);
    if (check.Passed)
        Prompts().ShowInformation(QStringLiteral("No errors have been found"));
    else if (!check.Message.isEmpty())
        Prompts().ShowError(check.Message);
}

} // namespace ferrolin
