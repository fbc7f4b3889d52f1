/*
 * Turns script text into tokens in one forward pass, and into coloured spans for an editor with
 * the same reader. A loop skips blanks and comments, notes where the next token starts, and lets a
 * reader chosen by the first character consume it. The readers share one position, moved by a
 * single method that also counts lines. A pointer to a comment list selects the mode: without it a
 * malformed token raises an error, with it reading goes on to the end of the text.
 */
#include "script/ScriptLexer.h"

#include "script/ScriptError.h"

namespace ferrolin {

namespace {

// Holds Source by reference, so the text must outlive the lexer. An instance serves one Run, as
// the position is not reset.
class TLexer
{
public:
    // With Comments, the lexer reads on past what does not compile (for an editor's colours) and
    // keeps the comments it skips there.
    explicit TLexer(const QString &Source, std::vector<TScriptSpan> *Comments = nullptr)
        : FSrc(Source)
        , FComments(Comments)
    {}

    // The place is noted after the blanks and before the token is read, so it is that of the
    // token's first character. ReadToken must consume at least one character each time, or this
    // loop would not end.
    std::vector<TScriptToken> Run()
    {
        std::vector<TScriptToken> tokens;
        for (;;) {
            SkipBlanksAndComments();
            TScriptToken t;
            t.Line = FLine;
            t.Column = Column();
            t.Start = FPos;
            // The end token keeps its default kind and zero length, and starts at the size of the
            // source.
            if (FPos >= FSrc.size()) {
                tokens.push_back(t);
                return tokens;
            }
            ReadToken(t);
            t.Length = FPos - t.Start;
            tokens.push_back(std::move(t));
        }
    }

private:
    const QString &FSrc;
    std::vector<TScriptSpan> *FComments;
    qsizetype FPos = 0;
    int FLine = 1;
    qsizetype FLineStart = 0;

    // Columns count from 1 in UTF-16 units: on a line that starts at position 5, position 7 is
    // column 3.
    int Column() const { return static_cast<int>(FPos - FLineStart) + 1; }
    // Past the end this gives a null character, which is no letter, digit or quote, so lookahead
    // and the digit loops stop there by themselves.
    QChar At(qsizetype I) const { return I < FSrc.size() ? FSrc.at(I) : QChar(); }
    QChar Cur() const { return At(FPos); }

    [[noreturn]] void Fail(const QString &Reason, int Line, int Col) const
    {
        throw EScriptError(Reason, Line, Col);
    }

    // Every move goes through here to keep the line count right. A CR LF pair counts as one line,
    // because only the LF is looked at.
    void Advance()
    {
        if (Cur() == QLatin1Char('\n')) {
            ++FLine;
            FLineStart = FPos + 1;
        }
        ++FPos;
    }

    // Blanks and comments may alternate, so the loop goes round until neither is found. The line
    // feed after a // comment is left for the next round and is not part of the comment's span.
    void SkipBlanksAndComments()
    {
        for (;;) {
            while (FPos < FSrc.size() && Cur().isSpace())
                Advance();
            const qsizetype start = FPos;
            if (Cur() == QLatin1Char('/') && At(FPos + 1) == QLatin1Char('/')) {
                while (FPos < FSrc.size() && Cur() != QLatin1Char('\n'))
                    Advance();
            } else if (Cur() == QLatin1Char('{')) {
                SkipComment(QStringLiteral("}"));
            } else if (Cur() == QLatin1Char('(') && At(FPos + 1) == QLatin1Char('*')) {
                SkipComment(QStringLiteral("*)"));
            } else {
                return;
            }
            if (FComments)
                FComments->push_back({sskComment, start, FPos - start});
        }
    }

    // Stops at the first closing mark, so comments do not nest. The opening place is saved first,
    // as an unterminated comment is noticed only at the end of the source.
    void SkipComment(const QString &Close)
    {
        const int line = FLine, col = Column();
        while (FPos < FSrc.size() && FSrc.mid(FPos, Close.size()) != Close)
            Advance();
        if (FPos >= FSrc.size()) {
            if (FComments)
                return;
            Fail(QStringLiteral("Unterminated comment"), line, col);
        }
        for (qsizetype i = 0; i < Close.size(); ++i)
            Advance();
    }

    static bool IsNameStart(QChar C) { return C.isLetter() || C == QLatin1Char('_'); }
    static bool IsNamePart(QChar C) { return C.isLetterOrNumber() || C == QLatin1Char('_'); }

