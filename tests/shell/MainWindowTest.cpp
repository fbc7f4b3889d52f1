// The main window: its menu keys, the ODBC set-up message, the update check (https only, from the
// configured web site, into the cache folder, never at start unless asked), support mail through the
// desktop's mail command, and a package opened from the command line for editing.

#include "editor/ImpEdUnit.h"
#include "editor/SqlEditorUn.h"
#include "editor/ZelTEdit.h"
#include "shell/About.h"
#include "shell/KoMainUn.h"
#include "shell/ZelShellSettings.h"
#include "shell/ZelToolsMAPI.h"
#include "shell/ZelUpdateCheck.h"
#include "workbench/import/OdbcAdminUn.h"

#include "support/FakeHttpsServer.h"
#include "support/FocusOrder.h"
#include "support/ModalHelpers.h"
#include "support/NamedChild.h"
#include "support/QtTestApplication.h"
#include "support/RecordingPrompts.h"

#include <QAction>
#include <QFile>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// GoogleTest builds a new fixture object for each test, so Prompts starts out empty and a count
// such as Informations.size() covers one test alone. The checks on message texts and counts below
// rely on this.
class MainWindow : public ::testing::Test
{
protected:
    // Widgets need an application object before the first of them is constructed. The suite hook
    // runs once, ahead of the first test's SetUp.
    static void SetUpTestSuite() { test::EnsureApplication(); }
    void SetUp() override
    {
        // Settings are set through a free function and not on a window, so a value would carry
        // over from one test to the next. Emptying the three lets a test start with no web site
        // and no addresses; the check at start and the first support mail depend on it.
        for (TShellSetting setting : {ssWebSite, ssSupportEmail, ssInfoEmail})
            SetShellSetting(setting, QString());
    }

    // Goes down two levels: the entries of the menu bar, then the actions in each entry's menu. An
    // entry without a menu would be a null pointer here, and actions in submenus are not descended
    // into. The result keeps the menus' order, which the shortcut test compares.
    static QList<QAction *> MenuActions(QMainWindow &Window)
    {
        QList<QAction *> actions;
        for (QAction *menu : Window.menuBar()->actions())
            for (QAction *action : menu->menu()->actions())
                actions.append(action);
        return actions;
    }

    test::RecordingPrompts Prompts;
};

TEST_F(MainWindow, ExitHasAKeyOfItsOwnAndCtrlXStaysCut)
{
    TKoMainFrm window({"ferrolin"});
    QStringList keys;
    for (QAction *action : MenuActions(window))
        if (!action->shortcut().isEmpty())
            keys.append(action->text() + "=" + action->shortcut().toString());
    // The whole list is compared in order, so a shortcut added, dropped or moved in the menus
    // fails here. Exit holds Ctrl+Q, and no menu action claims Ctrl+X.
    EXPECT_EQ(keys,
              QStringList({"ODBC Administrator=F9", "Open=Ctrl+O", "Save=Ctrl+S", "Exit=Ctrl+Q", "Help=F1"}));
    // The editor's version-control buttons are hidden in this program.
    EXPECT_FALSE(
        test::NamedChild<QAction>(test::NamedChild<TZelTEdit>(window, "ZelTEdit1").Editor(), "tbCheckIn")
            .isVisible());
}

TEST_F(MainWindow, TheOdbcAdministratorOpensTheDataSourceDialog)
{
    TKoMainFrm window({"ferrolin"});
    bool opened = false;
    // The handler has to be in place before the action is triggered, because the modal dialog
    // holds up the trigger until it closes. The cast is null for a dialog of another type, which
    // leaves opened false, but reject() is called either way so the test can go on.
    test::OnNextModal([&](QWidget *Modal) {
        opened = qobject_cast<TOdbcAdminFrm *>(Modal) != nullptr;
        static_cast<QDialog *>(Modal)->reject();
    });
    test::NamedChild<QAction>(window, "OdbcAction").trigger();
    EXPECT_TRUE(opened);
}

// "Auto Check for updates" is on until the user turns it off; without the maker's web site nothing is
// fetched at start, and nothing is said.
TEST_F(MainWindow, TheUpdateCheckAtStartIsOnAndNeedsTheWebSite)
{
    TKoMainFrm window({"ferrolin"});
    EXPECT_TRUE(test::NamedChild<QAction>(window, "Action2").isChecked());
    window.Start();
    EXPECT_FALSE(window.CheckVersion->Running());
    EXPECT_TRUE(Prompts.Informations.isEmpty()) << Prompts.Informations.join('\n').toStdString();
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join('\n').toStdString();
}

