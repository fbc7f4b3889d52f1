#pragma once

// The print preview of an editor's text as the text printer lays it out: opened at 100 %, a left
// click on the page zooms in and a right click zooms out, Print sends the pages to the printer.

#include "ui/DefPreviewFrmUn.h"

class QPrintPreviewWidget;
class QsciScintilla;

namespace ferrolin {

class TZelTextPrinter;

class TSePrintPreviewFrm : public TDefPreviewFrm
{
    Q_OBJECT

public:
    TSePrintPreviewFrm(TZelTextPrinter &Printer, QsciScintilla &Editor, QWidget *Parent = nullptr);

    QPrintPreviewWidget *SynEditPrintPreview = nullptr;

    // The scale in percent; Whole Page and Page Width give what they show.
    int ScalePercent() const;
    void SetScalePercent(int Percent);
    // A mouse button pressed on the page.
    void PageClicked(Qt::MouseButton Button);

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void ScaleChosen(QAction *Item);
    void PreviewChanged();
    void PrintClick();
    void SavePdfClick();
    void SetupClick();

    TZelTextPrinter &FPrinter;
    QsciScintilla &FEditor;
    bool FShown = false;
};

} // namespace ferrolin
