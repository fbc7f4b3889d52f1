// The workbook kind (dsExcel): one sheet, or one named range of a sheet (written "Sheet.Range"), of
// each workbook file found. The columns are the package's source fields, the n-th field reading the
// n-th column of the sheet or range; a cell's text is the value as the spreadsheet shows it. Rows
// are streamed from the workbook in one pass, never held.

#include "reader/RowSink.h"
#include "reader/SourceRead.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsFiles.h"
#include "foundation/ZelToolsIdentifiers.h"
#include "foundation/ZelToolsStrings.h"
#include "platform/workbook/Workbook.h"

#include <algorithm>
#include <deque>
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

// A damaged cell holds a value that could not be read.
bool holdsText(const TWorkbookCell &Cell)
{
    return !Cell.Fault.isEmpty() ||
           (Cell.Kind != TCellKind::Empty && !(Cell.Kind == TCellKind::Text && Cell.Text.isEmpty()));
}

class TExcelRead
{
public:
    TExcelRead(TSourceRead &Source, TWorkbook &Book)
        : FSource(Source)
        , FBook(Book)
        , FConnection(Source.Connection())
        , FColumns(qsizetype(Source.SourceFields().size()))
    {}

    void Run(const TExcelChoice &Choice)
    {
        SetUpColumns();
        FSource.SetFirstRecordInFile();
        if (Choice.Range)
            ReadRange(Choice.Sheet, *Choice.Range);
        else
            ReadSheet(Choice.Sheet);
        if (FConsumerFailure)
            std::rethrow_exception(FConsumerFailure);
    }

private:
    struct TWaitingRow
    {
        int Row;
        std::vector<TWorkbookCell> Cells;
    };

    // The columns keep the names of the source field list, made unique.
    void SetUpColumns()
    {
        FSink.DefineColumns(FColumns, TColumnNaming::Unique, TColumnIds::FromZero);
        for (qsizetype i = 0; i < FColumns; ++i)
            FSink.DefineColumn(i, FSource.SourceFields()[i].FieldName);
    }

    // A range has its rows: those past the sheet's data come as empty rows.
    void ReadRange(int Sheet, const TDefinedName &Range)
    {
        FColumnOffset = Range.Left - 1;
        FFirst = Range.Top + int(FConnection.HeaderLines);
        const int last = Range.Bottom - int(FConnection.FooterLines);
        FSource.LogRecordCount(WithinLimit(Range.Bottom - Range.Top));
        FSource.StatusInfo().Max = WithinLimit(std::max(0, last - FFirst + 1));
        FNext = FFirst;
        FBook.ReadRows(Sheet, [&](int Row, const std::vector<TWorkbookCell> &Cells) {
            if (Row < FFirst)
                return true;
            DeliverUpTo(std::min(Row - 1, last));
            return !FStopped && FNext <= last && Deliver(&Cells);
        });
        DeliverUpTo(last);
        if (FFilled && !FHalted)
            Send();
    }

    // A sheet's data ends at its last row holding a text in the columns read, which the one pass
    // over the sheet finds only as it goes: a row waits until a row holding a text lies FooterLines
    // rows below it, so the footer lines and the blank rows after the data are never delivered. A
    // row that shows nothing in the columns read waits as a gap in the row numbers, so the rows
    // that wait are those of the footer and the rare ones that show a text without holding one.
    void ReadSheet(int Sheet)
    {
        const int footer = int(FConnection.FooterLines);
        const qint64 limit = FSink.Limit();
        // A limited read counts the rows it reports up to the limit's last with its header and footer.
        const qint64 enough = limit >= 0 ? limit + FConnection.HeaderLines + footer : -1;
        FFirst = 1 + int(FConnection.HeaderLines);
        FNext = FFirst;
        int bottom = 0;
        FBook.ReadRows(Sheet, [&](int Row, const std::vector<TWorkbookCell> &Cells) {
            const bool holds = HoldsText(Cells);
            if (holds)
                bottom = Row;
            if (!FStopped && Row >= FFirst) {
                if (holds && footer == 0) {
                    DeliverUpTo(Row - 1);
                    if (!FStopped)
                        Deliver(&Cells);
                } else if (holds || ShowsText(Cells)) {
                    FWaiting.push_back({Row, Cells});
                    if (holds)
                        DeliverUpTo(Row - footer);
                }
            }
            if (FHalted)
                return false;
            return enough < 0 ? !FStopped : Row < enough;
        });
        FWaiting.clear();
        const int last = bottom - footer;
        // The last row goes out knowing the count, which an abort or a failing consumer cut short.
        FSource.StatusInfo().Max = WithinLimit(std::max(0, last - FFirst + 1));
        if (FHalted)
            return;
        if (FFilled)
            Send();
        FSource.LogRecordCount(std::max(0, bottom - 1));
    }

