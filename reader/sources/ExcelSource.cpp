// The workbook kind (dsExcel): one sheet, or one named range of a sheet (written "Sheet.Range"), of
// each workbook file found. The columns are the package's source fields, the n-th field reading the
// n-th column of the sheet or range; a cell's text is the value as the spreadsheet shows it. Rows
// are streamed from the workbook, never held.

#include "reader/DataReader.h"
#include "reader/RowSink.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsFiles.h"
#include "foundation/ZelToolsIdentifiers.h"
#include "foundation/ZelToolsStrings.h"
#include "platform/workbook/Workbook.h"

#include <exception>

namespace ferrolin {

namespace {

// The sheet (from 1, -1 when none) and the named range the connection's Table chooses.
struct TExcelChoice
{
    int Sheet = -1;
    QString RangeName;
    const TDefinedName *Range = nullptr;
};

// One trailing, then one leading double quote removed.
QString unquoted(QString Table)
{
    if (Table.endsWith(QLatin1Char('"')))
        Table.chop(1);
    if (Table.startsWith(QLatin1Char('"')))
        Table.remove(0, 1);
    return Table;
}

// A sheet named exactly Table wins; otherwise Table is a sheet name, ".", and a range name.
TExcelChoice chooseSheet(const TWorkbook &Book, const QString &Table)
{
    TExcelChoice choice;
    if (const int whole = Book.SheetIndex(Table)) {
        choice.Sheet = whole;
        return choice;
    }
    const QStringList pieces = SplitString(Table, QStringLiteral("."));
    if (pieces.isEmpty())
        return choice;
    if (const int sheet = Book.SheetIndex(pieces.first())) {
        choice.Sheet = sheet;
        choice.RangeName = Table.mid(pieces.first().size() + 1);
    }
    if (!choice.RangeName.isEmpty()) {
        for (const TDefinedName &name : Book.DefinedNames()) {
            if (name.Name == choice.RangeName && name.Sheet == choice.Sheet) {
                choice.Range = &name;
                break;
            }
        }
    }
    return choice;
}

bool holdsText(const TWorkbookCell &Cell)
{
    return Cell.Kind != TCellKind::Empty && !(Cell.Kind == TCellKind::Text && Cell.Text.isEmpty());
}

class TExcelRead
{
public:
    TExcelRead(TDataReader &Reader, TWorkbook &Book)
        : FReader(Reader)
        , FBook(Book)
        , FConnection(Reader.Connection())
        , FColumns(qsizetype(Reader.SourceFields().size()))
    {}

    void Run(const TExcelChoice &Choice)
    {
        const int header = int(FConnection.HeaderLines);
        const int footer = int(FConnection.FooterLines);
        const bool limited = !FConnection.ReadAllData;
        const qint64 limit = FConnection.NoOfRecordsToRead;
        // The sheet rows (from 1) that hold the data, and the row count the log names.
        int top = 1, bottom = 0;
        qint64 lastRow = 0;
        if (Choice.Range) {
            top = Choice.Range->Top;
            bottom = Choice.Range->Bottom;
            FColumnOffset = Choice.Range->Left - 1;
            lastRow = bottom - top;
            if (limited)
                lastRow = std::min<qint64>(lastRow, limit);
        } else {
            bottom = LastUsedRow(Choice.Sheet, limited ? limit + header + footer : -1);
            lastRow = std::max(0, bottom - 1);
        }
        FFirst = top + header;
        FLast = bottom - footer;

        // The columns keep the names of the source field list, made unique.
        FSink.DefineColumns(FColumns, TColumnNaming::Unique, TColumnIds::FromZero);
        for (qsizetype i = 0; i < FColumns; ++i)
            FSink.DefineColumn(i, FReader.SourceFields()[i].FieldName);

        FReader.LogRecordCount(lastRow);
        FReader.SetFirstRecordInFile();
        // The rows walked, once: a range's rows past the sheet's data come as empty rows.
        qint64 walked = std::max(0, FLast - FFirst + 1);
        if (limited)
            walked = std::min(walked, limit);
        FReader.StatusInfo().Max = walked;

        FNext = FFirst;
        FBook.ReadRows(Choice.Sheet, [this](int Row, const std::vector<TWorkbookCell> &Cells) {
            if (Row < FFirst)
                return true;
            while (FNext < Row && FNext <= FLast) {
                if (!Deliver(nullptr))
                    return false;
            }
            return FNext <= FLast && Deliver(&Cells);
        });
        if (FConsumerFailure)
            std::rethrow_exception(FConsumerFailure);
        while (!FStopped && FNext <= FLast) {
            if (!Deliver(nullptr))
                break;
        }
        if (FConsumerFailure)
            std::rethrow_exception(FConsumerFailure);
    }

private:
    // The last row holding a text in the columns read; counting stops at Enough rows (-1: never).
    int LastUsedRow(int Sheet, qint64 Enough)
    {
        int last = 0;
        FBook.ReadRows(Sheet, [&](int Row, const std::vector<TWorkbookCell> &Cells) {
            for (const TWorkbookCell &cell : Cells) {
                if (cell.Column > FColumnOffset && cell.Column <= FColumnOffset + FColumns &&
                    holdsText(cell)) {
                    last = Row;
                    break;
                }
            }
            return Enough < 0 || Row < Enough;
        });
        return last;
    }

