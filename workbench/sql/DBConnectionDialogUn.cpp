#include "workbench/sql/DBConnectionDialogUn.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsConnectionStrings.h"
#include "reader/impDMun.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelFileNameEdit.h"
#include "ui/ZelFormStorage.h"
#include "ui/ZelImages.h"
#include "ui/ZelListText.h"
#include "ui/ZelPartNames.h"
#include "ui/ZelPrompts.h"
#include "ui/ZelTabOrder.h"
#include "workbench/import/ConnectionTextDlgUn.h"
#include "workbench/import/ODBCDlgUn.h"
#include "workbench/import/OdbcAdminUn.h"
#include "workbench/sql/TableBrowserUn.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace ferrolin {

namespace {

enum TEntryImage
{
    ieOracle,
    ieSqlServer,
    ieOdbc,
    ieMySql,
    iePostgreSql,
    ieInterbase,
    ieOleDb,
    ieSqlite,
    ieSqlServerCE,
    ieJdbc,
    ieBde
};

// What the page shows for an entry, by the entry's image number.
struct TEntryPage
{
    const char *ServerLabel; // null: no server box
    bool PlainServer;
    bool Memo;
    bool File;
    bool Database;
    bool Port;
    bool User;
    bool Password;
    bool ConnectAs;
    bool Options;
    bool Ssl;
    bool Unicode;
    bool Compression;
    bool TextMode;
    bool Ansi;
    bool Bde;
};

// clang-format off
constexpr TEntryPage EntryPages[] = {
    //  server label      plain  memo   file   db     port   user   pwd    as     opts   ssl    uni    comp   text   ansi   bde
    {"Tns Name:",         false, false, false, false, false, true,  true,  true,  true,  false, false, false, false, false, false},
    {"Server Name:",      false, false, false, true,  false, true,  true,  false, true,  false, false, false, false, false, false},
    {"ODBC DSN:",         false, false, false, false, false, true,  true,  false, true,  false, false, false, false, true,  false},
    {"Host Name:",        true,  false, false, true,  true,  true,  true,  false, true,  true,  true,  true,  false, false, false},
    {"Host Name:",        true,  false, false, true,  true,  true,  true,  false, true,  true,  true,  false, true,  false, false},
    {nullptr,             false, false, true,  false, false, true,  true,  false, true,  false, true,  false, false, false, false},
    {nullptr,             false, true,  false, false, false, false, false, false, true,  false, false, false, false, false, false},
    {nullptr,             false, false, true,  false, false, false, false, false, true,  false, true,  false, false, false, false},
    {nullptr,             false, false, true,  false, false, false, true,  false, true,  false, false, false, false, false, false},
    {nullptr,             false, true,  false, false, false, true,  true,  false, true,  false, false, false, false, false, false},
    {"Driver:",           false, false, false, false, false, false, false, false, false, false, false, false, false, false, true},
};
// clang-format on

bool databaseInFileBox(int Image)
{
    return Image == ieSqlite || Image == ieSqlServerCE || Image == ieInterbase;
}

QLabel *label(const QString &Text, QWidget *Buddy, QWidget *Parent)
{
    auto *l = new QLabel(Text, Parent);
    l->setBuddy(Buddy);
    return l;
}

} // namespace

