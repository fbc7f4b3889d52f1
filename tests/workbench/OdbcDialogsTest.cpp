// The ODBC data-source dialog over a private user file, the connection builder's keyword grid and
// connection test, and the OLE DB editor, driven as a user drives them, against the real SQLite3
// driver.
#include "odbc/ODBCUnDataSourceFiles.h"
#include "odbc/ODBCUnStatements.h"
#include "workbench/import/ConnectionTextDlgUn.h"
#include "workbench/import/ODBCDlgUn.h"
#include "workbench/import/OdbcAdminUn.h"

#include "support/FocusOrder.h"
#include "support/ModalHelpers.h"
#include "support/NamedChild.h"
#include "support/QtTestApplication.h"
#include "support/RecordingPrompts.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// Each test gets a directory of its own and an ODBCINI that points into it, so the data sources
// the dialogs write and the ones the driver manager looks up come from the same private file.
// Prompts collects the messages the dialogs raise, which the tests then compare.
class OdbcDialogs : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }
    void SetUp() override
    {
        FDir = test::makeTempDir();
        FSavedIni = qgetenv("ODBCINI");
        // The environment belongs to the whole process, so it has to be set before a dialog is
        // built or a connection is tried. Only the path is set here; the file itself is not
        // created.
        qputenv("ODBCINI", QDir(FDir).filePath(QStringLiteral("user-odbc.ini")).toUtf8());
    }
    // Puts the saved value back so that tests running later in this process do not look into this
    // test's directory.
    void TearDown() override { qputenv("ODBCINI", FSavedIni); }

    QString FDir;
    QByteArray FSavedIni;
    test::RecordingPrompts Prompts;
};

// Makes the first row current, because Configure and Remove are clicked without any other
// selection. The list must hold a row: on an empty one topLevelItem(0) is null and nothing becomes
// current.
void pickFirstUserDataSource(TOdbcAdminFrm &Admin)
{
    QTreeWidget &list = test::NamedChild<QTreeWidget>(Admin, "UserList");
    list.setCurrentItem(list.topLevelItem(0));
}

// Makes a real connection through the driver manager. The check is an EXPECT because an ASSERT
// returns without a value and cannot stand in a function returning bool.
bool connects(const QString &ConnectionString)
{
    QString out;
    QString error;
    const bool ok = OdbcCompleteConnectionString(ConnectionString, out, error);
    EXPECT_TRUE(ok) << error.toStdString();
    return ok;
}

TEST_F(OdbcDialogs, AUserDataSourceIsAddedChangedAndRemoved)
{
    const QString database = QDir(FDir).filePath(QStringLiteral("sales.db"));
    {
        // The driver has to create the database file in this directory, so an unwritable one stops
        // the test here rather than as a puzzling connection error later.
        ASSERT_TRUE(QFileInfo(FDir).isWritable());
        TOdbcAdminFrm admin;
        // The handler is set before the click, since the click opens the modal dialog and comes
        // back only when that dialog has closed.
        test::OnNextModal([&](QWidget *Modal) {
            auto *dsn = qobject_cast<TOdbcDsnDlgFrm *>(Modal);
            ASSERT_NE(dsn, nullptr);
            test::NamedChild<QLineEdit>(*dsn, "eName").setText(QStringLiteral("Sales"));
            test::NamedChild<QComboBox>(*dsn, "cbDriver").setCurrentText(QStringLiteral("SQLite3"));
            test::NamedChild<TConnectionAttributesGrid>(*dsn, "Attributes")
                .SetValue(QStringLiteral("Database"), database);
            test::NamedChild<QPushButton>(*dsn, "OKBtn").click();
        });
        test::NamedChild<QPushButton>(admin, "UserAddBtn").click();
        ASSERT_EQ(test::NamedChild<QTreeWidget>(admin, "UserList").topLevelItemCount(), 1);
        test::NamedChild<QPushButton>(admin, "OKBtn").click();
    }
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join('\n').toStdString();
    // The driver manager finds the new data source and the driver opens its database.
    EXPECT_TRUE(connects(QStringLiteral("DSN=Sales")));
    // Nothing in the test creates this file; SQLite does so on opening it. Its existence therefore
    // shows that the path typed into the grid reached the driver.
    EXPECT_TRUE(QFile::exists(database));

    {
        TOdbcAdminFrm admin;
        pickFirstUserDataSource(admin);
        test::OnNextModal([&](QWidget *Modal) {
            auto *dsn = qobject_cast<TOdbcDsnDlgFrm *>(Modal);
            ASSERT_NE(dsn, nullptr);
            // This is a new admin dialog, so the path shown here has been written to the file and
            // read back.
            EXPECT_EQ(test::NamedChild<TConnectionAttributesGrid>(*dsn, "Attributes")
                          .Value(QStringLiteral("Database")),
                      database);
            test::NamedChild<QLineEdit>(*dsn, "eName").setText(QStringLiteral("Sales2"));
            test::NamedChild<QLineEdit>(*dsn, "eDescription").setText(QStringLiteral("The sales"));
            test::NamedChild<QPushButton>(*dsn, "OKBtn").click();
        });
        test::NamedChild<QPushButton>(admin, "UserConfigureBtn").click();
        test::NamedChild<QPushButton>(admin, "OKBtn").click();
    }
    // Reads the same path SetUp put in ODBCINI, independently of the dialogs. The object is loaded
    // again after each later step, and each load must replace the sections of the one before, or
    // the final empty list could not be reached.
    TOdbcIniFile file(qEnvironmentVariable("ODBCINI"));
    QString error;
    ASSERT_TRUE(file.Load(error));
    // The exact list matters: a rename that wrote Sales2 but left Sales behind would fail here.
    EXPECT_EQ(file.SectionNames(), QStringList({"Sales2"}));
    EXPECT_EQ(file.Section(QStringLiteral("Sales2")).Value(QStringLiteral("Description")), "The sales");

    {
        // Cancel keeps the file as it was.
        TOdbcAdminFrm admin;
        pickFirstUserDataSource(admin);
        test::NamedChild<QPushButton>(admin, "UserRemoveBtn").click();
        // The row leaves the list at once, while the file changes only when OK is clicked.
        EXPECT_EQ(test::NamedChild<QTreeWidget>(admin, "UserList").topLevelItemCount(), 0);
        test::NamedChild<QPushButton>(admin, "CancelBtn").click();
    }
    ASSERT_TRUE(file.Load(error));
    EXPECT_EQ(file.SectionNames(), QStringList({"Sales2"}));
    {
        TOdbcAdminFrm admin;
        pickFirstUserDataSource(admin);
        test::NamedChild<QPushButton>(admin, "UserRemoveBtn").click();
        test::NamedChild<QPushButton>(admin, "OKBtn").click();
    }
    ASSERT_TRUE(file.Load(error));
    EXPECT_TRUE(file.SectionNames().isEmpty());
}

