/*
 * Colours SQL text and supplies keyword sets 1 and 2 from ZelKeywords, leaving the other sets to
 * QsciLexerSQL.
 */
#include "ui/ZelSqlLexer.h"

#include "ui/ZelEditorColors.h"
#include "ui/ZelKeywords.h"

namespace ferrolin {

TZelSqlLexer::TZelSqlLexer(QObject *Parent)
    : QsciLexerSQL(Parent)
{
    ZelEditorColors().ColorLexer(*this);
}

const char *TZelSqlLexer::keywords(int Set) const
{
    // The highlighter compares lower-case words.
    switch (Set) {
    case 1:
        // Kept in a member because the returned pointer must outlive this call; the next request
        // for this set replaces the bytes.
        FKeywords = ZelKeywords().SqlHighlighterKeywords().toLower().toLatin1();
        return FKeywords.constData();
    case 2:
        FFunctions = ZelKeywords().SqlHighlighterFunctions().toLower().toLatin1();
        return FFunctions.constData();
    default:
        return QsciLexerSQL::keywords(Set);
    }
}

} // namespace ferrolin
