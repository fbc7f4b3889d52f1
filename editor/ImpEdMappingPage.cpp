// The editor's mapping table and its panel: the row write-back and the commands that change every
// row.

#include "editor/ImpEdMappingPage.h"

#include "editor/ImpEdMappingCommands.h"
#include "editor/ImpEdMappingTableModel.h"
#include "editor/ImpEdModel.h"
#include "foundation/ZelToolsEnums.h"
#include "ui/ZelGridFindDlg.h"
#include "ui/ZelOfferedCompletion.h"
#include "ui/ZelPickListDelegate.h"
#include "ui/ZelPrompts.h"
#include "ui/ZelTheme.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace ferrolin {

namespace {

// The mapping panel's width beside the grid, and the least it shrinks to on a narrow page.
constexpr int PanelWidth = 279;
constexpr int MinimumPanelWidth = 170;

// The mapping types as the panel offers them; the fifth is stored as the script type's text, so that
// it reads back as what was chosen.
const QStringList PanelMappingTypes = {QStringLiteral("Not Mapped"), QStringLiteral("Mapped To"),
                                       QStringLiteral("Calculated"), QStringLiteral("SQL Function"),
                                       QStringLiteral("SQL Script")};
// The grid's list lacks "SQL Script", which the panel's list has.
const QStringList GridMappingTypes = {QStringLiteral("Not Mapped"), QStringLiteral("Mapped To"),
                                      QStringLiteral("Calculated"), QStringLiteral("SQL Function")};
// The texts are stored in the row as they stand here; the panel, the grid and, for the null
// policies, the context menu share them.
const QStringList IfNullItems = {QStringLiteral("Ignore"), QStringLiteral("Reject"),
                                 QStringLiteral("Set To Default")};
const QStringList IfErrorItems = {QStringLiteral("Reject"), QStringLiteral("Set To Null"),
                                  QStringLiteral("Set To Default")};

// Turns the panel's choice into the text a row stores. Only "SQL Script" differs; the other
// choices are stored as shown. PanelMappingType is the way back.
QString StoredMappingType(const QString &PanelText)
{
    return PanelText == QLatin1String("SQL Script") ? MappingTypeToStr(fmtScript) : PanelText;
}

// Brings a stored type to the panel's own spelling, so "MAPPED TO" comes back as "Mapped To". A
// text that matches no item is returned unchanged, and SelectText then leaves the type box without
// a selection.
QString PanelMappingType(const QString &Stored)
{
    if (StrToMappingType(Stored) == fmtScript)
        return QStringLiteral("SQL Script");
    for (const QString &item : PanelMappingTypes)
        if (item.compare(Stored, Qt::CaseInsensitive) == 0)
            return item;
    return Stored;
}

// MatchFixedString compares whole texts without regard to case. When nothing matches, an editable
// box shows the text itself and a fixed list shows no choice, rather than keeping the previous
// row's.
void SelectText(QComboBox *Box, const QString &Text)
{
    const int found = Box->findText(Text, Qt::MatchFixedString);
    if (found >= 0)
        Box->setCurrentIndex(found);
    else if (Box->isEditable())
        Box->setEditText(Text);
    else
        Box->setCurrentIndex(-1);
}

} // namespace

// The pointers do not own the widgets: each widget has a Qt parent that deletes it. Those of the
// panel and the menu stay null until BuildMappingPanel has run.
struct TImpEdMappingPage::TUi
{
    QLineEdit *edSearch = nullptr;
    QTableView *gFieldsList = nullptr;
    QWidget *pMapping = nullptr;
    QGroupBox *gbMapping = nullptr;
    QGroupBox *gb2 = nullptr;
    QComboBox *cbMappingType = nullptr;
    QComboBox *cbVariables = nullptr;
    QLineEdit *dceExpression = nullptr;
    QComboBox *cbDateFormat = nullptr;
    QPlainTextEdit *MemoSQLFunction = nullptr;
    QComboBox *cbIfError = nullptr;
    QComboBox *cbIfNull = nullptr;
    QLineEdit *dbeDefault = nullptr;
    QCheckBox *cbKey = nullptr;
    QPlainTextEdit *NotesMemo = nullptr;
    QMenu *PopupMenu1 = nullptr;
};

