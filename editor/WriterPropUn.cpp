#include "editor/WriterPropUn.h"

#include "connectors/SlemmaRestDMUn.h"
#include "foundation/ZelException.h"
#include "ui/ZelDropDownComboBox.h"
#include "ui/ZelFileNameEdit.h"
#include "ui/ZelFormStorage.h"
#include "ui/ZelHostBox.h"
#include "ui/ZelImages.h"
#include "ui/ZelListText.h"
#include "ui/ZelPartNames.h"
#include "ui/ZelPrompts.h"
#include "ui/ZelTabOrder.h"
#include "ui/ZelTabPages.h"
#include "workbench/import/ConnectionTextDlgUn.h"
#include "workbench/import/ODBCDlgUn.h"
#include "workbench/import/OdbcAdminUn.h"
#include "workbench/sql/TableBrowserUn.h"
#include "writers/StatementBuilder.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace ferrolin {

namespace {

const char *const TransformationCaptions[] = {"Add All Records", "Add New Records",
                                              "Add New And Update Old Records", "Update Records",
                                              "Delete Records"};
const char *const StatementCaptions[] = {"Insert", "Update", "Delete", "Count"};
const char *const StatementHints[] = {"Edit Insert SQL", "Edit Update SQL", "Edit Delete SQL",
                                      "Edit Count SQL"};
const char *const SalesforceEnvironments[] = {"https://login.salesforce.com", "https://test.salesforce.com"};

QString statementOf(const TWriterConnection &C, int Which)
{
    switch (Which) {
    case 0:
        return C.SqlInsert;
    case 1:
        return C.SqlUpdate;
    case 2:
        return C.SqlDelete;
    default:
        return C.SqlCount;
    }
}

void setStatement(TWriterConnection &C, int Which, const QString &Text)
{
    (Which == 0 ? C.SqlInsert : Which == 1 ? C.SqlUpdate : Which == 2 ? C.SqlDelete : C.SqlCount) = Text;
}

QLineEdit *secretBox(QWidget *Parent)
{
    auto *box = new QLineEdit(Parent);
    box->setEchoMode(QLineEdit::Password);
    return box;
}

} // namespace

void CopyWriterKindValues(const TWriterConnection &From, TWriterConnection &To)
{
    To.Logon.Server = From.Logon.Server;
    To.Logon.Database = From.Logon.Database;
    To.TargetFile = From.TargetFile;
    To.Logon.UserName = From.Logon.UserName;
    To.Logon.Password = From.Logon.Password;
    To.Logon.Port = From.Logon.Port;
    To.Sql.Separator = From.Sql.Separator;
    To.Tls = From.Tls;
    To.Driver.UseUnicode = From.Driver.UseUnicode;
    To.Driver.Compress = From.Driver.Compress;
    To.Driver.TextMode = From.Driver.TextMode;
    To.USEDpl = From.USEDpl;
    To.CommitData = From.CommitData;
    To.BatchSize = From.BatchSize;
    To.KeepIdentity = From.KeepIdentity;
    To.CheckConstraints = From.CheckConstraints;
    To.FireTriggers = From.FireTriggers;
    To.KeepNulls = From.KeepNulls;
    To.Service.Environment = From.Service.Environment;
    To.Service.Client_id = From.Service.Client_id;
    To.Service.Client_Secret = From.Service.Client_Secret;
    To.Service.Security_Token = From.Service.Security_Token;
    To.UseBulkAPI = From.UseBulkAPI;
    To.Driver.BDEDriver = From.Driver.BDEDriver;
    To.Driver.BDEParameters = From.Driver.BDEParameters;
}

TWriterPropFrm::TWriterPropFrm(QWidget *Parent)
    : TDlgFrm(Parent)
{
    setObjectName(QStringLiteral("WriterPropFrm"));
    setWindowTitle(QStringLiteral("Writer Properties"));
    // The dialog keeps nothing in the settings.
    fs->Active = false;
    auto *layout = new QVBoxLayout(Panel2);
    pc = new QTabWidget(Panel2);
    pc->setObjectName(QStringLiteral("pc"));
    layout->addWidget(pc);
    tsConnectionType = BuildKindPage();
    tsConnection = BuildConnectionPage();
    tsTransformation = BuildTransformationPage();
    tsErrorHandling = BuildErrorHandlingPage();
    pc->addTab(tsConnectionType, QStringLiteral("Connection Type"));
    pc->addTab(tsConnection, QStringLiteral("Connection"));
    pc->addTab(tsTransformation, QStringLiteral("Transformation"));
    pc->addTab(tsErrorHandling, QStringLiteral("Error Handling"));
    SetTabPageShown(pc, tsErrorHandling, false);
    connect(pc, &QTabWidget::currentChanged, this, [this] {
        QWidget *page = pc->currentWidget();
        if (FPreviousPage == tsTransformation && page != tsTransformation)
            tsTransformationHide();
        FPreviousPage = page;
        if (page == tsTransformation)
            tsTransformationShow();
    });
    OnEditStatement = [this](const QString &Caption, QString &Sql) {
        std::unique_ptr<TTableBrowserFrm> browser = PrepareTableBrowser();
        // The statement just put in stays: the browser's stored text does not come back over it.
        browser->RestoreSQL = false;
        browser->SetSqlText(Sql);
        browser->setWindowTitle(Caption);
        if (browser->exec() != QDialog::Accepted)
            return false;
        Sql = browser->SqlText();
        return true;
    };
    NameParts({{tsConnectionType, "tsConnectionType"},
               {tsConnection, "tsConnection"},
               {tsTransformation, "tsTransformation"},
               {tsErrorHandling, "tsErrorHandling"},
               {gbKinds, "gbKinds"},
               {KindGroup, "KindGroup"},
               {tbConnection, "tbConnection"},
               {tbBuildConnectionString, "tbBuildConnectionString"},
               {tbBdeAdministrator, "tbBdeAdministrator"},
               {tbOdbcAdministrator, "tbOdbcAdministrator"},
               {tbUpdateTablesList, "tbUpdateTablesList"},
               {tbBrowseData, "tbBrowseData"},
               {pcConnection, "pcConnection"},
               {tsServer, "tsServer"},
               {tsConnectionString, "tsConnectionString"},
               {tsFile, "tsFile"},
               {tsSalesforce, "tsSalesforce"},
               {tsSlemma, "tsSlemma"},
               {tsBde, "tsBde"},
               {tsNoConnection, "tsNoConnection"},
               {lServer, "lServer"},
               {pHost, "pHost"},
               {lDatabase, "lDatabase"},
               {cbUseBulkAPI, "cbUseBulkAPI"},
               {eSlemmaAppId, "eSlemmaAppId"},
               {eSlemmaSecret, "eSlemmaSecret"},
               {eSlemmaToken, "eSlemmaToken"},
               {cbBdeDriver, "cbBdeDriver"},
               {mBdeParameters, "mBdeParameters"},
               {pLogon, "pLogon"},
               {lUser, "lUser"},
               {lPassword, "lPassword"},
               {lPort, "lPort"},
               {cbShowSystemTables, "cbShowSystemTables"},
               {lDelimiter, "lDelimiter"},
               {pcOptions, "pcOptions"},
               {tsOptNone, "tsOptNone"},
               {tsOptCommit, "tsOptCommit"},
               {tsOptOracle, "tsOptOracle"},
               {tsOptSqlServer, "tsOptSqlServer"},
               {tsOptSsl, "tsOptSsl"},
               {feSSLKey, "feSSLKey"},
               {feSSLCert, "feSSLCert"},
               {feSSLCACert, "feSSLCACert"},
               {rgTransformation, "rgTransformation"},
               {tbStatements, "tbStatements"},
               {lKeyHint, "lKeyHint"}});
    resize(620, 560);
    SetConnection(TWriterConnection());
}

