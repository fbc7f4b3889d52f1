#pragma once

// The data import wizard: appends the rows of one workbook sheet to a table. It shows the sheet's
// cells for review, then posts each row with the cells' own values (numbers as numbers, dates as
// dates), its columns taken by name from the sheet's first row when the user says that row names
// them, else by position. All rows go in one transaction: Finish keeps them, Cancel takes them back,
// and a run with a refused row keeps none, each row marked OK or Failed.

#include "platform/workbook/Workbook.h"
#include "workbench/import/ImportTargetUn.h"

#include <QWizard>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace ferrolin {

class TZelFileNameEdit;

class TDatasetImportWizardFrm : public QWizard
{
    Q_OBJECT

public:
    enum TPage
    {
        pgWelcome,
        pgSourceFile,
        pgSheet,
        pgReady
    };

    explicit TDatasetImportWizardFrm(TImportTarget &Target, QWidget *Parent = nullptr);
    ~TDatasetImportWizardFrm() override;

    // Opens the file and lists its sheets; false (the error shown) when it cannot be opened.
    bool OpenSourceFile();
    // Loads the chosen sheet into the review grid; false (the message shown) for a wrong name.
    bool LoadSheet();
    // Posts every row; see the class comment.
    void ProcessNow();
    // Rows posted and not yet kept or taken back.
    bool Pending() const;

    TImportTarget &ds;
    QString SheetName;
    int SheetID = -1;
    int RowCount = 0;
    int ColCount = 0;
    // Finish kept the posted rows.
    bool Kept = false;

    bool validateCurrentPage() override;
    void accept() override;
    void reject() override;

private:
    TZelFileNameEdit *edFileName = nullptr;
    QComboBox *cbSheet = nullptr;
    QCheckBox *cbHeaderRow = nullptr;
    QTableWidget *Grid = nullptr;
    QPushButton *btProcess = nullptr;
    QProgressBar *Progress = nullptr;
    QLabel *lStatus = nullptr;
    QLabel *lMapping = nullptr;

    // Sheet column (from 1) and target column of every mapped column.
    void Mapping(std::vector<int> &SheetColumns, std::vector<int> &TargetColumns, QStringList &Ignored) const;
    QVariant CellValue(const TWorkbookCell &Cell) const;
    void UpdateRouteMap(int Page);

    std::unique_ptr<TWorkbook> Xls;
    // The sheet's rows by row number (from 1): the cells of each row in column order.
    std::vector<std::vector<TWorkbookCell>> FRows;
    std::vector<QLabel *> FRoute;
};

// Shows the wizard on Target modally; true when rows were kept.
bool RunDatasetImportWizard(TImportTarget &Target, QWidget *Parent = nullptr);

} // namespace ferrolin
