/*
 * Joins an editable result model, its grid with a grouped view, and a side view of the current
 * row. Moving to another row runs CurrentRowChanged(), which posts the pending edits of the row
 * left and points FRecord at the new one. Commands check Writable() first, and those that post or
 * delete call CommitEditor() so that a value still being typed is not missed. Refused writes are
 * reported through WriteFailed, whether they come from the model or from here.
 */
#include "workbench/SqlResultGrid.h"

#include "query/SqlResultModel.h"
#include "ui/ZelCopyRows.h"
#include "ui/ZelGridTools.h"
#include "ui/ZelGroupedGrid.h"
#include "ui/ZelPrompts.h"
#include "ui/ZelTheme.h"
#include "workbench/SqlRecordModel.h"

#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QTableView>
#include <QTreeView>

namespace ferrolin {

TSqlResultGrid::TSqlResultGrid(TSqlResultModel &Result, QWidget *Parent)
    : QSplitter(Qt::Horizontal, Parent)
    , FResult(Result)
{
    Grid = new QTableView(this);
    Grid->setModel(&FResult);
    Grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    Grid->verticalHeader()->setDefaultSectionSize(20);
    // A title click sorts the rows read so far, a second click reverses them; no order at first.
    Grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the current indicator, so the indicator has to be cleared
    // before this.
    Grid->setSortingEnabled(true);
    AddCopyRowsAction(Grid);
    Grid->installEventFilter(this);
    Groups = new TZelGroupedGrid(Grid, this);
    Groups->Tree()->installEventFilter(this);
    addWidget(Groups);
    FRecord = new TSqlRecordModel(&FResult, this);
    Vertical = new QTableView(this);
    Vertical->setModel(FRecord);
    Vertical->setContextMenuPolicy(Qt::CustomContextMenu);
    Vertical->horizontalHeader()->setStretchLastSection(true);
    Vertical->verticalHeader()->setDefaultSectionSize(20);
    addWidget(Vertical);
    TakeThemeColors();
    setStretchFactor(0, 3);
    setStretchFactor(1, 1);

    // setModel() gives the view a new selection model, so this has to come after it; setting
    // another model later would leave the connection behind.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &Current, const QModelIndex &Previous) {
                CurrentRowChanged(Current.row(), Previous.row());
            });
    connect(&FResult, &QAbstractItemModel::modelReset, this, [this] {
        // A result closed or opened anew is neither grouped nor sorted.
        Groups->ClearLevels();
        Grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        // FRecord connected to modelReset earlier, in its constructor, so it has already dropped
        // its row when this picks the first one.
        FRecord->SetRow(FResult.rowCount() > 0 ? 0 : -1);
    });
    connect(&FResult, &TSqlResultModel::WriteFailed, this, &TSqlResultGrid::WriteFailed);
}

bool TSqlResultGrid::Writable() const
{
    return FResult.Active() && !FResult.ReadOnly();
}

void TSqlResultGrid::CurrentRowChanged(int Current, int Previous)
{
    // Previous is -1 when no row was current. An unset MayWrite allows the write. After a refused
    // write the move still goes ahead, and the record view follows it.
    if (Previous >= 0 && Previous != Current && FResult.RowPending(Previous) && (!MayWrite || MayWrite())) {
        QString error;
        if (!FResult.Post(Previous, error))
            emit WriteFailed(error);
    }
    FRecord->SetRow(Current);
}

void TSqlResultGrid::TakeThemeColors()
{
    for (QHeaderView *header : {Grid->horizontalHeader(), Vertical->verticalHeader()}) {
        QPalette palette = header->palette();
        palette.setColor(QPalette::Button, ZelTheme().PanelColor());
        header->setPalette(palette);
    }
}

