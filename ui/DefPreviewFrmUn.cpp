/*
 * Builds the common preview dialog in one constructor pass and leaves its widgets in the TUi
 * struct, through which a descendant connects the buttons and adds its page view to Body. Only
 * Close is connected here; the other buttons wait for the descendant. The scale menu carries its
 * meaning as an integer in each item's data, which ScaleItem searches. The free functions settle
 * where a print goes: they ask for a printer or for a PDF file and report a cancelled prompt as
 * false, so a caller must test the result before it prints.
 */
#include "ui/DefPreviewFrmUn.h"
#include "ui/DefPreviewFrmUi.h"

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

// Asks the system anew on each call, so the answer can differ between the building of the tool bar
// and a later print.
bool PrinterInstalled()
{
    return !QPrinterInfo::availablePrinters().isEmpty();
}

// Printer is changed only after a name was chosen; a cancelled prompt leaves its format and file
// name as they were. Once set, both stay with Printer after the return.
bool ChoosePdfFile(QPrinter &Printer)
{
    QString fileName =
        Prompts().SaveFileName(QStringLiteral("PDF document (*.pdf)|*.pdf"), QStringLiteral("pdf"));
    if (fileName.isEmpty())
        return false;
    // A name without a suffix gets one, "report" becoming "report.pdf"; a name that has one, such
    // as "report.txt", is kept as typed.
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

// Defined here because the unique_ptr member needs the complete TUi to delete it, and the class
// header only declares that struct.
TDefPreviewFrm::~TDefPreviewFrm() = default;

// The order of the steps counts: AddButton needs the tool bar, ScaleItem needs the filled action
// group, and SetUseLargeIcons sizes buttons that must exist by then.
TDefPreviewFrm::TDefPreviewFrm(QWidget *Parent)
    : QDialog(Parent)
    , Ui(std::make_unique<TUi>())
{
    setWindowTitle(QStringLiteral("Print Preview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Ui->adp = new QWidget(this);
    Ui->adp->setProperty(ToolBarDockProperty, true);
    Ui->adp->setFixedHeight(30);
    auto *dock = new QVBoxLayout(Ui->adp);
    dock->setContentsMargins(0, 0, 0, 0);
    Ui->tb = new QToolBar(Ui->adp);
    Ui->tb->setMovable(false);
    Ui->tb->setFloatable(false);
    Ui->tb->setIconSize(QSize(16, 16));
    dock->addWidget(Ui->tb);
    layout->addWidget(Ui->adp);

    Ui->tbPrint = AddButton(QStringLiteral("Print"), QStringLiteral("Print"), imgPrint, 24);
    Ui->tbSavePdf =
        AddButton(QStringLiteral("Save as PDF"), QStringLiteral("Save the pages as a PDF file"), imgSave, 24);
    Ui->tbPrinterSetupDialog =
        AddButton(QStringLiteral("Setup"), QStringLiteral("Printer setup"), imgPrinterSetup, 24);
    Ui->tbScale = AddButton(QStringLiteral("Scale"), QStringLiteral("Scale"), imgScale, 36);
    // An empty widget of fixed width serves as a gap between the scale button and the page
    // buttons.
    auto *s3 = new QWidget(Ui->tb);
    s3->setFixedWidth(10);
    Ui->tb->addWidget(s3);
    Ui->tbPrevPage =
        AddButton(QStringLiteral("Previous"), QStringLiteral("Previous page"), imgPreviousPage, 24);
    Ui->tbNextPage = AddButton(QStringLiteral("Next"), QStringLiteral("Next page"), imgNextPage, 24);
    Ui->tbStop = AddButton(QStringLiteral("Stop"), QStringLiteral("Stop"), imgStop, 24);
    // Image -1 makes AddButton skip the icon, so the icon-only style it sets has to be replaced by
    // text on the next line.
    Ui->tbClose = AddButton(QStringLiteral("Close"), QStringLiteral("Close preview"), -1, 36);
    Ui->tbClose->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Without a printer the pages can still go to a PDF file.
    const bool printer = PrinterInstalled();
    // A tool bar shows an added widget through the action that wraps it, so that action is looked
    // up and hidden; hiding the button itself would not last.
    for (QAction *action : Ui->tb->actions())
        if (Ui->tb->widgetForAction(action) == Ui->tbSavePdf)
            action->setVisible(!printer);
    Ui->tbPrint->setEnabled(printer);

    Ui->pmnScale = new QMenu(this);
    Ui->ScaleItems = new QActionGroup(this);
    Ui->ScaleItems->setExclusive(true);
    for (int percent : {500, 200, 150, 100, 75, 50, 25, 10}) {
        QAction *item = Ui->pmnScale->addAction(QString::number(percent) + QLatin1Char('%'));
        // The percent itself is the tag: the item "75%" carries 75.
        item->setData(percent);
    }
    Ui->pmnScale->addSeparator();
    // Tags 8 and 9 stay clear of the percents, the smallest of which is 10.
    Ui->pmnScale->addAction(QStringLiteral("Page Width"))->setData(8);
    Ui->pmnScale->addAction(QStringLiteral("Whole Page"))->setData(9);
    for (QAction *item : Ui->pmnScale->actions()) {
        // The menu lists its separator among the actions; it must stay out of the checkable group.
        if (item->isSeparator())
            continue;
        item->setCheckable(true);
        Ui->ScaleItems->addAction(item);
    }
    // Works only once the loop above has filled the group, since ScaleItem would return null
    // before that.
    ScaleItem(9)->setChecked(true);
    Ui->tbScale->setMenu(Ui->pmnScale);
    Ui->tbScale->setPopupMode(QToolButton::InstantPopup);
    connect(Ui->tbClose, &QToolButton::clicked, this, &QWidget::close);

    Ui->Body = new QVBoxLayout;
    Ui->Body->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives Body the spare height, while tool bar and status bar keep theirs.
    layout->addLayout(Ui->Body, 1);

    Ui->sp = new QStatusBar(this);
    Ui->spPage = new QLabel(Ui->sp);
    Ui->spSecond = new QLabel(Ui->sp);
    Ui->spSecond->setFixedWidth(78);
    Ui->sp->addWidget(Ui->spPage, 1);
    Ui->sp->addPermanentWidget(Ui->spSecond);
    layout->addWidget(Ui->sp);
    SetUseLargeIcons(LargeToolBarIcons);
    NameParts({{Ui->adp, "adp"},
               {Ui->tb, "tb"},
               {Ui->tbPrint, "tbPrint"},
               {Ui->tbSavePdf, "tbSavePdf"},
               {Ui->tbPrinterSetupDialog, "tbPrinterSetupDialog"},
               {Ui->tbScale, "tbScale"},
               {Ui->tbPrevPage, "tbPrevPage"},
               {Ui->tbNextPage, "tbNextPage"},
               {Ui->tbStop, "tbStop"},
               {Ui->tbClose, "tbClose"},
               {Ui->pmnScale, "pmnScale"},
               {Ui->ScaleItems, "ScaleItems"},
               {Ui->sp, "sp"},
               {Ui->spPage, "spPage"},
               {Ui->spSecond, "spSecond"}});
}

// Each call appends to the tool bar, so the order of the calls is the order on screen. A negative
// Image leaves the button without an icon.
QToolButton *TDefPreviewFrm::AddButton(const QString &Caption, const QString &Hint, int Image, int Width)
{
    auto *button = new QToolButton(Ui->tb);
    button->setText(Caption);
    button->setToolTip(Hint);
    if (Image >= 0)
        button->setIcon(ZelImages().Image(Image));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFixedSize(Width, 24);
    button->setAutoRaise(true);
    Ui->tb->addWidget(button);
    return button;
}

// Compares with the data an item holds now: after a descendant retags an item, it is found under
// its new tag alone.
QAction *TDefPreviewFrm::ScaleItem(int Tag) const
{
    for (QAction *item : Ui->ScaleItems->actions())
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
    SizeToolBar(*Ui->tb, true);
    // The search also goes down into nested children, hence the parent test. What remains are
    // direct children that are no buttons, such as the gap widget, which get their height here.
    for (QWidget *widget : Ui->tb->findChildren<QWidget *>())
        if (!qobject_cast<QToolButton *>(widget) && widget->parentWidget() == Ui->tb)
            widget->setFixedHeight(52);
}

} // namespace ferrolin
