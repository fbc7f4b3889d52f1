#pragma once

// The data reader properties dialog: the source kind, the connection to the source, the tables or
// select statement to read, the text-file format, the limits on files, tables and rows, and the
// format of the rejected-records file of one reader configuration. What differs per kind (pages,
// controls, labels, lists and the checks of OK) comes from the kind's entry (reader/SourceKind.h);
// values are read from and stored into the controls that the kind shows.

#include "foundation/ZelTypes.h"
#include "reader/impDMun.h"
#include "ui/DgUn.h"

#include <map>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace ferrolin {

struct TSourceForm;
class TTextEditorFrame;
class TZelFileNameEdit;
class TZelHostBox;

class TReaderPropFrm : public TDlgFrm
{
    Q_OBJECT

public:
    explicit TReaderPropFrm(QWidget *Parent = nullptr);
    ~TReaderPropFrm() override;

    // The configuration built from the controls (the working copy refreshed), and loading one.
    TReaderConnection Connection();
    void SetConnection(const TReaderConnection &Value);

    // OK refuses an empty description.
    bool DescriptionIsMandatory = true;

    // Refreshes the list of the current kind: the XML tags, the spreadsheets, the Slemma objects or
    // the tables. True when a list other than the XML tags was refreshed. Errors are shown with
    // ReportErrors.
    bool UpdateTablesList(bool ReportErrors = true);

    // The button of a kind; null for a kind that has none.
    QRadioButton *KindButton(TDataSourceType Kind) const;
    // Disables the buttons of the kinds that the package editor sets up elsewhere.
    void DisableEditorKinds();
    // The package editor's "Data Source Options": those kinds disabled, no description asked for,
    // and no rejected-records tab.
    void ShowAsSourceOptions();

protected:
    void OKBtnClick() override;
    void showEvent(QShowEvent *Event) override;
    // Enter typed in a field does not press OK.
    void keyPressEvent(QKeyEvent *Event) override;

private:
    // --- General --------------------------------------------------------------------------------
    QTabWidget *PageControl1 = nullptr;
    QWidget *tsGeneral = nullptr;
    QWidget *tsODBC = nullptr;
    QWidget *tsSourceData = nullptr;
    QWidget *tsText = nullptr;
    QWidget *tsRestrictions = nullptr;
    QWidget *tsRejected = nullptr;
    QLabel *lDescription = nullptr;
    QLineEdit *eDescription = nullptr;
    QGroupBox *gbDataSourceType = nullptr;

    // --- Connection tab -------------------------------------------------------------------------
    QStackedWidget *pcConnection = nullptr;
    QWidget *tsfe = nullptr;
    QWidget *tsDe = nullptr;
    QWidget *tsOle = nullptr;
    QWidget *tsServer = nullptr;
    QWidget *tsGoogleSpreadSheet = nullptr;
    QWidget *tsURL = nullptr;
    QWidget *tsSalesForce = nullptr;
    QWidget *tsBDE = nullptr;
    QWidget *tSQ = nullptr;
    QWidget *tsSlemma = nullptr;
    QWidget *tsAD = nullptr;
    QWidget *tsFTP = nullptr;

    // File page.
    TZelFileNameEdit *fe = nullptr;
    QCheckBox *cbFileUseMask = nullptr;
    QLineEdit *eFileMask = nullptr;
    QLabel *lVersion = nullptr;
    QComboBox *cbVersion = nullptr;
    QLabel *lTableTag = nullptr;
    QComboBox *cbTableTag = nullptr;
    QLabel *lRecordTag = nullptr;
    QComboBox *cbRecordTag = nullptr;
    QCheckBox *cbFileSubdirectories = nullptr;
    QCheckBox *cbTransformXML = nullptr;
    QCheckBox *cbFileUnicode = nullptr;
    QCheckBox *cbIgnoreTags = nullptr;
    QCheckBox *cbReduceMemory = nullptr;
    QCheckBox *cbHasRootNode = nullptr;
    QLineEdit *eRootNode = nullptr;

    // Directory page.
    TZelFileNameEdit *de = nullptr;
    QCheckBox *cbDirSubdirectories = nullptr;
    QCheckBox *cbDirUseMask = nullptr;
    QLineEdit *eDirMask = nullptr;
    QCheckBox *cbReadFileContent = nullptr;

    // Connection string page.
    QPlainTextEdit *mConnectionString = nullptr;

