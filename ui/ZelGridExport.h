#pragma once

// What a grid shows (its model and the columns on view), and the files a grid is exported to:
// comma- and tab-delimited text, workbooks, RTF and HTML tables. Each format is one writer and one
// line of the format table; every file is written beside its final name and takes that name only
// when it is whole, so a failed export leaves an existing file as it was.

#include <QList>
#include <QSaveFile>
#include <QString>
#include <QVariant>

class QAbstractItemModel;
class QTableView;

namespace ferrolin {

// A grid as export and printing take it: the rows of Model, the columns Columns in the order they
// are shown.
struct TGridView
{
    const QAbstractItemModel *Model = nullptr;
    QList<int> Columns;
    // The grid shows its column titles.
    bool ShowTitles = true;
    // The width of each entry of Columns in pixels, for printing; empty gives every column one width.
    QList<int> Widths;
};

// The model of Grid with its columns that are not hidden, in their visual order.
TGridView VisibleGrid(const QTableView &Grid);
// Every column of Model.
TGridView WholeModel(const QAbstractItemModel &Model);

// The title of column Column.
QString GridTitle(const TGridView &Grid, int Column);
// A cell as text: what the grid shows, with dates, times and numbers in the regional settings and
// Booleans as "True" and "False".
QString GridCellText(const TGridView &Grid, int Row, int Column);
// A cell's value with its type: the model's typed value (ZelValueRole) where it keeps its values
// as texts, else the edit value, else the shown value.
QVariant GridCellValue(const TGridView &Grid, int Row, int Column);

// A cell as a workbook keeps it.
enum class TWorkbookValueKind
{
    Empty,
    Number,
    // Day numbers, shown with a date, a time or a date-and-time format.
    Date,
    Time,
    DateTime,
    Text
};

struct TWorkbookValue
{
    TWorkbookValueKind Kind = TWorkbookValueKind::Empty;
    double Number = 0;
    QString Text;
};

// A cell of Grid for a workbook: integers and floating-point numbers as numbers; dates, times and
// date-times as day numbers of the 1900 date system (which counts a 29 February 1900, as workbook
// programs do); Booleans as the text "True" or "False"; a date before 1900 and every other value as
// the text the grid shows.
TWorkbookValue GridWorkbookValue(const TGridView &Grid, int Row, int Column);

enum TGridExportFormat
{
    gefCsv,
    gefTab,
    gefXls,
    gefXlsx,
    gefRtf,
    gefHtml
};

struct TGridExportKind
{
    TGridExportFormat Format;
    // The caption and the pattern of its filter entry.
    const char *Caption;
    const char *Pattern;
    void (*Write)(const TGridView &Grid, const QString &FileName);
    // The Export command writes every column of the grid's model, those the grid hides too, in
    // the model's order (a workbook takes every field of the rows).
    bool EveryColumn;
};

// The formats in the order of the export dialog's filter.
const QList<TGridExportKind> &GridExportKinds();
// The export dialog's filter: one entry per format.
QString GridExportFilter();

// Writes Grid to FileName in Format. EZelError naming the file and what went wrong; an existing file
// of that name is then left as it was.
void ExportGridToFile(const TGridView &Grid, TGridExportFormat Format, const QString &FileName);

// A text file of an export: written beside FileName, which it replaces on Commit() only.
class TExportTextFile
{
public:
    // EZelError when the file cannot be made.
    explicit TExportTextFile(const QString &FileName);
    void Write(const QString &Text);
    void WriteBytes(const QByteArray &Bytes);
    // EZelError when anything could not be written; the old file is then kept.
    void Commit();

private:
    void Fail();

    QSaveFile FFile;
    QString FFileName;
};

// The writers of the format table.
void WriteGridCsv(const TGridView &Grid, const QString &FileName);
void WriteGridTab(const TGridView &Grid, const QString &FileName);
void WriteGridXls(const TGridView &Grid, const QString &FileName);
void WriteGridXlsx(const TGridView &Grid, const QString &FileName);
void WriteGridRtf(const TGridView &Grid, const QString &FileName);
void WriteGridHtml(const TGridView &Grid, const QString &FileName);

} // namespace ferrolin
