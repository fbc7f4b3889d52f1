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
const QStringList GridMappingTypes = {QStringLiteral("Not Mapped"), QStringLiteral("Mapped To"),
                                      QStringLiteral("Calculated"), QStringLiteral("SQL Function")};
const QStringList IfNullItems = {QStringLiteral("Ignore"), QStringLiteral("Reject"),
                                 QStringLiteral("Set To Default")};
const QStringList IfErrorItems = {QStringLiteral("Reject"), QStringLiteral("Set To Null"),
                                  QStringLiteral("Set To Default")};

QString StoredMappingType(const QString &PanelText)
{
    return PanelText == QLatin1String("SQL Script") ? MappingTypeToStr(fmtScript) : PanelText;
}

QString PanelMappingType(const QString &Stored)
{
    if (StrToMappingType(Stored) == fmtScript)
        return QStringLiteral("SQL Script");
    for (const QString &item : PanelMappingTypes)
        if (item.compare(Stored, Qt::CaseInsensitive) == 0)
            return item;
    return Stored;
}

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

TImpEdMappingPage::TImpEdMappingPage(TImpEdModel &PackageModel, QWidget *Parent)
    : QWidget(Parent)
    , Model(PackageModel)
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
    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edMappingSearch"));
    edSearch->setPlaceholderText(QStringLiteral("Type to filter the fields"));
    edSearch->setClearButtonEnabled(true);
    searchLabel->setBuddy(edSearch);
    searchPanel->addWidget(searchLabel);
    searchPanel->addWidget(edSearch, 1);
    gridSide->addLayout(searchPanel);
    gFieldsList = new QTableView(this);
    gFieldsList->setObjectName(QStringLiteral("gFieldsList"));
    gFieldsList->setModel(FieldsListModel);
    gFieldsList->installEventFilter(this);
    gridSide->addWidget(gFieldsList, 1);
    layout->addLayout(gridSide, 1);
    layout->addWidget(BuildMappingPanel());
    connect(edSearch, &QLineEdit::textChanged, this, &TImpEdMappingPage::ApplySearch);
    connect(FieldsListModel, &QAbstractItemModel::modelReset, this, &TImpEdMappingPage::ApplySearch);
    connect(FieldsListModel, &QAbstractItemModel::layoutChanged, this, &TImpEdMappingPage::ApplySearch);
    connect(FieldsListModel, &QAbstractItemModel::rowsInserted, this, &TImpEdMappingPage::ApplySearch);
    connect(FieldsListModel, &QAbstractItemModel::dataChanged, this, &TImpEdMappingPage::ApplySearch);
}

void TImpEdMappingPage::ApplySearch()
{
    const QString text = edSearch->text();
    for (int r = 0; r < FieldsListModel->rowCount(); ++r) {
        bool found = text.isEmpty() || r == FieldsListModel->InsertedRow();
        for (int c = 0; !found && c < TImpEdMappingTableModel::colCount; ++c)
            found = FieldsListModel->index(r, c).data().toString().contains(text, Qt::CaseInsensitive);
        gFieldsList->setRowHidden(r, !found);
    }
    // The panel shows a row the grid shows.
    const QModelIndex current = gFieldsList->currentIndex();
    const qsizetype shownRow = current.isValid() ? current.row() : Model.CurrentRow;
    if (shownRow >= 0 && shownRow < FieldsListModel->rowCount() && gFieldsList->isRowHidden(int(shownRow)))
        for (int r = 0; r < FieldsListModel->rowCount(); ++r)
            if (!gFieldsList->isRowHidden(r)) {
                gFieldsList->setCurrentIndex(FieldsListModel->index(r, qMax(0, current.column())));
                break;
            }
}

void TImpEdMappingPage::AppendMappingRow()
{
    const int row = FieldsListModel->AppendRow();
    if (row < 0)
        return;
    gFieldsList->setCurrentIndex(FieldsListModel->index(row, TImpEdMappingTableModel::colMappedTo));
    gFieldsList->scrollTo(gFieldsList->currentIndex());
}