    // Rows, as many as the row limit lets through.
    qint64 WithinLimit(qint64 Rows) const
    {
        const qint64 limit = FSink.Limit();
        return limit >= 0 ? std::min(Rows, limit) : Rows;
    }

    bool InColumns(const TWorkbookCell &Cell) const
    {
        return Cell.Column > FColumnOffset && Cell.Column <= FColumnOffset + FColumns;
    }

    // A cell of the columns read holds a text.
    bool HoldsText(const std::vector<TWorkbookCell> &Cells) const
    {
        return std::any_of(Cells.begin(), Cells.end(),
                           [this](const TWorkbookCell &Cell) { return InColumns(Cell) && holdsText(Cell); });
    }

    // A cell of the columns read shows a text: an empty text can show its format's literals.
    bool ShowsText(const std::vector<TWorkbookCell> &Cells) const
    {
        return std::any_of(Cells.begin(), Cells.end(), [this](const TWorkbookCell &Cell) {
            return InColumns(Cell) && !CellText(Cell).isEmpty();
        });
    }

    QString CellText(const TWorkbookCell &Cell) const
    {
        const qsizetype j = Cell.Column - 1 - FColumnOffset;
        return FSource.SourceFields()[j].Visible ? TWorkbook::PlainText(Cell) : FBook.DisplayText(Cell);
    }

    // Delivers the sheet rows from FNext to Last: those waiting with their cells, the others empty.
    void DeliverUpTo(int Last)
    {
        while (!FStopped && FNext <= Last) {
            const bool waiting = !FWaiting.empty() && FWaiting.front().Row == FNext;
            Deliver(waiting ? &FWaiting.front().Cells : nullptr);
            if (waiting)
                FWaiting.pop_front();
        }
    }

    // Fills the row with sheet row FNext from Cells (null: an empty row); false when the read is to
    // stop. A row goes out once the next one is filled or the pass ends (Send), so that the last row
    // delivered is marked the last: a sheet's row count is known only at its end. A row with a
    // damaged cell in the columns read is rejected instead.
    bool Deliver(const std::vector<TWorkbookCell> *Cells)
    {
        if (FFilled && !Send())
            return false;
        if (Cells && Damaged(*Cells))
            return Reject(*Cells);
        TTrValues &row = FSource.Row();
        for (TTrValue &value : row) {
            value.StrValue.clear();
            value.ValueIsNull = true;
        }
        if (Cells) {
            for (const TWorkbookCell &cell : *Cells) {
                if (!InColumns(cell))
                    continue;
                TTrValue &value = row[cell.Column - 1 - FColumnOffset];
                value.StrValue = CellText(cell);
                value.ValueIsNull = value.StrValue.isEmpty();
            }
        }
        ++FNext;
        FFilled = true;
        // The row that reaches the row limit is the last: it goes at once.
        if (FSink.LimitReached(FSource.CurRecNo() + 1))
            Send();
        return !FStopped;
    }

    bool Damaged(const std::vector<TWorkbookCell> &Cells) const
    {
        return std::any_of(Cells.begin(), Cells.end(), [this](const TWorkbookCell &Cell) {
            return InColumns(Cell) && !Cell.Fault.isEmpty();
        });
    }

