// The statement of a round of keyed rows on PostgreSQL, written without a server: the text of each
// action over a key and a value column, and the column sets that cannot run as a whole.
#include "platform/dbaccess/DbPostgresKeyedSql.h"

#include <gtest/gtest.h>

namespace ferrolin::test {
namespace {

TEST(PgKeyedRoundSql, EachActionOverItsArrays)
{
    using A = TDbKeyedRows::TAction;
    const std::vector<TPgKeyedColumn> keyAndName{{QStringLiteral("id"), QStringLiteral("integer"), true},
                                                 {QStringLiteral("\"Name\""), QStringLiteral("text"), false}};
    const QString rounds = QStringLiteral(
        "with s as (select v.*, row_number() over (partition by v.v0, case when v.v0 is null then v.o end "
        "order by v.o) as r from unnest($1::integer[], $2::text[]) with ordinality as v(v0, v1, o)), "
        "b as (select * from s where r = $3::int)");
    const QString maxRound = QStringLiteral(" union all select 0, 0, (select max(r) from s)");
    struct Case
    {
        A Action;
        std::vector<TPgKeyedColumn> Columns;
        QString Sql;
        bool UniqueKey = false;
        bool DistinctKeys = false;
    };
    const Case cases[] = {
        {A::AddOrUpdate, keyAndName,
         rounds +
             QStringLiteral(
                 ", u as (update sales.t t set \"Name\" = b.v1 from b where t.id = b.v0 returning b.o), "
                 "i as (insert into sales.t (id, \"Name\") select b.v0, b.v1 from b where b.o not in "
                 "(select o from u) order by b.o returning 1) select 2, o, count(*) from u group by o "
                 "union all select 3, 0, count(*) from i") +
             maxRound},
        // A unique index on the key: one insert that updates what it finds through the index.
        {A::AddOrUpdate, keyAndName,
         rounds +
             QStringLiteral(
                 ", i as (insert into sales.t as t (id, \"Name\") select b.v0, b.v1 from b order by b.o on "
                 "conflict (id) do update set \"Name\" = excluded.\"Name\" returning t.xmax = 0 as n, t.id "
                 "as "
                 "k0) select 2, b.o, count(*) from i join b on i.k0 = b.v0 where not i.n group by b.o union "
                 "all "
                 "select 3, 0, count(*) from i where i.n") +
             maxRound,
         true},
        // Keys known to be distinct: the whole batch, unnumbered, in one round.
        {A::AddOrUpdate, keyAndName,
         QStringLiteral(
             "with b as (select * from unnest($1::integer[], $2::text[]) with ordinality as v(v0, v1, o)), "
             "i as (insert into sales.t as t (id, \"Name\") select b.v0, b.v1 from b order by b.o on "
             "conflict (id) do update set \"Name\" = excluded.\"Name\" returning t.xmax = 0 as n, t.id as "
             "k0) select 2, b.o, count(*) from i join b on i.k0 = b.v0 where not i.n group by b.o union all "
             "select 3, 0, count(*) from i where i.n union all select 0, 0, $3::int"),
         true, true},
        // Without the unique index distinct keys change nothing: an update joins every equal key.
        {A::Update, keyAndName,
         rounds +
             QStringLiteral(
                 ", u as (update sales.t t set \"Name\" = b.v1 from b where t.id = b.v0 returning b.o) "
                 "select 2, o, count(*) from u group by o") +
             maxRound,
         false, true},
        {A::Update, keyAndName,
         rounds +
             QStringLiteral(
                 ", u as (update sales.t t set \"Name\" = b.v1 from b where t.id = b.v0 returning b.o) "
                 "select 2, o, count(*) from u group by o") +
             maxRound},
        {A::Delete, keyAndName,
         rounds +
             QStringLiteral(", d as (delete from sales.t t using b where t.id = b.v0 returning b.o) "
                            "select 2, o, count(*) from d group by o") +
             maxRound},
        // Two keys: both in the partition, either null makes a round of its own.
        {A::Delete,
         {{QStringLiteral("a"), QStringLiteral("bigint"), true},
          {QStringLiteral("b"), QStringLiteral("date"), true}},
         QStringLiteral(
             "with s as (select v.*, row_number() over (partition by v.v0, v.v1, case when v.v0 is "
             "null or v.v1 is null then v.o end order by v.o) as r from unnest($1::bigint[], "
             "$2::date[]) with ordinality as v(v0, v1, o)), b as (select * from s where r = $3::int), "
             "d as (delete from sales.t t using b where t.a = b.v0 and t.b = b.v1 returning b.o) "
             "select 2, o, count(*) from d group by o") +
             maxRound},
        // No key, or nothing to set: row by row.
        {A::Delete, {{QStringLiteral("a"), QStringLiteral("bigint"), false}}, QString()},
        {A::AddOrUpdate, {{QStringLiteral("a"), QStringLiteral("bigint"), true}}, QString()},
        {A::Update, {{QStringLiteral("a"), QStringLiteral("bigint"), true}}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Action));
        EXPECT_EQ(
            PgKeyedRoundSql(c.Action, QStringLiteral("sales.t"), c.Columns, c.UniqueKey, c.DistinctKeys),
            c.Sql);
    }
}

} // namespace
} // namespace ferrolin::test
