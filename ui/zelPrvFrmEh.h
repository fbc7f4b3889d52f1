#pragma once

// The print preview of a grid as the grid printer lays it out. It is shown while its pages are
// being made, which Stop or Esc cut short; closing it meanwhile waits until they are done. Holding
// Previous or Next steps on, first after 400 ms and then every 100 ms. A closed preview is freed.

#include "ui/DefPreviewFrmUn.h"

#include <functional>
#include <memory>

class QPrintPreviewWidget;
class QPrinter;

namespace ferrolin {

class TZelGridPrinter;

class TzelPreviewFormEh : public TDefPreviewFrm
{
    Q_OBJECT

public:
    TzelPreviewFormEh(std::unique_ptr<TZelGridPrinter> GridPrinter, QWidget *Parent = nullptr);
    ~TzelPreviewFormEh() override;

    QPrintPreviewWidget *PreviewEh1 = nullptr;
    // The printer the pages are made for; its own, so that a grid's settings stay with its preview.
    QPrinter &Printer() { return *FPrinter; }
    TZelGridPrinter &GridPrinter() { return *FGridPrinter; }

    // The Setup button's action; the tools module installs it. Setup stays disabled without one.
    std::function<void()> OnPrinterSetup;

    // Makes the pages (again) and shows the form on top.
    void Produce();
    // Stops the making of pages after the current page.
    void Abort();
    bool Producing() const { return FProducing; }
    bool NeedClose() const { return FNeedClose; }
    int PageIndex() const;
    int PageCount() const;
    void SetPageIndex(int Value);
    // Chooses the scale item with the tag Tag (0 to 9).
    void SetViewMode(int Tag);

signals:
    // A page was made; the form answers the user between pages.
    void PageProduced(int Page);

protected:
    void closeEvent(QCloseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void PaintPages(QPrinter *Target);
    void PreviewChanged();
    void PageButtonClicked(int Step);
    void PrintClick();
    void SavePdfClick();

    // Stands in for the pages while they are made again.
    QLabel *FMakingPages = nullptr;
    std::unique_ptr<QPrinter> FPrinter;
    std::unique_ptr<TZelGridPrinter> FGridPrinter;
    bool FProducing = false;
    bool FAbort = false;
    bool FNeedClose = false;
    // Set while a held page button has stepped on its own, so the release that ends the press
    // adds no step.
    bool FRepeated = false;
    int FViewMode = 9;
};

} // namespace ferrolin