TWriterPropFrm::~TWriterPropFrm() = default;

// --- Construction --------------------------------------------------------------------------------

QWidget *TWriterPropFrm::BuildKindPage()
{
    auto *page = new QWidget(pc);
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    eDescription = new QLineEdit(page);
    eDescription->setObjectName(QStringLiteral("eDescription"));
    form->addRow(QStringLiteral("Description:"), eDescription);
    layout->addLayout(form);
    gbKinds = new QGroupBox(QStringLiteral("Data Target Type:"), page);
    auto *grid = new QGridLayout(gbKinds);
    KindGroup = new QButtonGroup(this);
    const std::vector<TWriterDialogKind> &kinds = WriterDialogKinds();
    // Three columns, read column by column.
    const int perColumn = int((kinds.size() + 2) / 3);
    for (size_t i = 0; i < kinds.size(); ++i) {
        const TWriterDialogKind &kind = kinds[i];
        auto *button = new QRadioButton(QString::fromLatin1(kind.Caption), gbKinds);
        button->setObjectName(QStringLiteral("rb") +
                              QString::fromLatin1(kind.Caption).remove(u' ').remove(u'/'));
        button->setEnabled(kind.State == wbsEnabled);
        button->setVisible(kind.State != wbsNeverVisible);
        if (kind.Unavailable)
            button->setToolTip(QString::fromLatin1(kind.Unavailable));
        else if (kind.State == wbsDisabledByHost)
            button->setToolTip(QStringLiteral("The package editor does not write into this kind of target"));
        grid->addWidget(button, int(i) % perColumn, int(i) / perColumn);
        KindGroup->addButton(button, int(i));
        KindButtons.push_back(button);
    }
    connect(KindGroup, &QButtonGroup::idToggled, this, [this](int, bool Checked) {
        if (Checked)
            cbDbTypeChange();
    });
    MakeOneTabStop(*KindGroup);
    layout->addWidget(gbKinds, 1);
    return page;
}

QWidget *TWriterPropFrm::BuildConnectionPage()
{
    auto *page = new QWidget(pc);
    auto *layout = new QVBoxLayout(page);
    tbConnection = new QToolBar(page);
    tbConnection->setIconSize(QSize(16, 16));
    const auto button = [this](const char *Hint, int Image) {
        QAction *action = tbConnection->addAction(ZelImages().Image(Image), QString::fromLatin1(Hint));
        action->setToolTip(QString::fromLatin1(Hint));
        return action;
    };
    tbBuildConnectionString = button("Build Connection String", imgProperties);
    tbBdeAdministrator = button("BDE Administrator", imgProperties);
    tbBdeAdministrator->setVisible(false);
    tbOdbcAdministrator = button("ODBC Data Source Administrator", imgOdbc);
    tbUpdateTablesList = button("Update Tables/Tags/Sheets List", imgRefresh);
    tbBrowseData = button("Browse Data", imgTable);
    connect(tbBuildConnectionString, &QAction::triggered, this, &TWriterPropFrm::BuildConnectionStringClick);
    connect(tbOdbcAdministrator, &QAction::triggered, this, &TWriterPropFrm::btnOdbcAdminClick);
    connect(tbUpdateTablesList, &QAction::triggered, this, &TWriterPropFrm::btnGetTablesListClick);
    connect(tbBrowseData, &QAction::triggered, this, &TWriterPropFrm::btnBrowseDataClick);
    layout->addWidget(tbConnection);

    layout->addWidget(BuildServerBlocks());

    pLogon = new QWidget(page);
    auto *logon = new QGridLayout(pLogon);
    logon->setContentsMargins(0, 0, 0, 0);
    lUser = new QLabel(QStringLiteral("User Name:"), pLogon);
    eUser = new QLineEdit(pLogon);
    eUser->setObjectName(QStringLiteral("eUser"));
    lPassword = new QLabel(QStringLiteral("Password:"), pLogon);
    ePassword = secretBox(pLogon);
    ePassword->setObjectName(QStringLiteral("ePassword"));
    lPort = new QLabel(QStringLiteral("Port:"), pLogon);
    sePort = new QSpinBox(pLogon);
    sePort->setObjectName(QStringLiteral("sePort"));
    sePort->setRange(0, 65535);
    lUser->setBuddy(eUser);
    lPassword->setBuddy(ePassword);
    lPort->setBuddy(sePort);
    logon->addWidget(lUser, 0, 0);
    logon->addWidget(eUser, 0, 1);
    logon->addWidget(lPassword, 1, 0);
    logon->addWidget(ePassword, 1, 1);
    logon->addWidget(lPort, 2, 0);
    logon->addWidget(sePort, 2, 1);
    layout->addWidget(pLogon);

    auto *target = new QWidget(page);
    auto *targetLayout = new QGridLayout(target);
    targetLayout->setContentsMargins(0, 0, 0, 0);
    auto *targetIs = new QLabel(QStringLiteral("Target is:"), target);
    rbTable = new QRadioButton(QStringLiteral("a Table"), target);
    rbTable->setObjectName(QStringLiteral("rbTable"));
    rbProcedure = new QRadioButton(QStringLiteral("a Procedure"), target);
    rbProcedure->setObjectName(QStringLiteral("rbProcedure"));
    auto *tableType = new QButtonGroup(target);
    tableType->addButton(rbTable);
    tableType->addButton(rbProcedure);
    cbTarget = new TZelDropDownComboBox(target);
    cbTarget->setObjectName(QStringLiteral("cbTarget"));
    // The list is fetched the first time it drops down; its errors reach the user.
    cbTarget->OnDropDown = [this] {
        if (cbTarget->count() == 0)
            ShowingErrors([this] { UpdateTablesList(); });
    };
    cbTarget->setEditable(true);
    cbTarget->setInsertPolicy(QComboBox::NoInsert);
    cbShowSystemTables = new QCheckBox(QStringLiteral("Show System Tables"), target);
    lDelimiter = new QLabel(QStringLiteral("Sql Statements Delimiter:"), target);
    cbDelimiter = new QComboBox(target);
    cbDelimiter->setObjectName(QStringLiteral("cbDelimiter"));
    cbDelimiter->setEditable(true);
    cbDelimiter->addItems({QStringLiteral("/"), QStringLiteral("GO")});
    lDelimiter->setBuddy(cbDelimiter);
    targetLayout->addWidget(targetIs, 0, 0);
    auto *types = new QHBoxLayout;
    types->addWidget(rbTable);
    types->addWidget(rbProcedure);
    types->addStretch(1);
    targetLayout->addLayout(types, 0, 1);
    targetLayout->addWidget(cbTarget, 1, 0, 1, 2);
    targetLayout->addWidget(cbShowSystemTables, 2, 0, 1, 2);
    targetLayout->addWidget(lDelimiter, 3, 0);
    targetLayout->addWidget(cbDelimiter, 3, 1);
    layout->addWidget(target);
    connect(rbTable, &QRadioButton::toggled, this, [this](bool Checked) {
        if (Checked)
            cbDbTypeChange();
    });
    connect(rbProcedure, &QRadioButton::toggled, this, [this](bool Checked) {
        if (Checked)
            cbDbTypeChange();
    });

    layout->addWidget(BuildOptionBlocks());
    layout->addStretch(1);
    return page;
}

