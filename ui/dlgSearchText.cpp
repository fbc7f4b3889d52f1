/*
 * Builds a search dialog in code and remembers its options and past texts between uses. The
 * protected constructor creates the form storage and then the controls, so a derived dialog can
 * pass its own caption and path and add text rows. The accessors work straight on the controls.
 * Stored values are restored once, on the first show, so the storage has to be linked before that;
 * closing moves an accepted text to the top of its history and then saves.
 */
#include "ui/dlgSearchText.h"

#include "ui/ZelFormStorage.h"
#include "ui/ZelPartNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace ferrolin {

namespace {

constexpr int HistoryLimit = 10;

} // namespace

TTextSearchDialog::TTextSearchDialog(QWidget *Parent)
    : TTextSearchDialog(Parent, QStringLiteral("Search Text"), QStringLiteral("TextSearchDialog\\"))
{
    // Each entry joins a part's object name and a property, so the names must match those given in
    // Build. The protected constructor sets none, which leaves a derived dialog to list its own.
    JvFormStorage1->StoredValues = {QStringLiteral("cbSearchCaseSensitive.Checked"),
                                    QStringLiteral("cbSearchFromCursor.Checked"),
                                    QStringLiteral("cbSearchSelectedOnly.Checked"),
                                    QStringLiteral("cbSearchWholeWords.Checked"),
                                    QStringLiteral("rgSearchDirection.ItemIndex"),
                                    QStringLiteral("cbSearchText.Items"),
                                    QStringLiteral("cbSearchText.Text")};
}

TTextSearchDialog::TTextSearchDialog(QWidget *Parent, const QString &Caption, const QString &StoragePath)
    : QDialog(Parent)
    , JvFormStorage1(std::make_unique<TZelFormStorage>(this, StoragePath))
{
    JvFormStorage1->KeepPosition = true;
    Build(Caption);
}

TTextSearchDialog::~TTextSearchDialog() = default;

void TTextSearchDialog::Build(const QString &Caption)
{
    setWindowTitle(Caption);
    auto *layout = new QVBoxLayout(this);
    // The text rows get a layout of their own, so a row added later still lands above the options
    // and buttons. It must exist before AddTextRow is called.
    FTextRows = new QVBoxLayout;
    cbSearchText = AddTextRow(QStringLiteral("&Search for:"));
    cbSearchText->setMinimumWidth(220);
    layout->addLayout(FTextRows);

    auto *groups = new QHBoxLayout;
    auto *options = new QGroupBox(QStringLiteral("Options"), this);
    auto *optionsLayout = new QVBoxLayout(options);
    const auto check = [&](const char *Text) {
        auto *box = new QCheckBox(QString::fromLatin1(Text), options);
        optionsLayout->addWidget(box);
        return box;
    };
    cbSearchCaseSensitive = check("C&ase sensitivity");
    cbSearchWholeWords = check("&Whole words only");
    cbSearchFromCursor = check("Search from &caret");
    cbSearchSelectedOnly = check("&Selected text only");
    groups->addWidget(options);

    auto *direction = new QGroupBox(QStringLiteral("Direction"), this);
    direction->setObjectName(QStringLiteral("rgSearchDirection"));
    auto *directionLayout = new QVBoxLayout(direction);
    rbForward = new QRadioButton(QStringLiteral("&Forward"), direction);
    rbBackward = new QRadioButton(QStringLiteral("&Backward"), direction);
    rbForward->setChecked(true);
    directionLayout->addWidget(rbForward);
    directionLayout->addWidget(rbBackward);
    directionLayout->addStretch(1);
    groups->addWidget(direction);
    layout->addLayout(groups);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The radio group keeps its choice as the index of the checked item.
    direction->setProperty("ItemIndex", 0);
    // The two buttons exclude each other, so choosing either one toggles rbBackward, and watching
    // it alone keeps ItemIndex right: 0 for forward, 1 for backward.
    connect(rbBackward, &QRadioButton::toggled, direction,
            [direction](bool On) { direction->setProperty("ItemIndex", On ? 1 : 0); });
    NameParts({{cbSearchText, "cbSearchText"},
               {cbSearchCaseSensitive, "cbSearchCaseSensitive"},
               {cbSearchWholeWords, "cbSearchWholeWords"},
               {cbSearchFromCursor, "cbSearchFromCursor"},
               {cbSearchSelectedOnly, "cbSearchSelectedOnly"},
               {rbForward, "rbForward"},
               {rbBackward, "rbBackward"}});
    resize(332, 180);
}

// The first call comes from Build while cbSearchText is still null and so skips the tab order; by
// any later call the options exist.
QComboBox *TTextSearchDialog::AddTextRow(const QString &Label)
{
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(Label, this);
    auto *box = new QComboBox(this);
    box->setEditable(true);
    // Keeps Enter from adding the typed text to the list; MoveToTop decides where it enters the
    // history.
    box->setInsertPolicy(QComboBox::NoInsert);
    label->setBuddy(box);
    row->addWidget(label);
    row->addWidget(box, 1);
    FTextRows->addLayout(row);
    // A row added after the options were built follows the search text, not the buttons.
    if (cbSearchText) {
        setTabOrder(cbSearchText, box);
        setTabOrder(box, cbSearchCaseSensitive);
    }
    return box;
}