// Defined in this file, after TUi, because deleting the held TUi needs its complete type.
TImpEdMappingPage::~TImpEdMappingPage() = default;

// The order matters: the grid gets its model first, then BuildMappingPanel sets up both the grid
// and the panel, and the search is connected last.
TImpEdMappingPage::TImpEdMappingPage(TImpEdModel &PackageModel, QWidget *Parent)
    : QWidget(Parent)
    , Model(PackageModel)
    , Ui(std::make_unique<TUi>())
{
    setObjectName(QStringLiteral("MappingPage"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FieldsListModel = new TImpEdMappingTableModel(Model, this);
    FieldsListModel->setObjectName(QStringLiteral("FieldsListModel"));
    auto *gridSide = new QVBoxLayout;
    gridSide->setContentsMargins(0, 0, 0, 0);
    gridSide->setSpacing(2);
    // The search panel keeps the rows that hold its text, while it is typed.
    auto *searchPanel = new QHBoxLayout;
    searchPanel->setContentsMargins(2, 2, 2, 0);
    auto *searchLabel = new QLabel(QStringLiteral("Search:"), this);
    Ui->edSearch = new QLineEdit(this);
    Ui->edSearch->setObjectName(QStringLiteral("edMappingSearch"));
    Ui->edSearch->setPlaceholderText(QStringLiteral("Type to filter the fields"));
    Ui->edSearch->setClearButtonEnabled(true);
    searchLabel->setBuddy(Ui->edSearch);
    searchPanel->addWidget(searchLabel);
    searchPanel->addWidget(Ui->edSearch, 1);
    gridSide->addLayout(searchPanel);
    Ui->gFieldsList = new QTableView(this);
    Ui->gFieldsList->setObjectName(QStringLiteral("gFieldsList"));
    Ui->gFieldsList->setModel(FieldsListModel);
    // Lets eventFilter see the grid's keys before the grid does, for adding a row.
    Ui->gFieldsList->installEventFilter(this);
    gridSide->addWidget(Ui->gFieldsList, 1);
    layout->addLayout(gridSide, 1);
    layout->addWidget(BuildMappingPanel());
    connect(Ui->edSearch, &QLineEdit::textChanged, this, &TImpEdMappingPage::ApplySearch);
    // BuildMappingPanel has already connected modelReset to CurrentMappingRowChanged, and Qt calls
    // slots in the order of connection. After a reset CurrentRow is thus set anew before
    // ApplySearch reads it.
    connect(FieldsListModel, &QAbstractItemModel::modelReset, this, &TImpEdMappingPage::ApplySearch);
    // Sorting, adding and editing rows can all change which rows hold the text, so the filter runs
    // again after each of them.
    connect(FieldsListModel, &QAbstractItemModel::layoutChanged, this, &TImpEdMappingPage::ApplySearch);
    connect(FieldsListModel, &QAbstractItemModel::rowsInserted, this, &TImpEdMappingPage::ApplySearch);
    connect(FieldsListModel, &QAbstractItemModel::dataChanged, this, &TImpEdMappingPage::ApplySearch);
}

// Hides the rows in which no column shows the search text, ignoring case: "dat" keeps a row whose
// type is "DATE". Rows are hidden in the view only, so row numbers stay the same in the model and
// in FieldsList.
void TImpEdMappingPage::ApplySearch()
{
    const QString text = Ui->edSearch->text();
    for (int r = 0; r < FieldsListModel->rowCount(); ++r) {
        // A row just added has little text to match yet, so it stays visible until it is posted,
        // whatever the search holds.
        bool found = text.isEmpty() || r == FieldsListModel->InsertedRow();
        for (int c = 0; !found && c < TImpEdMappingTableModel::colCount; ++c)
            found = FieldsListModel->index(r, c).data().toString().contains(text, Qt::CaseInsensitive);
        Ui->gFieldsList->setRowHidden(r, !found);
    }
    // The panel shows a row the grid shows.
    const QModelIndex current = Ui->gFieldsList->currentIndex();
    // Without a current cell the panel shows Model.CurrentRow, so that is the row to test.
    const qsizetype shownRow = current.isValid() ? current.row() : Model.CurrentRow;
    if (shownRow >= 0 && shownRow < FieldsListModel->rowCount() &&
        Ui->gFieldsList->isRowHidden(int(shownRow)))
        for (int r = 0; r < FieldsListModel->rowCount(); ++r)
            if (!Ui->gFieldsList->isRowHidden(r)) {
                // Making another row current also brings the panel to it, through
                // currentRowChanged. The column is kept; an invalid index has column -1, which
                // becomes 0. When the search hides every row, the current row stays as it is.
                Ui->gFieldsList->setCurrentIndex(FieldsListModel->index(r, qMax(0, current.column())));
                break;
            }
}

// The new row becomes current with its source field cell ready, and that move also posts an added
// row the user was still in. A negative number from AppendRow means that no row was added.
void TImpEdMappingPage::AppendMappingRow()
{
    const int row = FieldsListModel->AppendRow();
    if (row < 0)
        return;
    Ui->gFieldsList->setCurrentIndex(FieldsListModel->index(row, TImpEdMappingTableModel::colMappedTo));
    Ui->gFieldsList->scrollTo(Ui->gFieldsList->currentIndex());
}

// Sets up the grid as well as the panel, so it needs the grid to have its model: setModel gives
// the view the selection model that is connected below. The caller places the returned panel in
// the layout.
QWidget *TImpEdMappingPage::BuildMappingPanel()
{
    // Sorting is switched on before the indicator is set, so that setting the indicator also sorts
    // the rows by colNo.
    Ui->gFieldsList->setSortingEnabled(true);
    Ui->gFieldsList->horizontalHeader()->setSortIndicator(TImpEdMappingTableModel::colNo, Qt::AscendingOrder);
    Ui->gFieldsList->horizontalHeader()->setSectionsMovable(true);
    Ui->gFieldsList->setSelectionBehavior(QAbstractItemView::SelectRows);
    Ui->gFieldsList->setSelectionMode(QAbstractItemView::SingleSelection);
    Ui->gFieldsList->setDragEnabled(true);
    Ui->gFieldsList->setDragDropMode(QAbstractItemView::DragOnly);
    Ui->gFieldsList->verticalHeader()->hide();
    Ui->gFieldsList->verticalHeader()->setDefaultSectionSize(20);
    Ui->gFieldsList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                     QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // The designed widths, widened where a title would be cut.
    for (int c = 0; c < TImpEdMappingTableModel::colCount; ++c) {
        const QString title = FieldsListModel->headerData(c, Qt::Horizontal).toString();
        const int fitting = Ui->gFieldsList->horizontalHeader()->fontMetrics().horizontalAdvance(title) + 18;
        // A title 70 pixels wide needs 88, so a column designed for 60 gets 88, while one designed
        // for 120 keeps its 120.
        Ui->gFieldsList->setColumnWidth(c, std::max(TImpEdMappingTableModel::ColumnWidth(c), fitting));
    }
    QPalette titles = Ui->gFieldsList->horizontalHeader()->palette();
    titles.setColor(QPalette::Button, ZelTheme().PanelColor());
    Ui->gFieldsList->horizontalHeader()->setPalette(titles);
    const auto delegate = [this](int Column, std::function<QStringList()> Items, bool Editable,
                                 int MaxLength) {
        Ui->gFieldsList->setItemDelegateForColumn(
            Column, new TZelPickListDelegate(std::move(Items), Editable, MaxLength, this));
    };
    // The items come from a function and not from a fixed list, so the names are those the model
    // holds when the delegate asks for them.
    delegate(
        TImpEdMappingTableModel::colMappedTo, [this] { return Model.SourceFieldNames(); }, true, 0);
    delegate(
        TImpEdMappingTableModel::colMappingType, [] { return GridMappingTypes; }, false, 0);
    delegate(TImpEdMappingTableModel::colExpression, nullptr, true, MaxExpressionLength);
    // The cast holds because the delegate of this column was created as a TZelPickListDelegate
    // just above. Without an OnEditCalculation handler the function returns false and leaves the
    // text alone.
    static_cast<TZelPickListDelegate *>(
        Ui->gFieldsList->itemDelegateForColumn(TImpEdMappingTableModel::colExpression))
        ->SetEllipsis([this](QString &Text) { return OnEditCalculation && OnEditCalculation(Text); });
    delegate(
        TImpEdMappingTableModel::colDateFormat, [] { return DefaultDateFormats(); }, true, 0);
    delegate(
        TImpEdMappingTableModel::colIfNull, [] { return IfNullItems; }, false, 0);
    delegate(
        TImpEdMappingTableModel::colIfError, [] { return IfErrorItems; }, false, 0);
    connect(Ui->gFieldsList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TImpEdMappingPage::CurrentMappingRowChanged);
    // An edit in the grid has to reach the panel too, which shows the same row in its own boxes.
    connect(FieldsListModel, &TImpEdMappingTableModel::RowEdited, this, [this](int) {
        emit MappingsChanged();
        ShowMappingRow();
    });
    connect(FieldsListModel, &QAbstractItemModel::modelReset, this,
            &TImpEdMappingPage::CurrentMappingRowChanged);

    Ui->PopupMenu1 = new QMenu(this);
    Ui->PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Ui->PopupMenu1->addAction(QStringLiteral("Refresh Fields List"), this,
                              &TImpEdMappingPage::RefreshFieldsRequested);
    Ui->PopupMenu1->addAction(QStringLiteral("Find"), this, [this] { ShowGridFindDialog(*Ui->gFieldsList); });
    Ui->PopupMenu1->addAction(QStringLiteral("Correct Calculations"), this,
                              &TImpEdMappingPage::CorrectCalculationsClick);
    QMenu *ifError = Ui->PopupMenu1->addMenu(QStringLiteral("Set If Error for All Fields to"));
    // The first text is the menu caption, the second the policy written into the rows, so a
    // caption can change without touching stored values.
    const std::pair<const char *, const char *> errorItems[] = {
        {"Reject", "Reject"}, {"Set to Defaut", "Set To Default"}, {"Set To Null", "Set To Null"}};
    // The lambda holds its own QString, because the loop's binding is gone by the time the menu
    // item is chosen.
    for (const auto &[caption, policy] : errorItems)
        ifError->addAction(QString::fromLatin1(caption), this, [this, policy = QString::fromLatin1(policy)] {
            // The command changes the model behind the table's back, so MappingTableChanged must
            // follow to refresh the grid and the panel.
            SetIfErrorForAll(Model, policy);
            MappingTableChanged();
        });
    QMenu *ifNull = Ui->PopupMenu1->addMenu(QStringLiteral("Set If Null for All Fields  to"));
    for (const QString &policy : IfNullItems)
        ifNull->addAction(policy, this, [this, policy] {
            SetIfNullForAll(Model, policy);
            MappingTableChanged();
        });
    Ui->PopupMenu1->addAction(QStringLiteral("Set Default to Database default"), this, [this] {
        SetDefaultToDatabaseDefault(Model);
        MappingTableChanged();
    });
    Ui->gFieldsList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Ui->gFieldsList, &QWidget::customContextMenuRequested, this, [this](const QPoint &At) {
        // The position arrives in viewport coordinates, as for any scrolling view.
        Ui->PopupMenu1->popup(Ui->gFieldsList->viewport()->mapToGlobal(At));
    });

    Ui->pMapping = new QWidget(this);
    Ui->pMapping->setObjectName(QStringLiteral("pMapping"));
    // A starting width only; resizeEvent sets it anew with each change of the page's size.
    Ui->pMapping->setFixedWidth(PanelWidth);
    auto *layout = new QVBoxLayout(Ui->pMapping);
    layout->setContentsMargins(2, 0, 2, 0);
    auto *top = new QHBoxLayout;
    top->addStretch(1);
    auto *close = new QToolButton(Ui->pMapping);
    close->setText(QStringLiteral("x"));
    close->setAutoRaise(true);
    top->addWidget(close);
    layout->addLayout(top);
    // The button only asks for closing; the panel is hidden when SetPanelVisible is called.
    connect(close, &QToolButton::clicked, this, &TImpEdMappingPage::PanelCloseRequested);

    Ui->gbMapping = new QGroupBox(QStringLiteral("Mapping:"), Ui->pMapping);
    auto *mapping = new QVBoxLayout(Ui->gbMapping);
    Ui->cbMappingType = new QComboBox(Ui->gbMapping);
    Ui->cbMappingType->setToolTip(QStringLiteral("Mapping type"));
    Ui->cbMappingType->addItems(PanelMappingTypes);
    Ui->cbVariables = new QComboBox(Ui->gbMapping);
    Ui->cbVariables->setObjectName(QStringLiteral("cbVariables"));
    Ui->cbVariables->setToolTip(QStringLiteral("Source field"));
    Ui->cbVariables->setEditable(true);
    // Text typed by hand stays out of the list, which therefore holds just the names
    // SetSourceFieldNames gave it, and SourceFieldNames can read them back.
    Ui->cbVariables->setInsertPolicy(QComboBox::NoInsert);
    OfferCompletions(*Ui->cbVariables);
    // The line edit and its button share this box, so that ApplyPanelVisibility can show or hide
    // both through the parent widget.
    auto *expressionBox = new QWidget(Ui->gbMapping);
    auto *expression = new QHBoxLayout(expressionBox);
    expression->setContentsMargins(0, 0, 0, 0);
    Ui->dceExpression = new QLineEdit(expressionBox);
    Ui->dceExpression->setToolTip(QStringLiteral("Calculation"));
    Ui->dceExpression->setMaxLength(MaxExpressionLength);
    auto *expressionButton = new QToolButton(expressionBox);
    expressionButton->setText(QStringLiteral("..."));
    expression->addWidget(Ui->dceExpression, 1);
    expression->addWidget(expressionButton);
    Ui->cbDateFormat = new QComboBox(Ui->gbMapping);
    Ui->cbDateFormat->setObjectName(QStringLiteral("cbDateFormat"));
    Ui->cbDateFormat->setToolTip(QStringLiteral("Format for date fields"));
    Ui->cbDateFormat->setEditable(true);
    Ui->cbDateFormat->setInsertPolicy(QComboBox::NoInsert);
    Ui->cbDateFormat->addItems(DefaultDateFormats());
    OfferCompletions(*Ui->cbDateFormat);
    Ui->MemoSQLFunction = new QPlainTextEdit(Ui->gbMapping);
    Ui->MemoSQLFunction->setMaximumHeight(80);
    Ui->MemoSQLFunction->hide();
    mapping->addWidget(Ui->cbMappingType);
    mapping->addWidget(Ui->cbVariables);
    mapping->addWidget(expressionBox);
    mapping->addWidget(Ui->cbDateFormat);
    mapping->addWidget(Ui->MemoSQLFunction);
    layout->addWidget(Ui->gbMapping);

    Ui->gb2 = new QGroupBox(QStringLiteral("If Error:"), Ui->pMapping);
    auto *policies = new QFormLayout(Ui->gb2);
    Ui->cbIfError = new QComboBox(Ui->gb2);
    Ui->cbIfError->setToolTip(QStringLiteral("If Error"));
    Ui->cbIfError->addItems(IfErrorItems);
    Ui->cbIfNull = new QComboBox(Ui->gb2);
    Ui->cbIfNull->setToolTip(QStringLiteral("If Null"));
    Ui->cbIfNull->addItems(IfNullItems);
    Ui->dbeDefault = new QLineEdit(Ui->gb2);
    Ui->dbeDefault->setToolTip(QStringLiteral("Default"));
    policies->addRow(Ui->cbIfError);
    policies->addRow(QStringLiteral("If Null:"), Ui->cbIfNull);
    policies->addRow(QStringLiteral("Default:"), Ui->dbeDefault);
    layout->addWidget(Ui->gb2);

    Ui->cbKey = new QCheckBox(QStringLiteral("Update Key"), Ui->pMapping);
    layout->addWidget(Ui->cbKey);
    auto *notes = new QGroupBox(QStringLiteral("Notes:"), Ui->pMapping);
    auto *notesLayout = new QVBoxLayout(notes);
    Ui->NotesMemo = new QPlainTextEdit(notes);
    notesLayout->addWidget(Ui->NotesMemo);
    layout->addWidget(notes, 1);

    // The boxes are connected after they have been filled, since adding the first items selects
    // one and would otherwise count as a change by the user.
    for (QComboBox *box : {Ui->cbMappingType, Ui->cbIfError, Ui->cbIfNull})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            MappingPanelChanged();
            ApplyPanelVisibility();
        });
    // currentTextChanged also fires when the program sets the text, so ShowMappingRow and
    // SetSourceFieldNames block the box's signals while they fill it.
    connect(Ui->cbVariables, &QComboBox::currentTextChanged, this, &TImpEdMappingPage::MappingPanelChanged);
    connect(Ui->cbDateFormat, &QComboBox::currentTextChanged, this, &TImpEdMappingPage::MappingPanelChanged);
    // textEdited reports typing only, not setText, so loading a row does not come back as an edit.
    connect(Ui->dceExpression, &QLineEdit::textEdited, this, &TImpEdMappingPage::MappingPanelChanged);
    // A plain text edit has no signal for typing alone, so the focus tells the user's changes from
    // those made by loading a row.
    connect(Ui->MemoSQLFunction, &QPlainTextEdit::textChanged, this, [this] {
        if (Ui->MemoSQLFunction->hasFocus())
            MappingPanelChanged();
    });
    connect(Ui->dbeDefault, &QLineEdit::textEdited, this, &TImpEdMappingPage::MappingPanelChanged);
    connect(Ui->cbKey, &QCheckBox::clicked, this, &TImpEdMappingPage::MappingPanelChanged);
    connect(Ui->NotesMemo, &QPlainTextEdit::textChanged, this, [this] {
        if (Ui->NotesMemo->hasFocus())
            MappingPanelChanged();
    });
    connect(expressionButton, &QToolButton::clicked, this, &TImpEdMappingPage::ExpressionButtonClicked);
    // Needed for the message about SQL functions, which eventFilter shows when the box loses the
    // focus.
    Ui->cbMappingType->installEventFilter(this);
    return Ui->pMapping;
}

