// The database connection dialog: every field of each kind written and read back, the page each
// kind shows, the OK checks, the connection test on a real SQLite file and a cancelled ODBC build.
#include "workbench/sql/DBConnectionDialogUn.h"

#include "support/FocusOrder.h"
#include "support/ModalHelpers.h"
#include "support/NamedChild.h"
#include "support/QtTestApplication.h"
#include "support/RecordingPrompts.h"

#include "ui/ZelFileNameEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// Puts connection records into the dialog, or works its named child widgets, and compares the
// record, page, title and messages that come out. A record goes in through SetConnection,
// ArrangePage lays out the page for its kind, and Connection() gives the record to compare. The
// messages are recorded in Prompts, so a refused OK does not stop a test. The tests keep one
// dialog through many kinds, so values left over from the kind before would show, and the steps of
// the last test depend on their order.
class ConnectionDialog : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }
    test::RecordingPrompts Prompts;
};

// A record with every field the dialog edits set, and some it does not show.
TReaderConnection fullRecord(TDataSourceType Kind)
{
    // The values are neither empty, zero nor false, so a field that the dialog drops shows as a
    // difference from the record that went in.
    TReaderConnection c;
    c.ConnectionType = Kind;
    c.Description = QStringLiteral("Sales");
    c.Logon.Server = QStringLiteral("db.example");
    c.Logon.Database = QStringLiteral("/data/sales.fdb");
    c.SourceFile = QStringLiteral("/data/source.txt");
    c.Logon.UserName = QStringLiteral("ann");
    // A semicolon and a quote mark have a meaning of their own in connection strings, so they show
    // that the password is carried through unchanged.
    c.Logon.Password = QStringLiteral("p;w\"d");
    c.Logon.Port = 5433;
    c.Driver.AnsiDriver = true;
    c.Driver.UseUnicode = true;
    c.Tls.Mode = 1;
    c.Driver.Compress = true;
    c.Driver.TextMode = true;
    c.AskForPassword = true;
    c.Tls.Key = QStringLiteral("/k.pem");
    c.Tls.Cert = QStringLiteral("/c.pem");
    c.Tls.CACert = QStringLiteral("/ca.pem");
    c.Driver.OraConnectAs = ocaSYSOPER;
    c.Driver.BDEDriver = QStringLiteral("PARADOX");
    // The second parameter is quoted because its value holds a blank; the quotes have to come back
    // too.
    c.Driver.BDEParameters = QStringLiteral("PATH=/data,\"NAME=a b\"");
    // Not on the page: they come back as they went in.
    c.ConnectionID = 7;
    c.Tables = QStringLiteral("a;b");
    c.SelectStatement = QStringLiteral("select 1");
    c.Logon.TimeOut = 30;
    return c;
}

TEST_F(ConnectionDialog, EveryFieldOfEachKindComesBack)
{
    struct Case
    {
        TDataSourceType Kind;
        bool Unicode; // shown, so read
    };
    const Case cases[] = {{dsOracle, false},      {dsSqlServer, false}, {dsODBC, false},  {dsMySql, true},
                          {dsPostgreSQL, true},   {dsInterbase, true},  {dsOleDb, false}, {dsSqLite, true},
                          {dsSqlServerCE, false}, {dsJDBC, false},      {dsBDE, false}};
    TDBConnectionDlgFrm dialog;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Kind);
        TReaderConnection in = fullRecord(k.Kind);
        TReaderConnection expected = in;
        // The record goes in with Unicode on for every kind. Where the page does not show the box,
        // it is read as off.
        expected.Driver.UseUnicode = k.Unicode;
        // An Interbase record comes back without its server, so "db.example" is not expected here.
        if (k.Kind == dsInterbase)
            expected.Logon.Server.clear();
        // For BDE the server field carries the driver's name, so "PARADOX" is expected in both
        // places.
        if (k.Kind == dsBDE)
            expected.Logon.Server = in.Driver.BDEDriver;
        dialog.SetConnection(in);
        dialog.ArrangePage();
        EXPECT_EQ(dialog.Connection(), expected);
        EXPECT_TRUE(dialog.windowTitle().endsWith(QLatin1String(" connection properties")));
    }

    // A kind the list does not offer keeps its kind and fields rather than the last entry's.
    dialog.RemoveKind(dsJDBC);
    for (const TDataSourceType kind : {dsDbf, dsJDBC}) {
        const TReaderConnection in = fullRecord(kind);
        dialog.SetConnection(in);
        dialog.ArrangePage();
        // No entry is selected, so the kind that comes back cannot have been taken from the list.
        EXPECT_EQ(dialog.SelectedEntry(), -1);
        TReaderConnection expected = in;
        expected.Driver.UseUnicode = false;
        EXPECT_EQ(dialog.Connection(), expected);
    }
}

