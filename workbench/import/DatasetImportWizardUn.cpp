/*
 * Leads the user from a workbook file through a sheet to a review grid, and posts the sheet's rows
 * to the import target in one transaction. Leaving the file page opens the workbook, and leaving
 * the sheet page copies its cells into FRows, which both the grid and the posting read. The
 * target's open transaction is the wizard's main state: while it lasts, a new run and a return to
 * the start page are refused. Finish commits it; Cancel, a failed row or the destructor rolls it
 * back. The same column mapping serves the preview line and the run, so what is shown is what gets
 * posted.
 */
#include "workbench/import/DatasetImportWizardUn.h"

#include "foundation/VersionInfo.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "ui/ZelFileNameEdit.h"
#include "ui/ZelPartNames.h"
#include "ui/ZelPrompts.h"
#include "ui/ZelTabOrder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWizardPage>

#include <cmath>

namespace ferrolin {

namespace {

QWizardPage *newPage(const QString &Title, const QString &SubTitle)
{
    auto *p = new QWizardPage;
    p->setTitle(Title);
    p->setSubTitle(SubTitle);
    return p;
}

// Strips one quote from each end, as found on a path pasted from a file manager. Each end is
// tested by itself, so a lone quote on one side goes too, and a single quote character gives an
// empty string.
QString unquoted(QString Name)
{
    if (Name.startsWith(u'"'))
        Name.remove(0, 1);
    if (Name.endsWith(u'"'))
        Name.chop(1);
    return Name;
}

} // namespace

TDatasetImportWizardFrm::TDatasetImportWizardFrm(TImportTarget &Target, QWidget *Parent)
    : QWizard(Parent)
    , ds(Target)
{
    setObjectName(QStringLiteral("DatasetImportWizardFrm"));
    setWindowTitle(QStringLiteral("Data Import Wizard"));
    setWizardStyle(QWizard::ModernStyle);
    setOptions(QWizard::HaveCustomButton1 | QWizard::NoBackButtonOnStartPage);
    setButtonText(QWizard::CustomButton1, QStringLiteral("To &Start Page"));
    setButtonText(QWizard::BackButton, QStringLiteral("< &Back"));
    setButtonText(QWizard::NextButton, QStringLiteral("&Next >"));
    setButtonText(QWizard::FinishButton, QStringLiteral("&Finish"));
    setButtonText(QWizard::CancelButton, QStringLiteral("Cancel"));
    connect(this, &QWizard::customButtonClicked, this, [this] {
        // Restarting would open the way to loading another sheet while posted rows still wait to
        // be kept or taken back, so the click is ignored then.
        if (!Pending())
            restart();
    });

    const QString company =
        GetFileVersionValue(QCoreApplication::applicationFilePath(), QStringLiteral("CompanyName"));
    QWizardPage *welcome = newPage(QStringLiteral("Welcome to Data Import Wizard"),
                                   company.isEmpty() ? QString() : QStringLiteral("By ") + company);
    auto *welcomeLayout = new QVBoxLayout(welcome);
    auto *start = new QLabel(QStringLiteral("Please click next to start using Data Import wizard"), welcome);
    QFont bold = start->font();
    bold.setBold(true);
    start->setFont(bold);
    welcomeLayout->addWidget(start);
    welcomeLayout->addSpacing(12);
    welcomeLayout->addWidget(new QLabel(
        QStringLiteral(
            "This Wizard will guide through data import process \n Make sure that sorce file has exact "
            "format as data grid\nsame number of columns\nsame fields order\nsame format for date and "
            "number fields\nno currency signs\n\nWhen the sheet's first row holds the column names, the "
            "columns are matched by name instead."),
        welcome));
    welcomeLayout->addStretch(1);
    setPage(pgWelcome, welcome);

    QWizardPage *source =
        newPage(QStringLiteral("Source File"), QStringLiteral("Please Choose a Source File"));
    auto *sourceLayout = new QVBoxLayout(source);
    auto *group = new QGroupBox(QStringLiteral("File Name:"), source);
    auto *groupLayout = new QVBoxLayout(group);
    edFileName = new TZelFileNameEdit(false, group);
    edFileName->setToolTip(QStringLiteral("Source File"));
    edFileName->Filter = QStringLiteral("Excel Files|*.xls;*.xlsx;*.xlsm;*.xlsb|All files (*.*)|*.*");
    groupLayout->addWidget(edFileName);
    sourceLayout->addWidget(group);
    sourceLayout->addStretch(1);
    setPage(pgSourceFile, source);

    QWizardPage *sheet =
        newPage(QStringLiteral("Source Tables"), QStringLiteral(" Select source sheet to load data from"));
    auto *sheetLayout = new QVBoxLayout(sheet);
    auto *sheetLabel = new QLabel(QStringLiteral("Source Sheet:"), sheet);
    cbSheet = new QComboBox(sheet);
    // A sheet name may also be typed, which is why LoadSheet looks the name up instead of relying
    // on the list position. NoInsert keeps typed names out of the list.
    cbSheet->setEditable(true);
    cbSheet->setInsertPolicy(QComboBox::NoInsert);
    sheetLabel->setBuddy(cbSheet);
    cbHeaderRow = new QCheckBox(
        QStringLiteral("The first row holds the column names (match the columns by name)"), sheet);
    cbHeaderRow->setChecked(true);
    sheetLayout->addWidget(sheetLabel);
    sheetLayout->addWidget(cbSheet);
    sheetLayout->addWidget(cbHeaderRow);
    sheetLayout->addStretch(1);
    setPage(pgSheet, sheet);

    QWizardPage *ready = newPage(QStringLiteral("Ready to process"),
                                 QStringLiteral("  Click Process Now to start loading the data"));
    ready->setFinalPage(true);
    auto *readyLayout = new QVBoxLayout(ready);
    Grid = new QTableWidget(ready);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The grid is for review only. ProcessNow posts from FRows, so an edit made here would never
    // reach the table.
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->verticalHeader()->setDefaultSectionSize(22);
    lMapping = new QLabel(ready);
    lMapping->setWordWrap(true);
    auto *bar = new QHBoxLayout;
    btProcess = new QPushButton(QStringLiteral("Process Now"), ready);
    Progress = new QProgressBar(ready);
    lStatus = new QLabel(QStringLiteral("Ready"), ready);
    bar->addWidget(btProcess);
    bar->addWidget(Progress, 1);
    readyLayout->addWidget(Grid, 1);
    readyLayout->addWidget(lMapping);
    readyLayout->addLayout(bar);
    readyLayout->addWidget(lStatus);
    setPage(pgReady, ready);
    connect(btProcess, &QPushButton::clicked, this, &TDatasetImportWizardFrm::ProcessNow);

    // The route map: the steps, the current one in bold.
    auto *route = new QWidget(this);
    auto *routeLayout = new QVBoxLayout(route);
    // FRoute is indexed by page id in UpdateRouteMap, so this list must keep the order of TPage.
    for (QWizardPage *p : {welcome, source, sheet, ready}) {
        auto *step = new QLabel(p->title(), route);
        step->setWordWrap(true);
        FRoute.push_back(step);
        routeLayout->addWidget(step);
    }
    routeLayout->addStretch(1);
    route->setFixedWidth(170);
    setSideWidget(route);
    connect(this, &QWizard::currentIdChanged, this, &TDatasetImportWizardFrm::UpdateRouteMap);
    // Marks the first step by hand, so the route map is right before the first change of page is
    // signalled.
    UpdateRouteMap(pgWelcome);
    // The buttons from the left as shown, after the page's fields: "To Start Page" stands first.
    SetTabOrder({button(QWizard::CustomButton1), button(QWizard::BackButton), button(QWizard::NextButton),
                 button(QWizard::FinishButton), button(QWizard::CancelButton)});
    resize(820, 560);
    NameParts({{edFileName, "edFileName"},
               {cbSheet, "cbSheet"},
               {cbHeaderRow, "cbHeaderRow"},
               {Grid, "Grid"},
               {btProcess, "btProcess"},
               {Progress, "Progress"},
               {lStatus, "lStatus"},
               {lMapping, "lMapping"}});
}

TDatasetImportWizardFrm::~TDatasetImportWizardFrm()
{
    // Never leave the rows of an unfinished run behind.
    if (Pending())
        ds.Rollback();
}

void TDatasetImportWizardFrm::UpdateRouteMap(int Page)
{
    for (size_t i = 0; i < FRoute.size(); ++i) {
        QFont f = FRoute[i]->font();
        // The position in FRoute equals the page id, so exactly the current step turns bold.
        f.setBold(int(i) == Page);
        FRoute[i]->setFont(f);
    }
    // This depends on the transaction as well as on the page, so the method must also be called
    // when a run ends without a change of page.
    button(QWizard::CustomButton1)->setEnabled(Page > pgWelcome && !Pending());
}

bool TDatasetImportWizardFrm::Pending() const
{
    // The target is asked each time and no flag is kept here, so the answer cannot drift from the
    // real state of the transaction.
    return ds.InTransaction();
}

// QWizard calls this before it leaves a page by Next or Finish, and false keeps the page open. The
// work of a step is therefore done on leaving its page, and the next page finds its data ready.
bool TDatasetImportWizardFrm::validateCurrentPage()
{
    switch (currentId()) {
    case pgSourceFile:
        return OpenSourceFile();
    case pgSheet:
        return LoadSheet();
    default:
        return true;
    }
}

bool TDatasetImportWizardFrm::OpenSourceFile()
{
    return ShowingErrors([this] {
        // The old workbook is let go first. If opening fails, Xls stays null and LoadSheet refuses
        // any sheet name, instead of reading from the previous file.
        Xls.reset();
        Xls = TWorkbook::Open(unquoted(edFileName->Text().trimmed()));
        cbSheet->clear();
        QStringList names = Xls->SheetNames();
        // The list is sorted for reading and no longer follows the order of the workbook, so a
        // list position must not be used as a sheet index.
        names.sort(Qt::CaseInsensitive);
        cbSheet->addItems(names);
        if (!names.isEmpty())
            cbSheet->setCurrentIndex(0);
    });
}

bool TDatasetImportWizardFrm::LoadSheet()
{
    SheetName = unquoted(cbSheet->currentText());
    // Valid sheet indexes start at 1. With no open workbook the index is 0 and takes the same path
    // as an unknown name.
    SheetID = Xls ? Xls->SheetIndex(SheetName) : 0;
    if (SheetID <= 0) {
        SheetID = -1;
        Prompts().ShowInformation(QStringLiteral("Wrong selection: ") + cbSheet->currentText());
        return false;
    }
    FRows.clear();
    RowCount = 0;
    ColCount = 0;
    try {
        Xls->ReadRows(SheetID, [this](int Row, const std::vector<TWorkbookCell> &Cells) {
            // Row numbers count from 1 and may have gaps. If rows 1 and 4 are reported, FRows
            // grows to four entries, and those for rows 2 and 3 stay empty, so row r is found at
            // index r - 1.
            if (size_t(Row) > FRows.size())
                FRows.resize(size_t(Row));
            FRows[size_t(Row) - 1] = Cells;
            RowCount = Row;
            // Only cells with content widen the sheet. A blank cell that carries nothing but a
            // format, far to the right, adds no column.
            for (const TWorkbookCell &c : Cells)
                if (c.Kind != TCellKind::Empty)
                    ColCount = std::max(ColCount, c.Column);
            return true;
        });
    } catch (const EZelError &) {
        Prompts().ShowInformation(QStringLiteral("Cannot access Excel sheet: ") + cbSheet->currentText());
        return false;
    }
    // A progress bar whose minimum and maximum are both 0 shows a busy animation, so an empty
    // sheet gets a maximum of 1.
    Progress->setMaximum(std::max(RowCount, 1));
    Progress->setValue(0);
    Grid->clear();
    // Column 0 holds the row number and the last column the status, so sheet column c is also grid
    // column c. With ColCount 5 there are 7 columns, and the status is in column 6.
    Grid->setColumnCount(ColCount + 2);
    Grid->setRowCount(RowCount);
    QStringList header{QStringLiteral("#")};
    for (int c = 1; c <= ColCount; ++c)
        header << QString::number(c);
    header << QStringLiteral("Status");
    Grid->setHorizontalHeaderLabels(header);
    for (int r = 1; r <= RowCount; ++r) {
        auto *number = new QTableWidgetItem(QString::number(r));
        number->setTextAlignment(Qt::AlignCenter);
        Grid->setItem(r - 1, 0, number);
        // Shows the formatted text, while ProcessNow posts the value from CellValue. Empty cells
        // beyond ColCount are skipped, or they would land in the status column or outside the
        // grid.
        for (const TWorkbookCell &c : FRows[size_t(r) - 1])
            if (c.Column <= ColCount)
                Grid->setItem(r - 1, c.Column, new QTableWidgetItem(Xls->DisplayText(c)));
        // Every row gets a status item here, because ProcessNow writes to it without a null check.
        Grid->setItem(r - 1, ColCount + 1, new QTableWidgetItem());
    }
    Grid->resizeColumnsToContents();
    std::vector<int> sheetColumns;
    std::vector<int> targetColumns;
    QStringList ignored;
    // Run now only to tell the user which columns will be imported; ProcessNow works the mapping
    // out again for itself.
    Mapping(sheetColumns, targetColumns, ignored);
    QStringList pairs;
    for (size_t i = 0; i < sheetColumns.size(); ++i)
        pairs << QString::number(sheetColumns[i]) + QStringLiteral(" \u2192 ") +
                     ds.Columns()[size_t(targetColumns[i])].Name;
    lMapping->setText(QStringLiteral("Columns: ") +
                      (pairs.isEmpty() ? QStringLiteral("none match") : pairs.join(QStringLiteral(", "))) +
                      (ignored.isEmpty()
                           ? QString()
                           : QStringLiteral("; not imported: ") + ignored.join(QStringLiteral(", "))));
    if (cbHeaderRow->isChecked() && RowCount > 0)
        Grid->item(0, ColCount + 1)->setText(QStringLiteral("Column names"));
    lStatus->setText(QStringLiteral("Ready"));
    // A successful run leaves the button disabled, so a newly loaded sheet has to enable it again.
    btProcess->setEnabled(true);
    return true;
}

// Appends matching entries to SheetColumns and TargetColumns, so index i of both describes one
// mapped column. Sheet columns count from 1 and target columns from 0. The caller must pass empty
// lists, since the test for duplicates searches TargetColumns.
void TDatasetImportWizardFrm::Mapping(std::vector<int> &SheetColumns, std::vector<int> &TargetColumns,
                                      QStringList &Ignored) const
{
    const std::vector<TImportColumn> &columns = ds.Columns();
    if (!cbHeaderRow->isChecked()) {
        // By position, the shorter side sets the limit. A sheet of 5 columns and a table of 3 give
        // the pairs 1-0, 2-1 and 3-2, and sheet columns 4 and 5 are reported as ignored.
        for (int c = 1; c <= ColCount && size_t(c) <= columns.size(); ++c) {
            SheetColumns.push_back(c);
            TargetColumns.push_back(c - 1);
        }
        for (int c = int(columns.size()) + 1; c <= ColCount; ++c)
            Ignored << QString::number(c);
        return;
    }
    if (FRows.empty())
        return;
    for (const TWorkbookCell &cell : FRows[0]) {
        // A column without a heading cannot be matched by name. It is passed over and does not
        // appear among the ignored ones either.
        if (cell.Kind == TCellKind::Empty || cell.Column > ColCount)
            continue;
        const QString name = Xls->DisplayText(cell).trimmed();
        int target = -1;
        for (size_t t = 0; t < columns.size() && target < 0; ++t)
            if (columns[t].Name.compare(name, Qt::CaseInsensitive) == 0)
                target = int(t);
        // A target column can be filled only once, so when two headings carry the same name the
        // first is mapped and the second is reported as ignored.
        if (target < 0 ||
            std::find(TargetColumns.begin(), TargetColumns.end(), target) != TargetColumns.end()) {
            Ignored << name;
            continue;
        }
        SheetColumns.push_back(cell.Column);
        TargetColumns.push_back(target);
    }
}

// Gives the value to post for a cell, or throws EZelError, which ProcessNow turns into the failed
// status of that row. Empty cells and empty texts both become a null value.
QVariant TDatasetImportWizardFrm::CellValue(const TWorkbookCell &Cell) const
{
    // A fault is tested before the kind, so a cell that carries one is never posted, whatever its
    // kind.
    if (!Cell.Fault.isEmpty())
        throw EZelError(Cell.Fault);
    switch (Cell.Kind) {
    case TCellKind::Empty:
        return QVariant();
    case TCellKind::Boolean:
        return QVariant(Cell.Number != 0);
    case TCellKind::Error:
        throw EZelError(QStringLiteral("the cell holds the error ") + Cell.Text);
    case TCellKind::Text:
        return Cell.Text.isEmpty() ? QVariant() : QVariant(Cell.Text);
    case TCellKind::Number:
        break;
    }
    // A date is stored as a plain number, and only the cell's number format tells the two apart.
    if (!Xls->StyleFormat(Cell.Style).IsDateTime())
        return QVariant(Cell.Number);
    // Serial day numbers from the workbook's date system, to the millisecond.
    const QDateTime base(Xls->Date1904() ? QDate(1904, 1, 1) : QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    // The whole part counts days from the base and the fraction is the time of day: 45000.5 on the
    // 1899 base gives 2023-03-15 12:00. Rounding keeps a tiny floating-point error from losing a
    // millisecond, and a UTC base keeps daylight saving from shifting the time.
    return QVariant(base.addMSecs(qint64(std::llround(Cell.Number * 86400000.0))));
}

void TDatasetImportWizardFrm::ProcessNow()
{
    // Refuses a second run while the rows of the first are undecided, as they would be posted
    // twice in the same transaction.
    if (Pending() || RowCount == 0)
        return;
    std::vector<int> sheetColumns;
    std::vector<int> targetColumns;
    QStringList ignored;
    Mapping(sheetColumns, targetColumns, ignored);
    if (sheetColumns.empty()) {
        Prompts().ShowError(QStringLiteral("No column of the sheet matches a column of the table"));
        return;
    }
    // Disabled before the transaction starts and enabled again on failure, so the user can retry.
    btProcess->setEnabled(false);
    if (!ShowingErrors([this] { ds.StartTransaction(); })) {
        btProcess->setEnabled(true);
        return;
    }
    // With a heading row the data starts at row 2. A sheet of 10 rows then posts 9.
    const int first = cbHeaderRow->isChecked() ? 2 : 1;
    int failed = 0;
    int done = 0;
    for (int r = first; r <= RowCount; ++r) {
        const std::vector<TWorkbookCell> &cells = FRows[size_t(r) - 1];
        QString status = QStringLiteral("OK");
        // The exception is caught for each row and the loop goes on, so one run marks all bad rows
        // and the user can correct them together.
        try {
            std::vector<QVariant> values;
            for (const int column : sheetColumns) {
                // The value stays null when the row has no cell in this column. It is still added,
                // because values must line up with targetColumns. Only mapped columns are
                // converted, so an error in a column that is not imported does not fail the row.
                QVariant value;
                for (const TWorkbookCell &c : cells)
                    if (c.Column == column)
                        value = CellValue(c);
                values.push_back(value);
            }
            ds.InsertRow(targetColumns, values);
        } catch (const EZelError &e) {
            status = QStringLiteral("Failed-") + e.message();
            ++failed;
        }
        ++done;
        Grid->item(r - 1, ColCount + 1)->setText(status);
        Progress->setValue(r);
        // Lets the grid and the progress bar repaint during the loop. Clicks are delivered as
        // well, which is one reason for the disabled button and the Pending() test at the top.
        QApplication::processEvents();
    }
    if (failed > 0) {
        // One failed row undoes the whole run, including the rows marked OK. Their marks stay in
        // the grid to show which rows need no correction.
        ShowingErrors([this] { ds.Rollback(); });
        lStatus->setText(
            QString::number(failed) + QStringLiteral(" of ") + QString::number(done) +
            QStringLiteral(" rows failed: nothing was imported. Correct the sheet and process again."));
        btProcess->setEnabled(true);
    } else {
        lStatus->setText(QString::number(done) +
                         QStringLiteral(" rows inserted: Finish keeps them, Cancel takes them back."));
    }
    // The transaction may have opened or closed without a change of page, so the start-page button
    // is refreshed by hand. Back is then disabled while rows are pending, as another sheet could
    // otherwise replace the one they came from.
    UpdateRouteMap(currentId());
    button(QWizard::BackButton)->setEnabled(!Pending());
}

void TDatasetImportWizardFrm::accept()
{
    // Kept is set only after the commit went through. If the commit fails and the transaction is
    // still open, the rows are rolled back and the wizard stays open for another try.
    if (Pending() && ShowingErrors([this] { ds.Commit(); })) {
        Kept = true;
    } else if (Pending()) {
        ShowingErrors([this] { ds.Rollback(); });
        lStatus->setText(QStringLiteral("The rows could not be kept: nothing was imported."));
        btProcess->setEnabled(true);
        return;
    }
    QWizard::accept();
}

void TDatasetImportWizardFrm::reject()
{
    // The rollback comes before the dialog closes, so that an error from it is shown while the
    // wizard is still there.
    if (Pending())
        ShowingErrors([this] { ds.Rollback(); });
    QWizard::reject();
}

bool RunDatasetImportWizard(TImportTarget &Target, QWidget *Parent)
{
    TDatasetImportWizardFrm wizard(Target, Parent);
    // Accepted alone is not enough: Finish can also be pressed with no rows posted, and Kept is
    // false then.
    return wizard.exec() == QDialog::Accepted && wizard.Kept;
}

} // namespace ferrolin
