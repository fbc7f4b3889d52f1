#pragma once

// The editor's mapping table, one row per target field, and the panel beside it that shows and edits
// the current row.

#include <QWidget>

#include <functional>
#include <memory>

namespace ferrolin {

class TImpEdMappingTableModel;
class TImpEdModel;

class TImpEdMappingPage : public QWidget
{
    Q_OBJECT

public:
    TImpEdMappingPage(TImpEdModel &PackageModel, QWidget *Parent);
    ~TImpEdMappingPage() override;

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
    // The widgets, built in the .cpp.
    struct TUi;
    std::unique_ptr<TUi> Ui;
    TImpEdMappingTableModel *FieldsListModel = nullptr;
    bool FShowingRow = false;
    bool FShowingPackage = false;
};

} // namespace ferrolin
