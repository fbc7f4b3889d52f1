/*
 * Runs SQL against one connection and shows the rows in an editable grid, with a table list, an
 * editor and a log around it. A command settles pending grid edits, opens the session if needed
 * and hands the text to RunStatement, which executes it through FRunner and gives the prepared
 * first page to Result. The runner, the session and the result model are shared by the commands:
 * the model reads through the session, so both the running job and the model must end before the
 * session does. Busy state, toggles and model changes all lead to UpdateGridCommands, which
 * decides what the grid bar offers. Settings are kept under names built from the parts' object
 * names.
 */
#include "workbench/sql/SqlUn.h"

#include "foundation/SqlScript.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsEnvironment.h"
#include "query/SqlConnection.h"
#include "query/SqlJobRunner.h"
#include "query/SqlNames.h"
#include "query/SqlResultModel.h"
#include "ui/SqlLogFrameUn.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelFormStorage.h"
#include "ui/ZelGridExport.h"
#include "ui/ZelGridExportCommand.h"
#include "ui/ZelGridTools.h"
#include "ui/ZelGroupedGrid.h"
#include "ui/ZelHostWindow.h"
#include "ui/ZelImages.h"
#include "ui/ZelKeywords.h"
#include "ui/ZelPartNames.h"
#include "ui/ZelPrinting.h"
#include "ui/ZelPrompts.h"
#include "ui/ZelShellOpen.h"
#include "ui/ZelSqlLexer.h"
#include "ui/ZelTBU.h"
#include "ui/ZelTheme.h"
#include "workbench/SqlResultGrid.h"
#include "workbench/import/DatasetImportWizardUn.h"
#include "workbench/import/ImportTargetUn.h"
#include "workbench/querybuilder/fuAQBuilder.h"
#include "workbench/sql/SqlSelectDlgUn.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace ferrolin {

namespace {

// Changing the palette alone is not enough: a plain child widget paints its Window colour only
// with autoFillBackground on.
void SetBackground(QWidget &Widget, const QColor &Color)
{
    QPalette palette = Widget.palette();
    palette.setColor(QPalette::Window, Color);
    Widget.setPalette(palette);
    Widget.setAutoFillBackground(true);
}

// A panel with a caption (CaptionBar) and a close button over its content.
QWidget *CaptionPanel(const QString &Caption, QWidget *Parent, QToolButton **Close, QWidget **CaptionBar)
{
    // The panel owns the caption bar and the close button through Qt parents; the pointers handed
    // back are for connecting the button and recolouring the bar. The caller adds its content to
    // the panel's layout, below the caption.
    auto *panel = new QWidget(Parent);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *caption = new QWidget(panel);
    auto *captionLayout = new QHBoxLayout(caption);
    captionLayout->setContentsMargins(4, 2, 2, 2);
    // The caption is placed inside rich text, so characters such as < or & in it would be read as
    // markup. The stretch of 1 pushes the close button to the right edge.
    captionLayout->addWidget(new QLabel(QStringLiteral("<b>") + Caption + QStringLiteral("</b>"), caption),
                             1);
    *Close = new QToolButton(caption);
    (*Close)->setText(QStringLiteral("x"));
    (*Close)->setAutoRaise(true);
    captionLayout->addWidget(*Close);
    SetBackground(*caption, ZelTheme().PanelColor());
    layout->addWidget(caption);
    *CaptionBar = caption;
    return panel;
}

// The connection's texts that say which database it reaches.
bool SameDatabase(const TReaderConnection &A, const TReaderConnection &B)
{
    // SetConnection closes an open session when one of these fields differs. Other fields of the
    // record are not compared, so a change in them alone keeps the session and its result.
    return A.ConnectionType == B.ConnectionType && A.Logon.Server == B.Logon.Server &&
           A.Logon.Port == B.Logon.Port && A.Logon.Database == B.Logon.Database &&
           A.Logon.UserName == B.Logon.UserName && A.Logon.Password == B.Logon.Password &&
           A.SourceFile == B.SourceFile && A.Directory == B.Directory &&
           A.Driver.OraConnectAs == B.Driver.OraConnectAs && A.Tls == B.Tls;
}

} // namespace

// Plain pointers to widgets and actions that Qt parents own; the struct deletes nothing. They are
// null until BuildToolBars and BuildPanels have run, so a slot that uses them must not fire
// earlier.
struct TSqlFrm::TUi
{
    // First tool bar.
    QToolBar *tbMain = nullptr;
    QAction *tbShowSql = nullptr;
    QAction *tbShowConnections = nullptr;
    QAction *tbShowLog = nullptr;
    QAction *tbSystem = nullptr;
    QAction *tbAddTab = nullptr;
    QAction *tbAutoComplete = nullptr;
    // Second tool bar.
    QToolBar *tbSql = nullptr;
    // Read when a run starts, so it needs no handler of its own; the same holds for tbGoOn and
    // tbLoadAll as far as running is concerned.
    QAction *tbClearLog = nullptr;
    QAction *tbRunSql = nullptr;
    QAction *tbRunScript = nullptr;
    QAction *tbGoOn = nullptr;
    QAction *tbSqlBuild = nullptr;
    QAction *tbLoadAll = nullptr;
    // Rows per page; 0 means that everything is read.
    QSpinBox *seRecords = nullptr;
    QComboBox *peSeparator = nullptr;
    // Grid tool bar.
    QToolBar *tbGrid = nullptr;
    QAction *tbRefresh = nullptr;
    QAction *tbAdd = nullptr;
    QAction *tbPost = nullptr;
    QAction *tbDelete = nullptr;
    QAction *tbClone = nullptr;
    QAction *tbPrint = nullptr;
    QAction *tbPreview = nullptr;
    QAction *tbExport = nullptr;
    QAction *tbImport = nullptr;
    QAction *tbExcel = nullptr;
    QAction *tbShowGroupping = nullptr;
    QAction *tbOptimizeWidth = nullptr;
    QAction *tbReadOnly = nullptr;
    QAction *tbIncS = nullptr;
    QAction *tbVertical = nullptr;
    QAction *tbEnableMRU = nullptr;
    QAction *tbStop = nullptr;
    // Names the table being edited, or tells why the result is read-only; it is empty without an
    // open result.
    QLabel *lbResultState = nullptr;

    QSplitter *Panel1 = nullptr;
    QWidget *TablesPanel = nullptr;
    QLineEdit *edSearch = nullptr;
    QListWidget *lbTables = nullptr;
    QWidget *SqlPanel = nullptr;
    TTextEditorFrame *se = nullptr;
    QToolButton *btnHistory = nullptr;
    QToolButton *btnPrevious = nullptr;
    QToolButton *btnNext = nullptr;
    QLineEdit *edGridSearch = nullptr;
    // This view, gridGroups and vgrid belong to ResultGrid and are only kept here for direct
    // access.
    QTableView *grid = nullptr;
    // The result grid with its grouping panel and its grouped view.
    TZelGroupedGrid *gridGroups = nullptr;
    QTableView *vgrid = nullptr;
    // Kept so that TakeThemeColors can recolour the bar after a change of theme.
    QWidget *TablesCaption = nullptr;
    TSqlResultGrid *ResultGrid = nullptr;
    TSqlLogFrame *LogPanel = nullptr;
    QSplitter *RightSplitter = nullptr;
};

// The order matters: Result is built on FRunner, BuildPanels lays out the bars from BuildToolBars
// and builds the grid on Result, and BuildMenus takes its commands from the editor and the bars.
TSqlFrm::TSqlFrm(QWidget *Parent)
    : QWidget(Parent)
    , Ui(std::make_unique<TUi>())
{
    setObjectName(QStringLiteral("sql"));
    FRunner = new TSqlJobRunner(this);
    // A cancelled job may be waiting inside the database, so the request is passed on to the
    // session. Before the first connection there is none, hence the test.
    FRunner->OnCancel = [this] {
        if (FSession)
            FSession->Cancel();
    };
    Result = new TSqlResultModel(*FRunner, this);
    BuildToolBars();
    BuildPanels();
    BuildMenus();

    // While a job runs, the two upper bars and the table list are locked so that no second
    // statement starts. The grid bar stays enabled as a whole because it carries Stop; its other
    // commands are set one by one in UpdateGridCommands.
    connect(FRunner, &TSqlJobRunner::BusyChanged, this, [this](bool Busy) {
        for (QWidget *w : {static_cast<QWidget *>(Ui->tbMain), static_cast<QWidget *>(Ui->tbSql),
                           static_cast<QWidget *>(Ui->lbTables)})
            w->setEnabled(!Busy);
        Ui->tbStop->setEnabled(Busy);
        UpdateGridCommands();
    });
    // Further pages arrive after the statement itself was reported as OK, so their errors are
    // logged here, with the query they belong to. The rows read before stay in the grid: with 2000
    // rows read, the message names row 2000.
    connect(Result, &TSqlResultModel::PageLoaded, this, [this](const QString &Error) {
        if (!Error.isEmpty()) {
            Ui->LogPanel->SetSQL(FLastQuery);
            Ui->LogPanel->SetMessage(
                QStringLiteral("The rows after row %1 were not read: %2").arg(Result->rowCount()).arg(Error),
                2);
        }
        // The new rows can hold longer values than the ones the widths were fitted to.
        if (Ui->tbOptimizeWidth->isChecked())
            OptimizeGrid(*Ui->grid);
    });
    auto *f6 = new QShortcut(QKeySequence(Qt::Key_F6), this);
    // F6 works only while the focus is inside this frame, so several frames in one window do not
    // compete for the key.
    f6->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f6, &QShortcut::activated, this, &TSqlFrm::RunSql);
    Ui->tbStop->setEnabled(false);
    // The initial checked states were set before the toggled signals were connected, so they are
    // applied once here, when all panels exist.
    ApplyToggles();
    UpdateGridCommands();
    FocusEditor();
    NameParts({{Ui->tbSystem, "tbSystem"},
               {Ui->tbAddTab, "tbAddTab"},
               {Ui->tbSql, "tbSql"},
               {Ui->tbRunSql, "tbRunSql"},
               {Ui->tbRunScript, "tbRunScript"},
               {Ui->tbGoOn, "tbGoOn"},
               {Ui->tbSqlBuild, "tbSqlBuild"},
               {Ui->tbLoadAll, "tbLoadAll"},
               {Ui->tbGrid, "tbGrid"},
               {Ui->tbRefresh, "tbRefresh"},
               {Ui->tbAdd, "tbAdd"},
               {Ui->tbPost, "tbPost"},
               {Ui->tbDelete, "tbDelete"},
               {Ui->tbClone, "tbClone"},
               {Ui->tbPrint, "tbPrint"},
               {Ui->tbPreview, "tbPreview"},
               {Ui->tbExport, "tbExport"},
               {Ui->tbImport, "tbImport"},
               {Ui->tbExcel, "tbExcel"},
               {Ui->tbVertical, "tbVertical"},
               {Ui->tbStop, "tbStop"},
               {Ui->lbResultState, "lbResultState"},
               {Ui->edSearch, "edSearch"},
               {Ui->btnHistory, "btnHistory"},
               {Ui->btnPrevious, "btnPrevious"},
               {Ui->btnNext, "btnNext"},
               {Ui->edGridSearch, "edGridSearch"},
               {Ui->gridGroups, "gridGroups"},
               {Ui->ResultGrid, "ResultGrid"},
               {Ui->RightSplitter, "RightSplitter"}});
}

