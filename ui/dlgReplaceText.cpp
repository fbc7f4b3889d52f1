#include "ui/dlgReplaceText.h"

#include "ui/ZelFormStorage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ferrolin {

TTextReplaceDialog::TTextReplaceDialog(QWidget *Parent)
    : TTextSearchDialog(Parent, QStringLiteral("Replace text"), QStringLiteral("TextReplaceDialog\\"))
{
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("&Replace with:"), this);
    cbReplaceText = new QComboBox(this);
    cbReplaceText->setObjectName(QStringLiteral("cbReplaceText"));
    cbReplaceText->setEditable(true);
    cbReplaceText->setInsertPolicy(QComboBox::NoInsert);
    label->setBuddy(cbReplaceText);
    row->addWidget(label);
    row->addWidget(cbReplaceText, 1);
    FTextRows->addLayout(row);
    // The row is built after the options: Tab goes from the search text to it, then to the options.
    setTabOrder(cbSearchText, cbReplaceText);
    setTabOrder(cbReplaceText, cbSearchCaseSensitive);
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
