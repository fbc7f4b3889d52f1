/*
 * Runs the dialog that edits the connection settings of a data writer, with widgets and checks
 * driven by the entries of WriterDialogKinds(). The configuration lives in FConnection:
 * ApplyConnection loads it into the controls and lays them out for its kind, and ReadControls
 * takes it back by the rules of a given kind. Changing the kind or the table type goes through
 * cbDbTypeChange, which reads, swaps the per-kind values kept in FKindValues and applies again.
 * FApplying is raised while code writes to the controls, so that their signals do not start that
 * cycle anew. FShownKind remembers whose layout is on screen.
 */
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

#include <vector>

namespace ferrolin {

namespace {

// The position of a caption is the numeric value of its TTransformationType:
// SetTransformationIndex and tsTransformationHide convert between the two with plain casts.
// Reordering this list would therefore store a different transformation than the one the user
// reads.
const char *const TransformationCaptions[] = {"Add All Records", "Add New Records",
                                              "Add New And Update Old Records", "Update Records",
                                              "Delete Records"};
// Positions match the Which argument of statementOf, setStatement, StatementText and
// tbEditSQLClick: 0 insert, 1 update, 2 delete, 3 count. The captions also serve in the editor's
// title and, in lower case, in the message about a missing key.
const char *const StatementCaptions[] = {"Insert", "Update", "Delete", "Count"};
const char *const StatementHints[] = {"Edit Insert SQL", "Edit Update SQL", "Edit Delete SQL",
                                      "Edit Count SQL"};
// The production and sandbox login hosts of Salesforce. They are suggestions: the box is editable,
// so another host can be typed and is stored as it stands.
const char *const SalesforceEnvironments[] = {"https://login.salesforce.com", "https://test.salesforce.com"};

// Picks one of the four stored statements by the index of its button. Any index other than 0, 1 or
// 2 yields the count statement, the same fallback that setStatement and StatementText use.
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

// The writing counterpart of statementOf. The chained conditional selects the member itself, not a
// copy, so the assignment changes C; the two functions have to keep the same index order, or an
// edited statement would land in another one's place.
void setStatement(TWriterConnection &C, int Which, const QString &Text)
{
    (Which == 0 ? C.SqlInsert : Which == 1 ? C.SqlUpdate : Which == 2 ? C.SqlDelete : C.SqlCount) = Text;
}

// Makes a line edit that masks what is typed. The masking concerns the display alone: text() still
// returns the real value, which is what ReadControls and the Slemma authorization read.
QLineEdit *secretBox(QWidget *Parent)
{
    auto *box = new QLineEdit(Parent);
    box->setEchoMode(QLineEdit::Password);
    return box;
}

} // namespace

// Copies the settings that belong to one kind and leaves those that follow the user from kind to
// kind: description, connection type, table type, transformation, target table and the
// user-defined statements. cbDbTypeChange uses it both to bring back kept values and, with a
// default TWriterConnection as From, to blank them. A new per-kind setting has to be added here as
// well, otherwise the value of the previous kind stays in force after a switch.
void CopyWriterKindValues(const TWriterConnection &From, TWriterConnection &To)
{
    To.Logon.Server = From.Logon.Server;
    To.Logon.Database = From.Logon.Database;
    To.TargetFile = From.TargetFile;
    To.Logon.UserName = From.Logon.UserName;
    To.Logon.Password = From.Logon.Password;
    To.Logon.Port = From.Logon.Port;
    To.Sql.Separator = From.Sql.Separator;
    // Mode, key, certificate and CA certificate travel together as one structure, so a switch of
    // kind cannot mix the files of one server with the mode of another.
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
    // The Service fields are shared by the Salesforce and Slemma blocks. Copying them on a switch
    // gives each kind its own credentials, although both are stored under the same names.
    To.Service.Environment = From.Service.Environment;
    To.Service.Client_id = From.Service.Client_id;
    To.Service.Client_Secret = From.Service.Client_Secret;
    To.Service.Security_Token = From.Service.Security_Token;
    To.UseBulkAPI = From.UseBulkAPI;
    To.Driver.BDEDriver = From.Driver.BDEDriver;
    To.Driver.BDEParameters = From.Driver.BDEParameters;
}

// The widgets of the dialog, held behind a pointer so that the header needs none of their types.
// The pointers do not own anything: each widget or action belongs to its Qt parent. They are null
// until the Build methods have run, which the constructor does before it loads a configuration.
struct TWriterPropFrm::TUi
{
    // --- Widgets --------------------------------------------------------------------------------
    QTabWidget *pc = nullptr;
    QWidget *tsConnectionType = nullptr;
    QWidget *tsConnection = nullptr;
    QWidget *tsTransformation = nullptr;
    QWidget *tsErrorHandling = nullptr;

    QLineEdit *eDescription = nullptr;
    QGroupBox *gbKinds = nullptr;
    QButtonGroup *KindGroup = nullptr;
    // One button per entry of WriterDialogKinds(), in its order.
    std::vector<QRadioButton *> KindButtons;

    QToolBar *tbConnection = nullptr;
    QAction *tbBuildConnectionString = nullptr;
    QAction *tbBdeAdministrator = nullptr;
    QAction *tbOdbcAdministrator = nullptr;
    QAction *tbUpdateTablesList = nullptr;
    QAction *tbBrowseData = nullptr;

    // One page per TWriterBlock value, with tsNoConnection standing for wbNone. ApplyLayout brings
    // the page of the current kind to the front; the boxes on the other pages still hold loaded
    // values.
    QStackedWidget *pcConnection = nullptr;
    QWidget *tsServer = nullptr;
    QWidget *tsConnectionString = nullptr;
    QWidget *tsFile = nullptr;
    QWidget *tsSalesforce = nullptr;
    QWidget *tsSlemma = nullptr;
    QWidget *tsBde = nullptr;
    QWidget *tsNoConnection = nullptr;
    QLabel *lServer = nullptr;
    // Shares Logon.Server with mConnectionString. LoadControls writes the value into both, and
    // ReadControls takes it from the one whose block the kind shows.
    QComboBox *cbServer = nullptr;
    // The row of cbServer, with the plain box that replaces it where a host name is typed.
    TZelHostBox *pHost = nullptr;
    QLabel *lDatabase = nullptr;
    // Shares Logon.Database with feDatabase in the same way: a server kind reads this box, a file
    // kind reads the file name.
    QComboBox *cbDatabase = nullptr;
    QToolButton *btnRefreshDatabases = nullptr;
    QPlainTextEdit *mConnectionString = nullptr;
    TZelFileNameEdit *feDatabase = nullptr;
    QCheckBox *cbFileUnicode = nullptr;
    QComboBox *cbEnvironment = nullptr;
    QLineEdit *eConsumerKey = nullptr;
    QLineEdit *eConsumerSecret = nullptr;
    QLineEdit *eSecurityToken = nullptr;
    QCheckBox *cbUseBulkAPI = nullptr;
    QPushButton *btnSlemmaAuthorize = nullptr;
    // Hidden carriers for the Slemma credentials. LoadControls puts the stored values in,
    // SlemmaAuthorizeBtnClick replaces the token, and ReadControls takes all three out again.
    QLineEdit *eSlemmaAppId = nullptr;
    QLineEdit *eSlemmaSecret = nullptr;
    QLineEdit *eSlemmaToken = nullptr;
    QComboBox *cbBdeDriver = nullptr;
    QPlainTextEdit *mBdeParameters = nullptr;

    // Holds the user, password and port rows, so that ApplyLayout can remove the whole strip when
    // a kind needs none of them.
    QWidget *pLogon = nullptr;
    QLabel *lUser = nullptr;
    QLineEdit *eUser = nullptr;
    QLabel *lPassword = nullptr;
    QLineEdit *ePassword = nullptr;
    QLabel *lPort = nullptr;
    QSpinBox *sePort = nullptr;

    QRadioButton *rbTable = nullptr;
    QRadioButton *rbProcedure = nullptr;
    TZelDropDownComboBox *cbTarget = nullptr;
    QCheckBox *cbShowSystemTables = nullptr;
    QLabel *lDelimiter = nullptr;
    QComboBox *cbDelimiter = nullptr;

    QStackedWidget *pcOptions = nullptr;
    QWidget *tsOptNone = nullptr;
    QWidget *tsOptCommit = nullptr;
    QWidget *tsOptOracle = nullptr;
    QWidget *tsOptSqlServer = nullptr;
    QWidget *tsOptSsl = nullptr;
    // This pair and cbCommitEveryArray are all views of CommitData. The options block of the kind
    // decides which of them ReadControls believes.
    QRadioButton *rbCommitEvery = nullptr;
    QRadioButton *rbCommitOnce = nullptr;
    QRadioButton *rbDirectPath = nullptr;
    QRadioButton *rbConventional = nullptr;
    // Shares BatchSize with seBatchSize. The Oracle options read this box, the SQL Server options
    // the other; for other kinds the stored size stays as it is.
    QSpinBox *seArraySize = nullptr;
    QCheckBox *cbCommitEveryArray = nullptr;
    QCheckBox *cbKeepIdentity = nullptr;
    QCheckBox *cbCheckConstraints = nullptr;
    QCheckBox *cbFireTriggers = nullptr;
    QCheckBox *cbKeepNulls = nullptr;
    QSpinBox *seBatchSize = nullptr;
    QCheckBox *cbUseSSL = nullptr;
    TZelFileNameEdit *feSSLKey = nullptr;
    TZelFileNameEdit *feSSLCert = nullptr;
    TZelFileNameEdit *feSSLCACert = nullptr;
    // Driver.UseUnicode has two boxes: this one for MySQL and PostgreSQL, and cbFileUnicode for
    // the file kinds that offer it.
    QCheckBox *cbUseUnicode = nullptr;
    QCheckBox *cbUseCompression = nullptr;
    QCheckBox *cbUseTextMode = nullptr;

    QGroupBox *rgTransformation = nullptr;
    // Indexed by the numeric value of TTransformationType, in the order of TransformationCaptions.
    QRadioButton *rbTransformation[5] = {};
    QCheckBox *cbUserDefinedSQL = nullptr;
    QToolBar *tbStatements = nullptr;
    // Indexed by statement: insert, update, delete, count.
    QAction *tbEditSQL[4] = {};
    QLabel *lKeyHint = nullptr;

