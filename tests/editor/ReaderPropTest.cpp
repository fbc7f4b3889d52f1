// The data reader properties dialog as the package editor opens it: every source kind set up in
// it, saved, reopened and compared with a package written by hand; the checks of OK; kinds without
// a button; list quoting; packages made in the dialog run by the unattended runner.

#include "editor/ImpEdUnit.h"
#include "editor/ReaderPropUn.h"
#include "editor/XSLTTransDlgUn.h"
#include "editor/ZelTEdit.h"
#include "engine/ZelPackageText.h"
#include "platform/ado/AdoConnection.h"
#include "reader/SourceKind.h"
#include "support/TestBackends.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelFileNameEdit.h"
#include "ui/ZelFormStorage.h"
#include "ui/ZelHostBox.h"
#include "workbench/import/ConnectionTextDlgUn.h"
#include "workbench/sql/SqlUn.h"
#include "workbench/sql/TableBrowserUn.h"

#include "support/FocusOrder.h"
#include "support/HandWrittenSection.h"
#include "support/ModalHelpers.h"
#include "support/NamedChild.h"
#include "support/QtTestApplication.h"
#include "support/QueryBuilderOpener.h"
#include "support/RecordingPrompts.h"
#include "support/SamplePackage.h"
#include "support/SystemSources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ferrolin;

namespace {

// The source section of a new package after the dialog's defaults, as written by hand.
const char BaseSource[] = R"(DataSourceType=TEXT
SourceConnectionID=0
OdbcDsnName=
Database=
QueueName=
UserName=
Password=
Port=0
Timeout=0
Email=
BDEDriver=
BDEParameters=
Client_id=
Client_Secret=
Security_Token=
Environment=
SearchString=
SourceIsTable=True
SourceTable=
SourceTables=
OdbcUseMask=False
OdbcMask=
ShowSystemTables=False
DisableBulkFetch=False
CountRecords=False
ExcelVersion=0
AccessVersion=0
ReadFileContent=False
HasRootNode=False
RootNode=
Delimited=True
Delimiter=,
Quote="
CrossTable=False
UseQueryAll=False
FirstField=1
Blocks=1
BlockLength=1
FileEncoding=0
HeaderLines=0
FooterLines=0
SourceFile=
Directory=
Filter=
FileUseMask=False
SEARCHINSUBDIRECTORIES=False
AbortOnError=False
WriteRejected=False
FileMask=
LineTerminator={CR}+{LF},{LF}
ReadAllData=True
ReadAllTables=True
NoOfTablesToRead=1
NoOfRecordsToRead=1
XMLTableTag=
XMLRecordTag=
XMLTransformationType=0
XMLTransformation=
XMLIgnoreTags=False
Compress=False
UseUnicode=False
USESSL=False
SSLCACert=
SSLCert=
SSLKey=
ADSource=0
ADUseMask=False
ADMask=)";

QStringList SourceSection(const QStringList &Lines)
{
    const qsizetype from = Lines.indexOf(QStringLiteral("Datasource"));
    const qsizetype to = Lines.indexOf(QStringLiteral("SourceFields"));
    return Lines.mid(from + 2, to - from - 3);
}

// Picks tables as the user does: the names listed, each chosen with ">".
void Pick(TReaderPropFrm &D, const QStringList &Names)
{
    // The names are put into the list of available tables by hand, so a case can choose tables
    // without a source that answers. The name has to be added before it is looked up, because
    // first() on an empty search result is not allowed. An empty list of names leaves the dialog
    // as it is.
    for (const QString &name : Names) {
        test::NamedChild<QListWidget>(D, "lbAlTables").addItem(name);
        test::NamedChild<QListWidget>(D, "lbAlTables")
            .setCurrentItem(
                test::NamedChild<QListWidget>(D, "lbAlTables").findItems(name, Qt::MatchExactly).first());
        test::NamedChild<QPushButton>(D, "btnAddTable").click();
    }
}

// Switches the source from a table to a statement. The radio button is what turns SourceIsTable to
// False in the saved section; the text alone would not state that choice. Cases that use this
// expect the statement under SelectStatement, a key that BaseSource does not have.
void Select(TReaderPropFrm &D, const QString &Statement)
{
    test::NamedChild<QRadioButton>(D, "rbSelect").click();
    test::NamedChild<TTextEditorFrame>(D, "seSelect").SetText(Statement);
}

// One source kind with the steps that set it up and the lines its saved section must hold. An
// entry of Expected has the form Key=Value and differs from or repeats a line of BaseSource; an
// entry with a line break in it starts with a key of BaseSource and goes on with keys BaseSource
// lacks, which fixes where the extra lines stand. For example "USESSL=False\nTLS=2" puts TLS
// directly after USESSL.
struct TKindCase
{
    // Selects the button to press and is checked twice: while the dialog is being filled in, and
    // in a second dialog that shows the reopened package.
    TDataSourceType Kind;
    // Runs in the shown dialog after the kind has been chosen, so it may rely on the controls
    // already being those of that kind.
    std::function<void(TReaderPropFrm &)> Set;
    QStringList Expected;
    // Values the dialog cannot type (tokens of a sign-in, kinds whose button is disabled).
    std::function<void(TReaderConnection &)> Start = nullptr;
};