// A page 900 wide would give the panel 300, so it gets its full 279; at 600 it gets 200; at 400 a
// third is 133, and the panel stops at 170.
void TImpEdMappingPage::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    // The panel has its full width while the grid keeps two thirds of the page; a narrower page
    // takes the room from the panel first, down to what its boxes still show.
    Ui->pMapping->setFixedWidth(std::clamp(width() / 3, MinimumPanelWidth, PanelWidth));
}

bool TImpEdMappingPage::eventFilter(QObject *Watched, QEvent *Event)
{
    // Insert, and Down on the last row, add a row at the end, as a data grid does.
    if (Watched == Ui->gFieldsList && Event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(Event);
        const QModelIndex current = Ui->gFieldsList->currentIndex();
        // In an empty table no index is valid, so Down adds nothing there, while Insert does. Down
        // in a row that is added but not yet posted does not add a second one.
        const bool last = current.isValid() && current.row() == FieldsListModel->rowCount() - 1;
        if (key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Insert ||
             (key->key() == Qt::Key_Down && last && current.row() != FieldsListModel->InsertedRow()))) {
            AppendMappingRow();
            // The key is used up here; otherwise the grid would act on it too.
            return true;
        }
    }
    // Leaving the mapping type box with a SQL function for a SQL Server target says that it cannot work.
    if (Watched == Ui->cbMappingType && Event->type() == QEvent::FocusOut &&
        Ui->cbMappingType->currentText() == QLatin1String("SQL Function") &&
        Model.FWConnection.ConnectionType == dtSqlServer)
        Prompts().ShowError(QStringLiteral("Using of Sql Functions is not implemented for Ms Sql Server"));
    // The event goes on in any case: the message does not keep the user in the box.
    return QWidget::eventFilter(Watched, Event);
}

