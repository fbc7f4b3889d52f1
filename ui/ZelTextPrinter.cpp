/*
 * Prints an editor's text between a header and a footer. PrintEditor runs printRange twice: the
 * first pass, with a page range far beyond the text, only counts pages, and the second draws. For
 * each page the base class calls formatPage, which measures the header and footer through
 * HeaderFooter, draws them if the page is drawn, and leaves the text the area between them.
 * FPrintTime and FPageCount must be set before drawing because Expand puts them into the texts;
 * FLastPage brings the count from formatPage back to PrintEditor.
 */
#include "ui/ZelTextPrinter.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"

#include <Qsci/qsciscintilla.h>

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace ferrolin {

namespace {

// The page layout in millimetres.
constexpr double LeftMargin = 25;
constexpr double RightMargin = 15;
constexpr double TopMargin = 25;
constexpr double BottomMargin = 25;
constexpr double HeaderMargin = 15;
constexpr double FooterMargin = 15;
constexpr double TextIndent = 2;
constexpr double InternalMargin = 0.5;
// The space between the header or footer and the text.
constexpr double Gap = 2;
constexpr int BodyPointSize = 8;
constexpr int TabWidth = 8;

QFont HeaderFooterFont(const THeaderFooterItem &Item)
{
    return QFont(QStringLiteral("Arial"), Item.PointSize > 0 ? Item.PointSize : 10);
}

// Settings of the editor's view that printing changes for the print's length, put back after.
class TPrintViewSettings
{
public:
    explicit TPrintViewSettings(QsciScintilla &Editor)
        : FEditor(Editor)
        , FTabWidth(Editor.tabWidth())
        , FMarginType(Editor.marginType(0))
        , FMarginWidth(Editor.marginWidth(0))
    {
        if (FTabWidth != TabWidth)
            Editor.setTabWidth(TabWidth);
        // Line numbers print when the view has a line-number margin.
        if (FMarginType != QsciScintilla::NumberMargin || FMarginWidth == 0) {
            Editor.setMarginType(0, QsciScintilla::NumberMargin);
            // The width is measured from this text, which makes room for five digits.
            Editor.setMarginWidth(0, QStringLiteral("00000"));
        }
        Editor.SendScintilla(QsciScintillaBase::SCI_SETPRINTCOLOURMODE,
                             QsciScintillaBase::SC_PRINT_COLOURONWHITE);
    }
    ~TPrintViewSettings()
    {
        if (FEditor.tabWidth() != FTabWidth)
            FEditor.setTabWidth(FTabWidth);
        if (FEditor.marginType(0) != FMarginType || FEditor.marginWidth(0) != FMarginWidth) {
            FEditor.setMarginType(0, FMarginType);
            FEditor.setMarginWidth(0, FMarginWidth);
        }
    }
    // A copy would put the view back twice, the first time while printing may still go on.
    TPrintViewSettings(const TPrintViewSettings &) = delete;
    TPrintViewSettings &operator=(const TPrintViewSettings &) = delete;

private:
    QsciScintilla &FEditor;
    int FTabWidth;
    QsciScintilla::MarginType FMarginType;
    int FMarginWidth;
};

} // namespace

TZelTextPrinter::TZelTextPrinter()
    : QsciPrinter(QPrinter::HighResolution)
{
    // The margins are the printer's own, measured from the paper's edge.
    setFullPage(true);
    setCopyCount(1);
    setColorMode(QPrinter::Color);
    setWrapMode(QsciScintilla::WrapWord);
}

int TZelTextPrinter::Millimetres(double Value) const
{
    // At 1200 dots per inch, 25 mm gives 25 * 1200 / 25.4 = 1181.1, rounded to 1181.
    return qRound(Value * resolution() / 25.4);
}

// Works in one pass over Text, so a title that itself contains $DATE$ is not expanded again, and
// names the pattern does not list stay as written. "$PAGENUM$ of $PAGECOUNT$" on page 2 of 7
// becomes "2 of 7".
QString TZelTextPrinter::Expand(const QString &Text, int Page) const
{
    static const QRegularExpression macro(QStringLiteral("\\$(PAGENUM|PAGECOUNT|TITLE|DATE|TIME)\\$"));
    const TFormatSettings &settings = RegionalSettings();
    QString result;
    qsizetype done = 0;
    for (auto it = macro.globalMatch(Text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += Text.mid(done, match.capturedStart() - done);
        const QString name = match.captured(1);
        if (name == QLatin1String("PAGENUM"))
            result += QString::number(Page);
        else if (name == QLatin1String("PAGECOUNT"))
            result += QString::number(FPageCount);
        else if (name == QLatin1String("TITLE"))
            result += Title;
        else if (name == QLatin1String("DATE"))
            result += FPrintTime.date().toString(settings.ShortDateFormat);
        else
            result += FPrintTime.time().toString(settings.LongTimeFormat);
        done = match.capturedEnd();
    }
    return result + Text.mid(done);
}

int TZelTextPrinter::HeaderFooter(QPainter *Painter, const QList<THeaderFooterItem> &Items, int Top, int Page,
                                  bool Shaded)
{
    if (Items.isEmpty())
        return 0;
    std::map<int, QList<THeaderFooterItem>> lines;
    for (const THeaderFooterItem &item : Items)
        lines[item.Line].append(item);
    // Fonts are measured for the device that is painted on, or this printer when nothing is drawn;
    // screen metrics would give heights that do not fit the print.
    QPaintDevice *device = Painter ? Painter->device() : this;
    const int left = Millimetres(LeftMargin);
    const int right = width() - Millimetres(RightMargin);
    const int indent = Millimetres(TextIndent);
    const int inner = Millimetres(InternalMargin);
    int height = 2 * inner;
    for (const auto &[line, items] : lines) {
        int lineHeight = 0;
        for (const THeaderFooterItem &item : items)
            lineHeight = std::max(lineHeight, QFontMetrics(HeaderFooterFont(item), device).height());
        height += lineHeight;
    }
    if (!Painter)
        return height;
    Painter->save();
    const QRect box(left, Top, right - left, height);
    if (Shaded) {
        Painter->fillRect(box, QColor(0xE0, 0xE0, 0xE0));
        Painter->setPen(QPen(Qt::black, 0));
        Painter->drawRect(box);
    }
    Painter->setPen(Qt::black);
    int y = Top + inner;
    for (const auto &[line, items] : lines) {
        int lineHeight = 0;
        for (const THeaderFooterItem &item : items)
            lineHeight = std::max(lineHeight, QFontMetrics(HeaderFooterFont(item), device).height());
        for (const THeaderFooterItem &item : items) {
            Painter->setFont(HeaderFooterFont(item));
            Painter->drawText(QRect(left + indent, y, right - left - 2 * indent, lineHeight),
                              int(item.Alignment | Qt::AlignVCenter), Expand(item.Text, Page));
        }
        y += lineHeight;
    }
    Painter->restore();
    return height;
}

void TZelTextPrinter::formatPage(QPainter &Painter, bool Drawing, QRect &Area, int PageNumber)
{
    // Pages that are only laid out count too, which is what the first pass of PrintEditor relies
    // on.
    FLastPage = std::max(FLastPage, PageNumber);
    QPainter *painter = Drawing ? &Painter : nullptr;
    const int headerTop = Millimetres(HeaderMargin);
    const int headerHeight = HeaderFooter(painter, Header, headerTop, PageNumber, true);
    // The footer is measured before it is drawn because it is placed upwards from the bottom of
    // the paper.
    const int footerHeight = HeaderFooter(nullptr, Footer, 0, PageNumber, false);
    const int footerTop = height() - Millimetres(FooterMargin) - footerHeight;
    if (painter)
        HeaderFooter(painter, Footer, footerTop, PageNumber, false);
    int top = Millimetres(TopMargin);
    // A tall header pushes the text down: 12 mm high from 15 mm, it ends at 27, and with the gap
    // the text starts at 29 mm instead of 25.
    if (headerHeight > 0)
        top = std::max(top, headerTop + headerHeight + Millimetres(Gap));
    int bottom = height() - Millimetres(BottomMargin);
    if (footerHeight > 0)
        bottom = std::min(bottom, footerTop - Millimetres(Gap));
    const int left = Millimetres(LeftMargin);
    // The height stays at least 1 even where header and footer leave no room between them.
    Area = QRect(left, top, width() - Millimetres(RightMargin) - left, std::max(1, bottom - top));
}

bool TZelTextPrinter::PrintEditor(QsciScintilla &Editor, QPainter &Painter)
{
    FPrintTime = QDateTime::currentDateTime();
    // Must live through both passes, since tab width and margin decide where lines wrap; its
    // destructor restores the view on each return.
    const TPrintViewSettings view(Editor);
    const int defaultSize =
        int(Editor.SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE, QsciScintillaBase::STYLE_DEFAULT));
    // The magnification is added to the font sizes in points: a default size of 10 gives 8 - 10 =
    // -2, so default text prints at 8.
    setMagnification(defaultSize > 0 ? BodyPointSize - defaultSize : 0);
    if (Editor.length() == 0) {
        // An empty text still gives a page with its header and footer.
        FPageCount = 1;
        QRect area(0, 0, width(), height());
        formatPage(Painter, true, area, 1);
        return true;
    }
    // A first pass lays the pages out without drawing, so that the header can name the page count.
    const QPageRanges ranges = pageRanges();
    constexpr int beyond = 1000000;
    // printRange still lays out the pages before the range to find where it starts, calling
    // formatPage for each with Drawing false. The caller's own range is saved above and put back
    // before the real print.
    setFromTo(beyond, beyond);
    // formatPage only ever raises this value, so the count of a longer earlier print would
    // otherwise remain.
    FLastPage = 0;
    FPageCount = 0;
    printRange(&Editor, Painter);
    FPageCount = FLastPage;
    setPageRanges(ranges);
    return printRange(&Editor, Painter);
}

void TZelTextPrinter::PrintEditor(QsciScintilla &Editor)
{
    const QString target = outputFormat() == QPrinter::PdfFormat ? outputFileName() : printerName();
    QPainter painter;
    if (!painter.begin(this))
        throw EZelError(QStringLiteral("Cannot print to %1.").arg(target));
    const bool printed = PrintEditor(Editor, painter);
    // end() stands first so that the painter is closed even when printing has failed.
    if (!painter.end() || !printed)
        throw EZelError(QStringLiteral("Printing to %1 failed.").arg(target));
}

} // namespace ferrolin
