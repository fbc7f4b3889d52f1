/*
 * Rewrites the ODBC escapes of a statement into SQLite's SQL and puts a guard around its printf
 * and format calls. ScanSql splits the statement into tokens, and Run copies them through Next,
 * which hands an opening brace to Escape and a call to be guarded to Printf. Arguments and free
 * contents are collected by Until, which calls Next again, so nested escapes are translated on the
 * way. The methods share the position FAt, and each must leave it where its caller expects it. A
 * fault travels as a TEscapeError up to TranslateOdbcEscapes, which turns it into Error.
 */
#include "platform/dbf/DbfOdbcEscapes.h"

#include "foundation/SqlScript.h"
#include "platform/dbf/DbfSqlFunctions.h"

#include <QRegularExpression>
#include <QStringList>

namespace ferrolin {

namespace {

// An error that ends the translation.
struct TEscapeError
{
    QString Message;
};

class TTranslator
{
public:
    explicit TTranslator(const QString &Statement)
        : FText(Statement)
        , FTokens(ScanSql(Statement, TSqlSyntax::Standard))
    {}

    QString Run()
    {
        QString out;
        while (FAt < FTokens.size())
            out += Next();
        return out;
    }

private:
    QString TextOf(const TSqlToken &Token) const { return FText.mid(Token.Start, Token.Length); }
    bool IsSymbol(qsizetype At, QChar C) const
    {
        // The bound is tested first, so callers may ask about a position past the last token and
        // simply get false.
        return At < FTokens.size() && FTokens.at(At).Kind == TSqlTokenKind::Symbol &&
               FText.at(FTokens.at(At).Start) == C;
    }
    void SkipBlanks()
    {
        while (FAt < FTokens.size() && (FTokens.at(FAt).Kind == TSqlTokenKind::Blank ||
                                        FTokens.at(FAt).Kind == TSqlTokenKind::Comment))
            ++FAt;
    }
    [[noreturn]] void Fail(const QString &Message) const { throw TEscapeError{Message}; }

    // The text of the escape from its "{" at Start up to the token End (not included), for messages.
    QString Shown(qsizetype Start, qsizetype End) const
    {
        const qsizetype from = FTokens.at(Start).Start;
        const qsizetype to = End < FTokens.size() ? FTokens.at(End).Start : FText.size();
        return FText.mid(from, to - from).trimmed();
    }
    // Up to the token at FAt, that one included.
    QString Shown(qsizetype Start) const { return Shown(Start, FAt + 1); }

    // The token at FAt, translated, and FAt past it (past the whole escape for a "{", past the
    // arguments of a printf call).
    QString Next()
    {
        if (IsSymbol(FAt, QLatin1Char('{')))
            return Escape();
        if (IsPrintfCall())
            return Printf();
        const QString text = TextOf(FTokens.at(FAt++));
        // Blanks and comments are copied but not remembered, so that in "t . printf (" the token
        // before the word is still known to be the dot.
        if (FTokens.at(FAt - 1).Kind != TSqlTokenKind::Blank &&
            FTokens.at(FAt - 1).Kind != TSqlTokenKind::Comment)
            FPrevious = text;
        return text;
    }

    // printf( or format( as a function of its own (not a name after a ".").
    bool IsPrintfCall() const
    {
        const TSqlToken &t = FTokens.at(FAt);
        if (t.Kind != TSqlTokenKind::Word || FPrevious == QLatin1String("."))
            return false;
        const QString word = TextOf(t);
        if (word.compare(QLatin1String("printf"), Qt::CaseInsensitive) != 0 &&
            word.compare(QLatin1String("format"), Qt::CaseInsensitive) != 0)
            return false;
        qsizetype next = FAt + 1;
        while (next < FTokens.size() && FTokens.at(next).Kind == TSqlTokenKind::Blank)
            ++next;
        return IsSymbol(next, QLatin1Char('('));
    }

