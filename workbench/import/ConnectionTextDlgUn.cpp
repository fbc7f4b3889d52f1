/*
 * Turns a connection text into rows of keyword and value for editing, and the rows back into a
 * text. Loading parses the text by the dialog's style, drops the keyword that the fixed part
 * already covers and fills the grid; reading goes the other way and puts the fixed part in front.
 * The table items are the one store of the values, and the delegate masks only what is drawn or
 * typed. The fixed part has to be set before the text is loaded, and an open cell editor has to be
 * closed before the rows are read, which the OK handler does.
 */
#include "workbench/import/ConnectionTextDlgUn.h"

#include "ui/ZelPartNames.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ferrolin {

namespace {

// Column indexes of the grid; the table is created with exactly these two columns.
enum
{
    colKeyword,
    colValue
};

// Reads the keyword from the model at each call, so masking follows a keyword as soon as it is
// renamed.
QString keywordOf(const QModelIndex &Index)
{
    return Index.sibling(Index.row(), colKeyword).data(Qt::EditRole).toString();
}

// Values of password keywords are drawn as bullets and typed blind.
class TPasswordDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override
    {
        // The base call fills in Option->text, so it has to come first. Only this copy is
        // replaced, by as many bullets as the value has characters ("abc" gives three); the item
        // keeps the real value for Attributes().
        QStyledItemDelegate::initStyleOption(Option, Index);
        if (Index.column() == colValue && IsPasswordKeyword(keywordOf(Index)))
            Option->text = QString(Option->text.size(), QChar(0x2022));
    }
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option,
                          const QModelIndex &Index) const override
    {
        // The base class picks the editor by the type of the cell's data. Only a line edit has an
        // echo mode, so any other editor, or none, passes through unchanged.
        QWidget *editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            if (Index.column() == colValue && IsPasswordKeyword(keywordOf(Index)))
                line->setEchoMode(QLineEdit::Password);
        return editor;
    }
};

} // namespace

bool IsPasswordKeyword(const QString &Key)
{
    // Spaces around the keyword and its case do not matter, but the whole word must match: " pwd "
    // is a password keyword, "PWD2" is not.
    const QString k = Key.trimmed();
    return k.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0 ||
           k.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
}

TConnectionAttributesGrid::TConnectionAttributesGrid(QWidget *Parent)
    : QWidget(Parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Grid = new QTableWidget(0, 2, this);
    Grid->setHorizontalHeaderLabels({QStringLiteral("Keyword"), QStringLiteral("Value")});
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->verticalHeader()->setVisible(false);
    Grid->setColumnWidth(colKeyword, 140);
    // A view does not take ownership of its delegate, so the grid is made its parent to have it
    // deleted with the grid.
    Grid->setItemDelegate(new TPasswordDelegate(Grid));
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab leaves the grid for the next field; arrows move between cells.
    Grid->setTabKeyNavigation(false);
    layout->addWidget(Grid, 1);
    auto *buttons = new QHBoxLayout;
    AddBtn = new QPushButton(QStringLiteral("Add"), this);
    RemoveBtn = new QPushButton(QStringLiteral("Remove"), this);
    buttons->addWidget(AddBtn);
    buttons->addWidget(RemoveBtn);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(AddBtn, &QPushButton::clicked, this, [this] {
        const int row = Grid->rowCount();
        // Both cells get an item at once. AddKeyword and SetValue use the items of each row
        // without a null check, so code that inserts a row must do the same.
        Grid->insertRow(row);
        Grid->setItem(row, colKeyword, new QTableWidgetItem);
        Grid->setItem(row, colValue, new QTableWidgetItem);
        Grid->setCurrentCell(row, colKeyword);
        Grid->editItem(Grid->item(row, colKeyword));
    });
    connect(RemoveBtn, &QPushButton::clicked, this, [this] {
        // With no current cell the row is -1 and there is nothing to remove.
        if (Grid->currentRow() >= 0)
            Grid->removeRow(Grid->currentRow());
    });
    NameParts({{Grid, "Grid"}, {AddBtn, "AddBtn"}, {RemoveBtn, "RemoveBtn"}});
}

TConnectionAttributes TConnectionAttributesGrid::Attributes() const
{
    TConnectionAttributes attributes;
    for (int row = 0; row < Grid->rowCount(); ++row) {
        const QTableWidgetItem *key = Grid->item(row, colKeyword);
        const QTableWidgetItem *value = Grid->item(row, colValue);
        // The keyword is trimmed, while the value is passed on exactly as typed, since spaces in
        // it may matter. A freshly added row stays out of the result until its keyword is typed.
        const QString k = key ? key->text().trimmed() : QString();
        if (!k.isEmpty())
            attributes.emplace_back(k, value ? value->text() : QString());
    }
    return attributes;
}

void TConnectionAttributesGrid::SetAttributes(const TConnectionAttributes &Value)
{
    // Dropping to zero rows deletes the old items, so the new attributes replace the grid's
    // content instead of adding to it.
    Grid->setRowCount(0);
    for (const auto &[key, value] : Value) {
        const int row = Grid->rowCount();
        Grid->insertRow(row);
        Grid->setItem(row, colKeyword, new QTableWidgetItem(key));
        Grid->setItem(row, colValue, new QTableWidgetItem(value));
    }
}

// Only the grid's text is trimmed for the comparison, so Key should come without spaces around it.
void TConnectionAttributesGrid::AddKeyword(const QString &Key)
{
    for (int row = 0; row < Grid->rowCount(); ++row)
        if (Grid->item(row, colKeyword)->text().trimmed().compare(Key, Qt::CaseInsensitive) == 0)
            return;
    const int row = Grid->rowCount();
    Grid->insertRow(row);
    Grid->setItem(row, colKeyword, new QTableWidgetItem(Key));
    Grid->setItem(row, colValue, new QTableWidgetItem);
}

