// The ODBC data-source dialog over a private user file, the connection builder's keyword grid and
// connection test, and the OLE DB editor, driven as a user drives them, against the real SQLite3
// driver.
#include "odbc/ODBCUnDataSourceFiles.h"
#include "odbc/ODBCUnStatements.h"
#include "workbench/ConnectionTextDlgUn.h"
#include "workbench/ODBCDlgUn.h"
#include "workbench/OdbcAdminUn.h"

#include "support/FocusOrder.h"
#include "support/ModalHelpers.h"
#include "support/QtTestApplication.h"
#include "support/RecordingPrompts.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

class OdbcDialogs : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }
    void SetUp() override
    {
        FDir = test::makeTempDir();
        FSavedIni = qgetenv("ODBCINI");
        qputenv("ODBCINI", QDir(FDir).filePath(QStringLiteral("user-odbc.ini")).toUtf8());
    }
    void TearDown() override { qputenv("ODBCINI", FSavedIni); }

    QString FDir;
    QByteArray FSavedIni;
    test::RecordingPrompts Prompts;
};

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
        TOdbcAdminFrm admin;
        ASSERT_TRUE(admin.UserPage.Writable);
        test::OnNextModal([&](QWidget *Modal) {
            auto *dsn = qobject_cast<TOdbcDsnDlgFrm *>(Modal);
            ASSERT_NE(dsn, nullptr);
            dsn->eName->setText(QStringLiteral("Sales"));
            dsn->cbDriver->setCurrentText(QStringLiteral("SQLite3"));
            dsn->Attributes->SetValue(QStringLiteral("Database"), database);
            dsn->OKBtn->click();
        });
        admin.UserPage.AddBtn->click();
        ASSERT_EQ(admin.UserPage.List->topLevelItemCount(), 1);
        admin.OKBtn->click();
    }
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join('\n').toStdString();
    // The driver manager finds the new data source and the driver opens its database.
    EXPECT_TRUE(connects(QStringLiteral("DSN=Sales")));
    EXPECT_TRUE(QFile::exists(database));

    {
        TOdbcAdminFrm admin;
        admin.UserPage.List->setCurrentItem(admin.UserPage.List->topLevelItem(0));
        test::OnNextModal([&](QWidget *Modal) {
            auto *dsn = qobject_cast<TOdbcDsnDlgFrm *>(Modal);
            ASSERT_NE(dsn, nullptr);
            EXPECT_EQ(dsn->Attributes->Value(QStringLiteral("Database")), database);
            dsn->eName->setText(QStringLiteral("Sales2"));
            dsn->eDescription->setText(QStringLiteral("The sales"));
            dsn->OKBtn->click();
        });
        admin.UserPage.ConfigureBtn->click();
        admin.OKBtn->click();
    }
    TOdbcIniFile file(qEnvironmentVariable("ODBCINI"));
    QString error;
    ASSERT_TRUE(file.Load(error));
    EXPECT_EQ(file.SectionNames(), QStringList({"Sales2"}));
    EXPECT_EQ(file.Section(QStringLiteral("Sales2")).Value(QStringLiteral("Description")), "The sales");

    {
        // Cancel keeps the file as it was.
        TOdbcAdminFrm admin;
        admin.UserPage.List->setCurrentItem(admin.UserPage.List->topLevelItem(0));
        admin.UserPage.RemoveBtn->click();
        EXPECT_EQ(admin.UserPage.List->topLevelItemCount(), 0);
        admin.CancelBtn->click();
    }
    ASSERT_TRUE(file.Load(error));
    EXPECT_EQ(file.SectionNames(), QStringList({"Sales2"}));
    {
        TOdbcAdminFrm admin;
        admin.UserPage.List->setCurrentItem(admin.UserPage.List->topLevelItem(0));
        admin.UserPage.RemoveBtn->click();
        admin.OKBtn->click();
    }
    ASSERT_TRUE(file.Load(error));
    EXPECT_TRUE(file.SectionNames().isEmpty());
}

TEST_F(OdbcDialogs, TheDataSourceChecksComeInOrderAndKeepTheDialogOpen)
{
    TOdbcDsnDlgFrm dsn({QStringLiteral("SQLite3")}, {QStringLiteral("Taken")});
    dsn.OKBtn->click();
    dsn.eName->setText(QStringLiteral("taken"));
    dsn.OKBtn->click();
    dsn.eName->setText(QStringLiteral("Fresh"));
    dsn.OKBtn->click();
    EXPECT_EQ(Prompts.Errors,
              QStringList({"Please provide the data source name", "A data source named taken exists already",
                           "Please choose the driver of the data source"}));
    EXPECT_EQ(dsn.result(), 0);
}

