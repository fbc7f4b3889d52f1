#pragma once

// The dialog that asks for the text to find and the search options. It searches nothing itself: the
// tools module's search commands set its properties, show it and read them back after OK.

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QRadioButton;
class QVBoxLayout;

namespace ferrolin {

class TZelFormStorage;
class TAppRegistryStorage;

class TTextSearchDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TTextSearchDialog(QWidget *Parent = nullptr);
    ~TTextSearchDialog() override;

    QString SearchText() const;
    void SetSearchText(const QString &Value);
    // The history list, one entry per line; reading gives at most the first ten.
    QString SearchTextHistory() const;
    void SetSearchTextHistory(const QString &Value);
    bool SearchBackwards() const;
    void SetSearchBackwards(bool Value);
    bool SearchCaseSensitive() const;
    void SetSearchCaseSensitive(bool Value);
    bool SearchWholeWords() const;
    void SetSearchWholeWords(bool Value);
    bool SearchFromCursor() const;
    void SetSearchFromCursor(bool Value);
    bool SearchInSelectionOnly() const;
    void SetSearchInSelectionOnly(bool Value);

    // The opener links the program-wide storage; the dialog keeps its options and history there.
    void SetStorage(TAppRegistryStorage *Storage);

protected:
    // Builds the dialog; the replace dialog puts its own row below the search row.
    TTextSearchDialog(QWidget *Parent, const QString &Caption, const QString &StoragePath);
    // An editable text box with its label under the text rows; Tab reaches a box added after the
    // search text right after it, before the options.
    QComboBox *AddTextRow(const QString &Label);
    // The close step after OK: the texts move to the top of their histories.
    virtual void UpdateHistories();
    void showEvent(QShowEvent *Event) override;
    void done(int Result) override;

    static QString HistoryText(const QComboBox *Combo);
    static void SetHistoryText(QComboBox *Combo, const QString &Value);
    static void MoveToTop(QComboBox *Combo);

    std::unique_ptr<TZelFormStorage> JvFormStorage1;

private:
    void Build(const QString &Caption);

    QVBoxLayout *FTextRows = nullptr;

    QComboBox *cbSearchText = nullptr;
    QCheckBox *cbSearchCaseSensitive = nullptr;
    QCheckBox *cbSearchWholeWords = nullptr;
    QCheckBox *cbSearchFromCursor = nullptr;
    QCheckBox *cbSearchSelectedOnly = nullptr;
    QRadioButton *rbForward = nullptr;
    QRadioButton *rbBackward = nullptr;
    bool FRestored = false;
};

} // namespace ferrolin
