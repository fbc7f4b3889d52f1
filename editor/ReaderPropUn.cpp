// The data reader properties dialog: its construction, tab by tab and page by page.

#include "editor/ReaderPropUn.h"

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

const QStringList Delimiters = {QStringLiteral(","),    QStringLiteral(";"), QStringLiteral("/"),
                                QStringLiteral("\\"),   QStringLiteral("|"), QStringLiteral("TAB"),
                                QStringLiteral("SPACE")};
const QStringList Qualifiers = {QStringLiteral("'"), QStringLiteral("\"")};
const QStringList Terminators = {QStringLiteral("{CR}"), QStringLiteral("{CR}+{LF}"), QStringLiteral("{EOF}"),
                                 QStringLiteral("{LF}"), QStringLiteral("{LF}+{CR}")};

QComboBox *Combo(QWidget *Parent, const QStringList &Items, bool Editable, bool Sorted = false)
{
    auto *combo = new QComboBox(Parent);
    combo->setEditable(Editable);
    combo->addItems(Items);
    if (Sorted)
        combo->model()->sort(0);
    if (Editable)
        combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

QSpinBox *Spin(QWidget *Parent, int Minimum, int Maximum, int Value = 0)
{
    auto *spin = new QSpinBox(Parent);
    spin->setRange(Minimum, Maximum);
    spin->setValue(Value);
    return spin;
}

QLineEdit *Masked(QWidget *Parent)
{
    auto *edit = new QLineEdit(Parent);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QFormLayout *PageForm(QWidget *Page)
{
    auto *form = new QFormLayout(Page);
    form->setContentsMargins(4, 4, 4, 4);
    form->setVerticalSpacing(3);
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
        widget->setParent(row);
        layout->addWidget(widget);
    }
    if (Stretch)
        layout->addStretch(1);
    return row;
}

} // namespace

