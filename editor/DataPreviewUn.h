#pragma once

// The data preview: runs the package in the engine's check mode, which reads, maps, calculates and
// validates every row but writes nothing, and shows the first rows as the target would get them, under
// a header that describes each target field. Nothing of the preview goes into the user's run log or
// rejected-records file.

#include "foundation/ZelTypes.h"
#include "ui/DgUn.h"

#include <memory>
#include <vector>

class QLabel;
class QSpinBox;
class QTableView;
class QToolButton;

namespace ferrolin {

class tZELImporter;
class TDataPreviewModel;

class TDataPreviewFrm : public TDlgFrm
{
    Q_OBJECT

public:
    // The grid's header rows and columns.
    static constexpr int FixedRows = 9;
    static constexpr int FixedCols = 4;
    // The longest value text a cell shows.
    static constexpr int MaxCellText = 3000;
    // The colour of the selected row's value cells: red 10, green 202, blue 240.
    static QColor SelectedColor();

    explicit TDataPreviewFrm(QWidget *Parent = nullptr);
    ~TDataPreviewFrm() override;

    tZELImporter &ZELImp() { return *FZELImp; }

    // Reads the source again and shows up to "Records to Show" rows; the window stays usable while a
    // slow source is read, and the spin box then says how many rows came.
    void RunPreview();
    // The rows shown and their texts (row, field), for whoever prints or exports the grid.
    int RowsShown() const;
    TDataPreviewModel *sgModel = nullptr;
    // Why the last run failed (empty when it did not).
    const QString &RunError() const { return FRunError; }

protected:
    void showEvent(QShowEvent *Event) override;
    void done(int Result) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    QTableView *sg = nullptr;

    QSpinBox *rseRecords = nullptr;
    QToolButton *tbRefresh = nullptr;
    QLabel *lbStatus = nullptr;

    void ZELImpPreview(const TZELFieldDefs &Data, bool &StopLoad, bool Rejected, qint32 RecNo, qint32 Step);
    void ShowProgress(qint64 Records);

    std::unique_ptr<tZELImporter> FZELImp;
    bool FRunning = false;
    bool FStarted = false;
    bool FStopRequested = false;
    int FCloseResult = -1;
    int FWanted = 0;
    qint64 FProgressShown = -1;
    QString FRunError;
};

} // namespace ferrolin
