/*
 * Edits a calculation script with its parameters and tries it out on test values. The parameter
 * table is the working copy while the dialog is open: AddParameters fills it from the public
 * lists, and UpdateParameters must read it back before those lists are used, as both running and
 * the expression builder do. A run then passes the script and lists to RunCalculationTest, which
 * evaluates them with the Python runner or with a script interpreter made for that one call. The
 * language box decides which of the two runs and how the editor is set up.
 */
#include "editor/CalculationPropUn.h"
#include "editor/CalculationPropUi.h"

#include "editor/ExEdUn.h"
#include "editor/ScriptEditorSetup.h"
#include "foundation/ZelException.h"
#include "script/PythonDMUn.h"
#include "script/ScriptAdapter.h"
#include "script/ScriptInterpreter.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelImages.h"
#include "ui/ZelPartNames.h"
#include "ui/ZelPickListDelegate.h"
#include "ui/ZelPrompts.h"
#include "ui/ZelTheme.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace ferrolin {

namespace {

// Column positions in the parameter table, in the order of its header labels; testColCount gives
// the number of columns.
enum
{
    testColNo,
    testColName,
    testColTestValue,
    testColCount
};

// Strips one pair of brackets, and only a complete one: "[F001]" gives "F001", "[]" gives an empty
// name and "[F001" stays as it is. The size test keeps a lone bracket from being handled as a
// pair.
QString WithoutBrackets(const QString &Name)
{
    if (Name.size() >= 2 && Name.startsWith(QLatin1Char('[')) && Name.endsWith(QLatin1Char(']')))
        return Name.mid(1, Name.size() - 2);
    return Name;
}

// The parameter a reference names, as the engine finds a source field: a reference in brackets also
// finds a parameter listed without them, any other only its own name; letter case aside.
int ParameterIndex(const QStringList &Names, const QString &Reference)
{
    // With the names "[F001]" and "Total", the reference "[total]" is stripped to "total" and
    // finds index 1. The reference "F001" has no bracket, so it is compared with "[F001]" as
    // written and finds nothing. When names repeat, the first one wins.
    const bool bracketed = Reference.startsWith(QLatin1Char('['));
    const QString wanted = bracketed ? WithoutBrackets(Reference) : Reference;
    for (qsizetype j = 0; j < Names.size(); ++j) {
        const QString name = bracketed ? WithoutBrackets(Names.at(j)) : Names.at(j);
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return int(j);
    }
    return -1;
}

// The package's variable and log routines answer nothing here: the test has no package run.
TScriptCallback Unanswered(const QString &Name, int ArgCount)
{
    static const QStringList oneArgument = {QStringLiteral("GETVARIABLE"),
                                            QStringLiteral("GETPACKAGEVARIABLE")};
    static const QStringList twoArguments = {
        QStringLiteral("SETVARIABLE"), QStringLiteral("SETPACKAGEVARIABLE"), QStringLiteral("WRITETOLOG")};
    // Name and argument count must both fit, and the name must be in upper case because contains()
    // compares exactly. GETVARIABLE with one argument gets a callback that returns empty text;
    // with two it gets an empty callback, like an unknown name.
    if ((ArgCount == 1 && oneArgument.contains(Name)) || (ArgCount == 2 && twoArguments.contains(Name)))
        return [](TScriptValue &Result, const TScriptArgs &) { Result = QString(); };
    return TScriptCallback();
}

} // namespace

