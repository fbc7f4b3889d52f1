#include "ui/DefPreviewFrmUn.h"

#include "ui/ZelImages.h"
#include "ui/ZelPartNames.h"
#include "ui/ZelPrompts.h"
#include "ui/ZelTBU.h"
#include "ui/ZelTheme.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace ferrolin {

bool PrinterInstalled()
{
    return !QPrinterInfo::availablePrinters().isEmpty();
}

bool ChoosePdfFile(QPrinter &Printer)
{
    QString fileName =
        Prompts().SaveFileName(QStringLiteral("PDF document (*.pdf)|*.pdf"), QStringLiteral("pdf"));
    if (fileName.isEmpty())
        return false;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".pdf");
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(fileName);
    return true;
}

bool ChoosePrintTarget(QPrinter &Printer)
{
    if (PrinterInstalled())
        return Prompts().ChoosePrinter(Printer);
    return ChoosePdfFile(Printer);
}

TDefPreviewFrm::TDefPreviewFrm(QWidget *Parent)
    : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Print Preview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    adp = new QWidget(this);
    adp->setProperty(ToolBarDockProperty, true);
    adp->setFixedHeight(30);
    auto *dock = new QVBoxLayout(adp);
    dock->setContentsMargins(0, 0, 0, 0);
    tb = new QToolBar(adp);
    tb->setMovable(false);
    tb->setFloatable(false);
    tb->setIconSize(QSize(16, 16));
    dock->addWidget(tb);
    layout->addWidget(adp);

    tbPrint = AddButton(QStringLiteral("Print"), QStringLiteral("Print"), imgPrint, 24);
    tbSavePdf =
        AddButton(QStringLiteral("Save as PDF"), QStringLiteral("Save the pages as a PDF file"), imgSave, 24);
    tbPrinterSetupDialog =
        AddButton(QStringLiteral("Setup"), QStringLiteral("Printer setup"), imgPrinterSetup, 24);
    tbScale = AddButton(QStringLiteral("Scale"), QStringLiteral("Scale"), imgScale, 36);
    auto *s3 = new QWidget(tb);
    s3->setFixedWidth(10);
    tb->addWidget(s3);
    tbPrevPage = AddButton(QStringLiteral("Previous"), QStringLiteral("Previous page"), imgPreviousPage, 24);
    tbNextPage = AddButton(QStringLiteral("Next"), QStringLiteral("Next page"), imgNextPage, 24);
    tbStop = AddButton(QStringLiteral("Stop"), QStringLiteral("Stop"), imgStop, 24);
    tbClose = AddButton(QStringLiteral("Close"), QStringLiteral("Close preview"), -1, 36);
    tbClose->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Without a printer the pages can still go to a PDF file.
    const bool printer = PrinterInstalled();
    for (QAction *action : tb->actions())
        if (tb->widgetForAction(action) == tbSavePdf)
            action->setVisible(!printer);
    tbPrint->setEnabled(printer);

    pmnScale = new QMenu(this);
    ScaleItems = new QActionGroup(this);
    ScaleItems->setExclusive(true);
    for (int percent : {500, 200, 150, 100, 75, 50, 25, 10}) {
        QAction *item = pmnScale->addAction(QString::number(percent) + QLatin1Char('%'));
        item->setData(percent);
    }
    pmnScale->addSeparator();
    pmnScale->addAction(QStringLiteral("Page Width"))->setData(8);
    pmnScale->addAction(QStringLiteral("Whole Page"))->setData(9);
    for (QAction *item : pmnScale->actions()) {
        if (item->isSeparator())
            continue;
        item->setCheckable(true);
        ScaleItems->addAction(item);
    }
    ScaleItem(9)->setChecked(true);
    tbScale->setMenu(pmnScale);
    tbScale->setPopupMode(QToolButton::InstantPopup);
    connect(tbClose, &QToolButton::clicked, this, &QWidget::close);

    Body = new QVBoxLayout;
    Body->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(Body, 1);

    sp = new QStatusBar(this);
    spPage = new QLabel(sp);
    spSecond = new QLabel(sp);
    spSecond->setFixedWidth(78);
    sp->addWidget(spPage, 1);
    sp->addPermanentWidget(spSecond);
    layout->addWidget(sp);
    SetUseLargeIcons(LargeToolBarIcons);
    NameParts({{adp, "adp"},
               {tb, "tb"},
               {tbPrint, "tbPrint"},
               {tbSavePdf, "tbSavePdf"},
               {tbPrinterSetupDialog, "tbPrinterSetupDialog"},
               {tbScale, "tbScale"},
               {tbPrevPage, "tbPrevPage"},
               {tbNextPage, "tbNextPage"},
               {tbStop, "tbStop"},
               {tbClose, "tbClose"},
               {pmnScale, "pmnScale"},
               {ScaleItems, "ScaleItems"},
               {sp, "sp"},
               {spPage, "spPage"},
               {spSecond, "spSecond"}});
}

QToolButton *TDefPreviewFrm::AddButton(const QString &Caption, const QString &Hint, int Image, int Width)
{
    auto *button = new QToolButton(tb);
    button->setText(Caption);
    button->setToolTip(Hint);
    if (Image >= 0)
        button->setIcon(ZelImages().Image(Image));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFixedSize(Width, 24);
    button->setAutoRaise(true);
    tb->addWidget(button);
    return button;
}

QAction *TDefPreviewFrm::ScaleItem(int Tag) const
{
    for (QAction *item : ScaleItems->actions())
        if (item->data().toInt() == Tag)
            return item;
    return nullptr;
}

void TDefPreviewFrm::SetUseLargeIcons(bool Value)
{
    FUseLargeIcons = Value;
    if (!Value) {
        CompactToolBars(this);
        return;
    }
    SizeToolBar(*tb, true);
    for (QWidget *widget : tb->findChildren<QWidget *>())
        if (!qobject_cast<QToolButton *>(widget) && widget->parentWidget() == tb)
            widget->setFixedHeight(52);
}

} // namespace ferrolin
