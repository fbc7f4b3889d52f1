/*
 * Logs each SQL statement twice, as a row in a table model and as lines in an SQL editor on a
 * second tab. The host calls SetSQL before a statement runs and SetMessage after it; the second
 * call completes the last row of the model, so the two must alternate in that order. Start and end
 * are stored as QTime values beside the shown text, and durations are computed from them. Clear
 * empties both views, while the editor's text can also be changed by the user without touching the
 * table.
 */
#include "ui/SqlLogFrameUn.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsEnvironment.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelCopyRows.h"
#include "ui/ZelCutTextDelegate.h"
#include "ui/ZelFilterHeader.h"
#include "ui/ZelGridFindDlg.h"
#include "ui/ZelGroupedGrid.h"
#include "ui/ZelImages.h"
#include "ui/ZelPartNames.h"
#include "ui/ZelPrinting.h"
#include "ui/ZelPrompts.h"
#include "ui/ZelSqlLexer.h"
#include "ui/ZelTheme.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace ferrolin {

namespace {

// Holds the QTime behind a shown time, with the milliseconds that the "HH:mm:ss" text drops. It
// lies one above Qt::UserRole, which the status column uses for its number.
constexpr int TimeRole = Qt::UserRole + 1;

} // namespace

// Builds caption, table page and text page first, then the two context menus, whose entries need
// the finished grid and editor.
TSqlLogFrame::TSqlLogFrame(QWidget *Parent)
    : QWidget(Parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Caption = new QWidget(this);
    auto *captionLayout = new QHBoxLayout(Caption);
    captionLayout->setContentsMargins(4, 2, 2, 2);
    auto *title = new QLabel(QStringLiteral("<b>Execution Log</b>"), Caption);
    captionLayout->addWidget(title, 1);
    CloseButton = new QToolButton(Caption);
    CloseButton->setText(QStringLiteral("x"));
    CloseButton->setAutoRaise(true);
    captionLayout->addWidget(CloseButton);
    connect(CloseButton, &QToolButton::clicked, this, &TSqlLogFrame::CloseClicked);
    Caption->setAutoFillBackground(true);
    layout->addWidget(Caption);

    pager = new QTabWidget(this);
    pager->setTabPosition(QTabWidget::South);
    md = new QStandardItemModel(0, colCount, this);
    md->setHorizontalHeaderLabels({QStringLiteral("N:"), QStringLiteral("Status"), QStringLiteral("Time"),
                                   QStringLiteral("SQL"), QStringLiteral("Message"),
                                   QStringLiteral("TimeTaken")});
    gLog = new QTableView(pager);
    gLog->setModel(md);
    // The filter row under the titles filters the rows in place.
    FilterHeader = new TZelFilterHeader(*gLog);
    gLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    gLog->setSortingEnabled(true);
    // The statement and the message share the width; the short columns keep what they need.
    QHeaderView *header = gLog->horizontalHeader();
    // Keeps the last column, TimeTaken, at its 80 pixels; the spare width goes to the two
    // stretched columns below.
    header->setStretchLastSection(false);
    for (const auto &[column, width] : {std::pair{colNo, 40}, std::pair{colStatus, 55},
                                        std::pair{colTime, 140}, std::pair{colTimeTaken, 80}})
        header->resizeSection(column, width);
    header->setSectionResizeMode(colSql, QHeaderView::Stretch);
    header->setSectionResizeMode(colMessage, QHeaderView::Stretch);
    gLog->verticalHeader()->hide();
    QFont font = gLog->font();
    font.setPointSize(GridFontSize + 1);
    gLog->setFont(font);
    // A statement or message cut at its column shows whole in its tooltip; Ctrl+C copies the
    // selected rows whole, Ctrl+A selects them all.
    gLog->setItemDelegate(new TZelCutTextDelegate(gLog));
    AddCopyRowsAction(gLog);
    gLog->setContextMenuPolicy(Qt::CustomContextMenu);
    gLogGroups = new TZelGroupedGrid(gLog, pager);
    // The page is the grouped grid built around gLog, not the bare table view.
    pager->addTab(gLogGroups, QStringLiteral("Table"));

    seLog = new TTextEditorFrame(pager);
    seLog->SetToolBarVisible(false);
    seLog->Editor().setEdgeColumn(400);
    // The text stays editable, which Cut, Paste and Replace in its menu depend on.
    seLog->Editor().setReadOnly(false);
    seLog->SetLexer(new TZelSqlLexer(seLog));
    pager->addTab(seLog, QStringLiteral("SQL"));
    // The page tabs stand below the pages, and Tab reaches them after the page: the tab bar
    // follows the pages, and the page control, which would hand Tab to its tab bar before them,
    // is no stop of its own.
    QWidget::setTabOrder(&seLog->Editor(), pager->tabBar());
    pager->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(pager, 1);
    // Must follow the creation of Caption and gLog, as it sets the palettes of both.
    TakeThemeColors();

    GridMenu = new QMenu(this);
    QAction *find = GridMenu->addAction(QStringLiteral("Find"), this, &TSqlLogFrame::FindInGrid);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    GridMenu->addSeparator();
    GridMenu->addAction(QStringLiteral("Print"), this,
                        [this] { ZelPrinting().PrintGrid(*gLog, QStringLiteral("Execution Log")); });
    GridMenu->addAction(QStringLiteral("Print Preview"), this,
                        [this] { ZelPrinting().PrintPreviewGrid(*gLog, QStringLiteral("Execution Log")); });
    GridMenu->addSeparator();
    GridMenu->addAction(QStringLiteral("Clear"), this, &TSqlLogFrame::Clear);
    // The signal gives the position in the viewport's coordinates, so the viewport does the
    // mapping; mapping through gLog would be off by the height of the header.
    connect(gLog, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &At) { GridMenu->popup(gLog->viewport()->mapToGlobal(At)); });

    // The text view's own menu replaces the editor's.
    TextMenu = new QMenu(this);
    QsciScintilla *text = &seLog->Editor();
    TextMenu->addAction(QStringLiteral("Cut"), text, &QsciScintilla::cut)->setShortcut(QKeySequence::Cut);
    TextMenu->addAction(QStringLiteral("Copy"), text, &QsciScintilla::copy)->setShortcut(QKeySequence::Copy);
    TextMenu->addAction(QStringLiteral("Paste"), text, &QsciScintilla::paste)
        ->setShortcut(QKeySequence::Paste);
    TextMenu->addSeparator();
    // The search entries trigger the editor frame's own command actions instead of searching here.
    TextMenu
        ->addAction(QStringLiteral("Search"), seLog->Command(TTextEditorFrame::ecSearch), &QAction::trigger)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    TextMenu->addAction(QStringLiteral("Repeat Search"), seLog->Command(TTextEditorFrame::ecRepeat),
                        &QAction::trigger);
    TextMenu
        ->addAction(QStringLiteral("Replace"), seLog->Command(TTextEditorFrame::ecReplace), &QAction::trigger)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    TextMenu->addSeparator();
    TextMenu->addAction(QStringLiteral("Print"), this, [this] {
        ZelPrinting().PrintSynEdit(seLog->Editor(), QStringLiteral("Sql Script Error Log"));
    });
    TextMenu->addAction(QStringLiteral("Print Preview"), this, [this] {
        ZelPrinting().PreviewSynEdit(seLog->Editor(), QStringLiteral("Execution Log"));
    });
    TextMenu->addSeparator();
    TextMenu->addAction(QStringLiteral("Clear"), seLog, &TTextEditorFrame::Clear);
    TextMenu->addSeparator();
    TextMenu->addAction(QStringLiteral("Save Log"), this, &TSqlLogFrame::SaveLog);
    // Drops every receiver of this signal, so it has to come before the connection below, which it
    // would otherwise remove too.
    disconnect(text, &QWidget::customContextMenuRequested, nullptr, nullptr);
    connect(text, &QWidget::customContextMenuRequested, this,
            [this, text](const QPoint &At) { TextMenu->popup(text->mapToGlobal(At)); });
    NameParts({{gLog, "gLog"},
               {gLogGroups, "gLogGroups"},
               {FilterHeader, "FilterHeader"},
               {seLog, "seLog"},
               {pager, "pager"},
               {GridMenu, "GridMenu"},
               {TextMenu, "TextMenu"},
               {CloseButton, "CloseButton"}});
}

