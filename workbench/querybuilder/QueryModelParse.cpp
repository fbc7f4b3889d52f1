// Reading a SELECT statement back into the builder's query.
#include "workbench/querybuilder/QueryModelUn.h"

#include "foundation/SqlScript.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace ferrolin {

namespace {

// The scanner's kinds as the parser needs them: numbers stand apart from words, blanks are gone,
// and End closes the list so that looking ahead finds a token there.
enum class TTokKind
{
    End,
    Word,
    Quoted,
    Text,
    Number,
    Symbol,
    Comment
};

// A token with its place in the statement. Value stays empty for texts, numbers and comments;
// whoever needs those cuts them out of the statement by Start and End.
struct TTok
{
    TTokKind Kind = TTokKind::End;
    // Word: as written; Quoted: the name without its quotes; Symbol: the symbol.
    QString Value;
    // Offsets into the statement, End being the one just past the last character, so End - Start
    // is the length.
    qsizetype Start = 0;
    qsizetype End = 0;
};

bool isDigits(QStringView Text)
{
    // Looks at the first character only, so a word such as 1e5 counts as a number too.
    return !Text.isEmpty() && Text.front().isDigit();
}

// The statement's tokens as the SQL scanner finds them, blanks left out: a quoted name without its
// quotes, numbers with their decimal point taken whole, and the operators of two characters.
std::vector<TTok> scan(const QString &S, TQuerySyntax Dialect)
{
    const QList<TSqlToken> scanned = ScanSql(S, DbDialectOf(Dialect).Syntax);
    const auto text = [&](qsizetype K) { return QStringView(S).mid(scanned[K].Start, scanned[K].Length); };
    // False past the last token, so a look at k + 1 needs no check of its own; text() has no such
    // guard and must be called after it.
    const auto isKind = [&](qsizetype K, TSqlTokenKind Kind) {
        return K < scanned.size() && scanned[K].Kind == Kind;
    };
    std::vector<TTok> tokens;
    for (qsizetype k = 0; k < scanned.size(); ++k) {
        const TSqlToken &token = scanned[k];
        TTok t;
        t.Start = token.Start;
        t.End = token.Start + token.Length;
        switch (token.Kind) {
        case TSqlTokenKind::Blank:
            // Continues the loop over the tokens, not the switch, so a blank adds nothing to the
            // list.
            continue;
        case TSqlTokenKind::Comment:
            t.Kind = TTokKind::Comment;
            break;
        case TSqlTokenKind::Text:
            t.Kind = TTokKind::Text;
            break;
        case TSqlTokenKind::QuotedName: {
            t.Kind = TTokKind::Quoted;
            const QStringView quoted = text(k);
            // A name opened by [ closes with ]; the other quotes close with themselves.
            const QChar close = quoted.front() == u'[' ? QChar(u']') : quoted.front();
            // The size check keeps a lone quote from being taken as its own closing one.
            const bool closed = quoted.size() > 1 && quoted.back() == close;
            // Takes off the opening quote and, where there is one, the closing quote; a doubled
            // closing quote then becomes a single one. So [a]]b] gives a]b, and an unclosed "ab
            // still gives ab.
            t.Value = quoted.mid(1, quoted.size() - (closed ? 2 : 1)).toString();
            t.Value.replace(QString(2, close), QString(close));
            break;
        }
        case TSqlTokenKind::Word:
        case TSqlTokenKind::Symbol: {
            // A number starts with a word that begins with a digit, or with a point that has such
            // a word right after it. In t.x the point is followed by a letter and stays a symbol.
            const bool number = token.Kind == TSqlTokenKind::Word
                                    ? isDigits(text(k))
                                    : text(k) == u"." && isKind(k + 1, TSqlTokenKind::Word) &&
                                          isDigits(text(k + 1)) && scanned[k + 1].Start == t.End;
            // The adjoining Start and End matter: 12.5 arrives as 12, a point and 5 without a gap,
            // and becomes one token from the first Start to the last End.
            if (number) {
                // 12.5 and .5: the points and the digits after them belong to the number.
                while (k + 1 < scanned.size() && scanned[k + 1].Start == t.End &&
                       (isKind(k + 1, TSqlTokenKind::Word) ||
                        (isKind(k + 1, TSqlTokenKind::Symbol) && text(k + 1) == u"."))) {
                    ++k;
                    t.End = scanned[k].Start + scanned[k].Length;
                }
                t.Kind = TTokKind::Number;
            } else if (token.Kind == TSqlTokenKind::Word) {
                t.Kind = TTokKind::Word;
                t.Value = text(k).toString();
            } else {
                static const QStringList pairs{QStringLiteral("<="), QStringLiteral(">="),
                                               QStringLiteral("<>"), QStringLiteral("!="),
                                               QStringLiteral("||"), QStringLiteral("::")};
                t.Kind = TTokKind::Symbol;
                t.Value = text(k).toString();
                // Blanks are tokens of their own in the scanner's list, so "< =" is not joined
                // here, while "<=" becomes one symbol and both of its tokens are used up.
                if (isKind(k + 1, TSqlTokenKind::Symbol) &&
                    pairs.contains(t.Value + text(k + 1).toString())) {
                    t.Value += text(++k).toString();
                    t.End = scanned[k].Start + scanned[k].Length;
                }
            }
            break;
        }
        }
        tokens.push_back(t);
    }
    TTok end;
    // The closing token lies just past the text, so an error reported there points at the
    // statement's end. It also keeps the list from being empty, which Cur and Next rely on.
    end.Start = end.End = S.size();
    tokens.push_back(end);
    return tokens;
}

// Words that end a table's or a column's name where an alias could follow.
bool isClauseWord(const QString &Word)
{
    static const QSet<QString> words{
        QStringLiteral("FROM"),  QStringLiteral("WHERE"),  QStringLiteral("GROUP"),
        QStringLiteral("ORDER"), QStringLiteral("HAVING"), QStringLiteral("JOIN"),
        QStringLiteral("INNER"), QStringLiteral("LEFT"),   QStringLiteral("RIGHT"),
        QStringLiteral("FULL"),  QStringLiteral("CROSS"),  QStringLiteral("ON"),
        QStringLiteral("UNION"), QStringLiteral("LIMIT"),  QStringLiteral("OFFSET"),
        QStringLiteral("FETCH"), QStringLiteral("FOR"),    QStringLiteral("NATURAL"),
        QStringLiteral("OUTER"), QStringLiteral("AS"),     QStringLiteral("AND"),
        QStringLiteral("OR"),    QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"),
        QStringLiteral("MINUS"), QStringLiteral("WINDOW"), QStringLiteral("USING"),
        QStringLiteral("ASC"),   QStringLiteral("DESC"),   QStringLiteral("NULLS"),
        QStringLiteral("ROWS")};
    // The set is written in upper case, so the word is raised before the lookup and the
    // statement's own case does not matter.
    return words.contains(Word.toUpper());
}

// The words the statement's structure is made of, which never name a table or a column.
bool isStructureWord(const QString &Word)
{
    static const QSet<QString> words{
        QStringLiteral("SELECT"), QStringLiteral("DISTINCT"), QStringLiteral("ALL"),
        QStringLiteral("NOT"),    QStringLiteral("NULL"),     QStringLiteral("IS"),
        QStringLiteral("IN"),     QStringLiteral("LIKE"),     QStringLiteral("BETWEEN"),
        QStringLiteral("CASE"),   QStringLiteral("WHEN"),     QStringLiteral("THEN"),
        QStringLiteral("ELSE"),   QStringLiteral("END"),      QStringLiteral("EXISTS"),
        QStringLiteral("BY"),     QStringLiteral("TOP"),      QStringLiteral("INTO")};
    // Asked of unquoted words only: a quoted "order" is a name and does not come here.
    return words.contains(Word.toUpper()) || isClauseWord(Word);
}

// A name as read, with whether it was quoted, since that decides both how it is folded and how
// strictly it is compared.
struct TName
{
    QString Text;
    bool Quoted = false;
};

// Reads one SELECT by descending through its clauses over the token list T, with P as the place
// reached. The clauses fill Q step by step, and the later ones look up the tables and grid fields
// that the earlier ones added, so their order matters. A parser serves for one Parse, which moves
// Q out at the end.
class TQueryParser
{
public:
    // The statement, the form and the lookup are kept by reference and must outlive the parser.
    TQueryParser(const QString &Sql, const TQbSqlForm &Form, const TQbColumnsLookup &ColumnsOf)
        : S(Sql)
        , F(Form)
        , D(Form.Dialect)
        , FColumnsOf(ColumnsOf)
        , T(scan(Sql, D))
    {}