// The table is built on the first call and handed out by reference afterwards. Rows do not depend
// on one another, because the test starts each from the reader configuration of a new model. A new
// kind needs a row here to be covered by the save and reopen test.
const std::vector<TKindCase> &KindCases()
{
    static const std::vector<TKindCase> cases = {
        {dsText,
         [](TReaderPropFrm &D) {
             // Delimited=True is already the value in BaseSource, so it is missing from the
             // expected lines, as is DataSourceType=TEXT. The list only has to name what differs
             // from BaseSource, though it may repeat a line, as it does for Quote.
             test::NamedChild<QRadioButton>(D, "rbDelimited").click();
             test::NamedChild<QComboBox>(D, "cbDelimiter").setEditText(";");
             test::NamedChild<QComboBox>(D, "cbQuote").setEditText("\"");
             // The index of the chosen encoding is the number stored, so index 2 is expected back
             // as FileEncoding=2.
             test::NamedChild<QComboBox>(D, "cbFileEncoding").setCurrentIndex(2);
             test::NamedChild<QSpinBox>(D, "seHeader").setValue(1);
             test::NamedChild<QCheckBox>(D, "cbTextUseMask").setChecked(true);
             test::NamedChild<QLineEdit>(D, "eTextMask").setText("*.csv");
             test::NamedChild<QCheckBox>(D, "cbTextSubdirectories").setChecked(true);
         },
         {"Delimiter=;", "Quote=\"", "FileEncoding=2", "HeaderLines=1", "FileUseMask=True", "FileMask=*.csv",
          "SEARCHINSUBDIRECTORIES=True"}},
        {dsXML,
         [](TReaderPropFrm &D) {
             test::NamedChild<TZelFileNameEdit>(D, "fe").SetText("/data/orders.xml");
             test::NamedChild<QComboBox>(D, "cbTableTag").setEditText("orders");
             test::NamedChild<QComboBox>(D, "cbRecordTag").setEditText("order");
             test::NamedChild<QCheckBox>(D, "cbIgnoreTags").setChecked(true);
         },
         {"DataSourceType=XML", "SourceFile=/data/orders.xml", "XMLTableTag=orders", "XMLRecordTag=order",
          "XMLIgnoreTags=True"}},
        {dsExcel,
         [](TReaderPropFrm &D) {
             test::NamedChild<TZelFileNameEdit>(D, "fe").SetText("/data/book.xlsx");
             test::NamedChild<QSpinBox>(D, "seHeader").setValue(1);
             // Choosing a single table fills two keys: SourceTable, the table read first, and
             // SourceTables, the whole list. Both are expected to hold Sheet1.
             Pick(D, {"Sheet1"});
         },
         {"DataSourceType=EXCEL", "SourceFile=/data/book.xlsx", "HeaderLines=1", "SourceTable=Sheet1",
          "SourceTables=Sheet1"}},
        {dsQVX,
         [](TReaderPropFrm &D) { test::NamedChild<TZelFileNameEdit>(D, "fe").SetText("/data/t.qvx"); },
         {"DataSourceType=QVX", "SourceFile=/data/t.qvx"}},
        {dsQVD,
         [](TReaderPropFrm &D) {
             test::NamedChild<TZelFileNameEdit>(D, "fe").SetText("/data/t.qvd");
             // ReduceMemory is not a key of BaseSource. It is expected after ADMask, the last line
             // there, so packages that do not use the setting keep the plain section.
             test::NamedChild<QCheckBox>(D, "cbReduceMemory").setChecked(true);
         },
         {"DataSourceType=QVD", "SourceFile=/data/t.qvd", "ADMask=\nReduceMemory=True"}},
        {dsEventLog,
         [](TReaderPropFrm &D) {
             test::NamedChild<QComboBox>(D, "cbServer").setEditText("localhost");
             // The event log has no keys of its own: the computer goes under OdbcDsnName and the
             // log under Database, the keys the server kinds use for host and database.
             test::NamedChild<QComboBox>(D, "cbDatabase").setEditText("System");
         },
         {"DataSourceType=EVENTLOG", "OdbcDsnName=localhost", "Database=System"}},
        {dsAccess,
         [](TReaderPropFrm &D) {
             test::NamedChild<TZelFileNameEdit>(D, "fe").SetText("/data/db.mdb");
             test::NamedChild<QComboBox>(D, "cbVersion").setCurrentIndex(1);
             test::NamedChild<QLineEdit>(D, "eUserName").setText("admin");
             Pick(D, {"Orders"});
         },
         {"DataSourceType=ACCESS", "SourceFile=/data/db.mdb", "AccessVersion=1", "UserName=admin",
          "SourceTable=Orders", "SourceTables=Orders"}},
        {dsDbf,
         [](TReaderPropFrm &D) {
             test::NamedChild<TZelFileNameEdit>(D, "de").SetText("/data/dbf");
             // The order of picking is deliberately not the alphabetical one. The chosen list is
             // kept sorted, so "orders" followed by "lines" is saved as lines;orders, and
             // SourceTable becomes the first entry after sorting, lines.
             Pick(D, {"orders", "lines"});
         },
         {"DataSourceType=DBF", "Directory=/data/dbf", "SourceTable=lines", "SourceTables=lines;orders"}},
        {dsODBC,
         [](TReaderPropFrm &D) {
             test::NamedChild<QComboBox>(D, "cbServer").setEditText("Sales");
             test::NamedChild<QLineEdit>(D, "eUserName").setText("u");
             test::NamedChild<QLineEdit>(D, "ePassword").setText("p");
             // The blanks before the statement and the line break after it are there to be
             // dropped: the expected value is "select * from orders" with neither, which also
             // keeps the statement on a single line of the section.
             Select(D, "  select * from orders\n");
         },
         {"DataSourceType=ODBC", "OdbcDsnName=Sales", "UserName=u", "Password=p", "SourceIsTable=False",
          "RootNode=\nSelectStatement=select * from orders"}},
        {dsJDBC,
         [](TReaderPropFrm &D) {
             // The connection text of this kind is stored in the server field and saved as
             // OdbcDsnName, as it is for OLE DB below. Text holding further "=" signs is fine
             // there, as the OLE DB row shows with Provider=MSDASQL.
             test::NamedChild<QPlainTextEdit>(D, "mConnectionString")
                 .setPlainText("jdbc:none://127.0.0.1:1/db");
             test::NamedChild<QLineEdit>(D, "eUserName").setText("u");
             Select(D, "select 1");
         },
         {"DataSourceType=JDBC", "OdbcDsnName=jdbc:none://127.0.0.1:1/db", "UserName=u",
          "SourceIsTable=False", "RootNode=\nSelectStatement=select 1"}},
        {dsOleDb,
         [](TReaderPropFrm &D) {
             test::NamedChild<QPlainTextEdit>(D, "mConnectionString")
                 .setPlainText("Provider=MSDASQL;Data Source=Sales");
             Pick(D, {"orders"});
         },
         {"DataSourceType=OLEDB", "OdbcDsnName=Provider=MSDASQL;Data Source=Sales", "SourceTable=orders",
          "SourceTables=orders"}},
        {dsSqlServer,
         [](TReaderPropFrm &D) {
             test::NamedChild<QComboBox>(D, "cbServer").setEditText("127.0.0.1,1");
             test::NamedChild<QComboBox>(D, "cbDatabase").setEditText("sales");
             test::NamedChild<QLineEdit>(D, "eUserName").setText("sa");
             Pick(D, {"dbo.orders"});
         },
         {"DataSourceType=SQLSERVER", "OdbcDsnName=127.0.0.1,1", "Database=sales", "UserName=sa",
          "SourceTable=dbo.orders", "SourceTables=dbo.orders"}},
        {dsSqlServerCE,
         [](TReaderPropFrm &D) {
             // For this database kept in one file the name is expected under two keys, Database
             // and SourceFile. The Interbase and SQLite rows expect the same pair, so a change to
             // one of the keys has to keep the other in step.
             test::NamedChild<TZelFileNameEdit>(D, "fe").SetText("/data/t.sdf");
             Pick(D, {"orders"});
         },
         {"DataSourceType=SQLSERVERCE", "Database=/data/t.sdf", "SourceFile=/data/t.sdf",
          "SourceTable=orders", "SourceTables=orders"},
         [](TReaderConnection &C) { C.ConnectionType = dsSqlServerCE; }},
        {dsOracle,
         [](TReaderPropFrm &D) {
             test::NamedChild<QComboBox>(D, "cbServer").setEditText("XE");
             test::NamedChild<QLineEdit>(D, "eUserName").setText("scott");
             test::NamedChild<QLineEdit>(D, "ePassword").setText("tiger");
             Pick(D, {"EMP"});
         },
         {"DataSourceType=ORACLE", "OdbcDsnName=XE", "UserName=scott", "Password=tiger", "SourceTable=EMP",
          "SourceTables=EMP"}},
        {dsMySql,
         [](TReaderPropFrm &D) {
             test::NamedChild<QComboBox>(D, "cbServer").setEditText("127.0.0.1");
             test::NamedChild<QSpinBox>(D, "sePort").setValue(1);
             test::NamedChild<QComboBox>(D, "cbDatabase").setEditText("shop");
             test::NamedChild<QLineEdit>(D, "eUserName").setText("root");
             test::NamedChild<QCheckBox>(D, "cbUseSSL").setChecked(true);
             test::NamedChild<QCheckBox>(D, "cbCompression").setChecked(true);
             // Backquotes belong to the table name and do not call for list quoting, so the name
             // appears unchanged in both keys. Compare the SQLite row, where the name holds double
             // quotes.
             Pick(D, {"`orders`"});
         },
         {"DataSourceType=MYSQL", "OdbcDsnName=127.0.0.1", "Port=1", "Database=shop", "UserName=root",
          "USESSL=True", "Compress=True", "SourceTable=`orders`", "SourceTables=`orders`"}},
        {dsPostgreSQL,
         [](TReaderPropFrm &D) {
             test::NamedChild<QComboBox>(D, "cbServer").setEditText("127.0.0.1");
             test::NamedChild<QSpinBox>(D, "sePort").setValue(1);
             test::NamedChild<QComboBox>(D, "cbDatabase").setEditText("shop");
             test::NamedChild<QLineEdit>(D, "eUserName").setText("postgres");
             // UseUnicode is set by two different boxes: this one for a kind with a server and
             // cbFileUnicode for Interbase, which names a file. Both rows expect the same key.
             test::NamedChild<QCheckBox>(D, "cbServerUnicode").setChecked(true);
             Pick(D, {"public.orders"});
         },
         {"DataSourceType=POSTGRESQL", "OdbcDsnName=127.0.0.1", "Port=1", "Database=shop",
          "UserName=postgres", "UseUnicode=True", "SourceTable=public.orders", "SourceTables=public.orders"}},
        {dsInterbase,
         [](TReaderPropFrm &D) {
             test::NamedChild<TZelFileNameEdit>(D, "fe").SetText("/data/shop.fdb");
             test::NamedChild<QLineEdit>(D, "eUserName").setText("SYSDBA");
             test::NamedChild<QCheckBox>(D, "cbFileUnicode").setChecked(true);
             Pick(D, {"ORDERS"});
         },
         {"DataSourceType=INTERBASE", "Database=/data/shop.fdb", "SourceFile=/data/shop.fdb",
          "UserName=SYSDBA", "UseUnicode=True", "SourceTable=ORDERS", "SourceTables=ORDERS"}},
        {dsSqLite,
         [](TReaderPropFrm &D) {
             test::NamedChild<TZelFileNameEdit>(D, "fe").SetText("/data/shop.db");
             // The double quotes are part of the name. SourceTable stores it as it is, while
             // SourceTables is a quoted list: the inner quotes are doubled and the entry is
             // wrapped in another pair, which gives \"\"\" on both sides as written in the
             // expected line.
             Pick(D, {"\"order items\""});
         },
         {"DataSourceType=SQLITE", "Database=/data/shop.db", "SourceFile=/data/shop.db",
          "SourceTable=\"order items\"", "SourceTables=\"\"\"order items\"\"\""}},
        {dsFileSystem,
         [](TReaderPropFrm &D) {
             test::NamedChild<TZelFileNameEdit>(D, "de").SetText("/data/in");
             // The mask, its switch and the subfolder option share their keys with the text kind,
             // although the dialog has separate controls for the two. The expected lines therefore
             // use FileUseMask, FileMask and SEARCHINSUBDIRECTORIES again.
             test::NamedChild<QCheckBox>(D, "cbDirUseMask").setChecked(true);
             test::NamedChild<QLineEdit>(D, "eDirMask").setText("*.txt");
             test::NamedChild<QCheckBox>(D, "cbDirSubdirectories").setChecked(true);
             test::NamedChild<QCheckBox>(D, "cbReadFileContent").setChecked(true);
         },
         {"DataSourceType=FILESYSTEM", "Directory=/data/in", "FileUseMask=True", "FileMask=*.txt",
          "SEARCHINSUBDIRECTORIES=True", "ReadFileContent=True"}},
        {dsEmail,
         [](TReaderPropFrm &D) {
             test::NamedChild<QComboBox>(D, "cbServer").setEditText("127.0.0.1");
             test::NamedChild<QSpinBox>(D, "sePort").setValue(1110);
             test::NamedChild<QLineEdit>(D, "eUserName").setText("mail");
             test::NamedChild<QLineEdit>(D, "ePassword").setText("secret");
             // The index of the encryption choice is stored as the TLS number. USESSL stays False
             // with TLS=2 here, whereas the check box of MySQL gives USESSL=True and no TLS line,
             // so the two forms must not be mixed.
             test::NamedChild<QComboBox>(D, "cbEncryption").setCurrentIndex(2);
         },
         {"DataSourceType=POP3", "OdbcDsnName=127.0.0.1", "Port=1110", "UserName=mail", "Password=secret",
          "USESSL=False\nTLS=2"},
         [](TReaderConnection &C) { C.ConnectionType = dsEmail; }},
        {dsImap,
         [](TReaderPropFrm &D) {
             test::NamedChild<QComboBox>(D, "cbServer").setEditText("127.0.0.1");
             test::NamedChild<QSpinBox>(D, "sePort").setValue(1143);
             test::NamedChild<QComboBox>(D, "cbDatabase").setEditText("INBOX");
             test::NamedChild<QComboBox>(D, "cbEncryption").setCurrentIndex(3);
         },
         {"DataSourceType=IMAP4", "OdbcDsnName=127.0.0.1", "Port=1143", "Database=INBOX",
          "USESSL=False\nTLS=3"},
         [](TReaderConnection &C) { C.ConnectionType = dsImap; }},
        {dsHL7,
         [](TReaderPropFrm &D) {
             test::NamedChild<QComboBox>(D, "cbServer").setEditText("127.0.0.1");
             test::NamedChild<QSpinBox>(D, "sePort").setValue(2575);
             test::NamedChild<TZelFileNameEdit>(D, "feResponseFile").SetText("/data/ack.hl7");
         },
         {"DataSourceType=HL7", "OdbcDsnName=127.0.0.1", "Port=2575", "ADMask=\nResponseFile=/data/ack.hl7"},
         [](TReaderConnection &C) { C.ConnectionType = dsHL7; }},
        {dsGoogleSpreadsheet,
         [](TReaderPropFrm &D) {
             // The entry holds an "=" itself, so the saved line reads SourceTable=Sales=abc123.
             // Reading it back has to split at the first "=" and leave the rest to the value.
             test::NamedChild<QComboBox>(D, "cbSpreadsheet").setEditText("Sales=abc123");
             test::NamedChild<QLineEdit>(D, "eGoogleClientId").setText("id");
             test::NamedChild<QLineEdit>(D, "eGoogleClientSecret").setText("secret");
             test::NamedChild<QSpinBox>(D, "seSheetNo").setValue(2);
         },
         {"DataSourceType=GOOGLESPREADSHEET", "Client_id=id", "Client_Secret=secret",
          "Security_Token=refresh", "SourceTable=Sales=abc123", "SourceTables=Sales=abc123",
          "ADMask=\nGoogleSpreadSheetNo=2"},
         [](TReaderConnection &C) { C.Service.Security_Token = "refresh"; }},
        {dsActiveDirectory,
         [](TReaderPropFrm &D) {
             test::NamedChild<QCheckBox>(D, "cbADUseMask").setChecked(true);
             test::NamedChild<QLineEdit>(D, "eADMask").setText("a*");
             // Picks the second way of naming the directory source, which is saved as ADSource=1.
             // The user name "cn=admin" also carries an "=" that has to survive the round trip.
             test::NamedChild<QRadioButton>(D, "rbADSource1").click();
             test::NamedChild<QLineEdit>(D, "eUserName").setText("cn=admin");
         },
         {"DataSourceType=ACTIVEDIRECTORY", "ADSource=1", "ADUseMask=True", "ADMask=a*",
          "UserName=cn=admin"}},
        {dsHTTP,
         [](TReaderPropFrm &D) { test::NamedChild<QSpinBox>(D, "sePort").setValue(8080); },
         {"DataSourceType=HTTP", "Port=8080"},
         [](TReaderConnection &C) { C.ConnectionType = dsHTTP; }},
        {dsFTP,
         [](TReaderPropFrm &D) {
             test::NamedChild<QLineEdit>(D, "eFtpHost").setText("127.0.0.1");
             test::NamedChild<QSpinBox>(D, "seFtpPort").setValue(2121);
             test::NamedChild<QLineEdit>(D, "eFtpDirectory").setText("/in");
             test::NamedChild<QLineEdit>(D, "eFtpMask").setText("*.csv");
             test::NamedChild<QLineEdit>(D, "eUserName").setText("ftp");
             test::NamedChild<QComboBox>(D, "cbServerType").setCurrentIndex(4);
             // The button is pressed before the number is entered because the data port box
             // follows the buttons: it is disabled when a range is chosen. The three extra keys
             // are expected after ADMask in the order DataPortNumber, Passive, KeepAlive.
             test::NamedChild<QRadioButton>(D, "rbDataPortOne").click();
             test::NamedChild<QSpinBox>(D, "seDataPort").setValue(2000);
             test::NamedChild<QCheckBox>(D, "cbPassive").setChecked(true);
             test::NamedChild<QCheckBox>(D, "cbKeepAlive").setChecked(true);
         },
         {"DataSourceType=FTP", "OdbcDsnName=127.0.0.1", "Port=2121", "Directory=/in", "FileMask=*.csv",
          "UserName=ftp", "USESSL=False\nTLS=4",
          "ADMask=\nDataPortNumber=2000\nPassive=True\nKeepAlive=True"},
         [](TReaderConnection &C) { C.ConnectionType = dsFTP; }},
        {dsRSS,
         [](TReaderPropFrm &D) {
             test::NamedChild<QLineEdit>(D, "eUrl").setText("https://127.0.0.1:1/feed.xml");
         },
         {"DataSourceType=RSS", "SourceFile=https://127.0.0.1:1/feed.xml"}},
        {dsSlemma,
         [](TReaderPropFrm &D) { test::NamedChild<QComboBox>(D, "cbSlemmaSource").setEditText("Sales=42"); },
         {"DataSourceType=SLEMMA", "Client_id=app", "Client_Secret=s", "Security_Token=token",
          "SourceTable=Sales=42", "SourceTables=Sales=42"},
         [](TReaderConnection &C) {
             // These three values come from a sign-in and are not typed in this case. They enter
             // through the starting configuration, and the dialog has to hand them back untouched
             // when it returns its connection.
             C.Service.Client_id = "app";
             C.Service.Client_Secret = "s";
             C.Service.Security_Token = "token";
         }},
        {dsSalesForce,
         [](TReaderPropFrm &D) {
             test::NamedChild<QLineEdit>(D, "eConsumerKey").setText("key");
             test::NamedChild<QLineEdit>(D, "eConsumerSecret").setText("secret");
             test::NamedChild<QLineEdit>(D, "eSecurityToken").setText("tok");
             test::NamedChild<QComboBox>(D, "cbEnvironment")
                 .setEditText("https://127.0.0.1:1/services/oauth2/token");
             test::NamedChild<QCheckBox>(D, "cbUseQueryAll").setChecked(true);
             test::NamedChild<QLineEdit>(D, "eUserName").setText("user@example.com");
             Pick(D, {"Account"});
         },
         {"DataSourceType=SALESFORCE", "Client_id=key", "Client_Secret=secret", "Security_Token=tok",
          "Environment=https://127.0.0.1:1/services/oauth2/token", "UseQueryAll=True",
          "UserName=user@example.com", "SourceTable=Account", "SourceTables=Account"}},
        {dsODATA,
         [](TReaderPropFrm &D) {
             test::NamedChild<QLineEdit>(D, "eUrl").setText("https://127.0.0.1:1/odata/");
             test::NamedChild<QLineEdit>(D, "eUserName").setText("reader");
             // The authentication and proxy settings are keys that BaseSource lacks. The expected
             // entry lists them after ADMask in a fixed order, beginning with BasicAuthentication
             // and ending with ProxyPass, and the comparison of the section depends on that order.
             test::NamedChild<QCheckBox>(D, "cbBasicAuthentication").setChecked(true);
             test::NamedChild<QLineEdit>(D, "eProxyServer").setText("proxy.local");
             test::NamedChild<QSpinBox>(D, "seProxyPort").setValue(3128);
             test::NamedChild<QLineEdit>(D, "eProxyUserName").setText("pu");
             test::NamedChild<QLineEdit>(D, "eProxyPassword").setText("pp");
             Pick(D, {"Products"});
         },
         {"DataSourceType=ODATA", "SourceFile=https://127.0.0.1:1/odata/", "UserName=reader",
          "SourceTable=Products", "SourceTables=Products",
          "ADMask=\nBasicAuthentication=True\nProxyServer=proxy.local\nProxyPortNumber=3128\nProxyUser="
          "pu\nProxyPass=pp"}},
        {dsMQ,
         [](TReaderPropFrm &D) {
             test::NamedChild<QLineEdit>(D, "eQueueName").setText(".\\private$\\orders");
         },
         {"DataSourceType=MSMQ", "QueueName=.\\private$\\orders"},
         [](TReaderConnection &C) { C.ConnectionType = dsMQ; }},
        {dsTwitter,
         [](TReaderPropFrm &) {},
         {"DataSourceType=TWITTER"},
         [](TReaderConnection &C) { C.ConnectionType = dsTwitter; }},
        {dsJson,
         [](TReaderPropFrm &D) {
             test::NamedChild<TZelFileNameEdit>(D, "fe").SetText("/data/o.json");
             test::NamedChild<QCheckBox>(D, "cbHasRootNode").setChecked(true);
             test::NamedChild<QLineEdit>(D, "eRootNode").setText("items");
         },
         {"DataSourceType=JSON", "SourceFile=/data/o.json", "HasRootNode=True", "RootNode=items"}},
        {dsBrightPearl,
         [](TReaderPropFrm &D) {
             test::NamedChild<QComboBox>(D, "cbServer").setEditText("eu1");
             test::NamedChild<QComboBox>(D, "cbDatabase").setEditText("order");
             test::NamedChild<QLineEdit>(D, "eUserName").setText("acct");
             test::NamedChild<QLineEdit>(D, "eEmail").setText("a@example.com");
             test::NamedChild<QLineEdit>(D, "eSearchString").setText("x=1");
         },
         {"DataSourceType=cBRIGHTPEARL", "OdbcDsnName=eu1", "Database=order", "UserName=acct",
          "Email=a@example.com", "SearchString=x=1"}},
        {dsClarion,
         [](TReaderPropFrm &D) {
             test::NamedChild<TZelFileNameEdit>(D, "de").SetText("/data/tps");
             Pick(D, {"ORDERS"});
         },
         {"DataSourceType=CLARION", "Directory=/data/tps", "SourceTable=ORDERS", "SourceTables=ORDERS"}},
        {dsBDE,
         [](TReaderPropFrm &D) {
             test::NamedChild<QComboBox>(D, "cbBDEDriver").setEditText("PARADOX");
             // The row has to exist before its cells are set, as a table widget has no place for
             // an item outside its row count. The table takes ownership of the items, so they are
             // not deleted here. Name and value are joined on saving: PATH and /data/db become
             // PATH=/data/db.
             test::NamedChild<QTableWidget>(D, "gBDEParameters").setRowCount(1);
             test::NamedChild<QTableWidget>(D, "gBDEParameters").setItem(0, 0, new QTableWidgetItem("PATH"));
             test::NamedChild<QTableWidget>(D, "gBDEParameters")
                 .setItem(0, 1, new QTableWidgetItem("/data/db"));
             Pick(D, {"orders"});
         },
         {"DataSourceType=BDE", "BDEDriver=PARADOX", "BDEParameters=PATH=/data/db", "SourceTable=orders",
          "SourceTables=orders"},
         [](TReaderConnection &C) { C.ConnectionType = dsBDE; }},
        {dsApplication,
         [](TReaderPropFrm &) {},
         {"DataSourceType=APPLICATION"},
         [](TReaderConnection &C) { C.ConnectionType = dsApplication; }},
    };
    return cases;
}

