// The data reader properties dialog: the layout of the chosen source kind. Everything that differs
// per kind comes from the kind's entry; a kind without an entry of its own (one this program has
// no button for) gets the layout of an entry that shows nothing special.

#include "editor/ReaderPropUn.h"

#include "reader/SourceKind.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelFileNameEdit.h"
#include "ui/ZelHostBox.h"
#include "ui/ZelTabPages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QSysInfo>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace ferrolin {

namespace {

// Shows or hides the form row that holds Field (its label with it), or Field alone when it stands in
// no form row.
void ShowRow(QWidget *Field, bool Shown)
{
    for (QWidget *widget = Field; widget && widget->parentWidget(); widget = widget->parentWidget()) {
        auto *form = qobject_cast<QFormLayout *>(widget->parentWidget()->layout());
        if (form && form->indexOf(widget) >= 0) {
            form->setRowVisible(widget, Shown);
            return;
        }
    }
    Field->setVisible(Shown);
}

// The combo's names replaced by Items; the typed text stays.
void ReplaceItems(QComboBox *Combo, const QStringList &Items, bool Sorted)
{
    const QString text = Combo->currentText();
    Combo->clear();
    Combo->addItems(Items);
    if (Sorted)
        Combo->model()->sort(0);
    Combo->setEditText(text);
}

} // namespace

const TSourceForm &TReaderPropFrm::Form() const
{
    static const TSourceForm noButton;
    const TSourceKind &entry = SourceKindOf(FConnection.ConnectionType);
    return entry.Kind == FConnection.ConnectionType ? entry.Form : noButton;
}

void TReaderPropFrm::KindClicked(TDataSourceType Kind)
{
    if (FLoading)
        return;
    FConnection.ConnectionType = Kind;
    cbDataProviderChange();
}

void TReaderPropFrm::LoadServerList(const QString &ListKind)
{
    QStringList names;
    FimpDM.GetServersList(ListKind, names);
    ReplaceItems(cbServer, names, true);
    ReplaceItems(cbBDEDriver, names, false);
}