    bool Parse(TQbQuery &Result)
    {
        // Comments are looked for before anything else, so the clauses below need not expect one
        // between two tokens.
        for (const TTok &t : T)
            if (t.Kind == TTokKind::Comment) {
                // Refuse reports the position of the current token, so P is set to the comment
                // first.
                P = size_t(&t - T.data());
                return Refuse(QStringLiteral("The builder cannot keep comments"));
            }
        if (!Keyword("SELECT"))
            return Refuse(QStringLiteral("The builder reads SELECT statements only"));
        // FIRST stands before DISTINCT and TOP after it, as the servers write them. The form is
        // asked first, so that in the other forms FIRST and TOP are not consumed and can still be
        // names.
        if (F.Limit == lfFirst && Keyword("FIRST") && !ReadTop())
            return false;
        if (Keyword("DISTINCT"))
            Q.Distinct = true;
        if ((F.Limit == lfTop || F.Limit == lfTopBracketed) && Keyword("TOP")) {
            // SQL Server 2005 takes the number in brackets or without.
            const bool bracket = F.Limit == lfTopBracketed && Symbol("(");
            if (!ReadTop() || (bracket && !Symbol(")")))
                return false;
        }
        // The select list refers to tables named after it: read it once the FROM is known.
        const size_t listStart = P;
        // Finds the FROM of this statement: one within brackets, as in EXTRACT(YEAR FROM d), is
        // met at depth 1 and passed over.
        int depth = 0;
        while (Cur().Kind != TTokKind::End && !(depth == 0 && IsKeyword(Cur(), "FROM"))) {
            depth += IsSymbol(Cur(), "(") ? 1 : IsSymbol(Cur(), ")") ? -1 : 0;
            ++P;
        }
        if (!Keyword("FROM"))
            return Refuse(QStringLiteral("FROM expected"));
        if (!ParseFrom())
            return false;
        // The select list reads its own FROM again and stops there, so P has to be set back to the
        // place after the tables.
        const size_t afterFrom = P;
        P = listStart;
        if (!ParseSelectList())
            return false;
        P = afterFrom;
        if (Keyword("WHERE") && !ParseConditions(false))
            return false;
        // Kept aside until the ORDER BY is read, because CheckGroups also counts the columns that
        // are only sorted by.
        std::vector<std::pair<int, QString>> groups;
        if (IsKeyword(Cur(), "GROUP")) {
            ++P;
            if (!Keyword("BY"))
                return Fail(QStringLiteral("BY expected"));
            do {
                int table = -1;
                QString column;
                if (!ParseColumnReference(table, column))
                    return false;
                groups.emplace_back(table, column);
            } while (Symbol(","));
        }
        if (Keyword("HAVING") && !ParseConditions(true))
            return false;
        if (IsKeyword(Cur(), "ORDER")) {
            ++P;
            if (!Keyword("BY"))
                return Fail(QStringLiteral("BY expected"));
            if (!ParseOrder())
                return false;
        }
        if (!ParseLimit())
            return false;
        // One closing semicolon is accepted and need not be there.
        Symbol(";");
        // Whatever is left over stops the reading, so no part of the statement is dropped
        // silently. This is where clauses without a reader of their own end up, such as WINDOW or
        // OFFSET.
        if (Cur().Kind != TTokKind::End)
            return Refuse(QStringLiteral("The builder cannot show \"") +
                          S.mid(Cur().Start, Cur().End - Cur().Start) +
                          QStringLiteral("\" and what follows"));
        if (!CheckGroups(groups))
            return false;
        // Result is touched here only, so a statement that cannot be read leaves the caller's
        // query as it was.
        Result = std::move(Q);
        return true;
    }