// The dialog opens on its first field, and Tab walks the page of each kind in the order its
// fields are shown.
TEST_F(ConnectionDialog, TabWalksThePageOfEachKindInTheOrderItsFieldsAreShown)
{
    TDBConnectionDlgFrm dialog;
    dialog.SetConnection(fullRecord(dsOracle));
    ASSERT_TRUE(test::ShowForKeys(&dialog));
    // Shown and Walked are compared as lists. mid(0, 1) gives the first field as a list of one,
    // and an empty list where nothing is shown, so it needs no check of its own.
    const test::TTabWalk opened = test::WalkTabs(&dialog);
    EXPECT_EQ(opened.OpensOn, opened.Shown.mid(0, 1)) << "it opens on its first field";
    QComboBox &type = test::NamedChild<QComboBox>(dialog, "cbType");
    for (int entry = 0; entry < type.count(); ++entry) {
        SCOPED_TRACE(type.itemText(entry).toStdString());
        // Only the box is changed here, so choosing a kind has to arrange the page and its tab
        // order by itself.
        type.setCurrentIndex(entry);
        const test::TTabWalk walk = test::WalkTabs(&dialog);
        // Two empty lists would be equal as well, so a least number of fields is asked for first.
        ASSERT_GE(walk.Shown.size(), 4);
        EXPECT_EQ(walk.Walked, walk.Shown);
    }
}