QWidget *TWriterPropFrm::BuildServerBlocks()
{
    pcConnection = new QStackedWidget(tsConnection);

    tsServer = new QWidget(pcConnection);
    auto *server = new QGridLayout(tsServer);
    server->setContentsMargins(0, 0, 0, 0);
    lServer = new QLabel(QStringLiteral("Data Source:"), tsServer);
    cbServer = new QComboBox(tsServer);
    cbServer->setObjectName(QStringLiteral("cbServer"));
    cbServer->setEditable(true);
    cbServer->setInsertPolicy(QComboBox::NoInsert);
    pHost = new TZelHostBox(cbServer, tsServer);
    lServer->setBuddy(pHost);
    lDatabase = new QLabel(QStringLiteral("Database:"), tsServer);
    cbDatabase = new QComboBox(tsServer);
    cbDatabase->setObjectName(QStringLiteral("cbDatabase"));
    cbDatabase->setEditable(true);
    cbDatabase->setInsertPolicy(QComboBox::NoInsert);
    lDatabase->setBuddy(cbDatabase);
    btnRefreshDatabases = new QToolButton(tsServer);
    btnRefreshDatabases->setObjectName(QStringLiteral("btnRefreshDatabases"));
    btnRefreshDatabases->setIcon(ZelImages().Image(imgRefresh));
    btnRefreshDatabases->setToolTip(QStringLiteral("Refresh list of databases"));
    server->addWidget(lServer, 0, 0);
    server->addWidget(pHost, 0, 1);
    server->addWidget(lDatabase, 1, 0);
    server->addWidget(cbDatabase, 1, 1);
    server->addWidget(btnRefreshDatabases, 1, 2);
    server->setColumnStretch(1, 1);
    server->setRowStretch(2, 1);
    connect(btnRefreshDatabases, &QToolButton::clicked, this, &TWriterPropFrm::cbDataBaseClick);
    cbDatabase->installEventFilter(this);
    pcConnection->addWidget(tsServer);

    tsConnectionString = new QWidget(pcConnection);
    auto *connectionString = new QVBoxLayout(tsConnectionString);
    connectionString->setContentsMargins(0, 0, 0, 0);
    auto *stringLabel = new QLabel(QStringLiteral("Connection String:"), tsConnectionString);
    mConnectionString = new QPlainTextEdit(tsConnectionString);
    mConnectionString->setObjectName(QStringLiteral("mConnectionString"));
    mConnectionString->setTabChangesFocus(true);
    stringLabel->setBuddy(mConnectionString);
    connectionString->addWidget(stringLabel);
    connectionString->addWidget(mConnectionString);
    pcConnection->addWidget(tsConnectionString);

    tsFile = new QWidget(pcConnection);
    auto *file = new QGridLayout(tsFile);
    file->setContentsMargins(0, 0, 0, 0);
    auto *fileLabel = new QLabel(QStringLiteral("File name:"), tsFile);
    feDatabase = new TZelFileNameEdit(false, tsFile);
    feDatabase->setObjectName(QStringLiteral("feDatabase"));
    feDatabase->LabelWith(fileLabel);
    cbFileUnicode = new QCheckBox(QStringLiteral("Use Unicode"), tsFile);
    cbFileUnicode->setObjectName(QStringLiteral("cbFileUnicode"));
    file->addWidget(fileLabel, 0, 0);
    file->addWidget(feDatabase, 0, 1);
    file->addWidget(cbFileUnicode, 1, 1);
    file->setRowStretch(2, 1);
    connect(feDatabase, &TZelFileNameEdit::AfterDialog, this, &TWriterPropFrm::feAfterDialog);
    pcConnection->addWidget(tsFile);

    tsSalesforce = new QWidget(pcConnection);
    auto *salesforce = new QFormLayout(tsSalesforce);
    salesforce->setContentsMargins(0, 0, 0, 0);
    cbEnvironment = new QComboBox(tsSalesforce);
    cbEnvironment->setObjectName(QStringLiteral("cbEnvironment"));
    cbEnvironment->setEditable(true);
    for (const char *environment : SalesforceEnvironments)
        cbEnvironment->addItem(QString::fromLatin1(environment));
    eConsumerKey = new QLineEdit(tsSalesforce);
    eConsumerKey->setObjectName(QStringLiteral("eConsumerKey"));
    eConsumerSecret = secretBox(tsSalesforce);
    eConsumerSecret->setObjectName(QStringLiteral("eConsumerSecret"));
    eSecurityToken = secretBox(tsSalesforce);
    eSecurityToken->setObjectName(QStringLiteral("eSecurityToken"));
    cbUseBulkAPI = new QCheckBox(QStringLiteral("Use Bulk API"), tsSalesforce);
    salesforce->addRow(QStringLiteral("Environment:"), cbEnvironment);
    salesforce->addRow(QStringLiteral("Consumer Key:"), eConsumerKey);
    salesforce->addRow(QStringLiteral("Consumer Secret:"), eConsumerSecret);
    salesforce->addRow(QStringLiteral("Security Token:"), eSecurityToken);
    salesforce->addRow(cbUseBulkAPI);
    pcConnection->addWidget(tsSalesforce);

    tsSlemma = new QWidget(pcConnection);
    auto *slemma = new QVBoxLayout(tsSlemma);
    slemma->setContentsMargins(0, 0, 0, 0);
    btnSlemmaAuthorize = new QPushButton(QStringLiteral("Authorize"), tsSlemma);
    btnSlemmaAuthorize->setObjectName(QStringLiteral("btnSlemmaAuthorize"));
    // The application id, secret and token are kept but never shown.
    eSlemmaAppId = new QLineEdit(tsSlemma);
    eSlemmaSecret = secretBox(tsSlemma);
    eSlemmaToken = secretBox(tsSlemma);
    for (QLineEdit *hidden : {eSlemmaAppId, eSlemmaSecret, eSlemmaToken})
        hidden->setVisible(false);
    slemma->addWidget(btnSlemmaAuthorize, 0, Qt::AlignLeft);
    slemma->addStretch(1);
    connect(btnSlemmaAuthorize, &QPushButton::clicked, this, &TWriterPropFrm::SlemmaAuthorizeBtnClick);
    pcConnection->addWidget(tsSlemma);

    tsBde = new QWidget(pcConnection);
    auto *bde = new QFormLayout(tsBde);
    bde->setContentsMargins(0, 0, 0, 0);
    cbBdeDriver = new QComboBox(tsBde);
    cbBdeDriver->setEditable(true);
    mBdeParameters = new QPlainTextEdit(tsBde);
    mBdeParameters->setTabChangesFocus(true);
    bde->addRow(QStringLiteral("Driver:"), cbBdeDriver);
    bde->addRow(mBdeParameters);
    // The metadata helper supplies no driver parameters: a new driver starts from none.
    connect(cbBdeDriver, &QComboBox::currentTextChanged, this, [this] {
        if (!FApplying)
            mBdeParameters->clear();
    });
    pcConnection->addWidget(tsBde);

    tsNoConnection = new QWidget(pcConnection);
    pcConnection->addWidget(tsNoConnection);
    return pcConnection;
}

