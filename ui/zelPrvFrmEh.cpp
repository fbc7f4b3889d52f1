/*
 * Shows a grid's printed pages in a window and sends the same pages to a printer or a PDF file.
 * The preview widget asks for pages by a signal, and PaintPages answers it by running the grid
 * printer, for the screen and for output alike. FProducing marks that run; events are handled
 * between pages, so a stop or a close can arrive in the middle and is noted in FAbort or
 * FNeedClose. PreviewChanged then carries out a postponed close or brings the buttons, page text
 * and title up to date.
 */
#include "ui/zelPrvFrmEh.h"

#include "ui/DefPreviewFrmUi.h"
#include "ui/ZelGridPrinter.h"
#include "ui/ZelPrompts.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace ferrolin {

namespace {

// The zoom of the scale items 0 to 7, in percent; 8 fits the page width, 9 the whole page.
constexpr int ViewPercents[] = {500, 200, 150, 100, 75, 50, 25, 10};
constexpr int PageWidthMode = 8;
constexpr int WholePageMode = 9;

} // namespace

TzelPreviewFormEh::TzelPreviewFormEh(std::unique_ptr<TZelGridPrinter> GridPrinter, QWidget *Parent)
    : TDefPreviewFrm(Parent)
    , FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution))
    , FGridPrinter(std::move(GridPrinter))
{
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Preview"));
    // The tags follow the order of the actions, and SetViewMode uses tags 0 to 7 as indexes into
    // ViewPercents, so the menu and the table must keep the same order.
    int tag = 0;
    for (QAction *item : Ui->ScaleItems->actions())
        item->setData(tag++);
    PreviewEh1 = new QPrintPreviewWidget(FPrinter.get(), this);
    // Shown once the form is on the screen, so the form answers while the pages are being made.
    PreviewEh1->hide();
    Ui->Body->addWidget(PreviewEh1);
    FMakingPages = new QLabel(this);
    FMakingPages->setAlignment(Qt::AlignCenter);
    FMakingPages->hide();
    Ui->Body->addWidget(FMakingPages, 1);
    connect(PreviewEh1, &QPrintPreviewWidget::paintRequested, this, &TzelPreviewFormEh::PaintPages);
    connect(PreviewEh1, &QPrintPreviewWidget::previewChanged, this, &TzelPreviewFormEh::PreviewChanged);
    connect(Ui->pmnScale, &QMenu::triggered, this,
            [this](QAction *Item) { SetViewMode(Item->data().toInt()); });
    for (QToolButton *button : {Ui->tbPrevPage, Ui->tbNextPage}) {
        button->setAutoRepeat(true);
        button->setAutoRepeatDelay(400);
        button->setAutoRepeatInterval(100);
    }
    connect(Ui->tbPrevPage, &QToolButton::clicked, this, [this] { PageButtonClicked(-1); });
    connect(Ui->tbNextPage, &QToolButton::clicked, this, [this] { PageButtonClicked(1); });
    connect(Ui->tbStop, &QToolButton::clicked, this, &TzelPreviewFormEh::Abort);
    connect(Ui->tbPrint, &QToolButton::clicked, this, &TzelPreviewFormEh::PrintClick);
    connect(Ui->tbSavePdf, &QToolButton::clicked, this, &TzelPreviewFormEh::SavePdfClick);
    connect(Ui->tbPrinterSetupDialog, &QToolButton::clicked, this, [this] {
        if (OnPrinterSetup)
            OnPrinterSetup();
    });
    setWindowState(Qt::WindowMaximized);
    // Sets the buttons for the start. OnPrinterSetup is still empty here, so Setup stays disabled
    // until a later call finds it installed.
    PreviewChanged();
}

TzelPreviewFormEh::~TzelPreviewFormEh() = default;

void TzelPreviewFormEh::Produce()
{
    if (isHidden())
        show();
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    raise();
    activateWindow();
    // The preview widget asks for its pages when it is first shown; after that they have to be
    // asked for anew.
    if (PreviewEh1->isHidden())
        PreviewEh1->show();
    else
        PreviewEh1->updatePreview();
}

void TzelPreviewFormEh::PaintPages(QPrinter *Target)
{
    // Set before PreviewChanged, so that Stop is enabled and the other buttons are disabled during
    // the run. A stop left from an earlier run is cleared.
    FProducing = true;
    FAbort = false;
    PreviewChanged();
    // The pages shown so far are being replaced and must not be drawn meanwhile.
    const bool shown = PreviewEh1->isVisible();
    if (shown)
        PreviewEh1->hide();
    FMakingPages->show();
    {
        // The painter has a block of its own so that it ends, and the document with it, before the
        // preview is shown again.
        QPainter painter(Target);
        FGridPrinter->Print(*Target, painter, [this](int Page, int PageCount) {
            emit PageProduced(Page);
            const QString making = QStringLiteral("Making page %1 of %2").arg(Page).arg(PageCount);
            Ui->spPage->setText(making);
            FMakingPages->setText(making);
            // Lets clicks and keys through between pages, which is how Abort gets called while
            // this runs. Its flag is read right after, and false asks the grid printer to stop.
            QApplication::processEvents();
            return !FAbort;
        });
    }
    FMakingPages->hide();
    if (shown)
        PreviewEh1->show();
    FProducing = false;
    // A print to the printer reports no change of the preview: the buttons, and a close asked for
    // meanwhile, follow once it is done.
    QTimer::singleShot(0, this, &TzelPreviewFormEh::PreviewChanged);
}

