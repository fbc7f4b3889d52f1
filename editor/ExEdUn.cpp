/*
 * Builds the expression dialog and keeps its lists in step. The selected category fills
 * FCategoryNames, the search text narrows those names into the function list, and the entry chosen
 * there supplies the description and example. Double clicks and the operator buttons all end in
 * Insert(), which writes into the text editor. The caller sets the categories, fields and text
 * before showing the window, since the first show selects a category and fills the lists.
 */
#include "editor/ExEdUn.h"

#include "editor/ScriptEditorSetup.h"
#include "foundation/ZelToolsStrings.h"
#include "script/ZelIL.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelFormStorage.h"
#include "ui/ZelPartNames.h"

#include <Qsci/qsciscintilla.h>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace ferrolin {

namespace {

// The categories in the order the category list shows them.
const TZelFunctionType CategoryOrder[] = {zeftAll,       zeftString,    zeftConversion, zeftFileSystem,
                                          zeftNumber,    zeftDatetime,  zeftMisc,       zeftMath,
                                          zeftVariables, zeftTemplates, zeftProcedures};

QLabel *Caption(const char *Text, QWidget *Parent)
{
    return new QLabel(QString::fromLatin1(Text), Parent);
}

} // namespace

// The list is built once and shared. The constructor makes one button per entry, and the entry is
// both the caption and the exact text inserted, without spaces around it.
const QStringList &TExpressionFrm::Operators()
{
    static const QStringList operators = {"-",   "+", "*", "/", "**", "%",  "Not", "Or", "And",
                                          "Xor", "<", ">", "=", "<=", ">=", "(",   ")"};
    return operators;
}

