#include "ui/ZelSqlLexer.h"

#include "ui/DMToolsUn.h"

namespace ferrolin {

TZelSqlLexer::TZelSqlLexer(QObject *Parent)
    : QsciLexerSQL(Parent)
{
    dmTools().ColorLexer(*this);
}

const char *TZelSqlLexer::keywords(int Set) const
{
    // The highlighter compares lower-case words.
    switch (Set) {
    case 1:
        FKeywords = dmTools().SqlHighlighterKeywords().toLower().toLatin1();
        return FKeywords.constData();
    case 2:
        FFunctions = dmTools().SqlHighlighterFunctions().toLower().toLatin1();
        return FFunctions.constData();
    default:
        return QsciLexerSQL::keywords(Set);
    }
}

} // namespace ferrolin