    // Delivers sheet row FNext from Cells (null: an empty row); false when the read is to stop.
    bool Deliver(const std::vector<TWorkbookCell> *Cells)
    {
        TTrValues &row = FReader.Row();
        for (TTrValue &value : row) {
            value.StrValue.clear();
            value.ValueIsNull = true;
        }
        if (Cells) {
            const TFieldMaps &fields = FReader.SourceFields();
            for (const TWorkbookCell &cell : *Cells) {
                const qsizetype j = cell.Column - 1 - FColumnOffset;
                if (j < 0 || j >= FColumns)
                    continue;
                TTrValue &value = row[j];
                value.StrValue = fields[j].Visible ? TWorkbook::PlainText(cell) : FBook.DisplayText(cell);
                value.ValueIsNull = value.StrValue.isEmpty();
            }
        }
        ++FNext;
        try {
            FStopped = !FSink.DeliverRow();
        } catch (...) {
            // A consumer's failure is not the workbook's: it leaves the read as it came.
            FConsumerFailure = std::current_exception();
            FStopped = true;
        }
        return !FStopped;
    }

    TDataReader &FReader;
    TRowSink FSink{FReader};
    TWorkbook &FBook;
    TReaderConnection &FConnection;
    const qsizetype FColumns;
    int FColumnOffset = 0;
    int FFirst = 1;
    int FLast = 0;
    int FNext = 1;
    bool FStopped = false;
    std::exception_ptr FConsumerFailure;
};

void ReadExcel(TDataReader &Reader)
{
    Reader.ResetCounters();
    TReaderConnection &connection = Reader.Connection();
    connection.Table = unquoted(connection.Table);
    const QString fileName = CleanFileName(connection.SourceFile);
    try {
        std::unique_ptr<TWorkbook> book = TWorkbook::Open(fileName);
        const TExcelChoice choice = chooseSheet(*book, connection.Table);
        if (choice.Sheet < 0)
            throw EZelError(
                QStringLiteral("The workbook \"%1\" has no sheet \"%2\"").arg(fileName, connection.Table));
        if (!choice.RangeName.isEmpty() && !choice.Range)
            throw EZelError(QStringLiteral("The workbook \"%1\" has no range \"%2\" on the sheet \"%3\"")
                                .arg(fileName, choice.RangeName, book->SheetNames().at(choice.Sheet - 1)));
        TExcelRead(Reader, *book).Run(choice);
    } catch (const EZelError &e) {
        // A workbook, sheet or range that cannot be read fails the run: reading on would report
        // as loaded a source that was not read. The rows delivered stay delivered.
        Reader.LogError(e.message());
        Reader.FailRead();
    }
}

int EstimateExcelColumns(TDataReader &Reader)
{
    const TReaderConnection &connection = Reader.Connection();
    try {
        std::unique_ptr<TWorkbook> book = TWorkbook::Open(CleanFileName(connection.SourceFile));
        const TExcelChoice choice = chooseSheet(*book, unquoted(connection.Table));
        if (choice.Range)
            return std::max(1, choice.Range->Right - choice.Range->Left + 1);
        int maxColumn = 1;
        if (choice.Sheet > 0) {
            book->ReadRows(choice.Sheet, [&](int, const std::vector<TWorkbookCell> &Cells) {
                if (!Cells.empty())
                    maxColumn = std::max(maxColumn, Cells.back().Column);
                return true;
            });
        }
        return maxColumn;
    } catch (const EZelError &e) {
        Reader.LogCannotOpenSource(e.message());
        return 0;
    }
}

// The sheets, then the named ranges as sheet name, ".", range name.
void ListExcelSheets(TDataReader &Reader, QStringList &List)
{
    std::unique_ptr<TWorkbook> book = TWorkbook::Open(CleanFileName(Reader.Connection().SourceFile));
    List = book->SheetNames();
    for (const TDefinedName &name : book->DefinedNames()) {
        if (name.Sheet > 0)
            List.append(book->SheetNames().at(name.Sheet - 1) + QLatin1Char('.') + name.Name);
    }
}

} // namespace

const TSourceKind &ExcelSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("EXCEL");
        entry.Editor.SampleReadsFile = true;
        entry.Editor.ShowsFile = true;
        entry.Editor.EditsFile = true;
        entry.Editor.ShowsTables = true;
        entry.Editor.ColumnCommands = true;
        entry.Editor.ReloadsOnColumns = true;
        entry.Editor.ColoursHeaderLines = true;
        entry.Editor.AutoFormatProbes = true;
        entry.Image = 36;
        entry.Kind = dsExcel;
        entry.Drive = TSourceDrive::FileTables;
        entry.ReadsSheets = true;
        entry.Read = &ReadExcel;
        entry.ProbeColumns = &EstimateExcelColumns;
        entry.ListTables = &ListExcelSheets;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("Excel File(s)");
        form.Order = 3;
        form.Page = TSourcePage::File;
        form.PageHeight = 115;
        form.Show({scLinesToSkip, scFileMask, scUpdateList});
        form.Hide({scSourceIs, scShowSystemTables});
        form.FileFilter = QStringLiteral("Excel Files|*.xls;*.xlsx;*.xlsm;*.xlsb|All files (*.*)|*.*");
        form.ChoosesTables = true;
        form.LinesToSkipTop = 170;
        form.ListsOnLoad = true;
        form.EditorListsOnLoad = true;
        form.CheckTablesOrSelect();
        form.Check(TSourceCheckField::SourceFile, QStringLiteral("Please provide Source Excel file name"));
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