TReaderPropFrm::TReaderPropFrm(QWidget *Parent)
    : TDlgFrm(Parent)
{
    setObjectName(QStringLiteral("ReaderPropFrm"));
    setWindowTitle(QStringLiteral("Data Reader Properties"));
    // The dialog keeps no position of its own.
    fs->Active = false;
    auto *layout = new QVBoxLayout(Panel2);
    layout->setContentsMargins(4, 4, 4, 0);
    PageControl1 = new QTabWidget(Panel2);
    layout->addWidget(PageControl1);
    BuildGeneralTab();
    BuildConnectionTab();
    BuildSourceDataTab();
    BuildTextTab();
    BuildRestrictionsTab();
    BuildRejectedTab();
    ConnectSignals();
    NameParts({{PageControl1, "PageControl1"},
               {tsGeneral, "tsGeneral"},
               {tsODBC, "tsODBC"},
               {tsSourceData, "tsSourceData"},
               {tsText, "tsText"},
               {tsRestrictions, "tsRestrictions"},
               {tsRejected, "tsRejected"},
               {lDescription, "lDescription"},
               {eDescription, "eDescription"},
               {gbDataSourceType, "gbDataSourceType"},
               {pcConnection, "pcConnection"},
               {tsfe, "tsfe"},
               {tsDe, "tsDe"},
               {tsOle, "tsOle"},
               {tsServer, "tsServer"},
               {tsGoogleSpreadSheet, "tsGoogleSpreadSheet"},
               {tsURL, "tsURL"},
               {tsSalesForce, "tsSalesForce"},
               {tsBDE, "tsBDE"},
               {tSQ, "tSQ"},
               {tsSlemma, "tsSlemma"},
               {tsAD, "tsAD"},
               {tsFTP, "tsFTP"},
               {fe, "fe"},
               {cbFileUseMask, "cbFileUseMask"},
               {eFileMask, "eFileMask"},
               {lVersion, "lVersion"},
               {cbVersion, "cbVersion"},
               {lTableTag, "lTableTag"},
               {cbTableTag, "cbTableTag"},
               {lRecordTag, "lRecordTag"},
               {cbRecordTag, "cbRecordTag"},
               {cbFileSubdirectories, "cbFileSubdirectories"},
               {cbTransformXML, "cbTransformXML"},
               {cbFileUnicode, "cbFileUnicode"},
               {cbIgnoreTags, "cbIgnoreTags"},
               {cbReduceMemory, "cbReduceMemory"},
               {cbHasRootNode, "cbHasRootNode"},
               {eRootNode, "eRootNode"},
               {de, "de"},
               {cbDirSubdirectories, "cbDirSubdirectories"},
               {cbDirUseMask, "cbDirUseMask"},
               {eDirMask, "eDirMask"},
               {cbReadFileContent, "cbReadFileContent"},
               {mConnectionString, "mConnectionString"},
               {lServer, "lServer"},
               {cbServer, "cbServer"},
               {pHost, "pHost"},
               {cbDisableBulkFetch, "cbDisableBulkFetch"},
               {lDatabase, "lDatabase"},
               {cbDatabase, "cbDatabase"},
               {btnRefreshDatabases, "btnRefreshDatabases"},
               {pPort, "pPort"},
               {sePort, "sePort"},
               {lResponseFile, "lResponseFile"},
               {feResponseFile, "feResponseFile"},
               {cbServerUnicode, "cbServerUnicode"},
               {lEmail, "lEmail"},
               {eEmail, "eEmail"},
               {lSearchString, "lSearchString"},
               {eSearchString, "eSearchString"},
               {cbSpreadsheet, "cbSpreadsheet"},
               {seSheetNo, "seSheetNo"},
               {eGoogleClientId, "eGoogleClientId"},
               {eGoogleClientSecret, "eGoogleClientSecret"},
               {btnGoogleAuthorize, "btnGoogleAuthorize"},
               {eUrl, "eUrl"},
               {btnOpenUrl, "btnOpenUrl"},
               {eConsumerKey, "eConsumerKey"},
               {eConsumerSecret, "eConsumerSecret"},
               {eSecurityToken, "eSecurityToken"},
               {cbEnvironment, "cbEnvironment"},
               {cbUseQueryAll, "cbUseQueryAll"},
               {cbBDEDriver, "cbBDEDriver"},
               {gBDEParameters, "gBDEParameters"},
               {eQueueName, "eQueueName"},
               {cbSlemmaSource, "cbSlemmaSource"},
               {btnSlemmaAuthorize, "btnSlemmaAuthorize"},
               {ePermanentToken, "ePermanentToken"},
               {eSlemmaSecret, "eSlemmaSecret"},
               {eAppId, "eAppId"},
               {cbADUseMask, "cbADUseMask"},
               {eADMask, "eADMask"},
               {eFtpHost, "eFtpHost"},
               {cbServerType, "cbServerType"},
               {seFtpPort, "seFtpPort"},
               {cbUseHostCommand, "cbUseHostCommand"},
               {cbKeepAlive, "cbKeepAlive"},
               {cbAutoLogin, "cbAutoLogin"},
               {cbPassive, "cbPassive"},
               {eFtpDirectory, "eFtpDirectory"},
               {eFtpMask, "eFtpMask"},
               {pLogon, "pLogon"},
               {lUserName, "lUserName"},
               {eUserName, "eUserName"},
               {lPassword, "lPassword"},
               {ePassword, "ePassword"},
               {lEncryption, "lEncryption"},
               {cbEncryption, "cbEncryption"},
               {cbBasicAuthentication, "cbBasicAuthentication"},
               {tbConnection, "tbConnection"},
               {tbSource, "tbSource"},
               {tbBuildConnection, "tbBuildConnection"},
               {tbOdbcAdministrator, "tbOdbcAdministrator"},
               {tbUpdateList, "tbUpdateList"},
               {tbBrowseData, "tbBrowseData"},
               {tbBdeAdministrator, "tbBdeAdministrator"},
               {pSsl, "pSsl"},
               {cbUseSSL, "cbUseSSL"},
               {feSSLKey, "feSSLKey"},
               {feSSLCert, "feSSLCert"},
               {feSSLCACert, "feSSLCACert"},
               {cbCompression, "cbCompression"},
               {pTimeout, "pTimeout"},
               {seTimeout, "seTimeout"},
               {cbCountRecords, "cbCountRecords"},
               {pProxy, "pProxy"},
               {eProxyServer, "eProxyServer"},
               {seProxyPort, "seProxyPort"},
               {eProxyUserName, "eProxyUserName"},
               {eProxyPassword, "eProxyPassword"},
               {gbDataPorts, "gbDataPorts"},
               {rbDataPortAuto, "rbDataPortAuto"},
               {rbDataPortOne, "rbDataPortOne"},
               {rbDataPortRange, "rbDataPortRange"},
               {seDataPort, "seDataPort"},
               {seDataPortFrom, "seDataPortFrom"},
               {seDataPortTo, "seDataPortTo"},
               {gbSourceIs, "gbSourceIs"},
               {rbTables, "rbTables"},
               {rbSelect, "rbSelect"},
               {pcSource, "pcSource"},
               {tsTables, "tsTables"},
               {tsSelect, "tsSelect"},
               {lb, "lb"},
               {lbAlTables, "lbAlTables"},
               {lbSourceTables, "lbSourceTables"},
               {btnAddTable, "btnAddTable"},
               {btnRemoveTable, "btnRemoveTable"},
               {btnAddAllTables, "btnAddAllTables"},
               {btnRemoveAllTables, "btnRemoveAllTables"},
               {cbShowSystemTables, "cbShowSystemTables"},
               {cbUseTablesMask, "cbUseTablesMask"},
               {eTablesMask, "eTablesMask"},
               {eSearch, "eSearch"},
               {seSelect, "seSelect"},
               {rbFixed, "rbFixed"},
               {rbDelimited, "rbDelimited"},
               {cbDelimiter, "cbDelimiter"},
               {cbQuote, "cbQuote"},
               {cbFileEncoding, "cbFileEncoding"},
               {gbLinesToSkip, "gbLinesToSkip"},
               {seHeader, "seHeader"},
               {seFooter, "seFooter"},
               {gbPivot, "gbPivot"},
               {seFirstField, "seFirstField"},
               {seBlocks, "seBlocks"},
               {seBlockLength, "seBlockLength"},
               {cbTextUseMask, "cbTextUseMask"},
               {eTextMask, "eTextMask"},
               {lbTerminators, "lbTerminators"},
               {lbSelectedTerminators, "lbSelectedTerminators"},
               {btnAddTerminator, "btnAddTerminator"},
               {btnRemoveTerminator, "btnRemoveTerminator"},
               {cbTextSubdirectories, "cbTextSubdirectories"},
               {gbReading, "gbReading"},
               {rbReadAllTables, "rbReadAllTables"},
               {rbReadFirstTables, "rbReadFirstTables"},
               {seTablesToRead, "seTablesToRead"},
               {gbPerTable, "gbPerTable"},
               {rbReadAllData, "rbReadAllData"},
               {rbReadFirstRecords, "rbReadFirstRecords"},
               {seRecordsToRead, "seRecordsToRead"},
               {cbRDelimiter, "cbRDelimiter"},
               {cbRQuote, "cbRQuote"},
               {cbRIncludeReaderName, "cbRIncludeReaderName"}});
    resize(601, 613 + 41);
    FConnection.ConnectionType = dsText;
    FKindButtons.at(dsText)->setChecked(true);
}

TReaderPropFrm::~TReaderPropFrm() = default;

QRadioButton *TReaderPropFrm::KindButton(TDataSourceType Kind) const
{
    const auto found = FKindButtons.find(Kind);
    return found == FKindButtons.end() ? nullptr : found->second;
}

void TReaderPropFrm::DisableEditorKinds()
{
    for (const TSourceKind *entry : SourceKindEntries())
        if (entry->Form.EditorDisables)
            if (QRadioButton *button = KindButton(entry->Kind))
                button->setEnabled(false);
}

