/*
 * Hosts the script editor in the main window and also drives runs from the command line. After
 * construction, Start either arms a timer for the package named in the arguments or, without one,
 * begins a quiet update check. TMTimer then loads the package and either leaves it open for
 * editing or runs it and ends the program with an exit code. Messages go through the shared
 * Prompts object, which a command-line run replaces with its own.
 */
#include "shell/KoMainUn.h"

#include "editor/ImpEdUnit.h"
#include "editor/ZelTEdit.h"
#include "engine/ZelPackageText.h"
#include "foundation/VersionInfo.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsFiles.h"
#include "shell/About.h"
#include "shell/ZelCommandLinePrompts.h"
#include "shell/ZelShellSettings.h"
#include "shell/ZelToolsMAPI.h"
#include "shell/ZelUpdateCheck.h"
#include "ui/ZelFormStorage.h"
#include "ui/ZelImages.h"
#include "ui/ZelPartNames.h"
#include "ui/ZelPrompts.h"
#include "ui/ZelShellOpen.h"
#include "ui/ZelTheme.h"
#include "workbench/import/OdbcAdminUn.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>

namespace ferrolin {

namespace {

QString FileVersion()
{
    return GetFileVersionValue(QCoreApplication::applicationFilePath(), QStringLiteral("FileVersion"));
}

} // namespace

TKoMainFrm::TKoMainFrm(const QStringList &Arguments, QWidget *Parent)
    : QMainWindow(Parent)
    , FArguments(Arguments)
{
    setObjectName(QStringLiteral("KoMainFrm"));
    ZelTheme().SetTheme(2);
    ZelTEdit1 = new TZelTEdit(this);
    ZelTEdit1->SetLogFile(QString());
    ZelTEdit1->SetUpdateTablesList(true);
    ZelTEdit1->SetParseConnection(true);
    ZelTEdit1->SetShowSaveToDB(false);
    setCentralWidget(ZelTEdit1);
    // Needs ZelTEdit1, whose editor receives the file commands, and must come before the form
    // storage, which restores the checked state of Action2 created here.
    BuildMenus();

    fs = std::make_unique<TZelFormStorage>(this, QString::fromLatin1(MainWindowStoragePath));
    fs->Storage = &CurrentUserStorage();
    fs->KeepSize = true;
    fs->StoredValues = {QStringLiteral("Action2.Checked")};
    fs->Restore();

    CheckVersion = std::make_unique<TUpdateCheck>();
    connect(CheckVersion.get(), &TUpdateCheck::Done, this, &TKoMainFrm::CheckVersionDone);

    ZelTEdit1->Editor().HideVersionControl();

    // The delay moves the package work into the running event loop; QCoreApplication::exit has no
    // effect before the loop has started.
    TM = new QTimer(this);
    TM->setSingleShot(true);
    TM->setInterval(1000);
    connect(TM, &QTimer::timeout, this, &TKoMainFrm::TMTimer);
    resize(1280, 860);
    NameParts({{ZelTEdit1, "ZelTEdit1"}, {ExitAction, "ExitAction"}, {OdbcAction, "OdbcAction"}});
}

// Takes the prompts out of use while they still exist: the unique_ptr destroys them after this
// body ends.
TKoMainFrm::~TKoMainFrm()
{
    if (FCommandLinePrompts)
        SetPrompts(nullptr);
}

void TKoMainFrm::BuildMenus()
{
    TImpEdFrm &editor = ZelTEdit1->Editor();
    QMenu *file = menuBar()->addMenu(QStringLiteral("File"));
    OdbcAction = file->addAction(ZelImages().Image(imgOdbc), QStringLiteral("ODBC Administrator"), this,
                                 &TKoMainFrm::OdbcAdministratorClick);
    OdbcAction->setShortcut(QKeySequence(Qt::Key_F9));
    file->addSeparator();
    file->addAction(ZelImages().Image(imgOpen), QStringLiteral("Open"), &editor, &TImpEdFrm::tbOpenClick)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    file->addAction(ZelImages().Image(imgSave), QStringLiteral("Save"), &editor, &TImpEdFrm::tbSaveClick)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    file->addAction(ZelImages().Image(imgSaveAs), QStringLiteral("Save As"), &editor,
                    &TImpEdFrm::tbSaveAsClick);
    file->addSeparator();
    // Ctrl+X is Cut in every editor of the window: Exit has a key of its own.
    ExitAction = file->addAction(ZelImages().Image(imgExit), QStringLiteral("Exit"), this, &QWidget::close);
    ExitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *help = menuBar()->addMenu(QStringLiteral("Help"));
    help->addAction(ZelImages().Image(imgHelp), QStringLiteral("Help"), this,
                    [this] { OpenWebPage(QStringLiteral("/help/index.html")); })
        ->setShortcut(QKeySequence(Qt::Key_F1));
    help->addSeparator();
    help->addAction(QStringLiteral("Check for Updates Now"), this, &TKoMainFrm::CheckForUpdatesClick);
    help->addAction(QStringLiteral("Get Latest Version"), this,
                    [this] { OpenWebPage(QStringLiteral("/dmdocuments/FerlS.zip")); });
    Action2 = help->addAction(QStringLiteral("Auto Check for updates"));
    // Must match the "Action2.Checked" entry in the stored values.
    Action2->setObjectName(QStringLiteral("Action2"));
    Action2->setCheckable(true);
    // On unless the user turned it off; the check fetches nothing while the maker's web site is not
    // set (Start refuses it without a word).
    Action2->setChecked(true);
    help->addSeparator();
    help->addAction(ZelImages().Image(imgWeb), QStringLiteral("Visit Support Forum"), this,
                    [this] { OpenWebPage(QStringLiteral("/forum/index.html")); });
    help->addAction(ZelImages().Image(imgEmail), QStringLiteral("Send Email to support"), this,
                    &TKoMainFrm::SendEmailClick);
    help->addSeparator();
    help->addAction(ZelImages().Image(imgAbout), QStringLiteral("About"), this, &TKoMainFrm::AboutClick);
}

// An empty first argument counts as no package. When a package is given, even with OPEN, the
// update check at start is skipped.
void TKoMainFrm::Start()
{
    if (FArguments.size() > 1 && !FArguments.at(1).isEmpty()) {
        TM->start();
        return;
    }
    if (Action2->isChecked()) {
        // Start needs somewhere to put its reason for refusing; at program start it is dropped.
        QString error;
        FUpdateAsked = false;
        CheckVersion->Start(error);
    }
}

void TKoMainFrm::TMTimer()
{
    TM->stop();
    FExitCode = recSucceeded;
    const QString package = FArguments.at(1);
    // The comparison is exact: "open" in lower case does not count, and the package is run.
    const bool open = FArguments.size() > 2 && FArguments.at(2) == QLatin1String("OPEN");
    TImpEdFrm &editor = ZelTEdit1->Editor();
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!open) {
        // Nobody may be there to answer a message box: messages go to the error output and the run log.
        FCommandLinePrompts = std::make_unique<TCommandLinePrompts>([&editor] { return editor.LogFile(); });
        // Set before loading, so that messages raised while the package is read already go there.
        SetPrompts(FCommandLinePrompts.get());
    }
    try {
        const QStringList lines = LoadRunPackage(package);
        // A run from the command line opens no dialog, not even while the package is read.
        editor.CommandLineRun = !open;
        ZelTEdit1->SetScript(lines.join(QStringLiteral("\r\n")));
        if (open) {
            // In OPEN mode a loaded package ends the work here: the window stays and no exit is
            // requested. If loading throws, the code below ends the program in this mode too.
            editor.SaveAsProposal = CleanFileName(package);
            return;
        }
        const TRunOutcome outcome = ZelTEdit1->ExecuteScript();
        FExitCode = outcome.Code;
        if (!outcome.Counters.isEmpty())
            out << outcome.Counters << Qt::endl;
        // Started separates a run that began and failed from one that never began. The exit code
        // is the outcome's code in both cases.
        if (outcome.Started && outcome.Code != recSucceeded)
            err << "ferrolin: the run failed: " << outcome.Message << Qt::endl;
        else if (!outcome.Started)
            err << "ferrolin: the package " << package << " was not run: " << outcome.Message << Qt::endl;
    } catch (const EZelError &e) {
        err << "ferrolin: package " << package << " not loaded: " << e.message() << Qt::endl;
        FExitCode = recNotLoaded;
    } catch (const std::exception &e) {
        err << "ferrolin: " << e.what() << Qt::endl;
        FExitCode = recNotLoaded;
    }
    // Reached after an exception as well, so the editor does not keep the command-line flag.
    editor.CommandLineRun = false;
    QCoreApplication::exit(FExitCode);
}

