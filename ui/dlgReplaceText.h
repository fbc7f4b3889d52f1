#pragma once

// The search dialog with the replacement text and its history.

#include "ui/dlgSearchText.h"

namespace ferrolin {

class TTextReplaceDialog : public TTextSearchDialog
{
    Q_OBJECT

public:
    explicit TTextReplaceDialog(QWidget *Parent = nullptr);

    QString ReplaceText() const;
    void SetReplaceText(const QString &Value);
    QString ReplaceTextHistory() const;
    void SetReplaceTextHistory(const QString &Value);

protected:
    void UpdateHistories() override;

private:
    QComboBox *cbReplaceText = nullptr;
};

} // namespace ferrolin