void TReaderPropFrm::ShowAsSourceOptions()
{
    DescriptionIsMandatory = false;
    DisableEditorKinds();
    SetTabPageShown(PageControl1, tsRejected, false);
    eDescription->hide();
    lDescription->hide();
    setWindowTitle(QStringLiteral("Data Source Options"));
}

void TReaderPropFrm::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        Event->ignore();
        return;
    }
    TDlgFrm::keyPressEvent(Event);
}

void TReaderPropFrm::BuildGeneralTab()
{
    tsGeneral = new QWidget(PageControl1);
    auto *layout = new QVBoxLayout(tsGeneral);
    auto *description = new QHBoxLayout;
    lDescription = new QLabel(QStringLiteral("Description:"), tsGeneral);
    eDescription = new QLineEdit(tsGeneral);
    description->addWidget(lDescription);
    description->addWidget(eDescription, 1);
    layout->addLayout(description);

    gbDataSourceType = new QGroupBox(QStringLiteral("Data Source Type:"), tsGeneral);
    auto *grid = new QGridLayout(gbDataSourceType);
    grid->setVerticalSpacing(2);
    FKindGroup = new QButtonGroup(this);
    std::vector<const TSourceKind *> kinds;
    for (const TSourceKind *entry : SourceKindEntries())
        if (!entry->Form.Caption.isEmpty())
            kinds.push_back(entry);
    std::sort(kinds.begin(), kinds.end(),
              [](const TSourceKind *A, const TSourceKind *B) { return A->Form.Order < B->Form.Order; });
    const int rows = int(kinds.size() + 2) / 3;
    for (size_t i = 0; i < kinds.size(); ++i) {
        const TSourceKind &entry = *kinds[i];
        auto *button = new QRadioButton(entry.Form.Caption, gbDataSourceType);
        button->setObjectName(QStringLiteral("rb%1").arg(int(entry.Kind)));
        if (!entry.Form.Unavailable.isEmpty()) {
            button->setEnabled(false);
            button->setToolTip(entry.Form.Unavailable);
        }
        button->setVisible(!entry.Form.Hidden);
        grid->addWidget(button, int(i) % rows, int(i) / rows);
        FKindGroup->addButton(button, int(entry.Kind));
        FKindButtons[entry.Kind] = button;
    }
    MakeOneTabStop(*FKindGroup);
    layout->addWidget(gbDataSourceType);
    layout->addStretch(1);
    PageControl1->addTab(tsGeneral, QStringLiteral("General"));
}

QToolBar *TReaderPropFrm::BuildToolBar(QWidget *Parent)
{
    auto *bar = new QToolBar(Parent);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    if (!tbBuildConnection) {
        const auto action = [this](const char *Hint, int Image) {
            auto *a = new QAction(ZelImages().Image(Image), QString::fromLatin1(Hint), this);
            a->setToolTip(QString::fromLatin1(Hint));
            return a;
        };
        tbBuildConnection = action("Build Connection String", imgEdit);
        tbOdbcAdministrator = action("ODBC Data Source Administrator", imgOdbc);
        tbUpdateList = action("Update Tables/Tags/Sheets List", imgRefresh);
        tbBrowseData = action("Browse Data", imgTable);
        tbBdeAdministrator = action("BDE Administrator", imgProperties);
        tbBdeAdministrator->setVisible(false);
    }
    bar->addActions({tbBuildConnection, tbOdbcAdministrator, tbUpdateList, tbBrowseData, tbBdeAdministrator});
    return bar;
}

