#pragma once

// The dBASE tables of a folder as SQLite virtual tables, so that the DBF source runs any select
// statement over them (columns, WHERE, ORDER BY, joins): a table's rows are read from the mapped
// file as SQLite asks for them, never copied into the database. Values take the types that the
// dBASE ODBC driver gives them: C and V text, N, F, B and Y floating-point numbers, I integers,
// D a date ("YYYY-MM-DD"), T a date and time (DbfDateTimeText), L 1 or 0, M the memo's text; a
// blank number, date or logical, an empty memo pointer and a value flagged NULL are NULL. Binary
// and OLE objects fail the statement where it reads them, naming the field. Deleted records are
// not rows.

#include "foundation/ZelODBCFieldDesc.h"
#include "platform/dbf/DbfFile.h"

#include <QString>

struct sqlite3;

namespace ferrolin {

// Makes the module of the dBASE tables known to Db.
bool RegisterDbfModule(sqlite3 *Db, QString &Error);

// Adds the table Name (a temporary table of Db) over the dBASE file Path. False with Error naming
// the file and its fault when the file is damaged.
bool AddDbfTable(sqlite3 *Db, const QString &Name, const QString &Path, QString &Error);

// The description of a result column, from the type SQLite declares for it, as the dBASE ODBC
// driver describes such a field; a column that is no table column (an expression) is text. Kind:
// the kind of the field (Text for an expression).
void DescribeDbfColumn(const char *Declared, TODBCFieldDesc &Desc, TDbfKind &Kind);

} // namespace ferrolin
