#pragma once

// A base dialog with an OK and Cancel bar over pages without tabs, whose Cancel action runs however
// the dialog is left other than by its OK or Cancel button (Esc, the title bar, code).

#include <QDialog>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace ferrolin {

class TDefDlgFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TDefDlgFrm(QWidget *Parent = nullptr);

    // Set when OK or Cancel was clicked.
    bool BtnClicked = false;

protected:
    // The page descendants fill, and the buttons their OK and Cancel actions are told of.
    QWidget *TabSheet1 = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    // The page without the picture in its corner.
    void HidePicture();

    // Descendants put their OK and Cancel actions here and keep the inherited part. Sender is the
    // clicked button, the dialog for Enter, or null when the dialog was left another way.
    virtual void OKBtnClick(QObject *Sender);
    virtual void CancelBtnClick(QObject *Sender);

    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void reject() override;

private:
    void LeftWithoutButton();
    bool FShown = false;
    QStackedWidget *pc = nullptr;
    QLabel *im = nullptr;
};

} // namespace ferrolin