TEST_F(OdbcDialogs, TheDataSourceChecksComeInOrderAndKeepTheDialogOpen)
{
    TOdbcDsnDlgFrm dsn({QStringLiteral("SQLite3")}, {QStringLiteral("Taken")});
    QLineEdit &name = test::NamedChild<QLineEdit>(dsn, "eName");
    test::NamedChild<QPushButton>(dsn, "OKBtn").click();
    // Differs from the existing "Taken" only in case, so the name comparison has to ignore case.
    // The message repeats the name as typed.
    name.setText(QStringLiteral("taken"));
    test::NamedChild<QPushButton>(dsn, "OKBtn").click();
    name.setText(QStringLiteral("Fresh"));
    test::NamedChild<QPushButton>(dsn, "OKBtn").click();
    // Three clicks give three messages, one each. The driver is missing all along, yet it is
    // reported only once "Fresh" has passed both name checks.
    EXPECT_EQ(Prompts.Errors,
              QStringList({"Please provide the data source name", "A data source named taken exists already",
                           "Please choose the driver of the data source"}));
    // Zero is the result a dialog starts with; an accepted one would give 1.
    EXPECT_EQ(dsn.result(), 0);
}

TEST_F(OdbcDialogs, TheBuilderKeepsOnlyAStringTheDriverAccepts)
{
    // The space in the file name has to survive the way from the grid through the connection
    // string to the driver.
    const QString database = QDir(FDir).filePath(QStringLiteral("built one.db"));
    TODBCDlgFrm builder;
    builder.FillDrivers();
    ASSERT_FALSE(test::NamedChild<QListWidget>(builder, "lbDrivers")
                     .findItems(QStringLiteral("SQLite3"), Qt::MatchExactly)
                     .isEmpty());
    // A text no driver could have produced, so any rewriting of the memo shows.
    builder.SetConnectionString(QStringLiteral("as before"));

    // A cancelled grid leaves the memo as it was.
    test::OnNextModal([](QWidget *Modal) { test::NamedChild<QPushButton>(*Modal, "CancelBtn").click(); });
    builder.BuildForDriver(QStringLiteral("SQLite3"));
    EXPECT_EQ(builder.ConnectionString(), "as before");

    // A refused connection shows the driver's message and keeps the grid open for mending.
    bool stayedOpen = false;
    test::OnNextModal([&](QWidget *Modal) {
        auto *grid = qobject_cast<TConnectionTextDlgFrm *>(Modal);
        ASSERT_NE(grid, nullptr);
        auto &keywords = test::NamedChild<TConnectionAttributesGrid>(*grid, "Attributes");
        // SQLite creates a missing file but not missing directories, so this path is sure to be
        // refused.
        keywords.SetValue(QStringLiteral("Database"),
                          QDir(FDir).filePath(QStringLiteral("no/such/dir/x.db")));
        test::NamedChild<QPushButton>(*grid, "OKBtn").click();
        // Noted inside the handler, between the two clicks, because the grid is closed by the time
        // BuildForDriver returns.
        stayedOpen = grid->isVisible();
        EXPECT_FALSE(Prompts.Errors.isEmpty());
        keywords.SetValue(QStringLiteral("Database"), database);
        test::NamedChild<QPushButton>(*grid, "OKBtn").click();
        // A grid still open failed its check: the test fails rather than waits.
        if (grid->isVisible()) {
            ADD_FAILURE() << Prompts.Errors.join('\n').toStdString();
            grid->reject();
        }
    });
    builder.BuildForDriver(QStringLiteral("SQLite3"));
    EXPECT_TRUE(stayedOpen);
    const QString built = builder.ConnectionString();
    EXPECT_TRUE(built.startsWith(QStringLiteral("DRIVER={SQLite3}"), Qt::CaseInsensitive))
        << built.toStdString();
    EXPECT_TRUE(connects(built));
    // The refused attempt named another path, so this file can only come from the mended one.
    EXPECT_TRUE(QFile::exists(database)) << "the driver opened the file the grid named";
}