QWidget *TWriterPropFrm::BuildOptionBlocks()
{
    pcOptions = new QStackedWidget(tsConnection);
    pcOptions->setFixedHeight(120);
    tsOptNone = new QWidget(pcOptions);
    pcOptions->addWidget(tsOptNone);

    tsOptCommit = new QWidget(pcOptions);
    auto *commitLayout = new QVBoxLayout(tsOptCommit);
    commitLayout->setContentsMargins(0, 0, 0, 0);
    auto *commit = new QGroupBox(QStringLiteral("Commit:"), tsOptCommit);
    auto *commitBox = new QVBoxLayout(commit);
    rbCommitEvery = new QRadioButton(QStringLiteral("every statement"), commit);
    rbCommitEvery->setObjectName(QStringLiteral("rbCommitEvery"));
    rbCommitOnce = new QRadioButton(QStringLiteral("once import is completed"), commit);
    rbCommitOnce->setObjectName(QStringLiteral("rbCommitOnce"));
    commitBox->addWidget(rbCommitEvery);
    commitBox->addWidget(rbCommitOnce);
    commitLayout->addWidget(commit);
    commitLayout->addStretch(1);
    pcOptions->addWidget(tsOptCommit);

    tsOptOracle = new QWidget(pcOptions);
    auto *oracle = new QHBoxLayout(tsOptOracle);
    oracle->setContentsMargins(0, 0, 0, 0);
    auto *method = new QGroupBox(QStringLiteral("Loading Method:"), tsOptOracle);
    auto *methodBox = new QVBoxLayout(method);
    rbDirectPath = new QRadioButton(QStringLiteral("Use direct path loading"), method);
    rbDirectPath->setObjectName(QStringLiteral("rbDirectPath"));
    rbConventional = new QRadioButton(QStringLiteral("Use conventional path"), method);
    rbConventional->setObjectName(QStringLiteral("rbConventional"));
    methodBox->addWidget(rbDirectPath);
    methodBox->addWidget(rbConventional);
    auto *conventional = new QGroupBox(QStringLiteral("Convetional path:"), tsOptOracle);
    auto *conventionalBox = new QFormLayout(conventional);
    seArraySize = new QSpinBox(conventional);
    seArraySize->setObjectName(QStringLiteral("seArraySize"));
    seArraySize->setRange(1, 10000);
    seArraySize->setValue(1000);
    cbCommitEveryArray = new QCheckBox(QStringLiteral("Commit every Array"), conventional);
    cbCommitEveryArray->setObjectName(QStringLiteral("cbCommitEveryArray"));
    cbCommitEveryArray->setToolTip(QStringLiteral("Works only for conventional path"));
    conventionalBox->addRow(QStringLiteral("Array Size:"), seArraySize);
    conventionalBox->addRow(cbCommitEveryArray);
    oracle->addWidget(method);
    oracle->addWidget(conventional);
    pcOptions->addWidget(tsOptOracle);

    tsOptSqlServer = new QWidget(pcOptions);
    auto *sqlServer = new QGridLayout(tsOptSqlServer);
    sqlServer->setContentsMargins(0, 0, 0, 0);
    cbKeepIdentity = new QCheckBox(QStringLiteral("Keep Identity"), tsOptSqlServer);
    cbKeepIdentity->setObjectName(QStringLiteral("cbKeepIdentity"));
    cbCheckConstraints = new QCheckBox(QStringLiteral("Check Constraints"), tsOptSqlServer);
    cbCheckConstraints->setObjectName(QStringLiteral("cbCheckConstraints"));
    cbFireTriggers = new QCheckBox(QStringLiteral("Fire Triggers"), tsOptSqlServer);
    cbFireTriggers->setObjectName(QStringLiteral("cbFireTriggers"));
    cbKeepNulls = new QCheckBox(QStringLiteral("Keep Nulls"), tsOptSqlServer);
    cbKeepNulls->setObjectName(QStringLiteral("cbKeepNulls"));
    seBatchSize = new QSpinBox(tsOptSqlServer);
    seBatchSize->setObjectName(QStringLiteral("seBatchSize"));
    seBatchSize->setRange(0, 1000000);
    seBatchSize->setValue(1000);
    sqlServer->addWidget(cbKeepIdentity, 0, 0);
    sqlServer->addWidget(cbCheckConstraints, 0, 1);
    sqlServer->addWidget(cbFireTriggers, 1, 0);
    sqlServer->addWidget(cbKeepNulls, 1, 1);
    sqlServer->addWidget(new QLabel(QStringLiteral("Batch Size:"), tsOptSqlServer), 2, 0);
    sqlServer->addWidget(seBatchSize, 2, 1);
    sqlServer->setRowStretch(3, 1);
    pcOptions->addWidget(tsOptSqlServer);

    tsOptSsl = new QWidget(pcOptions);
    auto *ssl = new QGridLayout(tsOptSsl);
    ssl->setContentsMargins(0, 0, 0, 0);
    // Made in the order they are read, which is the order Tab visits them.
    cbUseSSL = new QCheckBox(QStringLiteral("Use SSL"), tsOptSsl);
    cbUseSSL->setObjectName(QStringLiteral("cbUseSSL"));
    cbUseUnicode = new QCheckBox(QStringLiteral("Use Unicode"), tsOptSsl);
    cbUseUnicode->setObjectName(QStringLiteral("cbUseUnicode"));
    cbUseCompression = new QCheckBox(QStringLiteral("Use Compression"), tsOptSsl);
    cbUseCompression->setObjectName(QStringLiteral("cbUseCompression"));
    cbUseTextMode = new QCheckBox(QStringLiteral("Use Text Mode"), tsOptSsl);
    cbUseTextMode->setObjectName(QStringLiteral("cbUseTextMode"));
    feSSLKey = new TZelFileNameEdit(false, tsOptSsl);
    feSSLCert = new TZelFileNameEdit(false, tsOptSsl);
    feSSLCACert = new TZelFileNameEdit(false, tsOptSsl);
    ssl->addWidget(cbUseSSL, 0, 0);
    ssl->addWidget(cbUseUnicode, 0, 1);
    ssl->addWidget(cbUseCompression, 0, 2);
    ssl->addWidget(cbUseTextMode, 0, 2);
    ssl->addWidget(new QLabel(QStringLiteral("SSL Key:"), tsOptSsl), 1, 0);
    ssl->addWidget(feSSLKey, 1, 1, 1, 2);
    ssl->addWidget(new QLabel(QStringLiteral("SSL Cert:"), tsOptSsl), 2, 0);
    ssl->addWidget(feSSLCert, 2, 1, 1, 2);
    ssl->addWidget(new QLabel(QStringLiteral("SSL CA Cert:"), tsOptSsl), 3, 0);
    ssl->addWidget(feSSLCACert, 3, 1, 1, 2);
    pcOptions->addWidget(tsOptSsl);
    return pcOptions;
}