    // The order of the tests matters: the two-character operators come before the single symbols,
    // or := would split into : and =. A $ or # starts a number or a text only when a fitting
    // character follows it.
    void ReadToken(TScriptToken &T)
    {
        const QChar c = Cur();
        if (IsNameStart(c)) {
            const qsizetype start = FPos;
            while (IsNamePart(Cur()))
                Advance();
            T.Kind = stkName;
            T.Text = FSrc.mid(start, FPos - start).toUpper();
            return;
        }
        if (c.isDigit() || (c == QLatin1Char('$') && IsHexDigit(At(FPos + 1)))) {
            ReadNumber(T);
            return;
        }
        if (c == QLatin1Char('\'') ||
            (c == QLatin1Char('#') && (At(FPos + 1).isDigit() || At(FPos + 1) == QLatin1Char('$')))) {
            ReadText(T);
            return;
        }
        if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            ReadFieldRef(T, c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"'));
            return;
        }
        static const char *const twoChar[] = {":=", "<>", "<=", ">=", "**", ".."};
        for (const char *op : twoChar) {
            if (c == QLatin1Char(op[0]) && At(FPos + 1) == QLatin1Char(op[1])) {
                T.Kind = stkSymbol;
                T.Text = QString::fromLatin1(op);
                Advance();
                Advance();
                return;
            }
        }
        if (QStringLiteral("+-*/%=<>(),;:.").contains(c)) {
            T.Kind = stkSymbol;
            T.Text = QString(c);
            Advance();
            return;
        }
        // For an editor the unknown character becomes a symbol, and the Advance below keeps Run
        // moving.
        if (!FComments)
            Fail(QStringLiteral("Invalid character '%1'").arg(c), FLine, Column());
        T.Kind = stkSymbol;
        T.Text = QString(c);
        Advance();
    }

    static bool IsHexDigit(QChar C)
    {
        return C.isDigit() || (C.toUpper() >= QLatin1Char('A') && C.toUpper() <= QLatin1Char('F'));
    }

    void ReadNumber(TScriptToken &T)
    {
        const qsizetype start = FPos;
        if (Cur() == QLatin1Char('$')) {
            Advance();
            while (IsHexDigit(Cur()))
                Advance();
            bool ok = false;
            T.Kind = stkInteger;
            // Read as unsigned so that all 64 bits can be written: $FFFFFFFFFFFFFFFF becomes -1.
            T.IntValue = static_cast<qint64>(FSrc.mid(start + 1, FPos - start - 1).toULongLong(&ok, 16));
            if (!ok && !FComments)
                Fail(QStringLiteral("Invalid number '%1'").arg(FSrc.mid(start, FPos - start)), T.Line,
                     T.Column);
            return;
        }
        while (Cur().isDigit())
            Advance();
        bool isFloat = false;
        // The point belongs to the number only before a digit, so 1..5 gives 1, the symbol .. and
        // 5.
        if (Cur() == QLatin1Char('.') && At(FPos + 1).isDigit()) {
            isFloat = true;
            Advance();
            while (Cur().isDigit())
                Advance();
        }
        // An E is an exponent only with a digit after it or after its sign: 2E3 is a float, while
        // 2E is the integer 2 and then the name E.
        if (Cur().toUpper() == QLatin1Char('E') &&
            (At(FPos + 1).isDigit() ||
             ((At(FPos + 1) == QLatin1Char('+') || At(FPos + 1) == QLatin1Char('-')) &&
              At(FPos + 2).isDigit()))) {
            isFloat = true;
            Advance();
            Advance();
            while (Cur().isDigit())
                Advance();
        }
        const QString text = FSrc.mid(start, FPos - start);
        bool ok = false;
        // A whole number beyond the signed 64-bit range falls through to a float, as
        // 9223372036854775808 does.
        if (!isFloat) {
            T.IntValue = text.toLongLong(&ok);
            if (ok) {
                T.Kind = stkInteger;
                return;
            }
        }
        T.Kind = stkFloat;
        T.FloatValue = text.toDouble(&ok);
        if (!ok && !FComments)
            Fail(QStringLiteral("Invalid number '%1'").arg(text), T.Line, T.Column);
    }

