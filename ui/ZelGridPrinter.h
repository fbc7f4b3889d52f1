#pragma once

// The printer of grids: the title over the first page, then the grid's visible columns with their
// titles repeated on every page, each row on one line in the grid's colours and alignments, and a
// footer with the print time and the page number. It prints a copy of what the grid showed when it
// was made, so a preview stays whole when the grid changes or goes.

#include "ui/ZelGridExport.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class QPainter;
class QPrinter;

namespace ferrolin {

class TZelGridPrinter
{
public:
    TZelGridPrinter(const TGridView &Grid, const QString &Title);

    const QString &Title() const { return FTitle; }
    int RowCount() const { return int(FRows.size()); }

    // Prints with Painter, which paints on Printer (also in a preview). PageDone runs after each
    // page; false from it stops the printing there. Returns the number of pages printed.
    int Print(QPrinter &Printer, QPainter &Painter,
              const std::function<bool(int Page, int PageCount)> &PageDone);
    // Begins a painter on Printer and prints. EZelError when the printer refuses.
    void Print(QPrinter &Printer);

private:
    struct TCell
    {
        QString Text;
        int Alignment = 0;
        QVariant Background;
        QVariant Foreground;
    };
    struct TColumn
    {
        QString Title;
        int Width = 0;
    };

    QString FTitle;
    bool FShowTitles = true;
    std::vector<TColumn> FColumns;
    std::vector<std::vector<TCell>> FRows;
};

} // namespace ferrolin