    QString Error;
    // An offset into the statement; like Error and Refused it has a meaning only after Parse has
    // returned false.
    qsizetype ErrorPos = 0;
    bool Refused = false;

private:
    const QString &S;
    const TQbSqlForm &F;
    // Must stay declared before T: members are initialised in the order of their declaration, and
    // the scan that fills T uses it.
    TQuerySyntax D;
    const TQbColumnsLookup &FColumnsOf;
    std::vector<TTok> T;
    size_t P = 0;
    TQbQuery Q;

    // Held at the last token, End, so a P that has moved past the list still reads as the end of
    // the statement.
    const TTok &Cur() const { return T[std::min(P, T.size() - 1)]; }
    const TTok &Next() const { return T[std::min(P + 1, T.size() - 1)]; }
    static bool IsKeyword(const TTok &Tok, const char *Word)
    {
        return Tok.Kind == TTokKind::Word && Tok.Value.compare(QLatin1String(Word), Qt::CaseInsensitive) == 0;
    }
    static bool IsSymbol(const TTok &Tok, const char *Symbol)
    {
        return Tok.Kind == TTokKind::Symbol && Tok.Value == QLatin1String(Symbol);
    }
    // Moves on only when the word is there, so it serves both for a required word, by its result,
    // and for an optional one, whose result is ignored.
    bool Keyword(const char *Word)
    {
        if (!IsKeyword(Cur(), Word))
            return false;
        ++P;
        return true;
    }
    bool Symbol(const char *Value)
    {
        if (!IsSymbol(Cur(), Value))
            return false;
        ++P;
        return true;
    }
    // A statement the query cannot hold, though it may well be sound SQL.
    bool Refuse(const QString &Message)
    {
        // Tells the caller that the SQL may be valid and merely does not fit the grid, whereas
        // Fail alone stands for a mistake in the statement.
        Refused = true;
        return Fail(Message);
    }
    bool Fail(const QString &Message)
    {
        Error = Message;
        // The position is that of the current token, so a reader has to call this before it moves
        // on. The result is false for use in a return statement.
        ErrorPos = Cur().Start;
        return false;
    }

    // Reserved words that are no part of the statement's structure ("date", "user") still name a
    // column where the server takes them so.
    bool IsNameToken(const TTok &Tok) const
    {
        return Tok.Kind == TTokKind::Quoted || (Tok.Kind == TTokKind::Word && !isStructureWord(Tok.Value));
    }
    bool ReadName(TName &Name)
    {
        if (!IsNameToken(Cur()))
            return false;
        Name.Quoted = Cur().Kind == TTokKind::Quoted;
        Name.Text = Cur().Value;
        ++P;
        return true;
    }
    // The name as the server keeps it.
    QString Stored(const TName &Name) const
    {
        // An unquoted name is folded as the dialect folds it: where that is to upper case, emp
        // becomes EMP, while a quoted "emp" stays as it is.
        return Name.Quoted ? Name.Text : FoldName(DbDialectOf(D).Fold, Name.Text);
    }
    bool Matches(const TName &Name, const QString &StoredName) const
    {
        // A quoted name must agree letter by letter, an unquoted one in any case: id finds ID and
        // Id, "id" finds neither.
        return Name.Quoted ? Name.Text == StoredName
                           : Stored(Name).compare(StoredName, Qt::CaseInsensitive) == 0;
    }
    bool ReadQualified(QList<TName> &Parts)
    {
        TName part;
        if (!ReadName(part))
            return false;
        Parts << part;
        // The point is taken only when a name follows, so in t.* it is left for
        // ParseColumnReference to find.
        while (IsSymbol(Cur(), ".") && IsNameToken(Next())) {
            ++P;
            // Cannot fail, as the loop's condition has already looked at this token.
            ReadName(part);
            Parts << part;
        }
        return true;
    }
    bool ReadAlias(QString &Alias)
    {
        // An alias is optional, with or without AS: when none follows, the result is true and
        // Alias stays unchanged. Only an AS without a name after it is an error.
        const bool as = Keyword("AS");
        TName name;
        if (IsNameToken(Cur()) && !(Cur().Kind == TTokKind::Word && isClauseWord(Cur().Value))) {
            ReadName(name);
            Alias = Stored(name);
            return true;
        }
        return as ? Fail(QStringLiteral("A name expected after AS")) : true;
    }

    bool PlusMark()
    {
        // The mark arrives as three tokens, and they are taken together or not at all.
        if (!IsSymbol(Cur(), "(") || !IsSymbol(Next(), "+") ||
            !IsSymbol(T[std::min(P + 2, T.size() - 1)], ")"))
            return false;
        P += 3;
        return true;
    }

    // Oracle before 9: "a.x = b.y(+)" in WHERE joins two tables of the FROM list, the marked side
    // being the one that may have no row. Anything else is left to be read as a criterion.
    bool ParsePlusJoin()
    {
        // The place to return to, since the attempt may read several tokens before it turns out to
        // be no join.
        const size_t start = P;
        int a = -1;
        int b = -1;
        QString ca;
        QString cb;
        const bool read = ParseColumnReference(a, ca);
        bool pa = read && PlusMark();
        const bool equal = read && Symbol("=");
        const bool readB = equal && ParseColumnReference(b, cb);
        bool pb = readB && PlusMark();
        // The comparison must end with the second column. In "a.x = b.y + 1" more follows, so it
        // is a criterion and not a join.
        const bool ends = Cur().Kind == TTokKind::End || IsSymbol(Cur(), ";") ||
                          (Cur().Kind == TTokKind::Word && isClauseWord(Cur().Value));
        // A join needs two different tables, named columns and a mark on one side at most. A
        // comparison without a mark that meets this becomes an inner join.
        if (!readB || a == b || a < 0 || b < 0 || (pa && pb) || !ends || ca == u"*" || cb == u"*") {
            P = start;
            // The column reader may have left an error from the failed attempt; it is cleared
            // because the same text is now read as a criterion.
            Error.clear();
            Refused = false;
            return false;
        }
        // The table that comes earlier in the FROM goes left, and the marks move with their
        // columns. For "b.y(+) = a.x" with a as table 0 and b as table 1, the swap gives a.x on
        // the left and the mark on the right: a left join.
        if (a > b) {
            std::swap(a, b);
            std::swap(ca, cb);
            std::swap(pa, pb);
        }
        Q.Joins.push_back(TQbJoin{a, ca, b, cb, pb ? jtLeft : pa ? jtRight : jtInner});
        return true;
    }