TDBConnectionDlgFrm::TDBConnectionDlgFrm(QWidget *Parent)
    : TDlgPCFrm(Parent)
{
    setObjectName(QStringLiteral("DBConnectionDlgFrm"));
    setWindowTitle(QStringLiteral("Properties"));
    fs->Active = false;
    FEntries = {{ieOracle, QStringLiteral("Oracle Database"), dsOracle},
                {ieSqlServer, QStringLiteral("Microsoft SQL Server"), dsSqlServer},
                {ieOdbc, QStringLiteral("ODBC"), dsODBC},
                {ieMySql, QStringLiteral("MySQL/MariaDB"), dsMySql},
                {iePostgreSql, QStringLiteral("PostgreSQL"), dsPostgreSQL},
                {ieInterbase, QStringLiteral("Interbase/Firebird"), dsInterbase},
                {ieOleDb, QStringLiteral("OleDB(ADO)"), dsOleDb},
                {ieSqlite, QStringLiteral("SQLite"), dsSqLite},
                {ieSqlServerCE, QStringLiteral("Microsoft SQL Server CE"), dsSqlServerCE},
                {ieJdbc, QStringLiteral("JDBC"), dsJDBC},
                {ieBde, QStringLiteral("BDE"), dsBDE}};

    PageControl1->setTabText(0, QStringLiteral("Connection Parameters"));
    PageControl1->setDocumentMode(false);
    auto *page = TS1;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 4, 8, 4);
    auto *bars = new QHBoxLayout;
    auto *tools = new QToolBar(page);
    tools->setObjectName(QStringLiteral("tbTools"));
    tbBuildConnectionString = tools->addAction(ZelImages().Image(imgEdit), QString());
    tbBuildConnectionString->setToolTip(QStringLiteral("Build Connection String"));
    tbOdbcAdministrator = tools->addAction(ZelImages().Image(imgOdbc), QString());
    tbOdbcAdministrator->setToolTip(QStringLiteral("ODBC Data Source Administrator"));
    tbBrowseData = tools->addAction(ZelImages().Image(imgTable), QString());
    tbBrowseData->setToolTip(QStringLiteral("Browse Data"));
    tbBdeAdministrator = tools->addAction(ZelImages().Image(imgProperties), QString());
    tbBdeAdministrator->setToolTip(QStringLiteral("BDE Administrator"));
    auto *testBar = new QToolBar(page);
    testBar->setObjectName(QStringLiteral("tbTest"));
    testBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbTestConnection = testBar->addAction(ZelImages().Image(imgCheck), QStringLiteral("Test Connection"));
    bars->addWidget(tools);
    bars->addStretch(1);
    bars->addWidget(testBar);
    layout->addLayout(bars);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(5);
    int row = 0;
    cbType = new QComboBox(page);
    cbType->setObjectName(QStringLiteral("cbType"));
    for (const TEntry &e : FEntries)
        cbType->addItem(ZelImages().ConnTypeImage(e.Image), e.Caption, e.Image);
    grid->addWidget(label(QStringLiteral("Connection Type:"), cbType, page), row, 0);
    grid->addWidget(cbType, row++, 1, 1, 2);
    eName = new QLineEdit(page);
    eName->setObjectName(QStringLiteral("eName"));
    grid->addWidget(label(QStringLiteral("Connection Name:"), eName, page), row, 0);
    grid->addWidget(eName, row++, 1, 1, 2);
    mConnectionString = new QPlainTextEdit(page);
    mConnectionString->setObjectName(QStringLiteral("mConnectionString"));
    mConnectionString->setTabChangesFocus(true);
    eFile = new TZelFileNameEdit(false, page);
    eFile->setObjectName(QStringLiteral("eFile"));
    lConnectionString = label(QStringLiteral("Connection String:"), mConnectionString, page);
    lConnectionString->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(lConnectionString, row, 0);
    auto *stringBox = new QVBoxLayout;
    stringBox->setContentsMargins(0, 0, 0, 0);
    stringBox->addWidget(mConnectionString);
    stringBox->addWidget(eFile);
    grid->addLayout(stringBox, row++, 1, 1, 2);
    cbServer = new QComboBox(page);
    cbServer->setObjectName(QStringLiteral("cbServer"));
    cbServer->setEditable(true);
    cbServer->setInsertPolicy(QComboBox::NoInsert);
    // A host name is typed: a plain box, no list to drop down.
    eHost = new QLineEdit(page);
    eHost->setObjectName(QStringLiteral("eHost"));
    lServer = label(QStringLiteral("Server Name:"), cbServer, page);
    grid->addWidget(lServer, row, 0);
    auto *serverBox = new QHBoxLayout;
    serverBox->setContentsMargins(0, 0, 0, 0);
    serverBox->addWidget(cbServer);
    serverBox->addWidget(eHost);
    grid->addLayout(serverBox, row++, 1, 1, 2);
    cbDatabase = new QComboBox(page);
    cbDatabase->setObjectName(QStringLiteral("cbDatabase"));
    cbDatabase->setEditable(true);
    cbDatabase->setInsertPolicy(QComboBox::NoInsert);
    cbDatabase->setToolTip(QStringLiteral("Double click to refresh"));
    btRefreshDatabases = new QToolButton(page);
    btRefreshDatabases->setObjectName(QStringLiteral("btRefreshDatabases"));
    btRefreshDatabases->setIcon(ZelImages().Image(imgRefresh));
    btRefreshDatabases->setToolTip(QStringLiteral("Refresh list of databases"));
    lDatabase = label(QStringLiteral("Database:"), cbDatabase, page);
    grid->addWidget(lDatabase, row, 0);
    grid->addWidget(cbDatabase, row, 1);
    grid->addWidget(btRefreshDatabases, row++, 2);
    sePort = new QSpinBox(page);
    sePort->setObjectName(QStringLiteral("sePort"));
    sePort->setRange(0, 65535);
    lPort = label(QStringLiteral("Port:"), sePort, page);
    grid->addWidget(lPort, row, 0);
    grid->addWidget(sePort, row++, 1, Qt::AlignLeft);
    cbConnectAs = new QComboBox(page);
    cbConnectAs->setObjectName(QStringLiteral("cbConnectAs"));
    cbConnectAs->addItems({QStringLiteral("Normal"), QStringLiteral("SYSDBA"), QStringLiteral("SYSOPER")});
    lConnectAs = label(QStringLiteral("Connect as:"), cbConnectAs, page);
    grid->addWidget(lConnectAs, row, 0);
    grid->addWidget(cbConnectAs, row++, 1, Qt::AlignLeft);
    eUser = new QLineEdit(page);
    eUser->setObjectName(QStringLiteral("eUser"));
    ePassword = new QLineEdit(page);
    ePassword->setObjectName(QStringLiteral("ePassword"));
    ePassword->setEchoMode(QLineEdit::Password);
    lUser = label(QStringLiteral("User Name:"), eUser, page);
    lPassword = label(QStringLiteral("Password:"), ePassword, page);
    grid->addWidget(lUser, row, 0);
    grid->addWidget(eUser, row++, 1, 1, 2);
    grid->addWidget(lPassword, row, 0);
    grid->addWidget(ePassword, row++, 1, 1, 2);
    gBdeParameters = new QTableWidget(1, 2, page);
    gBdeParameters->setObjectName(QStringLiteral("gBdeParameters"));
    gBdeParameters->setHorizontalHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Value")});
    gBdeParameters->horizontalHeader()->setStretchLastSection(true);
    gBdeParameters->verticalHeader()->hide();
    gBdeParameters->verticalHeader()->setDefaultSectionSize(22);
    grid->addWidget(gBdeParameters, row++, 0, 1, 3);
    auto *checks = new QHBoxLayout;
    cbAskForPassword = new QCheckBox(QStringLiteral("Ask For password"), page);
    cbAskForPassword->setObjectName(QStringLiteral("cbAskForPassword"));
    cbAskForPassword->hide();
    cbAnsiDriver = new QCheckBox(QStringLiteral("Ansi Driver"), page);
    cbAnsiDriver->setObjectName(QStringLiteral("cbAnsiDriver"));
    checks->addWidget(cbAskForPassword);
    checks->addWidget(cbAnsiDriver);
    checks->addStretch(1);
    grid->addLayout(checks, row++, 1, 1, 2);

    // The options: the TLS files and the driver switches.
    const auto fileBox = [page](const char *Name, const char *Hint) {
        auto *box = new TZelFileNameEdit(false, page);
        box->setObjectName(QString::fromLatin1(Name));
        box->setToolTip(QString::fromLatin1(Hint));
        box->Filter = QStringLiteral("All files (*.*)|*.*");
        return box;
    };
    eSslKey = fileBox("eSslKey", "SSL Key is the pathname to the key file");
    eSslCert = fileBox("eSslCert", "SSL Cert is the pathname to the certificate file.");
    eSslCaCert = fileBox("eSslCaCert", "SSL CACert is the pathname to the certificate authority file");
    const std::pair<const char *, TZelFileNameEdit *> sslBoxes[] = {
        {"SSL Key:", eSslKey}, {"SSL Cert:", eSslCert}, {"SSL CA Cert:", eSslCaCert}};
    for (const auto &[caption, box] : sslBoxes) {
        QLabel *l = label(QString::fromLatin1(caption), box, page);
        FSslLabels.push_back(l);
        grid->addWidget(l, row, 0);
        grid->addWidget(box, row++, 1, 1, 2);
    }
    auto *flags = new QHBoxLayout;
    cbCompression = new QCheckBox(QStringLiteral("Use Compression"), page);
    cbCompression->setObjectName(QStringLiteral("cbCompression"));
    cbUnicode = new QCheckBox(QStringLiteral("Use Unicode"), page);
    cbUnicode->setObjectName(QStringLiteral("cbUnicode"));
    cbSsl = new QCheckBox(QStringLiteral("Use SSL"), page);
    cbSsl->setObjectName(QStringLiteral("cbSsl"));
    cbTextMode = new QCheckBox(QStringLiteral("Use Text Mode"), page);
    cbTextMode->setObjectName(QStringLiteral("cbTextMode"));
    cbTextMode->setToolTip(QStringLiteral("Use Text Mode for Import"));
    for (QCheckBox *box : {cbCompression, cbUnicode, cbSsl, cbTextMode})
        flags->addWidget(box);
    flags->addStretch(1);
    grid->addLayout(flags, row++, 1, 1, 2);
    seTimeOut = new QSpinBox(page);
    seTimeOut->setObjectName(QStringLiteral("seTimeOut"));
    seTimeOut->setRange(0, 86400);
    seTimeOut->hide();
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
    auto *stamps = new QHBoxLayout;
    lCreated = new QLabel(QStringLiteral("Created"), page);
    lCreated->setObjectName(QStringLiteral("lCreated"));
    lUpdated = new QLabel(QStringLiteral("Updated"), page);
    lUpdated->setObjectName(QStringLiteral("lUpdated"));
    stamps->addWidget(lCreated);
    stamps->addStretch(1);
    stamps->addWidget(lUpdated);
    layout->addLayout(stamps);

    auto *commentsPage = new QWidget(PageControl1);
    auto *commentsLayout = new QVBoxLayout(commentsPage);
    commentsLayout->setContentsMargins(0, 0, 0, 0);
    mComments = new TTextEditorFrame(commentsPage);
    mComments->setObjectName(QStringLiteral("mComments"));
    commentsLayout->addWidget(mComments);
    PageControl1->addTab(commentsPage, QStringLiteral("Comments"));

    // Tab follows the rows as shown, a button after the box it stands beside.
    SetTabOrder({cbType, eName, mConnectionString});
    SetTabOrder({eFile->FollowInTabOrder(mConnectionString), cbServer, eHost, cbDatabase, btRefreshDatabases,
                 sePort, cbConnectAs, eUser, ePassword});

    connect(cbType, &QComboBox::currentIndexChanged, this, [this] {
        if (!FArranging)
            ArrangePage();
    });
    connect(tbTestConnection, &QAction::triggered, this, &TDBConnectionDlgFrm::TestConnection);
    connect(tbBuildConnectionString, &QAction::triggered, this, &TDBConnectionDlgFrm::BuildConnectionString);
    connect(tbOdbcAdministrator, &QAction::triggered, this, [this] { ShowOdbcAdministrator(this); });
    connect(tbBrowseData, &QAction::triggered, this, &TDBConnectionDlgFrm::BrowseData);
    connect(tbBdeAdministrator, &QAction::triggered, this,
            [] { Prompts().ShowError(QStringLiteral("The BDE is not available on this platform")); });
    connect(btRefreshDatabases, &QToolButton::clicked, this, &TDBConnectionDlgFrm::RefreshDatabases);
    connect(cbServer, &QComboBox::currentTextChanged, this, [this] {
        if (SelectedEntry() == ieBde && !FArranging)
            SetBdeLines({});
    });
    connect(gBdeParameters, &QTableWidget::itemChanged, this, [this] {
        // A row for the next parameter.
        const int last = gBdeParameters->rowCount() - 1;
        const QTableWidgetItem *name = gBdeParameters->item(last, 0);
        if (name && !name->text().trimmed().isEmpty())
            gBdeParameters->setRowCount(last + 2);
    });
    cbDatabase->lineEdit()->installEventFilter(this);
    setFixedSize(560, 560);
    NameParts({{lConnectionString, "lConnectionString"},
               {lServer, "lServer"},
               {lDatabase, "lDatabase"},
               {lPort, "lPort"},
               {lConnectAs, "lConnectAs"},
               {lUser, "lUser"},
               {lPassword, "lPassword"},
               {eSslKey, "eSslKey"},
               {eSslCert, "eSslCert"},
               {eSslCaCert, "eSslCaCert"},
               {tbBuildConnectionString, "tbBuildConnectionString"},
               {tbOdbcAdministrator, "tbOdbcAdministrator"},
               {tbBrowseData, "tbBrowseData"},
               {tbBdeAdministrator, "tbBdeAdministrator"},
               {tbTestConnection, "tbTestConnection"}});
}

