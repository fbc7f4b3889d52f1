// The old workbook export (.xls, BIFF8): one sheet, the column titles in row 1, then one row per
// grid row with each value in the cell type its kind asks for, as the .xlsx export writes them.

#include "ui/ZelGridExport.h"

#include "foundation/ZelException.h"
#include "platform/workbook/BiffRecords.h"
#include "platform/workbook/XlsWriter.h"

#include <QAbstractItemModel>
#include <QLocale>

namespace ferrolin {

// Sheet positions count from 0. Columns go by their place in the view, so with Columns {2, 0}
// model column 2 lands in sheet column 0. ShowTitles is not consulted: row 0 belongs to the titles
// in any case.
void WriteGridXls(const TGridView &Grid, const QString &FileName)
{
    const int rows = Grid.Model->rowCount();
    // The added 1 is the title row. The test comes before the writer is made, so a grid that is
    // too large is refused before any output starts.
    if (rows + 1 > biff::MaxRows || Grid.Columns.size() > biff::MaxColumns)
        throw EZelError(
            QStringLiteral("Cannot write file %1: %2 rows and %3 columns do not fit on a sheet of "
                           "an old workbook (%4 rows, %5 columns): choose Microsoft Excel (*.xlsx).")
                .arg(FileName)
                .arg(rows)
                .arg(Grid.Columns.size())
                .arg(QLocale(QLocale::English).toString(biff::MaxRows))
                .arg(biff::MaxColumns));
    TXlsWriter book(FileName, QStringLiteral("Sheet1"));
    // The returned numbers are passed with the day numbers below; without a format a date would
    // show as a bare number such as 61.
    const int date = book.AddFormat(QStringLiteral("dd/mm/yyyy"));
    const int time = book.AddFormat(QStringLiteral("hh:mm:ss"));
    const int dateTime = book.AddFormat(QStringLiteral("dd/mm/yyyy hh:mm:ss"));
    for (int i = 0; i < Grid.Columns.size(); ++i) {
        const QString title = GridTitle(Grid, Grid.Columns.at(i));
        if (!title.isEmpty())
            book.Text(0, i, title);
    }
    for (int row = 0; row < rows; ++row) {
        for (int i = 0; i < Grid.Columns.size(); ++i) {
            const TWorkbookValue value = GridWorkbookValue(Grid, row, Grid.Columns.at(i));
            // An Empty value writes no cell, and a plain number takes the writer's default format.
            // Grid row 0 goes to sheet row 1, below the titles.
            switch (value.Kind) {
            case TWorkbookValueKind::Empty:
                break;
            case TWorkbookValueKind::Number:
                book.Number(row + 1, i, value.Number);
                break;
            case TWorkbookValueKind::Date:
                book.Number(row + 1, i, value.Number, date);
                break;
            case TWorkbookValueKind::Time:
                book.Number(row + 1, i, value.Number, time);
                break;
            case TWorkbookValueKind::DateTime:
                book.Number(row + 1, i, value.Number, dateTime);
                break;
            case TWorkbookValueKind::Text:
                book.Text(row + 1, i, value.Text);
                break;
            }
        }
    }
    // Comes after the last cell, as the step that completes the book.
    book.Close();
}

} // namespace ferrolin
