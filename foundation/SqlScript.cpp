/*
 * Cuts an SQL text into tokens and works from them, so that a delimiter, marker or keyword inside
 * a text, quoted name or comment is not taken for code. ScanSql runs TScanner over the text; the
 * tokens lie end to end and hold only kind and position, so their characters are read back from
 * the text. TSplitter groups tokens into statements, FindSqlMarkers and FirstSqlWord go by token
 * kinds, and SplitSqlChunks walks lines and asks the tokens only what each line starts in.
 */
#include "foundation/SqlScript.h"

#include <QStringList>

namespace ferrolin {

namespace {

bool IsWordChar(QChar C)
{
    // Digits count, so 42 is a Word; the dot does not, so a.b gives Word, Symbol, Word.
    return C.isLetterOrNumber() || C == QLatin1Char('_') || C == QLatin1Char('$') || C == QLatin1Char('#') ||
           C == QLatin1Char('@');
}

class TScanner
{
public:
    TScanner(const QString &Text, TSqlSyntax Syntax)
        : FText(Text)
        , FSyntax(Syntax)
    {}

    QList<TSqlToken> Run()
    {
        QList<TSqlToken> tokens;
        qsizetype i = 0;
        // Next moves i on by at least one character in each branch, so the loop ends and the
        // tokens leave no gaps.
        while (i < FText.size()) {
            const qsizetype start = i;
            const TSqlTokenKind kind = Next(i);
            tokens.append({kind, start, i - start});
        }
        return tokens;
    }

private:
    // Past the end this gives a null character, which lets the callers look ahead without a length
    // check.
    QChar At(qsizetype I) const { return I < FText.size() ? FText.at(I) : QChar(); }

    // Reads the token at I and moves I past it.
    TSqlTokenKind Next(qsizetype &I)
    {
        // The order of the tests matters: "#" and "$" are word characters too, so the MySQL
        // comment and the PostgreSQL dollar text must be tried before the word run. Whatever no
        // test takes becomes a Symbol of one character.
        const QChar c = FText.at(I);
        if (c.isSpace()) {
            while (I < FText.size() && FText.at(I).isSpace())
                ++I;
            return TSqlTokenKind::Blank;
        }
        // MySQL needs white space or the end of the text after "--", so there 5--3 keeps two minus
        // Symbols, while in the other syntaxes a comment starts.
        if (c == QLatin1Char('-') && At(I + 1) == QLatin1Char('-') &&
            (FSyntax != TSqlSyntax::MySql || At(I + 2).isNull() || At(I + 2).isSpace())) {
            SkipLine(I);
            return TSqlTokenKind::Comment;
        }
        if (c == QLatin1Char('#') && FSyntax == TSqlSyntax::MySql) {
            SkipLine(I);
            return TSqlTokenKind::Comment;
        }
        if (c == QLatin1Char('/') && At(I + 1) == QLatin1Char('*')) {
            const qsizetype end = FText.indexOf(QLatin1String("*/"), I + 2);
            I = end < 0 ? FText.size() : end + 2;
            return TSqlTokenKind::Comment;
        }
        if (c == QLatin1Char('\'')) {
            SkipQuoted(I, QLatin1Char('\''), BackslashEscapes(I));
            return TSqlTokenKind::Text;
        }
        if (c == QLatin1Char('"')) {
            // MySQL takes double quotes as texts.
            const bool mysql = FSyntax == TSqlSyntax::MySql;
            SkipQuoted(I, QLatin1Char('"'), mysql);
            return mysql ? TSqlTokenKind::Text : TSqlTokenKind::QuotedName;
        }
        if (c == QLatin1Char('`') && FSyntax != TSqlSyntax::PostgreSql && FSyntax != TSqlSyntax::Oracle) {
            SkipQuoted(I, QLatin1Char('`'), false);
            return TSqlTokenKind::QuotedName;
        }
        if (c == QLatin1Char('[') && (FSyntax == TSqlSyntax::SqlServer || FSyntax == TSqlSyntax::Standard)) {
            SkipQuoted(I, QLatin1Char(']'), false);
            return TSqlTokenKind::QuotedName;
        }
        if (c == QLatin1Char('$') && FSyntax == TSqlSyntax::PostgreSql && DollarText(I))
            return TSqlTokenKind::Text;
        if (IsWordChar(c)) {
            while (I < FText.size() && IsWordChar(FText.at(I)))
                ++I;
            return TSqlTokenKind::Word;
        }
        ++I;
        return TSqlTokenKind::Symbol;
    }

    void SkipLine(qsizetype &I)
    {
        // The line break is left for the next Blank token; SplitLines needs it there to see the
        // end of a line that closes with a comment.
        while (I < FText.size() && FText.at(I) != QLatin1Char('\n') && FText.at(I) != QLatin1Char('\r'))
            ++I;
    }