    // The row limit's number, a whole number over 0.
    bool ReadTop()
    {
        bool ok = false;
        const int top =
            Cur().Kind == TTokKind::Number ? S.mid(Cur().Start, Cur().End - Cur().Start).toInt(&ok) : 0;
        // 0 is not accepted because Top 0 stands for a query without a limit. toInt also fails for
        // 10.5 and for numbers beyond an int; P has not moved, so the error points at the number.
        if (!ok || top <= 0)
            return Fail(QStringLiteral("The number of rows expected"));
        Q.Top = top;
        ++P;
        return true;
    }

    // The limit after the ORDER BY, in the server's form only.
    bool ParseLimit()
    {
        // Takes the one number only. In LIMIT 10 OFFSET 5 the OFFSET is left over, and Parse
        // refuses the statement.
        if (F.Limit == lfLimit && Keyword("LIMIT"))
            return ReadTop();
        if (F.Limit == lfRows && Keyword("ROWS"))
            return ReadTop();
        if (F.Limit == lfFetchFirst && Keyword("FETCH")) {
            // Replaces the message of ReadTop with one that names the whole clause.
            if (!Keyword("FIRST") || !ReadTop())
                return Fail(QStringLiteral("FETCH FIRST and the number of rows expected"));
            if (!(Keyword("ROWS") || Keyword("ROW")) || !Keyword("ONLY"))
                return Fail(QStringLiteral("ROWS ONLY expected"));
        }
        return true;
    }

    // Gives the column in the catalogue's spelling, so that fields, joins and groups can later be
    // compared as plain text. A column the table's list does not hold keeps its folded name and is
    // no error here.
    QString ColumnOf(int Table, const TName &Name) const
    {
        for (const QString &c : Q.Tables[size_t(Table)].Columns)
            if (Matches(Name, c))
                return c;
        return Stored(Name);
    }

    // Reads one entry of the FROM, a bracketed SELECT or a named object, with its alias, and
    // appends it to Q.Tables. Its place there is the index by which joins and fields refer to it.
    bool ParseTableSource()
    {
        TQbTable table;
        if (IsSymbol(Cur(), "(") && IsKeyword(Next(), "SELECT")) {
            const qsizetype start = Next().Start;
            // Starts on the opening bracket, so the depth is 1 after the first token and falls
            // back to 0 at the bracket that closes the derived table. With "(SELECT MAX(a) FROM t)
            // x" that is the one before x.
            int depth = 0;
            for (;;) {
                if (Cur().Kind == TTokKind::End)
                    return Fail(QStringLiteral("The derived table is not closed"));
                depth += IsSymbol(Cur(), "(") ? 1 : IsSymbol(Cur(), ")") ? -1 : 0;
                if (depth == 0)
                    break;
                ++P;
            }
            // The subquery is kept as its text between the brackets; it need not be one that the
            // builder could show.
            table.SubQuery = S.mid(start, Cur().Start - start).trimmed();
            ++P;
            if (!ReadAlias(table.Alias))
                return false;
            if (table.Alias.isEmpty())
                return Fail(QStringLiteral("A derived table needs a name"));
            // The columns of "SELECT * FROM object" are those of the object.
            TQueryParser inner(table.SubQuery, F, FColumnsOf);
            TQbQuery innerQuery;
            // A failure is no error for the outer statement: the columns just stay unknown. Empty
            // Fields stand for a plain "SELECT *", so one object's columns can be taken over
            // unchanged.
            if (inner.Parse(innerQuery) && innerQuery.Tables.size() == 1 && innerQuery.Fields.empty() &&
                !innerQuery.Tables[0].Derived())
                table.Columns = innerQuery.Tables[0].Columns;
        } else {
            // TABLE(f()): the rows of a function, as Oracle writes them.
            const bool tableCall = IsKeyword(Cur(), "TABLE") && IsSymbol(Next(), "(");
            if (tableCall)
                P += 2;
            QList<TName> parts;
            if (!ReadQualified(parts))
                return Fail(QStringLiteral("A table name expected"));
            if (parts.size() > 2)
                return Refuse(QStringLiteral("The builder names tables by schema and name only"));
            table.Name = Stored(parts.last());
            if (parts.size() == 2)
                table.Schema = Stored(parts.first());
            // Without a lookup the columns stay unknown, and an unqualified column can then be
            // placed only if the FROM has a single table.
            if (FColumnsOf)
                table.Columns = FColumnsOf(table.Schema, table.Name);
            // A procedure called without arguments.
            if (IsSymbol(Cur(), "(") && IsSymbol(Next(), ")")) {
                // The empty brackets are what tells a procedure from a table here; the catalogue
                // is not asked.
                table.Procedure = true;
                P += 2;
            }
            if (tableCall) {
                // The inner brackets have been read with the function's name, so this one closes
                // TABLE( itself.
                if (!table.Procedure || !IsSymbol(Cur(), ")"))
                    return Fail(QStringLiteral("TABLE( expects a function called without arguments"));
                ++P;
            }
            if (!ReadAlias(table.Alias))
                return false;
        }
        Q.Tables.push_back(table);
        return true;
    }