// Reads all lines back from the editor, appends one and writes them all again, so text the user
// typed there is kept. Trimming takes blanks and line breaks off both ends, while breaks inside a
// statement remain.
void TSqlLogFrame::AddTextLine(const QString &Line)
{
    QStringList lines = seLog->Lines();
    lines.append(Line.trimmed());
    seLog->SetLines(lines);
}

void TSqlLogFrame::SetSQL(const QString &Sql)
{
    // Read once and stored as both start and end, so TimeTakenMs gives exactly 0 until SetMessage
    // sets the real end.
    const QTime now = QTime::currentTime();
    QList<QStandardItem *> row;
    // Every column gets an item, even the message that is still empty, because SetMessage and Cell
    // use the items without testing for null.
    for (int c = 0; c < colCount; ++c)
        row.append(new QStandardItem);
    // Stored as a number and not as text, so sorting puts 9 before 10. Clear does not reset the
    // counter, and numbering goes on after it.
    row[colNo]->setData(FNextNo++, Qt::DisplayRole);
    // The status is kept as data and shown as an icon; the cell has no text, so Cell gives an
    // empty string for this column.
    row[colStatus]->setData(0, Qt::UserRole);
    row[colStatus]->setIcon(ZelImages().LogImage(0));
    row[colTime]->setText(now.toString(QStringLiteral("HH:mm:ss")));
    row[colTime]->setData(now, TimeRole);
    row[colSql]->setText(Sql);
    row[colTimeTaken]->setData(now, TimeRole);
    row[colTimeTaken]->setText(QTime(0, 0).toString(QStringLiteral("HH:mm:ss")));
    // The model takes ownership of the items.
    md->appendRow(row);
    gLog->scrollToBottom();
    AddTextLine(Sql);
}