TEST_F(OdbcDialogs, TheOleDbEditorWritesEachValueQuoted)
{
    TConnectionTextDlgFrm editor(TConnectionTextDlgFrm::csOleDb);
    // The semicolon inside the quotes belongs to the password: the text must be read as three
    // keywords, not cut at "a".
    editor.SetConnectionText(QStringLiteral("Provider=MSDASQL;Data Source=Sales;Password=\"a;b\""));
    test::NamedChild<TConnectionAttributesGrid>(editor, "Attributes")
        .SetValue(QStringLiteral("User ID"), QStringLiteral("o'neil"));
    // Plain values such as Sales stay bare; a;b and o'neil are put in double quotes because of the
    // semicolon and the apostrophe. The new keyword goes to the end and the others keep their
    // order.
    EXPECT_EQ(editor.ConnectionText(),
              QStringLiteral("Provider=MSDASQL;Data Source=Sales;Password=\"a;b\";User ID=\"o'neil\""));
}

TEST_F(OdbcDialogs, ANewOleDbStringStartsFromTheUsualKeywords)
{
    test::OnNextModal([](QWidget *Modal) {
        auto *editor = qobject_cast<TConnectionTextDlgFrm *>(Modal);
        ASSERT_NE(editor, nullptr);
        const TConnectionAttributes rows =
            test::NamedChild<TConnectionAttributesGrid>(*editor, "Attributes").Attributes();
        // Compares order as well as content. Only Provider starts with a value; the other four
        // rows are empty prompts for the user.
        EXPECT_EQ(rows, (TConnectionAttributes{{"Provider", "MSDASQL"},
                                               {"Data Source", ""},
                                               {"User ID", ""},
                                               {"Password", ""},
                                               {"Initial Catalog", ""}}));
        test::NamedChild<QPushButton>(*editor, "OKBtn").click();
    });
    // Keywords left empty are not written.
    EXPECT_EQ(ShowOleDbConnectionEditor(QString()), "Provider=MSDASQL");
}

// Each dialog opens on its first field and Tab walks it in the order its fields are shown.
TEST_F(OdbcDialogs, TabWalksEachDialogInTheOrderItsFieldsAreShown)
{
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.push_back(std::make_unique<TOdbcDsnDlgFrm>(QStringList{"SQLite3"}, QStringList()));
    dialogs.push_back(std::make_unique<TODBCDlgFrm>());
    // Built apart from the others because its text must be set through its own type before it is
    // stored as a plain QDialog. The two keywords give the grid rows to show.
    auto grid = std::make_unique<TConnectionTextDlgFrm>(TConnectionTextDlgFrm::csOdbc);
    grid->SetConnectionText(QStringLiteral("DATABASE=x;UID=me"));
    dialogs.push_back(std::move(grid));
    dialogs.push_back(std::make_unique<TOdbcAdminFrm>());
    for (const std::unique_ptr<QDialog> &dialog : dialogs) {
        SCOPED_TRACE(dialog->metaObject()->className());
        ASSERT_TRUE(test::ShowForKeys(dialog.get()));
        const QList<QWidget *> shown = test::VisualOrder(dialog.get());
        // Keeps first() below from being called on an empty list, and a walk over one or two
        // fields from passing as proof of the order.
        ASSERT_GE(shown.size(), 3);
        EXPECT_EQ(test::WidgetNames({QApplication::focusWidget()}), test::WidgetNames({shown.first()}))
            << "it opens on its first field";
        EXPECT_EQ(test::WidgetNames(test::TabChain(dialog.get(), shown.first())), test::WidgetNames(shown));
        // Hidden before the next turn so that it does not compete with the next dialog for the
        // keyboard focus.
        dialog->hide();
    }
}

} // namespace