    // SQLite's printf gives NULL for a text past the longest value, and only after long work:
    // odbc_printf_fits fails the statement before it starts.
    QString Printf()
    {
        const qsizetype start = FAt;
        const QString name = TextOf(FTokens.at(FAt++));
        SkipBlanks();
        ++FAt;
        QStringList arguments;
        for (;;) {
            arguments << Until(QStringLiteral(",)"), start);
            // Until stops on a comma or on the closing bracket. Both are stepped over here, and
            // only the bracket ends the list.
            if (IsSymbol(FAt++, QLatin1Char(')')))
                break;
        }
        FPrevious = QStringLiteral(")");
        const QString call = name + QLatin1Char('(') + arguments.join(QLatin1Char(',')) + QLatin1Char(')');
        // A call without arguments gives one empty string, which leaves nothing to test, so it is
        // copied without the guard.
        if (arguments.front().trimmed().isEmpty())
            return call;
        // printf('%5d', n) becomes (CASE WHEN odbc_printf_fits('%5d', n) THEN printf('%5d', n)
        // END). CASE evaluates its condition first, so the call runs only after the test has
        // passed.
        return QStringLiteral("(CASE WHEN odbc_printf_fits(") + arguments.join(QLatin1Char(',')) +
               QStringLiteral(") THEN ") + call + QStringLiteral(" END)");
    }

    // Tokens up to one of the symbols of Ends outside brackets, translated; FAt on that symbol.
    QString Until(const QString &Ends, qsizetype EscapeStart)
    {
        QString out;
        int depth = 0;
        while (FAt < FTokens.size()) {
            const TSqlToken &t = FTokens.at(FAt);
            if (t.Kind == TSqlTokenKind::Symbol) {
                const QChar c = FText.at(t.Start);
                // In LEFT(f(a, b), 2) the comma inside f is met at depth 1 and copied, while the
                // one behind it is met at depth 0 and ends the argument. This test must come
                // before the depth is lowered, so that the closing bracket of the outer call
                // counts as an end.
                if (depth == 0 && Ends.contains(c))
                    return out;
                if (c == QLatin1Char('('))
                    ++depth;
                else if (c == QLatin1Char(')'))
                    --depth;
            }
            // A nested escape or printf call is consumed whole by this one call, so its own
            // commas, brackets and closing brace never reach the tests above.
            out += Next();
        }
        Fail(QStringLiteral("The ODBC escape %1 is not closed with \"}\"").arg(Shown(EscapeStart, FAt)));
    }

    void Close(qsizetype Start)
    {
        const qsizetype end = FAt;
        SkipBlanks();
        if (!IsSymbol(FAt, QLatin1Char('}')))
            Fail(QStringLiteral("The ODBC escape %1 is not closed with \"}\"").arg(Shown(Start, end)));
        ++FAt;
    }

    QString Escape()
    {
        const qsizetype start = FAt++;
        SkipBlanks();
        if (FAt >= FTokens.size() || FTokens.at(FAt).Kind != TSqlTokenKind::Word)
            Fail(QStringLiteral("The ODBC escape %1 names no escape").arg(Shown(start)));
        const QString keyword = TextOf(FTokens.at(FAt++)).toLower();
        if (keyword == QLatin1String("d") || keyword == QLatin1String("t") || keyword == QLatin1String("ts"))
            return Literal(start, keyword);
        if (keyword == QLatin1String("fn"))
            return Function(start);
        if (keyword == QLatin1String("oj")) {
            // Until leaves FAt on the closing brace, which still has to be stepped over. Without
            // its braces the outer join is ordinary SQL, and escapes inside it are already
            // translated.
            const QString join = Until(QStringLiteral("}"), start);
            ++FAt;
            return join;
        }
        if (keyword == QLatin1String("escape")) {
            // The copied text brings its own leading blank: {escape '!'} becomes ESCAPE '!'.
            const QString character = Until(QStringLiteral("}"), start);
            ++FAt;
            return QStringLiteral("ESCAPE") + character;
        }
        if (keyword == QLatin1String("call"))
            Fail(QStringLiteral("The dBASE reader runs one select statement, not a procedure call: ") +
                 Shown(start));
        Fail(QStringLiteral("The ODBC escape %1 is not known").arg(Shown(start)));
    }

