#pragma once

// The colours of the editors' highlighters (key words, numbers, comments), in colour or black and
// white, applied to every highlighter of the program for as long as it lives.

#include <QColor>
#include <QPointer>

#include <vector>

class QObject;
class QsciLexer;

namespace ferrolin {

class TZelEditorColors
{
public:
    bool BlackAndWhiteEditor() const { return FBlackAndWhiteEditor; }
    void SetBlackAndWhiteEditor(bool Value);
    QColor KeywordColor() const;
    QColor NumberColor() const;
    QColor CommentColor() const;
    // Texts in quotes (the calculation language's and Python's).
    QColor TextColor() const;
    // Applies the colours to a highlighter of the program; it is coloured again whenever they change,
    // for as long as it lives.
    void ColorLexer(QsciLexer &Lexer);

private:
    void Recolor(QsciLexer &Lexer) const;

    bool FBlackAndWhiteEditor = false;
    std::vector<QPointer<QObject>> FLexers;
};

// The highlighter colours of the process.
TZelEditorColors &ZelEditorColors();

} // namespace ferrolin
