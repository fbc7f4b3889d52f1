/*
 * Decides when a name needs quotes in SQL, puts them on, and takes qualified names apart. The
 * reserved words are one program-wide list that SetReservedWordList replaces as a whole; until it
 * has run, no word counts as reserved and QuoteSpecialName goes by characters alone. Quotes are
 * put on by QuoteIdentifier, whose doubling of the closing quote ScanQualifiedName undoes for the
 * quote kinds it knows. IdentifierEndQuote derives its answer from IdentifierStartQuote, so the
 * two stay a pair.
 */
#include "foundation/ZelToolsIdentifiers.h"

#include "foundation/DbDialect.h"

#include <QSet>

#include <algorithm>

namespace ferrolin {

namespace {

// The list in two forms that must change together: words as given, for callers that want the list,
// and upper-cased in a set for quick look-up.
struct ReservedWords
{
    QStringList words;
    QSet<QString> upper;
};

ReservedWords &reservedWords()
{
    // A local static is built on first use, so the list is ready even for a caller that runs
    // during program start-up.
    static ReservedWords list;
    return list;
}

const QString kDoubleQuote = QStringLiteral("\"");

// True when Name holds a character that no plain identifier has (quotes, ";", parentheses, comment
// marks, control characters ...): such a name is always quoted, so it cannot end or extend the
// statement it is put into. Letters, digits, "_", "$", "#", "@" and "." do not count here.
bool hasNonIdentifierCharacter(const QString &Name)
{
    return std::any_of(Name.cbegin(), Name.cend(), [](QChar C) {
        return !C.isLetterOrNumber() && C != QLatin1Char('_') && C != QLatin1Char('$') &&
               C != QLatin1Char('#') && C != QLatin1Char('@') && C != QLatin1Char('.');
    });
}

} // namespace

const QStringList &ReservedWordList()
{
    return reservedWords().words;
}

void SetReservedWordList(const QStringList &Words)
{
    ReservedWords &list = reservedWords();
    list.words = Words;
    // Without the clear, words of an earlier list would go on counting as reserved.
    list.upper.clear();
    for (const QString &word : Words)
        list.upper.insert(word.toUpper());
}

bool IsSqlReservedWord(const QString &Name)
{
    // Both sides are upper-cased, so "Select" finds a list entry "select".
    return reservedWords().upper.contains(Name.toUpper());
}

bool IsPlainIdentifier(const QString &Name)
{
    // The emptiness test must come first, as at(0) needs a character.
    if (Name.isEmpty() || Name.at(0).isDigit())
        return false;
    for (const QChar c : Name) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('$') &&
            c != QLatin1Char('#') && c != QLatin1Char('@'))
            return false;
    }
    return true;
}

// Walks the name once, filling Written and Name side by side. [a.b].c gives two parts, the first
// with Written [a.b] and Name a.b. There is always at least one part: an empty name gives one
// empty part, and a separator at the end gives an empty last part.
QList<TNamePart> ScanQualifiedName(const QString &Name, const QString &Separator)
{
    const QString separator = Separator.isEmpty() ? QStringLiteral(".") : Separator;
    QList<TNamePart> parts;
    TNamePart current;
    qsizetype i = 0;
    while (i < Name.size()) {
        const QChar c = Name.at(i);
        // A quote opens only at the start of a part; inside a name it is one of its characters.
        if ((c == QLatin1Char('"') || c == QLatin1Char('[') || c == QLatin1Char('`')) &&
            current.Written.isEmpty()) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            current.Written += c;
            ++i;
            // Runs to the closing quote and does not look for separators on the way. A quote that
            // is never closed takes the rest of the text.
            while (i < Name.size()) {
                const QChar inner = Name.at(i++);
                current.Written += inner;
                if (inner != close) {
                    current.Name += inner;
                } else if (i < Name.size() && Name.at(i) == close) {
                    // Two closing quotes in a row stand for one: "a""b" keeps both in Written and
                    // gives a"b as Name.
                    current.Written += close;
                    current.Name += close;
                    ++i;
                } else {
                    break;
                }
            }
        } else if (QStringView(Name).mid(i, separator.size()) == separator) {
            parts.append(current);
            current = TNamePart();
            i += separator.size();
        } else {
            current.Written += c;
            current.Name += c;
            ++i;
        }
    }
    // The last part has no separator after it, so it is added here.
    parts.append(current);
    return parts;
}

