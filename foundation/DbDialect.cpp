/*
 * Keeps a constant table of records, one per database kind or query builder dialect, and the
 * lookups into it. A field an entry leaves out keeps its default from TDbDialect, and entries must
 * name their fields in the order of declaration. A record can point to the catalogue statements of
 * its kind and to a function that turns a reader connection's settings into provider options. The
 * lookups scan the table from the top by kind, builder dialect or provider name, and what they
 * return stays valid for the whole run. Records without a kind or without a builder dialect carry
 * dsNone or qsNone, which the lookups must not match.
 */
#include "foundation/DbDialect.h"

#include "foundation/ZelAssert.h"
#include "foundation/ZelToolsConnectionStrings.h"
#include "foundation/ZelToolsEnums.h"
#include "foundation/ZelToolsIdentifiers.h"

namespace ferrolin {

namespace {

// Runs through the ProviderOptions pointer of the MySQL record. Every option value is text, so
// switches go through BoolToText and the timeout becomes decimal digits.
void mySqlOptions(const TReaderConnection &C, TUniConnection &U)
{
    U.SetSpecificOption(QStringLiteral("MySQL.SSLCACert"), C.Tls.CACert);
    U.SetSpecificOption(QStringLiteral("MySQL.SSLCert"), C.Tls.Cert);
    U.SetSpecificOption(QStringLiteral("MySQL.SSLKey"), C.Tls.Key);
    U.SetSpecificOption(QStringLiteral("MySQL.Compress"), BoolToText(C.Driver.Compress));
    U.SetSpecificOption(QStringLiteral("MySQL.ConnectionTimeout"), QString::number(C.Logon.TimeOut));
    U.SetSpecificOption(QStringLiteral("MySQL.UseUnicode"), BoolToText(C.Driver.UseUnicode));
    // Only zero or not zero counts in Tls.Mode here: 0 gives mpDefault, 1 or 2 both give mpSSL.
    // The certificate and key options above are set in either case.
    U.SetSpecificOption(QStringLiteral("MySQL.Protocol"),
                        C.Tls.Mode != 0 ? QStringLiteral("mpSSL") : QStringLiteral("mpDefault"));
}

// SSLMode comes from two settings. Mode 0 gives smDisable even when a CA certificate is named; a
// mode other than 0 gives smRequire when the CA text is empty or blanks, and smVerifyFull
// otherwise. The trimming serves this test alone: SSLCACert gets the text as it stands.
void postgreSqlOptions(const TReaderConnection &C, TUniConnection &U)
{
    U.SetSpecificOption(QStringLiteral("PostgreSQL.SSLCACert"), C.Tls.CACert);
    U.SetSpecificOption(QStringLiteral("PostgreSQL.SSLCert"), C.Tls.Cert);
    U.SetSpecificOption(QStringLiteral("PostgreSQL.SSLKey"), C.Tls.Key);
    U.SetSpecificOption(QStringLiteral("PostgreSQL.ConnectionTimeout"), QString::number(C.Logon.TimeOut));
    U.SetSpecificOption(QStringLiteral("PostgreSQL.UseUnicode"), BoolToText(C.Driver.UseUnicode));
    // With a CA certificate the server is verified (certificate and host name), not only asked for
    // encryption.
    U.SetSpecificOption(QStringLiteral("PostgreSQL.SSLMode"), C.Tls.Mode == 0 ? QStringLiteral("smDisable")
                                                              : C.Tls.CACert.trimmed().isEmpty()
                                                                  ? QStringLiteral("smRequire")
                                                                  : QStringLiteral("smVerifyFull"));
}

// Changes U beyond its options, so it has to run after U.Server was filled: a server set later
// would undo the clearing. No timeout or TLS setting is passed on for this kind.
void interBaseOptions(const TReaderConnection &C, TUniConnection &U)
{
    U.SetSpecificOption(QStringLiteral("InterBase.UseUnicode"), BoolToText(C.Driver.UseUnicode));
    // The database names the server: the connection's server is not passed on.
    U.Server.clear();
}

// SQLite opens a database file inside the process, without a server, so of the settings the other
// functions pass on only the Unicode switch applies.
void sqliteOptions(const TReaderConnection &C, TUniConnection &U)
{
    U.SetSpecificOption(QStringLiteral("SQLite.UseUnicode"), BoolToText(C.Driver.UseUnicode));
}

// The option is fixed and reads nothing from the connection; the unnamed parameter is there to fit
// the type of TDbDialect::ProviderOptions.
void sqlServerCeOptions(const TReaderConnection &, TUniConnection &U)
{
    U.SetSpecificOption(QStringLiteral("SQL Server.OLEDBProvider"), QStringLiteral("prCompact"));
}

// Oracle's own schemas hold no tables a query is built on.
#define FERROLIN_ORACLE_OWNERS                                                                               \
    "owner not in ('SYS', 'SYSTEM', 'XDB', 'MDSYS', 'CTXSYS', 'ORDSYS', 'ORDDATA', 'ORDPLUGINS', 'WMSYS', "  \
    "'OUTLN', 'DBSNMP', 'APPQOSSYS', 'OLAPSYS', 'LBACSYS', 'DVSYS', 'AUDSYS', 'OJVMSYS', "                   \
    "'GSMADMIN_INTERNAL', 'DBSFWUSER', 'REMOTE_SCHEDULER_AGENT', 'GGSYS', 'ANONYMOUS', 'XS$NULL', "          \
    "'ORACLE_OCM', 'SI_INFORMTN_SCHEMA', 'MDDATA', 'SYSBACKUP', 'SYSDG', 'SYSKM', 'SYSRAC', 'DIP', "         \
    "'GSMUSER', 'GSMCATUSER')"

// For Columns, an empty schema becomes null, which makes the whole prefix null and then ''. So
// ('', Orders) looks up "Orders" along the search path, and (sales, Orders) looks up
// sales."Orders". to_regclass gives null for an unknown table, which means no rows instead of an
// error. Dropped columns stay in pg_attribute and must be filtered out. ForeignKeys takes schema
// and name twice, to find the keys leaving the table and those pointing to it; unnest walks both
// column arrays in step, so the n-th column of a key meets the n-th it refers to.
const TCatalogueSql postgreSqlCatalogue{
    .Objects = "select table_schema, table_name, table_type from information_schema.tables "
               "where table_schema not in ('pg_catalog', 'information_schema') order by 1, 2",
    // A name without its schema is found along the session's search_path, as a statement finds it.
    .Columns = "select a.attname from pg_attribute a where a.attrelid = "
               "to_regclass(coalesce(quote_ident(nullif(?, '')) || '.', '') || quote_ident(?)) "
               "and a.attnum > 0 and not a.attisdropped order by a.attnum",
    .ColumnsBySchema = true,
    .ForeignKeys = "select ns.nspname, cl.relname, a.attname, nf.nspname, clf.relname, af.attname "
                   "from pg_constraint c "
                   "join pg_class cl on cl.oid = c.conrelid join pg_namespace ns on ns.oid = cl.relnamespace "
                   "join pg_class clf on clf.oid = c.confrelid join pg_namespace nf on nf.oid = "
                   "clf.relnamespace "
                   "cross join lateral unnest(c.conkey, c.confkey) with ordinality as k(col, fcol, n) "
                   "join pg_attribute a on a.attrelid = c.conrelid and a.attnum = k.col "
                   "join pg_attribute af on af.attrelid = c.confrelid and af.attnum = k.fcol "
                   "where c.contype = 'f' and ((ns.nspname = ? and cl.relname = ?) or "
                   "(nf.nspname = ? and clf.relname = ?)) order by c.conname, k.n",
    .ForeignKeysBySchema = true,
    .Procedures = "select distinct routine_schema, routine_name from information_schema.routines "
                  "where routine_schema not in ('pg_catalog', 'information_schema') order by 1, 2",
    // The result columns of the first of the overloads.
    .ProcedureColumns = "select p.parameter_name from information_schema.parameters p join (select "
                        "r.specific_schema, min(r.specific_name) s from information_schema.routines r "
                        "where r.routine_schema = coalesce(nullif(?, ''), current_schema()) and "
                        "r.routine_name = ? group by r.specific_schema) f on p.specific_schema = "
                        "f.specific_schema and p.specific_name = f.s where p.parameter_mode in ('OUT', "
                        "'INOUT') order by p.ordinal_position",
};

// A MySQL schema is the database itself, so everything is limited to database(), the schema
// columns are '' and the markers take names only. ForeignKeys takes the same name twice, once as
// the referring and once as the referenced table. key_column_usage also lists primary and unique
// keys; their referenced schema is null, so the comparison with database() drops them, as it drops
// keys into another database.
const TCatalogueSql mySqlCatalogue{
    .Objects = "select '', table_name, table_type from information_schema.tables "
               "where table_schema = database() order by 2",
    .Columns = "select column_name from information_schema.columns where table_schema = database() and "
               "table_name = ? order by ordinal_position",
    .ForeignKeys = "select '', table_name, column_name, '', referenced_table_name, referenced_column_name "
                   "from information_schema.key_column_usage where table_schema = database() and "
                   "referenced_table_schema = database() and (table_name = ? or referenced_table_name = ?) "
                   "order by constraint_name, ordinal_position",
    .Procedures = "select '', routine_name from information_schema.routines where routine_schema = "
                  "database() order by 2",
};

const TCatalogueSql sqliteCatalogue{
    .Objects = "select '', name, upper(type) from sqlite_master where type in ('table', 'view') "
               "and name not like 'sqlite\\_%' escape '\\' order by 2",
    .Columns = "select name from pragma_table_info(?) order by cid",
    // A key without its parent's columns refers to the parent's primary key.
    .ForeignKeys = "select '', m.name, f.\"from\", '', f.\"table\", coalesce(f.\"to\", (select p.name from "
                   "pragma_table_info(f.\"table\") p where p.pk = f.seq + 1)) from sqlite_master m, "
                   "pragma_foreign_key_list(m.name) f where m.type = 'table' and (m.name = ? or "
                   "f.\"table\" = ?) order by m.name, f.id, f.seq",
};

// System tables can keep names padded with blanks, so the names are trimmed on their way out. The
// markers are compared with the stored name, which is in upper case for a table created without
// quotes: Orders has to be passed as ORDERS. ForeignKeys takes the name twice, for keys from and
// to the table, and joins the two index segments on their position so that the columns of a key
// over several columns stay paired. Parameter type 1 marks a procedure's output parameters, the
// columns of its rows.
const TCatalogueSql firebirdCatalogue{
    .Objects = "select '', trim(rdb$relation_name), case when rdb$view_blr is null then 'TABLE' "
               "else 'VIEW' end from rdb$relations where coalesce(rdb$system_flag, 0) = 0 order by 2",
    .Columns = "select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = ? "
               "order by rdb$field_position",
    .ForeignKeys = "select '', trim(rc.rdb$relation_name), trim(s.rdb$field_name), '', "
                   "trim(rcp.rdb$relation_name), trim(sp.rdb$field_name) from rdb$relation_constraints rc "
                   "join rdb$ref_constraints r on r.rdb$constraint_name = rc.rdb$constraint_name "
                   "join rdb$relation_constraints rcp on rcp.rdb$constraint_name = r.rdb$const_name_uq "
                   "join rdb$index_segments s on s.rdb$index_name = rc.rdb$index_name "
                   "join rdb$index_segments sp on sp.rdb$index_name = rcp.rdb$index_name and "
                   "sp.rdb$field_position = s.rdb$field_position "
                   "where rc.rdb$constraint_type = 'FOREIGN KEY' and (rc.rdb$relation_name = ? or "
                   "rcp.rdb$relation_name = ?)",
    .Procedures = "select '', trim(rdb$procedure_name) from rdb$procedures where coalesce(rdb$system_flag, "
                  "0) = 0 union select '', trim(rdb$function_name) from rdb$functions where "
                  "coalesce(rdb$system_flag, 0) = 0 order by 2",
    .ProcedureColumns = "select trim(rdb$parameter_name) from rdb$procedure_parameters where "
                        "rdb$procedure_name = ? and rdb$parameter_type = 1 order by rdb$parameter_number",
};

// The owner filter is a literal joined to its neighbours by the compiler, and it has to begin with
// the word owner: in Synonyms the text "table_" before it turns the second use into a test of
// table_owner. Public synonyms come out with a null schema, and SynonymColumns turns that null
// back into PUBLIC; Oracle takes an empty text for null, so '' works as well. Synonyms over a
// database link are left out, as all_tab_columns describes local objects only. ForeignKeys takes
// the schema and name pair twice, for keys from and to the table.
const TCatalogueSql oracleCatalogue{
    .Objects = "select owner, table_name, 'TABLE' from all_tables where " FERROLIN_ORACLE_OWNERS
               " union all select owner, view_name, 'VIEW' from all_views where " FERROLIN_ORACLE_OWNERS
               " order by 1, 2",
    .Columns =
        "select column_name from all_tab_columns where owner = ? and table_name = ? order by column_id",
    .ColumnsBySchema = true,
    .ForeignKeys =
        "select c.owner, c.table_name, cc.column_name, r.owner, r.table_name, rc.column_name "
        "from all_constraints c join all_cons_columns cc on cc.owner = c.owner and "
        "cc.constraint_name = c.constraint_name join all_constraints r on r.owner = c.r_owner and "
        "r.constraint_name = c.r_constraint_name join all_cons_columns rc on rc.owner = r.owner and "
        "rc.constraint_name = r.constraint_name and rc.position = cc.position where "
        "c.constraint_type = 'R' and ((c.owner = ? and c.table_name = ?) or (r.owner = ? and "
        "r.table_name = ?)) order by c.constraint_name, cc.position",
    .ForeignKeysBySchema = true,
    .Procedures = "select distinct owner, object_name from all_objects where object_type in ('PROCEDURE', "
                  "'FUNCTION') and " FERROLIN_ORACLE_OWNERS " order by 1, 2",
    // A public synonym is named without its owner ("PUBLIC" is no schema to qualify it by); those of
    // the system's own objects are left out.
    .Synonyms = "select decode(owner, 'PUBLIC', null, owner), synonym_name from all_synonyms "
                "where " FERROLIN_ORACLE_OWNERS " and table_" FERROLIN_ORACLE_OWNERS
                " and db_link is null order by 1, 2",
    .SynonymColumns = "select c.column_name from all_synonyms s join all_tab_columns c on c.owner = "
                      "s.table_owner and c.table_name = s.table_name where s.owner = nvl(?, 'PUBLIC') "
                      "and s.synonym_name = ? order by c.column_id",
};

#undef FERROLIN_ORACLE_OWNERS

// One entry per database kind.
const TDbDialect dialects[] = {
    {
        .Kind = dsODBC,
        .Access = TSqlAccess::Odbc,
        .TargetQuote = nullptr,
        .TextForm = TConnectionTextForm::Odbc,
    },
    {
        .Kind = dsDbf,
        .Access = TSqlAccess::Odbc,
        .TextForm = TConnectionTextForm::Dbf,
    },
    {
        .Kind = dsAccess,
        .Access = TSqlAccess::Odbc,
        .Syntax = TSqlSyntax::SqlServer,
        .QuoteStart = "[",
        .QuoteEnd = "]",
        .TargetQuote = "[",
        .QuerySyntax = qsAccess,
        .RowLimit = lfTop,
        .ExceptIntersect = false,
        .BracketsJoins = true,
        .TextForm = TConnectionTextForm::Access,
    },
    {
        .Kind = dsExcel,
        .Access = TSqlAccess::Odbc,
    },
    {
        .Kind = dsSqlServer,
        .Access = TSqlAccess::Odbc,
        .Syntax = TSqlSyntax::SqlServer,
        .QuoteStart = "[",
        .QuoteEnd = "]",
        .FirstRows = TFirstRows::Top,
        .ScriptTypes = TScriptTypes::SqlServer,
        .QuerySyntax = qsSqlServer,
        .RowLimit = lfTopBracketed,
        .Highlighting = sdSqlServer2000,
        .TextForm = TConnectionTextForm::SqlServer,
    },
    {
        .Kind = dsOracle,
        .Access = TSqlAccess::Oracle,
        .Syntax = TSqlSyntax::Oracle,
        .Fold = TNameFold::Upper,
        .FirstRows = TFirstRows::RowIdAndAll,
        .ScriptTypes = TScriptTypes::Oracle,
        .Catalogue = &oracleCatalogue,
        .QueryDialect = 53,
        .QuerySyntax = qsOracle,
        .ExceptWord = "MINUS",
        .ProcedureRowsCall = "TABLE(%1())",
        .Highlighting = sdOracle,
        .TextForm = TConnectionTextForm::Oracle,
        .RowsStream = false,
    },
    {
        .Kind = dsMySql,
        .Access = TSqlAccess::Native,
        .Native = TDbKind::MySql,
        .Provider = "MYSQL",
        .ProviderOptions = mySqlOptions,
        .Syntax = TSqlSyntax::MySql,
        .QuoteStart = "`",
        .QuoteEnd = "`",
        .TargetQuote = "`",
        .FirstRows = TFirstRows::LimitFrom,
        .InsertNoColumns = " () values ()",
        .Catalogue = &mySqlCatalogue,
        .QueryDialect = 23,
        .QuerySyntax = qsMySql,
        .RowLimit = lfLimit,
        .ExceptIntersect = false,
        .SortedMember = umBracketed,
        .Highlighting = sdMySql,
        .StreamLeftEarlyBreaks = true,
        .LoaderBatchEndCostly = true,
    },
    {
        .Kind = dsPostgreSQL,
        .Access = TSqlAccess::Native,
        .Native = TDbKind::PostgreSQL,
        .Provider = "POSTGRESQL",
        .ProviderOptions = postgreSqlOptions,
        .Syntax = TSqlSyntax::PostgreSql,
        .Fold = TNameFold::Lower,
        .FirstRows = TFirstRows::Limit,
        .Catalogue = &postgreSqlCatalogue,
        .QueryDialect = 30,
        .QuerySyntax = qsPostgreSql,
        .RowLimit = lfLimit,
        .SortedMember = umBracketed,
        .Highlighting = sdPostgreSql,
        // Text, xml and json values go as those of any string column, in COPY and in statements.
        .BlobType = "BYTEA",
        .LoaderTakesBlobs = true,
    },
    {
        .Kind = dsInterbase,
        .Access = TSqlAccess::Native,
        .Native = TDbKind::Firebird,
        .Provider = "INTERBASE",
        .ProviderOptions = interBaseOptions,
        .Fold = TNameFold::Upper,
        .FirstRows = TFirstRows::First,
        .Catalogue = &firebirdCatalogue,
        .QueryDialect = 90,
        .QuerySyntax = qsFirebird,
        .RowLimit = lfRows,
        .ExceptIntersect = false,
        .ProcedureRowsCall = "%1",
        .Highlighting = sdInterbase6,
        .RowsStream = false,
        .GroupsStatements = true,
    },
    {
        .Kind = dsOleDb,
        .Access = TSqlAccess::Odbc,
        .QuoteStart = nullptr,
        .QuoteEnd = nullptr,
        .TargetQuote = nullptr,
        .TextForm = TConnectionTextForm::OleDb,
    },
    {
        .Kind = dsSqLite,
        .Access = TSqlAccess::Native,
        .Native = TDbKind::SQLite,
        .Provider = "SQLITE",
        .ProviderOptions = sqliteOptions,
        .FirstRows = TFirstRows::LimitFrom,
        .Catalogue = &sqliteCatalogue,
        .QueryDialect = 40,
        .QuerySyntax = qsSqlite,
        .RowLimit = lfLimit,
        .RowsStream = false,
        .LoaderBatchEndCostly = true,
        .GroupsStatements = true,
        .UpdatesFirst = true,
    },
    {
        .Kind = dsSqlServerCE,
        .Unavailable = "SQL Server Compact Edition is not available on this platform",
        .Provider = "SQL SERVER",
        .ProviderOptions = sqlServerCeOptions,
        .TargetQuote = "[",
        .QueryDialect = 40,
        .Loads = false,
    },
    {
        .Kind = dsBDE,
        .Unavailable = "The BDE is not available on this platform",
        .QueryDialect = 4,
    },
    // The query builder's dialects that no database kind here speaks.
    {
        .QuerySyntax = qsAnsi,
    },
    {
        .Fold = TNameFold::Upper,
        .QuerySyntax = qsDb2,
        .RowLimit = lfFetchFirst,
    },
    {
        .Fold = TNameFold::Lower,
        .QuerySyntax = qsInformix,
        .RowLimit = lfFirst,
        .ExceptIntersect = false,
        .SortedMember = umNone,
    },
    {
        .Syntax = TSqlSyntax::SqlServer,
        .QuoteStart = "[",
        .QuoteEnd = "]",
        .TargetQuote = "[",
        .QuerySyntax = qsSybase,
        .RowLimit = lfTop,
    },
};

} // namespace

// Never fails: a kind without an entry gets the defaults, whose Access is None and whose Catalogue
// is null, so callers have to test these fields before using them.
const TDbDialect &DbDialectOf(TDataSourceType Kind)
{
    // Static, because callers receive a reference that must outlive the call.
    static const TDbDialect none;
    // The builder's own dialects have no kind.
    for (const TDbDialect &d : dialects) {
        // Without the second test dsNone would match the qsAnsi record, the first in the table
        // without a kind, and not the defaults.
        if (d.Kind == Kind && Kind != dsNone)
            return d;
    }
    return none;
}

// Relies on both enumerations keeping the same order. A kind added to or moved in just one of them
// would silently pick another database's record.
const TDbDialect &DbDialectOf(TDataTargetType Kind)
{
    return DbDialectOf(TDataSourceType(int(Kind)));
}

const TDbDialect &DbDialectOf(TQuerySyntax Syntax)
{
    for (const TDbDialect &d : dialects) {
        // Several entries, dsODBC first, leave QuerySyntax at qsNone; without the second test,
        // asking for qsNone would return the ODBC record as if it were a dialect.
        if (d.QuerySyntax == Syntax && Syntax != qsNone)
            return d;
    }
    // Reached for qsNone or for a value of TQuerySyntax that was added without an entry above. The
    // return below then supplies the defaults, should the assertion let the program go on.
    FERROLIN_ASSERT(false, "every dialect of the query builder has its record");
    return DbDialectOf(dsNone);
}

// Blanks around the name and its letter case do not matter: " mysql " finds the MySQL record. "SQL
// Server" finds the dsSqlServerCE record, because the dsSqlServer entry names no provider. Callers
// must test the result for null.
const TDbDialect *DbDialectOfProvider(const QString &ProviderName)
{
    const QString name = ProviderName.trimmed();
    for (const TDbDialect &d : dialects) {
        // Provider is null in the entries reached without the database access pack. It is tested
        // first, since a null provider would otherwise compare equal to an empty name.
        if (d.Provider && name.compare(QLatin1String(d.Provider), Qt::CaseInsensitive) == 0)
            return &d;
    }
    return nullptr;
}

// The record's own quotes are used as a pair: a name Order becomes [Order] for SQL Server and
// Access, and `Order` for MySQL.
QString TDbDialect::QuotedName(const QString &Name) const
{
    // Both quotes must be set, or neither is used. The OLE DB record has null for both, so its
    // names get double quotes here.
    const bool own = QuoteStart && QuoteEnd;
    return QuoteIdentifier(Name, QLatin1String(own ? QuoteStart : "\""),
                           QLatin1String(own ? QuoteEnd : "\""));
}

// Meant for names written without quotes, as quoted ones keep their letters. Orders becomes ORDERS
// for Oracle and Firebird and orders for PostgreSQL, the form in which their catalogue statements
// compare it; under AsWritten it comes back unchanged.
QString FoldName(TNameFold Fold, const QString &Name)
{
    // No default branch, so a compiler that checks enumeration switches can point out a fold added
    // later; until it is handled, the return at the end gives the name unchanged.
    switch (Fold) {
    case TNameFold::Lower:
        return Name.toLower();
    case TNameFold::Upper:
        return Name.toUpper();
    case TNameFold::AsWritten:
        break;
    }
    return Name;
}

} // namespace ferrolin
