// Printing and the print previews: a text printed to PDF with its header and footer (read back with
// pdftotext), a grid printed in landscape without turning later text prints, the text preview's
// zoom clicks, and the grid preview's page buttons, production and closing.

#include "ui/SePrintPreviewUn.h"
#include "ui/SqlLogFrameUn.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelGridExport.h"
#include "ui/ZelGridPrinter.h"
#include "ui/ZelPrinting.h"
#include "ui/ZelTextPrinter.h"
#include "ui/zelPrvFrmEh.h"

#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsEnvironment.h"
#include "support/ModalHelpers.h"
#include "support/NamedChild.h"
#include "support/QtTestApplication.h"
#include "support/RecordingPrompts.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// Prints through the real printing code into PDF files and drives the preview windows without a
// user. Tests queue a file name in Prompts.Answers before triggering a print, then read the result
// back through PdfText(), which runs the external pdftotext tool. The preview tests work on the
// live forms instead: they find the buttons by name, click them and compare page numbers, zoom and
// captions. Since preview forms are deleted later rather than at once, these tests deliver the
// deferred deletions themselves before they check that a form is gone.
class Printing : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }
    void SetUp() override
    {
        // Fixed English formats make the printed date comparable with the M/d/yyyy text built in
        // the first test, whatever the machine's locale.
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        Dir = test::makeTempDir();
    }

    // The text of a PDF file, pages separated by form feeds.
    static QString PdfText(const QString &FileName)
    {
        QProcess process;
        // The final "-" sends the text to standard output, where it is read below; -layout keeps
        // the words in their places on the page.
        process.start(QStringLiteral("pdftotext"),
                      {QStringLiteral("-layout"), FileName, QStringLiteral("-")});
        // EXPECT is used here because a failing ASSERT returns without a value, which does not
        // compile in a function returning a QString.
        EXPECT_TRUE(process.waitForFinished(60000)) << "pdftotext did not run";
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // A grid of Rows rows: a number, a name and a hidden column.
    static void FillGrid(QStandardItemModel &Model, QTableView &View, int Rows)
    {
        Model.setHorizontalHeaderLabels({"No", "Name", "Hidden"});
        for (int row = 0; row < Rows; ++row)
            Model.appendRow({new QStandardItem(QString::number(row + 1)),
                             new QStandardItem("Name " + QString::number(row + 1)),
                             new QStandardItem("secret")});
        View.setModel(&Model);
        // The hidden column stays in the model with the word "secret" in its cells, so a print
        // that ignored the view's hidden columns would show that word.
        View.setColumnHidden(2, true);
    }

    test::RecordingPrompts Prompts;
    QString Dir;
};

TEST_F(Printing, ATextPrintsWithTheHeaderAndFooterOnEveryPage)
{
    QTabWidget pages;
    auto *frame = new TTextEditorFrame;
    // The tab widget takes ownership of the frame here. The ampersand marks a mnemonic in the
    // caption, and the header is expected to show the caption without it.
    pages.addTab(frame, "Package &Text");
    QStringList lines;
    for (int i = 1; i <= 130; ++i)
        lines << QStringLiteral("line %1 of the package").arg(i);
    frame->SetLines(lines);
    // Read before printing, to be compared with the value after it.
    const int tabWidth = frame->Editor().tabWidth();
    const QString pdf = Dir + "/text.pdf";
    Prompts.Answers.push_back(pdf);
    frame->Command(TTextEditorFrame::ecPrint)->trigger();
    ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join("\n").toStdString();
    EXPECT_TRUE(Prompts.Informations.isEmpty()) << Prompts.Informations.join("\n").toStdString();

    const QString text = PdfText(pdf);
    // pdftotext ends a page with a form feed, so the split leaves an empty last part; skipping it
    // keeps the part count equal to the page count.
    const QStringList printed = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(printed.size(), 2) << text.toStdString();
    for (int page = 1; page <= 2; ++page) {
        const QString &sheet = printed.at(page - 1);
        EXPECT_TRUE(sheet.contains(QStringLiteral("Page: %1 of 2").arg(page))) << sheet.toStdString();
        EXPECT_TRUE(sheet.contains("Package Text"));
        EXPECT_TRUE(sheet.contains("Print Date: " + QDate::currentDate().toString("M/d/yyyy") + ". Time: "));
        EXPECT_TRUE(sheet.contains(QStringLiteral("%1/2").arg(page)));
        EXPECT_TRUE(sheet.contains("Printed by " + CurrentUserName()));
    }
    EXPECT_TRUE(printed.at(0).contains("line 1 of the package"));
    EXPECT_TRUE(printed.at(1).contains("line 130 of the package"));
    EXPECT_FALSE(printed.at(0).contains("line 130 of the package"));
    // The editor's own view settings are back as they were.
    EXPECT_EQ(frame->Editor().tabWidth(), tabWidth);

    // A title holding a macro is printed as it stands.
    TZelTextPrinter &printer = ZelPrinting().SynEditPrint();
    printer.Title = "$PAGECOUNT$ costs $5";
    // Inserted text is not expanded again: $TITLE$ becomes "$PAGECOUNT$ costs $5", the macro
    // inside it stays, and $PAGENUM$ becomes the 3 passed in.
    EXPECT_EQ(printer.Expand("$TITLE$ on page $PAGENUM$", 3), "$PAGECOUNT$ costs $5 on page 3");

    // Cancelling the print dialog prints nothing.
    frame->Command(TTextEditorFrame::ecPrint)->trigger();
    EXPECT_TRUE(Prompts.Errors.isEmpty());
}

