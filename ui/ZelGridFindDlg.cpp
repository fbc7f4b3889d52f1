/*
 * Searches a table view for a text, one match per call, and moves the view's current cell to what
 * it finds. The constructor builds the option fields, and FindNext reads them afresh on each call,
 * so a changed option takes effect with the next press of the button. Matches judges a single
 * cell. No search position is stored: the grid's current cell is the position, and whatever moves
 * it also moves the start of the next search. The history is one static list that the dialogs of
 * the process share.
 */
#include "ui/ZelGridFindDlg.h"

#include "ui/ZelPartNames.h"
#include "ui/ZelPrompts.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace ferrolin {

namespace {

// The texts searched for in this process, most recent first.
QStringList &GridFindHistory()
{
    static QStringList history;
    return history;
}

} // namespace

TZelGridFindDlg::TZelGridFindDlg(QTableView &Grid)
    : TDlgFrm(Grid.window())
    , FGrid(Grid)
{
    setWindowTitle(QStringLiteral("Find"));
    OKBtn->setText(QStringLiteral("Find Next"));
    CancelBtn->setText(QStringLiteral("Close"));
    auto *layout = new QVBoxLayout(Panel2);
    auto *form = new QFormLayout;
    cbText = new QComboBox(Panel2);
    cbText->setEditable(true);
    cbText->setInsertPolicy(QComboBox::NoInsert);
    // Filled once: a text first searched for in this dialog is listed from the next dialog on.
    cbText->addItems(GridFindHistory());
    cbText->setMinimumWidth(240);
    form->addRow(QStringLiteral("&Text to find:"), cbText);
    cbColumn = new QComboBox(Panel2);
    // Each entry carries its model column as data, because hidden columns are left out and the
    // position no longer tells the column. With column 1 of four hidden, the entries carry -1, 0,
    // 2 and 3.
    cbColumn->addItem(QStringLiteral("All columns"), -1);
    if (QAbstractItemModel *model = Grid.model())
        for (int c = 0; c < model->columnCount(); ++c)
            if (!Grid.isColumnHidden(c))
                cbColumn->addItem(model->headerData(c, Qt::Horizontal).toString(), c);
    form->addRow(QStringLiteral("&Look in:"), cbColumn);
    layout->addLayout(form);
    auto *options = new QHBoxLayout;
    auto *checks = new QGroupBox(QStringLiteral("Options"), Panel2);
    auto *checksLayout = new QVBoxLayout(checks);
    cbMatchCase = new QCheckBox(QStringLiteral("&Match case"), checks);
    cbWholeCell = new QCheckBox(QStringLiteral("&Whole cell"), checks);
    checksLayout->addWidget(cbMatchCase);
    checksLayout->addWidget(cbWholeCell);
    options->addWidget(checks);
    auto *direction = new QGroupBox(QStringLiteral("Direction"), Panel2);
    auto *directionLayout = new QVBoxLayout(direction);
    rbDown = new QRadioButton(QStringLiteral("&Down"), direction);
    rbUp = new QRadioButton(QStringLiteral("&Up"), direction);
    rbDown->setChecked(true);
    directionLayout->addWidget(rbDown);
    directionLayout->addWidget(rbUp);
    options->addWidget(direction);
    layout->addLayout(options);
    lStatus = new QLabel(Panel2);
    layout->addWidget(lStatus);
    layout->addStretch(1);
    NameParts({{cbText, "cbText"},
               {cbColumn, "cbColumn"},
               {cbMatchCase, "cbMatchCase"},
               {cbWholeCell, "cbWholeCell"},
               {rbDown, "rbDown"},
               {rbUp, "rbUp"},
               {lStatus, "lStatus"}});
    // A few fields: the dialog opens at the size they need, not at the base dialog's.
    resize(sizeHint());
    FocusFirstField(this, {OKBtn, CancelBtn});
}

// Compares the displayed text. The model is used without a check, so the caller must make sure
// there is one, as FindNext does.
bool TZelGridFindDlg::Matches(int Row, int Column) const
{
    const QString cell = FGrid.model()->index(Row, Column).data().toString();
    const QString text = cbText->currentText();
    const Qt::CaseSensitivity cs = cbMatchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return cbWholeCell->isChecked() ? cell.compare(text, cs) == 0 : cell.contains(text, cs);
}

bool TZelGridFindDlg::FindNext()
{
    QAbstractItemModel *model = FGrid.model();
    const QString text = cbText->currentText();
    if (!model || text.isEmpty())
        return false;
    // Removing the text first keeps it in the list once and moves it to the front.
    GridFindHistory().removeAll(text);
    GridFindHistory().prepend(text);
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    const int only = cbColumn->currentData().toInt();
    const bool up = rbUp->isChecked();
    // Cells are walked row by row, from the cell after the current one, round to the start.
    const QModelIndex current = FGrid.currentIndex();
    const int cells = rows * columns;
    // Cells are numbered row by row: in a grid of 3 rows and 4 columns the cell (1, 2) is 6, so
    // down tries 7 first and up tries 5. Without a current cell the start lies just outside, at -1
    // or 12, and the first step lands on cell 0 or 11.
    int at = current.isValid() ? current.row() * columns + current.column() : (up ? cells : -1);
    for (int i = 0; i < cells; ++i) {
        // The % operator keeps the sign, so cells is added to turn -1 into 11 of 12. With one step
        // per cell, the current cell is the last one tried. An empty grid does not enter the loop,
        // which keeps the divisions from meeting zero.
        at = ((up ? at - 1 : at + 1) % cells + cells) % cells;
        const int row = at / columns;
        const int column = at % columns;
        if ((only >= 0 && column != only) || FGrid.isRowHidden(row) || FGrid.isColumnHidden(column))
            continue;
        if (Matches(row, column)) {
            FGrid.setCurrentIndex(model->index(row, column));
            FGrid.scrollTo(model->index(row, column));
            lStatus->clear();
            return true;
        }
    }
    lStatus->setText(QStringLiteral("\"%1\" was not found").arg(text));
    Prompts().Beep();
    return false;
}

void TZelGridFindDlg::OKBtnClick()
{
    // The dialog stays open for the next match.
    FindNext();
}

void ShowGridFindDialog(QTableView &Grid)
{
    TZelGridFindDlg dialog(Grid);
    dialog.exec();
}

} // namespace ferrolin
