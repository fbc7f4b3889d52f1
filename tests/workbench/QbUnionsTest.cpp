// The builder's query as union subqueries and the forms each server's version writes: a union of
// two subqueries, and one whose first subquery sorts, written, read back and run on SQLite,
// PostgreSQL, MariaDB and Firebird; the dialect number of a connection and the syntax a dialect
// number selects; the row limit and outer joins as SQL Server, MySQL, Firebird and Oracle versions
// write them.
#include "workbench/querybuilder/QbSyntaxProviderUn.h"
#include "workbench/querybuilder/QueryModelUn.h"

#include "platform/dbaccess/DbAccess.h"
#include "support/TestBackends.h"
#include "support/TestServers.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsConnectionStrings.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// Both tables have the same columns, and Bob of Rome is in each while Ann and Cid, both of Oslo,
// are in one. The operators can then be told apart by their rows. One INSERT per row is a form
// that the four servers tested here accept.
const QStringList PeopleTables{
    QStringLiteral("CREATE TABLE staff (id INTEGER PRIMARY KEY, name VARCHAR(20), city VARCHAR(20))"),
    QStringLiteral("CREATE TABLE clients (id INTEGER PRIMARY KEY, name VARCHAR(20), city VARCHAR(20))"),
    QStringLiteral("INSERT INTO staff VALUES (1, 'Ann', 'Oslo')"),
    QStringLiteral("INSERT INTO staff VALUES (2, 'Bob', 'Rome')"),
    QStringLiteral("INSERT INTO clients VALUES (1, 'Cid', 'Oslo')"),
    QStringLiteral("INSERT INTO clients VALUES (2, 'Bob', 'Rome')")};

// Has the shape of the column lookup the parser calls with a schema and a table. It can ignore
// both arguments because the two tables have the same columns.
QStringList peopleColumns(const QString &, const QString &)
{
    return {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("city")};
}

// Names of one table in Oslo or Rome, as a subquery of the union.
TQbQuery namesOf(const QString &Table, const QString &City, TQbUnionOp Op)
{
    TQbQuery q;
    // The operator says how this subquery joins the one before it, so for the first subquery of a
    // union it has no effect on the statement.
    q.UnionOp = Op;
    q.AddTable(TQbTable{QString(), Table, QString(), QString(), peopleColumns({}, {})});
    TQbField name;
    name.Table = 0;
    name.Column = QStringLiteral("name");
    q.Fields.push_back(name);
    // The city field filters without being shown. It has to stay the last field: callers that want
    // the whole table remove the filter again with Fields.pop_back().
    TQbField city;
    city.Table = 0;
    city.Column = QStringLiteral("city");
    city.Output = false;
    city.Criteria = QStringLiteral("'") + City + u'\'';
    q.Fields.push_back(city);
    return q;
}

// Sorted because the servers may return a union in any order, with duplicates kept so that UNION
// ALL can be told from UNION.
QStringList namesRun(TDbConnection &Db, const QString &Sql)
{
    QStringList names;
    const std::unique_ptr<TDbQuery> rows = Db.Query(Sql);
    while (rows->Next())
        names << rows->Text(0);
    names.sort();
    return names;
}

