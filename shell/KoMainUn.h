#pragma once

// The main window: its whole client area is the package editor; its menu forwards the file commands
// to the editor and offers the ODBC set-up, help, the update check, support mail and the About box.
// Given a package file on the command line, it loads the package into the editor and runs it as the
// editor's Run command does, then ends the program with the run's exit code.

#include "engine/ZelPackageRun.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>

class QAction;
class QTimer;

namespace ferrolin {

class TCommandLinePrompts;
class TUpdateCheck;
class TZelFormStorage;
class TZelTEdit;

class TKoMainFrm : public QMainWindow
{
    Q_OBJECT

public:
    // Arguments as the program got them, the program's own name first.
    explicit TKoMainFrm(const QStringList &Arguments, QWidget *Parent = nullptr);
    ~TKoMainFrm() override;

    // What FormShow does, also when the window stays hidden: the command-line run starts a second
    // after the message loop runs, or else the automatic update check.
    void Start();

    // The command-line run; ends the program with its exit code unless the package was opened.
    void TMTimer();
    // The exit code the command-line run ended with.
    int ExitCode() const { return FExitCode; }

    void OdbcAdministratorClick();
    void CheckForUpdatesClick();
    void OpenWebPage(const QString &Path);
    void SendEmailClick();
    void AboutClick();

    QTimer *TM = nullptr;
    std::unique_ptr<TUpdateCheck> CheckVersion;

    // The subject of a support request.
    static QString SupportSubject();

protected:
    // Exit and the window's close button: a changed package is saved, discarded or kept open as the
    // user answers, except in a run from the command line.
    void closeEvent(QCloseEvent *Event) override;

private:
    void BuildMenus();
    // A package given on the command line to be run, not opened.
    bool CommandLineRun() const;
    void CheckVersionDone(const QString &FileName, const QString &Error);

    TZelTEdit *ZelTEdit1 = nullptr;
    QAction *Action2 = nullptr;
    QAction *ExitAction = nullptr;
    QAction *OdbcAction = nullptr;
    QStringList FArguments;
    std::unique_ptr<TZelFormStorage> fs;
    std::unique_ptr<TCommandLinePrompts> FCommandLinePrompts;
    int FExitCode = recSucceeded;
    // An update check the user asked for reports its failures; one at start does not.
    bool FUpdateAsked = false;
};

} // namespace ferrolin