    bool ParseFrom()
    {
        // Counts brackets at the start of the clause, as in "((a JOIN b ON ...) JOIN c ON ...)".
        // They group to the left, which is the order the joins are read in anyway, so nothing of
        // them is stored. A bracket before SELECT belongs to a derived table and is left to
        // ParseTableSource.
        int open = 0;
        while (IsSymbol(Cur(), "(") && !IsKeyword(Next(), "SELECT")) {
            ++open;
            ++P;
        }
        if (!ParseTableSource())
            return false;
        for (;;) {
            if (open > 0 && Symbol(")")) {
                --open;
                continue;
            }
            if (Symbol(",")) {
                // A table after a comma comes without a join; in WHERE, ParsePlusJoin may still
                // add one for it.
                if (!ParseTableSource())
                    return false;
                continue;
            }
            std::optional<TQbJoinType> type;
            bool cross = false;
            if (Keyword("INNER")) {
                type = jtInner;
            } else if (Keyword("LEFT")) {
                type = jtLeft;
            } else if (Keyword("RIGHT")) {
                type = jtRight;
            } else if (Keyword("FULL")) {
                type = jtFull;
            } else if (Keyword("CROSS")) {
                cross = true;
            } else if (IsKeyword(Cur(), "JOIN")) {
                // JOIN alone means an inner join. It is looked at but not consumed, since the
                // check below takes the word for all the join types.
                type = jtInner;
            } else {
                break;
            }
            // OUTER is optional and changes nothing, but it is accepted after LEFT, RIGHT and FULL
            // only.
            if (type && *type != jtInner)
                Keyword("OUTER");
            if (!Keyword("JOIN"))
                return Fail(QStringLiteral("JOIN expected"));
            if (!ParseTableSource())
                return false;
            // A cross join has no ON and is stored like a table after a comma, without a TQbJoin.
            if (cross)
                continue;
            if (!Keyword("ON"))
                return Fail(QStringLiteral("ON expected"));
            // The index of the table just read, which the conditions have to compare with an
            // earlier one.
            const int later = int(Q.Tables.size()) - 1;
            // Each column pair becomes a join of its own with the same type: "ON a.x = b.x AND a.y
            // = b.y" adds two.
            do {
                int a = -1;
                int b = -1;
                QString ca;
                QString cb;
                if (!ParseColumnReference(a, ca))
                    return false;
                if (!Symbol("="))
                    return Refuse(QStringLiteral("The builder joins tables on equal columns only"));
                if (!ParseColumnReference(b, cb))
                    return false;
                // Puts the joined table on the right however the condition is written. With c as
                // table 2, "c.id = b.id" comes in as 2 and 1 and is stored as 1 and 2; "c.x = c.y"
                // is still 2 and 2 after the swap and is refused below.
                if (a == later) {
                    std::swap(a, b);
                    std::swap(ca, cb);
                }
                if (b != later || a < 0 || a >= later)
                    return Refuse(
                        QStringLiteral("A join condition must compare the joined table with one before it"));
                Q.Joins.push_back(TQbJoin{a, ca, b, cb, *type});
            } while (Keyword("AND"));
        }
        if (open != 0)
            return Fail(QStringLiteral("\")\" expected"));
        return true;
    }

    // [schema.]table.column, alias.column or column; Column "*" for "table.*".
    bool ParseColumnReference(int &Table, QString &Column)
    {
        // Errors found after the name has been read should point at its beginning, so the place is
        // kept.
        const qsizetype start = Cur().Start;
        QList<TName> parts;
        if (!ReadQualified(parts))
            return Refuse(QStringLiteral("A column expected"));
        bool all = false;
        if (IsSymbol(Cur(), ".") && IsSymbol(Next(), "*")) {
            P += 2;
            all = true;
        }
        // In table.* every part read names the table; otherwise the last part is the column and
        // those before it are the table.
        const TName column = all ? TName{QStringLiteral("*"), true} : parts.takeLast();
        Table = -1;
        if (parts.isEmpty()) {
            // With a single table there is no doubt, so the column is accepted even if the table's
            // columns are unknown.
            if (Q.Tables.size() == 1) {
                Table = 0;
            } else {
                for (size_t i = 0; i < Q.Tables.size(); ++i)
                    for (const QString &c : Q.Tables[i].Columns)
                        if (Matches(column, c)) {
                            // A hit in a second table makes the name ambiguous. Two hits in the
                            // same table do not: an unquoted id may match both ID and "Id".
                            if (Table >= 0 && Table != int(i)) {
                                // Set by hand because Refuse would report the token after the
                                // name.
                                ErrorPos = start;
                                Refused = true;
                                Error = QStringLiteral("The column ") + column.Text +
                                        QStringLiteral(" is ambiguous");
                                return false;
                            }
                            Table = int(i);
                        }
            }
        } else {
            // A table with an alias goes by that alias only: after "FROM emp e", emp.id finds no
            // table. A schema before the table's name must match the one written in the FROM. The
            // first table that fits is taken.
            for (size_t i = 0; i < Q.Tables.size() && Table < 0; ++i) {
                const TQbTable &t = Q.Tables[i];
                if (parts.size() == 1 && !t.Alias.isEmpty() && Matches(parts[0], t.Alias))
                    Table = int(i);
                else if (t.Alias.isEmpty() && Matches(parts.last(), t.Name) &&
                         (parts.size() == 1 || Matches(parts.first(), t.Schema)))
                    Table = int(i);
            }
        }
        if (Table < 0) {
            ErrorPos = start;
            Refused = true;
            // P is past the reference here, so the text up to the end of the token before it is
            // the name as the user wrote it.
            Error = QStringLiteral("The column ") + S.mid(start, T[P - 1].End - start) +
                    QStringLiteral(" belongs to no table of the FROM clause");
            return false;
        }
        Column = all ? column.Text : ColumnOf(Table, column);
        return true;
    }

    std::optional<TQbAggregate> AggregateAt() const
    {
        // The bracket has to follow, so a column called count remains a column. Nothing is
        // consumed here.
        if (Cur().Kind != TTokKind::Word || !IsSymbol(Next(), "("))
            return std::nullopt;
        // The captions are compared as the function names, so their list has to keep the order of
        // the aggregate values.
        for (int a = agCount; a <= agMax; ++a)
            if (Cur().Value.compare(AggregateCaptions()[a], Qt::CaseInsensitive) == 0)
                return TQbAggregate(a);
        return std::nullopt;
    }