void TKoMainFrm::OdbcAdministratorClick()
{
    ShowOdbcAdministrator(this);
}

void TKoMainFrm::OpenWebPage(const QString &Path)
{
    const QString site = ShellSetting(ssWebSite);
    if (site.isEmpty()) {
        Prompts().ShowInformation(MissingSettingText(ssWebSite, QStringLiteral("web site address")));
        return;
    }
    QString base = site;
    // Each path passed in begins with a slash, so all slashes at the end of the setting are
    // removed to leave exactly one between the parts.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    ShellOpen(base + Path);
}

void TKoMainFrm::CheckForUpdatesClick()
{
    QString error;
    // Tells CheckVersionDone that the user is waiting, so that a failure is shown.
    FUpdateAsked = true;
    if (!CheckVersion->Start(error))
        Prompts().ShowInformation(error);
}

void TKoMainFrm::CheckVersionDone(const QString &FileName, const QString &Error)
{
    // Copied and cleared first, so that every way out leaves the flag down for the next check.
    const bool asked = FUpdateAsked;
    FUpdateAsked = false;
    if (FileName.isEmpty()) {
        // A check at start fails silently; one the user asked for says why.
        if (asked)
            Prompts().ShowError(QStringLiteral("The update check failed: ") + Error);
        return;
    }
    try {
        const QStringList lines = LoadPackageFile(CleanFileName(FileName));
        // A package that loads leads to a message even for the check at start; only failures
        // depend on who asked.
        Prompts().ShowInformation(TUpdateCheck::UpdateMessage(lines, FileVersion()));
    } catch (const EZelError &e) {
        if (asked)
            Prompts().ShowError(e.message());
    }
}