// Fits the type column to its new contents but lets it only grow: from 100, contents of 70 leave
// it at 100 and contents of 140 make it 140.
void TImpEdMappingPage::ResetTable()
{
    FieldsListModel->Reset();
    const int typeColumn = TImpEdMappingTableModel::colDataType;
    const int designed = Ui->gFieldsList->columnWidth(typeColumn);
    Ui->gFieldsList->resizeColumnToContents(typeColumn);
    if (Ui->gFieldsList->columnWidth(typeColumn) < designed)
        Ui->gFieldsList->setColumnWidth(typeColumn, designed);
}

// For commands that change many rows at once. A reset drops the view's current cell, so the cell
// is remembered before it and set again afterwards; without that the panel would jump to another
// row.
void TImpEdMappingPage::MappingTableChanged()
{
    const QModelIndex current = Ui->gFieldsList->currentIndex();
    FieldsListModel->Reset();
    if (current.isValid())
        Ui->gFieldsList->setCurrentIndex(FieldsListModel->index(current.row(), current.column()));
    emit MappingsChanged();
    ShowMappingRow();
}

void TImpEdMappingPage::RowChanged(int Row)
{
    FieldsListModel->RowChanged(Row);
}

// Clearing and refilling an editable box changes its text, and with signals on,
// MappingPanelChanged would write that text into the current row. The signals are therefore
// blocked and the old text put back before the row is shown again.
void TImpEdMappingPage::SetSourceFieldNames(const QStringList &Names)
{
    const QString current = Ui->cbVariables->currentText();
    Ui->cbVariables->blockSignals(true);
    Ui->cbVariables->clear();
    Ui->cbVariables->addItems(Names);
    Ui->cbVariables->setEditText(current);
    Ui->cbVariables->blockSignals(false);
    ShowMappingRow();
}