QWidget *TWriterPropFrm::BuildTransformationPage()
{
    auto *page = new QWidget(pc);
    auto *layout = new QVBoxLayout(page);
    rgTransformation = new QGroupBox(QStringLiteral("Transformation Type"), page);
    auto *group = new QVBoxLayout(rgTransformation);
    for (int i = 0; i < 5; ++i) {
        rbTransformation[i] =
            new QRadioButton(QString::fromLatin1(TransformationCaptions[i]), rgTransformation);
        rbTransformation[i]->setObjectName(QStringLiteral("rbTransformation%1").arg(i));
        group->addWidget(rbTransformation[i]);
    }
    layout->addWidget(rgTransformation);
    auto *sql = new QHBoxLayout;
    cbUserDefinedSQL = new QCheckBox(QStringLiteral("Use user defined SQL"), page);
    cbUserDefinedSQL->setObjectName(QStringLiteral("cbUserDefinedSQL"));
    tbStatements = new QToolBar(page);
    tbStatements->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (int i = 0; i < 4; ++i) {
        tbEditSQL[i] = tbStatements->addAction(QString::fromLatin1(StatementCaptions[i]));
        tbEditSQL[i]->setObjectName(QStringLiteral("tbEditSQL%1").arg(i));
        tbEditSQL[i]->setToolTip(QString::fromLatin1(StatementHints[i]));
        connect(tbEditSQL[i], &QAction::triggered, this, [this, i] { tbEditSQLClick(i); });
    }
    sql->addWidget(cbUserDefinedSQL);
    sql->addWidget(tbStatements);
    sql->addStretch(1);
    layout->addLayout(sql);
    lKeyHint = new QLabel(QStringLiteral("Please do not forget to select an update key"), page);
    layout->addWidget(lKeyHint);
    layout->addStretch(1);
    return page;
}

QWidget *TWriterPropFrm::BuildErrorHandlingPage()
{
    auto *page = new QWidget(pc);
    auto *layout = new QVBoxLayout(page);
    auto *onError = new QGroupBox(QStringLiteral("On Error:"), page);
    auto *onErrorBox = new QVBoxLayout(onError);
    cbAbortOnError = new QCheckBox(QStringLiteral("Abort Import"), onError);
    cbAbortOnError->setObjectName(QStringLiteral("cbAbortOnError"));
    cbWriteRejected = new QCheckBox(QStringLiteral("Write Record to Rejected Records File"), onError);
    cbWriteRejected->setObjectName(QStringLiteral("cbWriteRejected"));
    onErrorBox->addWidget(cbAbortOnError);
    onErrorBox->addWidget(cbWriteRejected);
    layout->addWidget(onError);
    auto *format = new QGroupBox(QStringLiteral("Rejected Records File Format:"), page);
    auto *formatBox = new QFormLayout(format);
    cbRDelimiter = new QComboBox(format);
    cbRDelimiter->setObjectName(QStringLiteral("cbRDelimiter"));
    cbRDelimiter->setEditable(true);
    cbRDelimiter->addItems({",", ";", "/", "\\", "|", "TAB"});
    cbRQuote = new QComboBox(format);
    cbRQuote->setObjectName(QStringLiteral("cbRQuote"));
    cbRQuote->setEditable(true);
    cbRQuote->addItems({"'", "\""});
    formatBox->addRow(QStringLiteral("Delimiter:"), cbRDelimiter);
    formatBox->addRow(QStringLiteral("Text Qualifier:"), cbRQuote);
    layout->addWidget(format);
    layout->addStretch(1);
    return page;
}

// --- Kinds ---------------------------------------------------------------------------------------

QRadioButton *TWriterPropFrm::KindButton(TDataTargetType Kind) const
{
    const std::vector<TWriterDialogKind> &kinds = WriterDialogKinds();
    for (size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].Kind == Kind && Kind != dtNone)
            return KindButtons[i];
    return nullptr;
}

void TWriterPropFrm::ShowErrorHandling(const TErrorHandling &Value)
{
    SetTabPageShown(pc, tsErrorHandling, true);
    cbWriteRejected->setChecked(Value.WriteRejected);
    cbAbortOnError->setChecked(Value.AbortOnError);
    cbRDelimiter->setCurrentText(Value.RejectedDelimiter);
    cbRQuote->setCurrentText(Value.RejectedQualifier);
}

TWriterPropFrm::TErrorHandling TWriterPropFrm::ErrorHandling() const
{
    return {cbWriteRejected->isChecked(), cbAbortOnError->isChecked(), cbRDelimiter->currentText(),
            cbRQuote->currentText()};
}

const TWriterDialogKind *TWriterPropFrm::CheckedKind() const
{
    const int id = KindGroup->checkedId();
    return id < 0 ? nullptr : &WriterDialogKinds()[size_t(id)];
}

void TWriterPropFrm::CheckKind(TDataTargetType Kind)
{
    const bool applying = FApplying;
    FApplying = true;
    // Kinds the user cannot choose show no kind checked and stay the kind they were; those this
    // build cannot run keep their disabled button checked, so the package round-trips.
    const TWriterDialogKind *entry = FindWriterDialogKind(Kind);
    QRadioButton *button = KindButton(Kind);
    if (button && entry && (entry->State == wbsEnabled || entry->State == wbsNotAvailable)) {
        button->setChecked(true);
    } else {
        KindGroup->setExclusive(false);
        for (QRadioButton *other : KindButtons)
            other->setChecked(false);
        KindGroup->setExclusive(true);
    }
    FApplying = applying;
}

void TWriterPropFrm::FillServers(const TWriterDialogKind *Kind)
{
    QStringList servers;
    const QString list = Kind ? QString::fromLatin1(Kind->ServerList) : QString();
    if (!list.isEmpty())
        ShowingErrors([&] { FimpDM.GetServersList(list, servers); });
    const QString typed = cbServer->currentText();
    cbServer->clear();
    cbServer->addItems(servers);
    cbServer->setCurrentText(typed);
    const QString driver = cbBdeDriver->currentText();
    cbBdeDriver->clear();
    cbBdeDriver->addItems(servers);
    cbBdeDriver->setCurrentText(driver);
}

void TWriterPropFrm::ApplyProcedureRule(const TWriterDialogKind *Kind)
{
    const bool procedures = Kind && Kind->Procedures;
    rbProcedure->setEnabled(procedures);
    if (!procedures && rbProcedure->isChecked())
        rbTable->setChecked(true);
    lDelimiter->setVisible(!Kind || Kind->DelimiterBox);
    cbDelimiter->setVisible(!Kind || Kind->DelimiterBox);
}

void TWriterPropFrm::cbDbTypeChange()
{
    if (FApplying)
        return;
    const TWriterDialogKind *kind = CheckedKind();
    FApplying = true;
    FillServers(kind);
    ApplyProcedureRule(kind);
    FApplying = false;
    // The layout is redrawn from the configuration as the controls hold it, read by the rules of
    // the layout still on screen; a new kind gets its own values back, or none.
    TWriterConnection c = ReadControls(FShownKind);
    const TDataTargetType shown = FShownKind ? FShownKind->Kind : dtNone;
    const TDataTargetType chosen = kind ? kind->Kind : dtNone;
    if (chosen != shown) {
        FKindValues[shown] = c;
        const auto kept = FKindValues.find(chosen);
        CopyWriterKindValues(kept != FKindValues.end() ? kept->second : TWriterConnection(), c);
        c.ConnectionType = chosen;
        if (!kind || !kind->Procedures)
            c.TableType = ttTable;
    }
    ApplyConnection(c);
}

