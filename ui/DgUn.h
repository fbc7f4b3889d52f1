#pragma once

// The base of the program's modal dialogs: an OK and Cancel bar under a free client area. Enter means
// OK, Esc means Cancel; a dialog remembers its position (all dialogs that keep the default path share
// one), and its tool bars get the compact height when it is shown.

#include <QDialog>
#include <QList>

#include <memory>

class QPushButton;

namespace ferrolin {

class TZelFormStorage;

// Descendants build their fields after the button bar, so the buttons come first in the focus chain
// that Tab walks round: a dialog opens with the focus on its first field rather than on OK, unless
// it has put the focus elsewhere itself.
void FocusFirstField(QWidget *Dialog, const QList<QWidget *> &Buttons);

class TDlgFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TDlgFrm(QWidget *Parent = nullptr);
    ~TDlgFrm() override;

    // Position storage, path "DlgFrm\" in the machine-wide hive; a descendant may change it.
    std::unique_ptr<TZelFormStorage> fs;

protected:
    // The client area: descendants place their controls here, and may retitle the buttons.
    QWidget *Panel2 = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    // The OK action, run by the OK button and by Enter. It decides whether the dialog closes; the
    // default closes it with OK. Descendants check their input here.
    virtual void OKBtnClick();

    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void done(int Result) override;

private:
    bool FRestored = false;
};

} // namespace ferrolin