void TReaderPropFrm::cbDataProviderChange()
{
    const TSourceForm &form = Form();
    const auto shows = [&form](TSourceControl Control) { return form.Shown(Control); };

    SetTabPageShown(PageControl1, tsText, shows(scTextTab));
    SetTabPageShown(PageControl1, tsRestrictions, shows(scRestrictionsTab));
    SetTabPageShown(PageControl1, tsODBC, shows(scConnectionTab));
    SetTabPageShown(PageControl1, tsSourceData, shows(scSourceDataTab));
    PageControl1->setTabText(PageControl1->indexOf(tsODBC),
                             form.Caption.isEmpty() ? QStringLiteral("Connection") : form.Caption);

    fe->Filter = form.FileFilter;
    lDatabase->setText(form.DatabaseLabel);
    lUserName->setText(form.UserLabel);
    if (!form.ServerLabel.isEmpty())
        lServer->setText(form.ServerLabel);
    if (!form.ServerList.isEmpty()) {
        LoadServerList(form.ServerList);
    } else if (!form.ServerItems.isEmpty()) {
        ReplaceItems(cbServer, form.ServerItems, true);
        cbServer->setEditText(FConnection.Logon.Server);
    } else if (form.ServerIsThisComputer) {
        ReplaceItems(cbServer, {QSysInfo::machineHostName()}, true);
        cbServer->setEditText(FConnection.Logon.Server);
    } else if (!shows(scServerDropDown)) {
        // A typed host name: nothing to drop down.
        ReplaceItems(cbServer, {}, false);
    }
    pHost->SetPlain(!shows(scServerDropDown));
    if (!form.DatabaseItems.isEmpty()) {
        ReplaceItems(cbDatabase, form.DatabaseItems, true);
        cbDatabase->setEditText(FConnection.Logon.Database);
    }
    if (form.ChoosesTables)
        rbTables->setChecked(true);

    for (QWidget *tagRow : {static_cast<QWidget *>(cbTableTag), static_cast<QWidget *>(cbRecordTag)})
        ShowRow(tagRow, shows(scXmlTags));
    cbTransformXML->setVisible(shows(scXmlTags));
    cbIgnoreTags->setVisible(shows(scXmlTags));
    cbReduceMemory->setVisible(shows(scReduceMemory));
    gbLinesToSkip->setVisible(shows(scLinesToSkip));
    ShowRow(cbReadFileContent, shows(scReadFileContent));
    cbFileSubdirectories->setVisible(shows(scFileSubdirectories));
    ShowRow(cbDirSubdirectories, shows(scDirectorySubdirectories));
    ShowRow(eFileMask, shows(scFileMask));
    ShowRow(eDirMask, shows(scDirectoryMask));
    ShowRow(cbVersion, shows(scAccessVersion));
    gbDataPorts->setVisible(shows(scDataPorts));
    seSelect->Command(TTextEditorFrame::ecSQL)->setVisible(shows(scBuildSql));
    gbPerTable->setVisible(shows(scPerTableLimit));
    ShowRow(pPort, shows(scPort));
    lResponseFile->setVisible(shows(scResponseFile));
    feResponseFile->setVisible(shows(scResponseFile));
    lEncryption->setVisible(shows(scEncryption));
    cbEncryption->setVisible(shows(scEncryption));
    ShowRow(cbDisableBulkFetch, shows(scDisableBulkFetch));
    tbBuildConnection->setVisible(shows(scBuildConnection));
    pTimeout->setVisible(shows(scTimeout));
    ShowRow(eEmail, shows(scBrightPearl));
    ShowRow(eSearchString, shows(scBrightPearl));
    pProxy->setVisible(shows(scProxy));
    cbBasicAuthentication->setVisible(shows(scProxy));
    ShowRow(eRootNode, shows(scRootNode));
    pLogon->setVisible(shows(scLogon));
    lUserName->setVisible(shows(scUserName));
    eUserName->setVisible(shows(scUserName));
    gbSourceIs->setVisible(shows(scSourceIs));
    ShowRow(cbServer, shows(scServer));
    cbShowSystemTables->setVisible(shows(scShowSystemTables));
    tbUpdateList->setVisible(shows(scUpdateList));
    tbBrowseData->setVisible(shows(scBrowseData));
    ShowRow(cbDatabase, shows(scDatabase));
    cbFileUnicode->setVisible(shows(scFileUnicode));
    pSsl->setVisible(shows(scSsl));
    ShowRow(cbServerUnicode, shows(scSsl));
    cbCompression->setVisible(shows(scCompression));

    QWidget *pages[] = {tsfe, tsDe,     tsOle, tsServer, tsGoogleSpreadSheet, tsURL, tsSalesForce, tsBDE,
                        tSQ,  tsSlemma, tsAD,  tsFTP};
    QWidget *page = pages[int(form.Page)];
    pcConnection->setCurrentWidget(page);
    page->layout()->activate();
    // The kind's page height, or more where this platform's controls need it.
    pcConnection->setFixedHeight(std::max(form.PageHeight, page->layout()->sizeHint().height()));

    QVBoxLayout *linesToSkip = form.LinesToSkipTop > 0 ? FLinesToSkipOnConnection : FLinesToSkipOnText;
    if (linesToSkip->indexOf(gbLinesToSkip) < 0)
        linesToSkip->addWidget(gbLinesToSkip);
    PageControl1->setCurrentWidget(tsGeneral);
}

void TReaderPropFrm::ChooseSourcePage()
{
    pcSource->setCurrentWidget(rbTables->isChecked() ? tsTables : tsSelect);
}

void TReaderPropFrm::ApplyDataPortChoice()
{
    const bool none =
        !rbDataPortAuto->isChecked() && !rbDataPortOne->isChecked() && !rbDataPortRange->isChecked();
    seDataPort->setEnabled(none || rbDataPortOne->isChecked());
    seDataPortFrom->setEnabled(none || rbDataPortRange->isChecked());
    seDataPortTo->setEnabled(none || rbDataPortRange->isChecked());
}

void TReaderPropFrm::showEvent(QShowEvent *Event)
{
    tbBdeAdministrator->setVisible(false);
    PageControl1->setCurrentWidget(tsGeneral);
    cbDataProviderChange();
    if (lbSelectedTerminators->count() == 0)
        lbSelectedTerminators->addItem(QStringLiteral("{CR}+{LF}"));
    ChooseSourcePage();
    // The base dialog's show handler (position, tool-bar sizing) does not run for this dialog; it
    // opens on its first field all the same.
    FocusFirstField(this, {OKBtn, CancelBtn});
    QDialog::showEvent(Event);
}

} // namespace ferrolin