    // Quoted pieces and character codes that touch form one text: 'a'#66'c' gives aBc. A blank
    // between them ends the token.
    void ReadText(TScriptToken &T)
    {
        T.Kind = stkText;
        QString value;
        for (;;) {
            if (Cur() == QLatin1Char('\'')) {
                const int line = FLine, col = Column();
                Advance();
                for (;;) {
                    // A text cannot cross a line break. In the editor's mode T.Text stays empty
                    // here; the spans use only kind, start and length.
                    if (FPos >= FSrc.size() || Cur() == QLatin1Char('\n') || Cur() == QLatin1Char('\r')) {
                        if (FComments)
                            return;
                        Fail(QStringLiteral("Unterminated string"), line, col);
                    }
                    if (Cur() == QLatin1Char('\'')) {
                        // A doubled quote stands for one, so '''' is a text of a single quote.
                        if (At(FPos + 1) == QLatin1Char('\'')) {
                            value += QLatin1Char('\'');
                            Advance();
                            Advance();
                            continue;
                        }
                        Advance();
                        break;
                    }
                    value += Cur();
                    Advance();
                }
            } else if (Cur() == QLatin1Char('#') &&
                       (At(FPos + 1).isDigit() || At(FPos + 1) == QLatin1Char('$'))) {
                const int col = Column();
                Advance();
                const bool hex = Cur() == QLatin1Char('$');
                if (hex)
                    Advance();
                const qsizetype start = FPos;
                while (hex ? IsHexDigit(Cur()) : Cur().isDigit())
                    Advance();
                bool ok = false;
                const uint code = FSrc.mid(start, FPos - start).toUInt(&ok, hex ? 16 : 10);
                // A code fills one UTF-16 unit, hence the limit. #$ without a hexadecimal digit
                // fails here too, as an empty string does not convert.
                if ((!ok || code > 0xFFFF) && !FComments)
                    Fail(QStringLiteral("Invalid character code"), FLine, col);
                value += QChar(static_cast<char16_t>(code));
            } else {
                break;
            }
        }
        T.Text = value;
    }

    void ReadFieldRef(TScriptToken &T, QChar Close)
    {
        const int line = FLine, col = Column();
        const bool bracket = Close == QLatin1Char(']');
        Advance();
        const qsizetype start = FPos;
        while (FPos < FSrc.size() && Cur() != Close && Cur() != QLatin1Char('\n'))
            Advance();
        // The end of the source is caught here as well, since Cur() is then null and differs from
        // Close.
        if (Cur() != Close && FComments) {
            T.Kind = bracket ? stkFieldRef : stkQuotedFieldRef;
            return;
        }
        if (Cur() != Close)
            Fail(bracket ? QStringLiteral("Unterminated field reference")
                         : QStringLiteral("Unterminated quoted name"),
                 line, col);
        const QString inner = FSrc.mid(start, FPos - start);
        Advance();
        T.Kind = bracket ? stkFieldRef : stkQuotedFieldRef;
        // [CITY] keeps its brackets in Text, "CITY" loses its quotes. Unlike a name, a reference
        // is not upper-cased.
        T.Text = bracket ? QLatin1Char('[') + inner + QLatin1Char(']') : inner;
    }
};

} // namespace

std::vector<TScriptToken> TokenizeScript(const QString &Source)
{
    return TLexer(Source).Run();
}

std::vector<TScriptSpan> ScanScriptSpans(const QString &Source)
{
    std::vector<TScriptSpan> comments;
    const std::vector<TScriptToken> tokens = TLexer(Source, &comments).Run();
    std::vector<TScriptSpan> spans;
    spans.reserve(tokens.size() + comments.size());
    // Taken only after Run has filled the list, since adding to a vector may invalidate its
    // iterators.
    auto comment = comments.cbegin();
    for (const TScriptToken &t : tokens) {
        // Comments lie between the tokens: each goes before the first token that follows it.
        for (; comment != comments.cend() && comment->Start < t.Start; ++comment)
            spans.push_back(*comment);
        // The end token starts after every comment, so the loop above has already placed the
        // trailing ones.
        if (t.Kind == stkEnd)
            break;
        TScriptSpanKind kind = sskSymbol;
        switch (t.Kind) {
        case stkName:
            kind = sskName;
            break;
        case stkInteger:
        case stkFloat:
            kind = sskNumber;
            break;
        case stkText:
            kind = sskText;
            break;
        case stkFieldRef:
        case stkQuotedFieldRef:
            kind = sskFieldRef;
            break;
        case stkSymbol:
        case stkEnd:
            break;
        }
        spans.push_back({kind, t.Start, t.Length});
    }
    spans.insert(spans.end(), comment, comments.cend());
    return spans;
}

} // namespace ferrolin
