/*
 * Spells table names for the kind of a connection and builds SQL statements around them.
 * NameQuotesOf picks the quote characters, which callers may replace with their own.
 * QuoteTableName turns a typed name into one usable in a statement, while TableNameParts gives the
 * spelling the server stores. The functions at the end put the quoted name into preview, count,
 * delete and truncate statements.
 */
#include "query/SqlNames.h"

#include "foundation/DbDialect.h"
#include "foundation/ZelToolsIdentifiers.h"

namespace ferrolin {

TNameQuotes NameQuotesOf(const TReaderConnection &C)
{
    const TDbDialect &dialect = DbDialectOf(C.ConnectionType);
    if (dialect.QuoteStart)
        return {QLatin1String(dialect.QuoteStart), QLatin1String(dialect.QuoteEnd)};
    // OLE DB: the Jet and ACE providers write names in brackets.
    const QString server = C.Logon.Server.toUpper();
    // The server text was upper-cased above, so Microsoft.Jet.OLEDB matches as well.
    if (server.contains(QLatin1String(".JET.")) || server.contains(QLatin1String(".ACE.")))
        return {QStringLiteral("["), QStringLiteral("]")};
    return {QStringLiteral("\""), QStringLiteral("\"")};
}

QString QuoteName(const TNameQuotes &Quotes, const QString &Name)
{
    return QuoteIdentifier(Name, Quotes.Start, Quotes.End);
}

QString FoldUnquotedName(TDataSourceType Kind, const QString &Name)
{
    return FoldName(DbDialectOf(Kind).Fold, Name);
}

QList<TTableNamePart> TableNameParts(const TReaderConnection &C, const QString &Name)
{
    QList<TTableNamePart> parts;
    for (const TNamePart &part : ScanQualifiedName(Name.trimmed(), QString())) {
        TTableNamePart p;
        // ScanQualifiedName keeps the quotes in Written only.
        p.Quoted = part.Written != part.Name;
        // Quoted names and names that are not plain identifiers are taken exactly; only the others
        // are folded.
        p.Stored = p.Quoted || !IsPlainIdentifier(part.Name) ? part.Name
                                                             : FoldUnquotedName(C.ConnectionType, part.Name);
        parts.append(p);
    }
    return parts;
}

QString QuoteTableName(const TReaderConnection &C, const QString &Name, const TNameQuotes *Quotes)
{
    const TNameQuotes quotes = Quotes ? *Quotes : NameQuotesOf(C);
    QStringList written;
    for (const TNamePart &part : ScanQualifiedName(Name.trimmed(), QString())) {
        const bool quoted = part.Written != part.Name;
        // A plain name that is no reserved word stays bare, and the server folds it. A reserved
        // word needs quotes, which stop that folding, so it is folded first: under upper-case
        // folding, order becomes "ORDER". Other names are quoted exactly as given.
        if (!quoted && IsPlainIdentifier(part.Name) && !IsSqlReservedWord(part.Name))
            written << part.Name;
        else if (!quoted && IsPlainIdentifier(part.Name))
            written << QuoteName(quotes, FoldUnquotedName(C.ConnectionType, part.Name));
        else
            written << QuoteName(quotes, part.Name);
    }
    return written.join(QLatin1Char('.'));
}

QString TablePreviewSql(const TReaderConnection &C, const QString &Table, int RecordsToFetch, bool LoadAll,
                        const TNameQuotes *Quotes)
{
    const QString t = QuoteTableName(C, Table, Quotes);
    const QString n = QString::number(RecordsToFetch);
    const TFirstRows firstRows = DbDialectOf(C.ConnectionType).FirstRows;
    // Checked before the row count, so neither RecordsToFetch nor LoadAll changes this form. The
    // row address lets DescribeEditTarget key rows of a table without a primary key. The star is
    // qualified because Oracle rejects a bare one beside another column.
    if (firstRows == TFirstRows::RowIdAndAll)
        return QStringLiteral("select rowid,") + t + QStringLiteral(".* from ") + t;
    // A count of zero or less means no limit.
    if (RecordsToFetch <= 0 || LoadAll)
        return QStringLiteral("select * from ") + t;
    // For table t and 100 rows this gives "select top 100 t.* from t", "select * from t limit
    // 0,100", "select * from t limit 100" or "select first 100 t.* from t".
    switch (firstRows) {
    case TFirstRows::Top:
        return QStringLiteral("select top ") + n + QLatin1Char(' ') + t + QStringLiteral(".* from ") + t;
    case TFirstRows::LimitFrom:
        return QStringLiteral("select * from ") + t + QStringLiteral(" limit 0,") + n;
    case TFirstRows::Limit:
        return QStringLiteral("select * from ") + t + QStringLiteral(" limit ") + n;
    case TFirstRows::First:
        return QStringLiteral("select first ") + n + QLatin1Char(' ') + t + QStringLiteral(".* from ") + t;
    // RowIdAndAll has returned above; None has no limiting form here and gets the full select.
    case TFirstRows::None:
    case TFirstRows::RowIdAndAll:
        break;
    }
    return QStringLiteral("select * from ") + t;
}

QString TableCountSql(const TReaderConnection &C, const QString &Table, const TNameQuotes *Quotes)
{
    return QStringLiteral("select count(*) as rec_count from ") + QuoteTableName(C, Table, Quotes);
}

QString TableDeleteSql(const TReaderConnection &C, const QString &Table, const TNameQuotes *Quotes)
{
    return QStringLiteral("delete from ") + QuoteTableName(C, Table, Quotes);
}

QString TableTruncateSql(const TReaderConnection &C, const QString &Table, const TNameQuotes *Quotes)
{
    // Oracle and MariaDB commit implicitly on truncate, so unlike the delete above it cannot be
    // rolled back there.
    return QStringLiteral("truncate table ") + QuoteTableName(C, Table, Quotes);
}

} // namespace ferrolin
