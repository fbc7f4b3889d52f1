/*
 * Decides the highlighter colours of the process and gives them to the lexers registered here. One
 * switch between colour and black and white drives the colour getters, and Recolor() maps their
 * results to the style numbers of each kind of lexer. ColorLexer() registers a lexer and colours
 * it at once; SetBlackAndWhiteEditor() goes over the registered ones again. The list holds guarded
 * pointers, so it owns no lexer, and a deleted one turns null until its entry is dropped.
 */
#include "ui/ZelEditorColors.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerpython.h>
#include <Qsci/qscilexersql.h>

#include "ui/ZelTokenLexer.h"

#include <algorithm>

namespace ferrolin {

namespace {

// The system's hot-light colour (links, highlighted key words).
const QColor HotLight(0x00, 0x66, 0xCC);

} // namespace

TZelEditorColors &ZelEditorColors()
{
    static TZelEditorColors colors;
    return colors;
}

void TZelEditorColors::SetBlackAndWhiteEditor(bool Value)
{
    // Set before the loop, since Recolor() reads the flag through the colour getters.
    FBlackAndWhiteEditor = Value;
    // The editors that are open show the new colours at once.
    std::erase_if(FLexers, [](const QPointer<QObject> &L) { return L.isNull(); });
    for (const QPointer<QObject> &lexer : FLexers)
        if (auto *l = qobject_cast<QsciLexer *>(lexer.data()))
            Recolor(*l);
}

QColor TZelEditorColors::KeywordColor() const
{
    return FBlackAndWhiteEditor ? QColor(Qt::black) : HotLight;
}

QColor TZelEditorColors::NumberColor() const
{
    return FBlackAndWhiteEditor ? QColor(Qt::black) : QColor(Qt::red);
}

QColor TZelEditorColors::CommentColor() const
{
    return FBlackAndWhiteEditor ? QColor(Qt::black) : QColor(0x00, 0x80, 0x00);
}

QColor TZelEditorColors::TextColor() const
{
    return FBlackAndWhiteEditor ? QColor(Qt::black) : QColor(0x7F, 0x00, 0x7F);
}

void TZelEditorColors::ColorLexer(QsciLexer &Lexer)
{
    // Entries of deleted lexers are dropped here too, or the list would grow with every editor
    // opened and closed.
    std::erase_if(FLexers, [](const QPointer<QObject> &L) { return L.isNull(); });
    // A lexer passed twice is listed once, but coloured again.
    if (std::find(FLexers.begin(), FLexers.end(), &Lexer) == FLexers.end())
        FLexers.emplace_back(&Lexer);
    Recolor(Lexer);
}

// The first kind that fits wins, and a subclass counts as its base class. A lexer of no kind named
// here keeps its colours.
void TZelEditorColors::Recolor(QsciLexer &Lexer) const
{
    if (auto *sql = qobject_cast<QsciLexerSQL *>(&Lexer)) {
        for (int style : {QsciLexerSQL::Keyword, QsciLexerSQL::KeywordSet5})
            sql->setColor(KeywordColor(), style);
        // darker(120) divides the brightness by 1.2: the blue's 204 becomes 170, while black stays
        // black.
        sql->setColor(KeywordColor().darker(120), QsciLexerSQL::KeywordSet6);
        sql->setColor(NumberColor(), QsciLexerSQL::Number);
        for (int style : {QsciLexerSQL::Comment, QsciLexerSQL::CommentLine, QsciLexerSQL::CommentDoc,
                          QsciLexerSQL::CommentLineHash})
            sql->setColor(CommentColor(), style);
    } else if (auto *xml = qobject_cast<QsciLexerHTML *>(&Lexer)) {
        for (int style : {QsciLexerHTML::Tag, QsciLexerHTML::UnknownTag})
            xml->setColor(KeywordColor(), style);
    } else if (auto *python = qobject_cast<QsciLexerPython *>(&Lexer)) {
        // Black and white is black throughout; in colour the lexer's own colours stay but for key
        // words, numbers and comments (Python's are red).
        for (int style = 0; !python->description(style).isEmpty(); ++style)
            python->setColor(FBlackAndWhiteEditor ? QColor(Qt::black) : python->defaultColor(style), style);
        // These must follow the loop, which has just set every described style and would overwrite
        // them.
        python->setColor(KeywordColor(), QsciLexerPython::Keyword);
        python->setColor(NumberColor(), QsciLexerPython::Number);
        for (int style : {QsciLexerPython::Comment, QsciLexerPython::CommentBlock})
            python->setColor(NumberColor(), style);
        for (int style :
             {QsciLexerPython::SingleQuotedString, QsciLexerPython::DoubleQuotedString,
              QsciLexerPython::TripleSingleQuotedString, QsciLexerPython::TripleDoubleQuotedString,
              QsciLexerPython::SingleQuotedFString, QsciLexerPython::DoubleQuotedFString,
              QsciLexerPython::TripleSingleQuotedFString, QsciLexerPython::TripleDoubleQuotedFString})
            python->setColor(TextColor(), style);
    } else if (auto *tokens = qobject_cast<TZelTokenLexer *>(&Lexer)) {
        tokens->setColor(KeywordColor(), TZelTokenLexer::Keyword);
        tokens->setColor(NumberColor(), TZelTokenLexer::Number);
        tokens->setColor(TextColor(), TZelTokenLexer::Text);
        tokens->setColor(CommentColor(), TZelTokenLexer::Comment);
    } else if (Lexer.inherits("ferrolin::TZelKeywordLexer")) {
        // The general highlighter: its key words (style 1).
        Lexer.setColor(KeywordColor(), 1);
    }
}

} // namespace ferrolin