// Runner is needed for Python only and is ignored otherwise. A failure leaves as an exception, so
// a returned value means that the script ran to its end.
TScriptValue RunCalculationTest(bool Python, const QString &Script, const QStringList &Names,
                                const QStringList &Values, TPythonDM *Runner)
{
    QStringList values = Values;
    // Makes every name's index valid in values: three names with one test value get two empty
    // texts added. Surplus values do no harm, since lookups go by the index of a name.
    while (values.size() < Names.size())
        values.append(QString());
    if (Python) {
        if (!Runner)
            throw EZelError(QStringLiteral("No Python runner"));
        // Captures copies because the runner outlives this call and keeps the function. An unknown
        // name reads as empty text, not as an error.
        Runner->OnGetVariable = [Names, values](const QString &Name) {
            const int i = ParameterIndex(Names, Name);
            return i >= 0 ? values.at(i) : QString();
        };
        for (qsizetype i = 0; i < Names.size(); ++i) {
            // Python variables cannot carry brackets, so "[F001]" is bound as F001.
            const QString bare = WithoutBrackets(Names.at(i).trimmed());
            try {
                Runner->SetName(bare, values.at(i));
            } catch (const EZelError &) {
                // A name Python cannot spell is still read through GetVariable.
            }
        }
        // The runner may have served an earlier run, so the result is cleared first. Otherwise a
        // script that assigns nothing would return the value left by the one before it.
        Runner->Execute(QStringLiteral("Result.Value = None"));
        Runner->Execute(Script);
        return Runner->ResultValue();
    }
    RegisterScriptFunctions();
    TScriptInterpreter interpreter;
    std::vector<TScriptValue> texts(size_t(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i)
        texts[size_t(i)].borrowText(values.at(i));
    // Capturing Names by reference is enough here, as the interpreter is a local that ends with
    // this call. The index returned counts in texts as well, which has one entry for each name in
    // the same order; -1 means no such parameter.
    interpreter.Host.SourceFieldIndex = [&Names](const QString &Reference) {
        return ParameterIndex(Names, Reference);
    };
    // The host holds only a pointer, so texts must stay alive and keep its size until Evaluate has
    // returned.
    interpreter.Host.SourceFieldValues = &texts;
    interpreter.Host.ResolveName = Unanswered;
    return interpreter.Evaluate(Script);
}

TCalculationPropFrm::TCalculationPropFrm(QWidget *Parent)
    : TDlgPCFrm(Parent)
    , Ui(std::make_unique<TUi>())
{
    setObjectName(QStringLiteral("CalculationPropFrm"));
    setWindowTitle(QStringLiteral("Calculation"));

    // Page "Properties".
    PageControl1->setTabText(0, QStringLiteral("Properties"));
    auto *properties = new QVBoxLayout(TS1);
    auto *form = new QFormLayout;
    Ui->DescriptionEdt = new QLineEdit(TS1);
    form->addRow(QStringLiteral("Description:"), Ui->DescriptionEdt);
    Ui->lbLanguage = new QLabel(QStringLiteral("Language used:"), TS1);
    Ui->cbScriptType = new QComboBox(TS1);
    // The order matters: cbScriptTypeChange and RunBtnClick go by index, with 0 for Pascal and 1
    // for Python.
    Ui->cbScriptType->addItems({QStringLiteral("Pascal"), QStringLiteral("Python")});
    form->addRow(Ui->lbLanguage, Ui->cbScriptType);
    properties->addLayout(form);
    Ui->gbOnError = new QGroupBox(QStringLiteral("On Error:"), TS1);
    auto *onError = new QVBoxLayout(Ui->gbOnError);
    Ui->rbSetToNull = new QRadioButton(QStringLiteral("Set to Null"), Ui->gbOnError);
    // The four choices share gbOnError as parent, which makes them exclusive, so one of them is
    // checked from the start.
    Ui->rbSetToNull->setChecked(true);
    Ui->rbSetToValue = new QRadioButton(QStringLiteral("Set to Value"), Ui->gbOnError);
    Ui->DefaultValueEdt = new QLineEdit(Ui->gbOnError);
    Ui->DefaultValueEdt->setToolTip(QStringLiteral("Default Value"));
    auto *value = new QHBoxLayout;
    value->addWidget(Ui->rbSetToValue);
    value->addWidget(Ui->DefaultValueEdt, 1);
    Ui->rbSetToNow = new QRadioButton(QStringLiteral("Set to Current Date and Time"), Ui->gbOnError);
    Ui->rbAbort = new QRadioButton(QStringLiteral("Abort Processing"), Ui->gbOnError);
    onError->addWidget(Ui->rbSetToNull);
    onError->addLayout(value);
    onError->addWidget(Ui->rbSetToNow);
    onError->addWidget(Ui->rbAbort);
    auto *andBox = new QGroupBox(QStringLiteral("And"), Ui->gbOnError);
    auto *andLayout = new QVBoxLayout(andBox);
    Ui->cbWriteToLog = new QCheckBox(QStringLiteral("Write Message To Log File"), andBox);
    andLayout->addWidget(Ui->cbWriteToLog);
    onError->addWidget(andBox);
    properties->addWidget(Ui->gbOnError);
    properties->addStretch(1);

    // Page "Parameters".
    Ui->tsParameters = new QWidget(PageControl1);
    auto *parameters = new QVBoxLayout(Ui->tsParameters);
    parameters->setContentsMargins(0, 0, 0, 0);
    Ui->tbParameters = new QToolBar(Ui->tsParameters);
    Ui->tbParameters->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Ui->tbAdd = Ui->tbParameters->addAction(ZelImages().Image(imgAddColumn), QStringLiteral("Add"));
    Ui->tbPost = Ui->tbParameters->addAction(ZelImages().Image(imgCheck), QStringLiteral("Post"));
    Ui->tbDelete = Ui->tbParameters->addAction(ZelImages().Image(imgDeleteColumn),
                                               QStringLiteral("Delete Selected Records"));
    parameters->addWidget(Ui->tbParameters);
    Ui->PL = new QTableWidget(0, testColCount, Ui->tsParameters);
    Ui->PL->setObjectName(QStringLiteral("PL"));
    Ui->PL->setHorizontalHeaderLabels(
        {QStringLiteral("No"), QStringLiteral("Parameter Name"), QStringLiteral("Test Value")});
    Ui->PL->verticalHeader()->hide();
    Ui->PL->verticalHeader()->setDefaultSectionSize(20);
    Ui->PL->horizontalHeader()->setStretchLastSection(true);
    Ui->PL->setColumnWidth(testColNo, 40);
    Ui->PL->setColumnWidth(testColName, 150);
    Ui->PL->setSelectionBehavior(QAbstractItemView::SelectRows);
    Ui->PL->setSelectionMode(QAbstractItemView::SingleSelection);
    Ui->PL->setItemDelegateForColumn(testColName, new TZelPickListDelegate(nullptr, true, 255, Ui->PL));
    Ui->PL->setItemDelegateForColumn(testColTestValue, new TZelPickListDelegate(nullptr, true, 20, Ui->PL));
    parameters->addWidget(Ui->PL, 1);
    Ui->lbVariables = new QListWidget(Ui->tsParameters);
    // Never shown by this class, yet AddParameters and UpdateParameters keep it filled with the
    // parameter names in row order.
    Ui->lbVariables->hide();
    PageControl1->addTab(Ui->tsParameters, QStringLiteral("Parameters"));

    // Page "Editor".
    Ui->TabSheet1 = new QWidget(PageControl1);
    auto *editor = new QVBoxLayout(Ui->TabSheet1);
    editor->setContentsMargins(0, 0, 0, 0);
    Ui->se = new TTextEditorFrame(Ui->TabSheet1);
    Ui->se->Command(TTextEditorFrame::ecRun)->setText(QStringLiteral("Run Calculation"));
    Ui->se->Command(TTextEditorFrame::ecRun)->setToolTip(QStringLiteral("Run Calculation"));
    Ui->se->Command(TTextEditorFrame::ecRun)->setVisible(true);
    Ui->se->Command(TTextEditorFrame::ecCalc)->setText(QStringLiteral("Expression Builder"));
    Ui->se->Command(TTextEditorFrame::ecCalc)->setToolTip(QStringLiteral("Expression Builder"));
    Ui->se->Command(TTextEditorFrame::ecCalc)->setVisible(true);
    Ui->se->FileFilter =
        QStringLiteral("All files (*.*)|*.*|Text files (*.txt)|*.txt|Pas files (*.pas)|*.pas|"
                       "SQL files (*.sql)|*.sql|Python files (*.py)|*.py");
    UseScriptLanguage(*Ui->se);
    editor->addWidget(Ui->se);
    PageControl1->addTab(Ui->TabSheet1, QStringLiteral("Editor"));

    // The run panel, beside OK and Cancel.
    Ui->p = new QWidget(this);
    auto *run = new QHBoxLayout(Ui->p);
    run->setContentsMargins(0, 0, 0, 0);
    Ui->RunBtn = new QPushButton(QStringLiteral("Run"), Ui->p);
    Ui->RunBtn->setToolTip(QStringLiteral("Run script"));
    // Keeps Enter on the first page from starting the script in place of the dialog's default
    // button.
    Ui->RunBtn->setAutoDefault(false);
    Ui->ResultEdt = new QLineEdit(Ui->p);
    Ui->ResultEdt->setObjectName(QStringLiteral("ResultEdt"));
    Ui->ResultEdt->setReadOnly(true);
    Ui->ResultEdt->setToolTip(QStringLiteral("Result"));
    run->addWidget(Ui->RunBtn);
    run->addWidget(Ui->ResultEdt, 1);
    // Index 0 puts the run panel before the widgets already in the button bar. If there is no such
    // bar, or its layout is not a QHBoxLayout, the panel simply stays a child of the dialog.
    if (auto *bar = findChild<QWidget *>(QStringLiteral("Panel1")))
        if (auto *barLayout = qobject_cast<QHBoxLayout *>(bar->layout()))
            barLayout->insertWidget(0, Ui->p, 3);
    // The dialog opens on the first page; PCChange shows the panel once the editor page is chosen.
    Ui->p->hide();

    // The button and the editor's own run command both end in RunBtnClick. It is virtual, so a
    // derived dialog's version is the one called.
    connect(Ui->RunBtn, &QPushButton::clicked, this, [this] { RunBtnClick(); });
    connect(Ui->se, &TTextEditorFrame::RunClicked, this, [this] { RunBtnClick(); });
    connect(Ui->se->Command(TTextEditorFrame::ecCalc), &QAction::triggered, this,
            &TCalculationPropFrm::setbCalcClick);
    connect(Ui->tbAdd, &QAction::triggered, this, &TCalculationPropFrm::tbAddClick);
    connect(Ui->tbPost, &QAction::triggered, this, &TCalculationPropFrm::tbPostClick);
    connect(Ui->tbDelete, &QAction::triggered, this, &TCalculationPropFrm::tbDeleteClick);
    // Connected after the box was filled, so selecting its first entry during construction did not
    // call the handler. The first call comes from showEvent.
    connect(Ui->cbScriptType, &QComboBox::currentIndexChanged, this,
            &TCalculationPropFrm::cbScriptTypeChange);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PCChange(); });
    resize(560, 460);
    NameParts({{Ui->DescriptionEdt, "DescriptionEdt"},
               {Ui->lbLanguage, "lbLanguage"},
               {Ui->cbScriptType, "cbScriptType"},
               {Ui->gbOnError, "gbOnError"},
               {Ui->rbSetToNull, "rbSetToNull"},
               {Ui->rbSetToValue, "rbSetToValue"},
               {Ui->rbSetToNow, "rbSetToNow"},
               {Ui->rbAbort, "rbAbort"},
               {Ui->DefaultValueEdt, "DefaultValueEdt"},
               {Ui->cbWriteToLog, "cbWriteToLog"},
               {Ui->tsParameters, "tsParameters"},
               {Ui->tbParameters, "tbParameters"},
               {Ui->tbAdd, "tbAdd"},
               {Ui->tbPost, "tbPost"},
               {Ui->tbDelete, "tbDelete"},
               {Ui->lbVariables, "lbVariables"},
               {Ui->TabSheet1, "TabSheet1"},
               {Ui->se, "se"},
               {Ui->p, "p"},
               {Ui->RunBtn, "RunBtn"}});
}

