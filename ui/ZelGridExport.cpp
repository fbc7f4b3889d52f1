/*
 * Turns a table model and a list of its columns into text or typed values and writes them to files
 * in a chosen format. VisibleGrid or WholeModel builds the TGridView, ExportGridToFile finds the
 * writer for the format in the table of GridExportKinds, and the writer walks the rows and
 * columns. Delimited, RTF and HTML files take their cells from GridCellText, workbooks from
 * GridWorkbookValue. TExportTextFile carries the output, and a failure leaves as EZelError before
 * Commit can replace the target. A TGridView holds a plain pointer to the model, which must
 * outlive it.
 */
#include "ui/ZelGridExport.h"

#include "foundation/ZelException.h"
#include "foundation/ZelItemRoles.h"
#include "foundation/ZelSettings.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QTableView>
#include <QTime>

namespace ferrolin {

// Walks the header by visual position and stores logical indexes, the ones the model understands.
// With columns 0, 1, 2, where 2 was dragged to the front and 1 is hidden, Columns becomes {2, 0}.
TGridView VisibleGrid(const QTableView &Grid)
{
    TGridView view;
    view.Model = Grid.model();
    const QHeaderView *header = Grid.horizontalHeader();
    view.ShowTitles = !header->isHidden();
    // Without a model the view keeps a null Model and no columns; ExportGridToFile refuses such a
    // view.
    if (!view.Model)
        return view;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || header->isSectionHidden(logical))
            continue;
        // Columns and Widths grow together, so entry i of one belongs to entry i of the other.
        view.Columns.append(logical);
        view.Widths.append(header->sectionSize(logical));
    }
    return view;
}

// Widths stays empty, so a writer that needs widths falls back to its own, and ShowTitles keeps
// its default of true.
TGridView WholeModel(const QAbstractItemModel &Model)
{
    TGridView view;
    view.Model = &Model;
    for (int column = 0; column < Model.columnCount(); ++column)
        view.Columns.append(column);
    return view;
}

QString GridTitle(const TGridView &Grid, int Column)
{
    return Grid.Model->headerData(Column, Qt::Horizontal, Qt::DisplayRole).toString();
}

// The first role that yields a valid variant wins, even if that variant is null; the display text
// is the last resort because it has lost the type.
QVariant GridCellValue(const TGridView &Grid, int Row, int Column)
{
    const QModelIndex index = Grid.Model->index(Row, Column);
    for (int role : {ZelValueRole, int(Qt::EditRole)}) {
        const QVariant value = Grid.Model->data(index, role);
        if (value.isValid())
            return value;
    }
    return Grid.Model->data(index, Qt::DisplayRole);
}

namespace {

// The day number of Day in the 1900 date system; 0 before 1900. Day 60 is its 29 February 1900.
double WorkbookDay(const QDate &Day)
{
    // The 0 tells GridWorkbookValue to write the date as text, since the first day of the system
    // is 1.
    if (Day.year() < 1900)
        return 0;
    const QDate march(1900, 3, 1);
    // The base moves back one day from 1 March 1900 to leave number 60 free: 28 February counts
    // from 31 December 1899 and gives 59, 1 March counts from 30 December and gives 61.
    return double(QDate(1899, 12, Day < march ? 31 : 30).daysTo(Day));
}

// A time is the fraction of a day that has passed: 18:00 is 64800000 ms / 86400000 = 0.75. An
// invalid time adds nothing.
double WorkbookTime(const QTime &Time)
{
    return Time.isValid() ? Time.msecsSinceStartOfDay() / 86400000.0 : 0;
}

} // namespace

TWorkbookValue GridWorkbookValue(const TGridView &Grid, int Row, int Column)
{
    const QVariant value = GridCellValue(Grid, Row, Column);
    TWorkbookValue cell;
    if (!value.isValid() || value.isNull())
        return cell;
    // Shared by dates and date-times. A valid variant may still hold an invalid date, which leaves
    // the cell Empty. The day is the whole part and the time the fraction, so noon on 1 March 1900
    // becomes 61.5.
    const auto dated = [&](const QDate &Day, const QTime &Time, TWorkbookValueKind Kind) {
        if (!Day.isValid())
            return;
        cell.Number = WorkbookDay(Day);
        // Tested before the time is added, or a time on a day before 1900 would pass as a small
        // positive number.
        if (cell.Number <= 0) {
            cell.Kind = TWorkbookValueKind::Text;
            cell.Text = GridCellText(Grid, Row, Column);
            return;
        }
        cell.Kind = Kind;
        cell.Number += WorkbookTime(Time);
    };
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        cell.Kind = TWorkbookValueKind::Number;
        cell.Number = value.toDouble();
        break;
    case QMetaType::QDate:
        dated(value.toDate(), QTime(), TWorkbookValueKind::Date);
        break;
    case QMetaType::QDateTime:
        dated(value.toDateTime().date(), value.toDateTime().time(), TWorkbookValueKind::DateTime);
        break;
    case QMetaType::QTime:
        if (value.toTime().isValid()) {
            cell.Kind = TWorkbookValueKind::Time;
            cell.Number = WorkbookTime(value.toTime());
        }
        break;
    case QMetaType::Bool:
        cell.Kind = TWorkbookValueKind::Text;
        cell.Text = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        break;
    default:
        cell.Kind = TWorkbookValueKind::Text;
        cell.Text = value.toString();
        break;
    }
    // An empty text counts as no value, so the workbook writers leave the cell blank.
    if (cell.Kind == TWorkbookValueKind::Text && cell.Text.isEmpty())
        cell.Kind = TWorkbookValueKind::Empty;
    return cell;
}

