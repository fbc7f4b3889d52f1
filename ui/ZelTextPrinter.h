#pragma once

// The printer of editor texts: the editor's lines, highlighted and with line numbers, between a
// header framed as a shaded box and a footer, both made of lines of left-, centre- or right-aligned
// texts in which $PAGENUM$, $PAGECOUNT$, $TITLE$, $DATE$ and $TIME$ stand for the page number, the
// page count, the print title and the print date and time.

#include <Qsci/qsciprinter.h>

#include <QDateTime>
#include <QList>
#include <QString>

class QsciScintilla;

namespace ferrolin {

struct THeaderFooterItem
{
    // The line of the header or footer, from 1.
    int Line = 1;
    QString Text;
    Qt::Alignment Alignment = Qt::AlignLeft;
    // 0 keeps the header or footer font's size.
    int PointSize = 0;
};

class TZelTextPrinter : public QsciPrinter
{
public:
    TZelTextPrinter();

    QString Title;
    QList<THeaderFooterItem> Header;
    QList<THeaderFooterItem> Footer;

    // Prints Editor's whole text with Painter, which paints on this printer (also in a preview).
    // False when the printer could not take the pages.
    bool PrintEditor(QsciScintilla &Editor, QPainter &Painter);
    // Begins a painter on this printer and prints Editor. EZelError when the printer refuses.
    void PrintEditor(QsciScintilla &Editor);

    // The number of pages of the last print.
    int PageCount() const { return FPageCount; }
    // A header or footer text with its macros replaced.
    QString Expand(const QString &Text, int Page) const;

    void formatPage(QPainter &Painter, bool Drawing, QRect &Area, int PageNumber) override;

private:
    // Lays out (and when Painter is drawing, draws) the header or the footer; returns its height.
    int HeaderFooter(QPainter *Painter, const QList<THeaderFooterItem> &Items, int Top, int Page,
                     bool Shaded);
    int Millimetres(double Value) const;

    int FPageCount = 0;
    int FLastPage = 0;
    QDateTime FPrintTime;
};

} // namespace ferrolin
