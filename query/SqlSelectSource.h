#pragma once

// Which table the rows of a result come from, read off its statement: the rows can be written back
// only when the statement selects plain columns of one table (no join, grouping, union, table
// function or subquery in its FROM), so that every row stands for one row of that table.

#include "foundation/SqlScript.h"

#include <QList>
#include <QString>

namespace ferrolin {

// One entry of the select list.
struct TSelectItem
{
    enum TKind
    {
        Column,     // a column of the table, perhaps renamed
        AllColumns, // "*" or "t.*": every column of the table in its order
        RowId,      // Oracle's row address
        Expression  // anything else: a value of no column
    };
    TKind Kind = Expression;
    // A column's name as written, without quotes; Quoted when it was in quotes.
    QString Name;
    bool Quoted = false;
};

struct TSelectSource
{
    // The statement selects from one table; Table is its name as written.
    bool SingleTable = false;
    QString Table;
    QList<TSelectItem> Items;
    // Why the rows are no table's rows, when they are not.
    QString Reason;
};

TSelectSource ParseSelectSource(const QString &Sql, TSqlSyntax Syntax);

} // namespace ferrolin