TExpressionFrm::TExpressionFrm(QWidget *Parent)
    : QDialog(Parent)
{
    setObjectName(QStringLiteral("ExpressionFrm"));
    setWindowTitle(QStringLiteral("Expression Editor"));
    auto *layout = new QVBoxLayout(this);

    layout->addWidget(Caption("Expression:", this));
    se = new TTextEditorFrame(this);
    se->SetToolBarVisible(false);
    // The text editor belongs to the frame; ExEdt is just a shortcut to it for this class and its
    // callers.
    ExEdt = &se->Editor();
    ExEdt->setObjectName(QStringLiteral("ExEdt"));
    UseScriptLanguage(*se);
    // Completion opens on Ctrl+Space, or by itself after a full stop.
    se->scp.TriggerChars = QStringLiteral(".");
    layout->addWidget(se, 3);

    auto *operators = new QHBoxLayout;
    operators->setSpacing(2);
    for (const QString &op : Operators()) {
        auto *button = new QPushButton(op, this);
        // Push buttons in a dialog otherwise become default buttons that Enter presses, which
        // would insert an operator unasked.
        button->setAutoDefault(false);
        // A click leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(op);
        button->setMinimumWidth(30);
        button->setMaximumWidth(40);
        connect(button, &QPushButton::clicked, this, [this, op] { OperatorClick(op); });
        operators->addWidget(button);
        OperatorButtons.append(button);
    }
    operators->addStretch(1);
    layout->addLayout(operators);

    auto *lists = new QGridLayout;
    lbTypes = new QListWidget(this);
    lbTypes->setObjectName(QStringLiteral("lbTypes"));
    lbVariables = new QListWidget(this);
    lbVariables->setObjectName(QStringLiteral("lbVariables"));
    lbFormulas = new QListWidget(this);
    lbFormulas->setObjectName(QStringLiteral("lbFormulas"));
    // The list sorts by itself, so the order in which the names are added does not matter.
    lbFormulas->setSortingEnabled(true);
    lbl = new QLabel(this);
    JvIncSearch = new QComboBox(this);
    JvIncSearch->setObjectName(QStringLiteral("JvIncSearch"));
    JvIncSearch->setEditable(true);
    JvIncSearch->setInsertPolicy(QComboBox::InsertAtTop);
    JvIncSearch->setToolTip(QStringLiteral("Incremental Search"));
    JvIncSearch->lineEdit()->setPlaceholderText(QStringLiteral("Incremental Search"));
    // The search box stands above the list it searches, and Tab reaches it first.
    setTabOrder(JvIncSearch, lbFormulas);
    lists->addWidget(Caption("Categories:", this), 0, 0);
    lists->addWidget(Caption("Fields:", this), 0, 1);
    lists->addWidget(lbl, 0, 2);
    lists->addWidget(lbTypes, 1, 0, 2, 1);
    lists->addWidget(lbVariables, 1, 1, 2, 1);
    lists->addWidget(JvIncSearch, 1, 2);
    lists->addWidget(lbFormulas, 2, 2);
    lists->setColumnStretch(0, 2);
    lists->setColumnStretch(1, 2);
    lists->setColumnStretch(2, 3);
    lists->setRowStretch(2, 1);
    layout->addLayout(lists, 3);

    Label2 = new QLabel(this);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setWordWrap(true);
    Label2->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(Label2);
    layout->addWidget(Caption("Description:", this));
    MDescr = new QPlainTextEdit(this);
    MDescr->setReadOnly(true);
    MDescr->setMaximumHeight(70);
    layout->addWidget(MDescr);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    for (QPushButton *button : {OKBtn, CancelBtn}) {
        // Enter in the search box or in a list therefore does not press OK or Cancel.
        button->setAutoDefault(false);
        button->setFixedSize(75, 25);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Following the current row rather than clicks makes the arrow keys work like the mouse. The
    // signal also comes when a list is emptied, so the handlers must expect to find no current
    // item.
    connect(lbTypes, &QListWidget::currentRowChanged, this, &TExpressionFrm::lbTypesClick);
    connect(JvIncSearch, &QComboBox::editTextChanged, this, &TExpressionFrm::JvIncSearchChange);
    connect(lbFormulas, &QListWidget::currentRowChanged, this, &TExpressionFrm::lbFormulasClick);
    connect(lbFormulas, &QListWidget::itemDoubleClicked, this, &TExpressionFrm::lbFormulasDblClick);
    connect(lbVariables, &QListWidget::itemDoubleClicked, this, &TExpressionFrm::lbVariablesDblClick);

    resize(720, 560);
    FStorage = std::make_unique<TZelFormStorage>(this, QStringLiteral("ee\\"));
    FStorage->Storage = &LocalMachineStorage();
    FStorage->KeepPosition = true;
    FStorage->KeepSize = true;
    FStorage->KeepState = true;
    // Needed for eventFilter() to see the editor's keys before the editor does.
    ExEdt->installEventFilter(this);
    NameParts({{se, "se"},
               {lbl, "lbl"},
               {Label2, "Label2"},
               {MDescr, "MDescr"},
               {OKBtn, "OKBtn"},
               {CancelBtn, "CancelBtn"}});
}

TExpressionFrm::~TExpressionFrm() = default;

bool TExpressionFrm::eventFilter(QObject *Watched, QEvent *Event)
{
    // The text editor takes Esc for itself: an Esc that closes no completion list or call tip
    // cancels the dialog, as in every dialog.
    if (Watched == ExEdt && Event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(Event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !ExEdt->isListActive() &&
            !ExEdt->isCallTipActive()) {
            // Returning true keeps the key from the editor. With a completion list or call tip
            // open, or a modifier held, the key goes on to the editor as usual.
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// Refills the category list in the fixed display order, whatever order the caller set the types
// in. Signals are off meanwhile, so the function list is not rebuilt for a half-filled list.
void TExpressionFrm::SetFunctionTypes(const TZelFunctionTypes &Value)
{
    FFunctionTypes = Value;
    lbTypes->blockSignals(true);
    lbTypes->clear();
    for (TZelFunctionType type : CategoryOrder)
        if (Value.test(size_t(type)))
            lbTypes->addItem(FunctionTypeCaption(type));
    lbTypes->blockSignals(false);
}

// Appends to the field list without clearing it, so several calls add up and a repeated name is
// listed twice.
void TExpressionFrm::AddVariables(const QStringList &Names)
{
    lbVariables->addItems(Names);
}

QString TExpressionFrm::Text() const
{
    return ExEdt->text();
}

void TExpressionFrm::SetText(const QString &Value)
{
    ExEdt->setText(Value);
}

// The first show restores the stored layout before the base class handles the event, then selects
// the first category. Later shows keep the user's category and search.
void TExpressionFrm::showEvent(QShowEvent *Event)
{
    if (!FRestored) {
        FRestored = true;
        FStorage->Restore();
        if (lbTypes->count() > 0)
            lbTypes->setCurrentRow(0);
        // Called directly because setCurrentRow() emits nothing when row 0 is already current, and
        // the function list would then stay empty.
        lbTypesClick();
        ExEdt->setFocus();
    }
    QDialog::showEvent(Event);
}

// OK, Cancel and Esc all pass through here, so the layout is stored even when the expression is
// discarded.
void TExpressionFrm::done(int Result)
{
    FStorage->Save();
    QDialog::done(Result);
}

// Turns the selected caption back into its type by comparing it with the caption of each category,
// which requires the captions to differ from one another. Found tells a real choice of zeftAll
// from the same value returned as a fallback.
TZelFunctionType TExpressionFrm::SelectedType(bool *Found) const
{
    const QListWidgetItem *item = lbTypes->currentItem();
    if (Found)
        *Found = false;
    if (!item)
        return zeftAll;
    for (TZelFunctionType type : CategoryOrder)
        if (FunctionTypeCaption(type) == item->text()) {
            if (Found)
                *Found = true;
            return type;
        }
    return zeftAll;
}

void TExpressionFrm::lbTypesClick()
{
    bool found = false;
    const TZelFunctionType type = SelectedType(&found);
    // With no category selected the names and the function list stay as they are.
    if (!found)
        return;
    ListCatalogFunctions(type, FCategoryNames);
    lbl->setText(FunctionTypeCaption(type));
    // The search text stays in force when the category changes, so the new names are narrowed at
    // once.
    JvIncSearchChange();
}

void TExpressionFrm::JvIncSearchChange()
{
    // The program's own wildcard matcher: "*" and "?" only, so the brackets of field names and
    // every letter of any alphabet mean themselves, compared without regard to case.
    const QString text = JvIncSearch->currentText();
    // The surrounding stars find the text anywhere in a name: typing "date" gives "*date*", which
    // matches "UpdateRow" too.
    const QString pattern = QLatin1Char('*') + text + QLatin1Char('*');
    lbFormulas->clear();
    for (const QString &name : FCategoryNames)
        if (text.isEmpty() || WildcardMatch(name, pattern, Qt::CaseInsensitive))
            lbFormulas->addItem(name);
    // The rebuilt list has no chosen entry, so the description and example of the previous one
    // must go.
    MDescr->clear();
    Label2->clear();
}

// Shows the help for the current entry. The description is emptied before any check, so an early
// return does not leave the text of another entry behind.
void TExpressionFrm::lbFormulasClick()
{
    const QListWidgetItem *item = lbFormulas->currentItem();
    MDescr->clear();
    if (!item)
        return;
    // A negative index means the name is not in the catalogue, and it must be ruled out before the
    // cast to size_t.
    const qint32 index = FunctionIndexByName(item->text());
    if (index < 0) {
        Label2->clear();
        return;
    }
    const TZelFunction &entry = FunctionCatalog()[size_t(index)];
    // A template's example goes below its description in the text box, and the label is emptied so
    // that it does not keep the last function's example.
    if (entry.FunctionType == zeftTemplates) {
        MDescr->setPlainText(entry.Description + QLatin1Char('\n') + entry.Example);
        Label2->clear();
    } else {
        MDescr->setPlainText(entry.Description);
        Label2->setText(entry.Example);
    }
}

// The selected category decides what is inserted: the bare name for procedures and variables, the
// example text for templates, and otherwise the name with brackets, so "Abc" becomes "Abc()".
void TExpressionFrm::lbFormulasDblClick()
{
    const QListWidgetItem *item = lbFormulas->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    switch (SelectedType()) {
    case zeftProcedures:
    case zeftVariables:
        Insert(name);
        break;
    case zeftTemplates: {
        const qint32 index = FunctionIndexByName(name);
        // A template that the catalogue does not know inserts nothing.
        if (index >= 0)
            Insert(FunctionCatalog()[size_t(index)].Example);
        break;
    }
    default:
        Insert(name + QStringLiteral("()"));
        break;
    }
}

void TExpressionFrm::lbVariablesDblClick()
{
    if (const QListWidgetItem *item = lbVariables->currentItem())
        Insert(item->text());
}

void TExpressionFrm::OperatorClick(const QString &Operator)
{
    Insert(Operator);
}

void TExpressionFrm::Insert(const QString &Value)
{
    // Replacing an empty selection inserts at the caret and moves the caret after the text.
    ExEdt->replaceSelectedText(Value);
    // Gives the focus back after a double click in a list, so the user can go on typing.
    ExEdt->setFocus();
}

} // namespace ferrolin
