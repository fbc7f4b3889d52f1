#pragma once

// The search and replace commands of the text editors, with the settings every editor shares for the
// whole process.

#include <QString>

class QsciScintilla;

namespace ferrolin {

struct TSearchSettings
{
    QString TextToFind;
    QString FindHistory;
    QString ReplacementText;
    QString ReplaceHistory;
    bool MatchCase = false;
    bool WholeWordsOnly = false;
    bool StartAtCaretOption = false;
    bool InSelectionOnly = false;
    bool SearchBackward = false;
    bool StartAtCaret = false;
};
TSearchSettings &SearchSettings();

// The Find (Replace false) and Replace (Replace true) commands of a text editor, and the repeat of
// the remembered search (Find Next, Find Previous).
void ShowEditorSearchDialog(bool Replace, QsciScintilla &Editor);
void RunEditorSearch(bool Replace, bool Backwards, QsciScintilla &Editor);

} // namespace ferrolin
