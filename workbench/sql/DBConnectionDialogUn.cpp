/*
 * Runs the dialog that edits one database connection record. SetConnection copies a record into
 * the controls, ArrangePage shows only the rows the chosen kind of database needs, and Connection
 * builds a record from the controls again; testing, browsing and listing databases work on that
 * rebuilt record, so they act on what is typed before OK. The kinds are driven by tables: an image
 * number, kept as item data in the type box, indexes both the entry list and the page table.
 * FArranging is set while code fills controls, so that the change handlers do not take this for
 * the user's input.
 */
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

// The values are array indexes as well as picture numbers: ieOracle is 0 and ieBde is 10, and each
// picks its row in EntryPages and its entry in FEntries. A new kind needs its place in all three,
// in the same order.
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
    // True shows the typed eHost box, false the cbServer box with its drop-down list; without a
    // ServerLabel neither is shown.
    bool PlainServer;
    // The memo and the file box share one label and one grid cell, so a row sets at most one of
    // Memo and File.
    bool Memo;
    bool File;
    bool Database;
    bool Port;
    bool User;
    bool Password;
    bool ConnectAs;
    // Gates Ssl, Unicode, Compression and TextMode: ArrangePage shows those controls only when
    // Options is true too. Ansi does not depend on it.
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
    // These are the kinds whose EntryPages row has File set. For them the file box holds
    // Logon.Database instead of SourceFile, and both SetConnection and Connection ask here, so the
    // two directions agree. An image of -1 gives false.
    return Image == ieSqlite || Image == ieSqlServerCE || Image == ieInterbase;
}

// The parent owns the label. The buddy ties it to its control; ArrangePage moves that tie for the
// labels that serve two boxes.
QLabel *label(const QString &Text, QWidget *Buddy, QWidget *Parent)
{
    auto *l = new QLabel(Text, Parent);
    l->setBuddy(Buddy);
    return l;
}

} // namespace

// Plain pointers to widgets and actions that their Qt parents own; destroying this struct deletes
// none of them.
struct TDBConnectionDlgFrm::TUi
{
    QComboBox *cbType = nullptr;
    QLineEdit *eName = nullptr;
    QLabel *lConnectionString = nullptr;
    QPlainTextEdit *mConnectionString = nullptr;
    TZelFileNameEdit *eFile = nullptr;
    QLabel *lServer = nullptr;
    QComboBox *cbServer = nullptr;
    QLineEdit *eHost = nullptr;
    QLabel *lDatabase = nullptr;
    QComboBox *cbDatabase = nullptr;
    QToolButton *btRefreshDatabases = nullptr;
    QLabel *lPort = nullptr;
    QSpinBox *sePort = nullptr;
    QLabel *lConnectAs = nullptr;
    QComboBox *cbConnectAs = nullptr;
    QLabel *lUser = nullptr;
    QLineEdit *eUser = nullptr;
    QLabel *lPassword = nullptr;
    QLineEdit *ePassword = nullptr;
    QTableWidget *gBdeParameters = nullptr;
    QCheckBox *cbAskForPassword = nullptr;
    QCheckBox *cbAnsiDriver = nullptr;
    TZelFileNameEdit *eSslKey = nullptr;
    TZelFileNameEdit *eSslCert = nullptr;
    TZelFileNameEdit *eSslCaCert = nullptr;
    QCheckBox *cbCompression = nullptr;
    QCheckBox *cbUnicode = nullptr;
    QCheckBox *cbSsl = nullptr;
    QCheckBox *cbTextMode = nullptr;
    QSpinBox *seTimeOut = nullptr;
    QLabel *lCreated = nullptr;
    QLabel *lUpdated = nullptr;
    TTextEditorFrame *mComments = nullptr;
    QAction *tbBuildConnectionString = nullptr;
    QAction *tbOdbcAdministrator = nullptr;
    QAction *tbBrowseData = nullptr;
    QAction *tbBdeAdministrator = nullptr;
    QAction *tbTestConnection = nullptr;
};

// Defaulted here because TUi is complete only in this file, which deleting it through its smart
// pointer requires.
TDBConnectionDlgFrm::~TDBConnectionDlgFrm() = default;