TEST_F(OdbcDialogs, TheBuilderKeepsOnlyAStringTheDriverAccepts)
{
    const QString database = QDir(FDir).filePath(QStringLiteral("built one.db"));
    TODBCDlgFrm builder;
    builder.FillDrivers();
    ASSERT_FALSE(builder.lbDrivers->findItems(QStringLiteral("SQLite3"), Qt::MatchExactly).isEmpty());
    builder.mConnectionString->setPlainText(QStringLiteral("as before"));

    // A cancelled grid leaves the memo as it was.
    test::OnNextModal([](QWidget *Modal) { static_cast<TDlgFrm *>(Modal)->CancelBtn->click(); });
    builder.BuildForDriver(QStringLiteral("SQLite3"));
    EXPECT_EQ(builder.mConnectionString->toPlainText(), "as before");

    // A refused connection shows the driver's message and keeps the grid open for mending.
    bool stayedOpen = false;
    test::OnNextModal([&](QWidget *Modal) {
        auto *grid = qobject_cast<TConnectionTextDlgFrm *>(Modal);
        ASSERT_NE(grid, nullptr);
        grid->Attributes->SetValue(QStringLiteral("Database"),
                                   QDir(FDir).filePath(QStringLiteral("no/such/dir/x.db")));
        grid->OKBtn->click();
        stayedOpen = grid->isVisible();
        EXPECT_FALSE(Prompts.Errors.isEmpty());
        grid->Attributes->SetValue(QStringLiteral("Database"), database);
        grid->OKBtn->click();
        // A grid still open failed its check: the test fails rather than waits.
        if (grid->isVisible()) {
            ADD_FAILURE() << Prompts.Errors.join('\n').toStdString();
            grid->reject();
        }
    });
    builder.BuildForDriver(QStringLiteral("SQLite3"));
    EXPECT_TRUE(stayedOpen);
    const QString built = builder.mConnectionString->toPlainText();
    EXPECT_TRUE(built.startsWith(QStringLiteral("DRIVER={SQLite3}"), Qt::CaseInsensitive))
        << built.toStdString();
    EXPECT_TRUE(connects(built));
    EXPECT_TRUE(QFile::exists(database)) << "the driver opened the file the grid named";
}

TEST_F(OdbcDialogs, TheOleDbEditorWritesEachValueQuoted)
{
    TConnectionTextDlgFrm editor(TConnectionTextDlgFrm::csOleDb);
    editor.SetConnectionText(QStringLiteral("Provider=MSDASQL;Data Source=Sales;Password=\"a;b\""));
    editor.Attributes->SetValue(QStringLiteral("User ID"), QStringLiteral("o'neil"));
    EXPECT_EQ(editor.ConnectionText(),
              QStringLiteral("Provider=MSDASQL;Data Source=Sales;Password=\"a;b\";User ID=\"o'neil\""));
}

// Each dialog opens on its first field and Tab walks it in the order its fields are shown.
TEST_F(OdbcDialogs, TabWalksEachDialogInTheOrderItsFieldsAreShown)
{
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.push_back(std::make_unique<TOdbcDsnDlgFrm>(QStringList{"SQLite3"}, QStringList()));
    dialogs.push_back(std::make_unique<TODBCDlgFrm>());
    auto grid = std::make_unique<TConnectionTextDlgFrm>(TConnectionTextDlgFrm::csOdbc);
    grid->SetConnectionText(QStringLiteral("DATABASE=x;UID=me"));
    dialogs.push_back(std::move(grid));
    dialogs.push_back(std::make_unique<TOdbcAdminFrm>());
    for (const std::unique_ptr<QDialog> &dialog : dialogs) {
        SCOPED_TRACE(dialog->metaObject()->className());
        ASSERT_TRUE(test::ShowForKeys(dialog.get()));
        const QList<QWidget *> shown = test::VisualOrder(dialog.get());
        ASSERT_GE(shown.size(), 3);
        EXPECT_EQ(test::WidgetNames({QApplication::focusWidget()}), test::WidgetNames({shown.first()}))
            << "it opens on its first field";
        EXPECT_EQ(test::WidgetNames(test::TabChain(dialog.get(), shown.first())), test::WidgetNames(shown));
        dialog->hide();
    }
}

} // namespace