// Base for the tests that work on the dialog inside this process. googletest makes a new fixture
// object for each test, so the folder and the recorded prompts start afresh, while the application
// object is set up once per suite and shared by its tests.
class ReaderDialog : public ::testing::Test
{
protected:
    // A QApplication has to exist before any widget is constructed. ReaderDialogRun inherits this
    // function, so it is called again for that suite.
    static void SetUpTestSuite() { test::EnsureApplication(); }

    void SetUp() override { Dir = test::makeTempDir(); }

    // The dialog as the package editor shows it, loaded with Start; Action runs in it while it is
    // shown, then OK is clicked. The configuration it returned.
    static TReaderConnection MadeInDialog(const TReaderConnection &Start,
                                          const std::function<void(TReaderPropFrm &)> &Action)
    {
        // The description is made optional because the configurations passed in carry none and OK
        // would refuse them. SetConnection comes before DisableEditorKinds, so a kind whose button
        // is then disabled can still be the stored one. The result is checked with EXPECT because
        // an ASSERT cannot be used in a function that returns a value.
        TReaderPropFrm dialog;
        dialog.DescriptionIsMandatory = false;
        dialog.SetConnection(Start);
        dialog.DisableEditorKinds();
        dialog.show();
        Action(dialog);
        test::NamedChild<QPushButton>(dialog, "OKBtn").click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        return dialog.Connection();
    }

    // The package editor's reader configuration saved into File and opened again.
    static TReaderConnection SavedAndReopened(const TReaderConnection &Connection, const QString &File,
                                              QStringList &Saved)
    {
        // The package is reopened by a second model, so the returned values can come from the file
        // alone and not from memory left by the first. FParseConnection is switched on in both
        // models before they are given anything. Saved is a copy of the script taken after the
        // save, which is what SourceSection cuts from.
        TImpEdModel editor;
        editor.FParseConnection = true;
        editor.SetRConnection(Connection);
        editor.SavePackageFile(File);
        Saved = editor.Script;
        TImpEdModel reopened;
        reopened.FParseConnection = true;
        reopened.OpenPackageFile(File);
        return reopened.GetRConnection();
    }

    // Folder the test may write into. Here it is a new temporary folder; ReaderDialogRun puts a
    // copy of the sample package in its place.
    QString Dir;
    // Collects the messages the code under test would show. They pile up over the whole test, so a
    // loop that looks at the errors of one case has to clear them first.
    test::RecordingPrompts Prompts;
};