// The delegated constructor finishes the frame first; only a complete widget is handed to
// OwnByHostWindow.
TSqlFrm::TSqlFrm(QWidget *Parent, WId AParentWnd)
    : TSqlFrm(Parent)
{
    FParentWnd = AParentWnd;
    FHostWindow = OwnByHostWindow(*this, AParentWnd);
}

// Adapts the frame to serve as a table browser: the connections toggle is described as the table
// list, and adding tabs is not offered.
void TSqlFrm::ServeTableBrowser()
{
    Ui->tbShowConnections->setToolTip(QStringLiteral("Show Tables List"));
    Ui->tbAddTab->setVisible(false);
}

// FilterTables does not look at this toggle; it shows the names SetTables was given. Whoever
// supplies the names has to ask here whether system tables belong among them.
bool TSqlFrm::ShowsSystemTables() const
{
    return Ui->tbSystem->isChecked();
}

void TSqlFrm::FocusEditor()
{
    Ui->se->Editor().setFocus();
}

TSqlFrm::~TSqlFrm()
{
    // The worker and the result reach the session: both end before it.
    FRunner->Cancel();
    // Cancel only asks the job to stop; the wait makes sure that it no longer uses the session.
    FRunner->Wait();
    // Result is a child of this widget, and Qt would delete it only in the base destructor, after
    // FSession is gone. It is therefore deleted by hand while the session still exists.
    delete Result;
    Result = nullptr;
    FSession.reset();
}

// With Check the button becomes a toggle. Nothing is connected here; BuildToolBars does that at
// its end, after the initial states are set.
QAction *TSqlFrm::AddButton(QToolBar *Bar, const QString &Caption, const QString &Hint, int Image, bool Check)
{
    QAction *action = Bar->addAction(ZelImages().Image(Image), Caption);
    action->setToolTip(Hint);
    action->setCheckable(Check);
    return action;
}