// --- The configuration and the controls ----------------------------------------------------------

TWriterConnection TWriterPropFrm::Connection()
{
    // The transformation page stores its choice when it is left; the OK reads it as it stands.
    if (pc->currentWidget() == tsTransformation)
        tsTransformationHide();
    return ReadControls(CheckedKind());
}

TWriterConnection TWriterPropFrm::ReadControls(const TWriterDialogKind *Kind)
{
    TWriterConnection &c = FConnection;
    const TDataTargetType kind = Kind ? Kind->Kind : FConnection.ConnectionType;
    c.Description = eDescription->text();
    c.ConnectionType = kind;
    c.TableType = rbProcedure->isChecked() ? ttStoredProcedure : ttTable;
    if (c.TableType == ttStoredProcedure)
        c.TransformationType = ttADD;
    if (Kind) {
        switch (Kind->Block) {
        case wbConnectionString:
            c.Logon.Server = mConnectionString->toPlainText();
            break;
        case wbFile:
            c.Logon.Database = feDatabase->Text();
            c.TargetFile = c.Logon.Database;
            break;
        case wbServer:
            c.Logon.Server = cbServer->currentText();
            c.Logon.Database = cbDatabase->currentText();
            break;
        default:
            break;
        }
        c.Logon.UserName = eUser->text();
        c.Logon.Password = ePassword->text();
        c.Logon.Port = sePort->value();
        if (Kind->DelimiterBox)
            c.Sql.Separator = cbDelimiter->currentText();
        if (Kind->Options == woMySql || Kind->Options == woPostgres) {
            c.Tls.Mode = cbUseSSL->isChecked() ? 1 : 0;
            c.Driver.UseUnicode = cbUseUnicode->isChecked();
            c.Tls.Key = feSSLKey->Text();
            c.Tls.Cert = feSSLCert->Text();
            c.Tls.CACert = feSSLCACert->Text();
        } else {
            c.Driver.UseUnicode = Kind->FileUnicode && cbFileUnicode->isChecked();
        }
        if (Kind->Options == woMySql)
            c.Driver.Compress = cbUseCompression->isChecked();
        if (Kind->Options == woPostgres)
            c.Driver.TextMode = cbUseTextMode->isChecked();
        // Direct-path loading only where the writer uses it: adding every record to a table with
        // the generated statements. Stored elsewhere it would only make the mapping check refuse
        // SQL functions that the conventional path runs.
        c.USEDpl = Kind->Options == woOracle && rbDirectPath->isChecked() && c.TableType == ttTable &&
                   c.TransformationType == ttADD && !cbUserDefinedSQL->isChecked();
        // One owner of CommitData per kind.
        if (Kind->Options == woOracle)
            c.CommitData = cbCommitEveryArray->isChecked();
        else if (Kind->Options == woCommit ||
                 (Kind->Options == woSqlServer && c.TableType == ttStoredProcedure))
            c.CommitData = rbCommitEvery->isChecked();
        else if (Kind->Options == woSqlServer)
            c.CommitData = true;
        else if (Kind->ConnectionPage)
            c.CommitData = true;
        if (Kind->Options == woOracle)
            c.BatchSize = seArraySize->value();
        else if (Kind->Options == woSqlServer)
            c.BatchSize = seBatchSize->value();
        c.KeepIdentity = cbKeepIdentity->isChecked();
        c.CheckConstraints = cbCheckConstraints->isChecked();
        c.FireTriggers = cbFireTriggers->isChecked();
        c.KeepNulls = cbKeepNulls->isChecked();
        if (Kind->Block == wbSalesforce) {
            c.Service.Environment = cbEnvironment->currentText();
            c.Service.Client_id = eConsumerKey->text();
            c.Service.Client_Secret = eConsumerSecret->text();
            c.Service.Security_Token = eSecurityToken->text();
            c.UseBulkAPI = cbUseBulkAPI->isChecked();
        } else if (Kind->Block == wbSlemma) {
            c.Service.Client_id = eSlemmaAppId->text();
            c.Service.Client_Secret = eSlemmaSecret->text();
            c.Service.Security_Token = eSlemmaToken->text();
        } else if (Kind->Block == wbBde) {
            c.Driver.BDEDriver = cbBdeDriver->currentText();
            // One parameter a line; a value may hold the list's comma or quote, so the list is quoted.
            c.Driver.BDEParameters =
                ListText(mBdeParameters->toPlainText().split(u'\n', Qt::SkipEmptyParts), u',');
        }
    }
    c.TargetTable = cbTarget->currentText();
    c.UseUserDefinedSQL = cbUserDefinedSQL->isChecked();
    c.NoEndOfLine = false;
    return c;
}

void TWriterPropFrm::LoadControls(const TWriterConnection &C)
{
    eDescription->setText(C.Description);
    cbServer->setCurrentText(C.Logon.Server);
    mConnectionString->setPlainText(C.Logon.Server);
    cbDatabase->setCurrentText(C.Logon.Database);
    feDatabase->SetText(C.Logon.Database);
    eUser->setText(C.Logon.UserName);
    ePassword->setText(C.Logon.Password);
    sePort->setValue(C.Logon.Port);
    cbTarget->setCurrentText(C.TargetTable);
    cbDelimiter->setCurrentText(C.Sql.Separator);
    (C.USEDpl ? rbDirectPath : rbConventional)->setChecked(true);
    (C.CommitData ? rbCommitEvery : rbCommitOnce)->setChecked(true);
    cbCommitEveryArray->setChecked(C.CommitData);
    const int batch = C.BatchSize > 0 ? C.BatchSize : 1000;
    seArraySize->setValue(batch);
    seBatchSize->setValue(batch);
    cbKeepIdentity->setChecked(C.KeepIdentity);
    cbCheckConstraints->setChecked(C.CheckConstraints);
    cbFireTriggers->setChecked(C.FireTriggers);
    cbKeepNulls->setChecked(C.KeepNulls);
    cbUseSSL->setChecked(C.Tls.Mode == 1);
    cbUseUnicode->setChecked(C.Driver.UseUnicode);
    cbFileUnicode->setChecked(C.Driver.UseUnicode);
    cbUseCompression->setChecked(C.Driver.Compress);
    cbUseTextMode->setChecked(C.Driver.TextMode);
    feSSLKey->SetText(C.Tls.Key);
    feSSLCert->SetText(C.Tls.Cert);
    feSSLCACert->SetText(C.Tls.CACert);
    cbEnvironment->setCurrentText(C.Service.Environment);
    eConsumerKey->setText(C.Service.Client_id);
    eConsumerSecret->setText(C.Service.Client_Secret);
    eSecurityToken->setText(C.Service.Security_Token);
    cbUseBulkAPI->setChecked(C.UseBulkAPI);
    eSlemmaAppId->setText(C.Service.Client_id);
    eSlemmaSecret->setText(C.Service.Client_Secret);
    eSlemmaToken->setText(C.Service.Security_Token);
    cbBdeDriver->setCurrentText(C.Driver.BDEDriver);
    QStringList parameters = SplitListText(C.Driver.BDEParameters, u',');
    parameters.removeAll(QString());
    mBdeParameters->setPlainText(parameters.join(u'\n'));
    (C.TableType == ttStoredProcedure ? rbProcedure : rbTable)->setChecked(true);
    cbUserDefinedSQL->setChecked(C.UseUserDefinedSQL);
    SetTransformationIndex(int(C.TransformationType));
}

