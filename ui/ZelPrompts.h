#pragma once

// Everything the windows ask of the user or hand to the desktop goes through one small interface:
// message boxes, input boxes, file dialogs and opening documents or web pages. The program shows real
// dialogs; tests record what would have been shown and give the answers; an unattended run writes the
// messages where no one has to click them away.

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace ferrolin {

class TPrompts
{
public:
    virtual ~TPrompts() = default;

    // A message box with one OK button: the error icon, or the information icon for results and
    // confirmations.
    virtual void ShowError(const QString &Message) = 0;
    virtual void ShowInformation(const QString &Message) = 0;
    // An input box; false when it was cancelled. Value holds the default and receives the answer.
    virtual bool InputText(const QString &Caption, const QString &Prompt, QString &Value) = 0;
    // File dialogs with a filter in the "Text|*.ext|Other|*.*" form; an empty name when cancelled.
    virtual QString OpenFileName(const QString &Filter, const QString &Folder) = 0;
    virtual QString SaveFileName(const QString &Filter, const QString &DefaultSuffix) = 0;
    virtual QString DirectoryName(const QString &Folder) = 0;
    // Hands a document, folder or web page to the desktop's program for it; false when none took it.
    virtual bool OpenUrl(const QUrl &Url) = 0;
    // The sound of a search that found nothing.
    virtual void Beep() = 0;
};

// The prompts in use; message boxes and dialogs unless replaced.
TPrompts &Prompts();
// Replaces the prompts (not owned); null brings the dialogs back.
void SetPrompts(TPrompts *Value);

// The prompts that show real dialogs, over the window that is active.
class TDialogPrompts : public TPrompts
{
public:
    void ShowError(const QString &Message) override;
    void ShowInformation(const QString &Message) override;
    bool InputText(const QString &Caption, const QString &Prompt, QString &Value) override;
    QString OpenFileName(const QString &Filter, const QString &Folder) override;
    QString SaveFileName(const QString &Filter, const QString &DefaultSuffix) override;
    QString DirectoryName(const QString &Folder) override;
    bool OpenUrl(const QUrl &Url) override;
    void Beep() override;
};

// A filter of the "Text|*.ext|Other|*.*" form as a file dialog takes it ("Text (*.ext);;Other (*.*)").
QString DialogFilter(const QString &Filter);

// Runs Action; an EZelError it raises is shown as an error message. False when one was shown.
bool ShowingErrors(const std::function<void()> &Action);

// What a button whose dialog is not part of the program yet says.
void ShowNotAvailable(const QString &What);

} // namespace ferrolin