QString TDBConnectionDlgFrm::ServerText() const
{
    return eHost->isVisibleTo(this) ? eHost->text() : cbServer->currentText();
}

int TDBConnectionDlgFrm::SelectedEntry() const
{
    return cbType->currentIndex() < 0 ? -1 : cbType->currentData().toInt();
}

void TDBConnectionDlgFrm::RemoveKind(TDataSourceType Kind)
{
    for (int i = 0; i < cbType->count(); ++i)
        if (FEntries[size_t(cbType->itemData(i).toInt())].Kind == Kind) {
            cbType->removeItem(i);
            return;
        }
}

void TDBConnectionDlgFrm::showEvent(QShowEvent *Event)
{
    TDlgPCFrm::showEvent(Event);
    if (!FArranged)
        ArrangePage();
}

void TDBConnectionDlgFrm::ArrangePage()
{
    const int image = SelectedEntry();
    FArranged = true;
    FArranging = true;
    // No entry (a kind this list does not offer): only the name is shown.
    static constexpr TEntryPage none{nullptr, false, false, false, false, false, false, false,
                                     false,   false, false, false, false, false, false, false};
    const TEntryPage &p = image < 0 ? none : EntryPages[image];
    const QString server = ServerText();
    lServer->setText(p.ServerLabel ? QString::fromLatin1(p.ServerLabel) : QStringLiteral("Server Name:"));
    lServer->setVisible(p.ServerLabel != nullptr);
    cbServer->setVisible(p.ServerLabel != nullptr && !p.PlainServer);
    eHost->setVisible(p.ServerLabel != nullptr && p.PlainServer);
    lServer->setBuddy(p.PlainServer ? static_cast<QWidget *>(eHost) : cbServer);
    cbServer->setEditText(server);
    eHost->setText(server);
    mConnectionString->setVisible(p.Memo);
    mConnectionString->setFixedHeight(image == ieJdbc ? 70 : 104);
    eFile->setVisible(p.File);
    lConnectionString->setVisible(p.Memo || p.File);
    lConnectionString->setText(p.File ? QStringLiteral("Database:") : QStringLiteral("Connection String:"));
    if (p.File)
        eFile->LabelWith(lConnectionString);
    else
        lConnectionString->setBuddy(mConnectionString);
    cbDatabase->setVisible(p.Database);
    lDatabase->setVisible(p.Database);
    btRefreshDatabases->setVisible(p.Database);
    sePort->setVisible(p.Port);
    lPort->setVisible(p.Port);
    cbConnectAs->setVisible(p.ConnectAs);
    lConnectAs->setVisible(p.ConnectAs);
    eUser->setVisible(p.User);
    lUser->setVisible(p.User);
    ePassword->setVisible(p.Password);
    lPassword->setVisible(p.Password);
    for (QWidget *w : std::initializer_list<QWidget *>{eSslKey, eSslCert, eSslCaCert})
        w->setVisible(p.Options && p.Ssl);
    for (QLabel *l : FSslLabels)
        l->setVisible(p.Options && p.Ssl);
    cbSsl->setVisible(p.Options && p.Ssl);
    cbUnicode->setVisible(p.Options && p.Unicode);
    cbCompression->setVisible(p.Options && p.Compression);
    cbTextMode->setVisible(p.Options && p.TextMode);
    cbAnsiDriver->setVisible(p.Ansi);
    gBdeParameters->setVisible(p.Bde);
    eFile->Filter =
        image == ieSqlite || image == ieSqlServerCE
            ? QStringLiteral("All files (*.*)|*.*")
            : QStringLiteral("Interbase and Firebird Databases|*.gdb;*.ib;*.fdb|All files (*.*)|*.*");
    tbBuildConnectionString->setEnabled(image == ieOdbc || image == ieOleDb);
    tbBrowseData->setEnabled(image >= 0 && image != ieJdbc);
    const char *serverList = image == ieOdbc        ? "ODBC"
                             : image == ieSqlServer ? "SQL SERVER"
                             : image == ieBde       ? "BDE"
                             : image == ieOracle    ? "ORACLE"
                                                    : nullptr;
    if (serverList) {
        QApplication::processEvents();
        const QString text = cbServer->currentText();
        QStringList servers;
        ShowingErrors([&] { TimpDM().GetServersList(QString::fromLatin1(serverList), servers); });
        servers.sort(Qt::CaseInsensitive);
        cbServer->clear();
        cbServer->addItems(servers);
        cbServer->setEditText(text);
    }
    setWindowTitle(image < 0 ? QStringLiteral("Properties")
                             : FEntries[size_t(image)].Caption + QStringLiteral(" connection properties"));
    FArranging = false;
}

