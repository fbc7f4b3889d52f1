#include "editor/CalculationPropUn.h"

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

enum
{
    testColNo,
    testColName,
    testColTestValue,
    testColCount
};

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
    if ((ArgCount == 1 && oneArgument.contains(Name)) || (ArgCount == 2 && twoArguments.contains(Name)))
        return [](TScriptValue &Result, const TScriptArgs &) { Result = QString(); };
    return TScriptCallback();
}

} // namespace

TScriptValue RunCalculationTest(bool Python, const QString &Script, const QStringList &Names,
                                const QStringList &Values, TPythonDM *Runner)
{
    QStringList values = Values;
    while (values.size() < Names.size())
        values.append(QString());
    if (Python) {
        if (!Runner)
            throw EZelError(QStringLiteral("No Python runner"));
        Runner->OnGetVariable = [Names, values](const QString &Name) {
            const int i = ParameterIndex(Names, Name);
            return i >= 0 ? values.at(i) : QString();
        };
        for (qsizetype i = 0; i < Names.size(); ++i) {
            const QString bare = WithoutBrackets(Names.at(i).trimmed());
            try {
                Runner->SetName(bare, values.at(i));
            } catch (const EZelError &) {
                // A name Python cannot spell is still read through GetVariable.
            }
        }
        Runner->Execute(QStringLiteral("Result.Value = None"));
        Runner->Execute(Script);
        return Runner->ResultValue();
    }
    RegisterScriptFunctions();
    TScriptInterpreter interpreter;
    std::vector<TScriptValue> texts(size_t(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i)
        texts[size_t(i)].borrowText(values.at(i));
    interpreter.Host.SourceFieldIndex = [&Names](const QString &Reference) {
        return ParameterIndex(Names, Reference);
    };
    interpreter.Host.SourceFieldValues = &texts;
    interpreter.Host.ResolveName = Unanswered;
    return interpreter.Evaluate(Script);
}

TCalculationPropFrm::TCalculationPropFrm(QWidget *Parent)
    : TDlgPCFrm(Parent)
{
    setObjectName(QStringLiteral("CalculationPropFrm"));
    setWindowTitle(QStringLiteral("Calculation"));

    // Page "Properties".
    PageControl1->setTabText(0, QStringLiteral("Properties"));
    auto *properties = new QVBoxLayout(TS1);
    auto *form = new QFormLayout;
    DescriptionEdt = new QLineEdit(TS1);
    form->addRow(QStringLiteral("Description:"), DescriptionEdt);
    lbLanguage = new QLabel(QStringLiteral("Language used:"), TS1);
    cbScriptType = new QComboBox(TS1);
    cbScriptType->addItems({QStringLiteral("Pascal"), QStringLiteral("Python")});
    form->addRow(lbLanguage, cbScriptType);
    properties->addLayout(form);
    gbOnError = new QGroupBox(QStringLiteral("On Error:"), TS1);
    auto *onError = new QVBoxLayout(gbOnError);
    rbSetToNull = new QRadioButton(QStringLiteral("Set to Null"), gbOnError);
    rbSetToNull->setChecked(true);
    rbSetToValue = new QRadioButton(QStringLiteral("Set to Value"), gbOnError);
    DefaultValueEdt = new QLineEdit(gbOnError);
    DefaultValueEdt->setToolTip(QStringLiteral("Default Value"));
    auto *value = new QHBoxLayout;
    value->addWidget(rbSetToValue);
    value->addWidget(DefaultValueEdt, 1);
    rbSetToNow = new QRadioButton(QStringLiteral("Set to Current Date and Time"), gbOnError);
    rbAbort = new QRadioButton(QStringLiteral("Abort Processing"), gbOnError);
    onError->addWidget(rbSetToNull);
    onError->addLayout(value);
    onError->addWidget(rbSetToNow);
    onError->addWidget(rbAbort);
    auto *andBox = new QGroupBox(QStringLiteral("And"), gbOnError);
    auto *andLayout = new QVBoxLayout(andBox);
    cbWriteToLog = new QCheckBox(QStringLiteral("Write Message To Log File"), andBox);
    andLayout->addWidget(cbWriteToLog);
    onError->addWidget(andBox);
    properties->addWidget(gbOnError);
    properties->addStretch(1);

    // Page "Parameters".
    tsParameters = new QWidget(PageControl1);
    auto *parameters = new QVBoxLayout(tsParameters);
    parameters->setContentsMargins(0, 0, 0, 0);
    tbParameters = new QToolBar(tsParameters);
    tbParameters->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbAdd = tbParameters->addAction(ZelImages().Image(imgAddColumn), QStringLiteral("Add"));
    tbPost = tbParameters->addAction(ZelImages().Image(imgCheck), QStringLiteral("Post"));
    tbDelete = tbParameters->addAction(ZelImages().Image(imgDeleteColumn),
                                       QStringLiteral("Delete Selected Records"));
    parameters->addWidget(tbParameters);
    PL = new QTableWidget(0, testColCount, tsParameters);
    PL->setObjectName(QStringLiteral("PL"));
    PL->setHorizontalHeaderLabels(
        {QStringLiteral("No"), QStringLiteral("Parameter Name"), QStringLiteral("Test Value")});
    PL->verticalHeader()->hide();
    PL->verticalHeader()->setDefaultSectionSize(20);
    PL->horizontalHeader()->setStretchLastSection(true);
    PL->setColumnWidth(testColNo, 40);
    PL->setColumnWidth(testColName, 150);
    PL->setSelectionBehavior(QAbstractItemView::SelectRows);
    PL->setSelectionMode(QAbstractItemView::SingleSelection);
    PL->setItemDelegateForColumn(testColName, new TZelPickListDelegate(nullptr, true, 255, PL));
    PL->setItemDelegateForColumn(testColTestValue, new TZelPickListDelegate(nullptr, true, 20, PL));
    parameters->addWidget(PL, 1);
    lbVariables = new QListWidget(tsParameters);
    lbVariables->hide();
    PageControl1->addTab(tsParameters, QStringLiteral("Parameters"));

    // Page "Editor".
    TabSheet1 = new QWidget(PageControl1);
    auto *editor = new QVBoxLayout(TabSheet1);
    editor->setContentsMargins(0, 0, 0, 0);
    se = new TTextEditorFrame(TabSheet1);
    se->Command(TTextEditorFrame::ecRun)->setText(QStringLiteral("Run Calculation"));
    se->Command(TTextEditorFrame::ecRun)->setToolTip(QStringLiteral("Run Calculation"));
    se->Command(TTextEditorFrame::ecRun)->setVisible(true);
    se->Command(TTextEditorFrame::ecCalc)->setText(QStringLiteral("Expression Builder"));
    se->Command(TTextEditorFrame::ecCalc)->setToolTip(QStringLiteral("Expression Builder"));
    se->Command(TTextEditorFrame::ecCalc)->setVisible(true);
    se->FileFilter = QStringLiteral("All files (*.*)|*.*|Text files (*.txt)|*.txt|Pas files (*.pas)|*.pas|"
                                    "SQL files (*.sql)|*.sql|Python files (*.py)|*.py");
    UseScriptLanguage(*se);
    editor->addWidget(se);
    PageControl1->addTab(TabSheet1, QStringLiteral("Editor"));

    // The run panel, beside OK and Cancel.
    p = new QWidget(this);
    auto *run = new QHBoxLayout(p);
    run->setContentsMargins(0, 0, 0, 0);
    RunBtn = new QPushButton(QStringLiteral("Run"), p);
    RunBtn->setToolTip(QStringLiteral("Run script"));
    RunBtn->setAutoDefault(false);
    ResultEdt = new QLineEdit(p);
    ResultEdt->setObjectName(QStringLiteral("ResultEdt"));
    ResultEdt->setReadOnly(true);
    ResultEdt->setToolTip(QStringLiteral("Result"));
    run->addWidget(RunBtn);
    run->addWidget(ResultEdt, 1);
    if (auto *bar = findChild<QWidget *>(QStringLiteral("Panel1")))
        if (auto *barLayout = qobject_cast<QHBoxLayout *>(bar->layout()))
            barLayout->insertWidget(0, p, 3);
    p->hide();

    connect(RunBtn, &QPushButton::clicked, this, [this] { RunBtnClick(); });
    connect(se, &TTextEditorFrame::RunClicked, this, [this] { RunBtnClick(); });
    connect(se->Command(TTextEditorFrame::ecCalc), &QAction::triggered, this,
            &TCalculationPropFrm::setbCalcClick);
    connect(tbAdd, &QAction::triggered, this, &TCalculationPropFrm::tbAddClick);
    connect(tbPost, &QAction::triggered, this, &TCalculationPropFrm::tbPostClick);
    connect(tbDelete, &QAction::triggered, this, &TCalculationPropFrm::tbDeleteClick);
    connect(cbScriptType, &QComboBox::currentIndexChanged, this, &TCalculationPropFrm::cbScriptTypeChange);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PCChange(); });
    resize(560, 460);
    NameParts({{DescriptionEdt, "DescriptionEdt"},
               {lbLanguage, "lbLanguage"},
               {cbScriptType, "cbScriptType"},
               {gbOnError, "gbOnError"},
               {rbSetToNull, "rbSetToNull"},
               {rbSetToValue, "rbSetToValue"},
               {rbSetToNow, "rbSetToNow"},
               {rbAbort, "rbAbort"},
               {DefaultValueEdt, "DefaultValueEdt"},
               {cbWriteToLog, "cbWriteToLog"},
               {tsParameters, "tsParameters"},
               {tbParameters, "tbParameters"},
               {tbAdd, "tbAdd"},
               {tbPost, "tbPost"},
               {tbDelete, "tbDelete"},
               {lbVariables, "lbVariables"},
               {TabSheet1, "TabSheet1"},
               {se, "se"},
               {p, "p"},
               {RunBtn, "RunBtn"}});
}