QWidget *TImpEdMappingPage::BuildMappingPanel()
{
    gFieldsList->setSortingEnabled(true);
    gFieldsList->horizontalHeader()->setSortIndicator(TImpEdMappingTableModel::colNo, Qt::AscendingOrder);
    gFieldsList->horizontalHeader()->setSectionsMovable(true);
    gFieldsList->setSelectionBehavior(QAbstractItemView::SelectRows);
    gFieldsList->setSelectionMode(QAbstractItemView::SingleSelection);
    gFieldsList->setDragEnabled(true);
    gFieldsList->setDragDropMode(QAbstractItemView::DragOnly);
    gFieldsList->verticalHeader()->hide();
    gFieldsList->verticalHeader()->setDefaultSectionSize(20);
    gFieldsList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                 QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // The designed widths, widened where a title would be cut.
    for (int c = 0; c < TImpEdMappingTableModel::colCount; ++c) {
        const QString title = FieldsListModel->headerData(c, Qt::Horizontal).toString();
        const int fitting = gFieldsList->horizontalHeader()->fontMetrics().horizontalAdvance(title) + 18;
        gFieldsList->setColumnWidth(c, std::max(TImpEdMappingTableModel::ColumnWidth(c), fitting));
    }
    QPalette titles = gFieldsList->horizontalHeader()->palette();
    titles.setColor(QPalette::Button, ZelTheme().PanelColor());
    gFieldsList->horizontalHeader()->setPalette(titles);
    const auto delegate = [this](int Column, std::function<QStringList()> Items, bool Editable,
                                 int MaxLength) {
        gFieldsList->setItemDelegateForColumn(
            Column, new TZelPickListDelegate(std::move(Items), Editable, MaxLength, this));
    };
    delegate(
        TImpEdMappingTableModel::colMappedTo, [this] { return Model.SourceFieldNames(); }, true, 0);
    delegate(
        TImpEdMappingTableModel::colMappingType, [] { return GridMappingTypes; }, false, 0);
    delegate(TImpEdMappingTableModel::colExpression, nullptr, true, MaxExpressionLength);
    static_cast<TZelPickListDelegate *>(
        gFieldsList->itemDelegateForColumn(TImpEdMappingTableModel::colExpression))
        ->SetEllipsis([this](QString &Text) { return OnEditCalculation && OnEditCalculation(Text); });
    delegate(
        TImpEdMappingTableModel::colDateFormat, [] { return DefaultDateFormats(); }, true, 0);
    delegate(
        TImpEdMappingTableModel::colIfNull, [] { return IfNullItems; }, false, 0);
    delegate(
        TImpEdMappingTableModel::colIfError, [] { return IfErrorItems; }, false, 0);
    connect(gFieldsList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TImpEdMappingPage::CurrentMappingRowChanged);
    connect(FieldsListModel, &TImpEdMappingTableModel::RowEdited, this, [this](int) {
        emit MappingsChanged();
        ShowMappingRow();
    });
    connect(FieldsListModel, &QAbstractItemModel::modelReset, this,
            &TImpEdMappingPage::CurrentMappingRowChanged);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(QStringLiteral("Refresh Fields List"), this,
                          &TImpEdMappingPage::RefreshFieldsRequested);
    PopupMenu1->addAction(QStringLiteral("Find"), this, [this] { ShowGridFindDialog(*gFieldsList); });
    PopupMenu1->addAction(QStringLiteral("Correct Calculations"), this,
                          &TImpEdMappingPage::CorrectCalculationsClick);
    QMenu *ifError = PopupMenu1->addMenu(QStringLiteral("Set If Error for All Fields to"));
    const std::pair<const char *, const char *> errorItems[] = {
        {"Reject", "Reject"}, {"Set to Defaut", "Set To Default"}, {"Set To Null", "Set To Null"}};
    for (const auto &[caption, policy] : errorItems)
        ifError->addAction(QString::fromLatin1(caption), this, [this, policy = QString::fromLatin1(policy)] {
            SetIfErrorForAll(Model, policy);
            MappingTableChanged();
        });
    QMenu *ifNull = PopupMenu1->addMenu(QStringLiteral("Set If Null for All Fields  to"));
    for (const QString &policy : IfNullItems)
        ifNull->addAction(policy, this, [this, policy] {
            SetIfNullForAll(Model, policy);
            MappingTableChanged();
        });
    PopupMenu1->addAction(QStringLiteral("Set Default to Database default"), this, [this] {
        SetDefaultToDatabaseDefault(Model);
        MappingTableChanged();
    });
    gFieldsList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(gFieldsList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &At) { PopupMenu1->popup(gFieldsList->viewport()->mapToGlobal(At)); });

    pMapping = new QWidget(this);
    pMapping->setObjectName(QStringLiteral("pMapping"));
    pMapping->setFixedWidth(PanelWidth);
    auto *layout = new QVBoxLayout(pMapping);
    layout->setContentsMargins(2, 0, 2, 0);
    auto *top = new QHBoxLayout;
    top->addStretch(1);
    auto *close = new QToolButton(pMapping);
    close->setText(QStringLiteral("x"));
    close->setAutoRaise(true);
    top->addWidget(close);
    layout->addLayout(top);
    connect(close, &QToolButton::clicked, this, &TImpEdMappingPage::PanelCloseRequested);

    gbMapping = new QGroupBox(QStringLiteral("Mapping:"), pMapping);
    auto *mapping = new QVBoxLayout(gbMapping);
    cbMappingType = new QComboBox(gbMapping);
    cbMappingType->setToolTip(QStringLiteral("Mapping type"));
    cbMappingType->addItems(PanelMappingTypes);
    cbVariables = new QComboBox(gbMapping);
    cbVariables->setObjectName(QStringLiteral("cbVariables"));
    cbVariables->setToolTip(QStringLiteral("Source field"));
    cbVariables->setEditable(true);
    cbVariables->setInsertPolicy(QComboBox::NoInsert);
    OfferCompletions(*cbVariables);
    auto *expressionBox = new QWidget(gbMapping);
    auto *expression = new QHBoxLayout(expressionBox);
    expression->setContentsMargins(0, 0, 0, 0);
    dceExpression = new QLineEdit(expressionBox);
    dceExpression->setToolTip(QStringLiteral("Calculation"));
    dceExpression->setMaxLength(MaxExpressionLength);
    auto *expressionButton = new QToolButton(expressionBox);
    expressionButton->setText(QStringLiteral("..."));
    expression->addWidget(dceExpression, 1);
    expression->addWidget(expressionButton);
    cbDateFormat = new QComboBox(gbMapping);
    cbDateFormat->setObjectName(QStringLiteral("cbDateFormat"));
    cbDateFormat->setToolTip(QStringLiteral("Format for date fields"));
    cbDateFormat->setEditable(true);
    cbDateFormat->setInsertPolicy(QComboBox::NoInsert);
    cbDateFormat->addItems(DefaultDateFormats());
    OfferCompletions(*cbDateFormat);
    MemoSQLFunction = new QPlainTextEdit(gbMapping);
    MemoSQLFunction->setMaximumHeight(80);
    MemoSQLFunction->hide();
    mapping->addWidget(cbMappingType);
    mapping->addWidget(cbVariables);
    mapping->addWidget(expressionBox);
    mapping->addWidget(cbDateFormat);
    mapping->addWidget(MemoSQLFunction);
    layout->addWidget(gbMapping);

    gb2 = new QGroupBox(QStringLiteral("If Error:"), pMapping);
    auto *policies = new QFormLayout(gb2);
    cbIfError = new QComboBox(gb2);
    cbIfError->setToolTip(QStringLiteral("If Error"));
    cbIfError->addItems(IfErrorItems);
    cbIfNull = new QComboBox(gb2);
    cbIfNull->setToolTip(QStringLiteral("If Null"));
    cbIfNull->addItems(IfNullItems);
    dbeDefault = new QLineEdit(gb2);
    dbeDefault->setToolTip(QStringLiteral("Default"));
    policies->addRow(cbIfError);
    policies->addRow(QStringLiteral("If Null:"), cbIfNull);
    policies->addRow(QStringLiteral("Default:"), dbeDefault);
    layout->addWidget(gb2);

    cbKey = new QCheckBox(QStringLiteral("Update Key"), pMapping);
    layout->addWidget(cbKey);
    auto *notes = new QGroupBox(QStringLiteral("Notes:"), pMapping);
    auto *notesLayout = new QVBoxLayout(notes);
    NotesMemo = new QPlainTextEdit(notes);
    notesLayout->addWidget(NotesMemo);
    layout->addWidget(notes, 1);

    for (QComboBox *box : {cbMappingType, cbIfError, cbIfNull})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            MappingPanelChanged();
            ApplyPanelVisibility();
        });
    connect(cbVariables, &QComboBox::currentTextChanged, this, &TImpEdMappingPage::MappingPanelChanged);
    connect(cbDateFormat, &QComboBox::currentTextChanged, this, &TImpEdMappingPage::MappingPanelChanged);
    connect(dceExpression, &QLineEdit::textEdited, this, &TImpEdMappingPage::MappingPanelChanged);
    connect(MemoSQLFunction, &QPlainTextEdit::textChanged, this, [this] {
        if (MemoSQLFunction->hasFocus())
            MappingPanelChanged();
    });
    connect(dbeDefault, &QLineEdit::textEdited, this, &TImpEdMappingPage::MappingPanelChanged);
    connect(cbKey, &QCheckBox::clicked, this, &TImpEdMappingPage::MappingPanelChanged);
    connect(NotesMemo, &QPlainTextEdit::textChanged, this, [this] {
        if (NotesMemo->hasFocus())
            MappingPanelChanged();
    });
    connect(expressionButton, &QToolButton::clicked, this, &TImpEdMappingPage::ExpressionButtonClicked);
    cbMappingType->installEventFilter(this);
    return pMapping;
}