// Builds the controls of every kind at once, one grid row after another. Which of them are seen is
// not settled here but in ArrangePage, which runs at the first show or on a change of type.
TDBConnectionDlgFrm::TDBConnectionDlgFrm(QWidget *Parent)
    : TDlgPCFrm(Parent)
    , Ui(std::make_unique<TUi>())
{
    setObjectName(QStringLiteral("DBConnectionDlgFrm"));
    setWindowTitle(QStringLiteral("Properties"));
    fs->Active = false;
    // Must stay in the order of TEntryImage, since lookups use the image number as the index:
    // image 3 has to find the MySQL entry at FEntries[3]. The list stays whole even when
    // RemoveKind takes a row out of the type box.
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
    Ui->tbBuildConnectionString = tools->addAction(ZelImages().Image(imgEdit), QString());
    Ui->tbBuildConnectionString->setToolTip(QStringLiteral("Build Connection String"));
    Ui->tbOdbcAdministrator = tools->addAction(ZelImages().Image(imgOdbc), QString());
    Ui->tbOdbcAdministrator->setToolTip(QStringLiteral("ODBC Data Source Administrator"));
    Ui->tbBrowseData = tools->addAction(ZelImages().Image(imgTable), QString());
    Ui->tbBrowseData->setToolTip(QStringLiteral("Browse Data"));
    Ui->tbBdeAdministrator = tools->addAction(ZelImages().Image(imgProperties), QString());
    Ui->tbBdeAdministrator->setToolTip(QStringLiteral("BDE Administrator"));
    auto *testBar = new QToolBar(page);
    testBar->setObjectName(QStringLiteral("tbTest"));
    testBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Ui->tbTestConnection = testBar->addAction(ZelImages().Image(imgCheck), QStringLiteral("Test Connection"));
    bars->addWidget(tools);
    bars->addStretch(1);
    bars->addWidget(testBar);
    layout->addLayout(bars);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(5);
    int row = 0;
    Ui->cbType = new QComboBox(page);
    Ui->cbType->setObjectName(QStringLiteral("cbType"));
    // The image number goes in as item data because the row number stops matching it once
    // RemoveKind has removed a row: without Oracle, SQL Server stands in row 0 but still carries
    // 1.
    for (const TEntry &e : FEntries)
        Ui->cbType->addItem(ZelImages().ConnTypeImage(e.Image), e.Caption, e.Image);
    grid->addWidget(label(QStringLiteral("Connection Type:"), Ui->cbType, page), row, 0);
    grid->addWidget(Ui->cbType, row++, 1, 1, 2);
    Ui->eName = new QLineEdit(page);
    Ui->eName->setObjectName(QStringLiteral("eName"));
    grid->addWidget(label(QStringLiteral("Connection Name:"), Ui->eName, page), row, 0);
    grid->addWidget(Ui->eName, row++, 1, 1, 2);
    Ui->mConnectionString = new QPlainTextEdit(page);
    Ui->mConnectionString->setObjectName(QStringLiteral("mConnectionString"));
    // Tab moves on to the next control instead of putting a tab character into the connection
    // string.
    Ui->mConnectionString->setTabChangesFocus(true);
    Ui->eFile = new TZelFileNameEdit(false, page);
    Ui->eFile->setObjectName(QStringLiteral("eFile"));
    Ui->lConnectionString = label(QStringLiteral("Connection String:"), Ui->mConnectionString, page);
    Ui->lConnectionString->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(Ui->lConnectionString, row, 0);
    // Memo and file box lie in one cell; the hidden one takes no room, so the row looks the same
    // for either.
    auto *stringBox = new QVBoxLayout;
    stringBox->setContentsMargins(0, 0, 0, 0);
    stringBox->addWidget(Ui->mConnectionString);
    stringBox->addWidget(Ui->eFile);
    grid->addLayout(stringBox, row++, 1, 1, 2);
    Ui->cbServer = new QComboBox(page);
    Ui->cbServer->setObjectName(QStringLiteral("cbServer"));
    Ui->cbServer->setEditable(true);
    // Enter on a typed name must not add it to the list, which holds only what the server search
    // returned.
    Ui->cbServer->setInsertPolicy(QComboBox::NoInsert);
    // A host name is typed: a plain box, no list to drop down.
    Ui->eHost = new QLineEdit(page);
    Ui->eHost->setObjectName(QStringLiteral("eHost"));
    Ui->lServer = label(QStringLiteral("Server Name:"), Ui->cbServer, page);
    grid->addWidget(Ui->lServer, row, 0);
    auto *serverBox = new QHBoxLayout;
    serverBox->setContentsMargins(0, 0, 0, 0);
    serverBox->addWidget(Ui->cbServer);
    serverBox->addWidget(Ui->eHost);
    grid->addLayout(serverBox, row++, 1, 1, 2);
    Ui->cbDatabase = new QComboBox(page);
    Ui->cbDatabase->setObjectName(QStringLiteral("cbDatabase"));
    Ui->cbDatabase->setEditable(true);
    Ui->cbDatabase->setInsertPolicy(QComboBox::NoInsert);
    Ui->cbDatabase->setToolTip(QStringLiteral("Double click to refresh"));
    Ui->btRefreshDatabases = new QToolButton(page);
    Ui->btRefreshDatabases->setObjectName(QStringLiteral("btRefreshDatabases"));
    Ui->btRefreshDatabases->setIcon(ZelImages().Image(imgRefresh));
    Ui->btRefreshDatabases->setToolTip(QStringLiteral("Refresh list of databases"));
    Ui->lDatabase = label(QStringLiteral("Database:"), Ui->cbDatabase, page);
    grid->addWidget(Ui->lDatabase, row, 0);
    grid->addWidget(Ui->cbDatabase, row, 1);
    grid->addWidget(Ui->btRefreshDatabases, row++, 2);
    Ui->sePort = new QSpinBox(page);
    Ui->sePort->setObjectName(QStringLiteral("sePort"));
    // The spin box clamps what SetConnection gives it: a stored port of 70000 would show, and come
    // back, as 65535.
    Ui->sePort->setRange(0, 65535);
    Ui->lPort = label(QStringLiteral("Port:"), Ui->sePort, page);
    grid->addWidget(Ui->lPort, row, 0);
    grid->addWidget(Ui->sePort, row++, 1, Qt::AlignLeft);
    Ui->cbConnectAs = new QComboBox(page);
    Ui->cbConnectAs->setObjectName(QStringLiteral("cbConnectAs"));
    // The order is part of the record: Connection casts the index straight to ToraConnectAs and
    // SetConnection uses the stored value as the index, so Normal is 0, SYSDBA 1 and SYSOPER 2.
    Ui->cbConnectAs->addItems(
        {QStringLiteral("Normal"), QStringLiteral("SYSDBA"), QStringLiteral("SYSOPER")});
    Ui->lConnectAs = label(QStringLiteral("Connect as:"), Ui->cbConnectAs, page);
    grid->addWidget(Ui->lConnectAs, row, 0);
    grid->addWidget(Ui->cbConnectAs, row++, 1, Qt::AlignLeft);
    Ui->eUser = new QLineEdit(page);
    Ui->eUser->setObjectName(QStringLiteral("eUser"));
    Ui->ePassword = new QLineEdit(page);
    Ui->ePassword->setObjectName(QStringLiteral("ePassword"));
    Ui->ePassword->setEchoMode(QLineEdit::Password);
    Ui->lUser = label(QStringLiteral("User Name:"), Ui->eUser, page);
    Ui->lPassword = label(QStringLiteral("Password:"), Ui->ePassword, page);
    grid->addWidget(Ui->lUser, row, 0);
    grid->addWidget(Ui->eUser, row++, 1, 1, 2);
    grid->addWidget(Ui->lPassword, row, 0);
    grid->addWidget(Ui->ePassword, row++, 1, 1, 2);
    Ui->gBdeParameters = new QTableWidget(1, 2, page);
    Ui->gBdeParameters->setObjectName(QStringLiteral("gBdeParameters"));
    Ui->gBdeParameters->setHorizontalHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Value")});
    Ui->gBdeParameters->horizontalHeader()->setStretchLastSection(true);
    Ui->gBdeParameters->verticalHeader()->hide();
    Ui->gBdeParameters->verticalHeader()->setDefaultSectionSize(22);
    grid->addWidget(Ui->gBdeParameters, row++, 0, 1, 3);
    auto *checks = new QHBoxLayout;
    Ui->cbAskForPassword = new QCheckBox(QStringLiteral("Ask For password"), page);
    Ui->cbAskForPassword->setObjectName(QStringLiteral("cbAskForPassword"));
    // Not offered on the page, but the box still carries the record's flag from SetConnection to
    // Connection.
    Ui->cbAskForPassword->hide();
    Ui->cbAnsiDriver = new QCheckBox(QStringLiteral("Ansi Driver"), page);
    Ui->cbAnsiDriver->setObjectName(QStringLiteral("cbAnsiDriver"));
    checks->addWidget(Ui->cbAskForPassword);
    checks->addWidget(Ui->cbAnsiDriver);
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
    Ui->eSslKey = fileBox("eSslKey", "SSL Key is the pathname to the key file");
    Ui->eSslCert = fileBox("eSslCert", "SSL Cert is the pathname to the certificate file.");
    Ui->eSslCaCert = fileBox("eSslCaCert", "SSL CACert is the pathname to the certificate authority file");
    const std::pair<const char *, TZelFileNameEdit *> sslBoxes[] = {
        {"SSL Key:", Ui->eSslKey}, {"SSL Cert:", Ui->eSslCert}, {"SSL CA Cert:", Ui->eSslCaCert}};
    for (const auto &[caption, box] : sslBoxes) {
        QLabel *l = label(QString::fromLatin1(caption), box, page);
        // These labels have no field in TUi, so they are collected here for ArrangePage to show
        // and hide along with their boxes.
        FSslLabels.push_back(l);
        grid->addWidget(l, row, 0);
        grid->addWidget(box, row++, 1, 1, 2);
    }
    auto *flags = new QHBoxLayout;
    Ui->cbCompression = new QCheckBox(QStringLiteral("Use Compression"), page);
    Ui->cbCompression->setObjectName(QStringLiteral("cbCompression"));
    Ui->cbUnicode = new QCheckBox(QStringLiteral("Use Unicode"), page);
    Ui->cbUnicode->setObjectName(QStringLiteral("cbUnicode"));
    Ui->cbSsl = new QCheckBox(QStringLiteral("Use SSL"), page);
    Ui->cbSsl->setObjectName(QStringLiteral("cbSsl"));
    Ui->cbTextMode = new QCheckBox(QStringLiteral("Use Text Mode"), page);
    Ui->cbTextMode->setObjectName(QStringLiteral("cbTextMode"));
    Ui->cbTextMode->setToolTip(QStringLiteral("Use Text Mode for Import"));
    for (QCheckBox *box : {Ui->cbCompression, Ui->cbUnicode, Ui->cbSsl, Ui->cbTextMode})
        flags->addWidget(box);
    flags->addStretch(1);
    grid->addLayout(flags, row++, 1, 1, 2);
    Ui->seTimeOut = new QSpinBox(page);
    Ui->seTimeOut->setObjectName(QStringLiteral("seTimeOut"));
    Ui->seTimeOut->setRange(0, 86400);
    Ui->seTimeOut->hide();
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
    auto *stamps = new QHBoxLayout;
    Ui->lCreated = new QLabel(QStringLiteral("Created"), page);
    Ui->lCreated->setObjectName(QStringLiteral("lCreated"));
    Ui->lUpdated = new QLabel(QStringLiteral("Updated"), page);
    Ui->lUpdated->setObjectName(QStringLiteral("lUpdated"));
    stamps->addWidget(Ui->lCreated);
    stamps->addStretch(1);
    stamps->addWidget(Ui->lUpdated);
    layout->addLayout(stamps);

    auto *commentsPage = new QWidget(PageControl1);
    auto *commentsLayout = new QVBoxLayout(commentsPage);
    commentsLayout->setContentsMargins(0, 0, 0, 0);
    Ui->mComments = new TTextEditorFrame(commentsPage);
    Ui->mComments->setObjectName(QStringLiteral("mComments"));
    commentsLayout->addWidget(Ui->mComments);
    PageControl1->addTab(commentsPage, QStringLiteral("Comments"));

    // Tab follows the rows as shown, a button after the box it stands beside.
    SetTabOrder({Ui->cbType, Ui->eName, Ui->mConnectionString});
    // The file box joins the chain through its own FollowInTabOrder, placed after the memo, and
    // the widget this returns starts the second part of the chain.
    SetTabOrder({Ui->eFile->FollowInTabOrder(Ui->mConnectionString), Ui->cbServer, Ui->eHost, Ui->cbDatabase,
                 Ui->btRefreshDatabases, Ui->sePort, Ui->cbConnectAs, Ui->eUser, Ui->ePassword});

    // SetConnection changes the index with FArranging set, because the other controls are not
    // filled yet at that point; it arranges the page itself at its end when the dialog is visible.
    connect(Ui->cbType, &QComboBox::currentIndexChanged, this, [this] {
        if (!FArranging)
            ArrangePage();
    });
    connect(Ui->tbTestConnection, &QAction::triggered, this, &TDBConnectionDlgFrm::TestConnection);
    connect(Ui->tbBuildConnectionString, &QAction::triggered, this,
            &TDBConnectionDlgFrm::BuildConnectionString);
    connect(Ui->tbOdbcAdministrator, &QAction::triggered, this, [this] { ShowOdbcAdministrator(this); });
    connect(Ui->tbBrowseData, &QAction::triggered, this, &TDBConnectionDlgFrm::BrowseData);
    connect(Ui->tbBdeAdministrator, &QAction::triggered, this,
            [] { Prompts().ShowError(QStringLiteral("The BDE is not available on this platform")); });
    connect(Ui->btRefreshDatabases, &QToolButton::clicked, this, &TDBConnectionDlgFrm::RefreshDatabases);
    // Parameters belong to one BDE driver, so choosing or typing another empties the grid. While
    // ArrangePage refills the server box the text changes as well, and FArranging keeps the
    // parameters from being lost then.
    connect(Ui->cbServer, &QComboBox::currentTextChanged, this, [this] {
        if (SelectedEntry() == ieBde && !FArranging)
            SetBdeLines({});
    });
    // Only a name in the last row makes the grid grow: with one row, last is 0, and typing a name
    // there sets the count to 2. Blanks alone do not count, and changing the row count raises no
    // itemChanged, so the handler does not call itself.
    connect(Ui->gBdeParameters, &QTableWidget::itemChanged, this, [this] {
        // A row for the next parameter.
        const int last = Ui->gBdeParameters->rowCount() - 1;
        const QTableWidgetItem *name = Ui->gBdeParameters->item(last, 0);
        if (name && !name->text().trimmed().isEmpty())
            Ui->gBdeParameters->setRowCount(last + 2);
    });
    // A double click in an editable combo box lands on its inner line edit, so the filter has to
    // sit there and not on the box.
    Ui->cbDatabase->lineEdit()->installEventFilter(this);
    setFixedSize(560, 560);
    NameParts({{Ui->lConnectionString, "lConnectionString"},
               {Ui->lServer, "lServer"},
               {Ui->lDatabase, "lDatabase"},
               {Ui->lPort, "lPort"},
               {Ui->lConnectAs, "lConnectAs"},
               {Ui->lUser, "lUser"},
               {Ui->lPassword, "lPassword"},
               {Ui->eSslKey, "eSslKey"},
               {Ui->eSslCert, "eSslCert"},
               {Ui->eSslCaCert, "eSslCaCert"},
               {Ui->tbBuildConnectionString, "tbBuildConnectionString"},
               {Ui->tbOdbcAdministrator, "tbOdbcAdministrator"},
               {Ui->tbBrowseData, "tbBrowseData"},
               {Ui->tbBdeAdministrator, "tbBdeAdministrator"},
               {Ui->tbTestConnection, "tbTestConnection"}});
}