TReaderConnection TDBConnectionDlgFrm::Connection() const
{
    TReaderConnection c = FConnection;
    const int image = SelectedEntry();
    if (image >= 0)
        c.ConnectionType = FEntries[size_t(image)].Kind;
    c.Description = eName->text();
    c.Logon.UserName = eUser->text();
    c.Logon.Password = ePassword->text();
    c.Logon.Port = sePort->value();
    // The file box holds the database of the file kinds; their source file is the record's.
    if (!databaseInFileBox(image))
        c.SourceFile = eFile->Text();
    if (image == ieOleDb || image == ieJdbc)
        c.Logon.Server = mConnectionString->toPlainText();
    else if (image == ieInterbase)
        c.Logon.Server.clear();
    else if (image >= 0)
        c.Logon.Server = ServerText();
    c.Logon.Database = databaseInFileBox(image) ? eFile->Text() : cbDatabase->currentText();
    c.Driver.AnsiDriver = cbAnsiDriver->isChecked();
    c.Driver.UseUnicode = cbUnicode->isVisibleTo(this) && cbUnicode->isChecked();
    c.Tls.Mode = cbSsl->isChecked() ? 1 : 0;
    c.Driver.Compress = cbCompression->isChecked();
    c.Driver.TextMode = cbTextMode->isChecked();
    c.AskForPassword = cbAskForPassword->isChecked();
    c.Tls.Key = eSslKey->Text();
    c.Tls.Cert = eSslCert->Text();
    c.Tls.CACert = eSslCaCert->Text();
    c.Driver.OraConnectAs = ToraConnectAs(std::max(cbConnectAs->currentIndex(), 0));
    if (image == ieBde) {
        c.Driver.BDEDriver = ServerText();
        c.Driver.BDEParameters = ListText(BdeLines(), u',');
    }
    return c;
}