void TzelPreviewFormEh::Abort()
{
    if (FProducing)
        FAbort = true;
}

void TzelPreviewFormEh::PreviewChanged()
{
    // Carries out the close that closeEvent put off. The flag is cleared first so that the close
    // is asked for once, and the buttons of a closing form are left alone.
    if (!FProducing && FNeedClose) {
        FNeedClose = false;
        close();
        return;
    }
    Ui->tbStop->setEnabled(FProducing);
    Ui->tbClose->setEnabled(!FProducing);
    Ui->tbPrint->setEnabled(!FProducing && PrinterInstalled());
    Ui->tbSavePdf->setEnabled(!FProducing);
    Ui->tbPrinterSetupDialog->setEnabled(!FProducing && OnPrinterSetup != nullptr);
    Ui->tbScale->setEnabled(!FProducing);
    Ui->tbPrevPage->setEnabled(!FProducing && PageIndex() > 1);
    Ui->tbNextPage->setEnabled(!FProducing && PageIndex() < PageCount());
    if (!FProducing)
        Ui->spPage->setText(QString::asprintf("Page %d of %d", PageIndex(), PageCount()));
    if (QAction *item = ScaleItem(FViewMode))
        item->setChecked(true);
    // A document without a title leaves no empty part after the dash.
    const QString document = FPrinter->docName().trimmed();
    setWindowTitle(document.isEmpty() ? QStringLiteral("Preview") : QStringLiteral("Preview - ") + document);
}

int TzelPreviewFormEh::PageIndex() const
{
    return PreviewEh1->currentPage();
}

int TzelPreviewFormEh::PageCount() const
{
    return PreviewEh1->pageCount();
}

// Pages count from 1. A number outside 1 to PageCount leaves the current page, so a step past
// either end does nothing.
void TzelPreviewFormEh::SetPageIndex(int Value)
{
    if (Value >= 1 && Value <= PageCount())
        PreviewEh1->setCurrentPage(Value);
    PreviewChanged();
}

void TzelPreviewFormEh::PageButtonClicked(int Step)
{
    auto *button = qobject_cast<QToolButton *>(sender());
    // A tick of a held button comes while it is down; the release that ends a held press does not
    // step again.
    if (button && button->isDown()) {
        FRepeated = true;
    } else if (FRepeated) {
        FRepeated = false;
        return;
    }
    SetPageIndex(PageIndex() + Step);
}

// Tags 0 to 7 set a fixed zoom: tag 2 gives 150 / 100.0 = 1.5, while dividing by a whole 100 would
// turn 75 percent into 0. A tag outside 0 to 9 is ignored and the current mode stays.
void TzelPreviewFormEh::SetViewMode(int Tag)
{
    if (Tag < 0 || Tag > WholePageMode)
        return;
    FViewMode = Tag;
    if (Tag == PageWidthMode) {
        PreviewEh1->fitToWidth();
    } else if (Tag == WholePageMode) {
        PreviewEh1->fitInView();
    } else {
        PreviewEh1->setZoomMode(QPrintPreviewWidget::CustomZoom);
        PreviewEh1->setZoomFactor(ViewPercents[Tag] / 100.0);
    }
    PreviewChanged();
}

// The widget's print emits paintRequested, so PaintPages makes the pages again, this time for the
// chosen printer.
void TzelPreviewFormEh::PrintClick()
{
    if (Prompts().ChoosePrinter(*FPrinter))
        PreviewEh1->print();
}

void TzelPreviewFormEh::SavePdfClick()
{
    if (ChoosePdfFile(*FPrinter))
        PreviewEh1->print();
}

// The form is deleted on close, so it must not close while PaintPages is still using it. The event
// is ignored, the run is told to stop, and PreviewChanged closes the form once the run is over.
void TzelPreviewFormEh::closeEvent(QCloseEvent *Event)
{
    if (FProducing) {
        Abort();
        FNeedClose = true;
        Event->ignore();
        return;
    }
    TDefPreviewFrm::closeEvent(Event);
}

// Esc during a run only stops it and leaves the form open; when nothing is being made, it closes
// the form.
void TzelPreviewFormEh::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Escape) {
        if (FProducing)
            Abort();
        else
            close();
        return;
    }
    TDefPreviewFrm::keyPressEvent(Event);
}

} // namespace ferrolin