    // {d 'YYYY-MM-DD'}, {t 'HH:MM:SS'}, {ts 'YYYY-MM-DD HH:MM:SS[.f]'}.
    QString Literal(qsizetype Start, const QString &Keyword)
    {
        SkipBlanks();
        if (FAt >= FTokens.size() || FTokens.at(FAt).Kind != TSqlTokenKind::Text)
            Fail(QStringLiteral("The ODBC escape %1 holds no quoted value").arg(Shown(Start)));
        const QString quoted = TextOf(FTokens.at(FAt++));
        Close(Start);
        // Close has moved FAt past the closing brace; the position is kept so that the error at
        // the end can show the whole escape.
        const qsizetype after = FAt;
        const QString value = quoted.mid(1, quoted.size() - 2).trimmed();
        static const QRegularExpression date(QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})$)"));
        static const QRegularExpression time(
            QStringLiteral(R"(^(\d{1,2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?$)"));
        static const QRegularExpression stamp(
            QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2}) +(\d{1,2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?$)"));
        QDate d;
        qint64 ms = 0;
        bool valid = false;
        auto timeOf = [](const QRegularExpressionMatch &M, int First, qint64 &Ms) {
            const int h = M.captured(First).toInt();
            const int m = M.captured(First + 1).toInt();
            const int s = M.captured(First + 2).toInt();
            // The fraction is padded and then cut to three digits, without rounding: "5" gives
            // 500, "1234567" gives 123, and a missing one gives 0. So 01:02:03.5 is ((1 * 60 + 2)
            // * 60 + 3) * 1000 + 500 = 3723500.
            Ms = ((h * 60 + m) * 60 + s) * 1000 +
                 (M.captured(First + 3) + QStringLiteral("000")).left(3).toInt();
            // The patterns check only the number of digits, so 25:00:00 gets this far and is
            // refused here. Ms is set even then and counts only when the result is true.
            return h < 24 && m < 60 && s < 60;
        };
        if (Keyword == QLatin1String("t")) {
            const QRegularExpressionMatch m = time.match(value);
            if (m.hasMatch() && timeOf(m, 1, ms)) {
                // The date is a mere carrier, cut off with everything up to the first blank.
                // Midnight is written out separately, so it does not depend on that text having a
                // time part.
                const QString text = DbfDateTimeText(QDate(2000, 1, 1), ms);
                // The time of day alone: seconds, and the fraction where there is one.
                return QLatin1Char('\'') +
                       (ms == 0 ? QStringLiteral("00:00:00") : text.mid(text.indexOf(QLatin1Char(' ')) + 1)) +
                       QLatin1Char('\'');
            }
        } else {
            const QRegularExpressionMatch m = (Keyword == QLatin1String("d") ? date : stamp).match(value);
            if (m.hasMatch()) {
                // The pattern lets 2023-02-30 through, and isValid refuses it. For a plain date ms
                // stays 0, and timeOf is not asked, because that pattern has no groups for a time.
                d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
                valid = d.isValid() && (Keyword == QLatin1String("d") || timeOf(m, 4, ms));
            }
            if (valid)
                return QLatin1Char('\'') + DbfDateTimeText(d, ms) + QLatin1Char('\'');
        }
        const char *what = Keyword == QLatin1String("d")   ? "date (YYYY-MM-DD)"
                           : Keyword == QLatin1String("t") ? "time (HH:MM:SS)"
                                                           : "timestamp (YYYY-MM-DD HH:MM:SS)";
        // Both texts go into a single arg call, so that a "%2" inside the shown escape is not
        // taken for a placeholder.
        Fail(QStringLiteral("The ODBC escape %1 holds no valid %2")
                 .arg(Shown(Start, after), QLatin1String(what)));
    }

