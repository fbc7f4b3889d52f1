// The workbook export: one sheet, the column titles in row 1, then one row per grid row with each
// value in the cell type its kind asks for. libxlsxwriter writes the workbook into a private
// temporary folder; its bytes then replace the chosen file in one step.

#include "ui/ZelGridExport.h"

#include "foundation/ZelException.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>

namespace ferrolin {

namespace {

// The limits of a sheet and of a cell's text.
constexpr int MaxSheetRows = 1048576;
constexpr int MaxSheetColumns = 16384;
constexpr int MaxCellText = 32767;

// Owns the libxlsxwriter workbook and turns its error codes into EZelError. TempName is where the
// library writes; FileName is used for messages alone, so the user reads the name they chose.
class TWorkbookWriter
{
public:
    TWorkbookWriter(const QString &TempName, const QString &FileName)
        : FFileName(FileName)
    {
        lxw_workbook_options options{};
        // In this mode the library keeps just the current row in memory and flushes it when a
        // later one begins, so cells must be written row by row from the top, as WriteGridXlsx
        // does.
        options.constant_memory = LXW_TRUE;
        // Held in a member because the options take a bare pointer, which stays valid this way as
        // long as the writer lives.
        FTempFolder = QFileInfo(TempName).absolutePath().toUtf8();
        options.tmpdir = FTempFolder.data();
        FBook = workbook_new_opt(TempName.toUtf8().constData(), &options);
        if (!FBook)
            throw EZelError(
                QStringLiteral("Cannot write file %1: the workbook could not be started.").arg(FileName));
        FSheet = workbook_add_worksheet(FBook, nullptr);
        FDate = Format("dd/mm/yyyy");
        FTime = Format("hh:mm:ss");
        FDateTime = Format("dd/mm/yyyy hh:mm:ss");
    }
    // Closes the book when an exception skipped Close, which also frees it. The result is ignored,
    // as a destructor must not throw.
    ~TWorkbookWriter()
    {
        if (FBook)
            workbook_close(FBook);
    }
    // A copy would hold the same FBook and close it a second time.
    TWorkbookWriter(const TWorkbookWriter &) = delete;
    TWorkbookWriter &operator=(const TWorkbookWriter &) = delete;

    void Text(int Row, int Column, const QString &Value)
    {
        if (Value.isEmpty())
            return;
        // QString::size counts UTF-16 units, so a character outside the basic plane counts as two.
        // 32767 units pass, 32768 throw. The message adds 1 to row and column because sheets
        // number them from 1.
        if (Value.size() > MaxCellText)
            throw EZelError(
                QStringLiteral("Cannot write file %1: the value in row %2, column %3 has more than "
                               "%4 characters, more than a workbook cell holds.")
                    .arg(FFileName)
                    .arg(Row + 1)
                    .arg(Column + 1)
                    .arg(MaxCellText));
        Check(worksheet_write_string(FSheet, Row, lxw_col_t(Column), Value.toUtf8().constData(), nullptr));
    }

    // Picks the cell format by kind; the three day-number kinds differ in nothing else.
    void Value(int Row, int Column, const TWorkbookValue &Value)
    {
        switch (Value.Kind) {
        case TWorkbookValueKind::Empty:
            return;
        case TWorkbookValueKind::Number:
            Number(Row, Column, Value.Number, nullptr);
            return;
        case TWorkbookValueKind::Date:
            Number(Row, Column, Value.Number, FDate);
            return;
        case TWorkbookValueKind::Time:
            Number(Row, Column, Value.Number, FTime);
            return;
        case TWorkbookValueKind::DateTime:
            Number(Row, Column, Value.Number, FDateTime);
            return;
        case TWorkbookValueKind::Text:
            Text(Row, Column, Value.Text);
            return;
        }
    }

    // FBook is cleared first because workbook_close frees the book even when it reports an error.
    // Check may then throw, and the destructor must not close the book again.
    void Close()
    {
        lxw_workbook *book = FBook;
        FBook = nullptr;
        Check(workbook_close(book));
    }

private:
    // The format belongs to the workbook and is freed with it, so the class keeps bare pointers.
    lxw_format *Format(const char *Code)
    {
        lxw_format *format = workbook_add_format(FBook);
        format_set_num_format(format, Code);
        return format;
    }

    void Number(int Row, int Column, double Value, lxw_format *Format)
    {
        Check(worksheet_write_number(FSheet, Row, lxw_col_t(Column), Value, Format));
    }

    void Check(lxw_error Error) const
    {
        if (Error != LXW_NO_ERROR)
            throw EZelError(QStringLiteral("Cannot write file %1: %2")
                                .arg(FFileName, QString::fromUtf8(lxw_strerror(Error))));
    }

    QString FFileName;
    QByteArray FTempFolder;
    lxw_workbook *FBook = nullptr;
    lxw_worksheet *FSheet = nullptr;
    lxw_format *FDate = nullptr;
    lxw_format *FTime = nullptr;
    lxw_format *FDateTime = nullptr;
};

} // namespace

void WriteGridXlsx(const TGridView &Grid, const QString &FileName)
{
    const int rows = Grid.Model->rowCount();
    // One row is added for the titles, so 1048575 grid rows still fit and 1048576 do not.
    if (rows + 1 > MaxSheetRows || Grid.Columns.size() > MaxSheetColumns)
        throw EZelError(
            QStringLiteral("Cannot write file %1: %2 rows and %3 columns do not fit on a workbook sheet.")
                .arg(FileName)
                .arg(rows)
                .arg(Grid.Columns.size()));
    // Removes itself and its contents on leaving the function, by an exception too. Declared
    // before the writer, it outlives it.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw EZelError(QStringLiteral("Cannot write file %1: no temporary folder: %2")
                            .arg(FileName, folder.errorString()));
    const QString tempName = folder.filePath(QStringLiteral("export.xlsx"));
    {
        // The inner block ends the writer's life before its file is read back.
        TWorkbookWriter book(tempName, FileName);
        // Titles are written whatever ShowTitles says; an empty one leaves its cell blank.
        for (int i = 0; i < Grid.Columns.size(); ++i)
            book.Text(0, i, GridTitle(Grid, Grid.Columns.at(i)));
        for (int row = 0; row < rows; ++row)
            for (int i = 0; i < Grid.Columns.size(); ++i)
                book.Value(row + 1, i, GridWorkbookValue(Grid, row, Grid.Columns.at(i)));
        // Called explicitly, since an error found while the workbook is put together would be lost
        // in the destructor.
        book.Close();
    }
    QFile written(tempName);
    if (!written.open(QIODevice::ReadOnly))
        throw EZelError(QStringLiteral("Cannot write file %1: %2").arg(FileName, written.errorString()));
    // Opened only once the workbook is complete, so an error up to here has not touched the chosen
    // file.
    TExportTextFile file(FileName);
    while (!written.atEnd()) {
        // Copies at most 1 MiB (1 << 20 = 1048576 bytes) at a time, so a large workbook is not
        // held in memory whole.
        const QByteArray chunk = written.read(1 << 20);
        // No bytes before the end of the file means a read error; without this test the loop would
        // not end.
        if (chunk.isEmpty())
            throw EZelError(QStringLiteral("Cannot write file %1: %2").arg(FileName, written.errorString()));
        file.WriteBytes(chunk);
    }
    file.Commit();
}

} // namespace ferrolin