// Reads the display role alone, unlike GridCellValue, and formats by the type found there; a model
// that already returns strings has them passed through by the default case.
QString GridCellText(const TGridView &Grid, int Row, int Column)
{
    const QVariant value = Grid.Model->data(Grid.Model->index(Row, Column), Qt::DisplayRole);
    if (!value.isValid() || value.isNull())
        return QString();
    const TFormatSettings &settings = RegionalSettings();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return value.toDate().toString(settings.ShortDateFormat);
    case QMetaType::QTime:
        return value.toTime().toString(settings.LongTimeFormat);
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        return dateTime.date().toString(settings.ShortDateFormat) + QLatin1Char(' ') +
               dateTime.time().toString(settings.LongTimeFormat);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 gives 0.3. QString::number
        // writes a full stop whatever the locale, hence the replacement that follows.
        QString text = QString::number(value.toDouble(), 'g', 15);
        text.replace(QLatin1Char('.'), settings.DecimalSeparator);
        return text;
    }
    default:
        return value.toString();
    }
}

const QList<TGridExportKind> &GridExportKinds()
{
    // The order matters beyond the dialog: the export command uses the chosen filter index as an
    // index into this list, and GridExportFilter builds its entries from the same list.
    static const QList<TGridExportKind> kinds = {
        {gefCsv, "Comma delimited (*.csv)", "*.csv", WriteGridCsv, false},
        {gefTab, "Tab delimited (*.tab)", "*.tab", WriteGridTab, false},
        {gefXls, "Microsoft Excel (*.xls)", "*.xls", WriteGridXls, true},
        {gefXlsx, "Microsoft Excel (*.xlsx)", "*.xlsx", WriteGridXlsx, true},
        {gefRtf, "Rich Text Format", "*.rtf", WriteGridRtf, false},
        {gefHtml, "Html (*.html)", "*.html", WriteGridHtml, false},
    };
    return kinds;
}

// Captions and patterns alternate, all joined by "|", as in "Comma delimited (*.csv)|*.csv|Tab
// delimited (*.tab)|*.tab".
QString GridExportFilter()
{
    QStringList parts;
    for (const TGridExportKind &kind : GridExportKinds())
        parts << QString::fromLatin1(kind.Caption) << QString::fromLatin1(kind.Pattern);
    return parts.join(QLatin1Char('|'));
}

void ExportGridToFile(const TGridView &Grid, TGridExportFormat Format, const QString &FileName)
{
    // The writers use Grid.Model without a test of their own, so a null model has to stop here.
    if (!Grid.Model)
        throw EZelError(QStringLiteral("There is no data to export to %1.").arg(FileName));
    for (const TGridExportKind &kind : GridExportKinds())
        if (kind.Format == Format) {
            kind.Write(Grid, FileName);
            return;
        }
    throw EZelError(QStringLiteral("Unknown export format for %1.").arg(FileName));
}

// QSaveFile opens a temporary file and drops it on destruction if it was not committed. Both
// members are set before the body runs, so Fail can name the file.
TExportTextFile::TExportTextFile(const QString &FileName)
    : FFile(FileName)
    , FFileName(FileName)
{
    if (!FFile.open(QIODevice::WriteOnly))
        Fail();
}

void TExportTextFile::Write(const QString &Text)
{
    WriteBytes(Text.toUtf8());
}

void TExportTextFile::WriteBytes(const QByteArray &Bytes)
{
    // A short count is a failure as much as -1 is; going on would leave a gap in the file.
    if (FFile.write(Bytes) != Bytes.size())
        Fail();
}

void TExportTextFile::Commit()
{
    if (!FFile.commit())
        Fail();
}

// Does not return. The reason is read before the writing is cancelled, so that the message tells
// of the first error.
void TExportTextFile::Fail()
{
    const QString reason = FFile.errorString();
    FFile.cancelWriting();
    throw EZelError(QStringLiteral("Cannot write file %1: %2").arg(FFileName, reason));
}

namespace {

// Turns say "hi" into "say ""hi""". With the outer quotes, a separator or line break inside a
// value stays part of its cell.
QString Quoted(const QString &Value)
{
    QString text = Value;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Every value in double quotes with inner quotes doubled, the titles first when the grid shows
// them, lines ended by CR LF. UTF-8 with a byte-order mark, which spreadsheet programs need to
// read such a file as UTF-8 rather than in their 8-bit code page.
void WriteDelimited(const TGridView &Grid, const QString &FileName, QChar Separator)
{
    TExportTextFile file(FileName);
    file.WriteBytes(QByteArrayLiteral("\xEF\xBB\xBF"));
    // Loops by position and not by column number, because the separator goes before each entry but
    // the first. Value receives the model column.
    const auto writeLine = [&](const std::function<QString(int)> &Value) {
        QString line;
        for (qsizetype i = 0; i < Grid.Columns.size(); ++i) {
            if (i > 0)
                line += Separator;
            line += Quoted(Value(Grid.Columns.at(i)));
        }
        file.Write(line + QStringLiteral("\r\n"));
    };
    if (Grid.ShowTitles)
        writeLine([&](int Column) { return GridTitle(Grid, Column); });
    const int rows = Grid.Model->rowCount();
    for (int row = 0; row < rows; ++row)
        writeLine([&](int Column) { return GridCellText(Grid, row, Column); });
    file.Commit();
}

} // namespace

void WriteGridCsv(const TGridView &Grid, const QString &FileName)
{
    WriteDelimited(Grid, FileName, QLatin1Char(','));
}

void WriteGridTab(const TGridView &Grid, const QString &FileName)
{
    WriteDelimited(Grid, FileName, QLatin1Char('\t'));
}

} // namespace ferrolin
