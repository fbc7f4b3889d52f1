#pragma once

// Everything the windows ask of the user or hand to the desktop goes through one small interface:
// message boxes, input boxes, file dialogs and opening documents or web pages. The program shows real
// dialogs; tests record what would have been shown and give the answers; an unattended run writes the
// messages where no one has to click them away.

#include <QString>
#include <QUrl>

#include <functional>

class QPrinter;
class QWidget;

namespace ferrolin {

// The answers to the question whether a changed document is saved.
enum TSaveAnswer : int
{
    saSave,
    saDiscard,
    saCancel
};

// A save dialog that also says which of its filters was chosen: the export dialog.
struct TSaveFileChoice
{
    // In the "Text|*.ext|Other|*.*" form.
    QString Filter;
    // The filter shown first, and the one chosen (from 0).
    int FilterIndex = 0;
    // The name proposed, and the one chosen.
    QString FileName;
    // The extension a name typed without one gets (that of the chosen filter once one is chosen).
    QString DefaultSuffix;
    // A remark the dialog shows beside its file types; empty for none.
    QString Note;
};

class TPrompts
{
public:
    virtual ~TPrompts() = default;

    // A message box with one OK button: the error icon, or the information icon for results and
    // confirmations.
    virtual void ShowError(const QString &Message) = 0;
    virtual void ShowInformation(const QString &Message) = 0;
    // The question whether a changed document is saved before it is closed: Save, Discard or Cancel.
    virtual TSaveAnswer AskSaveChanges(const QString &Message) = 0;
    // An input box; false when it was cancelled. Value holds the default and receives the answer.
    virtual bool InputText(const QString &Caption, const QString &Prompt, QString &Value) = 0;
    // File dialogs with a filter in the "Text|*.ext|Other|*.*" form; an empty name when cancelled.
    virtual QString OpenFileName(const QString &Filter, const QString &Folder) = 0;
    virtual QString SaveFileName(const QString &Filter, const QString &DefaultSuffix) = 0;
    virtual QString DirectoryName(const QString &Folder) = 0;
    // A confirmation box: Yes and No, or OK and Cancel; true for Yes or OK.
    virtual bool Confirm(const QString &Message, bool OkCancel) = 0;
    // The export's save dialog; false when it was cancelled.
    virtual bool ChooseSaveFile(TSaveFileChoice &Choice) = 0;
    // The print dialog (printer, pages, copies) and the printer set-up dialog (paper, orientation,
    // margins) on Printer; false when cancelled.
    virtual bool ChoosePrinter(QPrinter &Printer) = 0;
    virtual bool SetupPrinter(QPrinter &Printer) = 0;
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
};

// A filter of the "Text|*.ext|Other|*.*" form as a file dialog takes it ("Text (*.ext);;Other (*.*)").
QString DialogFilter(const QString &Filter);
// The filter (from 0) whose patterns take FileName; -1 when none does. "*.*" takes any name.
int FilterIndexOf(const QString &Filter, const QString &FileName);
// The extension of the first pattern of filter Index ("csv" of "*.csv"); empty for "*.*".
QString FilterSuffix(const QString &Filter, int Index);

// Runs Action; an EZelError it raises is shown as an error message. False when one was shown.
bool ShowingErrors(const std::function<void()> &Action);

} // namespace ferrolin