    // Server page.
    QLabel *lServer = nullptr;
    QComboBox *cbServer = nullptr;
    // The row of cbServer, with the plain box that replaces it where a host name is typed.
    TZelHostBox *pHost = nullptr;
    QCheckBox *cbDisableBulkFetch = nullptr;
    QLabel *lDatabase = nullptr;
    QComboBox *cbDatabase = nullptr;
    QToolButton *btnRefreshDatabases = nullptr;
    QWidget *pPort = nullptr;
    QSpinBox *sePort = nullptr;
    QLabel *lResponseFile = nullptr;
    TZelFileNameEdit *feResponseFile = nullptr;
    QCheckBox *cbServerUnicode = nullptr;
    QLabel *lEmail = nullptr;
    QLineEdit *eEmail = nullptr;
    QLabel *lSearchString = nullptr;
    QLineEdit *eSearchString = nullptr;

    // Google page.
    QComboBox *cbSpreadsheet = nullptr;
    QSpinBox *seSheetNo = nullptr;
    QLineEdit *eGoogleClientId = nullptr;
    QLineEdit *eGoogleClientSecret = nullptr;
    QPushButton *btnGoogleAuthorize = nullptr;

    // URL page.
    QLineEdit *eUrl = nullptr;
    QToolButton *btnOpenUrl = nullptr;

    // Salesforce page.
    QLineEdit *eConsumerKey = nullptr;
    QLineEdit *eConsumerSecret = nullptr;
    QLineEdit *eSecurityToken = nullptr;
    QComboBox *cbEnvironment = nullptr;
    QCheckBox *cbUseQueryAll = nullptr;

    // BDE page.
    QComboBox *cbBDEDriver = nullptr;
    QTableWidget *gBDEParameters = nullptr;

    // Queue page.
    QLineEdit *eQueueName = nullptr;

    // Slemma page.
    QComboBox *cbSlemmaSource = nullptr;
    QPushButton *btnSlemmaAuthorize = nullptr;
    QLineEdit *ePermanentToken = nullptr;
    QLineEdit *eSlemmaSecret = nullptr;
    QLineEdit *eAppId = nullptr;

    // Active Directory page.
    QCheckBox *cbADUseMask = nullptr;
    QLineEdit *eADMask = nullptr;
    QRadioButton *rbADSource[5] = {};

    // FTP page.
    QLineEdit *eFtpHost = nullptr;
    QComboBox *cbServerType = nullptr;
    QSpinBox *seFtpPort = nullptr;
    QCheckBox *cbUseHostCommand = nullptr;
    QCheckBox *cbKeepAlive = nullptr;
    QCheckBox *cbAutoLogin = nullptr;
    QCheckBox *cbPassive = nullptr;
    QLineEdit *eFtpDirectory = nullptr;
    QLineEdit *eFtpMask = nullptr;

    // Below the pages.
    QWidget *pLogon = nullptr;
    QLabel *lUserName = nullptr;
    QLineEdit *eUserName = nullptr;
    QLabel *lPassword = nullptr;
    QLineEdit *ePassword = nullptr;
    QLabel *lEncryption = nullptr;
    QComboBox *cbEncryption = nullptr;
    QCheckBox *cbBasicAuthentication = nullptr;
    QToolBar *tbConnection = nullptr;
    QToolBar *tbSource = nullptr;
    QAction *tbBuildConnection = nullptr;
    QAction *tbOdbcAdministrator = nullptr;
    QAction *tbUpdateList = nullptr;
    QAction *tbBrowseData = nullptr;
    QAction *tbBdeAdministrator = nullptr;
    QWidget *pSsl = nullptr;
    QCheckBox *cbUseSSL = nullptr;
    TZelFileNameEdit *feSSLKey = nullptr;
    TZelFileNameEdit *feSSLCert = nullptr;
    TZelFileNameEdit *feSSLCACert = nullptr;
    QCheckBox *cbCompression = nullptr;
    QWidget *pTimeout = nullptr;
    QSpinBox *seTimeout = nullptr;
    QCheckBox *cbCountRecords = nullptr;
    QWidget *pProxy = nullptr;
    QLineEdit *eProxyServer = nullptr;
    QSpinBox *seProxyPort = nullptr;
    QLineEdit *eProxyUserName = nullptr;
    QLineEdit *eProxyPassword = nullptr;
    QGroupBox *gbDataPorts = nullptr;
    QRadioButton *rbDataPortAuto = nullptr;
    QRadioButton *rbDataPortOne = nullptr;
    QRadioButton *rbDataPortRange = nullptr;
    QSpinBox *seDataPort = nullptr;
    QSpinBox *seDataPortFrom = nullptr;
    QSpinBox *seDataPortTo = nullptr;