void TImpEdMappingPage::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    // The panel has its full width while the grid keeps two thirds of the page; a narrower page
    // takes the room from the panel first, down to what its boxes still show.
    pMapping->setFixedWidth(std::clamp(width() / 3, MinimumPanelWidth, PanelWidth));
}

bool TImpEdMappingPage::eventFilter(QObject *Watched, QEvent *Event)
{
    // Insert, and Down on the last row, add a row at the end, as a data grid does.
    if (Watched == gFieldsList && Event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(Event);
        const QModelIndex current = gFieldsList->currentIndex();
        const bool last = current.isValid() && current.row() == FieldsListModel->rowCount() - 1;
        if (key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Insert ||
             (key->key() == Qt::Key_Down && last && current.row() != FieldsListModel->InsertedRow()))) {
            AppendMappingRow();
            return true;
        }
    }
    // Leaving the mapping type box with a SQL function for a SQL Server target says that it cannot work.
    if (Watched == cbMappingType && Event->type() == QEvent::FocusOut &&
        cbMappingType->currentText() == QLatin1String("SQL Function") &&
        Model.FWConnection.ConnectionType == dtSqlServer)
        Prompts().ShowError(QStringLiteral("Using of Sql Functions is not implemented for Ms Sql Server"));
    return QWidget::eventFilter(Watched, Event);
}

