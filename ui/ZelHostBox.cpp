/*
 * Keeps two boxes in one row with equal text, each passing its changes to the other, so that
 * SetPlain only swaps which one shows and the text outlasts the switch.
 */
#include "ui/ZelHostBox.h"

#include "ui/ZelPartNames.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>

namespace ferrolin {

TZelHostBox::TZelHostBox(QComboBox *Box, QWidget *Parent)
    : QWidget(Parent)
    , Combo(Box)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Combo->setParent(this);
    layout->addWidget(Combo);
    Plain = new QLineEdit(this);
    Plain->hide();
    layout->addWidget(Plain);
    NameParts({{Plain, "Plain"}});
    setFocusProxy(Combo);
    connect(Combo, &QComboBox::editTextChanged, Plain, [this](const QString &Text) {
        // The comparison stops the echo: setText would move the cursor to the end while the user
        // types.
        if (Plain->text() != Text)
            Plain->setText(Text);
    });
    connect(Plain, &QLineEdit::textChanged, Combo, [this](const QString &Text) {
        if (Combo->currentText() != Text)
            Combo->setEditText(Text);
    });
}

void TZelHostBox::SetPlain(bool Value)
{
    Combo->setVisible(!Value);
    Plain->setVisible(Value);
    // A label's buddy and a focus given to the row go to the box that shows.
    setFocusProxy(Value ? static_cast<QWidget *>(Plain) : Combo);
}

bool TZelHostBox::IsPlain() const
{
    // isHidden() holds before the window is shown, when isVisible() is still false.
    return !Plain->isHidden();
}

} // namespace ferrolin