TEST_F(MainWindow, TheUpdateCheckNeedsAnHttpsWebSite)
{
    TKoMainFrm window({"ferrolin"});
    // Two refusals in turn: with the setting empty the message names it, and with a plain http
    // address the message says so. Each click adds one message, hence the counts 1 and 2, and no
    // check is left running.
    window.CheckForUpdatesClick();
    ASSERT_EQ(Prompts.Informations.size(), 1);
    EXPECT_TRUE(Prompts.Informations[0].startsWith("No web site address for the update check is set"));
    EXPECT_TRUE(Prompts.Informations[0].contains("WebSite"));

    SetShellSetting(ssWebSite, "http://updates.example.org");
    window.CheckForUpdatesClick();
    ASSERT_EQ(Prompts.Informations.size(), 2);
    EXPECT_TRUE(Prompts.Informations[1].contains("is not an https address"));
    EXPECT_FALSE(window.CheckVersion->Running());
}

TEST_F(MainWindow, TheUpdateFileIsFetchedOverHttpsIntoTheCacheFolder)
{
    FERROLIN_FAKE_HTTPS(server, {"updates.example.org"});
    // 45 lines are more than the 30 the message shows, so the cut becomes visible in the checks at
    // the end.
    QByteArray file;
    for (int i = 0; i < 45; ++i)
        file += "line " + QByteArray::number(i) + "\r\n";
    server.setHandler([&file](const test::FakeRequest &) {
        test::FakeResponse response;
        response.contentType = "text/plain";
        response.body = file;
        return response;
    });
    // The address ends in a slash, yet the path requested is /version/ and the file name: the two
    // parts are joined without doubling the slash.
    SetShellSetting(ssWebSite, "https://updates.example.org/");
    TKoMainFrm window({"ferrolin"});
    QSignalSpy done(window.CheckVersion.get(), &TUpdateCheck::Done);
    window.CheckForUpdatesClick();
    // wait() runs the event loop until Done is emitted or 30000 ms have passed. The request, the
    // file and the message can be checked only after that.
    ASSERT_TRUE(done.wait(30000));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path(), "/version/" + TUpdateCheck::UpdateFileName().toUtf8());
    EXPECT_TRUE(QFile::exists(TUpdateCheck::TargetFile()));
    EXPECT_TRUE(TUpdateCheck::TargetFile().startsWith(qEnvironmentVariable("XDG_CACHE_HOME")));
    ASSERT_EQ(Prompts.Informations.size(), 1) << Prompts.Errors.join("\n").toStdString();
    const QStringList shown = Prompts.Informations[0].split("\r\n");
    ASSERT_EQ(shown.size(), 30);
    EXPECT_TRUE(shown[0].startsWith("Installed Version: "));
    EXPECT_TRUE(shown[0].endsWith("  Latest Version: line 0"));
    EXPECT_EQ(shown[29], "line 29");
}

TEST_F(MainWindow, SupportMailGoesToTheDesktopsMailCommandAsArguments)
{
    QString program;
    QStringList arguments;
    // The lambda writes to this test's locals by reference, so it may be called only while they
    // live. The launcher set at the end of the test captures nothing and takes its place.
    SetMailLauncher([&](const QString &Program, const QStringList &Arguments) {
        program = Program;
        arguments = Arguments;
        return true;
    });
    TKoMainFrm window({"ferrolin"});
    // Without a support address the user gets a message and the launcher is not called, which the
    // empty program name shows.
    window.SendEmailClick();
    ASSERT_EQ(Prompts.Informations.size(), 1) << "no support address set";
    EXPECT_TRUE(program.isEmpty());

    SetShellSetting(ssSupportEmail, "support@example.org");
    window.SendEmailClick();
    EXPECT_EQ(program, "xdg-email");
    // Guards the indexing below. The layout is --utf8, --subject, the subject, an option at 3, the
    // body at 4, then -- and the address at 5 and 6. By convention -- ends the options, so the
    // address is read as an operand.
    ASSERT_GE(arguments.size(), 7);
    EXPECT_EQ(arguments.mid(0, 3), QStringList({"--utf8", "--subject", TKoMainFrm::SupportSubject()}));
    EXPECT_TRUE(arguments[2].endsWith(" support request"));
    EXPECT_EQ(arguments[4], SupportMailBody());
    EXPECT_EQ(arguments.mid(5), QStringList({"--", "support@example.org"}));

    // Attachments numbered without gaps: the first missing number ends the list.
    EXPECT_EQ(
        MailCommandArguments({"subject=s; rm -rf ~", "attachment0=/tmp/a.log", "attachment2=/tmp/c.log"}),
        QStringList({"--utf8", "--subject", "s; rm -rf ~", "--attach", "/tmp/a.log"}));
    // A launcher that reports failure makes MapiSendMail return 1 and show one error.
    SetMailLauncher([](const QString &, const QStringList &) { return false; });
    EXPECT_EQ(MapiSendMail({"to=x@example.org"}), 1);
    EXPECT_EQ(Prompts.Errors, QStringList({"Error while trying to send email"}));
}