// Two boxes can hold the server, and the answer comes from the one on show: eHost when it is
// visible within the dialog, cbServer otherwise. isVisibleTo does not ask whether the dialog
// itself is on screen. Callers that change the visibility must read the text first.
QString TDBConnectionDlgFrm::ServerText() const
{
    return Ui->eHost->isVisibleTo(this) ? Ui->eHost->text() : Ui->cbServer->currentText();
}

// Gives the image number and not the row of the type box; -1 when nothing is selected. Test for -1
// before using it as an index.
int TDBConnectionDlgFrm::SelectedEntry() const
{
    return Ui->cbType->currentIndex() < 0 ? -1 : Ui->cbType->currentData().toInt();
}

// Takes a kind out of the choice. A later SetConnection with that kind finds no row and selects
// none.
void TDBConnectionDlgFrm::RemoveKind(TDataSourceType Kind)
{
    for (int i = 0; i < Ui->cbType->count(); ++i)
        if (FEntries[size_t(Ui->cbType->itemData(i).toInt())].Kind == Kind) {
            // Leaving at once matters: the removal shifts the rows behind it, and each kind stands
            // in the list only once.
            Ui->cbType->removeItem(i);
            return;
        }
}

// Arranging waits for the first show because it may search for servers. Later shows keep the page
// as it is, unless SetConnection or a change of type arranges it again.
void TDBConnectionDlgFrm::showEvent(QShowEvent *Event)
{
    TDlgPCFrm::showEvent(Event);
    if (!FArranged)
        ArrangePage();
}