// Defaulted here because the header only declares TUi and TPythonDM, and unique_ptr needs the
// complete types to delete them.
TCalculationPropFrm::~TCalculationPropFrm() = default;

// Runs before the dialog appears. The language is applied here because a caller that leaves the
// box at its first entry causes no change signal. The header colour is also taken from the theme
// anew on each showing.
void TCalculationPropFrm::showEvent(QShowEvent *Event)
{
    QPalette titles = Ui->PL->horizontalHeader()->palette();
    titles.setColor(QPalette::Button, ZelTheme().PanelColor());
    Ui->PL->horizontalHeader()->setPalette(titles);
    cbScriptTypeChange();
    TDlgPCFrm::showEvent(Event);
}

void TCalculationPropFrm::keyPressEvent(QKeyEvent *Event)
{
    // Enter and Esc are the dialog's only on the first page; in the editors they keep their meaning.
    if (PageControl1->currentWidget() != TS1) {
        // Calls QWidget's handler directly and so passes over the dialog's own, in which Enter
        // would press the default button and Esc would cancel.
        QWidget::keyPressEvent(Event);
        return;
    }
    TDlgPCFrm::keyPressEvent(Event);
}

void TCalculationPropFrm::PCChange()
{
    Ui->p->setVisible(PageControl1->currentWidget() == Ui->TabSheet1);
}