// Without a row there is nothing to complete, and the message is then left out of the text view as
// well.
void TSqlLogFrame::SetMessage(const QString &TextMessage, int Status)
{
    const int row = md->rowCount() - 1;
    if (row < 0)
        return;
    const QTime end = QTime::currentTime();
    md->item(row, colMessage)->setText(TextMessage);
    md->item(row, colStatus)->setData(Status, Qt::UserRole);
    md->item(row, colStatus)->setIcon(ZelImages().LogImage(Status));
    const QTime start = md->item(row, colTime)->data(TimeRole).toTime();
    // This role holds the moment the statement ended, not a duration; the duration is only in the
    // text set below.
    md->item(row, colTimeTaken)->setData(end, TimeRole);
    // Adding the difference to midnight turns it into a clock text: from 10:00:00.000 to
    // 10:01:05.250 are 65250 ms, shown as "00:01:05". Less than a second shows as "00:00:00", and
    // TimeTakenMs still gives the milliseconds.
    md->item(row, colTimeTaken)
        ->setText(QTime(0, 0).addMSecs(start.msecsTo(end)).toString(QStringLiteral("HH:mm:ss")));
    AddTextLine(TextMessage);
}

void TSqlLogFrame::Clear()
{
    seLog->Clear();
    // Removes the rows only; the model's own clear() would also drop the columns and their titles.
    md->removeRows(0, md->rowCount());
}

// Changes one colour role in a copy of each palette and sets it back, so the other roles stay. The
// caption shows its colour because the constructor made it fill its background.
void TSqlLogFrame::TakeThemeColors()
{
    for (const auto &[widget, role] : {std::pair<QWidget *, QPalette::ColorRole>{Caption, QPalette::Window},
                                       {gLog->horizontalHeader(), QPalette::Button}}) {
        QPalette palette = widget->palette();
        palette.setColor(role, ZelTheme().PanelColor());
        widget->setPalette(palette);
    }
}

int TSqlLogFrame::RowCount() const
{
    return md->rowCount();
}

// Row must lie between 0 and RowCount() - 1: outside that range the model has no item to read. The
// same holds for Status and TimeTakenMs.
QString TSqlLogFrame::Cell(int Row, TColumn Column) const
{
    return md->item(Row, Column)->text();
}

// 0 stands both for a statement still running and for one that ended with information, since
// SetSQL starts each row with it.
int TSqlLogFrame::Status(int Row) const
{
    return md->item(Row, colStatus)->data(Qt::UserRole).toInt();
}

// Start comes from the Time column and end from the TimeTaken column, both under TimeRole.
qint64 TSqlLogFrame::TimeTakenMs(int Row) const
{
    return md->item(Row, colTime)
        ->data(TimeRole)
        .toTime()
        .msecsTo(md->item(Row, colTimeTaken)->data(TimeRole).toTime());
}

QStringList TSqlLogFrame::TextLines() const
{
    return seLog->Lines();
}

// Saves the lines of the text view, including what the user changed there; an empty name means the
// prompt was cancelled.
void TSqlLogFrame::SaveLog()
{
    const QString name = Prompts().SaveFileName(QStringLiteral("All files (*.*)|*.*"), QString());
    if (name.isEmpty())
        return;
    ShowingErrors([&] { seLog->SaveToFile(name); });
}

void TSqlLogFrame::FindInGrid()
{
    ShowGridFindDialog(*gLog);
}

} // namespace ferrolin
