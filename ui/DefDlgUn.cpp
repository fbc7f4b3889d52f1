/*
 * Runs a dialog whose ways out all meet in two overridable actions, OKBtnClick and CancelBtnClick,
 * which tell the cases apart by Sender. BtnClicked records that an action has been told of a
 * button or Enter. Closing or rejecting while it is still false goes through LeftWithoutButton,
 * which runs the Cancel action with a null Sender.
 */
#include "ui/DefDlgUn.h"

#include "ui/DgUn.h"
#include "ui/ZelCommitEdits.h"
#include "ui/ZelPartNames.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ferrolin {

TDefDlgFrm::TDefDlgFrm(QWidget *Parent)
    : QDialog(Parent)
{
    setObjectName(QStringLiteral("DefDlgFrm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pc = new QStackedWidget(this);
    TabSheet1 = new QWidget(pc);
    auto *picture = new QFrame(TabSheet1);
    picture->setFrameShape(QFrame::Box);
    picture->setFixedSize(57, 57);
    im = new QLabel(picture);
    im->setAlignment(Qt::AlignCenter);
    im->setGeometry(0, 0, 57, 57);
    pc->addWidget(TabSheet1);
    layout->addWidget(pc, 1);

    auto *panel1 = new QWidget(this);
    panel1->setFixedHeight(41);
    auto *bar = new QHBoxLayout(panel1);
    bar->addStretch(1);
    OKBtn = new QPushButton(QStringLiteral("OK"), panel1);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), panel1);
    for (QPushButton *button : {OKBtn, CancelBtn}) {
        button->setFixedSize(75, 25);
        // Without this a focused button would take Enter as its own click, and keyPressEvent would
        // not see it.
        button->setAutoDefault(false);
        bar->addWidget(button);
    }
    layout->addWidget(panel1);
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        CommitOpenEditors(*this);
        OKBtnClick(OKBtn);
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(CancelBtn); });
    NameParts({{pc, "pc"}, {TabSheet1, "TabSheet1"}, {im, "im"}, {OKBtn, "OKBtn"}, {CancelBtn, "CancelBtn"}});
    resize(339, 334 + 41);
}

void TDefDlgFrm::HidePicture()
{
    // Hides the frame around the label, so that its box disappears too.
    im->parentWidget()->hide();
}

void TDefDlgFrm::OKBtnClick(QObject *Sender)
{
    if (Sender)
        BtnClicked = true;
    // Enter passes the dialog as Sender, so it sets the flag but closes nothing here; a descendant
    // has to accept.
    if (Sender == OKBtn)
        accept();
}

void TDefDlgFrm::CancelBtnClick(QObject *Sender)
{
    if (Sender)
        BtnClicked = true;
    // With a null Sender the caller is already closing the dialog, so nothing is closed here.
    if (Sender == CancelBtn)
        QDialog::reject();
}

void TDefDlgFrm::showEvent(QShowEvent *Event)
{
    // Only the first showing moves the focus; a dialog hidden and shown again keeps it.
    if (!FShown) {
        FShown = true;
        FocusFirstField(this, {OKBtn, CancelBtn});
    }
    QDialog::showEvent(Event);
}

void TDefDlgFrm::keyPressEvent(QKeyEvent *Event)
{
    // As in every base dialog, a multi-line box keeps its Enter; any other Enter runs the OK action,
    // which decides whether the dialog closes.
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        // An Enter typed in a grid cell reaches the dialog before the cell takes its value.
        CommitOpenEditors(*this);
        OKBtnClick(this);
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TDefDlgFrm::LeftWithoutButton()
{
    if (!BtnClicked) {
        // Set before the call because the ways out nest: QDialog::closeEvent calls reject() on a
        // visible dialog, which comes back here and must not run the Cancel action twice.
        BtnClicked = true;
        CancelBtnClick(nullptr);
    }
}

void TDefDlgFrm::closeEvent(QCloseEvent *Event)
{
    LeftWithoutButton();
    QDialog::closeEvent(Event);
}

void TDefDlgFrm::reject()
{
    LeftWithoutButton();
    QDialog::reject();
}

} // namespace ferrolin
