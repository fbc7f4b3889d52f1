#pragma once

// The ODBC escape clauses of a statement for the DBF source, turned into SQLite's dialect before
// the statement runs, as the dBASE ODBC driver takes them: dates, times and timestamps
// ({d '2024-01-31'}, {t '10:30:00'}, {ts '2024-01-31 10:30:00'}) become the texts its tables
// compare with (DbfDateTimeText), scalar functions ({fn UCASE(NAME)}) the SQLite functions of
// DbfSqlFunctions.h, outer joins ({oj a LEFT OUTER JOIN b ON ...}) their join, and a LIKE escape
// character ({escape '\'}) SQLite's ESCAPE. Escapes nest; texts, quoted names and comments are left
// as they are. SQLite's printf() and format(), which give NULL (after long work) for a text past
// the longest value, are checked first so that such a text fails the statement instead.

#include <QString>

namespace ferrolin {

// Statement with its escapes translated into Sqlite; false with Error naming an escape that is
// not closed, not known, or holds no valid date, or a function the driver does not offer.
bool TranslateOdbcEscapes(const QString &Statement, QString &Sqlite, QString &Error);

} // namespace ferrolin