void TReaderPropFrm::BuildConnectionTab()
{
    tsODBC = new QWidget(PageControl1);
    auto *layout = new QVBoxLayout(tsODBC);
    layout->setSpacing(3);
    pcConnection = new QStackedWidget(tsODBC);
    layout->addWidget(pcConnection);
    BuildFilePage();
    BuildDirectoryPage();
    tsOle = new QWidget(pcConnection);
    {
        auto *page = new QVBoxLayout(tsOle);
        page->setContentsMargins(4, 4, 4, 4);
        page->addWidget(new QLabel(QStringLiteral("Connection String:"), tsOle));
        mConnectionString = new QPlainTextEdit(tsOle);
        page->addWidget(mConnectionString, 1);
    }
    pcConnection->addWidget(tsOle);
    BuildServerPage();
    BuildServicePages();
    BuildFtpPage();

    pLogon = new QWidget(tsODBC);
    {
        auto *grid = new QGridLayout(pLogon);
        grid->setContentsMargins(4, 0, 4, 0);
        lUserName = new QLabel(QStringLiteral("User Name:"), pLogon);
        eUserName = new QLineEdit(pLogon);
        lPassword = new QLabel(QStringLiteral("Password:"), pLogon);
        ePassword = Masked(pLogon);
        lEncryption = new QLabel(QStringLiteral("Encryption:"), pLogon);
        cbEncryption = Combo(pLogon,
                             {QStringLiteral("No TLS"), QStringLiteral("Explicit TLS"),
                              QStringLiteral("Implicit TLS"), QStringLiteral("Require TLS")},
                             false);
        cbBasicAuthentication = new QCheckBox(QStringLiteral("Use Basic Authentication"), pLogon);
        grid->addWidget(lUserName, 0, 0);
        grid->addWidget(eUserName, 0, 1);
        grid->addWidget(lPassword, 1, 0);
        grid->addWidget(ePassword, 1, 1);
        grid->addWidget(lEncryption, 2, 0);
        grid->addWidget(cbEncryption, 2, 1);
        grid->addWidget(cbBasicAuthentication, 3, 1);
        grid->setColumnStretch(1, 1);
    }
    layout->addWidget(pLogon);
    tbConnection = BuildToolBar(tsODBC);
    layout->addWidget(tbConnection);

    pSsl = new QWidget(tsODBC);
    {
        auto *grid = new QGridLayout(pSsl);
        grid->setContentsMargins(4, 0, 4, 0);
        cbUseSSL = new QCheckBox(QStringLiteral("Use SSL"), pSsl);
        grid->addWidget(cbUseSSL, 0, 0, 1, 2);
        const auto file = [&](const char *Label, const char *Hint, int Row) {
            auto *label = new QLabel(QString::fromLatin1(Label), pSsl);
            auto *edit = new TZelFileNameEdit(false, pSsl);
            edit->setToolTip(QString::fromLatin1(Hint));
            grid->addWidget(label, Row, 0);
            grid->addWidget(edit, Row, 1);
            return edit;
        };
        feSSLKey = file("SSL Key:", "SSL Key is the pathname to the key file", 1);
        feSSLCert = file("SSL Cert:", "SSL Cert is the pathname to the certificate file.", 2);
        feSSLCACert = file("SSL CA Cert:", "SSL CACert is the pathname to the certificate authority file", 3);
        cbCompression = new QCheckBox(QStringLiteral("Use Compression"), pSsl);
        grid->addWidget(cbCompression, 4, 0, 1, 2);
        grid->setColumnStretch(1, 1);
    }
    layout->addWidget(pSsl);
    seTimeout = Spin(tsODBC, 0, 1000000);
    seTimeout->setToolTip(QStringLiteral("Timeout (0=Unlimited)"));
    cbCountRecords = new QCheckBox(QStringLiteral("Count Number of Records"), tsODBC);
    pTimeout = Row(tsODBC, {new QLabel(QStringLiteral("Timeout:")), seTimeout, cbCountRecords});
    layout->addWidget(pTimeout);

    pProxy = new QWidget(tsODBC);
    {
        auto *grid = new QGridLayout(pProxy);
        grid->setContentsMargins(4, 0, 4, 0);
        eProxyServer = new QLineEdit(pProxy);
        seProxyPort = Spin(pProxy, 0, 65535);
        eProxyUserName = new QLineEdit(pProxy);
        eProxyPassword = Masked(pProxy);
        grid->addWidget(new QLabel(QStringLiteral("Proxy Server:"), pProxy), 0, 0);
        grid->addWidget(eProxyServer, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Port:"), pProxy), 0, 2);
        grid->addWidget(seProxyPort, 0, 3);
        grid->addWidget(new QLabel(QStringLiteral("User Name:"), pProxy), 1, 0);
        grid->addWidget(eProxyUserName, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("Password:"), pProxy), 1, 2);
        grid->addWidget(eProxyPassword, 1, 3);
        grid->setColumnStretch(1, 1);
    }
    pProxy->hide();
    layout->addWidget(pProxy);

    gbDataPorts = new QGroupBox(QStringLiteral("Port for active data trasfers"), tsODBC);
    {
        auto *grid = new QGridLayout(gbDataPorts);
        rbDataPortAuto = new QRadioButton(QStringLiteral("Defined Automatically"), gbDataPorts);
        rbDataPortOne = new QRadioButton(QStringLiteral("Use this port"), gbDataPorts);
        rbDataPortRange = new QRadioButton(QStringLiteral("Use this range"), gbDataPorts);
        seDataPort = Spin(gbDataPorts, 0, 65535);
        seDataPort->setToolTip(QStringLiteral("Port"));
        seDataPortFrom = Spin(gbDataPorts, 0, 65535);
        seDataPortFrom->setToolTip(QStringLiteral("Port From"));
        seDataPortTo = Spin(gbDataPorts, 0, 65535);
        seDataPortTo->setToolTip(QStringLiteral("Port To"));
        grid->addWidget(rbDataPortAuto, 0, 0);
        grid->addWidget(rbDataPortOne, 1, 0);
        grid->addWidget(seDataPort, 1, 1);
        grid->addWidget(rbDataPortRange, 2, 0);
        grid->addWidget(seDataPortFrom, 2, 1);
        grid->addWidget(seDataPortTo, 2, 2);
        grid->setColumnStretch(3, 1);
    }
    layout->addWidget(gbDataPorts);
    FLinesToSkipOnConnection = new QVBoxLayout;
    layout->addLayout(FLinesToSkipOnConnection);
    layout->addStretch(1);
    PageControl1->addTab(tsODBC, QStringLiteral("ODBC"));
}

void TReaderPropFrm::BuildFilePage()
{
    tsfe = new QWidget(pcConnection);
    QFormLayout *form = PageForm(tsfe);
    fe = new TZelFileNameEdit(false, tsfe);
    fe->setToolTip(QStringLiteral("Source File"));
    form->addRow(QStringLiteral("File name:"), fe);
    cbFileUseMask = new QCheckBox(QStringLiteral("Use Mask to find files to load"), tsfe);
    eFileMask = new QLineEdit(tsfe);
    form->addRow(cbFileUseMask, eFileMask);
    lVersion = new QLabel(QStringLiteral("Version:"), tsfe);
    cbVersion = Combo(tsfe, {QStringLiteral("Access 4.0-2003"), QStringLiteral("Access 2007")}, false);
    form->addRow(lVersion, cbVersion);
    lTableTag = new QLabel(QStringLiteral("Table tag:"), tsfe);
    cbTableTag = Combo(tsfe, {}, true);
    form->addRow(lTableTag, cbTableTag);
    lRecordTag = new QLabel(QStringLiteral("Record Tag:"), tsfe);
    cbRecordTag = Combo(tsfe, {}, true);
    form->addRow(lRecordTag, cbRecordTag);
    cbFileSubdirectories = new QCheckBox(QStringLiteral("Search In Subdirectories"));
    cbTransformXML = new QCheckBox(QStringLiteral("Transform XML"));
    cbTransformXML->setToolTip(QStringLiteral("Click View to enter transformation"));
    cbFileUnicode = new QCheckBox(QStringLiteral("Use Unicode"));
    cbIgnoreTags = new QCheckBox(QStringLiteral("Ignore Tags"));
    cbIgnoreTags->setToolTip(QStringLiteral("Ignore Tags Between Table and Record tag"));
    cbReduceMemory = new QCheckBox(QStringLiteral("Reduce Memory"));
    form->addRow(
        Row(tsfe, {cbFileSubdirectories, cbTransformXML, cbFileUnicode, cbIgnoreTags, cbReduceMemory}));
    cbHasRootNode = new QCheckBox(QStringLiteral("Has Root Node"), tsfe);
    eRootNode = new QLineEdit(QStringLiteral("root"), tsfe);
    form->addRow(cbHasRootNode, eRootNode);
    pcConnection->addWidget(tsfe);
}

