#pragma once

// How the helper dialogs set up a text editor frame for the language it holds: the calculation
// language (its key words and the script catalogue in the completion list, a highlighter over the
// script's own tokenizer), Python (QScintilla's Python highlighter), or XML.

namespace ferrolin {

class TTextEditorFrame;

void UseScriptLanguage(TTextEditorFrame &Editor);
void UsePythonLanguage(TTextEditorFrame &Editor);
void UseXmlLanguage(TTextEditorFrame &Editor);

} // namespace ferrolin