    // A quoted run from the opening character at I: the closing quote doubled stands for itself,
    // and with Backslash a backslash takes the next character as it is.
    void SkipQuoted(qsizetype &I, QChar Close, bool Backslash)
    {
        ++I;
        while (I < FText.size()) {
            const QChar c = FText.at(I++);
            if (Backslash && c == QLatin1Char('\\')) {
                ++I;
            } else if (c == Close) {
                if (At(I) != Close)
                    return;
                ++I;
            }
        }
        I = FText.size();
    }

    // MySQL texts always, and PostgreSQL's E'' texts, take backslash escapes.
    bool BackslashEscapes(qsizetype Quote) const
    {
        if (FSyntax == TSqlSyntax::MySql)
            return true;
        if (FSyntax != TSqlSyntax::PostgreSql || Quote == 0)
            return false;
        // The E was already scanned as a Word, so it is read back from the text. It counts only
        // when it stands alone: in nameE'x' it is the end of a longer word.
        const QChar prefix = FText.at(Quote - 1);
        return (prefix == QLatin1Char('E') || prefix == QLatin1Char('e')) &&
               (Quote < 2 || !IsWordChar(FText.at(Quote - 2)));
    }

    // A PostgreSQL $tag$ ... $tag$ text at I; false (I unchanged) when "$" starts none.
    bool DollarText(qsizetype &I) const
    {
        if (I > 0 && IsWordChar(FText.at(I - 1)))
            return false;
        qsizetype j = I + 1;
        while (j < FText.size() && (FText.at(j).isLetterOrNumber() || FText.at(j) == QLatin1Char('_'))) {
            // A tag can't begin with a digit, so $1 is refused here and becomes a Word.
            if (j == I + 1 && FText.at(j).isDigit())
                return false;
            ++j;
        }
        if (At(j) != QLatin1Char('$'))
            return false;
        // The tag includes both dollar signs: $fn$ has four characters, and $$, where the loop
        // above takes nothing, has two. The closing tag must match it exactly, letter case
        // included.
        const QString tag = FText.mid(I, j - I + 1);
        const qsizetype end = FText.indexOf(tag, j + 1);
        I = end < 0 ? FText.size() : end + tag.size();
        return true;
    }

    const QString &FText;
    TSqlSyntax FSyntax;
};

bool IsCode(TSqlTokenKind Kind)
{
    return Kind != TSqlTokenKind::Blank && Kind != TSqlTokenKind::Comment;
}

// A text, a quoted name or a comment: what a line starting inside it belongs to.
bool IsQuoted(TSqlTokenKind Kind)
{
    return Kind == TSqlTokenKind::Text || Kind == TSqlTokenKind::QuotedName || Kind == TSqlTokenKind::Comment;
}

// A delimiter of its own line: one that holds a letter, or "/".
bool IsLineDelimiter(const QString &Delimiter)
{
    if (Delimiter == QLatin1String("/"))
        return true;
    for (const QChar c : Delimiter)
        if (c.isLetter())
            return true;
    return false;
}

// Holds the tokens of one script and collects its statements. Whole, SplitInline and SplitLines
// differ in where they cut; each passes token ranges to Emit in text order. FStatements, FCounted
// and FLine are not reset, so an instance serves one split.
class TSplitter
{
public:
    TSplitter(const QString &Script, TSqlSyntax Syntax)
        : FScript(Script)
        , FTokens(ScanSql(Script, Syntax))
    {}

    // The statement made of the tokens First to Last - 1, when it holds any code.
    void Emit(qsizetype First, qsizetype Last)
    {
        qsizetype a = First;
        qsizetype b = Last;
        bool code = false;
        for (qsizetype t = First; t < Last; ++t)
            code = code || IsCode(FTokens.at(t).Kind);
        if (!code)
            return;
        // Only Blank tokens are trimmed; a comment at either edge stays in the text, and Line may
        // then be that of the comment. At least one code token is known to be in the range, so b -
        // 1 is valid below.
        while (a < b && FTokens.at(a).Kind == TSqlTokenKind::Blank)
            ++a;
        while (b > a && FTokens.at(b - 1).Kind == TSqlTokenKind::Blank)
            --b;
        TSqlStatement s;
        s.Start = FTokens.at(a).Start;
        s.End = FTokens.at(b - 1).Start + FTokens.at(b - 1).Length;
        s.Text = FScript.mid(s.Start, s.End - s.Start);
        // Statements come in order: the lines are counted on from the last one.
        for (; FCounted < s.Start; ++FCounted) {
            // A CR counts only when no LF follows, so CR LF is one break. In "SELECT 1;", LF,
            // "SELECT 2" the second statement starts at 10, the break at 9 is counted and Line
            // becomes 1.
            const QChar c = FScript.at(FCounted);
            if (c == QLatin1Char('\n') ||
                (c == QLatin1Char('\r') &&
                 (FCounted + 1 >= FScript.size() || FScript.at(FCounted + 1) != QLatin1Char('\n'))))
                ++FLine;
        }
        s.Line = FLine;
        FStatements.append(s);
    }