void TCalculationPropFrm::cbScriptTypeChange()
{
    // An index of -1, when nothing is selected, counts as Pascal too. RunBtnClick agrees with
    // this, since it takes only index 1 for Python.
    const bool pascal = Ui->cbScriptType->currentIndex() <= 0;
    Ui->se->Command(TTextEditorFrame::ecCalc)->setVisible(pascal);
    if (pascal)
        UseScriptLanguage(*Ui->se);
    else
        UsePythonLanguage(*Ui->se);
}

// Replaces the rows in the table but leaves Parameters as it is; names made up here reach that
// list only with the next UpdateParameters.
void TCalculationPropFrm::AddParameters()
{
    Ui->PL->setRowCount(0);
    Ui->lbVariables->clear();
    for (qsizetype i = 0; i < Parameters.size(); ++i) {
        QString name = Parameters.at(i);
        if (name.isEmpty())
            name = QStringLiteral("[F") + QString::number(i + 1001).right(3) + QLatin1Char(']');
        tbAddClick();
        // tbAddClick appends its row at the end and creates the items, so the last row is the new
        // one and item() is not null.
        const int row = Ui->PL->rowCount() - 1;
        Ui->PL->item(row, testColName)->setText(name);
        Ui->PL->item(row, testColTestValue)->setText(i < TestValues.size() ? TestValues.at(i) : QString());
        Ui->lbVariables->addItem(name);
    }
    // Each added row became the current one, so the selection is moved back to the top.
    if (Ui->PL->rowCount() > 0)
        Ui->PL->setCurrentCell(0, testColName);
}

