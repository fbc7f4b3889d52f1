/*
 * Keeps a query as tables, joins and fields that refer to tables by index, and turns it into
 * SELECT text for one database dialect. The editing methods keep those indexes in step when a
 * table goes. A TQbSqlForm carries the dialect's choices, such as where a row limit stands and how
 * a sorted union member is written. GenerateUnionSql picks a writer for each subquery by its
 * place, and those writers come down to GenerateQuerySql and then selectSql. UnionSqlProblem tests
 * the same conditions as the writers and words what the chosen form cannot express, so a change to
 * one side usually needs the other changed too.
 */
#include "workbench/querybuilder/QueryModelUn.h"

#include <QSet>

#include <algorithm>

namespace ferrolin {

const QStringList &JoinTypeCaptions()
{
    // The order matches JoinWords, which selectSql indexes by join type, so a new type needs its
    // place in both lists.
    static const QStringList captions{QStringLiteral("Inner"), QStringLiteral("Left outer"),
                                      QStringLiteral("Right outer"), QStringLiteral("Full outer")};
    return captions;
}

const QStringList &AggregateCaptions()
{
    // The first entry is empty and stands for no aggregate. The order is that of AggregateWords,
    // which fieldExpression indexes by the field's Aggregate value.
    static const QStringList captions{QString(),
                                      QStringLiteral("Count"),
                                      QStringLiteral("Sum"),
                                      QStringLiteral("Avg"),
                                      QStringLiteral("Min"),
                                      QStringLiteral("Max")};
    return captions;
}

const QStringList &SortCaptions()
{
    static const QStringList captions{QString(), QStringLiteral("Ascending"), QStringLiteral("Descending")};
    return captions;
}

const QStringList &UnionOpCaptions()
{
    // These captions are also SQL: GenerateUnionSql writes the entry at the operator's index
    // between two subqueries, except for EXCEPT, whose word comes from the dialect. Translating or
    // reordering them would change the generated statement.
    static const QStringList captions{QStringLiteral("UNION"), QStringLiteral("UNION ALL"),
                                      QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT")};
    return captions;
}

// Builds the form from the dialect's own description. Members not set here, OuterJoinPlus among
// them, keep the value a new TQbSqlForm has, so a caller wanting "(+)" joins sets that afterwards.
TQbSqlForm DefaultSqlForm(TQuerySyntax Dialect, bool QuoteAll)
{
    const TDbDialect &d = DbDialectOf(Dialect);
    TQbSqlForm form;
    form.Dialect = Dialect;
    form.QuoteAll = QuoteAll;
    form.Limit = d.RowLimit;
    // Without EXCEPT and INTERSECT only the two plain unions remain on offer; otherwise the form's
    // initial list stands.
    if (!d.ExceptIntersect)
        form.UnionOps = {uoUnion, uoUnionAll};
    form.SortedMember = d.SortedMember;
    return form;
}

// Puts an empty query right after the active one and makes it active. The reference points into
// Subqueries, so a later insertion or removal there can leave it dangling.
TQbQuery &TQbUnionQuery::AddSubquery()
{
    Subqueries.insert(Subqueries.begin() + Active + 1, TQbQuery());
    ++Active;
    return ActiveQuery();
}

TQbQuery &TQbUnionQuery::CopySubquery()
{
    // The copy is complete before the insertion, which may move the elements of Subqueries. It
    // joins its predecessor by a plain UNION whatever operator the source had.
    TQbQuery copy = ActiveQuery();
    copy.UnionOp = uoUnion;
    Subqueries.insert(Subqueries.begin() + Active + 1, std::move(copy));
    ++Active;
    return ActiveQuery();
}

void TQbUnionQuery::RemoveSubquery(int Index)
{
    // The last remaining subquery is never removed, so an active one still exists afterwards.
    if (Subqueries.size() < 2 || Index < 0 || Index >= int(Subqueries.size()))
        return;
    Subqueries.erase(Subqueries.begin() + Index);
    // Keeps the same subquery active when an earlier one goes: with Active 2, removing index 0
    // gives 1. When the active one itself goes, its successor takes over, or the new last one if
    // there is none: of three with Active 2, removing index 2 gives 1.
    Active = std::min(Active > Index ? Active - 1 : Active, int(Subqueries.size()) - 1);
}

namespace {

const char *const AggregateWords[] = {"", "COUNT", "SUM", "AVG", "MIN", "MAX"};
const char *const JoinWords[] = {"INNER JOIN", "LEFT OUTER JOIN", "RIGHT OUTER JOIN", "FULL OUTER JOIN"};

bool sameName(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

// Gives the join type that keeps the meaning when the two tables change places: left and right
// swap, while inner and full read the same both ways.
TQbJoinType mirrored(TQbJoinType Type)
{
    return Type == jtLeft ? jtRight : Type == jtRight ? jtLeft : Type;
}

QString fieldReference(const TQbQuery &Query, const TQbField &Field, TQuerySyntax Dialect, bool QuoteAll)
{
    // A negative table index means a field of no particular table, written as a bare star. With
    // the Count aggregate, fieldExpression makes COUNT(*) of it.
    if (Field.Table < 0)
        return QStringLiteral("*");
    const QString table = TableReference(Query, Field.Table, Dialect, QuoteAll);
    if (Field.Column == QLatin1String("*"))
        return table + QStringLiteral(".*");
    return table + u'.' + QuoteSqlName(Dialect, Field.Column, QuoteAll);
}

QString fieldExpression(const TQbQuery &Query, const TQbField &Field, TQuerySyntax Dialect, bool QuoteAll)
{
    const QString reference = fieldReference(Query, Field, Dialect, QuoteAll);
    if (Field.Aggregate == agNone)
        return reference;
    return QString::fromLatin1(AggregateWords[Field.Aggregate]) + u'(' + reference + u')';
}

// "> 10" stays; a bare value is compared for equality.
QString criteriaText(const QString &Criteria)
{
    const QString c = Criteria.trimmed();
    // The word operators carry a trailing space or bracket so that a value merely beginning with
    // the same letters, such as "Income", is not taken for IN. Longer signs need no entry of their
    // own: "<=" and "<>" are caught by "<". A bare "10" becomes "= 10".
    static const QStringList operators{
        QStringLiteral("="),    QStringLiteral("<"),      QStringLiteral(">"),
        QStringLiteral("!="),   QStringLiteral("LIKE "),  QStringLiteral("IN "),
        QStringLiteral("IN("),  QStringLiteral("IS "),    QStringLiteral("BETWEEN "),
        QStringLiteral("NOT "), QStringLiteral("ILIKE "), QStringLiteral("SIMILAR ")};
    for (const QString &op : operators)
        if (c.startsWith(op, Qt::CaseInsensitive))
            return c;
    return QStringLiteral("= ") + c;
}

bool grouping(const TQbQuery &Query)
{
    return std::any_of(Query.Fields.begin(), Query.Fields.end(), [](const TQbField &F) {
        // An aggregate counts only if it reaches the statement, through the output, a criterion or
        // the sort. One that is set on an otherwise unused field must not force a GROUP BY.
        return F.Aggregate != agNone && (F.Output || !F.Criteria.trimmed().isEmpty() || F.Sort != soNone);
    });
}

// The fields the GROUP BY lists: every plain column shown or sorted by.
std::vector<const TQbField *> groupFields(const TQbQuery &Query)
{
    // Holds pointers into Query.Fields, so the result is valid only while the query lives and its
    // field list is unchanged. A plain column used just for a criterion is not listed, since its
    // condition goes into WHERE, before grouping.
    std::vector<const TQbField *> fields;
    if (!grouping(Query))
        return fields;
    for (const TQbField &f : Query.Fields)
        if (f.Aggregate == agNone && f.Table >= 0 && f.Column != QLatin1String("*") &&
            (f.Output || f.Sort != soNone))
            fields.push_back(&f);
    return fields;
}

std::vector<const TQbField *> sortedFields(const TQbQuery &Query)
{
    std::vector<const TQbField *> fields;
    for (const TQbField &f : Query.Fields)
        if (f.Sort != soNone)
            fields.push_back(&f);
    // Fields with a positive SortOrder come first by that number; the others get 1 << 30 and
    // follow. The sort is stable, so ties keep the field order: SortOrder 2, 0, 1 comes out as 1,
    // 2, 0.
    std::stable_sort(fields.begin(), fields.end(), [](const TQbField *A, const TQbField *B) {
        const int a = A->SortOrder > 0 ? A->SortOrder : 1 << 30;
        const int b = B->SortOrder > 0 ? B->SortOrder : 1 << 30;
        return a < b;
    });
    return fields;
}

} // namespace

// Takes the table over and returns its index, which joins and fields use to refer to it. A table
// that arrives with an alias keeps it unchecked; only an empty alias is tested for a clash.
int TQbQuery::AddTable(TQbTable Table)
{
    if (Table.Alias.isEmpty()) {
        bool taken = false;
        for (const TQbTable &t : Tables)
            taken = taken || sameName(t.Caption(), Table.Name);
        // Runs only if the plain name is taken, and tries numbers until one is free. With "Orders"
        // and "Orders1" present, another "Orders" becomes "Orders2".
        for (int n = 1; taken; ++n) {
            Table.Alias = Table.Name + QString::number(n);
            taken = false;
            for (const TQbTable &t : Tables)
                taken = taken || sameName(t.Caption(), Table.Alias);
        }
    }
    Tables.push_back(std::move(Table));
    return int(Tables.size()) - 1;
}

void TQbQuery::RemoveTable(int Index)
{
    if (Index < 0 || Index >= int(Tables.size()))
        return;
    Tables.erase(Tables.begin() + Index);
    // Joins of the removed table must go before the others are renumbered: afterwards the next
    // table bears the same index, and its joins would be deleted instead.
    std::erase_if(Joins, [Index](const TQbJoin &J) { return J.Left == Index || J.Right == Index; });
    for (TQbJoin &j : Joins) {
        // Indexes above the gap move down by one: after removing table 1, a join between tables 0
        // and 3 links 0 and 2.
        j.Left -= j.Left > Index ? 1 : 0;
        j.Right -= j.Right > Index ? 1 : 0;
    }
    std::erase_if(Fields, [Index](const TQbField &F) { return F.Table == Index; });
    // Fields without a table have a negative index and pass through both steps unchanged, because
    // Index is at least 0 here.
    for (TQbField &f : Fields)
        f.Table -= f.Table > Index ? 1 : 0;
}

// Refuses a join that links the same columns of the same tables, in either direction and whatever
// the letter case. The type is not compared, so a left join over columns already joined as inner
// is refused as well. Returns whether the join was added.
bool TQbQuery::AddJoin(const TQbJoin &Join)
{
    for (const TQbJoin &j : Joins) {
        const bool same = j.Left == Join.Left && j.Right == Join.Right &&
                          sameName(j.LeftColumn, Join.LeftColumn) &&
                          sameName(j.RightColumn, Join.RightColumn);
        const bool reversed = j.Left == Join.Right && j.Right == Join.Left &&
                              sameName(j.LeftColumn, Join.RightColumn) &&
                              sameName(j.RightColumn, Join.LeftColumn);
        if (same || reversed)
            return false;
    }
    Joins.push_back(Join);
    return true;
}

QStringList TQbQuery::KnownColumns(int Index) const
{
    // Starts with the table's own column list and adds names that fields and joins use but the
    // list lacks, so columns already in use appear even if the list is empty. Index must be a
    // valid table index.
    QStringList columns = Tables[size_t(Index)].Columns;
    for (const TQbField &f : Fields)
        if (f.Table == Index && f.Column != QLatin1String("*") && !columns.contains(f.Column))
            columns << f.Column;
    for (const TQbJoin &j : Joins) {
        if (j.Left == Index && !columns.contains(j.LeftColumn))
            columns << j.LeftColumn;
        if (j.Right == Index && !columns.contains(j.RightColumn))
            columns << j.RightColumn;
    }
    return columns;
}

QString TableReference(const TQbQuery &Query, int Index, TQuerySyntax Dialect, bool QuoteAll)
{
    const TQbTable &t = Query.Tables[size_t(Index)];
    // An alias replaces the whole name, schema included, because once a table has an alias in FROM
    // the rest of the statement refers to it by that alias.
    if (!t.Alias.isEmpty())
        return QuoteSqlName(Dialect, t.Alias, QuoteAll);
    QString name = QuoteSqlName(Dialect, t.Name, QuoteAll);
    if (!t.Schema.isEmpty() && !t.Procedure)
        name = QuoteSqlName(Dialect, t.Schema, QuoteAll) + u'.' + name;
    return name;
}

QString FieldSql(const TQbQuery &Query, const TQbField &Field, TQuerySyntax Dialect, bool QuoteAll)
{
    return fieldExpression(Query, Field, Dialect, QuoteAll);
}

QString GenerateQuerySql(const TQbQuery &Query, TQuerySyntax Dialect, bool QuoteAll)
{
    return GenerateQuerySql(Query, DefaultSqlForm(Dialect, QuoteAll));
}

namespace {

// Writes one SELECT clause by clause. The query must have at least one table, as FROM starts with
// table 0; GenerateQuerySql sees to that.
QString selectSql(const TQbQuery &Query, const TQbSqlForm &Form)
{
    const TQuerySyntax Dialect = Form.Dialect;
    const bool QuoteAll = Form.QuoteAll;
    // Zero means that no limit is written, so the later tests on top need not consider lfNone.
    const int top = Form.Limit == lfNone ? 0 : Query.Top;
    const auto source = [&](int Index) {
        const TQbTable &t = Query.Tables[size_t(Index)];
        if (t.Derived())
            return u'(' + t.SubQuery.trimmed() + QStringLiteral(") ") +
                   QuoteSqlName(Dialect, t.Alias, QuoteAll);
        QString name = QuoteSqlName(Dialect, t.Name, QuoteAll);
        if (!t.Schema.isEmpty())
            name = QuoteSqlName(Dialect, t.Schema, QuoteAll) + u'.' + name;
        // Called without arguments: "p()", Firebird's "p", Oracle's "TABLE(p())".
        if (t.Procedure)
            name = QLatin1String(DbDialectOf(Dialect).ProcedureRowsCall).arg(name);
        if (!t.Alias.isEmpty())
            name += u' ' + QuoteSqlName(Dialect, t.Alias, QuoteAll);
        return name;
    };

    QStringList items;
    for (const TQbField &f : Query.Fields) {
        if (!f.Output)
            continue;
        QString item = fieldExpression(Query, f, Dialect, QuoteAll);
        if (!f.Alias.trimmed().isEmpty())
            item += QStringLiteral(" AS ") + QuoteSqlName(Dialect, f.Alias.trimmed(), QuoteAll);
        items << item;
    }
    QString sql = QStringLiteral("SELECT ");
    // The place of the limit differs by form: FIRST goes before DISTINCT, both TOP forms after it,
    // and the remaining ones at the end of the statement.
    if (top > 0 && Form.Limit == lfFirst)
        sql += QStringLiteral("FIRST ") + QString::number(top) + u' ';
    if (Query.Distinct)
        sql += QStringLiteral("DISTINCT ");
    if (top > 0 && Form.Limit == lfTop)
        sql += QStringLiteral("TOP ") + QString::number(top) + u' ';
    if (top > 0 && Form.Limit == lfTopBracketed)
        sql += QStringLiteral("TOP (") + QString::number(top) + QStringLiteral(") ");
    sql += items.isEmpty() ? QStringLiteral("*") : items.join(QStringLiteral(", "));

    // Each join is written with the later of its two tables; Access wants every join but the last
    // in brackets.
    const int count = int(Query.Tables.size());
    const bool access = DbDialectOf(Dialect).BracketsJoins;
    QString from = source(0);
    QStringList where;
    // A full join not written as two left and right joins keeps the JOIN form rather than running
    // a different join; UnionSqlProblem names it.
    const bool plus = Form.OuterJoinPlus && std::none_of(Query.Joins.begin(), Query.Joins.end(),
                                                         [](const TQbJoin &J) { return J.Type == jtFull; });
    // Lists the tables with commas and puts the join conditions into WHERE, ahead of the criteria.
    // A left join of a to b gives "a.id = b.id(+)"; a table without a join stays a plain cross
    // product.
    for (int k = 1; k < count && plus; ++k) {
        from += QStringLiteral(", ") + source(k);
        for (const TQbJoin &j : Query.Joins) {
            if (std::max(j.Left, j.Right) != k || j.Left == j.Right)
                continue;
            // The side that may have no row is marked: the right of a left join.
            const QString plus = QStringLiteral("(+)");
            where << TableReference(Query, j.Left, Dialect, QuoteAll) + u'.' +
                         QuoteSqlName(Dialect, j.LeftColumn, QuoteAll) +
                         (j.Type == jtRight ? plus : QString()) + QStringLiteral(" = ") +
                         TableReference(Query, j.Right, Dialect, QuoteAll) + u'.' +
                         QuoteSqlName(Dialect, j.RightColumn, QuoteAll) +
                         (j.Type == jtLeft ? plus : QString());
        }
    }
    for (int k = 1; k < count && !plus; ++k) {
        QStringList conditions;
        TQbJoinType type = jtInner;
        for (const TQbJoin &j : Query.Joins) {
            // A join waits until the later of its tables is added, since ON may only name tables
            // already in FROM. A join of a table entry to itself is skipped.
            if (std::max(j.Left, j.Right) != k || j.Left == j.Right)
                continue;
            const bool kIsRight = j.Right == k;
            const int earlier = kIsRight ? j.Left : j.Right;
            const QString &earlierColumn = kIsRight ? j.LeftColumn : j.RightColumn;
            const QString &laterColumn = kIsRight ? j.RightColumn : j.LeftColumn;
            // The type is stored as seen from the join's left table, but the table being added
            // stands on the right in the text. With Left 2, Right 0 and a left join, table 2 is
            // added by RIGHT OUTER JOIN. If several joins end at this table, the first sets the
            // type and the others only add conditions.
            if (conditions.isEmpty())
                type = kIsRight ? j.Type : mirrored(j.Type);
            conditions << TableReference(Query, earlier, Dialect, QuoteAll) + u'.' +
                              QuoteSqlName(Dialect, earlierColumn, QuoteAll) + QStringLiteral(" = ") +
                              TableReference(Query, k, Dialect, QuoteAll) + u'.' +
                              QuoteSqlName(Dialect, laterColumn, QuoteAll);
        }
        if (conditions.isEmpty()) {
            from += access ? QStringLiteral(", ") + source(k) : QStringLiteral("\n  CROSS JOIN ") + source(k);
            continue;
        }
        // Brackets what has been built before the next join: three tables give "(a JOIN b ON ...)
        // JOIN c ON ...". The first join has a single table on its left and needs none.
        if (access && k > 1)
            from = u'(' + from + u')';
        from += QStringLiteral("\n  ") + QString::fromLatin1(JoinWords[type]) + u' ' + source(k) +
                QStringLiteral(" ON ") + conditions.join(QStringLiteral(" AND "));
    }
    sql += QStringLiteral("\nFROM ") + from;

    QStringList having;
    // Criteria count for hidden fields too. Those on aggregates go to HAVING, as their values
    // exist only after grouping: "> 10" on a Sum gives "HAVING SUM(t.x) > 10".
    for (const TQbField &f : Query.Fields) {
        if (f.Criteria.trimmed().isEmpty() || f.Table < 0)
            continue;
        const QString condition =
            fieldExpression(Query, f, Dialect, QuoteAll) + u' ' + criteriaText(f.Criteria);
        (f.Aggregate == agNone ? where : having) << condition;
    }
    if (!where.isEmpty())
        sql += QStringLiteral("\nWHERE ") + where.join(QStringLiteral("\n  AND "));
    QStringList groups;
    for (const TQbField *f : groupFields(Query)) {
        const QString reference = fieldReference(Query, *f, Dialect, QuoteAll);
        // A column that is both shown and sorted by through two fields is listed once.
        if (!groups.contains(reference))
            groups << reference;
    }
    if (!groups.isEmpty())
        sql += QStringLiteral("\nGROUP BY ") + groups.join(QStringLiteral(", "));
    if (!having.isEmpty())
        sql += QStringLiteral("\nHAVING ") + having.join(QStringLiteral("\n  AND "));
    QStringList orders;
    for (const TQbField *f : sortedFields(Query))
        orders << fieldExpression(Query, *f, Dialect, QuoteAll) +
                      (f->Sort == soDescending ? QStringLiteral(" DESC") : QString());
    if (!orders.isEmpty())
        sql += QStringLiteral("\nORDER BY ") + orders.join(QStringLiteral(", "));
    if (top > 0 && Form.Limit == lfLimit)
        sql += QStringLiteral("\nLIMIT ") + QString::number(top);
    if (top > 0 && Form.Limit == lfRows)
        sql += QStringLiteral("\nROWS ") + QString::number(top);
    if (top > 0 && Form.Limit == lfFetchFirst)
        sql += QStringLiteral("\nFETCH FIRST ") + QString::number(top) + QStringLiteral(" ROWS ONLY");
    return sql;
}

// Oracle before 9 has no full join, and "(+)" marks one side only: the one full join of a query
// without sorting or aggregates is written as the rows of the left join, then the rows of the right
// join without a partner on the left. Its index, or -1 when the query is written as it stands.
int plusFullJoin(const TQbQuery &Query, const TQbSqlForm &Form)
{
    // Grouping would be done in each half separately, and an ORDER BY in the halves would not sort
    // the joined result, so such queries are not split.
    if (!Form.OuterJoinPlus || grouping(Query) || !sortedFields(Query).empty())
        return -1;
    int full = -1;
    for (size_t k = 0; k < Query.Joins.size(); ++k) {
        if (Query.Joins[k].Type != jtFull)
            continue;
        // A second full join would remain in both halves, where "(+)" cannot express it.
        if (full >= 0)
            return -1;
        full = int(k);
    }
    return full;
}

QString plusFullJoinSql(const TQbQuery &Query, const TQbSqlForm &Form, int Full)
{
    TQbQuery left = Query;
    left.Joins[size_t(Full)].Type = jtLeft;
    TQbQuery right = Query;
    TQbJoin &join = right.Joins[size_t(Full)];
    join.Type = jtRight;
    // A left row that matched has the value of the right one, so none matched where it is NULL.
    TQbField unmatched;
    unmatched.Table = join.Left;
    unmatched.Column = join.LeftColumn;
    // Hidden, so both halves keep the same output columns, as a union requires. The criterion
    // passes through criteriaText unchanged because it begins with "IS ".
    unmatched.Output = false;
    unmatched.Criteria = QStringLiteral("IS NULL");
    right.Fields.push_back(unmatched);
    // UNION also drops rows that occur in both halves, which DISTINCT asks for; UNION ALL keeps
    // repeated rows as the full join would return them.
    return selectSql(left, Form) +
           (Query.Distinct ? QStringLiteral("\nUNION\n") : QStringLiteral("\nUNION ALL\n")) +
           selectSql(right, Form);
}

bool limitsAfterOrder(const TQbQuery &Query, const TQbSqlForm &Form)
{
    return Query.Top > 0 && (Form.Limit == lfLimit || Form.Limit == lfRows || Form.Limit == lfFetchFirst);
}

bool limitsInSelect(const TQbQuery &Query, const TQbSqlForm &Form)
{
    return Query.Top > 0 && (Form.Limit == lfTop || Form.Limit == lfTopBracketed || Form.Limit == lfFirst);
}

// A subquery before the last of a union: an ORDER BY or a row limit at its end would be the whole
// union's, so it goes in brackets or into a derived table. A sort without a row limit decides no row
// of the union: where the server takes it in neither (or, for TOP, in a derived table only with a
// TOP), it is left out.
QString unionMemberSql(const TQbQuery &Query, const TQbSqlForm &Form, int Number)
{
    const bool sorted = !sortedFields(Query).empty();
    // A full join written in two halves contains a union of its own. It is wrapped whatever
    // SortedMember says, so that the surrounding operators apply to its complete result.
    const bool emulated = plusFullJoin(Query, Form) >= 0;
    if (!sorted && !limitsAfterOrder(Query, Form) && !emulated)
        return GenerateQuerySql(Query, Form);
    const bool topForm = Form.Limit == lfTop || Form.Limit == lfTopBracketed;
    if (!emulated && (Form.SortedMember == umNone || (topForm && Query.Top == 0))) {
        // Here the sort decides which rows the limit keeps, so it is not dropped; UnionSqlProblem
        // reports this case.
        if (limitsInSelect(Query, Form) && Form.SortedMember == umNone)
            return GenerateQuerySql(Query, Form);
        TQbQuery unsorted = Query;
        for (TQbField &f : unsorted.Fields)
            f.Sort = soNone;
        return GenerateQuerySql(unsorted, Form);
    }
    const QString sql = GenerateQuerySql(Query, Form);
    if (Form.SortedMember == umBracketed)
        return u'(' + sql + u')';
    // The alias is a plain name in every dialect.
    return QStringLiteral("SELECT * FROM (\n") + sql + QStringLiteral("\n) u") + QString::number(Number);
}

// The place of an output field among the statement's columns, from 1; 0 for one not shown.
int outputPosition(const TQbQuery &Query, const TQbField &Field)
{
    int position = 0;
    for (const TQbField &f : Query.Fields) {
        position += f.Output ? 1 : 0;
        if (&f == &Field)
            return f.Output ? position : 0;
    }
    return 0;
}

// The last subquery of a union. Its row limit is its own, as the others' are, so it is written as
// theirs are: at the end of the statement a limit would be the whole union's on some servers and the
// subquery's on others. Its sort without a limit sorts the union, whose ORDER BY takes the output
// columns by place: the servers refuse a table's column there, and names are the first subquery's.
QString lastMemberSql(const TQbQuery &Query, const TQbSqlForm &Form, int Number)
{
    // A limit that will be written, or a split full join, needs the same wrapping as in the
    // earlier subqueries. Past this point no limit ends the text, so an ORDER BY can be appended
    // to it.
    if ((Query.Top > 0 && Form.Limit != lfNone) || plusFullJoin(Query, Form) >= 0)
        return unionMemberSql(Query, Form, Number);
    TQbQuery unsorted = Query;
    for (TQbField &f : unsorted.Fields)
        f.Sort = soNone;
    QStringList orders;
    // Walks the original query, not the unsorted copy: the copy has lost its sorts, and
    // outputPosition needs addresses from the query it is given. A sort on the second output
    // column gives "ORDER BY 2"; hidden fields are left out, and UnionSqlProblem names them.
    for (const TQbField *f : sortedFields(Query)) {
        if (const int position = outputPosition(Query, *f))
            orders << QString::number(position) +
                          (f->Sort == soDescending ? QStringLiteral(" DESC") : QString());
    }
    QString sql = GenerateQuerySql(unsorted, Form);
    if (!orders.isEmpty())
        sql += QStringLiteral("\nORDER BY ") + orders.join(QStringLiteral(", "));
    return sql;
}

} // namespace

QString GenerateQuerySql(const TQbQuery &Query, const TQbSqlForm &Form)
{
    // A query without tables gives an empty text, which also keeps selectSql from reading a table
    // 0 that is not there.
    if (Query.Tables.empty())
        return QString();
    const int full = plusFullJoin(Query, Form);
    return full >= 0 ? plusFullJoinSql(Query, Form, full) : selectSql(Query, Form);
}

QString GenerateUnionSql(const TQbUnionQuery &Query, const TQbSqlForm &Form)
{
    // Subqueries without tables are set aside first, so that "last" means the last one written and
    // no operator is left without a partner.
    std::vector<const TQbQuery *> written;
    for (const TQbQuery &q : Query.Subqueries)
        if (!q.Tables.empty())
            written.push_back(&q);
    QString sql;
    for (size_t k = 0; k < written.size(); ++k) {
        const TQbQuery &q = *written[k];
        // A lone query takes the third branch and keeps its own ORDER BY and limit, without
        // wrapping or column places.
        const QString part = k + 1 < written.size() ? unionMemberSql(q, Form, int(k) + 1)
                             : k > 0                ? lastMemberSql(q, Form, int(k) + 1)
                                                    : GenerateQuerySql(q, Form);
        if (!sql.isEmpty()) {
            // The operator belongs to the subquery after it, so that of the first written one is
            // not used.
            const TQbUnionOp op = Form.UnionOps.contains(q.UnionOp) ? q.UnionOp : uoUnion;
            // Oracle's name for EXCEPT is MINUS.
            const QString word =
                op == uoExcept ? QLatin1String(DbDialectOf(Form.Dialect).ExceptWord) : UnionOpCaptions()[op];
            sql += u'\n' + word + u'\n';
        }
        sql += part;
    }
    return sql;
}

// Returns the first problem found, or an empty text if none of the tested cases applies.
QString UnionSqlProblem(const TQbUnionQuery &Query, const TQbSqlForm &Form)
{
    int number = 0;
    int last = 0;
    for (const TQbQuery &q : Query.Subqueries)
        last += q.Tables.empty() ? 0 : 1;
    for (const TQbQuery &q : Query.Subqueries) {
        if (q.Tables.empty())
            continue;
        // Counts only subqueries with tables, as GenerateUnionSql does, so the number in a message
        // is the place among the written ones.
        ++number;
        const QString name = QStringLiteral("Union subquery ") + QString::number(number);
        const std::vector<const TQbField *> sorted = sortedFields(q);
        if (last > 1 && Form.SortedMember == umNone && limitsInSelect(q, Form) && !sorted.empty())
            return name + QStringLiteral(": this server sorts a union as a whole only, so a subquery cannot "
                                         "sort its limited rows");
        // Mirrors the choice in lastMemberSql: only without a written limit does the last
        // subquery's sort become the ORDER BY of the union, where a hidden field has no place to
        // name.
        if (last > 1 && number == last && (q.Top == 0 || Form.Limit == lfNone) &&
            std::any_of(sorted.begin(), sorted.end(), [](const TQbField *F) { return !F->Output; }))
            return name + QStringLiteral(": a union is sorted by its output columns only");
        const auto full = [](const TQbJoin &J) { return J.Type == jtFull; };
        // A full join is reported only if plusFullJoin cannot split it, which is when selectSql
        // falls back to the JOIN form.
        if (Form.OuterJoinPlus && std::any_of(q.Joins.begin(), q.Joins.end(), full) &&
            plusFullJoin(q, Form) < 0)
            return name +
                   QStringLiteral(": this server writes a full outer join only as one, without sorting "
                                  "or aggregates");
    }
    return QString();
}

} // namespace ferrolin
