#pragma once

// A syntax-highlighting text editor under a tool bar of file, print, clipboard, undo, search and
// completion commands. Windows embed it for package texts, scripts, statements and rejected records.

#include "ui/ZelKeywords.h"

#include <QStringConverter>
#include <QWidget>

#include <optional>

class QAction;
class QMenu;
class QTimer;
class QToolBar;
class QsciLexer;
class QsciScintilla;

namespace ferrolin {

class TTextEditorFrame : public QWidget
{
    Q_OBJECT

public:
    explicit TTextEditorFrame(QWidget *Parent = nullptr);
    ~TTextEditorFrame() override;

    // The frame's commands as its tool bar shows them; Run, SQL, Calc, Stop, Show Log, Email and Edit
    // stay hidden until a host shows them. Hosts caption and connect them and mirror them in their
    // own menus, the way QWebEnginePage hands out its actions.
    enum TCommand
    {
        ecOpen,
        ecSave,
        ecPrint,
        ecPreview,
        ecCut,
        ecCopy,
        ecPaste,
        ecUndo,
        ecRedo,
        ecClear,
        ecAutoComplete,
        ecSearch,
        ecRepeat,
        ecPrevious,
        ecReplace,
        ecRun,
        ecSQL,
        ecCalc,
        ecStop,
        ecShowLog,
        ecEmail,
        ecEdit,
        ecCount
    };
    QAction *Command(TCommand Which) const;

    // The text editor itself, for hosts that work on its selection, caret, margins or printing.
    QsciScintilla &Editor() const { return *smEditor; }

    // The tool bar: hidden where a host gives the commands its own place; a host's widget at its end.
    void SetToolBarVisible(bool Visible);
    void AddToolBarWidget(QWidget *Widget);
    // The line between the file commands and the print commands, for hosts without file commands.
    void HideFileSeparator();
    // Switches completion on or off: Ctrl+Space and the trigger characters show it while on.
    void SetAutoComplete(bool On);

    // The completion list; the host fills it (TZelKeywords::AssignKeywords and its kin).
    TCompletionProposal scp;
    // The file filter of the open and save dialogs and the extension a saved name gets.
    QString FileFilter;
    QString DefaultExtension = QStringLiteral("txt");

    QStringList Lines() const;
    void SetLines(const QStringList &Value);
    QString Text() const;
    void SetText(const QString &Value);
    void Clear();

    // The highlighter; the frame owns it. Null shows plain text.
    void SetLexer(QsciLexer *Lexer);
    QsciLexer *Lexer() const { return FLexer; }

    bool UseLargeIcons() const { return FUseLargeIcons; }
    void SetUseLargeIcons(bool Value);

    // Files are read with their byte-order mark (8-bit text without one) and written back in the
    // encoding they were read with; text not read from a file is written as 8-bit text, or as UTF-8
    // with a byte-order mark when the 8-bit code page cannot hold it. EZelError on failure.
    void LoadFromFile(const QString &FileName);
    void SaveToFile(const QString &FileName);

    // Shows the completion list for the word before the caret.
    void ShowCompletion();

    // The caption of the tab page that holds the frame, the title of its prints; empty outside one.
    QString PageCaption() const;

signals:
    // The frame's Run button.
    void RunClicked();

protected:
    void resizeEvent(QResizeEvent *Event) override;

private:
    QAction *AddButton(TCommand Which, const QString &Caption, const QString &Hint, int Image);
    void OpenClick();
    void SaveClick();
    void AutoCompleteToggled(bool On);
    void CharAdded(int Character);
    void UserListActivated(int Id, const QString &Item);
    QString WordBeforeCaret(int *Start) const;
    void TrimTrailingBlanks(int Line);
    // After the text changed, a caret that fits in the view from the start of its line shows the
    // line from its start: a long line replaced by a short one leaves no part of it scrolled out.
    void ShowLineStart();

    QsciScintilla *smEditor = nullptr;
    QWidget *adp = nullptr;
    QToolBar *tb = nullptr;
    QMenu *pmSe = nullptr;
    QAction *FCommands[ecCount] = {};
    QAction *tbFileSeparator = nullptr;
    QsciLexer *FLexer = nullptr;
    bool FUseLargeIcons = false;
    // The encoding the text was read in; none for text that came from elsewhere.
    std::optional<QStringConverter::Encoding> FEncoding;
    bool FEncodingBom = false;
    QTimer *FCompletionTimer = nullptr;
    QStringList FShownItems;
    QStringList FShownInserts;
    // The line last typed on, whose trailing blanks go when the caret leaves it; -1 for none.
    int FTypedLine = -1;
};

} // namespace ferrolin
