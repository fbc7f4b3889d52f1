#include "editor/ScriptEditorSetup.h"

#include "script/ZelIL.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelEditorColors.h"
#include "ui/ZelKeywordLexer.h"
#include "ui/ZelKeywords.h"

#include <Qsci/qscilexerxml.h>

#include <QAction>

namespace ferrolin {

namespace {

void UseGeneralLexer(TTextEditorFrame &Editor)
{
    auto *lexer = new TZelKeywordLexer(&Editor);
    lexer->SetKeywords(ZelKeywords().GeneralKeywords());
    Editor.SetLexer(lexer);
    Editor.SetAutoComplete(true);
}

} // namespace

void UseScriptLanguage(TTextEditorFrame &Editor)
{
    // The catalogue is the script library's; the tools module is told of it before its lists are made.
    ZelKeywords().SetFunctionCatalog(FunctionCatalog());
    ZelKeywords().AssignPascalKeywords(Editor.scp);
    UseGeneralLexer(Editor);
}

void UsePythonLanguage(TTextEditorFrame &Editor)
{
    ZelKeywords().AssignPythonKeywords(Editor.scp);
    UseGeneralLexer(Editor);
}

void UseXmlLanguage(TTextEditorFrame &Editor)
{
    auto *lexer = new QsciLexerXML(&Editor);
    ZelEditorColors().ColorLexer(*lexer);
    Editor.SetLexer(lexer);
}

} // namespace ferrolin
