/*
 * Copies a grid view into rows of its own and draws them page by page. The constructor settles
 * texts, alignments, colours and widths, after which the model is no longer read. The long Print
 * measures on the painter's device, fixes the rows per page and the page count, then draws title,
 * column titles, rows and footer on each page that has them. The short Print opens and closes a
 * painter around it and turns failures into exceptions. Lengths while printing are device pixels,
 * worked out from the printer's resolution.
 */
#include "ui/ZelGridPrinter.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"

#include <QAbstractItemModel>
#include <QBrush>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace ferrolin {

namespace {

// The width of a column whose grid gave none, in screen pixels.
constexpr int DefaultColumnWidth = 100;
// Screen pixels per inch the grid's column widths are measured in.
constexpr double ScreenDpi = 96;

QFont GridFont(int PointSize, bool Bold = false)
{
    QFont font(QStringLiteral("MS Sans Serif"), PointSize);
    font.setBold(Bold);
    return font;
}

// A model may give a brush, a colour or nothing. Nothing becomes a brush of style NoBrush, which
// the drawing code tests for before it fills a cell or takes a text colour.
QBrush BrushOf(const QVariant &Value)
{
    if (Value.canConvert<QBrush>())
        return qvariant_cast<QBrush>(Value);
    return QBrush();
}

} // namespace

TZelGridPrinter::TZelGridPrinter(const TGridView &Grid, const QString &Title)
    : FTitle(Title)
    , FShowTitles(Grid.ShowTitles)
{
    // Without a model there are no columns or rows, and printing still gives one page, with the
    // footer and any title.
    if (!Grid.Model)
        return;
    for (qsizetype i = 0; i < Grid.Columns.size(); ++i) {
        // Widths runs parallel to Columns and may be shorter; a missing, zero or negative width
        // takes the default.
        const int width =
            i < Grid.Widths.size() && Grid.Widths.at(i) > 0 ? Grid.Widths.at(i) : DefaultColumnWidth;
        FColumns.push_back({GridTitle(Grid, Grid.Columns.at(i)), width});
    }
    const int rows = Grid.Model->rowCount();
    FRows.reserve(size_t(rows));
    for (int row = 0; row < rows; ++row) {
        std::vector<TCell> cells;
        cells.reserve(FColumns.size());
        for (int column : Grid.Columns) {
            const QModelIndex index = Grid.Model->index(row, column);
            TCell cell;
            cell.Text = GridCellText(Grid, row, column);
            // The height of a row is fixed at one line of text, so line breaks become spaces.
            cell.Text.replace(QLatin1Char('\r'), QLatin1Char(' '))
                .replace(QLatin1Char('\n'), QLatin1Char(' '));
            // An alignment from the model wins. Otherwise the type of the value decides: the
            // number 42 goes right, the text "42" left.
            const QVariant alignment = Grid.Model->data(index, Qt::TextAlignmentRole);
            if (alignment.isValid()) {
                cell.Alignment = alignment.toInt();
            } else {
                const QVariant value = Grid.Model->data(index, Qt::DisplayRole);
                const bool number =
                    value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
                    value.typeId() == QMetaType::Double || value.typeId() == QMetaType::UInt ||
                    value.typeId() == QMetaType::ULongLong;
                cell.Alignment = number ? Qt::AlignRight : Qt::AlignLeft;
            }
            cell.Background = Grid.Model->data(index, Qt::BackgroundRole);
            cell.Foreground = Grid.Model->data(index, Qt::ForegroundRole);
            cells.push_back(std::move(cell));
        }
        FRows.push_back(std::move(cells));
    }
}

