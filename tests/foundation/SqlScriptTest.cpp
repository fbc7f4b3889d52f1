// The statement splitter, the chunks between separator lines that the writers run, the first word
// that decides how a statement runs, and the parameter markers.
#include "foundation/SqlScript.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

QStringList Texts(const QString &Script, const char *Delimiter, TSqlSyntax Syntax = TSqlSyntax::Standard)
{
    QStringList texts;
    for (const TSqlStatement &s : SplitSqlStatements(Script, QString::fromLatin1(Delimiter), Syntax))
        texts << s.Text;
    return texts;
}

TEST(SqlScript, SplitsAtDelimitersOutsideTextsNamesAndComments)
{
    struct TCase
    {
        const char *Script;
        const char *Delimiter;
        TSqlSyntax Syntax;
        QStringList Statements;
    };
    const TCase cases[] = {
        // "GO" and "/" stand on a line of their own, in any case, with blanks around.
        {"select 1\n go \nselect 2\nGO", "GO", TSqlSyntax::Standard, {"select 1", "select 2"}},
        {"select 'GO'\ngo -- end\nselect 2", "go", TSqlSyntax::Standard, {"select 'GO'", "select 2"}},
        {"select 'a\nGO\nb'\nGO\nselect 2", "GO", TSqlSyntax::Standard, {"select 'a\nGO\nb'", "select 2"}},
        {"/* one\nGO\n*/ select 1", "GO", TSqlSyntax::Standard, {"/* one\nGO\n*/ select 1"}},
        {"select 1 -- GO\nGO\nselect 2", "GO", TSqlSyntax::Standard, {"select 1 -- GO", "select 2"}},
        {"begin x; end;\n/\nselect 4/2 from dual\n/",
         "/",
         TSqlSyntax::Oracle,
         {"begin x; end;", "select 4/2 from dual"}},
        {"select 1 GO\nselect 2", "GO", TSqlSyntax::Standard, {"select 1 GO\nselect 2"}},
        // ";" ends a statement wherever it stands, but not in texts, names or either comment form.
        {"select 1; select ';' ; select \"a;b\"",
         ";",
         TSqlSyntax::Standard,
         {"select 1", "select ';'", "select \"a;b\""}},
        {"select 1 -- it's; done\n; select 2",
         ";",
         TSqlSyntax::Standard,
         {"select 1 -- it's; done", "select 2"}},
        {"select 1 /* ; */; /* only a comment */ ; select 'it''s;'",
         ";",
         TSqlSyntax::Standard,
         {"select 1 /* ; */", "select 'it''s;'"}},
        {"select [a;b] from t; select 2", ";", TSqlSyntax::SqlServer, {"select [a;b] from t", "select 2"}},
        {"select 'it\\'s;' ; select `a;b`; select 1 # ;\n; select 5--1",
         ";",
         TSqlSyntax::MySql,
         {"select 'it\\'s;'", "select `a;b`", "select 1 # ;", "select 5--1"}},
        {"create function f() returns int as $$ select 1; $$ language sql; select E'a\\';b'",
         ";",
         TSqlSyntax::PostgreSql,
         {"create function f() returns int as $$ select 1; $$ language sql", "select E'a\\';b'"}},
        {"select 1\n\n; ;\n", ";", TSqlSyntax::Standard, {"select 1"}},
        {"select 1; select 2", "", TSqlSyntax::Standard, {"select 1; select 2"}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Texts(QString::fromUtf8(c.Script), c.Delimiter, c.Syntax), c.Statements) << c.Script;
}

TEST(SqlScript, StatementsKnowTheLineTheyStartOn)
{
    const QList<TSqlStatement> statements = SplitSqlStatements(
        QStringLiteral("\r\nselect 1\r\nGO\r\n\r\n  select\n2\nGO\nselect 3"), "GO", TSqlSyntax::Standard);
    ASSERT_EQ(statements.size(), 3);
    EXPECT_EQ(statements[0].Line, 1);
    EXPECT_EQ(statements[1].Line, 4);
    EXPECT_EQ(statements[2].Line, 7);
}

TEST(SqlScript, ChunksRunBetweenSeparatorLinesOutsideTextsNamesAndComments)
{
    struct TCase
    {
        const char *Script;
        const char *Separator;
        TSqlSyntax Syntax;
        QList<QStringList> Chunks;
    };
    const TCase cases[] = {
        // Any line end; the separator in another case and with blanks around it.
        {"insert a\r\n  go \nupdate b\rupdate c",
         "GO",
         TSqlSyntax::Standard,
         {{"insert a"}, {"update b", "update c"}}},
        // A separator first, two in a row, blank runs: no empty chunk.
        {"GO\ninsert a\nGO\nGO\n \nGO\n", "GO", TSqlSyntax::Standard, {{"insert a"}}},
        // An empty separator: every blank line separates.
        {"a\n\nb\n   \nc", "", TSqlSyntax::Standard, {{"a"}, {"b"}, {"c"}}},
        {"", "GO", TSqlSyntax::Standard, {}},
        // Only a line of its own separates, and a line comment on it makes it none.
        {"select 1 GO\nGO -- end\nselect 2",
         "GO",
         TSqlSyntax::Standard,
         {{"select 1 GO", "GO -- end", "select 2"}}},
        // A separator line inside a text, a quoted name or a block comment is part of the chunk.
        {"insert into t values ('a\r\nGO\r\nb')\r\nGO\r\nselect 2",
         "GO",
         TSqlSyntax::Standard,
         {{"insert into t values ('a", "GO", "b')"}, {"select 2"}}},
        {"/* first\nGO\n*/ select 1\nGO\nselect 2",
         "GO",
         TSqlSyntax::Standard,
         {{"/* first", "GO", "*/ select 1"}, {"select 2"}}},
        {"select \"a\nGO\n\" from t", "GO", TSqlSyntax::Standard, {{"select \"a", "GO", "\" from t"}}},
        {"insert a 'x\n\ny'\n\nb", "", TSqlSyntax::Standard, {{"insert a 'x", "", "y'"}, {"b"}}},
        // A text or comment that ends on a line lets the next one separate; a line comment ends there.
        {"select 'a' -- it's\nGO\nselect 2",
         "GO",
         TSqlSyntax::Standard,
         {{"select 'a' -- it's"}, {"select 2"}}},
        // The dialect says where a text ends: MySQL's backslash escape, PostgreSQL's dollar quotes.
        {"insert 'it\\'s\nGO\n'\nGO\nb", "GO", TSqlSyntax::MySql, {{"insert 'it\\'s", "GO", "'"}, {"b"}}},
        {"do $$\nGO\n$$\nGO\nb", "GO", TSqlSyntax::PostgreSql, {{"do $$", "GO", "$$"}, {"b"}}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(SplitSqlChunks(QString::fromUtf8(c.Script), QString::fromUtf8(c.Separator), c.Syntax),
                  c.Chunks)
            << c.Script;
}

TEST(SqlScript, TheFirstWordAfterCommentsAndBracketsSaysWhetherAStatementIsAQuery)
{
    struct TCase
    {
        const char *Statement;
        bool Query;
    };
    const TCase cases[] = {
        {"-- header\n/* more */ SELECT 1", true},
        {"((select 1) union (select 2))", true},
        {"with x as (delete from t returning *) select * from x", true},
        {"  handler t read first", true},
        {"update t set a = 1", false},
        {"/* select */ delete from t", false},
        {"'select'", false},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(OpensAsQuery(QString::fromUtf8(c.Statement), TSqlSyntax::Standard), c.Query) << c.Statement;
}

// Text with each marker found shown as <?> or <:Name>.
QString Marked(const QString &Text, TSqlSyntax Syntax)
{
    QString shown;
    qsizetype copied = 0;
    for (const TSqlMarker &m : FindSqlMarkers(Text, Syntax)) {
        shown += Text.mid(copied, m.Start - copied);
        shown += m.Name.isEmpty() ? QStringLiteral("<?>") : QStringLiteral("<:") + m.Name + u'>';
        EXPECT_EQ(m.Length, m.Name.isEmpty() ? 1 : m.Name.size() + 1) << Text.toStdString();
        copied = m.Start + m.Length;
    }
    return shown + Text.mid(copied);
}

TEST(SqlScript, MarkersStandOutsideTheDialectsTextsNamesAndComments)
{
    struct TCase
    {
        const char *Text;
        TSqlSyntax Syntax;
        const char *Marked;
    };
    const TCase cases[] = {
        // A dollar-quoted text holds no marker on PostgreSQL alone.
        {"select $$ a ? b $$, ?", TSqlSyntax::PostgreSql, "select $$ a ? b $$, <?>"},
        {"select $$ a ? b $$, ?", TSqlSyntax::Standard, "select $$ a <?> b $$, <?>"},
        {"select E'\\'?', e'?', '\\' ?", TSqlSyntax::PostgreSql, "select E'\\'?', e'?', '\\' <?>"},
        // A backslash escapes a quote in MySQL's texts, which "#" comments follow.
        {"select 'it\\'s ?', ?", TSqlSyntax::MySql, "select 'it\\'s ?', <?>"},
        {"select 'it\\'s ?', ?", TSqlSyntax::Standard, "select 'it\\'s <?>', ?"},
        {"select 1 # ?", TSqlSyntax::MySql, "select 1 # ?"},
        {"select 1 # ?", TSqlSyntax::Standard, "select 1 # <?>"},
        {"select 5--:x", TSqlSyntax::MySql, "select 5--<:x>"},
        // Both comment forms in every dialect.
        {"select 1 -- :x\n, /* :y ? */ :z", TSqlSyntax::Standard, "select 1 -- :x\n, /* :y ? */ <:z>"},
        {"select 1 -- :x\n, /* :y ? */ :z", TSqlSyntax::MySql, "select 1 -- :x\n, /* :y ? */ <:z>"},
        {"select 1 -- :x\n, /* :y ? */ :z", TSqlSyntax::PostgreSql, "select 1 -- :x\n, /* :y ? */ <:z>"},
        {"select 1 -- :x\n, /* :y ? */ :z", TSqlSyntax::SqlServer, "select 1 -- :x\n, /* :y ? */ <:z>"},
        {"select 1 -- :x\n, /* :y ? */ :z", TSqlSyntax::Oracle, "select 1 -- :x\n, /* :y ? */ <:z>"},
        // Brackets and backquotes quote names where the dialect has them.
        {"select [a?], `b?`, \"c?\", 'd?'", TSqlSyntax::SqlServer, "select [a?], `b?`, \"c?\", 'd?'"},
        {"select a[?], `b?`, \"c?\", 'd?'", TSqlSyntax::PostgreSql, "select a[<?>], `b<?>`, \"c?\", 'd?'"},
        {"select \"a?\", `b?`", TSqlSyntax::MySql, "select \"a?\", `b?`"},
        // What a name holds; casts and assignments are no markers.
        {"select x::int, :a:=1, :F1$b#c, :_x, 12:30, :$y", TSqlSyntax::Standard,
         "select x::int, <:a>:=1, <:F1$b>#c, <:_x>, 12<:30>, :$y"},
        {"begin :x := :y; end;", TSqlSyntax::Oracle, "begin <:x> := <:y>; end;"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Marked(QString::fromUtf8(c.Text), c.Syntax), QString::fromUtf8(c.Marked)) << c.Text;
}

} // namespace
} // namespace ferrolin