TEST_F(ConnectionDialog, TheKindDecidesThePageAndTheChecks)
{
    TDBConnectionDlgFrm dialog;
    // Read before anything is set, this is the record a new connection starts from.
    const TReaderConnection fresh = dialog.Connection();
    EXPECT_EQ(fresh.ConnectionType, dsOracle);
    EXPECT_EQ(fresh.Logon.Port, 0);
    EXPECT_EQ(fresh.Tls.Mode, 0);
    EXPECT_EQ(fresh.Driver.OraConnectAs, ocaNormal);
    EXPECT_TRUE(fresh.Logon.Server.isEmpty() && fresh.Description.isEmpty());

    // What a server reached by host name and port has, and an Oracle TNS name has not.
    const std::initializer_list<QWidget *> hostOnly{&test::NamedChild<QSpinBox>(dialog, "sePort"),
                                                    &test::NamedChild<QComboBox>(dialog, "cbDatabase"),
                                                    &test::NamedChild<QCheckBox>(dialog, "cbSsl"),
                                                    &test::NamedChild<TZelFileNameEdit>(dialog, "eSslKey"),
                                                    &test::NamedChild<QCheckBox>(dialog, "cbUnicode"),
                                                    &test::NamedChild<QCheckBox>(dialog, "cbCompression")};
    test::NamedChild<QComboBox>(dialog, "cbType").setCurrentText(QStringLiteral("MySQL/MariaDB"));
    EXPECT_EQ(test::NamedChild<QLabel>(dialog, "lServer").text(), QStringLiteral("Host Name:"));
    // The dialog itself is not shown at this point, so isVisible() would be false for every
    // widget; isVisibleTo() tells whether one would appear along with the dialog.
    for (QWidget *w : hostOnly)
        EXPECT_TRUE(w->isVisibleTo(&dialog)) << w->objectName().toStdString();
    EXPECT_FALSE(test::NamedChild<QComboBox>(dialog, "cbConnectAs").isVisibleTo(&dialog));
    test::NamedChild<QComboBox>(dialog, "cbType").setCurrentText(QStringLiteral("Oracle Database"));
    EXPECT_EQ(test::NamedChild<QLabel>(dialog, "lServer").text(), QStringLiteral("Tns Name:"));
    EXPECT_TRUE(test::NamedChild<QComboBox>(dialog, "cbConnectAs").isVisibleTo(&dialog));
    for (QWidget *w : hostOnly)
        EXPECT_FALSE(w->isVisibleTo(&dialog)) << w->objectName().toStdString();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Oracle Database connection properties"));

    test::NamedChild<QComboBox>(dialog, "cbType").setCurrentText(QStringLiteral("BDE"));
    // With a name filled in, what OK finds missing is the driver, which BDE takes from the server
    // box emptied below.
    test::NamedChild<QLineEdit>(dialog, "eName").setText(QStringLiteral("Old tables"));
    test::NamedChild<QComboBox>(dialog, "cbServer").setEditText(QString());
    test::NamedChild<QPushButton>(dialog, "OKBtn").click();
    test::NamedChild<QComboBox>(dialog, "cbType").setCurrentText(QStringLiteral("SQLite"));
    test::NamedChild<QPushButton>(dialog, "OKBtn").click();
    EXPECT_EQ(Prompts.Errors, (QStringList{QStringLiteral("Please Fill in driver name"),
                                           QStringLiteral("Please Fill in the Database name")}));
    // Both presses were refused, so the dialog has not been accepted; accepting it would have made
    // the result 1.
    EXPECT_EQ(dialog.result(), 0);

    // The test connects to a real database file.
    const QString file = QDir(test::makeTempDir()).filePath(QStringLiteral("t.db"));
    // Opening for writing creates an empty file, which SQLite takes as a database with no tables.
    // The kind chosen is still SQLite from the step above.
    QFile(file).open(QIODevice::WriteOnly);
    test::NamedChild<TZelFileNameEdit>(dialog, "eFile").SetText(file);
    dialog.TestConnection();
    EXPECT_EQ(Prompts.Informations, QStringList{QStringLiteral("Connected!")});
    // For SQLite the file box supplies the record's database.
    EXPECT_EQ(dialog.Connection().Logon.Database, file);
    // Browse Data opens the table browser on it.
    QString browsed;
    // Registered before the action is triggered, because the modal window holds trigger() until it
    // is closed. If no window comes, browsed stays empty and the recorded errors are printed.
    test::OnNextModal([&browsed](QWidget *Browser) {
        browsed = Browser->metaObject()->className();
        static_cast<QDialog *>(Browser)->reject();
    });
    // A disabled action ignores trigger(), so this is checked first to keep that apart from a
    // browser that fails to open.
    ASSERT_TRUE(test::NamedChild<QAction>(dialog, "tbBrowseData").isEnabled());
    test::NamedChild<QAction>(dialog, "tbBrowseData").trigger();
    EXPECT_EQ(browsed, QStringLiteral("ferrolin::TTableBrowserFrm"))
        << Prompts.Errors.join(u'\n').toStdString();

    // A cancelled ODBC build leaves the data source as it was.
    test::NamedChild<QComboBox>(dialog, "cbType").setCurrentText(QStringLiteral("ODBC"));
    test::NamedChild<QComboBox>(dialog, "cbServer").setEditText(QStringLiteral("SalesDsn"));
    // Rejecting the builder is the cancel; the name typed above must then still be in the server
    // box.
    test::OnNextModal([](QWidget *Builder) { static_cast<QDialog *>(Builder)->reject(); });
    dialog.BuildConnectionString();
    EXPECT_EQ(test::NamedChild<QComboBox>(dialog, "cbServer").currentText(), QStringLiteral("SalesDsn"));
}

} // namespace