// Each operator the form has, over the staff and clients of Oslo and Rome: written, run, read back
// and written again the same.
void checkUnions(TDbConnection &Db, const TQbSqlForm &Form)
{
    const QString staff = QStringLiteral("staff");
    const QString clients = QStringLiteral("clients");
    const QString oslo = QStringLiteral("Oslo");
    const QString rome = QStringLiteral("Rome");
    struct TCase
    {
        TQbUnionOp Op;
        std::vector<TQbQuery> Subqueries;
        QStringList Names;
    };
    // UNION ALL over the same four parts keeps both Bobs, where UNION keeps one. The EXCEPT case
    // is worked from left to right: Ann and Bob, less the clients of Rome, leaves Ann. INTERSECT
    // has two parts only, so its result does not hang on how tightly a server binds it against
    // UNION.
    const TCase cases[] = {
        {uoUnion,
         {namesOf(staff, oslo, uoUnion), namesOf(staff, rome, uoUnion), namesOf(clients, oslo, uoUnion),
          namesOf(clients, rome, uoUnion)},
         {QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cid")}},
        {uoUnionAll,
         {namesOf(staff, oslo, uoUnion), namesOf(staff, rome, uoUnionAll), namesOf(clients, oslo, uoUnionAll),
          namesOf(clients, rome, uoUnionAll)},
         {QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Bob"), QStringLiteral("Cid")}},
        {uoExcept,
         {namesOf(staff, oslo, uoUnion), namesOf(staff, rome, uoUnion), namesOf(clients, rome, uoExcept)},
         {QStringLiteral("Ann")}},
        {uoIntersect,
         {namesOf(staff, rome, uoUnion), namesOf(clients, rome, uoIntersect)},
         {QStringLiteral("Bob")}}};
    for (const TCase &c : cases) {
        // A form lists the operators its server has, and the cases outside that list are skipped,
        // so the same table serves different servers.
        if (!Form.UnionOps.contains(c.Op))
            continue;
        SCOPED_TRACE(UnionOpCaptions()[c.Op].toStdString());
        TQbUnionQuery query;
        query.Subqueries = c.Subqueries;
        const QString sql = GenerateUnionSql(query, Form);
        EXPECT_EQ(namesRun(Db, sql), c.Names) << sql.toStdString();

        TQbUnionQuery back;
        QString error;
        qsizetype position = 0;
        ASSERT_TRUE(ParseUnionSql(sql, Form, peopleColumns, back, error, position))
            << sql.toStdString() << ": " << error.toStdString();
        ASSERT_EQ(back.Subqueries.size(), query.Subqueries.size());
        EXPECT_EQ(back.Active, 0);
        // The text is compared rather than the structures: if the query read back writes the same
        // statement, nothing that matters to the SQL was lost. Active is checked apart, since it
        // does not show in the text.
        EXPECT_EQ(GenerateUnionSql(back, Form), sql);
    }
}

void createPeople(TDbConnection &Db)
{
    // The server databases can still hold the tables of an earlier run, so they are dropped first.
    // A failing DROP is expected on a new database and is swallowed; a failing CREATE or INSERT
    // below is not.
    for (const char *table : {"staff", "clients"}) {
        try {
            Db.ExecDirect(QStringLiteral("DROP TABLE ") + QLatin1String(table));
        } catch (const EZelError &) {
            // Not there yet.
        }
    }
    for (const QString &s : PeopleTables)
        Db.ExecDirect(s);
}

// Firebird keeps unquoted names in upper case.
TQbQuery upperNames(TQbQuery Query)
{
    // The query is passed by value, so the caller's stays in lower case. Tables, their column
    // lists and the fields change together, or the fields would no longer match the columns. The
    // criteria are left alone, because 'Oslo' is data and compared with its case.
    for (TQbTable &t : Query.Tables) {
        t.Name = t.Name.toUpper();
        for (QString &c : t.Columns)
            c = c.toUpper();
    }
    for (TQbField &f : Query.Fields)
        f.Column = f.Column.toUpper();
    return Query;
}

// A statement the builder wrote, read back with the people columns as the form's server keeps them.
testing::AssertionResult readBack(const QString &Sql, const TQbSqlForm &Form, TQbUnionQuery &Back)
{
    const bool upper = Form.Dialect == qsFirebird;
    const TQbColumnsLookup columns = [upper](const QString &, const QString &) {
        // Joining and splitting upper-cases the whole list in one go: id,name,city becomes
        // ID,NAME,CITY. This works because none of the names contains a comma.
        return upper ? peopleColumns({}, {}).join(u',').toUpper().split(u',') : peopleColumns({}, {});
    };
    QString error;
    qsizetype position = 0;
    if (ParseUnionSql(Sql, Form, columns, Back, error, position))
        return testing::AssertionSuccess();
    // The result carries the statement and the parser's message, so a failed assertion in a caller
    // shows what could not be read.
    return testing::AssertionFailure() << Sql.toStdString() << ": " << error.toStdString();
}

// A union of two subqueries, the first or the last of them sorted, with and without a row limit:
// run as the server's form writes it, read back and written again the same. The last one's sort
// without a limit is the union's order, so then the rows must come in it.
void checkSortedSubquery(TDbConnection &Db, const TQbSqlForm &Form, bool Last)
{
    const bool upper = Form.Dialect == qsFirebird;
    TQbQuery staff = namesOf(QStringLiteral("staff"), QStringLiteral("Oslo"), uoUnion);
    TQbQuery clients = namesOf(QStringLiteral("clients"), QStringLiteral("Oslo"), uoUnionAll);
    // A reference, not a copy: what is done to sorted below changes staff or clients itself. The
    // other of the two keeps its filter on Oslo.
    TQbQuery &sorted = Last ? clients : staff;
    // Dropping the city filter gives the sorted side two rows, Ann and Bob or Cid and Bob, so that
    // a limit of 1 and the sort direction make a difference. Only this side can yield Bob, so
    // UNION ALL brings no duplicate.
    sorted.Fields.pop_back();
    sorted.Fields[0].Sort = soDescending;
    const QString ann = QStringLiteral("Ann");
    const QString bob = QStringLiteral("Bob");
    const QString cid = QStringLiteral("Cid");
    for (const int top : {1, 0}) {
        SCOPED_TRACE(top);
        sorted.Top = top;
        TQbUnionQuery query;
        // Built inside the loop, since the subqueries are copied here and must already carry the
        // Top just set.
        query.Subqueries = {upper ? upperNames(staff) : staff, upper ? upperNames(clients) : clients};
        EXPECT_TRUE(UnionSqlProblem(query, Form).isEmpty());
        const QString sql = GenerateUnionSql(query, Form);
        QStringList names;
        const std::unique_ptr<TDbQuery> rows = Db.Query(sql);
        while (rows->Next())
            names << rows->Text(0);
        // Where the order of rows is not promised, they are sorted before comparing. The one case
        // left unsorted is the last subquery's sort without a limit, which orders the whole union.
        if (!Last || top > 0)
            names.sort();
        // With the first sorted, a limit of 1 takes Bob from staff, and Cid of Oslo joins him.
        // With the last sorted, it takes Cid from clients, and Ann of Oslo joins. Without a limit
        // all three names come, in descending order when the last one sorts.
        const QStringList expected = top == 0
                                         ? (Last ? QStringList{cid, bob, ann} : QStringList{ann, bob, cid})
                                     : Last ? QStringList{ann, cid}
                                            : QStringList{bob, cid};
        EXPECT_EQ(names, expected) << sql.toStdString();
        TQbUnionQuery back;
        ASSERT_TRUE(readBack(sql, Form, back));
        ASSERT_EQ(back.Subqueries.size(), 2u);
        // The limit must come back on the subquery that had it, and with one table: a wrapping
        // SELECT around a sorted subquery is taken off in reading and not mistaken for a table of
        // its own.
        EXPECT_EQ(back.Subqueries[Last ? 1 : 0].Top, top);
        EXPECT_EQ(back.Subqueries[Last ? 1 : 0].Tables.size(), 1u);
        EXPECT_EQ(GenerateUnionSql(back, Form), sql);
    }
}

// Each subquery's sort and row limit as the server's form writes them.
void checkSortedSubqueries(TDbConnection &Db, const TQbSqlForm &Form)
{
    for (const bool last : {false, true}) {
        SCOPED_TRACE(last ? "last sorted" : "first sorted");
        checkSortedSubquery(Db, Form, last);
    }
}

TEST(QbUnions, TwoSubqueriesAreWrittenReadBackAndRunOnSqlite)
{
    const QString file = QDir(test::makeTempDir()).filePath(QStringLiteral("people.db"));
    QFile(file).open(QIODevice::WriteOnly);
    TDbLogon logon;
    logon.Database = file;
    const std::unique_ptr<TDbConnection> db = TDbConnection::Open(TDbKind::SQLite, logon);
    createPeople(*db);
    checkUnions(*db, SyntaxOfDialectNumber(40).Form(false));
    checkSortedSubqueries(*db, SyntaxOfDialectNumber(40).Form(false));
    // A limit at the end of a union is the whole union's, which no subquery holds.
    TQbUnionQuery back;
    QString error;
    qsizetype position = 0;
    bool refused = false;
    // The trailing ORDER BY and LIMIT apply to the union's result, and Top exists per subquery
    // only. Reading must therefore fail instead of moving the limit to the last subquery, which
    // would return other rows.
    EXPECT_FALSE(ParseUnionSql(
        QStringLiteral("SELECT name FROM staff UNION SELECT name FROM clients ORDER BY 1 LIMIT 1"),
        SyntaxOfDialectNumber(40).Form(false), peopleColumns, back, error, position, &refused));
    EXPECT_TRUE(refused);
}

TEST(QbUnions, TwoSubqueriesAreWrittenReadBackAndRunOnPostgreSql)
{
    FERROLIN_REQUIRE_BACKEND(pg, test::TTestBackend::PostgreSQL);
    const std::unique_ptr<TDbConnection> db =
        TDbConnection::Open(TDbKind::PostgreSQL, test::LogonOf(pg.Server));
    // A schema of its own keeps the tables apart from others in the database, and CASCADE clears
    // what an earlier run left. The search path holds for this connection, so all further
    // statements must go through it for the bare names to resolve.
    db->ExecDirect(QStringLiteral("DROP SCHEMA IF EXISTS qbunions CASCADE"));
    db->ExecDirect(QStringLiteral("CREATE SCHEMA qbunions"));
    db->ExecDirect(QStringLiteral("SET search_path TO qbunions"));
    createPeople(*db);
    checkUnions(*db, SyntaxOfDialectNumber(30).Form(false));
    checkSortedSubqueries(*db, SyntaxOfDialectNumber(30).Form(false));
}

TEST(QbUnions, ServerVersionsWriteTheirRowLimitAndRunOnMariaDbAndFirebird)
{
    TQbQuery q = namesOf(QStringLiteral("staff"), QStringLiteral("Oslo"), uoUnion);
    // Removes the city filter, which leaves one sorted output column and a limit of one row.
    q.Fields.pop_back();
    q.Fields[0].Sort = soAscending;
    q.Top = 1;
    struct TCase
    {
        int Dialect;
        const char *MySqlVersion;
        const char *Sql;
    };
    // The same query in each form: the limit moves between TOP, FIRST, LIMIT and ROWS, and dialect
    // 4 has no form for one and writes the query without it. Dialect 90 needs upper-case names.
    const TCase cases[] = {
        {10, "", "SELECT TOP 1 staff.name\nFROM staff\nORDER BY staff.name"},
        {11, "", "SELECT TOP 1 staff.name\nFROM staff\nORDER BY staff.name"},
        {12, "", "SELECT TOP (1) staff.name\nFROM staff\nORDER BY staff.name"},
        {23, "", "SELECT staff.name\nFROM staff\nORDER BY staff.name\nLIMIT 1"},
        {4, "", "SELECT staff.name\nFROM staff\nORDER BY staff.name"},
        {90, "", "SELECT STAFF.NAME\nFROM STAFF\nORDER BY STAFF.NAME\nROWS 1"},
        {75, "", "SELECT TOP 1 staff.name\nFROM staff\nORDER BY staff.name"},
        {62, "", "SELECT FIRST 1 staff.name\nFROM staff\nORDER BY staff.name"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Dialect);
        const TQbSqlForm form = SyntaxOfDialectNumber(c.Dialect).Form(false);
        TQbQuery shown = q;
        if (form.Dialect == qsFirebird) {
            // Firebird keeps unquoted names in upper case.
            shown.Tables[0].Name = QStringLiteral("STAFF");
            shown.Fields[0].Column = QStringLiteral("NAME");
        }
        const QString sql = GenerateQuerySql(shown, form);
        EXPECT_EQ(sql, QString::fromLatin1(c.Sql));
        TQbQuery back;
        QString error;
        qsizetype position = 0;
        // The column lookup can be empty here, because the generated names are qualified:
        // staff.name tells its table without asking which table has the column.
        ASSERT_TRUE(ParseQuerySql(sql, form, {}, back, error, position)) << error.toStdString();
        // What a form cannot write cannot come back: for dialect 4 the limit of 1 is lost in
        // writing, so 0 is expected after reading.
        EXPECT_EQ(back.Top, form.Limit == lfNone ? 0 : 1);
    }
    // Firebird before 2.0 writes FIRST, and a form without a limit refuses one it does not write.
    TQbSyntaxProvider firebird = SyntaxOfDialectNumber(0);
    firebird.Kind = skFirebird;
    firebird.SetVersion(0);
    EXPECT_TRUE(GenerateQuerySql(q, firebird.Form(false)).startsWith(QLatin1String("SELECT FIRST 1 ")));
    TQbQuery back;
    QString error;
    qsizetype position = 0;
    bool refused = false;
    EXPECT_FALSE(ParseQuerySql(QStringLiteral("SELECT name FROM staff LIMIT 1"),
                               SyntaxOfDialectNumber(53).Form(false), peopleColumns, back, error, position,
                               &refused));
    EXPECT_TRUE(refused);

    // Descending from here on: the expected Bob is then the second row inserted, so an ignored
    // sort would give Ann and fail.
    q.Fields[0].Sort = soDescending;
    // The checks above need no server and stand before the first backend is asked for.
    FERROLIN_REQUIRE_BACKEND(maria, test::TTestBackend::MariaDB);
    const std::unique_ptr<TDbConnection> my =
        TDbConnection::Open(TDbKind::MySql, test::LogonOf(maria.Server));
    createPeople(*my);
    EXPECT_EQ(namesRun(*my, GenerateQuerySql(q, SyntaxOfDialectNumber(23).Form(false))),
              QStringList{QStringLiteral("Bob")});
    checkSortedSubqueries(*my, SyntaxOfDialectNumber(23).Form(false));
    // MySQL before 4 has no UNION.
    EXPECT_TRUE(SyntaxOfDialectNumber(20).Form(false).UnionOps.isEmpty());

    FERROLIN_REQUIRE_BACKEND(fb, test::TTestBackend::Firebird);
    const std::unique_ptr<TDbConnection> fdb =
        TDbConnection::Open(TDbKind::Firebird, test::LogonOf(fb.Server));
    createPeople(*fdb);
    // Both spellings of the limit are run on the same server. The loop leaves version 2 set, and
    // the check of sorted subqueries after it depends on that, because the form before 2 has no
    // derived tables to put a sort in.
    for (int version : {1, 2}) {
        firebird.SetVersion(version);
        TQbQuery upper = q;
        upper.Tables[0].Name = QStringLiteral("STAFF");
        upper.Fields[0].Column = QStringLiteral("NAME");
        EXPECT_EQ(namesRun(*fdb, GenerateQuerySql(upper, firebird.Form(false))),
                  QStringList{QStringLiteral("Bob")});
    }
    checkSortedSubqueries(*fdb, firebird.Form(false));
}

TEST(QbUnions, ServersWithoutASortedSubqueryFormLeaveOutTheSortOrRefuseIt)
{
    TQbQuery sorted = namesOf(QStringLiteral("staff"), QStringLiteral("Oslo"), uoUnion);
    sorted.Fields.pop_back();
    sorted.Fields[0].Sort = soDescending;
    TQbUnionQuery query;
    query.Subqueries = {sorted, namesOf(QStringLiteral("clients"), QStringLiteral("Oslo"), uoUnion)};
    TQbSyntaxProvider firebird1 = SyntaxOfDialectNumber(0);
    firebird1.Kind = skFirebird;
    firebird1.SetVersion(1);
    struct TCase
    {
        TQbSqlForm Form;
        int Top;
        QString First;
        bool Refused;
    };
    // Three outcomes: a sort with a limit is wrapped in a derived table, a sort without one is
    // silently left out since it cannot change which rows the union has, and a sort with a limit
    // that cannot be wrapped is refused, because leaving it out would pick other rows.
    const TCase cases[] = {
        // SQL Server takes an ORDER BY in a derived table with a TOP only.
        {SyntaxOfDialectNumber(12).Form(false), 1,
         QStringLiteral(
             "SELECT * FROM (\nSELECT TOP (1) staff.name\nFROM staff\nORDER BY staff.name DESC\n) u1"),
         false},
        {SyntaxOfDialectNumber(12).Form(false), 0, QStringLiteral("SELECT staff.name\nFROM staff"), false},
        // Firebird before 2 has no derived tables and sorts a union as a whole only.
        {firebird1.Form(false), 0, QStringLiteral("SELECT STAFF.NAME\nFROM STAFF"), false},
        {firebird1.Form(false), 1,
         QStringLiteral("SELECT FIRST 1 STAFF.NAME\nFROM STAFF\nORDER BY STAFF.NAME DESC"), true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.First.toStdString());
        // The query is shared by the cases, so each one sets its own Top over that of the case
        // before.
        query.Subqueries[0].Top = c.Top;
        const QString sql = GenerateUnionSql(
            c.Form.Dialect == qsFirebird
                ? TQbUnionQuery{{upperNames(query.Subqueries[0]), upperNames(query.Subqueries[1])}, 0}
                : query,
            c.Form);
        EXPECT_TRUE(sql.startsWith(c.First + QStringLiteral("\nUNION\nSELECT "))) << sql.toStdString();
        // The problem is asked for separately: GenerateUnionSql still returns a statement for the
        // refused case, so a caller has to check UnionSqlProblem to learn that the server would
        // not take it.
        const QString problem = UnionSqlProblem(query, c.Form);
        EXPECT_EQ(!problem.isEmpty(), c.Refused);
        if (c.Refused) {
            EXPECT_TRUE(problem.startsWith(QLatin1String("Union subquery 1: "))) << problem.toStdString();
        }
    }
}

TEST(QbUnions, OracleBeforeNineWritesOuterJoinsWithPlusMarks)
{
    TQbQuery q;
    q.AddTable(TQbTable{QString(), QStringLiteral("DEPT"), QString(), QString(), {QStringLiteral("ID")}});
    q.AddTable(TQbTable{QString(), QStringLiteral("EMP"), QString(), QString(), {QStringLiteral("DEPT_ID")}});
    // A join names its tables by position, DEPT as 0 and EMP as 1, so both must be added first.
    // For a left join the rows of table 0 are kept, and the (+) mark goes to the EMP side, which
    // may have no partner.
    q.Joins.push_back(TQbJoin{0, QStringLiteral("ID"), 1, QStringLiteral("DEPT_ID"), jtLeft});
    TQbField all;
    all.Table = 1;
    all.Column = QStringLiteral("*");
    q.Fields.push_back(all);
    const QString plus = GenerateQuerySql(q, SyntaxOfDialectNumber(51).Form(false));
    EXPECT_EQ(plus, QStringLiteral("SELECT EMP.*\nFROM DEPT, EMP\nWHERE DEPT.ID = EMP.DEPT_ID(+)"));
    EXPECT_EQ(GenerateQuerySql(q, SyntaxOfDialectNumber(52).Form(false)),
              QStringLiteral("SELECT EMP.*\nFROM DEPT\n  LEFT OUTER JOIN EMP ON DEPT.ID = EMP.DEPT_ID"));
    // Inner, left and right have one statement each in the old form and must survive writing and
    // reading. The full join is handled apart below, as Oracle does not allow (+) on both sides of
    // a condition.
    for (const TQbJoinType type : {jtInner, jtLeft, jtRight}) {
        q.Joins[0].Type = type;
        const TQbSqlForm form = SyntaxOfDialectNumber(50).Form(false);
        const QString sql = GenerateQuerySql(q, form);
        TQbQuery back;
        QString error;
        qsizetype position = 0;
        ASSERT_TRUE(ParseQuerySql(sql, form, {}, back, error, position)) << error.toStdString();
        EXPECT_EQ(back.Joins, q.Joins) << sql.toStdString();
    }
    // A full join: the left join's rows, then the right join's without a partner on the left.
    q.Joins[0].Type = jtFull;
    const TQbSqlForm oracle8 = SyntaxOfDialectNumber(51).Form(false);
    // The first half yields the matching rows and the departments without employees. The second
    // would repeat the matching rows, so DEPT.ID IS NULL keeps just the employees without a
    // department; UNION ALL then merges nothing that a real full join would keep.
    const QString full =
        QStringLiteral("SELECT EMP.*\nFROM DEPT, EMP\nWHERE DEPT.ID = EMP.DEPT_ID(+)\nUNION ALL\n"
                       "SELECT EMP.*\nFROM DEPT, EMP\nWHERE DEPT.ID(+) = EMP.DEPT_ID\n  AND DEPT.ID IS NULL");
    EXPECT_EQ(GenerateQuerySql(q, oracle8), full);
    TQbUnionQuery fullJoins;
    fullJoins.Subqueries = {q, q};
    EXPECT_TRUE(UnionSqlProblem(fullJoins, oracle8).isEmpty());
    // A full join is already a union of two statements here, so each is enclosed as a derived
    // table. Otherwise the outer UNION and the inner UNION ALL would run on in one chain and be
    // applied in the wrong grouping.
    EXPECT_EQ(GenerateUnionSql(fullJoins, oracle8), QStringLiteral("SELECT * FROM (\n") + full +
                                                        QStringLiteral("\n) u1\nUNION\nSELECT * FROM (\n") +
                                                        full + QStringLiteral("\n) u2"));
    // Sorted, the two would need one ORDER BY by position: refused, named, and left in the JOIN form.
    TQbField byDept;
    byDept.Table = 0;
    byDept.Column = QStringLiteral("ID");
    byDept.Output = false;
    byDept.Sort = soAscending;
    fullJoins.Subqueries[1].Fields.push_back(byDept);
    // The first 18 characters are exactly the prefix with the subquery's number; the reason after
    // it is left out of the comparison.
    EXPECT_EQ(UnionSqlProblem(fullJoins, oracle8).left(18), QStringLiteral("Union subquery 2: "));
    EXPECT_TRUE(
        GenerateQuerySql(fullJoins.Subqueries[1], oracle8).contains(QLatin1String("FULL OUTER JOIN")));
    // Without the emulation the sort is the union's, which takes output columns only.
    EXPECT_EQ(UnionSqlProblem(fullJoins, SyntaxOfDialectNumber(52).Form(false)),
              QStringLiteral("Union subquery 2: a union is sorted by its output columns only"));
    // Back to a plain left join, so that the MINUS check below deals with one statement per
    // subquery.
    q.Joins[0].Type = jtLeft;

    // Oracle's EXCEPT is MINUS, both ways.
    TQbUnionQuery u;
    u.Subqueries = {q, q};
    u.Subqueries[1].UnionOp = uoExcept;
    const QString minus = GenerateUnionSql(u, SyntaxOfDialectNumber(53).Form(false));
    EXPECT_TRUE(minus.contains(QLatin1String("\nMINUS\n"))) << minus.toStdString();
}

TEST(QbSyntax, DialectNumbersAndConnectionsSelectTheirSyntax)
{
    struct TNumber
    {
        int Number;
        TQbSyntaxKind Kind;
        int Version;
        const char *MySql;
        bool Detection;
    };
    // Version is a position in the kind's list of versions and is 0 for MySQL, whose version is
    // kept as text instead. Several Access numbers share one version. The last three rows are
    // numbers without a syntax: they fall back to Universal, but without the server detection that
    // number 4 turns on.
    const TNumber numbers[] = {
        {0, skAnsi92, 0, "", false},      {1, skAnsi89, 0, "", false},      {3, skAnsi2003, 0, "", false},
        {4, skUniversal, 0, "", true},    {10, skSqlServer, 0, "", false},  {11, skSqlServer, 1, "", false},
        {12, skSqlServer, 2, "", false},  {20, skMySql, 0, "3.0.0", false}, {21, skMySql, 0, "4.0.0", false},
        {22, skMySql, 0, "4.1.0", false}, {23, skMySql, 0, "5.0.0", false}, {30, skPostgreSql, 0, "", false},
        {40, skSqlite, 0, "", false},     {50, skOracle, 0, "", false},     {51, skOracle, 1, "", false},
        {52, skOracle, 2, "", false},     {53, skOracle, 3, "", false},     {60, skInformix, 0, "", false},
        {61, skInformix, 1, "", false},   {62, skInformix, 2, "", false},   {70, skAccess, 0, "", false},
        {72, skAccess, 0, "", false},     {71, skAccess, 1, "", false},     {73, skAccess, 1, "", false},
        {74, skAccess, 1, "", false},     {75, skAccess, 1, "", false},     {90, skInterbase, 0, "", false},
        {100, skSybase, 0, "", false},    {101, skSybase, 1, "", false},    {2, skUniversal, 0, "", false},
        {13, skUniversal, 0, "", false},  {-1, skUniversal, 0, "", false}};
    for (const TNumber &n : numbers) {
        SCOPED_TRACE(n.Number);
        const TQbSyntaxProvider p = SyntaxOfDialectNumber(n.Number);
        EXPECT_EQ(p.Kind, n.Kind);
        EXPECT_EQ(p.Version, n.Version);
        EXPECT_EQ(p.ServerDetection, n.Detection);
        if (n.Kind == skMySql) {
            EXPECT_EQ(p.MySqlVersion, QLatin1String(n.MySql));
        }
    }

    struct TConnection
    {
        TDataSourceType Kind;
        const char *Server;
        int Number;
        bool QuoteAll;
    };
    // For OLE DB and ODBC the server text holds the connection string, and what it mentions
    // decides the number. The extended properties can outweigh the provider: a SQLOLEDB string
    // with "DSN=Access Files" gives 75, not 12. A DSN that names nothing known gives 4, and Excel
    // gives 0 with all identifiers quoted.
    const TConnection connections[] = {
        {dsMySql, "", 23, false},
        {dsPostgreSQL, "", 30, false},
        {dsInterbase, "", 90, false},
        {dsSqLite, "", 40, false},
        {dsSqlServerCE, "", 40, false},
        {dsOracle, "", 53, false},
        {dsBDE, "", 4, false},
        {dsOleDb, "Provider=SQLOLEDB.1;Data Source=db1", 12, false},
        {dsOleDb, "Provider=SQLNCLI11;Data Source=db1", 12, false},
        {dsSqlServer, "db1", 12, false},
        {dsOleDb, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\a.mdb", 75, false},
        {dsOleDb, "Provider=OraOLEDB.Oracle;Data Source=orcl", 53, false},
        {dsOleDb, "Provider=MySQLProv;Data Source=db1", 23, false},
        {dsOleDb, "Provider=SQLOLEDB;Data Source=a;Extended Properties=\"DSN=Access Files\"", 75, false},
        {dsOleDb, "Provider=MSDASQL;Extended Properties=\"DRIVER={Microsoft Visual FoxPro Driver}\"", 0,
         false},
        {dsOleDb, "Provider=MSDASQL;Extended Properties=\"DRIVER={Microsoft Excel Driver (*.xls)}\"", 0,
         true},
        {dsOleDb, "Provider=MSDASQL;Extended Properties=\"DSN=warehouse\"", 4, false},
        {dsODBC, "DSN=warehouse", 4, false},
        {dsAccess, "", 75, false},
        {dsODBC, "DRIVER={Microsoft Excel Driver (*.xls)};DBQ=/data/book.xls", 0, true},
        {dsODBC, "DRIVER={Microsoft Access Driver (*.mdb)};DBQ=/data/a.mdb", 75, false}};
    for (const TConnection &c : connections) {
        SCOPED_TRACE(std::string(c.Server) + " " + std::to_string(c.Kind));
        TReaderConnection r;
        r.ConnectionType = c.Kind;
        r.Logon.Server = QString::fromLatin1(c.Server);
        r.SourceFile = QStringLiteral("/data/book");
        EXPECT_EQ(QueryDialectNumber(r), c.Number) << ReaderOleDbConnectionString(r).toStdString();
        EXPECT_EQ(QuotesAllIdentifiers(r), c.QuoteAll);
    }
    // Words in the password are no part of what the connection reaches.
    TReaderConnection secret;
    // Each of the three words in the password would change the result if it were searched: to 53,
    // to 75, or to 0 with quoting. The server name holds none of them, so 4 is expected.
    secret.ConnectionType = dsODBC;
    secret.Logon.Server = QStringLiteral("warehouse");
    secret.Logon.Password = QStringLiteral("ORACLE-ACCESS-EXCEL");
    EXPECT_EQ(QueryDialectNumber(secret), 4);
    EXPECT_FALSE(QuotesAllIdentifiers(secret));
    // CE gets the SQLite syntax.
    EXPECT_EQ(SyntaxOfDialectNumber(40).Dialect(), qsSqlite);
}

TEST(QbSyntax, EachDialectIsOneRecordAndAKindsDialectNumberSelectsItsRecordsDialect)
{
    // The cast relies on the syntax kinds being numbered from 0 without gaps up to
    // SyntaxKindCount. Going from a dialect to its record and back must end at the same dialect,
    // which fails if two dialects share a record.
    for (int k = 0; k < SyntaxKindCount; ++k) {
        TQbSyntaxProvider p;
        p.Kind = TQbSyntaxKind(k);
        EXPECT_EQ(DbDialectOf(p.Dialect()).QuerySyntax, p.Dialect())
            << SyntaxProviderCaptions()[k].toStdString();
    }
    // A kind whose record is a dialect of the builder and gives a dialect number opens the builder
    // in that dialect, so the two facts of the record cannot part.
    int kinds = 0;
    // Walks the source types by number, so a kind placed after dsJson in the enum would not be
    // checked until the bound is moved.
    for (int kind = dsNone; kind <= dsJson; ++kind) {
        const TDbDialect &d = DbDialectOf(TDataSourceType(kind));
        // Kinds the builder has no dialect for, or which give no number, shown by a negative
        // value, have nothing to compare.
        if (d.QuerySyntax == qsNone || d.QueryDialect < 0)
            continue;
        ++kinds;
        EXPECT_EQ(SyntaxOfDialectNumber(d.QueryDialect).Dialect(), d.QuerySyntax) << kind;
    }
    // Keeps the loop from passing by skipping everything: at least five kinds must have been
    // compared.
    EXPECT_GE(kinds, 5);
    // No kind is no dialect.
    EXPECT_EQ(DbDialectOf(dsNone).QuerySyntax, qsNone);
}

TEST(QbSyntax, VersionsOutsideTheListSelectTheDefaultAndMySqlsTextIsNormalised)
{
    const std::pair<TQbSyntaxKind, const char *> defaults[] = {{skSqlServer, "SQL Server 2005"},
                                                               {skAccess, "MS Jet 4"},
                                                               {skOracle, "Oracle 10"},
                                                               {skFirebird, "Firebird v.1.5"},
                                                               {skInformix, "Informix 10"}};
    for (const auto &[kind, caption] : defaults) {
        TQbSyntaxProvider p;
        p.Kind = kind;
        // Position 9 is outside the version list of these kinds, so the default is chosen. The
        // kind must be set first, because both the list and the default belong to it.
        p.SetVersion(9);
        // value() returns an empty string for a position outside the list, so a version left at 9
        // would fail the comparison instead of reading past the end.
        EXPECT_EQ(ServerVersionCaptions(kind).value(p.Version), QLatin1String(caption));
    }
    TQbSyntaxProvider my = SyntaxOfDialectNumber(22);
    // The cases share one provider and build on each other: "version" holds no number, so the text
    // stays at the 10.11.0 of the case before. The others show the rule: a suffix is cut, a
    // leading blank is skipped, and missing parts are filled with zeros, as 8 becomes 8.0.0.
    for (const auto &[text, normal] :
         {std::pair{"5.7.44-log", "5.7.44"}, {"8", "8.0.0"}, {" 10.11", "10.11.0"}, {"version", "10.11.0"}}) {
        my.SetMySqlVersion(QLatin1String(text));
        EXPECT_EQ(my.MySqlVersion, QLatin1String(normal));
    }
}

} // namespace