void TDBConnectionDlgFrm::SetConnection(const TReaderConnection &Value)
{
    FConnection = Value;
    FArranging = true;
    int index = -1;
    for (int i = 0; i < cbType->count(); ++i)
        if (FEntries[size_t(cbType->itemData(i).toInt())].Kind == Value.ConnectionType)
            index = i;
    cbType->setCurrentIndex(index);
    FArranging = false;
    const int image = SelectedEntry();
    eFile->SetText(Value.SourceFile);
    mConnectionString->setPlainText(Value.Logon.Server);
    cbServer->setEditText(Value.ConnectionType == dsBDE ? Value.Driver.BDEDriver : Value.Logon.Server);
    eHost->setText(cbServer->currentText());
    if (databaseInFileBox(image))
        eFile->SetText(Value.Logon.Database);
    else
        cbDatabase->setEditText(Value.Logon.Database);
    eUser->setText(Value.Logon.UserName);
    ePassword->setText(Value.Logon.Password);
    eName->setText(Value.Description);
    sePort->setValue(Value.Logon.Port);
    cbUnicode->setChecked(Value.Driver.UseUnicode);
    cbSsl->setChecked(Value.Tls.Mode == 1);
    cbCompression->setChecked(Value.Driver.Compress);
    eSslKey->SetText(Value.Tls.Key);
    eSslCert->SetText(Value.Tls.Cert);
    eSslCaCert->SetText(Value.Tls.CACert);
    cbConnectAs->setCurrentIndex(Value.Driver.OraConnectAs);
    FArranging = true;
    SetBdeLines(SplitListText(Value.Driver.BDEParameters, u','));
    FArranging = false;
    cbTextMode->setChecked(Value.Driver.TextMode);
    cbAskForPassword->setChecked(Value.AskForPassword);
    cbAnsiDriver->setChecked(Value.Driver.AnsiDriver);
    if (isVisible())
        ArrangePage();
}

