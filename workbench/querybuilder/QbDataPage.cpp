#include "workbench/querybuilder/QbDataPage.h"

#include "query/SqlConnection.h"
#include "query/SqlJobRunner.h"
#include "query/SqlResultModel.h"
#include "ui/ZelGridFindDlg.h"
#include "ui/ZelGridTools.h"
#include "ui/ZelGroupedGrid.h"
#include "ui/ZelImages.h"
#include "ui/ZelPrinting.h"
#include "ui/ZelPrompts.h"
#include "workbench/SqlResultGrid.h"
#include "workbench/querybuilder/QbRowCheckHeader.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <optional>

namespace ferrolin {

TQbDataPage::TQbDataPage(QWidget *Parent)
    : QWidget(Parent)
{
    setObjectName(QStringLiteral("DataPage"));
    FRunner = new TSqlJobRunner(this);
    FRunner->OnCancel = [this] {
        if (FSession)
            FSession->Cancel();
    };
    Result = new TSqlResultModel(*FRunner, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    BuildToolBar();
    layout->addWidget(tbData);

    // The search panel keeps the rows that hold its text, while it is typed.
    SearchPanel = new QWidget(this);
    SearchPanel->setObjectName(QStringLiteral("SearchPanel"));
    auto *searchLayout = new QHBoxLayout(SearchPanel);
    searchLayout->setContentsMargins(2, 0, 2, 0);
    auto *searchLabel = new QLabel(QStringLiteral("Search:"), SearchPanel);
    edSearch = new QLineEdit(SearchPanel);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setPlaceholderText(QStringLiteral("Type to filter the rows"));
    edSearch->setClearButtonEnabled(true);
    searchLabel->setBuddy(edSearch);
    searchLayout->addWidget(searchLabel);
    searchLayout->addWidget(edSearch, 1);
    SearchPanel->hide();
    layout->addWidget(SearchPanel);

    ResultGrid = new TSqlResultGrid(*Result, this);
    DBGridEh1 = &ResultGrid->RowsView();
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setVerticalHeader(new TQbRowCheckHeader(DBGridEh1));
    DBGridEh1->verticalHeader()->setDefaultSectionSize(22);
    DBGridEh1->horizontalHeader()->setSectionsMovable(true);
    DBGridEh1Groups = &ResultGrid->GroupedView();
    VG = &ResultGrid->RecordView();
    VG->setObjectName(QStringLiteral("VG"));
    ResultGrid->setSizes({900, 180});
    layout->addWidget(ResultGrid, 1);
    BuildMenu();

    connect(Result, &QAbstractItemModel::modelReset, this, [this] {
        ApplySearch();
        UpdateCommands();
    });
    connect(Result, &QAbstractItemModel::rowsInserted, this, [this] {
        ApplySearch();
        UpdateCommands();
    });
    connect(Result, &QAbstractItemModel::rowsRemoved, this, &TQbDataPage::UpdateCommands);
    // Sorted rows keep the search panel's filter.
    connect(Result, &QAbstractItemModel::layoutChanged, this, &TQbDataPage::ApplySearch);
    connect(Result, &TSqlResultModel::PageLoaded, this, [this](const QString &Error) {
        if (!Error.isEmpty())
            ReportError(Error);
    });
    connect(ResultGrid, &TSqlResultGrid::WriteFailed, this, &TQbDataPage::ReportError);
    connect(edSearch, &QLineEdit::textChanged, this, &TQbDataPage::ApplySearch);
    connect(tbVertical, &QAction::toggled, VG, &QWidget::setVisible);
    UpdateCommands();
}

TQbDataPage::~TQbDataPage()
{
    FRunner->Cancel();
    FRunner->Wait();
    Result->Close();
}

void TQbDataPage::BuildToolBar()
{
    tbData = new QToolBar(this);
    tbData->setObjectName(QStringLiteral("tbData"));
    tbData->setIconSize(QSize(16, 16));
    const auto button = [this](const char *Name, const QString &Caption, const QString &Hint, int Image,
                               bool Toggle) {
        QAction *action = tbData->addAction(ZelImages().Image(Image), Caption);
        action->setObjectName(QLatin1String(Name));
        action->setToolTip(Hint);
        action->setCheckable(Toggle);
        return action;
    };
    tbRefresh =
        button("tbRefresh", QStringLiteral("Refresh"), QStringLiteral("Refresh (F5)"), imgRefresh, false);
    tbAdd = button("tbAdd", QStringLiteral("Add"), QStringLiteral("Add"), imgAddColumn, false);
    tbPost = button("tbPost", QStringLiteral("Post"), QStringLiteral("Post"), imgPost, false);
    tbDelete = button("tbDelete", QStringLiteral("Delete"), QStringLiteral("Delete"), imgDeleteColumn, false);
    tbClone = button("tbClone", QStringLiteral("Clone"), QStringLiteral("Clone"), imgClone, false);
    tbFind = button("tbFind", QStringLiteral("Find"), QStringLiteral("Find"), imgSearch, false);
    tbData->addSeparator();
    tbPrint = button("tbPrint", QStringLiteral("Print"), QStringLiteral("Print"), imgPrint, false);
    tbPreview =
        button("tbPreview", QStringLiteral("Preview"), QStringLiteral("Preview"), imgPrintPreview, false);
    tbData->addSeparator();
    tbWidth =
        button("tbWidth", QStringLiteral("Width"), QStringLiteral("Optimize Column Width"), imgScale, true);
    tbSearch =
        button("tbSearch", QStringLiteral("Search"), QStringLiteral("Search Panel"), imgSearchPanel, true);
    tbVertical = button("tbVertical", QStringLiteral("Vertical"), QStringLiteral("Vertical Grid"),
                        imgVerticalGrid, true);
    tbVertical->setChecked(true);
    tbMRU = button("tbMRU", QStringLiteral("MRU"), QStringLiteral("MRU List"), imgMru, true);
    // Kept for the bar's layout; it has no effect.
    tbReadOnly = tbData->addAction(QStringLiteral("Read Only"));
    tbReadOnly->setObjectName(QStringLiteral("tbReadOnly"));
    tbReadOnly->setCheckable(true);
    tbReadOnly->setVisible(false);
    lResult = new QLabel(tbData);
    lResult->setObjectName(QStringLiteral("lResult"));
    lResult->setContentsMargins(8, 0, 4, 0);
    tbData->addSeparator();
    tbData->addWidget(lResult);

    connect(tbRefresh, &QAction::triggered, this, &TQbDataPage::Refresh);
    connect(tbAdd, &QAction::triggered, this, &TQbDataPage::AddRecord);
    connect(tbPost, &QAction::triggered, this, &TQbDataPage::PostRecords);
    connect(tbDelete, &QAction::triggered, this, &TQbDataPage::DeleteRecords);
    connect(tbClone, &QAction::triggered, this, &TQbDataPage::CloneRecord);
    connect(tbFind, &QAction::triggered, this, &TQbDataPage::FindInGrid);
    for (QAction *print : {tbPrint, tbPreview})
        connect(print, &QAction::triggered, this, [this] {
            // Every row of the result is printed: the rows not read yet are read first.
            if (Active() && ResultGrid->ReadAllRows())
                ZelPrinting().PrintPreviewGrid(*DBGridEh1, QString());
        });
    connect(tbWidth, &QAction::toggled, this, [this](bool On) {
        if (On && Active())
            OptimizeGrid(*DBGridEh1);
    });
    connect(tbSearch, &QAction::toggled, this, [this](bool On) {
        SearchPanel->setVisible(On);
        if (On)
            edSearch->setFocus();
        else
            edSearch->clear();
    });
    connect(tbMRU, &QAction::toggled, this, [this](bool On) { SetMRUGrid(On, *DBGridEh1); });
}

void TQbDataPage::BuildMenu()
{
    PM = new QMenu(this);
    PM->setObjectName(QStringLiteral("PM"));
    const auto item = [this](QAction *Command, const QKeySequence &Key) {
        QAction *entry = PM->addAction(Command->icon(), Command->text());
        entry->setShortcut(Key);
        entry->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        entry->setCheckable(Command->isCheckable());
        if (Command->isCheckable()) {
            entry->setChecked(Command->isChecked());
            connect(entry, &QAction::toggled, Command, &QAction::setChecked);
            connect(Command, &QAction::toggled, entry, &QAction::setChecked);
        } else {
            connect(entry, &QAction::triggered, Command, &QAction::trigger);
        }
        connect(Command, &QAction::changed, entry,
                [Command, entry] { entry->setEnabled(Command->isEnabled()); });
        // The keys work on the page without the menu open.
        addAction(entry);
        return entry;
    };
    // The keys are the menu's; the bar's buttons share them through it.
    item(tbRefresh, QKeySequence(Qt::Key_F5));
    PM->addSeparator();
    item(tbAdd, QKeySequence(Qt::Key_Insert));
    item(tbPost, QKeySequence());
    item(tbDelete, QKeySequence(Qt::CTRL | Qt::Key_Delete));
    item(tbClone, QKeySequence());
    PM->addSeparator();
    item(tbFind, QKeySequence(Qt::CTRL | Qt::Key_F))->setIcon(ZelImages().Image(imgSearchInMenu));
    item(tbPrint, QKeySequence());
    item(tbPreview, QKeySequence());
    PM->addSeparator();
    for (QAction *toggle : {tbWidth, tbSearch, tbVertical, tbMRU})
        item(toggle, QKeySequence());
    PM->addSeparator();
    // Local filters: beside the search panel, the rows whose cell holds the current cell's value.
    PM->addAction(QStringLiteral("Filter by Current Value"), this, &TQbDataPage::FilterByCurrentValue);
    PM->addAction(QStringLiteral("Remove Filters"), this, [this] {
        FFilters.clear();
        ApplySearch();
    });
    for (QTableView *grid : {DBGridEh1, VG})
        connect(grid, &QWidget::customContextMenuRequested, this,
                [this, grid](const QPoint &At) { PM->popup(grid->viewport()->mapToGlobal(At)); });
}

void TQbDataPage::ShowStatus(const QString &Text)
{
    lResult->setText(Text);
}

bool TQbDataPage::Active() const
{
    return Result->Active();
}

bool TQbDataPage::Open(TSqlConnection &Session, const QString &Sql)
{
    Close();
    FSession = &Session;
    FSql = Sql;
    std::optional<TSqlResultModel::TPrepared> prepared;
    const int pageRows = Result->PageRows;
    if (!ShowingErrors([&] {
            FRunner->Run([&] {
                std::unique_ptr<TDbQuery> cursor = Session.Run(Sql, true);
                if (cursor)
                    prepared = TSqlResultModel::Prepare(Session, Sql, std::move(cursor), pageRows);
            });
        }))
        return false;
    ++FRunCount;
    if (!prepared) {
        lResult->setText(QStringLiteral("The statement returned no rows"));
        return false;
    }
    Result->Show(Session, std::move(*prepared));
    if (tbWidth->isChecked())
        OptimizeGrid(*DBGridEh1);
    SetMRUGrid(tbMRU->isChecked(), *DBGridEh1);
    UpdateCommands();
    return true;
}

void TQbDataPage::Close()
{
    if (Active() && Result->HasPendingEdits())
        PostRecords();
    Result->Close();
    lResult->clear();
    UpdateCommands();
}

void TQbDataPage::ReleaseFetching()
{
    if (Active() && !Result->AtEnd())
        Close();
}

void TQbDataPage::Refresh()
{
    if (!Active() || !FSession)
        return;
    TSqlConnection &session = *FSession;
    Open(session, FSql);
}

void TQbDataPage::UpdateCommands()
{
    const bool open = Active();
    const bool editable = open && !Result->ReadOnly();
    for (QAction *edit : {tbAdd, tbPost, tbDelete, tbClone})
        edit->setEnabled(editable);
    for (QAction *command : {tbRefresh, tbFind, tbPrint, tbPreview, tbWidth, tbSearch, tbVertical, tbMRU})
        command->setEnabled(open);
    if (!open)
        return;
    lResult->setText(RowsText() + (Result->Target().Editable
                                       ? QStringLiteral(", editing ") + Result->Target().Table
                                       : QStringLiteral(", read-only: ") + Result->Target().Reason));
}

QString TQbDataPage::RowsText() const
{
    const int rows = Result->rowCount();
    return QString::number(rows) + (Result->AtEnd() ? QString() : QStringLiteral("+")) +
           (rows == 1 && Result->AtEnd() ? QStringLiteral(" row") : QStringLiteral(" rows"));
}

void TQbDataPage::FilterByCurrentValue()
{
    const QModelIndex current = DBGridEh1->currentIndex();
    if (!Active() || !current.isValid())
        return;
    FFilters.insert(Result->Columns()[size_t(current.column())].Name,
                    Result->IsNull(current.row(), current.column())
                        ? std::optional<QString>()
                        : std::optional<QString>(Result->Text(current.row(), current.column())));
    ApplySearch();
}

void TQbDataPage::ApplySearch()
{
    // The filters by column, for the columns this result has (a statement run again keeps them).
    std::vector<std::pair<int, std::optional<QString>>> filters;
    for (int c = 0; c < Result->columnCount(); ++c) {
        const auto filter = FFilters.constFind(Result->Columns()[size_t(c)].Name);
        if (filter != FFilters.constEnd())
            filters.emplace_back(c, filter.value());
    }
    const QString text = edSearch->text();
    for (int r = 0; r < Result->rowCount(); ++r) {
        // A row being added stays in sight.
        bool found = text.isEmpty() || Result->RowPending(r);
        for (int c = 0; !found && c < Result->columnCount(); ++c)
            found = Result->Text(r, c).contains(text, Qt::CaseInsensitive);
        for (const auto &[column, value] : filters)
            found = found && (Result->RowPending(r) ||
                              (value ? !Result->IsNull(r, column) && Result->Text(r, column) == *value
                                     : Result->IsNull(r, column)));
        DBGridEh1->setRowHidden(r, !found);
    }
}

void TQbDataPage::AddRecord()
{
    ResultGrid->AddRecord();
}

bool TQbDataPage::PostRecords()
{
    return ResultGrid->PostRecords();
}

void TQbDataPage::DeleteRecords()
{
    // Only whole selected rows go to the grid's delete; a block of cells asks about the current
    // record instead of clearing the cells.
    QItemSelectionModel *selection = DBGridEh1->selectionModel();
    if (selection->selectedRows().isEmpty() && DBGridEh1->currentIndex().isValid())
        selection->select(DBGridEh1->currentIndex(), QItemSelectionModel::ClearAndSelect);
    ResultGrid->DeleteRecords();
}

void TQbDataPage::CloneRecord()
{
    ResultGrid->CloneRecord();
}

void TQbDataPage::hideEvent(QHideEvent *Event)
{
    if (Active() && Result->HasPendingEdits())
        PostRecords();
    QWidget::hideEvent(Event);
}

void TQbDataPage::FindInGrid()
{
    if (Active())
        ShowGridFindDialog(*DBGridEh1);
}

void TQbDataPage::ReportError(const QString &Error)
{
    Prompts().ShowError(Error);
}

} // namespace ferrolin
