/*
 * Highlights editor text from the pieces that a supplied scanner function finds. styleText fetches
 * the text from the editor, StylesOf turns the pieces into one style per character, asking
 * IsKeyword about names, and runs of equal style go back to the editor. Key words are stored and
 * looked up in upper case, which makes the comparison ignore case.
 */
#include "ui/ZelTokenLexer.h"

#include "foundation/ZelAssert.h"
#include "ui/ZelEditorColors.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>

#include <algorithm>

namespace ferrolin {

TZelTokenLexer::TZelTokenLexer(const char *Language, TScanner Scanner, QObject *Parent)
    : QsciLexerCustom(Parent)
    , FLanguage(Language)
    , FScanner(std::move(Scanner))
{
    ZelEditorColors().ColorLexer(*this);
}

void TZelTokenLexer::SetKeywords(const QStringList &Words)
{
    FKeywords.clear();
    for (const QString &word : Words)
        FKeywords.insert(word.toUpper());
}

bool TZelTokenLexer::IsKeyword(const QString &Word) const
{
    return FKeywords.contains(Word.toUpper());
}

const char *TZelTokenLexer::language() const
{
    return FLanguage.constData();
}

QString TZelTokenLexer::description(int Style) const
{
    switch (Style) {
    case Default:
        return QStringLiteral("Default");
    case Keyword:
        return QStringLiteral("Keyword");
    case Number:
        return QStringLiteral("Number");
    case Text:
        return QStringLiteral("String");
    case Comment:
        return QStringLiteral("Comment");
    default:
        // An empty description tells QScintilla that the style number is not in use.
        return QString();
    }
}

QColor TZelTokenLexer::defaultColor(int Style) const
{
    switch (Style) {
    case Keyword:
        return ZelEditorColors().KeywordColor();
    case Number:
        return ZelEditorColors().NumberColor();
    case Text:
        return ZelEditorColors().TextColor();
    case Comment:
        return ZelEditorColors().CommentColor();
    default:
        return QColor(Qt::black);
    }
}

// Characters outside the pieces keep Default, and where pieces overlap the later one wins. With IF
// as a key word, "if 12" scanned as a name at 0 and a number at 3, each 2 long, gives Keyword
// twice, Default for the space and Number twice.
std::vector<TZelTokenLexer::TStyle> TZelTokenLexer::StylesOf(const QString &Source) const
{
    std::vector<TStyle> styles(size_t(Source.size()), Default);
    for (const TPiece &piece : FScanner(Source)) {
        FERROLIN_ASSERT(piece.Start >= 0 && piece.Length >= 0 && piece.Start + piece.Length <= Source.size(),
                        "a scanned piece lies inside the text");
        TStyle style = Default;
        switch (piece.Kind) {
        case pkName:
            style = IsKeyword(Source.mid(piece.Start, piece.Length)) ? Keyword : Default;
            break;
        case pkNumber:
            style = Number;
            break;
        case pkText:
            style = Text;
            break;
        case pkComment:
            style = Comment;
            break;
        case pkOther:
            break;
        }
        std::fill_n(styles.begin() + piece.Start, piece.Length, style);
    }
    return styles;
}

void TZelTokenLexer::styleText(int Start, int End)
{
    Q_UNUSED(Start);
    if (!editor() || End <= 0)
        return;
    // A comment may open lines above the part to style: the text is scanned from its beginning, which
    // for the scripts of a calculation is a few lines.
    QByteArray bytes(End + 1, '\0');
    // The editor ends the range with a zero byte, hence the extra byte in the buffer, which
    // truncate cuts off again.
    editor()->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, 0, End, bytes.data());
    bytes.truncate(End);
    const QString text = QString::fromUtf8(bytes);
    const std::vector<TStyle> styles = StylesOf(text);
    // Styling restarts at 0 to match the scanned text; beginning at Start would shift each run.
    startStyling(0);
    // The editor counts bytes of UTF-8: each run of one style is styled by its length in bytes.
    qsizetype i = 0;
    while (i < text.size()) {
        const TStyle style = styles[size_t(i)];
        const qsizetype from = i;
        while (i < text.size() && styles[size_t(i)] == style)
            ++i;
        // A quoted "é" is 3 characters but 4 bytes, so passing the character count would shift the
        // styles that follow.
        setStyling(int(text.mid(from, i - from).toUtf8().size()), style);
    }
}

} // namespace ferrolin