// Fits the page to the selected kind in three steps: carry the server text over, set the
// visibility from the EntryPages row, then fill the server list for the kinds that have one. The
// text boxes of hidden rows keep their contents, so changing the kind back and forth does not
// empty them.
void TDBConnectionDlgFrm::ArrangePage()
{
    const int image = SelectedEntry();
    FArranged = true;
    FArranging = true;
    // No entry (a kind this list does not offer): only the name is shown.
    static constexpr TEntryPage none{nullptr, false, false, false, false, false, false, false,
                                     false,   false, false, false, false, false, false, false};
    const TEntryPage &p = image < 0 ? none : EntryPages[image];
    // Read before any visibility changes, since ServerText depends on which box is shown. Written
    // to both boxes below, it survives a change of kind: "db1" typed for SQL Server stands in
    // eHost after a switch to MySQL.
    const QString server = ServerText();
    Ui->lServer->setText(p.ServerLabel ? QString::fromLatin1(p.ServerLabel) : QStringLiteral("Server Name:"));
    Ui->lServer->setVisible(p.ServerLabel != nullptr);
    Ui->cbServer->setVisible(p.ServerLabel != nullptr && !p.PlainServer);
    Ui->eHost->setVisible(p.ServerLabel != nullptr && p.PlainServer);
    Ui->lServer->setBuddy(p.PlainServer ? static_cast<QWidget *>(Ui->eHost) : Ui->cbServer);
    Ui->cbServer->setEditText(server);
    Ui->eHost->setText(server);
    Ui->mConnectionString->setVisible(p.Memo);
    Ui->mConnectionString->setFixedHeight(image == ieJdbc ? 70 : 104);
    Ui->eFile->setVisible(p.File);
    Ui->lConnectionString->setVisible(p.Memo || p.File);
    Ui->lConnectionString->setText(p.File ? QStringLiteral("Database:")
                                          : QStringLiteral("Connection String:"));
    // One label serves both boxes, so it is tied again to the one this kind shows.
    if (p.File)
        Ui->eFile->LabelWith(Ui->lConnectionString);
    else
        Ui->lConnectionString->setBuddy(Ui->mConnectionString);
    Ui->cbDatabase->setVisible(p.Database);
    Ui->lDatabase->setVisible(p.Database);
    Ui->btRefreshDatabases->setVisible(p.Database);
    Ui->sePort->setVisible(p.Port);
    Ui->lPort->setVisible(p.Port);
    Ui->cbConnectAs->setVisible(p.ConnectAs);
    Ui->lConnectAs->setVisible(p.ConnectAs);
    Ui->eUser->setVisible(p.User);
    Ui->lUser->setVisible(p.User);
    Ui->ePassword->setVisible(p.Password);
    Ui->lPassword->setVisible(p.Password);
    for (QWidget *w : std::initializer_list<QWidget *>{Ui->eSslKey, Ui->eSslCert, Ui->eSslCaCert})
        w->setVisible(p.Options && p.Ssl);
    for (QLabel *l : FSslLabels)
        l->setVisible(p.Options && p.Ssl);
    Ui->cbSsl->setVisible(p.Options && p.Ssl);
    Ui->cbUnicode->setVisible(p.Options && p.Unicode);
    Ui->cbCompression->setVisible(p.Options && p.Compression);
    Ui->cbTextMode->setVisible(p.Options && p.TextMode);
    Ui->cbAnsiDriver->setVisible(p.Ansi);
    Ui->gBdeParameters->setVisible(p.Bde);
    // The Interbase patterns are seen for Interbase only: the other two kinds with a file box take
    // the first branch, and the rest show no file box.
    Ui->eFile->Filter =
        image == ieSqlite || image == ieSqlServerCE
            ? QStringLiteral("All files (*.*)|*.*")
            : QStringLiteral("Interbase and Firebird Databases|*.gdb;*.ib;*.fdb|All files (*.*)|*.*");
    // Enabled for exactly the two kinds that BuildConnectionString handles.
    Ui->tbBuildConnectionString->setEnabled(image == ieOdbc || image == ieOleDb);
    Ui->tbBrowseData->setEnabled(image >= 0 && image != ieJdbc);
    // The four kinds named here are the ones shown with the cbServer drop-down; the others get
    // null and skip the search. A new kind with that box needs its name here to have a list.
    const char *serverList = image == ieOdbc        ? "ODBC"
                             : image == ieSqlServer ? "SQL SERVER"
                             : image == ieBde       ? "BDE"
                             : image == ieOracle    ? "ORACLE"
                                                    : nullptr;
    if (serverList) {
        // The rearranged page gets its pending paints before the search, which holds up the event
        // loop until it returns.
        QApplication::processEvents();
        // clear() below also empties the edit line, so the typed text is saved here and put back
        // last.
        const QString text = Ui->cbServer->currentText();
        QStringList servers;
        ShowingErrors([&] { TimpDM().GetServersList(QString::fromLatin1(serverList), servers); });
        servers.sort(Qt::CaseInsensitive);
        Ui->cbServer->clear();
        Ui->cbServer->addItems(servers);
        // Has to follow addItems: filling an empty combo box selects its first item, which would
        // replace the user's server with the first name found. After a failed search the text is
        // restored just the same.
        Ui->cbServer->setEditText(text);
    }
    setWindowTitle(image < 0 ? QStringLiteral("Properties")
                             : FEntries[size_t(image)].Caption + QStringLiteral(" connection properties"));
    FArranging = false;
}

