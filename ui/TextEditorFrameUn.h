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

    QsciScintilla *smEditor = nullptr;
    QWidget *adp = nullptr;
    QToolBar *tb = nullptr;
    QMenu *pmSe = nullptr;
    QAction *tbOpen = nullptr;
    QAction *tbSave = nullptr;
    QAction *tbFileSeparator = nullptr;
    QAction *tbPrint = nullptr;
    QAction *tbPreview = nullptr;
    QAction *tbCut = nullptr;
    QAction *tbCopy = nullptr;
    QAction *tbPaste = nullptr;
    QAction *tbUndo = nullptr;
    QAction *tbRedo = nullptr;
    QAction *tbClear = nullptr;
    QAction *tbAutoComplete = nullptr;
    QAction *tbSearch = nullptr;
    QAction *tbRepeat = nullptr;
    QAction *tbPrevious = nullptr;
    QAction *tbReplace = nullptr;
    QAction *tbRun = nullptr;
    QAction *tbSQL = nullptr;
    QAction *tbCalc = nullptr;
    QAction *tbStop = nullptr;
    QAction *tbShowLog = nullptr;
    QAction *tbEmail = nullptr;
    QAction *tbEdit = nullptr;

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
    QAction *AddButton(const QString &Caption, const QString &Hint, int Image);
    void OpenClick();
    void SaveClick();
    void AutoCompleteToggled(bool On);
    void CharAdded(int Character);
    void UserListActivated(int Id, const QString &Item);
    QString WordBeforeCaret(int *Start) const;
    void TrimTrailingBlanks(int Line);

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