// The names come from the box's list, as last given to SetSourceFieldNames, not from the model.
QStringList TImpEdMappingPage::SourceFieldNames() const
{
    QStringList names;
    for (int i = 0; i < Ui->cbVariables->count(); ++i)
        names.append(Ui->cbVariables->itemText(i));
    return names;
}

void TImpEdMappingPage::SetPanelVisible(bool Value)
{
    Ui->pMapping->setVisible(Value);
}

// Runs when another row becomes current and after a model reset. It keeps Model.CurrentRow in step
// with the grid; the panel's methods go by that number and not by the grid's selection.
void TImpEdMappingPage::CurrentMappingRowChanged()
{
    const QModelIndex current = Ui->gFieldsList->currentIndex();
    // Leaving a row the user added posts it.
    if (FieldsListModel->InsertedRow() >= 0 && current.row() != FieldsListModel->InsertedRow())
        FieldsListModel->PostRow(FieldsListModel->InsertedRow());
    // With no current cell the first row stands in, so the panel has something to show; -1 means
    // that the table is empty.
    Model.CurrentRow = current.isValid() ? current.row() : (Model.FieldsList.empty() ? -1 : 0);
    ShowMappingRow();
}

// The panel shows the current row.
void TImpEdMappingPage::ShowMappingRow()
{
    // CurrentRow may be out of date when the table has been closed or has become shorter, so it is
    // checked before it is used as an index.
    const qsizetype row = Model.CurrentRow;
    const bool valid = Model.FieldsListOpen && row >= 0 && row < qsizetype(Model.FieldsList.size());
    FShowingRow = true;
    // Stands in when there is no valid row, so the same code empties the boxes. It has to live as
    // long as the reference r.
    const TMappingRow empty;
    const TMappingRow &r = valid ? Model.FieldsList[size_t(row)] : empty;
    // Each setter below could fire a change signal, and MappingPanelChanged copies all the boxes
    // at once. Fired halfway, it would write the previous row's remaining values into this one.
    // FShowingRow guards against the same thing inside MappingPanelChanged.
    for (QWidget *w : std::initializer_list<QWidget *>{
             Ui->cbMappingType, Ui->cbVariables, Ui->dceExpression, Ui->cbDateFormat, Ui->MemoSQLFunction,
             Ui->cbIfError, Ui->cbIfNull, Ui->dbeDefault, Ui->cbKey, Ui->NotesMemo})
        w->blockSignals(true);
    SelectText(Ui->cbMappingType, PanelMappingType(r.MappingType));
    Ui->cbVariables->setEditText(r.MappedTo);
    Ui->dceExpression->setText(r.Expression);
    Ui->cbDateFormat->setEditText(r.DateFormat);
    // The calculation and the SQL function are one value in the row, so both boxes get it, and
    // ApplyPanelVisibility decides which of them is seen.
    Ui->MemoSQLFunction->setPlainText(r.Expression);
    SelectText(Ui->cbIfError, r.IfError);
    SelectText(Ui->cbIfNull, r.IfNull);
    Ui->dbeDefault->setText(r.Default);
    Ui->cbKey->setChecked(r.Key);
    Ui->NotesMemo->setPlainText(r.Notes);
    for (QWidget *w : std::initializer_list<QWidget *>{
             Ui->cbMappingType, Ui->cbVariables, Ui->dceExpression, Ui->cbDateFormat, Ui->MemoSQLFunction,
             Ui->cbIfError, Ui->cbIfNull, Ui->dbeDefault, Ui->cbKey, Ui->NotesMemo})
        w->blockSignals(false);
    // A mapping kept for a field the target does not have is shown, not edited.
    Ui->pMapping->setEnabled(valid && !r.Missing);
    FShowingRow = false;
    // Called directly, because the type box's blocked signal did not do it.
    ApplyPanelVisibility();
}