// Builds the three bars and their connections, but does not place them: BuildPanels puts them into
// the layouts. Many of the handlers use the editor or the result grid, which do not exist yet;
// that works because they look them up through Ui only when triggered.
void TSqlFrm::BuildToolBars()
{
    Ui->tbMain = new QToolBar(this);
    Ui->tbMain->setObjectName(QStringLiteral("tbMain"));
    Ui->tbMain->setIconSize(QSize(16, 16));
    Ui->tbMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Double-clicking the bar switches between large and small buttons.
    Ui->tbMain->installEventFilter(this);
    Ui->tbShowSql =
        AddButton(Ui->tbMain, QStringLiteral("SQL"), QStringLiteral("Show Sql Statement"), imgEdit, true);
    // The object name is part of the stored setting's name, "tbShowSql.Down". Renaming a stored
    // toggle loses the state users have saved.
    Ui->tbShowSql->setObjectName(QStringLiteral("tbShowSql"));
    // Set before the toggled signal is connected; otherwise ApplyToggles would run here and reach
    // panels that are not built.
    Ui->tbShowSql->setChecked(true);
    Ui->tbShowConnections = AddButton(Ui->tbMain, QStringLiteral("Connect..."),
                                      QStringLiteral("Show Connections"), imgRepository, true);
    Ui->tbShowConnections->setObjectName(QStringLiteral("tbShowConnections"));
    Ui->tbShowConnections->setChecked(true);
    Ui->tbShowLog = AddButton(Ui->tbMain, QStringLiteral("Log"), QStringLiteral("Show Log"), imgLog, true);
    Ui->tbShowLog->setObjectName(QStringLiteral("tbShowLog"));
    Ui->tbShowLog->setChecked(true);
    Ui->tbSystem =
        AddButton(Ui->tbMain, QStringLiteral("System"), QStringLiteral("Show System Tables"), imgTable, true);
    Ui->tbAddTab = AddButton(Ui->tbMain, QStringLiteral("Add Tab"), QStringLiteral("Add Tab"), imgAddColumn);
    Ui->tbAutoComplete = AddButton(Ui->tbMain, QStringLiteral("Auto Comp.."),
                                   QStringLiteral("Enable SQL Auto Complete"), imgKeyword, true);
    Ui->tbAutoComplete->setObjectName(QStringLiteral("tbAutoComplete"));

    Ui->tbSql = new QToolBar(this);
    Ui->tbSql->setIconSize(QSize(16, 16));
    const auto editorButton = [this](const QString &Caption, const QString &Hint, int Image) {
        return AddButton(Ui->tbSql, Caption, Hint, Image);
    };
    QAction *open = editorButton(QStringLiteral("Open"), QStringLiteral("Open"), imgOpen);
    QAction *save = editorButton(QStringLiteral("Save"), QStringLiteral("Save"), imgSave);
    QAction *print = editorButton(QStringLiteral("Print"), QStringLiteral("Print"), imgPrint);
    QAction *preview =
        editorButton(QStringLiteral("Preview"), QStringLiteral("Print Preview"), imgPrintPreview);
    Ui->tbSql->addSeparator();
    QAction *cut = editorButton(QStringLiteral("Cut"), QStringLiteral("Cut"), imgCut);
    QAction *copy = editorButton(QStringLiteral("Copy"), QStringLiteral("Copy"), imgCopy);
    QAction *paste = editorButton(QStringLiteral("Paste"), QStringLiteral("Paste"), imgPaste);
    QAction *undo = editorButton(QStringLiteral("Undo"), QStringLiteral("Undo"), imgUndo);
    QAction *redo = editorButton(QStringLiteral("Redo"), QStringLiteral("Redo"), imgRedo);
    Ui->tbSql->addSeparator();
    QAction *find = editorButton(QStringLiteral("Find"), QStringLiteral("Search"), imgSearch);
    QAction *repeat = editorButton(QStringLiteral("Repeat"), QStringLiteral("Repeat Search"), imgSearchNext);
    QAction *replace = editorButton(QStringLiteral("Replace"), QStringLiteral("Replace"), imgReplace);
    Ui->tbSql->addSeparator();
    Ui->tbClearLog = AddButton(Ui->tbSql, QStringLiteral("Clear Log"), QStringLiteral("Clear Log Before Run"),
                               imgClear, true);
    // This object name differs from the member's name and must stay: the setting is listed as
    // "cbAutoClearLog.Down" in BrowserStoredValues.
    Ui->tbClearLog->setObjectName(QStringLiteral("cbAutoClearLog"));
    // The two runs show their captions, so that they are told apart.
    const auto runButton = [this](const QString &Caption, const QString &Hint) {
        auto *action = new QAction(ZelImages().Image(imgRun), Caption, this);
        action->setToolTip(Hint);
        auto *button = new QToolButton(Ui->tbSql);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setProperty(KeepCaptionProperty, true);
        button->setAutoRaise(true);
        Ui->tbSql->addWidget(button);
        return action;
    };
    Ui->tbRunSql = runButton(QStringLiteral("Run SQL"), QStringLiteral("Run Sql (F6)"));
    Ui->tbRunScript = runButton(QStringLiteral("Run Script"), QStringLiteral("Run as script"));
    Ui->tbGoOn =
        AddButton(Ui->tbSql, QStringLiteral("Go On"),
                  QStringLiteral("Run the rest of a script after a failing statement"), imgStopOnError, true);
    Ui->tbSqlBuild =
        AddButton(Ui->tbSql, QStringLiteral("SQL Build..."), QStringLiteral("Sql Builder"), imgSqlBuilder);
    Ui->tbLoadAll =
        AddButton(Ui->tbSql, QStringLiteral("Load All"), QStringLiteral("Load All"), imgRefresh, true);
    Ui->seRecords = new QSpinBox(Ui->tbSql);
    Ui->seRecords->setObjectName(QStringLiteral("seRecords"));
    // The range includes 0 because RunStatement takes it as "read everything".
    Ui->seRecords->setRange(0, 1000000000);
    Ui->seRecords->setValue(1000);
    Ui->seRecords->setToolTip(QStringLiteral("Records to Fetch"));
    Ui->seRecords->setFixedHeight(22);
    Ui->seRecords->setMinimumWidth(80);
    QAction *recordsAction = Ui->tbSql->addWidget(Ui->seRecords);
    Ui->peSeparator = new QComboBox(Ui->tbSql);
    Ui->peSeparator->setObjectName(QStringLiteral("peSeparator"));
    // Editable, so a delimiter beyond the three offered can be typed; RestoreSettings also relies
    // on this to bring back such a text.
    Ui->peSeparator->setEditable(true);
    Ui->peSeparator->addItems({QStringLiteral("GO"), QStringLiteral("/"), QStringLiteral(";")});
    Ui->peSeparator->setCurrentIndex(0);
    Ui->peSeparator->setToolTip(QStringLiteral("Sql Statements Delimiter"));
    Ui->peSeparator->setMinimumWidth(60);
    Ui->tbSql->addWidget(Ui->peSeparator);
    // A widget in a QToolBar is shown and hidden through the action addWidget returned, not
    // through the widget itself. The record count has no meaning while everything is loaded, so it
    // disappears then.
    connect(Ui->tbLoadAll, &QAction::toggled, recordsAction,
            [recordsAction](bool On) { recordsAction->setVisible(!On); });

    Ui->tbGrid = new QToolBar(this);
    Ui->tbGrid->setIconSize(QSize(16, 16));
    Ui->tbRefresh = AddButton(Ui->tbGrid, QStringLiteral("Refresh"), QStringLiteral("Refresh"), imgRefresh);
    Ui->tbAdd = AddButton(Ui->tbGrid, QStringLiteral("Add"), QStringLiteral("Add"), imgAddColumn);
    Ui->tbPost = AddButton(Ui->tbGrid, QStringLiteral("Post"), QStringLiteral("Post"), imgCheck);
    Ui->tbDelete = AddButton(Ui->tbGrid, QStringLiteral("Delete"), QStringLiteral("Delete Selected Records"),
                             imgDeleteColumn);
    Ui->tbClone = AddButton(Ui->tbGrid, QStringLiteral("Clone"), QStringLiteral("Clone Record"), imgCopy);
    Ui->tbGrid->addSeparator();
    Ui->tbPrint = AddButton(Ui->tbGrid, QStringLiteral("Print"), QStringLiteral("Print"), imgPrint);
    Ui->tbPreview =
        AddButton(Ui->tbGrid, QStringLiteral("Preview"), QStringLiteral("Preview"), imgPrintPreview);
    Ui->tbExport = AddButton(Ui->tbGrid, QStringLiteral("Export"), QStringLiteral("Export Data"), imgSaveAs);
    Ui->tbImport = AddButton(Ui->tbGrid, QStringLiteral("Import"), QStringLiteral("Import Data"), imgImport);
    Ui->tbExcel =
        AddButton(Ui->tbGrid, QStringLiteral("Excell"), QStringLiteral("Export To Excel"), imgExcel);
    Ui->tbShowGroupping =
        AddButton(Ui->tbGrid, QStringLiteral("Gropping"), QStringLiteral("Show Groupping"), imgFolder, true);
    Ui->tbShowGroupping->setObjectName(QStringLiteral("tbShowGroupping"));
    Ui->tbGrid->addSeparator();
    Ui->tbOptimizeWidth = AddButton(Ui->tbGrid, QStringLiteral("Width"),
                                    QStringLiteral("Optimize Column Width"), imgScale, true);
    Ui->tbOptimizeWidth->setObjectName(QStringLiteral("tbOptimizeWidth"));
    Ui->tbReadOnly =
        AddButton(Ui->tbGrid, QStringLiteral("Read Only"), QStringLiteral("Read Only"), imgReadOnly, true);
    Ui->tbReadOnly->setObjectName(QStringLiteral("tbReadOnly"));
    Ui->tbIncS = AddButton(Ui->tbGrid, QStringLiteral("Search"), QStringLiteral("Enable Incremental Search"),
                           imgSearch, true);
    Ui->tbIncS->setObjectName(QStringLiteral("tbIncS"));
    Ui->tbVertical = AddButton(Ui->tbGrid, QStringLiteral("Vertical"), QStringLiteral("Show Vertical Grid"),
                               imgShowMapping, true);
    Ui->tbVertical->setChecked(true);
    Ui->tbEnableMRU =
        AddButton(Ui->tbGrid, QStringLiteral("MRU"), QStringLiteral("Enable MRU List"), imgListItem, true);
    Ui->tbEnableMRU->setObjectName(QStringLiteral("tbEnableMRU"));
    Ui->tbGrid->addSeparator();
    Ui->tbStop =
        AddButton(Ui->tbGrid, QStringLiteral("Stop"), QStringLiteral("Stop the running statement"), imgStop);
    Ui->lbResultState = new QLabel(Ui->tbGrid);
    Ui->lbResultState->setContentsMargins(8, 0, 4, 0);
    Ui->tbGrid->addWidget(Ui->lbResultState);

    // The editor's commands on the second tool bar act on the editor frame's own buttons.
    connect(open, &QAction::triggered, this,
            [this] { Ui->se->Command(TTextEditorFrame::ecOpen)->trigger(); });
    connect(save, &QAction::triggered, this,
            [this] { Ui->se->Command(TTextEditorFrame::ecSave)->trigger(); });
    connect(print, &QAction::triggered, this,
            [this] { ZelPrinting().PrintSynEdit(Ui->se->Editor(), QStringLiteral("Sql Script")); });
    connect(preview, &QAction::triggered, this,
            [this] { ZelPrinting().PreviewSynEdit(Ui->se->Editor(), QStringLiteral("Sql Script")); });
    connect(cut, &QAction::triggered, this, [this] { Ui->se->Command(TTextEditorFrame::ecCut)->trigger(); });
    connect(copy, &QAction::triggered, this,
            [this] { Ui->se->Command(TTextEditorFrame::ecCopy)->trigger(); });
    connect(paste, &QAction::triggered, this,
            [this] { Ui->se->Command(TTextEditorFrame::ecPaste)->trigger(); });
    connect(undo, &QAction::triggered, this,
            [this] { Ui->se->Command(TTextEditorFrame::ecUndo)->trigger(); });
    connect(redo, &QAction::triggered, this,
            [this] { Ui->se->Command(TTextEditorFrame::ecRedo)->trigger(); });
    connect(find, &QAction::triggered, this,
            [this] { Ui->se->Command(TTextEditorFrame::ecSearch)->trigger(); });
    connect(repeat, &QAction::triggered, this,
            [this] { Ui->se->Command(TTextEditorFrame::ecRepeat)->trigger(); });
    connect(replace, &QAction::triggered, this,
            [this] { Ui->se->Command(TTextEditorFrame::ecReplace)->trigger(); });
    connect(Ui->tbRunSql, &QAction::triggered, this, &TSqlFrm::RunSql);
    connect(Ui->tbRunScript, &QAction::triggered, this, &TSqlFrm::RunScript);
    // What the builder returns replaces the whole editor text, which is also what the builder was
    // given to start from.
    connect(Ui->tbSqlBuild, &QAction::triggered, this,
            [this] { SetSqlText(BuildSqlWithQueryBuilder(FConnection, SqlText(), this)); });
    connect(Ui->tbRefresh, &QAction::triggered, this, &TSqlFrm::Refresh);
    connect(Ui->tbAdd, &QAction::triggered, this, &TSqlFrm::AddRecord);
    connect(Ui->tbPost, &QAction::triggered, this, &TSqlFrm::PostRecords);
    connect(Ui->tbDelete, &QAction::triggered, this, &TSqlFrm::DeleteRecords);
    connect(Ui->tbClone, &QAction::triggered, this, &TSqlFrm::CloneRecord);
    // Export and print take every row of the result: the rows not read yet are read first.
    for (QAction *print : {Ui->tbPrint, Ui->tbPreview})
        connect(print, &QAction::triggered, this, [this] {
            // Print and Preview take the same path. If the remaining rows cannot be read, nothing
            // is printed, so a partial result does not pass for the whole.
            if (Ui->ResultGrid->ReadAllRows())
                ZelPrinting().PrintPreviewGrid(*Ui->grid, QString());
        });
    connect(Ui->tbExport, &QAction::triggered, this, [this] {
        // The reading of the remaining rows is handed over as a callback, so the export command
        // decides when to do it and learns whether it succeeded.
        ZelGridExportCommand().ExportGrid(*Ui->grid, [this] { return Ui->ResultGrid->ReadAllRows(); });
    });
    connect(Ui->tbImport, &QAction::triggered, this, &TSqlFrm::ImportData);
    connect(Ui->tbExcel, &QAction::triggered, this, &TSqlFrm::ExportToWorkbook);
    connect(Ui->tbStop, &QAction::triggered, this, &TSqlFrm::Cancel);
    // These toggles share one handler that applies all states again. The log's toggle has its own
    // below, because showing the log also sets its height.
    for (QAction *toggle :
         {Ui->tbShowSql, Ui->tbShowConnections, Ui->tbAutoComplete, Ui->tbReadOnly, Ui->tbIncS,
          Ui->tbVertical, Ui->tbEnableMRU, Ui->tbOptimizeWidth, Ui->tbShowGroupping})
        connect(toggle, &QAction::toggled, this, &TSqlFrm::ApplyToggles);
    connect(Ui->tbShowLog, &QAction::toggled, this, &TSqlFrm::ShowLogPanel);
}

