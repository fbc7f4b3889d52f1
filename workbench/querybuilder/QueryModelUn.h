#pragma once

// The query the builder edits: the chosen tables (catalogue objects or derived tables), the joins
// between them and the column grid (output, alias, aggregate, criteria, sort), the SELECT statement
// written from it in a connection's dialect, and the way back from a statement to the query. A
// statement is a list of union subqueries joined by UNION, UNION ALL, EXCEPT or INTERSECT. Only
// statements the query can hold entirely are read back; anything else (other expressions, comments,
// a row limit the server's form does not write) is refused with the place where reading stopped, so
// the builder never rewrites a statement into a different one.

#include "workbench/querybuilder/QuerySyntaxUn.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace ferrolin {

struct TQbTable
{
    // The catalogue object; a derived table has no Name.
    QString Schema;
    QString Name;
    // A derived table: its SELECT statement, without the brackets.
    QString SubQuery;
    // The name the statement refers to the table by; a derived table always has one.
    QString Alias;
    // The columns as the catalogue keeps them, for the diagram and for reading statements back.
    QStringList Columns;
    // A stored procedure or function that returns rows, called without arguments; the statement
    // refers to it by its name alone, as the servers want.
    bool Procedure = false;

    bool Derived() const { return !SubQuery.isEmpty(); }
    // What the diagram and the grid call it: the alias, else the name.
    QString Caption() const { return Alias.isEmpty() ? Name : Alias; }
};

enum TQbJoinType : int
{
    jtInner,
    jtLeft,
    jtRight,
    jtFull
};
const QStringList &JoinTypeCaptions();

// Left's column equals Right's column; Type as in "Left LEFT JOIN Right".
struct TQbJoin
{
    int Left = 0;
    QString LeftColumn;
    int Right = 0;
    QString RightColumn;
    TQbJoinType Type = jtInner;

    bool operator==(const TQbJoin &) const = default;
};

enum TQbAggregate : int
{
    agNone,
    agCount,
    agSum,
    agAvg,
    agMin,
    agMax
};
const QStringList &AggregateCaptions();

enum TQbSort : int
{
    soNone,
    soAscending,
    soDescending
};
const QStringList &SortCaptions();

// A row of the column grid. Table -1 with Column "*" stands for every column (or COUNT(*)).
struct TQbField
{
    int Table = -1;
    QString Column;
    bool Output = true;
    QString Alias;
    TQbAggregate Aggregate = agNone;
    // The condition after the column: "> 10", "= 'Paris'", "LIKE 'A%'", "IS NULL"; a bare value
    // means "=".
    QString Criteria;
    TQbSort Sort = soNone;
    // The place among the sorted fields, from 1; 0 sorts after those with a place, in grid order.
    int SortOrder = 0;

    bool operator==(const TQbField &) const = default;
};

// How a union subquery joins the one before it.
enum TQbUnionOp : int
{
    uoUnion,
    uoUnionAll,
    uoExcept,
    uoIntersect
};
const QStringList &UnionOpCaptions();

// The forms a server's version writes where the dialects differ.
struct TQbSqlForm
{
    TQuerySyntax Dialect = qsAnsi;
    bool QuoteAll = false;
    TQbLimitForm Limit = lfNone;
    // Oracle before 9: joins as conditions in WHERE, the outer side marked "(+)".
    bool OuterJoinPlus = false;
    // The set operators the server has, by TQbUnionOp.
    QList<TQbUnionOp> UnionOps{uoUnion, uoUnionAll, uoExcept, uoIntersect};
    TQbUnionMember SortedMember = umDerived;
};
// The forms of the dialect's newest server, as its record says.
TQbSqlForm DefaultSqlForm(TQuerySyntax Dialect, bool QuoteAll = false);

struct TQbQuery
{
    bool Distinct = false;
    // The rows kept at most; 0 keeps all.
    int Top = 0;
    // How the subquery joins the one before it in a union; the first one's is unused.
    TQbUnionOp UnionOp = uoUnion;
    std::vector<TQbTable> Tables;
    std::vector<TQbJoin> Joins;
    std::vector<TQbField> Fields;

    bool Empty() const { return Tables.empty(); }
    // Adds a table, with an alias when its name is taken already; its index.
    int AddTable(TQbTable Table);
    // Removes a table with its joins and fields.
    void RemoveTable(int Index);
    // Adds a join unless the same one exists; false then.
    bool AddJoin(const TQbJoin &Join);
    // The columns of table Index as far as they are known: the catalogue's, then those the
    // fields and joins name.
    QStringList KnownColumns(int Index) const;
};

// A query: its union subqueries (at least one), one of them the one the builder shows.
struct TQbUnionQuery
{
    std::vector<TQbQuery> Subqueries{TQbQuery()};
    int Active = 0;

    TQbQuery &ActiveQuery() { return Subqueries[size_t(Active)]; }
    const TQbQuery &ActiveQuery() const { return Subqueries[size_t(Active)]; }
    // Adds an empty subquery after the active one, joined by UNION, and makes it active.
    TQbQuery &AddSubquery();
    // Adds a copy of the active subquery after it and makes the copy active.
    TQbQuery &CopySubquery();
    void RemoveSubquery(int Index);
};

// How the statement names table Index: its alias, else its qualified name.
QString TableReference(const TQbQuery &Query, int Index, TQuerySyntax Dialect, bool QuoteAll);
// A grid row's column or aggregate as the statement writes it, without its alias.
QString FieldSql(const TQbQuery &Query, const TQbField &Field, TQuerySyntax Dialect, bool QuoteAll);
// The SELECT statement of the query; empty for a query without tables.
QString GenerateQuerySql(const TQbQuery &Query, const TQbSqlForm &Form);
QString GenerateQuerySql(const TQbQuery &Query, TQuerySyntax Dialect, bool QuoteAll);
// The subqueries with tables, each joined to the one before by its operator (one the form lacks
// is written as UNION).
QString GenerateUnionSql(const TQbUnionQuery &Query, const TQbSqlForm &Form);
// Why the server would refuse the statement GenerateUnionSql writes, naming the subquery; empty
// when it takes it.
QString UnionSqlProblem(const TQbUnionQuery &Query, const TQbSqlForm &Form);

// The columns of a catalogue object (empty when unknown), for reading statements back.
using TQbColumnsLookup = std::function<QStringList(const QString &Schema, const QString &Name)>;

// Reads Sql back into Query; false with Error and the position (from 0) where reading stopped, and
// Refused set when the statement may be sound SQL the query cannot hold (rather than malformed).
// Query is only changed on success.
bool ParseQuerySql(const QString &Sql, const TQbSqlForm &Form, const TQbColumnsLookup &ColumnsOf,
                   TQbQuery &Query, QString &Error, qsizetype &ErrorPos, bool *Refused = nullptr);
bool ParseQuerySql(const QString &Sql, TQuerySyntax Dialect, const TQbColumnsLookup &ColumnsOf,
                   TQbQuery &Query, QString &Error, qsizetype &ErrorPos);
// Reads a statement of union subqueries; the first is active. Refused where a set operator the form
// lacks joins two of them.
bool ParseUnionSql(const QString &Sql, const TQbSqlForm &Form, const TQbColumnsLookup &ColumnsOf,
                   TQbUnionQuery &Query, QString &Error, qsizetype &ErrorPos, bool *Refused = nullptr);

} // namespace ferrolin