void TImpEdMappingPage::ResetTable()
{
    FieldsListModel->Reset();
    const int typeColumn = TImpEdMappingTableModel::colDataType;
    const int designed = gFieldsList->columnWidth(typeColumn);
    gFieldsList->resizeColumnToContents(typeColumn);
    if (gFieldsList->columnWidth(typeColumn) < designed)
        gFieldsList->setColumnWidth(typeColumn, designed);
}

void TImpEdMappingPage::MappingTableChanged()
{
    const QModelIndex current = gFieldsList->currentIndex();
    FieldsListModel->Reset();
    if (current.isValid())
        gFieldsList->setCurrentIndex(FieldsListModel->index(current.row(), current.column()));
    emit MappingsChanged();
    ShowMappingRow();
}

void TImpEdMappingPage::RowChanged(int Row)
{
    FieldsListModel->RowChanged(Row);
}

void TImpEdMappingPage::SetSourceFieldNames(const QStringList &Names)
{
    const QString current = cbVariables->currentText();
    cbVariables->blockSignals(true);
    cbVariables->clear();
    cbVariables->addItems(Names);
    cbVariables->setEditText(current);
    cbVariables->blockSignals(false);
    ShowMappingRow();
}

QStringList TImpEdMappingPage::SourceFieldNames() const
{
    QStringList names;
    for (int i = 0; i < cbVariables->count(); ++i)
        names.append(cbVariables->itemText(i));
    return names;
}

void TImpEdMappingPage::SetPanelVisible(bool Value)
{
    pMapping->setVisible(Value);
}

void TImpEdMappingPage::CurrentMappingRowChanged()
{
    const QModelIndex current = gFieldsList->currentIndex();
    // Leaving a row the user added posts it.
    if (FieldsListModel->InsertedRow() >= 0 && current.row() != FieldsListModel->InsertedRow())
        FieldsListModel->PostRow(FieldsListModel->InsertedRow());
    Model.CurrentRow = current.isValid() ? current.row() : (Model.FieldsList.empty() ? -1 : 0);
    ShowMappingRow();
}