QString TKoMainFrm::SupportSubject()
{
    return QApplication::applicationDisplayName() + QStringLiteral(" Version: ") + FileVersion() +
           QStringLiteral(" support request");
}

void TKoMainFrm::SendEmailClick()
{
    if (ShellSetting(ssSupportEmail).isEmpty()) {
        Prompts().ShowInformation(MissingSettingText(ssSupportEmail, QStringLiteral("support mail address")));
        return;
    }
    SendSupportMail(SupportSubject());
}

void TKoMainFrm::AboutClick()
{
    TAboutFrm about(this);
    about.exec();
}

// Repeats the argument tests of Start and TMTimer, and the three must change together. It relies
// on the arguments, not on the editor's CommandLineRun flag, so the answer also holds before the
// timer fires and after the run. A package alone gives true, a package with OPEN false, no package
// false.
bool TKoMainFrm::CommandLineRun() const
{
    return FArguments.size() > 1 && !FArguments.at(1).isEmpty() &&
           !(FArguments.size() > 2 && FArguments.at(2) == QLatin1String("OPEN"));
}

void TKoMainFrm::closeEvent(QCloseEvent *Event)
{
    // Nobody may be there to answer during a run from the command line, which saves nothing.
    if (!CommandLineRun() && !ZelTEdit1->Editor().QuerySaveChanges()) {
        // The user kept the window open, so nothing is stored and the base class does not see the
        // event.
        Event->ignore();
        return;
    }
    fs->Save();
    QMainWindow::closeEvent(Event);
}

} // namespace ferrolin
