/*
 * Runs a statement on a borrowed session through a job runner and shows its rows in a result grid,
 * with a tool bar, a menu and row filters around it. Open closes the old result, prepares the new
 * one inside the runner and hands it to the model, whose signals then lead to ApplySearch for the
 * hidden rows and UpdateCommands for the enabled actions and the row count. The menu entries
 * mirror the tool bar's actions, so state is set on the actions and follows from there. Pending
 * edits are posted before a result is closed and when the page is hidden.
 */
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

// Bare pointers throughout: Qt parents own the widgets and actions, so destroying this struct
// deletes none of them. The two table views and the grouped grid are ResultGrid's own, only looked
// up here.
struct TQbDataPage::TUi
{
    QToolBar *tbData = nullptr;
    QAction *tbRefresh = nullptr;
    QAction *tbAdd = nullptr;
    QAction *tbPost = nullptr;
    QAction *tbDelete = nullptr;
    QAction *tbClone = nullptr;
    QAction *tbFind = nullptr;
    QAction *tbPrint = nullptr;
    QAction *tbPreview = nullptr;
    QAction *tbWidth = nullptr;
    QAction *tbSearch = nullptr;
    QAction *tbVertical = nullptr;
    QAction *tbMRU = nullptr;
    QAction *tbReadOnly = nullptr;
    QLabel *lResult = nullptr;
    QWidget *SearchPanel = nullptr;
    QLineEdit *edSearch = nullptr;
    QTableView *DBGridEh1 = nullptr;
    // The result grid grouped by the columns dragged onto its grouping panel.
    TZelGroupedGrid *DBGridEh1Groups = nullptr;
    QTableView *VG = nullptr;
    QMenu *PM = nullptr;
};

