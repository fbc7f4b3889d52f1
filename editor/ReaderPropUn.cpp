// The data reader properties dialog: its construction, tab by tab and page by page.

#include "editor/ReaderPropUn.h"
#include "editor/ReaderPropUi.h"

#include "reader/SourceKind.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelFileNameEdit.h"
#include "ui/ZelFormStorage.h"
#include "ui/ZelHostBox.h"
#include "ui/ZelImages.h"
#include "ui/ZelKeywords.h"
#include "ui/ZelPartNames.h"
#include "ui/ZelSqlLexer.h"
#include "ui/ZelTabOrder.h"
#include "ui/ZelTabPages.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ferrolin {

namespace {

// Builds the widgets of a tabbed dialog that describes where a data reader gets its data and how
// it reads them. The constructor makes the tab widget, runs six tab builders, connects signals,
// names the parts and then picks the starting source kind; the order matters, since later steps
// use pointers that earlier ones store in Ui. The connection tab holds a stack of twelve pages,
// with panels for logon, SSL, timeout, proxy and data ports below it. The source kind table
// decides which radio buttons the General tab gets. Qt parents own the widgets, and Ui keeps
// pointers to them.
const QStringList Delimiters = {QStringLiteral(","),    QStringLiteral(";"), QStringLiteral("/"),
                                QStringLiteral("\\"),   QStringLiteral("|"), QStringLiteral("TAB"),
                                QStringLiteral("SPACE")};
// Shared, like Delimiters, by the Text tab and the Rejected File tab, so a change here alters the
// choices on both.
const QStringList Qualifiers = {QStringLiteral("'"), QStringLiteral("\"")};
// Fills both terminator lists on the Text tab. The entries are display texts in braces, not the
// control characters themselves.
const QStringList Terminators = {QStringLiteral("{CR}"), QStringLiteral("{CR}+{LF}"), QStringLiteral("{EOF}"),
                                 QStringLiteral("{LF}"), QStringLiteral("{LF}+{CR}")};

// Makes a combo box filled with Items in the order given, unless Sorted asks for one sort of its
// model. Adding items to an empty box selects the first of them, so a box built with entries
// starts on entry 0, and one built with an empty list starts with nothing selected.
QComboBox *Combo(QWidget *Parent, const QStringList &Items, bool Editable, bool Sorted = false)
{
    auto *combo = new QComboBox(Parent);
    combo->setEditable(Editable);
    combo->addItems(Items);
    if (Sorted)
        combo->model()->sort(0);
    // By default an editable box adds typed text to its list when Enter is pressed. NoInsert stops
    // that, so the list keeps the offered entries and the typed text lives in the edit field
    // alone.
    if (Editable)
        combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

// Makes a spin box with inclusive limits. A Value outside them is clamped, so the default of 0
// would become 1 in a box whose Minimum is 1.
QSpinBox *Spin(QWidget *Parent, int Minimum, int Maximum, int Value = 0)
{
    auto *spin = new QSpinBox(Parent);
    // The range has to come before the value. A new QSpinBox accepts 0 to 99, so a value of 200
    // set first would be cut to 99 and stay there after the range was widened.
    spin->setRange(Minimum, Maximum);
    spin->setValue(Value);
    return spin;
}

// Makes a line edit that shows placeholder characters instead of what is typed. Only the display
// is masked: text() still returns the real content, so callers read it like an ordinary field.
QLineEdit *Masked(QWidget *Parent)
{
    auto *edit = new QLineEdit(Parent);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// Gives a page its form layout with the margins and spacing the connection pages share. The layout
// is installed on Page as it is created, and a widget can have just one layout, so call this once
// for a page that has none yet.
QFormLayout *PageForm(QWidget *Page)
{
    auto *form = new QFormLayout(Page);
    form->setContentsMargins(4, 4, 4, 4);
    form->setVerticalSpacing(3);
    // The default growth policy depends on the platform style, and some styles leave fields at
    // their preferred width. Setting it makes the fields fill the page on each platform.
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

// A row of widgets side by side.
QWidget *Row(QWidget *Parent, std::initializer_list<QWidget *> Widgets, bool Stretch = true)
{
    auto *row = new QWidget(Parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : Widgets) {
        // The row becomes the owner here. That matters for widgets created without a parent, such
        // as the option check boxes of the file page, and it takes the others away from the parent
        // they were created with. Deleting the row therefore deletes them too.
        widget->setParent(row);
        layout->addWidget(widget);
    }
    // The stretch at the end takes up the spare width, so the widgets stay packed at the left at
    // their natural size instead of being spread over the row.
    if (Stretch)
        layout->addStretch(1);
    return row;
}

} // namespace

// Panel2 must already exist when the body runs, because the tab widget and its layout go into it;
// the base constructor has run by then. The default kind is set after ConnectSignals, so anything
// connected to the kind buttons there also hears of this first choice.
TReaderPropFrm::TReaderPropFrm(QWidget *Parent)
    : TDlgFrm(Parent)
    , Ui(std::make_unique<TUi>())
{
    setObjectName(QStringLiteral("ReaderPropFrm"));
    setWindowTitle(QStringLiteral("Data Reader Properties"));
    // The dialog keeps no position of its own.
    fs->Active = false;
    auto *layout = new QVBoxLayout(Panel2);
    layout->setContentsMargins(4, 4, 4, 0);
    // Needed before the tab builders run: each of them uses PageControl1 as the parent of its page
    // and adds the page to it. The order of the builder calls below is also the order of the tabs,
    // from General at index 0 to Rejected File at index 5.
    Ui->PageControl1 = new QTabWidget(Panel2);
    layout->addWidget(Ui->PageControl1);
    BuildGeneralTab();
    BuildConnectionTab();
    BuildSourceDataTab();
    BuildTextTab();
    BuildRestrictionsTab();
    BuildRejectedTab();
    ConnectSignals();
    // Pairs the parts with their names as text. The list copies the pointers at the moment of the
    // call, so it has to come after the builders; earlier it would hold pointers not yet set. A
    // part added to a builder needs its own entry here. The source kind buttons and the rbADSource
    // buttons are not listed, because their builders set their object names in loops.
    NameParts({{Ui->PageControl1, "PageControl1"},
               {Ui->tsGeneral, "tsGeneral"},
               {Ui->tsODBC, "tsODBC"},
               {Ui->tsSourceData, "tsSourceData"},
               {Ui->tsText, "tsText"},
               {Ui->tsRestrictions, "tsRestrictions"},
               {Ui->tsRejected, "tsRejected"},
               {Ui->lDescription, "lDescription"},
               {Ui->eDescription, "eDescription"},
               {Ui->gbDataSourceType, "gbDataSourceType"},
               {Ui->pcConnection, "pcConnection"},
               {Ui->tsfe, "tsfe"},
               {Ui->tsDe, "tsDe"},
               {Ui->tsOle, "tsOle"},
               {Ui->tsServer, "tsServer"},
               {Ui->tsGoogleSpreadSheet, "tsGoogleSpreadSheet"},
               {Ui->tsURL, "tsURL"},
               {Ui->tsSalesForce, "tsSalesForce"},
               {Ui->tsBDE, "tsBDE"},
               {Ui->tSQ, "tSQ"},
               {Ui->tsSlemma, "tsSlemma"},
               {Ui->tsAD, "tsAD"},
               {Ui->tsFTP, "tsFTP"},
               {Ui->fe, "fe"},
               {Ui->cbFileUseMask, "cbFileUseMask"},
               {Ui->eFileMask, "eFileMask"},
               {Ui->lVersion, "lVersion"},
               {Ui->cbVersion, "cbVersion"},
               {Ui->lTableTag, "lTableTag"},
               {Ui->cbTableTag, "cbTableTag"},
               {Ui->lRecordTag, "lRecordTag"},
               {Ui->cbRecordTag, "cbRecordTag"},
               {Ui->cbFileSubdirectories, "cbFileSubdirectories"},
               {Ui->cbTransformXML, "cbTransformXML"},
               {Ui->cbFileUnicode, "cbFileUnicode"},
               {Ui->cbIgnoreTags, "cbIgnoreTags"},
               {Ui->cbReduceMemory, "cbReduceMemory"},
               {Ui->cbHasRootNode, "cbHasRootNode"},
               {Ui->eRootNode, "eRootNode"},
               {Ui->de, "de"},
               {Ui->cbDirSubdirectories, "cbDirSubdirectories"},
               {Ui->cbDirUseMask, "cbDirUseMask"},
               {Ui->eDirMask, "eDirMask"},
               {Ui->cbReadFileContent, "cbReadFileContent"},
               {Ui->mConnectionString, "mConnectionString"},
               {Ui->lServer, "lServer"},
               {Ui->cbServer, "cbServer"},
               {Ui->pHost, "pHost"},
               {Ui->cbDisableBulkFetch, "cbDisableBulkFetch"},
               {Ui->lDatabase, "lDatabase"},
               {Ui->cbDatabase, "cbDatabase"},
               {Ui->btnRefreshDatabases, "btnRefreshDatabases"},
               {Ui->pPort, "pPort"},
               {Ui->sePort, "sePort"},
               {Ui->lResponseFile, "lResponseFile"},
               {Ui->feResponseFile, "feResponseFile"},
               {Ui->cbServerUnicode, "cbServerUnicode"},
               {Ui->lEmail, "lEmail"},
               {Ui->eEmail, "eEmail"},
               {Ui->lSearchString, "lSearchString"},
               {Ui->eSearchString, "eSearchString"},
               {Ui->cbSpreadsheet, "cbSpreadsheet"},
               {Ui->seSheetNo, "seSheetNo"},
               {Ui->eGoogleClientId, "eGoogleClientId"},
               {Ui->eGoogleClientSecret, "eGoogleClientSecret"},
               {Ui->btnGoogleAuthorize, "btnGoogleAuthorize"},
               {Ui->eUrl, "eUrl"},
               {Ui->btnOpenUrl, "btnOpenUrl"},
               {Ui->eConsumerKey, "eConsumerKey"},
               {Ui->eConsumerSecret, "eConsumerSecret"},
               {Ui->eSecurityToken, "eSecurityToken"},
               {Ui->cbEnvironment, "cbEnvironment"},
               {Ui->cbUseQueryAll, "cbUseQueryAll"},
               {Ui->cbBDEDriver, "cbBDEDriver"},
               {Ui->gBDEParameters, "gBDEParameters"},
               {Ui->eQueueName, "eQueueName"},
               {Ui->cbSlemmaSource, "cbSlemmaSource"},
               {Ui->btnSlemmaAuthorize, "btnSlemmaAuthorize"},
               {Ui->ePermanentToken, "ePermanentToken"},
               {Ui->eSlemmaSecret, "eSlemmaSecret"},
               {Ui->eAppId, "eAppId"},
               {Ui->cbADUseMask, "cbADUseMask"},
               {Ui->eADMask, "eADMask"},
               {Ui->eFtpHost, "eFtpHost"},
               {Ui->cbServerType, "cbServerType"},
               {Ui->seFtpPort, "seFtpPort"},
               {Ui->cbUseHostCommand, "cbUseHostCommand"},
               {Ui->cbKeepAlive, "cbKeepAlive"},
               {Ui->cbAutoLogin, "cbAutoLogin"},
               {Ui->cbPassive, "cbPassive"},
               {Ui->eFtpDirectory, "eFtpDirectory"},
               {Ui->eFtpMask, "eFtpMask"},
               {Ui->pLogon, "pLogon"},
               {Ui->lUserName, "lUserName"},
               {Ui->eUserName, "eUserName"},
               {Ui->lPassword, "lPassword"},
               {Ui->ePassword, "ePassword"},
               {Ui->lEncryption, "lEncryption"},
               {Ui->cbEncryption, "cbEncryption"},
               {Ui->cbBasicAuthentication, "cbBasicAuthentication"},
               {Ui->tbConnection, "tbConnection"},
               {Ui->tbSource, "tbSource"},
               {Ui->tbBuildConnection, "tbBuildConnection"},
               {Ui->tbOdbcAdministrator, "tbOdbcAdministrator"},
               {Ui->tbUpdateList, "tbUpdateList"},
               {Ui->tbBrowseData, "tbBrowseData"},
               {Ui->tbBdeAdministrator, "tbBdeAdministrator"},
               {Ui->pSsl, "pSsl"},
               {Ui->cbUseSSL, "cbUseSSL"},
               {Ui->feSSLKey, "feSSLKey"},
               {Ui->feSSLCert, "feSSLCert"},
               {Ui->feSSLCACert, "feSSLCACert"},
               {Ui->cbCompression, "cbCompression"},
               {Ui->pTimeout, "pTimeout"},
               {Ui->seTimeout, "seTimeout"},
               {Ui->cbCountRecords, "cbCountRecords"},
               {Ui->pProxy, "pProxy"},
               {Ui->eProxyServer, "eProxyServer"},
               {Ui->seProxyPort, "seProxyPort"},
               {Ui->eProxyUserName, "eProxyUserName"},
               {Ui->eProxyPassword, "eProxyPassword"},
               {Ui->gbDataPorts, "gbDataPorts"},
               {Ui->rbDataPortAuto, "rbDataPortAuto"},
               {Ui->rbDataPortOne, "rbDataPortOne"},
               {Ui->rbDataPortRange, "rbDataPortRange"},
               {Ui->seDataPort, "seDataPort"},
               {Ui->seDataPortFrom, "seDataPortFrom"},
               {Ui->seDataPortTo, "seDataPortTo"},
               {Ui->gbSourceIs, "gbSourceIs"},
               {Ui->rbTables, "rbTables"},
               {Ui->rbSelect, "rbSelect"},
               {Ui->pcSource, "pcSource"},
               {Ui->tsTables, "tsTables"},
               {Ui->tsSelect, "tsSelect"},
               {Ui->lb, "lb"},
               {Ui->lbAlTables, "lbAlTables"},
               {Ui->lbSourceTables, "lbSourceTables"},
               {Ui->btnAddTable, "btnAddTable"},
               {Ui->btnRemoveTable, "btnRemoveTable"},
               {Ui->btnAddAllTables, "btnAddAllTables"},
               {Ui->btnRemoveAllTables, "btnRemoveAllTables"},
               {Ui->cbShowSystemTables, "cbShowSystemTables"},
               {Ui->cbUseTablesMask, "cbUseTablesMask"},
               {Ui->eTablesMask, "eTablesMask"},
               {Ui->eSearch, "eSearch"},
               {Ui->seSelect, "seSelect"},
               {Ui->rbFixed, "rbFixed"},
               {Ui->rbDelimited, "rbDelimited"},
               {Ui->cbDelimiter, "cbDelimiter"},
               {Ui->cbQuote, "cbQuote"},
               {Ui->cbFileEncoding, "cbFileEncoding"},
               {Ui->gbLinesToSkip, "gbLinesToSkip"},
               {Ui->seHeader, "seHeader"},
               {Ui->seFooter, "seFooter"},
               {Ui->gbPivot, "gbPivot"},
               {Ui->seFirstField, "seFirstField"},
               {Ui->seBlocks, "seBlocks"},
               {Ui->seBlockLength, "seBlockLength"},
               {Ui->cbTextUseMask, "cbTextUseMask"},
               {Ui->eTextMask, "eTextMask"},
               {Ui->lbTerminators, "lbTerminators"},
               {Ui->lbSelectedTerminators, "lbSelectedTerminators"},
               {Ui->btnAddTerminator, "btnAddTerminator"},
               {Ui->btnRemoveTerminator, "btnRemoveTerminator"},
               {Ui->cbTextSubdirectories, "cbTextSubdirectories"},
               {Ui->gbReading, "gbReading"},
               {Ui->rbReadAllTables, "rbReadAllTables"},
               {Ui->rbReadFirstTables, "rbReadFirstTables"},
               {Ui->seTablesToRead, "seTablesToRead"},
               {Ui->gbPerTable, "gbPerTable"},
               {Ui->rbReadAllData, "rbReadAllData"},
               {Ui->rbReadFirstRecords, "rbReadFirstRecords"},
               {Ui->seRecordsToRead, "seRecordsToRead"},
               {Ui->cbRDelimiter, "cbRDelimiter"},
               {Ui->cbRQuote, "cbRQuote"},
               {Ui->cbRIncludeReaderName, "cbRIncludeReaderName"}});
    resize(601, 613 + 41);
    // The stored connection type and the checked button are set together so that they agree from
    // the start. The type goes first, so a handler run by setChecked already finds the matching
    // value.
    FConnection.ConnectionType = dsText;
    // at() throws std::out_of_range when the kind has no button. The dialog therefore relies on
    // the source kind table having an entry for dsText with a caption, since BuildGeneralTab skips
    // entries without one.
    FKindButtons.at(dsText)->setChecked(true);
}

// Defaulted here rather than in the header because the unique_ptr needs the full definition of TUi
// to delete it, and that is known in this file.
TReaderPropFrm::~TReaderPropFrm() = default;

// Returns the radio button of a kind, or null when the kind got none because its table entry has
// an empty caption. It uses find rather than operator[], which would not compile in a const method
// and would otherwise add a null entry.
QRadioButton *TReaderPropFrm::KindButton(TDataSourceType Kind) const
{
    const auto found = FKindButtons.find(Kind);
    return found == FKindButtons.end() ? nullptr : found->second;
}

// Greys out the buttons of the kinds whose table entry sets EditorDisables. A kind without a
// button is skipped through the null test. A button that is checked at that moment stays checked,
// since disabling does not change the selection.
void TReaderPropFrm::DisableEditorKinds()
{
    for (const TSourceKind *entry : SourceKindEntries())
        if (entry->Form.EditorDisables)
            if (QRadioButton *button = KindButton(entry->Kind))
                button->setEnabled(false);
}

// Turns the finished dialog into its data source variant: the description is no longer required
// and its row is hidden, some kinds are disabled, and the Rejected File tab is taken from view.
// The widgets concerned stay in existence, so code that reads them through Ui still finds valid
// pointers. Call it after construction, since it works on parts the constructor builds.
void TReaderPropFrm::ShowAsSourceOptions()
{
    DescriptionIsMandatory = false;
    DisableEditorKinds();
    SetTabPageShown(Ui->PageControl1, Ui->tsRejected, false);
    Ui->eDescription->hide();
    Ui->lDescription->hide();
    setWindowTitle(QStringLiteral("Data Source Options"));
}

void TReaderPropFrm::keyPressEvent(QKeyEvent *Event)
{
    // Return is the main key and Enter the one on the keypad, so both are tested. Neither is
    // handed to TDlgFrm, so the base class's own handling of them does not run. The key gets here
    // only if the focused widget left it unhandled, so a multi-line editor can still take it for a
    // new line.
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        Event->ignore();
        return;
    }
    TDlgFrm::keyPressEvent(Event);
}

// Builds the first tab: the description line and the grid of source kinds. The radio buttons come
// from the source kind table rather than from code here, so a new kind shows up once its entry has
// a caption and an order.
void TReaderPropFrm::BuildGeneralTab()
{
    Ui->tsGeneral = new QWidget(Ui->PageControl1);
    auto *layout = new QVBoxLayout(Ui->tsGeneral);
    auto *description = new QHBoxLayout;
    Ui->lDescription = new QLabel(QStringLiteral("Description:"), Ui->tsGeneral);
    Ui->eDescription = new QLineEdit(Ui->tsGeneral);
    description->addWidget(Ui->lDescription);
    description->addWidget(Ui->eDescription, 1);
    layout->addLayout(description);

    Ui->gbDataSourceType = new QGroupBox(QStringLiteral("Data Source Type:"), Ui->tsGeneral);
    auto *grid = new QGridLayout(Ui->gbDataSourceType);
    grid->setVerticalSpacing(2);
    FKindGroup = new QButtonGroup(this);
    std::vector<const TSourceKind *> kinds;
    // An empty caption means that the kind is not offered at all: it gets no button, no place in
    // the grid and no entry in FKindButtons, and KindButton returns null for it.
    for (const TSourceKind *entry : SourceKindEntries())
        if (!entry->Form.Caption.isEmpty())
            kinds.push_back(entry);
    // std::sort does not keep the order of equal elements, so two kinds with the same Order could
    // end up either way round. Distinct numbers in the table keep the grid predictable.
    std::sort(kinds.begin(), kinds.end(),
              [](const TSourceKind *A, const TSourceKind *B) { return A->Form.Order < B->Form.Order; });
    // Rounds up, so that three columns are always enough. With 20 kinds this is 22 / 3 = 7 rows.
    // With no kinds it is 0, which does no harm because the loop that divides by it then never
    // runs.
    const int rows = int(kinds.size() + 2) / 3;
    for (size_t i = 0; i < kinds.size(); ++i) {
        const TSourceKind &entry = *kinds[i];
        auto *button = new QRadioButton(entry.Form.Caption, Ui->gbDataSourceType);
        // The name is built from the numeric value of the kind, so renumbering the enumeration
        // also changes the object names of these buttons.
        button->setObjectName(QStringLiteral("rb%1").arg(int(entry.Kind)));
        // An unavailable kind keeps its button, greyed out, with the reason from the table as its
        // tooltip, so the user can see why it can't be chosen.
        if (!entry.Form.Unavailable.isEmpty()) {
            button->setEnabled(false);
            button->setToolTip(entry.Form.Unavailable);
        }
        // A hidden kind still goes into the grid, the group and the map. Code can therefore find
        // and check its button although the user can't see it, and the kinds after it keep the
        // positions their index gives them.
        button->setVisible(!entry.Form.Hidden);
        // Fills the grid column by column, so the order reads downwards. With 7 rows, index 6
        // lands in row 6 of column 0, index 7 in row 0 of column 1, and index 19 in row 5 of
        // column 2.
        grid->addWidget(button, int(i) % rows, int(i) / rows);
        // The button's id in the group is the kind's number, so the group's checked id can be
        // turned straight back into a source kind.
        FKindGroup->addButton(button, int(entry.Kind));
        FKindButtons[entry.Kind] = button;
    }
    // Called after the loop, when the group already holds all its buttons.
    MakeOneTabStop(*FKindGroup);
    layout->addWidget(Ui->gbDataSourceType);
    layout->addStretch(1);
    Ui->PageControl1->addTab(Ui->tsGeneral, QStringLiteral("General"));
}

// Makes a tool bar for one tab. The connection tab and the source data tab each call it and get a
// bar of their own, but both bars show the same five actions. Enabling, hiding or triggering an
// action therefore counts for both places at once.
QToolBar *TReaderPropFrm::BuildToolBar(QWidget *Parent)
{
    auto *bar = new QToolBar(Parent);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Only the first call creates the actions. The five are made together, so testing one pointer
    // is enough; it must be null before the first call. Without the test a second call would
    // replace the pointers, and the first bar would be left with actions that Ui no longer knows.
    if (!Ui->tbBuildConnection) {
        // The hint serves as both the action's text and its tooltip. The dialog is the parent, not
        // the bar, because the actions are shared and must not depend on the life of either bar.
        const auto action = [this](const char *Hint, int Image) {
            auto *a = new QAction(ZelImages().Image(Image), QString::fromLatin1(Hint), this);
            a->setToolTip(QString::fromLatin1(Hint));
            return a;
        };
        Ui->tbBuildConnection = action("Build Connection String", imgEdit);
        Ui->tbOdbcAdministrator = action("ODBC Data Source Administrator", imgOdbc);
        Ui->tbUpdateList = action("Update Tables/Tags/Sheets List", imgRefresh);
        Ui->tbBrowseData = action("Browse Data", imgTable);
        Ui->tbBdeAdministrator = action("BDE Administrator", imgProperties);
        // Visibility belongs to the action, so this one starts out hidden on both bars, and one
        // setVisible(true) would show it on both.
        Ui->tbBdeAdministrator->setVisible(false);
    }
    bar->addActions({Ui->tbBuildConnection, Ui->tbOdbcAdministrator, Ui->tbUpdateList, Ui->tbBrowseData,
                     Ui->tbBdeAdministrator});
    return bar;
}

// Builds the connection tab from top to bottom: the page stack, then the logon panel, the tool
// bar, and the SSL, timeout, proxy and data port panels. The panels stand outside the stack, so
// they are shared between pages rather than repeated on each, and each is a single widget that can
// be shown or hidden as a block.
void TReaderPropFrm::BuildConnectionTab()
{
    Ui->tsODBC = new QWidget(Ui->PageControl1);
    auto *layout = new QVBoxLayout(Ui->tsODBC);
    layout->setSpacing(3);
    // Must exist before the page builders run, since they use it as parent and add their pages to
    // it. The order of adding fixes the indices: tsfe 0, tsDe 1, tsOle 2, tsServer 3, the seven
    // service pages 4 to 10 and tsFTP 11. Selecting a page by widget rather than by number
    // survives a change in that order.
    Ui->pcConnection = new QStackedWidget(Ui->tsODBC);
    layout->addWidget(Ui->pcConnection);
    BuildFilePage();
    BuildDirectoryPage();
    Ui->tsOle = new QWidget(Ui->pcConnection);
    {
        auto *page = new QVBoxLayout(Ui->tsOle);
        page->setContentsMargins(4, 4, 4, 4);
        page->addWidget(new QLabel(QStringLiteral("Connection String:"), Ui->tsOle));
        Ui->mConnectionString = new QPlainTextEdit(Ui->tsOle);
        page->addWidget(Ui->mConnectionString, 1);
    }
    Ui->pcConnection->addWidget(Ui->tsOle);
    BuildServerPage();
    BuildServicePages();
    BuildFtpPage();

    Ui->pLogon = new QWidget(Ui->tsODBC);
    {
        auto *grid = new QGridLayout(Ui->pLogon);
        grid->setContentsMargins(4, 0, 4, 0);
        Ui->lUserName = new QLabel(QStringLiteral("User Name:"), Ui->pLogon);
        Ui->eUserName = new QLineEdit(Ui->pLogon);
        Ui->lPassword = new QLabel(QStringLiteral("Password:"), Ui->pLogon);
        Ui->ePassword = Masked(Ui->pLogon);
        Ui->lEncryption = new QLabel(QStringLiteral("Encryption:"), Ui->pLogon);
        // Not editable, so the choice is one of these four, and it starts on the first, No TLS.
        // Moving entries changes the index each of them has.
        Ui->cbEncryption = Combo(Ui->pLogon,
                                 {QStringLiteral("No TLS"), QStringLiteral("Explicit TLS"),
                                  QStringLiteral("Implicit TLS"), QStringLiteral("Require TLS")},
                                 false);
        Ui->cbBasicAuthentication = new QCheckBox(QStringLiteral("Use Basic Authentication"), Ui->pLogon);
        grid->addWidget(Ui->lUserName, 0, 0);
        grid->addWidget(Ui->eUserName, 0, 1);
        grid->addWidget(Ui->lPassword, 1, 0);
        grid->addWidget(Ui->ePassword, 1, 1);
        grid->addWidget(Ui->lEncryption, 2, 0);
        grid->addWidget(Ui->cbEncryption, 2, 1);
        grid->addWidget(Ui->cbBasicAuthentication, 3, 1);
        grid->setColumnStretch(1, 1);
    }
    layout->addWidget(Ui->pLogon);
    // This is the first of the two BuildToolBar calls, so the shared actions are created here.
    Ui->tbConnection = BuildToolBar(Ui->tsODBC);
    layout->addWidget(Ui->tbConnection);

    Ui->pSsl = new QWidget(Ui->tsODBC);
    {
        auto *grid = new QGridLayout(Ui->pSsl);
        grid->setContentsMargins(4, 0, 4, 0);
        Ui->cbUseSSL = new QCheckBox(QStringLiteral("Use SSL"), Ui->pSsl);
        grid->addWidget(Ui->cbUseSSL, 0, 0, 1, 2);
        // Adds one labelled file field to the grid and returns it for storing in Ui. The parameter
        // Row hides the helper function of the same name inside the lambda. Rows 1 to 3 are used,
        // between the Use SSL box in row 0 and the compression box in row 4.
        const auto file = [&](const char *Label, const char *Hint, int Row) {
            auto *label = new QLabel(QString::fromLatin1(Label), Ui->pSsl);
            auto *edit = new TZelFileNameEdit(false, Ui->pSsl);
            edit->setToolTip(QString::fromLatin1(Hint));
            grid->addWidget(label, Row, 0);
            grid->addWidget(edit, Row, 1);
            return edit;
        };
        Ui->feSSLKey = file("SSL Key:", "SSL Key is the pathname to the key file", 1);
        Ui->feSSLCert = file("SSL Cert:", "SSL Cert is the pathname to the certificate file.", 2);
        Ui->feSSLCACert =
            file("SSL CA Cert:", "SSL CACert is the pathname to the certificate authority file", 3);
        Ui->cbCompression = new QCheckBox(QStringLiteral("Use Compression"), Ui->pSsl);
        grid->addWidget(Ui->cbCompression, 4, 0, 1, 2);
        grid->setColumnStretch(1, 1);
    }
    layout->addWidget(Ui->pSsl);
    // Zero is a real setting here and means no limit, as the tooltip says, so it must not be
    // treated as a field left empty.
    Ui->seTimeout = Spin(Ui->tsODBC, 0, 1000000);
    Ui->seTimeout->setToolTip(QStringLiteral("Timeout (0=Unlimited)"));
    Ui->cbCountRecords = new QCheckBox(QStringLiteral("Count Number of Records"), Ui->tsODBC);
    // The label is created without a parent; Row takes it over and moves the other two from the
    // tab into the new panel, so hiding pTimeout hides all three.
    Ui->pTimeout =
        Row(Ui->tsODBC, {new QLabel(QStringLiteral("Timeout:")), Ui->seTimeout, Ui->cbCountRecords});
    layout->addWidget(Ui->pTimeout);

    Ui->pProxy = new QWidget(Ui->tsODBC);
    {
        auto *grid = new QGridLayout(Ui->pProxy);
        grid->setContentsMargins(4, 0, 4, 0);
        Ui->eProxyServer = new QLineEdit(Ui->pProxy);
        Ui->seProxyPort = Spin(Ui->pProxy, 0, 65535);
        Ui->eProxyUserName = new QLineEdit(Ui->pProxy);
        Ui->eProxyPassword = Masked(Ui->pProxy);
        grid->addWidget(new QLabel(QStringLiteral("Proxy Server:"), Ui->pProxy), 0, 0);
        grid->addWidget(Ui->eProxyServer, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Port:"), Ui->pProxy), 0, 2);
        grid->addWidget(Ui->seProxyPort, 0, 3);
        grid->addWidget(new QLabel(QStringLiteral("User Name:"), Ui->pProxy), 1, 0);
        grid->addWidget(Ui->eProxyUserName, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("Password:"), Ui->pProxy), 1, 2);
        grid->addWidget(Ui->eProxyPassword, 1, 3);
        grid->setColumnStretch(1, 1);
    }
    // The panel starts hidden although it already has its place in the layout. A hidden widget
    // takes no room, and showing it later needs no change to the layout.
    Ui->pProxy->hide();
    layout->addWidget(Ui->pProxy);

    Ui->gbDataPorts = new QGroupBox(QStringLiteral("Port for active data trasfers"), Ui->tsODBC);
    {
        auto *grid = new QGridLayout(Ui->gbDataPorts);
        // The three buttons exclude each other because they share the group box as parent. None is
        // checked here, so the group has no choice until something sets one.
        Ui->rbDataPortAuto = new QRadioButton(QStringLiteral("Defined Automatically"), Ui->gbDataPorts);
        Ui->rbDataPortOne = new QRadioButton(QStringLiteral("Use this port"), Ui->gbDataPorts);
        Ui->rbDataPortRange = new QRadioButton(QStringLiteral("Use this range"), Ui->gbDataPorts);
        Ui->seDataPort = Spin(Ui->gbDataPorts, 0, 65535);
        Ui->seDataPort->setToolTip(QStringLiteral("Port"));
        Ui->seDataPortFrom = Spin(Ui->gbDataPorts, 0, 65535);
        Ui->seDataPortFrom->setToolTip(QStringLiteral("Port From"));
        Ui->seDataPortTo = Spin(Ui->gbDataPorts, 0, 65535);
        Ui->seDataPortTo->setToolTip(QStringLiteral("Port To"));
        grid->addWidget(Ui->rbDataPortAuto, 0, 0);
        grid->addWidget(Ui->rbDataPortOne, 1, 0);
        grid->addWidget(Ui->seDataPort, 1, 1);
        grid->addWidget(Ui->rbDataPortRange, 2, 0);
        grid->addWidget(Ui->seDataPortFrom, 2, 1);
        grid->addWidget(Ui->seDataPortTo, 2, 2);
        grid->setColumnStretch(3, 1);
    }
    layout->addWidget(Ui->gbDataPorts);
    // An empty slot for the Lines to Skip box. The box itself is built on the Text tab and starts
    // in the matching slot there, FLinesToSkipOnText. As a widget has one parent, adding it to
    // this layout would take it off the Text tab, not show it twice.
    FLinesToSkipOnConnection = new QVBoxLayout;
    layout->addLayout(FLinesToSkipOnConnection);
    layout->addStretch(1);
    Ui->PageControl1->addTab(Ui->tsODBC, QStringLiteral("ODBC"));
}

// Builds the page for sources that are files. It gathers options for different file formats on one
// page, such as a version, table and record tags and a root node. The labels of the version and
// tag rows are kept in Ui so that a label can be shown or hidden together with its field.
void TReaderPropFrm::BuildFilePage()
{
    Ui->tsfe = new QWidget(Ui->pcConnection);
    QFormLayout *form = PageForm(Ui->tsfe);
    Ui->fe = new TZelFileNameEdit(false, Ui->tsfe);
    Ui->fe->setToolTip(QStringLiteral("Source File"));
    form->addRow(QStringLiteral("File name:"), Ui->fe);
    Ui->cbFileUseMask = new QCheckBox(QStringLiteral("Use Mask to find files to load"), Ui->tsfe);
    Ui->eFileMask = new QLineEdit(Ui->tsfe);
    // The check box stands where the row's label would be, so the switch and the mask it belongs
    // to share one line. The root node row below is built the same way.
    form->addRow(Ui->cbFileUseMask, Ui->eFileMask);
    Ui->lVersion = new QLabel(QStringLiteral("Version:"), Ui->tsfe);
    Ui->cbVersion =
        Combo(Ui->tsfe, {QStringLiteral("Access 4.0-2003"), QStringLiteral("Access 2007")}, false);
    form->addRow(Ui->lVersion, Ui->cbVersion);
    Ui->lTableTag = new QLabel(QStringLiteral("Table tag:"), Ui->tsfe);
    // Starts with no entries. Being editable, it lets a tag be typed even when no list of tags has
    // been filled in.
    Ui->cbTableTag = Combo(Ui->tsfe, {}, true);
    form->addRow(Ui->lTableTag, Ui->cbTableTag);
    Ui->lRecordTag = new QLabel(QStringLiteral("Record Tag:"), Ui->tsfe);
    Ui->cbRecordTag = Combo(Ui->tsfe, {}, true);
    form->addRow(Ui->lRecordTag, Ui->cbRecordTag);
    // This box and the next four are created without a parent, and Row below adopts them. Until
    // then nothing owns them, so they must not be left out of that call.
    Ui->cbFileSubdirectories = new QCheckBox(QStringLiteral("Search In Subdirectories"));
    Ui->cbTransformXML = new QCheckBox(QStringLiteral("Transform XML"));
    Ui->cbTransformXML->setToolTip(QStringLiteral("Click View to enter transformation"));
    Ui->cbFileUnicode = new QCheckBox(QStringLiteral("Use Unicode"));
    Ui->cbIgnoreTags = new QCheckBox(QStringLiteral("Ignore Tags"));
    Ui->cbIgnoreTags->setToolTip(QStringLiteral("Ignore Tags Between Table and Record tag"));
    Ui->cbReduceMemory = new QCheckBox(QStringLiteral("Reduce Memory"));
    form->addRow(Row(Ui->tsfe, {Ui->cbFileSubdirectories, Ui->cbTransformXML, Ui->cbFileUnicode,
                                Ui->cbIgnoreTags, Ui->cbReduceMemory}));
    Ui->cbHasRootNode = new QCheckBox(QStringLiteral("Has Root Node"), Ui->tsfe);
    Ui->eRootNode = new QLineEdit(QStringLiteral("root"), Ui->tsfe);
    form->addRow(Ui->cbHasRootNode, Ui->eRootNode);
    Ui->pcConnection->addWidget(Ui->tsfe);
}

// Builds the page for reading from a directory. Its mask and subdirectory options are widgets of
// their own, separate from those on the file page and the Text tab, so code that reads the
// settings has to pick the set that fits the source kind.
void TReaderPropFrm::BuildDirectoryPage()
{
    Ui->tsDe = new QWidget(Ui->pcConnection);
    QFormLayout *form = PageForm(Ui->tsDe);
    // The first argument is true here, for a directory; the fields that take a file pass false.
    Ui->de = new TZelFileNameEdit(true, Ui->tsDe);
    Ui->de->setToolTip(QStringLiteral("Source Directory"));
    form->addRow(QStringLiteral("Directory name:"), Ui->de);
    Ui->cbDirSubdirectories = new QCheckBox(QStringLiteral("Search In Subdirectories"), Ui->tsDe);
    form->addRow(Ui->cbDirSubdirectories);
    Ui->cbDirUseMask = new QCheckBox(QStringLiteral("Use Mask to find files to load"), Ui->tsDe);
    Ui->eDirMask = new QLineEdit(Ui->tsDe);
    form->addRow(Ui->cbDirUseMask, Ui->eDirMask);
    Ui->cbReadFileContent = new QCheckBox(QStringLiteral("Read File Content"), Ui->tsDe);
    form->addRow(Ui->cbReadFileContent);
    Ui->pcConnection->addWidget(Ui->tsDe);
}

void TReaderPropFrm::BuildServerPage()
{
    Ui->tsServer = new QWidget(Ui->pcConnection);
    QFormLayout *form = PageForm(Ui->tsServer);
    Ui->lServer = new QLabel(QStringLiteral("Server Name:"), Ui->tsServer);
    Ui->cbServer = Combo(Ui->tsServer, {}, true);
    // The host box is given the existing combo box, so cbServer has to be made first. The form
    // then gets the host box rather than the combo, while Ui->cbServer still reaches the combo
    // directly.
    Ui->pHost = new TZelHostBox(Ui->cbServer, Ui->tsServer);
    form->addRow(Ui->lServer, Ui->pHost);
    Ui->cbDisableBulkFetch = new QCheckBox(QStringLiteral("Disable Bulk Fetch"), Ui->tsServer);
    form->addRow(Ui->cbDisableBulkFetch);
    Ui->lDatabase = new QLabel(QStringLiteral("Database:"), Ui->tsServer);
    Ui->cbDatabase = Combo(Ui->tsServer, {}, true);
    Ui->btnRefreshDatabases = new QToolButton(Ui->tsServer);
    Ui->btnRefreshDatabases->setIcon(ZelImages().Image(imgRefresh));
    Ui->btnRefreshDatabases->setToolTip(QStringLiteral("Refresh"));
    // Laid out by hand instead of with Row, because the combo box has to take the spare width. Row
    // would add a stretch at the end and leave the combo at its natural size.
    auto *database = new QWidget(Ui->tsServer);
    {
        auto *row = new QHBoxLayout(database);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(Ui->cbDatabase, 1);
        row->addWidget(Ui->btnRefreshDatabases);
    }
    form->addRow(Ui->lDatabase, database);
    // The port and the response file share one container, so hiding pPort removes both lines. The
    // response file's label and field can also be hidden on their own, since Ui keeps both.
    Ui->pPort = new QWidget(Ui->tsServer);
    {
        auto *grid = new QGridLayout(Ui->pPort);
        grid->setContentsMargins(0, 0, 0, 0);
        Ui->sePort = Spin(Ui->pPort, 0, 65535);
        Ui->lResponseFile = new QLabel(QStringLiteral("Response File:"), Ui->pPort);
        Ui->feResponseFile = new TZelFileNameEdit(false, Ui->pPort);
        grid->addWidget(new QLabel(QStringLiteral("Port:"), Ui->pPort), 0, 0);
        // Aligned left so that the spin box keeps its natural width. Without the flag it would
        // fill the stretching column, which the file field below does need.
        grid->addWidget(Ui->sePort, 0, 1, Qt::AlignLeft);
        grid->addWidget(Ui->lResponseFile, 1, 0);
        grid->addWidget(Ui->feResponseFile, 1, 1);
        grid->setColumnStretch(1, 1);
    }
    form->addRow(Ui->pPort);
    Ui->cbServerUnicode = new QCheckBox(QStringLiteral("Use Unicode"), Ui->tsServer);
    form->addRow(Ui->cbServerUnicode);
    Ui->lEmail = new QLabel(QStringLiteral("Email:"), Ui->tsServer);
    Ui->eEmail = new QLineEdit(Ui->tsServer);
    form->addRow(Ui->lEmail, Ui->eEmail);
    Ui->lSearchString = new QLabel(QStringLiteral("Search String:"), Ui->tsServer);
    Ui->eSearchString = new QLineEdit(Ui->tsServer);
    form->addRow(Ui->lSearchString, Ui->eSearchString);
    Ui->pcConnection->addWidget(Ui->tsServer);
}

// Adds seven pages to the connection stack, one block for each. Each block creates the page, fills
// its form and then adds it, and that order sets the page indices within the stack. The blocks
// don't depend on each other, apart from this order.
void TReaderPropFrm::BuildServicePages()
{
    Ui->tsGoogleSpreadSheet = new QWidget(Ui->pcConnection);
    {
        QFormLayout *form = PageForm(Ui->tsGoogleSpreadSheet);
        Ui->cbSpreadsheet = Combo(Ui->tsGoogleSpreadSheet, {}, true);
        form->addRow(QStringLiteral("Spread sheet name:"), Ui->cbSpreadsheet);
        Ui->seSheetNo = Spin(Ui->tsGoogleSpreadSheet, 0, 100000);
        form->addRow(QStringLiteral("Sheet Number:"), Ui->seSheetNo);
        // Client ids, keys, secrets and tokens are masked like passwords on these pages, so they
        // can't be read from the screen.
        Ui->eGoogleClientId = Masked(Ui->tsGoogleSpreadSheet);
        form->addRow(QStringLiteral("Client ID:"), Ui->eGoogleClientId);
        Ui->eGoogleClientSecret = Masked(Ui->tsGoogleSpreadSheet);
        form->addRow(QStringLiteral("Client Secret:"), Ui->eGoogleClientSecret);
        Ui->btnGoogleAuthorize = new QPushButton(QStringLiteral("Authorize"), Ui->tsGoogleSpreadSheet);
        form->addRow(Row(Ui->tsGoogleSpreadSheet, {Ui->btnGoogleAuthorize}));
    }
    Ui->pcConnection->addWidget(Ui->tsGoogleSpreadSheet);

    Ui->tsURL = new QWidget(Ui->pcConnection);
    {
        QFormLayout *form = PageForm(Ui->tsURL);
        Ui->eUrl = new QLineEdit(Ui->tsURL);
        Ui->btnOpenUrl = new QToolButton(Ui->tsURL);
        Ui->btnOpenUrl->setIcon(ZelImages().Image(imgWeb));
        Ui->btnOpenUrl->setToolTip(QStringLiteral("Open the address"));
        auto *row = new QWidget(Ui->tsURL);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(Ui->eUrl, 1);
        rowLayout->addWidget(Ui->btnOpenUrl);
        form->addRow(QStringLiteral("Source Url:"), row);
    }
    Ui->pcConnection->addWidget(Ui->tsURL);

    Ui->tsSalesForce = new QWidget(Ui->pcConnection);
    {
        QFormLayout *form = PageForm(Ui->tsSalesForce);
        Ui->eConsumerKey = Masked(Ui->tsSalesForce);
        form->addRow(QStringLiteral("Consumer Key:"), Ui->eConsumerKey);
        Ui->eConsumerSecret = Masked(Ui->tsSalesForce);
        form->addRow(QStringLiteral("Consumer Secret:"), Ui->eConsumerSecret);
        Ui->eSecurityToken = Masked(Ui->tsSalesForce);
        form->addRow(QStringLiteral("Security Token:"), Ui->eSecurityToken);
        // Editable, so an address other than the two presets can be typed in. The first preset is
        // selected at the start because it is the first item added to an empty box.
        Ui->cbEnvironment = Combo(Ui->tsSalesForce,
                                  {QStringLiteral("https://login.salesforce.com/services/oauth2/token"),
                                   QStringLiteral("https://test.salesforce.com/services/oauth2/token")},
                                  true);
        form->addRow(QStringLiteral("Environment:"), Ui->cbEnvironment);
        Ui->cbUseQueryAll = new QCheckBox(QStringLiteral("Use Query All"), Ui->tsSalesForce);
        form->addRow(Ui->cbUseQueryAll);
    }
    Ui->pcConnection->addWidget(Ui->tsSalesForce);

    Ui->tsBDE = new QWidget(Ui->pcConnection);
    {
        QFormLayout *form = PageForm(Ui->tsBDE);
        Ui->cbBDEDriver = Combo(Ui->tsBDE, {}, true);
        form->addRow(QStringLiteral("Driver:"), Ui->cbBDEDriver);
        // Starts with no rows and two columns. The row numbers are hidden and the value column
        // takes the spare width, so the table reads as a plain list of names and values.
        Ui->gBDEParameters = new QTableWidget(0, 2, Ui->tsBDE);
        Ui->gBDEParameters->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
        Ui->gBDEParameters->horizontalHeader()->setStretchLastSection(true);
        Ui->gBDEParameters->verticalHeader()->hide();
        form->addRow(Ui->gBDEParameters);
    }
    Ui->pcConnection->addWidget(Ui->tsBDE);

    Ui->tSQ = new QWidget(Ui->pcConnection);
    {
        QFormLayout *form = PageForm(Ui->tSQ);
        Ui->eQueueName = new QLineEdit(Ui->tSQ);
        form->addRow(QStringLiteral("Queue Name:"), Ui->eQueueName);
    }
    Ui->pcConnection->addWidget(Ui->tSQ);

    Ui->tsSlemma = new QWidget(Ui->pcConnection);
    {
        QFormLayout *form = PageForm(Ui->tsSlemma);
        Ui->cbSlemmaSource = Combo(Ui->tsSlemma, {}, true);
        form->addRow(QStringLiteral("Data Source:"), Ui->cbSlemmaSource);
        Ui->btnSlemmaAuthorize = new QPushButton(QStringLiteral("Authorize"), Ui->tsSlemma);
        form->addRow(Row(Ui->tsSlemma, {Ui->btnSlemmaAuthorize}));
        // The sign-in's values; the service registration gives them, the user does not type them.
        Ui->ePermanentToken = Masked(Ui->tsSlemma);
        Ui->eSlemmaSecret = Masked(Ui->tsSlemma);
        Ui->eAppId = Masked(Ui->tsSlemma);
        // These three fields are children of the page but are in no layout. If they were not
        // hidden, they would appear on top of each other in the page's top left corner. They still
        // hold text that code can set and read.
        for (QLineEdit *hidden : {Ui->ePermanentToken, Ui->eSlemmaSecret, Ui->eAppId})
            hidden->hide();
    }
    Ui->pcConnection->addWidget(Ui->tsSlemma);

    Ui->tsAD = new QWidget(Ui->pcConnection);
    {
        QFormLayout *form = PageForm(Ui->tsAD);
        Ui->cbADUseMask = new QCheckBox(QStringLiteral("Use Mask to find data to load"), Ui->tsAD);
        Ui->eADMask = new QLineEdit(Ui->tsAD);
        form->addRow(Ui->cbADUseMask, Ui->eADMask);
        auto *group = new QGroupBox(QStringLiteral("Source Data is:"), Ui->tsAD);
        auto *column = new QVBoxLayout(group);
        const char *captions[] = {"Users", "Groups", "Computers", "List of groups the user(s) belongs to",
                                  "List of group(s) members"};
        // The count of 5 must match both the number of captions and the size of rbADSource; adding
        // a choice means changing all three.
        for (int i = 0; i < 5; ++i) {
            Ui->rbADSource[i] = new QRadioButton(QString::fromLatin1(captions[i]), group);
            // Object names are set here because this array is not in the constructor's NameParts
            // list. The names run from rbADSource0 to rbADSource4.
            Ui->rbADSource[i]->setObjectName(QStringLiteral("rbADSource%1").arg(i));
            column->addWidget(Ui->rbADSource[i]);
        }
        // Index 2 is Computers, which is the choice the page starts with. The buttons share the
        // group box as parent, so checking another one clears it.
        Ui->rbADSource[2]->setChecked(true);
        form->addRow(group);
    }
    Ui->pcConnection->addWidget(Ui->tsAD);
}

void TReaderPropFrm::BuildFtpPage()
{
    Ui->tsFTP = new QWidget(Ui->pcConnection);
    QFormLayout *form = PageForm(Ui->tsFTP);
    Ui->eFtpHost = new QLineEdit(Ui->tsFTP);
    form->addRow(QStringLiteral("Host:"), Ui->eFtpHost);
    // A fixed list, so the server type is known by its index from 0 to 4. Two entries differ only
    // in requiring TLS, with the stricter one first, at index 2, so take care with the order when
    // editing.
    Ui->cbServerType = Combo(Ui->tsFTP,
                             {QStringLiteral("FTP    - File Transfer Protocol"),
                              QStringLiteral("FTPS  - FTP over implicit TLS/SSL"),
                              QStringLiteral("FTPES - FTP over explicit TLS/SSL Require TLS"),
                              QStringLiteral("FTPES - FTP over explicit TLS/SSL"),
                              QStringLiteral("SFTP   - SSH File Transfer Protocol")},
                             false);
    form->addRow(QStringLiteral("Server Type:"), Ui->cbServerType);
    Ui->seFtpPort = Spin(Ui->tsFTP, 0, 65535, 21);
    // Wrapped in Row to keep the spin box narrow. Added to the form directly, it would stretch
    // over the whole field column because of the growth policy set in PageForm. The starting value
    // 21 is the standard FTP control port.
    form->addRow(QStringLiteral("Port:"), Row(Ui->tsFTP, {Ui->seFtpPort}));
    // Created without a parent, like the other three; the Row call that follows takes ownership of
    // them.
    Ui->cbUseHostCommand = new QCheckBox(QStringLiteral("Use Host Command"));
    Ui->cbKeepAlive = new QCheckBox(QStringLiteral("Keep Alive"));
    Ui->cbAutoLogin = new QCheckBox(QStringLiteral("Auto login"));
    Ui->cbPassive = new QCheckBox(QStringLiteral("Passive"));
    form->addRow(Row(Ui->tsFTP, {Ui->cbUseHostCommand, Ui->cbKeepAlive, Ui->cbAutoLogin, Ui->cbPassive}));
    Ui->eFtpDirectory = new QLineEdit(QStringLiteral("/"), Ui->tsFTP);
    Ui->eFtpDirectory->setToolTip(QStringLiteral("Specify '/' for the root directory "));
    form->addRow(QStringLiteral("Directory:"), Ui->eFtpDirectory);
    Ui->eFtpMask = new QLineEdit(QStringLiteral("*"), Ui->tsFTP);
    Ui->eFtpMask->setToolTip(QStringLiteral("Works only for Downloads"));
    form->addRow(QStringLiteral("Mask:"), Ui->eFtpMask);
    Ui->pcConnection->addWidget(Ui->tsFTP);
}

// Builds the tab that says what to read from the source: chosen tables or a select statement. The
// two ways are pages of the pcSource stack, tables at index 0 and the statement at index 1, under
// the radio buttons that name them.
void TReaderPropFrm::BuildSourceDataTab()
{
    Ui->tsSourceData = new QWidget(Ui->PageControl1);
    auto *layout = new QVBoxLayout(Ui->tsSourceData);
    layout->setSpacing(3);
    Ui->gbSourceIs = new QGroupBox(QStringLiteral("Source Is:"), Ui->tsSourceData);
    {
        auto *row = new QHBoxLayout(Ui->gbSourceIs);
        Ui->rbTables = new QRadioButton(QStringLiteral("Table(s)"), Ui->gbSourceIs);
        Ui->rbSelect = new QRadioButton(QStringLiteral("Select Statement"), Ui->gbSourceIs);
        row->addWidget(Ui->rbTables);
        row->addWidget(Ui->rbSelect);
        row->addStretch(1);
    }
    layout->addWidget(Ui->gbSourceIs);
    Ui->pcSource = new QStackedWidget(Ui->tsSourceData);

    Ui->tsTables = new QWidget(Ui->pcSource);
    {
        auto *grid = new QGridLayout(Ui->tsTables);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(new QLabel(QStringLiteral("All Tables:"), Ui->tsTables), 0, 0);
        grid->addWidget(new QLabel(QStringLiteral("Source Tables:"), Ui->tsTables), 0, 2);
        Ui->eSearch = new QLineEdit(Ui->tsTables);
        Ui->eSearch->setPlaceholderText(QStringLiteral("Search"));
        grid->addWidget(Ui->eSearch, 1, 0);
        Ui->lb = new QListWidget(Ui->tsTables);
        Ui->lb->hide();
        Ui->lbAlTables = new QListWidget(Ui->tsTables);
        // With sorting on, an added item goes to its sorted place, not to the end. Row numbers
        // therefore shift as tables are moved between the two lists, and a remembered row can
        // point to a different table afterwards.
        Ui->lbAlTables->setSortingEnabled(true);
        Ui->lbSourceTables = new QListWidget(Ui->tsTables);
        Ui->lbSourceTables->setSortingEnabled(true);
        grid->addWidget(Ui->lbAlTables, 2, 0);
        // Spans rows 1 and 2, so this list is as tall as the search field and the left list
        // together. The column of buttons spans the same rows.
        grid->addWidget(Ui->lbSourceTables, 1, 2, 2, 1);
        auto *buttons = new QVBoxLayout;
        buttons->addStretch(1);
        Ui->btnAddTable = new QPushButton(QStringLiteral(">"), Ui->tsTables);
        Ui->btnRemoveTable = new QPushButton(QStringLiteral("<"), Ui->tsTables);
        Ui->btnAddAllTables = new QPushButton(QStringLiteral(">>"), Ui->tsTables);
        Ui->btnRemoveAllTables = new QPushButton(QStringLiteral("<<"), Ui->tsTables);
        for (QPushButton *button :
             {Ui->btnAddTable, Ui->btnRemoveTable, Ui->btnAddAllTables, Ui->btnRemoveAllTables}) {
            // One fixed width keeps the single and double arrows the same size; otherwise each
            // button would follow the width of its text.
            button->setFixedWidth(36);
            buttons->addWidget(button);
        }
        buttons->addStretch(1);
        grid->addLayout(buttons, 1, 1, 2, 1);
        // The buttons stand between the lists, and Tab takes them in between.
        SetTabOrder({Ui->lbAlTables, Ui->btnAddTable, Ui->btnRemoveTable, Ui->btnAddAllTables,
                     Ui->btnRemoveAllTables, Ui->lbSourceTables});
        Ui->cbShowSystemTables = new QCheckBox(QStringLiteral("Show System Tables"), Ui->tsTables);
        grid->addWidget(Ui->cbShowSystemTables, 3, 0);
        Ui->cbUseTablesMask = new QCheckBox(QStringLiteral("Use Mask to find tables to load"), Ui->tsTables);
        Ui->eTablesMask = new QLineEdit(Ui->tsTables);
        grid->addWidget(Ui->cbUseTablesMask, 4, 0);
        grid->addWidget(Ui->eTablesMask, 4, 2);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(2, 1);
    }
    Ui->pcSource->addWidget(Ui->tsTables);

    Ui->tsSelect = new QWidget(Ui->pcSource);
    {
        auto *page = new QVBoxLayout(Ui->tsSelect);
        page->setContentsMargins(0, 0, 0, 0);
        page->addWidget(new QLabel(QStringLiteral("Select Statement"), Ui->tsSelect));
        Ui->seSelect = new TTextEditorFrame(Ui->tsSelect);
        // The editor frame is the lexer's parent. The lexer is set before the keywords are
        // assigned, so the editor already has it at that point.
        Ui->seSelect->SetLexer(new TZelSqlLexer(Ui->seSelect));
        ZelKeywords().AssignKeywords(Ui->seSelect->scp);
        Ui->seSelect->Command(TTextEditorFrame::ecSQL)->setVisible(true);
        page->addWidget(Ui->seSelect, 1);
    }
    Ui->pcSource->addWidget(Ui->tsSelect);
    layout->addWidget(Ui->pcSource, 1);
    // The second BuildToolBar call: it makes a new bar but reuses the actions created for the
    // connection tab, which is why that tab has to be built first.
    Ui->tbSource = BuildToolBar(Ui->tsSourceData);
    layout->addWidget(Ui->tbSource);
    Ui->PageControl1->addTab(Ui->tsSourceData, QStringLiteral("Source Data"));
}

// Builds the tab for plain text files: fixed or delimited layout, encoding, lines to skip, pivot
// settings, file mask and line terminators.
void TReaderPropFrm::BuildTextTab()
{
    Ui->tsText = new QWidget(Ui->PageControl1);
    auto *layout = new QVBoxLayout(Ui->tsText);
    layout->setSpacing(3);
    auto *top = new QGridLayout;
    Ui->rbFixed = new QRadioButton(QStringLiteral("Fixed"), Ui->tsText);
    Ui->rbDelimited = new QRadioButton(QStringLiteral("Delimited"), Ui->tsText);
    top->addWidget(new QLabel(QStringLiteral("Source File is:"), Ui->tsText), 0, 0);
    // Radio buttons exclude each other among those with the same parent. Row moves both into one
    // new parent, so the pair stays exclusive and apart from other buttons on the tab.
    top->addWidget(Row(Ui->tsText, {Ui->rbFixed, Ui->rbDelimited}), 0, 1);
    // Editable, so a delimiter not in the list can be typed. TAB and SPACE are entries spelled as
    // words, because the characters would be invisible in the box; the text read from it is then
    // the word, not the character.
    Ui->cbDelimiter = Combo(Ui->tsText, Delimiters, true);
    Ui->cbDelimiter->setEditText(QStringLiteral(","));
    top->addWidget(new QLabel(QStringLiteral("Delimiter:"), Ui->tsText), 1, 0);
    top->addWidget(Ui->cbDelimiter, 1, 1);
    Ui->cbQuote = Combo(Ui->tsText, Qualifiers, true);
    Ui->cbQuote->setEditText(QStringLiteral("'"));
    top->addWidget(new QLabel(QStringLiteral("Text Qualifier:"), Ui->tsText), 2, 0);
    top->addWidget(Ui->cbQuote, 2, 1);
    Ui->cbFileEncoding = Combo(Ui->tsText,
                               {QStringLiteral("Auto"), QStringLiteral("Ansi"), QStringLiteral("UTF-8"),
                                QStringLiteral("UTF-16LE "), QStringLiteral("UTF-16BE")},
                               false);
    top->addWidget(new QLabel(QStringLiteral("File Encoding:"), Ui->tsText), 3, 0);
    top->addWidget(Ui->cbFileEncoding, 3, 1);
    top->setColumnStretch(2, 1);
    layout->addLayout(top);

    Ui->gbLinesToSkip = new QGroupBox(QStringLiteral("Lines to Skip:"), Ui->tsText);
    {
        auto *row = new QHBoxLayout(Ui->gbLinesToSkip);
        Ui->seHeader = Spin(Ui->gbLinesToSkip, 0, 1000000);
        Ui->seFooter = Spin(Ui->gbLinesToSkip, 0, 1000000);
        row->addWidget(new QLabel(QStringLiteral("Header:"), Ui->gbLinesToSkip));
        row->addWidget(Ui->seHeader);
        row->addWidget(new QLabel(QStringLiteral("Footer:"), Ui->gbLinesToSkip));
        row->addWidget(Ui->seFooter);
        row->addStretch(1);
    }
    // The Text tab's slot for the Lines to Skip box, and where the box starts out. Keeping the
    // layout in a member lets code put the box back in this position after it has been on the
    // connection tab, instead of at the end of the tab.
    FLinesToSkipOnText = new QVBoxLayout;
    FLinesToSkipOnText->addWidget(Ui->gbLinesToSkip);
    layout->addLayout(FLinesToSkipOnText);

    Ui->gbPivot = new QGroupBox(QStringLiteral("Source File is a Pivot Table:"), Ui->tsText);
    // A checkable group box disables its children while it is unchecked, so the three spin boxes
    // below can't be changed until the user says that the file is a pivot table. The check state
    // itself is the setting.
    Ui->gbPivot->setCheckable(true);
    Ui->gbPivot->setChecked(false);
    {
        auto *row = new QHBoxLayout(Ui->gbPivot);
        // These three count from 1, so zero can't be entered. The start value is passed as 1 to
        // match the minimum.
        Ui->seFirstField = Spin(Ui->gbPivot, 1, 100000, 1);
        Ui->seBlocks = Spin(Ui->gbPivot, 1, 100000, 1);
        Ui->seBlockLength = Spin(Ui->gbPivot, 1, 100000, 1);
        row->addWidget(new QLabel(QStringLiteral("First Field:"), Ui->gbPivot));
        row->addWidget(Ui->seFirstField);
        row->addWidget(new QLabel(QStringLiteral("Blocks:"), Ui->gbPivot));
        row->addWidget(Ui->seBlocks);
        row->addWidget(new QLabel(QStringLiteral("Block Length:"), Ui->gbPivot));
        row->addWidget(Ui->seBlockLength);
        row->addStretch(1);
    }
    layout->addWidget(Ui->gbPivot);
    Ui->cbTextUseMask = new QCheckBox(QStringLiteral("Use Mask to find files to load"), Ui->tsText);
    Ui->eTextMask = new QLineEdit(Ui->tsText);
    auto *mask = new QHBoxLayout;
    mask->addWidget(Ui->cbTextUseMask);
    mask->addWidget(Ui->eTextMask, 1);
    layout->addLayout(mask);

    auto *terminators = new QGroupBox(QStringLiteral("Line Terminators:"), Ui->tsText);
    {
        auto *row = new QHBoxLayout(terminators);
        Ui->lbTerminators = new QListWidget(terminators);
        // Both lists start with the same five entries, so each terminator is selected at first.
        // Neither list is sorted, so they keep the order in which items are added.
        Ui->lbTerminators->addItems(Terminators);
        Ui->lbSelectedTerminators = new QListWidget(terminators);
        Ui->lbSelectedTerminators->addItems(Terminators);
        auto *buttons = new QVBoxLayout;
        buttons->addStretch(1);
        Ui->btnAddTerminator = new QPushButton(QStringLiteral(">"), terminators);
        Ui->btnRemoveTerminator = new QPushButton(QStringLiteral("<"), terminators);
        for (QPushButton *button : {Ui->btnAddTerminator, Ui->btnRemoveTerminator}) {
            button->setFixedWidth(36);
            buttons->addWidget(button);
        }
        buttons->addStretch(1);
        row->addWidget(Ui->lbTerminators, 1);
        row->addLayout(buttons);
        row->addWidget(Ui->lbSelectedTerminators, 1);
        // By default Tab follows the order of creation, which would visit both lists before the
        // buttons. This puts the buttons between the lists, as they appear on screen.
        SetTabOrder(
            {Ui->lbTerminators, Ui->btnAddTerminator, Ui->btnRemoveTerminator, Ui->lbSelectedTerminators});
    }
    layout->addWidget(terminators, 1);
    Ui->cbTextSubdirectories = new QCheckBox(QStringLiteral("Search In Subdirectories"), Ui->tsText);
    layout->addWidget(Ui->cbTextSubdirectories);
    Ui->PageControl1->addTab(Ui->tsText, QStringLiteral("Text"));
}

// Builds the tab that limits how much is read: how many tables, files or messages, and how many
// records from each. The second limit sits in a group box nested in the first one's, which shows
// that it applies within each table.
void TReaderPropFrm::BuildRestrictionsTab()
{
    Ui->tsRestrictions = new QWidget(Ui->PageControl1);
    auto *layout = new QVBoxLayout(Ui->tsRestrictions);
    Ui->gbReading = new QGroupBox(QStringLiteral("When reading the data:"), Ui->tsRestrictions);
    auto *reading = new QGridLayout(Ui->gbReading);
    Ui->rbReadAllTables = new QRadioButton(QStringLiteral("Read every file/table or message"), Ui->gbReading);
    Ui->rbReadFirstTables = new QRadioButton(QStringLiteral("Read first"), Ui->gbReading);
    Ui->seTablesToRead = Spin(Ui->gbReading, 1, 1000000000, 1);
    reading->addWidget(Ui->rbReadAllTables, 0, 0, 1, 3);
    reading->addWidget(Ui->rbReadFirstTables, 1, 0);
    reading->addWidget(Ui->seTablesToRead, 1, 1);
    reading->addWidget(new QLabel(QStringLiteral("tables/files/messages"), Ui->gbReading), 1, 2);
    Ui->gbPerTable = new QGroupBox(QStringLiteral("and from every file or table:"), Ui->gbReading);
    {
        auto *grid = new QGridLayout(Ui->gbPerTable);
        Ui->rbReadAllData = new QRadioButton(QStringLiteral("Read all data"), Ui->gbPerTable);
        Ui->rbReadFirstRecords = new QRadioButton(QStringLiteral("Read first"), Ui->gbPerTable);
        // The upper limit stays below 2147483647, the largest value of a 32-bit int, which is the
        // type a QSpinBox works with. The minimum of 1 means that reading no records can't be
        // asked for.
        Ui->seRecordsToRead = Spin(Ui->gbPerTable, 1, 2000000000, 1);
        grid->addWidget(Ui->rbReadAllData, 0, 0, 1, 3);
        grid->addWidget(Ui->rbReadFirstRecords, 1, 0);
        grid->addWidget(Ui->seRecordsToRead, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("records/lines"), Ui->gbPerTable), 1, 2);
        grid->setColumnStretch(3, 1);
    }
    // Spans all four columns, including the empty column 3, which takes the spare width. The box
    // is therefore as wide as the tab while the controls above it stay at the left.
    reading->addWidget(Ui->gbPerTable, 2, 0, 1, 4);
    // Each pair of buttons is a group of its own: buttons left to their parent would take in the
    // pair of the box inside, and Tab would skip that pair.
    for (QRadioButton *pair : {Ui->rbReadAllTables, Ui->rbReadAllData}) {
        // The group belongs to the box its buttons stand in, so it is destroyed with them. A
        // QButtonGroup is exclusive unless told otherwise, so no further call is needed.
        auto *group = new QButtonGroup(pair->parentWidget());
        group->addButton(pair);
        // The loop names only the first button of each pair, and its partner is worked out here. A
        // third pair would need more than this two-way choice.
        group->addButton(pair == Ui->rbReadAllTables ? Ui->rbReadFirstTables : Ui->rbReadFirstRecords);
    }
    reading->setColumnStretch(3, 1);
    layout->addWidget(Ui->gbReading);
    layout->addStretch(1);
    Ui->PageControl1->addTab(Ui->tsRestrictions, QStringLiteral("Data Reading Restrictions"));
}

// Builds the tab for the format of the rejected records file. It offers the same delimiters and
// qualifiers as the Text tab, with the same starting values, but in separate boxes, so the two
// formats can differ. ShowAsSourceOptions takes this tab from view.
void TReaderPropFrm::BuildRejectedTab()
{
    Ui->tsRejected = new QWidget(Ui->PageControl1);
    auto *form = new QFormLayout(Ui->tsRejected);
    Ui->cbRDelimiter = Combo(Ui->tsRejected, Delimiters, true);
    // Sets the edit text alone and leaves the current index as it is. Here the two agree, because
    // the comma is also the first entry, at index 0; with another starting text they would differ,
    // so read the text rather than the index.
    Ui->cbRDelimiter->setEditText(QStringLiteral(","));
    form->addRow(QStringLiteral("Delimiter:"), Ui->cbRDelimiter);
    Ui->cbRQuote = Combo(Ui->tsRejected, Qualifiers, true);
    Ui->cbRQuote->setEditText(QStringLiteral("'"));
    form->addRow(QStringLiteral("Text Qualifier:"), Ui->cbRQuote);
    Ui->cbRIncludeReaderName = new QCheckBox(QStringLiteral("Include Reader Name"), Ui->tsRejected);
    form->addRow(Ui->cbRIncludeReaderName);
    Ui->PageControl1->addTab(Ui->tsRejected, QStringLiteral("Rejected File"));
}

} // namespace ferrolin
