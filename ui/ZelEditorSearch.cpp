// The dialog that asks for the text and the options, and the search that the dialog, Find Next and
// Find Previous run.

#include "ui/ZelEditorSearch.h"

#include "ui/ZelFormStorage.h"
#include "ui/ZelPrompts.h"
#include "ui/dlgReplaceText.h"

#include <Qsci/qsciscintilla.h>

#include <memory>

namespace ferrolin {

TSearchSettings &SearchSettings()
{
    static TSearchSettings settings;
    return settings;
}

void ShowEditorSearchDialog(bool Replace, QsciScintilla &Editor)
{
    TSearchSettings &s = SearchSettings();
    std::unique_ptr<TTextSearchDialog> dialog;
    TTextReplaceDialog *replace = nullptr;
    if (Replace) {
        auto owned = std::make_unique<TTextReplaceDialog>(Editor.window());
        replace = owned.get();
        dialog = std::move(owned);
    } else {
        dialog = std::make_unique<TTextSearchDialog>(Editor.window());
    }
    // The dialog keeps its options and history in the program-wide storage.
    dialog->SetStorage(&CurrentUserStorage());
    dialog->SetSearchText(s.TextToFind);
    dialog->SetSearchTextHistory(s.FindHistory);
    if (replace) {
        replace->SetReplaceText(s.ReplacementText);
        replace->SetReplaceTextHistory(s.ReplaceHistory);
    }
    dialog->SetSearchWholeWords(s.WholeWordsOnly);
    if (dialog->exec() != QDialog::Accepted)
        return;
    s.TextToFind = dialog->SearchText();
    s.FindHistory = dialog->SearchTextHistory();
    if (replace) {
        s.ReplacementText = replace->ReplaceText();
        s.ReplaceHistory = replace->ReplaceTextHistory();
    }
    s.MatchCase = dialog->SearchCaseSensitive();
    s.WholeWordsOnly = dialog->SearchWholeWords();
    s.StartAtCaretOption = dialog->SearchFromCursor();
    s.InSelectionOnly = dialog->SearchInSelectionOnly();
    s.SearchBackward = dialog->SearchBackwards();
    s.StartAtCaret = s.StartAtCaretOption;
    if (!s.TextToFind.isEmpty()) {
        RunEditorSearch(Replace, s.SearchBackward, Editor);
        s.StartAtCaret = true;
    }
}

void RunEditorSearch(bool Replace, bool Backwards, QsciScintilla &Editor)
{
    const TSearchSettings &s = SearchSettings();
    if (s.TextToFind.isEmpty())
        return;
    const bool forward = !Backwards;
    bool found = false;
    if (s.InSelectionOnly && Editor.hasSelectedText()) {
        found = Editor.findFirstInSelection(s.TextToFind, false, s.MatchCase, s.WholeWordsOnly, forward);
    } else if (s.StartAtCaret) {
        // Backwards from the caret means from the start of what was found last.
        int line = -1;
        int index = -1;
        int lineTo = -1;
        int indexTo = -1;
        if (!forward && Editor.hasSelectedText())
            Editor.getSelection(&line, &index, &lineTo, &indexTo);
        found =
            Editor.findFirst(s.TextToFind, false, s.MatchCase, s.WholeWordsOnly, false, forward, line, index);
    } else {
        // The entire text: from its start, or from its end for a search backwards.
        const int lastLine = std::max(Editor.lines() - 1, 0);
        const int line = forward ? 0 : lastLine;
        const int index = forward ? 0 : Editor.text(lastLine).size();
        found =
            Editor.findFirst(s.TextToFind, false, s.MatchCase, s.WholeWordsOnly, false, forward, line, index);
    }
    if (found && Replace) {
        // No editor asks for each occurrence: every one is replaced.
        Editor.beginUndoAction();
        do {
            Editor.replace(s.ReplacementText);
        } while (Editor.findNext());
        Editor.endUndoAction();
        return;
    }
    if (found)
        return;
    Prompts().Beep();
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    Editor.getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    if (lineFrom < 0) {
        Editor.getCursorPosition(&lineFrom, &indexFrom);
        lineTo = lineFrom;
        indexTo = indexFrom;
    }
    if (Backwards)
        Editor.setCursorPosition(lineFrom, indexFrom);
    else
        Editor.setCursorPosition(lineTo, indexTo);
}

} // namespace ferrolin