void TReaderPropFrm::BuildDirectoryPage()
{
    tsDe = new QWidget(pcConnection);
    QFormLayout *form = PageForm(tsDe);
    de = new TZelFileNameEdit(true, tsDe);
    de->setToolTip(QStringLiteral("Source Directory"));
    form->addRow(QStringLiteral("Directory name:"), de);
    cbDirSubdirectories = new QCheckBox(QStringLiteral("Search In Subdirectories"), tsDe);
    form->addRow(cbDirSubdirectories);
    cbDirUseMask = new QCheckBox(QStringLiteral("Use Mask to find files to load"), tsDe);
    eDirMask = new QLineEdit(tsDe);
    form->addRow(cbDirUseMask, eDirMask);
    cbReadFileContent = new QCheckBox(QStringLiteral("Read File Content"), tsDe);
    form->addRow(cbReadFileContent);
    pcConnection->addWidget(tsDe);
}

void TReaderPropFrm::BuildServerPage()
{
    tsServer = new QWidget(pcConnection);
    QFormLayout *form = PageForm(tsServer);
    lServer = new QLabel(QStringLiteral("Server Name:"), tsServer);
    cbServer = Combo(tsServer, {}, true);
    pHost = new TZelHostBox(cbServer, tsServer);
    form->addRow(lServer, pHost);
    cbDisableBulkFetch = new QCheckBox(QStringLiteral("Disable Bulk Fetch"), tsServer);
    form->addRow(cbDisableBulkFetch);
    lDatabase = new QLabel(QStringLiteral("Database:"), tsServer);
    cbDatabase = Combo(tsServer, {}, true);
    btnRefreshDatabases = new QToolButton(tsServer);
    btnRefreshDatabases->setIcon(ZelImages().Image(imgRefresh));
    btnRefreshDatabases->setToolTip(QStringLiteral("Refresh"));
    auto *database = new QWidget(tsServer);
    {
        auto *row = new QHBoxLayout(database);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(cbDatabase, 1);
        row->addWidget(btnRefreshDatabases);
    }
    form->addRow(lDatabase, database);
    pPort = new QWidget(tsServer);
    {
        auto *grid = new QGridLayout(pPort);
        grid->setContentsMargins(0, 0, 0, 0);
        sePort = Spin(pPort, 0, 65535);
        lResponseFile = new QLabel(QStringLiteral("Response File:"), pPort);
        feResponseFile = new TZelFileNameEdit(false, pPort);
        grid->addWidget(new QLabel(QStringLiteral("Port:"), pPort), 0, 0);
        grid->addWidget(sePort, 0, 1, Qt::AlignLeft);
        grid->addWidget(lResponseFile, 1, 0);
        grid->addWidget(feResponseFile, 1, 1);
        grid->setColumnStretch(1, 1);
    }
    form->addRow(pPort);
    cbServerUnicode = new QCheckBox(QStringLiteral("Use Unicode"), tsServer);
    form->addRow(cbServerUnicode);
    lEmail = new QLabel(QStringLiteral("Email:"), tsServer);
    eEmail = new QLineEdit(tsServer);
    form->addRow(lEmail, eEmail);
    lSearchString = new QLabel(QStringLiteral("Search String:"), tsServer);
    eSearchString = new QLineEdit(tsServer);
    form->addRow(lSearchString, eSearchString);
    pcConnection->addWidget(tsServer);
}