TEST_F(Printing, AGridPrintsInLandscapeAndLeavesTextPrintsUpright)
{
    QStandardItemModel model;
    QTableView view;
    FillGrid(model, view, 3);
    TZelTextPrinter &printer = ZelPrinting().SynEditPrint();
    // A known starting orientation, so that the check after the grid print can tell whether the
    // shared text printer was turned.
    printer.setPageOrientation(QPageLayout::Portrait);
    const QString pdf = Dir + "/grid.pdf";
    Prompts.Answers.push_back(pdf);
    ZelPrinting().PrintGrid(view, "Execution Log");
    ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join("\n").toStdString();
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);

    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains("Execution Log")) << text.toStdString();
    EXPECT_TRUE(text.contains("Name 3"));
    EXPECT_TRUE(text.contains("Page 1 of 1"));
    EXPECT_FALSE(text.contains("secret"));
    QProcess info;
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(60000));
    const QString details = QString::fromUtf8(info.readAllStandardOutput());
    // Captures width and height from the pdfinfo line; a size such as 842 x 595 has the greater
    // number first, which means landscape.
    const QRegularExpression size("Page size:\\s+([0-9.]+) x ([0-9.]+)");
    const QRegularExpressionMatch match = size.match(details);
    ASSERT_TRUE(match.hasMatch()) << details.toStdString();
    EXPECT_GT(match.captured(1).toDouble(), match.captured(2).toDouble()) << "not landscape";
}

TEST_F(Printing, TheTextPreviewOpensAtFullSizeAndZoomsWithTheMouse)
{
    QsciScintilla editor;
    editor.setText("first\nsecond\n");
    bool checked = false;
    // Registered before the preview opens, because PreviewSynEdit does not return until the dialog
    // closes. The flag shows that these checks ran; without it a preview that never opened would
    // pass.
    test::OnNextModal([&](QWidget *Modal) {
        auto *form = qobject_cast<TSePrintPreviewFrm *>(Modal);
        ASSERT_NE(form, nullptr);
        checked = true;
        EXPECT_EQ(form->windowTitle(), "Print Preview");
        EXPECT_EQ(form->SynEditPrintPreview->pageCount(), 1);
        EXPECT_EQ(test::NamedChild<QLabel>(*form, "spPage").text(), " Page: 1");
        EXPECT_EQ(form->ScalePercent(), 100);
        // The print button is enabled with a printer installed and the PDF button is visible
        // without one, so the test holds on machines of both kinds.
        EXPECT_EQ(test::NamedChild<QToolButton>(*form, "tbPrint").isEnabled(), PrinterInstalled());
        EXPECT_NE(test::NamedChild<QToolButton>(*form, "tbSavePdf").isVisible(), PrinterInstalled());
        form->SetScalePercent(75);
        form->PageClicked(Qt::RightButton);
        // A right click halves the scale in whole numbers: 75 / 2 gives 37. At 25 it stays put,
        // the lower limit.
        EXPECT_EQ(form->ScalePercent(), 37);
        form->SetScalePercent(25);
        form->PageClicked(Qt::RightButton);
        EXPECT_EQ(form->ScalePercent(), 25);
        form->SetScalePercent(300);
        form->PageClicked(Qt::LeftButton);
        // A left click doubles the scale up to a limit: 300 would give 600 but stops at 400, and a
        // further click changes nothing.
        EXPECT_EQ(form->ScalePercent(), 400);
        form->PageClicked(Qt::LeftButton);
        EXPECT_EQ(form->ScalePercent(), 400);
        // From a fitted view, a left click goes to 100 percent instead of doubling the current
        // scale.
        form->SynEditPrintPreview->fitInView();
        form->PageClicked(Qt::LeftButton);
        EXPECT_EQ(form->ScalePercent(), 100);
        // Ends the modal dialog; without this click PreviewSynEdit would not return.
        test::NamedChild<QToolButton>(*form, "tbClose").click();
    });
    ZelPrinting().PreviewSynEdit(editor, "Title");
    EXPECT_TRUE(checked);
}

