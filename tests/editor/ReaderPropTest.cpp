// The data reader properties dialog as the package editor opens it: every source kind set up in
// it, saved, reopened and compared with a package written by hand; the checks of OK; kinds without
// a button; list quoting; packages made in the dialog run by the unattended runner.

#include "editor/ImpEdUnit.h"
#include "editor/ReaderPropUn.h"
#include "editor/ZelTEdit.h"
#include "engine/ZelPackageText.h"
#include "reader/SourceKind.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelConnectionTextDlg.h"
#include "ui/ZelFileNameEdit.h"

#include "support/ModalHelpers.h"
#include "support/QtTestApplication.h"
#include "support/RecordingPrompts.h"
#include "support/SamplePackage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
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
Delimited=False
Delimiter= 
Quote= 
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
LineTerminator={CR}+{LF}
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

// The base text with each "Key=Value" of Lines in place of the line of its key; a value may hold
// further lines (the select statement after the line it follows).
QStringList HandWritten(const QStringList &Lines)
{
    QStringList text = QString::fromLatin1(BaseSource).split(QLatin1Char('\n'));
    for (const QString &line : Lines) {
        const QString key = line.left(line.indexOf(QLatin1Char('=')) + 1);
        const auto found =
            std::find_if(text.begin(), text.end(), [&](const QString &L) { return L.startsWith(key); });
        EXPECT_NE(found, text.end()) << key.toStdString();
        if (found != text.end())
            *found = line;
    }
    return text.join(QLatin1Char('\n')).split(QLatin1Char('\n'));
}

// Picks tables as the user does: the names listed, each chosen with ">".
void Pick(TReaderPropFrm &D, const QStringList &Names)
{
    for (const QString &name : Names) {
        D.lbAlTables->addItem(name);
        D.lbAlTables->setCurrentItem(D.lbAlTables->findItems(name, Qt::MatchExactly).first());
        D.btnAddTable->click();
    }
}

void Select(TReaderPropFrm &D, const QString &Statement)
{
    D.rbSelect->click();
    D.seSelect->SetText(Statement);
}

struct TKindCase
{
    TDataSourceType Kind;
    std::function<void(TReaderPropFrm &)> Set;
    QStringList Expected;
    // Values the dialog cannot type (tokens of a sign-in, kinds whose button is disabled).
    std::function<void(TReaderConnection &)> Start = nullptr;
};