// Three checks per kind: the section saved from the dialog equals the one spelled by hand, the
// reopened package shows the same kind, and a dialog loaded with it returns a connection equal to
// the one first made. The last catches a value that is saved correctly but lost on loading.
TEST_F(ReaderDialog, EveryKindIsSavedAsWrittenByHandAndReopensWithItsValues)
{
    for (const TKindCase &row : KindCases()) {
        SCOPED_TRACE(SourceKindOf(row.Kind).Form.Caption.toStdString());
        // The starting point is the reader configuration of a new model, the one BaseSource writes
        // out. If its defaults change, BaseSource has to change with them or the rows fail
        // together.
        TReaderConnection start = TImpEdModel().GetRConnection();
        if (row.Start)
            row.Start(start);
        const TReaderConnection made = MadeInDialog(start, [&](TReaderPropFrm &D) {
            // MadeInDialog disables the buttons of some kinds, and clicking a disabled button does
            // nothing. For those kinds the row's Start has already set the kind, and the check
            // that follows holds for both ways.
            if (D.KindButton(row.Kind)->isEnabled())
                D.KindButton(row.Kind)->click();
            EXPECT_TRUE(D.KindButton(row.Kind)->isChecked());
            row.Set(D);
        });
        QStringList saved;
        // One file name serves all rows; each save replaces the package of the row before, and the
        // file is read back before the next row begins.
        const TReaderConnection reopened = SavedAndReopened(made, Dir + "/kind.qpk", saved);
        EXPECT_EQ(SourceSection(saved),
                  test::HandWrittenSection(QString::fromLatin1(BaseSource), row.Expected));
        // This dialog does not get DisableEditorKinds, and OK is not pressed. It only loads the
        // reopened connection and gives it back, so a difference from the one made comes from
        // saving, opening or loading.
        TReaderPropFrm shown;
        shown.SetConnection(reopened);
        shown.show();
        EXPECT_TRUE(shown.KindButton(row.Kind)->isChecked());
        EXPECT_TRUE(shown.Connection() == made);
    }
}

// A configuration with one setting missing and the complaint expected for it. Message is compared
// with the last error recorded, word for word, and Tab is an index into the array of pages built
// in the loop.
struct TCheckCase
{
    const char *Name;
    std::function<void(TReaderConnection &)> Set;
    QString Message;
    // The tab shown: 0 "General", 1 the connection tab, 2 "Source Data".
    int Tab;
};

// Every row leaves a single setting out while those checked earlier are filled in, so the rows
// together also fix the order of the checks. The description is mandatory here, because the dialog
// keeps its default, unlike in MadeInDialog.
TEST_F(ReaderDialog, OkNamesTheFirstMissingSettingShowsItsTabAndStaysOpen)
{
    // Returns a setter that fills in what is common to the kinds: a description, table mode and
    // one table named "t". What stays empty is then the setting special to the kind. Kind and
    // Tables are captured by value because the returned function is called long after this one has
    // ended.
    const auto kind = [](TDataSourceType Kind, const QString &Tables = "t") {
        return [Kind, Tables](TReaderConnection &C) {
            C.ConnectionType = Kind;
            C.Description = "d";
            C.IsTable = true;
            C.Tables = Tables;
        };
    };
    const std::vector<TCheckCase> cases = {
        {"description of blanks", [](TReaderConnection &C) { C.Description = "   "; },
         "Please provide the Description", 0},
        {"no table", kind(dsODBC, ""), "Please provide Source table name", 2},
        {"statement of blanks",
         [&](TReaderConnection &C) {
             // The common setter runs first and the row's own changes follow; the other way round
             // it would set IsTable back to true. With IsTable false the table "t" no longer
             // counts, and a statement of blanks and line breaks is treated as missing.
             kind(dsODBC)(C);
             C.IsTable = false;
             C.SelectStatement = " \r\n ";
         },
         "Please provide Source Select Statement", 2},
        {"DSN of blanks",
         [&](TReaderConnection &C) {
             kind(dsODBC)(C);
             C.Logon.Server = "  ";
         },
         "Please provide ODBC DSN Name", 1},
        {"MySQL host", kind(dsMySql), "Please provide Server/Host name", 1},
        {"MySQL database",
         [&](TReaderConnection &C) {
             // With a host given, the check moves on to the database. The row before leaves the
             // host empty and gets the host message, so the two rows show that the host is asked
             // for first.
             kind(dsMySql)(C);
             C.Logon.Server = "h";
         },
         "Please provide Server Database name", 1},
        {"SQLite file", kind(dsSqLite), "Please provide Server Database name", 1},
        {"Oracle", kind(dsOracle), "Please provide Oracle TNS name", 1},
        {"DBF folder", kind(dsDbf), "Please provide Source Directory name", 1},
        {"file system folder", kind(dsFileSystem), "Please provide Source Directory name", 1},
        {"Excel file of blanks",
         [&](TReaderConnection &C) {
             kind(dsExcel)(C);
             C.SourceFile = " ";
         },
         "Please provide Source Excel file name", 1},
        {"JSON file", kind(dsJson), "Please provide Source JSON file name", 1},
        {"Access file", kind(dsAccess), "Please provide Source Access Database Name", 1},
        {"QVX file", kind(dsQVX), "Please provide Source QVX File Name", 1},
        {"QVD file", kind(dsQVD), "Please provide Source QVD File Name", 1},
        {"RSS address", kind(dsRSS), "Please provide URL", 1},
        {"OData address", kind(dsODATA), "Please provide URL", 1},
        {"XML file", kind(dsXML), "Please provide XML file name", 1},
        {"XML record tag",
         [&](TReaderConnection &C) {
             // The file name and one of the two tags are given, so the complaint is about the
             // other tag. The next row turns this round. The file name just has to be there for
             // the check to get past it.
             kind(dsXML)(C);
             C.SourceFile = "/none.xml";
             C.Xml.TableTag = "t";
         },
         "Please provide XML record tag", 1},
        {"XML table tag",
         [&](TReaderConnection &C) {
             kind(dsXML)(C);
             C.SourceFile = "/none.xml";
             C.Xml.RecordTag = "r";
         },
         "Please provide XML table tag", 1},
        {"event log computer", kind(dsEventLog), "Please provide computer name", 1},
        {"event log type",
         [&](TReaderConnection &C) {
             kind(dsEventLog)(C);
             // Naming the computer takes the check past its first question; the empty log name is
             // then what it stops at.
             C.Logon.Server = "here";
             C.Logon.Database = "";
         },
         "Please provide log type", 1},
        {"Google spreadsheet", kind(dsGoogleSpreadsheet, ""), "Please provide Google Spreadsheet name", 1},
        {"OLE DB text", kind(dsOleDb), "Please provide source connection string", 1},
        {"JDBC text", kind(dsJDBC), "Please provide source connection string", 1},
        {"BDE driver", kind(dsBDE), "Please provide Driver Name", 1},
        {"Salesforce two tables", kind(dsSalesForce, "a;b"), "Please select just one table", 2},
        {"POP3 host of blanks",
         [&](TReaderConnection &C) {
             // A tab counts as a blank too, so a host made of a tab and a space is reported as
             // missing.
             kind(dsEmail)(C);
             C.Logon.Server = "\t ";
         },
         "Please provide Server/Host name", 1},
    };
    for (const TCheckCase &row : cases) {
        SCOPED_TRACE(row.Name);
        TReaderConnection c;
        // The kind for a row that sets none, which is the first row: it only blanks the
        // description, and that is complained about before anything of the source.
        c.ConnectionType = dsText;
        row.Set(c);
        TReaderPropFrm dialog;
        dialog.SetConnection(c);
        dialog.show();
        // Loading and showing the dialog may report something of its own, for example for an XML
        // file that cannot be read. The list is emptied after that, so what it holds below comes
        // from pressing OK.
        Prompts.Errors.clear();
        test::NamedChild<QPushButton>(dialog, "OKBtn").click();
        // Stops the test when nothing was reported, since last() must not be called on an empty
        // list.
        ASSERT_FALSE(Prompts.Errors.isEmpty());
        EXPECT_EQ(Prompts.Errors.last(), row.Message);
        // The order has to match the numbers used in the rows: 0 the general page, 1 the
        // connection page, 2 the source data page.
        QWidget *tabs[] = {&test::NamedChild<QWidget>(dialog, "tsGeneral"),
                           &test::NamedChild<QWidget>(dialog, "tsODBC"),
                           &test::NamedChild<QWidget>(dialog, "tsSourceData")};
        EXPECT_EQ(test::NamedChild<QTabWidget>(dialog, "PageControl1").currentWidget(), tabs[row.Tab]);
        EXPECT_TRUE(dialog.isVisible());
    }

    // Salesforce reads one statement as well as one table.
    TReaderConnection salesforce;
    // The same two tables that were refused in the rows above are still set, but the statement is
    // what is read now. The count of tables must not matter then, and OK has to accept without a
    // message.
    kind(dsSalesForce, "a;b")(salesforce);
    salesforce.IsTable = false;
    salesforce.SelectStatement = "select Id from Account";
    TReaderPropFrm dialog;
    dialog.SetConnection(salesforce);
    dialog.show();
    Prompts.Errors.clear();
    test::NamedChild<QPushButton>(dialog, "OKBtn").click();
    EXPECT_EQ(Prompts.Errors, QStringList());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The dialog opens on its first field, and Tab walks every page a kind shows in the order its
// fields are shown: kinds whose connection pages differ (a file, a data source, servers with
// and without a list of names, a mail box, an FTP site, the directory).
TEST_F(ReaderDialog, TabWalksEveryPageOfAKindInTheOrderItsFieldsAreShown)
{
    TReaderPropFrm dialog;
    dialog.SetConnection(TImpEdModel().GetRConnection());
    // Tab keys go to the widget with the focus, so the walk makes sense only in a window that is
    // really shown and active. Without that the test ends here instead of failing at each
    // comparison.
    ASSERT_TRUE(test::ShowForKeys(&dialog));
    const test::TTabWalk opened = test::WalkTabs(&dialog);
    // Guards the comparisons below against passing on empty or nearly empty lists, where walked
    // and shown would agree without proving anything.
    ASSERT_GE(opened.Shown.size(), 4);
    EXPECT_EQ(opened.OpensOn, opened.Shown.mid(0, 1)) << "it opens on its first field";
    EXPECT_EQ(opened.Walked, opened.Shown);
    for (TDataSourceType kind :
         {dsText, dsXML, dsODBC, dsMySql, dsSqlServer, dsEmail, dsImap, dsFTP, dsActiveDirectory}) {
        // This dialog did not get DisableEditorKinds, so kinds such as e-mail and FTP can be
        // chosen with their buttons as well.
        dialog.KindButton(kind)->click();
        QTabWidget &pages = test::NamedChild<QTabWidget>(dialog, "PageControl1");
        // The walk with Ctrl+Tab is compared with the pages after the current one, so it has to
        // start from the first page whatever page the previous kind ended on.
        pages.setCurrentIndex(0);
        // Ctrl+Tab opens the pages shown and passes over the hidden ones.
        EXPECT_EQ(test::CtrlTabPages(&pages), test::ShownPagesAfterCurrent(&pages))
            << SourceKindOf(kind).Form.Caption.toStdString();
        for (int page = 0; page < pages.count(); ++page) {
            // Which pages are shown depends on the kind. A hidden page has no fields to walk and
            // cannot be made the current one in a useful way.
            if (!pages.isTabVisible(page))
                continue;
            SCOPED_TRACE((SourceKindOf(kind).Form.Caption + " / " + pages.tabText(page)).toStdString());
            pages.setCurrentIndex(page);
            const test::TTabWalk walk = test::WalkTabs(&dialog);
            EXPECT_EQ(walk.Walked, walk.Shown);
        }
    }
    // The two pairs of the restrictions page are chosen apart.
    test::NamedChild<QRadioButton>(dialog, "rbReadFirstRecords").click();
    EXPECT_TRUE(test::NamedChild<QRadioButton>(dialog, "rbReadAllTables").isChecked());
    test::NamedChild<QRadioButton>(dialog, "rbReadFirstTables").click();
    EXPECT_TRUE(test::NamedChild<QRadioButton>(dialog, "rbReadFirstRecords").isChecked());
}

// A kind that has a host name typed shows a plain box for it, with no list to drop; a kind that
// lists its names shows the combo box. Either way the name typed is the one stored.
TEST_F(ReaderDialog, AHostNameIsTypedInAPlainBoxAndStoredAsTyped)
{
    TReaderPropFrm dialog;
    dialog.SetConnection(TImpEdModel().GetRConnection());
    dialog.show();
    // The box is looked up inside the host control, as its name is too general to search for in
    // the whole dialog. The reference stays good for the test because the dialog outlives the loop
    // and keeps the widget.
    QLineEdit &plainBox =
        test::NamedChild<QLineEdit>(test::NamedChild<TZelHostBox>(dialog, "pHost"), "Plain");
    for (const auto &[kind, plain] : {std::pair(dsEmail, true), std::pair(dsImap, true),
                                      std::pair(dsMySql, true), std::pair(dsODBC, false)}) {
        SCOPED_TRACE(SourceKindOf(kind).Form.Caption.toStdString());
        dialog.KindButton(kind)->click();
        // isVisible() is false for a widget on a page that is not the current one. Without this
        // step both boxes would count as hidden, and the checks on which one is shown would be
        // meaningless.
        test::NamedChild<QTabWidget>(dialog, "PageControl1")
            .setCurrentWidget(&test::NamedChild<QWidget>(dialog, "tsODBC"));
        EXPECT_EQ(plainBox.isVisible(), plain);
        EXPECT_EQ(test::NamedChild<QComboBox>(dialog, "cbServer").isVisible(), !plain);
        QWidget *box =
            plain ? static_cast<QWidget *>(&plainBox) : &test::NamedChild<QComboBox>(dialog, "cbServer");
        box->setFocus();
        // The name typed for the previous kind may still be in the box. Selecting it first makes
        // the typing replace it; otherwise the second round could give the name twice in a row.
        QTest::keySequence(box, QKeySequence::SelectAll);
        QTest::keyClicks(box, "mail.example.com");
        EXPECT_EQ(dialog.Connection().Logon.Server, "mail.example.com");
    }
    TReaderConnection stored;
    stored.ConnectionType = dsEmail;
    stored.Logon.Server = "pop.example.com";
    // The loop ended on a kind with the combo box. Loading an e-mail configuration has to switch
    // back to the plain box and fill it, not just the combo box that was in use.
    dialog.SetConnection(stored);
    EXPECT_EQ(plainBox.text(), "pop.example.com") << "a stored host shows in the plain box";
    EXPECT_EQ(dialog.Connection().Logon.Server, "pop.example.com");
}

// Covers configurations whose kind the dialog cannot offer. No button may be checked for them, and
// pressing OK must return the stored kind and server rather than fall back to the kind of some
// button.
TEST_F(ReaderDialog, AKindWithoutAButtonIsKeptAsStored)
{
    for (TDataSourceType kind : {dsNone, dsSMTP, dsTDE, dsSugarCRM}) {
        SCOPED_TRACE(int(kind));
        TReaderConnection c;
        c.ConnectionType = kind;
        c.Logon.Server = "kept";
        const TReaderConnection made = MadeInDialog(c, [](TReaderPropFrm &D) {
            for (QRadioButton *button :
                 test::NamedChild<QGroupBox>(D, "gbDataSourceType").findChildren<QRadioButton *>())
                EXPECT_FALSE(button->isChecked()) << button->text().toStdString();
        });
        EXPECT_EQ(made.ConnectionType, kind);
        EXPECT_EQ(made.Logon.Server, "kept");
    }

    // The editor's Data Source Options keep it too.
    TZelTEdit edit;
    TReaderConnection none = TImpEdModel().GetRConnection();
    none.ConnectionType = dsNone;
    edit.Editor().SetRConnection(none);
    // The handler is registered before the click below because that click does not return until
    // the dialog is closed. The handler runs while the dialog is open and ends it by pressing OK;
    // without it the test would wait there.
    test::OnNextModal([](QWidget *Modal) {
        auto *dialog = qobject_cast<TReaderPropFrm *>(Modal);
        EXPECT_EQ(dialog->windowTitle(), "Data Source Options");
        EXPECT_FALSE(test::NamedChild<QLineEdit>(*dialog, "eDescription").isVisible());
        QTabWidget &pages = test::NamedChild<QTabWidget>(*dialog, "PageControl1");
        EXPECT_FALSE(pages.isTabVisible(pages.indexOf(&test::NamedChild<QWidget>(*dialog, "tsRejected"))));
        // These are the kinds the package editor does not let the user choose. KindCases sets them
        // through Start for the same reason, and ODBC is checked afterwards to show that the
        // buttons are not disabled altogether.
        for (TDataSourceType listener : {dsHL7, dsHTTP, dsFTP, dsMQ, dsEmail, dsImap})
            EXPECT_FALSE(dialog->KindButton(listener)->isEnabled());
        EXPECT_TRUE(dialog->KindButton(dsODBC)->isEnabled());
        test::NamedChild<QPushButton>(*dialog, "OKBtn").click();
    });
    edit.Editor().tbSourcePropertiesClick();
    EXPECT_EQ(edit.Editor().GetRConnection().ConnectionType, dsNone);
}

// Tab into the source kinds lands on the checked kind, and the next Tab leaves them.
TEST_F(ReaderDialog, TabIntoTheKindsLandsOnTheCheckedKind)
{
    // The kinds chosen are ones with different buttons, so landing on a fixed button of the group,
    // such as the first, would fail for at least two of them.
    for (const TDataSourceType kind : {dsText, dsSqLite, dsJson}) {
        SCOPED_TRACE(int(kind));
        TReaderConnection c;
        c.ConnectionType = kind;
        TReaderPropFrm dialog;
        dialog.SetConnection(c);
        ASSERT_TRUE(test::ShowForKeys(&dialog));
        auto &description = test::NamedChild<QLineEdit>(dialog, "eDescription");
        description.setFocus(Qt::TabFocusReason);
        QTest::keyClick(&description, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), dialog.KindButton(kind));
        // Space on the checked button must leave the kind as it is. If the focus sat on another
        // button, the key would choose that one and the stored kind would change without the user
        // meaning it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_EQ(dialog.Connection().ConnectionType, kind);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_FALSE(qobject_cast<QRadioButton *>(QApplication::focusWidget()))
            << QApplication::focusWidget()->objectName().toStdString();
    }
}

