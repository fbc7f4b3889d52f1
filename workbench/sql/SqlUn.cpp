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
    auto *panel = new QWidget(Parent);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *caption = new QWidget(panel);
    auto *captionLayout = new QHBoxLayout(caption);
    captionLayout->setContentsMargins(4, 2, 2, 2);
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
    return A.ConnectionType == B.ConnectionType && A.Logon.Server == B.Logon.Server &&
           A.Logon.Port == B.Logon.Port && A.Logon.Database == B.Logon.Database &&
           A.Logon.UserName == B.Logon.UserName && A.Logon.Password == B.Logon.Password &&
           A.SourceFile == B.SourceFile && A.Directory == B.Directory &&
           A.Driver.OraConnectAs == B.Driver.OraConnectAs && A.Tls == B.Tls;
}

} // namespace

TSqlFrm::TSqlFrm(QWidget *Parent)
    : QWidget(Parent)
{
    setObjectName(QStringLiteral("sql"));
    FRunner = new TSqlJobRunner(this);
    FRunner->OnCancel = [this] {
        if (FSession)
            FSession->Cancel();
    };
    Result = new TSqlResultModel(*FRunner, this);
    BuildToolBars();
    BuildPanels();
    BuildMenus();

    connect(FRunner, &TSqlJobRunner::BusyChanged, this, [this](bool Busy) {
        for (QWidget *w : {static_cast<QWidget *>(tbMain), static_cast<QWidget *>(tbSql),
                           static_cast<QWidget *>(lbTables)})
            w->setEnabled(!Busy);
        tbStop->setEnabled(Busy);
        UpdateGridCommands();
    });
    connect(Result, &TSqlResultModel::PageLoaded, this, [this](const QString &Error) {
        if (!Error.isEmpty()) {
            LogPanel->SetSQL(FLastQuery);
            LogPanel->SetMessage(
                QStringLiteral("The rows after row %1 were not read: %2").arg(Result->rowCount()).arg(Error),
                2);
        }
        if (tbOptimizeWidth->isChecked())
            OptimizeGrid(*grid);
    });
    auto *f6 = new QShortcut(QKeySequence(Qt::Key_F6), this);
    f6->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f6, &QShortcut::activated, this, &TSqlFrm::RunSql);
    tbStop->setEnabled(false);
    ApplyToggles();
    UpdateGridCommands();
    FocusEditor();
    NameParts({{tbSystem, "tbSystem"},
               {tbAddTab, "tbAddTab"},
               {tbSql, "tbSql"},
               {tbRunSql, "tbRunSql"},
               {tbRunScript, "tbRunScript"},
               {tbGoOn, "tbGoOn"},
               {tbSqlBuild, "tbSqlBuild"},
               {tbLoadAll, "tbLoadAll"},
               {tbGrid, "tbGrid"},
               {tbRefresh, "tbRefresh"},
               {tbAdd, "tbAdd"},
               {tbPost, "tbPost"},
               {tbDelete, "tbDelete"},
               {tbClone, "tbClone"},
               {tbPrint, "tbPrint"},
               {tbPreview, "tbPreview"},
               {tbExport, "tbExport"},
               {tbImport, "tbImport"},
               {tbExcel, "tbExcel"},
               {tbVertical, "tbVertical"},
               {tbStop, "tbStop"},
               {lbResultState, "lbResultState"},
               {edSearch, "edSearch"},
               {btnHistory, "btnHistory"},
               {btnPrevious, "btnPrevious"},
               {btnNext, "btnNext"},
               {edGridSearch, "edGridSearch"},
               {gridGroups, "gridGroups"},
               {ResultGrid, "ResultGrid"},
               {RightSplitter, "RightSplitter"}});
}

TSqlFrm::TSqlFrm(QWidget *Parent, WId AParentWnd)
    : TSqlFrm(Parent)
{
    FParentWnd = AParentWnd;
    FHostWindow = OwnByHostWindow(*this, AParentWnd);
}

void TSqlFrm::ServeTableBrowser()
{
    tbShowConnections->setToolTip(QStringLiteral("Show Tables List"));
    tbAddTab->setVisible(false);
}

bool TSqlFrm::ShowsSystemTables() const
{
    return tbSystem->isChecked();
}

void TSqlFrm::FocusEditor()
{
    se->Editor().setFocus();
}

TSqlFrm::~TSqlFrm()
{
    // The worker and the result reach the session: both end before it.
    FRunner->Cancel();
    FRunner->Wait();
    delete Result;
    Result = nullptr;
    FSession.reset();
}

QAction *TSqlFrm::AddButton(QToolBar *Bar, const QString &Caption, const QString &Hint, int Image, bool Check)
{
    QAction *action = Bar->addAction(ZelImages().Image(Image), Caption);
    action->setToolTip(Hint);
    action->setCheckable(Check);
    return action;
}

