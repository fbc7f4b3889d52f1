// The native database sources: MariaDB/MySQL (dsMySql), PostgreSQL (dsPostgreSQL), Firebird
// (dsInterbase), SQLite (dsSqLite) and SQL Server Compact Edition (dsSqlServerCE, which has no
// client here and fails to connect with "not available on this platform"). One family: they share
// the connection client and the routine ReadUniDAC, which reads one table or the select statement
// forward only, streaming its rows (PostgreSQL in single-row mode, MariaDB unbuffered, SQLite
// step by step, Firebird by fetch), every value as text with its null flag. Their entries also hold
// the catalogue queries the metadata helper lists databases, tables and procedures with.

#include "reader/RowSink.h"
#include "reader/SourceRead.h"
#include "reader/sources/OdbcSource.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsConnectionStrings.h"
#include "foundation/ZelToolsIdentifiers.h"
#include "platform/dbaccess/DbUniConnection.h"
#include "reader/impDMun.h"

namespace ferrolin {

namespace {

// The family's client: the connection settings and, while a read needs it, the connection.
class TUniDacClient : public TSourceClient
{
public:
    // Drops only the connection. Settings stay, so the next call of Db() can connect again with
    // them.
    void Close() override { Connection.reset(); }

    // Connects as Settings says, unless connected.
    TDbConnection &Db()
    {
        // A connection is opened only when none is held, so the read uses the one that
        // ConnectUniDAC opened, and a read after Close() gets a new one.
        if (!Connection)
            Connection = OpenUniConnection(Settings);
        return *Connection;
    }