// Lays out the table list on the left and a vertical splitter on the right with the editor at
// index 0, the grid at 1 and the log at 2. ShowLogPanel, RestoreSettings and SaveSettings address
// the panes by these indexes, so a new pane or another order has to be followed there.
void TSqlFrm::BuildPanels()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Ui->tbMain);
    layout->addWidget(Ui->tbSql);

    Ui->Panel1 = new QSplitter(Qt::Horizontal, this);
    Ui->Panel1->setObjectName(QStringLiteral("Panel1"));
    Ui->Panel1->setChildrenCollapsible(false);
    QToolButton *closeTables = nullptr;
    Ui->TablesPanel = CaptionPanel(QStringLiteral("Tables"), Ui->Panel1, &closeTables, &Ui->TablesCaption);
    Ui->TablesPanel->setObjectName(QStringLiteral("TablesPanel"));
    Ui->edSearch = new QLineEdit(Ui->TablesPanel);
    Ui->edSearch->setPlaceholderText(QStringLiteral("Incremental Search"));
    Ui->edSearch->setClearButtonEnabled(true);
    Ui->TablesPanel->layout()->addWidget(Ui->edSearch);
    Ui->lbTables = new QListWidget(Ui->TablesPanel);
    Ui->lbTables->setObjectName(QStringLiteral("lbTables"));
    Ui->lbTables->setContextMenuPolicy(Qt::CustomContextMenu);
    Ui->TablesPanel->layout()->addWidget(Ui->lbTables);
    Ui->Panel1->addWidget(Ui->TablesPanel);
    // The close button goes through the toggle rather than hiding the panel, so the tool bar
    // button and the panel stay in agreement. The log's close button works the same way.
    connect(closeTables, &QToolButton::clicked, this, [this] { Ui->tbShowConnections->setChecked(false); });
    connect(Ui->edSearch, &QLineEdit::textChanged, this, &TSqlFrm::FilterTables);
    // A click runs the preview at once and leaves the editor alone; the double-click handler puts
    // the same statement into the editor without running it.
    connect(Ui->lbTables, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *Item) { PreviewTable(Item->text()); });
    connect(Ui->lbTables, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *Item) { SetSqlText(TablePreviewSql(Item->text())); });

    Ui->RightSplitter = new QSplitter(Qt::Vertical, Ui->Panel1);
    Ui->RightSplitter->setChildrenCollapsible(false);
    Ui->SqlPanel = new QWidget(Ui->RightSplitter);
    Ui->SqlPanel->setObjectName(QStringLiteral("SqlPanel"));
    auto *sqlLayout = new QHBoxLayout(Ui->SqlPanel);
    sqlLayout->setContentsMargins(0, 0, 0, 0);
    sqlLayout->setSpacing(0);
    Ui->se = new TTextEditorFrame(Ui->SqlPanel);
    Ui->se->setObjectName(QStringLiteral("se"));
    // The frame's own bar is hidden since tbSql offers its commands; they still exist as actions
    // and are triggered from there and from the editor's menu.
    Ui->se->SetToolBarVisible(false);
    Ui->se->SetLexer(new TZelSqlLexer(Ui->se));
    Ui->se->FileFilter = QStringLiteral("All Files [*.*]|*.*|SQL Scripts  [*.sql]|*.sql");
    Ui->se->DefaultExtension = QStringLiteral("sql");
    sqlLayout->addWidget(Ui->se, 1);
    auto *historyButtons = new QVBoxLayout;
    historyButtons->setContentsMargins(2, 2, 2, 2);
    const auto historyButton = [&](int Image, const QString &Hint) {
        auto *button = new QToolButton(Ui->SqlPanel);
        button->setIcon(ZelImages().Image(Image));
        button->setToolTip(Hint);
        button->setAutoRaise(true);
        historyButtons->addWidget(button);
        return button;
    };
    Ui->btnHistory = historyButton(imgLog, QStringLiteral("Sql History"));
    Ui->btnPrevious = historyButton(imgPreviousPage, QStringLiteral("Previous Sql Statement"));
    Ui->btnNext = historyButton(imgNextPage, QStringLiteral("Next Sql Statement"));
    historyButtons->addStretch(1);
    sqlLayout->addLayout(historyButtons);
    connect(Ui->btnHistory, &QToolButton::clicked, this, &TSqlFrm::ShowHistory);
    connect(Ui->btnPrevious, &QToolButton::clicked, this, &TSqlFrm::PreviousStatement);
    connect(Ui->btnNext, &QToolButton::clicked, this, &TSqlFrm::NextStatement);
    Ui->RightSplitter->addWidget(Ui->SqlPanel);

    auto *gridPanel = new QWidget(Ui->RightSplitter);
    auto *gridLayout = new QVBoxLayout(gridPanel);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    gridLayout->addWidget(Ui->tbGrid);
    Ui->edGridSearch = new QLineEdit(gridPanel);
    Ui->edGridSearch->setPlaceholderText(QStringLiteral("Search in the grid"));
    Ui->edGridSearch->setClearButtonEnabled(true);
    gridLayout->addWidget(Ui->edGridSearch);
    connect(Ui->edGridSearch, &QLineEdit::textChanged, this, &TSqlFrm::SearchGrid);
    Ui->ResultGrid = new TSqlResultGrid(*Result, gridPanel);
    // Asked by the grid before it writes; a write must not start while a job is using the same
    // session.
    Ui->ResultGrid->MayWrite = [this] { return !Busy(); };
    Ui->grid = &Ui->ResultGrid->RowsView();
    Ui->grid->setObjectName(QStringLiteral("grid"));
    QFont font = Ui->grid->font();
    font.setPointSize(GridFontSize + 1);
    Ui->grid->setFont(font);
    Ui->gridGroups = &Ui->ResultGrid->GroupedView();
    Ui->vgrid = &Ui->ResultGrid->RecordView();
    Ui->vgrid->setObjectName(QStringLiteral("vgrid"));
    Ui->vgrid->setFont(font);
    Ui->ResultGrid->setSizes({600, 220});
    gridLayout->addWidget(Ui->ResultGrid, 1);
    Ui->RightSplitter->addWidget(gridPanel);
    // A reset, inserted rows and removed rows can all change what may be done with the result, so
    // each brings the commands up to date.
    connect(Result, &QAbstractItemModel::modelReset, this, &TSqlFrm::UpdateGridCommands);
    connect(Ui->ResultGrid, &TSqlResultGrid::WriteFailed, this, &TSqlFrm::ReportPostError);
    connect(Result, &QAbstractItemModel::rowsInserted, this, &TSqlFrm::UpdateGridCommands);
    connect(Result, &QAbstractItemModel::rowsRemoved, this, &TSqlFrm::UpdateGridCommands);

    Ui->LogPanel = new TSqlLogFrame(Ui->RightSplitter);
    Ui->LogPanel->setObjectName(QStringLiteral("LogPanel"));
    // Its caption and a row or two of the log: the log's 150 pixels fit below its least size.
    Ui->LogPanel->setMinimumHeight(80);
    Ui->RightSplitter->addWidget(Ui->LogPanel);
    // The log opens 150 pixels high (as "Log" shows it); the editor and the grid share the rest.
    Ui->RightSplitter->setStretchFactor(0, 2);
    Ui->RightSplitter->setStretchFactor(1, 3);
    Ui->RightSplitter->setStretchFactor(2, 0);
    Ui->RightSplitter->setSizes({200, 300, 150});
    connect(Ui->LogPanel, &TSqlLogFrame::CloseClicked, this, [this] { Ui->tbShowLog->setChecked(false); });

    Ui->Panel1->addWidget(Ui->RightSplitter);
    Ui->Panel1->setStretchFactor(1, 1);
    Ui->Panel1->setSizes({200, 760});
    layout->addWidget(Ui->Panel1, 1);
}

