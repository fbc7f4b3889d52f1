// The data reader properties dialog: the layout of the chosen source kind. Everything that differs
// per kind comes from the kind's entry; a kind without an entry of its own (one this program has
// no button for) gets the layout of an entry that shows nothing special.

#include "editor/ReaderPropUi.h"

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
    // The field may stand inside a container widget that the form really holds, so the search
    // climbs from Field until a widget's parent has a form layout containing that widget. The
    // nearest such row is switched as a whole, with whatever else stands in it. Only the parent's
    // top layout is asked, so a form nested inside another layout is not found.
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
    // Saved first and put back last, because clearing, filling and sorting can each leave another
    // text in the edit line. With empty Items the list goes and the typed text still stays.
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
    // Static, because the method returns a reference that must outlive the call.
    static const TSourceForm noButton;
    // SourceKindOf can hand back the entry of another kind. Comparing Kind detects this, and the
    // default form then takes the place of that entry's form.
    const TSourceKind &entry = SourceKindOf(FConnection.ConnectionType);
    return entry.Kind == FConnection.ConnectionType ? entry.Form : noButton;
}

void TReaderPropFrm::KindClicked(TDataSourceType Kind)
{
    // Button changes made from code arrive here too; while FLoading is set they must not overwrite
    // the connection type.
    if (FLoading)
        return;
    // Stored before the layout runs, since cbDataProviderChange finds its entry through this
    // field.
    FConnection.ConnectionType = Kind;
    cbDataProviderChange();
}

void TReaderPropFrm::LoadServerList(const QString &ListKind)
{
    QStringList names;
    FimpDM.GetServersList(ListKind, names);
    // Both combos get the same names: the servers sorted, the drivers in the order GetServersList
    // gave them.
    ReplaceItems(Ui->cbServer, names, true);
    ReplaceItems(Ui->cbBDEDriver, names, false);
}

