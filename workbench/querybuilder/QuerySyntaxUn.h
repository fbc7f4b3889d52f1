#pragma once

// The names of the query builder's statements: when a name needs the quotes of its dialect (whose
// record, DbDialectOf, says which quotes and how the server keeps a name written without them), the
// builder's reserved words, and the dialect of a database by the name its driver reports.

#include "foundation/DbDialect.h"

#include <QString>
#include <QStringList>

namespace ferrolin {

// The dialect of the database name a driver reports (SQLGetInfo's SQL_DBMS_NAME).
TQuerySyntax QuerySyntaxOfDbmsName(const QString &DbmsName);

// Whether Name can stand in the dialect's SQL without quotes: a plain identifier, no reserved word,
// and kept by the server exactly as written (the dialect's record says how it folds names).
bool IsPlainName(TQuerySyntax Dialect, const QString &Name);
// Name in the dialect's quotes (a closing quote inside it doubled): always with QuoteAll, else only
// when it is no plain name.
QString QuoteSqlName(TQuerySyntax Dialect, const QString &Name, bool QuoteAll = false);
// The key words of the statements the builder reads and writes, and the reserved words that may
// well be a column's name in one of the dialects.
bool IsQueryKeyword(const QString &Word);

} // namespace ferrolin