    // Filled by ConnectUniDAC, which has to run before the first call of Db().
    TUniConnection Settings;
    // Null while closed. Db() sets it and Close() clears it.
    std::unique_ptr<TDbConnection> Connection;
};

// Takes over the settings of the source and opens the connection at once, so that a wrong host or
// password is reported here through Error and not in the middle of a read.
bool ConnectUniDAC(TSourceRead &Source, QString &Error)
{
    TUniDacClient &client = Source.Client<TUniDacClient>();
    // Without this, Db() would hand back a connection still open from earlier settings and the new
    // ones would have no effect. A read that throws also leaves its connection to be closed here.
    client.Close();
    SetupUniConnection(Source.Connection(), client.Settings);
    try {
        client.Db();
    } catch (const EZelError &e) {
        // Only an EZelError becomes a failed connect with a message; other exceptions pass on to
        // the caller.
        Error = e.message();
        return false;
    }
    return true;
}

// The name of the column's field class as the editor shows it.
QString FieldClassName(const TDbColumn &Column, bool Unicode)
{
    // The Unicode flag changes the memo and string names only: a memo is WIDEMEMO with it and MEMO
    // without it.
    switch (Column.Class) {
    case TDbValueClass::Integer:
        return QStringLiteral("INTEGER");
    case TDbValueClass::LargeInt:
        return QStringLiteral("LARGEINT");
    case TDbValueClass::Float:
        return QStringLiteral("FLOAT");
    case TDbValueClass::Numeric:
        return QStringLiteral("FMTBCD");
    case TDbValueClass::Boolean:
        return QStringLiteral("BOOLEAN");
    case TDbValueClass::Memo:
        return Unicode ? QStringLiteral("WIDEMEMO") : QStringLiteral("MEMO");
    case TDbValueClass::Blob:
        return QStringLiteral("BLOB");
    case TDbValueClass::Date:
        return QStringLiteral("DATE");
    case TDbValueClass::Time:
        return QStringLiteral("TIME");
    case TDbValueClass::DateTime:
        return QStringLiteral("DATETIME");
    case TDbValueClass::Text:
    case TDbValueClass::Other:
        break;
    }
    // Text columns and those of no known class both end here and are named as strings.
    return Unicode ? QStringLiteral("WIDESTRING") : QStringLiteral("STRING");
}

// Reads one table or statement: an optional count, then the select, the column definitions, the
// rows, and last the release of the connection. The count comes first because the select is
// streamed and does not tell its size in advance.
void ReadUniDAC(TSourceRead &Source)
{
    TUniDacClient &client = Source.Client<TUniDacClient>();
    const TReaderConnection &c = Source.Connection();
    Source.ResetCounters();
    Source.SetFirstRecordInFile();
    if (c.ConnectionType == dsInterbase || c.ConnectionType == dsSqLite || c.ConnectionType == dsSqlServerCE)
        Source.LogInformation(QStringLiteral("Database: ") + c.Logon.Database);
    TDbConnection &db = client.Db();
    // Set before the count and the select are sent, so that it is in force for both.
    db.SetCommandTimeout(c.Logon.TimeOut);
    TStatusInfo &status = Source.StatusInfo();
    // Cleared first so that the count of a table read before does not remain when this one is not
    // counted.
    status.Max = 0;
    if (Source.CountsRecords()) {
        const QString count = Source.BuildCountStatement();
        try {
            // This query lives only inside the try block. It is gone before the select starts,
            // which matters because an unbuffered MariaDB or single-row PostgreSQL result occupies
            // its connection until it is finished.
            std::unique_ptr<TDbQuery> q = db.Query(count);
            // No row, or text that does not convert to an int, gives 0.
            status.Max = q->Next() ? q->Text(0).toInt() : 0;
            Source.LogRecordCount(status.Max);
        } catch (const EZelError &e) {
            // A failed count does not end the read: the statement and the message are logged, the
            // maximum goes back to 0, and the select is still tried.
            Source.LogWarning(QStringLiteral("Unable to determine number of records in the Data Source: ") +
                              count);
            Source.LogError(e.message());
            status.Max = 0;
        }
    }
    const QString select = Source.BuildSelectStatement();
    std::unique_ptr<TDbQuery> q;
    try {
        q = db.Query(select);
    } catch (const EDbError &e) {
        // A failed select does end the read. The statement and the database's own message go to
        // the log, while the exception carries only a general text.
        Source.LogWarning(select);
        Source.LogError(e.message());
        Source.ResetArrays();
        Source.Abort();
        throw EZelError(QStringLiteral("Not able to read the data"));
    }
    const int n = q->ColumnCount();
    TRowSink sink(Source);
    // The columns must be defined before the first row is delivered. Ids count from zero, like the
    // index i in the loops below.
    sink.DefineColumns(n, TColumnNaming::Rule, TColumnIds::FromZero);
    for (int i = 0; i < n; ++i) {
        const TDbColumn &column = q->Columns()[size_t(i)];
        // The values travel as text, so each column is described as a text column that carries the
        // name of its original class. Precision and scale are not arguments of TextColumn and are
        // copied separately.
        TODBCFieldDesc d = TextColumn(FieldClassName(column, c.Driver.UseUnicode), column.Size);
        d.Precision = column.Precision;
        d.Scale = column.Scale;
        sink.DefineColumn(i, column.Name, d);
    }
    TTrValues &row = Source.Row();
    while (q->Next()) {
        for (int i = 0; i < n; ++i) {
            TTrValue &v = row[size_t(i)];
            // The flag is kept beside the text because the text alone could not tell a null from
            // an empty string.
            v.ValueIsNull = q->IsNull(i);
            v.StrValue = q->Text(i);
        }
        // A false result means that no more rows are wanted. The loop is left by break and not by
        // return, so that the query and the connection are still released below.
        if (!sink.DeliverRow())
            break;
    }
    // The next table connects again.
    q.reset();
    // Closed after the query, which reads through this connection and so must not outlive it.
    client.Close();
}

// A connection for one catalogue call to the source of C, to Database instead of C's own when one
// is given.
std::unique_ptr<TDbConnection> OpenNative(const TReaderConnection &C, const QString *Database = nullptr)
{
    // Uses settings of its own, not those of a TUniDacClient, so a listing or a test does not
    // disturb a connection held for a read.
    TUniConnection u;
    SetupUniConnection(C, u);
    // The pointer tells "not given" from "empty": null keeps the database of C, while a pointer to
    // an empty string still replaces it.
    if (Database)
        u.Database = *Database;
    return OpenUniConnection(u);
}

// The rows of a catalogue query, every value as text; Parameters are bound, never spliced in.
std::vector<QStringList> NativeRows(TDbConnection &Connection, const QString &Sql,
                                    const QStringList &Parameters = {})
{
    // The rows are collected in full, so they remain usable after the query has ended.
    std::vector<QStringList> rows;
    const std::unique_ptr<TDbQuery> query = Connection.Query(Sql, Parameters);
    while (query->Next()) {
        QStringList row;
        // Trimming matters for Firebird, whose catalogue holds names in CHAR columns padded with
        // blanks; untrimmed, the padding would end up inside the quoted names.
        for (int i = 0; i < query->ColumnCount(); ++i)
            row << query->Text(i).trimmed();
        rows.push_back(row);
    }
    return rows;
}

// The databases that the query of a server lists, through a connection to Database.
void ListNativeDatabases(const TReaderConnection &C, const QString &Database, const QString &Sql,
                         QStringList &List)
{
    const std::unique_ptr<TDbConnection> connection = OpenNative(C, &Database);
    // Cleared only once the connection is open: a failed connect throws before this and leaves the
    // caller's list as it was, while a failed query leaves it empty.
    List.clear();
    for (const QStringList &row : NativeRows(*connection, Sql))
        List << row.value(0);
}

// The tables (or procedures) that the catalogue query of the kind lists, the first column naming each.
void ListNativeNames(const TReaderConnection &C, const QString &Sql, const QStringList &Parameters,
                     QStringList &List)
{
    const std::unique_ptr<TDbConnection> connection = OpenNative(C);
    List.clear();
    // The quoting is looked up once for the source of C and applied to each name, so the list
    // holds names ready to be put into a statement.
    const auto &quote = ListedNameQuoting(C);
    for (const QStringList &row : NativeRows(*connection, Sql, Parameters))
        List << quote(C, row.value(0));
}

bool ListsProcedures(const TReaderConnection &C)
{
    // Any other table type makes the listings that ask this return tables.
    return C.TableType == ttStoredProcedure;
}

void ListMySqlTables(const TReaderConnection &C, const TCatalogueListing &, QStringList &List)
{
    // This line and the next must make the same test, so that the number of placeholders matches
    // the number of bound values. With the database sales the condition ends in "= ?" and sales is
    // bound; with none it ends in "= database()" and nothing is bound, because a bound value would
    // be compared as text and not called as a function.
    const QString schema = C.Logon.Database.isEmpty() ? QStringLiteral("database()") : QStringLiteral("?");
    const QStringList parameters = C.Logon.Database.isEmpty() ? QStringList() : QStringList{C.Logon.Database};
    const QString sql = ListsProcedures(C)
                            ? QStringLiteral("select routine_name from information_schema.routines where "
                                             "routine_type = 'PROCEDURE' and routine_schema = %1 order by 1")
                            : QStringLiteral("select table_name from information_schema.tables where "
                                             "table_schema = %1 order by 1");
    // The %1 receives only one of the two fixed texts above, never the database name itself.
    ListNativeNames(C, sql.arg(schema), parameters, List);
}

// Lists across schemas, so each name needs its schema in front. That takes two columns, which is
// why ListNativeNames, made for one, is not used.
void ListPostgreSqlTables(const TReaderConnection &C, const TCatalogueListing &, QStringList &List)
{
    const QString sql =
        ListsProcedures(C)
            ? QStringLiteral("select routine_schema, routine_name from information_schema.routines where "
                             "routine_schema not in ('information_schema', 'pg_catalog') order by 1, 2")
            : QStringLiteral("select table_schema, table_name from information_schema.tables where "
                             "table_schema not in ('information_schema', 'pg_catalog') order by 1, 2");
    const std::unique_ptr<TDbConnection> connection = OpenNative(C);
    List.clear();
    // The parts are quoted separately and then joined; quoted as a whole, the dot would become
    // part of a single name.
    for (const QStringList &row : NativeRows(*connection, sql))
        List << QuoteMixedCaseName(row.value(0)) + QLatin1Char('.') + QuoteMixedCaseName(row.value(1));
}

// A file database lists nothing until its file is named.
void ListInterbaseTables(const TReaderConnection &C, const TCatalogueListing &, QStringList &List)
{
    // The list is returned untouched here, not cleared.
    if (C.Logon.Database.isEmpty())
        return;
    // The system flag can be null for relations made by users; coalesce counts null as 0, since a
    // plain comparison would drop those rows.
    ListNativeNames(C,
                    ListsProcedures(C)
                        ? QStringLiteral("select rdb$procedure_name from rdb$procedures order by 1")
                        : QStringLiteral("select rdb$relation_name from rdb$relations where "
                                         "coalesce(rdb$system_flag, 0) = 0 order by 1"),
                    {}, List);
}

// The table type is not asked, since SQLite has no stored procedures.
void ListSqLiteTables(const TReaderConnection &C, const TCatalogueListing &, QStringList &List)
{
    if (C.Logon.Database.isEmpty())
        return;
    // In a like pattern a bare underscore matches any character, so it is escaped. Names such as
    // sqlite_sequence are left out, while a user's table sqlitedata stays in the list; without the
    // escape it would vanish too.
    ListNativeNames(C,
                    QStringLiteral("select name from sqlite_master where type in ('table', 'view') "
                                   "and name not like 'sqlite\\_%' escape '\\' order by 1"),
                    {}, List);
}

void TestNative(const TReaderConnection &C)
{
    // The returned connection is dropped at once. Success is silent, and failure reaches the
    // caller as the exception of the open.
    OpenNative(C);
}

[[noreturn]] void NoSqlServerCE()
{
    throw EZelError(QStringLiteral("SQL Server CE is not available on this platform"));
}

TSourceKind UniDacKind(TDataSourceType Type, TSourcePlace Place)
{
    TSourceKind entry;
    entry.Kind = Type;
    entry.Drive = TSourceDrive::Tables;
    entry.Place = Place;
    entry.Connect = &ConnectUniDAC;
    entry.Read = &ReadUniDAC;
    // One routine serves the whole family; what differs is the query, which each kind supplies as
    // ListCatalogue.
    entry.ListTables = &ListSourceTables;
    entry.TestConnection = &TestNative;
    return entry;
}

// MySQL and PostgreSQL: a typed host with its port, a database, TLS and certificates.
TSourceKind ServerKind(TDataSourceType Type, const QString &Caption, int Order)
{
    TSourceKind entry = UniDacKind(Type, TSourcePlace::Server);
    TSourceForm &form = entry.Form;
    form.Caption = Caption;
    form.Order = Order;
    form.PageHeight = 98;
    form.Show({scPort, scTimeout, scSsl, scLogon, scDatabase, scUpdateList, scBrowseData});
    form.Hide({scServerDropDown});
    form.ServerLabel = QStringLiteral("Host Name:");
    form.ListsOnLoad = true;
    form.EditorListsOnLoad = true;
    form.CheckTablesOrSelect();
    form.Check(TSourceCheckField::Server, QStringLiteral("Please provide Server/Host name"));
    form.Check(TSourceCheckField::DataBase, QStringLiteral("Please provide Server Database name"));
    return entry;
}

// InterBase, SQLite and SQL Server CE: a database file, chosen on the file page.
TSourceKind FileKind(TDataSourceType Type, const QString &Caption, int Order)
{
    TSourceKind entry = UniDacKind(Type, TSourcePlace::SourceFile);
    entry.Editor.ShowsTables = true;
    TSourceForm &form = entry.Form;
    form.Caption = Caption;
    form.Order = Order;
    form.Page = TSourcePage::File;
    form.PageHeight = 70;
    form.Hide({scFileSubdirectories});
    // The file name is held in the database setting, so the check below asks for DataBase and the
    // listings of the file kinds test Logon.Database.
    form.DatabaseIsFile = true;
    form.EditorListsOnLoad = true;
    form.CheckTablesOrSelect();
    form.Check(TSourceCheckField::DataBase, QStringLiteral("Please provide Server Database name"));
    return entry;
}

} // namespace

const TSourceKind &MySqlSourceKind()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // reference. The other kinds below do the same.
    static const TSourceKind kind = [] {
        TSourceKind entry = ServerKind(dsMySql, QStringLiteral("MySql/MariaDB"), 15);
        entry.Keyword = QStringLiteral("MYSQL");
        entry.ListDatabases = [](const TReaderConnection &C, QStringList &List, QString &) {
            ListNativeDatabases(
                C, QString(),
                QStringLiteral("select schema_name from information_schema.schemata order by 1"), List);
        };
        entry.ListCatalogue = &ListMySqlTables;
        // Backticks, because MySQL by default reads text in double quotes as a string and not as a
        // name.
        entry.QuoteListedName = [](const TReaderConnection &, const QString &Name) {
            return QuoteIdentifier(Name, QStringLiteral("`"), QStringLiteral("`"));
        };
        entry.Editor.ShowsTables = true;
        entry.Image = 165;
        entry.Form.Show({scCompression});
        return entry;
    }();
    return kind;
}

