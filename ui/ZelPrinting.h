#pragma once

// The print commands: grids and editor texts to the printer or a PDF file, and their previews. A grid
// prints in landscape, with its title, after the print dialog (or, without a printer, the choice of a
// PDF file); the text printer's orientation stays as it was. Its preview opens beside the other
// windows and is freed when closed. A text prints with the standard header and footer after the
// print dialog; its preview is modal.

#include <QPointer>
#include <QString>

#include <memory>

class QsciScintilla;
class QTableView;
class QWidget;

namespace ferrolin {

struct TGridView;
class TZelTextPrinter;
class TzelPreviewFormEh;

class TZelPrinting
{
public:
    void PrintGrid(QTableView &Grid, const QString &Title);
    void PrintGrid(const TGridView &Grid, const QString &Title);
    void PrintPreviewGrid(QTableView &Grid, const QString &Title);
    void PrintPreviewGrid(const TGridView &Grid, const QString &Title, QWidget *Owner);
    void PrintSynEdit(QsciScintilla &Se, const QString &Title);
    void PreviewSynEdit(QsciScintilla &Se, const QString &Title);
    // The text printer, made on first use and kept with its settings for the process.
    TZelTextPrinter &SynEditPrint();
    // The header and footer of text prints.
    void SetPrintHeaderFooter();
    // The newest grid preview while it is open.
    TzelPreviewFormEh *CurrentGridPreview() const;
    // The Setup button of a grid preview (null: the newest): the printer set-up, then the pages again.
    void PreviewPrinterSetup(TzelPreviewFormEh *Form = nullptr);

private:
    std::shared_ptr<TZelTextPrinter> FSynEditPrint;
    QPointer<TzelPreviewFormEh> FCurrentGridPreview;
};

// The printing of the process, with its printer settings.
TZelPrinting &ZelPrinting();

} // namespace ferrolin