QString TConnectionAttributesGrid::Value(const QString &Key) const
{
    // When a keyword stands in several rows, the first one wins.
    for (const auto &[key, value] : Attributes())
        if (key.compare(Key, Qt::CaseInsensitive) == 0)
            return value;
    return QString();
}

void TConnectionAttributesGrid::SetValue(const QString &Key, const QString &Value)
{
    // Makes sure that a row exists, so the loop below has at least one to write to. The loop does
    // not stop at the first match: duplicate rows all get the value, and none keeps an old one.
    AddKeyword(Key);
    for (int row = 0; row < Grid->rowCount(); ++row)
        if (Grid->item(row, colKeyword)->text().trimmed().compare(Key, Qt::CaseInsensitive) == 0)
            Grid->item(row, colValue)->setText(Value);
}

void TConnectionAttributesGrid::FinishEditing()
{
    // Moving the current cell away makes the view commit the open editor's text to its item and
    // close the editor. Without it, text still being typed would be missing from Attributes().
    Grid->setCurrentCell(-1, -1);
}

void TConnectionAttributesGrid::PlaceInTabOrder(QWidget *Previous, QWidget *Next)
{
    // Each call puts its second widget right after its first, so the chain is built from front to
    // back.
    setTabOrder(Previous, Grid);
    setTabOrder(Grid, AddBtn);
    setTabOrder(AddBtn, RemoveBtn);
    setTabOrder(RemoveBtn, Next);
}

TConnectionTextDlgFrm::TConnectionTextDlgFrm(TStyle Style, QWidget *Parent)
    : TDlgFrm(Parent)
    , FStyle(Style)
{
    setWindowTitle(Style == csOdbc ? QStringLiteral("ODBC Connection")
                                   : QStringLiteral("OLE DB Connection String"));
    auto *layout = new QVBoxLayout(Panel2);
    FixedLabel = new QLabel(Panel2);
    FixedLabel->setVisible(false);
    layout->addWidget(FixedLabel);
    Attributes = new TConnectionAttributesGrid(Panel2);
    layout->addWidget(Attributes, 1);
    resize(460, 360);
    NameParts({{FixedLabel, "FixedLabel"}, {Attributes, "Attributes"}});
}

void TConnectionTextDlgFrm::SetFixedPart(const QString &Value)
{
    // The text is kept apart from the label because SetConnectionText and ConnectionText both work
    // from it. Set it before SetConnectionText, which otherwise leaves the fixed keyword in the
    // grid, and the finished text would then name it twice.
    FFixedPart = Value;
    FixedLabel->setText(Value);
    FixedLabel->setVisible(!Value.isEmpty());
}

void TConnectionTextDlgFrm::SetConnectionText(const QString &Value)
{
    TConnectionAttributes attributes =
        FStyle == csOdbc ? OdbcConnectionAttributes(Value) : OleDbConnectionAttributes(Value);
    // The keyword is what stands before the first equals sign: "DRIVER={SQLite3}" gives "DRIVER".
    // With no fixed part it is empty and no row is dropped.
    const QString fixedKey = FFixedPart.section(u'=', 0, 0).trimmed();
    if (!fixedKey.isEmpty())
        std::erase_if(attributes,
                      [&](const auto &A) { return A.first.compare(fixedKey, Qt::CaseInsensitive) == 0; });
    Attributes->SetAttributes(attributes);
}

QString TConnectionTextDlgFrm::ConnectionText() const
{
    // Keywords left empty say nothing to the driver.
    TConnectionAttributes attributes = Attributes->Attributes();
    // Works on a copy, so the rows without a value stay in the grid if the dialog remains open.
    std::erase_if(attributes, [](const auto &A) { return A.second.isEmpty(); });
    const QString rest = FStyle == csOdbc ? OdbcConnectionText(attributes) : OleDbConnectionText(attributes);
    if (FFixedPart.isEmpty())
        return rest;
    // The semicolon is added only when both parts have content, so a fixed part alone is returned
    // as it was set.
    return rest.isEmpty() ? FFixedPart : FFixedPart + u';' + rest;
}

void TConnectionTextDlgFrm::AddKeywords(const QStringList &Keys)
{
    for (const QString &key : Keys)
        Attributes->AddKeyword(key);
}

void TConnectionTextDlgFrm::OKBtnClick()
{
    // Has to run before ConnectionText(), so that the check sees the value still being typed.
    // Without a check the dialog is accepted directly.
    Attributes->FinishEditing();
    if (OnCheck && !OnCheck(ConnectionText()))
        return;
    accept();
}

QString ShowOleDbConnectionEditor(const QString &Text, QWidget *Parent)
{
    TConnectionTextDlgFrm dialog(TConnectionTextDlgFrm::csOleDb, Parent);
    dialog.SetConnectionText(Text);
    // Tests the parsed attributes and not the text itself, so a text that yields no keyword also
    // gets the starting rows.
    if (OleDbConnectionAttributes(Text).empty()) {
        // A new string starts from what the OLE DB stand-in reads.
        dialog.SetConnectionText(QStringLiteral("Provider=MSDASQL"));
        // Keywords that already have a row are skipped, so Provider keeps the value set above. The
        // rest start empty, and those left empty do not reach the returned text.
        dialog.AddKeywords({QStringLiteral("Provider"), QStringLiteral("Data Source"),
                            QStringLiteral("User ID"), QStringLiteral("Password"),
                            QStringLiteral("Initial Catalog")});
    }
    if (dialog.exec() != QDialog::Accepted)
        return Text;
    return dialog.ConnectionText();
}

} // namespace ferrolin
