/*
 * Runs the dialog that edits a SELECT as tables, joins and a column grid, and keeps that query in
 * step with the SQL text. FQuery is the working copy of the active union subquery; FUnion holds
 * the whole union and takes the copy back when another subquery becomes active. An edit first
 * passes MayChangeQuery, then changes FQuery and ends in QueryChanged, which redraws the views and
 * writes the statement. Typed text goes the other way through ApplySqlText. A statement the query
 * cannot hold puts the dialog to sleep: its text is kept until the user agrees to replace it.
 * FUpdating stops redrawing from being taken for an edit.
 */
#include "workbench/querybuilder/fuAQBuilder.h"

#include "foundation/SqlScript.h"
#include "foundation/ZelAssert.h"
#include "foundation/ZelException.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelFormStorage.h"
#include "ui/ZelImages.h"
#include "ui/ZelPrompts.h"
#include "ui/ZelSqlLexer.h"
#include "ui/ZelTBU.h"
#include "ui/ZelTheme.h"
#include "workbench/querybuilder/QbAddObjectDialog.h"
#include "workbench/querybuilder/QbDataPage.h"
#include "workbench/querybuilder/QbDiagramUn.h"
#include "workbench/querybuilder/QbMetadataEditor.h"
#include "workbench/querybuilder/QbQueryPropertiesUn.h"
#include "workbench/querybuilder/QbQueryTreeUn.h"
#include "workbench/querybuilder/QbSyntaxSettingsUn.h"
#include "workbench/querybuilder/QbUnionSubqueriesUn.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <Qsci/qsciscintilla.h>

namespace ferrolin {

namespace {

const QString OptionsPath = QStringLiteral("QueryBuilder\\");
// Item data of the metadata tree. Object items carry all three roles; group and column items carry
// KindRole alone, so a column's schema and name have to be read from its parent item.
constexpr int SchemaRole = Qt::UserRole;
constexpr int NameRole = Qt::UserRole + 1;
constexpr int KindRole = Qt::UserRole + 2;
enum TNodeKind
{
    nkGroup,
    nkObject,
    nkColumn
};

// The rows of the column grid.
enum TFieldColumn
{
    // The values are the column numbers of gFields, so their order has to match the header labels
    // set in BuildQueryPage.
    fcOutput,
    fcColumn,
    fcAlias,
    fcAggregate,
    fcCriteria,
    fcSort,
    fcSortOrder
};

// The builder's properties: options to check above the base dialog's buttons.
class TOptionsDialog : public TDlgFrm
{
public:
    explicit TOptionsDialog(QWidget *Parent)
        : TDlgFrm(Parent)
        , FOptions(new QVBoxLayout(Panel2))
    {
        setWindowTitle(QStringLiteral("Query Builder Properties"));
        // The stretch stays the last entry of the layout. AddOption inserts each box just before
        // it, which keeps the boxes together at the top in the order they were added.
        FOptions->addStretch(1);
        resize(330, 170);
    }

