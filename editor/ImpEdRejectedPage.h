#pragma once

// The editor's "Rejected Records" page: the rejected-records file's name with its default and the
// file's text.

#include <QWidget>

namespace ferrolin {

class TTextEditorFrame;
class TZelFileNameEdit;

class TImpEdRejectedPage : public QWidget
{
    Q_OBJECT

public:
    explicit TImpEdRejectedPage(QWidget *Parent);

    // Reading proposes the default when the box is empty.
    QString RejectedFile();
    void SetRejectedFile(const QString &Value);
    QString CleanRejectedFile();

    void ShowRejected();
    void ClearRejected();

signals:
    // The user named another rejected-records file.
    void RejectedFileChanged();

private:
    TTextEditorFrame *seRejected = nullptr;
    TZelFileNameEdit *feRejected = nullptr;
};

} // namespace ferrolin