    QCheckBox *cbAbortOnError = nullptr;
    QCheckBox *cbWriteRejected = nullptr;
    QComboBox *cbRDelimiter = nullptr;
    QComboBox *cbRQuote = nullptr;
};

// Builds all pages first, then wires them, and loads a default configuration last, because loading
// writes to the widgets of every page except the one for error handling.
TWriterPropFrm::TWriterPropFrm(QWidget *Parent)
    : TDlgFrm(Parent)
    , Ui(std::make_unique<TUi>())
{
    setObjectName(QStringLiteral("WriterPropFrm"));
    setWindowTitle(QStringLiteral("Writer Properties"));
    // The dialog keeps nothing in the settings.
    fs->Active = false;
    auto *layout = new QVBoxLayout(Panel2);
    Ui->pc = new QTabWidget(Panel2);
    Ui->pc->setObjectName(QStringLiteral("pc"));
    layout->addWidget(Ui->pc);
    Ui->tsConnectionType = BuildKindPage();
    Ui->tsConnection = BuildConnectionPage();
    Ui->tsTransformation = BuildTransformationPage();
    Ui->tsErrorHandling = BuildErrorHandlingPage();
    // The tabs are added before currentChanged is connected, since adding the first one already
    // emits that signal.
    Ui->pc->addTab(Ui->tsConnectionType, QStringLiteral("Connection Type"));
    Ui->pc->addTab(Ui->tsConnection, QStringLiteral("Connection"));
    Ui->pc->addTab(Ui->tsTransformation, QStringLiteral("Transformation"));
    Ui->pc->addTab(Ui->tsErrorHandling, QStringLiteral("Error Handling"));
    // The error page stays out of sight until ShowErrorHandling is called; an ordinary writer
    // configuration has no fields for it.
    SetTabPageShown(Ui->pc, Ui->tsErrorHandling, false);
    // The transformation page has no live link to the configuration: its choice is stored when the
    // page is left and loaded when it is entered. Qt reports the new page only, so FPreviousPage
    // keeps the one being left.
    connect(Ui->pc, &QTabWidget::currentChanged, this, [this] {
        QWidget *page = Ui->pc->currentWidget();
        if (FPreviousPage == Ui->tsTransformation && page != Ui->tsTransformation)
            tsTransformationHide();
        // Updated before the page is filled, so that the next change of tab already sees this page
        // as the one being left.
        FPreviousPage = page;
        if (page == Ui->tsTransformation)
            tsTransformationShow();
    });
    // The default way to edit a statement: the table browser, opened on the same connection. It
    // returns false on cancel and writes Sql after an accepted dialog only, so the caller's text
    // is untouched otherwise.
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
    // Gives object names to the parts that did not get one where they were made. The list takes
    // the pointers as they are at this moment, so it has to stay behind the Build calls.
    NameParts({{Ui->tsConnectionType, "tsConnectionType"},
               {Ui->tsConnection, "tsConnection"},
               {Ui->tsTransformation, "tsTransformation"},
               {Ui->tsErrorHandling, "tsErrorHandling"},
               {Ui->gbKinds, "gbKinds"},
               {Ui->KindGroup, "KindGroup"},
               {Ui->tbConnection, "tbConnection"},
               {Ui->tbBuildConnectionString, "tbBuildConnectionString"},
               {Ui->tbBdeAdministrator, "tbBdeAdministrator"},
               {Ui->tbOdbcAdministrator, "tbOdbcAdministrator"},
               {Ui->tbUpdateTablesList, "tbUpdateTablesList"},
               {Ui->tbBrowseData, "tbBrowseData"},
               {Ui->pcConnection, "pcConnection"},
               {Ui->tsServer, "tsServer"},
               {Ui->tsConnectionString, "tsConnectionString"},
               {Ui->tsFile, "tsFile"},
               {Ui->tsSalesforce, "tsSalesforce"},
               {Ui->tsSlemma, "tsSlemma"},
               {Ui->tsBde, "tsBde"},
               {Ui->tsNoConnection, "tsNoConnection"},
               {Ui->lServer, "lServer"},
               {Ui->pHost, "pHost"},
               {Ui->lDatabase, "lDatabase"},
               {Ui->cbUseBulkAPI, "cbUseBulkAPI"},
               {Ui->eSlemmaAppId, "eSlemmaAppId"},
               {Ui->eSlemmaSecret, "eSlemmaSecret"},
               {Ui->eSlemmaToken, "eSlemmaToken"},
               {Ui->cbBdeDriver, "cbBdeDriver"},
               {Ui->mBdeParameters, "mBdeParameters"},
               {Ui->pLogon, "pLogon"},
               {Ui->lUser, "lUser"},
               {Ui->lPassword, "lPassword"},
               {Ui->lPort, "lPort"},
               {Ui->cbShowSystemTables, "cbShowSystemTables"},
               {Ui->lDelimiter, "lDelimiter"},
               {Ui->pcOptions, "pcOptions"},
               {Ui->tsOptNone, "tsOptNone"},
               {Ui->tsOptCommit, "tsOptCommit"},
               {Ui->tsOptOracle, "tsOptOracle"},
               {Ui->tsOptSqlServer, "tsOptSqlServer"},
               {Ui->tsOptSsl, "tsOptSsl"},
               {Ui->feSSLKey, "feSSLKey"},
               {Ui->feSSLCert, "feSSLCert"},
               {Ui->feSSLCACert, "feSSLCACert"},
               {Ui->rgTransformation, "rgTransformation"},
               {Ui->tbStatements, "tbStatements"},
               {Ui->lKeyHint, "lKeyHint"}});
    resize(620, 560);
    // Puts the controls, the layout and FShownKind into agreement before anyone uses the dialog. A
    // caller that sets no configuration of its own thus starts from the defaults of
    // TWriterConnection.
    SetConnection(TWriterConnection());
}

// Defined here and not in the header because the unique pointer needs the full definition of TUi
// to delete it.
TWriterPropFrm::~TWriterPropFrm() = default;

// --- Construction --------------------------------------------------------------------------------

QWidget *TWriterPropFrm::BuildKindPage()
{
    // Creates one radio button for each entry of WriterDialogKinds(), including disabled and
    // hidden ones. That keeps position, button id and entry index equal, which KindButton and
    // CheckedKind rely on.
    auto *page = new QWidget(Ui->pc);
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    Ui->eDescription = new QLineEdit(page);
    Ui->eDescription->setObjectName(QStringLiteral("eDescription"));
    form->addRow(QStringLiteral("Description:"), Ui->eDescription);
    layout->addLayout(form);
    Ui->gbKinds = new QGroupBox(QStringLiteral("Data Target Type:"), page);
    auto *grid = new QGridLayout(Ui->gbKinds);
    Ui->KindGroup = new QButtonGroup(this);
    const std::vector<TWriterDialogKind> &kinds = WriterDialogKinds();
    // Three columns, read column by column.
    const int perColumn = int((kinds.size() + 2) / 3);
    for (size_t i = 0; i < kinds.size(); ++i) {
        const TWriterDialogKind &kind = kinds[i];
        auto *button = new QRadioButton(QString::fromLatin1(kind.Caption), Ui->gbKinds);
        // Spaces and slashes are dropped from the caption to form the name, so a caption "A / B"
        // becomes "rbAB". Changing a caption in the kind table therefore also changes the object
        // name.
        button->setObjectName(QStringLiteral("rb") +
                              QString::fromLatin1(kind.Caption).remove(u' ').remove(u'/'));
        // Every state but wbsEnabled leaves the button disabled. CheckKind can still check such a
        // button from code, as it does for wbsNotAvailable.
        button->setEnabled(kind.State == wbsEnabled);
        // A hidden button still takes its grid cell and its id; skipping it would shift the ids of
        // all that follow.
        button->setVisible(kind.State != wbsNeverVisible);
        if (kind.Unavailable)
            button->setToolTip(QString::fromLatin1(kind.Unavailable));
        else if (kind.State == wbsDisabledByHost)
            button->setToolTip(QStringLiteral("The package editor does not write into this kind of target"));
        // Fills downwards first: with 7 rows, entry 8 goes to row 8 % 7 = 1 and column 8 / 7 = 1.
        grid->addWidget(button, int(i) % perColumn, int(i) / perColumn);
        // The id is the index into WriterDialogKinds(), which lets CheckedKind turn checkedId()
        // straight into an entry.
        Ui->KindGroup->addButton(button, int(i));
        Ui->KindButtons.push_back(button);
    }
    // A change of choice toggles two buttons, the old one off and the new one on. Reacting to the
    // checked one alone runs the switch once, at a time when the new kind is already checked.
    connect(Ui->KindGroup, &QButtonGroup::idToggled, this, [this](int, bool Checked) {
        if (Checked)
            cbDbTypeChange();
    });
    MakeOneTabStop(*Ui->KindGroup);
    layout->addWidget(Ui->gbKinds, 1);
    return page;
}

// Stacks the parts of the page from top to bottom: tools, connection block, logon, target and
// options. Everything is built once for all kinds; ApplyLayout later shows, hides and swaps the
// parts.
QWidget *TWriterPropFrm::BuildConnectionPage()
{
    auto *page = new QWidget(Ui->pc);
    auto *layout = new QVBoxLayout(page);
    Ui->tbConnection = new QToolBar(page);
    Ui->tbConnection->setIconSize(QSize(16, 16));
    // Adds an action whose text and tooltip are the same hint. The order of the calls below is the
    // order of the buttons on the toolbar.
    const auto button = [this](const char *Hint, int Image) {
        QAction *action = Ui->tbConnection->addAction(ZelImages().Image(Image), QString::fromLatin1(Hint));
        action->setToolTip(QString::fromLatin1(Hint));
        return action;
    };
    Ui->tbBuildConnectionString = button("Build Connection String", imgProperties);
    Ui->tbBdeAdministrator = button("BDE Administrator", imgProperties);
    Ui->tbBdeAdministrator->setVisible(false);
    Ui->tbOdbcAdministrator = button("ODBC Data Source Administrator", imgOdbc);
    Ui->tbUpdateTablesList = button("Update Tables/Tags/Sheets List", imgRefresh);
    Ui->tbBrowseData = button("Browse Data", imgTable);
    connect(Ui->tbBuildConnectionString, &QAction::triggered, this,
            &TWriterPropFrm::BuildConnectionStringClick);
    connect(Ui->tbOdbcAdministrator, &QAction::triggered, this, &TWriterPropFrm::btnOdbcAdminClick);
    connect(Ui->tbUpdateTablesList, &QAction::triggered, this, &TWriterPropFrm::btnGetTablesListClick);
    connect(Ui->tbBrowseData, &QAction::triggered, this, &TWriterPropFrm::btnBrowseDataClick);
    layout->addWidget(Ui->tbConnection);

    layout->addWidget(BuildServerBlocks());

    Ui->pLogon = new QWidget(page);
    auto *logon = new QGridLayout(Ui->pLogon);
    logon->setContentsMargins(0, 0, 0, 0);
    Ui->lUser = new QLabel(QStringLiteral("User Name:"), Ui->pLogon);
    Ui->eUser = new QLineEdit(Ui->pLogon);
    Ui->eUser->setObjectName(QStringLiteral("eUser"));
    Ui->lPassword = new QLabel(QStringLiteral("Password:"), Ui->pLogon);
    Ui->ePassword = secretBox(Ui->pLogon);
    Ui->ePassword->setObjectName(QStringLiteral("ePassword"));
    Ui->lPort = new QLabel(QStringLiteral("Port:"), Ui->pLogon);
    Ui->sePort = new QSpinBox(Ui->pLogon);
    Ui->sePort->setObjectName(QStringLiteral("sePort"));
    // The range of TCP port numbers, with 0 left as the value for no particular port typed. A
    // stored number outside it is clamped by the spin box when it is loaded.
    Ui->sePort->setRange(0, 65535);
    Ui->lUser->setBuddy(Ui->eUser);
    Ui->lPassword->setBuddy(Ui->ePassword);
    Ui->lPort->setBuddy(Ui->sePort);
    logon->addWidget(Ui->lUser, 0, 0);
    logon->addWidget(Ui->eUser, 0, 1);
    logon->addWidget(Ui->lPassword, 1, 0);
    logon->addWidget(Ui->ePassword, 1, 1);
    logon->addWidget(Ui->lPort, 2, 0);
    logon->addWidget(Ui->sePort, 2, 1);
    layout->addWidget(Ui->pLogon);

    auto *target = new QWidget(page);
    auto *targetLayout = new QGridLayout(target);
    targetLayout->setContentsMargins(0, 0, 0, 0);
    auto *targetIs = new QLabel(QStringLiteral("Target is:"), target);
    Ui->rbTable = new QRadioButton(QStringLiteral("a Table"), target);
    Ui->rbTable->setObjectName(QStringLiteral("rbTable"));
    Ui->rbProcedure = new QRadioButton(QStringLiteral("a Procedure"), target);
    Ui->rbProcedure->setObjectName(QStringLiteral("rbProcedure"));
    // A group of their own ties the two radio buttons together, whatever other radio buttons may
    // be placed on the same panel later.
    auto *tableType = new QButtonGroup(target);
    tableType->addButton(Ui->rbTable);
    tableType->addButton(Ui->rbProcedure);
    Ui->cbTarget = new TZelDropDownComboBox(target);
    Ui->cbTarget->setObjectName(QStringLiteral("cbTarget"));
    // The list is fetched the first time it drops down; its errors reach the user.
    Ui->cbTarget->OnDropDown = [this] {
        if (Ui->cbTarget->count() == 0)
            ShowingErrors([this] { UpdateTablesList(); });
    };
    Ui->cbTarget->setEditable(true);
    // The box is for typing as well as choosing: without NoInsert, pressing Enter would add the
    // typed name to the list, and a list that is not empty is no longer fetched on drop down.
    Ui->cbTarget->setInsertPolicy(QComboBox::NoInsert);
    Ui->cbShowSystemTables = new QCheckBox(QStringLiteral("Show System Tables"), target);
    Ui->lDelimiter = new QLabel(QStringLiteral("Sql Statements Delimiter:"), target);
    Ui->cbDelimiter = new QComboBox(target);
    Ui->cbDelimiter->setObjectName(QStringLiteral("cbDelimiter"));
    Ui->cbDelimiter->setEditable(true);
    // Suggestions for the box, which is editable: ReadControls stores whatever text stands in it.
    Ui->cbDelimiter->addItems({QStringLiteral("/"), QStringLiteral("GO")});
    Ui->lDelimiter->setBuddy(Ui->cbDelimiter);
    targetLayout->addWidget(targetIs, 0, 0);
    auto *types = new QHBoxLayout;
    types->addWidget(Ui->rbTable);
    types->addWidget(Ui->rbProcedure);
    types->addStretch(1);
    targetLayout->addLayout(types, 0, 1);
    targetLayout->addWidget(Ui->cbTarget, 1, 0, 1, 2);
    targetLayout->addWidget(Ui->cbShowSystemTables, 2, 0, 1, 2);
    targetLayout->addWidget(Ui->lDelimiter, 3, 0);
    targetLayout->addWidget(Ui->cbDelimiter, 3, 1);
    layout->addWidget(target);
    // The table type changes the layout just as the kind does (options block, system tables box),
    // so both radio buttons go through the same routine. Since the kind is unchanged then, its
    // values are not swapped.
    connect(Ui->rbTable, &QRadioButton::toggled, this, [this](bool Checked) {
        if (Checked)
            cbDbTypeChange();
    });
    connect(Ui->rbProcedure, &QRadioButton::toggled, this, [this](bool Checked) {
        if (Checked)
            cbDbTypeChange();
    });

    layout->addWidget(BuildOptionBlocks());
    layout->addStretch(1);
    return page;
}

// Builds the pages of the connection stack. tsConnection is not assigned until BuildConnectionPage
// returns, so the stack starts without a parent and gets one when that method adds it to its
// layout. The order of the pages does not matter, because ApplyLayout selects them by widget and
// not by index.
QWidget *TWriterPropFrm::BuildServerBlocks()
{
    Ui->pcConnection = new QStackedWidget(Ui->tsConnection);

    Ui->tsServer = new QWidget(Ui->pcConnection);
    auto *server = new QGridLayout(Ui->tsServer);
    server->setContentsMargins(0, 0, 0, 0);
    Ui->lServer = new QLabel(QStringLiteral("Data Source:"), Ui->tsServer);
    Ui->cbServer = new QComboBox(Ui->tsServer);
    Ui->cbServer->setObjectName(QStringLiteral("cbServer"));
    Ui->cbServer->setEditable(true);
    // Keeps typed names out of the list, which holds what FillServers got from the metadata
    // helper.
    Ui->cbServer->setInsertPolicy(QComboBox::NoInsert);
    Ui->pHost = new TZelHostBox(Ui->cbServer, Ui->tsServer);
    Ui->lServer->setBuddy(Ui->pHost);
    Ui->lDatabase = new QLabel(QStringLiteral("Database:"), Ui->tsServer);
    Ui->cbDatabase = new QComboBox(Ui->tsServer);
    Ui->cbDatabase->setObjectName(QStringLiteral("cbDatabase"));
    Ui->cbDatabase->setEditable(true);
    Ui->cbDatabase->setInsertPolicy(QComboBox::NoInsert);
    Ui->lDatabase->setBuddy(Ui->cbDatabase);
    Ui->btnRefreshDatabases = new QToolButton(Ui->tsServer);
    Ui->btnRefreshDatabases->setObjectName(QStringLiteral("btnRefreshDatabases"));
    Ui->btnRefreshDatabases->setIcon(ZelImages().Image(imgRefresh));
    Ui->btnRefreshDatabases->setToolTip(QStringLiteral("Refresh list of databases"));
    server->addWidget(Ui->lServer, 0, 0);
    server->addWidget(Ui->pHost, 0, 1);
    server->addWidget(Ui->lDatabase, 1, 0);
    server->addWidget(Ui->cbDatabase, 1, 1);
    server->addWidget(Ui->btnRefreshDatabases, 1, 2);
    server->setColumnStretch(1, 1);
    server->setRowStretch(2, 1);
    connect(Ui->btnRefreshDatabases, &QToolButton::clicked, this, &TWriterPropFrm::cbDataBaseClick);
    // Lets eventFilter notice when the focus enters the box, without a subclass of the combo box.
    Ui->cbDatabase->installEventFilter(this);
    Ui->pcConnection->addWidget(Ui->tsServer);

    Ui->tsConnectionString = new QWidget(Ui->pcConnection);
    auto *connectionString = new QVBoxLayout(Ui->tsConnectionString);
    connectionString->setContentsMargins(0, 0, 0, 0);
    auto *stringLabel = new QLabel(QStringLiteral("Connection String:"), Ui->tsConnectionString);
    Ui->mConnectionString = new QPlainTextEdit(Ui->tsConnectionString);
    Ui->mConnectionString->setObjectName(QStringLiteral("mConnectionString"));
    // Tab leaves the box instead of typing a tab character into the connection string.
    Ui->mConnectionString->setTabChangesFocus(true);
    stringLabel->setBuddy(Ui->mConnectionString);
    connectionString->addWidget(stringLabel);
    connectionString->addWidget(Ui->mConnectionString);
    Ui->pcConnection->addWidget(Ui->tsConnectionString);

    Ui->tsFile = new QWidget(Ui->pcConnection);
    auto *file = new QGridLayout(Ui->tsFile);
    file->setContentsMargins(0, 0, 0, 0);
    auto *fileLabel = new QLabel(QStringLiteral("File name:"), Ui->tsFile);
    Ui->feDatabase = new TZelFileNameEdit(false, Ui->tsFile);
    Ui->feDatabase->setObjectName(QStringLiteral("feDatabase"));
    Ui->feDatabase->LabelWith(fileLabel);
    Ui->cbFileUnicode = new QCheckBox(QStringLiteral("Use Unicode"), Ui->tsFile);
    Ui->cbFileUnicode->setObjectName(QStringLiteral("cbFileUnicode"));
    file->addWidget(fileLabel, 0, 0);
    file->addWidget(Ui->feDatabase, 0, 1);
    file->addWidget(Ui->cbFileUnicode, 1, 1);
    file->setRowStretch(2, 1);
    // Reacts to a file chosen in the dialog of the box, not to typing, so the tables are not
    // listed for a half-typed path.
    connect(Ui->feDatabase, &TZelFileNameEdit::AfterDialog, this, &TWriterPropFrm::feAfterDialog);
    Ui->pcConnection->addWidget(Ui->tsFile);

    Ui->tsSalesforce = new QWidget(Ui->pcConnection);
    auto *salesforce = new QFormLayout(Ui->tsSalesforce);
    salesforce->setContentsMargins(0, 0, 0, 0);
    Ui->cbEnvironment = new QComboBox(Ui->tsSalesforce);
    Ui->cbEnvironment->setObjectName(QStringLiteral("cbEnvironment"));
    Ui->cbEnvironment->setEditable(true);
    for (const char *environment : SalesforceEnvironments)
        Ui->cbEnvironment->addItem(QString::fromLatin1(environment));
    Ui->eConsumerKey = new QLineEdit(Ui->tsSalesforce);
    Ui->eConsumerKey->setObjectName(QStringLiteral("eConsumerKey"));
    Ui->eConsumerSecret = secretBox(Ui->tsSalesforce);
    Ui->eConsumerSecret->setObjectName(QStringLiteral("eConsumerSecret"));
    Ui->eSecurityToken = secretBox(Ui->tsSalesforce);
    Ui->eSecurityToken->setObjectName(QStringLiteral("eSecurityToken"));
    Ui->cbUseBulkAPI = new QCheckBox(QStringLiteral("Use Bulk API"), Ui->tsSalesforce);
    salesforce->addRow(QStringLiteral("Environment:"), Ui->cbEnvironment);
    salesforce->addRow(QStringLiteral("Consumer Key:"), Ui->eConsumerKey);
    salesforce->addRow(QStringLiteral("Consumer Secret:"), Ui->eConsumerSecret);
    salesforce->addRow(QStringLiteral("Security Token:"), Ui->eSecurityToken);
    salesforce->addRow(Ui->cbUseBulkAPI);
    Ui->pcConnection->addWidget(Ui->tsSalesforce);

    Ui->tsSlemma = new QWidget(Ui->pcConnection);
    auto *slemma = new QVBoxLayout(Ui->tsSlemma);
    slemma->setContentsMargins(0, 0, 0, 0);
    Ui->btnSlemmaAuthorize = new QPushButton(QStringLiteral("Authorize"), Ui->tsSlemma);
    Ui->btnSlemmaAuthorize->setObjectName(QStringLiteral("btnSlemmaAuthorize"));
    // The application id, secret and token are kept but never shown.
    Ui->eSlemmaAppId = new QLineEdit(Ui->tsSlemma);
    Ui->eSlemmaSecret = secretBox(Ui->tsSlemma);
    Ui->eSlemmaToken = secretBox(Ui->tsSlemma);
    // These boxes are children of the page but in no layout; left visible they would appear on top
    // of its other contents as soon as the page is shown.
    for (QLineEdit *hidden : {Ui->eSlemmaAppId, Ui->eSlemmaSecret, Ui->eSlemmaToken})
        hidden->setVisible(false);
    slemma->addWidget(Ui->btnSlemmaAuthorize, 0, Qt::AlignLeft);
    slemma->addStretch(1);
    connect(Ui->btnSlemmaAuthorize, &QPushButton::clicked, this, &TWriterPropFrm::SlemmaAuthorizeBtnClick);
    Ui->pcConnection->addWidget(Ui->tsSlemma);

    Ui->tsBde = new QWidget(Ui->pcConnection);
    auto *bde = new QFormLayout(Ui->tsBde);
    bde->setContentsMargins(0, 0, 0, 0);
    Ui->cbBdeDriver = new QComboBox(Ui->tsBde);
    Ui->cbBdeDriver->setEditable(true);
    Ui->mBdeParameters = new QPlainTextEdit(Ui->tsBde);
    Ui->mBdeParameters->setTabChangesFocus(true);
    bde->addRow(QStringLiteral("Driver:"), Ui->cbBdeDriver);
    bde->addRow(Ui->mBdeParameters);
    // The metadata helper supplies no driver parameters: a new driver starts from none.
    connect(Ui->cbBdeDriver, &QComboBox::currentTextChanged, this, [this] {
        if (!FApplying)
            Ui->mBdeParameters->clear();
    });
    Ui->pcConnection->addWidget(Ui->tsBde);

    // An empty page for kinds without a connection block. Together with a block height of 0 it
    // takes no room.
    Ui->tsNoConnection = new QWidget(Ui->pcConnection);
    Ui->pcConnection->addWidget(Ui->tsNoConnection);
    return Ui->pcConnection;
}

// Builds the pages of the options stack. A page can serve several kinds: the commit page is also
// used by SQL Server for procedures, and the SSL page by both MySQL and PostgreSQL.
QWidget *TWriterPropFrm::BuildOptionBlocks()
{
    Ui->pcOptions = new QStackedWidget(Ui->tsConnection);
    // The same height for every page, so switching the options does not move the rest of the
    // dialog.
    Ui->pcOptions->setFixedHeight(120);
    Ui->tsOptNone = new QWidget(Ui->pcOptions);
    Ui->pcOptions->addWidget(Ui->tsOptNone);

    Ui->tsOptCommit = new QWidget(Ui->pcOptions);
    auto *commitLayout = new QVBoxLayout(Ui->tsOptCommit);
    commitLayout->setContentsMargins(0, 0, 0, 0);
    auto *commit = new QGroupBox(QStringLiteral("Commit:"), Ui->tsOptCommit);
    auto *commitBox = new QVBoxLayout(commit);
    Ui->rbCommitEvery = new QRadioButton(QStringLiteral("every statement"), commit);
    Ui->rbCommitEvery->setObjectName(QStringLiteral("rbCommitEvery"));
    Ui->rbCommitOnce = new QRadioButton(QStringLiteral("once import is completed"), commit);
    Ui->rbCommitOnce->setObjectName(QStringLiteral("rbCommitOnce"));
    commitBox->addWidget(Ui->rbCommitEvery);
    commitBox->addWidget(Ui->rbCommitOnce);
    commitLayout->addWidget(commit);
    commitLayout->addStretch(1);
    Ui->pcOptions->addWidget(Ui->tsOptCommit);

    Ui->tsOptOracle = new QWidget(Ui->pcOptions);
    auto *oracle = new QHBoxLayout(Ui->tsOptOracle);
    oracle->setContentsMargins(0, 0, 0, 0);
    auto *method = new QGroupBox(QStringLiteral("Loading Method:"), Ui->tsOptOracle);
    auto *methodBox = new QVBoxLayout(method);
    Ui->rbDirectPath = new QRadioButton(QStringLiteral("Use direct path loading"), method);
    Ui->rbDirectPath->setObjectName(QStringLiteral("rbDirectPath"));
    Ui->rbConventional = new QRadioButton(QStringLiteral("Use conventional path"), method);
    Ui->rbConventional->setObjectName(QStringLiteral("rbConventional"));
    methodBox->addWidget(Ui->rbDirectPath);
    methodBox->addWidget(Ui->rbConventional);
    auto *conventional = new QGroupBox(QStringLiteral("Convetional path:"), Ui->tsOptOracle);
    auto *conventionalBox = new QFormLayout(conventional);
    Ui->seArraySize = new QSpinBox(conventional);
    Ui->seArraySize->setObjectName(QStringLiteral("seArraySize"));
    // At least one record per array. Loading clamps to these bounds, so a stored size of 50000
    // appears here as 10000 although seBatchSize can show it in full.
    Ui->seArraySize->setRange(1, 10000);
    Ui->seArraySize->setValue(1000);
    Ui->cbCommitEveryArray = new QCheckBox(QStringLiteral("Commit every Array"), conventional);
    Ui->cbCommitEveryArray->setObjectName(QStringLiteral("cbCommitEveryArray"));
    Ui->cbCommitEveryArray->setToolTip(QStringLiteral("Works only for conventional path"));
    conventionalBox->addRow(QStringLiteral("Array Size:"), Ui->seArraySize);
    conventionalBox->addRow(Ui->cbCommitEveryArray);
    oracle->addWidget(method);
    oracle->addWidget(conventional);
    Ui->pcOptions->addWidget(Ui->tsOptOracle);

    Ui->tsOptSqlServer = new QWidget(Ui->pcOptions);
    auto *sqlServer = new QGridLayout(Ui->tsOptSqlServer);
    sqlServer->setContentsMargins(0, 0, 0, 0);
    Ui->cbKeepIdentity = new QCheckBox(QStringLiteral("Keep Identity"), Ui->tsOptSqlServer);
    Ui->cbKeepIdentity->setObjectName(QStringLiteral("cbKeepIdentity"));
    Ui->cbCheckConstraints = new QCheckBox(QStringLiteral("Check Constraints"), Ui->tsOptSqlServer);
    Ui->cbCheckConstraints->setObjectName(QStringLiteral("cbCheckConstraints"));
    Ui->cbFireTriggers = new QCheckBox(QStringLiteral("Fire Triggers"), Ui->tsOptSqlServer);
    Ui->cbFireTriggers->setObjectName(QStringLiteral("cbFireTriggers"));
    Ui->cbKeepNulls = new QCheckBox(QStringLiteral("Keep Nulls"), Ui->tsOptSqlServer);
    Ui->cbKeepNulls->setObjectName(QStringLiteral("cbKeepNulls"));
    Ui->seBatchSize = new QSpinBox(Ui->tsOptSqlServer);
    Ui->seBatchSize->setObjectName(QStringLiteral("seBatchSize"));
    Ui->seBatchSize->setRange(0, 1000000);
    // The same starting value as the array size and as the fallback in LoadControls.
    Ui->seBatchSize->setValue(1000);
    sqlServer->addWidget(Ui->cbKeepIdentity, 0, 0);
    sqlServer->addWidget(Ui->cbCheckConstraints, 0, 1);
    sqlServer->addWidget(Ui->cbFireTriggers, 1, 0);
    sqlServer->addWidget(Ui->cbKeepNulls, 1, 1);
    sqlServer->addWidget(new QLabel(QStringLiteral("Batch Size:"), Ui->tsOptSqlServer), 2, 0);
    sqlServer->addWidget(Ui->seBatchSize, 2, 1);
    sqlServer->setRowStretch(3, 1);
    Ui->pcOptions->addWidget(Ui->tsOptSqlServer);

    Ui->tsOptSsl = new QWidget(Ui->pcOptions);
    auto *ssl = new QGridLayout(Ui->tsOptSsl);
    ssl->setContentsMargins(0, 0, 0, 0);
    // Made in the order they are read, which is the order Tab visits them.
    Ui->cbUseSSL = new QCheckBox(QStringLiteral("Use SSL"), Ui->tsOptSsl);
    Ui->cbUseSSL->setObjectName(QStringLiteral("cbUseSSL"));
    Ui->cbUseUnicode = new QCheckBox(QStringLiteral("Use Unicode"), Ui->tsOptSsl);
    Ui->cbUseUnicode->setObjectName(QStringLiteral("cbUseUnicode"));
    Ui->cbUseCompression = new QCheckBox(QStringLiteral("Use Compression"), Ui->tsOptSsl);
    Ui->cbUseCompression->setObjectName(QStringLiteral("cbUseCompression"));
    Ui->cbUseTextMode = new QCheckBox(QStringLiteral("Use Text Mode"), Ui->tsOptSsl);
    Ui->cbUseTextMode->setObjectName(QStringLiteral("cbUseTextMode"));
    Ui->feSSLKey = new TZelFileNameEdit(false, Ui->tsOptSsl);
    Ui->feSSLCert = new TZelFileNameEdit(false, Ui->tsOptSsl);
    Ui->feSSLCACert = new TZelFileNameEdit(false, Ui->tsOptSsl);
    ssl->addWidget(Ui->cbUseSSL, 0, 0);
    ssl->addWidget(Ui->cbUseUnicode, 0, 1);
    ssl->addWidget(Ui->cbUseCompression, 0, 2);
    // Shares its cell with the compression box above. That works because ApplyLayout shows
    // compression for MySQL and text mode for PostgreSQL, so at most one of the two is visible.
    ssl->addWidget(Ui->cbUseTextMode, 0, 2);
    ssl->addWidget(new QLabel(QStringLiteral("SSL Key:"), Ui->tsOptSsl), 1, 0);
    ssl->addWidget(Ui->feSSLKey, 1, 1, 1, 2);
    ssl->addWidget(new QLabel(QStringLiteral("SSL Cert:"), Ui->tsOptSsl), 2, 0);
    ssl->addWidget(Ui->feSSLCert, 2, 1, 1, 2);
    ssl->addWidget(new QLabel(QStringLiteral("SSL CA Cert:"), Ui->tsOptSsl), 3, 0);
    ssl->addWidget(Ui->feSSLCACert, 3, 1, 1, 2);
    Ui->pcOptions->addWidget(Ui->tsOptSsl);
    return Ui->pcOptions;
}

// Builds the choice of transformation and the statement buttons. What is visible and enabled here
// depends on the kind and table type, and is set by tsTransformationShow each time the page comes
// up.
QWidget *TWriterPropFrm::BuildTransformationPage()
{
    auto *page = new QWidget(Ui->pc);
    auto *layout = new QVBoxLayout(page);
    Ui->rgTransformation = new QGroupBox(QStringLiteral("Transformation Type"), page);
    auto *group = new QVBoxLayout(Ui->rgTransformation);
    for (int i = 0; i < 5; ++i) {
        Ui->rbTransformation[i] =
            new QRadioButton(QString::fromLatin1(TransformationCaptions[i]), Ui->rgTransformation);
        Ui->rbTransformation[i]->setObjectName(QStringLiteral("rbTransformation%1").arg(i));
        group->addWidget(Ui->rbTransformation[i]);
    }
    layout->addWidget(Ui->rgTransformation);
    auto *sql = new QHBoxLayout;
    Ui->cbUserDefinedSQL = new QCheckBox(QStringLiteral("Use user defined SQL"), page);
    Ui->cbUserDefinedSQL->setObjectName(QStringLiteral("cbUserDefinedSQL"));
    Ui->tbStatements = new QToolBar(page);
    Ui->tbStatements->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The index is captured by value, so each button keeps its own number after the loop has
    // ended.
    for (int i = 0; i < 4; ++i) {
        Ui->tbEditSQL[i] = Ui->tbStatements->addAction(QString::fromLatin1(StatementCaptions[i]));
        Ui->tbEditSQL[i]->setObjectName(QStringLiteral("tbEditSQL%1").arg(i));
        Ui->tbEditSQL[i]->setToolTip(QString::fromLatin1(StatementHints[i]));
        connect(Ui->tbEditSQL[i], &QAction::triggered, this, [this, i] { tbEditSQLClick(i); });
    }
    sql->addWidget(Ui->cbUserDefinedSQL);
    sql->addWidget(Ui->tbStatements);
    sql->addStretch(1);
    layout->addLayout(sql);
    Ui->lKeyHint = new QLabel(QStringLiteral("Please do not forget to select an update key"), page);
    layout->addWidget(Ui->lKeyHint);
    layout->addStretch(1);
    return page;
}

// Builds the page whose values travel apart from TWriterConnection: ShowErrorHandling fills it and
// ErrorHandling reads it back. ReadControls and LoadControls do not touch these boxes.
QWidget *TWriterPropFrm::BuildErrorHandlingPage()
{
    auto *page = new QWidget(Ui->pc);
    auto *layout = new QVBoxLayout(page);
    auto *onError = new QGroupBox(QStringLiteral("On Error:"), page);
    auto *onErrorBox = new QVBoxLayout(onError);
    Ui->cbAbortOnError = new QCheckBox(QStringLiteral("Abort Import"), onError);
    Ui->cbAbortOnError->setObjectName(QStringLiteral("cbAbortOnError"));
    Ui->cbWriteRejected = new QCheckBox(QStringLiteral("Write Record to Rejected Records File"), onError);
    Ui->cbWriteRejected->setObjectName(QStringLiteral("cbWriteRejected"));
    onErrorBox->addWidget(Ui->cbAbortOnError);
    onErrorBox->addWidget(Ui->cbWriteRejected);
    layout->addWidget(onError);
    auto *format = new QGroupBox(QStringLiteral("Rejected Records File Format:"), page);
    auto *formatBox = new QFormLayout(format);
    Ui->cbRDelimiter = new QComboBox(format);
    Ui->cbRDelimiter->setObjectName(QStringLiteral("cbRDelimiter"));
    Ui->cbRDelimiter->setEditable(true);
    // The tab is offered as the word TAB because the character itself would be invisible in the
    // box. ErrorHandling passes the word on as text and does not translate it.
    Ui->cbRDelimiter->addItems({",", ";", "/", "\\", "|", "TAB"});
    Ui->cbRQuote = new QComboBox(format);
    Ui->cbRQuote->setObjectName(QStringLiteral("cbRQuote"));
    Ui->cbRQuote->setEditable(true);
    Ui->cbRQuote->addItems({"'", "\""});
    formatBox->addRow(QStringLiteral("Delimiter:"), Ui->cbRDelimiter);
    formatBox->addRow(QStringLiteral("Text Qualifier:"), Ui->cbRQuote);
    layout->addWidget(format);
    layout->addStretch(1);
    return page;
}

// --- Kinds ---------------------------------------------------------------------------------------

QRadioButton *TWriterPropFrm::KindButton(TDataTargetType Kind) const
{
    // Finds the button by position, since KindButtons runs parallel to WriterDialogKinds(). The
    // test for dtNone matters because entries without a kind carry that value by default: looking
    // for "no kind" must give null and not the first such button.
    const std::vector<TWriterDialogKind> &kinds = WriterDialogKinds();
    for (size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].Kind == Kind && Kind != dtNone)
            return Ui->KindButtons[i];
    return nullptr;
}