void TSqlFrm::BuildToolBars()
{
    tbMain = new QToolBar(this);
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setIconSize(QSize(16, 16));
    tbMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Double-clicking the bar switches between large and small buttons.
    tbMain->installEventFilter(this);
    tbShowSql = AddButton(tbMain, QStringLiteral("SQL"), QStringLiteral("Show Sql Statement"), imgEdit, true);
    tbShowSql->setObjectName(QStringLiteral("tbShowSql"));
    tbShowSql->setChecked(true);
    tbShowConnections = AddButton(tbMain, QStringLiteral("Connect..."), QStringLiteral("Show Connections"),
                                  imgRepository, true);
    tbShowConnections->setObjectName(QStringLiteral("tbShowConnections"));
    tbShowConnections->setChecked(true);
    tbShowLog = AddButton(tbMain, QStringLiteral("Log"), QStringLiteral("Show Log"), imgLog, true);
    tbShowLog->setObjectName(QStringLiteral("tbShowLog"));
    tbShowLog->setChecked(true);
    tbSystem =
        AddButton(tbMain, QStringLiteral("System"), QStringLiteral("Show System Tables"), imgTable, true);
    tbAddTab = AddButton(tbMain, QStringLiteral("Add Tab"), QStringLiteral("Add Tab"), imgAddColumn);
    tbAutoComplete = AddButton(tbMain, QStringLiteral("Auto Comp.."),
                               QStringLiteral("Enable SQL Auto Complete"), imgKeyword, true);
    tbAutoComplete->setObjectName(QStringLiteral("tbAutoComplete"));

    tbSql = new QToolBar(this);
    tbSql->setIconSize(QSize(16, 16));
    const auto editorButton = [this](const QString &Caption, const QString &Hint, int Image) {
        return AddButton(tbSql, Caption, Hint, Image);
    };
    QAction *open = editorButton(QStringLiteral("Open"), QStringLiteral("Open"), imgOpen);
    QAction *save = editorButton(QStringLiteral("Save"), QStringLiteral("Save"), imgSave);
    QAction *print = editorButton(QStringLiteral("Print"), QStringLiteral("Print"), imgPrint);
    QAction *preview =
        editorButton(QStringLiteral("Preview"), QStringLiteral("Print Preview"), imgPrintPreview);
    tbSql->addSeparator();
    QAction *cut = editorButton(QStringLiteral("Cut"), QStringLiteral("Cut"), imgCut);
    QAction *copy = editorButton(QStringLiteral("Copy"), QStringLiteral("Copy"), imgCopy);
    QAction *paste = editorButton(QStringLiteral("Paste"), QStringLiteral("Paste"), imgPaste);
    QAction *undo = editorButton(QStringLiteral("Undo"), QStringLiteral("Undo"), imgUndo);
    QAction *redo = editorButton(QStringLiteral("Redo"), QStringLiteral("Redo"), imgRedo);
    tbSql->addSeparator();
    QAction *find = editorButton(QStringLiteral("Find"), QStringLiteral("Search"), imgSearch);
    QAction *repeat = editorButton(QStringLiteral("Repeat"), QStringLiteral("Repeat Search"), imgSearchNext);
    QAction *replace = editorButton(QStringLiteral("Replace"), QStringLiteral("Replace"), imgReplace);
    tbSql->addSeparator();
    tbClearLog =
        AddButton(tbSql, QStringLiteral("Clear Log"), QStringLiteral("Clear Log Before Run"), imgClear, true);
    tbClearLog->setObjectName(QStringLiteral("cbAutoClearLog"));
    // The two runs show their captions, so that they are told apart.
    const auto runButton = [this](const QString &Caption, const QString &Hint) {
        auto *action = new QAction(ZelImages().Image(imgRun), Caption, this);
        action->setToolTip(Hint);
        auto *button = new QToolButton(tbSql);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setProperty(KeepCaptionProperty, true);
        button->setAutoRaise(true);
        tbSql->addWidget(button);
        return action;
    };
    tbRunSql = runButton(QStringLiteral("Run SQL"), QStringLiteral("Run Sql (F6)"));
    tbRunScript = runButton(QStringLiteral("Run Script"), QStringLiteral("Run as script"));
    tbGoOn =
        AddButton(tbSql, QStringLiteral("Go On"),
                  QStringLiteral("Run the rest of a script after a failing statement"), imgStopOnError, true);
    tbSqlBuild =
        AddButton(tbSql, QStringLiteral("SQL Build..."), QStringLiteral("Sql Builder"), imgSqlBuilder);
    tbLoadAll = AddButton(tbSql, QStringLiteral("Load All"), QStringLiteral("Load All"), imgRefresh, true);
    seRecords = new QSpinBox(tbSql);
    seRecords->setObjectName(QStringLiteral("seRecords"));
    seRecords->setRange(0, 1000000000);
    seRecords->setValue(1000);
    seRecords->setToolTip(QStringLiteral("Records to Fetch"));
    seRecords->setFixedHeight(22);
    seRecords->setMinimumWidth(80);
    QAction *recordsAction = tbSql->addWidget(seRecords);
    peSeparator = new QComboBox(tbSql);
    peSeparator->setObjectName(QStringLiteral("peSeparator"));
    peSeparator->setEditable(true);
    peSeparator->addItems({QStringLiteral("GO"), QStringLiteral("/"), QStringLiteral(";")});
    peSeparator->setCurrentIndex(0);
    peSeparator->setToolTip(QStringLiteral("Sql Statements Delimiter"));
    peSeparator->setMinimumWidth(60);
    tbSql->addWidget(peSeparator);
    connect(tbLoadAll, &QAction::toggled, recordsAction,
            [recordsAction](bool On) { recordsAction->setVisible(!On); });

    tbGrid = new QToolBar(this);
    tbGrid->setIconSize(QSize(16, 16));
    tbRefresh = AddButton(tbGrid, QStringLiteral("Refresh"), QStringLiteral("Refresh"), imgRefresh);
    tbAdd = AddButton(tbGrid, QStringLiteral("Add"), QStringLiteral("Add"), imgAddColumn);
    tbPost = AddButton(tbGrid, QStringLiteral("Post"), QStringLiteral("Post"), imgCheck);
    tbDelete = AddButton(tbGrid, QStringLiteral("Delete"), QStringLiteral("Delete Selected Records"),
                         imgDeleteColumn);
    tbClone = AddButton(tbGrid, QStringLiteral("Clone"), QStringLiteral("Clone Record"), imgCopy);
    tbGrid->addSeparator();
    tbPrint = AddButton(tbGrid, QStringLiteral("Print"), QStringLiteral("Print"), imgPrint);
    tbPreview = AddButton(tbGrid, QStringLiteral("Preview"), QStringLiteral("Preview"), imgPrintPreview);
    tbExport = AddButton(tbGrid, QStringLiteral("Export"), QStringLiteral("Export Data"), imgSaveAs);
    tbImport = AddButton(tbGrid, QStringLiteral("Import"), QStringLiteral("Import Data"), imgImport);
    tbExcel = AddButton(tbGrid, QStringLiteral("Excell"), QStringLiteral("Export To Excel"), imgExcel);
    tbShowGroupping =
        AddButton(tbGrid, QStringLiteral("Gropping"), QStringLiteral("Show Groupping"), imgFolder, true);
    tbShowGroupping->setObjectName(QStringLiteral("tbShowGroupping"));
    tbGrid->addSeparator();
    tbOptimizeWidth =
        AddButton(tbGrid, QStringLiteral("Width"), QStringLiteral("Optimize Column Width"), imgScale, true);
    tbOptimizeWidth->setObjectName(QStringLiteral("tbOptimizeWidth"));
    tbReadOnly =
        AddButton(tbGrid, QStringLiteral("Read Only"), QStringLiteral("Read Only"), imgReadOnly, true);
    tbReadOnly->setObjectName(QStringLiteral("tbReadOnly"));
    tbIncS = AddButton(tbGrid, QStringLiteral("Search"), QStringLiteral("Enable Incremental Search"),
                       imgSearch, true);
    tbIncS->setObjectName(QStringLiteral("tbIncS"));
    tbVertical = AddButton(tbGrid, QStringLiteral("Vertical"), QStringLiteral("Show Vertical Grid"),
                           imgShowMapping, true);
    tbVertical->setChecked(true);
    tbEnableMRU =
        AddButton(tbGrid, QStringLiteral("MRU"), QStringLiteral("Enable MRU List"), imgListItem, true);
    tbEnableMRU->setObjectName(QStringLiteral("tbEnableMRU"));
    tbGrid->addSeparator();
    tbStop = AddButton(tbGrid, QStringLiteral("Stop"), QStringLiteral("Stop the running statement"), imgStop);
    lbResultState = new QLabel(tbGrid);
    lbResultState->setContentsMargins(8, 0, 4, 0);
    tbGrid->addWidget(lbResultState);

    // The editor's commands on the second tool bar act on the editor frame's own buttons.
    connect(open, &QAction::triggered, this, [this] { se->Command(TTextEditorFrame::ecOpen)->trigger(); });
    connect(save, &QAction::triggered, this, [this] { se->Command(TTextEditorFrame::ecSave)->trigger(); });
    connect(print, &QAction::triggered, this,
            [this] { ZelPrinting().PrintSynEdit(se->Editor(), QStringLiteral("Sql Script")); });
    connect(preview, &QAction::triggered, this,
            [this] { ZelPrinting().PreviewSynEdit(se->Editor(), QStringLiteral("Sql Script")); });
    connect(cut, &QAction::triggered, this, [this] { se->Command(TTextEditorFrame::ecCut)->trigger(); });
    connect(copy, &QAction::triggered, this, [this] { se->Command(TTextEditorFrame::ecCopy)->trigger(); });
    connect(paste, &QAction::triggered, this, [this] { se->Command(TTextEditorFrame::ecPaste)->trigger(); });
    connect(undo, &QAction::triggered, this, [this] { se->Command(TTextEditorFrame::ecUndo)->trigger(); });
    connect(redo, &QAction::triggered, this, [this] { se->Command(TTextEditorFrame::ecRedo)->trigger(); });
    connect(find, &QAction::triggered, this, [this] { se->Command(TTextEditorFrame::ecSearch)->trigger(); });
    connect(repeat, &QAction::triggered, this,
            [this] { se->Command(TTextEditorFrame::ecRepeat)->trigger(); });
    connect(replace, &QAction::triggered, this,
            [this] { se->Command(TTextEditorFrame::ecReplace)->trigger(); });
    connect(tbRunSql, &QAction::triggered, this, &TSqlFrm::RunSql);
    connect(tbRunScript, &QAction::triggered, this, &TSqlFrm::RunScript);
    connect(tbSqlBuild, &QAction::triggered, this,
            [this] { SetSqlText(BuildSqlWithQueryBuilder(FConnection, SqlText(), this)); });
    connect(tbRefresh, &QAction::triggered, this, &TSqlFrm::Refresh);
    connect(tbAdd, &QAction::triggered, this, &TSqlFrm::AddRecord);
    connect(tbPost, &QAction::triggered, this, &TSqlFrm::PostRecords);
    connect(tbDelete, &QAction::triggered, this, &TSqlFrm::DeleteRecords);
    connect(tbClone, &QAction::triggered, this, &TSqlFrm::CloneRecord);
    // Export and print take every row of the result: the rows not read yet are read first.
    for (QAction *print : {tbPrint, tbPreview})
        connect(print, &QAction::triggered, this, [this] {
            if (ResultGrid->ReadAllRows())
                ZelPrinting().PrintPreviewGrid(*grid, QString());
        });
    connect(tbExport, &QAction::triggered, this, [this] {
        ZelGridExportCommand().ExportGrid(*grid, [this] { return ResultGrid->ReadAllRows(); });
    });
    connect(tbImport, &QAction::triggered, this, &TSqlFrm::ImportData);
    connect(tbExcel, &QAction::triggered, this, &TSqlFrm::ExportToWorkbook);
    connect(tbStop, &QAction::triggered, this, &TSqlFrm::Cancel);
    for (QAction *toggle : {tbShowSql, tbShowConnections, tbAutoComplete, tbReadOnly, tbIncS, tbVertical,
                            tbEnableMRU, tbOptimizeWidth, tbShowGroupping})
        connect(toggle, &QAction::toggled, this, &TSqlFrm::ApplyToggles);
    connect(tbShowLog, &QAction::toggled, this, &TSqlFrm::ShowLogPanel);
}