TEST_F(ReaderDialog, ListsAreQuotedWhereAnEntryHoldsQuotesBlanksOrTheSeparator)
{
    TReaderConnection c;
    c.ConnectionType = dsODBC;
    // Three entries once the quoting is undone: plain, then my "big" table, then a;b. Doubled
    // quotes stand for one quote, and a separator inside quotes does not split. Table differs from
    // the list in letter case to show that its spelling is kept.
    c.Tables = "plain;\"my \"\"big\"\" table\";\"a;b\"";
    c.Table = "PLAIN";
    c.LineTerminator = "{LF},{CR}+{LF}";
    // The driver parameters are quoted in the same way but separated by commas. They decode to
    // PATH=/my data, USER NAME=x"y and LEVEL=7, and each is split at "=" into the two columns of
    // the grid.
    c.Driver.BDEParameters = "\"PATH=/my data\",\"USER NAME=x\"\"y\",LEVEL=7";
    TReaderPropFrm dialog;
    dialog.SetConnection(c);
    ASSERT_EQ(test::NamedChild<QListWidget>(dialog, "lbSourceTables").count(), 3);
    // The entry in the middle stays at index 1 whether the list is in the given order or sorted,
    // so this line checks the decoding and not the sorting. The sorted order is checked on the
    // text returned below.
    EXPECT_EQ(test::NamedChild<QListWidget>(dialog, "lbSourceTables").item(1)->text(), "my \"big\" table");
    ASSERT_EQ(test::NamedChild<QTableWidget>(dialog, "gBDEParameters").rowCount(), 3);
    EXPECT_EQ(test::NamedChild<QTableWidget>(dialog, "gBDEParameters").item(1, 0)->text(), "USER NAME");
    EXPECT_EQ(test::NamedChild<QTableWidget>(dialog, "gBDEParameters").item(1, 1)->text(), "x\"y");
    const TReaderConnection back = dialog.Connection();
    // The chosen tables are kept sorted; the table read first keeps its name.
    EXPECT_EQ(back.Tables, "\"a;b\";\"my \"\"big\"\" table\";plain");
    EXPECT_EQ(back.Table, "PLAIN");
    EXPECT_EQ(back.LineTerminator, c.LineTerminator);
    EXPECT_EQ(back.Driver.BDEParameters, c.Driver.BDEParameters);

    // An entry that names no table is dropped; a name of blanks only is a name.
    c.Tables = "a;;b";
    // Table still says PLAIN from before, and that name is not in the new list. The table read
    // first therefore falls back to the first entry, a.
    dialog.SetConnection(c);
    EXPECT_EQ(dialog.Connection().Tables, "a;b");
    EXPECT_EQ(dialog.Connection().Table, "a");
}