// Shows the boxes that belong to the chosen type: the source field for "Mapped To", the
// calculation for "Calculated", the text box for "SQL Function". The last also hides the format
// and the policies; the other types keep both.
void TImpEdMappingPage::ApplyPanelVisibility()
{
    const QString t = Ui->cbMappingType->currentText();
    const bool sqlFunction = t.compare(QLatin1String("SQL Function"), Qt::CaseInsensitive) == 0;
    Ui->cbVariables->setVisible(t.compare(QLatin1String("Mapped To"), Qt::CaseInsensitive) == 0);
    Ui->dceExpression->parentWidget()->setVisible(
        t.compare(QLatin1String("Calculated"), Qt::CaseInsensitive) == 0);
    Ui->cbDateFormat->setVisible(!sqlFunction);
    Ui->gb2->setVisible(!sqlFunction);
    Ui->MemoSQLFunction->setVisible(sqlFunction);
    // Only a row added by hand has no mapping group; with no row at all the panel keeps its layout,
    // disabled, so that it does not jump when a target without fields is chosen.
    const qsizetype row = Model.CurrentRow;
    // A hand-added row has No 0. A missing field's row is left out of this test, so its mapping
    // remains visible, though disabled.
    const bool handRow = row >= 0 && row < qsizetype(Model.FieldsList.size()) &&
                         Model.FieldsList[size_t(row)].No == 0 && !Model.FieldsList[size_t(row)].Missing;
    Ui->gbMapping->setVisible(!handRow);
}

