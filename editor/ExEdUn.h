#pragma once

// The expression editor: a modal window in which the user writes a calculation or a filter with the
// script catalogue at hand. It lists the catalogue by category with an incremental search, shows an
// entry's description and example, and inserts functions, templates, key words, fields and operators
// at the caret. The caller chooses the categories, fills the field list, loads the text and reads it
// back after OK.

#include "foundation/ZelTypes.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QsciScintilla;

namespace ferrolin {

class TTextEditorFrame;
class TZelFormStorage;

class TExpressionFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TExpressionFrm(QWidget *Parent = nullptr);
    ~TExpressionFrm() override;

    // The operator buttons, in their order on the bar.
    static const QStringList &Operators();

    // The categories offered, listed in the catalogue's order.
    void SetFunctionTypes(const TZelFunctionTypes &Value);
    const TZelFunctionTypes &FunctionTypes() const { return FFunctionTypes; }

    QString Text() const;
    void SetText(const QString &Value);
    // Names the expression may use, listed under the variables.
    void AddVariables(const QStringList &Names);

    QsciScintilla *ExEdt = nullptr;
    QList<QPushButton *> OperatorButtons;

    // The commands of the lists and buttons.
    void lbTypesClick();
    void JvIncSearchChange();
    void lbFormulasClick();
    void lbFormulasDblClick();
    void lbVariablesDblClick();
    void OperatorClick(const QString &Operator);

protected:
    void showEvent(QShowEvent *Event) override;
    void done(int Result) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // The editor frame (its tool bar hidden) and its text editor.
    TTextEditorFrame *se = nullptr;
    QListWidget *lbTypes = nullptr;
    QListWidget *lbVariables = nullptr;
    QListWidget *lbFormulas = nullptr;
    QComboBox *JvIncSearch = nullptr;
    QLabel *lbl = nullptr;
    QLabel *Label2 = nullptr;
    QPlainTextEdit *MDescr = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    // Replaces the selection, or inserts at the caret, and leaves the caret after the text.
    void Insert(const QString &Value);
    // The category whose caption is selected; zeftAll also when nothing is.
    TZelFunctionType SelectedType(bool *Found = nullptr) const;

    TZelFunctionTypes FFunctionTypes;
    // The names of the selected category, before the search narrows them.
    QStringList FCategoryNames;
    std::unique_ptr<TZelFormStorage> FStorage;
    bool FRestored = false;
};

} // namespace ferrolin
