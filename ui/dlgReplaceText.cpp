/*
 * Extends the search dialog with a row for the replacement text. The constructor adds the combo
 * box, names it and lists the values to store; the accessors work directly on that box, and
 * UpdateHistories treats it along with the base class's histories.
 */
#include "ui/dlgReplaceText.h"

#include "ui/ZelFormStorage.h"
#include "ui/ZelPartNames.h"

#include <QComboBox>

namespace ferrolin {

TTextReplaceDialog::TTextReplaceDialog(QWidget *Parent)
    : TTextSearchDialog(Parent, QStringLiteral("Replace text"), QStringLiteral("TextReplaceDialog\\"))
{
    cbReplaceText = AddTextRow(QStringLiteral("&Replace with:"));
    NameParts({{cbReplaceText, "cbReplaceText"}});
    // The assignment replaces the whole list, so the search controls' values have to be named here
    // beside the replacement's own.
    JvFormStorage1->StoredValues = {
        QStringLiteral("cbReplaceText.Text"),         QStringLiteral("cbReplaceText.Items"),
        QStringLiteral("cbReplaceText.ItemIndex"),    QStringLiteral("cbSearchCaseSensitive.Checked"),
        QStringLiteral("cbSearchFromCursor.Checked"), QStringLiteral("cbSearchSelectedOnly.Checked"),
        QStringLiteral("cbSearchText.ItemIndex"),     QStringLiteral("cbSearchText.Items"),
        QStringLiteral("cbSearchText.Text"),          QStringLiteral("cbSearchWholeWords.Checked"),
        QStringLiteral("rgSearchDirection.ItemIndex")};
    resize(332, 210);
}

QString TTextReplaceDialog::ReplaceText() const
{
    return cbReplaceText->currentText();
}
void TTextReplaceDialog::SetReplaceText(const QString &Value)
{
    // Sets only the edit line; the list of earlier texts stays as it is.
    cbReplaceText->setEditText(Value);
}
QString TTextReplaceDialog::ReplaceTextHistory() const
{
    return HistoryText(cbReplaceText);
}
void TTextReplaceDialog::SetReplaceTextHistory(const QString &Value)
{
    SetHistoryText(cbReplaceText, Value);
}

void TTextReplaceDialog::UpdateHistories()
{
    TTextSearchDialog::UpdateHistories();
    MoveToTop(cbReplaceText);
}

} // namespace ferrolin