void TWriterPropFrm::SetConnection(const TWriterConnection &Value)
{
    FKindValues.clear();
    ApplyConnection(Value);
}

void TWriterPropFrm::ApplyConnection(const TWriterConnection &Value)
{
    const bool applying = FApplying;
    FApplying = true;
    FConnection = Value;
    LoadControls(FConnection);
    CheckKind(FConnection.ConnectionType);
    const TWriterDialogKind *kind = FindWriterDialogKind(FConnection.ConnectionType);
    if (!isVisible()) {
        FillServers(kind);
        ApplyProcedureRule(kind);
    }
    ApplyLayout(kind, FConnection);
    FShownKind = kind;
    FApplying = applying;
}

void TWriterPropFrm::ApplyLayout(const TWriterDialogKind *Kind, const TWriterConnection &C)
{
    static const TWriterDialogKind none;
    const TWriterDialogKind &k = Kind ? *Kind : none;
    QWidget *block = tsNoConnection;
    switch (k.Block) {
    case wbServer:
        block = tsServer;
        break;
    case wbConnectionString:
        block = tsConnectionString;
        break;
    case wbFile:
        block = tsFile;
        break;
    case wbSalesforce:
        block = tsSalesforce;
        break;
    case wbSlemma:
        block = tsSlemma;
        break;
    case wbBde:
        block = tsBde;
        break;
    case wbNone:
        break;
    }
    pcConnection->setCurrentWidget(block);
    pcConnection->setFixedHeight(qMax(k.BlockHeight, 0));
    lServer->setText(QString::fromLatin1(k.ServerLabel));
    pHost->SetPlain(k.PlainServerBox);
    // The refresh button lists databases beside their box, or refreshes the server's own list.
    auto *serverGrid = static_cast<QGridLayout *>(tsServer->layout());
    serverGrid->removeWidget(btnRefreshDatabases);
    serverGrid->addWidget(btnRefreshDatabases, k.DatabaseBox ? 1 : 0, 2);
    lDatabase->setVisible(k.DatabaseBox);
    cbDatabase->setVisible(k.DatabaseBox);
    feDatabase->Filter = QString::fromLatin1(k.FileFilter);
    cbFileUnicode->setVisible(k.FileUnicode);
    lUser->setVisible(k.User);
    eUser->setVisible(k.User);
    lPassword->setVisible(k.Password);
    ePassword->setVisible(k.Password);
    lPort->setVisible(k.Port);
    sePort->setVisible(k.Port);
    pLogon->setVisible(k.User || k.Password || k.Port);

    QWidget *options = tsOptNone;
    switch (k.Options) {
    case woCommit:
        options = tsOptCommit;
        break;
    case woOracle:
        options = tsOptOracle;
        break;
    case woSqlServer:
        // Bulk copy serves a table that takes every record; a procedure commits as ODBC does.
        if (C.TableType == ttStoredProcedure)
            options = tsOptCommit;
        else if (C.TransformationType == ttADD)
            options = tsOptSqlServer;
        break;
    case woMySql:
    case woPostgres:
        options = tsOptSsl;
        break;
    case woNone:
        break;
    }
    pcOptions->setCurrentWidget(options);
    cbUseCompression->setVisible(k.Options == woMySql);
    cbUseTextMode->setVisible(k.Options == woPostgres);
    rbDirectPath->parentWidget()->setEnabled(C.TableType == ttTable);

    cbShowSystemTables->setVisible(k.SystemTables && C.TableType == ttTable);
    tbBuildConnectionString->setVisible(k.BuildConnectionString);
    tbBrowseData->setVisible(k.BrowseData);
    const QString caption = Kind ? QString::fromLatin1(Kind->Caption) : QStringLiteral("Connection");
    pc->setTabText(pc->indexOf(tsConnection), caption);
    SetTabPageShown(pc, tsConnection, k.ConnectionPage);
    SetTabPageShown(pc, tsTransformation, k.TransformationPage);
    if (cbDelimiter->currentText().isEmpty() && Kind)
        cbDelimiter->setCurrentText(QString::fromLatin1(Kind->Delimiter));
}

// --- Transformation page -------------------------------------------------------------------------

int TWriterPropFrm::TransformationIndex() const
{
    for (int i = 0; i < 5; ++i)
        if (rbTransformation[i]->isChecked())
            return i;
    return 0;
}

void TWriterPropFrm::SetTransformationIndex(int Index)
{
    rbTransformation[qBound(0, Index, 4)]->setChecked(true);
}

void TWriterPropFrm::tsTransformationShow()
{
    const TWriterDialogKind *kind = CheckedKind();
    const bool replaceOnly = kind && kind->ReplaceOnly;
    for (int i = 0; i < 5; ++i) {
        rbTransformation[i]->setText(QString::fromLatin1(TransformationCaptions[i]));
        rbTransformation[i]->setEnabled(!replaceOnly || i == 0 || i == 3);
    }
    if (replaceOnly)
        rbTransformation[3]->setText(QStringLiteral("Replace Records"));
    SetTransformationIndex(int(FConnection.TransformationType));
    const bool table = !rbProcedure->isChecked();
    rgTransformation->setVisible(table);
    lKeyHint->setVisible(table && !replaceOnly);
    const bool userSql = !kind || kind->UserDefinedSql;
    cbUserDefinedSQL->setVisible(userSql);
    tbStatements->setVisible(userSql);
    for (int i = 1; i < 4; ++i)
        tbEditSQL[i]->setVisible(table);
}

void TWriterPropFrm::tsTransformationHide()
{
    FConnection.TransformationType = TTransformationType(TransformationIndex());
}

// --- Lists ---------------------------------------------------------------------------------------

void TWriterPropFrm::UpdateTablesList()
{
    const TWriterConnection c = ReadControls(CheckedKind());
    QStringList names;
    FimpDM.GetTablesListR(WriterToReaderConnection(c), names, cbShowSystemTables->isChecked(), false);
    const QString typed = cbTarget->currentText();
    cbTarget->clear();
    cbTarget->addItems(names);
    cbTarget->setCurrentText(typed);
}

void TWriterPropFrm::btnGetTablesListClick()
{
    if (ShowingErrors([this] { UpdateTablesList(); }))
        Prompts().ShowInformation(QStringLiteral("Done!"));
}

void TWriterPropFrm::cbDataBaseClick()
{
    QStringList databases;
    QString error;
    ShowingErrors([&] {
        const TWriterConnection c = ReadControls(CheckedKind());
        if (!FimpDM.GetListOfDataBasesR(WriterToReaderConnection(c), databases, error) || !error.isEmpty())
            Prompts().ShowError(error);
    });
    const QString typed = cbDatabase->currentText();
    if (!databases.isEmpty()) {
        cbDatabase->clear();
        cbDatabase->addItems(databases);
    }
    cbDatabase->setCurrentText(typed);
}