TEST_F(ReaderDialog, TlsIsStoredOnlyWhereTheKindShowsIt)
{
    TReaderConnection c;
    c.ConnectionType = dsEmail;
    c.Tls.Mode = 2;
    // Follows one mode through a change of kinds. Mode 2 is shown by the e-mail kind and kept, it
    // is 0 once a kind without the choice is picked, the check box of MySQL turns it into 0 or 1,
    // and the FTP kind uses its number as a list index again.
    TReaderPropFrm dialog;
    dialog.SetConnection(c);
    dialog.show();
    EXPECT_EQ(test::NamedChild<QComboBox>(dialog, "cbEncryption").currentText(), "Implicit TLS");
    EXPECT_EQ(dialog.Connection().Tls.Mode, 2);
    // The POP3 choice does not travel into another kind.
    dialog.KindButton(dsODBC)->click();
    EXPECT_EQ(dialog.Connection().Tls.Mode, 0);
    dialog.KindButton(dsMySql)->click();
    // The box is cleared first so that the following setChecked(true) is a real change whatever
    // state the earlier kinds left it in.
    test::NamedChild<QCheckBox>(dialog, "cbUseSSL").setChecked(false);
    EXPECT_EQ(dialog.Connection().Tls.Mode, 0);
    test::NamedChild<QCheckBox>(dialog, "cbUseSSL").setChecked(true);
    EXPECT_EQ(dialog.Connection().Tls.Mode, 1);
    c.ConnectionType = dsFTP;
    c.Tls.Mode = 4;
    dialog.SetConnection(c);
    EXPECT_EQ(test::NamedChild<QComboBox>(dialog, "cbServerType").currentIndex(), 4);
    EXPECT_EQ(dialog.Connection().Tls.Mode, 4);
}

// Three numbers stand for the choice of data ports, and the checked button is derived from them. A
// single port alone means one port, three zeros mean automatic, and a single port together with a
// range fits no button.
TEST_F(ReaderDialog, FtpDataPortsFollowTheChosenButton)
{
    TReaderConnection c;
    c.ConnectionType = dsFTP;
    c.DataPort = 2000;
    TReaderPropFrm dialog;
    dialog.SetConnection(c);
    EXPECT_TRUE(test::NamedChild<QRadioButton>(dialog, "rbDataPortOne").isChecked());
    // Both a port and a range: none of the buttons, the numbers unchanged.
    c.DataPortFrom = 3000;
    c.DataPortTo = 3010;
    dialog.SetConnection(c);
    EXPECT_FALSE(test::NamedChild<QRadioButton>(dialog, "rbDataPortAuto").isChecked() ||
                 test::NamedChild<QRadioButton>(dialog, "rbDataPortOne").isChecked() ||
                 test::NamedChild<QRadioButton>(dialog, "rbDataPortRange").isChecked());
    // Reading the connection while no button is checked must not tidy the numbers up: 2000, 3000
    // and 3010 come back as they were stored.
    TReaderConnection back = dialog.Connection();
    EXPECT_EQ(std::tuple(back.DataPort, back.DataPortFrom, back.DataPortTo), std::tuple(2000, 3000, 3010));
    // Choosing the range clears the single port and keeps the range, so 2000, 3000, 3010 turns
    // into 0, 3000, 3010. Choosing automatic afterwards clears the rest to zeros.
    test::NamedChild<QRadioButton>(dialog, "rbDataPortRange").click();
    EXPECT_FALSE(test::NamedChild<QSpinBox>(dialog, "seDataPort").isEnabled());
    back = dialog.Connection();
    EXPECT_EQ(std::tuple(back.DataPort, back.DataPortFrom, back.DataPortTo), std::tuple(0, 3000, 3010));
    test::NamedChild<QRadioButton>(dialog, "rbDataPortAuto").click();
    back = dialog.Connection();
    EXPECT_EQ(std::tuple(back.DataPort, back.DataPortFrom, back.DataPortTo), std::tuple(0, 0, 0));
}

TEST_F(ReaderDialog, AMalformedXmlSourceIsReportedAndTheDialogShown)
{
    const QString file = Dir + "/broken.xml";
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The element order is opened and not closed, so the text ends in a mismatched tag and cannot
    // be parsed.
    out.write("<orders><order><id>1</id></orders>");
    out.close();
    TReaderConnection c;
    c.ConnectionType = dsXML;
    c.SourceFile = file;
    TReaderPropFrm dialog;
    dialog.SetConnection(c);
    dialog.show();
    // One report, not one for loading and another for showing. The size is asserted because the
    // next line takes the first element.
    ASSERT_EQ(Prompts.Errors.size(), 1);
    EXPECT_TRUE(Prompts.Errors[0].contains("broken.xml")) << Prompts.Errors[0].toStdString();
    EXPECT_TRUE(dialog.isVisible());

    // A file that parses lists its element names in both tag lists.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write("<orders><order><id>1</id><dc:x xmlns:dc='u'/></order></orders>");
    out.close();
    dialog.UpdateTablesList();
    // Four different element names: orders, order, id and dc:x. The last is listed with its
    // prefix, as it is written in the document.
    EXPECT_EQ(test::NamedChild<QComboBox>(dialog, "cbTableTag").count(), 4);
    EXPECT_EQ(test::NamedChild<QComboBox>(dialog, "cbRecordTag").findText("dc:x"),
              test::NamedChild<QComboBox>(dialog, "cbTableTag").findText("dc:x"));
    EXPECT_GE(test::NamedChild<QComboBox>(dialog, "cbRecordTag").findText("order"), 0);
    // Still the single error from the broken file: reading the corrected one has added none.
    EXPECT_EQ(Prompts.Errors.size(), 1);

    // "Browse Data" opens the XML editor on the file; its transformation is kept and the tags
    // listed are those of the transformed document.
    const QString xslt = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                         "<xsl:template match='/'><t><r><n/></r></t></xsl:template></xsl:stylesheet>";
    // Registered before the action is triggered, since the editor opens modally and holds that
    // call until it is closed. The handler sees the text of the file, puts in the stylesheet and
    // accepts.
    test::OnNextModal([&](QWidget *Modal) {
        auto *editor = qobject_cast<TXSLTTransDlgFrm *>(Modal);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->windowTitle(), "Xml Editor");
        EXPECT_TRUE(editor->TestXml().contains("<orders>"));
        editor->SetXslt(xslt);
        test::NamedChild<QPushButton>(*editor, "OKBtn").click();
    });
    test::NamedChild<QCheckBox>(dialog, "cbTransformXML").setChecked(true);
    test::NamedChild<QAction>(dialog, "tbBrowseData").trigger();
    EXPECT_EQ(dialog.Connection().XMLTransformation, xslt);
    // The stylesheet ignores its input and produces t, r and n, so three names replace the four of
    // the file itself.
    EXPECT_EQ(test::NamedChild<QComboBox>(dialog, "cbTableTag").count(), 3);
    EXPECT_GE(test::NamedChild<QComboBox>(dialog, "cbTableTag").findText("n"), 0);
}

TEST_F(ReaderDialog, TheTablesMaskKeepsTheTablesPickedByHandAndChoosesAsTheRunWill)
{
    TReaderConnection c;
    c.ConnectionType = dsODBC;
    c.IsTable = true;
    c.Tables = "Orders";
    TReaderPropFrm dialog;
    dialog.SetConnection(c);
    // The full list of tables is filled by hand in place of one fetched from a source. The four
    // names differ in letter case and length, so that t? fits a single one.
    test::NamedChild<QListWidget>(dialog, "lb").addItems({"T1", "t2", "Orders", "Tx3"});
    test::NamedChild<QLineEdit>(dialog, "eSearch").setText("t?");
    ASSERT_EQ(test::NamedChild<QListWidget>(dialog, "lbAlTables").count(), 1)
        << "only t2 holds a small t before one more character";
    EXPECT_EQ(test::NamedChild<QListWidget>(dialog, "lbAlTables").item(0)->text(), "t2");
    // The search is emptied before the mask is tried, so what is chosen afterwards is the work of
    // the mask and not of the filtered list.
    test::NamedChild<QLineEdit>(dialog, "eSearch").clear();
    test::NamedChild<QCheckBox>(dialog, "cbUseTablesMask").click();
    // The mask is typed with key events, as setText on a line edit does not emit textEdited. The
    // box starts empty, so the text ends as t?.
    QTest::keyClicks(&test::NamedChild<QLineEdit>(dialog, "eTablesMask"), "t?");
    QStringList chosen;
    for (int i = 0; i < test::NamedChild<QListWidget>(dialog, "lbSourceTables").count(); ++i)
        chosen << test::NamedChild<QListWidget>(dialog, "lbSourceTables").item(i)->text();
    // What the run will read: letter case counts there, so it does here, as in the search.
    EXPECT_EQ(chosen, QStringList({"t2"}));
    // Switched off, the mask gives the hand-picked tables back.
    test::NamedChild<QCheckBox>(dialog, "cbUseTablesMask").click();
    ASSERT_EQ(test::NamedChild<QListWidget>(dialog, "lbSourceTables").count(), 1);
    EXPECT_EQ(test::NamedChild<QListWidget>(dialog, "lbSourceTables").item(0)->text(), "Orders");
}

TEST_F(ReaderDialog, TheGoogleRefreshTokenIsMaskedAndItsPackageOwnerOnly)
{
    TReaderConnection c = TImpEdModel().GetRConnection();
    c.ConnectionType = dsGoogleSpreadsheet;
    c.Table = c.Tables = "Sales=abc";
    c.Service.Security_Token = "1//refresh-token";
    TReaderPropFrm dialog;
    dialog.SetConnection(c);
    EXPECT_EQ(test::NamedChild<QLineEdit>(dialog, "eSecurityToken").echoMode(), QLineEdit::Password);
    QStringList saved;
    // The returned connection is of no interest here; the call is made for the file it leaves
    // behind.
    SavedAndReopened(dialog.Connection(), Dir + "/google.qpk", saved);
    struct stat info = {};
    ASSERT_EQ(stat(QFile::encodeName(Dir + "/google.qpk").constData(), &info), 0);
    // The mask 0777 takes the file type out of st_mode and leaves the permission bits. 0600 means
    // the owner may read and write and nobody else may do either, which is needed because the file
    // holds the token.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    TZelTEdit edit;
    edit.SetParseConnection(true);
    // The package names no target table: the target dialog that opens for it is cancelled.
    test::OnNextModal([](QWidget *Modal) { static_cast<QDialog *>(Modal)->reject(); });
    edit.Editor().SetTemplateFileName(Dir + "/google.qpk");
    // The package is read back from the text box the user sees. The token has to be replaced by
    // asterisks there, and no part of it may be left anywhere else in the script.
    const QString shown = test::NamedChild<TTextEditorFrame>(edit.Editor(), "seScript").Text();
    EXPECT_TRUE(shown.contains("Security_Token=********"));
    EXPECT_FALSE(shown.contains("refresh-token"));
}

