// The name quoting by dialect with the table commands' statements, and the read-off of a result's
// table.
#include "query/SqlNames.h"
#include "query/SqlSelectSource.h"

#include "foundation/ZelToolsIdentifiers.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

// Checks the SQL text builders and the reading of a select on lists of cases, with no database
// behind them. QuoteTableName, TablePreviewSql and TableCountSql get a TReaderConnection on which
// only ConnectionType is set, so the text depends on that kind and the arguments.
// ParseSelectSource goes the other way, from a statement back to the one table its rows belong to.
// The reserved words are shared state: the first test sets them and empties them at its end, so
// that later tests do not see them.
TEST(SqlNames, EachPartOfATableNameIsQuotedInTheDialectsQuotes)
{
    // A reserved word is quoted even though its letters need no quotes. Quotes make the case
    // count, so the name is first folded as the server would do it: Order becomes "order" on
    // PostgreSQL, and order becomes "ORDER" on Interbase.
    SetReservedWordList({QStringLiteral("ORDER"), QStringLiteral("SELECT")});
    struct TCase
    {
        TDataSourceType Kind;
        const char *Name;
        const char *Quoted;
    };
    // Parts that are already quoted are not quoted twice: [a]]b] stays as it is. Quotes of another
    // dialect are exchanged, as "o d" turns into `o d` on MySQL. A name that merely contains
    // quotes is taken whole and its inner quotes are doubled.
    const TCase cases[] = {
        {dsPostgreSQL, "public.customers", "public.customers"},
        {dsPostgreSQL, "public.\"Order Lines\"", "public.\"Order Lines\""},
        {dsPostgreSQL, "Order", "\"order\""},
        {dsPostgreSQL, "it's a \"table\"", "\"it's a \"\"table\"\"\""},
        {dsMySql, "`it's a ``t`", "`it's a ``t`"},
        {dsMySql, "shop.\"o d\"", "shop.`o d`"},
        {dsInterbase, "order", "\"ORDER\""},
        {dsSqlServer, "[dbo].[a]]b]", "[dbo].[a]]b]"},
        {dsSqLite, "my table", "\"my table\""},
    };
    for (const TCase &c : cases) {
        TReaderConnection connection;
        connection.ConnectionType = c.Kind;
        EXPECT_EQ(QuoteTableName(connection, QString::fromUtf8(c.Name)), QString::fromUtf8(c.Quoted))
            << c.Name;
    }
    SetReservedWordList({});
}

TEST(SqlNames, ThePreviewStatementFollowsTheKindAndTheRowLimit)
{
    struct TCase
    {
        TDataSourceType Kind;
        int Rows;
        bool LoadAll;
        const char *Sql;
    };
    // The blank in the name forces the quotes. LoadAll wins over the row count, and a count of 0
    // sets no limit. Oracle puts rowid first, so the star after it has to carry the table's name.
    const TCase cases[] = {
        {dsPostgreSQL, 250, false, "select * from \"a b\" limit 250"},
        {dsPostgreSQL, 250, true, "select * from \"a b\""},
        {dsOracle, 250, false, "select rowid,\"a b\".* from \"a b\""},
        {dsMySql, 10, false, "select * from `a b` limit 0,10"},
        {dsInterbase, 10, false, "select first 10 \"a b\".* from \"a b\""},
        {dsSqlServer, 10, false, "select top 10 [a b].* from [a b]"},
        {dsODBC, 10, false, "select * from \"a b\""},
        {dsSqLite, 0, false, "select * from \"a b\""},
    };
    for (const TCase &c : cases) {
        TReaderConnection connection;
        connection.ConnectionType = c.Kind;
        EXPECT_EQ(TablePreviewSql(connection, QStringLiteral("a b"), c.Rows, c.LoadAll),
                  QString::fromUtf8(c.Sql));
    }
    TReaderConnection mysql;
    mysql.ConnectionType = dsMySql;
    EXPECT_EQ(TableCountSql(mysql, QStringLiteral("a`b")),
              QStringLiteral("select count(*) as rec_count from `a``b`"));
}

TEST(SqlSelectSource, OnlyPlainColumnsOfOneTableAreTheTablesRows)
{
    struct TCase
    {
        const char *Sql;
        const char *Table; // null: not one table's rows
        // Compared only when Table is set; the 0 of the other cases is not looked at.
        int Items;
    };
    // DISTINCT, TOP 10 and FIRST 5 do not count as items, so the second case has three. A comma in
    // order by adds no table, and a group by inside a where subquery does not matter, while one on
    // the outer select rules the statement out.
    const TCase cases[] = {
        {"select * from public.\"Order Lines\" where id > 3 order by id, name limit 5",
         "public.\"Order Lines\"", 1},
        {"SELECT DISTINCT TOP 10 t.*, name AS n, \"Id\" from dbo.t as t;", "dbo.t", 3},
        {"select first 5 a, b from t", "t", 2},
        {"select rowid, t.* from t", "t", 2},
        {"select a from t1, t2", nullptr, 0},
        {"select a from t1 join t2 on t1.x = t2.x", nullptr, 0},
        {"select a from t left join u on 1 = 1", nullptr, 0},
        {"select a, count(*) from t group by a", nullptr, 0},
        {"select a from t union select a from u", nullptr, 0},
        {"select a from (select a from t) x", nullptr, 0},
        {"select * from generate_series(1, 3)", nullptr, 0},
        {"with x as (select 1) select * from x", nullptr, 0},
        {"select a from t where b in (select b from u group by b)", "t", 1},
    };
    for (const TCase &c : cases) {
        const TSelectSource source = ParseSelectSource(QString::fromUtf8(c.Sql), TSqlSyntax::Standard);
        EXPECT_EQ(source.SingleTable, c.Table != nullptr) << c.Sql;
        if (c.Table) {
            EXPECT_EQ(source.Table, QString::fromUtf8(c.Table)) << c.Sql;
            EXPECT_EQ(source.Items.size(), c.Items) << c.Sql;
        }
    }
    // An item that starts with a column is still an expression once something is added to it. For
    // "name as id" the Name is the table's column and not the alias.
    const TSelectSource renamed = ParseSelectSource(
        QStringLiteral("select id + 1, name as id, \"Id\", rowid from t"), TSqlSyntax::Oracle);
    ASSERT_EQ(renamed.Items.size(), 4);
    EXPECT_EQ(renamed.Items[0].Kind, TSelectItem::Expression);
    EXPECT_EQ(renamed.Items[1].Kind, TSelectItem::Column);
    EXPECT_EQ(renamed.Items[1].Name, QStringLiteral("name"));
    EXPECT_TRUE(renamed.Items[2].Quoted);
    EXPECT_EQ(renamed.Items[3].Kind, TSelectItem::RowId);
}

} // namespace
} // namespace ferrolin