TEST_F(Printing, TheGridPreviewStepsItsPagesAndIsFreedWhenClosed)
{
    QStandardItemModel model;
    QTableView view;
    // Enough rows for at least five pages, so that holding the button can reach page 4 with a page
    // still left to step to.
    FillGrid(model, view, 400);
    view.show();
    ZelPrinting().PrintPreviewGrid(view, "Rows");
    // A QPointer turns null when its object is deleted, which is how the end of the test sees that
    // the form was freed.
    QPointer<TzelPreviewFormEh> form = ZelPrinting().CurrentGridPreview();
    ASSERT_FALSE(form.isNull());
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "Preview - Rows");
    const int pages = form->PageCount();
    ASSERT_GE(pages, 5);
    // Page numbers start at 1. On the first page there is nothing to step back to, and Stop is
    // disabled because production has finished.
    EXPECT_EQ(form->PageIndex(), 1);
    EXPECT_FALSE(test::NamedChild<QToolButton>(*form, "tbPrevPage").isEnabled());
    EXPECT_TRUE(test::NamedChild<QToolButton>(*form, "tbNextPage").isEnabled());
    EXPECT_FALSE(test::NamedChild<QToolButton>(*form, "tbStop").isEnabled());
    EXPECT_EQ(test::NamedChild<QToolButton>(*form, "tbPrint").isEnabled(), PrinterInstalled());
    EXPECT_EQ(test::NamedChild<QLabel>(*form, "spPage").text(), QStringLiteral("Page 1 of %1").arg(pages));

    // The offscreen screen does not maximise: give the form a window's size, as the preview finds
    // its current page from what its view shows.
    form->resize(1200, 800);
    // Lets the event loop deliver the resize and the layout before the current page is read from
    // the view.
    QTest::qWait(50);
    // A short click steps one page; holding steps on; the release adds nothing.
    QTest::mouseClick(&test::NamedChild<QToolButton>(*form, "tbNextPage"), Qt::LeftButton);
    EXPECT_EQ(form->PageIndex(), 2);
    QTest::mousePress(&test::NamedChild<QToolButton>(*form, "tbNextPage"), Qt::LeftButton);
    // The button is still down, so further steps come from its repeating. Going from 2 to at least
    // 4 takes more than the single step a click gives.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->PageIndex() >= 4; }, 5000)) << form->PageIndex();
    QTest::mouseRelease(&test::NamedChild<QToolButton>(*form, "tbNextPage"), Qt::LeftButton);
    const int held = form->PageIndex();
    QTest::qWait(50);
    // Waiting after the release gives a late repeat or a click step the time to show up as a
    // changed page.
    EXPECT_EQ(form->PageIndex(), held);
    form->SetPageIndex(pages);
    EXPECT_FALSE(test::NamedChild<QToolButton>(*form, "tbNextPage").isEnabled());
    EXPECT_TRUE(test::NamedChild<QToolButton>(*form, "tbPrevPage").isEnabled());

    // Set-up makes the pages again; closing frees the form.
    test::NamedChild<QToolButton>(*form, "tbPrinterSetupDialog").click();
    EXPECT_EQ(Prompts.SetupDialogs, 1);
    // The count is unchanged because the recorded dialog left the page set-up as it was.
    EXPECT_EQ(form->PageCount(), pages);
    test::NamedChild<QToolButton>(*form, "tbClose").click();
    // No event loop runs here to carry out a deleteLater, so the pending deletions are delivered
    // by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(ZelPrinting().CurrentGridPreview(), nullptr);
}