void TCalculationPropFrm::UpdateParameters()
{
    // Must come first: text still in an open cell editor is not in the table yet and would be
    // missing from the lists. Rows without a name are read back as well, so both lists match the
    // table row for row.
    tbPostClick();
    Parameters.clear();
    TestValues.clear();
    Ui->lbVariables->clear();
    for (int row = 0; row < Ui->PL->rowCount(); ++row) {
        const QString name = Ui->PL->item(row, testColName)->text();
        Parameters.append(name);
        TestValues.append(Ui->PL->item(row, testColTestValue)->text());
        Ui->lbVariables->addItem(name);
    }
}

void TCalculationPropFrm::tbAddClick()
{
    // The numbers go on from the highest given, as an auto-increment field's do.
    int next = 1;
    for (int row = 0; row < Ui->PL->rowCount(); ++row)
        next = std::max(next, Ui->PL->item(row, testColNo)->data(Qt::DisplayRole).toInt() + 1);
    const int row = Ui->PL->rowCount();
    Ui->PL->insertRow(row);
    auto *no = new QTableWidgetItem;
    no->setData(Qt::DisplayRole, next);
    no->setFlags(no->flags() & ~Qt::ItemIsEditable);
    Ui->PL->setItem(row, testColNo, no);
    // The name and value cells get empty items at once, because AddParameters and UpdateParameters
    // use item() on them without a null check.
    Ui->PL->setItem(row, testColName, new QTableWidgetItem);
    Ui->PL->setItem(row, testColTestValue, new QTableWidgetItem);
    Ui->PL->setCurrentCell(row, testColName);
}

void TCalculationPropFrm::tbPostClick()
{
    // An open cell editor hands its text to the table.
    const QModelIndex current = Ui->PL->currentIndex();
    // For the current cell indexWidget returns its open editor, or null when none is open, in
    // which case nothing happens. The commit has to precede the close, since closing the editor
    // discards it.
    if (QWidget *editor = current.isValid() ? Ui->PL->indexWidget(current) : nullptr) {
        QAbstractItemDelegate *delegate = Ui->PL->itemDelegateForIndex(current);
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor);
    }
}

// The remaining rows keep their numbers. The lists change only with the next UpdateParameters.
void TCalculationPropFrm::tbDeleteClick()
{
    // The row the user selected goes; the last row always stays.
    const int row = Ui->PL->currentRow();
    if (Ui->PL->rowCount() < 2 || row < 0)
        return;
    Ui->PL->removeRow(row);
}

void TCalculationPropFrm::RunBtnClick()
{
    UpdateParameters();
    const bool python = Ui->cbScriptType->currentIndex() == 1;
    ShowingErrors([&] {
        // The runner is created on the first Python run and kept for later ones. This happens
        // inside the ShowingErrors call, so a failure to create it is handled the same way as a
        // failing script.
        if (python && !FPython)
            FPython = std::make_unique<TPythonDM>();
        const TScriptValue result =
            RunCalculationTest(python, Ui->se->Text(), Parameters, TestValues, FPython.get());
        // A null result and an empty text look the same here. When the script fails this line is
        // not reached, and the field keeps the result of the run before.
        Ui->ResultEdt->setText(result.isNull() ? QString() : result.toText());
    });
}

void TCalculationPropFrm::setbCalcClick()
{
    // Gives the expression builder the parameter names as they now stand in the table, including
    // one still being typed.
    UpdateParameters();
    TExpressionFrm editor(this);
    TZelFunctionTypes all;
    all.set();
    editor.SetFunctionTypes(all);
    editor.AddVariables(Parameters);
    const QString selected = Ui->se->Editor().selectedText();
    // Decided once, so that the text goes back to where it was taken from. With "B" selected in "A
    // + B" only "B" is edited and replaced; with nothing but blanks selected the whole script is.
    // Cancelling leaves the script unchanged.
    const bool useSelection = !selected.trimmed().isEmpty();
    editor.SetText(useSelection ? selected : Ui->se->Text());
    if (editor.exec() != QDialog::Accepted)
        return;
    if (useSelection)
        Ui->se->Editor().replaceSelectedText(editor.Text());
    else
        Ui->se->SetText(editor.Text());
}

} // namespace ferrolin
