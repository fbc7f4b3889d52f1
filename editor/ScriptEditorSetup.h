#pragma once

// How the helper dialogs set up a text editor frame for the language it holds: the calculation
// language (its key words and the script catalogue in the completion list, the general
// highlighter), Python, or XML.

namespace ferrolin {

class TTextEditorFrame;

void UseScriptLanguage(TTextEditorFrame &Editor);
void UsePythonLanguage(TTextEditorFrame &Editor);
void UseXmlLanguage(TTextEditorFrame &Editor);

} // namespace ferrolin
