/*
 * Sets up a text editor frame for one of three languages by giving it a lexer and, for two of
 * them, a completion list. The calculation language is highlighted from the spans of the script's
 * own scanner, which ScriptPieces turns into the pieces TZelTokenLexer asks for; Python and XML
 * use QScintilla's lexers, coloured by the shared editor colours.
 */
#include "editor/ScriptEditorSetup.h"

#include "script/ScriptLexer.h"
#include "script/ZelIL.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelEditorColors.h"
#include "ui/ZelKeywords.h"
#include "ui/ZelTokenLexer.h"

#include <Qsci/qscilexerpython.h>
#include <Qsci/qscilexerxml.h>

#include <QAction>

namespace ferrolin {

namespace {

// The lexer calls this with text to highlight; pieces keep the scanner's order, starts and
// lengths, so only the kind is translated.
std::vector<TZelTokenLexer::TPiece> ScriptPieces(const QString &Text)
{
    std::vector<TZelTokenLexer::TPiece> pieces;
    for (const TScriptSpan &span : ScanScriptSpans(Text)) {
        TZelTokenLexer::TPieceKind kind = TZelTokenLexer::pkOther;
        switch (span.Kind) {
        case sskName:
            kind = TZelTokenLexer::pkName;
            break;
        case sskNumber:
            kind = TZelTokenLexer::pkNumber;
            break;
        case sskText:
            kind = TZelTokenLexer::pkText;
            break;
        case sskComment:
            kind = TZelTokenLexer::pkComment;
            break;
        // Field references and symbols have no colour class of their own and keep the pkOther set
        // above.
        case sskFieldRef:
        case sskSymbol:
            break;
        }
        pieces.push_back({kind, span.Start, span.Length});
    }
    return pieces;
}

} // namespace

void UseScriptLanguage(TTextEditorFrame &Editor)
{
    // The catalogue is the script library's; the tools module is told of it before its lists are made.
    ZelKeywords().SetFunctionCatalog(FunctionCatalog());
    ZelKeywords().AssignPascalKeywords(Editor.scp);
    // The frame is passed along with the lexer so that it can own it.
    auto *lexer = new TZelTokenLexer("Calculation", ScriptPieces, &Editor);
    // The language's key words and the names of its functions, as the completion list offers them.
    lexer->SetKeywords(ZelKeywords().GeneralKeywords());
    Editor.SetLexer(lexer);
    Editor.SetAutoComplete(true);
}

void UsePythonLanguage(TTextEditorFrame &Editor)
{
    ZelKeywords().AssignPythonKeywords(Editor.scp);
    auto *lexer = new QsciLexerPython(&Editor);
    ZelEditorColors().ColorLexer(*lexer);
    Editor.SetLexer(lexer);
    Editor.SetAutoComplete(true);
}

// Unlike the other two, XML gets neither key words nor automatic completion.
void UseXmlLanguage(TTextEditorFrame &Editor)
{
    auto *lexer = new QsciLexerXML(&Editor);
    ZelEditorColors().ColorLexer(*lexer);
    Editor.SetLexer(lexer);
}

} // namespace ferrolin
