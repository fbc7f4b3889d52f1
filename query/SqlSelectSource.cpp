#include "query/SqlSelectSource.h"

#include <QStringList>

namespace ferrolin {

namespace {

struct TWord
{
    TSqlTokenKind Kind;
    QString Text;
};

bool IsName(const TWord &W)
{
    return W.Kind == TSqlTokenKind::Word || W.Kind == TSqlTokenKind::QuotedName;
}

bool IsSymbol(const TWord &W, const char *Symbol)
{
    return W.Kind == TSqlTokenKind::Symbol && W.Text == QLatin1String(Symbol);
}

bool IsKeyword(const TWord &W, const QStringList &Words)
{
    return W.Kind == TSqlTokenKind::Word && Words.contains(W.Text.toUpper());
}

// A quoted name without its quotes, a doubled closing quote taken once.
QString Unquoted(const QString &Written)
{
    if (Written.size() < 2)
        return Written;
    const QChar close = Written.at(0) == QLatin1Char('[') ? QLatin1Char(']') : Written.at(0);
    QString inner = Written.mid(1, Written.size() - 2);
    inner.replace(QString(2, close), QString(close));
    return inner;
}

// The words after FROM that may follow one table and its alias.
const QStringList &ClauseWords()
{
    static const QStringList words = {
        QStringLiteral("WHERE"), QStringLiteral("ORDER"), QStringLiteral("LIMIT"), QStringLiteral("OFFSET"),
        QStringLiteral("FETCH"), QStringLiteral("FOR"),   QStringLiteral("ROWS"),  QStringLiteral("LOCK")};
    return words;
}

// Words after the table's clauses begin that make the rows no table's rows.
const QStringList &CombiningWords()
{
    static const QStringList words = {QStringLiteral("GROUP"),  QStringLiteral("HAVING"),
                                      QStringLiteral("UNION"),  QStringLiteral("INTERSECT"),
                                      QStringLiteral("EXCEPT"), QStringLiteral("MINUS"),
                                      QStringLiteral("WINDOW"), QStringLiteral("INTO")};
    return words;
}

// Words that may stand where a table name or its alias would, and then mean more than one table.
const QStringList &JoiningWords()
{
    static const QStringList words = {
        QStringLiteral("JOIN"),  QStringLiteral("NATURAL"), QStringLiteral("LEFT"),  QStringLiteral("RIGHT"),
        QStringLiteral("INNER"), QStringLiteral("OUTER"),   QStringLiteral("CROSS"), QStringLiteral("FULL"),
        QStringLiteral("ONLY"),  QStringLiteral("LATERAL"), QStringLiteral("APPLY")};
    return words;
}

TSelectItem ClassifyItem(const QList<TWord> &Item)
{
    TSelectItem item;
    if (Item.size() == 1 && IsSymbol(Item.at(0), "*")) {
        item.Kind = TSelectItem::AllColumns;
        return item;
    }
    // A dotted name: name (. name)*, ending in a name or "*".
    qsizetype i = 0;
    QList<TWord> parts;
    while (i < Item.size()) {
        const TWord &w = Item.at(i);
        if (!(IsName(w) || (IsSymbol(w, "*") && !parts.isEmpty())))
            break;
        parts.append(w);
        ++i;
        if (i < Item.size() && IsSymbol(Item.at(i), ".") && !IsSymbol(w, "*"))
            ++i;
        else
            break;
    }
    if (parts.isEmpty())
        return item;
    const TWord &last = parts.constLast();
    if (IsSymbol(last, "*")) {
        if (i == Item.size())
            item.Kind = TSelectItem::AllColumns;
        return item;
    }
    // What may follow a column: nothing, or a new name (with or without AS).
    const qsizetype rest = Item.size() - i;
    const bool renamed =
        (rest == 1 && IsName(Item.at(i))) ||
        (rest == 2 && IsKeyword(Item.at(i), {QStringLiteral("AS")}) && IsName(Item.at(i + 1)));
    if (rest != 0 && !renamed)
        return item;
    item.Quoted = last.Kind == TSqlTokenKind::QuotedName;
    item.Name = item.Quoted ? Unquoted(last.Text) : last.Text;
    item.Kind = !item.Quoted && item.Name.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0
                    ? TSelectItem::RowId
                    : TSelectItem::Column;
    return item;
}

TSelectSource NotOneTable(const QString &Reason)
{
    TSelectSource source;
    source.Reason = Reason;
    return source;
}

} // namespace

TSelectSource ParseSelectSource(const QString &Sql, TSqlSyntax Syntax)
{
    QList<TWord> words;
    for (const TSqlToken &token : ScanSql(Sql, Syntax))
        if (token.Kind != TSqlTokenKind::Blank && token.Kind != TSqlTokenKind::Comment)
            words.append({token.Kind, Sql.mid(token.Start, token.Length)});
    // A closing ";" is no part of the statement.
    while (!words.isEmpty() && IsSymbol(words.constLast(), ";"))
        words.removeLast();
    const QString notOne = QStringLiteral("the statement does not select the columns of one table");
    if (words.isEmpty() || !IsKeyword(words.at(0), {QStringLiteral("SELECT")}))
        return NotOneTable(notOne);
    qsizetype i = 1;
    // Modifiers of the select list: ALL, DISTINCT, and a row limit in front (TOP n, FIRST n, SKIP n).
    while (i < words.size()) {
        if (IsKeyword(words.at(i), {QStringLiteral("ALL"), QStringLiteral("DISTINCT")})) {
            ++i;
        } else if (IsKeyword(words.at(i),
                             {QStringLiteral("TOP"), QStringLiteral("FIRST"), QStringLiteral("SKIP")}) &&
                   i + 1 < words.size() && words.at(i + 1).Kind == TSqlTokenKind::Word &&
                   words.at(i + 1).Text.at(0).isDigit()) {
            i += 2;
        } else {
            break;
        }
    }
    // The select list up to FROM, split at the commas outside brackets.
    TSelectSource source;
    QList<TWord> item;
    int depth = 0;
    for (; i < words.size(); ++i) {
        const TWord &w = words.at(i);
        if (depth == 0 && IsKeyword(w, {QStringLiteral("FROM")}))
            break;
        if (IsSymbol(w, "("))
            ++depth;
        else if (IsSymbol(w, ")"))
            --depth;
        if (depth == 0 && IsSymbol(w, ",")) {
            source.Items.append(ClassifyItem(item));
            item.clear();
            continue;
        }
        item.append(w);
    }
    if (i >= words.size() || item.isEmpty())
        return NotOneTable(notOne);
    source.Items.append(ClassifyItem(item));
    ++i;
    // One table name, name (. name)*.
    QString table;
    while (i < words.size() && IsName(words.at(i)) && !IsKeyword(words.at(i), JoiningWords())) {
        table += words.at(i).Text;
        ++i;
        if (i < words.size() && IsSymbol(words.at(i), ".")) {
            table += QLatin1Char('.');
            ++i;
        } else {
            break;
        }
    }
    if (table.isEmpty() || table.endsWith(QLatin1Char('.')))
        return NotOneTable(notOne);
    // An alias, then nothing or a clause that keeps the rows the table's own.
    if (i < words.size() && IsKeyword(words.at(i), {QStringLiteral("AS")}))
        ++i;
    if (i < words.size() && IsName(words.at(i)) && !IsKeyword(words.at(i), ClauseWords()) &&
        !IsKeyword(words.at(i), JoiningWords()) && !IsKeyword(words.at(i), CombiningWords()))
        ++i;
    if (i < words.size() && !IsKeyword(words.at(i), ClauseWords()))
        return NotOneTable(notOne);
    depth = 0;
    for (; i < words.size(); ++i) {
        const TWord &w = words.at(i);
        if (IsSymbol(w, "("))
            ++depth;
        else if (IsSymbol(w, ")"))
            --depth;
        else if (depth == 0 && IsKeyword(w, CombiningWords()))
            return NotOneTable(notOne);
    }
    source.SingleTable = true;
    source.Table = table;
    return source;
}

} // namespace ferrolin