const std::vector<TKindCase> &KindCases()
{
    static const std::vector<TKindCase> cases = {
        {dsText,
         [](TReaderPropFrm &D) {
             D.rbDelimited->click();
             D.cbDelimiter->setEditText(";");
             D.cbQuote->setEditText("\"");
             D.cbFileEncoding->setCurrentIndex(2);
             D.seHeader->setValue(1);
             D.cbTextUseMask->setChecked(true);
             D.eTextMask->setText("*.csv");
             D.cbTextSubdirectories->setChecked(true);
         },
         {"Delimited=True", "Delimiter=;", "Quote=\"", "FileEncoding=2", "HeaderLines=1", "FileUseMask=True",
          "FileMask=*.csv", "SEARCHINSUBDIRECTORIES=True"}},
        {dsXML,
         [](TReaderPropFrm &D) {
             D.fe->SetText("/data/orders.xml");
             D.cbTableTag->setEditText("orders");
             D.cbRecordTag->setEditText("order");
             D.cbIgnoreTags->setChecked(true);
         },
         {"DataSourceType=XML", "SourceFile=/data/orders.xml", "XMLTableTag=orders", "XMLRecordTag=order",
          "XMLIgnoreTags=True"}},
        {dsExcel,
         [](TReaderPropFrm &D) {
             D.fe->SetText("/data/book.xlsx");
             D.seHeader->setValue(1);
             Pick(D, {"Sheet1"});
         },
         {"DataSourceType=EXCEL", "SourceFile=/data/book.xlsx", "HeaderLines=1", "SourceTable=Sheet1",
          "SourceTables=Sheet1"}},
        {dsQVX,
         [](TReaderPropFrm &D) { D.fe->SetText("/data/t.qvx"); },
         {"DataSourceType=QVX", "SourceFile=/data/t.qvx"}},
        {dsQVD,
         [](TReaderPropFrm &D) { D.fe->SetText("/data/t.qvd"); },
         {"DataSourceType=QVD", "SourceFile=/data/t.qvd"}},
        {dsEventLog,
         [](TReaderPropFrm &D) {
             D.cbServer->setEditText("localhost");
             D.cbDatabase->setEditText("System");
         },
         {"DataSourceType=EVENTLOG", "OdbcDsnName=localhost", "Database=System"}},
        {dsAccess,
         [](TReaderPropFrm &D) {
             D.fe->SetText("/data/db.mdb");
             D.cbVersion->setCurrentIndex(1);
             D.eUserName->setText("admin");
             Pick(D, {"Orders"});
         },
         {"DataSourceType=ACCESS", "SourceFile=/data/db.mdb", "AccessVersion=1", "UserName=admin",
          "SourceTable=Orders", "SourceTables=Orders"}},
        {dsDbf,
         [](TReaderPropFrm &D) {
             D.de->SetText("/data/dbf");
             Pick(D, {"orders", "lines"});
         },
         {"DataSourceType=DBF", "Directory=/data/dbf", "SourceTable=lines", "SourceTables=lines;orders"}},
        {dsODBC,
         [](TReaderPropFrm &D) {
             D.cbServer->setEditText("Sales");
             D.eUserName->setText("u");
             D.ePassword->setText("p");
             Select(D, "  select * from orders\n");
         },
         {"DataSourceType=ODBC", "OdbcDsnName=Sales", "UserName=u", "Password=p", "SourceIsTable=False",
          "RootNode=\nSelectStatement=select * from orders"}},
        {dsJDBC,
         [](TReaderPropFrm &D) {
             D.mConnectionString->setPlainText("jdbc:none://127.0.0.1:1/db");
             D.eUserName->setText("u");
             Select(D, "select 1");
         },
         {"DataSourceType=JDBC", "OdbcDsnName=jdbc:none://127.0.0.1:1/db", "UserName=u",
          "SourceIsTable=False", "RootNode=\nSelectStatement=select 1"}},
        {dsOleDb,
         [](TReaderPropFrm &D) {
             D.mConnectionString->setPlainText("Provider=MSDASQL;Data Source=Sales");
             Pick(D, {"orders"});
         },
         {"DataSourceType=OLEDB", "OdbcDsnName=Provider=MSDASQL;Data Source=Sales", "SourceTable=orders",
          "SourceTables=orders"}},
        {dsSqlServer,
         [](TReaderPropFrm &D) {
             D.cbServer->setEditText("127.0.0.1,1");
             D.cbDatabase->setEditText("sales");
             D.eUserName->setText("sa");
             Pick(D, {"dbo.orders"});
         },
         {"DataSourceType=SQLSERVER", "OdbcDsnName=127.0.0.1,1", "Database=sales", "UserName=sa",
          "SourceTable=dbo.orders", "SourceTables=dbo.orders"}},
        {dsSqlServerCE,
         [](TReaderPropFrm &D) {
             D.fe->SetText("/data/t.sdf");
             Pick(D, {"orders"});
         },
         {"DataSourceType=SQLSERVERCE", "Database=/data/t.sdf", "SourceFile=/data/t.sdf",
          "SourceTable=orders", "SourceTables=orders"},
         [](TReaderConnection &C) { C.ConnectionType = dsSqlServerCE; }},
        {dsOracle,
         [](TReaderPropFrm &D) {
             D.cbServer->setEditText("XE");
             D.eUserName->setText("scott");
             D.ePassword->setText("tiger");
             Pick(D, {"EMP"});
         },
         {"DataSourceType=ORACLE", "OdbcDsnName=XE", "UserName=scott", "Password=tiger", "SourceTable=EMP",
          "SourceTables=EMP"}},
        {dsMySql,
         [](TReaderPropFrm &D) {
             D.cbServer->setEditText("127.0.0.1");
             D.sePort->setValue(1);
             D.cbDatabase->setEditText("shop");
             D.eUserName->setText("root");
             D.cbUseSSL->setChecked(true);
             D.cbCompression->setChecked(true);
             Pick(D, {"`orders`"});
         },
         {"DataSourceType=MYSQL", "OdbcDsnName=127.0.0.1", "Port=1", "Database=shop", "UserName=root",
          "USESSL=True", "Compress=True", "SourceTable=`orders`", "SourceTables=`orders`"}},
        {dsPostgreSQL,
         [](TReaderPropFrm &D) {
             D.cbServer->setEditText("127.0.0.1");
             D.sePort->setValue(1);
             D.cbDatabase->setEditText("shop");
             D.eUserName->setText("postgres");
             D.cbServerUnicode->setChecked(true);
             Pick(D, {"public.orders"});
         },
         {"DataSourceType=POSTGRESQL", "OdbcDsnName=127.0.0.1", "Port=1", "Database=shop",
          "UserName=postgres", "UseUnicode=True", "SourceTable=public.orders", "SourceTables=public.orders"}},
        {dsInterbase,
         [](TReaderPropFrm &D) {
             D.fe->SetText("/data/shop.fdb");
             D.eUserName->setText("SYSDBA");
             D.cbFileUnicode->setChecked(true);
             Pick(D, {"ORDERS"});
         },
         {"DataSourceType=INTERBASE", "Database=/data/shop.fdb", "SourceFile=/data/shop.fdb",
          "UserName=SYSDBA", "UseUnicode=True", "SourceTable=ORDERS", "SourceTables=ORDERS"}},
        {dsSqLite,
         [](TReaderPropFrm &D) {
             D.fe->SetText("/data/shop.db");
             Pick(D, {"\"order items\""});
         },
         {"DataSourceType=SQLITE", "Database=/data/shop.db", "SourceFile=/data/shop.db",
          "SourceTable=\"order items\"", "SourceTables=\"\"\"order items\"\"\""}},
        {dsFileSystem,
         [](TReaderPropFrm &D) {
             D.de->SetText("/data/in");
             D.cbDirUseMask->setChecked(true);
             D.eDirMask->setText("*.txt");
             D.cbDirSubdirectories->setChecked(true);
             D.cbReadFileContent->setChecked(true);
         },
         {"DataSourceType=FILESYSTEM", "Directory=/data/in", "FileUseMask=True", "FileMask=*.txt",
          "SEARCHINSUBDIRECTORIES=True", "ReadFileContent=True"}},
        {dsEmail,
         [](TReaderPropFrm &D) {
             D.cbServer->setEditText("127.0.0.1");
             D.sePort->setValue(1110);
             D.eUserName->setText("mail");
             D.ePassword->setText("secret");
         },
         {"DataSourceType=POP3", "OdbcDsnName=127.0.0.1", "Port=1110", "UserName=mail", "Password=secret"},
         [](TReaderConnection &C) { C.ConnectionType = dsEmail; }},
        {dsImap,
         [](TReaderPropFrm &D) {
             D.cbServer->setEditText("127.0.0.1");
             D.sePort->setValue(1143);
             D.cbDatabase->setEditText("INBOX");
         },
         {"DataSourceType=IMAP4", "OdbcDsnName=127.0.0.1", "Port=1143", "Database=INBOX"},
         [](TReaderConnection &C) { C.ConnectionType = dsImap; }},
        {dsHL7,
         [](TReaderPropFrm &D) {
             D.cbServer->setEditText("127.0.0.1");
             D.sePort->setValue(2575);
         },
         {"DataSourceType=HL7", "OdbcDsnName=127.0.0.1", "Port=2575"},
         [](TReaderConnection &C) { C.ConnectionType = dsHL7; }},
        {dsGoogleSpreadsheet,
         [](TReaderPropFrm &D) {
             D.cbSpreadsheet->setEditText("Sales=abc123");
             D.eGoogleClientId->setText("id");
             D.eGoogleClientSecret->setText("secret");
         },
         {"DataSourceType=GOOGLESPREADSHEET", "Client_id=id", "Client_Secret=secret",
          "Security_Token=refresh", "SourceTable=Sales=abc123", "SourceTables=Sales=abc123"},
         [](TReaderConnection &C) { C.Security_Token = "refresh"; }},
        {dsActiveDirectory,
         [](TReaderPropFrm &D) {
             D.cbADUseMask->setChecked(true);
             D.eADMask->setText("a*");
             D.rbADSource[1]->click();
             D.eUserName->setText("cn=admin");
         },
         {"DataSourceType=ACTIVEDIRECTORY", "ADSource=1", "ADUseMask=True", "ADMask=a*",
          "UserName=cn=admin"}},
        {dsHTTP,
         [](TReaderPropFrm &D) { D.sePort->setValue(8080); },
         {"DataSourceType=HTTP", "Port=8080"},
         [](TReaderConnection &C) { C.ConnectionType = dsHTTP; }},
        {dsFTP,
         [](TReaderPropFrm &D) {
             D.eFtpHost->setText("127.0.0.1");
             D.seFtpPort->setValue(2121);
             D.eFtpDirectory->setText("/in");
             D.eFtpMask->setText("*.csv");
             D.eUserName->setText("ftp");
         },
         {"DataSourceType=FTP", "OdbcDsnName=127.0.0.1", "Port=2121", "Directory=/in", "FileMask=*.csv",
          "UserName=ftp"},
         [](TReaderConnection &C) { C.ConnectionType = dsFTP; }},
        {dsRSS,
         [](TReaderPropFrm &D) { D.eUrl->setText("https://127.0.0.1:1/feed.xml"); },
         {"DataSourceType=RSS", "SourceFile=https://127.0.0.1:1/feed.xml"}},
        {dsSlemma,
         [](TReaderPropFrm &D) { D.cbSlemmaSource->setEditText("Sales=42"); },
         {"DataSourceType=SLEMMA", "Client_id=app", "Client_Secret=s", "Security_Token=token",
          "SourceTable=Sales=42", "SourceTables=Sales=42"},
         [](TReaderConnection &C) {
             C.Client_id = "app";
             C.Client_Secret = "s";
             C.Security_Token = "token";
         }},
        {dsSalesForce,
         [](TReaderPropFrm &D) {
             D.eConsumerKey->setText("key");
             D.eConsumerSecret->setText("secret");
             D.eSecurityToken->setText("tok");
             D.cbEnvironment->setEditText("https://127.0.0.1:1/services/oauth2/token");
             D.cbUseQueryAll->setChecked(true);
             D.eUserName->setText("user@example.com");
             Pick(D, {"Account"});
         },
         {"DataSourceType=SALESFORCE", "Client_id=key", "Client_Secret=secret", "Security_Token=tok",
          "Environment=https://127.0.0.1:1/services/oauth2/token", "UseQueryAll=True",
          "UserName=user@example.com", "SourceTable=Account", "SourceTables=Account"}},
        {dsODATA,
         [](TReaderPropFrm &D) {
             D.eUrl->setText("https://127.0.0.1:1/odata/");
             D.eUserName->setText("reader");
             Pick(D, {"Products"});
         },
         {"DataSourceType=ODATA", "SourceFile=https://127.0.0.1:1/odata/", "UserName=reader",
          "SourceTable=Products", "SourceTables=Products"}},
        {dsMQ,
         [](TReaderPropFrm &D) { D.eQueueName->setText(".\\private$\\orders"); },
         {"DataSourceType=MSMQ", "QueueName=.\\private$\\orders"},
         [](TReaderConnection &C) { C.ConnectionType = dsMQ; }},
        {dsTwitter,
         [](TReaderPropFrm &) {},
         {"DataSourceType=TWITTER"},
         [](TReaderConnection &C) { C.ConnectionType = dsTwitter; }},
        {dsJson,
         [](TReaderPropFrm &D) {
             D.fe->SetText("/data/o.json");
             D.cbHasRootNode->setChecked(true);
             D.eRootNode->setText("items");
         },
         {"DataSourceType=JSON", "SourceFile=/data/o.json", "HasRootNode=True", "RootNode=items"}},
        {dsBrightPearl,
         [](TReaderPropFrm &D) {
             D.cbServer->setEditText("eu1");
             D.cbDatabase->setEditText("order");
             D.eUserName->setText("acct");
             D.eEmail->setText("a@example.com");
             D.eSearchString->setText("x=1");
         },
         {"DataSourceType=cBRIGHTPEARL", "OdbcDsnName=eu1", "Database=order", "UserName=acct",
          "Email=a@example.com", "SearchString=x=1"}},
        {dsClarion,
         [](TReaderPropFrm &D) {
             D.de->SetText("/data/tps");
             Pick(D, {"ORDERS"});
         },
         {"DataSourceType=CLARION", "Directory=/data/tps", "SourceTable=ORDERS", "SourceTables=ORDERS"}},
        {dsBDE,
         [](TReaderPropFrm &D) {
             D.cbBDEDriver->setEditText("PARADOX");
             D.gBDEParameters->setRowCount(1);
             D.gBDEParameters->setItem(0, 0, new QTableWidgetItem("PATH"));
             D.gBDEParameters->setItem(0, 1, new QTableWidgetItem("/data/db"));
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

class ReaderDialog : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }

    void SetUp() override { Dir = test::makeTempDir(); }

    // The dialog as the package editor shows it, loaded with Start; Action runs in it while it is
    // shown, then OK is clicked. The configuration it returned.
    static TReaderConnection MadeInDialog(const TReaderConnection &Start,
                                          const std::function<void(TReaderPropFrm &)> &Action)
    {
        TReaderPropFrm dialog;
        dialog.DescriptionIsMandatory = false;
        dialog.SetConnection(Start);
        dialog.DisableEditorKinds();
        dialog.show();
        Action(dialog);
        dialog.OKBtn->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        return dialog.Connection();
    }

    // The package editor's reader configuration saved into File and opened again.
    static TReaderConnection SavedAndReopened(const TReaderConnection &Connection, const QString &File,
                                              QStringList &Saved)
    {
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

    QString Dir;
    test::RecordingPrompts Prompts;
};

TEST_F(ReaderDialog, EveryKindIsSavedAsWrittenByHandAndReopensWithItsValues)
{
    for (const TKindCase &row : KindCases()) {
        SCOPED_TRACE(SourceKindOf(row.Kind).Form.Caption.toStdString());
        TReaderConnection start = TImpEdModel().GetRConnection();
        if (row.Start)
            row.Start(start);
        const TReaderConnection made = MadeInDialog(start, [&](TReaderPropFrm &D) {
            if (D.KindButton(row.Kind)->isEnabled())
                D.KindButton(row.Kind)->click();
            EXPECT_TRUE(D.KindButton(row.Kind)->isChecked());
            row.Set(D);
        });
        QStringList saved;
        const TReaderConnection reopened = SavedAndReopened(made, Dir + "/kind.qpk", saved);
        EXPECT_EQ(SourceSection(saved), HandWritten(row.Expected));
        TReaderPropFrm shown;
        shown.SetConnection(reopened);
        shown.show();
        EXPECT_TRUE(shown.KindButton(row.Kind)->isChecked());
        EXPECT_TRUE(shown.Connection() == made);
    }
}

} // namespace
