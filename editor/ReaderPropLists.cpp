// The data reader properties dialog: the lists of tables, tags, spreadsheets and data objects, the
// search and the mask over them, moving names between them, and the buttons that open the tools of
// a source (administrators, connection builders, browsers, the web sign-ins).

#include "editor/ReaderPropUi.h"

#include "editor/XSLTTransDlgUn.h"

#include "connectors/GoogleRestDMUn.h"
#include "connectors/SlemmaRestDMUn.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsFiles.h"
#include "foundation/ZelToolsStrings.h"
#include "platform/xml/XmlDocument.h"
#include "reader/DataReader.h"
#include "reader/SourceKind.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelFileNameEdit.h"
#include "ui/ZelPrompts.h"
#include "ui/ZelShellOpen.h"
#include "workbench/import/ConnectionTextDlgUn.h"
#include "workbench/import/ODBCDlgUn.h"
#include "workbench/import/OdbcAdminUn.h"
#include "workbench/querybuilder/fuAQBuilder.h"
#include "workbench/sql/TableBrowserUn.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include <functional>

namespace ferrolin {

namespace {

// A name is not chosen twice in another letter case. The search and the mask match names as the run
// matches a tables mask: letter case counts.
bool ListHas(const QListWidget *List, const QString &Name)
{
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->text().compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Walks Node and its following siblings, going down into children before the next sibling, and
// appends each qualified name at its first appearance. For a root a holding b, b and c the result
// is a, b, c. A null Node adds nothing, and the recursion goes as deep as the document is nested.
void CollectXmlTagNames(const xmlNode *Node, QStringList &Names)
{
    for (const xmlNode *child = Node; child; child = child->next) {
        // Text, comments and other nodes that are not elements carry no tag to offer.
        if (child->type == XML_ELEMENT_NODE) {
            const QString name = TXmlDocument::QualifiedName(child);
            if (!Names.contains(name))
                Names.append(name);
        }
        if (child->children)
            CollectXmlTagNames(child->children, Names);
    }
}

void SetItems(QComboBox *Combo, const QStringList &Items)
{
    // The typed text is taken before the list is emptied and put back after the sort, so a
    // refreshed list does not replace the user's entry.
    const QString text = Combo->currentText();
    Combo->clear();
    Combo->addItems(Items);
    Combo->model()->sort(0);
    Combo->setEditText(text);
}

} // namespace

// The widgets must exist before this runs, as their pointers are used directly. It is to run once
// per dialog, because a second call would connect the handlers again and run each of them twice
// per signal.
void TReaderPropFrm::ConnectSignals()
{
    // The group reports the button that goes off as well as the one that goes on; only the latter
    // names the new kind. The button ids must therefore be the TDataSourceType values.
    connect(FKindGroup, &QButtonGroup::idToggled, this, [this](int Id, bool Checked) {
        if (Checked)
            KindClicked(TDataSourceType(Id));
    });
    // The reading limit buttons share this handler; it looks only at rbTables, so clicking them
    // leaves the source page as it was.
    for (QRadioButton *button : {Ui->rbTables, Ui->rbSelect, Ui->rbReadAllTables, Ui->rbReadFirstTables,
                                 Ui->rbReadAllData, Ui->rbReadFirstRecords})
        connect(button, &QRadioButton::clicked, this, &TReaderPropFrm::ChooseSourcePage);
    // toggled comes for both the old and the new button of an exclusive set, so the handler can
    // run twice per change; it works out the whole state each time, and the last run settles it.
    for (QRadioButton *button : {Ui->rbDataPortAuto, Ui->rbDataPortOne, Ui->rbDataPortRange})
        connect(button, &QRadioButton::toggled, this, &TReaderPropFrm::ApplyDataPortChoice);

    // textChanged also follows a text set from code, whereas the textEdited signals below come
    // only from the user's typing.
    connect(Ui->eSearch, &QLineEdit::textChanged, this, &TReaderPropFrm::IncrementalSearch);
    connect(Ui->cbUseTablesMask, &QCheckBox::clicked, this, &TReaderPropFrm::ApplyTablesMask);
    connect(Ui->eTablesMask, &QLineEdit::textEdited, this, &TReaderPropFrm::ApplyTablesMask);
    connect(Ui->eADMask, &QLineEdit::textEdited, this, &TReaderPropFrm::ApplyTablesMask);
    const auto addSelected = [this] {
        if (QListWidgetItem *item = Ui->lbAlTables->currentItem())
            AddChosenTable(item->text());
    };
    // Deleting a list item takes it out of its list, and deleting a null current item does
    // nothing. As in the other handlers here, the change is remembered only while no mask chooses,
    // or the mask's matches would be stored as tables picked by hand.
    const auto removeSelected = [this] {
        delete Ui->lbSourceTables->currentItem();
        if (!MaskChoosesTables())
            RememberPickedTables();
    };
    connect(Ui->btnAddTable, &QPushButton::clicked, this, addSelected);
    connect(Ui->lbAlTables, &QListWidget::itemDoubleClicked, this, addSelected);
    connect(Ui->btnRemoveTable, &QPushButton::clicked, this, removeSelected);
    connect(Ui->lbSourceTables, &QListWidget::itemDoubleClicked, this, removeSelected);
    // Takes the names that pass the search, not the full list, and replaces what was chosen: with
    // A chosen and B and C found, the result is B and C.
    connect(Ui->btnAddAllTables, &QPushButton::clicked, this, [this] {
        Ui->lbSourceTables->clear();
        for (int i = 0; i < Ui->lbAlTables->count(); ++i)
            Ui->lbSourceTables->addItem(Ui->lbAlTables->item(i)->text());
        if (!MaskChoosesTables())
            RememberPickedTables();
    });
    connect(Ui->btnRemoveAllTables, &QPushButton::clicked, this, [this] {
        Ui->lbSourceTables->clear();
        if (!MaskChoosesTables())
            RememberPickedTables();
    });
    const auto addTerminator = [this] {
        const QListWidgetItem *item = Ui->lbTerminators->currentItem();
        if (item && !ListHas(Ui->lbSelectedTerminators, item->text()))
            Ui->lbSelectedTerminators->addItem(item->text());
    };
    const auto removeTerminator = [this] { delete Ui->lbSelectedTerminators->currentItem(); };
    connect(Ui->btnAddTerminator, &QPushButton::clicked, this, addTerminator);
    connect(Ui->lbTerminators, &QListWidget::itemDoubleClicked, this, addTerminator);
    connect(Ui->btnRemoveTerminator, &QPushButton::clicked, this, removeTerminator);
    connect(Ui->lbSelectedTerminators, &QListWidget::itemDoubleClicked, this, removeTerminator);

    connect(Ui->tbUpdateList, &QAction::triggered, this, &TReaderPropFrm::UpdateListClick);
    connect(Ui->tbOdbcAdministrator, &QAction::triggered, this, &TReaderPropFrm::OdbcAdministratorClick);
    connect(Ui->tbBuildConnection, &QAction::triggered, this, &TReaderPropFrm::BuildConnectionClick);
    connect(Ui->tbBrowseData, &QAction::triggered, this, &TReaderPropFrm::BrowseDataClick);
    connect(Ui->seSelect->Command(TTextEditorFrame::ecSQL), &QAction::triggered, this,
            &TReaderPropFrm::BuildSqlClick);
    connect(Ui->btnRefreshDatabases, &QToolButton::clicked, this, &TReaderPropFrm::RefreshDatabasesClick);
    // clicked follows the user only, so checking the box from code neither reads the file nor
    // opens the editor.
    connect(Ui->cbTransformXML, &QCheckBox::clicked, this, &TReaderPropFrm::TransformXmlClick);
    connect(Ui->btnGoogleAuthorize, &QPushButton::clicked, this, &TReaderPropFrm::GoogleAuthorizeClick);
    connect(Ui->btnSlemmaAuthorize, &QPushButton::clicked, this, &TReaderPropFrm::SlemmaAuthorizeClick);
    connect(Ui->btnOpenUrl, &QToolButton::clicked, this, [this] { ShellOpen(Ui->eUrl->text()); });
    // Every change of the driver text drops the parameter rows, including one made while
    // LoadServerList refills the combo.
    connect(Ui->cbBDEDriver, &QComboBox::currentTextChanged, this,
            [this] { Ui->gBDEParameters->setRowCount(0); });
    connect(Ui->fe, &TZelFileNameEdit::AfterDialog, this, [this] { UpdateTablesList(); });
    connect(Ui->de, &TZelFileNameEdit::AfterDialog, this, [this] { UpdateTablesList(); });
}

bool TReaderPropFrm::UpdateTablesList(bool ReportErrors)
{
    // XML sources offer tags instead of tables. The false means that no table list was fetched,
    // not that reading the tags failed, so callers that go on with tables stop here.
    if (FConnection.ConnectionType == dsXML) {
        UpdateXmlTags(ReportErrors);
        return false;
    }
    bool listed = true;
    QStringList names;
    // The names are gathered in a local list first, so an exception leaves the names already on
    // display untouched.
    try {
        FimpDM.GetTablesListR(Connection(), names, Ui->cbShowSystemTables->isChecked(), true);
    } catch (const EZelError &e) {
        if (ReportErrors)
            Prompts().ShowError(e.message());
        listed = false;
    } catch (const std::exception &e) {
        if (ReportErrors)
            Prompts().ShowError(QString::fromUtf8(e.what()));
        listed = false;
    }
    if (listed) {
        // The Google and Slemma pages offer their names in a combo of their own; for them lb keeps
        // its contents.
        const TSourcePage page = Form().Page;
        if (page == TSourcePage::Google) {
            SetItems(Ui->cbSpreadsheet, names);
        } else if (page == TSourcePage::Slemma) {
            SetItems(Ui->cbSlemmaSource, names);
        } else {
            Ui->lb->clear();
            Ui->lb->addItems(names);
        }
    }
    // The order matters: the search refills lbAlTables from lb, and the mask then chooses from
    // lbAlTables. The other way round the mask would be matched against the old names. Both also
    // run after a failure, over the names that remained.
    IncrementalSearch();
    ApplyTablesMask();
    return listed;
}

bool TReaderPropFrm::UpdateXmlTags(bool ReportErrors)
{
    Ui->cbTableTag->clear();
    Ui->cbRecordTag->clear();
    const QString file = ExpandPathMacros(CleanFileName(Ui->fe->Text()));
    // No file yet is no failure: the tags stay empty and the true keeps TransformXmlClick from
    // opening the editor.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return true;
    QStringList names;
    try {
        TXmlDocument document;
        document.LoadFile(file);
        // Connection() tells whether a transformation is wanted, while the stylesheet text comes
        // from FConnection. The transformation runs before the names are collected, so the tags
        // offered are those of its result; with an empty stylesheet they are those of the file
        // itself.
        const TReaderConnection c = Connection();
        if (c.XMLTransformationType == xttXSLT && !FConnection.XMLTransformation.isEmpty())
            document.Transform(FConnection.XMLTransformation);
        if (document.Document())
            CollectXmlTagNames(document.Document()->children, names);
    } catch (const EZelError &e) {
        // A source that does not parse is reported; the dialog stays usable.
        if (ReportErrors)
            Prompts().ShowError(e.message());
        return false;
    }
    const QString tableTag = Ui->cbTableTag->currentText();
    const QString recordTag = Ui->cbRecordTag->currentText();
    SetItems(Ui->cbTableTag, names);
    SetItems(Ui->cbRecordTag, names);
    Ui->cbTableTag->setEditText(tableTag);
    Ui->cbRecordTag->setEditText(recordTag);
    return true;
}

void TReaderPropFrm::IncrementalSearch()
{
    // The search text may stand anywhere in a name: "ord" becomes "*ord*". Wildcards typed by the
    // user work as part of the pattern. The full list stays in lb, so a shorter search brings
    // names back without asking the source again.
    const QString pattern = QLatin1Char('*') + Ui->eSearch->text() + QLatin1Char('*');
    Ui->lbAlTables->clear();
    for (int i = 0; i < Ui->lb->count(); ++i) {
        const QString name = Ui->lb->item(i)->text();
        if (WildcardMatch(name, pattern))
            Ui->lbAlTables->addItem(name);
    }
}

bool TReaderPropFrm::MaskChoosesTables() const
{
    // A checked box with an empty mask does not count, so the tables picked by hand stay in force
    // until a mask is typed.
    return Ui->cbUseTablesMask->isChecked() && !Ui->eTablesMask->text().isEmpty();
}

void TReaderPropFrm::RememberPickedTables()
{
    // Call this only while lbSourceTables shows the user's own choice; during a mask it would
    // replace the remembered tables with the mask's matches.
    FPickedTables.clear();
    for (int i = 0; i < Ui->lbSourceTables->count(); ++i)
        FPickedTables.append(Ui->lbSourceTables->item(i)->text());
}

void TReaderPropFrm::ApplyTablesMask()
{
    if (!MaskChoosesTables()) {
        // The mask no longer chooses: the tables picked by hand come back.
        if (FMaskShown) {
            Ui->lbSourceTables->clear();
            Ui->lbSourceTables->addItems(FPickedTables);
            FMaskShown = false;
        }
        return;
    }
    // Saved only on the step from no mask to a mask. With A and B picked, the first letter of a
    // mask stores A and B, further letters only renew the matches, and emptying the mask brings A
    // and B back.
    if (!FMaskShown)
        RememberPickedTables();
    FMaskShown = true;
    Ui->lbSourceTables->clear();
    // The mask sees only the names that passed the search, so both narrow the choice.
    for (int i = 0; i < Ui->lbAlTables->count(); ++i) {
        const QString name = Ui->lbAlTables->item(i)->text();
        if (TablesMaskMatches(name, Ui->eTablesMask->text()))
            Ui->lbSourceTables->addItem(name);
    }
}

void TReaderPropFrm::AddChosenTable(const QString &Name)
{
    // A name already chosen in other letter case counts as chosen: "orders" is not added beside
    // "Orders".
    if (ListHas(Ui->lbSourceTables, Name))
        return;
    Ui->lbSourceTables->addItem(Name);
    if (!MaskChoosesTables())
        RememberPickedTables();
}

void TReaderPropFrm::UpdateListClick()
{
    // The message appears only when a table list came back; after an error or for an XML source it
    // is left out.
    if (UpdateTablesList())
        Prompts().ShowInformation(QStringLiteral("Done!"));
}

void TReaderPropFrm::RefreshDatabasesClick()
{
    ShowingErrors([this] {
        QStringList names;
        QString error;
        FimpDM.GetListOfDataBasesR(Connection(), names, error);
        // This error comes back as text, not as an exception, and the combo is still filled with
        // whatever names arrived.
        if (!error.isEmpty())
            Prompts().ShowError(error);
        // For the event log the combo keeps its present items.
        if (FConnection.ConnectionType != dsEventLog)
            SetItems(Ui->cbDatabase, names);
    });
}

void TReaderPropFrm::OdbcAdministratorClick()
{
    ShowOdbcAdministrator(this);
    // A data source added there is offered at once.
    if (Form().ServerList == QLatin1String("ODBC"))
        LoadServerList(Form().ServerList);
}

void TReaderPropFrm::BuildConnectionClick()
{
    // ODBC edits the text of the server combo, the other kinds edit the connection string. Either
    // way the result is written back without a check, so a cancelled builder has to return the
    // text it was given.
    if (FConnection.ConnectionType == dsODBC)
        Ui->cbServer->setEditText(ShowOdbcConnectionBuilder(Ui->cbServer->currentText(), this));
    else
        Ui->mConnectionString->setPlainText(
            ShowOleDbConnectionEditor(Ui->mConnectionString->toPlainText(), this));
}

void TReaderPropFrm::BrowseDataClick()
{
    switch (SourceKindOf(FConnection.ConnectionType).Form.Browse) {
    case TSourceBrowse::Url:
        ShellOpen(Ui->eUrl->text());
        return;
    case TSourceBrowse::Folder:
        ShellOpen(ExpandPathMacros(CleanFileName(Ui->de->Text())));
        return;
    // The tags are read again after the editor closes, accepted or not, because a new stylesheet
    // can change the tags of the result.
    case TSourceBrowse::XmlTransformation:
        EditXmlTransformation();
        UpdateTablesList();
        return;
    case TSourceBrowse::Tables:
        break;
    }
    // An empty list is fetched first, and without one there is nothing to browse. A list already
    // there is used as it stands.
    if (Ui->lb->count() == 0 && !UpdateTablesList())
        return;
    TTableBrowserFrm browser(this);
    ShowingErrors([&] { browser.SetConnection(ExpandReaderConnection(Connection())); });
    // The browser gets the full list from lb, whatever the search shows.
    QStringList names;
    for (int i = 0; i < Ui->lb->count(); ++i)
        names.append(Ui->lb->item(i)->text());
    browser.SetTablesList(names);
    browser.SetSqlText(Ui->seSelect->Text());
    if (browser.exec() != QDialog::Accepted)
        return;
    // The table selected in the browser replaces the earlier choice instead of joining it.
    if (!browser.SelectedTable().isEmpty()) {
        Ui->lbSourceTables->clear();
        Ui->lbSourceTables->addItem(browser.SelectedTable());
    }
    // The select statement changes only for a text the user wrote or confirmed in the browser.
    if (browser.SqlTextChanged() && !browser.SqlText().trimmed().isEmpty())
        Ui->seSelect->SetText(browser.SqlText());
}

void TReaderPropFrm::EditXmlTransformation()
{
    TXSLTTransDlgFrm editor(this);
    editor.ShowForSource(FConnection.XMLTransformation.trimmed(),
                         ExpandPathMacros(CleanFileName(Ui->fe->Text())));
    // Cancelling leaves the stored stylesheet alone. Accepting an empty text stores it empty,
    // which UpdateXmlTags takes as no transformation.
    if (editor.exec() == QDialog::Accepted)
        FConnection.XMLTransformation = editor.Xslt().trimmed();
}

void TReaderPropFrm::BuildSqlClick()
{
    Ui->seSelect->SetText(BuildSqlWithQueryBuilder(Connection(), Ui->seSelect->Text(), this));
}

// Errors are kept quiet because the editor opens in answer to them. The tags are read again on
// unchecking too, since they then come from the untransformed file.
void TReaderPropFrm::TransformXmlClick()
{
    // A stylesheet that does not fit the file is what the XML editor is for.
    if (!UpdateXmlTags(false))
        BrowseDataClick();
}

void TReaderPropFrm::GoogleAuthorizeClick()
{
    ShowingErrors([this] {
        // The id and secret from the fields must be set before access is granted. The refresh
        // token is then shown in eSecurityToken, the field that TUi lists with the Salesforce
        // page.
        TGoogleDM &google = GoogleDM();
        google.SetClient_ID(Ui->eGoogleClientId->text());
        google.SetClient_Secret(Ui->eGoogleClientSecret->text());
        google.GrantAccess([](const QString &Address) { Prompts().OpenUrl(QUrl(Address)); });
        Ui->eSecurityToken->setText(google.RefreshToken());
    });
}

void TReaderPropFrm::SlemmaAuthorizeClick()
{
    ShowingErrors([this] {
        // The fields are copied at the click, before the token is requested; an exception on the
        // way leaves ePermanentToken as it was.
        TSlemmaRestDM &slemma = SlemmaDM();
        slemma.App_ID = Ui->eAppId->text();
        slemma.Client_Secret = Ui->eSlemmaSecret->text();
        Ui->ePermanentToken->setText(
            slemma.GetAccessToken([](const QString &Address) { Prompts().OpenUrl(QUrl(Address)); }));
    });
}

} // namespace ferrolin
