/*
 * Shows the statement history as a one-column table with one row per entry, so that the user can
 * take a statement back, save the lot or clear it. The constructor builds the page and ends in
 * Fill, which rebuilds the rows from FHistory and selects the history's current entry. A row
 * number is the index of its entry in FHistory.Entries(), which is why SelectedIndex can be used
 * on the history directly. The history is held by reference: clearing it takes effect at once,
 * also when the dialog is then cancelled.
 */
#include "workbench/sql/SqlSelectDlgUn.h"

#include "query/SqlHistory.h"
#include "ui/ZelImages.h"
#include "ui/ZelPartNames.h"
#include "ui/ZelPrompts.h"

#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace ferrolin {

TSqlSelectFrm::TSqlSelectFrm(TSqlHistory &History, QWidget *Parent)
    : TDefDlgFrm(Parent)
    , FHistory(History)
{
    setObjectName(QStringLiteral("SqlSelectFrm"));
    setWindowTitle(QStringLiteral("Sql Execution History"));
    setSizeGripEnabled(true);
    HidePicture();
    auto *layout = new QVBoxLayout(TabSheet1);
    layout->setContentsMargins(4, 4, 4, 4);
    tb = new QToolBar(TabSheet1);
    tb->setIconSize(QSize(16, 16));
    tb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbSave = tb->addAction(ZelImages().Image(imgSave), QStringLiteral("Save"));
    tbSave->setToolTip(QStringLiteral("Save SQL to file"));
    tbClear = tb->addAction(ZelImages().Image(imgClear), QStringLiteral("Clear"));
    tbClear->setToolTip(QStringLiteral("Clear Log Before Run"));
    layout->addWidget(tb);
    // One statement per panel, as many of its lines as the panel holds.
    lbStatements = new QTableWidget(0, 1, TabSheet1);
    lbStatements->horizontalHeader()->hide();
    lbStatements->horizontalHeader()->setStretchLastSection(true);
    lbStatements->verticalHeader()->hide();
    // The default section size is also the upper limit of a row's height: Fill reads it back as
    // the full panel.
    lbStatements->verticalHeader()->setDefaultSectionSize(109);
    lbStatements->setWordWrap(true);
    lbStatements->setAlternatingRowColors(true);
    lbStatements->setSelectionBehavior(QAbstractItemView::SelectRows);
    lbStatements->setSelectionMode(QAbstractItemView::SingleSelection);
    lbStatements->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lbStatements->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QFont font(QStringLiteral("DejaVu Sans Mono"), 9);
    lbStatements->setFont(font);
    layout->addWidget(lbStatements, 1);
    connect(tbSave, &QAction::triggered, this, &TSqlSelectFrm::SaveToFile);
    connect(tbClear, &QAction::triggered, this, &TSqlSelectFrm::ClearHistory);
    // A double-click takes the same way as the OK button, so the dialog ends as accepted with the
    // clicked row as the current one.
    connect(lbStatements, &QTableWidget::cellDoubleClicked, this, [this] { OKBtnClick(OKBtn); });
    Fill();
    resize(403, 430 + 41);
    NameParts({{tb, "tb"}, {tbSave, "tbSave"}, {tbClear, "tbClear"}, {lbStatements, "lbStatements"}});
}

void TSqlSelectFrm::Fill()
{
    const QStringList &entries = FHistory.Entries();
    lbStatements->setRowCount(int(entries.size()));
    // A panel is as tall as its statement's lines, up to the full panel: short statements do not
    // leave the list mostly blank.
    const QFontMetrics metrics(lbStatements->font());
    const int fullPanel = lbStatements->verticalHeader()->defaultSectionSize();
    // The viewport can still be narrow while the dialog is being built, so the wrapping width
    // never falls below 200 pixels.
    const int textWidth = std::max(200, lbStatements->viewport()->width() - 8);
    for (int i = 0; i < entries.size(); ++i) {
        const QString text = entries.at(i).trimmed();
        auto *item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        item->setToolTip(entries.at(i).left(2000));
        lbStatements->setItem(i, 0, item);
        // With a line spacing of 14 pixels a one-line statement gets 14 + 8 = 22 pixels, while one
        // of ten lines would need 148 and is cut to the 109 of the full panel.
        const int height =
            metrics.boundingRect(QRect(0, 0, textWidth, fullPanel * 4), Qt::TextWordWrap, text).height();
        lbStatements->setRowHeight(i, std::clamp(height + 8, metrics.lineSpacing() + 8, fullPanel));
    }
    // The rows must exist first, since an index outside the table is ignored.
    SetSelectedIndex(FHistory.Current());
}

int TSqlSelectFrm::SelectedIndex() const
{
    return lbStatements->currentRow();
}

// An index out of range, -1 included, leaves the selection as it is; it does not clear it.
void TSqlSelectFrm::SetSelectedIndex(int Index)
{
    if (Index < 0 || Index >= lbStatements->rowCount())
        return;
    lbStatements->setCurrentCell(Index, 0);
    lbStatements->scrollToItem(lbStatements->item(Index, 0));
}

void TSqlSelectFrm::SaveToFile()
{
    const QString file = Prompts().SaveFileName(
        QStringLiteral("SQL Scripts (*.sql)|*.sql|All Files (*.*)|*.*"), QStringLiteral("sql"));
    if (file.isEmpty())
        return;
    ShowingErrors([&] { FHistory.SaveToFile(file); });
}

void TSqlSelectFrm::ClearHistory()
{
    // An empty history returns before the question is asked.
    if (FHistory.Entries().isEmpty() ||
        !Prompts().Confirm(
            QStringLiteral("Delete all %1 statements of the history?").arg(FHistory.Entries().size()), true))
        return;
    FHistory.Clear();
    Fill();
}

} // namespace ferrolin