TCalculationPropFrm::~TCalculationPropFrm() = default;

void TCalculationPropFrm::showEvent(QShowEvent *Event)
{
    QPalette titles = PL->horizontalHeader()->palette();
    titles.setColor(QPalette::Button, ZelTheme().PanelColor());
    PL->horizontalHeader()->setPalette(titles);
    cbScriptTypeChange();
    TDlgPCFrm::showEvent(Event);
}

void TCalculationPropFrm::keyPressEvent(QKeyEvent *Event)
{
    // Enter and Esc are the dialog's only on the first page; in the editors they keep their meaning.
    if (PageControl1->currentWidget() != TS1) {
        QWidget::keyPressEvent(Event);
        return;
    }
    TDlgPCFrm::keyPressEvent(Event);
}

void TCalculationPropFrm::PCChange()
{
    p->setVisible(PageControl1->currentWidget() == TabSheet1);
}

void TCalculationPropFrm::cbScriptTypeChange()
{
    const bool pascal = cbScriptType->currentIndex() <= 0;
    se->Command(TTextEditorFrame::ecCalc)->setVisible(pascal);
    if (pascal)
        UseScriptLanguage(*se);
    else
        UsePythonLanguage(*se);
}

void TCalculationPropFrm::AddParameters()
{
    PL->setRowCount(0);
    lbVariables->clear();
    for (qsizetype i = 0; i < Parameters.size(); ++i) {
        QString name = Parameters.at(i);
        if (name.isEmpty())
            name = QStringLiteral("[F") + QString::number(i + 1001).right(3) + QLatin1Char(']');
        tbAddClick();
        const int row = PL->rowCount() - 1;
        PL->item(row, testColName)->setText(name);
        PL->item(row, testColTestValue)->setText(i < TestValues.size() ? TestValues.at(i) : QString());
        lbVariables->addItem(name);
    }
    if (PL->rowCount() > 0)
        PL->setCurrentCell(0, testColName);
}

