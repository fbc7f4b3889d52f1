#pragma once

// A file or folder name box with a button that opens the file or folder dialog.

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace ferrolin {

class TZelFileNameEdit : public QWidget
{
    Q_OBJECT

public:
    explicit TZelFileNameEdit(bool Directory, QWidget *Parent = nullptr);

    QString Text() const;
    void SetText(const QString &Value);
    // The file dialog's filter ("Text|*.ext|...") and starting folder.
    QString Filter;
    QString InitialDir;

    // Label names the box: its buddy is the line box.
    void LabelWith(QLabel *Label) const;
    // Tab goes from Previous to the line box, then to its button; the button is returned, for the
    // next field to follow.
    QWidget *FollowInTabOrder(QWidget *Previous) const;

signals:
    // A name was chosen in the dialog.
    void AfterDialog(const QString &Name);
    // The box lost the focus.
    void EditingFinished();
    void TextChanged(const QString &Text);

private:
    void Browse();
    bool FDirectory;
    QLineEdit *Edit = nullptr;
    QToolButton *Button = nullptr;
};

} // namespace ferrolin
