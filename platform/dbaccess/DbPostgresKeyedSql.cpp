/*
 * Builds the text of one data-modifying WITH statement from lists of SQL fragments that a single
 * pass over the columns fills. In that text the parameter arrays are unnested into rows, the rows
 * of one round are picked as b, and a further step writes them and returns what it touched. The
 * closing SELECT turns those returned rows into answers joined by UNION ALL, the last of which
 * tells how many rounds there are. The code only assembles text, so the caller binds the arrays
 * and the round's number in the same order as the columns.
 */
#include "platform/dbaccess/DbPostgresKeyedSql.h"

namespace ferrolin {

QString PgKeyedRoundSql(TDbKeyedRows::TAction Action, const QString &Table,
                        const std::vector<TPgKeyedColumn> &Columns, bool UniqueKey, bool DistinctKeys)
{
    const int n = int(Columns.size());
    QStringList keys;
    QStringList nullKeys;
    QStringList sets;
    QStringList names;
    QStringList picks;
    QStringList arrays;
    QStringList aliases;
    QStringList keyNames;
    QStringList excluded;
    QStringList returned;
    QStringList matched;
    QString partition;
    for (int p = 0; p < n; ++p) {
        const TPgKeyedColumn &column = Columns[size_t(p)];
        // Aliases count from 0 and parameters from 1: the first column is b.v0 and comes from $1.
        const QString v = QStringLiteral("b.v") + QString::number(p);
        aliases << QStringLiteral("v") + QString::number(p);
        arrays << QStringLiteral("$%1::%2[]").arg(p + 1).arg(column.Type);
        names << column.Name;
        picks << v;
        if (column.Key) {
            keys << QStringLiteral("t.") + column.Name + QStringLiteral(" = ") + v;
            keyNames << column.Name;
            // RETURNING of the insert sees the target row but not b, so the keys come back as k0,
            // k1 and so on, and are joined to b to find the source row's o.
            returned << QStringLiteral("t.%1 as k%2").arg(column.Name).arg(p);
            matched << QStringLiteral("i.k%1 = b.v%1").arg(p);
            nullKeys << QStringLiteral("v.v%1 is null").arg(p);
            // The trailing comma is needed: the CASE over the null keys follows as the last
            // partition term.
            partition += QStringLiteral("v.v%1, ").arg(p);
        } else {
            sets << column.Name + QStringLiteral(" = ") + v;
            excluded << column.Name + QStringLiteral(" = excluded.") + column.Name;
        }
    }
    const bool update = Action != TDbKeyedRows::TAction::Delete;
    // A delete needs only keys; its other columns are still unnested but not used.
    if (keys.isEmpty() || (update && sets.isEmpty()))
        return QString();
    const QString table = Table + QStringLiteral(" t");
    const QString on = keys.join(QStringLiteral(" and "));
    // The ordinality o is the row's place in the arrays, from 1; it orders the rows and names them
    // in the answers.
    const QString rows = QStringLiteral("unnest(") + arrays.join(QStringLiteral(", ")) +
                         QStringLiteral(") with ordinality as v(") + aliases.join(QStringLiteral(", ")) +
                         QStringLiteral(", o)");
    // With three columns the arrays are $1 to $3 and the round is $4.
    const QString round = QString::number(n + 1);
    const auto answer = [](TPgRoundAnswer A) { return QString::number(int(A)); };
    // Keys known to be distinct need no numbering: the batch is its one round.
    const bool oneRound = DistinctKeys && UniqueKey && Action == TDbKeyedRows::TAction::AddOrUpdate;
    QString text;
    QString rounds =
        QStringLiteral(" union all select ") + answer(TPgRoundAnswer::Rounds) + QStringLiteral(", 0, ");
    if (oneRound) {
        text = QStringLiteral("with b as (select * from ") + rows + QStringLiteral(")");
        // Nothing is numbered here, so the round's number is answered back as the count: a caller
        // passing 1 reads one round. This also keeps the last parameter in use.
        rounds += QStringLiteral("$") + round + QStringLiteral("::int");
    } else {
        // Keys A, B, A, null, null get r = 1, 1, 2, 1, 1, so two rounds. PARTITION BY would put
        // null keys together; the CASE adds their own o, which keeps each apart, and is null for
        // the other rows.
        text = QStringLiteral("with s as (select v.*, row_number() over (partition by ") + partition +
               QStringLiteral("case when ") + nullKeys.join(QStringLiteral(" or ")) +
               QStringLiteral(" then v.o end order by v.o) as r from ") + rows + QStringLiteral(")");
        text += QStringLiteral(", b as (select * from s where r = $") + round + QStringLiteral("::int)");
        rounds += QStringLiteral("(select max(r) from s)");
    }
    // The writing step returns b.o once per target row, so if source row 5 matches three target
    // rows the answer is (2, 5, 3).
    const QString changed =
        QStringLiteral(" select ") + answer(TPgRoundAnswer::Changed) + QStringLiteral(", o, count(*) from ");
    switch (Action) {
    case TDbKeyedRows::TAction::AddOrUpdate:
        if (UniqueKey) {
            // A row the index finds was there before the round (its keys are distinct): updated,
            // which leaves the row version's xmax set; the others are inserted.
            text += QStringLiteral(", i as (insert into ") + Table + QStringLiteral(" as t (") +
                    names.join(QStringLiteral(", ")) + QStringLiteral(") select ") +
                    picks.join(QStringLiteral(", ")) + QStringLiteral(" from b order by b.o on conflict (") +
                    keyNames.join(QStringLiteral(", ")) + QStringLiteral(") do update set ") +
                    excluded.join(QStringLiteral(", ")) + QStringLiteral(" returning t.xmax = 0 as n, ") +
                    returned.join(QStringLiteral(", ")) + QStringLiteral(")") + QStringLiteral(" select ") +
                    answer(TPgRoundAnswer::Changed) + QStringLiteral(", b.o, count(*) from i join b on ") +
                    matched.join(QStringLiteral(" and ")) +
                    QStringLiteral(" where not i.n group by b.o union all select ") +
                    answer(TPgRoundAnswer::Inserted) + QStringLiteral(", 0, count(*) from i where i.n") +
                    rounds;
            break;
        }
        // The update finds the rows whose key exists in the statement's snapshot (as a count of the
        // key would, before anything is written), and only the others are inserted, as the row's own
        // statement does.
        text += QStringLiteral(", u as (update ") + table + QStringLiteral(" set ") +
                sets.join(QStringLiteral(", ")) + QStringLiteral(" from b where ") + on +
                QStringLiteral(" returning b.o), i as (insert into ") + Table + QStringLiteral(" (") +
                names.join(QStringLiteral(", ")) + QStringLiteral(") select ") +
                picks.join(QStringLiteral(", ")) +
                QStringLiteral(" from b where b.o not in (select o from u) order by b.o returning 1)") +
                changed + QStringLiteral("u group by o union all select ") +
                answer(TPgRoundAnswer::Inserted) + QStringLiteral(", 0, count(*) from i") + rounds;
        break;
    // A source row that matches nothing gets no answer row. An UPDATE joined to two source rows of
    // one key would apply just one of them, so the rounds must keep such rows apart.
    case TDbKeyedRows::TAction::Update:
        text += QStringLiteral(", u as (update ") + table + QStringLiteral(" set ") +
                sets.join(QStringLiteral(", ")) + QStringLiteral(" from b where ") + on +
                QStringLiteral(" returning b.o)") + changed + QStringLiteral("u group by o") + rounds;
        break;
    case TDbKeyedRows::TAction::Delete:
        text += QStringLiteral(", d as (delete from ") + table + QStringLiteral(" using b where ") + on +
                QStringLiteral(" returning b.o)") + changed + QStringLiteral("d group by o") + rounds;
        break;
    }
    return text;
}

} // namespace ferrolin