TQbDataPage::TQbDataPage(QWidget *Parent)
    : QWidget(Parent)
    , Ui(std::make_unique<TUi>())
{
    setObjectName(QStringLiteral("DataPage"));
    FRunner = new TSqlJobRunner(this);
    // Cancelling the runner has to reach the session doing the work. FSession is null until the
    // first Open, so a cancel before that does nothing.
    FRunner->OnCancel = [this] {
        if (FSession)
            FSession->Cancel();
    };
    Result = new TSqlResultModel(*FRunner, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    BuildToolBar();
    layout->addWidget(Ui->tbData);

    // The search panel keeps the rows that hold its text, while it is typed.
    Ui->SearchPanel = new QWidget(this);
    Ui->SearchPanel->setObjectName(QStringLiteral("SearchPanel"));
    auto *searchLayout = new QHBoxLayout(Ui->SearchPanel);
    searchLayout->setContentsMargins(2, 0, 2, 0);
    auto *searchLabel = new QLabel(QStringLiteral("Search:"), Ui->SearchPanel);
    Ui->edSearch = new QLineEdit(Ui->SearchPanel);
    Ui->edSearch->setObjectName(QStringLiteral("edSearch"));
    Ui->edSearch->setPlaceholderText(QStringLiteral("Type to filter the rows"));
    Ui->edSearch->setClearButtonEnabled(true);
    searchLabel->setBuddy(Ui->edSearch);
    searchLayout->addWidget(searchLabel);
    searchLayout->addWidget(Ui->edSearch, 1);
    Ui->SearchPanel->hide();
    layout->addWidget(Ui->SearchPanel);

    ResultGrid = new TSqlResultGrid(*Result, this);
    Ui->DBGridEh1 = &ResultGrid->RowsView();
    Ui->DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // The new header must be in place before its section size is set, as the size belongs to the
    // header and not to the view.
    Ui->DBGridEh1->setVerticalHeader(new TQbRowCheckHeader(Ui->DBGridEh1));
    Ui->DBGridEh1->verticalHeader()->setDefaultSectionSize(22);
    Ui->DBGridEh1->horizontalHeader()->setSectionsMovable(true);
    Ui->DBGridEh1Groups = &ResultGrid->GroupedView();
    Ui->VG = &ResultGrid->RecordView();
    Ui->VG->setObjectName(QStringLiteral("VG"));
    ResultGrid->setSizes({900, 180});
    layout->addWidget(ResultGrid, 1);
    BuildMenu();

    // Hidden rows are a state of the view, not of the model, so after a reset or when more rows
    // arrive the filter has to be worked out again.
    connect(Result, &QAbstractItemModel::modelReset, this, [this] {
        ApplySearch();
        UpdateCommands();
    });
    connect(Result, &QAbstractItemModel::rowsInserted, this, [this] {
        ApplySearch();
        UpdateCommands();
    });
    // Removing rows cannot change whether the others match, so only the commands and the count are
    // brought up to date.
    connect(Result, &QAbstractItemModel::rowsRemoved, this, &TQbDataPage::UpdateCommands);
    // Sorted rows keep the search panel's filter.
    connect(Result, &QAbstractItemModel::layoutChanged, this, &TQbDataPage::ApplySearch);
    connect(Result, &TSqlResultModel::PageLoaded, this, [this](const QString &Error) {
        if (!Error.isEmpty())
            ReportError(Error);
    });
    connect(ResultGrid, &TSqlResultGrid::WriteFailed, this, &TQbDataPage::ReportError);
    connect(Ui->edSearch, &QLineEdit::textChanged, this, &TQbDataPage::ApplySearch);
    // BuildToolBar checked this action before the connection existed, so the first call to
    // setVisible comes with the first toggle by the user.
    connect(Ui->tbVertical, &QAction::toggled, Ui->VG, &QWidget::setVisible);
    UpdateCommands();
}

TQbDataPage::~TQbDataPage()
{
    // Cancel asks the job to stop and Wait holds until it has; only then is the result closed, so
    // that no job is still reading for it.
    FRunner->Cancel();
    FRunner->Wait();
    Result->Close();
}

void TQbDataPage::BuildToolBar()
{
    Ui->tbData = new QToolBar(this);
    Ui->tbData->setObjectName(QStringLiteral("tbData"));
    Ui->tbData->setIconSize(QSize(16, 16));
    const auto button = [this](const char *Name, const QString &Caption, const QString &Hint, int Image,
                               bool Toggle) {
        QAction *action = Ui->tbData->addAction(ZelImages().Image(Image), Caption);
        action->setObjectName(QLatin1String(Name));
        action->setToolTip(Hint);
        action->setCheckable(Toggle);
        return action;
    };
    Ui->tbRefresh =
        button("tbRefresh", QStringLiteral("Refresh"), QStringLiteral("Refresh (F5)"), imgRefresh, false);
    Ui->tbAdd = button("tbAdd", QStringLiteral("Add"), QStringLiteral("Add"), imgAddColumn, false);
    Ui->tbPost = button("tbPost", QStringLiteral("Post"), QStringLiteral("Post"), imgPost, false);
    Ui->tbDelete =
        button("tbDelete", QStringLiteral("Delete"), QStringLiteral("Delete"), imgDeleteColumn, false);
    Ui->tbClone = button("tbClone", QStringLiteral("Clone"), QStringLiteral("Clone"), imgClone, false);
    Ui->tbFind = button("tbFind", QStringLiteral("Find"), QStringLiteral("Find"), imgSearch, false);
    Ui->tbData->addSeparator();
    Ui->tbPrint = button("tbPrint", QStringLiteral("Print"), QStringLiteral("Print"), imgPrint, false);
    Ui->tbPreview =
        button("tbPreview", QStringLiteral("Preview"), QStringLiteral("Preview"), imgPrintPreview, false);
    Ui->tbData->addSeparator();
    Ui->tbWidth =
        button("tbWidth", QStringLiteral("Width"), QStringLiteral("Optimize Column Width"), imgScale, true);
    Ui->tbSearch =
        button("tbSearch", QStringLiteral("Search"), QStringLiteral("Search Panel"), imgSearchPanel, true);
    Ui->tbVertical = button("tbVertical", QStringLiteral("Vertical"), QStringLiteral("Vertical Grid"),
                            imgVerticalGrid, true);
    Ui->tbVertical->setChecked(true);
    Ui->tbMRU = button("tbMRU", QStringLiteral("MRU"), QStringLiteral("MRU List"), imgMru, true);
    // Kept for the bar's layout; it has no effect.
    Ui->tbReadOnly = Ui->tbData->addAction(QStringLiteral("Read Only"));
    Ui->tbReadOnly->setObjectName(QStringLiteral("tbReadOnly"));
    Ui->tbReadOnly->setCheckable(true);
    Ui->tbReadOnly->setVisible(false);
    Ui->lResult = new QLabel(Ui->tbData);
    Ui->lResult->setObjectName(QStringLiteral("lResult"));
    Ui->lResult->setContentsMargins(8, 0, 4, 0);
    Ui->tbData->addSeparator();
    Ui->tbData->addWidget(Ui->lResult);

    connect(Ui->tbRefresh, &QAction::triggered, this, &TQbDataPage::Refresh);
    connect(Ui->tbAdd, &QAction::triggered, this, &TQbDataPage::AddRecord);
    connect(Ui->tbPost, &QAction::triggered, this, &TQbDataPage::PostRecords);
    connect(Ui->tbDelete, &QAction::triggered, this, &TQbDataPage::DeleteRecords);
    connect(Ui->tbClone, &QAction::triggered, this, &TQbDataPage::CloneRecord);
    connect(Ui->tbFind, &QAction::triggered, this, &TQbDataPage::FindInGrid);
    // Print and Preview share this handler. When ReadAllRows returns false nothing is opened, so a
    // partly read result is not printed as if it were whole.
    for (QAction *print : {Ui->tbPrint, Ui->tbPreview})
        connect(print, &QAction::triggered, this, [this] {
            // Every row of the result is printed: the rows not read yet are read first.
            if (Active() && ResultGrid->ReadAllRows())
                ZelPrinting().PrintPreviewGrid(*Ui->DBGridEh1, QString());
        });
    // Switching this on fits the columns once, and Open fits them again for each new result while
    // it stays checked. Switching it off leaves the widths as they are.
    connect(Ui->tbWidth, &QAction::toggled, this, [this](bool On) {
        if (On && Active())
            OptimizeGrid(*Ui->DBGridEh1);
    });
    // Clearing the text when the panel closes emits textChanged and so runs ApplySearch; otherwise
    // rows would stay hidden by a search that can no longer be seen.
    connect(Ui->tbSearch, &QAction::toggled, this, [this](bool On) {
        Ui->SearchPanel->setVisible(On);
        if (On)
            Ui->edSearch->setFocus();
        else
            Ui->edSearch->clear();
    });
    connect(Ui->tbMRU, &QAction::toggled, this, [this](bool On) { SetMRUGrid(On, *Ui->DBGridEh1); });
}

void TQbDataPage::BuildMenu()
{
    Ui->PM = new QMenu(this);
    Ui->PM->setObjectName(QStringLiteral("PM"));
    const auto item = [this](QAction *Command, const QKeySequence &Key) {
        QAction *entry = Ui->PM->addAction(Command->icon(), Command->text());
        entry->setShortcut(Key);
        // Together with addAction below, this context lets a key work while the page or a child of
        // it has the focus, without taking the same key from the rest of the window.
        entry->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        entry->setCheckable(Command->isCheckable());
        if (Command->isCheckable()) {
            entry->setChecked(Command->isChecked());
            // The two connections call each other, but setChecked emits toggled only on a real
            // change, so the exchange ends after one round.
            connect(entry, &QAction::toggled, Command, &QAction::setChecked);
            connect(Command, &QAction::toggled, entry, &QAction::setChecked);
        } else {
            connect(entry, &QAction::triggered, Command, &QAction::trigger);
        }
        // The enabled state goes one way, from the tool bar's action to the entry. An entry starts
        // out enabled; the constructor's call to UpdateCommands after BuildMenu then sends the
        // change that disables it.
        connect(Command, &QAction::changed, entry,
                [Command, entry] { entry->setEnabled(Command->isEnabled()); });
        // The keys work on the page without the menu open.
        addAction(entry);
        return entry;
    };
    // The keys are the menu's; the bar's buttons share them through it.
    item(Ui->tbRefresh, QKeySequence(Qt::Key_F5));
    Ui->PM->addSeparator();
    item(Ui->tbAdd, QKeySequence(Qt::Key_Insert));
    item(Ui->tbPost, QKeySequence());
    item(Ui->tbDelete, QKeySequence(Qt::CTRL | Qt::Key_Delete));
    item(Ui->tbClone, QKeySequence());
    Ui->PM->addSeparator();
    item(Ui->tbFind, QKeySequence(Qt::CTRL | Qt::Key_F))->setIcon(ZelImages().Image(imgSearchInMenu));
    item(Ui->tbPrint, QKeySequence());
    item(Ui->tbPreview, QKeySequence());
    Ui->PM->addSeparator();
    for (QAction *toggle : {Ui->tbWidth, Ui->tbSearch, Ui->tbVertical, Ui->tbMRU})
        item(toggle, QKeySequence());
    Ui->PM->addSeparator();
    // Local filters: beside the search panel, the rows whose cell holds the current cell's value.
    Ui->PM->addAction(QStringLiteral("Filter by Current Value"), this, &TQbDataPage::FilterByCurrentValue);
    // Only the column filters go; text still in the search box goes on hiding rows.
    Ui->PM->addAction(QStringLiteral("Remove Filters"), this, [this] {
        FFilters.clear();
        ApplySearch();
    });
    // A scroll area reports the position in viewport coordinates, so it is mapped from the
    // viewport and not from the grid, whose headers would shift the menu.
    for (QTableView *grid : {Ui->DBGridEh1, Ui->VG})
        connect(grid, &QWidget::customContextMenuRequested, this,
                [this, grid](const QPoint &At) { Ui->PM->popup(grid->viewport()->mapToGlobal(At)); });
}

// The text lasts until Close clears it or UpdateCommands writes the row count of an open result.
void TQbDataPage::ShowStatus(const QString &Text)
{
    Ui->lResult->setText(Text);
}

bool TQbDataPage::Active() const
{
    return Result->Active();
}

bool TQbDataPage::Open(TSqlConnection &Session, const QString &Sql)
{
    // Close comes first, so that edits are posted to the old result before the session runs
    // anything new. Refresh passes FSql itself as Sql, so Close must leave FSql alone; the
    // assignment below is then a harmless self-assignment.
    Close();
    // Set before the run, so that a cancel during the statement already finds the session.
    FSession = &Session;
    FSql = Sql;
    std::optional<TSqlResultModel::TPrepared> prepared;
    // Copied out beforehand, so the job works from plain values and does not touch the model.
    const int pageRows = Result->PageRows;
    if (!ShowingErrors([&] {
            FRunner->Run([&] {
                // A null cursor means the statement gave no result set; prepared then stays empty,
                // which is told apart from an error below.
                std::unique_ptr<TDbQuery> cursor = Session.Run(Sql, true);
                if (cursor)
                    prepared = TSqlResultModel::Prepare(Session, Sql, std::move(cursor), pageRows);
            });
        }))
        return false;
    // Counts each statement that ran without an error, including one that returned no rows; a
    // failed one has already left the function.
    ++FRunCount;
    if (!prepared) {
        Ui->lResult->setText(QStringLiteral("The statement returned no rows"));
        return false;
    }
    Result->Show(Session, std::move(*prepared));
    // Width and MRU act on the grid for one result, so the state of both buttons is applied again
    // to each new one.
    if (Ui->tbWidth->isChecked())
        OptimizeGrid(*Ui->DBGridEh1);
    SetMRUGrid(Ui->tbMRU->isChecked(), *Ui->DBGridEh1);
    UpdateCommands();
    return true;
}

void TQbDataPage::Close()
{
    // Posting needs the result still open, hence before Result->Close. The closing goes on
    // whatever PostRecords returns.
    if (Active() && Result->HasPendingEdits())
        PostRecords();
    Result->Close();
    Ui->lResult->clear();
    UpdateCommands();
}

void TQbDataPage::ReleaseFetching()
{
    // A result read to its end is kept. One with rows still to come is closed in full, which also
    // posts its pending edits.
    if (Active() && !Result->AtEnd())
        Close();
}

// Goes through Open, so pending edits are written first; the search text and the column filters
// are kept and apply to the new rows.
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
    for (QAction *edit : {Ui->tbAdd, Ui->tbPost, Ui->tbDelete, Ui->tbClone})
        edit->setEnabled(editable);
    for (QAction *command : {Ui->tbRefresh, Ui->tbFind, Ui->tbPrint, Ui->tbPreview, Ui->tbWidth, Ui->tbSearch,
                             Ui->tbVertical, Ui->tbMRU})
        command->setEnabled(open);
    // Without a result the label is left alone, so a message from Open or ShowStatus stays
    // readable.
    if (!open)
        return;
    Ui->lResult->setText(RowsText() + (Result->Target().Editable
                                           ? QStringLiteral(", editing ") + Result->Target().Table
                                           : QStringLiteral(", read-only: ") + Result->Target().Reason));
}

