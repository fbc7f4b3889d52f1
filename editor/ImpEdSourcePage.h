#pragma once

// The editor's source area below the mapping table: the tool bar with the source file, folder and
// table controls, and the grid of the source's sample whose columns are the source fields.

#include <QWidget>

#include <memory>

namespace ferrolin {

class TImpEdModel;
class TImpEdSourceGridModel;
class TImpEdSourceSample;

class TImpEdSourcePage : public QWidget
{
    Q_OBJECT

public:
    // ApplicationSourceData is the host's source text, read when the source is the host application.
    TImpEdSourcePage(TImpEdModel &PackageModel, TImpEdSourceSample &SourceSample,
                     const QString &ApplicationSourceData, QWidget *Parent);
    ~TImpEdSourcePage() override;

    TImpEdSourceGridModel &GridModel() { return *gDataModel; }

    // The source controls from the model's reader configuration.
    void ApplySourceControls();
    void LoadBuf();
    // LoadBuf with its failure in a message box.
    void LoadBufGuarded();
    // The grid anew from the model, the columns at their widths.
    void ResetGrid();
    void ShowColumnCaptions();
    void tbAddColumnClick();
    void tbRemoveColumnClick();
    void SetGridWidthClick();
    void AutoFormatGridClick();
    void SetFirstLineAsFieldsNamesClick();
    void SetFirstLineAsFieldsNames(int Line);
    void UseFieldNumbersClick();
    void SetSourceFieldsCount(int Count);
    void ClearMappingOfColumn(int Column);
    void MapCurrentRowToColumn(int MappingRow, int Column);
    void tbEditFileClick();
    // The target tool bar's "Clear Mapping" switch: while on, a click on a column's caption clears
    // the mappings to it.
    void SetClearMapping(bool Value) { FClearMapping = Value; }

signals:
    // The source fields' names or number may have changed.
    void SourceFieldsChanged();
    // Every mapping row may have changed.
    void MappingsChanged();
    // One mapping row changed.
    void MappingRowChanged(int Row);
    void PropertiesRequested();
    void AutoMapRequested();
    void FilterRequested();
    void TableScriptRequested();

private:
    void SourceFileChosen(const QString &Name);
    // A delimited text source whose columns are still the unnamed, unmapped ones it started with.
    bool ColumnsUnshaped() const;
    void TablesChanged(int Index);
    void ApplyColumnWidths();
    void ColumnResized(int Column, int OldSize, int NewSize);
    void GridCellClicked(const QModelIndex &Index);

    TImpEdModel &Model;
    TImpEdSourceSample &Sample;
    const QString &FApplicationSourceData;

    // The widgets, built in the .cpp.
    struct TUi;
    std::unique_ptr<TUi> Ui;
    TImpEdSourceGridModel *gDataModel = nullptr;
    bool FClearMapping = false;
    bool FApplyingWidths = false;
    // The missing source file last reported: a reload of the same name says it no more.
    QString FMissingReported;
};

} // namespace ferrolin