    // Counts the row as read and rejected, with the faults of its cells; the rejected text is the
    // row's cells as the spreadsheet copies a row, separated by tabs.
    bool Reject(const std::vector<TWorkbookCell> &Cells)
    {
        QStringList texts(FColumns);
        QStringList faults;
        for (const TWorkbookCell &cell : Cells) {
            if (!InColumns(cell))
                continue;
            texts[cell.Column - 1 - FColumnOffset] = cell.Fault.isEmpty() ? CellText(cell) : cell.Text;
            if (!cell.Fault.isEmpty())
                faults.append(cell.Fault);
        }
        ++FNext;
        try {
            FStopped = !FSink.RejectRow(texts.join(QLatin1Char('\t')), faults.join(QStringLiteral("; ")));
            FHalted = FStopped && FSource.Aborted();
        } catch (...) {
            FConsumerFailure = std::current_exception();
            FStopped = FHalted = true;
        }
        return !FStopped;
    }

    // Delivers the row filled; false when the read is to stop.
    bool Send()
    {
        FFilled = false;
        try {
            FStopped = !FSink.DeliverRow();
            // The row limit ends the delivery, an abort the reading too.
            FHalted = FStopped && FSource.Aborted();
        } catch (...) {
            // A consumer's failure is not the workbook's: it leaves the read as it came.
            FConsumerFailure = std::current_exception();
            FStopped = FHalted = true;
        }
        return !FStopped;
    }

    TSourceRead &FSource;
    TRowSink FSink{FSource};
    TWorkbook &FBook;
    const TReaderConnection &FConnection;
    const qsizetype FColumns;
    int FColumnOffset = 0;
    int FFirst = 1;
    int FNext = 1;
    // The rows read but not yet delivered, in row order.
    std::deque<TWaitingRow> FWaiting;
    // The row holds a sheet row not yet delivered.
    bool FFilled = false;
    // No more rows are delivered; halted, not even read.
    bool FStopped = false;
    bool FHalted = false;
    std::exception_ptr FConsumerFailure;
};

// The sheet or range Table (without its quotes) chooses in the workbook FileName; raises EZelError
// naming the workbook and what it lacks.
TExcelChoice chosenSheet(const TWorkbook &Book, const QString &FileName, const QString &Table)
{
    const TExcelChoice choice = chooseSheet(Book, Table);
    if (choice.Sheet < 0)
        throw EZelError(QStringLiteral("The workbook \"%1\" has no sheet \"%2\"").arg(FileName, Table));
    if (!choice.RangeName.isEmpty() && !choice.Range)
        throw EZelError(QStringLiteral("The workbook \"%1\" has no range \"%2\" on the sheet \"%3\"")
                            .arg(FileName, choice.RangeName, Book.SheetNames().at(choice.Sheet - 1)));
    return choice;
}

void ReadExcel(TSourceRead &Source)
{
    Source.ResetCounters();
    Source.SetTable(unquoted(Source.Connection().Table));
    const TReaderConnection &connection = Source.Connection();
    const QString fileName = CleanFileName(connection.SourceFile);
    try {
        std::unique_ptr<TWorkbook> book = TWorkbook::Open(fileName);
        TExcelRead(Source, *book).Run(chosenSheet(*book, fileName, connection.Table));
    } catch (const EZelError &e) {
        // A workbook, sheet or range that cannot be read fails the run: reading on would report
        // as loaded a source that was not read. The rows delivered stay delivered.
        Source.LogError(e.message());
        Source.FailRead();
    }
}

int EstimateExcelColumns(TSourceRead &Source)
{
    const TReaderConnection &connection = Source.Connection();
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
        Source.LogCannotOpenSource(e.message());
        return 0;
    }
}

void CheckExcelSheet(TSourceRead &Source)
{
    const QString fileName = CleanFileName(Source.Connection().SourceFile);
    chosenSheet(*TWorkbook::Open(fileName), fileName, unquoted(Source.Connection().Table));
}

// The sheets, then the named ranges as sheet name, ".", range name.
void ListExcelSheets(TSourceRead &Source, QStringList &List)
{
    std::unique_ptr<TWorkbook> book = TWorkbook::Open(CleanFileName(Source.Connection().SourceFile));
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
        entry.CheckTable = &CheckExcelSheet;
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
