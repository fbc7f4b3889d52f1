#pragma once

// Table and column names in the SQL the workbench writes for a connection: each part of a name in
// the quotes of the connection's dialect, whatever the name's origin (a listed name, a name the
// opener gave, a name typed by the user), and the table commands' statements built on them.

#include "foundation/ZelTypesConnections.h"

#include <QString>
#include <QStringList>

namespace ferrolin {

// The quotes a dialect writes names in.
struct TNameQuotes
{
    QString Start;
    QString End;
};

// Backquotes for MySQL, brackets for SQL Server, Access and the Jet and ACE providers, double
// quotes for every other kind.
TNameQuotes NameQuotesOf(const TReaderConnection &C);

// Name in Quotes, a closing quote inside it doubled.
QString QuoteName(const TNameQuotes &Quotes, const QString &Name);

// How the server keeps a name written without quotes: PostgreSQL in lower case, Oracle and
// InterBase/Firebird in upper case, the others as written (they compare names without case).
QString FoldUnquotedName(TDataSourceType Kind, const QString &Name);

// One part of a written table name.
struct TTableNamePart
{
    // The name as the server keeps it.
    QString Stored;
    // The part was written in quotes.
    bool Quoted = false;
};

// The dot-separated parts of a table name as written: quoted parts (double quotes, brackets,
// backquotes) taken exactly, unquoted ones as the server folds them when they are plain names.
QList<TTableNamePart> TableNameParts(const TReaderConnection &C, const QString &Name);

// The name as the connection's SQL names that table: a plain unquoted part that is no reserved
// word stays as written, every other part is quoted in the dialect's quotes (a quoted part keeps
// its exact name, a reserved word is quoted as the server folds it).
// Quotes, when given, are the ones the connected driver names (ODBC), else the kind's.
QString QuoteTableName(const TReaderConnection &C, const QString &Name, const TNameQuotes *Quotes = nullptr);

// The statements of the table list's commands for a table name as listed (quoted here): the
// preview of the first RecordsToFetch rows (all with LoadAll or 0), the count, delete and truncate.
QString TablePreviewSql(const TReaderConnection &C, const QString &Table, int RecordsToFetch, bool LoadAll,
                        const TNameQuotes *Quotes = nullptr);
QString TableCountSql(const TReaderConnection &C, const QString &Table, const TNameQuotes *Quotes = nullptr);
QString TableDeleteSql(const TReaderConnection &C, const QString &Table, const TNameQuotes *Quotes = nullptr);
QString TableTruncateSql(const TReaderConnection &C, const QString &Table,
                         const TNameQuotes *Quotes = nullptr);

} // namespace ferrolin
