#include "ui/DgUn.h"

#include "ui/ZelCommitEdits.h"
#include "ui/ZelFormStorage.h"
#include "ui/ZelPartNames.h"
#include "ui/ZelTBU.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace ferrolin {

void FocusFirstField(QWidget *Dialog, const QList<QWidget *> &Buttons)
{
    QWidget *focus = Dialog->focusWidget();
    if (Buttons.isEmpty() || (focus && !Buttons.contains(focus)))
        return;
    // The fields follow the buttons in the focus chain, which Tab walks round.
    QWidget *start = Buttons.constLast();
    for (QWidget *w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if (!Buttons.contains(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
            w->isVisibleTo(Dialog)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

TDlgFrm::TDlgFrm(QWidget *Parent)
    : QDialog(Parent)
{
    setObjectName(QStringLiteral("DlgFrm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel2 = new QWidget(this);
    layout->addWidget(Panel2, 1);

    auto *panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setFixedHeight(41);
    auto *bar = new QHBoxLayout(panel1);
    bar->setContentsMargins(8, 8, 8, 8);
    bar->addStretch(1);
    OKBtn = new QPushButton(QStringLiteral("OK"), panel1);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), panel1);
    for (QPushButton *button : {OKBtn, CancelBtn}) {
        button->setFixedSize(75, 25);
        // Enter is the dialog's own business (keyPressEvent), not a default button's.
        button->setAutoDefault(false);
        button->setDefault(false);
        bar->addWidget(button);
    }
    layout->addWidget(panel1);
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        CommitOpenEditors(*this);
        OKBtnClick();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    NameParts({{Panel2, "Panel2"}, {OKBtn, "OKBtn"}, {CancelBtn, "CancelBtn"}});

    resize(335, 330);
    fs = std::make_unique<TZelFormStorage>(this, QStringLiteral("DlgFrm\\"));
    fs->Storage = &LocalMachineStorage();
    fs->KeepPosition = true;
}

TDlgFrm::~TDlgFrm() = default;

void TDlgFrm::OKBtnClick()
{
    accept();
}

void TDlgFrm::showEvent(QShowEvent *Event)
{
    if (!FRestored) {
        FRestored = true;
        fs->Restore();
        FocusFirstField(this, {OKBtn, CancelBtn});
    }
    CompactToolBars(this);
    QDialog::showEvent(Event);
}

void TDlgFrm::keyPressEvent(QKeyEvent *Event)
{
    // Controls that take Enter themselves (a multi-line box starts a new line) keep it: only an Enter
    // that no control used reaches the dialog and runs its OK action.
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        // An Enter typed in a grid cell reaches the dialog before the cell takes its value.
        CommitOpenEditors(*this);
        OKBtnClick();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TDlgFrm::done(int Result)
{
    fs->Save();
    QDialog::done(Result);
}

} // namespace ferrolin
