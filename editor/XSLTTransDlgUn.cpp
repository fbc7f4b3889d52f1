/*
 * Turns the calculation dialog into a bench for trying an XSLT: the inherited script editor holds
 * the XSLT, and two added pages hold the XML to transform and the output. A run takes both texts,
 * transforms them and brings the output page to the front. Whether the inherited TS1 page is
 * visible decides the mode. While it is, the first show loads the stored test document and closing
 * stores it again; ShowForSource hides it, so call that before the dialog is shown.
 */
#include "editor/XSLTTransDlgUn.h"

#include "connectors/XsltTransform.h"
#include "editor/CalculationPropUi.h"
#include "editor/ScriptEditorSetup.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelFormStorage.h"
#include "ui/ZelPartNames.h"
#include "ui/ZelPrompts.h"
#include "ui/ZelTabPages.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ferrolin {

namespace {

// Gives the page back through Page and the editor as the result: tabs are selected by the one,
// texts go through the other. Qt parents own both.
TTextEditorFrame *AddXmlPage(QTabWidget *Pages, const QString &Caption, QWidget **Page)
{
    *Page = new QWidget(Pages);
    auto *layout = new QVBoxLayout(*Page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *editor = new TTextEditorFrame(*Page);
    UseXmlLanguage(*editor);
    layout->addWidget(editor);
    Pages->addTab(*Page, Caption);
    return editor;
}

} // namespace

TXSLTTransDlgFrm::TXSLTTransDlgFrm(QWidget *Parent)
    : TCalculationPropFrm(Parent)
{
    setObjectName(QStringLiteral("XSLTTransDlgFrm"));
    setWindowTitle(QStringLiteral("XSLT"));
    Ui->RunBtn->setText(QStringLiteral("Transform XML"));
    Ui->ResultEdt->hide();
    Ui->lbLanguage->hide();
    Ui->cbScriptType->hide();
    SetTabPageShown(PageControl1, Ui->tsParameters, false);
    PageControl1->setTabText(PageControl1->indexOf(Ui->TabSheet1), QStringLiteral("XSLT"));
    UseXmlLanguage(*Ui->se);
    Ui->se->Command(TTextEditorFrame::ecCalc)->setVisible(false);
    seTestFrm = AddXmlPage(PageControl1, QStringLiteral("XML"), &tsXml);
    seResultFrm = AddXmlPage(PageControl1, QStringLiteral("Result"), &tsResult);
    fs = std::make_unique<TZelFormStorage>(this, QStringLiteral("XMLFrm\\"));
    fs->Storage = &LocalMachineStorage();
    fs->KeepPosition = true;
    fs->KeepSize = true;
    fs->KeepState = true;
    resize(760, 560);
    NameParts(
        {{tsXml, "tsXml"}, {tsResult, "tsResult"}, {seTestFrm, "seTestFrm"}, {seResultFrm, "seResultFrm"}});
}

QString TXSLTTransDlgFrm::Xslt() const
{
    return Ui->se->Text();
}

void TXSLTTransDlgFrm::SetXslt(const QString &Value)
{
    Ui->se->SetText(Value);
}

QString TXSLTTransDlgFrm::TestXml() const
{
    return seTestFrm->Text();
}

void TXSLTTransDlgFrm::SetTestXml(const QString &Value)
{
    seTestFrm->SetText(Value);
}

void TXSLTTransDlgFrm::ShowForSource(const QString &Xslt, const QString &SourceFile)
{
    setWindowTitle(QStringLiteral("Xml Editor"));
    SetTabPageShown(PageControl1, TS1, false);
    SetTabPageShown(PageControl1, Ui->tsParameters, false);
    SetXslt(Xslt);
    PageControl1->setCurrentWidget(Ui->TabSheet1);
    // An empty path, a missing file or a folder fails this test, and the XML page then keeps its
    // text.
    if (QFileInfo(SourceFile).isFile())
        ShowingErrors([&] { seTestFrm->LoadFromFile(SourceFile); });
}

bool TXSLTTransDlgFrm::KeepsTestDocument() const
{
    // TS1 itself is the flag: ShowForSource hides it, so no other state has to be kept in step.
    return PageControl1->isTabVisible(PageControl1->indexOf(TS1));
}

void TXSLTTransDlgFrm::PCChange()
{
    // Opened for a reader's XSLT, the dialog shows its run panel on every page.
    Ui->p->setVisible(!KeepsTestDocument() || PageControl1->currentWidget() == Ui->TabSheet1);
}

void TXSLTTransDlgFrm::showEvent(QShowEvent *Event)
{
    TCalculationPropFrm::showEvent(Event);
    // The language is XSLT whatever the base dialog's language box says.
    UseXmlLanguage(*Ui->se);
    Ui->se->Command(TTextEditorFrame::ecCalc)->setVisible(false);
    // A dialog can be shown more than once; loading again would replace what was typed since.
    if (FShown)
        return;
    FShown = true;
    if (KeepsTestDocument()) {
        // TestXml() is the default, so text set before the show stays when nothing is stored.
        const QString stored =
            fs->Storage->ReadString(fs->StoragePath(), QStringLiteral("XMLTest"), TestXml());
        SetTestXml(stored);
    }
    // No page has changed yet, so the run panel's visibility is set by hand.
    PCChange();
}

void TXSLTTransDlgFrm::done(int Result)
{
    // QDialog brings both accept and reject here, so Cancel stores the document too.
    if (KeepsTestDocument()) {
        fs->Storage->Write(fs->StoragePath(), QStringLiteral("XMLTest"), TestXml().trimmed());
        fs->Storage->Sync();
    }
    TCalculationPropFrm::done(Result);
}

void TXSLTTransDlgFrm::RunBtnClick()
{
    if (Xslt().trimmed().isEmpty()) {
        Prompts().ShowError(QStringLiteral("No XSLT was provided"));
        return;
    }
    if (TestXml().trimmed().isEmpty()) {
        Prompts().ShowError(QStringLiteral("No XML was provided"));
        return;
    }
    ShowingErrors([&] {
        // If this throws, the lines below are skipped: the last result and the current page stay.
        const QString result = TransformXml(TestXml().toUtf8(), Xslt().toUtf8());
        seResultFrm->SetText(result);
        PageControl1->setCurrentWidget(tsResult);
    });
}

} // namespace ferrolin
