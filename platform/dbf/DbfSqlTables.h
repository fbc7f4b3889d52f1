#pragma once

// The dBASE tables of a folder as SQLite virtual tables, so that the DBF source runs any select
// statement over them (columns, WHERE, ORDER BY, joins): a table's rows are read from the mapped
// file as SQLite asks for them, never copied into the database. Values take the types that the
// dBASE ODBC driver gives them: C text, N and F floating-point numbers, D a date ("YYYY-MM-DD"),
// L 1 or 0, M the memo's text; a blank number, date or logical and an empty memo pointer are NULL.
// Deleted records are not rows.

#include <QString>

struct sqlite3;

namespace ferrolin {

// Makes the module of the dBASE tables known to Db.
bool RegisterDbfModule(sqlite3 *Db, QString &Error);

// Adds the table Name (a temporary table of Db) over the dBASE file Path. False with Error naming
// the file and its fault when the file is damaged.
bool AddDbfTable(sqlite3 *Db, const QString &Name, const QString &Path, QString &Error);

// The dBASE type letter of a result column from the type SQLite declares for it; 0 for a column
// that is no table column (an expression).
char DbfTypeOfDeclaration(const char *Declared);

} // namespace ferrolin