void TReaderPropFrm::BuildServicePages()
{
    tsGoogleSpreadSheet = new QWidget(pcConnection);
    {
        QFormLayout *form = PageForm(tsGoogleSpreadSheet);
        cbSpreadsheet = Combo(tsGoogleSpreadSheet, {}, true);
        form->addRow(QStringLiteral("Spread sheet name:"), cbSpreadsheet);
        seSheetNo = Spin(tsGoogleSpreadSheet, 0, 100000);
        form->addRow(QStringLiteral("Sheet Number:"), seSheetNo);
        eGoogleClientId = Masked(tsGoogleSpreadSheet);
        form->addRow(QStringLiteral("Client ID:"), eGoogleClientId);
        eGoogleClientSecret = Masked(tsGoogleSpreadSheet);
        form->addRow(QStringLiteral("Client Secret:"), eGoogleClientSecret);
        btnGoogleAuthorize = new QPushButton(QStringLiteral("Authorize"), tsGoogleSpreadSheet);
        form->addRow(Row(tsGoogleSpreadSheet, {btnGoogleAuthorize}));
    }
    pcConnection->addWidget(tsGoogleSpreadSheet);

    tsURL = new QWidget(pcConnection);
    {
        QFormLayout *form = PageForm(tsURL);
        eUrl = new QLineEdit(tsURL);
        btnOpenUrl = new QToolButton(tsURL);
        btnOpenUrl->setIcon(ZelImages().Image(imgWeb));
        btnOpenUrl->setToolTip(QStringLiteral("Open the address"));
        auto *row = new QWidget(tsURL);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(eUrl, 1);
        rowLayout->addWidget(btnOpenUrl);
        form->addRow(QStringLiteral("Source Url:"), row);
    }
    pcConnection->addWidget(tsURL);

    tsSalesForce = new QWidget(pcConnection);
    {
        QFormLayout *form = PageForm(tsSalesForce);
        eConsumerKey = Masked(tsSalesForce);
        form->addRow(QStringLiteral("Consumer Key:"), eConsumerKey);
        eConsumerSecret = Masked(tsSalesForce);
        form->addRow(QStringLiteral("Consumer Secret:"), eConsumerSecret);
        eSecurityToken = Masked(tsSalesForce);
        form->addRow(QStringLiteral("Security Token:"), eSecurityToken);
        cbEnvironment = Combo(tsSalesForce,
                              {QStringLiteral("https://login.salesforce.com/services/oauth2/token"),
                               QStringLiteral("https://test.salesforce.com/services/oauth2/token")},
                              true);
        form->addRow(QStringLiteral("Environment:"), cbEnvironment);
        cbUseQueryAll = new QCheckBox(QStringLiteral("Use Query All"), tsSalesForce);
        form->addRow(cbUseQueryAll);
    }
    pcConnection->addWidget(tsSalesForce);

    tsBDE = new QWidget(pcConnection);
    {
        QFormLayout *form = PageForm(tsBDE);
        cbBDEDriver = Combo(tsBDE, {}, true);
        form->addRow(QStringLiteral("Driver:"), cbBDEDriver);
        gBDEParameters = new QTableWidget(0, 2, tsBDE);
        gBDEParameters->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
        gBDEParameters->horizontalHeader()->setStretchLastSection(true);
        gBDEParameters->verticalHeader()->hide();
        form->addRow(gBDEParameters);
    }
    pcConnection->addWidget(tsBDE);

    tSQ = new QWidget(pcConnection);
    {
        QFormLayout *form = PageForm(tSQ);
        eQueueName = new QLineEdit(tSQ);
        form->addRow(QStringLiteral("Queue Name:"), eQueueName);
    }
    pcConnection->addWidget(tSQ);

    tsSlemma = new QWidget(pcConnection);
    {
        QFormLayout *form = PageForm(tsSlemma);
        cbSlemmaSource = Combo(tsSlemma, {}, true);
        form->addRow(QStringLiteral("Data Source:"), cbSlemmaSource);
        btnSlemmaAuthorize = new QPushButton(QStringLiteral("Authorize"), tsSlemma);
        form->addRow(Row(tsSlemma, {btnSlemmaAuthorize}));
        // The sign-in's values; the service registration gives them, the user does not type them.
        ePermanentToken = Masked(tsSlemma);
        eSlemmaSecret = Masked(tsSlemma);
        eAppId = Masked(tsSlemma);
        for (QLineEdit *hidden : {ePermanentToken, eSlemmaSecret, eAppId})
            hidden->hide();
    }
    pcConnection->addWidget(tsSlemma);

    tsAD = new QWidget(pcConnection);
    {
        QFormLayout *form = PageForm(tsAD);
        cbADUseMask = new QCheckBox(QStringLiteral("Use Mask to find data to load"), tsAD);
        eADMask = new QLineEdit(tsAD);
        form->addRow(cbADUseMask, eADMask);
        auto *group = new QGroupBox(QStringLiteral("Source Data is:"), tsAD);
        auto *column = new QVBoxLayout(group);
        const char *captions[] = {"Users", "Groups", "Computers", "List of groups the user(s) belongs to",
                                  "List of group(s) members"};
        for (int i = 0; i < 5; ++i) {
            rbADSource[i] = new QRadioButton(QString::fromLatin1(captions[i]), group);
            rbADSource[i]->setObjectName(QStringLiteral("rbADSource%1").arg(i));
            column->addWidget(rbADSource[i]);
        }
        rbADSource[2]->setChecked(true);
        form->addRow(group);
    }
    pcConnection->addWidget(tsAD);
}

void TReaderPropFrm::BuildFtpPage()
{
    tsFTP = new QWidget(pcConnection);
    QFormLayout *form = PageForm(tsFTP);
    eFtpHost = new QLineEdit(tsFTP);
    form->addRow(QStringLiteral("Host:"), eFtpHost);
    cbServerType = Combo(tsFTP,
                         {QStringLiteral("FTP    - File Transfer Protocol"),
                          QStringLiteral("FTPS  - FTP over implicit TLS/SSL"),
                          QStringLiteral("FTPES - FTP over explicit TLS/SSL Require TLS"),
                          QStringLiteral("FTPES - FTP over explicit TLS/SSL"),
                          QStringLiteral("SFTP   - SSH File Transfer Protocol")},
                         false);
    form->addRow(QStringLiteral("Server Type:"), cbServerType);
    seFtpPort = Spin(tsFTP, 0, 65535, 21);
    form->addRow(QStringLiteral("Port:"), Row(tsFTP, {seFtpPort}));
    cbUseHostCommand = new QCheckBox(QStringLiteral("Use Host Command"));
    cbKeepAlive = new QCheckBox(QStringLiteral("Keep Alive"));
    cbAutoLogin = new QCheckBox(QStringLiteral("Auto login"));
    cbPassive = new QCheckBox(QStringLiteral("Passive"));
    form->addRow(Row(tsFTP, {cbUseHostCommand, cbKeepAlive, cbAutoLogin, cbPassive}));
    eFtpDirectory = new QLineEdit(QStringLiteral("/"), tsFTP);
    eFtpDirectory->setToolTip(QStringLiteral("Specify '/' for the root directory "));
    form->addRow(QStringLiteral("Directory:"), eFtpDirectory);
    eFtpMask = new QLineEdit(QStringLiteral("*"), tsFTP);
    eFtpMask->setToolTip(QStringLiteral("Works only for Downloads"));
    form->addRow(QStringLiteral("Mask:"), eFtpMask);
    pcConnection->addWidget(tsFTP);
}