    QList<TSqlStatement> Whole()
    {
        Emit(0, FTokens.size());
        return FStatements;
    }

    QList<TSqlStatement> SplitInline(const QString &Delimiter)
    {
        qsizetype first = 0;
        for (qsizetype t = 0; t < FTokens.size(); ++t) {
            const TSqlToken &token = FTokens.at(t);
            // The script's characters from this Symbol on are compared, so a delimiter such as
            // "//" is found although each slash is a token of its own.
            if (token.Kind != TSqlTokenKind::Symbol || QStringView(FScript)
                                                               .mid(token.Start, Delimiter.size())
                                                               .compare(Delimiter, Qt::CaseInsensitive) != 0)
                continue;
            Emit(first, t);
            // The delimiter's further characters are tokens of their own.
            qsizetype next = t + 1;
            // With "//" at 9, the token at 10 lies below 9 + 2 and is skipped as well. t is then
            // set to the last token skipped, and the loop's own step moves past it.
            while (next < FTokens.size() && FTokens.at(next).Start < token.Start + Delimiter.size())
                ++next;
            first = next;
            t = next - 1;
        }
        Emit(first, FTokens.size());
        return FStatements;
    }

    QList<TSqlStatement> SplitLines(const QString &Delimiter)
    {
        // first is the token where the running statement begins, lineFirst the one where the
        // current line begins.
        qsizetype first = 0;
        qsizetype lineFirst = 0;
        for (qsizetype t = 0; t <= FTokens.size(); ++t) {
            // A line ends at a blank token with a line break, or at the end of the text.
            const bool end = t == FTokens.size();
            if (!end) {
                const TSqlToken &token = FTokens.at(t);
                const QStringView text = QStringView(FScript).mid(token.Start, token.Length);
                if (token.Kind != TSqlTokenKind::Blank ||
                    (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))))
                    continue;
            }
            // With the tokens SELECT, blank, 1, break, GO, break, the check at the second break
            // finds GO alone. The tokens before GO become a statement, and the next one starts at
            // that second break, which Emit trims off.
            if (IsDelimiterLine(lineFirst, t, Delimiter)) {
                Emit(first, lineFirst);
                first = t;
            }
            lineFirst = t + 1;
        }
        Emit(first, FTokens.size());
        return FStatements;
    }

private:
    // The tokens First to Last - 1 (one line, without the breaks around it): the delimiter, blanks,
    // and a line comment after it.
    bool IsDelimiterLine(qsizetype First, qsizetype Last, const QString &Delimiter) const
    {
        QString code;
        for (qsizetype t = First; t < Last; ++t) {
            const TSqlToken &token = FTokens.at(t);
            if (token.Kind == TSqlTokenKind::Blank)
                continue;
            if (token.Kind == TSqlTokenKind::Comment && t == Last - 1 &&
                !FScript.mid(token.Start, 2).startsWith(QLatin1String("/*")))
                continue;
            if (token.Kind != TSqlTokenKind::Word && token.Kind != TSqlTokenKind::Symbol)
                return false;
            // The pieces are joined because a delimiter may span tokens: "END;" is a Word and a
            // Symbol.
            code += FScript.mid(token.Start, token.Length);
        }
        return !code.isEmpty() && code.compare(Delimiter, Qt::CaseInsensitive) == 0;
    }

    const QString &FScript;
    QList<TSqlToken> FTokens;
    QList<TSqlStatement> FStatements;
    qsizetype FCounted = 0;
    int FLine = 0;
};

} // namespace

TSqlSyntax SqlSyntaxOf(TDataSourceType Kind)
{
    return DbDialectOf(Kind).Syntax;
}

QList<TSqlToken> ScanSql(const QString &Text, TSqlSyntax Syntax)
{
    return TScanner(Text, Syntax).Run();
}

