#pragma once

// The general highlighter: words of a replaceable key-word list in the key-word colour, compared
// without regard to case. What counts as a word is chosen: identifiers, or (for package texts) any run
// of printable characters other than the blank and "=", so that the key in front of "=" is one word.

#include <Qsci/qscilexercustom.h>

#include <QSet>
#include <QStringList>

namespace ferrolin {

class TZelKeywordLexer : public QsciLexerCustom
{
    Q_OBJECT

public:
    enum TStyle
    {
        Default,
        Keyword
    };
    enum TWordCharacters
    {
        IdentifierWords,
        PackageWords
    };

    explicit TZelKeywordLexer(QObject *Parent = nullptr);

    void SetKeywords(const QStringList &Words);
    void SetWordCharacters(TWordCharacters Value) { FWords = Value; }
    bool IsKeyword(const QString &Word) const;

    const char *language() const override;
    QString description(int Style) const override;
    QColor defaultColor(int Style) const override;
    void styleText(int Start, int End) override;

private:
    bool IsWordByte(char Byte) const;

    QSet<QString> FKeywords;
    TWordCharacters FWords = IdentifierWords;
};

} // namespace ferrolin