// Starts from the record given to SetConnection and overwrites only what the page edits, so fields
// without a control come back unchanged. It changes nothing in the dialog and can be called at any
// time. With no kind selected, the record keeps its own type and server.
TReaderConnection TDBConnectionDlgFrm::Connection() const
{
    TReaderConnection c = FConnection;
    const int image = SelectedEntry();
    if (image >= 0)
        c.ConnectionType = FEntries[size_t(image)].Kind;
    c.Description = Ui->eName->text();
    c.Logon.UserName = Ui->eUser->text();
    c.Logon.Password = Ui->ePassword->text();
    c.Logon.Port = Ui->sePort->value();
    // The file box holds the database of the file kinds; their source file is the record's.
    if (!databaseInFileBox(image))
        c.SourceFile = Ui->eFile->Text();
    // Logon.Server has several sources: for OleDB and JDBC it is the whole connection string from
    // the memo, for Interbase it is emptied, and for the other kinds it is the server box. The
    // last test leaves the stored server alone when the image is -1.
    if (image == ieOleDb || image == ieJdbc)
        c.Logon.Server = Ui->mConnectionString->toPlainText();
    else if (image == ieInterbase)
        c.Logon.Server.clear();
    else if (image >= 0)
        c.Logon.Server = ServerText();
    c.Logon.Database = databaseInFileBox(image) ? Ui->eFile->Text() : Ui->cbDatabase->currentText();
    c.Driver.AnsiDriver = Ui->cbAnsiDriver->isChecked();
    // A tick counts only while the box is visible within the dialog; a kind without the Unicode
    // option gets false, even if the box was ticked for another kind before.
    c.Driver.UseUnicode = Ui->cbUnicode->isVisibleTo(this) && Ui->cbUnicode->isChecked();
    c.Tls.Mode = Ui->cbSsl->isChecked() ? 1 : 0;
    c.Driver.Compress = Ui->cbCompression->isChecked();
    c.Driver.TextMode = Ui->cbTextMode->isChecked();
    c.AskForPassword = Ui->cbAskForPassword->isChecked();
    c.Tls.Key = Ui->eSslKey->Text();
    c.Tls.Cert = Ui->eSslCert->Text();
    c.Tls.CACert = Ui->eSslCaCert->Text();
    // With nothing selected the index is -1; max turns it into 0, which is Normal.
    c.Driver.OraConnectAs = ToraConnectAs(std::max(Ui->cbConnectAs->currentIndex(), 0));
    // The server box holds the driver name for this kind. The grid lines are joined with commas,
    // the separator SetConnection splits them by, so the two must change together.
    if (image == ieBde) {
        c.Driver.BDEDriver = ServerText();
        c.Driver.BDEParameters = ListText(BdeLines(), u',');
    }
    return c;
}