QList<TSqlMarker> FindSqlMarkers(const QString &Text, TSqlSyntax Syntax)
{
    const QList<TSqlToken> tokens = ScanSql(Text, Syntax);
    const auto isSymbol = [&](qsizetype K, QChar C) {
        return K >= 0 && K < tokens.size() && tokens[K].Kind == TSqlTokenKind::Symbol &&
               Text.at(tokens[K].Start) == C;
    };
    QList<TSqlMarker> markers;
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const TSqlToken &t = tokens[k];
        // In "::" the first colon is followed by a Symbol and the second is preceded by a colon,
        // so neither passes the test for a name.
        if (isSymbol(k, QLatin1Char('?'))) {
            markers.append({t.Start, 1, QString()});
        } else if (isSymbol(k, QLatin1Char(':')) && !isSymbol(k - 1, QLatin1Char(':')) &&
                   k + 1 < tokens.size() && tokens[k + 1].Kind == TSqlTokenKind::Word) {
            // The scanner's words also hold "#" and "@", which no name does.
            const qsizetype start = tokens[k + 1].Start;
            qsizetype end = start;
            while (end < start + tokens[k + 1].Length &&
                   (Text.at(end).isLetterOrNumber() || Text.at(end) == QLatin1Char('_') ||
                    (end > start && Text.at(end) == QLatin1Char('$'))))
                ++end;
            // A word such as @x leaves no name after the colon and gives no marker. For ":id" at
            // 10, end is 13, so Length is 3, colon included, and Name is "id".
            if (end > start)
                markers.append({t.Start, end - t.Start, Text.mid(start, end - start)});
        }
    }
    return markers;
}

QList<TSqlStatement> SplitSqlStatements(const QString &Script, const QString &Delimiter, TSqlSyntax Syntax)
{
    // Trimmed before the test, so a delimiter of blanks alone also leaves the script whole.
    const QString delimiter = Delimiter.trimmed();
    TSplitter splitter(Script, Syntax);
    if (delimiter.isEmpty())
        return splitter.Whole();
    return IsLineDelimiter(delimiter) ? splitter.SplitLines(delimiter) : splitter.SplitInline(delimiter);
}

QList<QStringList> SplitSqlChunks(const QString &Script, const QString &Separator, TSqlSyntax Syntax)
{
    const QString separator = Separator.trimmed().toUpper();
    const QList<TSqlToken> tokens = ScanSql(Script, Syntax);
    QList<QStringList> chunks;
    QStringList chunk;
    auto addChunk = [&] {
        // Blank runs are dropped, but a run of comments alone is kept, unlike in TSplitter::Emit.
        if (!chunk.join(QString()).trimmed().isEmpty())
            chunks.append(chunk);
        chunk.clear();
    };
    qsizetype token = 0;
    qsizetype lineStart = 0;
    // With "<=" a script that ends in a line break still yields its last, empty line; the break in
    // the body then ends the loop.
    while (lineStart <= Script.size()) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < Script.size() && Script.at(lineEnd) != QLatin1Char('\n') &&
               Script.at(lineEnd) != QLatin1Char('\r'))
            ++lineEnd;
        const QString line = Script.mid(lineStart, lineEnd - lineStart);
        // Lines come in order: the token the line starts in is sought on from the last one.
        while (token < tokens.size() && tokens.at(token).Start + tokens.at(token).Length <= lineStart)
            ++token;
        // A quoted token rules the line out only when it began before the line; one that begins
        // right at lineStart does not. No token is left for the empty line after a final break.
        const bool inCode =
            token == tokens.size() || tokens.at(token).Start == lineStart || !IsQuoted(tokens.at(token).Kind);
        if (inCode && line.trimmed().toUpper() == separator)
            addChunk();
        else
            chunk.append(line);
        if (lineEnd == Script.size())
            break;
        const bool crLf = Script.at(lineEnd) == QLatin1Char('\r') && lineEnd + 1 < Script.size() &&
                          Script.at(lineEnd + 1) == QLatin1Char('\n');
        lineStart = lineEnd + (crLf ? 2 : 1);
    }
    addChunk();
    return chunks;
}

QString FirstSqlWord(const QString &Statement, TSqlSyntax Syntax)
{
    for (const TSqlToken &token : ScanSql(Statement, Syntax)) {
        if (!IsCode(token.Kind))
            continue;
        const QString text = Statement.mid(token.Start, token.Length);
        if (token.Kind == TSqlTokenKind::Symbol && text == QLatin1String("("))
            continue;
        return token.Kind == TSqlTokenKind::Word ? text.toUpper() : QString();
    }
    return QString();
}

bool OpensAsQuery(const QString &Statement, TSqlSyntax Syntax)
{
    static const QStringList queryWords = {QStringLiteral("SELECT"),   QStringLiteral("WITH"),
                                           QStringLiteral("VALUES"),   QStringLiteral("TABLE"),
                                           QStringLiteral("SHOW"),     QStringLiteral("EXPLAIN"),
                                           QStringLiteral("DESCRIBE"), QStringLiteral("DESC"),
                                           QStringLiteral("PRAGMA"),   QStringLiteral("HANDLER")};
    // FirstSqlWord returns upper case, as the list holds; its empty result is not in the list and
    // gives false.
    return queryWords.contains(FirstSqlWord(Statement, Syntax));
}

} // namespace ferrolin