// Fills the error handling page and makes its tab visible, which the constructor had hidden. It is
// independent of SetConnection, so the two can be called in either order.
void TWriterPropFrm::ShowErrorHandling(const TErrorHandling &Value)
{
    SetTabPageShown(Ui->pc, Ui->tsErrorHandling, true);
    Ui->cbWriteRejected->setChecked(Value.WriteRejected);
    Ui->cbAbortOnError->setChecked(Value.AbortOnError);
    Ui->cbRDelimiter->setCurrentText(Value.RejectedDelimiter);
    Ui->cbRQuote->setCurrentText(Value.RejectedQualifier);
}

// Reads the boxes as they stand. The values are given by position, so their order has to follow
// the fields of TErrorHandling: write rejected, abort, delimiter, qualifier.
TWriterPropFrm::TErrorHandling TWriterPropFrm::ErrorHandling() const
{
    return {Ui->cbWriteRejected->isChecked(), Ui->cbAbortOnError->isChecked(),
            Ui->cbRDelimiter->currentText(), Ui->cbRQuote->currentText()};
}

// The entry of the checked button, or null when none is checked, for which Qt reports the id -1.
// Null is a normal state here: it is how the dialog shows a configuration whose kind the user
// cannot choose, so callers have to allow for it.
const TWriterDialogKind *TWriterPropFrm::CheckedKind() const
{
    const int id = Ui->KindGroup->checkedId();
    return id < 0 ? nullptr : &WriterDialogKinds()[size_t(id)];
}

