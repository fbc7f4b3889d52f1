/*
 * Decides whether the rows of a result can be written back and which columns identify them.
 * DescribeEditTarget parses the statement, fetches the table's columns through the session, and
 * lines both up by position with the columns of the result. A check that fails returns a read-only
 * target with a reason, which names the table too once the statement is known to read just one.
 * Editing needs the full key among the result columns, or a row address in its place.
 */
#include "query/SqlEditTarget.h"

#include "foundation/ZelException.h"
#include "query/SqlSelectSource.h"

#include <QStringList>

#include <algorithm>

namespace ferrolin {

namespace {

TSqlEditTarget ReadOnly(const QString &Reason)
{
    TSqlEditTarget target;
    target.Reason = Reason;
    return target;
}

// The table column a select-list name stands for: a quoted name exactly, another as the server
// folds it, else without regard to letter case.
int FindColumn(const std::vector<TDbColumn> &Columns, const TSelectItem &Item, TDataSourceType Kind)
{
    const QString folded = Item.Quoted ? Item.Name : FoldUnquotedName(Kind, Item.Name);
    for (size_t i = 0; i < Columns.size(); ++i)
        if (Columns[i].Name == folded)
            return int(i);
    if (Item.Quoted)
        return -1;
    // Reached only by an unquoted name without an exact match. With columns Id and iD and the
    // folded name ID, both match here and -1 comes back.
    int found = -1;
    for (size_t i = 0; i < Columns.size(); ++i) {
        if (Columns[i].Name.compare(Item.Name, Qt::CaseInsensitive) != 0)
            continue;
        // Two columns that differ only in letter case: the name says neither.
        if (found >= 0)
            return -1;
        found = int(i);
    }
    return found;
}

} // namespace

TSqlEditTarget DescribeEditTarget(TSqlConnection &Session, const QString &Sql,
                                  const std::vector<TDbColumn> &Columns)
{
    const TDataSourceType kind = Session.Connection().ConnectionType;
    const TSelectSource source = ParseSelectSource(Sql, Session.Syntax());
    if (!source.SingleTable)
        return ReadOnly(source.Reason);
    const TNameQuotes quotes = Session.Quotes();
    const QString table = QuoteTableName(Session.Connection(), source.Table, &quotes);
    // A read-only result of one table still names it (the import wizard posts into it).
    const auto readOnly = [&table](const QString &Reason) {
        TSqlEditTarget target = ReadOnly(Reason);
        target.Table = table;
        return target;
    };
    std::vector<TDbColumn> tableColumns;
    // An EZelError from the catalogue costs only the editing: its message becomes part of the
    // reason.
    try {
        tableColumns = Session.TableKeys(source.Table);
    } catch (const EZelError &e) {
        return readOnly(QStringLiteral("the columns of %1 could not be read: %2").arg(table, e.message()));
    }
    if (tableColumns.empty())
        return readOnly(QStringLiteral("the catalogue does not list the table %1").arg(table));

    // The result columns, item by item: "*" stands for every column of the table.
    TSqlEditTarget target;
    target.Table = table;
    // One entry per result column: an index into tableColumns, or -1 for a value of no column. For
    // a row address followed by "*" over three columns it becomes -1, 0, 1, 2, with RowIdColumn 0.
    std::vector<int> mapped;
    for (const TSelectItem &item : source.Items) {
        switch (item.Kind) {
        case TSelectItem::AllColumns:
            for (size_t i = 0; i < tableColumns.size(); ++i)
                mapped.push_back(int(i));
            break;
        case TSelectItem::Column:
            mapped.push_back(FindColumn(tableColumns, item, kind));
            break;
        case TSelectItem::RowId:
            target.RowIdColumn = int(mapped.size());
            mapped.push_back(-1);
            break;
        case TSelectItem::Expression:
            mapped.push_back(-1);
            break;
        }
    }
    // The loop below reads Columns at the positions of mapped, so the counts must agree before
    // anything is paired.
    if (mapped.size() != Columns.size())
        return readOnly(
            QStringLiteral("the columns of the result do not match the columns of %1").arg(table));
    for (size_t c = 0; c < mapped.size(); ++c) {
        const bool column = mapped[c] >= 0;
        target.TableColumn.push_back(column ? tableColumns[size_t(mapped[c])].Name : QString());
        target.AutoIncrement.push_back((column && tableColumns[size_t(mapped[c])].AutoIncrement) ||
                                       Columns[c].AutoIncrement || int(c) == target.RowIdColumn);
    }

    QStringList missing;
    for (size_t i = 0; i < tableColumns.size(); ++i) {
        if (!tableColumns[i].Key)
            continue;
        // The first match is taken, so a key column selected twice is keyed by its first position.
        const auto at = std::find(mapped.begin(), mapped.end(), int(i));
        if (at == mapped.end())
            missing << tableColumns[i].Name;
        else
            target.KeyColumns.push_back(int(at - mapped.begin()));
    }
    // A row address replaces whatever key columns were found. With the key A, B and only A
    // selected, KeyColumns holds A alone at this point, which could match several rows.
    if (!missing.isEmpty() || target.KeyColumns.empty()) {
        // Oracle's row address keys a row of any table.
        if (target.RowIdColumn >= 0)
            target.KeyColumns = {target.RowIdColumn};
        else if (!missing.isEmpty())
            return readOnly(
                QStringLiteral("the result does not hold the key of %1 (%2)").arg(table, missing.join(", ")));
        else
            return readOnly(QStringLiteral("the table %1 has no primary key").arg(table));
    }
    target.Editable = true;
    return target;
}

} // namespace ferrolin