const TSourceKind &PostgreSqlSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry = ServerKind(dsPostgreSQL, QStringLiteral("PostgreSQL"), 16);
        entry.Keyword = QStringLiteral("POSTGRESQL");
        // A PostgreSQL connection is always made to one database, so the list is fetched through
        // the standard one named postgres and not through the one still to be chosen. Templates
        // are left out.
        entry.ListDatabases = [](const TReaderConnection &C, QStringList &List, QString &) {
            ListNativeDatabases(
                C, QStringLiteral("postgres"),
                QStringLiteral("select datname from pg_database where not datistemplate order by 1"), List);
        };
        // No QuoteListedName is set here, as ListPostgreSqlTables quotes schema and name itself.
        entry.ListCatalogue = &ListPostgreSqlTables;
        entry.Editor.ShowsTables = true;
        entry.Image = 166;
        return entry;
    }();
    return kind;
}

const TSourceKind &InterbaseSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry = FileKind(dsInterbase, QStringLiteral("Interbase/Firebird"), 17);
        entry.Keyword = QStringLiteral("INTERBASE");
        entry.ListCatalogue = &ListInterbaseTables;
        entry.Image = 167;
        TSourceForm &form = entry.Form;
        form.Show({scFileUnicode, scLogon, scUpdateList, scBrowseData});
        form.FileFilter =
            QStringLiteral("Interbase and Firebird Databases|*.gdb;*.ib;*.fdb|All files (*.*)|*.*");
        form.ListsOnLoad = true;
        return entry;
    }();
    return kind;
}