    // --- Source Data ----------------------------------------------------------------------------
    QGroupBox *gbSourceIs = nullptr;
    QRadioButton *rbTables = nullptr;
    QRadioButton *rbSelect = nullptr;
    QStackedWidget *pcSource = nullptr;
    QWidget *tsTables = nullptr;
    QWidget *tsSelect = nullptr;
    QListWidget *lb = nullptr;
    QListWidget *lbAlTables = nullptr;
    QListWidget *lbSourceTables = nullptr;
    QPushButton *btnAddTable = nullptr;
    QPushButton *btnRemoveTable = nullptr;
    QPushButton *btnAddAllTables = nullptr;
    QPushButton *btnRemoveAllTables = nullptr;
    QCheckBox *cbShowSystemTables = nullptr;
    QCheckBox *cbUseTablesMask = nullptr;
    QLineEdit *eTablesMask = nullptr;
    QLineEdit *eSearch = nullptr;
    TTextEditorFrame *seSelect = nullptr;

    // --- Text -----------------------------------------------------------------------------------
    QRadioButton *rbFixed = nullptr;
    QRadioButton *rbDelimited = nullptr;
    QComboBox *cbDelimiter = nullptr;
    QComboBox *cbQuote = nullptr;
    QComboBox *cbFileEncoding = nullptr;
    QGroupBox *gbLinesToSkip = nullptr;
    QSpinBox *seHeader = nullptr;
    QSpinBox *seFooter = nullptr;
    QGroupBox *gbPivot = nullptr;
    QSpinBox *seFirstField = nullptr;
    QSpinBox *seBlocks = nullptr;
    QSpinBox *seBlockLength = nullptr;
    QCheckBox *cbTextUseMask = nullptr;
    QLineEdit *eTextMask = nullptr;
    QListWidget *lbTerminators = nullptr;
    QListWidget *lbSelectedTerminators = nullptr;
    QPushButton *btnAddTerminator = nullptr;
    QPushButton *btnRemoveTerminator = nullptr;
    QCheckBox *cbTextSubdirectories = nullptr;

    // --- Data Reading Restrictions --------------------------------------------------------------
    QGroupBox *gbReading = nullptr;
    QRadioButton *rbReadAllTables = nullptr;
    QRadioButton *rbReadFirstTables = nullptr;
    QSpinBox *seTablesToRead = nullptr;
    QGroupBox *gbPerTable = nullptr;
    QRadioButton *rbReadAllData = nullptr;
    QRadioButton *rbReadFirstRecords = nullptr;
    QSpinBox *seRecordsToRead = nullptr;

    // --- Rejected File --------------------------------------------------------------------------
    QComboBox *cbRDelimiter = nullptr;
    QComboBox *cbRQuote = nullptr;
    QCheckBox *cbRIncludeReaderName = nullptr;

    // Construction, by tab and page.
    void BuildGeneralTab();
    void BuildConnectionTab();
    void BuildFilePage();
    void BuildDirectoryPage();
    void BuildServerPage();
    void BuildServicePages();
    void BuildFtpPage();
    void BuildSourceDataTab();
    void BuildTextTab();
    void BuildRestrictionsTab();
    void BuildRejectedTab();
    QToolBar *BuildToolBar(QWidget *Parent);
    void ConnectSignals();

    // The layout of the current kind (the kind-change handler).
    void cbDataProviderChange();
    void KindClicked(TDataSourceType Kind);
    const TSourceForm &Form() const;
    void LoadServerList(const QString &ListKind);
    void ChooseSourcePage();
    void ApplyDataPortChoice();

    // The lists.
    // The tags of the XML file; false when it does not parse (the error shown with ReportErrors).
    bool UpdateXmlTags(bool ReportErrors);
    void IncrementalSearch();
    // With the mask on, "Source Tables:" shows the names it chooses; the tables picked by hand are
    // kept aside and come back when the mask is switched off or emptied.
    void ApplyTablesMask();
    bool MaskChoosesTables() const;
    void RememberPickedTables();
    void AddChosenTable(const QString &Name);

    // The buttons.
    void UpdateListClick();
    void RefreshDatabasesClick();
    void OdbcAdministratorClick();
    void BuildConnectionClick();
    void BrowseDataClick();
    void BuildSqlClick();
    // The XML editor: the source file beside the transformation, which OK keeps.
    void EditXmlTransformation();
    void TransformXmlClick();
    void GoogleAuthorizeClick();
    void SlemmaAuthorizeClick();
    void ShowCheckFailure(QWidget *Tab, const QString &Message);

    TReaderConnection FConnection;
    TimpDM FimpDM;
    std::map<TDataSourceType, QRadioButton *> FKindButtons;
    QButtonGroup *FKindGroup = nullptr;
    QVBoxLayout *FLinesToSkipOnConnection = nullptr;
    QVBoxLayout *FLinesToSkipOnText = nullptr;
    bool FLoading = false;
    QStringList FPickedTables;
    bool FMaskShown = false;
};

} // namespace ferrolin
