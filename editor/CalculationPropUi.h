#pragma once

// The widgets of the calculation dialog, which the XSLT test dialog lays out its own way.

#include "editor/CalculationPropUn.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolBar;
class QWidget;

namespace ferrolin {

class TTextEditorFrame;

struct TCalculationPropFrm::TUi
{
    // Page "Properties".
    QLineEdit *DescriptionEdt = nullptr;
    QLabel *lbLanguage = nullptr;
    QComboBox *cbScriptType = nullptr;
    QGroupBox *gbOnError = nullptr;
    QRadioButton *rbSetToNull = nullptr;
    QRadioButton *rbSetToValue = nullptr;
    QRadioButton *rbSetToNow = nullptr;
    QRadioButton *rbAbort = nullptr;
    QLineEdit *DefaultValueEdt = nullptr;
    QCheckBox *cbWriteToLog = nullptr;
    // Page "Parameters".
    QWidget *tsParameters = nullptr;
    QToolBar *tbParameters = nullptr;
    QAction *tbAdd = nullptr;
    QAction *tbPost = nullptr;
    QAction *tbDelete = nullptr;
    QTableWidget *PL = nullptr;
    QListWidget *lbVariables = nullptr;
    // Page "Editor".
    QWidget *TabSheet1 = nullptr;
    TTextEditorFrame *se = nullptr;
    // The run panel beside OK and Cancel, shown while the editor page is.
    QWidget *p = nullptr;
    QPushButton *RunBtn = nullptr;
    QLineEdit *ResultEdt = nullptr;
};

} // namespace ferrolin