void TReaderPropFrm::BuildSourceDataTab()
{
    tsSourceData = new QWidget(PageControl1);
    auto *layout = new QVBoxLayout(tsSourceData);
    layout->setSpacing(3);
    gbSourceIs = new QGroupBox(QStringLiteral("Source Is:"), tsSourceData);
    {
        auto *row = new QHBoxLayout(gbSourceIs);
        rbTables = new QRadioButton(QStringLiteral("Table(s)"), gbSourceIs);
        rbSelect = new QRadioButton(QStringLiteral("Select Statement"), gbSourceIs);
        row->addWidget(rbTables);
        row->addWidget(rbSelect);
        row->addStretch(1);
    }
    layout->addWidget(gbSourceIs);
    pcSource = new QStackedWidget(tsSourceData);

    tsTables = new QWidget(pcSource);
    {
        auto *grid = new QGridLayout(tsTables);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(new QLabel(QStringLiteral("All Tables:"), tsTables), 0, 0);
        grid->addWidget(new QLabel(QStringLiteral("Source Tables:"), tsTables), 0, 2);
        eSearch = new QLineEdit(tsTables);
        eSearch->setPlaceholderText(QStringLiteral("Search"));
        grid->addWidget(eSearch, 1, 0);
        lb = new QListWidget(tsTables);
        lb->hide();
        lbAlTables = new QListWidget(tsTables);
        lbAlTables->setSortingEnabled(true);
        lbSourceTables = new QListWidget(tsTables);
        lbSourceTables->setSortingEnabled(true);
        grid->addWidget(lbAlTables, 2, 0);
        grid->addWidget(lbSourceTables, 1, 2, 2, 1);
        auto *buttons = new QVBoxLayout;
        buttons->addStretch(1);
        btnAddTable = new QPushButton(QStringLiteral(">"), tsTables);
        btnRemoveTable = new QPushButton(QStringLiteral("<"), tsTables);
        btnAddAllTables = new QPushButton(QStringLiteral(">>"), tsTables);
        btnRemoveAllTables = new QPushButton(QStringLiteral("<<"), tsTables);
        for (QPushButton *button : {btnAddTable, btnRemoveTable, btnAddAllTables, btnRemoveAllTables}) {
            button->setFixedWidth(36);
            buttons->addWidget(button);
        }
        buttons->addStretch(1);
        grid->addLayout(buttons, 1, 1, 2, 1);
        // The buttons stand between the lists, and Tab takes them in between.
        SetTabOrder(
            {lbAlTables, btnAddTable, btnRemoveTable, btnAddAllTables, btnRemoveAllTables, lbSourceTables});
        cbShowSystemTables = new QCheckBox(QStringLiteral("Show System Tables"), tsTables);
        grid->addWidget(cbShowSystemTables, 3, 0);
        cbUseTablesMask = new QCheckBox(QStringLiteral("Use Mask to find tables to load"), tsTables);
        eTablesMask = new QLineEdit(tsTables);
        grid->addWidget(cbUseTablesMask, 4, 0);
        grid->addWidget(eTablesMask, 4, 2);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(2, 1);
    }
    pcSource->addWidget(tsTables);

    tsSelect = new QWidget(pcSource);
    {
        auto *page = new QVBoxLayout(tsSelect);
        page->setContentsMargins(0, 0, 0, 0);
        page->addWidget(new QLabel(QStringLiteral("Select Statement"), tsSelect));
        seSelect = new TTextEditorFrame(tsSelect);
        seSelect->SetLexer(new TZelSqlLexer(seSelect));
        ZelKeywords().AssignKeywords(seSelect->scp);
        seSelect->Command(TTextEditorFrame::ecSQL)->setVisible(true);
        page->addWidget(seSelect, 1);
    }
    pcSource->addWidget(tsSelect);
    layout->addWidget(pcSource, 1);
    tbSource = BuildToolBar(tsSourceData);
    layout->addWidget(tbSource);
    PageControl1->addTab(tsSourceData, QStringLiteral("Source Data"));
}