QStringList TDBConnectionDlgFrm::BdeLines() const
{
    QStringList lines;
    for (int r = 0; r < gBdeParameters->rowCount(); ++r) {
        const QTableWidgetItem *name = gBdeParameters->item(r, 0);
        const QTableWidgetItem *value = gBdeParameters->item(r, 1);
        if (name && !name->text().trimmed().isEmpty())
            lines << name->text().trimmed() + u'=' + (value ? value->text() : QString());
    }
    return lines;
}

void TDBConnectionDlgFrm::SetBdeLines(const QStringList &Lines)
{
    const QSignalBlocker blocker(gBdeParameters);
    gBdeParameters->clearContents();
    gBdeParameters->setRowCount(int(Lines.size()) + 1);
    for (int r = 0; r < int(Lines.size()); ++r) {
        gBdeParameters->setItem(r, 0, new QTableWidgetItem(Lines[r].section(u'=', 0, 0)));
        gBdeParameters->setItem(r, 1, new QTableWidgetItem(Lines[r].section(u'=', 1)));
    }
}

void TDBConnectionDlgFrm::TestConnection()
{
    if (ShowingErrors([this] { TimpDM().TestRConnection(Connection()); }))
        Prompts().ShowInformation(QStringLiteral("Connected!"));
}

void TDBConnectionDlgFrm::BrowseData()
{
    TTableBrowserFrm browser(this);
    browser.SetConnection(ExpandReaderConnection(Connection()));
    if (!ShowingErrors([&] { browser.UpdateTablesList(); }))
        return;
    browser.exec();
    TS1->update();
}