// Builds the context menus of the table list, the editor and the grid. The table commands, "Delete
// from table" and "Truncate table" included, only place a statement in the editor; the user still
// has to run it.
void TSqlFrm::BuildMenus()
{
    auto *tablesMenu = new QMenu(this);
    tablesMenu->addAction(QStringLiteral("Select * from table"), this, [this] {
        if (!SelectedTable().isEmpty())
            SetSqlText(TablePreviewSql(SelectedTable()));
    });
    tablesMenu->addAction(QStringLiteral("Select count(*) from table"), this, [this] {
        if (!SelectedTable().isEmpty())
            SetSqlText(TableCountSql(FConnection, SelectedTable(), Quotes()));
    });
    tablesMenu->addAction(QStringLiteral("Delete from table"), this, [this] {
        if (!SelectedTable().isEmpty())
            SetSqlText(TableDeleteSql(FConnection, SelectedTable(), Quotes()));
    });
    tablesMenu->addAction(QStringLiteral("Truncate table"), this, [this] {
        if (!SelectedTable().isEmpty())
            SetSqlText(TableTruncateSql(FConnection, SelectedTable(), Quotes()));
    });
    tablesMenu->addSeparator();
    // The frame does not read the table list itself. It emits TablesOutdated, and its owner
    // answers by calling SetTables.
    tablesMenu->addAction(QStringLiteral("Refresh"), this, &TSqlFrm::TablesOutdated);
    connect(Ui->lbTables, &QWidget::customContextMenuRequested, this, [this, tablesMenu](const QPoint &At) {
        tablesMenu->popup(Ui->lbTables->viewport()->mapToGlobal(At));
    });

    // The editor's menu: the clipboard with Select All, undo, print and search.
    auto *editorMenu = new QMenu(this);
    editorMenu->setObjectName(QStringLiteral("pmEditor"));
    QsciScintilla *editor = &Ui->se->Editor();
    // Each item triggers the editor frame's own action, so the menu and the tool bar cannot behave
    // differently.
    const auto editorItem = [&](const QString &Caption, QAction *Button, const QKeySequence &Keys) {
        QAction *item = editorMenu->addAction(Button->icon(), Caption, Button, &QAction::trigger);
        item->setShortcut(Keys);
        return item;
    };
    editorItem(QStringLiteral("Cut"), Ui->se->Command(TTextEditorFrame::ecCut),
               QKeySequence(Qt::CTRL | Qt::Key_X));
    editorItem(QStringLiteral("Copy"), Ui->se->Command(TTextEditorFrame::ecCopy),
               QKeySequence(Qt::CTRL | Qt::Key_C));
    editorItem(QStringLiteral("Paste"), Ui->se->Command(TTextEditorFrame::ecPaste),
               QKeySequence(Qt::CTRL | Qt::Key_V));
    editorMenu->addAction(QStringLiteral("Select All"), editor, [editor] { editor->selectAll(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    editorItem(QStringLiteral("Undo"), Ui->se->Command(TTextEditorFrame::ecUndo),
               QKeySequence(Qt::CTRL | Qt::Key_Z));
    editorItem(QStringLiteral("Redo"), Ui->se->Command(TTextEditorFrame::ecRedo),
               QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace));
    editorMenu->addSeparator();
    // Print and Preview do not trigger the editor frame's actions; they only borrow the icons and
    // print under the title "Sql Script", as the buttons of tbSql do.
    editorMenu
        ->addAction(Ui->se->Command(TTextEditorFrame::ecPrint)->icon(), QStringLiteral("Print"), this,
                    [this] { ZelPrinting().PrintSynEdit(Ui->se->Editor(), QStringLiteral("Sql Script")); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    editorMenu->addAction(
        Ui->se->Command(TTextEditorFrame::ecPreview)->icon(), QStringLiteral("Preview"), this,
        [this] { ZelPrinting().PreviewSynEdit(Ui->se->Editor(), QStringLiteral("Sql Script")); });
    editorMenu->addSeparator();
    editorItem(QStringLiteral("Search"), Ui->se->Command(TTextEditorFrame::ecSearch),
               QKeySequence(Qt::CTRL | Qt::Key_F));
    editorItem(QStringLiteral("Repeat Search"), Ui->se->Command(TTextEditorFrame::ecRepeat),
               QKeySequence(Qt::Key_F3));
    editorItem(QStringLiteral("Replace"), Ui->se->Command(TTextEditorFrame::ecReplace),
               QKeySequence(Qt::CTRL | Qt::Key_R));
    // Removes the receivers already connected to this signal; with one of them left, a right-click
    // could open a second menu.
    disconnect(editor, &QWidget::customContextMenuRequested, nullptr, nullptr);
    connect(editor, &QWidget::customContextMenuRequested, this,
            [editor, editorMenu](const QPoint &At) { editorMenu->popup(editor->mapToGlobal(At)); });

    auto *gridMenu = new QMenu(this);
    gridMenu->addAction(Ui->tbRefresh->icon(), QStringLiteral("Refresh"), QKeySequence(Qt::Key_F5), this,
                        &TSqlFrm::Refresh);
    gridMenu->addAction(Ui->tbAdd->icon(), QStringLiteral("Add"), QKeySequence(Qt::Key_Insert), this,
                        &TSqlFrm::AddRecord);
    gridMenu->addAction(Ui->tbDelete->icon(), QStringLiteral("Delete"),
                        QKeySequence(Qt::CTRL | Qt::Key_Delete), this, &TSqlFrm::DeleteRecords);
    gridMenu->addSeparator();
    gridMenu->addAction(Ui->tbPrint->icon(), QStringLiteral("Print"), Ui->tbPrint, &QAction::trigger);
    gridMenu->addAction(Ui->tbPreview->icon(), QStringLiteral("Preview"), Ui->tbPreview, &QAction::trigger);
    gridMenu->addAction(Ui->tbExport->icon(), QStringLiteral("Export Data"), Ui->tbExport, &QAction::trigger);
    // The actions must belong to the grid for their keys to work without the menu being open. The
    // widget context limits them to the focused grid: Insert adds a record there, but keeps its
    // usual meaning in the editor.
    for (QAction *action : gridMenu->actions()) {
        action->setShortcutContext(Qt::WidgetShortcut);
        Ui->grid->addAction(action);
    }
    connect(Ui->grid, &QWidget::customContextMenuRequested, this,
            [this, gridMenu](const QPoint &At) { gridMenu->popup(Ui->grid->viewport()->mapToGlobal(At)); });
}

// Takes over the connection for the next run without opening it; OpenConnection does that when a
// command needs it. The editor's key words follow the new connection's dialect.
void TSqlFrm::SetConnection(const TReaderConnection &Value)
{
    // Compared before FConnection is overwritten. A session to another database must not serve the
    // new record, while an unchanged target keeps the session and the rows on show.
    if (FSession && !SameDatabase(FConnection, Value))
        CloseConnection();
    FConnection = Value;
    ZelKeywords().SetSQLDialect(FConnection);
    ZelKeywords().AssignKeywords(Ui->se->scp);
    // The highlighter reads its key words when it is set.
    Ui->se->Editor().setLexer(Ui->se->Lexer());
}

void TSqlFrm::SetTables(const QStringList &Names)
{
    FTables = Names;
    FilterTables();
}

// Rebuilds the visible list from FTables, which keeps the full set. The match is a
// case-insensitive substring: "ord" finds both "Orders" and "WORDS". An empty search shows all
// names.
void TSqlFrm::FilterTables()
{
    // Clearing the list drops the selection, so the name is remembered and selected again below if
    // it is still listed.
    const QString selected = SelectedTable();
    const QString text = Ui->edSearch->text();
    Ui->lbTables->clear();
    for (const QString &name : FTables)
        if (text.isEmpty() || name.contains(text, Qt::CaseInsensitive))
            Ui->lbTables->addItem(name);
    SelectTable(selected);
}

QString TSqlFrm::SelectedTable() const
{
    const QListWidgetItem *item = Ui->lbTables->currentItem();
    // A list can have a current item that is not selected; only a selected one counts as the
    // user's choice.
    return item && item->isSelected() ? item->text() : QString();
}

// An empty or unlisted name leaves the selection unchanged. The match is exact, so "Order" does
// not select "Orders".
void TSqlFrm::SelectTable(const QString &Name)
{
    const QList<QListWidgetItem *> found = Ui->lbTables->findItems(Name, Qt::MatchExactly);
    if (!Name.isEmpty() && !found.isEmpty())
        Ui->lbTables->setCurrentItem(found.constFirst());
}

QString TSqlFrm::SqlText() const
{
    return Ui->se->Text();
}

void TSqlFrm::SetSqlText(const QString &Value)
{
    Ui->se->SetText(Value);
}

// Null while disconnected, so callers building a statement have to pass that on. Otherwise the
// pointer leads to the FQuotes member, which each call overwrites; it must not be deleted or kept
// beyond the frame.
const TNameQuotes *TSqlFrm::Quotes() const
{
    if (!Connected())
        return nullptr;
    FQuotes = FSession->Quotes();
    return &FQuotes;
}

QString TSqlFrm::TablePreviewSql(const QString &Table) const
{
    // The qualification is needed: inside the class the plain name would find this method and hide
    // the free function. The current record limit and "Load All" go into the statement itself.
    return ferrolin::TablePreviewSql(FConnection, Table, Ui->seRecords->value(), Ui->tbLoadAll->isChecked(),
                                     Quotes());
}

void TSqlFrm::PostStatus(const QString &Status)
{
    // Status texts are cut to 255 characters; the log and the message boxes get the full text.
    emit StatusChanged(Status.left(255));
}

bool TSqlFrm::Connected() const
{
    return FSession && FSession->Connected();
}

// Connects on first use and returns true at once when already connected. On failure the user has
// been told and false comes back, so callers just return. The session object stays after a failed
// attempt, and the next call tries to connect it again.
bool TSqlFrm::OpenConnection()
{
    if (Connected())
        return true;
    try {
        if (!FSession) {
            FSession = std::make_unique<TSqlConnection>(FConnection);
            // Lets the session see a cancel request while it works. The runner outlives the
            // session, because the destructor resets the session by hand while the runner still
            // exists as a child.
            FSession->StopRequested = [runner = FRunner] { return runner->Cancelled(); };
        }
        PostStatus(QStringLiteral("Connecting"));
        // An error of the connect arrives here as an exception, so the handler below covers it and
        // "Connected!" is posted only after success.
        FRunner->Run([this] { FSession->Connect(); });
    } catch (const EZelError &e) {
        PostStatus(e.message());
        Prompts().ShowError(e.message());
        return false;
    }
    PostStatus(QStringLiteral("Connected!"));
    return true;
}

// Takes things down in the order of their dependence: the job first, then the rows that read
// through the session, then the session itself. Pending grid edits are not asked about here; a
// caller that wants to keep them must call SettlePendingEdits first.
void TSqlFrm::CloseConnection()
{
    FRunner->Wait();
    Result->Close();
    if (FSession)
        FSession->Disconnect();
    FSession.reset();
    PostStatus(QStringLiteral("Disconnected"));
}

bool TSqlFrm::Busy() const
{
    return FRunner->Busy();
}

void TSqlFrm::Cancel()
{
    FRunner->Cancel();
}

// Returns true when the editor holds nothing but blanks, and has then already shown the message.
bool TSqlFrm::NothingToExecute()
{
    if (!Ui->se->Text().trimmed().isEmpty())
        return false;
    Prompts().ShowError(QStringLiteral("Nothing to execute!"));
    return true;
}

// Trimmed, so a box holding only spaces counts as no delimiter, which RunScript refuses.
QString TSqlFrm::Delimiter() const
{
    return Ui->peSeparator->currentText().trimmed();
}

// Chooses the text to run: a selection comes first in both cases. Without one, a script takes the
// whole editor, and a single run takes everything from the caret's line on.
QString TSqlFrm::RunText(bool FromCaret) const
{
    QsciScintilla &editor = Ui->se->Editor();
    // The editor's own selection flag follows its display updates: a selection just typed over
    // still counts as one until then, so the selected text itself decides.
    const QString selected = editor.selectedText();
    if (!selected.isEmpty())
        return selected;
    if (!FromCaret)
        return editor.text();
    int line = 0;
    int column = 0;
    editor.getCursorPosition(&line, &column);
    // Whole lines count, not the caret's column: with the caret anywhere in the fifth line (index
    // 4), the text begins at the start of that line. It does not go back to the start of a
    // statement begun further up.
    return Ui->se->Lines().mid(line).join(QStringLiteral("\r\n"));
}

// Has to be called before the rows in the grid are replaced. True means that the caller may go on:
// nothing was pending, or the edits were written or discarded. False means that the user cancelled
// or the write failed, and the edits are still in the grid.
bool TSqlFrm::SettlePendingEdits()
{
    if (!Result->HasPendingEdits())
        return true;
    switch (
        Prompts().AskSaveChanges(QStringLiteral("The grid holds changes that are not written yet. Write them "
                                                "to the table?"))) {
    case saSave:
        // A failed write returns false, which stops the caller and keeps the rows for another try.
        return PostRecords();
    case saDiscard:
        Result->CancelAllEdits();
        return true;
    default:
        return false;
    }
}

// Runs one statement, reports it to the log, the status and the history, and shows its rows if it
// has any. The caller must have opened the connection, since FSession is used without a test, and
// settled pending edits. Where is put before an error text and FailNote after it; false comes back
// on an error or a stop.
bool TSqlFrm::RunStatement(const QString &Sql, const QString &Where, const QString &FailNote)
{
    PostStatus(QStringLiteral("Executing"));
    Ui->LogPanel->SetSQL(Sql);
    const bool asQuery = OpensAsQuery(Sql, SqlSyntaxOf(FConnection.ConnectionType));
    // "Records to Fetch" 0 reads everything, as "Load All" does.
    const bool loadAll = Ui->tbLoadAll->isChecked() || Ui->seRecords->value() == 0;
    // Loading everything still goes page by page: 1000 in the box gives pages of 1000 rows, while
    // 0 or "Load All" gives pages of 65535.
    const int pageRows = loadAll ? 65535 : Ui->seRecords->value();
    // Stays empty for a statement without a cursor. The grid then keeps the rows it had, and
    // FLastQuery keeps its query.
    std::optional<TSqlResultModel::TPrepared> prepared;
    try {
        TSqlConnection &session = *FSession;
        // The job executes the statement and reads the first page into prepared without touching
        // the model the grid shows; the model takes the page over only after Run has returned.
        FRunner->Run([&] {
            std::unique_ptr<TDbQuery> cursor = session.Run(Sql, asQuery);
            if (cursor)
                prepared = TSqlResultModel::Prepare(session, Sql, std::move(cursor), pageRows);
        });
    } catch (const EZelError &e) {
        QString message = e.message();
        // A stop requested by the user also ends in an exception; the prefix tells it apart from a
        // real failure.
        if (FRunner->Cancelled())
            message = QStringLiteral("Stopped: ") + message;
        Ui->LogPanel->SetMessage(Where + message + FailNote, 2);
        PostStatus(QStringLiteral("Error"));
        // Failed statements go into the history too, so that they can be fetched back and
        // corrected.
        FHistory.Add(Sql);
        return false;
    }
    FHistory.Add(Sql);
    QString message = QStringLiteral("OK.");
    if (prepared) {
        // Only a statement that gave rows is remembered. After a SELECT followed by an UPDATE,
        // Refresh runs the SELECT again and does not repeat the UPDATE.
        FLastQuery = Sql;
        // The page size and mode are set before Show, so they are those of the new statement when
        // the model starts working with its cursor.
        Result->PageRows = pageRows;
        Result->LoadAll = loadAll;
        Result->Show(*FSession, std::move(*prepared));
        if (Ui->tbOptimizeWidth->isChecked())
            OptimizeGrid(*Ui->grid);
        // Show has only the first page; when everything is wanted, this starts reading the rest
        // without waiting for the user to scroll.
        if (Result->LoadAll && Result->canFetchMore(QModelIndex()))
            Result->fetchMore(QModelIndex());
        if (!Result->Target().Editable)
            message +=
                QStringLiteral(" The result is read-only: ") + Result->Target().Reason + QLatin1Char('.');
    }
    PostStatus(QStringLiteral("OK."));
    Ui->LogPanel->SetMessage(message, 0);
    // A statement beginning with one of these words may have changed the set of tables, so the
    // owner is asked for a new list. Only the first word counts, and only after success.
    static const QStringList schemaWords = {QStringLiteral("CREATE"), QStringLiteral("DROP"),
                                            QStringLiteral("ALTER"), QStringLiteral("RENAME")};
    if (schemaWords.contains(FirstSqlWord(Sql, SqlSyntaxOf(FConnection.ConnectionType))))
        emit TablesOutdated();
    return true;
}

// Shows a table's rows without touching the editor. The edits are settled before the connection is
// opened, so a cancelled question leaves everything as it was.
void TSqlFrm::PreviewTable(const QString &Table)
{
    if (Table.isEmpty() || Busy() || !SettlePendingEdits())
        return;
    if (!OpenConnection())
        return;
    // The old rows go before the run, so a failing preview leaves an empty grid and not the rows
    // of another table. RunSql does not do this and keeps the old rows on an error.
    Result->Close();
    // Override cursors form a stack, so this one needs the matching restore after the run.
    QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    RunStatement(TablePreviewSql(Table), QString(), QString());
    QApplication::restoreOverrideCursor();
}

// Runs a single statement: the first one in the selection or, without a selection, the first from
// the caret's line on. Later statements in that text are ignored; running them all is the task of
// RunScript.
void TSqlFrm::RunSql()
{
    if (Busy())
        return;
    // An empty editor with a table chosen previews that table; a text of the user's own is never
    // replaced.
    if (Ui->se->Text().trimmed().isEmpty() && !SelectedTable().isEmpty())
        SetSqlText(TablePreviewSql(SelectedTable()));
    // Comes after the table preview has had its chance to fill the editor, so the message appears
    // only with no text and no table chosen.
    if (NothingToExecute())
        return;
    if (Ui->tbClearLog->isChecked())
        Ui->LogPanel->Clear();
    // The question about pending edits comes first; if the user cancels it, no connection is made.
    if (!SettlePendingEdits() || !OpenConnection())
        return;
    const QList<TSqlStatement> statements =
        SplitSqlStatements(RunText(true), Delimiter(), SqlSyntaxOf(FConnection.ConnectionType));
    // The editor is not blank, but the part to run can be: a caret below the last statement leaves
    // nothing to split.
    if (statements.isEmpty()) {
        Prompts().ShowError(QStringLiteral("Nothing to execute!"));
        return;
    }
    RunStatement(statements.constFirst().Text, QString(), QString());
}

// Runs all statements of the selection or of the whole editor in order, wherever the caret is. A
// failing statement ends the script unless "Go On" is checked; a cancel ends it in any case.
void TSqlFrm::RunScript()
{
    if (Busy() || NothingToExecute())
        return;
    // Without a delimiter the script could not be divided as the user means it, so one is required
    // here, while RunSql does without this check.
    if (Delimiter().isEmpty()) {
        Prompts().ShowError(QStringLiteral("Select Sql Statements Delimiter first!"));
        return;
    }
    if (Ui->tbClearLog->isChecked())
        Ui->LogPanel->Clear();
    if (!SettlePendingEdits() || !OpenConnection())
        return;
    const QsciScintilla &editor = Ui->se->Editor();
    // A selection is run as it stands; its lines are counted from the selection's first line.
    int firstLine = 0;
    // Uses the same test as RunText, the selected text itself, so the line offset and the text
    // that is run cannot disagree. Without a selection the offset stays 0.
    if (!editor.selectedText().isEmpty()) {
        int column = 0;
        int toLine = 0;
        int toColumn = 0;
        editor.getSelection(&firstLine, &column, &toLine, &toColumn);
    }
    const QList<TSqlStatement> statements =
        SplitSqlStatements(RunText(false), Delimiter(), SqlSyntaxOf(FConnection.ConnectionType));
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const TSqlStatement &s = statements.at(i);
        const QString where = QStringLiteral("Statement %1 of %2 (line %3): ")
                                  .arg(i + 1)
                                  .arg(statements.size())
                                  .arg(firstLine + s.Line + 1);
        const bool last = i + 1 == statements.size();
        // The note is given only if statements remain that will be skipped: not after the last
        // one, and not when the script goes on.
        const QString note =
            last || Ui->tbGoOn->isChecked() ? QString() : QStringLiteral(" The script stopped here.");
        // The cancel state is tested besides "Go On"; otherwise a stopped script would continue
        // with its next statement.
        if (!RunStatement(s.Text, where, note) && (FRunner->Cancelled() || !Ui->tbGoOn->isChecked()))
            return;
    }
}

// Runs the last statement that gave rows, not the text now in the editor. The history therefore
// receives that statement again.
void TSqlFrm::Refresh()
{
    if (Busy() || FLastQuery.isEmpty() || !SettlePendingEdits() || !OpenConnection())
        return;
    Result->Close();
    RunStatement(FLastQuery, QString(), QString());
}

// Derives the state of the grid bar from the model, the busy state and the read-only toggle. It
// keeps no state of its own, so it may be called at any time after the panels are built.
void TSqlFrm::UpdateGridCommands()
{
    const bool open = Result->Active();
    const bool editable = open && !Result->ReadOnly() && !Busy();
    // The two kinds of read-only look different: the user's toggle hides the edit buttons, while a
    // result that cannot be edited leaves them visible but disabled.
    const bool hidden = Ui->tbReadOnly->isChecked();
    for (QAction *edit : {Ui->tbAdd, Ui->tbPost, Ui->tbDelete, Ui->tbClone}) {
        edit->setVisible(!hidden);
        edit->setEnabled(editable);
    }
    for (QAction *command : {Ui->tbPrint, Ui->tbPreview, Ui->tbExport, Ui->tbExcel})
        command->setEnabled(open && !Busy());
    Ui->tbRefresh->setEnabled(!Busy() && !FLastQuery.isEmpty());
    if (!open)
        Ui->lbResultState->clear();
    else if (!Result->Target().Editable)
        Ui->lbResultState->setText(QStringLiteral("Read-only: ") + Result->Target().Reason);
    else
        Ui->lbResultState->setText(QStringLiteral("Editing %1").arg(Result->Target().Table));
}

// Brings the frame in line with all toggles at once, whichever of them changed. Applying an
// unchanged state again must therefore stay harmless, and every panel has to exist before the
// first call.
void TSqlFrm::ApplyToggles()
{
    Ui->tbSql->setVisible(Ui->tbShowSql->isChecked());
    Ui->SqlPanel->setVisible(Ui->tbShowSql->isChecked());
    Ui->TablesPanel->setVisible(Ui->tbShowConnections->isChecked());
    Ui->LogPanel->setVisible(Ui->tbShowLog->isChecked());
    Ui->se->SetAutoComplete(Ui->tbAutoComplete->isChecked());
    Result->SetForcedReadOnly(Ui->tbReadOnly->isChecked());
    Ui->vgrid->setVisible(Ui->tbVertical->isChecked());
    Ui->edGridSearch->setVisible(Ui->tbIncS->isChecked());
    Ui->gridGroups->SetPanelVisible(Ui->tbShowGroupping->isChecked());
    SetMRUGrid(Ui->tbEnableMRU->isChecked(), *Ui->grid);
    // Checking the toggle fits the columns now, and later results and pages are fitted as they
    // arrive. Unchecking it only stops that; the present widths stay.
    if (Ui->tbOptimizeWidth->isChecked())
        OptimizeGrid(*Ui->grid);
    UpdateGridCommands();
}

// Shows or hides the log and, when showing it, gives it 150 pixels taken from the grid pane. The
// editor's pane keeps its height.
void TSqlFrm::ShowLogPanel()
{
    if (!Ui->tbShowLog->isChecked()) {
        Ui->LogPanel->hide();
        return;
    }
    Ui->LogPanel->show();
    // The splitter gives the log and its handle their room first.
    QCoreApplication::sendPostedEvents(Ui->RightSplitter);
    // The rows above give up or take what the log needs; before the splitter has its height the
    // log keeps its share.
    constexpr int LogHeight = 150;
    QList<int> sizes = Ui->RightSplitter->sizes();
    // Before the splitter is laid out, or when the grid and the log together have no more than 150
    // pixels, the move would leave the grid nothing, so the sizes stay.
    if (sizes.size() < 3 || sizes[1] + sizes[2] <= LogHeight)
        return;
    // The sum of both panes is kept. Sizes of 200, 400 and 50 become 200, 300 and 150: the grid
    // gives the 100 pixels the log lacks.
    sizes[1] += sizes[2] - LogHeight;
    sizes[2] = LogHeight;
    Ui->RightSplitter->setSizes(sizes);
}

void TSqlFrm::SetTheme(int Value)
{
    // -1 stands for the default and becomes 0. Numbers outside 0 to 13 are remembered in FTheme
    // but not passed to the theme, whose colours then stay as they were.
    FTheme = Value == -1 ? 0 : Value;
    if (FTheme >= 0 && FTheme <= 13)
        ZelTheme().SetTheme(FTheme);
    TakeThemeColors();
    // Saves at once, with the storage, path and names of the last restore or save. Before either
    // has run there is no storage, and nothing is written.
    if (FStorage)
        SaveSettings(*FStorage, FStoragePath, FStoredNames);
}

// The colours are copied into the widgets' palettes and do not follow the theme by themselves, so
// this must run again after each change of theme.
void TSqlFrm::TakeThemeColors()
{
    for (QWidget *caption : {Ui->TablesCaption, Ui->SqlPanel})
        SetBackground(*caption, ZelTheme().PanelColor());
    Ui->LogPanel->TakeThemeColors();
    Ui->ResultGrid->TakeThemeColors();
    // The frame and its main panel show the style's second colour where no part covers them.
    for (QWidget *back : {static_cast<QWidget *>(this), static_cast<QWidget *>(Ui->Panel1)})
        SetBackground(*back, ZelTheme().BarColorTo());
}

// Goes to the first cell containing the text, row by row from the top, so each typed character
// starts the search anew. Only rows already read are searched. Without a match, or with an empty
// text, the current cell stays.
void TSqlFrm::SearchGrid(const QString &Text)
{
    if (Text.isEmpty())
        return;
    for (int r = 0; r < Result->rowCount(); ++r)
        for (int c = 0; c < Result->columnCount(); ++c)
            if (Result->Text(r, c).contains(Text, Qt::CaseInsensitive)) {
                Ui->grid->setCurrentIndex(Result->index(r, c));
                return;
            }
}

bool TSqlFrm::eventFilter(QObject *Watched, QEvent *Event)
{
    // Returning true consumes the double-click, so the tool bar does not handle it as well.
    if (Watched == Ui->tbMain && Event->type() == QEvent::MouseButtonDblClick) {
        SetUseLargeIcons(!FUseLargeIcons);
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

void TSqlFrm::SetUseLargeIcons(bool Value)
{
    FUseLargeIcons = Value;
    // The first bar shows its captions beside the pictures when small, as it was designed.
    SizeToolBar(*Ui->tbMain, Value, Qt::ToolButtonTextBesideIcon);
    // These two bars are sized without a style of their own, unlike the first one.
    for (QToolBar *bar : {Ui->tbSql, Ui->tbGrid})
        SizeToolBar(*bar, Value);
}

void TSqlFrm::ReportPostError(const QString &Error)
{
    // A write from the grid has no statement of the user's to show, so the log gets a line in the
    // form of an SQL comment that names the table.
    Ui->LogPanel->SetSQL(QStringLiteral("-- write back to ") + Result->Target().Table);
    Ui->LogPanel->SetMessage(Error, 2);
    PostStatus(QStringLiteral("Error"));
    Prompts().ShowError(Error);
}

void TSqlFrm::AddRecord()
{
    Ui->ResultGrid->AddRecord();
}

// The result matters to SettlePendingEdits: false means that the edits were not written and must
// not be thrown away.
bool TSqlFrm::PostRecords()
{
    return Ui->ResultGrid->PostRecords();
}

void TSqlFrm::DeleteRecords()
{
    Ui->ResultGrid->DeleteRecords();
}

void TSqlFrm::CloneRecord()
{
    Ui->ResultGrid->CloneRecord();
}

// Writes the result to a workbook file and offers to open it.
void TSqlFrm::ExportToWorkbook()
{
    if (!Result->Active())
        return;
    TSaveFileChoice choice;
    choice.Filter = QStringLiteral("Microsoft Excel (*.xlsx)|*.xlsx");
    choice.DefaultSuffix = QStringLiteral("xlsx");
    choice.FileName = QStringLiteral("Tarvenix.xlsx");
    // The file is chosen before the remaining rows are read, so cancelling the dialog does not
    // cost a long read. If the read fails, no file is written.
    if (!Prompts().ChooseSaveFile(choice) || !Ui->ResultGrid->ReadAllRows())
        return;
    // Taken after all rows have been read, so that the view covers the full result.
    TGridView view = VisibleGrid(*Ui->grid);
    // The question is asked only if the export ended without an error.
    if (ShowingErrors([&] { ExportGridToFile(view, gefXlsx, choice.FileName); }) &&
        Prompts().Confirm(
            QStringLiteral("File is saved.\nWould you like to open file \"%1\" ?").arg(choice.FileName),
            false))
        ShellOpen(choice.FileName);
}

// Imports into the table the shown rows come from, so an open result is needed even though the
// wizard does the work. The busy test is made here because UpdateGridCommands does not set the
// Import button.
void TSqlFrm::ImportData()
{
    if (!Result->Active() || Busy())
        return;
    const QString table = Result->Target().Table;
    if (table.isEmpty()) {
        Prompts().ShowError(
            QStringLiteral("The rows in the grid are no one table's rows: there is no table to "
                           "import into."));
        return;
    }
    // Pending edits are settled first, since a completed import ends in Refresh, which replaces
    // the rows.
    if (!FSession || !SettlePendingEdits())
        return;
    bool kept = false;
    ShowingErrors([&] {
        // The native kinds bind typed values; the others (ODBC, Oracle) go through statements.
        TDbConnection *db =
            FSession->Connected() && DbDialectOf(FConnection.ConnectionType).Access == TSqlAccess::Native
                ? &FSession->Db()
                : nullptr;
        // A null db, for a kind without native access or a closed session, selects the target that
        // works through statements on the session. The target lives only as long as the wizard, so
        // it is gone before Refresh uses the session again.
        const std::unique_ptr<TImportTarget> target =
            db ? CreateTableImportTarget(*db, table) : CreateStatementImportTarget(*FSession, table);
        kept = RunDatasetImportWizard(*target, this);
    });
    // An error leaves kept at false, so the rows are read again only when the wizard reports that
    // its import was kept.
    if (kept)
        Refresh();
}

void TSqlFrm::ShowHistory()
{
    TSqlSelectFrm dialog(FHistory, this);
    // The dialog can clear the history itself. No row is then selected, the index is -1, and the
    // test keeps the lookup below from reaching into an empty list.
    if (dialog.exec() == QDialog::Accepted && dialog.SelectedIndex() >= 0) {
        // The chosen entry also becomes the current one, so the previous and next buttons go on
        // from there.
        FHistory.SetCurrent(dialog.SelectedIndex());
        SetSqlText(FHistory.Entries().at(FHistory.Current()));
    }
}

void TSqlFrm::PreviousStatement()
{
    QString sql;
    // False means that there is no earlier statement; the editor then keeps its text.
    // NextStatement does the same in the other direction.
    if (FHistory.Previous(sql))
        SetSqlText(sql);
}

void TSqlFrm::NextStatement()
{
    QString sql;
    if (FHistory.Next(sql))
        SetSqlText(sql);
}

// The names of the settings to restore and save, each a part's object name with a property.
// RestoreSettings and SaveSettings skip any name missing from the list they are given, so a new
// setting needs its entry here or in FrameStoredValues as well as its code there.
const QStringList &TSqlFrm::BrowserStoredValues()
{
    static const QStringList names = {
        QStringLiteral("ConnectionsGrid.Height"), QStringLiteral("SqlPanel.Height"),
        QStringLiteral("Panel1.Width"),           QStringLiteral("se.Lines"),
        QStringLiteral("LogPanel.Height"),        QStringLiteral("tbReadOnly.Down"),
        QStringLiteral("tbOptimizeWidth.Down"),   QStringLiteral("tbShowGroupping.Down"),
        QStringLiteral("tbShowConnections.Down"), QStringLiteral("tbShowGroupping.DrawPosition"),
        QStringLiteral("tbShowLog.Down"),         QStringLiteral("tbShowSql.Down"),
        QStringLiteral("cbAutoClearLog.Down"),    QStringLiteral("seRecords.Value"),
        QStringLiteral("peSeparator.Text")};
    return names;
}

// The browser's set and five more; a name added to BrowserStoredValues is stored for both uses.
const QStringList &TSqlFrm::FrameStoredValues()
{
    static const QStringList names =
        BrowserStoredValues() +
        QStringList{QStringLiteral("peSeparator.ItemIndex"), QStringLiteral("TablesPanel.Height"),
                    QStringLiteral("tbAutoComplete.Down"), QStringLiteral("tbEnableMRU.Down"),
                    QStringLiteral("tbIncS.Down")};
    return names;
}

// Applies the stored values that Names lists; a missing value leaves the control as it is. The
// storage is remembered by address for the save in SetTheme, so it must live as long as the frame
// may change its theme.
void TSqlFrm::RestoreSettings(TAppRegistryStorage &Storage, const QString &Path, const QStringList &Names)
{
    FStorage = &Storage;
    FStoragePath = Path;
    FStoredNames = Names;
    const auto has = [&](const char *Name) { return Names.contains(QLatin1String(Name)); };
    const auto read = [&](const char *Name) { return Storage.Read(Path, QString::fromLatin1(Name)); };
    for (QAction *toggle :
         {Ui->tbReadOnly, Ui->tbOptimizeWidth, Ui->tbShowGroupping, Ui->tbShowConnections, Ui->tbShowLog,
          Ui->tbShowSql, Ui->tbClearLog, Ui->tbAutoComplete, Ui->tbEnableMRU, Ui->tbIncS}) {
        const QString name = toggle->objectName() + QStringLiteral(".Down");
        // The present state is the default, so a toggle without a stored value does not change. A
        // toggle that does change fires its handler at once.
        if (Names.contains(name))
            toggle->setChecked(Storage.ReadBool(Path, name, toggle->isChecked()));
    }
    if (has("seRecords.Value") && read("seRecords.Value").isValid())
        Ui->seRecords->setValue(read("seRecords.Value").toInt());
    // The index must come before the text: choosing an index overwrites the edit text. With index
    // 0 and the text "||" stored, the box first shows "GO" and then "||"; the other way round the
    // typed delimiter would be lost.
    if (has("peSeparator.ItemIndex") && read("peSeparator.ItemIndex").isValid())
        Ui->peSeparator->setCurrentIndex(read("peSeparator.ItemIndex").toInt());
    if (has("peSeparator.Text") && read("peSeparator.Text").isValid())
        Ui->peSeparator->setEditText(read("peSeparator.Text").toString());
    if (has("se.Lines") && read("se.Lines").isValid())
        Ui->se->SetText(read("se.Lines").toString());
    // This value and the next are not applied to a control. They are kept as read and written back
    // by SaveSettings, so saving does not change them.
    if (has("ConnectionsGrid.Height"))
        FConnectionsGridHeight = read("ConnectionsGrid.Height");
    if (has("tbShowGroupping.DrawPosition"))
        FGrouppingDrawPosition = read("tbShowGroupping.DrawPosition");
    // 0 stands for a name not listed, a missing value or one that is no number; the size is then
    // left alone.
    const auto size = [&](const char *Name) { return has(Name) ? read(Name).toInt() : 0; };
    if (const int height = size("SqlPanel.Height"); height > 0) {
        QList<int> sizes = Ui->RightSplitter->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        // Height moves only between the editor and the grid, whose sum stays the same: 200 and 300
        // with a stored 350 become 350 and 150. A stored 500 or more would leave the grid nothing
        // and is ignored.
        if (total > height) {
            sizes[0] = height;
            sizes[1] = total - height;
            Ui->RightSplitter->setSizes(sizes);
        }
    }
    // Follows the editor's height, so the log takes its share from what the grid has after that
    // step. The editor's pane is not changed again.
    if (const int height = size("LogPanel.Height"); height > 0) {
        QList<int> sizes = Ui->RightSplitter->sizes();
        const int total = sizes.value(1) + sizes.value(2);
        if (total > height) {
            sizes[2] = height;
            sizes[1] = total - height;
            Ui->RightSplitter->setSizes(sizes);
        }
    }
    // Despite its name the value is the width of the table panel, the first pane of Panel1, not of
    // the whole splitter.
    if (const int width = size("Panel1.Width"); width > 0) {
        QList<int> sizes = Ui->Panel1->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        if (total > width) {
            sizes[0] = width;
            sizes[1] = total - width;
            Ui->Panel1->setSizes(sizes);
        }
    }
    // Toggles that already had their stored state sent no signal, so everything is applied once
    // more at the end.
    ApplyToggles();
}

// The counterpart of RestoreSettings: writes the listed values under the same names and remembers
// the storage, path and names for later saves.
void TSqlFrm::SaveSettings(TAppRegistryStorage &Storage, const QString &Path, const QStringList &Names)
{
    FStorage = &Storage;
    FStoragePath = Path;
    FStoredNames = Names;
    const auto has = [&](const char *Name) { return Names.contains(QLatin1String(Name)); };
    // The filter by Names sits in this helper, so the calls below can offer every value without
    // asking first.
    const auto write = [&](const char *Name, const QVariant &Value) {
        if (has(Name))
            Storage.Write(Path, QString::fromLatin1(Name), Value);
    };
    for (QAction *toggle :
         {Ui->tbReadOnly, Ui->tbOptimizeWidth, Ui->tbShowGroupping, Ui->tbShowConnections, Ui->tbShowLog,
          Ui->tbShowSql, Ui->tbClearLog, Ui->tbAutoComplete, Ui->tbEnableMRU, Ui->tbIncS}) {
        const QString name = toggle->objectName() + QStringLiteral(".Down");
        if (Names.contains(name))
            Storage.WriteBool(Path, name, toggle->isChecked());
    }
    write("seRecords.Value", Ui->seRecords->value());
    write("peSeparator.ItemIndex", Ui->peSeparator->currentIndex());
    write("peSeparator.Text", Ui->peSeparator->currentText());
    write("se.Lines", Ui->se->Text());
    // Valid only if a restore has read a value; without one, no empty entry is written.
    if (FConnectionsGridHeight.isValid())
        write("ConnectionsGrid.Height", FConnectionsGridHeight);
    if (FGrouppingDrawPosition.isValid())
        write("tbShowGroupping.DrawPosition", FGrouppingDrawPosition);
    // A hidden pane has the size 0 in its splitter, which would replace the height the user chose.
    // The same test guards the two sizes below. isVisible is also false while the window itself is
    // hidden, so a save at that time leaves the stored sizes alone.
    if (Ui->SqlPanel->isVisible())
        write("SqlPanel.Height", Ui->RightSplitter->sizes().value(0));
    if (Ui->LogPanel->isVisible())
        write("LogPanel.Height", Ui->RightSplitter->sizes().value(2));
    if (Ui->TablesPanel->isVisible())
        write("Panel1.Width", Ui->Panel1->sizes().value(0));
    write("TablesPanel.Height", Ui->TablesPanel->height());
    Storage.Sync();
}

} // namespace ferrolin