void TSqlFrm::BuildPanels()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbMain);
    layout->addWidget(tbSql);

    Panel1 = new QSplitter(Qt::Horizontal, this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setChildrenCollapsible(false);
    QToolButton *closeTables = nullptr;
    TablesPanel = CaptionPanel(QStringLiteral("Tables"), Panel1, &closeTables, &TablesCaption);
    TablesPanel->setObjectName(QStringLiteral("TablesPanel"));
    edSearch = new QLineEdit(TablesPanel);
    edSearch->setPlaceholderText(QStringLiteral("Incremental Search"));
    edSearch->setClearButtonEnabled(true);
    TablesPanel->layout()->addWidget(edSearch);
    lbTables = new QListWidget(TablesPanel);
    lbTables->setObjectName(QStringLiteral("lbTables"));
    lbTables->setContextMenuPolicy(Qt::CustomContextMenu);
    TablesPanel->layout()->addWidget(lbTables);
    Panel1->addWidget(TablesPanel);
    connect(closeTables, &QToolButton::clicked, this, [this] { tbShowConnections->setChecked(false); });
    connect(edSearch, &QLineEdit::textChanged, this, &TSqlFrm::FilterTables);
    connect(lbTables, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *Item) { PreviewTable(Item->text()); });
    connect(lbTables, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *Item) { SetSqlText(TablePreviewSql(Item->text())); });

    RightSplitter = new QSplitter(Qt::Vertical, Panel1);
    RightSplitter->setChildrenCollapsible(false);
    SqlPanel = new QWidget(RightSplitter);
    SqlPanel->setObjectName(QStringLiteral("SqlPanel"));
    auto *sqlLayout = new QHBoxLayout(SqlPanel);
    sqlLayout->setContentsMargins(0, 0, 0, 0);
    sqlLayout->setSpacing(0);
    se = new TTextEditorFrame(SqlPanel);
    se->setObjectName(QStringLiteral("se"));
    se->SetToolBarVisible(false);
    se->SetLexer(new TZelSqlLexer(se));
    se->FileFilter = QStringLiteral("All Files [*.*]|*.*|SQL Scripts  [*.sql]|*.sql");
    se->DefaultExtension = QStringLiteral("sql");
    sqlLayout->addWidget(se, 1);
    auto *historyButtons = new QVBoxLayout;
    historyButtons->setContentsMargins(2, 2, 2, 2);
    const auto historyButton = [&](int Image, const QString &Hint) {
        auto *button = new QToolButton(SqlPanel);
        button->setIcon(ZelImages().Image(Image));
        button->setToolTip(Hint);
        button->setAutoRaise(true);
        historyButtons->addWidget(button);
        return button;
    };
    btnHistory = historyButton(imgLog, QStringLiteral("Sql History"));
    btnPrevious = historyButton(imgPreviousPage, QStringLiteral("Previous Sql Statement"));
    btnNext = historyButton(imgNextPage, QStringLiteral("Next Sql Statement"));
    historyButtons->addStretch(1);
    sqlLayout->addLayout(historyButtons);
    connect(btnHistory, &QToolButton::clicked, this, &TSqlFrm::ShowHistory);
    connect(btnPrevious, &QToolButton::clicked, this, &TSqlFrm::PreviousStatement);
    connect(btnNext, &QToolButton::clicked, this, &TSqlFrm::NextStatement);
    RightSplitter->addWidget(SqlPanel);

    auto *gridPanel = new QWidget(RightSplitter);
    auto *gridLayout = new QVBoxLayout(gridPanel);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    gridLayout->addWidget(tbGrid);
    edGridSearch = new QLineEdit(gridPanel);
    edGridSearch->setPlaceholderText(QStringLiteral("Search in the grid"));
    edGridSearch->setClearButtonEnabled(true);
    gridLayout->addWidget(edGridSearch);
    connect(edGridSearch, &QLineEdit::textChanged, this, &TSqlFrm::SearchGrid);
    ResultGrid = new TSqlResultGrid(*Result, gridPanel);
    ResultGrid->MayWrite = [this] { return !Busy(); };
    grid = &ResultGrid->RowsView();
    grid->setObjectName(QStringLiteral("grid"));
    QFont font = grid->font();
    font.setPointSize(GridFontSize + 1);
    grid->setFont(font);
    gridGroups = &ResultGrid->GroupedView();
    vgrid = &ResultGrid->RecordView();
    vgrid->setObjectName(QStringLiteral("vgrid"));
    vgrid->setFont(font);
    ResultGrid->setSizes({600, 220});
    gridLayout->addWidget(ResultGrid, 1);
    RightSplitter->addWidget(gridPanel);
    connect(Result, &QAbstractItemModel::modelReset, this, &TSqlFrm::UpdateGridCommands);
    connect(ResultGrid, &TSqlResultGrid::WriteFailed, this, &TSqlFrm::ReportPostError);
    connect(Result, &QAbstractItemModel::rowsInserted, this, &TSqlFrm::UpdateGridCommands);
    connect(Result, &QAbstractItemModel::rowsRemoved, this, &TSqlFrm::UpdateGridCommands);

    LogPanel = new TSqlLogFrame(RightSplitter);
    LogPanel->setObjectName(QStringLiteral("LogPanel"));
    // Its caption and a row or two of the log: the log's 150 pixels fit below its least size.
    LogPanel->setMinimumHeight(80);
    RightSplitter->addWidget(LogPanel);
    // The log opens 150 pixels high (as "Log" shows it); the editor and the grid share the rest.
    RightSplitter->setStretchFactor(0, 2);
    RightSplitter->setStretchFactor(1, 3);
    RightSplitter->setStretchFactor(2, 0);
    RightSplitter->setSizes({200, 300, 150});
    connect(LogPanel, &TSqlLogFrame::CloseClicked, this, [this] { tbShowLog->setChecked(false); });

    Panel1->addWidget(RightSplitter);
    Panel1->setStretchFactor(1, 1);
    Panel1->setSizes({200, 760});
    layout->addWidget(Panel1, 1);
}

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
    tablesMenu->addAction(QStringLiteral("Refresh"), this, &TSqlFrm::TablesOutdated);
    connect(lbTables, &QWidget::customContextMenuRequested, this, [this, tablesMenu](const QPoint &At) {
        tablesMenu->popup(lbTables->viewport()->mapToGlobal(At));
    });

    // The editor's menu: the clipboard with Select All, undo, print and search.
    auto *editorMenu = new QMenu(this);
    editorMenu->setObjectName(QStringLiteral("pmEditor"));
    QsciScintilla *editor = &se->Editor();
    const auto editorItem = [&](const QString &Caption, QAction *Button, const QKeySequence &Keys) {
        QAction *item = editorMenu->addAction(Button->icon(), Caption, Button, &QAction::trigger);
        item->setShortcut(Keys);
        return item;
    };
    editorItem(QStringLiteral("Cut"), se->Command(TTextEditorFrame::ecCut),
               QKeySequence(Qt::CTRL | Qt::Key_X));
    editorItem(QStringLiteral("Copy"), se->Command(TTextEditorFrame::ecCopy),
               QKeySequence(Qt::CTRL | Qt::Key_C));
    editorItem(QStringLiteral("Paste"), se->Command(TTextEditorFrame::ecPaste),
               QKeySequence(Qt::CTRL | Qt::Key_V));
    editorMenu->addAction(QStringLiteral("Select All"), editor, [editor] { editor->selectAll(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    editorItem(QStringLiteral("Undo"), se->Command(TTextEditorFrame::ecUndo),
               QKeySequence(Qt::CTRL | Qt::Key_Z));
    editorItem(QStringLiteral("Redo"), se->Command(TTextEditorFrame::ecRedo),
               QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace));
    editorMenu->addSeparator();
    editorMenu
        ->addAction(se->Command(TTextEditorFrame::ecPrint)->icon(), QStringLiteral("Print"), this,
                    [this] { ZelPrinting().PrintSynEdit(se->Editor(), QStringLiteral("Sql Script")); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    editorMenu->addAction(
        se->Command(TTextEditorFrame::ecPreview)->icon(), QStringLiteral("Preview"), this,
        [this] { ZelPrinting().PreviewSynEdit(se->Editor(), QStringLiteral("Sql Script")); });
    editorMenu->addSeparator();
    editorItem(QStringLiteral("Search"), se->Command(TTextEditorFrame::ecSearch),
               QKeySequence(Qt::CTRL | Qt::Key_F));
    editorItem(QStringLiteral("Repeat Search"), se->Command(TTextEditorFrame::ecRepeat),
               QKeySequence(Qt::Key_F3));
    editorItem(QStringLiteral("Replace"), se->Command(TTextEditorFrame::ecReplace),
               QKeySequence(Qt::CTRL | Qt::Key_R));
    disconnect(editor, &QWidget::customContextMenuRequested, nullptr, nullptr);
    connect(editor, &QWidget::customContextMenuRequested, this,
            [editor, editorMenu](const QPoint &At) { editorMenu->popup(editor->mapToGlobal(At)); });

    auto *gridMenu = new QMenu(this);
    gridMenu->addAction(tbRefresh->icon(), QStringLiteral("Refresh"), QKeySequence(Qt::Key_F5), this,
                        &TSqlFrm::Refresh);
    gridMenu->addAction(tbAdd->icon(), QStringLiteral("Add"), QKeySequence(Qt::Key_Insert), this,
                        &TSqlFrm::AddRecord);
    gridMenu->addAction(tbDelete->icon(), QStringLiteral("Delete"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
                        this, &TSqlFrm::DeleteRecords);
    gridMenu->addSeparator();
    gridMenu->addAction(tbPrint->icon(), QStringLiteral("Print"), tbPrint, &QAction::trigger);
    gridMenu->addAction(tbPreview->icon(), QStringLiteral("Preview"), tbPreview, &QAction::trigger);
    gridMenu->addAction(tbExport->icon(), QStringLiteral("Export Data"), tbExport, &QAction::trigger);
    for (QAction *action : gridMenu->actions()) {
        action->setShortcutContext(Qt::WidgetShortcut);
        grid->addAction(action);
    }
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, gridMenu](const QPoint &At) { gridMenu->popup(grid->viewport()->mapToGlobal(At)); });
}

void TSqlFrm::SetConnection(const TReaderConnection &Value)
{
    if (FSession && !SameDatabase(FConnection, Value))
        CloseConnection();
    FConnection = Value;
    ZelKeywords().SetSQLDialect(FConnection);
    ZelKeywords().AssignKeywords(se->scp);
    // The highlighter reads its key words when it is set.
    se->Editor().setLexer(se->Lexer());
}

void TSqlFrm::SetTables(const QStringList &Names)
{
    FTables = Names;
    FilterTables();
}

void TSqlFrm::FilterTables()
{
    const QString selected = SelectedTable();
    const QString text = edSearch->text();
    lbTables->clear();
    for (const QString &name : FTables)
        if (text.isEmpty() || name.contains(text, Qt::CaseInsensitive))
            lbTables->addItem(name);
    SelectTable(selected);
}

QString TSqlFrm::SelectedTable() const
{
    const QListWidgetItem *item = lbTables->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

void TSqlFrm::SelectTable(const QString &Name)
{
    const QList<QListWidgetItem *> found = lbTables->findItems(Name, Qt::MatchExactly);
    if (!Name.isEmpty() && !found.isEmpty())
        lbTables->setCurrentItem(found.constFirst());
}

QString TSqlFrm::SqlText() const
{
    return se->Text();
}

void TSqlFrm::SetSqlText(const QString &Value)
{
    se->SetText(Value);
}

const TNameQuotes *TSqlFrm::Quotes() const
{
    if (!Connected())
        return nullptr;
    FQuotes = FSession->Quotes();
    return &FQuotes;
}

QString TSqlFrm::TablePreviewSql(const QString &Table) const
{
    return ferrolin::TablePreviewSql(FConnection, Table, seRecords->value(), tbLoadAll->isChecked(),
                                     Quotes());
}

void TSqlFrm::PostStatus(const QString &Status)
{
    emit StatusChanged(Status.left(255));
}

bool TSqlFrm::Connected() const
{
    return FSession && FSession->Connected();
}

bool TSqlFrm::OpenConnection()
{
    if (Connected())
        return true;
    try {
        if (!FSession) {
            FSession = std::make_unique<TSqlConnection>(FConnection);
            FSession->StopRequested = [runner = FRunner] { return runner->Cancelled(); };
        }
        PostStatus(QStringLiteral("Connecting"));
        FRunner->Run([this] { FSession->Connect(); });
    } catch (const EZelError &e) {
        PostStatus(e.message());
        Prompts().ShowError(e.message());
        return false;
    }
    PostStatus(QStringLiteral("Connected!"));
    return true;
}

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

bool TSqlFrm::NothingToExecute()
{
    if (!se->Text().trimmed().isEmpty())
        return false;
    Prompts().ShowError(QStringLiteral("Nothing to execute!"));
    return true;
}

QString TSqlFrm::Delimiter() const
{
    return peSeparator->currentText().trimmed();
}

QString TSqlFrm::RunText(bool FromCaret) const
{
    QsciScintilla &editor = se->Editor();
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
    return se->Lines().mid(line).join(QStringLiteral("\r\n"));
}

bool TSqlFrm::SettlePendingEdits()
{
    if (!Result->HasPendingEdits())
        return true;
    switch (
        Prompts().AskSaveChanges(QStringLiteral("The grid holds changes that are not written yet. Write them "
                                                "to the table?"))) {
    case saSave:
        return PostRecords();
    case saDiscard:
        Result->CancelAllEdits();
        return true;
    default:
        return false;
    }
}

bool TSqlFrm::RunStatement(const QString &Sql, const QString &Where, const QString &FailNote)
{
    PostStatus(QStringLiteral("Executing"));
    LogPanel->SetSQL(Sql);
    const bool asQuery = OpensAsQuery(Sql, SqlSyntaxOf(FConnection.ConnectionType));
    // "Records to Fetch" 0 reads everything, as "Load All" does.
    const bool loadAll = tbLoadAll->isChecked() || seRecords->value() == 0;
    const int pageRows = loadAll ? 65535 : seRecords->value();
    std::optional<TSqlResultModel::TPrepared> prepared;
    try {
        TSqlConnection &session = *FSession;
        FRunner->Run([&] {
            std::unique_ptr<TDbQuery> cursor = session.Run(Sql, asQuery);
            if (cursor)
                prepared = TSqlResultModel::Prepare(session, Sql, std::move(cursor), pageRows);
        });
    } catch (const EZelError &e) {
        QString message = e.message();
        if (FRunner->Cancelled())
            message = QStringLiteral("Stopped: ") + message;
        LogPanel->SetMessage(Where + message + FailNote, 2);
        PostStatus(QStringLiteral("Error"));
        FHistory.Add(Sql);
        return false;
    }
    FHistory.Add(Sql);
    QString message = QStringLiteral("OK.");
    if (prepared) {
        FLastQuery = Sql;
        Result->PageRows = pageRows;
        Result->LoadAll = loadAll;
        Result->Show(*FSession, std::move(*prepared));
        if (tbOptimizeWidth->isChecked())
            OptimizeGrid(*grid);
        if (Result->LoadAll && Result->canFetchMore(QModelIndex()))
            Result->fetchMore(QModelIndex());
        if (!Result->Target().Editable)
            message +=
                QStringLiteral(" The result is read-only: ") + Result->Target().Reason + QLatin1Char('.');
    }
    PostStatus(QStringLiteral("OK."));
    LogPanel->SetMessage(message, 0);
    static const QStringList schemaWords = {QStringLiteral("CREATE"), QStringLiteral("DROP"),
                                            QStringLiteral("ALTER"), QStringLiteral("RENAME")};
    if (schemaWords.contains(FirstSqlWord(Sql, SqlSyntaxOf(FConnection.ConnectionType))))
        emit TablesOutdated();
    return true;
}

void TSqlFrm::PreviewTable(const QString &Table)
{
    if (Table.isEmpty() || Busy() || !SettlePendingEdits())
        return;
    if (!OpenConnection())
        return;
    Result->Close();
    QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    RunStatement(TablePreviewSql(Table), QString(), QString());
    QApplication::restoreOverrideCursor();
}

void TSqlFrm::RunSql()
{
    if (Busy())
        return;
    // An empty editor with a table chosen previews that table; a text of the user's own is never
    // replaced.
    if (se->Text().trimmed().isEmpty() && !SelectedTable().isEmpty())
        SetSqlText(TablePreviewSql(SelectedTable()));
    if (NothingToExecute())
        return;
    if (tbClearLog->isChecked())
        LogPanel->Clear();
    if (!SettlePendingEdits() || !OpenConnection())
        return;
    const QList<TSqlStatement> statements =
        SplitSqlStatements(RunText(true), Delimiter(), SqlSyntaxOf(FConnection.ConnectionType));
    if (statements.isEmpty()) {
        Prompts().ShowError(QStringLiteral("Nothing to execute!"));
        return;
    }
    RunStatement(statements.constFirst().Text, QString(), QString());
}

void TSqlFrm::RunScript()
{
    if (Busy() || NothingToExecute())
        return;
    if (Delimiter().isEmpty()) {
        Prompts().ShowError(QStringLiteral("Select Sql Statements Delimiter first!"));
        return;
    }
    if (tbClearLog->isChecked())
        LogPanel->Clear();
    if (!SettlePendingEdits() || !OpenConnection())
        return;
    const QsciScintilla &editor = se->Editor();
    // A selection is run as it stands; its lines are counted from the selection's first line.
    int firstLine = 0;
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
        const QString note =
            last || tbGoOn->isChecked() ? QString() : QStringLiteral(" The script stopped here.");
        if (!RunStatement(s.Text, where, note) && (FRunner->Cancelled() || !tbGoOn->isChecked()))
            return;
    }
}

void TSqlFrm::Refresh()
{
    if (Busy() || FLastQuery.isEmpty() || !SettlePendingEdits() || !OpenConnection())
        return;
    Result->Close();
    RunStatement(FLastQuery, QString(), QString());
}

void TSqlFrm::UpdateGridCommands()
{
    const bool open = Result->Active();
    const bool editable = open && !Result->ReadOnly() && !Busy();
    const bool hidden = tbReadOnly->isChecked();
    for (QAction *edit : {tbAdd, tbPost, tbDelete, tbClone}) {
        edit->setVisible(!hidden);
        edit->setEnabled(editable);
    }
    for (QAction *command : {tbPrint, tbPreview, tbExport, tbExcel})
        command->setEnabled(open && !Busy());
    tbRefresh->setEnabled(!Busy() && !FLastQuery.isEmpty());
    if (!open)
        lbResultState->clear();
    else if (!Result->Target().Editable)
        lbResultState->setText(QStringLiteral("Read-only: ") + Result->Target().Reason);
    else
        lbResultState->setText(QStringLiteral("Editing %1").arg(Result->Target().Table));
}

void TSqlFrm::ApplyToggles()
{
    tbSql->setVisible(tbShowSql->isChecked());
    SqlPanel->setVisible(tbShowSql->isChecked());
    TablesPanel->setVisible(tbShowConnections->isChecked());
    LogPanel->setVisible(tbShowLog->isChecked());
    se->SetAutoComplete(tbAutoComplete->isChecked());
    Result->SetForcedReadOnly(tbReadOnly->isChecked());
    vgrid->setVisible(tbVertical->isChecked());
    edGridSearch->setVisible(tbIncS->isChecked());
    gridGroups->SetPanelVisible(tbShowGroupping->isChecked());
    SetMRUGrid(tbEnableMRU->isChecked(), *grid);
    if (tbOptimizeWidth->isChecked())
        OptimizeGrid(*grid);
    UpdateGridCommands();
}

void TSqlFrm::ShowLogPanel()
{
    if (!tbShowLog->isChecked()) {
        LogPanel->hide();
        return;
    }
    LogPanel->show();
    // The splitter gives the log and its handle their room first.
    QCoreApplication::sendPostedEvents(RightSplitter);
    // The rows above give up or take what the log needs; before the splitter has its height the
    // log keeps its share.
    constexpr int LogHeight = 150;
    QList<int> sizes = RightSplitter->sizes();
    if (sizes.size() < 3 || sizes[1] + sizes[2] <= LogHeight)
        return;
    sizes[1] += sizes[2] - LogHeight;
    sizes[2] = LogHeight;
    RightSplitter->setSizes(sizes);
}

void TSqlFrm::SetTheme(int Value)
{
    FTheme = Value == -1 ? 0 : Value;
    if (FTheme >= 0 && FTheme <= 13)
        ZelTheme().SetTheme(FTheme);
    TakeThemeColors();
    if (FStorage)
        SaveSettings(*FStorage, FStoragePath, FStoredNames);
}

void TSqlFrm::TakeThemeColors()
{
    for (QWidget *caption : {TablesCaption, SqlPanel})
        SetBackground(*caption, ZelTheme().PanelColor());
    LogPanel->TakeThemeColors();
    ResultGrid->TakeThemeColors();
    // The frame and its main panel show the style's second colour where no part covers them.
    for (QWidget *back : {static_cast<QWidget *>(this), static_cast<QWidget *>(Panel1)})
        SetBackground(*back, ZelTheme().BarColorTo());
}

void TSqlFrm::SearchGrid(const QString &Text)
{
    if (Text.isEmpty())
        return;
    for (int r = 0; r < Result->rowCount(); ++r)
        for (int c = 0; c < Result->columnCount(); ++c)
            if (Result->Text(r, c).contains(Text, Qt::CaseInsensitive)) {
                grid->setCurrentIndex(Result->index(r, c));
                return;
            }
}

bool TSqlFrm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == tbMain && Event->type() == QEvent::MouseButtonDblClick) {
        SetUseLargeIcons(!FUseLargeIcons);
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

void TSqlFrm::SetUseLargeIcons(bool Value)
{
    FUseLargeIcons = Value;
    // The first bar shows its captions beside the pictures when small, as it was designed.
    SizeToolBar(*tbMain, Value, Qt::ToolButtonTextBesideIcon);
    for (QToolBar *bar : {tbSql, tbGrid})
        SizeToolBar(*bar, Value);
}

void TSqlFrm::ReportPostError(const QString &Error)
{
    LogPanel->SetSQL(QStringLiteral("-- write back to ") + Result->Target().Table);
    LogPanel->SetMessage(Error, 2);
    PostStatus(QStringLiteral("Error"));
    Prompts().ShowError(Error);
}

void TSqlFrm::AddRecord()
{
    ResultGrid->AddRecord();
}

bool TSqlFrm::PostRecords()
{
    return ResultGrid->PostRecords();
}

void TSqlFrm::DeleteRecords()
{
    ResultGrid->DeleteRecords();
}

void TSqlFrm::CloneRecord()
{
    ResultGrid->CloneRecord();
}

void TSqlFrm::ExportToWorkbook()
{
    if (!Result->Active())
        return;
    TSaveFileChoice choice;
    choice.Filter = QStringLiteral("Microsoft Excel (*.xlsx)|*.xlsx");
    choice.DefaultSuffix = QStringLiteral("xlsx");
    choice.FileName = QStringLiteral("Tarvenix.xlsx");
    if (!Prompts().ChooseSaveFile(choice) || !ResultGrid->ReadAllRows())
        return;
    TGridView view = VisibleGrid(*grid);
    if (ShowingErrors([&] { ExportGridToFile(view, gefXlsx, choice.FileName); }) &&
        Prompts().Confirm(
            QStringLiteral("File is saved.\nWould you like to open file \"%1\" ?").arg(choice.FileName),
            false))
        ShellOpen(choice.FileName);
}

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
    if (!FSession || !SettlePendingEdits())
        return;
    bool kept = false;
    ShowingErrors([&] {
        // The native kinds bind typed values; the others (ODBC, Oracle) go through statements.
        TDbConnection *db =
            FSession->Connected() && DbDialectOf(FConnection.ConnectionType).Access == TSqlAccess::Native
                ? &FSession->Db()
                : nullptr;
        const std::unique_ptr<TImportTarget> target =
            db ? CreateTableImportTarget(*db, table) : CreateStatementImportTarget(*FSession, table);
        kept = RunDatasetImportWizard(*target, this);
    });
    if (kept)
        Refresh();
}

void TSqlFrm::ShowHistory()
{
    TSqlSelectFrm dialog(FHistory, this);
    if (dialog.exec() == QDialog::Accepted && dialog.SelectedIndex() >= 0) {
        FHistory.SetCurrent(dialog.SelectedIndex());
        SetSqlText(FHistory.Entries().at(FHistory.Current()));
    }
}

void TSqlFrm::PreviousStatement()
{
    QString sql;
    if (FHistory.Previous(sql))
        SetSqlText(sql);
}

void TSqlFrm::NextStatement()
{
    QString sql;
    if (FHistory.Next(sql))
        SetSqlText(sql);
}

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

const QStringList &TSqlFrm::FrameStoredValues()
{
    static const QStringList names =
        BrowserStoredValues() +
        QStringList{QStringLiteral("peSeparator.ItemIndex"), QStringLiteral("TablesPanel.Height"),
                    QStringLiteral("tbAutoComplete.Down"), QStringLiteral("tbEnableMRU.Down"),
                    QStringLiteral("tbIncS.Down")};
    return names;
}

void TSqlFrm::RestoreSettings(TAppRegistryStorage &Storage, const QString &Path, const QStringList &Names)
{
    FStorage = &Storage;
    FStoragePath = Path;
    FStoredNames = Names;
    const auto has = [&](const char *Name) { return Names.contains(QLatin1String(Name)); };
    const auto read = [&](const char *Name) { return Storage.Read(Path, QString::fromLatin1(Name)); };
    for (QAction *toggle : {tbReadOnly, tbOptimizeWidth, tbShowGroupping, tbShowConnections, tbShowLog,
                            tbShowSql, tbClearLog, tbAutoComplete, tbEnableMRU, tbIncS}) {
        const QString name = toggle->objectName() + QStringLiteral(".Down");
        if (Names.contains(name))
            toggle->setChecked(Storage.ReadBool(Path, name, toggle->isChecked()));
    }
    if (has("seRecords.Value") && read("seRecords.Value").isValid())
        seRecords->setValue(read("seRecords.Value").toInt());
    if (has("peSeparator.ItemIndex") && read("peSeparator.ItemIndex").isValid())
        peSeparator->setCurrentIndex(read("peSeparator.ItemIndex").toInt());
    if (has("peSeparator.Text") && read("peSeparator.Text").isValid())
        peSeparator->setEditText(read("peSeparator.Text").toString());
    if (has("se.Lines") && read("se.Lines").isValid())
        se->SetText(read("se.Lines").toString());
    if (has("ConnectionsGrid.Height"))
        FConnectionsGridHeight = read("ConnectionsGrid.Height");
    if (has("tbShowGroupping.DrawPosition"))
        FGrouppingDrawPosition = read("tbShowGroupping.DrawPosition");
    const auto size = [&](const char *Name) { return has(Name) ? read(Name).toInt() : 0; };
    if (const int height = size("SqlPanel.Height"); height > 0) {
        QList<int> sizes = RightSplitter->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        if (total > height) {
            sizes[0] = height;
            sizes[1] = total - height;
            RightSplitter->setSizes(sizes);
        }
    }
    if (const int height = size("LogPanel.Height"); height > 0) {
        QList<int> sizes = RightSplitter->sizes();
        const int total = sizes.value(1) + sizes.value(2);
        if (total > height) {
            sizes[2] = height;
            sizes[1] = total - height;
            RightSplitter->setSizes(sizes);
        }
    }
    if (const int width = size("Panel1.Width"); width > 0) {
        QList<int> sizes = Panel1->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        if (total > width) {
            sizes[0] = width;
            sizes[1] = total - width;
            Panel1->setSizes(sizes);
        }
    }
    ApplyToggles();
}

void TSqlFrm::SaveSettings(TAppRegistryStorage &Storage, const QString &Path, const QStringList &Names)
{
    FStorage = &Storage;
    FStoragePath = Path;
    FStoredNames = Names;
    const auto has = [&](const char *Name) { return Names.contains(QLatin1String(Name)); };
    const auto write = [&](const char *Name, const QVariant &Value) {
        if (has(Name))
            Storage.Write(Path, QString::fromLatin1(Name), Value);
    };
    for (QAction *toggle : {tbReadOnly, tbOptimizeWidth, tbShowGroupping, tbShowConnections, tbShowLog,
                            tbShowSql, tbClearLog, tbAutoComplete, tbEnableMRU, tbIncS}) {
        const QString name = toggle->objectName() + QStringLiteral(".Down");
        if (Names.contains(name))
            Storage.WriteBool(Path, name, toggle->isChecked());
    }
    write("seRecords.Value", seRecords->value());
    write("peSeparator.ItemIndex", peSeparator->currentIndex());
    write("peSeparator.Text", peSeparator->currentText());
    write("se.Lines", se->Text());
    if (FConnectionsGridHeight.isValid())
        write("ConnectionsGrid.Height", FConnectionsGridHeight);
    if (FGrouppingDrawPosition.isValid())
        write("tbShowGroupping.DrawPosition", FGrouppingDrawPosition);
    if (SqlPanel->isVisible())
        write("SqlPanel.Height", RightSplitter->sizes().value(0));
    if (LogPanel->isVisible())
        write("LogPanel.Height", RightSplitter->sizes().value(2));
    if (TablesPanel->isVisible())
        write("Panel1.Width", Panel1->sizes().value(0));
    write("TablesPanel.Height", TablesPanel->height());
    Storage.Sync();
}

} // namespace ferrolin
