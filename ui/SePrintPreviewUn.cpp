/*
 * Previews an editor's text with the same TZelTextPrinter that later prints it, so screen and
 * paper both come from PrintEditor. The preview widget emits paintRequested when it needs pages,
 * and the handler paints the editor onto the printer it is given. Tool bar, scale menu and clicks
 * on the page end in the widget's page and zoom setters. Printer and editor are held by reference
 * and must outlive the window.
 */
#include "ui/SePrintPreviewUn.h"

#include "ui/DefPreviewFrmUi.h"
#include "ui/ZelPrompts.h"
#include "ui/ZelTextPrinter.h"

#include <QAction>
#include <QActionGroup>
#include <QGraphicsView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ferrolin {

namespace {

// Negative tags cannot be mistaken for a percent, and ScaleChosen takes whatever is not one of
// these two as a percent.
constexpr int PageWidthTag = -2;
constexpr int WholePageTag = -1;

} // namespace

TSePrintPreviewFrm::TSePrintPreviewFrm(TZelTextPrinter &Printer, QsciScintilla &Editor, QWidget *Parent)
    : TDefPreviewFrm(Parent)
    , FPrinter(Printer)
    , FEditor(Editor)
{
    // Closing only hides the window; the object stays until its creator or its parent deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // From here on the base's tags 8 and 9 find nothing in this window: the two items answer to -2
    // and -1.
    ScaleItem(8)->setData(PageWidthTag);
    ScaleItem(9)->setData(WholePageTag);
    SynEditPrintPreview = new QPrintPreviewWidget(&Printer, this);
    SynEditPrintPreview->fitInView();
    Ui->Body->addWidget(SynEditPrintPreview);
    // Mouse presses on the page arrive at the viewport of the graphics view inside the preview
    // widget, not at the widget itself, so the filter has to sit there.
    if (auto *view = SynEditPrintPreview->findChild<QGraphicsView *>())
        view->viewport()->installEventFilter(this);
    connect(SynEditPrintPreview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *Target) {
        // The painter lives for this one request; its destructor ends the painting before the
        // widget goes on to show the pages.
        QPainter painter(Target);
        FPrinter.PrintEditor(FEditor, painter);
    });
    connect(SynEditPrintPreview, &QPrintPreviewWidget::previewChanged, this,
            &TSePrintPreviewFrm::PreviewChanged);
    connect(Ui->pmnScale, &QMenu::triggered, this, &TSePrintPreviewFrm::ScaleChosen);
    connect(Ui->tbPrint, &QToolButton::clicked, this, &TSePrintPreviewFrm::PrintClick);
    connect(Ui->tbSavePdf, &QToolButton::clicked, this, &TSePrintPreviewFrm::SavePdfClick);
    connect(Ui->tbPrinterSetupDialog, &QToolButton::clicked, this, &TSePrintPreviewFrm::SetupClick);
    connect(Ui->tbPrevPage, &QToolButton::clicked, this,
            [this] { SynEditPrintPreview->setCurrentPage(SynEditPrintPreview->currentPage() - 1); });
    connect(Ui->tbNextPage, &QToolButton::clicked, this,
            [this] { SynEditPrintPreview->setCurrentPage(SynEditPrintPreview->currentPage() + 1); });
    // Pages of a text are made at once: there is nothing to stop.
    Ui->tbStop->setEnabled(false);
    setWindowState(Qt::WindowMaximized);
}

// The base runs first so that the pages exist. The rest happens on the first showing alone, so a
// window shown again keeps its page and zoom.
void TSePrintPreviewFrm::showEvent(QShowEvent *Event)
{
    TDefPreviewFrm::showEvent(Event);
    if (FShown)
        return;
    FShown = true;
    // The preview built its pages when it was first shown.
    SynEditPrintPreview->setCurrentPage(1);
    // The printer is named on the button only when output really goes to one: with a PDF format or
    // an empty name the plain hint stays.
    if (PrinterInstalled() && FPrinter.outputFormat() == QPrinter::NativeFormat &&
        !FPrinter.printerName().isEmpty()) {
        const QString name = FPrinter.printerName();
        Ui->tbPrint->setToolTip(QStringLiteral("Print (") + name + QLatin1Char(')'));
        Ui->tbPrint->setStatusTip(QStringLiteral("Print the document on ") + name);
    }
    // Replaces the whole page view that the constructor chose.
    SetScalePercent(100);
    // The first page from its top, where its header is.
    if (auto *view = SynEditPrintPreview->findChild<QGraphicsView *>())
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
}

// Rounded, since a factor such as 1.1 times 100 is not exactly 110 in floating point.
int TSePrintPreviewFrm::ScalePercent() const
{
    return qRound(SynEditPrintPreview->zoomFactor() * 100);
}

void TSePrintPreviewFrm::SetScalePercent(int Percent)
{
    SynEditPrintPreview->setZoomMode(QPrintPreviewWidget::CustomZoom);
    // Dividing by 100.0 keeps the fraction: 75 gives 0.75, where an integer division would give 0.
    SynEditPrintPreview->setZoomFactor(Percent / 100.0);
}

void TSePrintPreviewFrm::ScaleChosen(QAction *Item)
{
    const int tag = Item->data().toInt();
    if (tag == PageWidthTag)
        SynEditPrintPreview->fitToWidth();
    else if (tag == WholePageTag)
        SynEditPrintPreview->fitInView();
    else
        SetScalePercent(tag);
}

void TSePrintPreviewFrm::PageClicked(Qt::MouseButton Button)
{
    if (Button == Qt::LeftButton) {
        // From the whole page view the first left click goes to 100 %, whatever factor that view
        // has. Further clicks double it up to the limit: 100, 200, 400.
        if (SynEditPrintPreview->zoomMode() == QPrintPreviewWidget::FitInView)
            SetScalePercent(100);
        else
            SetScalePercent(std::min(400, ScalePercent() * 2));
    } else if (Button == Qt::RightButton || Button == Qt::MiddleButton) {
        // Halves with integer division and stops at 25: 150 becomes 75, then 37, then 25.
        SetScalePercent(std::max(25, ScalePercent() / 2));
    }
}

// Watched needs no test, as this class installs the filter on the page viewport alone.
bool TSePrintPreviewFrm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::MouseButtonPress) {
        PageClicked(static_cast<QMouseEvent *>(Event)->button());
        // The press ends here, so the graphics view does not act on it as well.
        return true;
    }
    return TDefPreviewFrm::eventFilter(Watched, Event);
}

void TSePrintPreviewFrm::PreviewChanged()
{
    Ui->spPage->setText(QStringLiteral(" Page: ") + QString::number(SynEditPrintPreview->currentPage()));
}

// A cancelled choice prints nothing. Otherwise the choice is already stored in FPrinter, which
// PrintEditor then uses.
void TSePrintPreviewFrm::PrintClick()
{
    if (ChoosePrintTarget(FPrinter))
        ShowingErrors([this] { FPrinter.PrintEditor(FEditor); });
}

void TSePrintPreviewFrm::SavePdfClick()
{
    if (ChoosePdfFile(FPrinter))
        ShowingErrors([this] { FPrinter.PrintEditor(FEditor); });
}

void TSePrintPreviewFrm::SetupClick()
{
    Prompts().SetupPrinter(FPrinter);
    // Has the widget request its pages again, so they are laid out with the printer's present
    // settings.
    SynEditPrintPreview->updatePreview();
}

} // namespace ferrolin
