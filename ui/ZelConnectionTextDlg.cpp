/*
 * Edits a connection string as a table of names and values. SetText splits the string into pairs
 * and lays them over a fixed list of known attributes; Text reads the rows back and
 * JoinConnectionText builds the string, leaving out rows without a name or value. The value column
 * has a delegate that masks password rows both when drawn and when edited. EditConnectionText runs
 * the whole round trip and changes the caller's string only on OK.
 */
#include "ui/ZelConnectionTextDlg.h"

#include "platform/ado/AdoConnection.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ferrolin {

namespace {

// The attributes the stand-in reads, offered in this order.
const char *const KnownAttributes[] = {"Provider", "Data Source",     "User ID",
                                       "Password", "Initial Catalog", "Extended Properties"};

bool IsPassword(const QString &Name)
{
    return Name.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 ||
           Name.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0;
}

// The value column of a password row shows and edits its text masked.
class TMaskedValueDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Gets only the value, not its row, so it depends on FMasking, which initStyleOption sets
    // around its call. A masked text shows one dot per character.
    QString displayText(const QVariant &Value, const QLocale &Locale) const override
    {
        return FMasking ? QString(Value.toString().size(), QChar(0x25CF))
                        : QStyledItemDelegate::displayText(Value, Locale);
    }
    void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override
    {
        // The name cell of the same row decides, so renaming a row to "Password" or "PWD" masks
        // its value at the next paint.
        FMasking = IsPassword(Index.siblingAtColumn(0).data().toString());
        QStyledItemDelegate::initStyleOption(Option, Index);
        // Reset at once, so that the next row, or a direct call of displayText, does not inherit
        // the mask.
        FMasking = false;
    }
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option,
                          const QModelIndex &Index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
        // The base class picks the editor by the value's type, so the cast guards against one that
        // is not a line edit.
        if (auto *line = qobject_cast<QLineEdit *>(editor);
            line && IsPassword(Index.siblingAtColumn(0).data().toString()))
            line->setEchoMode(QLineEdit::Password);
        return editor;
    }

private:
    // Mutable because the overridden methods that set and read it are const.
    mutable bool FMasking = false;
};

} // namespace

TConnectionTextAttributes SplitConnectionText(const QString &Text)
{
    TConnectionTextAttributes attributes;
    for (const auto &[name, value] : OleDbAttributes(Text, true))
        attributes.append({name, value});
    return attributes;
}

// Builds "name=value" parts joined by semicolons. An empty value drops its attribute, but a value
// of blanks only is kept, in quotes.
QString JoinConnectionText(const TConnectionTextAttributes &Attributes)
{
    QStringList parts;
    for (const auto &[name, value] : Attributes) {
        if (name.trimmed().isEmpty() || value.isEmpty())
            continue;
        // Quotes are needed where the plain value would be misread: a semicolon would end it, and
        // outer blanks could be lost. The value a;b becomes "a;b", and quotes inside are doubled,
        // so x"y becomes "x""y".
        const bool quoted = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('"')) ||
                            value.startsWith(QLatin1Char('\'')) || value.trimmed() != value;
        parts.append(name.trimmed() + QLatin1Char('=') +
                     (quoted ? QLatin1Char('"') +
                                   QString(value).replace(QLatin1String("\""), QLatin1String("\"\"")) +
                                   QLatin1Char('"')
                             : value));
    }
    return parts.join(QLatin1Char(';'));
}

TZelConnectionTextDlg::TZelConnectionTextDlg(QWidget *Parent)
    : TDlgFrm(Parent)
{
    setObjectName(QStringLiteral("ConnectionTextFrm"));
    setWindowTitle(QStringLiteral("Connection String"));
    auto *layout = new QVBoxLayout(Panel2);
    gAttributes = new QTableWidget(0, 2, Panel2);
    gAttributes->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    gAttributes->horizontalHeader()->setStretchLastSection(true);
    gAttributes->verticalHeader()->hide();
    gAttributes->setColumnWidth(0, 150);
    // The view does not take ownership of a delegate, so the table is made its parent.
    gAttributes->setItemDelegateForColumn(1, new TMaskedValueDelegate(gAttributes));
    layout->addWidget(gAttributes);
    resize(480, 320);
}

// The known names come first with empty values, then each pair fills the row of its name, ignoring
// case, or adds a row. Pairs for "data source" and "Timeout" give 8 rows: the six known ones,
// Timeout and the empty one. A repeated name keeps its last value.
void TZelConnectionTextDlg::SetText(const QString &Value)
{
    TConnectionTextAttributes rows;
    for (const char *known : KnownAttributes)
        rows.append({QString::fromLatin1(known), QString()});
    for (const auto &[name, value] : SplitConnectionText(Value)) {
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const QPair<QString, QString> &Row) {
            return Row.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (found != rows.end())
            found->second = value;
        else
            rows.append({name, value});
    }
    // One empty row for an attribute of the user's own.
    rows.append({QString(), QString()});
    gAttributes->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        gAttributes->setItem(i, 0, new QTableWidgetItem(rows[i].first));
        gAttributes->setItem(i, 1, new QTableWidgetItem(rows[i].second));
    }
}

// The known rows left empty disappear in JoinConnectionText, so attributes come out in table
// order, not in the order of the original string.
QString TZelConnectionTextDlg::Text() const
{
    TConnectionTextAttributes rows;
    for (int i = 0; i < gAttributes->rowCount(); ++i) {
        const QTableWidgetItem *name = gAttributes->item(i, 0);
        const QTableWidgetItem *value = gAttributes->item(i, 1);
        // A cell without an item gives a null pointer and counts as empty text.
        rows.append({name ? name->text() : QString(), value ? value->text() : QString()});
    }
    return JoinConnectionText(rows);
}

// Returns false on cancel and leaves Text untouched.
bool EditConnectionText(QWidget *Parent, QString &Text)
{
    TZelConnectionTextDlg dialog(Parent);
    dialog.SetText(Text);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Text = dialog.Text();
    return true;
}

} // namespace ferrolin
