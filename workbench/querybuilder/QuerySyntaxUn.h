#pragma once

// The SQL dialect a connection speaks, as the query builder writes and reads its statements: which
// quotes it puts names in, how it keeps a name written without quotes, and its reserved words, and
// the dialect of a database by the name its driver reports.

#include "foundation/DbDialect.h"

#include <QString>
#include <QStringList>

namespace ferrolin {

// The dialect of the database name a driver reports (SQLGetInfo's SQL_DBMS_NAME).
TQuerySyntax QuerySyntaxOfDbmsName(const QString &DbmsName);

// Whether Name can stand in the dialect's SQL without quotes: a plain identifier, no reserved word,
// and kept by the server exactly as written (PostgreSQL and Informix keep such names in lower case,
// Oracle, Firebird and DB2 in upper case).
bool IsPlainName(TQuerySyntax Dialect, const QString &Name);
// Name in the dialect's quotes (a closing quote inside it doubled): always with QuoteAll, else only
// when it is no plain name.
QString QuoteSqlName(TQuerySyntax Dialect, const QString &Name, bool QuoteAll = false);
// The quote characters of the dialect: backquotes, brackets or double quotes.
QChar OpeningQuote(TQuerySyntax Dialect);
QChar ClosingQuote(TQuerySyntax Dialect);
// How the server keeps a name written without quotes.
QString FoldUnquoted(TQuerySyntax Dialect, const QString &Name);
// The key words of the statements the builder reads and writes, and the reserved words that may
// well be a column's name in one of the dialects.
bool IsQueryKeyword(const QString &Word);

} // namespace ferrolin