bool TWriterPropFrm::eventFilter(QObject *Watched, QEvent *Event)
{
    // Entering the "Database:" box lists the databases. The focus coming back from the window's
    // activation or a popup (the error box of a failed list among them) is no entering.
    if (Watched == cbDatabase && Event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(Event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            cbDataBaseClick();
    }
    return TDlgFrm::eventFilter(Watched, Event);
}

void TWriterPropFrm::feAfterDialog(const QString &Name)
{
    FConnection.TargetFile = Name;
    if (Name.isEmpty())
        return;
    feDatabase->SetText(Name);
    ShowingErrors([this] { UpdateTablesList(); });
}

// --- Connection tools ----------------------------------------------------------------------------

void TWriterPropFrm::BuildConnectionStringClick()
{
    const TWriterDialogKind *kind = CheckedKind();
    if (!kind)
        return;
    if (kind->Block == wbConnectionString)
        mConnectionString->setPlainText(ShowOleDbConnectionEditor(mConnectionString->toPlainText(), this));
    else
        cbServer->setCurrentText(ShowOdbcConnectionBuilder(cbServer->currentText(), this));
}

void TWriterPropFrm::btnOdbcAdminClick()
{
    ShowOdbcAdministrator(this);
    FillServers(CheckedKind());
}

std::unique_ptr<TTableBrowserFrm> TWriterPropFrm::PrepareTableBrowser()
{
    const bool procedure = rbProcedure->isChecked();
    if (cbTarget->count() == 0 && !procedure) {
        try {
            UpdateTablesList();
        } catch (const EZelError &) {
            // The browser lists what it can; its own refresh shows why.
        }
    }
    auto browser = std::make_unique<TTableBrowserFrm>(this);
    browser->SetConnection(ExpandReaderConnection(WriterToReaderConnection(ReadControls(CheckedKind()))));
    if (procedure) {
        browser->UpdateTablesList();
    } else {
        QStringList names;
        for (int i = 0; i < cbTarget->count(); ++i)
            names.append(cbTarget->itemText(i));
        browser->SetTablesList(names);
    }
    return browser;
}

void TWriterPropFrm::btnBrowseDataClick()
{
    ShowingErrors([this] {
        std::unique_ptr<TTableBrowserFrm> browser = PrepareTableBrowser();
        if (browser->exec() == QDialog::Accepted && !browser->SelectedTable().isEmpty())
            cbTarget->setCurrentText(browser->SelectedTable());
    });
}

void TWriterPropFrm::SlemmaAuthorizeBtnClick()
{
    ShowingErrors([this] {
        TSlemmaRestDM slemma;
        slemma.App_ID = eSlemmaAppId->text();
        slemma.Client_Secret = eSlemmaSecret->text();
        eSlemmaToken->setText(
            slemma.GetAccessToken([](const QString &Address) { Prompts().OpenUrl(QUrl(Address)); }));
    });
}

// --- Statements ----------------------------------------------------------------------------------

bool TWriterPropFrm::StatementText(int Which, QString &Text, QString &Error)
{
    const TWriterConnection c = ReadControls(CheckedKind());
    const QString stored = statementOf(c, Which);
    if (!stored.trimmed().isEmpty()) {
        Text = stored;
        return true;
    }
    // Without a key an update, delete or count would reach every row of the target.
    if (Which > 0 &&
        std::none_of(FieldDefs.begin(), FieldDefs.end(), [](const TZELFieldDef &F) { return F.Key; })) {
        Error =
            QStringLiteral("The %1 statement needs a key: mark the key fields of the target in the mapping "
                           "table first, or the statement would reach every row")
                .arg(QString::fromLatin1(StatementCaptions[Which]).toLower());
        return false;
    }
    TWriterConnection generating = c;
    generating.UseUserDefinedSQL = false;
    TStatementBuilder writer(generating);
    const TWriterDialogKind *kind = CheckedKind();
    const bool questionMarks = kind && kind->QuestionMarks;
    TZELFieldDefs fields = FieldDefs;
    int parameters = 0;
    switch (Which) {
    case 0:
        Text = writer.CreateInsertStatement(fields, parameters, questionMarks);
        break;
    case 1:
        Text = writer.CreateUpdateStatement(fields, questionMarks);
        break;
    case 2:
        Text = writer.CreateDeleteStatement(fields, questionMarks);
        break;
    default:
        Text = writer.CreateCountStatement(fields, questionMarks);
        break;
    }
    return true;
}

void TWriterPropFrm::tbEditSQLClick(int Which)
{
    QString text;
    QString error;
    if (!StatementText(Which, text, error)) {
        Prompts().ShowError(error);
        return;
    }
    bool edited = false;
    ShowingErrors([&] {
        edited =
            OnEditStatement(QString::fromLatin1(StatementCaptions[Which]) + QStringLiteral(" SQL"), text);
    });
    if (!edited)
        return;
    // Only a statement the writer is to use is stored; one changed while the box is clear is shown
    // for what it is, and the user is told that it was not kept.
    if (!cbUserDefinedSQL->isChecked()) {
        if (text.trimmed() != statementOf(FConnection, Which).trimmed())
            Prompts().ShowInformation(QStringLiteral("The statement is not stored: check \"Use user "
                                                     "defined SQL\" first to edit the statement the "
                                                     "target uses"));
        return;
    }
    setStatement(FConnection, Which, text.trimmed());
}

// --- Show and OK ---------------------------------------------------------------------------------

void TWriterPropFrm::showEvent(QShowEvent *Event)
{
    TDlgFrm::showEvent(Event);
    pc->setCurrentWidget(tsConnectionType);
    FApplying = true;
    FillServers(CheckedKind());
    ApplyProcedureRule(CheckedKind());
    FApplying = false;
    ApplyConnection(ReadControls(CheckedKind()));
}

void TWriterPropFrm::OKBtnClick()
{
    const TWriterConnection c = Connection();
    const TWriterDialogKind *kind = CheckedKind();
    const auto refuse = [this](QWidget *Page, const QString &Message) {
        Prompts().ShowError(Message);
        pc->setCurrentWidget(Page);
    };
    if (DescriptionIsMandatory && c.Description.trimmed().isEmpty())
        return refuse(tsConnectionType, QStringLiteral("Please provide the Description"));
    // With no kind chosen there is nothing to write into; the kind is never taken for another.
    if (!kind)
        return refuse(tsConnectionType, QStringLiteral("Please choose the Data Target Type"));
    if (kind->NeedsTarget && c.TargetTable.trimmed().isEmpty())
        return refuse(tsConnection, QStringLiteral("Please provide table/sheet name"));
    if (kind->NeedsServer && c.Logon.Server.trimmed().isEmpty())
        return refuse(tsConnection, QStringLiteral("Please provide Server/Host name/DSN Name"));
    if (kind->NeedsConnectionString && c.Logon.Server.trimmed().isEmpty())
        return refuse(tsConnection, QStringLiteral("Please provide connection string"));
    if (kind->NeedsDatabase && c.Logon.Database.trimmed().isEmpty())
        return refuse(tsConnection, QStringLiteral("Please provide Database name"));
    if (kind->NeedsTnsName && c.Logon.Server.trimmed().isEmpty())
        return refuse(tsConnection, QStringLiteral("Please provide Oracle TNS name"));
    accept();
}

} // namespace ferrolin
