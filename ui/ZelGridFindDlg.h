#pragma once

// The find dialog of the program's grids (the mapping table, the SQL execution log): the text to
// find, in every column or in one, whole cells or parts, with or without regard to case, down or up
// from the current cell. "Find Next" moves the grid's current cell to the next match and leaves the
// dialog open; a search that finds nothing beeps. Rows the grid hides (filtered out) are passed over.

#include "ui/DgUn.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QTableView;

namespace ferrolin {

class TZelGridFindDlg : public TDlgFrm
{
    Q_OBJECT

public:
    explicit TZelGridFindDlg(QTableView &Grid);

    // The next match from the grid's current cell; false (and a beep) when there is none.
    bool FindNext();

protected:
    void OKBtnClick() override;

private:
    bool Matches(int Row, int Column) const;

    QTableView &FGrid;
    QComboBox *cbText = nullptr;
    QComboBox *cbColumn = nullptr;
    QCheckBox *cbMatchCase = nullptr;
    QCheckBox *cbWholeCell = nullptr;
    QRadioButton *rbDown = nullptr;
    QRadioButton *rbUp = nullptr;
    QLabel *lStatus = nullptr;
};

// Opens the find dialog on a grid, modally; the text last searched for in any grid is offered.
void ShowGridFindDialog(QTableView &Grid);

} // namespace ferrolin