void TReaderPropFrm::cbDataProviderChange()
{
    // This method runs on a change of kind and on every show, so the visibility calls below pass
    // both true and false. A widget that was only ever hidden would stay hidden for the next kind.
    const TSourceForm &form = Form();
    const auto shows = [&form](TSourceControl Control) { return form.Shown(Control); };

    SetTabPageShown(Ui->PageControl1, Ui->tsText, shows(scTextTab));
    SetTabPageShown(Ui->PageControl1, Ui->tsRestrictions, shows(scRestrictionsTab));
    SetTabPageShown(Ui->PageControl1, Ui->tsODBC, shows(scConnectionTab));
    SetTabPageShown(Ui->PageControl1, Ui->tsSourceData, shows(scSourceDataTab));
    // The tab is found by its page, not by a fixed number, and an empty Caption falls back to a
    // standard text so that the caption of the previous kind does not linger.
    Ui->PageControl1->setTabText(Ui->PageControl1->indexOf(Ui->tsODBC),
                                 form.Caption.isEmpty() ? QStringLiteral("Connection") : form.Caption);

    Ui->fe->Filter = form.FileFilter;
    Ui->lDatabase->setText(form.DatabaseLabel);
    Ui->lUserName->setText(form.UserLabel);
    // An empty ServerLabel leaves the label's text alone, unlike the two labels above, which take
    // whatever the entry holds.
    if (!form.ServerLabel.isEmpty())
        Ui->lServer->setText(form.ServerLabel);
    // The first source of names that the entry offers wins: a named list, fixed items, then this
    // computer's name. The fixed items and the computer name also bring back the stored server as
    // the text, while LoadServerList keeps what was typed. A kind with a drop-down but none of
    // these sources keeps the names already there.
    if (!form.ServerList.isEmpty()) {
        LoadServerList(form.ServerList);
    } else if (!form.ServerItems.isEmpty()) {
        ReplaceItems(Ui->cbServer, form.ServerItems, true);
        Ui->cbServer->setEditText(FConnection.Logon.Server);
    } else if (form.ServerIsThisComputer) {
        ReplaceItems(Ui->cbServer, {QSysInfo::machineHostName()}, true);
        Ui->cbServer->setEditText(FConnection.Logon.Server);
    } else if (!shows(scServerDropDown)) {
        // A typed host name: nothing to drop down.
        ReplaceItems(Ui->cbServer, {}, false);
    }
    Ui->pHost->SetPlain(!shows(scServerDropDown));
    if (!form.DatabaseItems.isEmpty()) {
        ReplaceItems(Ui->cbDatabase, form.DatabaseItems, true);
        Ui->cbDatabase->setEditText(FConnection.Logon.Database);
    }
    // Other kinds leave the present choice between tables and select statement as it is.
    if (form.ChoosesTables)
        Ui->rbTables->setChecked(true);

    for (QWidget *tagRow : {static_cast<QWidget *>(Ui->cbTableTag), static_cast<QWidget *>(Ui->cbRecordTag)})
        ShowRow(tagRow, shows(scXmlTags));
    Ui->cbTransformXML->setVisible(shows(scXmlTags));
    Ui->cbIgnoreTags->setVisible(shows(scXmlTags));
    Ui->cbReduceMemory->setVisible(shows(scReduceMemory));
    Ui->gbLinesToSkip->setVisible(shows(scLinesToSkip));
    ShowRow(Ui->cbReadFileContent, shows(scReadFileContent));
    Ui->cbFileSubdirectories->setVisible(shows(scFileSubdirectories));
    ShowRow(Ui->cbDirSubdirectories, shows(scDirectorySubdirectories));
    ShowRow(Ui->eFileMask, shows(scFileMask));
    ShowRow(Ui->eDirMask, shows(scDirectoryMask));
    ShowRow(Ui->cbVersion, shows(scAccessVersion));
    Ui->gbDataPorts->setVisible(shows(scDataPorts));
    Ui->seSelect->Command(TTextEditorFrame::ecSQL)->setVisible(shows(scBuildSql));
    Ui->gbPerTable->setVisible(shows(scPerTableLimit));
    ShowRow(Ui->pPort, shows(scPort));
    // The label and its field are switched one by one here, so both need the same condition.
    Ui->lResponseFile->setVisible(shows(scResponseFile));
    Ui->feResponseFile->setVisible(shows(scResponseFile));
    Ui->lEncryption->setVisible(shows(scEncryption));
    Ui->cbEncryption->setVisible(shows(scEncryption));
    ShowRow(Ui->cbDisableBulkFetch, shows(scDisableBulkFetch));
    Ui->tbBuildConnection->setVisible(shows(scBuildConnection));
    Ui->pTimeout->setVisible(shows(scTimeout));
    ShowRow(Ui->eEmail, shows(scBrightPearl));
    ShowRow(Ui->eSearchString, shows(scBrightPearl));
    Ui->pProxy->setVisible(shows(scProxy));
    Ui->cbBasicAuthentication->setVisible(shows(scProxy));
    ShowRow(Ui->eRootNode, shows(scRootNode));
    Ui->pLogon->setVisible(shows(scLogon));
    Ui->lUserName->setVisible(shows(scUserName));
    Ui->eUserName->setVisible(shows(scUserName));
    Ui->gbSourceIs->setVisible(shows(scSourceIs));
    ShowRow(Ui->cbServer, shows(scServer));
    Ui->cbShowSystemTables->setVisible(shows(scShowSystemTables));
    Ui->tbUpdateList->setVisible(shows(scUpdateList));
    Ui->tbBrowseData->setVisible(shows(scBrowseData));
    ShowRow(Ui->cbDatabase, shows(scDatabase));
    Ui->cbFileUnicode->setVisible(shows(scFileUnicode));
    Ui->pSsl->setVisible(shows(scSsl));
    ShowRow(Ui->cbServerUnicode, shows(scSsl));
    Ui->cbCompression->setVisible(shows(scCompression));

    // Indexed by the number of form.Page, so the order must match TSourcePage: 0 is tsfe, 4 is
    // tsGoogleSpreadSheet, 11 is tsFTP. A new page value needs its widget at the same position, as
    // the index is not checked.
    QWidget *pages[] = {Ui->tsfe,  Ui->tsDe,         Ui->tsOle, Ui->tsServer, Ui->tsGoogleSpreadSheet,
                        Ui->tsURL, Ui->tsSalesForce, Ui->tsBDE, Ui->tSQ,      Ui->tsSlemma,
                        Ui->tsAD,  Ui->tsFTP};
    QWidget *page = pages[int(form.Page)];
    Ui->pcConnection->setCurrentWidget(page);
    // Rows were shown and hidden above, so the layout is brought up to date before its size hint
    // is read. With a PageHeight of 120, a hint of 150 gives 150 and a hint of 90 gives 120.
    page->layout()->activate();
    // The kind's page height, or more where this platform's controls need it.
    Ui->pcConnection->setFixedHeight(std::max(form.PageHeight, page->layout()->sizeHint().height()));

    // There is one group box for two places: a LinesToSkipTop above 0 puts it on the connection
    // tab, otherwise it goes to the text tab. Adding it to one layout takes it out of the other,
    // and nothing is moved when it is already in place.
    QVBoxLayout *linesToSkip = form.LinesToSkipTop > 0 ? FLinesToSkipOnConnection : FLinesToSkipOnText;
    if (linesToSkip->indexOf(Ui->gbLinesToSkip) < 0)
        linesToSkip->addWidget(Ui->gbLinesToSkip);
    Ui->PageControl1->setCurrentWidget(Ui->tsGeneral);
}

void TReaderPropFrm::ChooseSourcePage()
{
    // Only rbTables is read, so the select page comes up whenever that button is not checked.
    Ui->pcSource->setCurrentWidget(Ui->rbTables->isChecked() ? Ui->tsTables : Ui->tsSelect);
}

void TReaderPropFrm::ApplyDataPortChoice()
{
    // With no button checked all three fields can be edited. Once one is checked only its own
    // fields can: the range button enables From and To and disables the single port, and the
    // automatic one disables all three.
    const bool none = !Ui->rbDataPortAuto->isChecked() && !Ui->rbDataPortOne->isChecked() &&
                      !Ui->rbDataPortRange->isChecked();
    Ui->seDataPort->setEnabled(none || Ui->rbDataPortOne->isChecked());
    Ui->seDataPortFrom->setEnabled(none || Ui->rbDataPortRange->isChecked());
    Ui->seDataPortTo->setEnabled(none || Ui->rbDataPortRange->isChecked());
}

void TReaderPropFrm::showEvent(QShowEvent *Event)
{
    Ui->tbBdeAdministrator->setVisible(false);
    Ui->PageControl1->setCurrentWidget(Ui->tsGeneral);
    cbDataProviderChange();
    // The default goes in only when the list is empty, so terminators already chosen are kept.
    if (Ui->lbSelectedTerminators->count() == 0)
        Ui->lbSelectedTerminators->addItem(QStringLiteral("{CR}+{LF}"));
    // Must follow cbDataProviderChange, which may check rbTables: a check made from code does not
    // send the clicked signal that would switch the page.
    ChooseSourcePage();
    // The base dialog's show handler (position, tool-bar sizing) does not run for this dialog; it
    // opens on its first field all the same.
    FocusFirstField(this, {OKBtn, CancelBtn});
    QDialog::showEvent(Event);
}

} // namespace ferrolin