void TDBConnectionDlgFrm::BuildConnectionString()
{
    const int image = SelectedEntry();
    if (image == ieOdbc)
        cbServer->setEditText(ShowOdbcConnectionBuilder(cbServer->currentText(), this));
    else if (image == ieOleDb)
        mConnectionString->setPlainText(ShowOleDbConnectionEditor(mConnectionString->toPlainText(), this));
}

void TDBConnectionDlgFrm::RefreshDatabases()
{
    QStringList databases;
    QString error;
    if (!ShowingErrors([&] { TimpDM().GetListOfDataBasesR(Connection(), databases, error); }))
        return;
    if (!error.isEmpty()) {
        Prompts().ShowError(error);
        return;
    }
    const QString text = cbDatabase->currentText();
    databases.sort(Qt::CaseInsensitive);
    cbDatabase->clear();
    cbDatabase->addItems(databases);
    cbDatabase->setEditText(text);
}

bool TDBConnectionDlgFrm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == cbDatabase->lineEdit() && Event->type() == QEvent::MouseButtonDblClick)
        RefreshDatabases();
    return TDlgPCFrm::eventFilter(Watched, Event);
}

void TDBConnectionDlgFrm::OKBtnClick()
{
    const int image = SelectedEntry();
    const auto fail = [](const char *Message) {
        Prompts().ShowError(QString::fromLatin1(Message));
        return;
    };
    if (eFile->isVisibleTo(this) && eFile->Text().trimmed().isEmpty())
        return fail("Please Fill in the Database name");
    if (mConnectionString->isVisibleTo(this) && mConnectionString->toPlainText().trimmed().isEmpty())
        return fail("Please Fill in Connection string");
    if (eName->text().trimmed().isEmpty())
        return fail("Please Fill in Connection Name");
    if ((cbServer->isVisibleTo(this) || eHost->isVisibleTo(this)) && ServerText().trimmed().isEmpty())
        return fail(image == ieBde ? "Please Fill in driver name" : "Please Fill in server name");
    if (image == ieBde && BdeLines().isEmpty())
        return fail("Please Fill in BDE Parameters");
    if (cbDatabase->isVisibleTo(this) && cbDatabase->currentText().trimmed().isEmpty())
        return fail("Please Fill in database name");
    accept();
}

} // namespace ferrolin
