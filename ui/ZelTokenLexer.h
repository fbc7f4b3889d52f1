#pragma once

// A highlighter over a language's own scanner: the scanner says where the names, numbers, texts and
// comments of a text lie, and the names of a replaceable key-word list (compared without regard to
// case) show as key words, all in the editors' colours.

#include <Qsci/qscilexercustom.h>

#include <QSet>
#include <QStringList>

#include <functional>
#include <vector>

namespace ferrolin {

class TZelTokenLexer : public QsciLexerCustom
{
    Q_OBJECT

public:
    enum TStyle
    {
        Default,
        Keyword,
        Number,
        Text,
        Comment
    };
    // What the scanner found; what lies between two pieces is shown plain.
    enum TPieceKind
    {
        pkName,
        pkNumber,
        pkText,
        pkComment,
        pkOther
    };
    // Start and length in characters of the scanned text.
    struct TPiece
    {
        TPieceKind Kind = pkOther;
        qsizetype Start = 0;
        qsizetype Length = 0;
    };
    using TScanner = std::function<std::vector<TPiece>(const QString &Source)>;

    TZelTokenLexer(const char *Language, TScanner Scanner, QObject *Parent = nullptr);

    void SetKeywords(const QStringList &Words);
    bool IsKeyword(const QString &Word) const;
    // The style each character of Text gets, as the editor shows it.
    std::vector<TStyle> StylesOf(const QString &Source) const;

    const char *language() const override;
    QString description(int Style) const override;
    QColor defaultColor(int Style) const override;
    void styleText(int Start, int End) override;

private:
    QByteArray FLanguage;
    TScanner FScanner;
    QSet<QString> FKeywords;
};

} // namespace ferrolin