void TCalculationPropFrm::UpdateParameters()
{
    tbPostClick();
    Parameters.clear();
    TestValues.clear();
    lbVariables->clear();
    for (int row = 0; row < PL->rowCount(); ++row) {
        const QString name = PL->item(row, testColName)->text();
        Parameters.append(name);
        TestValues.append(PL->item(row, testColTestValue)->text());
        lbVariables->addItem(name);
    }
}

void TCalculationPropFrm::tbAddClick()
{
    // The numbers go on from the highest given, as an auto-increment field's do.
    int next = 1;
    for (int row = 0; row < PL->rowCount(); ++row)
        next = std::max(next, PL->item(row, testColNo)->data(Qt::DisplayRole).toInt() + 1);
    const int row = PL->rowCount();
    PL->insertRow(row);
    auto *no = new QTableWidgetItem;
    no->setData(Qt::DisplayRole, next);
    no->setFlags(no->flags() & ~Qt::ItemIsEditable);
    PL->setItem(row, testColNo, no);
    PL->setItem(row, testColName, new QTableWidgetItem);
    PL->setItem(row, testColTestValue, new QTableWidgetItem);
    PL->setCurrentCell(row, testColName);
}

void TCalculationPropFrm::tbPostClick()
{
    // An open cell editor hands its text to the table.
    const QModelIndex current = PL->currentIndex();
    if (QWidget *editor = current.isValid() ? PL->indexWidget(current) : nullptr) {
        QAbstractItemDelegate *delegate = PL->itemDelegateForIndex(current);
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor);
    }
}

void TCalculationPropFrm::tbDeleteClick()
{
    // The row the user selected goes; the last row always stays.
    const int row = PL->currentRow();
    if (PL->rowCount() < 2 || row < 0)
        return;
    PL->removeRow(row);
}

void TCalculationPropFrm::RunBtnClick()
{
    UpdateParameters();
    const bool python = cbScriptType->currentIndex() == 1;
    ShowingErrors([&] {
        if (python && !FPython)
            FPython = std::make_unique<TPythonDM>();
        const TScriptValue result =
            RunCalculationTest(python, se->Text(), Parameters, TestValues, FPython.get());
        ResultEdt->setText(result.isNull() ? QString() : result.toText());
    });
}

void TCalculationPropFrm::setbCalcClick()
{
    UpdateParameters();
    TExpressionFrm editor(this);
    TZelFunctionTypes all;
    all.set();
    editor.SetFunctionTypes(all);
    editor.AddVariables(Parameters);
    const QString selected = se->Editor().selectedText();
    const bool useSelection = !selected.trimmed().isEmpty();
    editor.SetText(useSelection ? selected : se->Text());
    if (editor.exec() != QDialog::Accepted)
        return;
    if (useSelection)
        se->Editor().replaceSelectedText(editor.Text());
    else
        se->SetText(editor.Text());
}

} // namespace ferrolin
