#pragma once

// What the program knows of each database kind, in one record per kind (DbDialect.cpp): how its
// SQL is scanned, how it quotes and folds names, how a table's first rows and its catalogue are
// read, which access layer connects to it, the query builder's and the editor's dialect, and the
// options of its database-access-pack connection. Every place that tells database kinds apart
// reads this record, so that a new kind is its entry and its backend. The query builder's dialects
// are records of the same table: a database kind's own record, or one without a kind for a dialect
// no database kind here speaks (DB2, Informix, Sybase, plain ANSI SQL).

#include "foundation/ZelTypesEnumerations.h"

#include <QString>

namespace ferrolin {

struct TReaderConnection;
struct TUniConnection;

// The backend of the database-access layer (platform/dbaccess).
enum class TDbKind
{
    PostgreSQL,
    MySql,
    SQLite,
    Firebird,
    // Opened from a reader connection (DbOdbc.h, DbOracle.h), not by TDbConnection::Open.
    Odbc,
    Oracle
};

// What the SQL scanner knows of a dialect's quotes and comments.
enum class TSqlSyntax
{
    Standard,   // '' texts; "", `` and [] names; -- and /* */ comments
    MySql,      // backslash escapes in '' and "" texts, "--" only before a blank, # comments
    PostgreSql, // $tag$ texts, E'' texts with backslash escapes
    SqlServer,  // [] names
    Oracle
};

// The dialects of the query builder.
enum TQuerySyntax : int
{
    qsNone = -1, // a record that is no dialect of the builder
    qsAnsi,
    qsSqlServer,
    qsAccess,
    qsOracle,
    qsMySql,
    qsPostgreSql,
    qsFirebird,
    qsSqlite,
    qsDb2,
    qsInformix,
    qsSybase
};

// The SQL dialects of the editor's highlighter.
enum TSqlDialect
{
    sdStandard,
    sdOracle,
    sdSqlServer2000,
    sdInterbase6,
    sdMySql,
    sdPostgreSql
};

// The layer that runs SQL on a kind.
enum class TSqlAccess
{
    None,   // no SQL (not a database, or no client on this platform)
    Native, // the database-access layer
    Oracle, // the Oracle layer
    Odbc    // ODBC, directly or through the ADO stand-in
};

// How the server keeps a name written without quotes.
enum class TNameFold
{
    AsWritten,
    Lower,
    Upper
};

// How a statement asks for a table's first rows.
enum class TFirstRows
{
    None,       // every row
    Top,        // select top N t.* from t
    LimitFrom,  // select * from t limit 0,N
    Limit,      // select * from t limit N
    First,      // select first N t.* from t
    RowIdAndAll // select rowid, t.* from t: every row, with its row id
};

// How a server limits the rows of a SELECT: "TOP n", "TOP (n)" (SQL Server 2005), "LIMIT n",
// "FIRST n" (Firebird 1, Informix), "ROWS n" (Firebird 2, InterBase), "FETCH FIRST n ROWS ONLY".
enum TQbLimitForm : int
{
    lfNone,
    lfTop,
    lfTopBracketed,
    lfLimit,
    lfFirst,
    lfRows,
    lfFetchFirst
};

// How a union writes a subquery before the last that sorts or limits its rows, which the server
// would otherwise take for the whole union's: "(SELECT ...)", "SELECT * FROM (SELECT ...) u1", or
// not at all (the sort is left out; a sorted row limit cannot be written).
enum TQbUnionMember : int
{
    umBracketed,
    umDerived,
    umNone
};

// The form of the ODBC or OLE DB connection text a kind is reached through.
enum class TConnectionTextForm
{
    Other, // an ODBC data source of the driver's own
    Access,
    Dbf,
    SqlServer,
    Oracle,
    Odbc,
    OleDb
};

// The column types of a table script made from a source's columns.
enum class TScriptTypes
{
    Char, // every column CHAR(length)
    SqlServer,
    Oracle
};

// The catalogue statements of the query builder; "?" markers take the table's name, or with
// BySchema its schema and name in pairs. Null: the kind has no such statement here.
struct TCatalogueSql
{
    // Rows of schema, name, type (a type holding "VIEW" is a view).
    const char *Objects = nullptr;
    // Rows of a column name, in the table's order.
    const char *Columns = nullptr;
    bool ColumnsBySchema = false;
    // Rows of schema, table, column, referenced schema, table, column.
    const char *ForeignKeys = nullptr;
    bool ForeignKeysBySchema = false;
    // Rows of schema, name of the stored procedures and functions.
    const char *Procedures = nullptr;
    // Rows of a column name of the rows a procedure returns, in order; markers as for Columns.
    const char *ProcedureColumns = nullptr;
    // Rows of schema, name of the synonyms.
    const char *Synonyms = nullptr;
    // Rows of a column name of the object a synonym names, in its order; markers as for Columns.
    const char *SynonymColumns = nullptr;
};

struct TDbDialect
{
    TDataSourceType Kind = dsNone;
    TSqlAccess Access = TSqlAccess::None;
    // Why a kind has no SQL on this platform; null when it has or is no database.
    const char *Unavailable = nullptr;
    // Access Native: the backend.
    TDbKind Native = TDbKind::SQLite;
    // The database-access-pack provider and how the connection's settings become its options.
    const char *Provider = nullptr;
    void (*ProviderOptions)(const TReaderConnection &C, TUniConnection &U) = nullptr;

