#pragma once

// The scalar functions of ODBC (the string, numeric, date and time functions and CONVERT that the
// dBASE ODBC driver offers through "{fn ...}") as SQLite functions of the DBF source's connection,
// and the one text of a date and time that its tables, its date escapes and these functions share.

#include <QDate>
#include <QString>

struct sqlite3;

namespace ferrolin {

// A date and time as the DBF source compares it: "YYYY-MM-DD" at midnight, else
// "YYYY-MM-DD HH:MM:SS" with ".f..." for a fraction of a second (no zeros at its end). Texts of
// one form order as their moments do, and a date equals the midnight of its day.
QString DbfDateTimeText(const QDate &Date, qint64 Milliseconds);

// An ODBC scalar function and the SQLite function it becomes.
struct TOdbcFunction
{
    const char *Name;
    const char *SqliteName;
    int MinArguments;
    int MaxArguments;
};

// The function of that ODBC name (any letter case); null for one the driver does not offer.
// CONVERT is no entry: its second argument is a type (OdbcConvertFunction).
const TOdbcFunction *FindOdbcFunction(const QString &Name);

// The SQLite function that converts a value to the ODBC type SqlType ("SQL_INTEGER", "SQL_VARCHAR",
// "SQL_DATE", ...): "CAST(...AS INTEGER)" is written as the function "odbc_integer"; empty for a
// type CONVERT cannot give here.
QString OdbcConvertFunction(const QString &SqlType);

// Makes the functions SQLite lacks known to Db. Texts they build are held to Db's length limit.
bool RegisterOdbcFunctions(sqlite3 *Db, QString &Error);

} // namespace ferrolin
