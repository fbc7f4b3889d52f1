// The data writer dialog as a user fills it: every target kind set, confirmed, saved into a package,
// read back and shown again; the OK checks in their order; values kept per kind; the statements
// generated only where a key names the rows; and a package made in the dialog run by ferrolin-run.
#include "editor/ImpEdModel.h"
#include "editor/ImpEdUnit.h"
#include "editor/WriterPropUn.h"
#include "editor/ZelTEdit.h"
#include "ui/ZelDropDownComboBox.h"
#include "ui/ZelFileNameEdit.h"
#include "ui/ZelHostBox.h"
#include "workbench/sql/SqlUn.h"
#include "workbench/sql/TableBrowserUn.h"

#include "support/FocusOrder.h"
#include "support/HandWrittenSection.h"
#include "support/ModalHelpers.h"
#include "support/NamedChild.h"
#include "support/QtTestApplication.h"
#include "support/RecordingPrompts.h"
#include "support/SamplePackage.h"
#include "support/TestBackends.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// Sets the controls of the data writer dialog by object name, reads the result back as a
// TWriterConnection, and follows that value into package text, through a second parse and into a
// newly opened dialog. Fixture WriterProp supplies the application, a visible dialog and recorded
// prompts; the free functions compare connections, cut out the target section and list what the
// controls show. WriterPropRun adds a temporary copy of the sample package and an editor, so that
// a saved package can be run by a separate process. Wherever a modal dialog opens, its handler,
// and the answers to later prompts, must be queued before the call that opens it, because that
// call returns only once the dialog has closed.
class WriterProp : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }

    // Checks the kind's radio button by setChecked, which works on disabled buttons too and emits
    // toggled but not clicked. The ASSERT leaves only this helper when the button is missing; the
    // calling test records the failure and goes on.
    static void Choose(TWriterPropFrm &Dialog, TDataTargetType Kind)
    {
        QRadioButton *button = Dialog.KindButton(Kind);
        ASSERT_NE(button, nullptr);
        button->setChecked(true);
    }

    // The dialog shown, as the checks and the kind changes run on a visible dialog.
    static std::unique_ptr<TWriterPropFrm> Shown(const TWriterConnection &C = TWriterConnection())
    {
        auto dialog = std::make_unique<TWriterPropFrm>();
        // The connection is set before the dialog is shown. As show() is used and not exec(),
        // control comes back at once, and the test keeps the open dialog through the returned
        // pointer, which owns it.
        dialog->SetConnection(C);
        dialog->show();
        return dialog;
    }

    // GoogleTest builds a new fixture object for each test, so recorded prompts do not carry over
    // between tests. Within one test they add up, which is why the loops below clear them between
    // cases.
    test::RecordingPrompts Prompts;
};

// What each kind's controls were set to, compared field by field.
void ExpectSameTarget(const TWriterConnection &A, const TWriterConnection &B)
{
    // EXPECT is used throughout, so one call reports every differing field and not just the first.
    // UseBulkAPI is left out because a package cannot carry it, and the BDE parameters are
    // compared by the caller.
    EXPECT_EQ(A.ConnectionType, B.ConnectionType);
    EXPECT_EQ(A.Logon.Server, B.Logon.Server);
    EXPECT_EQ(A.Logon.Database, B.Logon.Database);
    EXPECT_EQ(A.Logon.UserName, B.Logon.UserName);
    EXPECT_EQ(A.Logon.Password, B.Logon.Password);
    EXPECT_EQ(A.Logon.Port, B.Logon.Port);
    EXPECT_EQ(A.TargetTable, B.TargetTable);
    EXPECT_EQ(A.TableType, B.TableType);
    EXPECT_EQ(A.TransformationType, B.TransformationType);
    EXPECT_EQ(A.Sql.Separator, B.Sql.Separator);
    EXPECT_EQ(A.Tls.Mode, B.Tls.Mode);
    EXPECT_EQ(A.Driver.UseUnicode, B.Driver.UseUnicode);
    EXPECT_EQ(A.Driver.Compress, B.Driver.Compress);
    EXPECT_EQ(A.Driver.TextMode, B.Driver.TextMode);
    EXPECT_EQ(A.Tls.CACert, B.Tls.CACert);
    EXPECT_EQ(A.USEDpl, B.USEDpl);
    EXPECT_EQ(A.CommitData, B.CommitData);
    EXPECT_EQ(A.BatchSize, B.BatchSize);
    EXPECT_EQ(A.KeepIdentity, B.KeepIdentity);
    EXPECT_EQ(A.CheckConstraints, B.CheckConstraints);
    EXPECT_EQ(A.Service.Environment, B.Service.Environment);
    EXPECT_EQ(A.Service.Client_id, B.Service.Client_id);
    EXPECT_EQ(A.Service.Client_Secret, B.Service.Client_Secret);
    EXPECT_EQ(A.Service.Security_Token, B.Service.Security_Token);
}

// The target section of a package whose target was chosen in the dialog with nothing else typed but
// the table "sales", as written by hand.
const char BaseTarget[] = R"(DataTargetType=UNKNOWN
TargetConnectionID=0
Server=
Database=
Password=
UserName=
Port=0
TargetTable=sales
Client_id=
Client_Secret=
Security_Token=
Environment=
TransformationType=ADD
RejectedDelimiter=
RejectedQuote=
UseOracleDirectPath=False
CommitData=True
FireTriggers=False
KeepIdentity=False
KeepNulls=False
CheckConstraints=False
BatchSize=0
SQL_SEPARATOR=
Compress=False
UseUnicode=False
TextMode=False
USESSL=False
SSLCACert=
SSLCert=
SSLKey=
BDEDriver=
BDEParameters=
UseUserDefinedSQL=False
SqlInsert=
SqlUpdate=
SqlDelete=
SqlCount=
TargetObjectType=Table)";

// The lines between "DataTarget" and the first field block (or the end).
QStringList TargetSection(const QStringList &Lines)
{
    // The +2 skips the "DataTarget" line itself and the line after it. With "DataTarget" at index
    // 10 and the next blank line at 50, from is 12 and the slice holds the 38 lines from 12 to 49,
    // as many as BaseTarget has. A key without a value, such as "Server=", is not an empty line
    // and so does not end the section.
    const qsizetype from = Lines.indexOf(QStringLiteral("DataTarget")) + 2;
    qsizetype to = from;
    while (to < Lines.size() && !Lines[to].isEmpty())
        ++to;
    return Lines.mid(from, to - from);
}

// What the controls the dialog shows hold, page by page: "name=value", the name being the object's
// name, else a button's caption, else the class and the place among the page's widgets.
QStringList ShownValues(TWriterPropFrm &D)
{
    QStringList values;
    for (QWidget *page :
         {&test::NamedChild<QWidget>(D, "tsConnectionType"), &test::NamedChild<QWidget>(D, "tsConnection"),
          &test::NamedChild<QWidget>(D, "tsTransformation")}) {
        // findChildren searches the whole tree below the page, so controls nested in group boxes
        // are found, and so are the line edits that Qt puts inside spin boxes and editable combo
        // boxes. Such an inner edit gives an entry of its own next to its owner's.
        const QList<QWidget *> widgets = page->findChildren<QWidget *>();
        for (qsizetype i = 0; i < widgets.size(); ++i) {
            QWidget *w = widgets[i];
            // isVisibleTo asks whether the widget would show if the page did. Plain isVisible()
            // would be false for everything on the tabs that are not in front, and their controls
            // would silently drop out of the list.
            if (!w->isVisibleTo(page))
                continue;
            QString name = w->objectName();
            const auto *button = qobject_cast<QAbstractButton *>(w);
            if (name.isEmpty() && button)
                name = button->text();
            // The number is the place among all the page's widgets, hidden ones included. It
            // therefore depends on the order in which the dialog creates its children and not on
            // what the chosen kind shows, and two dialogs built alike give the same control the
            // same name.
            if (name.isEmpty())
                name = QString::fromLatin1(w->metaObject()->className()) + u'#' + QString::number(i);
            // Checkable buttons are listed by state. An ordinary push button fails this test and
            // matches none of the casts below, so it adds no entry.
            if (button && button->isCheckable())
                values << name + "=" + (button->isChecked() ? "checked" : "unchecked");
            else if (const auto *line = qobject_cast<QLineEdit *>(w))
                values << name + "=" + line->text();
            else if (const auto *combo = qobject_cast<QComboBox *>(w))
                values << name + "=" + combo->currentText();
            else if (const auto *spin = qobject_cast<QSpinBox *>(w))
                values << name + "=" + QString::number(spin->value());
            else if (const auto *text = qobject_cast<QPlainTextEdit *>(w))
                values << name + "=" + text->toPlainText();
        }
    }
    return values;
}