// Shows Kind on the buttons without starting a switch of kind: FApplying makes cbDbTypeChange
// return at once. The former state of the flag is put back at the end, because ApplyConnection
// calls this with the flag already raised and still needs it afterwards.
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
        // An exclusive group refuses to leave all its buttons unchecked, so exclusivity is lifted
        // while they are cleared and restored right after.
        Ui->KindGroup->setExclusive(false);
        for (QRadioButton *other : Ui->KindButtons)
            other->setChecked(false);
        Ui->KindGroup->setExclusive(true);
    }
    FApplying = applying;
}

// Refills the server list and the BDE driver list for a kind, keeping the text in both boxes. A
// kind without a server list, or no kind, empties the lists. A failing query is reported to the
// user and leaves whatever names had been collected.
void TWriterPropFrm::FillServers(const TWriterDialogKind *Kind)
{
    QStringList servers;
    const QString list = Kind ? QString::fromLatin1(Kind->ServerList) : QString();
    if (!list.isEmpty())
        ShowingErrors([&] { FimpDM.GetServersList(list, servers); });
    // Saved because clearing the box drops its text, and adding items to an empty combo box
    // selects the first of them. Without the restore a typed server would silently turn into the
    // first one of the list.
    const QString typed = Ui->cbServer->currentText();
    Ui->cbServer->clear();
    Ui->cbServer->addItems(servers);
    Ui->cbServer->setCurrentText(typed);
    const QString driver = Ui->cbBdeDriver->currentText();
    Ui->cbBdeDriver->clear();
    Ui->cbBdeDriver->addItems(servers);
    Ui->cbBdeDriver->setCurrentText(driver);
}