    // A check box under the options before it, named for whoever finds it.
    QCheckBox *AddOption(const QString &Text, const char *Name, bool Checked)
    {
        auto *box = new QCheckBox(Text, Panel2);
        box->setObjectName(QString::fromLatin1(Name));
        box->setChecked(Checked);
        FOptions->insertWidget(FOptions->count() - 1, box);
        return box;
    }

private:
    QVBoxLayout *FOptions;
};

// A combo in a grid's cell. Tab moves from cell to cell in the grid, so the cell's combo is no Tab
// stop of its own: it is opened with the mouse.
QComboBox *cellCombo(QWidget *Grid)
{
    auto *combo = new QComboBox(Grid);
    combo->setFrame(false);
    combo->setFocusPolicy(Qt::ClickFocus);
    return combo;
}

// A combo of "table.column" entries; the item data holds table and column.
QComboBox *columnCombo(const TQbQuery &Query, bool WithAll, QWidget *Parent)
{
    // The data is a list of two strings, the table's index and the column. For table 0 with the
    // caption "c", the entry "c.City" holds "0" and "City", and "c.*" holds "0" and "*". The bare
    // "*" holds "-1", the table number a field uses for every column.
    QComboBox *combo = cellCombo(Parent);
    if (WithAll)
        combo->addItem(QStringLiteral("*"), QStringList{QStringLiteral("-1"), QStringLiteral("*")});
    for (size_t t = 0; t < Query.Tables.size(); ++t) {
        const QString caption = Query.Tables[t].Caption();
        combo->addItem(caption + QStringLiteral(".*"), QStringList{QString::number(t), QStringLiteral("*")});
        // KnownColumns adds the names that fields and joins already use, so a column the catalogue
        // does not list can still be shown as the combo's choice.
        for (const QString &c : Query.KnownColumns(int(t)))
            combo->addItem(caption + u'.' + c, QStringList{QString::number(t), c});
    }
    return combo;
}

void selectColumn(QComboBox *Combo, int Table, const QString &Column)
{
    for (int i = 0; i < Combo->count(); ++i) {
        const QStringList data = Combo->itemData(i).toStringList();
        if (data.value(0).toInt() == Table && data.value(1) == Column) {
            // Setting the index in code does not emit activated, the signal the grids listen to,
            // so filling a combo is not read back as a choice.
            Combo->setCurrentIndex(i);
            return;
        }
    }
    // Without a matching entry the combo shows nothing and its current data is an empty list,
    // which ReadJoinRow takes as no choice.
    Combo->setCurrentIndex(-1);
}

} // namespace

// Pointers to the dialog's widgets and actions, which belong to their Qt parents and are not freed
// here. The constructor sets pc and DataPage; BuildQueryPage sets the rest, so no method that
// reads them may run before it.
struct TfmAQBuilder::TUi
{
    QTabWidget *pc = nullptr;
    TQbSyntaxSettings *SyntaxSettings = nullptr;
    QComboBox *cbSyntaxProvider = nullptr;
    QAction *tbQueryTree = nullptr;
    QAction *tbQueryProperties = nullptr;
    QAction *tbAddUnion = nullptr;
    QAction *tbCopyUnion = nullptr;
    TQbQueryTree *QueryTree = nullptr;
    TQbUnionBar *UnionBar = nullptr;
    QCheckBox *cbDistinct = nullptr;
    QAction *tbConnect = nullptr;
    QAction *tbAddObject = nullptr;
    QAction *tbAddDerived = nullptr;
    QAction *tbProperties = nullptr;
    QAction *tbMetadata = nullptr;
    QTreeWidget *tvMetadata = nullptr;
    TQbDiagram *Diagram = nullptr;
    QTableWidget *gJoins = nullptr;
    QTableWidget *gFields = nullptr;
    QLabel *lSleep = nullptr;
    // Why the server would refuse the statement the query writes.
    QLabel *lProblem = nullptr;
    TTextEditorFrame *editSQL = nullptr;
    TQbDataPage *DataPage = nullptr;
};

// The order of the steps matters: the options and the widgets come first, then the connection,
// then the syntax, whose detection asks the connected server, then the objects. The provider may
// be null, and the dialog then works offline. The pointer is borrowed, so the caller keeps the
// provider alive longer than the dialog.
TfmAQBuilder::TfmAQBuilder(int ADialect, TQueryMetadataProvider *Provider, QWidget *Parent)
    : TDlgFrm(Parent)
    , Ui(std::make_unique<TUi>())
    , fMetadataProvider(Provider)
{
    setObjectName(QStringLiteral("fmAQBuilder"));
    setWindowTitle(QStringLiteral("SQL Query Builder"));
    setSizeGripEnabled(true);
    fs->Active = false;
    LoadOptions();

    auto *layout = new QVBoxLayout(Panel2);
    layout->setContentsMargins(4, 4, 4, 0);
    Ui->pc = new QTabWidget(Panel2);
    Ui->pc->setObjectName(QStringLiteral("pc"));
    auto *queryPage = new QWidget(Ui->pc);
    Ui->DataPage = new TQbDataPage(Ui->pc);
    Ui->pc->addTab(queryPage, ZelImages().Image(imgQueryPage), QStringLiteral("Query"));
    Ui->pc->addTab(Ui->DataPage, ZelImages().Image(imgDataPage), QStringLiteral("Data"));
    layout->addWidget(Ui->pc);
    BuildQueryPage(queryPage);
    // The page runs the statement each time it is shown, into one result.
    connect(Ui->pc, &QTabWidget::currentChanged, this, [this](int Index) {
        // Page 1 is the Data page because it is added second above; a page inserted before it
        // would have to change this number.
        if (Index == 1) {
            SetIsRun(false);
            SetIsRun(true);
        } else {
            // RunQuery opens the result on the provider's session, the same connection the
            // metadata is read through, so fetching ends when the user goes back to edit the
            // query.
            ReleaseResult();
        }
    });
    resize(1100, 760);

    // If no connection comes about, Online() stays false and the steps below work with the
    // metadata already held.
    if (fMetadataProvider && !fMetadataProvider->Connected())
        ShowingErrors([this] { fMetadataProvider->Connect(); });
    SelectSyntaxProvider(ADialect);
    ReadObjects();
    // The calls before this one do not fill the grids. This one does, and so gives the column grid
    // its blank first row.
    QueryChanged();
}

// The rows belong to the provider's session, which the opener closes after the dialog: the page
// goes with the dialog.
TfmAQBuilder::~TfmAQBuilder() = default;

// Creates the widgets of the Query page, then connects them. The connections come last because
// they use pointers stored in Ui along the way. Handlers that edit the query ask MayChangeQuery
// first, either themselves or through the method they call.
void TfmAQBuilder::BuildQueryPage(QWidget *Page)
{
    auto *layout = new QVBoxLayout(Page);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *bar = new QToolBar(Page);
    bar->setObjectName(QStringLiteral("tbQuery"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Ui->SyntaxSettings = new TQbSyntaxSettings(bar);
    Ui->cbSyntaxProvider = Ui->SyntaxSettings->findChild<QComboBox *>(QStringLiteral("cbSyntaxProvider"));
    FERROLIN_ASSERT(Ui->cbSyntaxProvider, "the syntax settings hold the provider list");
    Ui->SyntaxSettings->setObjectName(QStringLiteral("SyntaxSettings"));
    bar->addWidget(Ui->SyntaxSettings);
    bar->addSeparator();
    Ui->cbDistinct = new QCheckBox(QStringLiteral("Distinct"), bar);
    Ui->cbDistinct->setObjectName(QStringLiteral("cbDistinct"));
    bar->addWidget(Ui->cbDistinct);
    bar->addSeparator();
    Ui->tbQueryTree = bar->addAction(ZelImages().Image(imgListItem), QStringLiteral("Query Tree"));
    Ui->tbQueryTree->setObjectName(QStringLiteral("tbQueryTree"));
    Ui->tbQueryTree->setToolTip(QStringLiteral("Show Query Tree Pane"));
    Ui->tbQueryTree->setCheckable(true);
    Ui->tbProperties = bar->addAction(ZelImages().Image(imgProperties), QStringLiteral("Properties"));
    Ui->tbProperties->setObjectName(QStringLiteral("tbProperties"));
    Ui->tbProperties->setToolTip(QStringLiteral("Properties"));
    Ui->tbQueryProperties = bar->addAction(ZelImages().Image(imgEdit), QStringLiteral("Query Properties"));
    Ui->tbQueryProperties->setObjectName(QStringLiteral("tbQueryProperties"));
    Ui->tbQueryProperties->setToolTip(QStringLiteral("Query Properties"));
    Ui->tbAddObject = bar->addAction(ZelImages().Image(imgTable), QStringLiteral("Add Object"));
    Ui->tbAddObject->setObjectName(QStringLiteral("tbAddObject"));
    Ui->tbAddObject->setToolTip(QStringLiteral("Add Object"));
    Ui->tbAddDerived = bar->addAction(ZelImages().Image(imgSqlBuilder), QStringLiteral("Add Derived Table"));
    Ui->tbAddDerived->setObjectName(QStringLiteral("tbAddDerived"));
    Ui->tbAddDerived->setToolTip(QStringLiteral("Add Derived Table"));
    Ui->tbAddUnion = bar->addAction(ZelImages().Image(imgAddColumn), QStringLiteral("Add Union"));
    Ui->tbAddUnion->setObjectName(QStringLiteral("tbAddUnion"));
    Ui->tbAddUnion->setToolTip(QStringLiteral("Add Union Subquery"));
    Ui->tbCopyUnion = bar->addAction(ZelImages().Image(imgCopy), QStringLiteral("Copy Union"));
    Ui->tbCopyUnion->setObjectName(QStringLiteral("tbCopyUnion"));
    Ui->tbCopyUnion->setToolTip(QStringLiteral("Copy Union Subquery"));
    // Released at first whatever the connection; each click presses or releases it, and only
    // the click switches between online and offline work.
    Ui->tbConnect = bar->addAction(ZelImages().Image(imgRefresh), QStringLiteral("Online"));
    Ui->tbConnect->setObjectName(QStringLiteral("tbConnect"));
    Ui->tbConnect->setCheckable(true);
    // It has no hint (a tool button would show its caption).
    bar->widgetForAction(Ui->tbConnect)->installEventFilter(this);
    Ui->tbMetadata = bar->addAction(ZelImages().Image(imgRepository), QStringLiteral("Metadata"));
    Ui->tbMetadata->setObjectName(QStringLiteral("tbMetadata"));
    Ui->tbMetadata->setToolTip(QStringLiteral("Metadata Container"));
    layout->addWidget(bar);

    auto *main = new QSplitter(Qt::Horizontal, Page);
    auto *trees = new QSplitter(Qt::Vertical, main);
    Ui->tvMetadata = new QTreeWidget(trees);
    Ui->tvMetadata->setObjectName(QStringLiteral("tvMetadata"));
    Ui->tvMetadata->setHeaderHidden(true);
    Ui->tvMetadata->setMinimumWidth(200);
    Ui->QueryTree = new TQbQueryTree(trees);
    Ui->QueryTree->hide();
    auto *right = new QSplitter(Qt::Vertical, main);
    auto *top = new QWidget(right);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    Ui->lSleep = new QLabel(top);
    Ui->lSleep->setObjectName(QStringLiteral("lSleep"));
    Ui->lSleep->setWordWrap(true);
    Ui->lSleep->setStyleSheet(
        QStringLiteral("QLabel { background: #fff3c4; color: #5a4500; padding: 4px; }"));
    Ui->lSleep->hide();
    Ui->lProblem = new QLabel(top);
    Ui->lProblem->setObjectName(QStringLiteral("lProblem"));
    Ui->lProblem->setWordWrap(true);
    Ui->lProblem->setStyleSheet(
        QStringLiteral("QLabel { background: #fde2e1; color: #7a1010; padding: 4px; }"));
    Ui->lProblem->hide();
    Ui->Diagram = new TQbDiagram(top);
    Ui->UnionBar = new TQbUnionBar(top);
    topLayout->addWidget(Ui->lSleep);
    topLayout->addWidget(Ui->lProblem);
    topLayout->addWidget(Ui->UnionBar);
    topLayout->addWidget(Ui->Diagram, 1);

    auto *grids = new QTabWidget(right);
    grids->setObjectName(QStringLiteral("pcGrids"));
    Ui->gFields = new QTableWidget(0, 7, grids);
    Ui->gFields->setObjectName(QStringLiteral("gFields"));
    Ui->gFields->setHorizontalHeaderLabels({QStringLiteral("Output"), QStringLiteral("Column"),
                                            QStringLiteral("Alias"), QStringLiteral("Aggregate"),
                                            QStringLiteral("Criteria"), QStringLiteral("Sort Type"),
                                            QStringLiteral("Sort Order")});
    Ui->gFields->verticalHeader()->setDefaultSectionSize(24);
    Ui->gFields->setColumnWidth(fcOutput, 52);
    Ui->gFields->setColumnWidth(fcColumn, 220);
    Ui->gFields->setColumnWidth(fcAlias, 120);
    Ui->gFields->setColumnWidth(fcAggregate, 90);
    Ui->gFields->setColumnWidth(fcCriteria, 200);
    Ui->gFields->setColumnWidth(fcSort, 110);
    Ui->gFields->horizontalHeader()->setStretchLastSection(true);
    auto *joinsBox = new QWidget(grids);
    auto *joinsLayout = new QVBoxLayout(joinsBox);
    joinsLayout->setContentsMargins(0, 0, 0, 0);
    Ui->gJoins = new QTableWidget(0, 3, joinsBox);
    Ui->gJoins->setObjectName(QStringLiteral("gJoins"));
    Ui->gJoins->setHorizontalHeaderLabels(
        {QStringLiteral("Join"), QStringLiteral("Type"), QStringLiteral("To")});
    Ui->gJoins->verticalHeader()->setDefaultSectionSize(24);
    Ui->gJoins->setColumnWidth(0, 260);
    Ui->gJoins->setColumnWidth(1, 120);
    Ui->gJoins->horizontalHeader()->setStretchLastSection(true);
    auto *joinButtons = new QHBoxLayout;
    auto *addJoin = new QPushButton(QStringLiteral("Add Join"), joinsBox);
    addJoin->setObjectName(QStringLiteral("btAddJoin"));
    auto *removeJoin = new QPushButton(QStringLiteral("Remove Join"), joinsBox);
    removeJoin->setObjectName(QStringLiteral("btRemoveJoin"));
    joinButtons->addWidget(addJoin);
    joinButtons->addWidget(removeJoin);
    joinButtons->addStretch(1);
    joinsLayout->addWidget(Ui->gJoins, 1);
    joinsLayout->addLayout(joinButtons);
    grids->addTab(Ui->gFields, QStringLiteral("Columns"));
    grids->addTab(joinsBox, QStringLiteral("Joins"));

    Ui->editSQL = new TTextEditorFrame(right);
    Ui->editSQL->setObjectName(QStringLiteral("editSQL"));
    Ui->editSQL->SetLexer(new TZelSqlLexer(Ui->editSQL));
    Ui->editSQL->setMinimumHeight(131);
    // Kept for showEvent, which shares out the height once the splitter has its real size.
    FSqlSplitter = right;
    Ui->editSQL->Command(TTextEditorFrame::ecRun)->setVisible(false);
    // eventFilter watches the inner editor for the loss of focus, to read typed text, and the
    // frame around it for resizing, to set the icon size again.
    Ui->editSQL->Editor().installEventFilter(this);
    Ui->editSQL->installEventFilter(this);
    // Extra height is split 3 to 2 between the diagram and the grids. The SQL editor has factor 0
    // and keeps its height when the window grows, as the trees below keep their width.
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 2);
    right->setStretchFactor(2, 0);
    main->setStretchFactor(0, 0);
    main->setStretchFactor(1, 1);
    main->setSizes({230, 860});
    layout->addWidget(main, 1);

    connect(Ui->SyntaxSettings, &TQbSyntaxSettings::Changed, this, [this] {
        ApplySyntaxProviderSettings();
        // Applying the settings may have detected another server, so the widget is given the
        // outcome to show.
        ShowSyntaxProviderSettings();
        // Online, the objects are read again: the new syntax may read the catalogue otherwise.
        if (Online())
            ReadObjects();
    });
    // The signal triggered comes from the user's click and not from setChecked, so the places that
    // bring the button in line with the pane do not call back into SetQueryTreeVisible.
    connect(Ui->tbQueryTree, &QAction::triggered, this, &TfmAQBuilder::SetQueryTreeVisible);
    connect(Ui->tbQueryProperties, &QAction::triggered, this, &TfmAQBuilder::ShowQueryProperties);
    connect(Ui->tbAddUnion, &QAction::triggered, this, &TfmAQBuilder::AddUnionSubquery);
    connect(Ui->tbCopyUnion, &QAction::triggered, this, &TfmAQBuilder::CopyUnionSubquery);
    connect(Ui->QueryTree, &TQbQueryTree::SubqueryActivated, this, &TfmAQBuilder::SetActiveSubquery);
    connect(Ui->UnionBar, &TQbUnionBar::SubqueryChosen, this, &TfmAQBuilder::SetActiveSubquery);
    connect(Ui->UnionBar, &TQbUnionBar::SubqueryRemoved, this, &TfmAQBuilder::RemoveSubquery);
    connect(Ui->UnionBar, &TQbUnionBar::UnionOpChosen, this, [this](TQbUnionOp Op) {
        if (!MayChangeQuery())
            return;
        // The operator belongs to the active subquery and says how that one joins the subquery
        // before it, so it is stored in FQuery and not in FUnion.
        FQuery.UnionOp = Op;
        QueryChanged(false);
    });
    connect(Ui->cbDistinct, &QCheckBox::toggled, this, [this](bool On) {
        // toggled is emitted by setChecked as well, so the box set by QueryChanged arrives here
        // too and has to be ignored.
        if (FUpdating || FQuery.Distinct == On)
            return;
        if (!MayChangeQuery()) {
            // The user kept the sleeping statement, so the box goes back to its former state. The
            // flag stops that from coming in as a second click and asking again.
            FUpdating = true;
            Ui->cbDistinct->setChecked(!On);
            FUpdating = false;
            return;
        }
        FQuery.Distinct = On;
        QueryChanged(false);
    });
    // Finds the object the tree's selection stands for: a selected column counts as its object.
    // With a group or nothing selected it returns false and leaves both strings as they were.
    const auto chosenObject = [this](QString &Schema, QString &Name) {
        QTreeWidgetItem *item = Ui->tvMetadata->currentItem();
        while (item && item->data(0, KindRole).toInt() == nkColumn)
            item = item->parent();
        if (!item || item->data(0, KindRole).toInt() != nkObject)
            return false;
        Schema = item->data(0, SchemaRole).toString();
        Name = item->data(0, NameRole).toString();
        return true;
    };
    connect(Ui->tbAddObject, &QAction::triggered, this, &TfmAQBuilder::ShowAddObjectWindow);
    connect(Ui->tbMetadata, &QAction::triggered, this, &TfmAQBuilder::EditMetadata);
    connect(Ui->tbAddDerived, &QAction::triggered, this, [this, chosenObject] {
        QString schema;
        QString name;
        // The result is not needed: without a chosen object both names stay empty, and
        // AddDerivedTable then starts a bare subquery.
        chosenObject(schema, name);
        AddDerivedTable(schema, name);
    });
    connect(Ui->tbProperties, &QAction::triggered, this, &TfmAQBuilder::ShowProperties);
    connect(Ui->tbConnect, &QAction::triggered, this, [this](bool On) {
        if (On)
            WorkOnline();
        else
            WorkOffline();
    });
    // A double click adds an object, or a column with its object.
    Ui->tvMetadata->setExpandsOnDoubleClick(false);
    connect(Ui->tvMetadata, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *Item) {
        const int kind = Item->data(0, KindRole).toInt();
        QTreeWidgetItem *object = kind == nkColumn ? Item->parent() : Item;
        if (kind == nkGroup || !object)
            return;
        const QString schema = object->data(0, SchemaRole).toString();
        const QString name = object->data(0, NameRole).toString();
        if (kind == nkObject) {
            AddObject(schema, name);
            return;
        }
        // Looks for the object among the tables already in the query, so a column of a table in
        // use does not add that table again. When the object is there twice, the first one gets
        // the column.
        int table = -1;
        for (size_t t = 0; t < FQuery.Tables.size() && table < 0; ++t)
            if (!FQuery.Tables[t].Derived() && FQuery.Tables[t].Schema == schema &&
                FQuery.Tables[t].Name == name)
                table = int(t);
        if (table < 0) {
            if (!AddObject(schema, name))
                return;
            // The index is worked out only now because AddObject may have replaced the whole
            // query, by reading typed text or by ending the sleep. The new table is the last one.
            table = int(FQuery.Tables.size()) - 1;
        }
        ToggleField(table, Item->text(0));
    });
    connect(Ui->tvMetadata, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *Item) { ExpandObject(Item); });
    connect(Ui->Diagram, &TQbDiagram::ColumnToggled, this, &TfmAQBuilder::ToggleField);
    connect(Ui->Diagram, &TQbDiagram::JoinDrawn, this, &TfmAQBuilder::AddJoin);
    connect(Ui->Diagram, &TQbDiagram::RemoveTableRequested, this, &TfmAQBuilder::RemoveTable);
    // itemChanged also fires for items the program sets. FUpdating is on while QueryChanged fills
    // the grid, so just the user's edits are read.
    connect(Ui->gFields, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *Item) {
        if (!FUpdating)
            ReadFieldRow(Item->row());
    });
    // Joins the last two tables on the first known column of each, as a start the user then
    // corrects in the grid. With tables 0, 1 and 2 the new row joins 1 to 2. It goes straight into
    // Joins without the duplicate test of TQbQuery::AddJoin, so a second click adds a second row.
    connect(addJoin, &QPushButton::clicked, this, [this] {
        if (FQuery.Tables.size() < 2 || !MayChangeQuery())
            return;
        const int last = int(FQuery.Tables.size()) - 1;
        const QStringList left = FQuery.KnownColumns(last - 1);
        const QStringList right = FQuery.KnownColumns(last);
        if (left.isEmpty() || right.isEmpty())
            return;
        FQuery.Joins.push_back(TQbJoin{last - 1, left.first(), last, right.first(), jtInner});
        QueryChanged();
    });
    connect(removeJoin, &QPushButton::clicked, this, [this] {
        const int row = Ui->gJoins->currentRow();
        if (row < 0 || row >= int(FQuery.Joins.size()) || !MayChangeQuery())
            return;
        FQuery.Joins.erase(FQuery.Joins.begin() + row);
        QueryChanged();
    });
    // Marks text the user typed as not yet read. Text set by QueryChanged or SetSql comes in while
    // FUpdating is on and leaves the mark alone.
    connect(&Ui->editSQL->Editor(), &QsciScintilla::textChanged, this, [this] {
        if (!FUpdating)
            fSQLChanged = true;
    });
    Ui->gFields->installEventFilter(this);
}