// Fills all controls from the record, those hidden for its kind included. The type comes first,
// because SelectedEntry then decides where the database goes and how the BDE handler behaves.
void TDBConnectionDlgFrm::SetConnection(const TReaderConnection &Value)
{
    FConnection = Value;
    FArranging = true;
    // Stays -1 when the type box does not offer the kind. The page then shows little more than the
    // name, and Connection returns the kind unchanged from FConnection.
    int index = -1;
    for (int i = 0; i < Ui->cbType->count(); ++i)
        if (FEntries[size_t(Ui->cbType->itemData(i).toInt())].Kind == Value.ConnectionType)
            index = i;
    Ui->cbType->setCurrentIndex(index);
    FArranging = false;
    const int image = SelectedEntry();
    // For the file kinds this is overwritten a few lines down with the database. Their SourceFile
    // is not lost: it stays in FConnection, and Connection leaves it untouched.
    Ui->eFile->SetText(Value.SourceFile);
    Ui->mConnectionString->setPlainText(Value.Logon.Server);
    // Must come before SetBdeLines: with BDE selected, a changed text here runs the handler that
    // empties the parameter grid.
    Ui->cbServer->setEditText(Value.ConnectionType == dsBDE ? Value.Driver.BDEDriver : Value.Logon.Server);
    // Both boxes get the same text, so ServerText gives the right server whichever of them it
    // reads before the page is arranged.
    Ui->eHost->setText(Ui->cbServer->currentText());
    if (databaseInFileBox(image))
        Ui->eFile->SetText(Value.Logon.Database);
    else
        Ui->cbDatabase->setEditText(Value.Logon.Database);
    Ui->eUser->setText(Value.Logon.UserName);
    Ui->ePassword->setText(Value.Logon.Password);
    Ui->eName->setText(Value.Description);
    Ui->sePort->setValue(Value.Logon.Port);
    Ui->cbUnicode->setChecked(Value.Driver.UseUnicode);
    // Only mode 1 ticks the box, matching the 1 or 0 that Connection writes.
    Ui->cbSsl->setChecked(Value.Tls.Mode == 1);
    Ui->cbCompression->setChecked(Value.Driver.Compress);
    Ui->eSslKey->SetText(Value.Tls.Key);
    Ui->eSslCert->SetText(Value.Tls.Cert);
    Ui->eSslCaCert->SetText(Value.Tls.CACert);
    Ui->cbConnectAs->setCurrentIndex(Value.Driver.OraConnectAs);
    FArranging = true;
    SetBdeLines(SplitListText(Value.Driver.BDEParameters, u','));
    FArranging = false;
    Ui->cbTextMode->setChecked(Value.Driver.TextMode);
    Ui->cbAskForPassword->setChecked(Value.AskForPassword);
    Ui->cbAnsiDriver->setChecked(Value.Driver.AnsiDriver);
    // A dialog not yet on screen is left to showEvent, which arranges it at the first show if that
    // has not happened before.
    if (isVisible())
        ArrangePage();
}

