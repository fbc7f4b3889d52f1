#pragma once

// A workbook opened for reading: its sheet names, named ranges, date system and number formats,
// and its cells handed out row by row, so that a sheet of a million rows is never held in memory.
// Open() takes an .xlsx package (XlsxWorkbook) or an .xls compound file (XlsWorkbook) by its
// content. Nothing is ever written back.

#include "platform/workbook/ExcelNumberFormat.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

namespace ferrolin {

// The most rows and columns a sheet of the format can have.
constexpr int WorkbookMaxRows = 1048576;
constexpr int WorkbookMaxColumns = 16384;

enum class TCellKind
{
    Empty,
    Number,
    Text,
    Boolean,
    Error
};

struct TWorkbookCell
{
    // Counted from 1.
    int Column = 0;
    TCellKind Kind = TCellKind::Empty;
    // The value is the cached result of a formula.
    bool Formula = false;
    // Number; Boolean 1 or 0.
    double Number = 0;
    // Text; Error: the error's text ("#DIV/0!").
    QString Text;
    // The cell's format record (TWorkbook::StyleFormat).
    int Style = 0;
    // Why the cell's value cannot be read (a number that is no number, a shared string the workbook
    // does not have), naming the file and the cell; the cell is Empty then, its Text the value as
    // written. Empty for a sound cell.
    QString Fault;
};

// A name that stands for a rectangle of one sheet. Rows and columns count from 1.
struct TDefinedName
{
    QString Name;
    // The sheet (from 1) the name belongs to, or else the sheet its reference names; 0 when the
    // reference names no sheet of the workbook.
    int Sheet = 0;
    int Top = 0;
    int Left = 0;
    int Bottom = 0;
    int Right = 0;
};

// Called for every row that holds cells, rows in ascending order (Row from 1), cells in ascending
// column order; false stops the reading.
using TWorkbookRowHandler = std::function<bool(int Row, const std::vector<TWorkbookCell> &Cells)>;

class TWorkbook
{
public:
    virtual ~TWorkbook() = default;

    // Opens FileName; EZelError naming the file and what is wrong with it.
    static std::unique_ptr<TWorkbook> Open(const QString &FileName);

    const QStringList &SheetNames() const { return FSheetNames; }
    // The sheet (from 1) named exactly Name; 0 when there is none.
    int SheetIndex(const QString &Name) const;
    const std::vector<TDefinedName> &DefinedNames() const { return FDefinedNames; }
    // Dates count from 1904 instead of 1900.
    bool Date1904() const { return FDate1904; }

    // Reads the rows of sheet Sheet (from 1). EZelError when the sheet cannot be read.
    virtual void ReadRows(int Sheet, const TWorkbookRowHandler &Handler) = 0;

    // The number format of a format record.
    const TExcelNumberFormat &StyleFormat(int Style) const;
    // The cell's value as the spreadsheet shows it: rendered with its number format.
    QString DisplayText(const TWorkbookCell &Cell) const;
    // The cell's value without its format: a number as a general number, a Boolean as TRUE or FALSE.
    static QString PlainText(const TWorkbookCell &Cell);

protected:
    // Adds a number format under the format number Id (built-in codes need no entry).
    void AddNumberFormat(int Id, const QString &Code);
    // The format record Style uses format number Id.
    void AddStyle(int Id);

    QStringList FSheetNames;
    std::vector<TDefinedName> FDefinedNames;
    bool FDate1904 = false;

private:
    const TExcelNumberFormat &FormatOfId(int Id);

    std::vector<std::pair<int, TExcelNumberFormat>> FFormats;
    // Per format record: its position in FFormats.
    std::vector<size_t> FStyles;
    TExcelNumberFormat FGeneral;
};

// An A1-style reference ("B5", "$AA$10") as row and column, both from 1; false for anything else.
bool ParseCellReference(QStringView Reference, int &Row, int &Column);
// The A1-style reference of a cell ("AB12"); row and column from 1.
QString CellReference(int Row, int Column);

// A defined name's reference ("Data!$B$5:$D$20", "'My data'!A1", "Data!$A:$C") as sheet name and
// rectangle; false for a reference that is no single rectangle of one sheet.
bool ParseRangeReference(QStringView Reference, QString &SheetName, TDefinedName &Range);

} // namespace ferrolin