TEST_F(ReaderDialog, BuildConnectionStringEditsTheOleDbTextInTheKeywordGrid)
{
    // The extended properties contain a semicolon of their own and are held together by quotes.
    // The grid has to show them as one value; splitting at each semicolon would cut the value off
    // after the driver.
    const QString text =
        "Provider=MSDASQL;Data Source=Sales;Extended Properties=\"DRIVER={SQLite3};Database=a b.db\"";
    test::OnNextModal([](QWidget *Modal) {
        auto *grid = qobject_cast<TConnectionTextDlgFrm *>(Modal);
        ASSERT_NE(grid, nullptr);
        auto &keywords = test::NamedChild<TConnectionAttributesGrid>(*grid, "Attributes");
        EXPECT_EQ(keywords.Value("Extended Properties"), "DRIVER={SQLite3};Database=a b.db");
        // A value with both a semicolon and a quote forces the text that is built to quote and to
        // double. The password is compared after the text has been parsed again, so the exact form
        // of the quoting is left open.
        keywords.SetValue("Password", "pa;ss\"word");
        test::NamedChild<QPushButton>(*grid, "OKBtn").click();
    });
    TReaderConnection c;
    c.ConnectionType = dsOleDb;
    c.Logon.Server = text;
    TReaderPropFrm dialog;
    dialog.SetConnection(c);
    dialog.show();
    test::NamedChild<QAction>(dialog, "tbBuildConnection").trigger();
    // What the OLE DB layer reads from the text built.
    TOdbcLogon logon;
    QString error;
    // ASSERT is used because the logon is filled by this call, and the comparisons below would say
    // nothing if the text could not be read.
    ASSERT_TRUE(OleDbToOdbcLogon(dialog.Connection().Logon.Server, logon, error)) << error.toStdString();
    EXPECT_EQ(logon.Dsn, "Sales");
    EXPECT_EQ(logon.Password, "pa;ss\"word");
    EXPECT_TRUE(logon.ConnectionString.startsWith("DRIVER={SQLite3};Database=a b.db"))
        << logon.ConnectionString.toStdString();
}

// Packages made in the dialog run as the ones written by hand do.
TEST_F(ReaderDialog, BrowseDataPicksATableAndOnlyAnEditedStatementReplacesTheSelect)
{
    const QString dir = test::CopySamplePackage();
    TReaderConnection c;
    c.ConnectionType = dsSqLite;
    c.Logon.Database = dir + "/sample.db";
    c.SelectStatement = "select * from customers";
    // The browser's stored text would replace the opener's.
    LocalMachineStorage().Write("SQL\\", "se.Lines", QVariant());
    // Opens a new dialog from the same configuration on each call, so a table picked in the first
    // run is not there in the second. The references captured by the handler stay valid because
    // the trigger returns after the browser has closed.
    const auto browse = [&](const std::function<void(TTableBrowserFrm &)> &Action) {
        TReaderPropFrm dialog;
        dialog.DescriptionIsMandatory = false;
        dialog.SetConnection(c);
        dialog.show();
        test::OnNextModal([&](QWidget *Modal) {
            auto *browser = qobject_cast<TTableBrowserFrm *>(Modal);
            ASSERT_NE(browser, nullptr);
            // The browser has to start with the statement of the source. That is the text against
            // which an edit is noticed, and an unedited one must not replace the select.
            EXPECT_EQ(browser->SqlText(), "select * from customers");
            Action(*browser);
            test::NamedChild<QPushButton>(*browser, "OKBtn").click();
        });
        test::NamedChild<QAction>(dialog, "tbBrowseData").trigger();
        return dialog.Connection();
    };
    TReaderConnection picked = browse([](TTableBrowserFrm &B) {
        ASSERT_EQ(test::NamedChild<QListWidget>(B, "lbTables").count(), 1);
        test::NamedChild<QListWidget>(B, "lbTables").setCurrentRow(0);
    });
    // Two layers of quotes: the browser gives the table as "customers" with its quotes, and the
    // list then doubles them and wraps the entry. The statement is compared separately to show
    // that picking a table leaves it alone.
    EXPECT_EQ(picked.Tables, "\"\"\"customers\"\"\"");
    EXPECT_EQ(picked.SelectStatement.trimmed(), "select * from customers");
    TReaderConnection edited = browse([](TTableBrowserFrm &B) {
        test::NamedChild<TSqlFrm>(B, "sql").SetSqlText("select id from customers");
    });
    EXPECT_EQ(edited.SelectStatement.trimmed(), "select id from customers");
}

// The SQL button of the select statement opens the query builder on the source's database.
TEST_F(ReaderDialog, TheSqlButtonTakesTheQueryBuildersStatementOnOkOnly)
{
    TReaderConnection c;
    c.ConnectionType = dsSqLite;
    c.Logon.Database = test::CopySamplePackage() + "/sample.db";
    // The statement is the source here, not a table, so the statement box with its SQL button is
    // the one shown.
    c.IsTable = false;
    TReaderPropFrm dialog;
    dialog.DescriptionIsMandatory = false;
    dialog.SetConnection(c);
    dialog.show();
    EXPECT_TRUE(
        test::NamedChild<TTextEditorFrame>(dialog, "seSelect").Command(TTextEditorFrame::ecSQL)->isVisible());
    // The helper gets three functions: one opens the query builder, one reads the statement box
    // and one writes it. It can then run the builder without knowing this dialog, and the same
    // checks serve other places that open it.
    test::ExpectQueryBuilderOpener(
        [&] {
            test::NamedChild<TTextEditorFrame>(dialog, "seSelect")
                .Command(TTextEditorFrame::ecSQL)
                ->trigger();
        },
        [&] { return test::NamedChild<TTextEditorFrame>(dialog, "seSelect").Text(); },
        [&](const QString &Sql) { test::NamedChild<TTextEditorFrame>(dialog, "seSelect").SetText(Sql); });
    EXPECT_EQ(dialog.Connection().SelectStatement.trimmed(),
              test::NamedChild<TTextEditorFrame>(dialog, "seSelect").Text().trimmed());
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join('\n').toStdString();
}

class ReaderDialogRun : public ReaderDialog
{
protected:
    // Replaces the setup of the base class and does not call it: Dir is a copy of the sample
    // folder here, not an empty one.
    void SetUp() override { Dir = test::CopySamplePackage(); }

    // Runs Package in a fresh copy of the sample folder; the exit code and the target rows.
    std::pair<int, QStringList> RunCopy(const QString &Package)
    {
        const QString dir = test::CopySamplePackage();
        // QFile::copy does not overwrite. Files that the fresh sample already has, such as
        // sample.db, stay untouched, and what is added are the files the test has made in Dir.
        // Both runs therefore start from the same target database.
        for (const QString &name : QDir(Dir).entryList(QDir::Files))
            QFile::copy(Dir + "/" + name, dir + "/" + name);
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FERROLIN_COMMON_DOCUMENTS", dir);
        run.setProcessEnvironment(env);
        // Packages that name their files without a folder, such as customers.csv, are read from
        // this copy because it is the working directory of the runner.
        run.setWorkingDirectory(dir);
        run.start(test::binaryDir() + "/bin/ferrolin-run", {Package});
        EXPECT_TRUE(run.waitForFinished(120000));
        return {run.exitCode(), test::Sqlite(dir + "/sample.db", "select * from customers order by id")};
    }

    // The sample package opened in the editor with its reader set up anew in the dialog.
    void MakeInEditor(const QString &Saved, const std::function<void(TReaderPropFrm &)> &Action)
    {
        // The current folder is process-wide, so it is kept and put back at the end. While the
        // package is being made it is Dir, which lets relative names be found.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(Dir);
        TZelTEdit edit;
        edit.SetParseConnection(true);
        edit.Editor().SetTemplateFileName(Dir + "/customers.qpk");
        // The sample brings its own reader settings. They are replaced by those of a new model
        // before the dialog opens, so what the saved package reads comes from the dialog and from
        // Prepared.
        edit.Editor().SetRConnection(TImpEdModel().GetRConnection());
        test::OnNextModal([&](QWidget *Modal) {
            auto &dialog = *qobject_cast<TReaderPropFrm *>(Modal);
            Action(dialog);
            test::NamedChild<QPushButton>(dialog, "OKBtn").click();
        });
        edit.Editor().tbSourcePropertiesClick();
        // Runs after the dialog has closed and before the package is saved, so changes made to the
        // mappings here end up in the file.
        Prepared(edit.Editor());
        edit.Editor().Model.SavePackageFile(Dir + "/" + Saved);
        QDir::setCurrent(previous);
    }

    // The sample package written by hand to read Source (replacements in its source section) into
    // the same target, its mappings named as a database source's columns are: byhand.qpk.
    void WriteByHand(const std::vector<std::pair<QString, QString>> &Source)
    {
        QFile sample(test::sourceDir() + "/examples/customers.qpk");
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(sample.readAll());
        // The text is split where the target begins, and the replacements are made in the first
        // part. Keys such as Database= may occur in the target as well and have to keep their
        // values there.
        const qsizetype target = text.indexOf("\r\nDataTarget\r\n");
        ASSERT_GT(target, 0);
        QString source = text.left(target);
        QString rest = text.mid(target);
        for (const auto &[from, to] : Source) {
            // A replacement that finds nothing would leave the package reading the old source
            // without a word, so it ends the function. Callers wrap the call in
            // ASSERT_NO_FATAL_FAILURE because an ASSERT in here returns from this function and not
            // from the test.
            ASSERT_TRUE(source.contains(from)) << from.toStdString();
            source.replace(from, to);
        }
        // Renames the source columns on both sides: ":id=" becomes ":[ID]=" in the field list and
        // "MappedTo=id" becomes "MappedTo=[ID]" in the mappings. The colon, the equals sign and
        // the line end keep a name from matching inside a longer one.
        for (const QString field : {"id", "name", "city", "joined", "status"}) {
            source.replace(":" + field + "=", ":[" + field.toUpper() + "]=");
            ASSERT_TRUE(rest.contains("MappedTo=" + field + "\r\n")) << field.toStdString();
            rest.replace("MappedTo=" + field + "\r\n", "MappedTo=[" + field.toUpper() + "]\r\n");
        }
        QFile byHand(Dir + "/byhand.qpk");
        ASSERT_TRUE(byHand.open(QIODevice::WriteOnly));
        byHand.write((source + rest).toUtf8());
    }

    // The package made in the dialog, its mappings made anew to the source's columns, runs as
    // byhand.qpk does; the third source row has no name and is refused by both.
    void MakeAndCompare(const std::function<void(TReaderPropFrm &)> &Action)
    {
        // Gives the mappings the names WriteByHand uses, so field id is mapped to [ID]. It has to
        // be set before MakeInEditor, which calls it, and it replaces whatever the test had put
        // into Prepared.
        Prepared = [](TImpEdFrm &Editor) {
            for (TMappingRow &row : Editor.Model.FieldsList)
                row.MappedTo = "[" + row.Field.toUpper() + "]";
        };
        MakeInEditor("made.qpk", Action);
        EXPECT_EQ(Prompts.Errors, QStringList());
        // Of the three rows in PeopleRows two arrive, so the expected count is 2.
        ExpectSameRun("byhand.qpk", 2);
    }

    // made.qpk runs as ByHand does, both writing Rows rows.
    void ExpectSameRun(const QString &ByHand, int Rows)
    {
        const auto byHand = RunCopy(ByHand);
        const auto made = RunCopy("made.qpk");
        // The package written by hand must succeed by itself. Comparing the two exit codes alone
        // would also pass if both runs failed in the same way.
        EXPECT_EQ(byHand.first, 0);
        EXPECT_EQ(made.first, byHand.first);
        EXPECT_EQ(made.second, byHand.second);
        // The fixed count keeps two empty results from passing as equal.
        EXPECT_EQ(made.second.size(), Rows) << made.second.join("\n").toStdString();
    }

