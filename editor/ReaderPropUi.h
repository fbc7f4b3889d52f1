/*
 * Gives the dialog's sources one shared set of pointers to its widgets, kept out of the class
 * header so that users of the dialog need not know them. The layout code reads the chosen kind's
 * entry and shows, hides or labels these widgets; the signal handlers fill the lists and copy
 * results back into the fields. Both use the pointers without a null check, so the widgets have to
 * be created before signals are connected or the dialog is shown.
 */
#pragma once

// The widgets of the data reader properties dialog, which its four sources build and read.

#include "editor/ReaderPropUn.h"

// Pointers need no more than these declarations. A source that calls a widget's methods includes
// that widget's header itself.
class QAction;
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

namespace ferrolin {

class TTextEditorFrame;
class TZelFileNameEdit;
class TZelHostBox;

// Holds plain pointers and deletes nothing, so the widgets must be owned elsewhere, as Qt parents
// do for their children. Each pointer starts as null, which makes a widget that was never built
// fail at once instead of pointing at random memory.
struct TReaderPropFrm::TUi
{
    // --- General --------------------------------------------------------------------------------
    QTabWidget *PageControl1 = nullptr;
    // The tab that comes to the front on each show and after each change of kind; it is not among
    // those hidden per kind.
    QWidget *tsGeneral = nullptr;
    // Its caption comes from the kind's entry, with "Connection" as the fallback.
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
    // These twelve pages are picked by number through the array in cbDataProviderChange; a page
    // added here needs its place there as well. Each page must have a layout, because its size
    // hint sets the height of the stack.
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
    // UpdateXmlTags fills this combo and cbRecordTag with the same names.
    QComboBox *cbTableTag = nullptr;
    QLabel *lRecordTag = nullptr;
    QComboBox *cbRecordTag = nullptr;
    QCheckBox *cbFileSubdirectories = nullptr;
    // Clicking it tries the stylesheet on the file and opens the transformation editor when that
    // fails.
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
    // Its text counts, not the selected item, so names missing from the list can be typed. For
    // ODBC the connection builder reads and writes this text.
    QComboBox *cbServer = nullptr;
    // The row of cbServer, with the plain box that replaces it where a host name is typed.
    TZelHostBox *pHost = nullptr;
    QCheckBox *cbDisableBulkFetch = nullptr;
    QLabel *lDatabase = nullptr;
    // Filled from the kind's fixed items or by btnRefreshDatabases, which leaves it alone for the
    // event log.
    QComboBox *cbDatabase = nullptr;
    QToolButton *btnRefreshDatabases = nullptr;
    // The form row is hidden through this container, so sePort goes with it.
    QWidget *pPort = nullptr;
    QSpinBox *sePort = nullptr;
    QLabel *lResponseFile = nullptr;
    TZelFileNameEdit *feResponseFile = nullptr;
    // Shown under the same condition as pSsl.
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
    // Also receives the refresh token after the Google sign-in.
    QLineEdit *eSecurityToken = nullptr;
    QComboBox *cbEnvironment = nullptr;
    QCheckBox *cbUseQueryAll = nullptr;

    // BDE page.
    QComboBox *cbBDEDriver = nullptr;
    // Loses its rows whenever the text of cbBDEDriver changes.
    QTableWidget *gBDEParameters = nullptr;

    // Queue page.
    QLineEdit *eQueueName = nullptr;

    // Slemma page.
    QComboBox *cbSlemmaSource = nullptr;
    QPushButton *btnSlemmaAuthorize = nullptr;
    // Written by the Slemma sign-in, which reads eAppId and eSlemmaSecret first.
    QLineEdit *ePermanentToken = nullptr;
    QLineEdit *eSlemmaSecret = nullptr;
    QLineEdit *eAppId = nullptr;

    // Active Directory page.
    QCheckBox *cbADUseMask = nullptr;
    QLineEdit *eADMask = nullptr;
    // The empty braces set all five pointers to null.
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
    // Shown together with pProxy, though it is a widget of its own.
    QCheckBox *cbBasicAuthentication = nullptr;
    QToolBar *tbConnection = nullptr;
    QToolBar *tbSource = nullptr;
    // These are actions, not buttons: hiding one takes its button off the tool bar.
    QAction *tbBuildConnection = nullptr;
    QAction *tbOdbcAdministrator = nullptr;
    QAction *tbUpdateList = nullptr;
    QAction *tbBrowseData = nullptr;
    // Hidden on every show, whatever the kind.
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
    // ApplyDataPortChoice enables the three port fields according to these buttons.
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
    // Names travel through three lists: lb holds all that the source returned, lbAlTables those
    // that pass eSearch, and lbSourceTables the ones chosen. Fill lb and then run the search;
    // names put straight into lbAlTables are lost at the next search.
    QListWidget *lb = nullptr;
    QListWidget *lbAlTables = nullptr;
    QListWidget *lbSourceTables = nullptr;
    QPushButton *btnAddTable = nullptr;
    QPushButton *btnRemoveTable = nullptr;
    QPushButton *btnAddAllTables = nullptr;
    QPushButton *btnRemoveAllTables = nullptr;
    QCheckBox *cbShowSystemTables = nullptr;
    // Takes effect only together with a text in eTablesMask.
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
    // Moves between the text tab and the connection tab, depending on the kind.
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
    // Gets {CR}+{LF} on show when it is empty.
    QListWidget *lbSelectedTerminators = nullptr;
    QPushButton *btnAddTerminator = nullptr;
    QPushButton *btnRemoveTerminator = nullptr;
    QCheckBox *cbTextSubdirectories = nullptr;

    // --- Data Reading Restrictions --------------------------------------------------------------
    QGroupBox *gbReading = nullptr;
    QRadioButton *rbReadAllTables = nullptr;
    QRadioButton *rbReadFirstTables = nullptr;
    QSpinBox *seTablesToRead = nullptr;
    // Hidden for kinds without a limit per table, together with the buttons placed in it.
    QGroupBox *gbPerTable = nullptr;
    QRadioButton *rbReadAllData = nullptr;
    QRadioButton *rbReadFirstRecords = nullptr;
    QSpinBox *seRecordsToRead = nullptr;

    // --- Rejected File --------------------------------------------------------------------------
    QComboBox *cbRDelimiter = nullptr;
    QComboBox *cbRQuote = nullptr;
    QCheckBox *cbRIncludeReaderName = nullptr;
};

} // namespace ferrolin