    // {fn NAME(ARGUMENTS)}: the SQLite function with the same arguments, each translated.
    QString Function(qsizetype Start)
    {
        SkipBlanks();
        if (FAt >= FTokens.size() || FTokens.at(FAt).Kind != TSqlTokenKind::Word)
            Fail(QStringLiteral("The ODBC escape %1 names no function").arg(Shown(Start)));
        const QString name = TextOf(FTokens.at(FAt++));
        SkipBlanks();
        if (!IsSymbol(FAt, QLatin1Char('(')))
            Fail(QStringLiteral("The ODBC function %1 has no arguments in parentheses").arg(name.toUpper()));
        ++FAt;
        QStringList arguments;
        for (;;) {
            arguments << Until(QStringLiteral(",)"), Start);
            if (IsSymbol(FAt++, QLatin1Char(')')))
                break;
        }
        Close(Start);
        // NOW() yields one empty string from Until. It has to count as no argument at all, or the
        // count compared with MinArguments and MaxArguments would be 1.
        if (arguments.size() == 1 && arguments.front().trimmed().isEmpty())
            arguments.clear();
        // CONVERT is handled before the lookup because its second argument is a type, not a value:
        // it chooses the SQLite function and is then left out of the call, which gets the first
        // argument alone.
        if (name.compare(QLatin1String("CONVERT"), Qt::CaseInsensitive) == 0) {
            if (arguments.size() != 2)
                Fail(QStringLiteral("The ODBC function CONVERT takes a value and a type"));
            const QString function = OdbcConvertFunction(arguments.at(1));
            if (function.isEmpty())
                Fail(QStringLiteral("The ODBC function CONVERT cannot give the type %1")
                         .arg(arguments.at(1).trimmed()));
            return function + QLatin1Char('(') + arguments.at(0) + QLatin1Char(')');
        }
        const TOdbcFunction *f = FindOdbcFunction(name);
        if (!f)
            Fail(QStringLiteral("The ODBC function %1 is not one the dBASE driver offers")
                     .arg(name.toUpper()));
        if (arguments.size() < f->MinArguments || arguments.size() > f->MaxArguments) {
            const QString count = f->MinArguments == f->MaxArguments
                                      ? QString::number(f->MinArguments)
                                      : QStringLiteral("%1 or %2").arg(f->MinArguments).arg(f->MaxArguments);
            Fail(QStringLiteral("The ODBC function %1 takes %2 arguments, not %3")
                     .arg(QLatin1String(f->Name), count)
                     .arg(arguments.size()));
        }
        return QLatin1String(f->SqliteName) + QLatin1Char('(') + arguments.join(QLatin1Char(',')) +
               QLatin1Char(')');
    }

    // A reference to the caller's string, not a copy: the statement must outlive the translator,
    // and the Start and Length of the tokens index into it.
    const QString &FText;
    const QList<TSqlToken> FTokens;
    qsizetype FAt = 0;
    // The last code token copied.
    QString FPrevious;
};

} // namespace

bool TranslateOdbcEscapes(const QString &Statement, QString &Sqlite, QString &Error)
{
    // A statement with none of these three comes back unchanged without being scanned. A hit
    // inside a quoted text or a comment costs only the scan, since the translator looks at whole
    // tokens and copies those as they are.
    if (!Statement.contains(QLatin1Char('{')) &&
        !Statement.contains(QLatin1String("printf"), Qt::CaseInsensitive) &&
        !Statement.contains(QLatin1String("format"), Qt::CaseInsensitive)) {
        Sqlite = Statement;
        return true;
    }
    try {
        // Sqlite is assigned only once Run has returned, so after an error it still has its
        // earlier value.
        Sqlite = TTranslator(Statement).Run();
        return true;
    } catch (const TEscapeError &e) {
        Error = e.Message;
        return false;
    }
}

} // namespace ferrolin
