#pragma once

// The history of the statements the workbench ran: one statement per entry, double-click or OK
// to take it back into the editor, save them all to a file, or clear the history (after a
// question).

#include "ui/DefDlgUn.h"

class QTableWidget;
class QToolBar;
class QAction;

namespace ferrolin {

class TSqlHistory;

class TSqlSelectFrm : public TDefDlgFrm
{
    Q_OBJECT

public:
    TSqlSelectFrm(TSqlHistory &History, QWidget *Parent = nullptr);

    // The entry chosen, -1 for none.
    int SelectedIndex() const;
    void SetSelectedIndex(int Index);

    void SaveToFile();
    void ClearHistory();

private:
    QToolBar *tb = nullptr;
    QAction *tbSave = nullptr;
    QAction *tbClear = nullptr;
    QTableWidget *lbStatements = nullptr;

    void Fill();

    TSqlHistory &FHistory;
};

} // namespace ferrolin