    // An aggregate or a plain column, as the grid holds it.
    bool ParseFieldExpression(TQbField &Field)
    {
        if (const std::optional<TQbAggregate> aggregate = AggregateAt()) {
            Field.Aggregate = *aggregate;
            // Steps over the function's name and its opening bracket, both seen by AggregateAt.
            P += 2;
            // COUNT alone may take a star. Table -1 marks a field that belongs to no single table,
            // and the code that looks at a field's table has to allow for it.
            if (*aggregate == agCount && Symbol("*")) {
                Field.Table = -1;
                Field.Column = QStringLiteral("*");
            } else if (!ParseColumnReference(Field.Table, Field.Column)) {
                return false;
            }
            // The argument must be one column: in SUM(a + b) the plus stands here, and the
            // expression is refused.
            if (!Symbol(")"))
                return Refuse(QStringLiteral("\")\" expected"));
            return true;
        }
        // A star without a table before it covers the whole FROM, so it gets table -1 as well.
        if (Symbol("*")) {
            Field.Table = -1;
            Field.Column = QStringLiteral("*");
            return true;
        }
        return ParseColumnReference(Field.Table, Field.Column);
    }

    // Needs Q.Tables complete, because each column is resolved to a table's index as it is read.
    // The FROM that ends the list is consumed too.
    bool ParseSelectList()
    {
        do {
            TQbField field;
            if (!ParseFieldExpression(field))
                return false;
            if (!ReadAlias(field.Alias))
                return false;
            // "SELECT *" alone: no grid rows.
            if (field.Table < 0 && field.Aggregate == agNone && Q.Fields.empty() && IsKeyword(Cur(), "FROM"))
                return Keyword("FROM");
            Q.Fields.push_back(field);
        } while (Symbol(","));
        // An expression such as a + 1 ends here: a is read as a column and the plus is neither a
        // comma nor FROM.
        if (!Keyword("FROM"))
            return Refuse(QStringLiteral("The builder cannot show this column"));
        return true;
    }

    // The conditions of WHERE or HAVING, each "column criteria", joined by AND.
    bool ParseConditions(bool Having)
    {
        for (;;) {
            // Tried first, as a plus join also begins with a column. When it is none, the position
            // is restored and the same text is read as a condition.
            if (!Having && F.OuterJoinPlus && ParsePlusJoin()) {
                if (!Keyword("AND"))
                    return true;
                continue;
            }
            TQbField key;
            if (!ParseFieldExpression(key))
                return false;
            // WHERE takes plain columns and HAVING takes aggregates, so that the kind of field
            // alone tells to which clause a criterion belongs.
            if ((key.Aggregate != agNone) != Having)
                return Refuse(Having ? QStringLiteral("HAVING conditions must start with an aggregate")
                                     : QStringLiteral("An aggregate belongs in HAVING"));
            // The criterion is the text after the column, its operator included: for "price > 5"
            // it is "> 5".
            const qsizetype start = Cur().Start;
            int depth = 0;
            bool between = false;
            while (Cur().Kind != TTokKind::End) {
                const TTok &t = Cur();
                depth += IsSymbol(t, "(") ? 1 : IsSymbol(t, ")") ? -1 : 0;
                // A closing bracket that was not opened within this criterion.
                if (depth < 0)
                    return Fail(QStringLiteral("\"(\" missing"));
                if (depth == 0 && t.Kind == TTokKind::Word) {
                    static const QSet<QString> ends{
                        QStringLiteral("GROUP"), QStringLiteral("ORDER"),  QStringLiteral("HAVING"),
                        QStringLiteral("UNION"), QStringLiteral("LIMIT"),  QStringLiteral("OFFSET"),
                        QStringLiteral("FETCH"), QStringLiteral("FOR"),    QStringLiteral("WINDOW"),
                        QStringLiteral("ROWS"),  QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"),
                        QStringLiteral("MINUS")};
                    // OR is refused at the outer level only; within brackets it is part of the
                    // criterion's text.
                    if (IsKeyword(t, "OR"))
                        return Refuse(QStringLiteral("The grid joins conditions with AND only"));
                    // The first AND after BETWEEN belongs to it. In "a BETWEEN 1 AND 5 AND b = 2"
                    // it resets the flag, the second AND ends the criterion, and "BETWEEN 1 AND 5"
                    // is stored.
                    if (IsKeyword(t, "BETWEEN"))
                        between = true;
                    else if (IsKeyword(t, "AND") && between)
                        between = false;
                    else if (IsKeyword(t, "AND") || ends.contains(t.Value.toUpper()))
                        break;
                }
                if (depth == 0 && IsSymbol(t, ";"))
                    break;
                ++P;
            }
            // The end of the last token taken. If none was, that token is still the column's own,
            // its end does not lie past start, and the check below reports the missing condition.
            const qsizetype end = P > 0 ? T[P - 1].End : start;
            const QString criteria = S.mid(start, end - start).trimmed();
            if (criteria.isEmpty() || start >= end)
                return Fail(QStringLiteral("A condition expected"));
            TQbField *target = nullptr;
            // Looks for a grid field of the same column and aggregate whose criterion is still
            // free, and prefers a shown one to a hidden one.
            for (TQbField &f : Q.Fields)
                if (f.Table == key.Table && f.Column == key.Column && f.Aggregate == key.Aggregate &&
                    f.Criteria.isEmpty() && (!target || (f.Output && !target->Output)))
                    target = &f;
            if (!target) {
                // A field holds one criterion, so a second one gets a hidden row: with a in the
                // select list, "a > 1 AND a < 5" puts "> 1" on the shown a and "< 5" on a new row
                // that is not output.
                key.Output = false;
                Q.Fields.push_back(key);
                // Taken after the push, which may move the fields and would leave an older pointer
                // dangling.
                target = &Q.Fields.back();
            }
            target->Criteria = criteria;
            if (!Keyword("AND"))
                return true;
        }
    }