// Gives one "name=value" line per row with a name. The blank row at the end drops out this way,
// names are trimmed, values are not, and a row without a value gives "name=".
QStringList TDBConnectionDlgFrm::BdeLines() const
{
    QStringList lines;
    for (int r = 0; r < Ui->gBdeParameters->rowCount(); ++r) {
        const QTableWidgetItem *name = Ui->gBdeParameters->item(r, 0);
        const QTableWidgetItem *value = Ui->gBdeParameters->item(r, 1);
        if (name && !name->text().trimmed().isEmpty())
            lines << name->text().trimmed() + u'=' + (value ? value->text() : QString());
    }
    return lines;
}

// The reverse of BdeLines; an empty list leaves a single blank row for typing.
void TDBConnectionDlgFrm::SetBdeLines(const QStringList &Lines)
{
    // The row count is set here in full, so the handler that adds rows stays out while the cells
    // are filled.
    const QSignalBlocker blocker(Ui->gBdeParameters);
    Ui->gBdeParameters->clearContents();
    // One row more than there are lines: two parameters give three rows, the last one blank for
    // the next.
    Ui->gBdeParameters->setRowCount(int(Lines.size()) + 1);
    for (int r = 0; r < int(Lines.size()); ++r) {
        // Only the first equals sign separates: "A=b=c" gives the name "A" and the value "b=c". A
        // line without one becomes a name with an empty value.
        Ui->gBdeParameters->setItem(r, 0, new QTableWidgetItem(Lines[r].section(u'=', 0, 0)));
        Ui->gBdeParameters->setItem(r, 1, new QTableWidgetItem(Lines[r].section(u'=', 1)));
    }
}