// Without stored values names are quoted only where needed and added tables are joined on their
// foreign keys. Runs before the first statement is written and again after ShowProperties has
// stored new values.
void TfmAQBuilder::LoadOptions()
{
    TAppRegistryStorage &storage = LocalMachineStorage();
    FQuoteAll = storage.ReadBool(OptionsPath, QStringLiteral("QuoteAllIdentifiers"), false);
    FJoinForeignKeys = storage.ReadBool(OptionsPath, QStringLiteral("JoinOnForeignKeys"), true);
}

void TfmAQBuilder::ShowProperties()
{
    TOptionsDialog dialog(this);
    QCheckBox *quoteAll = dialog.AddOption(QStringLiteral("Quote all identifiers"), "cbQuoteAll", FQuoteAll);
    QCheckBox *joinKeys = dialog.AddOption(QStringLiteral("Join added tables on their foreign keys"),
                                           "cbJoinForeignKeys", FJoinForeignKeys);
    // The state of the pane comes from isHidden, which tells whether the pane itself was hidden.
    // isVisible would also be false while a parent is not on screen.
    QCheckBox *tree = dialog.AddOption(QStringLiteral("Show the query tree"), "cbShowQueryTree",
                                       !Ui->QueryTree->isHidden());
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The tree option acts on the pane at once and is not stored, unlike the other two, so it
    // lasts as long as this dialog.
    if (accepted)
        Ui->QueryTree->setVisible(tree->isChecked());
    Ui->tbQueryTree->setChecked(!Ui->QueryTree->isHidden());
    if (!accepted)
        return;
    TAppRegistryStorage &storage = LocalMachineStorage();
    storage.WriteBool(OptionsPath, QStringLiteral("QuoteAllIdentifiers"), quoteAll->isChecked());
    storage.WriteBool(OptionsPath, QStringLiteral("JoinOnForeignKeys"), joinKeys->isChecked());
    storage.Sync();
    LoadOptions();
    // Quoting changes the statement but not the rows, so the grids are left as they are. Asleep
    // there is no statement of the query's own to write.
    if (!FSleeping)
        QueryChanged(false);
}