    // Marks the grid fields the statement sorts by. A key is tried as a place in the select list,
    // then as an alias, and last as a column or an aggregate.
    bool ParseOrder()
    {
        int order = 0;
        do {
            TQbField key;
            TQbField *target = nullptr;
            // An output column by its place, from 1, as a union's sort names it.
            if (Cur().Kind == TTokKind::Number) {
                bool whole = false;
                const QString text = S.mid(Cur().Start, Cur().End - Cur().Start);
                const int place = text.toInt(&whole);
                int position = 0;
                for (TQbField &f : Q.Fields)
                    if (f.Output && ++position == place && whole)
                        target = &f;
                // A field holds one sort, so a place named twice is an error as well.
                if (!target || target->Sort != soNone)
                    return Fail(QStringLiteral("No output column ") + text + QStringLiteral(" to sort by"));
                ++P;
            }
            // An output column's alias.
            if (!target && IsNameToken(Cur()) && !IsSymbol(Next(), ".") && !IsSymbol(Next(), "(")) {
                // A point or a bracket after the name would make it a qualified column or a call,
                // so only a bare name is compared with the aliases.
                const TName name{Cur().Value, Cur().Kind == TTokKind::Quoted};
                for (TQbField &f : Q.Fields)
                    if (!f.Alias.isEmpty() && Matches(name, f.Alias) && f.Sort == soNone)
                        target = &f;
                if (target)
                    ++P;
            }
            if (!target) {
                if (!ParseFieldExpression(key))
                    return false;
                // COUNT(*) has no table, so it can be sorted by its alias or its place but not by
                // the expression.
                if (key.Table < 0)
                    return Refuse(QStringLiteral("The builder cannot sort by this"));
                // The same choice as for the criteria, but here the sort has to be free; a column
                // without such a row gets a hidden one.
                for (TQbField &f : Q.Fields)
                    if (f.Table == key.Table && f.Column == key.Column && f.Aggregate == key.Aggregate &&
                        f.Sort == soNone && (!target || (f.Output && !target->Output)))
                        target = &f;
                if (!target) {
                    key.Output = false;
                    Q.Fields.push_back(key);
                    target = &Q.Fields.back();
                }
            }
            target->Sort = soAscending;
            // ASC is the default and may be written or left out. NULLS FIRST is not read and is
            // left over for Parse to refuse.
            if (Keyword("DESC"))
                target->Sort = soDescending;
            else
                Keyword("ASC");
            // Counts from 1 in the order of the keys, which need not be the order of the fields.
            target->SortOrder = ++order;
        } while (Symbol(","));
        return true;
    }

    // The GROUP BY must be the one the query writes, or the statement would change.
    bool CheckGroups(const std::vector<std::pair<int, QString>> &Groups)
    {
        // An aggregate in a hidden HAVING row counts as well. Without one the expected list is
        // empty, so a GROUP BY that merely removes duplicates is refused.
        bool aggregates = false;
        QSet<QString> expected;
        for (const TQbField &f : Q.Fields)
            aggregates = aggregates || f.Aggregate != agNone;
        // With an aggregate, the columns that are shown or sorted by have to be grouped, but not
        // those hidden ones that hold a criterion alone. "SELECT a, SUM(b) FROM t WHERE c = 1
        // GROUP BY a" expects just "0.a".
        for (const TQbField &f : Q.Fields)
            if (aggregates && f.Aggregate == agNone && f.Table >= 0 && f.Column != QLatin1String("*") &&
                (f.Output || f.Sort != soNone))
                expected.insert(QString::number(f.Table) + u'.' + f.Column);
        QSet<QString> given;
        for (const auto &[table, column] : Groups)
            given.insert(QString::number(table) + u'.' + column);
        // Compared as sets, so neither the order of the columns nor a repeated one matters.
        if (given != expected) {
            Refused = true;
            Error =
                QStringLiteral("The GROUP BY list must hold exactly the shown columns without an aggregate");
            // The clause has long been passed, so the error is placed at the end of the statement.
            ErrorPos = S.size();
            return false;
        }
        return true;
    }
};

// The closing bracket of the one at Open, or 0.
size_t closingBracket(const std::vector<TTok> &Tokens, size_t Open)
{
    // Open must be the index of an opening bracket, or the depth is 0 at once and Open itself
    // comes back. A closing bracket cannot be token 0, which leaves 0 free to mean none.
    int depth = 0;
    for (size_t k = Open; k < Tokens.size(); ++k) {
        depth += Tokens[k].Kind == TTokKind::Symbol && Tokens[k].Value == u"(" ? 1 : 0;
        depth -= Tokens[k].Kind == TTokKind::Symbol && Tokens[k].Value == u")" ? 1 : 0;
        if (depth == 0)
            return k;
    }
    return 0;
}

bool isToken(const TTok &T, TTokKind Kind, QStringView Value)
{
    return T.Kind == Kind && T.Value.compare(Value, Qt::CaseInsensitive) == 0;
}

// A subquery before the last of a union as GenerateUnionSql writes one that sorts or limits its
// rows, "(SELECT ...)" or "SELECT * FROM (SELECT ...) u1": the inner statement's start and end in
// Part; Start 0 and End Part's size for any other.
std::pair<qsizetype, qsizetype> sortedMember(const QString &Part, const TQbSqlForm &Form,
                                             const TQbColumnsLookup &ColumnsOf)
{
    const std::pair<qsizetype, qsizetype> whole{0, Part.size()};
    const std::vector<TTok> t = scan(Part, Form.Dialect);
    // The number of tokens without the End token, and without a closing semicolon after the next
    // step.
    size_t n = t.size() - 1;
    if (n > 0 && isToken(t[n - 1], TTokKind::Symbol, u";"))
        --n;
    // The first bracket must close at the very end. The offsets returned lie just inside the two
    // brackets.
    if (n > 1 && isToken(t[0], TTokKind::Symbol, u"(") && closingBracket(t, 0) == n - 1)
        return {t[0].End, t[n - 1].Start};
    // The shortest wrapper has seven tokens: SELECT, *, FROM, (, something within, ) and the
    // alias.
    if (n < 7 || !isToken(t[0], TTokKind::Word, u"SELECT") || !isToken(t[1], TTokKind::Symbol, u"*") ||
        !isToken(t[2], TTokKind::Word, u"FROM") || !isToken(t[3], TTokKind::Symbol, u"("))
        return whole;
    const size_t close = closingBracket(t, 3);
    const size_t aliasAt =
        close + 1 < n && isToken(t[close + 1], TTokKind::Word, u"AS") ? close + 2 : close + 1;
    // The alias must be the last token: a WHERE or a join after it makes the statement more than a
    // wrapper, and it is read as it stands.
    if (close == 0 || aliasAt + 1 != n ||
        (t[aliasAt].Kind != TTokKind::Word && t[aliasAt].Kind != TTokKind::Quoted))
        return whole;
    // A derived table that neither sorts nor limits is the user's own, and stays one.
    TQbQuery inner;
    QString error;
    qsizetype position = 0;
    const QString text = Part.mid(t[3].End, t[close].Start - t[3].End);
    // Parsed just to see whether it sorts or limits; the caller parses the returned range again.
    // If it cannot be read, the part stays whole and the brackets become a derived table.
    if (!ParseQuerySql(text, Form, ColumnsOf, inner, error, position) ||
        (inner.Top == 0 && std::none_of(inner.Fields.begin(), inner.Fields.end(),
                                        [](const TQbField &F) { return F.Sort != soNone; })))
        return whole;
    return {t[3].End, t[close].Start};
}

} // namespace

