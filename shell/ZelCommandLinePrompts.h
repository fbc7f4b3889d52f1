#pragma once

// The prompts of a run from the command line: nobody is there to click a message box away, so every
// message goes to the error output and into the run log, every input box and file dialog is
// answered with Cancel, and a changed package is left unsaved.

#include "ui/ZelPrompts.h"

#include <functional>

namespace ferrolin {

class TCommandLinePrompts : public TPrompts
{
public:
    // LogFile names the run log the messages are also written to.
    explicit TCommandLinePrompts(std::function<QString()> LogFile);

    void ShowError(const QString &Message) override;
    void ShowInformation(const QString &Message) override;
    TSaveAnswer AskSaveChanges(const QString &Message) override;
    bool InputText(const QString &Caption, const QString &Prompt, QString &Value) override;
    QString OpenFileName(const QString &Filter, const QString &Folder) override;
    QString SaveFileName(const QString &Filter, const QString &DefaultSuffix) override;
    QString DirectoryName(const QString &Folder) override;
    bool Confirm(const QString &Message, bool OkCancel) override;
    bool ChooseSaveFile(TSaveFileChoice &Choice) override;
    bool ChoosePrinter(QPrinter &Printer) override;
    bool SetupPrinter(QPrinter &Printer) override;
    bool OpenUrl(const QUrl &Url) override;
    void Beep() override;

private:
    void Report(const QString &Status, const QString &Message);
    std::function<QString()> FLogFile;
};

} // namespace ferrolin