void TReaderPropFrm::BuildTextTab()
{
    tsText = new QWidget(PageControl1);
    auto *layout = new QVBoxLayout(tsText);
    layout->setSpacing(3);
    auto *top = new QGridLayout;
    rbFixed = new QRadioButton(QStringLiteral("Fixed"), tsText);
    rbDelimited = new QRadioButton(QStringLiteral("Delimited"), tsText);
    top->addWidget(new QLabel(QStringLiteral("Source File is:"), tsText), 0, 0);
    top->addWidget(Row(tsText, {rbFixed, rbDelimited}), 0, 1);
    cbDelimiter = Combo(tsText, Delimiters, true);
    cbDelimiter->setEditText(QStringLiteral(","));
    top->addWidget(new QLabel(QStringLiteral("Delimiter:"), tsText), 1, 0);
    top->addWidget(cbDelimiter, 1, 1);
    cbQuote = Combo(tsText, Qualifiers, true);
    cbQuote->setEditText(QStringLiteral("'"));
    top->addWidget(new QLabel(QStringLiteral("Text Qualifier:"), tsText), 2, 0);
    top->addWidget(cbQuote, 2, 1);
    cbFileEncoding = Combo(tsText,
                           {QStringLiteral("Auto"), QStringLiteral("Ansi"), QStringLiteral("UTF-8"),
                            QStringLiteral("UTF-16LE "), QStringLiteral("UTF-16BE")},
                           false);
    top->addWidget(new QLabel(QStringLiteral("File Encoding:"), tsText), 3, 0);
    top->addWidget(cbFileEncoding, 3, 1);
    top->setColumnStretch(2, 1);
    layout->addLayout(top);

    gbLinesToSkip = new QGroupBox(QStringLiteral("Lines to Skip:"), tsText);
    {
        auto *row = new QHBoxLayout(gbLinesToSkip);
        seHeader = Spin(gbLinesToSkip, 0, 1000000);
        seFooter = Spin(gbLinesToSkip, 0, 1000000);
        row->addWidget(new QLabel(QStringLiteral("Header:"), gbLinesToSkip));
        row->addWidget(seHeader);
        row->addWidget(new QLabel(QStringLiteral("Footer:"), gbLinesToSkip));
        row->addWidget(seFooter);
        row->addStretch(1);
    }
    FLinesToSkipOnText = new QVBoxLayout;
    FLinesToSkipOnText->addWidget(gbLinesToSkip);
    layout->addLayout(FLinesToSkipOnText);

    gbPivot = new QGroupBox(QStringLiteral("Source File is a Pivot Table:"), tsText);
    gbPivot->setCheckable(true);
    gbPivot->setChecked(false);
    {
        auto *row = new QHBoxLayout(gbPivot);
        seFirstField = Spin(gbPivot, 1, 100000, 1);
        seBlocks = Spin(gbPivot, 1, 100000, 1);
        seBlockLength = Spin(gbPivot, 1, 100000, 1);
        row->addWidget(new QLabel(QStringLiteral("First Field:"), gbPivot));
        row->addWidget(seFirstField);
        row->addWidget(new QLabel(QStringLiteral("Blocks:"), gbPivot));
        row->addWidget(seBlocks);
        row->addWidget(new QLabel(QStringLiteral("Block Length:"), gbPivot));
        row->addWidget(seBlockLength);
        row->addStretch(1);
    }
    layout->addWidget(gbPivot);
    cbTextUseMask = new QCheckBox(QStringLiteral("Use Mask to find files to load"), tsText);
    eTextMask = new QLineEdit(tsText);
    auto *mask = new QHBoxLayout;
    mask->addWidget(cbTextUseMask);
    mask->addWidget(eTextMask, 1);
    layout->addLayout(mask);

    auto *terminators = new QGroupBox(QStringLiteral("Line Terminators:"), tsText);
    {
        auto *row = new QHBoxLayout(terminators);
        lbTerminators = new QListWidget(terminators);
        lbTerminators->addItems(Terminators);
        lbSelectedTerminators = new QListWidget(terminators);
        lbSelectedTerminators->addItems(Terminators);
        auto *buttons = new QVBoxLayout;
        buttons->addStretch(1);
        btnAddTerminator = new QPushButton(QStringLiteral(">"), terminators);
        btnRemoveTerminator = new QPushButton(QStringLiteral("<"), terminators);
        for (QPushButton *button : {btnAddTerminator, btnRemoveTerminator}) {
            button->setFixedWidth(36);
            buttons->addWidget(button);
        }
        buttons->addStretch(1);
        row->addWidget(lbTerminators, 1);
        row->addLayout(buttons);
        row->addWidget(lbSelectedTerminators, 1);
        SetTabOrder({lbTerminators, btnAddTerminator, btnRemoveTerminator, lbSelectedTerminators});
    }
    layout->addWidget(terminators, 1);
    cbTextSubdirectories = new QCheckBox(QStringLiteral("Search In Subdirectories"), tsText);
    layout->addWidget(cbTextSubdirectories);
    PageControl1->addTab(tsText, QStringLiteral("Text"));
}

void TReaderPropFrm::BuildRestrictionsTab()
{
    tsRestrictions = new QWidget(PageControl1);
    auto *layout = new QVBoxLayout(tsRestrictions);
    gbReading = new QGroupBox(QStringLiteral("When reading the data:"), tsRestrictions);
    auto *reading = new QGridLayout(gbReading);
    rbReadAllTables = new QRadioButton(QStringLiteral("Read every file/table or message"), gbReading);
    rbReadFirstTables = new QRadioButton(QStringLiteral("Read first"), gbReading);
    seTablesToRead = Spin(gbReading, 1, 1000000000, 1);
    reading->addWidget(rbReadAllTables, 0, 0, 1, 3);
    reading->addWidget(rbReadFirstTables, 1, 0);
    reading->addWidget(seTablesToRead, 1, 1);
    reading->addWidget(new QLabel(QStringLiteral("tables/files/messages"), gbReading), 1, 2);
    gbPerTable = new QGroupBox(QStringLiteral("and from every file or table:"), gbReading);
    {
        auto *grid = new QGridLayout(gbPerTable);
        rbReadAllData = new QRadioButton(QStringLiteral("Read all data"), gbPerTable);
        rbReadFirstRecords = new QRadioButton(QStringLiteral("Read first"), gbPerTable);
        seRecordsToRead = Spin(gbPerTable, 1, 2000000000, 1);
        grid->addWidget(rbReadAllData, 0, 0, 1, 3);
        grid->addWidget(rbReadFirstRecords, 1, 0);
        grid->addWidget(seRecordsToRead, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("records/lines"), gbPerTable), 1, 2);
        grid->setColumnStretch(3, 1);
    }
    reading->addWidget(gbPerTable, 2, 0, 1, 4);
    // Each pair of buttons is a group of its own: buttons left to their parent would take in the
    // pair of the box inside, and Tab would skip that pair.
    for (QRadioButton *pair : {rbReadAllTables, rbReadAllData}) {
        auto *group = new QButtonGroup(pair->parentWidget());
        group->addButton(pair);
        group->addButton(pair == rbReadAllTables ? rbReadFirstTables : rbReadFirstRecords);
    }
    reading->setColumnStretch(3, 1);
    layout->addWidget(gbReading);
    layout->addStretch(1);
    PageControl1->addTab(tsRestrictions, QStringLiteral("Data Reading Restrictions"));
}

void TReaderPropFrm::BuildRejectedTab()
{
    tsRejected = new QWidget(PageControl1);
    auto *form = new QFormLayout(tsRejected);
    cbRDelimiter = Combo(tsRejected, Delimiters, true);
    cbRDelimiter->setEditText(QStringLiteral(","));
    form->addRow(QStringLiteral("Delimiter:"), cbRDelimiter);
    cbRQuote = Combo(tsRejected, Qualifiers, true);
    cbRQuote->setEditText(QStringLiteral("'"));
    form->addRow(QStringLiteral("Text Qualifier:"), cbRQuote);
    cbRIncludeReaderName = new QCheckBox(QStringLiteral("Include Reader Name"), tsRejected);
    form->addRow(cbRIncludeReaderName);
    PageControl1->addTab(tsRejected, QStringLiteral("Rejected File"));
}

} // namespace ferrolin