// The panel shows the current row.
void TImpEdMappingPage::ShowMappingRow()
{
    const qsizetype row = Model.CurrentRow;
    const bool valid = Model.FieldsListOpen && row >= 0 && row < qsizetype(Model.FieldsList.size());
    FShowingRow = true;
    const TMappingRow empty;
    const TMappingRow &r = valid ? Model.FieldsList[size_t(row)] : empty;
    for (QWidget *w :
         std::initializer_list<QWidget *>{cbMappingType, cbVariables, dceExpression, cbDateFormat,
                                          MemoSQLFunction, cbIfError, cbIfNull, dbeDefault, cbKey, NotesMemo})
        w->blockSignals(true);
    SelectText(cbMappingType, PanelMappingType(r.MappingType));
    cbVariables->setEditText(r.MappedTo);
    dceExpression->setText(r.Expression);
    cbDateFormat->setEditText(r.DateFormat);
    MemoSQLFunction->setPlainText(r.Expression);
    SelectText(cbIfError, r.IfError);
    SelectText(cbIfNull, r.IfNull);
    dbeDefault->setText(r.Default);
    cbKey->setChecked(r.Key);
    NotesMemo->setPlainText(r.Notes);
    for (QWidget *w :
         std::initializer_list<QWidget *>{cbMappingType, cbVariables, dceExpression, cbDateFormat,
                                          MemoSQLFunction, cbIfError, cbIfNull, dbeDefault, cbKey, NotesMemo})
        w->blockSignals(false);
    // A mapping kept for a field the target does not have is shown, not edited.
    pMapping->setEnabled(valid && !r.Missing);
    FShowingRow = false;
    ApplyPanelVisibility();
}

void TImpEdMappingPage::ApplyPanelVisibility()
{
    const QString t = cbMappingType->currentText();
    const bool sqlFunction = t.compare(QLatin1String("SQL Function"), Qt::CaseInsensitive) == 0;
    cbVariables->setVisible(t.compare(QLatin1String("Mapped To"), Qt::CaseInsensitive) == 0);
    dceExpression->parentWidget()->setVisible(t.compare(QLatin1String("Calculated"), Qt::CaseInsensitive) ==
                                              0);
    cbDateFormat->setVisible(!sqlFunction);
    gb2->setVisible(!sqlFunction);
    MemoSQLFunction->setVisible(sqlFunction);
    // Only a row added by hand has no mapping group; with no row at all the panel keeps its layout,
    // disabled, so that it does not jump when a target without fields is chosen.
    const qsizetype row = Model.CurrentRow;
    const bool handRow = row >= 0 && row < qsizetype(Model.FieldsList.size()) &&
                         Model.FieldsList[size_t(row)].No == 0 && !Model.FieldsList[size_t(row)].Missing;
    gbMapping->setVisible(!handRow);
}

// A change in the panel goes into the current row at once, even before the row is left.
void TImpEdMappingPage::MappingPanelChanged()
{
    if (FShowingRow || FShowingPackage || !Model.FieldsListOpen)
        return;
    const qsizetype row = Model.CurrentRow;
    if (row < 0 || row >= qsizetype(Model.FieldsList.size()))
        return;
    TMappingRow &r = Model.FieldsList[size_t(row)];
    r.MappingType = StoredMappingType(cbMappingType->currentText());
    r.MappedTo = cbVariables->currentText();
    r.Expression = StrToMappingType(r.MappingType) == fmtSqlFunction
                       ? MemoSQLFunction->toPlainText().left(MaxExpressionLength)
                       : dceExpression->text();
    r.DateFormat = cbDateFormat->currentText();
    r.IfError = cbIfError->currentText();
    r.IfNull = cbIfNull->currentText();
    r.Default = dbeDefault->text();
    r.Key = cbKey->isChecked();
    r.Notes = NotesMemo->toPlainText();
    WriteBackRow(Model, row);
    FieldsListModel->RowChanged(int(row));
    emit MappingsChanged();
}

void TImpEdMappingPage::CorrectCalculationsClick()
{
    CorrectCalculations(Model);
    MappingTableChanged();
}

} // namespace ferrolin