// Each case makes a full circle: controls to connection, connection to script text, text to a
// second model, and that model's connection to a second dialog. The text is compared with a
// section put together from BaseTarget, so that a mistake made alike in writing and reading still
// shows.
TEST_F(WriterProp, EveryKindIsSetSavedAsWrittenByHandReadBackAndShownAgain)
{
    struct Case
    {
        TDataTargetType Kind;
        // Called after the kind has been chosen and the dialog shown, so it sets only the controls
        // of that kind. The target table is set by the loop for every case.
        std::function<void(TWriterPropFrm &)> Fill;
        // The lines of the target section that differ from the base section.
        QStringList Lines;
        // A kind whose button is disabled comes from a package that names it.
        bool FromPackage = false;
        // Controls whose value the package text has no key for.
        QStringList NotKept = {};
        // The host-application kind has no button to show it checked.
        bool ButtonChecked = true;
    };
    // Returns a function that fills the four logon controls. The capture by value copies two
    // pointers to string literals, which live as long as the program, so the returned function may
    // be called after this one has ended. The password holds a semicolon and a quote to show that
    // such characters survive the trip through the package text.
    const auto server = [](const char *Server, const char *Database) {
        return [=](TWriterPropFrm &D) {
            test::NamedChild<QComboBox>(D, "cbServer").setCurrentText(Server);
            test::NamedChild<QComboBox>(D, "cbDatabase").setCurrentText(Database);
            test::NamedChild<QLineEdit>(D, "eUser").setText("loader");
            test::NamedChild<QLineEdit>(D, "ePassword").setText("p;w'd");
        };
    };
    // Must match the user and password typed by the server helper; it is appended to the expected
    // lines of the cases that use that helper.
    const QStringList logon{"UserName=loader", "Password=p;w'd"};
    // A key that a case does not list is expected with its BaseTarget value. Some listed lines
    // come from no control set in Fill: SQL_SEPARATOR is GO or, for Oracle, a slash merely because
    // the kind was chosen, while ODBC leaves it empty.
    const Case cases[] = {
        {dtODBC,
         [&](TWriterPropFrm &D) {
             server("SalesDsn", "")(D);
             test::NamedChild<QRadioButton>(D, "rbCommitOnce").setChecked(true);
         },
         QStringList{"DataTargetType=ODBC", "Server=SalesDsn", "CommitData=False"} + logon},
        {dtOleDb,
         [](TWriterPropFrm &D) {
             // The whole connection string is stored under the Server key, which gives
             // "Server=Provider=MSDASQL;Data Source=Sales". The value holds equals signs itself,
             // so only the first one on the line may separate key from value when it is read back.
             test::NamedChild<QPlainTextEdit>(D, "mConnectionString")
                 .setPlainText("Provider=MSDASQL;Data Source=Sales");
         },
         {"DataTargetType=OLEDB", "Server=Provider=MSDASQL;Data Source=Sales"}},
        {dtSqLite,
         [](TWriterPropFrm &D) {
             test::NamedChild<TZelFileNameEdit>(D, "feDatabase").SetText("/srv/sales.db");
             // The file kinds have a Unicode box of their own, cbFileUnicode, but it ends in the
             // same UseUnicode key that cbUseUnicode sets for PostgreSQL below.
             test::NamedChild<QCheckBox>(D, "cbFileUnicode").setChecked(true);
         },
         {"DataTargetType=SQLITE", "Database=/srv/sales.db", "UseUnicode=True", "SQL_SEPARATOR=GO"}},
        {dtSqlServer,
         [&](TWriterPropFrm &D) {
             server("db1", "Sales")(D);
             test::NamedChild<QCheckBox>(D, "cbKeepIdentity").setChecked(true);
             test::NamedChild<QCheckBox>(D, "cbKeepNulls").setChecked(true);
             // Stored as BatchSize=500. Oracle's array size, set by another spin box, goes into
             // the same key, so one field of the connection serves two controls depending on the
             // kind.
             test::NamedChild<QSpinBox>(D, "seBatchSize").setValue(500);
         },
         QStringList{"DataTargetType=SQLSERVER", "Server=db1", "Database=Sales", "KeepIdentity=True",
                     "KeepNulls=True", "BatchSize=500", "SQL_SEPARATOR=GO"} +
             logon},
        {dtSqlServerCE,
         [](TWriterPropFrm &D) {
             test::NamedChild<TZelFileNameEdit>(D, "feDatabase").SetText("/srv/orders.sdf");
             test::NamedChild<QLineEdit>(D, "ePassword").setText("ce secret");
         },
         {"DataTargetType=SQLSERVERCE", "Database=/srv/orders.sdf", "Password=ce secret"},
         true},
        {dtOracle,
         [&](TWriterPropFrm &D) {
             server("ORCL", "")(D);
             test::NamedChild<QRadioButton>(D, "rbDirectPath").setChecked(true);
             test::NamedChild<QSpinBox>(D, "seArraySize").setValue(250);
             test::NamedChild<QCheckBox>(D, "cbCommitEveryArray").setChecked(true);
         },
         QStringList{"DataTargetType=ORACLE", "Server=ORCL", "UseOracleDirectPath=True", "BatchSize=250",
                     "CommitData=True", "SQL_SEPARATOR=/"} +
             logon},
        {dtMySql,
         [&](TWriterPropFrm &D) {
             server("127.0.0.1", "sales")(D);
             // A port other than MySQL's usual 3306, as 5433 is for PostgreSQL below, so that a
             // default filled in for the kind cannot pass for the value typed.
             test::NamedChild<QSpinBox>(D, "sePort").setValue(3307);
             test::NamedChild<QCheckBox>(D, "cbUseSSL").setChecked(true);
             test::NamedChild<QCheckBox>(D, "cbUseCompression").setChecked(true);
             test::NamedChild<TZelFileNameEdit>(D, "feSSLCACert").SetText("/etc/ca.pem");
         },
         QStringList{"DataTargetType=MYSQL", "Server=127.0.0.1", "Database=sales", "Port=3307", "USESSL=True",
                     "Compress=True", "SSLCACert=/etc/ca.pem", "SQL_SEPARATOR=GO"} +
             logon},
        {dtPostgreSQL,
         [&](TWriterPropFrm &D) {
             server("127.0.0.1", "sales")(D);
             test::NamedChild<QSpinBox>(D, "sePort").setValue(5433);
             test::NamedChild<QCheckBox>(D, "cbUseUnicode").setChecked(true);
             test::NamedChild<QCheckBox>(D, "cbUseTextMode").setChecked(true);
             test::NamedChild<TZelFileNameEdit>(D, "feSSLKey").SetText("/etc/client.key");
             test::NamedChild<TZelFileNameEdit>(D, "feSSLCert").SetText("/etc/client.pem");
         },
         QStringList{"DataTargetType=POSTGRESQL", "Server=127.0.0.1", "Database=sales", "Port=5433",
                     "UseUnicode=True", "TextMode=True", "SSLKey=/etc/client.key", "SSLCert=/etc/client.pem",
                     "SQL_SEPARATOR=GO"} +
             logon},
        {dtInterbase,
         [](TWriterPropFrm &D) {
             test::NamedChild<TZelFileNameEdit>(D, "feDatabase").SetText("/srv/sales.fdb");
             test::NamedChild<QLineEdit>(D, "eUser").setText("SYSDBA");
             test::NamedChild<QCheckBox>(D, "cbFileUnicode").setChecked(true);
         },
         {"DataTargetType=INTERBASE", "Database=/srv/sales.fdb", "UserName=SYSDBA", "UseUnicode=True",
          "SQL_SEPARATOR=GO"}},
        {dtSalesForce,
         [](TWriterPropFrm &D) {
             test::NamedChild<QComboBox>(D, "cbEnvironment").setCurrentText("https://test.salesforce.com");
             test::NamedChild<QLineEdit>(D, "eConsumerKey").setText("key");
             test::NamedChild<QLineEdit>(D, "eConsumerSecret").setText("secret");
             test::NamedChild<QLineEdit>(D, "eSecurityToken").setText("token");
             test::NamedChild<QLineEdit>(D, "eUser").setText("sf@example.com");
             // No expected line speaks of this box. It is named in the case's NotKept list and is
             // taken out of both lists of shown values before they are compared.
             test::NamedChild<QCheckBox>(D, "cbUseBulkAPI").setChecked(true);
         },
         {"DataTargetType=SALESFORCE", "Environment=https://test.salesforce.com", "Client_id=key",
          "Client_Secret=secret", "Security_Token=token", "UserName=sf@example.com"},
         false,
         {"cbUseBulkAPI"}},
        {dtSlemma,
         [](TWriterPropFrm &D) { test::NamedChild<QLineEdit>(D, "eSlemmaToken").setText("token"); },
         {"DataTargetType=SLEMMA", "Security_Token=token"}},
        // The parameters of a driver, one a line; a value may hold the list's comma or quote.
        {dtBDE,
         [](TWriterPropFrm &D) {
             test::NamedChild<QComboBox>(D, "cbBdeDriver").setCurrentText("PARADOX");
             // Each line becomes one item of a comma-separated list. An item with a blank, a comma
             // or a quote is put in double quotes and its own quotes are doubled, so NOTE=say "hi"
             // is written as "NOTE=say ""hi""", while LEVEL=7 stays bare. Reading the list back
             // must give the same lines.
             test::NamedChild<QPlainTextEdit>(D, "mBdeParameters")
                 .setPlainText("PATH=/srv/my data\nLANGDRIVER=a,b\nNOTE=say \"hi\"\nLEVEL=7");
         },
         {"DataTargetType=BDE", "BDEDriver=PARADOX",
          R"(BDEParameters="PATH=/srv/my data","LANGDRIVER=a,b","NOTE=say ""hi""",LEVEL=7)"},
         true},
        // Neither a connection nor a transformation to set: it is kept as the package names it.
        {dtApplication,
         [](TWriterPropFrm &) {},
         {"DataTargetType=APPLICATION", "CommitData=False"},
         true,
         {},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Kind));
        TWriterConnection start;
        if (c.FromPackage)
            start.ConnectionType = c.Kind;
        auto dialog = Shown(start);
        // Only kinds taken from a button go through Choose. For the others SetConnection has
        // already put the kind in place, and choosing again would hide whether a kind named by a
        // package is taken over.
        if (!c.FromPackage)
            Choose(*dialog, c.Kind);
        ASSERT_EQ(dialog->KindButton(c.Kind)->isChecked(), c.ButtonChecked);
        c.Fill(*dialog);
        test::NamedChild<TZelDropDownComboBox>(*dialog, "cbTarget").setCurrentText("sales");
        // The connection is read from the open dialog without pressing OK, so none of the OK
        // checks run and the cases need no description.
        const TWriterConnection made = dialog->Connection();
        EXPECT_EQ(made.ConnectionType, c.Kind);
        QStringList shown = ShownValues(*dialog);

        // Into a package and back, as the editor saves and opens it.
        TImpEdModel model;
        // The stub for the target's fields answers with an empty list, so that no real server or
        // file is needed for targets such as db1 or ORCL. The second model below takes over the
        // same stub.
        model.FParseConnection = true;
        model.OnGetTargetFields = [](const TWriterConnection &) { return TZELFieldDefs(); };
        model.SetWConnection(made);
        model.EncodeScript();
        EXPECT_EQ(TargetSection(model.Script),
                  test::HandWrittenSection(QString::fromLatin1(BaseTarget), c.Lines));
        // A separate model receives nothing but the joined text, so a value that matches
        // afterwards must have come through the script and not from memory.
        TImpEdModel reopened;
        reopened.FParseConnection = true;
        reopened.OnGetTargetFields = model.OnGetTargetFields;
        reopened.SetScript(model.Script.join("\r\n"));
        ExpectSameTarget(reopened.GetWConnection(), made);
        EXPECT_EQ(reopened.GetWConnection().Driver.BDEParameters, made.Driver.BDEParameters);

        // The dialog opened on the package shows every control as it was set.
        auto again = Shown(reopened.GetWConnection());
        ExpectSameTarget(again->Connection(), made);
        QStringList shownAgain = ShownValues(*again);
        // The count is checked before the removal because removeIf is content to remove nothing: a
        // renamed control would otherwise go unnoticed here. The equals sign in the prefix keeps a
        // name from also matching a longer one that begins with it.
        for (const QString &name : c.NotKept) {
            const auto notKept = [&](const QString &Value) { return Value.startsWith(name + "="); };
            EXPECT_EQ(std::count_if(shown.begin(), shown.end(), notKept), 1) << name.toStdString();
            shown.removeIf(notKept);
            shownAgain.removeIf(notKept);
        }
        EXPECT_EQ(shownAgain, shown);
        // The package text has no key for the bulk interface; the dialog keeps it while it is open.
        EXPECT_EQ(Shown(made)->Connection().UseBulkAPI, made.UseBulkAPI);
        EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join('\n').toStdString();
    }
}

// OK is pressed on dialogs that lack one thing or several, and the exact list of recorded errors
// is compared. This proves both the wording and that checking stops at the first failure.
TEST_F(WriterProp, TheChecksRunInOrderNameWhatIsMissingAndKeepTheDialogOpen)
{
    struct Case
    {
        TDataTargetType Kind;
        std::function<void(TWriterPropFrm &)> Fill;
        const char *Message;
        // Index of the tab that must be in front after the refused OK: 0 for the description and
        // the kind, 1 for the table and the logon fields.
        int Page;
    };
    // The order of the checks shows in what each case leaves out. The first lacks description,
    // kind and table, yet only the description is asked for. ODBC with just a description lacks
    // both table and server, and the table is named first. The later cases give a table so that
    // the checks belonging to the kind are reached.
    const Case cases[] = {
        {dtNone, nullptr, "Please provide the Description", 0},
        {dtNone, [](TWriterPropFrm &D) { test::NamedChild<QLineEdit>(D, "eDescription").setText("d"); },
         "Please choose the Data Target Type", 0},
        {dtODBC, [](TWriterPropFrm &D) { test::NamedChild<QLineEdit>(D, "eDescription").setText("d"); },
         "Please provide table/sheet name", 1},
        {dtODBC,
         [](TWriterPropFrm &D) {
             test::NamedChild<QLineEdit>(D, "eDescription").setText("d");
             test::NamedChild<TZelDropDownComboBox>(D, "cbTarget").setCurrentText("t");
             // Three blanks count as no server name, so the value must be judged without its
             // surrounding white space.
             test::NamedChild<QComboBox>(D, "cbServer").setCurrentText("   ");
         },
         "Please provide Server/Host name/DSN Name", 1},
        {dtOleDb,
         [](TWriterPropFrm &D) {
             test::NamedChild<QLineEdit>(D, "eDescription").setText("d");
             test::NamedChild<TZelDropDownComboBox>(D, "cbTarget").setCurrentText("t");
         },
         "Please provide connection string", 1},
        {dtPostgreSQL,
         [](TWriterPropFrm &D) {
             test::NamedChild<QLineEdit>(D, "eDescription").setText("d");
             test::NamedChild<TZelDropDownComboBox>(D, "cbTarget").setCurrentText("t");
             test::NamedChild<QComboBox>(D, "cbServer").setCurrentText("h");
         },
         "Please provide Database name", 1},
        {dtOracle,
         [](TWriterPropFrm &D) {
             test::NamedChild<QLineEdit>(D, "eDescription").setText("d");
             test::NamedChild<TZelDropDownComboBox>(D, "cbTarget").setCurrentText("t");
         },
         "Please provide Oracle TNS name", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Message);
        Prompts.Errors.clear();
        auto dialog = Shown();
        if (c.Kind != dtNone)
            Choose(*dialog, c.Kind);
        // The first case has no Fill, and calling an empty std::function would throw
        // std::bad_function_call.
        if (c.Fill)
            c.Fill(*dialog);
        // click() runs the OK handling before it returns, so the recorded error and the current
        // page can be looked at directly afterwards.
        test::NamedChild<QPushButton>(*dialog, "OKBtn").click();
        EXPECT_EQ(Prompts.Errors, QStringList{c.Message});
        EXPECT_EQ(test::NamedChild<QTabWidget>(*dialog, "pc").currentIndex(), c.Page);
        EXPECT_TRUE(dialog->isVisible());
    }
    // Salesforce has no checks of its own; the editor does not ask for a description.
    auto dialog = Shown();
    // Must be set before OK is pressed: with the description mandatory, the empty one here would
    // be refused first, as in the first case above.
    dialog->DescriptionIsMandatory = false;
    Choose(*dialog, dtSalesForce);
    Prompts.Errors.clear();
    test::NamedChild<QPushButton>(*dialog, "OKBtn").click();
    EXPECT_TRUE(Prompts.Errors.isEmpty());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(WriterProp, AKindWithoutAButtonStaysTheKindItWas)
{
    // The description is filled in so that its check passes and the later refusal can only be
    // about the kind. Reading Connection() still gives back the stored kind and file, though no
    // control shows them; pressing OK is stricter and wants a button checked.
    TWriterConnection c;
    c.ConnectionType = dtText;
    c.Description = "file target";
    c.TargetFile = "/srv/out.txt";
    auto dialog = Shown(c);
    for (QRadioButton *button :
         test::NamedChild<QGroupBox>(*dialog, "gbKinds").findChildren<QRadioButton *>())
        EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(dialog->Connection().ConnectionType, dtText);
    EXPECT_EQ(dialog->Connection().TargetFile, "/srv/out.txt");
    test::NamedChild<QPushButton>(*dialog, "OKBtn").click();
    EXPECT_EQ(Prompts.Errors, QStringList{"Please choose the Data Target Type"});
    // The kinds this build cannot run keep their buttons, disabled, with the reason.
    EXPECT_FALSE(dialog->KindButton(dtSqlServerCE)->isEnabled());
    EXPECT_EQ(dialog->KindButton(dtSqlServerCE)->toolTip(),
              "SQL Server Compact Edition is not available on this platform");
    EXPECT_FALSE(dialog->KindButton(dtBDE)->isEnabled());
    EXPECT_EQ(dialog->KindButton(dtBDE)->toolTip(), "The BDE does not exist on this platform");
}

// Entering the "Database:" box lists the server's databases; the focus coming back to the box when
// the window is activated again does not ask the server once more.
TEST_F(WriterProp, EnteringTheDatabaseBoxListsTheDatabases)
{
    // Declares pg, whose Server member supplies the host, port and logon used below.
    FERROLIN_REQUIRE_BACKEND(pg, test::TTestBackend::PostgreSQL);
    TWriterConnection c;
    c.ConnectionType = dtPostgreSQL;
    c.Logon.Server = pg.Server.host;
    c.Logon.Port = pg.Server.port;
    c.Logon.UserName = pg.Server.user;
    c.Logon.Password = pg.Server.password;
    auto dialog = Shown(c);
    // Typed before any listing, so that the last check can tell whether filling the list replaced
    // the user's text.
    test::NamedChild<QComboBox>(*dialog, "cbDatabase").setCurrentText(pg.Server.database);
    // The focus event is sent straight to the box, which lets the test choose the reason and does
    // not depend on the window system granting focus. sendEvent delivers at once and does not take
    // ownership, so an event on the stack will do, and the list can be checked right after the
    // call.
    const auto enter = [&](Qt::FocusReason Reason) {
        QFocusEvent event(QEvent::FocusIn, Reason);
        QCoreApplication::sendEvent(&test::NamedChild<QComboBox>(*dialog, "cbDatabase"), &event);
    };
    // Window activation has to come first, while the list is still empty: a count of 0 then proves
    // that nothing was fetched. After the Tab entry the list would be filled either way and the
    // count would say nothing.
    enter(Qt::ActiveWindowFocusReason);
    EXPECT_EQ(test::NamedChild<QComboBox>(*dialog, "cbDatabase").count(), 0);
    enter(Qt::TabFocusReason);
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join('\n').toStdString();
    EXPECT_NE(test::NamedChild<QComboBox>(*dialog, "cbDatabase").findText(pg.Server.database), -1);
    // The typed name could have been added to the list by the dialog itself. Finding "postgres"
    // too, which no one typed, shows that the names come from the server.
    EXPECT_NE(test::NamedChild<QComboBox>(*dialog, "cbDatabase").findText("postgres"), -1);
    EXPECT_EQ(test::NamedChild<QComboBox>(*dialog, "cbDatabase").currentText(), pg.Server.database)
        << "the typed name stays";
}

// Several kinds share controls such as cbServer, eUser and feDatabase, so at each change the
// dialog has to put away the values of the kind it leaves and bring out those of the kind it
// enters. The walk is ODBC, SQLite, PostgreSQL, ODBC, SQLite, so both first kinds are returned to
// after other kinds were shown.
TEST_F(WriterProp, ValuesTypedForOneKindStayWithIt)
{
    auto dialog = Shown();
    Choose(*dialog, dtODBC);
    test::NamedChild<QComboBox>(*dialog, "cbServer").setCurrentText("SalesDsn");
    test::NamedChild<QLineEdit>(*dialog, "eUser").setText("odbcuser");
    // Unlike the logon fields, the target table belongs to the dialog and not to the kind; it is
    // set once here and looked for again after three changes of kind.
    test::NamedChild<TZelDropDownComboBox>(*dialog, "cbTarget").setCurrentText("orders");
    Choose(*dialog, dtSqLite);
    EXPECT_TRUE(test::NamedChild<TZelFileNameEdit>(*dialog, "feDatabase").Text().isEmpty());
    EXPECT_EQ(test::NamedChild<QComboBox>(*dialog, "cbDelimiter").currentText(), "GO")
        << "the new kind's own default";
    test::NamedChild<TZelFileNameEdit>(*dialog, "feDatabase").SetText("/srv/a.db");
    Choose(*dialog, dtPostgreSQL);
    EXPECT_TRUE(test::NamedChild<QComboBox>(*dialog, "cbServer").currentText().isEmpty())
        << "the DSN did not become the host";
    EXPECT_TRUE(test::NamedChild<QComboBox>(*dialog, "cbDatabase").currentText().isEmpty())
        << "the SQLite file did not become the database";
    EXPECT_TRUE(test::NamedChild<QLineEdit>(*dialog, "eUser").text().isEmpty());
    Choose(*dialog, dtODBC);
    EXPECT_EQ(test::NamedChild<QComboBox>(*dialog, "cbServer").currentText(), "SalesDsn");
    EXPECT_EQ(test::NamedChild<QLineEdit>(*dialog, "eUser").text(), "odbcuser");
    EXPECT_EQ(test::NamedChild<TZelDropDownComboBox>(*dialog, "cbTarget").currentText(), "orders")
        << "the target stays whatever the kind";
    Choose(*dialog, dtSqLite);
    EXPECT_EQ(test::NamedChild<TZelFileNameEdit>(*dialog, "feDatabase").Text(), "/srv/a.db");
    // A kind that takes no procedures checks "a Table".
    Choose(*dialog, dtODBC);
    // Done under ODBC because the button is disabled for SQLite. The change to SQLite must then
    // move the choice to rbTable as well, or the dialog would hold a target type that its kind
    // cannot have.
    test::NamedChild<QRadioButton>(*dialog, "rbProcedure").setChecked(true);
    Choose(*dialog, dtSqLite);
    EXPECT_TRUE(test::NamedChild<QRadioButton>(*dialog, "rbTable").isChecked());
    EXPECT_FALSE(test::NamedChild<QRadioButton>(*dialog, "rbProcedure").isEnabled());
}

// Both settings are judged by what Connection() returns: a flag that has no meaning for the
// current kind or transformation must not leak into the stored connection.
TEST_F(WriterProp, DirectPathAndCommitAreStoredWhereTheirWriterUsesThem)
{
    struct Case
    {
        TTransformationType Transformation;
        bool DirectPath;
    };
    for (const Case c :
         {Case{ttADD, true}, Case{ttADDONLY, false}, Case{ttUPDATE, false}, Case{ttDELETE, false}}) {
        TWriterConnection oracle;
        oracle.ConnectionType = dtOracle;
        oracle.TransformationType = c.Transformation;
        // The flag goes in as true each time. Only ttADD lets it come out again; with ttUPDATE,
        // for instance, Connection() must answer false for the same input.
        oracle.USEDpl = true;
        auto dialog = Shown(oracle);
        EXPECT_EQ(dialog->Connection().USEDpl, c.DirectPath) << c.Transformation;
    }
    // Oracle's "Commit every Array" owns CommitData there; ODBC's commit choice owns it there.
    auto dialog = Shown();
    Choose(*dialog, dtOracle);
    // The two controls are set against each other on purpose: rbCommitOnce alone would mean false,
    // so the expected true can only come from the array box.
    test::NamedChild<QRadioButton>(*dialog, "rbCommitOnce").setChecked(true);
    test::NamedChild<QCheckBox>(*dialog, "cbCommitEveryArray").setChecked(true);
    EXPECT_TRUE(dialog->Connection().CommitData);
    Choose(*dialog, dtODBC);
    // The array box was left checked under Oracle, so a false here shows that it has no say for
    // ODBC. Both radio buttons are tried, since a single value could be right by chance.
    test::NamedChild<QRadioButton>(*dialog, "rbCommitOnce").setChecked(true);
    EXPECT_FALSE(dialog->Connection().CommitData);
    test::NamedChild<QRadioButton>(*dialog, "rbCommitEvery").setChecked(true);
    EXPECT_TRUE(dialog->Connection().CommitData);
}

// Statements are addressed by number: 0 needs no key, 1 to 3 do, and 2 is the one captioned
// "Delete SQL". The steps build on each other: first no key, then a key on the first field, then
// another kind, then edited and stored statements.
TEST_F(WriterProp, StatementsAreGeneratedOnlyWhereAKeyNamesTheRows)
{
    TWriterConnection c;
    c.ConnectionType = dtPostgreSQL;
    c.TargetTable = "public.customers";
    auto dialog = Shown(c);
    for (const char *name : {"id", "name"}) {
        TZELFieldDef field;
        field.FieldName = name;
        // Fields are numbered from 1. The size is read before the push_back, so "id" gets 1 and
        // "name" gets 2.
        field.FieldNo = qint32(dialog->FieldDefs.size()) + 1;
        field.MappingType = fmtMappedTo;
        field.MappedTo = name;
        dialog->FieldDefs.push_back(field);
    }
    QString text;
    QString error;
    // Without a key the condition could not single out rows, so StatementText refuses with an
    // error instead of producing a statement that would touch the whole table.
    for (int which : {1, 2, 3}) {
        EXPECT_FALSE(dialog->StatementText(which, text, error));
        EXPECT_TRUE(error.contains("needs a key")) << error.toStdString();
    }
    ASSERT_TRUE(dialog->StatementText(0, text, error));
    EXPECT_TRUE(text.contains(":F1")) << text.toStdString();
    dialog->FieldDefs[0].Key = true;
    ASSERT_TRUE(dialog->StatementText(1, text, error));
    EXPECT_TRUE(text.contains(":F1") && !text.contains("1=1")) << text.toStdString();
    // ODBC binds by position.
    Choose(*dialog, dtODBC);
    ASSERT_TRUE(dialog->StatementText(2, text, error));
    EXPECT_TRUE(text.contains("?") && !text.contains(":F")) << text.toStdString();

    // A statement edited while "Use user defined SQL" is clear is not stored (the user is told);
    // with the box checked it is, trimmed. A stored statement comes back as it was, blank lines
    // included.
    dialog->OnEditStatement = [](const QString &Caption, QString &Sql) {
        EXPECT_EQ(Caption, "Delete SQL");
        // The two line ends at the finish are there to be trimmed: the stored statement is
        // expected to stop at the question mark.
        Sql = "delete from t where id = ?\n\n";
        return true;
    };
    dialog->tbEditSQLClick(2);
    // One message is recorded for the edit that was not stored. The count is checked again after
    // the second edit, where it must still be 1, because an edit that is kept tells the user
    // nothing.
    EXPECT_EQ(Prompts.Informations.size(), 1);
    EXPECT_EQ(dialog->Connection().SqlDelete, "");
    EXPECT_FALSE(dialog->Connection().UseUserDefinedSQL);
    test::NamedChild<QCheckBox>(*dialog, "cbUserDefinedSQL").setChecked(true);
    dialog->tbEditSQLClick(2);
    EXPECT_EQ(dialog->Connection().SqlDelete, "delete from t where id = ?");
    EXPECT_EQ(Prompts.Informations.size(), 1);
    // The new dialog is given no fields and no key, so generating this statement would fail.
    // StatementText succeeds because a stored statement takes precedence, and the text is returned
    // unchanged with its inner blank line.
    c.SqlDelete = "delete\n\nfrom t";
    auto stored = Shown(c);
    ASSERT_TRUE(stored->StatementText(2, text, error));
    EXPECT_EQ(text, "delete\n\nfrom t");
}

// Here the real table browser opens, whereas the test above replaces the editing step with a
// callback. Each handler below finishes the browser with OK, so trigger() and tbEditSQLClick()
// return only after the choice has been made.
TEST_F(WriterProp, BrowseDataAndTheStatementButtonsOpenTheTableBrowserOnTheTarget)
{
    const QString dir = test::CopySamplePackage();
    TWriterConnection c;
    c.ConnectionType = dtSqLite;
    c.Logon.Database = dir + "/sample.db";
    auto dialog = Shown(c);
    // A key field is needed for the second half: without one the delete statement could not be
    // generated and there would be nothing to show in the browser.
    TZELFieldDef id;
    id.FieldName = "id";
    id.FieldNo = 1;
    id.MappingType = fmtMappedTo;
    id.Key = true;
    dialog->FieldDefs.push_back(id);

    // Browse Data: the target's tables listed, the one chosen becomes the target.
    test::OnNextModal([](QWidget *Modal) {
        auto *browser = qobject_cast<TTableBrowserFrm *>(Modal);
        ASSERT_NE(browser, nullptr);
        // The sample database holds a single table, so row 0 is sure to be "customers".
        ASSERT_EQ(test::NamedChild<QListWidget>(*browser, "lbTables").count(), 1);
        test::NamedChild<QListWidget>(*browser, "lbTables").setCurrentRow(0);
        test::NamedChild<QPushButton>(*browser, "OKBtn").click();
    });
    test::NamedChild<QAction>(*dialog, "tbBrowseData").trigger();
    // The name arrives in double quotes, ready to be used as an SQL identifier, and not as the
    // bare table name.
    EXPECT_EQ(test::NamedChild<TZelDropDownComboBox>(*dialog, "cbTarget").currentText(), "\"customers\"");

    // A statement button: the generated statement in the browser's editor, the edited one kept.
    test::OnNextModal([](QWidget *Modal) {
        auto *browser = qobject_cast<TTableBrowserFrm *>(Modal);
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(browser->windowTitle(), "Delete SQL");
        EXPECT_TRUE(browser->SqlText().startsWith("delete", Qt::CaseInsensitive))
            << browser->SqlText().toStdString();
        browser->SetSqlText("delete from customers where id = :F1");
        test::NamedChild<QPushButton>(*browser, "OKBtn").click();
    });
    // Has to be checked before the statement is edited, otherwise the edited text would be
    // reported to the user and not stored.
    test::NamedChild<QCheckBox>(*dialog, "cbUserDefinedSQL").setChecked(true);
    dialog->tbEditSQLClick(2);
    EXPECT_EQ(dialog->Connection().SqlDelete, "delete from customers where id = :F1");
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join('\n').toStdString();
}

TEST_F(WriterProp, TabWalksThePagesInTheOrderTheirFieldsAreShown)
{
    auto dialog = Shown();
    Choose(*dialog, dtPostgreSQL);
    // The walk is done with keyboard focus, so there is no point in going on when the window
    // cannot be made ready for keys.
    ASSERT_TRUE(test::ShowForKeys(dialog.get()));
    for (QWidget *page : {&test::NamedChild<QWidget>(*dialog, "tsConnectionType"),
                          &test::NamedChild<QWidget>(*dialog, "tsConnection")}) {
        test::NamedChild<QTabWidget>(*dialog, "pc").setCurrentWidget(page);
        const QList<QWidget *> shown = test::VisualOrder(page);
        // Guards the comparison below, which would hold trivially for a page with no fields or
        // just one.
        ASSERT_GE(shown.size(), 2);
        // The chain is cut to the number of fields on the page, as Tab may go on to widgets beyond
        // it. Names are compared and not pointers, so a failure prints a readable order.
        EXPECT_EQ(test::WidgetNames(test::TabChain(page, shown.first()).mid(0, shown.size())),
                  test::WidgetNames(shown));
    }
}

// Tab into the target kinds lands on the checked kind, so that a Space there changes nothing, and the
// next Tab leaves the kinds; the arrows move the choice, and Tab then finds the new one.
TEST_F(WriterProp, TabIntoTheKindsLandsOnTheCheckedKind)
{
    for (const TDataTargetType kind : {dtSqLite, dtPostgreSQL, dtODBC, dtMySql}) {
        SCOPED_TRACE(int(kind));
        TWriterConnection c;
        c.ConnectionType = kind;
        auto dialog = Shown(c);
        ASSERT_TRUE(test::ShowForKeys(dialog.get()));
        auto &description = test::NamedChild<QLineEdit>(*dialog, "eDescription");
        // Puts the focus on the description, the field before the kinds, presses Tab once and
        // returns the widget that then has the focus. It is used again at the end to see whether
        // the entry point has followed the new choice.
        const auto tabFromDescription = [&] {
            description.setFocus(Qt::TabFocusReason);
            QTest::keyClick(&description, Qt::Key_Tab);
            return QApplication::focusWidget();
        };
        // An ASSERT, because the keys that follow go to whatever has the focus; with the wrong
        // widget there the later results would mean nothing.
        ASSERT_EQ(tabFromDescription(), dialog->KindButton(kind));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_EQ(dialog->Connection().ConnectionType, kind);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_FALSE(qobject_cast<QRadioButton *>(QApplication::focusWidget()))
            << QApplication::focusWidget()->objectName().toStdString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), dialog->KindButton(kind));
        // In a group of radio buttons an arrow key moves the focus and the check mark together, so
        // the neighbour must be both focused and checked. Tab from the description must then land
        // on it and no longer on the kind the dialog opened with.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        auto *moved = qobject_cast<QRadioButton *>(QApplication::focusWidget());
        ASSERT_NE(moved, nullptr);
        ASSERT_NE(moved, dialog->KindButton(kind));
        EXPECT_TRUE(moved->isChecked());
        EXPECT_EQ(tabFromDescription(), moved);
    }
}

// Every page of the kinds that show the most, walked whole, into a table and (where the kind has
// them) into a procedure: Tab visits the fields in the order they are shown.
TEST_F(WriterProp, TabWalksEveryPageOfAKindWhole)
{
    // One dialog serves all the kinds, so the walk also covers a tab order that has been through
    // changes of kind.
    auto dialog = Shown();
    ASSERT_TRUE(test::ShowForKeys(dialog.get()));
    for (const TDataTargetType kind : {dtODBC, dtPostgreSQL, dtOracle, dtSalesForce}) {
        Choose(*dialog, kind);
        for (QRadioButton *target : {&test::NamedChild<QRadioButton>(*dialog, "rbTable"),
                                     &test::NamedChild<QRadioButton>(*dialog, "rbProcedure")}) {
            // A kind that takes no procedures has this button disabled and is walked for a table
            // only.
            if (!target->isEnabled())
                continue;
            target->setChecked(true);
            // The Ctrl+Tab comparison counts from the current page, so every round starts from the
            // first one.
            test::NamedChild<QTabWidget>(*dialog, "pc").setCurrentIndex(0);
            // Ctrl+Tab opens the pages shown and passes over the hidden ones.
            EXPECT_EQ(test::CtrlTabPages(&test::NamedChild<QTabWidget>(*dialog, "pc")),
                      test::ShownPagesAfterCurrent(&test::NamedChild<QTabWidget>(*dialog, "pc")))
                << int(kind);
            for (int page = 0; page < test::NamedChild<QTabWidget>(*dialog, "pc").count(); ++page) {
                if (!test::NamedChild<QTabWidget>(*dialog, "pc").isTabVisible(page))
                    continue;
                SCOPED_TRACE(
                    QStringLiteral("kind %1, %2, page %3")
                        .arg(int(kind))
                        .arg(target->objectName(), test::NamedChild<QTabWidget>(*dialog, "pc").tabText(page))
                        .toStdString());
                test::NamedChild<QTabWidget>(*dialog, "pc").setCurrentIndex(page);
                const test::TTabWalk walk = test::WalkTabs(dialog.get());
                // Ensures that the page really offered fields to walk, since two empty lists would
                // be equal as well.
                ASSERT_GE(walk.Shown.size(), 4);
                EXPECT_EQ(walk.Walked, walk.Shown);
            }
        }
        // The inner loop ends on the procedure choice where there is one. Going back to the table
        // gives the next kind the same starting point.
        test::NamedChild<QRadioButton>(*dialog, "rbTable").setChecked(true);
    }
}

// PostgreSQL and MySQL have their host typed in a plain box with no list to drop; the kinds that
// list their servers show the combo box. The name typed is the one stored.
TEST_F(WriterProp, AHostNameIsTypedInAPlainBoxAndStoredAsTyped)
{
    auto dialog = Shown();
    // The search for "Plain" is limited to the host box. The reference stays good for the whole
    // test because the same dialog is kept through all changes of kind.
    QLineEdit &plainBox =
        test::NamedChild<QLineEdit>(test::NamedChild<TZelHostBox>(*dialog, "pHost"), "Plain");
    // The connection page must be in front, as isVisible() below is false for any widget on a page
    // that is not shown.
    test::NamedChild<QTabWidget>(*dialog, "pc")
        .setCurrentWidget(&test::NamedChild<QWidget>(*dialog, "tsConnection"));
    for (const auto &[kind, plain] :
         {std::pair(dtPostgreSQL, true), std::pair(dtMySql, true), std::pair(dtODBC, false)}) {
        SCOPED_TRACE(int(kind));
        Choose(*dialog, kind);
        EXPECT_EQ(plainBox.isVisible(), plain);
        EXPECT_EQ(test::NamedChild<QComboBox>(*dialog, "cbServer").isVisible(), !plain);
        // The cast gives both branches of the conditional a common type; a line edit pointer and a
        // combo box pointer do not convert to each other.
        QWidget *box =
            plain ? static_cast<QWidget *>(&plainBox) : &test::NamedChild<QComboBox>(*dialog, "cbServer");
        box->setFocus();
        // Selecting everything first makes the typed name replace what the box holds instead of
        // being added to it.
        QTest::keySequence(box, QKeySequence::SelectAll);
        QTest::keyClicks(box, "db.example.com");
        EXPECT_EQ(dialog->Connection().Logon.Server, "db.example.com");
    }
    // The loop ended with ODBC, so this stored connection must both change the kind back and fill
    // the plain box in place of the combo box.
    TWriterConnection stored;
    stored.ConnectionType = dtPostgreSQL;
    stored.Logon.Server = "pg.example.com";
    dialog->SetConnection(stored);
    EXPECT_EQ(plainBox.text(), "pg.example.com") << "a stored host shows in the plain box";
    EXPECT_EQ(dialog->Connection().Logon.Server, "pg.example.com");
}

// A package whose target was set in the dialog runs unattended as one written by hand.
class WriterPropRun : public WriterProp
{
protected:
    void SetUp() override
    {
        Dir = test::CopySamplePackage();
        // The current directory belongs to the whole process, so the old one is remembered here
        // and restored in TearDown before the next test runs. The environment variable set below
        // is inherited by the processes that the tests start.
        Previous = QDir::currentPath();
        QDir::setCurrent(Dir);
        qputenv("FERROLIN_COMMON_DOCUMENTS", Dir.toUtf8());
        Edit = std::make_unique<TZelTEdit>();
        // Must come before any script is given to the editor, as the parsing of the connection is
        // asked for here.
        Edit->SetParseConnection(true);
    }
    void TearDown() override
    {
        // The editor is destroyed while the sample directory is still the current one, in the
        // reverse order of SetUp.
        Edit.reset();
        QDir::setCurrent(Previous);
    }

    // Opens the sample package with its target taken out, sets the target in the dialog that opens,
    // saves the package and runs it with ferrolin-run; the run's exit code.
    int MakeAndRun(const std::function<void(TWriterPropFrm &)> &Fill, const QString &Table = "customers")
    {
        QFile file(Dir + "/customers.qpk");
        // EXPECT and not ASSERT, here and in the rest of the function: ASSERT leaves with a plain
        // return, which does not compile in a function that returns a value.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        // The empty table name is what makes the editor open the target dialog while it loads the
        // script.
        text.replace("TargetTable=customers", "TargetTable=");
        // The statement after the rows names the target too.
        text.replace("UPDATE customers", "UPDATE " + Table);
        // Queued before SetScript because the dialog opens inside that call. The capture by
        // reference is sound for the same reason: Fill and the locals are still alive when the
        // handler runs.
        test::OnNextModal([&](QWidget *Modal) {
            auto *dialog = qobject_cast<TWriterPropFrm *>(Modal);
            ASSERT_NE(dialog, nullptr);
            Fill(*dialog);
            test::NamedChild<QPushButton>(*dialog, "OKBtn").click();
        });
        Edit->SetScript(text);
        // Rows in the mapping show that the chosen target was accepted and its fields were taken
        // up; otherwise the recorded errors are printed.
        EXPECT_FALSE(Edit->Editor().Model.FieldsList.empty()) << Prompts.Errors.join('\n').toStdString();
        // Save As asks for a file name, and the recorder replies with the answer waiting here, so
        // it has to be pushed before the click.
        Prompts.Answers.push_back(Dir + "/made.qpk");
        Edit->Editor().tbSaveAsClick();
        QProcess run;
        run.setWorkingDirectory(Dir);
        run.start(test::binaryDir() + "/bin/ferrolin-run", {Dir + "/made.qpk"});
        EXPECT_TRUE(run.waitForFinished(120000));
        // Both streams are kept in a member so that the calling test can print them with its own
        // failures, after the exit code has been returned.
        Output = QString::fromUtf8(run.readAllStandardOutput() + run.readAllStandardError());
        return run.exitCode();
    }

    // The rows the sample package as written by hand loads.
    static QStringList HandWrittenRows()
    {
        // Works on a fresh copy, so its database is not the one that the test's own package has
        // filled.
        const QString dir = test::CopySamplePackage();
        QProcess run;
        run.setWorkingDirectory(dir);
        run.start(test::binaryDir() + "/bin/ferrolin-run", {dir + "/customers.qpk"});
        EXPECT_TRUE(run.waitForFinished(120000));
        const QStringList rows =
            test::Sqlite(dir + "/sample.db", "select id, name, city from customers order by id");
        // An empty result must fail here, or two runs that both loaded nothing would count as
        // equal.
        EXPECT_FALSE(rows.isEmpty());
        return rows;
    }

    QString Dir;
    QString Previous;
    QString Output;
    std::unique_ptr<TZelTEdit> Edit;
};

TEST_F(WriterPropRun, APackageMadeInTheDialogRunsIntoSqlite)
{
    const int code = MakeAndRun([&](TWriterPropFrm &D) {
        Choose(D, dtSqLite);
        test::NamedChild<TZelFileNameEdit>(D, "feDatabase").SetText(Dir + "/sample.db");
        test::NamedChild<TZelDropDownComboBox>(D, "cbTarget").setCurrentText("customers");
    });
    EXPECT_EQ(code, 0) << Output.toStdString();
    EXPECT_EQ(test::Sqlite(Dir + "/sample.db", "select id, name, city from customers order by id"),
              HandWrittenRows())
        << Output.toStdString();
}

// A mistyped target table loses no mapping: a table the database lacks is said so and keeps every
// mapping, marked; a table that lacks some of the fields asks before it drops their mappings; the
// right name brings back every mapping that was kept, as it was.
TEST_F(WriterPropRun, AMistypedTargetTableKeepsTheMappingsUntilTheUserDropsThem)
{
    // The new table has just id and city of the package's five fields, so name, joined and status
    // are the ones that turn up missing in the cases below.
    test::Sqlite(Dir + "/sample.db", "create table visits (id integer primary key, city varchar(40))");
    Edit->Editor().SetTemplateFileName(Dir + "/customers.qpk");
    // A reference to the live model and a copy of its rows: the first follows every step, the
    // second keeps the mappings as the package had them for comparison.
    const TImpEdModel &model = Edit->Editor().Model;
    const std::vector<TMappingRow> original = model.FieldsList;
    ASSERT_EQ(original.size(), 5u);
    const QString lacking = "The table no_such_table does not exist in the database " + Dir + "/sample.db";
    const QString asked = "The table visits has no fields name, joined, status: drop their mappings?";
    struct TCase
    {
        const char *Table;
        bool DropAnswer;
        QString Error;
        QString Question;
        QStringList Missing;
        // The target's own fields that are mapped afterwards.
        QStringList Mapped;
    };
    const QStringList all = {"id", "name", "city", "joined", "status"};
    // The steps share one editor, so their order matters. An unknown table marks all five rows;
    // "customers" brings them all back; "visits" with the answer no keeps three marked rows, and
    // "customers" restores those too. Only after the answer yes are the three mappings gone for
    // good, so the last "customers" maps just id and city.
    const TCase cases[] = {
        {"no_such_table", false, lacking, "", all, {}},
        {"customers", false, "", "", {}, all},
        {"visits", false, "", asked, {"name", "joined", "status"}, {"id", "city"}},
        {"customers", false, "", "", {}, all},
        {"visits", true, "", asked, {}, {"id", "city"}},
        {"customers", false, "", "", {}, {"id", "city"}},
    };
    int step = 0;
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(++step) + " " + c.Table);
        Prompts.Errors.clear();
        Prompts.Confirmations.clear();
        // The answer is given even in the steps that expect no question; whether one was asked is
        // judged by the recorded confirmations.
        Prompts.ConfirmAnswers = {c.DropAnswer};
        test::OnNextModal([&](QWidget *Modal) {
            auto *dialog = qobject_cast<TWriterPropFrm *>(Modal);
            ASSERT_NE(dialog, nullptr);
            Choose(*dialog, dtSqLite);
            test::NamedChild<TZelFileNameEdit>(*dialog, "feDatabase").SetText(Dir + "/sample.db");
            test::NamedChild<TZelDropDownComboBox>(*dialog, "cbTarget").setCurrentText(c.Table);
            test::NamedChild<QPushButton>(*dialog, "OKBtn").click();
        });
        Edit->Editor().tbTargetPropertiesClick();
        ASSERT_EQ(Prompts.Errors.size(), c.Error.isEmpty() ? 0 : 1)
            << Prompts.Errors.join('\n').toStdString();
        if (!c.Error.isEmpty()) {
            EXPECT_TRUE(Prompts.Errors[0].startsWith(c.Error)) << Prompts.Errors[0].toStdString();
        }
        EXPECT_EQ(Prompts.Confirmations, c.Question.isEmpty() ? QStringList() : QStringList({c.Question}));
        EXPECT_EQ(model.MissingFieldNames(), c.Missing);
        QStringList mapped;
        // A missing row may still carry its old mapping type, so the type alone does not tell
        // whether the field is mapped now.
        for (const TMappingRow &row : model.FieldsList)
            if (!row.Missing && row.MappingType == "Mapped To")
                mapped.append(row.Field);
        EXPECT_EQ(mapped, c.Mapped);
        // A mapping kept, or back with its field, is the one the package had.
        for (const TMappingRow &row : model.FieldsList) {
            // Skips fields that exist but are not expected to be mapped, such as name in the last
            // step, whose mapping was dropped and has nothing left to compare. Missing rows are
            // compared, since their mapping must have been kept.
            if (!row.Missing && !c.Mapped.contains(row.Field))
                continue;
            const auto was = std::find_if(original.begin(), original.end(),
                                          [&row](const TMappingRow &W) { return W.Field == row.Field; });
            ASSERT_NE(was, original.end()) << row.Field.toStdString();
            EXPECT_EQ(std::tie(row.MappingType, row.MappedTo, row.DateFormat, row.Default, row.IfNull,
                               row.IfError, row.Key, row.Notes),
                      std::tie(was->MappingType, was->MappedTo, was->DateFormat, was->Default, was->IfNull,
                               was->IfError, was->Key, was->Notes))
                << row.Field.toStdString();
        }
    }
}

TEST_F(WriterPropRun, APackageWithoutItsTargetKeepsItsMappingWhenTheDialogIsCancelled)
{
    QFile file(Dir + "/customers.qpk");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll()).replace("TargetTable=customers", "TargetTable=");
    // Cuts out the field blocks, from the first "Field=" up to "SqlBefore". Start 100 and end 900,
    // for example, give a length of 800. The rest of the package is left out of the comparison.
    const auto blocks = [](const QString &Text) {
        return Text.mid(Text.indexOf("Field="), Text.indexOf("SqlBefore") - Text.indexOf("Field="));
    };
    test::OnNextModal([](QWidget *Modal) { test::NamedChild<QPushButton>(*Modal, "CancelBtn").click(); });
    Edit->SetScript(text);
    Prompts.Answers.push_back(Dir + "/kept.qpk");
    Edit->Editor().tbSaveAsClick();
    QFile kept(Dir + "/kept.qpk");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The byte order mark at the head of the saved file is removed before the text is cut. The
    // field blocks must equal those of the input, although no target was ever chosen.
    EXPECT_EQ(blocks(QString::fromUtf8(kept.readAll()).remove(QChar(0xFEFF))), blocks(text));
}

// The error handling of "Data Target Options": set on the dialog's "Error Handling" page, saved with
// the package, shown again when the package is opened, and followed by the run.
TEST_F(WriterPropRun, TheErrorHandlingOfDataTargetOptionsIsSavedShownAgainAndFollowedByTheRun)
{
    struct Case
    {
        bool WriteRejected;
        bool AbortOnError;
        QString Delimiter;
        QString Quote;
        QStringList Lines;
    };
    // The second case must stay last: its made.qpk is the file that is run after the loop, and the
    // expected rejected row uses its semicolon and single quote.
    const Case cases[] = {
        {false,
         false,
         "|",
         "\"",
         {"WriteRejected=False", "AbortOnError=False", "RejectedDelimiter=|", "RejectedQuote=\""}},
        {true,
         true,
         ";",
         "'",
         {"WriteRejected=True", "AbortOnError=True", "RejectedDelimiter=;", "RejectedQuote='"}},
    };
    // Queues a handler that opens the error page, runs the given action and leaves by OK or
    // Cancel. The handler captures by value because it runs after this lambda has returned and its
    // parameters are gone.
    const auto options = [](const std::function<void(TWriterPropFrm &)> &Action, bool Ok) {
        test::OnNextModal([=](QWidget *Modal) {
            auto *dialog = qobject_cast<TWriterPropFrm *>(Modal);
            // An unexpected dialog is closed explicitly before returning; left open, it would keep
            // the call that showed it waiting for ever.
            if (!dialog) {
                ADD_FAILURE() << "not the writer dialog";
                static_cast<QDialog *>(Modal)->reject();
                return;
            }
            EXPECT_TRUE(
                test::NamedChild<QTabWidget>(*dialog, "pc")
                    .isTabVisible(test::NamedChild<QTabWidget>(*dialog, "pc")
                                      .indexOf(&test::NamedChild<QWidget>(*dialog, "tsErrorHandling"))));
            test::NamedChild<QTabWidget>(*dialog, "pc")
                .setCurrentWidget(&test::NamedChild<QWidget>(*dialog, "tsErrorHandling"));
            Action(*dialog);
            test::NamedChild<QPushButton>(*dialog, Ok ? "OKBtn" : "CancelBtn").click();
        });
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Delimiter.toStdString());
        // Each case uses editors of its own, not the fixture's. The values read back by the second
        // one can then only come from the saved file.
        TZelTEdit edit;
        edit.SetParseConnection(true);
        edit.Editor().SetTemplateFileName(Dir + "/customers.qpk");
        options(
            [&](TWriterPropFrm &D) {
                // As the sample package has them.
                EXPECT_TRUE(test::NamedChild<QCheckBox>(D, "cbWriteRejected").isChecked());
                EXPECT_FALSE(test::NamedChild<QCheckBox>(D, "cbAbortOnError").isChecked());
                EXPECT_EQ(test::NamedChild<QComboBox>(D, "cbRDelimiter").currentText(), "TAB");
                EXPECT_EQ(test::NamedChild<QComboBox>(D, "cbRQuote").currentText(), "");
                test::NamedChild<QCheckBox>(D, "cbWriteRejected").setChecked(c.WriteRejected);
                test::NamedChild<QCheckBox>(D, "cbAbortOnError").setChecked(c.AbortOnError);
                test::NamedChild<QComboBox>(D, "cbRDelimiter").setCurrentText(c.Delimiter);
                test::NamedChild<QComboBox>(D, "cbRQuote").setCurrentText(c.Quote);
            },
            true);
        edit.Editor().tbTargetPropertiesClick();
        Prompts.Answers.push_back(Dir + "/made.qpk");
        edit.Editor().tbSaveAsClick();
        QFile saved(Dir + "/made.qpk");
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        // The package is written with CRLF line ends, so splitting on them gives whole lines. The
        // count of exactly 1 also catches a key that was written twice.
        const QStringList lines = QString::fromUtf8(saved.readAll()).split("\r\n");
        for (const QString &line : c.Lines)
            EXPECT_EQ(lines.count(line), 1) << line.toStdString();

        TZelTEdit reopened;
        reopened.SetParseConnection(true);
        reopened.Editor().SetTemplateFileName(Dir + "/made.qpk");
        options(
            [&](TWriterPropFrm &D) {
                EXPECT_EQ(test::NamedChild<QCheckBox>(D, "cbWriteRejected").isChecked(), c.WriteRejected);
                EXPECT_EQ(test::NamedChild<QCheckBox>(D, "cbAbortOnError").isChecked(), c.AbortOnError);
                EXPECT_EQ(test::NamedChild<QComboBox>(D, "cbRDelimiter").currentText(), c.Delimiter);
                EXPECT_EQ(test::NamedChild<QComboBox>(D, "cbRQuote").currentText(), c.Quote);
            },
            false);
        reopened.Editor().tbTargetPropertiesClick();
    }
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join('\n').toStdString();

    // The last one runs: the rejected row written with the chosen delimiter and quote, and the run
    // ends there instead of reading the row after it.
    QProcess run;
    run.setWorkingDirectory(Dir);
    run.start(test::binaryDir() + "/bin/ferrolin-run", {Dir + "/made.qpk"});
    ASSERT_TRUE(run.waitForFinished(120000));
    const QString output = QString::fromUtf8(run.readAllStandardOutput() + run.readAllStandardError());
    // The run is expected to report the abort by exit code 2, in contrast to the 0 of the runs
    // that load everything.
    EXPECT_EQ(run.exitCode(), 2) << output.toStdString();
    QFile rejected(Dir + "/Rejected Records.tab");
    ASSERT_TRUE(rejected.open(QIODevice::ReadOnly)) << output.toStdString();
    // The value "not a date" is why the row with id 4 is refused. Each field is wrapped in the
    // chosen single quote and joined by the chosen semicolon, so the comma in the name needs no
    // special care.
    EXPECT_EQ(rejected.readAll(), "'4';'Hopper, Jr.';'Arlington';'not a date';'bronze'\r\n");
    // The row after the rejected one must not be in the table, which shows that AbortOnError
    // stopped the run and did not merely log the error.
    EXPECT_TRUE(test::Sqlite(Dir + "/sample.db", "select id from customers where id = 5").isEmpty());
    QFile log(Dir + "/Ferl.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("\tExecution Aborted")) << output.toStdString();
}

TEST_F(WriterPropRun, APackageMadeInTheDialogRunsIntoPostgreSql)
{
    FERROLIN_REQUIRE_BACKEND(pg, test::TTestBackend::PostgreSQL);
    const QString table = "writer_dialog_customers";
    QProcess psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // psql takes the password from this variable and so does not stop to ask for it. The rest of
    // the environment is copied, which keeps the search path needed to find psql.
    env.insert("PGPASSWORD", pg.Server.password);
    psql.setProcessEnvironment(env);
    // The table is dropped first, as an earlier run may have left it on the server. ON_ERROR_STOP
    // makes an SQL error show in the exit code checked below.
    psql.start("psql", {"-h", pg.Server.host, "-p", QString::number(pg.Server.port), "-U", pg.Server.user,
                        "-d", pg.Server.database, "-v", "ON_ERROR_STOP=1", "-c",
                        "drop table if exists public." + table + "; create table public." + table +
                            " (id integer primary key, name varchar(40) not null, city varchar(40), "
                            "joined date, status varchar(10))"});
    ASSERT_TRUE(psql.waitForFinished(30000));
    ASSERT_EQ(psql.exitCode(), 0) << psql.readAllStandardError().toStdString();
    const int code = MakeAndRun(
        [&](TWriterPropFrm &D) {
            Choose(D, dtPostgreSQL);
            test::NamedChild<QComboBox>(D, "cbServer").setCurrentText(pg.Server.host);
            test::NamedChild<QSpinBox>(D, "sePort").setValue(pg.Server.port);
            test::NamedChild<QComboBox>(D, "cbDatabase").setCurrentText(pg.Server.database);
            test::NamedChild<QLineEdit>(D, "eUser").setText(pg.Server.user);
            test::NamedChild<QLineEdit>(D, "ePassword").setText(pg.Server.password);
            test::NamedChild<TZelDropDownComboBox>(D, "cbTarget").setCurrentText("public." + table);
        },
        "public." + table);
    EXPECT_EQ(code, 0) << Output.toStdString();
    // The same process object is started again once the first run has finished; it keeps the
    // environment with the password. With -At psql prints bare rows with fields separated by "|",
    // the same form as the rows read from SQLite, so the two lists can be compared directly.
    psql.start("psql", {"-h", pg.Server.host, "-p", QString::number(pg.Server.port), "-U", pg.Server.user,
                        "-d", pg.Server.database, "-At", "-c",
                        "select id, name, city from public." + table + " order by id"});
    ASSERT_TRUE(psql.waitForFinished(30000));
    // The output ends with a line break, which would give one empty entry at the end;
    // SkipEmptyParts leaves it out.
    EXPECT_EQ(QString::fromUtf8(psql.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
              HandWrittenRows())
        << Output.toStdString();
}

} // namespace