// A change in the panel goes into the current row at once, even before the row is left.
void TImpEdMappingPage::MappingPanelChanged()
{
    // Nothing is taken over while the program itself fills the panel or when no mapping table is
    // open.
    if (FShowingRow || FShowingPackage || !Model.FieldsListOpen)
        return;
    const qsizetype row = Model.CurrentRow;
    if (row < 0 || row >= qsizetype(Model.FieldsList.size()))
        return;
    // All the boxes are read each time, whichever of them changed, so the panel must hold the
    // complete row before a signal gets here.
    TMappingRow &r = Model.FieldsList[size_t(row)];
    // Stored in the form that PanelMappingType recognises when the row is shown again.
    r.MappingType = StoredMappingType(Ui->cbMappingType->currentText());
    r.MappedTo = Ui->cbVariables->currentText();
    // The value comes from the box that belongs to the type. The text box has no length limit of
    // its own, so its text is cut at MaxExpressionLength; the line edit was given that limit when
    // it was built.
    r.Expression = StrToMappingType(r.MappingType) == fmtSqlFunction
                       ? Ui->MemoSQLFunction->toPlainText().left(MaxExpressionLength)
                       : Ui->dceExpression->text();
    r.DateFormat = Ui->cbDateFormat->currentText();
    r.IfError = Ui->cbIfError->currentText();
    r.IfNull = Ui->cbIfNull->currentText();
    r.Default = Ui->dbeDefault->text();
    r.Key = Ui->cbKey->isChecked();
    r.Notes = Ui->NotesMemo->toPlainText();
    // The target field is updated before the grid and the listeners of MappingsChanged are told,
    // so they find the row and its field in agreement.
    WriteBackRow(Model, row);
    FieldsListModel->RowChanged(int(row));
    emit MappingsChanged();
}

// Any row's calculation may have changed, so the whole table is refreshed instead of a single row.
void TImpEdMappingPage::CorrectCalculationsClick()
{
    CorrectCalculations(Model);
    MappingTableChanged();
}

} // namespace ferrolin