// A dialog without a provider counts as offline, so callers may use fMetadataProvider without a
// null test once this is true.
bool TfmAQBuilder::Online() const
{
    return fMetadataProvider && fMetadataProvider->Connected();
}

// Offline, the tree is filled from the objects already held. When reading fails the assignment is
// not reached, and the former list stays.
void TfmAQBuilder::ReadObjects()
{
    if (Online())
        ShowingErrors([this] { FMetadata.Objects = fMetadataProvider->Objects(); });
    FillTree();
}

// Builds the tree from FMetadata.Objects: schema folders, kind groups inside them, then the
// objects. The schema level is left out when no object has a schema; when some have one, the
// others go under "(none)". With several schemas their folders stay closed while the kind groups
// inside are already expanded; a single folder is opened too.
void TfmAQBuilder::FillTree()
{
    Ui->tvMetadata->clear();
    QMap<QString, QTreeWidgetItem *> schemas;
    bool anySchema = false;
    for (const TQbObject &o : FMetadata.Objects)
        anySchema = anySchema || !o.Schema.isEmpty();
    QMap<QString, QTreeWidgetItem *> groups;
    for (const TQbObject &o : FMetadata.Objects) {
        QTreeWidgetItem *parent = nullptr;
        if (anySchema) {
            // operator[] puts a null pointer in the map for a new schema, and the reference lets
            // the folder made below be stored in that same place. The kind groups work the same
            // way.
            QTreeWidgetItem *&schema = schemas[o.Schema];
            if (!schema) {
                schema = new QTreeWidgetItem(Ui->tvMetadata,
                                             {o.Schema.isEmpty() ? QStringLiteral("(none)") : o.Schema});
                schema->setIcon(0, ZelImages().Image(imgFolder));
                schema->setData(0, KindRole, nkGroup);
            }
            parent = schema;
        }
        const QString kind = QbObjectKindCaption(o);
        // The key holds schema and kind, so tables of two schemas get two groups. The line break
        // keeps the two parts from running together.
        QTreeWidgetItem *&group = groups[o.Schema + u'\n' + kind];
        if (!group) {
            const QStringList caption{kind + u's'};
            group =
                parent ? new QTreeWidgetItem(parent, caption) : new QTreeWidgetItem(Ui->tvMetadata, caption);
            group->setIcon(0, ZelImages().Image(imgFolder));
            group->setData(0, KindRole, nkGroup);
        }
        auto *item = new QTreeWidgetItem(group, {o.Name});
        item->setIcon(0, ZelImages().Image(imgTable));
        item->setData(0, KindRole, nkObject);
        item->setData(0, SchemaRole, o.Schema);
        item->setData(0, NameRole, o.Name);
        // Shows the arrow although the item has no children yet; ExpandObject reads the columns
        // when it is opened.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    // The groups open; an object lists its columns when the user opens it.
    for (QTreeWidgetItemIterator it(Ui->tvMetadata); *it; ++it)
        if ((*it)->data(0, KindRole).toInt() == nkGroup &&
            (!anySchema || Ui->tvMetadata->topLevelItemCount() == 1 || (*it)->parent()))
            (*it)->setExpanded(true);
}

// Reads an object's columns the first time it is opened. Later openings find the children there
// and do nothing, and groups and columns are passed over.
void TfmAQBuilder::ExpandObject(QTreeWidgetItem *Item)
{
    if (Item->data(0, KindRole).toInt() != nkObject || Item->childCount() > 0)
        return;
    const QStringList columns =
        ColumnsOf(Item->data(0, SchemaRole).toString(), Item->data(0, NameRole).toString());
    for (const QString &c : columns) {
        auto *child = new QTreeWidgetItem(Item, {c});
        child->setData(0, KindRole, nkColumn);
    }
    // With no columns to show the arrow is taken away again, since FillTree forced it on.
    if (columns.isEmpty())
        Item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Looks in the cache first, then asks the connected server. A list read successfully is kept even
// when it is empty; a failed read is not kept, so the next call tries again. Offline, an object
// missing from the cache gives an empty list.
QStringList TfmAQBuilder::ColumnsOf(const QString &Schema, const QString &Name)
{
    const QPair<QString, QString> key(Schema, Name);
    if (FMetadata.Fields.contains(key))
        return FMetadata.Fields.value(key);
    if (!Online())
        return QStringList();
    QStringList columns;
    // A result on the Data page may still be fetching over this session, so that is ended before
    // the catalogue is read.
    ReleaseResult();
    if (ShowingErrors([&] { columns = fMetadataProvider->Columns(Schema, Name); }))
        FMetadata.Fields.insert(key, columns);
    return columns;
}

// The gate every edit passes. Awake it returns true and changes nothing. Asleep it asks whether
// the kept statement may be replaced: a no leaves all as it is, a yes starts an empty union. It
// must run before a caller takes a reference into FQuery, as the reset replaces the query. The
// text stays until the caller's QueryChanged writes it.
bool TfmAQBuilder::MayChangeQuery()
{
    if (!FSleeping)
        return true;
    if (!Prompts().Confirm(QStringLiteral("Replace Loaded SQL by the new SELECT query?"), false))
        return false;
    FSleeping = false;
    FUnion = TQbUnionQuery();
    // FLayouts holds one diagram layout for each subquery, under the same index as in FUnion.
    // Whatever adds or removes a subquery has to do the same here.
    FLayouts.assign(1, QString());
    FQuery = TQbQuery();
    ShowSleep(QString());
    return true;
}

bool TfmAQBuilder::AddObject(const QString &Schema, const QString &Name)
{
    // Typed text that has not been read yet goes into the query first. Otherwise the statement
    // written by QueryChanged at the end would replace it.
    if (fSQLChanged)
        ApplySqlText();
    if (!MayChangeQuery())
        return false;
    TQbTable table;
    table.Schema = Schema;
    table.Name = Name;
    table.Columns = ColumnsOf(Schema, Name);
    const auto object =
        std::find_if(FMetadata.Objects.begin(), FMetadata.Objects.end(),
                     [&](const TQbObject &O) { return O.Schema == Schema && O.Name == Name; });
    // An object missing from the list, for example one named by other code, is taken as a table.
    table.Procedure = object != FMetadata.Objects.end() && object->Procedure;
    const int added = FQuery.AddTable(table);
    if (FJoinForeignKeys && Online()) {
        std::vector<TQbForeignKey> keys;
        ShowingErrors([&] { keys = fMetadataProvider->ForeignKeys(Schema, Name); });
        // Compares schema and name exactly, letter case included. A derived table is no catalogue
        // object and never matches a key.
        const auto same = [](const TQbTable &T, const QString &S, const QString &N) {
            return !T.Derived() && T.Name == N && T.Schema == S;
        };
        // A key may point either way between the new table and an earlier one. Suppose
        // Orders.CustomerId refers to Customers.Id. Adding Orders while Customers is table 0 gives
        // the join 0.Id = 1.CustomerId through the first branch; adding Customers while Orders is
        // table 0 gives 0.CustomerId = 1.Id through the second.
        for (const TQbForeignKey &k : keys) {
            // Stops before the new table, so a key from a table to itself makes no join of the
            // table with itself, only with an earlier copy of it.
            for (int t = 0; t < added; ++t) {
                const TQbTable &other = FQuery.Tables[size_t(t)];
                if (same(other, k.RefSchema, k.RefTable) && k.Schema == Schema && k.Table == Name)
                    FQuery.AddJoin(TQbJoin{t, k.RefColumn, added, k.Column, jtInner});
                else if (same(other, k.Schema, k.Table) && k.RefSchema == Schema && k.RefTable == Name)
                    FQuery.AddJoin(TQbJoin{t, k.Column, added, k.RefColumn, jtInner});
            }
        }
    }
    QueryChanged();
    return true;
}

void TfmAQBuilder::ShowAddObjectWindow()
{
    TQbAddObjectDialog window(FMetadata.Objects, this);
    if (window.exec() != QDialog::Accepted)
        return;
    // Stops at the first refusal, so a user who keeps the sleeping statement is asked once and not
    // for each chosen object. After a yes the dialog is awake and the rest go in without a
    // question.
    for (const TQbObject &o : window.Chosen())
        if (!AddObject(o.Schema, o.Name))
            return;
}

void TfmAQBuilder::EditMetadata()
{
    TQbMetadataEditor editor(
        FMetadata, [this](const TQbObject &O) { return ColumnsOf(O.Schema, O.Name); }, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    // The edited metadata replaces the held lists as a whole, and the tree is built anew from
    // them. Tables already in the query keep the columns copied into them when they were added.
    FMetadata = editor.Metadata();
    FillTree();
}

bool TfmAQBuilder::AddDerivedTable(const QString &Schema, const QString &Name)
{
    if (fSQLChanged)
        ApplySqlText();
    if (!MayChangeQuery())
        return false;
    TQbTable table;
    if (Name.isEmpty()) {
        // The user writes the rest of the subquery.
        table.SubQuery = QStringLiteral("select *");
    } else {
        QString object = QuoteSqlName(Dialect(), Name, FQuoteAll);
        if (!Schema.isEmpty())
            object = QuoteSqlName(Dialect(), Schema, FQuoteAll) + u'.' + object;
        table.SubQuery = QStringLiteral("SELECT * FROM ") + object;
        table.Columns = ColumnsOf(Schema, Name);
    }
    // Tries "SubQuery", "SubQuery2", "SubQuery3" and so on until no table has that caption,
    // whatever its letter case. With "SubQuery" and "subquery2" present the new table becomes
    // "SubQuery3".
    for (int n = 1; table.Alias.isEmpty(); ++n) {
        const QString alias = QStringLiteral("SubQuery") + (n == 1 ? QString() : QString::number(n));
        bool taken = false;
        for (const TQbTable &t : FQuery.Tables)
            taken = taken || t.Caption().compare(alias, Qt::CaseInsensitive) == 0;
        if (!taken)
            table.Alias = alias;
    }
    FQuery.AddTable(table);
    QueryChanged();
    return true;
}

void TfmAQBuilder::RemoveTable(int Table)
{
    if (!MayChangeQuery())
        return;
    FQuery.RemoveTable(Table);
    QueryChanged();
}

// False has two meanings: the user kept the sleeping statement, or the same join was there
// already.
bool TfmAQBuilder::AddJoin(const TQbJoin &Join)
{
    if (!MayChangeQuery())
        return false;
    const bool added = FQuery.AddJoin(Join);
    QueryChanged();
    return added;
}

// Adds the column to the output, or takes it out when the grid has it already. It backs both the
// diagram's check marks and a double click in the tree.
void TfmAQBuilder::ToggleField(int Table, const QString &Column)
{
    if (!MayChangeQuery())
        return;
    for (size_t i = 0; i < FQuery.Fields.size(); ++i) {
        TQbField &f = FQuery.Fields[i];
        // Rows with an aggregate are passed over: with SUM of a column in the grid, toggling that
        // column adds a plain row beside it.
        if (f.Table == Table && f.Column == Column && f.Aggregate == agNone) {
            // A row that does nothing but output is removed. One with a condition or a sort order
            // is still needed for those, so only its output is switched: City with "= 'Paris'"
            // leaves the output and keeps filtering.
            if (f.Criteria.isEmpty() && f.Sort == soNone)
                FQuery.Fields.erase(FQuery.Fields.begin() + qsizetype(i));
            else
                f.Output = !f.Output;
            QueryChanged();
            return;
        }
    }
    TQbField field;
    field.Table = Table;
    field.Column = Column;
    FQuery.Fields.push_back(field);
    QueryChanged();
}

// A Row outside the grid, such as -1, appends the field instead of replacing one.
void TfmAQBuilder::SetField(int Row, const TQbField &Field)
{
    if (!MayChangeQuery())
        return;
    if (Row >= 0 && Row < int(FQuery.Fields.size()))
        FQuery.Fields[size_t(Row)] = Field;
    else
        FQuery.Fields.push_back(Field);
    QueryChanged();
}

// Detection comes before the settings are shown, so they show the detected server. Then the
// statement is written in the new syntax, unless a sleeping one is being kept.
void TfmAQBuilder::SelectSyntaxProvider(int ADialect)
{
    FSyntax = SyntaxOfDialectNumber(ADialect);
    DetectServer();
    ShowSyntaxProviderSettings();
    if (!FSleeping)
        QueryChanged(false);
}

void TfmAQBuilder::ShowSyntaxProviderSettings()
{
    Ui->SyntaxSettings->Show(FSyntax);
}

void TfmAQBuilder::ApplySyntaxProviderSettings()
{
    FSyntax = Ui->SyntaxSettings->Chosen(FSyntax);
    DetectServer();
    if (!FSleeping)
        QueryChanged(false);
}

// Leaves the former Detected in place when detection is off, when offline, and when the driver
// reports no name. A name that is not recognised still counts and gives qsAnsi.
void TfmAQBuilder::DetectServer()
{
    if (!FSyntax.ServerDetection || !Online())
        return;
    QString name;
    ShowingErrors([&] { name = fMetadataProvider->DbmsName(); });
    if (!name.isEmpty())
        FSyntax.Detected = QuerySyntaxOfDbmsName(name);
}

// Changes the flag for this dialog without storing it; ShowProperties does the storing.
void TfmAQBuilder::SetQuoteAll(bool Value)
{
    FQuoteAll = Value;
    if (!FSleeping)
        QueryChanged(false);
}

// While the user edits, the active entry in FUnion is out of date. This returns a copy with FQuery
// put in its place and leaves FUnion alone, so the statement and the views see the current state.
TQbUnionQuery TfmAQBuilder::Union() const
{
    TQbUnionQuery u = FUnion;
    u.ActiveQuery() = FQuery;
    return u;
}

// Has to run before FUnion.Active changes and while the diagram still shows that subquery;
// otherwise the query and its layout would be saved under the wrong index.
void TfmAQBuilder::StoreActiveSubquery()
{
    FUnion.ActiveQuery() = FQuery;
    FLayouts[size_t(FUnion.Active)] = Ui->Diagram->SaveLayout();
}

void TfmAQBuilder::SetActiveSubquery(int Index)
{
    if (Index < 0 || Index >= int(FUnion.Subqueries.size()) || Index == FUnion.Active)
        return;
    StoreActiveSubquery();
    FUnion.Active = Index;
    FQuery = FUnion.ActiveQuery();
    Ui->Diagram->LoadLayout(FLayouts[size_t(Index)]);
    // Choosing another subquery does not change the statement, so the text is not written and
    // keeps the form the user gave it.
    QueryChanged(true, false);
}

bool TfmAQBuilder::AddUnionSubquery()
{
    if (fSQLChanged)
        ApplySqlText();
    if (!MayChangeQuery())
        return false;
    StoreActiveSubquery();
    FQuery = FUnion.AddSubquery();
    // AddSubquery has already moved Active to the new entry, so the empty layout goes in at that
    // index. With two subqueries and the first active, the new one becomes 1 and the former 1
    // moves to 2, in both lists.
    FLayouts.insert(FLayouts.begin() + FUnion.Active, QString());
    QueryChanged();
    return true;
}

bool TfmAQBuilder::CopyUnionSubquery()
{
    if (fSQLChanged)
        ApplySqlText();
    if (!MayChangeQuery())
        return false;
    // CopySubquery copies the entry inside FUnion, so the edits held in FQuery have to be stored
    // there first.
    StoreActiveSubquery();
    // The copy's boxes stand where the original's do.
    const QString layout = FLayouts[size_t(FUnion.Active)];
    FQuery = FUnion.CopySubquery();
    FLayouts.insert(FLayouts.begin() + FUnion.Active, layout);
    Ui->Diagram->LoadLayout(layout);
    QueryChanged();
    return true;
}

void TfmAQBuilder::RemoveSubquery(int Index)
{
    // The last subquery cannot be removed, since FUnion always needs an active one.
    if (FUnion.Subqueries.size() < 2 || !MayChangeQuery())
        return;
    // The subquery removed need not be the active one. Storing first keeps the active one's edits,
    // as FQuery is loaded again from FUnion below.
    StoreActiveSubquery();
    FUnion.RemoveSubquery(Index);
    // Both lists lose the same index. After that Active is read anew, since the removal may have
    // moved it.
    FLayouts.erase(FLayouts.begin() + Index);
    FQuery = FUnion.ActiveQuery();
    Ui->Diagram->LoadLayout(FLayouts[size_t(FUnion.Active)]);
    QueryChanged();
}

void TfmAQBuilder::ShowQueryProperties()
{
    if (fSQLChanged)
        ApplySqlText();
    // The dialog hands back a whole query, so FQuery stays untouched on Cancel. The second
    // argument marks the first subquery, which has none before it to join.
    TQbQueryPropertiesDlg dialog(FQuery, FUnion.Active == 0, Form(), this);
    if (dialog.exec() != QDialog::Accepted || !MayChangeQuery())
        return;
    FQuery = dialog.Result();
    QueryChanged(false);
}

void TfmAQBuilder::SetQueryTreeVisible(bool Value)
{
    Ui->QueryTree->setVisible(Value);
    // Read back from the pane with isHidden, which holds even while the Query page is not the one
    // shown.
    Ui->tbQueryTree->setChecked(!Ui->QueryTree->isHidden());
}

void TfmAQBuilder::changeEvent(QEvent *Event)
{
    // The options may have shown or hidden the tree meanwhile.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow())
        Ui->tbQueryTree->setChecked(!Ui->QueryTree->isHidden());
    TDlgFrm::changeEvent(Event);
}

// Brings the views in line with FQuery and, unless asleep, writes the statement. Pass Grids as
// false when the rows need no rebuilding, above all when the change came from a grid cell whose
// editor should survive. Pass Text as false when the text is the source of the change or is not
// affected by it.
void TfmAQBuilder::QueryChanged(bool Grids, bool Text)
{
    // Setting boxes, items and text below emits the same signals as the user's edits. While the
    // flag is on their handlers return at once and do not read back a half-filled grid.
    FUpdating = true;
    Ui->Diagram->SetQuery(FQuery);
    if (Grids) {
        FillJoinsGrid();
        FillFieldsGrid();
    }
    Ui->cbDistinct->setChecked(FQuery.Distinct);
    const TQbUnionQuery all = Union();
    Ui->UnionBar->Show(all, Form());
    Ui->QueryTree->SetQuery(all, Form(), [this](const TQbTable &T) {
        if (T.Procedure)
            return ogProcedure;
        // The order of the tests decides: a synonym counts as one even when it is also marked as a
        // procedure or a view. A table not in the list, such as a derived one, falls through to
        // ogTable.
        for (const TQbObject &o : FMetadata.Objects)
            if (o.Schema == T.Schema && o.Name == T.Name)
                return o.Synonym ? ogSynonym : o.Procedure ? ogProcedure : o.View ? ogView : ogTable;
        return ogTable;
    });
    // Asleep the query is empty and says nothing about the kept statement, so no problem is shown.
    const QString problem = FSleeping ? QString() : UnionSqlProblem(all, Form());
    Ui->lProblem->setText(problem);
    Ui->lProblem->setVisible(!problem.isEmpty());
    if (!FSleeping && Text) {
        Ui->editSQL->SetText(GenerateUnionSql(all, Form()));
        // Text and query agree now, so leaving the editor must not read the text again.
        fSQLChanged = false;
    }
    FUpdating = false;
}

namespace {

// The grid's old editors go with the event loop that made them, which is not the dialog's own:
// hidden now, they cannot show over the new ones meanwhile.
void hideCellWidgets(QTableWidget *Grid)
{
    for (int r = 0; r < Grid->rowCount(); ++r)
        for (int c = 0; c < Grid->columnCount(); ++c)
            if (QWidget *w = Grid->cellWidget(r, c))
                w->hide();
}

} // namespace

// Row r shows FQuery.Joins[r], and the handlers keep that number. After joins are added or removed
// the grid has to be filled again, or a combo would write to the wrong join.
void TfmAQBuilder::FillJoinsGrid()
{
    hideCellWidgets(Ui->gJoins);
    Ui->gJoins->setRowCount(int(FQuery.Joins.size()));
    for (int r = 0; r < int(FQuery.Joins.size()); ++r) {
        const TQbJoin &j = FQuery.Joins[size_t(r)];
        QComboBox *left = columnCombo(FQuery, false, Ui->gJoins);
        selectColumn(left, j.Left, j.LeftColumn);
        QComboBox *type = cellCombo(Ui->gJoins);
        type->addItems(JoinTypeCaptions());
        // The type's value serves as the index, so JoinTypeCaptions has to follow the order of
        // TQbJoinType. The aggregate and sort combos of the other grid rely on the same rule.
        type->setCurrentIndex(j.Type);
        QComboBox *right = columnCombo(FQuery, false, Ui->gJoins);
        selectColumn(right, j.Right, j.RightColumn);
        Ui->gJoins->setCellWidget(r, 0, left);
        Ui->gJoins->setCellWidget(r, 1, type);
        Ui->gJoins->setCellWidget(r, 2, right);
        for (QComboBox *combo : {left, type, right})
            connect(combo, &QComboBox::activated, this, [this, r] { ReadJoinRow(r); });
    }
}

void TfmAQBuilder::ReadJoinRow(int Row)
{
    if (FUpdating || Row >= int(FQuery.Joins.size()))
        return;
    if (!MayChangeQuery())
        return;
    auto *left = qobject_cast<QComboBox *>(Ui->gJoins->cellWidget(Row, 0));
    auto *type = qobject_cast<QComboBox *>(Ui->gJoins->cellWidget(Row, 1));
    auto *right = qobject_cast<QComboBox *>(Ui->gJoins->cellWidget(Row, 2));
    const QStringList l = left->currentData().toStringList();
    const QStringList r = right->currentData().toStringList();
    // A choice that makes no join is not taken: nothing chosen, a "table.*" entry, or two columns
    // of one table. The join in the query stays as it was, while the combo shows the choice until
    // the grid is next filled.
    if (l.size() < 2 || r.size() < 2 || l[1] == QLatin1String("*") || r[1] == QLatin1String("*") ||
        l[0] == r[0])
        return;
    TQbJoin &j = FQuery.Joins[size_t(Row)];
    // Type depends on which table is on the left, so a join of the same pair written the other way
    // round gets the mirrored type. If this row becomes 0 LEFT JOIN 1, another row with Left 1 and
    // Right 0 becomes jtRight; inner and full joins read the same both ways.
    j = TQbJoin{l[0].toInt(), l[1], r[0].toInt(), r[1], TQbJoinType(type->currentIndex())};
    // The tables of one pair share the join type, as the statement writes one ON for them.
    for (TQbJoin &other : FQuery.Joins)
        if (&other != &j && std::minmax(other.Left, other.Right) == std::minmax(j.Left, j.Right))
            other.Type = other.Left == j.Left ? j.Type
                                              : TQbJoinType(j.Type == jtLeft    ? jtRight
                                                            : j.Type == jtRight ? jtLeft
                                                                                : j.Type);
    // Filling the grid replaces the combo whose signal is being handled right now, so it waits
    // until control is back in the event loop.
    QTimer::singleShot(0, this, [this] { QueryChanged(); });
}

void TfmAQBuilder::FillFieldsGrid()
{
    hideCellWidgets(Ui->gFields);
    // One row more than there are fields: the last is blank and takes the next column.
    // ReadFieldRow knows it by its number being equal to the count of fields.
    Ui->gFields->setRowCount(int(FQuery.Fields.size()) + 1);
    for (int r = 0; r <= int(FQuery.Fields.size()); ++r) {
        const bool blank = r == int(FQuery.Fields.size());
        const TQbField f = blank ? TQbField() : FQuery.Fields[size_t(r)];
        auto *output = new QTableWidgetItem;
        output->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // The blank row is shown unchecked although a new TQbField has Output set. ReadFieldRow
        // turns output on when the row becomes a field.
        output->setCheckState(blank ? Qt::Unchecked : f.Output ? Qt::Checked : Qt::Unchecked);
        Ui->gFields->setItem(r, fcOutput, output);
        QComboBox *column = columnCombo(FQuery, true, Ui->gFields);
        if (blank)
            column->setCurrentIndex(-1);
        else
            selectColumn(column, f.Table, f.Column);
        Ui->gFields->setCellWidget(r, fcColumn, column);
        Ui->gFields->setItem(r, fcAlias, new QTableWidgetItem(f.Alias));
        QComboBox *aggregate = cellCombo(Ui->gFields);
        aggregate->addItems(AggregateCaptions());
        aggregate->setCurrentIndex(f.Aggregate);
        Ui->gFields->setCellWidget(r, fcAggregate, aggregate);
        Ui->gFields->setItem(r, fcCriteria, new QTableWidgetItem(f.Criteria));
        QComboBox *sort = cellCombo(Ui->gFields);
        sort->addItems(SortCaptions());
        sort->setCurrentIndex(f.Sort);
        Ui->gFields->setCellWidget(r, fcSort, sort);
        // The place 0 means no place and is shown as an empty cell, which ReadFieldRow reads back
        // as 0.
        Ui->gFields->setItem(
            r, fcSortOrder, new QTableWidgetItem(f.SortOrder > 0 ? QString::number(f.SortOrder) : QString()));
        for (QComboBox *combo : {column, aggregate, sort})
            connect(combo, &QComboBox::activated, this, [this, r] { ReadFieldRow(r); });
    }
    // Without a current cell the Delete key has no row to remove until the user picks one.
    Ui->gFields->setCurrentCell(-1, -1);
}

// Builds a field from the cells of a row and stores it. The last, blank row is allowed and appends
// a field, so Row may equal the number of fields but not exceed it.
void TfmAQBuilder::ReadFieldRow(int Row)
{
    if (FUpdating || Row < 0 || Row > int(FQuery.Fields.size()))
        return;
    auto *column = qobject_cast<QComboBox *>(Ui->gFields->cellWidget(Row, fcColumn));
    auto *aggregate = qobject_cast<QComboBox *>(Ui->gFields->cellWidget(Row, fcAggregate));
    auto *sort = qobject_cast<QComboBox *>(Ui->gFields->cellWidget(Row, fcSort));
    if (!column || !aggregate || !sort)
        return;
    const QStringList data = column->currentData().toStringList();
    const bool blank = Row == int(FQuery.Fields.size());
    // The blank row becomes a field once a column is chosen. An alias or a condition typed there
    // before that stays in the cell and does not reach the query.
    if (blank && data.size() < 2)
        return;
    if (!MayChangeQuery())
        return;
    TQbField f;
    if (data.size() >= 2) {
        f.Table = data[0].toInt();
        f.Column = data[1];
    }
    f.Output = blank || Ui->gFields->item(Row, fcOutput)->checkState() == Qt::Checked;
    f.Alias = Ui->gFields->item(Row, fcAlias)->text().trimmed();
    // A combo without a choice has the index -1, which is raised to 0, agNone; the sort type below
    // is treated the same way.
    f.Aggregate = TQbAggregate(std::max(aggregate->currentIndex(), 0));
    f.Criteria = Ui->gFields->item(Row, fcCriteria)->text().trimmed();
    f.Sort = TQbSort(std::max(sort->currentIndex(), 0));
    // Text that is no number converts to 0, meaning no place: "2" gives 2, while "first" or an
    // empty cell gives 0.
    f.SortOrder = Ui->gFields->item(Row, fcSortOrder)->text().trimmed().toInt();
    if (blank) {
        FQuery.Fields.push_back(f);
        // A new row for the next column; the grid is rebuilt once the combo has finished.
        QTimer::singleShot(0, this, [this] { QueryChanged(); });
        return;
    }
    FQuery.Fields[size_t(Row)] = f;
    // The row shows the change already, so the grid is not rebuilt and the user's place in it is
    // kept.
    QueryChanged(false);
}

// Puts the statement in the editor and reads it the way typed text is read. Afterwards the dialog
// may therefore be awake with a query, asleep, or showing an error.
void TfmAQBuilder::SetSql(const QString &Sql)
{
    FUpdating = true;
    Ui->editSQL->SetText(Sql);
    FUpdating = false;
    fSQLChanged = true;
    ApplySqlText();
}

// Returns the editor's text, not a newly written statement, so a sleeping statement comes out as
// it went in.
QString TfmAQBuilder::Sql() const
{
    return Ui->editSQL->Text();
}

// Reads the editor's text into the query, with four outcomes. Empty text gives an empty query. A
// statement the query can hold replaces the query, and the text stays as typed. One it cannot hold
// puts the dialog to sleep over an empty query. Malformed text shows the error and leaves the
// former query in place.
void TfmAQBuilder::ApplySqlText()
{
    // Cleared before anything else: the error message below can take the focus from the editor,
    // and eventFilter would then read the same text a second time.
    fSQLChanged = false;
    const QString sql = Ui->editSQL->Text();
    // Replaces the whole union. The old layouts belong to other tables, so each subquery starts
    // with an empty one, which also keeps FLayouts as long as the list of subqueries.
    const auto take = [this](TQbUnionQuery Union) {
        FUnion = std::move(Union);
        FLayouts.assign(FUnion.Subqueries.size(), QString());
        FQuery = FUnion.ActiveQuery();
    };
    if (sql.trimmed().isEmpty()) {
        // FSleeping has to be set before ShowSleep, which reads it to decide what to show and
        // enable.
        FSleeping = false;
        ShowSleep(QString());
        take(TQbUnionQuery());
        QueryChanged(true, false);
        return;
    }
    TQbUnionQuery parsed;
    QString error;
    qsizetype position = 0;
    bool refused = false;
    const TQbColumnsLookup lookup = [this](const QString &Schema, const QString &Name) {
        return ColumnsOf(Schema, Name);
    };
    if (ParseUnionSql(sql, Form(), lookup, parsed, error, position, &refused)) {
        // The statement stays as the user wrote it until the query is changed here.
        FSleeping = false;
        ShowSleep(QString());
        take(std::move(parsed));
        QueryChanged(true, false);
        return;
    }
    if (refused) {
        // Sound SQL the query cannot hold: kept as written.
        FSleeping = true;
        ShowSleep(error);
        take(TQbUnionQuery());
        // The text may be left to QueryChanged here: FSleeping is set, so it does not write over
        // the kept statement.
        QueryChanged();
    } else {
        Prompts().ShowError(error);
    }
    // The caret just after the start of the token where reading stopped.
    const QString before = sql.left(std::min(position + 1, sql.size()));
    const int line = int(before.count(u'\n'));
    const int index = int(before.size() - before.lastIndexOf(u'\n') - 1);
    Ui->editSQL->Editor().setCursorPosition(line, index);
    if (!refused)
        Ui->editSQL->Editor().setFocus();
}

// Shows or hides the notice according to FSleeping; Reason is not used when awake. Asleep, the
// diagram and the grids are disabled. The toolbar and the metadata tree stay usable and reach
// MayChangeQuery, which is the way out of the sleep.
void TfmAQBuilder::ShowSleep(const QString &Reason)
{
    Ui->lSleep->setVisible(FSleeping);
    if (FSleeping)
        Ui->lSleep->setText(
            QStringLiteral("Sleep mode: ") + Reason +
            QStringLiteral(". The statement is kept as written; building a query here replaces it."));
    Ui->Diagram->setEnabled(!FSleeping);
    Ui->gFields->setEnabled(!FSleeping);
    Ui->gJoins->setEnabled(!FSleeping);
}

bool TfmAQBuilder::WorkOnline()
{
    if (!fMetadataProvider) {
        Prompts().ShowInformation(
            QStringLiteral("You have no Database Connection (Metadata was loaded from XML file)"));
        return false;
    }
    if (!ShowingErrors([this] { fMetadataProvider->Connect(); }))
        return false;
    // DetectServer does nothing offline, so it is called again here, before the objects are read.
    if (FSyntax.ServerDetection) {
        DetectServer();
        if (!FSleeping)
            QueryChanged(false);
    }
    ReadObjects();
    return true;
}

void TfmAQBuilder::WorkOffline()
{
    // ColumnsOf keeps what it reads, so one pass over the objects fills the cache for offline
    // work, and objects already opened cost nothing. The flag keeps later switches from repeating
    // the pass.
    if (Online() && !fOfflineModeReady) {
        // Everything offline work may need, read once while the connection is there.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        for (const TQbObject &o : FMetadata.Objects)
            ColumnsOf(o.Schema, o.Name);
        QApplication::restoreOverrideCursor();
        fOfflineModeReady = true;
    }
    // The open result uses the provider's session, so it is closed before the connection goes.
    SetIsRun(false);
    if (fMetadataProvider)
        fMetadataProvider->Disconnect();
    if (!FOfflineShown) {
        FOfflineShown = true;
        Prompts().ShowInformation(
            QStringLiteral("Offline Mode On (Now QueryBuilder works without Database connection)"));
    }
}

void TfmAQBuilder::ReleaseResult()
{
    Ui->DataPage->ReleaseFetching();
    // The page decides whether a result is still active after fetching ends, so fRun is taken from
    // it.
    fRun = Ui->DataPage->Active();
}

void TfmAQBuilder::SetIsRun(bool Value)
{
    if (Value) {
        RunQuery();
    } else {
        Ui->DataPage->Close();
        fRun = false;
    }
    Ui->tbQueryTree->setChecked(!Ui->QueryTree->isHidden());
}

// Runs the text as it stands in the editor. On the early returns fRun stays false, and the page
// shows a status or an error is reported instead of rows.
void TfmAQBuilder::RunQuery()
{
    // Reading typed text may put the dialog to sleep or wake it, so this comes before FSleeping is
    // tested below.
    if (fSQLChanged)
        ApplySqlText();
    const QString sql = Sql().trimmed();
    // The former result goes before the tests, so no old rows stay beside a status that belongs to
    // the new statement.
    Ui->DataPage->Close();
    fRun = false;
    if (sql.isEmpty()) {
        Ui->DataPage->ShowStatus(QStringLiteral("No statement"));
        return;
    }
    if (FSleeping) {
        Prompts().ShowError(QStringLiteral("Cannot execute  Non-Select statement."));
        return;
    }
    if (!Online()) {
        Ui->DataPage->ShowStatus(
            QStringLiteral("Offline: the statement runs with the database connection only"));
        return;
    }
    fRun = Ui->DataPage->Open(fMetadataProvider->Session(), sql);
}

void TfmAQBuilder::showEvent(QShowEvent *Event)
{
    TDlgFrm::showEvent(Event);
    // Done at the first showing, when the splitter has its height; later showings keep the sizes
    // the user has set.
    if (!FSqlSized) {
        // The SQL editor starts 131 pixels high; the diagram and the grids share the rest.
        FSqlSized = true;
        const int rest = qMax(0, FSqlSplitter->height() - 131 - 2 * FSqlSplitter->handleWidth());
        // With a height of 800 and handles of 5, rest is 800 - 131 - 10 = 659, giving 395, 264 and
        // 131. The second part is taken as the remainder, so rounding loses no pixel.
        FSqlSplitter->setSizes({rest * 3 / 5, rest - rest * 3 / 5, 131});
    }
    SetUseLargeIcons(LargeToolBarIcons);
}

void TfmAQBuilder::SetUseLargeIcons(bool Value)
{
    // Kept because the editor frame arranges its bar again on resizing, and eventFilter then
    // applies the size once more.
    FUseLargeIcons = Value;
    // The bars are found by object name and used without a null test, so the names set where the
    // bars are made must stay the same as here.
    for (QToolBar *bar : {findChild<QToolBar *>(QStringLiteral("tbQuery")),
                          Ui->DataPage->findChild<QToolBar *>(QStringLiteral("tbData"))})
        SizeToolBar(*bar, Value);
    Ui->editSQL->SetUseLargeIcons(Value);
}

bool TfmAQBuilder::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::ToolTip) {
        const auto *button = qobject_cast<QToolButton *>(Watched);
        if (button && button->defaultAction() == Ui->tbConnect)
            return true;
    }
    // The editor frame lays its bar out anew when it is resized.
    if (Watched == Ui->editSQL && Event->type() == QEvent::Resize)
        Ui->editSQL->SetUseLargeIcons(FUseLargeIcons);
    // Typed text is read when the editor loses the focus, so the grids and the diagram show it by
    // the time the user works there. Without a change nothing is read, and the text and the query
    // stay as they are.
    if (Watched == &Ui->editSQL->Editor() && Event->type() == QEvent::FocusOut && fSQLChanged)
        ApplySqlText();
    if (Watched == Ui->gFields && Event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(Event);
        const int row = Ui->gFields->currentRow();
        // The row is tested before MayChangeQuery, so Delete on the blank last row, or with no row
        // chosen, removes nothing and asks nothing.
        if (key->key() == Qt::Key_Delete && row >= 0 && row < int(FQuery.Fields.size()) && MayChangeQuery()) {
            FQuery.Fields.erase(FQuery.Fields.begin() + row);
            QueryChanged();
            return true;
        }
    }
    return TDlgFrm::eventFilter(Watched, Event);
}

// Opens the builder on a statement and returns the text the user accepts. When connecting fails or
// the dialog is cancelled, Sql comes back unchanged. A connection for which no provider is made
// still gets the dialog, which then works offline.
QString BuildSqlWithQueryBuilder(const TReaderConnection &Connection, const QString &Sql, QWidget *Parent)
{
    std::unique_ptr<TQueryMetadataProvider> provider;
    if (!ShowingErrors([&] {
            provider = CreateMetadataProvider(Connection);
            if (provider)
                provider->Connect();
        }))
        return Sql;
    // The provider is declared before the dialog and so destroyed after it. The dialog holds a
    // bare pointer to it, and its Data page may have a result open on the provider's session.
    TfmAQBuilder dialog(QueryDialectNumber(Connection), provider.get(), Parent);
    // This only turns quoting on. For other connections the stored option, read in the
    // constructor, stays in force.
    if (QuotesAllIdentifiers(Connection))
        dialog.SetQuoteAll(true);
    dialog.SetSql(Sql);
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    if (dialog.exec() != QDialog::Accepted)
        return Sql;
    return dialog.Sql();
}

} // namespace ferrolin
