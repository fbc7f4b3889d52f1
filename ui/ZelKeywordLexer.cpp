/*
 * Colours the key words of an editor's text from a list held in upper case. styleText takes the
 * range the editor asks for, cuts its bytes into runs of word and other characters with
 * IsWordByte, and gives each word run the key-word style if IsKeyword finds it. SetKeywords and
 * the word kind only change what later styling does; text already coloured stays until it is
 * styled again.
 */
#include "ui/ZelKeywordLexer.h"

#include "ui/ZelEditorColors.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>

namespace ferrolin {

TZelKeywordLexer::TZelKeywordLexer(QObject *Parent)
    : QsciLexerCustom(Parent)
{
    // Its key words follow the editors' colours.
    ZelEditorColors().ColorLexer(*this);
}

void TZelKeywordLexer::SetKeywords(const QStringList &Words)
{
    FKeywords.clear();
    for (const QString &word : Words)
        FKeywords.insert(word.toUpper());
}

bool TZelKeywordLexer::IsKeyword(const QString &Word) const
{
    return FKeywords.contains(Word.toUpper());
}

const char *TZelKeywordLexer::language() const
{
    return "General";
}

QString TZelKeywordLexer::description(int Style) const
{
    switch (Style) {
    case Default:
        return QStringLiteral("Default");
    case Keyword:
        return QStringLiteral("Keyword");
    default:
        return QString();
    }
}

QColor TZelKeywordLexer::defaultColor(int Style) const
{
    return Style == Keyword ? ZelEditorColors().KeywordColor() : QColor(Qt::black);
}

bool TZelKeywordLexer::IsWordByte(char Byte) const
{
    const auto c = static_cast<unsigned char>(Byte);
    // Bytes from 0x80 up end a word in both kinds, so letters beyond ASCII are never part of one.
    if (FWords == PackageWords)
        return c > 0x20 && c < 0x7F && c != '=';
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

void TZelKeywordLexer::styleText(int Start, int End)
{
    if (!editor() || End <= Start)
        return;
    // Words never span lines: styling starts over at the beginning of the first line.
    const long line = editor()->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, Start);
    Start = int(editor()->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line));
    // One byte more than the range, for the zero SCI_GETTEXTRANGE writes at the end.
    QByteArray bytes(End - Start + 1, '\0');
    editor()->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, Start, End, bytes.data());
    bytes.truncate(End - Start);
    startStyling(Start);
    int i = 0;
    const int size = int(bytes.size());
    while (i < size) {
        if (!IsWordByte(bytes.at(i))) {
            const int from = i;
            while (i < size && !IsWordByte(bytes.at(i)))
                ++i;
            // Other runs are styled too, since each setStyling goes on where the last one ended.
            setStyling(i - from, Default);
            continue;
        }
        const int from = i;
        while (i < size && IsWordByte(bytes.at(i)))
            ++i;
        const QString word = QString::fromLatin1(bytes.constData() + from, i - from);
        setStyling(i - from, IsKeyword(word) ? Keyword : Default);
    }
}

} // namespace ferrolin