bool ParseQuerySql(const QString &Sql, TQuerySyntax Dialect, const TQbColumnsLookup &ColumnsOf,
                   TQbQuery &Query, QString &Error, qsizetype &ErrorPos)
{
    // The parser keeps a reference to the form, which is enough here because the form lives until
    // this call has ended.
    return ParseQuerySql(Sql, DefaultSqlForm(Dialect), ColumnsOf, Query, Error, ErrorPos);
}

bool ParseUnionSql(const QString &Sql, const TQbSqlForm &Form, const TQbColumnsLookup &ColumnsOf,
                   TQbUnionQuery &Query, QString &Error, qsizetype &ErrorPos, bool *Refused)
{
    // The set operators outside brackets divide the statement; each part is one subquery.
    const std::vector<TTok> tokens = scan(Sql, Form.Dialect);
    TQbUnionQuery result;
    // Removes whatever a new union query starts with, so that an empty list means below that no
    // part has been read yet.
    result.Subqueries.clear();
    qsizetype partStart = 0;
    // The operator before the part being read; the first part has none and keeps this value.
    TQbUnionOp op = uoUnion;
    int depth = 0;
    for (size_t k = 0; k < tokens.size(); ++k) {
        const TTok &t = tokens[k];
        // Operators within brackets belong to a derived table or a criterion and do not divide the
        // statement.
        depth += t.Kind == TTokKind::Symbol && t.Value == u"("   ? 1
                 : t.Kind == TTokKind::Symbol && t.Value == u")" ? -1
                                                                 : 0;
        const QString word = t.Kind == TTokKind::Word ? t.Value.toUpper() : QString();
        const bool end = t.Kind == TTokKind::End;
        std::optional<TQbUnionOp> next;
        size_t last = k;
        if (depth == 0 && word == u"UNION") {
            next = uoUnion;
            // A token after UNION exists in any case, since the list closes with End. ALL is taken
            // along, so that the next part starts after it.
            if (tokens[k + 1].Kind == TTokKind::Word && tokens[k + 1].Value.toUpper() == u"ALL") {
                next = uoUnionAll;
                ++last;
            }
        } else if (depth == 0 &&
                   (word == u"EXCEPT" || word == QLatin1String(DbDialectOf(Form.Dialect).ExceptWord))) {
            next = uoExcept;
        } else if (depth == 0 && word == u"INTERSECT") {
            next = uoIntersect;
        }
        if (!next && !end)
            continue;
        if (next && !Form.UnionOps.contains(*next)) {
            Error = QStringLiteral("The server has no ") + UnionOpCaptions()[*next];
            ErrorPos = t.Start;
            if (Refused)
                *Refused = true;
            return false;
        }
        QString part = Sql.mid(partStart, t.Start - partStart);
        qsizetype innerStart = 0;
        // False for a statement without set operators, whose outer "SELECT * FROM (...)" is thus
        // kept as the user's derived table.
        const bool member = !end || !result.Subqueries.empty();
        if (member) {
            const auto [start, stop] = sortedMember(part, Form, ColumnsOf);
            innerStart = start;
            part = part.mid(start, stop - start);
        }
        TQbQuery query;
        qsizetype position = 0;
        if (!ParseQuerySql(part, Form, ColumnsOf, query, Error, position, Refused)) {
            // The inner position counts from the text that was parsed. A part at 40, unwrapped
            // from 15 on, with an error at 7, gives 62 in the whole statement.
            ErrorPos = partStart + innerStart + position;
            return false;
        }
        // The limit at the end of a union is the whole union's (or, in the select list, the last
        // subquery's beside the union's sort), which the subqueries cannot hold.
        const bool afterOrder = Form.Limit == lfLimit || Form.Limit == lfRows || Form.Limit == lfFetchFirst;
        // An innerStart of 0 tells that the last part was not unwrapped; a limit within a
        // subquery's own brackets is that subquery's and is kept.
        if (end && member && innerStart == 0 && query.Top > 0 &&
            (afterOrder || std::any_of(query.Fields.begin(), query.Fields.end(),
                                       [](const TQbField &F) { return F.Sort != soNone; }))) {
            Error = QStringLiteral("The builder cannot hold a row limit of the whole union");
            ErrorPos = partStart;
            if (Refused)
                *Refused = true;
            return false;
        }
        query.UnionOp = op;
        result.Subqueries.push_back(std::move(query));
        if (end)
            break;
        // The operator just met belongs to the next part, which begins after its last word; the
        // loop then goes on behind ALL where there was one.
        op = *next;
        k = last;
        partStart = tokens[k].End;
    }
    // Handed over after the last part only, so a failure in any part leaves the caller's union
    // unchanged.
    Query = std::move(result);
    return true;
}

bool ParseQuerySql(const QString &Sql, const TQbSqlForm &Form, const TQbColumnsLookup &ColumnsOf,
                   TQbQuery &Query, QString &Error, qsizetype &ErrorPos, bool *Refused)
{
    TQueryParser parser(Sql, Form, ColumnsOf);
    if (!parser.Parse(Query)) {
        // On failure Query is unchanged, and Refused, which may be null, is set in that case only;
        // after a success it keeps its old value.
        Error = parser.Error;
        ErrorPos = parser.ErrorPos;
        if (Refused)
            *Refused = parser.Refused;
        return false;
    }
    return true;
}

} // namespace ferrolin