// The caption names the document; a grid printed without a title has no empty part after a dash.
TEST_F(Printing, TheGridPreviewsCaptionNamesItsDocumentWhenItHasOne)
{
    QStandardItemModel model;
    QTableView view;
    FillGrid(model, view, 3);
    // A title of blanks counts as no title, like the empty one.
    const struct
    {
        const char *Title;
        const char *Caption;
    } cases[] = {{"Rows", "Preview - Rows"}, {"", "Preview"}, {"  ", "Preview"}};
    for (const auto &c : cases) {
        ZelPrinting().PrintPreviewGrid(view, QString::fromUtf8(c.Title));
        QPointer<TzelPreviewFormEh> form = ZelPrinting().CurrentGridPreview();
        ASSERT_FALSE(form.isNull());
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.Caption)) << c.Title;
        form->close();
    }
    // Frees the closed forms while the model and the view they were made from still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Printing, ClosingTheGridPreviewWhilePagesAreMadeWaitsForThem)
{
    QStandardItemModel model;
    QTableView view;
    FillGrid(model, view, 400);
    // Built directly rather than through ZelPrinting(), so that the handler is connected before
    // Produce() makes the first page.
    QPointer<TzelPreviewFormEh> form =
        new TzelPreviewFormEh(std::make_unique<TZelGridPrinter>(VisibleGrid(view), "Rows"));
    bool openWhileMaking = false;
    int lastPage = 0;
    // The user closes the window as the second page is made.
    QObject::connect(form, &TzelPreviewFormEh::PageProduced, form, [&](int Page) {
        lastPage = Page;
        if (Page != 2)
            return;
        EXPECT_TRUE(test::NamedChild<QToolButton>(*form, "tbStop").isEnabled());
        EXPECT_FALSE(test::NamedChild<QToolButton>(*form, "tbClose").isEnabled());
        form->close();
        // Taken inside the handler, while Produce() is still running: the close is noted in
        // NeedClose() and the form stays visible, since deleting it now would pull it from under
        // its own loop.
        openWhileMaking = form->isVisible() && form->NeedClose();
    });
    form->Produce();
    EXPECT_TRUE(openWhileMaking);
    // Production stopped at the page during which the close was asked for; a third page would have
    // set this to 3.
    EXPECT_EQ(lastPage, 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST_F(Printing, TheSqlLogPrintsItsTableAndItsText)
{
    TSqlLogFrame log;
    log.SetSQL("select 1");
    log.SetMessage("OK.", 0);
    // Finds a menu action by its text. The cast on the last return is needed because a lambda's
    // return statements must agree on one type, and a bare nullptr has its own.
    const auto item = [](QMenu *Menu, const char *Text) {
        for (QAction *action : Menu->actions())
            if (action->text() == QLatin1String(Text))
                return action;
        return static_cast<QAction *>(nullptr);
    };
    // Each file name is queued just before the print that uses it, so the table and the text go to
    // separate files.
    Prompts.Answers.push_back(Dir + "/log-table.pdf");
    item(&test::NamedChild<QMenu>(log, "GridMenu"), "Print")->trigger();
    Prompts.Answers.push_back(Dir + "/log-text.pdf");
    item(&test::NamedChild<QMenu>(log, "TextMenu"), "Print")->trigger();
    ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join("\n").toStdString();
    EXPECT_TRUE(Prompts.Informations.isEmpty());
    EXPECT_TRUE(PdfText(Dir + "/log-table.pdf").contains("select 1"));
    const QString text = PdfText(Dir + "/log-text.pdf");
    EXPECT_TRUE(text.contains("Sql Script Error Log")) << text.toStdString();
    EXPECT_TRUE(text.contains("OK."));
}

} // namespace