// Tries the connection as the controls have it now, not as it was handed in. ShowingErrors returns
// false when the call failed, so the success message appears only after a connection was made.
void TDBConnectionDlgFrm::TestConnection()
{
    if (ShowingErrors([this] { TimpDM().TestRConnection(Connection()); }))
        Prompts().ShowInformation(QStringLiteral("Connected!"));
}

void TDBConnectionDlgFrm::BrowseData()
{
    TTableBrowserFrm browser(this);
    browser.SetConnection(ExpandReaderConnection(Connection()));
    // The tables are read before the window opens, so a connection that fails ends here without an
    // empty browser.
    if (!ShowingErrors([&] { browser.UpdateTablesList(); }))
        return;
    browser.exec();
    TS1->update();
}

// The result goes back into the control the kind is edited in, the server box for ODBC and the
// memo for OleDB. Connection reads Logon.Server from either, so nothing else has to be stored.
void TDBConnectionDlgFrm::BuildConnectionString()
{
    const int image = SelectedEntry();
    if (image == ieOdbc)
        Ui->cbServer->setEditText(ShowOdbcConnectionBuilder(Ui->cbServer->currentText(), this));
    else if (image == ieOleDb)
        Ui->mConnectionString->setPlainText(
            ShowOleDbConnectionEditor(Ui->mConnectionString->toPlainText(), this));
}

void TDBConnectionDlgFrm::RefreshDatabases()
{
    QStringList databases;
    QString error;
    // Failure arrives in two ways, as an exception that ShowingErrors reports or as text in error.
    // Both return before the box is touched, so the old list and the typed name stay.
    if (!ShowingErrors([&] { TimpDM().GetListOfDataBasesR(Connection(), databases, error); }))
        return;
    if (!error.isEmpty()) {
        Prompts().ShowError(error);
        return;
    }
    // Saved because clear() empties the edit line and addItems then selects the first database;
    // setEditText at the end brings the user's name back.
    const QString text = Ui->cbDatabase->currentText();
    databases.sort(Qt::CaseInsensitive);
    Ui->cbDatabase->clear();
    Ui->cbDatabase->addItems(databases);
    Ui->cbDatabase->setEditText(text);
}

// The double click is not consumed here: after the refresh it goes on to the base class like any
// other event.
bool TDBConnectionDlgFrm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == Ui->cbDatabase->lineEdit() && Event->type() == QEvent::MouseButtonDblClick)
        RefreshDatabases();
    return TDlgPCFrm::eventFilter(Watched, Event);
}

// Checks the input and closes the dialog only when all checks pass; the first one that fails shows
// its message and leaves the dialog open. Most boxes are checked only when visible within the
// dialog, so a kind is not held up by a field it does not show. The name is required for every
// kind.
void TDBConnectionDlgFrm::OKBtnClick()
{
    const int image = SelectedEntry();
    // Returns nothing, which lets the checks below report and leave in one statement, "return
    // fail(...)".
    const auto fail = [](const char *Message) {
        Prompts().ShowError(QString::fromLatin1(Message));
        return;
    };
    if (Ui->eFile->isVisibleTo(this) && Ui->eFile->Text().trimmed().isEmpty())
        return fail("Please Fill in the Database name");
    if (Ui->mConnectionString->isVisibleTo(this) && Ui->mConnectionString->toPlainText().trimmed().isEmpty())
        return fail("Please Fill in Connection string");
    if (Ui->eName->text().trimmed().isEmpty())
        return fail("Please Fill in Connection Name");
    if ((Ui->cbServer->isVisibleTo(this) || Ui->eHost->isVisibleTo(this)) && ServerText().trimmed().isEmpty())
        return fail(image == ieBde ? "Please Fill in driver name" : "Please Fill in server name");
    // The visible grid is not enough: BdeLines skips rows without a name, so a grid holding only
    // values counts as empty.
    if (image == ieBde && BdeLines().isEmpty())
        return fail("Please Fill in BDE Parameters");
    if (Ui->cbDatabase->isVisibleTo(this) && Ui->cbDatabase->currentText().trimmed().isEmpty())
        return fail("Please Fill in database name");
    accept();
}

} // namespace ferrolin
