/*
 * Pairs a line box with a button that opens a folder or file dialog, as fixed at construction. A
 * chosen name goes into the box and is then announced, while the box's own signals are passed on
 * as the widget's. The parts are private, so labels and tab order are set through the widget.
 */
#include "ui/ZelFileNameEdit.h"

#include "ui/ZelImages.h"
#include "ui/ZelPartNames.h"
#include "ui/ZelPrompts.h"
#include "ui/ZelTabOrder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace ferrolin {

TZelFileNameEdit::TZelFileNameEdit(bool Directory, QWidget *Parent)
    : QWidget(Parent)
    , FDirectory(Directory)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    Edit = new QLineEdit(this);
    Button = new QToolButton(this);
    Button->setIcon(ZelImages().Image(Directory ? imgFolder : imgOpen));
    layout->addWidget(Edit, 1);
    layout->addWidget(Button);
    connect(Button, &QToolButton::clicked, this, &TZelFileNameEdit::Browse);
    connect(Edit, &QLineEdit::editingFinished, this, &TZelFileNameEdit::EditingFinished);
    connect(Edit, &QLineEdit::textChanged, this, &TZelFileNameEdit::TextChanged);
    NameParts({{Edit, "Edit"}, {Button, "Button"}});
}

QString TZelFileNameEdit::Text() const
{
    return Edit->text();
}

void TZelFileNameEdit::SetText(const QString &Value)
{
    Edit->setText(Value);
}

void TZelFileNameEdit::LabelWith(QLabel *Label) const
{
    Label->setBuddy(Edit);
}

QWidget *TZelFileNameEdit::FollowInTabOrder(QWidget *Previous) const
{
    SetTabOrder({Previous, Edit, Button});
    return Button;
}

void TZelFileNameEdit::Browse()
{
    const QString name =
        FDirectory ? Prompts().DirectoryName(InitialDir)
                   : Prompts().OpenFileName(Filter.isEmpty() ? QStringLiteral("All files (*.*)|*.*") : Filter,
                                            InitialDir);
    // An empty name leaves the box as it is and sends no signal.
    if (name.isEmpty())
        return;
    // The box is filled first, so a slot on AfterDialog already gets the new name from Text().
    // Setting the text this way does not send EditingFinished.
    SetText(name);
    emit AfterDialog(name);
}

} // namespace ferrolin
