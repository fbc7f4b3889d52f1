#pragma once

// The editor's mapping table, one row per target field, and the panel beside it that shows and edits
// the current row.

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTableView;

namespace ferrolin {

class TImpEdMappingTableModel;
class TImpEdModel;

class TImpEdMappingPage : public QWidget
{
    Q_OBJECT

public:
    TImpEdMappingPage(TImpEdModel &PackageModel, QWidget *Parent);

    TImpEdMappingTableModel &TableModel() { return *FieldsListModel; }

    // The table anew from the model; type names longer than the designed width are shown whole.
    void ResetTable();
    // Every row may have changed.
    void MappingTableChanged();
    // One row changed.
    void RowChanged(int Row);
    void CurrentMappingRowChanged();
    void ShowMappingRow();
    // The names the panel's source-field box offers.
    void SetSourceFieldNames(const QStringList &Names);
    QStringList SourceFieldNames() const;
    void SetPanelVisible(bool Value);
    // While the frame shows a package, the panel's changes are its own, not the user's.
    void SetShowingPackage(bool Value) { FShowingPackage = Value; }
    // The expression editor on a calculation's text; true with the edited text after OK.
    std::function<bool(QString &)> OnEditCalculation;

signals:
    // The mapping of the source's columns changed.
    void MappingsChanged();
    void RefreshFieldsRequested();
    void ExpressionButtonClicked();
    void PanelCloseRequested();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    QWidget *BuildMappingPanel();
    void ApplyPanelVisibility();
    void MappingPanelChanged();
    void CorrectCalculationsClick();
    // The search panel's text: rows without it are hidden (a row being added stays).
    void ApplySearch();
    void AppendMappingRow();

    TImpEdModel &Model;
    QLineEdit *edSearch = nullptr;
    QTableView *gFieldsList = nullptr;
    TImpEdMappingTableModel *FieldsListModel = nullptr;
    QWidget *pMapping = nullptr;
    QGroupBox *gbMapping = nullptr;
    QGroupBox *gb2 = nullptr;
    QComboBox *cbMappingType = nullptr;
    QComboBox *cbVariables = nullptr;
    QLineEdit *dceExpression = nullptr;
    QComboBox *cbDateFormat = nullptr;
    QPlainTextEdit *MemoSQLFunction = nullptr;
    QComboBox *cbIfError = nullptr;
    QComboBox *cbIfNull = nullptr;
    QLineEdit *dbeDefault = nullptr;
    QCheckBox *cbKey = nullptr;
    QPlainTextEdit *NotesMemo = nullptr;
    QMenu *PopupMenu1 = nullptr;
    bool FShowingRow = false;
    bool FShowingPackage = false;
};

} // namespace ferrolin