const TSourceKind &SqLiteSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry = FileKind(dsSqLite, QStringLiteral("SQLite"), 18);
        entry.Keyword = QStringLiteral("SQLITE");
        entry.ListCatalogue = &ListSqLiteTables;
        entry.QuoteListedName = [](const TReaderConnection &, const QString &Name) {
            return QuoteIdentifier(Name, QStringLiteral("\""), QStringLiteral("\""));
        };
        entry.Editor.SampleReadsFile = true;
        entry.Image = 172;
        TSourceForm &form = entry.Form;
        form.Show({scFileUnicode, scUpdateList, scBrowseData});
        form.ListsOnLoad = true;
        return entry;
    }();
    return kind;
}

const TSourceKind &SqlServerCESourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry = FileKind(dsSqlServerCE, QStringLiteral("MS SQL Server CE"), 13);
        entry.Keyword = QStringLiteral("SQLSERVERCE");
        // Without a database the listing returns quietly, as for the other file kinds; only a
        // named file brings the error.
        entry.ListCatalogue = [](const TReaderConnection &C, const TCatalogueListing &, QStringList &) {
            if (!C.Logon.Database.isEmpty())
                NoSqlServerCE();
        };
        // Replaces the TestNative that UniDacKind has set, so that no connection is tried.
        entry.TestConnection = [](const TReaderConnection &) { NoSqlServerCE(); };
        entry.Editor.SampleReadsFile = true;
        entry.Image = 173;
        TSourceForm &form = entry.Form;
        form.PageHeight = 60;
        form.Show({scTimeout, scLogon, scUpdateList, scBrowseData});
        form.Hide({scUserName});
        form.Unavailable = QStringLiteral("SQL Server Compact Edition is not available on this platform");
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
