#pragma once

// The statements of an SQL text: one scanner that knows quoted texts, quoted names and both comment
// forms of the connection's dialect, and what reads its tokens: the parameter markers every
// database layer binds, the workbench's split at the
// statement delimiter ("GO" and "/" on a line of their own, ";" anywhere), the writers' chunks
// between separator lines, and the first word of a statement, which says whether it is opened as a
// query.

#include "foundation/DbDialect.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ferrolin {

TSqlSyntax SqlSyntaxOf(TDataSourceType Kind);

enum class TSqlTokenKind
{
    Blank,
    Comment,
    Word,
    QuotedName,
    Text,
    Symbol
};

// A token of an SQL text; an unterminated text, name or comment runs to the end.
struct TSqlToken
{
    TSqlTokenKind Kind = TSqlTokenKind::Blank;
    qsizetype Start = 0;
    qsizetype Length = 0;
};

// The tokens of Text, which together cover it whole.
QList<TSqlToken> ScanSql(const QString &Text, TSqlSyntax Syntax);

// One statement of a script: its text (without the delimiter, trimmed) and where it stands.
struct TSqlStatement
{
    QString Text;
    // The line (from 0) of its first character in the script.
    int Line = 0;
    qsizetype Start = 0;
    qsizetype End = 0;
};

// A parameter marker of a statement, found outside texts, quoted names and comments of the
// dialect: "?" (Name empty) or ":Name", the name being the letters, digits, "_" and "$" after the
// colon. "::" (a PostgreSQL cast) and ":=" are none. A name may begin with a digit ("12:30" gives
// the name 30): the caller decides whether it takes such a marker.
struct TSqlMarker
{
    qsizetype Start = 0;
    qsizetype Length = 0;
    QString Name;
};
QList<TSqlMarker> FindSqlMarkers(const QString &Text, TSqlSyntax Syntax);

// The statements of Script between delimiters found outside texts, names and comments. A delimiter
// that holds a letter or is "/" stands on a line of its own (blanks and a line comment around it,
// any letter case); any other delimiter (";") ends a statement wherever it stands. An empty
// delimiter splits nothing. Parts that hold nothing but blanks and comments are no statements.
QList<TSqlStatement> SplitSqlStatements(const QString &Script, const QString &Delimiter, TSqlSyntax Syntax);

// The runs of lines of Script between its separator lines, each run as its lines, as the writers
// run a script before or after the rows. A separator line is a line that, trimmed and upper-cased,
// equals Separator trimmed and upper-cased, so an empty Separator makes every blank line one; a
// line that starts inside a text, a quoted name or a comment is none. Lines may end in CR LF, LF or
// CR. Runs that hold nothing but blanks (a script that starts with a separator, two separators in a
// row) are no chunks and are left out.
QList<QStringList> SplitSqlChunks(const QString &Script, const QString &Separator, TSqlSyntax Syntax);

// The first word of a statement after blanks, comments and opening brackets, upper-cased; empty
// when the statement starts otherwise.
QString FirstSqlWord(const QString &Statement, TSqlSyntax Syntax);

// Whether a statement is opened as a query by its first word (SELECT, WITH, VALUES, SHOW, ...);
// the driver still says whether rows came back.
bool OpensAsQuery(const QString &Statement, TSqlSyntax Syntax);

} // namespace ferrolin