bool TSqlResultGrid::ReadAllRows()
{
    if (FResult.AtEnd())
        return true;
    QProgressDialog progress(QStringLiteral("Reading the rows of the result..."), QStringLiteral("Cancel"), 0,
                             0, this);
    progress.setObjectName(QStringLiteral("ReadAllRows"));
    progress.setWindowTitle(QStringLiteral("Fetching Rows"));
    progress.setWindowModality(Qt::WindowModal);
    // Wide enough for the window manager to show its caption.
    progress.setMinimumWidth(360);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.show();
    // A local event loop waits for each page while the window stays responsive. It is also the
    // context of the connections below, so they end with it and cannot touch these local variables
    // after the return.
    QEventLoop page;
    QString error;
    bool closed = false;
    connect(&FResult, &TSqlResultModel::PageLoaded, &page, [&](const QString &Error) {
        error = Error;
        page.quit();
    });
    connect(&FResult, &QAbstractItemModel::modelReset, &page, [&] {
        closed = true;
        page.quit();
    });
    connect(&progress, &QProgressDialog::canceled, &page, &QEventLoop::quit);
    while (!FResult.AtEnd() && !progress.wasCanceled() && !closed && error.isEmpty()) {
        FResult.fetchMore(QModelIndex());
        // Waits only while a page is really on its way; if fetchMore() has already finished, no
        // signal would come to end the loop.
        if (FResult.Fetching())
            page.exec();
        progress.setLabelText(QStringLiteral("%1 rows read...").arg(FResult.rowCount()));
    }
    if (!error.isEmpty())
        Prompts().ShowError(
            QStringLiteral("The rows after row %1 could not be read: %2").arg(FResult.rowCount()).arg(error));
    // Judged by the model and not by the Cancel button: if the last page came in despite Cancel,
    // the rows are complete and this is true.
    return FResult.AtEnd() && !closed && error.isEmpty();
}

void TSqlResultGrid::CommitEditor()
{
    // Taking the focus from an open cell editor makes its view commit the value. The two row views
    // themselves are left alone, as focus there means no editor has it.
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus != Grid && focus != Groups->Tree() &&
        (Groups->isAncestorOf(focus) || Vertical->isAncestorOf(focus)))
        focus->clearFocus();
}

void TSqlResultGrid::AddRecord()
{
    if (!Writable())
        return;
    // Without a current row the position passed is the row count, the end of the rows.
    const int current = Grid->currentIndex().row();
    const int row = FResult.AddRow(current < 0 ? FResult.rowCount() : current);
    if (row < 0)
        return;
    // Looks for the first editable cell, so that typing can start there; if the row has none,
    // column 0 is taken.
    int column = 0;
    while (column < FResult.columnCount() &&
           !(FResult.flags(FResult.index(row, column)) & Qt::ItemIsEditable))
        ++column;
    Grid->setCurrentIndex(FResult.index(row, column < FResult.columnCount() ? column : 0));
    (Groups->Grouped() ? static_cast<QWidget *>(Groups->Tree()) : Grid)->setFocus();
}

bool TSqlResultGrid::PostRecords()
{
    // A result that cannot be written has nothing to post, so this counts as success.
    if (!Writable())
        return true;
    CommitEditor();
    QString error;
    if (FResult.PostAll(error))
        return true;
    emit WriteFailed(error);
    return false;
}

void TSqlResultGrid::DeleteRecords()
{
    if (!Writable() || FResult.rowCount() == 0)
        return;
    CommitEditor();
    DeleteGridSelection(*Grid);
}

void TSqlResultGrid::CloneRecord()
{
    if (Writable())
        DuplicateRecord(*Grid);
}

bool TSqlResultGrid::eventFilter(QObject *Watched, QEvent *Event)
{
    // Esc is swallowed only when the current row has pending edits; otherwise it goes on to its
    // usual handling. The row comes from Grid even when the key was pressed in the grouped view.
    if ((Watched == Grid || Watched == Groups->Tree()) && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Escape &&
        FResult.RowPending(Grid->currentIndex().row())) {
        FResult.CancelEdits(Grid->currentIndex().row());
        return true;
    }
    return QSplitter::eventFilter(Watched, Event);
}

} // namespace ferrolin