void TTextSearchDialog::SetStorage(TAppRegistryStorage *Storage)
{
    JvFormStorage1->Storage = Storage;
}

QString TTextSearchDialog::SearchText() const
{
    return cbSearchText->currentText();
}
void TTextSearchDialog::SetSearchText(const QString &Value)
{
    cbSearchText->setEditText(Value);
}
QString TTextSearchDialog::SearchTextHistory() const
{
    return HistoryText(cbSearchText);
}
void TTextSearchDialog::SetSearchTextHistory(const QString &Value)
{
    SetHistoryText(cbSearchText, Value);
}
bool TTextSearchDialog::SearchBackwards() const
{
    return rbBackward->isChecked();
}
// Checks the wanted button rather than clearing the other, because Qt does not let the checked
// button of an exclusive group be unchecked directly.
void TTextSearchDialog::SetSearchBackwards(bool Value)
{
    (Value ? rbBackward : rbForward)->setChecked(true);
}
bool TTextSearchDialog::SearchCaseSensitive() const
{
    return cbSearchCaseSensitive->isChecked();
}
void TTextSearchDialog::SetSearchCaseSensitive(bool Value)
{
    cbSearchCaseSensitive->setChecked(Value);
}
bool TTextSearchDialog::SearchWholeWords() const
{
    return cbSearchWholeWords->isChecked();
}
void TTextSearchDialog::SetSearchWholeWords(bool Value)
{
    cbSearchWholeWords->setChecked(Value);
}
bool TTextSearchDialog::SearchFromCursor() const
{
    return cbSearchFromCursor->isChecked();
}
void TTextSearchDialog::SetSearchFromCursor(bool Value)
{
    cbSearchFromCursor->setChecked(Value);
}
bool TTextSearchDialog::SearchInSelectionOnly() const
{
    return cbSearchSelectedOnly->isChecked();
}
void TTextSearchDialog::SetSearchInSelectionOnly(bool Value)
{
    cbSearchSelectedOnly->setChecked(Value);
}

// Joins the first entries with CR LF: of 12 items only 0 to 9 are returned. An empty list gives an
// empty string, which SetHistoryText turns back into an empty list.
QString TTextSearchDialog::HistoryText(const QComboBox *Combo)
{
    QStringList entries;
    for (int i = 0; i < Combo->count() && i < HistoryLimit; ++i)
        entries.append(Combo->itemText(i));
    return entries.join(QStringLiteral("\r\n"));
}

void TTextSearchDialog::SetHistoryText(QComboBox *Combo, const QString &Value)
{
    // Clearing and filling an editable box both change its edit text, so the text is kept here and
    // put back at the end.
    const QString text = Combo->currentText();
    Combo->clear();
    // Splitting an empty string would give one empty entry, hence the test. CR LF stands first in
    // the pattern, so a CR LF pair counts as one break and leaves no empty entry between two
    // lines.
    if (!Value.isEmpty())
        Combo->addItems(Value.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))));
    Combo->setEditText(text);
}

// Puts the current text first without repeating it: with the list a, b, c and the text c, item 2
// is removed and the list becomes c, a, b. The comparison respects case, so Abc and abc are
// separate entries. An empty text leaves the list alone.
void TTextSearchDialog::MoveToTop(QComboBox *Combo)
{
    // Copied before the list changes, because removing the current item also changes the edit
    // text.
    const QString text = Combo->currentText();
    if (text.isEmpty())
        return;
    const int found = Combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0)
        Combo->removeItem(found);
    Combo->insertItem(0, text);
    Combo->setCurrentIndex(0);
    Combo->setEditText(text);
}

void TTextSearchDialog::UpdateHistories()
{
    MoveToTop(cbSearchText);
}

void TTextSearchDialog::showEvent(QShowEvent *Event)
{
    // What was stored before replaces what the opener set; what never was keeps the opener's value.
    if (!FRestored) {
        FRestored = true;
        JvFormStorage1->Restore();
        // The stored value is the ItemIndex property, not the state of the buttons, so the choice
        // is carried over to them here. With nothing stored the property still mirrors the buttons
        // and nothing changes.
        if (auto *direction = findChild<QGroupBox *>(QStringLiteral("rgSearchDirection")))
            SetSearchBackwards(direction->property("ItemIndex").toInt() == 1);
    }
    QDialog::showEvent(Event);
}

// OK and Cancel both end here. The history is updated before Save so that the new entry is stored
// too; after Cancel the values are still saved, but the text is not moved into the history.
void TTextSearchDialog::done(int Result)
{
    if (Result == QDialog::Accepted)
        UpdateHistories();
    JvFormStorage1->Save();
    QDialog::done(Result);
}

} // namespace ferrolin