TEST_F(MainWindow, APackageFollowedByOpenIsLoadedForEditing)
{
    const QString dir = test::makeTempDir();
    for (const char *name : {"customers.qpk", "customers.csv"})
        ASSERT_TRUE(QFile::copy(test::sourceDir() + "/examples/" + name, dir + "/" + name));
    // The path is passed inside quotation marks, which have to be stripped before the file can be
    // found. TMTimer is called directly, so the test need not wait for a timer before it looks at
    // the loaded package.
    TKoMainFrm window({"ferrolin", "\"" + dir + "/customers.qpk\"", "OPEN"});
    window.TMTimer();
    EXPECT_EQ(window.ExitCode(), 0);
    TImpEdFrm &editor = test::NamedChild<TZelTEdit>(window, "ZelTEdit1").Editor();
    EXPECT_EQ(editor.Model.FWConnection.TargetTable, "customers");
    EXPECT_EQ(editor.TemplateFileName(), "") << "a package from the command line is saved under a new name";
    // Save asks for the name with the opened file proposed; taking it writes the file back.
    QFile::remove(dir + "/customers.qpk");
    // The queued answer is the name the save prompt returns. The file was removed just before, so
    // its existence afterwards proves that Save wrote it.
    Prompts.Answers = {dir + "/customers.qpk"};
    editor.tbSaveClick();
    ASSERT_EQ(Prompts.SaveChoices.size(), 1u);
    EXPECT_EQ(Prompts.SaveChoices.back().FileName, dir + "/customers.qpk");
    EXPECT_TRUE(QFile::exists(dir + "/customers.qpk"));
    EXPECT_EQ(editor.TemplateFileName(), dir + "/customers.qpk");
}

TEST_F(MainWindow, TheAboutBoxOpensOnItsCloseButton)
{
    SetShellSetting(ssWebSite, "https://ferrolin.example.org");
    SetShellSetting(ssInfoEmail, "info@example.org");
    TAboutFrm about;
    ASSERT_TRUE(test::ShowForKeys(&about));
    // Both addresses are set, yet Close is the one name in the list. The tab chain starting from
    // it must give the same names as the visual order.
    const QList<QWidget *> shown = test::VisualOrder(&about);
    EXPECT_EQ(test::WidgetNames(shown), QStringList({"Close"}));
    EXPECT_EQ(test::WidgetNames(test::TabChain(&about, shown.first())), test::WidgetNames(shown));
}

TEST_F(MainWindow, ExitAsksToSaveAChangedPackageButARunFromTheCommandLineNever)
{
    const QString dir = test::makeTempDir();
    for (const char *name : {"customers.qpk", "customers.csv"})
        ASSERT_TRUE(QFile::copy(test::sourceDir() + "/examples/" + name, dir + "/" + name));
    {
        TKoMainFrm window({"ferrolin", dir + "/customers.qpk", "OPEN"});
        window.TMTimer();
        EXPECT_TRUE(window.close()) << "nothing changed";
        EXPECT_TRUE(Prompts.Questions.isEmpty());
        test::NamedChild<TSqlEditorFrm>(test::NamedChild<TZelTEdit>(window, "ZelTEdit1").Editor(),
                                        "seSqlAfter")
            .SetLines({"SELECT 2"});
        // Each attempt to leave takes one queued answer: Cancel keeps the window open, Discard
        // lets Exit go through. That makes two questions and an empty queue; the earlier close of
        // the unchanged package asked nothing.
        Prompts.SaveAnswers = {saCancel};
        EXPECT_FALSE(window.close()) << "Cancel keeps the window";
        Prompts.SaveAnswers = {saDiscard};
        test::NamedChild<QAction>(window, "ExitAction").trigger();
        EXPECT_EQ(Prompts.Questions.size(), 2) << "Exit asks the same";
        EXPECT_TRUE(Prompts.SaveAnswers.empty());
    }
    // Both windows report to the same Prompts, so the two questions of the first would otherwise
    // be counted against the second. This one has no OPEN argument, and its changed text is
    // dropped without a question.
    Prompts.Questions.clear();
    TKoMainFrm run({"ferrolin", dir + "/customers.qpk"});
    test::NamedChild<TSqlEditorFrm>(test::NamedChild<TZelTEdit>(run, "ZelTEdit1").Editor(), "seSqlAfter")
        .SetLines({"SELECT 3"});
    EXPECT_TRUE(run.close());
    EXPECT_TRUE(Prompts.Questions.isEmpty());
}

} // namespace
