/*
 * Sends grids and editor texts to a print target or a preview. One text printer, made on demand by
 * SynEditPrint, serves text prints, text previews and direct grid prints; a grid preview has a
 * printer of its own, which takes over the printer name and paper size. Direct prints ask for a
 * target first and stop when there is none, then run inside ShowingErrors, so an EZelError becomes
 * a message. The QTableView overloads convert with VisibleGrid and pass on to the TGridView ones.
 */
#include "ui/ZelPrinting.h"

#include "foundation/ZelToolsEnvironment.h"
#include "ui/SePrintPreviewUn.h"
#include "ui/ZelGridExport.h"
#include "ui/ZelGridPrinter.h"
#include "ui/ZelTextPrinter.h"
#include "ui/zelPrvFrmEh.h"

#include <QApplication>
#include <QPrinter>
#include <QTableView>

namespace ferrolin {

namespace {

// Keeps what a grid print changes on the process's printer and gives it back afterwards, so a
// later text print is not landscape.
class TPrinterStateGuard
{
public:
    // The orientation is read here, so the guard has to be built before the caller changes it.
    explicit TPrinterStateGuard(QPrinter &Printer)
        : FPrinter(Printer)
        , FOrientation(Printer.pageLayout().orientation())
    {}
    ~TPrinterStateGuard() { FPrinter.setPageOrientation(FOrientation); }
    TPrinterStateGuard(const TPrinterStateGuard &) = delete;
    TPrinterStateGuard &operator=(const TPrinterStateGuard &) = delete;

private:
    QPrinter &FPrinter;
    QPageLayout::Orientation FOrientation;
};

// When no window of the application is active, the dialog belongs to the top-level window that
// holds Fallback.
QWidget *DialogOwner(QWidget &Fallback)
{
    QWidget *active = QApplication::activeWindow();
    return active ? active : Fallback.window();
}

} // namespace

TZelPrinting &ZelPrinting()
{
    static TZelPrinting printing;
    return printing;
}

TZelTextPrinter &TZelPrinting::SynEditPrint()
{
    if (!FSynEditPrint)
        FSynEditPrint = std::make_shared<TZelTextPrinter>();
    return *FSynEditPrint;
}

TzelPreviewFormEh *TZelPrinting::CurrentGridPreview() const
{
    return FCurrentGridPreview.data();
}

void TZelPrinting::SetPrintHeaderFooter()
{
    // Both lists are assigned whole, so calling this before each print replaces the lines instead
    // of adding to them.
    TZelTextPrinter &printer = SynEditPrint();
    printer.Header = {
        {1, QStringLiteral("Page: $PAGENUM$ of $PAGECOUNT$"), Qt::AlignRight, 0},
        {2, QStringLiteral("$TITLE$"), Qt::AlignLeft, 0},
        {2, QStringLiteral("Print Date: $DATE$. Time: $TIME$"), Qt::AlignRight, 6},
    };
    printer.Footer = {
        {1, QStringLiteral("$PAGENUM$/$PAGECOUNT$"), Qt::AlignRight, 0},
        {1, QStringLiteral("Printed by ") + CurrentUserName(), Qt::AlignLeft, 6},
    };
}

void TZelPrinting::PrintSynEdit(QsciScintilla &Se, const QString &Title)
{
    TZelTextPrinter &printer = SynEditPrint();
    if (!ChoosePrintTarget(printer))
        return;
    printer.Title = Title;
    printer.setDocName(Title);
    SetPrintHeaderFooter();
    ShowingErrors([&] { printer.PrintEditor(Se); });
}

void TZelPrinting::PreviewSynEdit(QsciScintilla &Se, const QString &Title)
{
    TZelTextPrinter &printer = SynEditPrint();
    printer.Title = Title;
    printer.setDocName(Title);
    SetPrintHeaderFooter();
    TSePrintPreviewFrm form(printer, Se, DialogOwner(Se));
    form.exec();
}

void TZelPrinting::PrintGrid(QTableView &Grid, const QString &Title)
{
    PrintGrid(VisibleGrid(Grid), Title);
}

void TZelPrinting::PrintGrid(const TGridView &Grid, const QString &Title)
{
    QPrinter &printer = SynEditPrint();
    // Stands before the change to landscape and before the early return, so the old orientation
    // comes back after a cancelled choice as well as after printing.
    const TPrinterStateGuard guard(printer);
    printer.setPageOrientation(QPageLayout::Landscape);
    if (!ChoosePrintTarget(printer))
        return;
    printer.setDocName(Title);
    TZelGridPrinter grid(Grid, Title);
    ShowingErrors([&] { grid.Print(printer); });
}

void TZelPrinting::PrintPreviewGrid(QTableView &Grid, const QString &Title)
{
    PrintPreviewGrid(VisibleGrid(Grid), Title, Grid.window());
}

void TZelPrinting::PrintPreviewGrid(const TGridView &Grid, const QString &Title, QWidget *Owner)
{
    // The preview's own printer starts from the process's printer, in landscape.
    const QPrinter &source = SynEditPrint();
    auto *form = new TzelPreviewFormEh(std::make_unique<TZelGridPrinter>(Grid, Title), Owner);
    QPrinter &printer = form->Printer();
    // A source set to PDF output, or one without a printer name, leaves the preview's printer as
    // the form made it.
    if (source.outputFormat() == QPrinter::NativeFormat && !source.printerName().isEmpty())
        printer.setPrinterName(source.printerName());
    printer.setPageSize(source.pageLayout().pageSize());
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setColorMode(QPrinter::Color);
    printer.setDocName(Title);
    // Each preview's Setup button re-renders that preview, not only the newest.
    form->OnPrinterSetup = [this, form] { PreviewPrinterSetup(form); };
    // This pointer does not own the form: it turns null when the form is destroyed, and a newer
    // preview takes its place while older ones stay open.
    FCurrentGridPreview = form;
    // Comes last, so the pages are made with the paper, orientation and colour mode set above.
    form->Produce();
}

void TZelPrinting::PreviewPrinterSetup(TzelPreviewFormEh *Form)
{
    TzelPreviewFormEh *form = Form ? Form : FCurrentGridPreview.data();
    if (!form)
        return;
    if (Prompts().SetupPrinter(form->Printer()))
        form->Produce();
}

} // namespace ferrolin