// A "+" marks that more rows can be read: one row so far gives "1+ rows", one row in all "1 row",
// and an empty result "0 rows".
QString TQbDataPage::RowsText() const
{
    const int rows = Result->rowCount();
    return QString::number(rows) + (Result->AtEnd() ? QString() : QStringLiteral("+")) +
           (rows == 1 && Result->AtEnd() ? QStringLiteral(" row") : QStringLiteral(" rows"));
}

void TQbDataPage::FilterByCurrentValue()
{
    const QModelIndex current = Ui->DBGridEh1->currentIndex();
    if (!Active() || !current.isValid())
        return;
    // An empty optional stands for NULL, which keeps NULL apart from an empty text. Filtering the
    // same column again replaces its value, while filters on different columns add up.
    FFilters.insert(Result->Columns()[size_t(current.column())].Name,
                    Result->IsNull(current.row(), current.column())
                        ? std::optional<QString>()
                        : std::optional<QString>(Result->Text(current.row(), current.column())));
    ApplySearch();
}

// A row is shown when its text contains the search text in some column, ignoring case, and equals
// each column filter exactly. With the search "ab" and a filter "Oslo", a row of "Cab" and "Oslo"
// stays, while "Cab" and "OSLO" is hidden. Pending rows pass both tests.
void TQbDataPage::ApplySearch()
{
    // The filters by column, for the columns this result has (a statement run again keeps them).
    std::vector<std::pair<int, std::optional<QString>>> filters;
    for (int c = 0; c < Result->columnCount(); ++c) {
        const auto filter = FFilters.constFind(Result->Columns()[size_t(c)].Name);
        if (filter != FFilters.constEnd())
            filters.emplace_back(c, filter.value());
    }
    const QString text = Ui->edSearch->text();
    for (int r = 0; r < Result->rowCount(); ++r) {
        // A row being added stays in sight.
        bool found = text.isEmpty() || Result->RowPending(r);
        for (int c = 0; !found && c < Result->columnCount(); ++c)
            found = Result->Text(r, c).contains(text, Qt::CaseInsensitive);
        for (const auto &[column, value] : filters)
            found = found && (Result->RowPending(r) ||
                              (value ? !Result->IsNull(r, column) && Result->Text(r, column) == *value
                                     : Result->IsNull(r, column)));
        // Set for every loaded row in both directions, so rows hidden by an earlier filter come
        // back once they match.
        Ui->DBGridEh1->setRowHidden(r, !found);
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
    QItemSelectionModel *selection = Ui->DBGridEh1->selectionModel();
    // selectedRows lists only rows selected across all columns, so a block of cells counts as
    // none. The selection is then cut down to the current cell before the grid's delete sees it.
    if (selection->selectedRows().isEmpty() && Ui->DBGridEh1->currentIndex().isValid())
        selection->select(Ui->DBGridEh1->currentIndex(), QItemSelectionModel::ClearAndSelect);
    ResultGrid->DeleteRecords();
}

void TQbDataPage::CloneRecord()
{
    ResultGrid->CloneRecord();
}

void TQbDataPage::hideEvent(QHideEvent *Event)
{
    // Only the edits are written here; the result stays open, so the same rows are there when the
    // page is shown again.
    if (Active() && Result->HasPendingEdits())
        PostRecords();
    QWidget::hideEvent(Event);
}

void TQbDataPage::FindInGrid()
{
    if (Active())
        ShowGridFindDialog(*Ui->DBGridEh1);
}

void TQbDataPage::ReportError(const QString &Error)
{
    Prompts().ShowError(Error);
}

} // namespace ferrolin