// Enables the procedure choice where the kind supports it, and moves a checked procedure back to
// table where it does not. That move emits a signal that would run cbDbTypeChange, so callers
// raise FApplying first. Without a kind, procedures are off but the delimiter box stays visible.
void TWriterPropFrm::ApplyProcedureRule(const TWriterDialogKind *Kind)
{
    const bool procedures = Kind && Kind->Procedures;
    Ui->rbProcedure->setEnabled(procedures);
    if (!procedures && Ui->rbProcedure->isChecked())
        Ui->rbTable->setChecked(true);
    Ui->lDelimiter->setVisible(!Kind || Kind->DelimiterBox);
    Ui->cbDelimiter->setVisible(!Kind || Kind->DelimiterBox);
}

// Handles a new kind or table type. Suppose kind A has server "db1" and the user picks B: A's
// values go to FKindValues, B finds none there and starts from defaults, while the target table
// stays. Going back to A brings "db1" back. Reading by the old layout matters: a connection string
// edited in its memo would be lost if the rules of a server kind read cbServer instead.
void TWriterPropFrm::cbDbTypeChange()
{
    if (FApplying)
        return;
    const TWriterDialogKind *kind = CheckedKind();
    // Raised because refilling the lists changes the text of cbBdeDriver for a moment, which would
    // clear the BDE parameters, and because the procedure rule may toggle rbTable and enter this
    // method again.
    FApplying = true;
    FillServers(kind);
    ApplyProcedureRule(kind);
    FApplying = false;
    // The layout is redrawn from the configuration as the controls hold it, read by the rules of
    // the layout still on screen; a new kind gets its own values back, or none.
    TWriterConnection c = ReadControls(FShownKind);
    // No entry counts as dtNone on both sides. Values entered while no kind was shown are thus
    // kept under that key, like those of any other kind.
    const TDataTargetType shown = FShownKind ? FShownKind->Kind : dtNone;
    const TDataTargetType chosen = kind ? kind->Kind : dtNone;
    if (chosen != shown) {
        FKindValues[shown] = c;
        const auto kept = FKindValues.find(chosen);
        CopyWriterKindValues(kept != FKindValues.end() ? kept->second : TWriterConnection(), c);
        // Set separately because CopyWriterKindValues leaves the type alone. Without it
        // ApplyConnection would check the old button again and undo the user's choice.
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
    if (Ui->pc->currentWidget() == Ui->tsTransformation)
        tsTransformationHide();
    // The result is a copy, but the reading also updates FConnection. With no kind checked, the
    // connection type and the kind's settings come back as they were set.
    return ReadControls(CheckedKind());
}

// Brings FConnection up to date with the controls and returns a copy of it. Kind decides which
// boxes count, since several boxes share one field; a null Kind leaves the connection type and the
// kind's fields unchanged. The transformation and the user-defined statements are not read here:
// tsTransformationHide and tbEditSQLClick write them directly into FConnection.
TWriterConnection TWriterPropFrm::ReadControls(const TWriterDialogKind *Kind)
{
    // A reference, so each assignment below goes into the stored configuration, and fields without
    // an assignment keep their last value.
    TWriterConnection &c = FConnection;
    const TDataTargetType kind = Kind ? Kind->Kind : FConnection.ConnectionType;
    c.Description = Ui->eDescription->text();
    c.ConnectionType = kind;
    // Settled first, because the direct path and commit rules further down test it. A procedure
    // forces the transformation to add all records, replacing an earlier choice.
    c.TableType = Ui->rbProcedure->isChecked() ? ttStoredProcedure : ttTable;
    if (c.TableType == ttStoredProcedure)
        c.TransformationType = ttADD;
    if (Kind) {
        // Logon.Server holds a connection string for one block and a server name for another, and
        // Logon.Database a file path or a database name. The remaining blocks leave both fields as
        // they were loaded.
        switch (Kind->Block) {
        case wbConnectionString:
            c.Logon.Server = Ui->mConnectionString->toPlainText();
            break;
        case wbFile:
            // The path is stored twice, as database and as target file, so that both fields name
            // the same file.
            c.Logon.Database = Ui->feDatabase->Text();
            c.TargetFile = c.Logon.Database;
            break;
        case wbServer:
            c.Logon.Server = Ui->cbServer->currentText();
            c.Logon.Database = Ui->cbDatabase->currentText();
            break;
        default:
            break;
        }
        // Read even where the boxes are hidden. LoadControls has filled them from the same fields,
        // so a kind without a port, for example, gives back the number it was loaded with.
        c.Logon.UserName = Ui->eUser->text();
        c.Logon.Password = Ui->ePassword->text();
        c.Logon.Port = Ui->sePort->value();
        // With the box hidden the stored separator is kept, and the text that happens to stand in
        // the box is ignored.
        if (Kind->DelimiterBox)
            c.Sql.Separator = Ui->cbDelimiter->currentText();
        // LoadControls puts UseUnicode into two boxes; this picks the one the user can see. A kind
        // that offers neither of them gets false, whatever was loaded.
        if (Kind->Options == woMySql || Kind->Options == woPostgres) {
            c.Tls.Mode = Ui->cbUseSSL->isChecked() ? 1 : 0;
            c.Driver.UseUnicode = Ui->cbUseUnicode->isChecked();
            c.Tls.Key = Ui->feSSLKey->Text();
            c.Tls.Cert = Ui->feSSLCert->Text();
            c.Tls.CACert = Ui->feSSLCACert->Text();
        } else {
            c.Driver.UseUnicode = Kind->FileUnicode && Ui->cbFileUnicode->isChecked();
        }
        if (Kind->Options == woMySql)
            c.Driver.Compress = Ui->cbUseCompression->isChecked();
        if (Kind->Options == woPostgres)
            c.Driver.TextMode = Ui->cbUseTextMode->isChecked();
        // Direct-path loading only where the writer uses it: adding every record to a table with
        // the generated statements. Stored elsewhere it would only make the mapping check refuse
        // SQL functions that the conventional path runs.
        c.USEDpl = Kind->Options == woOracle && Ui->rbDirectPath->isChecked() && c.TableType == ttTable &&
                   c.TransformationType == ttADD && !Ui->cbUserDefinedSQL->isChecked();
        // One owner of CommitData per kind.
        if (Kind->Options == woOracle)
            c.CommitData = Ui->cbCommitEveryArray->isChecked();
        else if (Kind->Options == woCommit ||
                 (Kind->Options == woSqlServer && c.TableType == ttStoredProcedure))
            c.CommitData = Ui->rbCommitEvery->isChecked();
        else if (Kind->Options == woSqlServer)
            c.CommitData = true;
        else if (Kind->ConnectionPage)
            c.CommitData = true;
        // Each box has its own limits, so the one that belongs to the shown options has to be
        // read. Kinds without either box keep the stored size.
        if (Kind->Options == woOracle)
            c.BatchSize = Ui->seArraySize->value();
        else if (Kind->Options == woSqlServer)
            c.BatchSize = Ui->seBatchSize->value();
        c.KeepIdentity = Ui->cbKeepIdentity->isChecked();
        c.CheckConstraints = Ui->cbCheckConstraints->isChecked();
        c.FireTriggers = Ui->cbFireTriggers->isChecked();
        c.KeepNulls = Ui->cbKeepNulls->isChecked();
        // Both services store their credentials in the same fields, so the block decides which set
        // of boxes is taken. The environment and the bulk choice exist for Salesforce alone.
        if (Kind->Block == wbSalesforce) {
            c.Service.Environment = Ui->cbEnvironment->currentText();
            c.Service.Client_id = Ui->eConsumerKey->text();
            c.Service.Client_Secret = Ui->eConsumerSecret->text();
            c.Service.Security_Token = Ui->eSecurityToken->text();
            c.UseBulkAPI = Ui->cbUseBulkAPI->isChecked();
        } else if (Kind->Block == wbSlemma) {
            c.Service.Client_id = Ui->eSlemmaAppId->text();
            c.Service.Client_Secret = Ui->eSlemmaSecret->text();
            c.Service.Security_Token = Ui->eSlemmaToken->text();
        } else if (Kind->Block == wbBde) {
            // The driver is read together with its parameters, since a driver changed by hand has
            // already emptied the parameter box.
            c.Driver.BDEDriver = Ui->cbBdeDriver->currentText();
            // One parameter a line; a value may hold the list's comma or quote, so the list is quoted.
            c.Driver.BDEParameters =
                ListText(Ui->mBdeParameters->toPlainText().split(u'\n', Qt::SkipEmptyParts), u',');
        }
    }
    // Common to all kinds, hence outside the block above: the target and the choice of own
    // statements are kept even when no kind is checked.
    c.TargetTable = Ui->cbTarget->currentText();
    c.UseUserDefinedSQL = Ui->cbUserDefinedSQL->isChecked();
    c.NoEndOfLine = false;
    return c;
}

// Writes the configuration into the boxes of all blocks, hidden ones included, which is what lets
// ReadControls take any of them back later. Fields shared by two blocks go into both. It has to
// run with FApplying raised, as in ApplyConnection: the radio buttons would otherwise start
// cbDbTypeChange in the middle of loading.
void TWriterPropFrm::LoadControls(const TWriterConnection &C)
{
    Ui->eDescription->setText(C.Description);
    Ui->cbServer->setCurrentText(C.Logon.Server);
    Ui->mConnectionString->setPlainText(C.Logon.Server);
    Ui->cbDatabase->setCurrentText(C.Logon.Database);
    Ui->feDatabase->SetText(C.Logon.Database);
    Ui->eUser->setText(C.Logon.UserName);
    Ui->ePassword->setText(C.Logon.Password);
    Ui->sePort->setValue(C.Logon.Port);
    Ui->cbTarget->setCurrentText(C.TargetTable);
    Ui->cbDelimiter->setCurrentText(C.Sql.Separator);
    (C.USEDpl ? Ui->rbDirectPath : Ui->rbConventional)->setChecked(true);
    (C.CommitData ? Ui->rbCommitEvery : Ui->rbCommitOnce)->setChecked(true);
    // The same flag as the commit radio buttons above, for the Oracle options.
    Ui->cbCommitEveryArray->setChecked(C.CommitData);
    // Zero or a negative size means none was set and is shown as 1000. The two boxes have
    // different ranges, so a size of 50000 stays 50000 in the batch box and becomes 10000 in the
    // array box.
    const int batch = C.BatchSize > 0 ? C.BatchSize : 1000;
    Ui->seArraySize->setValue(batch);
    Ui->seBatchSize->setValue(batch);
    Ui->cbKeepIdentity->setChecked(C.KeepIdentity);
    Ui->cbCheckConstraints->setChecked(C.CheckConstraints);
    Ui->cbFireTriggers->setChecked(C.FireTriggers);
    Ui->cbKeepNulls->setChecked(C.KeepNulls);
    // Mode 1 is the value ReadControls writes for a ticked box; any other mode shows as not using
    // SSL.
    Ui->cbUseSSL->setChecked(C.Tls.Mode == 1);
    Ui->cbUseUnicode->setChecked(C.Driver.UseUnicode);
    Ui->cbFileUnicode->setChecked(C.Driver.UseUnicode);
    Ui->cbUseCompression->setChecked(C.Driver.Compress);
    Ui->cbUseTextMode->setChecked(C.Driver.TextMode);
    Ui->feSSLKey->SetText(C.Tls.Key);
    Ui->feSSLCert->SetText(C.Tls.Cert);
    Ui->feSSLCACert->SetText(C.Tls.CACert);
    Ui->cbEnvironment->setCurrentText(C.Service.Environment);
    Ui->eConsumerKey->setText(C.Service.Client_id);
    Ui->eConsumerSecret->setText(C.Service.Client_Secret);
    Ui->eSecurityToken->setText(C.Service.Security_Token);
    Ui->cbUseBulkAPI->setChecked(C.UseBulkAPI);
    Ui->eSlemmaAppId->setText(C.Service.Client_id);
    Ui->eSlemmaSecret->setText(C.Service.Client_Secret);
    Ui->eSlemmaToken->setText(C.Service.Security_Token);
    // Set ahead of the parameters, in the order the user would fill them. FApplying keeps this
    // change of driver from clearing the box below.
    Ui->cbBdeDriver->setCurrentText(C.Driver.BDEDriver);
    // The reverse of what ReadControls does: the quoted comma list is split and shown one
    // parameter per line. Empty entries are removed, so an empty list gives an empty box and not a
    // blank line.
    QStringList parameters = SplitListText(C.Driver.BDEParameters, u',');
    parameters.removeAll(QString());
    Ui->mBdeParameters->setPlainText(parameters.join(u'\n'));
    (C.TableType == ttStoredProcedure ? Ui->rbProcedure : Ui->rbTable)->setChecked(true);
    Ui->cbUserDefinedSQL->setChecked(C.UseUserDefinedSQL);
    SetTransformationIndex(int(C.TransformationType));
}

// The entry point for a new configuration. Values kept per kind belong to the configuration edited
// before, so they are dropped first; otherwise switching kinds could bring in its server or
// password.
void TWriterPropFrm::SetConnection(const TWriterConnection &Value)
{
    FKindValues.clear();
    ApplyConnection(Value);
}

// Makes Value the current configuration and brings the controls, the checked button and the layout
// in line with it. The order counts: the boxes are loaded first, because ApplyLayout fills in a
// default delimiter only if the box is still empty.
void TWriterPropFrm::ApplyConnection(const TWriterConnection &Value)
{
    const bool applying = FApplying;
    FApplying = true;
    FConnection = Value;
    LoadControls(FConnection);
    CheckKind(FConnection.ConnectionType);
    // Looked up from the configuration and not from the checked button, since CheckKind may have
    // left no button checked for this kind.
    const TWriterDialogKind *kind = FindWriterDialogKind(FConnection.ConnectionType);
    // On a visible dialog cbDbTypeChange and showEvent have already refreshed the lists before
    // they come here, so the server query is not run a second time.
    if (!isVisible()) {
        FillServers(kind);
        ApplyProcedureRule(kind);
    }
    ApplyLayout(kind, FConnection);
    // Recorded once the layout is up: the next cbDbTypeChange reads the controls by this entry,
    // which must be the one actually on screen.
    FShownKind = kind;
    FApplying = applying;
}

// Shows, hides and labels the parts of the dialog from one kind entry, without reading any value
// back. The table type and the transformation come from C, since they also decide which options
// block applies.
void TWriterPropFrm::ApplyLayout(const TWriterDialogKind *Kind, const TWriterConnection &C)
{
    // With no kind, the defaults of the structure serve as the entry: no connection block, no
    // logon, no options, but both pages and the browse button shown. This spares a null test at
    // each use below.
    static const TWriterDialogKind none;
    const TWriterDialogKind &k = Kind ? *Kind : none;
    QWidget *block = Ui->tsNoConnection;
    switch (k.Block) {
    case wbServer:
        block = Ui->tsServer;
        break;
    case wbConnectionString:
        block = Ui->tsConnectionString;
        break;
    case wbFile:
        block = Ui->tsFile;
        break;
    case wbSalesforce:
        block = Ui->tsSalesforce;
        break;
    case wbSlemma:
        block = Ui->tsSlemma;
        break;
    case wbBde:
        block = Ui->tsBde;
        break;
    case wbNone:
        break;
    }
    // The block's page and its height are changed together; a kind without a block has height 0,
    // so the stack collapses.
    Ui->pcConnection->setCurrentWidget(block);
    Ui->pcConnection->setFixedHeight(qMax(k.BlockHeight, 0));
    Ui->lServer->setText(QString::fromLatin1(k.ServerLabel));
    Ui->pHost->SetPlain(k.PlainServerBox);
    // The refresh button lists databases beside their box, or refreshes the server's own list.
    auto *serverGrid = static_cast<QGridLayout *>(Ui->tsServer->layout());
    // The cast above relies on BuildServerBlocks giving tsServer a grid layout. Row 1 is the row
    // of the database box and row 0 that of the server box, in the column to their right.
    serverGrid->removeWidget(Ui->btnRefreshDatabases);
    serverGrid->addWidget(Ui->btnRefreshDatabases, k.DatabaseBox ? 1 : 0, 2);
    Ui->lDatabase->setVisible(k.DatabaseBox);
    Ui->cbDatabase->setVisible(k.DatabaseBox);
    Ui->feDatabase->Filter = QString::fromLatin1(k.FileFilter);
    Ui->cbFileUnicode->setVisible(k.FileUnicode);
    Ui->lUser->setVisible(k.User);
    Ui->eUser->setVisible(k.User);
    Ui->lPassword->setVisible(k.Password);
    Ui->ePassword->setVisible(k.Password);
    Ui->lPort->setVisible(k.Port);
    Ui->sePort->setVisible(k.Port);
    // Hiding the labels and boxes alone would leave the empty strip in the page layout with its
    // spacing.
    Ui->pLogon->setVisible(k.User || k.Password || k.Port);

    QWidget *options = Ui->tsOptNone;
    // SQL Server is the one kind whose options depend on more than the entry: a procedure shows
    // the commit choice, a table adding all records shows the bulk-copy options, and a table with
    // any other transformation shows nothing. ReadControls follows the same split and sets
    // CommitData to true for a table.
    switch (k.Options) {
    case woCommit:
        options = Ui->tsOptCommit;
        break;
    case woOracle:
        options = Ui->tsOptOracle;
        break;
    case woSqlServer:
        // Bulk copy serves a table that takes every record; a procedure commits as ODBC does.
        if (C.TableType == ttStoredProcedure)
            options = Ui->tsOptCommit;
        else if (C.TransformationType == ttADD)
            options = Ui->tsOptSqlServer;
        break;
    case woMySql:
    case woPostgres:
        options = Ui->tsOptSsl;
        break;
    case woNone:
        break;
    }
    Ui->pcOptions->setCurrentWidget(options);
    Ui->cbUseCompression->setVisible(k.Options == woMySql);
    Ui->cbUseTextMode->setVisible(k.Options == woPostgres);
    // The parent is the "Loading Method:" group box, so both radio buttons go grey together.
    // ReadControls likewise refuses direct path loading for a procedure.
    Ui->rbDirectPath->parentWidget()->setEnabled(C.TableType == ttTable);

    // A list of system tables makes sense for a table target only, so the box goes when a
    // procedure is chosen.
    Ui->cbShowSystemTables->setVisible(k.SystemTables && C.TableType == ttTable);
    Ui->tbBuildConnectionString->setVisible(k.BuildConnectionString);
    Ui->tbBrowseData->setVisible(k.BrowseData);
    const QString caption = Kind ? QString::fromLatin1(Kind->Caption) : QStringLiteral("Connection");
    // The tab bears the caption of the kind, so the page is recognizable by what it connects to.
    Ui->pc->setTabText(Ui->pc->indexOf(Ui->tsConnection), caption);
    SetTabPageShown(Ui->pc, Ui->tsConnection, k.ConnectionPage);
    SetTabPageShown(Ui->pc, Ui->tsTransformation, k.TransformationPage);
    if (Ui->cbDelimiter->currentText().isEmpty() && Kind)
        Ui->cbDelimiter->setCurrentText(QString::fromLatin1(Kind->Delimiter));
}

// --- Transformation page -------------------------------------------------------------------------

int TWriterPropFrm::TransformationIndex() const
{
    // The number of the checked button, and with it the value of TTransformationType. Should none
    // be checked the answer is 0, adding all records.
    for (int i = 0; i < 5; ++i)
        if (Ui->rbTransformation[i]->isChecked())
            return i;
    return 0;
}

// Out-of-range values are clamped before they index the array: -1 checks button 0 and 7 checks
// button 4. An unexpected number in a configuration thus cannot reach beyond the five buttons.
void TWriterPropFrm::SetTransformationIndex(int Index)
{
    Ui->rbTransformation[qBound(0, Index, 4)]->setChecked(true);
}

// Adapts the page to the checked kind and table type, then loads the stored transformation. This
// happens on each entry to the page because both may have changed on the other pages in the
// meantime.
void TWriterPropFrm::tsTransformationShow()
{
    const TWriterDialogKind *kind = CheckedKind();
    const bool replaceOnly = kind && kind->ReplaceOnly;
    for (int i = 0; i < 5; ++i) {
        // The captions are set anew each time, since an earlier visit with a replace-only kind may
        // have renamed the fourth button.
        Ui->rbTransformation[i]->setText(QString::fromLatin1(TransformationCaptions[i]));
        // A replace-only kind keeps button 0, adding all records, and button 3, which is renamed
        // to replacing just below; 1, 2 and 4 are greyed out.
        Ui->rbTransformation[i]->setEnabled(!replaceOnly || i == 0 || i == 3);
    }
    if (replaceOnly)
        Ui->rbTransformation[3]->setText(QStringLiteral("Replace Records"));
    SetTransformationIndex(int(FConnection.TransformationType));
    // A procedure has no transformation to choose, so the group and the key hint disappear with
    // it.
    const bool table = !Ui->rbProcedure->isChecked();
    Ui->rgTransformation->setVisible(table);
    Ui->lKeyHint->setVisible(table && !replaceOnly);
    const bool userSql = !kind || kind->UserDefinedSql;
    Ui->cbUserDefinedSQL->setVisible(userSql);
    Ui->tbStatements->setVisible(userSql);
    // Starts at 1 to leave the insert button alone: it stays available for a procedure, while
    // update, delete and count are for tables.
    for (int i = 1; i < 4; ++i)
        Ui->tbEditSQL[i]->setVisible(table);
}

// Stores the choice in FConnection. ReadControls does not look at these radio buttons, so a choice
// that has not passed through here is not part of the configuration; Connection calls it for that
// reason when the page is still open.
void TWriterPropFrm::tsTransformationHide()
{
    FConnection.TransformationType = TTransformationType(TransformationIndex());
}

// --- Lists ---------------------------------------------------------------------------------------

void TWriterPropFrm::UpdateTablesList()
{
    // Fetches the names for cbTarget from the connection as it is typed now. Errors are passed on
    // to the caller, who shows or ignores them. The old list is cleared after the query has
    // succeeded, so a failure leaves both the list and the typed name in place.
    const TWriterConnection c = ReadControls(CheckedKind());
    QStringList names;
    FimpDM.GetTablesListR(WriterToReaderConnection(c), names, Ui->cbShowSystemTables->isChecked(), false);
    const QString typed = Ui->cbTarget->currentText();
    Ui->cbTarget->clear();
    Ui->cbTarget->addItems(names);
    Ui->cbTarget->setCurrentText(typed);
}

// The confirmation appears after a successful fetch alone; on failure ShowingErrors has already
// told the user why.
void TWriterPropFrm::btnGetTablesListClick()
{
    if (ShowingErrors([this] { UpdateTablesList(); }))
        Prompts().ShowInformation(QStringLiteral("Done!"));
}

// Lists the databases of the server as typed, for the refresh button and for entering the box. The
// list is replaced only when names came back, so a failed or empty answer keeps the names from an
// earlier one. The typed name is put back in either case.
void TWriterPropFrm::cbDataBaseClick()
{
    QStringList databases;
    QString error;
    ShowingErrors([&] {
        const TWriterConnection c = ReadControls(CheckedKind());
        if (!FimpDM.GetListOfDataBasesR(WriterToReaderConnection(c), databases, error) || !error.isEmpty())
            Prompts().ShowError(error);
    });
    const QString typed = Ui->cbDatabase->currentText();
    if (!databases.isEmpty()) {
        Ui->cbDatabase->clear();
        Ui->cbDatabase->addItems(databases);
    }
    Ui->cbDatabase->setCurrentText(typed);
}

// Watches the database box and lets each event run on: the result comes from the base class, so
// the box still receives its focus normally.
bool TWriterPropFrm::eventFilter(QObject *Watched, QEvent *Event)
{
    // Entering the "Database:" box lists the databases. The focus coming back from the window's
    // activation or a popup (the error box of a failed list among them) is no entering.
    if (Watched == Ui->cbDatabase && Event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(Event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            cbDataBaseClick();
    }
    return TDlgFrm::eventFilter(Watched, Event);
}

// Takes over a file picked in the dialog and lists its tables or sheets. The name goes into the
// box before the listing, because UpdateTablesList reads the connection from the controls and
// would otherwise query the previous file. With an empty name there is nothing to list.
void TWriterPropFrm::feAfterDialog(const QString &Name)
{
    FConnection.TargetFile = Name;
    if (Name.isEmpty())
        return;
    Ui->feDatabase->SetText(Name);
    ShowingErrors([this] { UpdateTablesList(); });
}

// --- Connection tools ----------------------------------------------------------------------------

void TWriterPropFrm::BuildConnectionStringClick()
{
    // Opens the builder that suits the block on screen: the OLE DB editor works on the memo, the
    // ODBC builder on the server box. Both start from the present text, and their result replaces
    // it.
    const TWriterDialogKind *kind = CheckedKind();
    if (!kind)
        return;
    if (kind->Block == wbConnectionString)
        Ui->mConnectionString->setPlainText(
            ShowOleDbConnectionEditor(Ui->mConnectionString->toPlainText(), this));
    else
        Ui->cbServer->setCurrentText(ShowOdbcConnectionBuilder(Ui->cbServer->currentText(), this));
}

// Data sources may have been added or removed in the administrator, so the server list is fetched
// again after it closes. The typed name survives the refill.
void TWriterPropFrm::btnOdbcAdminClick()
{
    ShowOdbcAdministrator(this);
    FillServers(CheckedKind());
}

// Creates the browser for the connection as typed and hands ownership to the caller; browsing data
// and editing a statement both start from it. For a table target it reuses the names already in
// cbTarget, which saves a second query, and fetches them first if the list is empty.
std::unique_ptr<TTableBrowserFrm> TWriterPropFrm::PrepareTableBrowser()
{
    const bool procedure = Ui->rbProcedure->isChecked();
    if (Ui->cbTarget->count() == 0 && !procedure) {
        // Failing to list the tables should not prevent the browser from opening. Only EZelError
        // is swallowed; any other exception goes on to the caller.
        try {
            UpdateTablesList();
        } catch (const EZelError &) {
            // The browser lists what it can; its own refresh shows why.
        }
    }
    auto browser = std::make_unique<TTableBrowserFrm>(this);
    browser->SetConnection(ExpandReaderConnection(WriterToReaderConnection(ReadControls(CheckedKind()))));
    // For a procedure the names in cbTarget are not handed over; the browser gets its own list of
    // tables through its connection.
    if (procedure) {
        browser->UpdateTablesList();
    } else {
        QStringList names;
        for (int i = 0; i < Ui->cbTarget->count(); ++i)
            names.append(Ui->cbTarget->itemText(i));
        browser->SetTablesList(names);
    }
    return browser;
}

// Takes the table chosen in the browser as the target. Cancelling, or accepting without a selected
// table, leaves the typed target alone.
void TWriterPropFrm::btnBrowseDataClick()
{
    ShowingErrors([this] {
        std::unique_ptr<TTableBrowserFrm> browser = PrepareTableBrowser();
        if (browser->exec() == QDialog::Accepted && !browser->SelectedTable().isEmpty())
            Ui->cbTarget->setCurrentText(browser->SelectedTable());
    });
}

// Obtains an access token with the stored application id and secret, opening the address it is
// given for the user through Prompts(). The token goes into a hidden box, from where ReadControls
// stores it as the security token. If the request throws, the former token stays.
void TWriterPropFrm::SlemmaAuthorizeBtnClick()
{
    ShowingErrors([this] {
        TSlemmaRestDM slemma;
        slemma.App_ID = Ui->eSlemmaAppId->text();
        slemma.Client_Secret = Ui->eSlemmaSecret->text();
        Ui->eSlemmaToken->setText(
            slemma.GetAccessToken([](const QString &Address) { Prompts().OpenUrl(QUrl(Address)); }));
    });
}

// --- Statements ----------------------------------------------------------------------------------

bool TWriterPropFrm::StatementText(int Which, QString &Text, QString &Error)
{
    // Supplies the text to edit: the stored statement if there is one, otherwise a freshly
    // generated one. A statement of blanks counts as not stored. On refusal it returns false with
    // the reason in Error and leaves Text alone.
    const TWriterConnection c = ReadControls(CheckedKind());
    const QString stored = statementOf(c, Which);
    if (!stored.trimmed().isEmpty()) {
        Text = stored;
        return true;
    }
    // Without a key an update, delete or count would reach every row of the target.
    if (Which > 0 &&
        std::none_of(FieldDefs.begin(), FieldDefs.end(), [](const TZELFieldDef &F) { return F.Key; })) {
        // The caption is lowered to fit the sentence: Which = 2 reads "The delete statement needs
        // a key". An insert, Which = 0, is not held back, as it touches no existing row.
        Error =
            QStringLiteral("The %1 statement needs a key: mark the key fields of the target in the mapping "
                           "table first, or the statement would reach every row")
                .arg(QString::fromLatin1(StatementCaptions[Which]).toLower());
        return false;
    }
    // Generation is wanted here even if the user has asked for own statements, so the choice is
    // switched off on a copy and the configuration keeps it.
    TWriterConnection generating = c;
    generating.UseUserDefinedSQL = false;
    TStatementBuilder writer(generating);
    const TWriterDialogKind *kind = CheckedKind();
    const bool questionMarks = kind && kind->QuestionMarks;
    // The builder is given a copy of the fields, so the mapping of the dialog stays as it is. The
    // parameter count is demanded by the insert call and not used afterwards.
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

// Gets the text of a statement, lets the user edit it, and stores it if own statements are in use.
// Without a key the refusal is shown and the editor does not open.
void TWriterPropFrm::tbEditSQLClick(int Which)
{
    QString text;
    QString error;
    if (!StatementText(Which, text, error)) {
        Prompts().ShowError(error);
        return;
    }
    // Stays false when the editor throws as well as when it is cancelled, so in both cases nothing
    // is stored.
    bool edited = false;
    ShowingErrors([&] {
        edited =
            OnEditStatement(QString::fromLatin1(StatementCaptions[Which]) + QStringLiteral(" SQL"), text);
    });
    if (!edited)
        return;
    // Only a statement the writer is to use is stored; one changed while the box is clear is shown
    // for what it is, and the user is told that it was not kept.
    if (!Ui->cbUserDefinedSQL->isChecked()) {
        if (text.trimmed() != statementOf(FConnection, Which).trimmed())
            Prompts().ShowInformation(QStringLiteral("The statement is not stored: check \"Use user "
                                                     "defined SQL\" first to edit the statement the "
                                                     "target uses"));
        return;
    }
    // Written straight into the configuration, because no control holds the statement and
    // ReadControls leaves these fields alone. Storing an empty text amounts to a reset: the next
    // edit starts from a generated statement.
    setStatement(FConnection, Which, text.trimmed());
}

// --- Show and OK ---------------------------------------------------------------------------------

void TWriterPropFrm::showEvent(QShowEvent *Event)
{
    // Starts the dialog on its first page with fresh server lists. Whatever was set before showing
    // is read back from the controls and applied again, now that the lists are filled.
    TDlgFrm::showEvent(Event);
    // Comes before the reading below: if the transformation page was still open from last time,
    // leaving it stores its choice first.
    Ui->pc->setCurrentWidget(Ui->tsConnectionType);
    // Covers the refill of the lists, which changes texts and may toggle the table type.
    // ApplyConnection raises the flag again for its own part.
    FApplying = true;
    FillServers(CheckedKind());
    ApplyProcedureRule(CheckedKind());
    FApplying = false;
    ApplyConnection(ReadControls(CheckedKind()));
}

// Reads the configuration and accepts the dialog if nothing the kind requires is missing. The
// checks run in order and stop at the first failure, so the user gets one message at a time, and
// the dialog stays open. Blanks count as missing, since each text is trimmed before the test.
void TWriterPropFrm::OKBtnClick()
{
    const TWriterConnection c = Connection();
    const TWriterDialogKind *kind = CheckedKind();
    // Shows the message first and then turns to the page with the missing entry. It returns
    // nothing, which is what allows the checks to leave with "return refuse(...)".
    const auto refuse = [this](QWidget *Page, const QString &Message) {
        Prompts().ShowError(Message);
        Ui->pc->setCurrentWidget(Page);
    };
    if (DescriptionIsMandatory && c.Description.trimmed().isEmpty())
        return refuse(Ui->tsConnectionType, QStringLiteral("Please provide the Description"));
    // With no kind chosen there is nothing to write into; the kind is never taken for another.
    if (!kind)
        return refuse(Ui->tsConnectionType, QStringLiteral("Please choose the Data Target Type"));
    if (kind->NeedsTarget && c.TargetTable.trimmed().isEmpty())
        return refuse(Ui->tsConnection, QStringLiteral("Please provide table/sheet name"));
    if (kind->NeedsServer && c.Logon.Server.trimmed().isEmpty())
        return refuse(Ui->tsConnection, QStringLiteral("Please provide Server/Host name/DSN Name"));
    // Server, connection string and TNS name are all kept in Logon.Server, so three checks test
    // the same field. The flags of the kind select the message that names it properly.
    if (kind->NeedsConnectionString && c.Logon.Server.trimmed().isEmpty())
        return refuse(Ui->tsConnection, QStringLiteral("Please provide connection string"));
    if (kind->NeedsDatabase && c.Logon.Database.trimmed().isEmpty())
        return refuse(Ui->tsConnection, QStringLiteral("Please provide Database name"));
    if (kind->NeedsTnsName && c.Logon.Server.trimmed().isEmpty())
        return refuse(Ui->tsConnection, QStringLiteral("Please provide Oracle TNS name"));
    accept();
}

} // namespace ferrolin