    // The rows every database source holds.
    static QString PeopleRows()
    {
        // One text of SQL values for SQLite and PostgreSQL alike. The dates are strings with the
        // day first, as 23/06/2012 shows. The nulls are in the optional columns of row 2 and in
        // the name of row 3, which is the row that gets refused.
        return "(1, 'Ada Lovelace', 'London', '10/12/2015', 'gold'), (2, 'Alan Turing', null, '23/06/2012', "
               "null), (3, null, 'Paris', '01/01/2001', 'x')";
    }

    // Changes a test wants in the editor between the dialog and the save. It does nothing by
    // default, so MakeInEditor can call it without a check.
    std::function<void(TImpEdFrm &)> Prepared = [](TImpEdFrm &) {};
};

TEST_F(ReaderDialogRun, ADelimitedTextSource)
{
    Prepared = [](TImpEdFrm &Editor) {
        // The file is chosen in the editor's source panel.
        test::NamedChild<TZelFileNameEdit>(Editor, "fe").SetText("customers.csv");
        // The signal is sent by hand to tell the editor that the entry is complete, as leaving the
        // box would. The relative name is found while editing and in the run, because both have
        // the folder of the package as current folder.
        emit test::NamedChild<TZelFileNameEdit>(Editor, "fe").EditingFinished();
    };
    MakeInEditor("made.qpk", [](TReaderPropFrm &D) {
        test::NamedChild<QRadioButton>(D, "rbDelimited").click();
        test::NamedChild<QComboBox>(D, "cbDelimiter").setEditText(",");
        test::NamedChild<QComboBox>(D, "cbQuote").setEditText("\"");
        test::NamedChild<QComboBox>(D, "cbFileEncoding").setCurrentIndex(2);
        test::NamedChild<QSpinBox>(D, "seHeader").setValue(1);
        // Takes the fourth line terminator offered and adds it to the chosen ones with the button,
        // as a row selected in the list has no effect until then.
        test::NamedChild<QListWidget>(D, "lbTerminators").setCurrentRow(3);
        test::NamedChild<QPushButton>(D, "btnAddTerminator").click();
    });
    // The sample package itself is the one written by hand here, so WriteByHand is not needed. It
    // writes four rows.
    ExpectSameRun("customers.qpk", 4);
}

TEST_F(ReaderDialogRun, ASQLiteSource)
{
    QProcess sqlite;
    sqlite.start("sqlite3",
                 {Dir + "/source.db",
                  "create table people (id, name, city, joined, status); insert into people values " +
                      PeopleRows() + ";"});
    // False when sqlite3 could not be started or did not end within 30 seconds. The rest of the
    // test needs the database file, so it stops here.
    ASSERT_TRUE(sqlite.waitForFinished(30000));
    // The line breaks in the search texts tie them to whole lines: without the one in front,
    // "Database=" could match the end of a longer key, and "SourceTable=" with its line end does
    // not match SourceTables. The name source.db is relative and is found in the copy of the
    // folder.
    ASSERT_NO_FATAL_FAILURE(WriteByHand({{"DataSourceType=TEXT", "DataSourceType=SQLITE"},
                                         {"\r\nDatabase=\r\n", "\r\nDatabase=source.db\r\n"},
                                         {"SourceTable=\r\n", "SourceTable=people\r\n"},
                                         {"SourceTables=\r\n", "SourceTables=people\r\n"},
                                         {"SourceIsTable=False", "SourceIsTable=True"},
                                         {"SourceFile=customers.csv", "SourceFile=source.db"}}));
    MakeAndCompare([this](TReaderPropFrm &D) {
        D.KindButton(dsSqLite)->click();
        test::NamedChild<TZelFileNameEdit>(D, "fe").SetText(Dir + "/source.db");
        // Fetches the real table list from the file, which has to be named first. The message
        // "Done!" shows that the fetch succeeded; value(0) gives an empty string instead of
        // failing when no message was recorded.
        test::NamedChild<QAction>(D, "tbUpdateList").trigger();
        EXPECT_EQ(Prompts.Informations.value(0), "Done!");
        ASSERT_EQ(test::NamedChild<QListWidget>(D, "lbAlTables").count(), 1);
        test::NamedChild<QListWidget>(D, "lbAlTables").setCurrentRow(0);
        test::NamedChild<QPushButton>(D, "btnAddTable").click();
    });
}

// The event log as the dialog offers it: this computer's name and a log the journal has (here the
// journal of a folder of the test's).
TEST_F(ReaderDialogRun, AnEventLogSource)
{
    const QString journal = test::makeTempDir();
    // Three entries with different facilities. The two with facility 4 and 10 turn up in the log
    // chosen below, and the kernel entry with facility 0 does not, so the result shows that the
    // log is selected and not simply read whole.
    test::WriteJournal(
        journal + "/system.journal",
        {{1700000000, {"MESSAGE=Ada Lovelace", "SYSLOG_IDENTIFIER=sshd", "SYSLOG_FACILITY=4", "PRIORITY=6"}},
         {1700000001, {"MESSAGE=kernel", "SYSLOG_FACILITY=0"}},
         {1700000002,
          {"MESSAGE=Alan Turing", "SYSLOG_IDENTIFIER=sudo", "SYSLOG_FACILITY=10", "PRIORITY=4"}}});
    // The date joined has no column here: that field is left out.
    Prepared = [](TImpEdFrm &Editor) {
        const std::map<QString, QString> columns = {
            {"id", "[RecNo]"}, {"name", "[Message]"}, {"city", "[Type]"}, {"status", "[Source]"}};
        // Fields without a column are removed before the loop, because at() throws for a name that
        // the map does not hold. In the sample that is the date joined.
        std::erase_if(Editor.Model.FieldsList,
                      [&](const TMappingRow &Row) { return !columns.count(Row.Field); });
        for (TMappingRow &row : Editor.Model.FieldsList)
            row.MappedTo = columns.at(row.Field);
    };
    MakeInEditor("made.qpk", [](TReaderPropFrm &D) {
        D.KindButton(dsEventLog)->click();
        ASSERT_EQ(test::NamedChild<QComboBox>(D, "cbServer").count(), 1);
        test::NamedChild<QComboBox>(D, "cbServer").setCurrentIndex(0);
        QStringList logs;
        for (int i = 0; i < test::NamedChild<QComboBox>(D, "cbDatabase").count(); ++i)
            logs << test::NamedChild<QComboBox>(D, "cbDatabase").itemText(i);
        EXPECT_EQ(logs, (QStringList{"Application", "Security", "System"}));
        // Index 1 is Security in the list just checked, so the package reads that log alone.
        test::NamedChild<QComboBox>(D, "cbDatabase").setCurrentIndex(1);
    });
    EXPECT_EQ(Prompts.Errors, QStringList());
    // Set after the package has been made and just before the run: RunCopy passes the environment
    // of this process on to the runner. It is removed straight afterwards so that later tests do
    // not read this journal.
    qputenv("FERROLIN_JOURNAL_DIRECTORY", journal.toUtf8());
    const auto run = RunCopy("made.qpk");
    qunsetenv("FERROLIN_JOURNAL_DIRECTORY");
    EXPECT_EQ(run.first, 0);
    // The record numbers count the entries that were taken, 1 and 2, with no gap for the kernel
    // entry between them. Priority 6 appears as Information and 4 as Warning, and the empty fourth
    // column is the date that was left out.
    EXPECT_EQ(run.second, (QStringList{"1|Ada Lovelace|Information||sshd", "2|Alan Turing|Warning||sudo"}));
}

TEST_F(ReaderDialogRun, APostgreSqlSource)
{
    FERROLIN_REQUIRE_BACKEND(pg, test::TTestBackend::PostgreSQL);
    const QString table = "public.reader_dialog_people";
    {
        // The connection lives in a block of its own and is closed before the packages run. The
        // table may be left from an earlier run, so it is dropped first if it exists.
        const std::unique_ptr<TDbConnection> db =
            TDbConnection::Open(TDbKind::PostgreSQL, test::LogonOf(pg.Server));
        db->ExecDirect("drop table if exists " + table);
        db->ExecDirect(
            "create table " + table +
            " (id integer, name varchar(40), city varchar(40), joined varchar(10), status varchar(10))");
        db->ExecDirect("insert into " + table + " values " + PeopleRows());
    }
    // Writes the server's logon into the package line by line. SourceFile is emptied, since a
    // database on a server has no file, and the table is given with its schema in both keys.
    ASSERT_NO_FATAL_FAILURE(
        WriteByHand({{"DataSourceType=TEXT", "DataSourceType=POSTGRESQL"},
                     {"OdbcDsnName=\r\n", "OdbcDsnName=" + pg.Server.host + "\r\n"},
                     {"\r\nPort=0\r\n", "\r\nPort=" + QString::number(pg.Server.port) + "\r\n"},
                     {"\r\nDatabase=\r\n", "\r\nDatabase=" + pg.Server.database + "\r\n"},
                     {"\r\nUserName=\r\n", "\r\nUserName=" + pg.Server.user + "\r\n"},
                     {"\r\nPassword=\r\n", "\r\nPassword=" + pg.Server.password + "\r\n"},
                     {"SourceTable=\r\n", "SourceTable=" + table + "\r\n"},
                     {"SourceTables=\r\n", "SourceTables=" + table + "\r\n"},
                     {"SourceIsTable=False", "SourceIsTable=True"},
                     {"SourceFile=customers.csv", "SourceFile="}}));
    MakeAndCompare([&](TReaderPropFrm &D) {
        D.KindButton(dsPostgreSQL)->click();
        test::NamedChild<QComboBox>(D, "cbServer").setEditText(pg.Server.host);
        test::NamedChild<QSpinBox>(D, "sePort").setValue(pg.Server.port);
        test::NamedChild<QComboBox>(D, "cbDatabase").setEditText(pg.Server.database);
        test::NamedChild<QLineEdit>(D, "eUserName").setText(pg.Server.user);
        test::NamedChild<QLineEdit>(D, "ePassword").setText(pg.Server.password);
        // The logon fields have to be filled in before this, as the list is fetched from the
        // server with them.
        test::NamedChild<QAction>(D, "tbUpdateList").trigger();
        // The database holds the other tests' tables too.
        const QList<QListWidgetItem *> found =
            test::NamedChild<QListWidget>(D, "lbAlTables").findItems(table, Qt::MatchExactly);
        // Makes sure that the exact name was found before first() is used. The recorded errors are
        // printed because a failed logon would show up here as a missing table.
        ASSERT_EQ(found.size(), 1) << Prompts.Errors.join('\n').toStdString();
        test::NamedChild<QListWidget>(D, "lbAlTables").setCurrentItem(found.first());
        test::NamedChild<QPushButton>(D, "btnAddTable").click();
    });
}

} // namespace