QString QuoteIdentifier(const QString &Name, const QString &StartQuote, const QString &EndQuote)
{
    QString inner = Name;
    // An empty EndQuote must be skipped, since replacing an empty string would match between the
    // characters.
    if (!EndQuote.isEmpty())
        inner.replace(EndQuote, EndQuote + EndQuote);
    return StartQuote + inner + EndQuote;
}

QString QuoteSpecialName(const QString &Name)
{
    // "$" and "." need tests of their own because hasNonIdentifierCharacter lets them pass.
    const bool special = Name.contains(QLatin1Char(' ')) || Name.contains(QLatin1Char('$')) ||
                         Name.contains(QLatin1Char('.')) || IsSqlReservedWord(Name) ||
                         Name.contains(QLatin1Char('-')) || hasNonIdentifierCharacter(Name);
    return special ? QuoteIdentifier(Name, kDoubleQuote, kDoubleQuote) : Name;
}

QString QuoteMixedCaseName(const QString &Name)
{
    // Unlike QuoteSpecialName, this leaves "$" and "." unquoted: a.b stays as it is, while Ab
    // becomes "Ab".
    if (Name.toLower() != Name || Name.contains(QLatin1Char(' ')) || hasNonIdentifierCharacter(Name))
        return QuoteIdentifier(Name, kDoubleQuote, kDoubleQuote);
    return Name;
}

QString IdentifierStartQuote(const TWriterConnection &W)
{
    static const QString bracket = QStringLiteral("[");
    static const QString backquote = QStringLiteral("`");
    // A null TargetQuote means the dialect alone does not settle the quote, and the server text
    // has to.
    const char *quote = DbDialectOf(W.ConnectionType).TargetQuote;
    if (quote)
        return QLatin1String(quote);
    // ODBC and OLE DB: the database the connection text names.
    const QString server = W.Logon.Server.toUpper();
    // The markers are in capitals because the text was upper-cased. They are tried before ORACLE
    // and MYSQL, so a text holding several names gets brackets.
    for (const char *marker : {".JET.", "ACE.OLEDB", "ACCESS", "SQL SERVER", "NATIVE CLIENT"}) {
        if (server.contains(QLatin1String(marker)))
            return bracket;
    }
    if (server.contains(QLatin1String("ORACLE")))
        return kDoubleQuote;
    if (server.contains(QLatin1String("MYSQL")))
        return backquote;
    return kDoubleQuote;
}

QString IdentifierEndQuote(const TWriterConnection &W)
{
    const QString start = IdentifierStartQuote(W);
    return start == QLatin1String("[") ? QStringLiteral("]") : start;
}

QString StripBrackets(const QString &Name)
{
    QString result = Name;
    if (result.endsWith(QLatin1Char(']')))
        result.chop(1);
    if (result.startsWith(QLatin1Char('[')))
        result.remove(0, 1);
    return result;
}

QString MakeUniqueColumnName(const TFieldMaps &Fields, int Index, const QString &Name)
{
    if (Name.isEmpty() || Index <= 0)
        return Name;
    // Keeps the look-up inside the list when Index lies beyond its end.
    const int earlier = std::min<qsizetype>(Index, static_cast<qsizetype>(Fields.size()));
    // Compares exactly, so names that differ only in letter case count as different.
    auto taken = [&](const QString &Candidate) {
        for (int k = 0; k < earlier; ++k) {
            if (Fields[k].FieldName == Candidate)
                return true;
        }
        return false;
    };
    if (!taken(Name))
        return Name;
    // The number goes inside the bracket: a second [A] at Index 1 becomes [A_2], not [A]_2.
    const bool bracketed = Name.endsWith(QLatin1Char(']'));
    const QString stem = bracketed ? Name.left(Name.size() - 1) : Name;
    const QString tail = bracketed ? QStringLiteral("]") : QString();
    // The field's own position first; a name that an earlier field already took by the same rule
    // ([A], [A_3], [A]) moves on to the next free number.
    for (qint64 n = qint64(Index) + 1;; ++n) {
        const QString candidate = stem + QLatin1Char('_') + QString::number(n) + tail;
        if (!taken(candidate))
            return candidate;
    }
}

} // namespace ferrolin