    TSqlSyntax Syntax = TSqlSyntax::Standard;
    // The quotes of names in the workbench's statements; null: read from the connection text.
    const char *QuoteStart = "\"";
    const char *QuoteEnd = "\"";
    // The opening quote of names in a target's statements; null: read from the connection text.
    const char *TargetQuote = "\"";
    TNameFold Fold = TNameFold::AsWritten;
    TFirstRows FirstRows = TFirstRows::None;
    // What ends an insert that gives no column.
    const char *InsertNoColumns = " default values";
    TScriptTypes ScriptTypes = TScriptTypes::Char;
    // Null: the kind's catalogue is not read with SQL.
    const TCatalogueSql *Catalogue = nullptr;

    // The query builder's dialect number; negative: told by the provider of the connection text.
    int QueryDialect = -1;
    // The builder's dialect this record is, and how the dialect's newest server writes a query:
    // its row limit, whether it has EXCEPT (by which name) and INTERSECT besides UNION, how a union
    // writes a sorted subquery, how a procedure that returns rows is called ("%1" its name) and
    // whether every join but the last goes in brackets.
    TQuerySyntax QuerySyntax = qsNone;
    TQbLimitForm RowLimit = lfNone;
    bool ExceptIntersect = true;
    const char *ExceptWord = "EXCEPT";
    TQbUnionMember SortedMember = umDerived;
    const char *ProcedureRowsCall = "%1()";
    bool BracketsJoins = false;
    TSqlDialect Highlighting = sdStandard;
    TConnectionTextForm TextForm = TConnectionTextForm::Other;

    // A query's rows come as they are read, which keeps the connection busy until the last; false:
    // they are read whole at once.
    bool RowsStream = true;
    // Leaving a query's rows before their end breaks off the connection.
    bool StreamLeftEarlyBreaks = false;

    // The one column type a target binds as a blob; null: every long type is one.
    const char *BlobType = nullptr;
    // Adds run through the backend's loader where the row allows.
    bool Loads = true;
    // The loader takes long values too.
    bool LoaderTakesBlobs = false;
    // Each loader batch is a transaction whose end (a synced commit, a load statement) costs more
    // than many rows: it takes more rows.
    bool LoaderBatchEndCostly = false;
    // Rows written by statements are committed in groups: a transaction per statement costs a
    // synced commit each.
    bool GroupsStatements = false;
    // Add or update runs the update first, which tells whether the key exists.
    bool UpdatesFirst = false;

    // Name in the quotes of the workbench's statements (double quotes where the connection text
    // tells them), a closing quote inside it doubled.
    QString QuotedName(const QString &Name) const;
};

// The record of a kind; kinds that are no database get a record of the defaults.
const TDbDialect &DbDialectOf(TDataSourceType Kind);
// Target kinds have the ordinals of the source kinds.
const TDbDialect &DbDialectOf(TDataTargetType Kind);
// The record of a dialect of the query builder.
const TDbDialect &DbDialectOf(TQuerySyntax Syntax);
// The record of a database-access-pack provider name ("MYSQL", any letter case); null for none.
const TDbDialect *DbDialectOfProvider(const QString &ProviderName);

// Name as the dialect keeps it written without quotes.
QString FoldName(TNameFold Fold, const QString &Name);

} // namespace ferrolin