int TZelGridPrinter::Print(QPrinter &Printer, QPainter &Painter,
                           const std::function<bool(int Page, int PageCount)> &PageDone)
{
    // Taken once, so that the footers of all pages agree.
    const QDateTime printTime = QDateTime::currentDateTime();
    const TFormatSettings &settings = RegionalSettings();
    const double dpi = Printer.resolution();
    const auto mm = [dpi](double Value) { return qRound(Value * dpi / 25.4); };
    // A printer that paints from the paper's edge gets margins of the grid's own.
    const int margin = Printer.fullPage() ? mm(10) : 0;
    const int pageWidth = Printer.width() - 2 * margin;
    const int pageHeight = Printer.height() - 2 * margin;
    const QFont bodyFont = GridFont(8);
    const QFont titleRowFont = GridFont(8, true);
    const QFont titleFont = GridFont(12, true);
    const QFont footerFont = GridFont(8);
    QPaintDevice *device = Painter.device();
    // Measured for the painter's device, because the same point size comes to a different number
    // of pixels on printer and screen.
    const QFontMetrics body(bodyFont, device);
    const QFontMetrics title(titleFont, device);
    const QFontMetrics footer(footerFont, device);
    const int pad = mm(0.8);
    const int rowHeight = body.height() + 2 * pad;
    const int titleHeight = FTitle.isEmpty() ? 0 : title.height() + mm(3);
    const int footerHeight = footer.height() + mm(2);
    const int headRowHeight = FShowTitles ? rowHeight : 0;

    // Column widths as the grid had them, narrowed together when they are wider than the page.
    std::vector<int> widths;
    double total = 0;
    for (const TColumn &column : FColumns)
        total += column.Width * dpi / ScreenDpi;
    // At 600 dpi a column of 96 screen pixels takes 600. If the columns add up to 6000 on a page
    // 4800 wide, the factor is 0.8 and that column gets 480. A narrower grid is not stretched.
    const double factor = total > pageWidth ? pageWidth / total : 1.0;
    for (const TColumn &column : FColumns)
        widths.push_back(std::max(1, int(column.Width * dpi / ScreenDpi * factor)));

    // The title takes its height from the first page only. The minimum of one row keeps the
    // division for the page count from meeting zero on a very low page.
    const int firstRows = std::max(1, (pageHeight - titleHeight - footerHeight - headRowHeight) / rowHeight);
    const int nextRows = std::max(1, (pageHeight - footerHeight - headRowHeight) / rowHeight);
    const int rows = RowCount();
    // Rounds the remaining rows up to whole pages. For 100 rows, 40 on the first page and 45 on
    // the others, this is 1 + (60 + 44) / 45 = 3. An empty grid gets one page.
    const int pageCount = rows <= firstRows ? 1 : 1 + (rows - firstRows + nextRows - 1) / nextRows;

    int row = 0;
    int page = 0;
    while (page < pageCount) {
        ++page;
        // The painter already stands on the first page, so a new one is asked for from the second
        // on.
        if (page > 1 && !Printer.newPage())
            break;
        // translate adds to the transform in force; without the reset the margin would grow with
        // each page.
        Painter.resetTransform();
        Painter.translate(margin, margin);
        int y = 0;
        if (page == 1 && !FTitle.isEmpty()) {
            Painter.setFont(titleFont);
            Painter.setPen(Qt::black);
            Painter.drawText(QRect(0, 0, pageWidth, title.height()), int(Qt::AlignLeft | Qt::AlignVCenter),
                             title.elidedText(FTitle, Qt::ElideRight, pageWidth));
            y = titleHeight;
        }
        // Draws one row at y and moves y down by its height. Cell supplies the cell at a column
        // position, so that column titles and records share this code; it must have an entry for
        // each width. The font is the caller's to set beforehand.
        const auto drawRow = [&](const std::function<const TCell &(size_t)> &Cell, bool Head) {
            int x = 0;
            for (size_t i = 0; i < widths.size(); ++i) {
                const QRect box(x, y, widths[i], rowHeight);
                const TCell &cell = Cell(i);
                const QBrush background = Head ? QBrush(QColor(0xE0, 0xE0, 0xE0)) : BrushOf(cell.Background);
                if (background.style() != Qt::NoBrush)
                    Painter.fillRect(box, background);
                // The border is drawn after the fill, which would otherwise cover it. Width 0
                // gives a line one device pixel wide.
                Painter.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 0));
                Painter.drawRect(box);
                const QBrush foreground = BrushOf(cell.Foreground);
                Painter.setPen(foreground.style() != Qt::NoBrush ? foreground.color() : QColor(Qt::black));
                const QFontMetrics &metrics = body;
                const QRect text = box.adjusted(pad, 0, -pad, 0);
                const int horizontal = cell.Alignment & Qt::AlignHorizontal_Mask;
                Painter.drawText(text, (horizontal ? horizontal : int(Qt::AlignLeft)) | Qt::AlignVCenter,
                                 metrics.elidedText(cell.Text, Qt::ElideRight, std::max(0, text.width())));
                x += widths[i];
            }
            y += rowHeight;
        };
        if (FShowTitles) {
            Painter.setFont(titleRowFont);
            std::vector<TCell> heads;
            for (const TColumn &column : FColumns)
                heads.push_back({column.Title, int(Qt::AlignLeft), {}, {}});
            drawRow([&](size_t I) -> const TCell & { return heads[I]; }, true);
        }
        Painter.setFont(bodyFont);
        // row runs on across the pages: with 40 and 45 rows to a page, the second draws rows 40 to
        // 84.
        const int last = std::min(rows, row + (page == 1 ? firstRows : nextRows));
        for (; row < last; ++row) {
            const std::vector<TCell> &cells = FRows[size_t(row)];
            drawRow([&](size_t I) -> const TCell & { return cells[I]; }, false);
        }
        Painter.setFont(footerFont);
        Painter.setPen(Qt::black);
        const QRect foot(0, pageHeight - footer.height(), pageWidth, footer.height());
        Painter.drawText(foot, int(Qt::AlignLeft | Qt::AlignVCenter),
                         printTime.date().toString(settings.ShortDateFormat) + QLatin1Char(' ') +
                             printTime.time().toString(settings.LongTimeFormat));
        Painter.drawText(foot, int(Qt::AlignRight | Qt::AlignVCenter),
                         QStringLiteral("Page %1 of %2").arg(page).arg(pageCount));
        if (PageDone && !PageDone(page, pageCount))
            break;
    }
    return page;
}

void TZelGridPrinter::Print(QPrinter &Printer)
{
    const QString target =
        Printer.outputFormat() == QPrinter::PdfFormat ? Printer.outputFileName() : Printer.printerName();
    QPainter painter;
    if (!painter.begin(&Printer))
        throw EZelError(QStringLiteral("Cannot print to %1.").arg(target));
    Print(Printer, painter, nullptr);
    // Ended here and not left to the destructor, so that a failure to finish the output reaches
    // the caller.
    if (!painter.end())
        throw EZelError(QStringLiteral("Printing to %1 failed.").arg(target));
}

} // namespace ferrolin
