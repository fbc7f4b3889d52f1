#pragma once

// One connection of the SQL workbench, whatever the kind: the database-access layer for MySQL,
// PostgreSQL, InterBase/Firebird and SQLite, the Oracle layer for Oracle, and ODBC (directly, or
// through the ADO stand-in's OLE DB strings) for every other database kind. It runs statements as
// written, opens their results as cursors read forward, writes rows back through statements with
// bound values in transactions, reads which columns key a table, and can stop a running
// statement.
//
// A session is used by one thread at a time (the workbench runs its statements on a worker
// thread); only Cancel may be called from another thread meanwhile.

#include "foundation/ZelTypesConnections.h"
#include "platform/dbaccess/DbAccess.h"
#include "query/SqlNames.h"
#include "query/SqlScript.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ferrolin {

// A column of a result.
struct TSqlColumn
{
    QString Name;
    QString TypeName;
    TDbValueClass Class = TDbValueClass::Text;
    // ODBC: the SQL type the driver reports, for binding a value back; 0 elsewhere.
    int SqlType = 0;
    // The database gives the column its value (an automatic key): the driver says so, where it can.
    bool AutoIncrement = false;
};

// The rows of one result, read forward; every value as text with a null flag. The server's rows
// are fetched as they are read, never all at once.
class TSqlCursor
{
public:
    virtual ~TSqlCursor();

    const std::vector<TSqlColumn> &Columns() const { return FColumns; }
    int ColumnCount() const { return int(FColumns.size()); }
    // The next row; false after the last one. EZelError with the server's message.
    virtual bool Next() = 0;
    virtual bool IsNull(int Column) const = 0;
    virtual QString Text(int Column) const = 0;

protected:
    std::vector<TSqlColumn> FColumns;
};

// A statement with "?" markers whose values are bound as text; the server converts them to the
// columns' types.
class TSqlCommand
{
public:
    virtual ~TSqlCommand();

    // Column, when given, is the result column whose value is bound (its type helps ODBC).
    virtual void BindText(int Index, const QString &Value, const TSqlColumn *Column) = 0;
    virtual void BindNull(int Index, const TSqlColumn *Column) = 0;
    // Runs the statement; the number of rows it changed.
    virtual qint64 Execute() = 0;
    // Runs a statement that returns rows (a select, an insert's RETURNING).
    virtual std::unique_ptr<TSqlCursor> Open() = 0;
};

// A column of a table as the catalogue describes it.
struct TSqlTableColumn
{
    // As the server keeps it.
    QString Name;
    // Part of the primary key.
    bool Key = false;
    // Filled by the database (identity, auto-increment, sequence default).
    bool AutoIncrement = false;
};

class TSqlSession
{
public:
    // A session for the connection's kind, not connected yet. EZelError for a kind without SQL on
    // this platform (SQL Server Compact Edition, the BDE).
    static std::unique_ptr<TSqlSession> Create(const TReaderConnection &C);
    virtual ~TSqlSession();
    TSqlSession(const TSqlSession &) = delete;
    TSqlSession &operator=(const TSqlSession &) = delete;

    const TReaderConnection &Connection() const { return FConnection; }
    TSqlSyntax Syntax() const { return SqlSyntaxOf(FConnection.ConnectionType); }

    // EZelError with the server's or the driver's message.
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool Connected() const = 0;

    // Runs one statement as it is written (its markers and comments are the server's business).
    // AsQuery opens it as a query: a cursor on its rows when rows came back, else null once it
    // ran; without AsQuery it is executed and null comes back. EZelError with the server's message.
    virtual std::unique_ptr<TSqlCursor> Run(const QString &Sql, bool AsQuery) = 0;

    // The transaction of one written change.
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // A statement with "?" markers.
    virtual std::unique_ptr<TSqlCommand> Prepare(const QString &Sql) = 0;
    // Inserts can return the generated key ("insert ... returning"), with this clause for the key
    // columns (named as the statement names them); a command opened on such an insert gives one row
    // of the returned values.
    virtual bool Returning() const { return false; }
    virtual QString ReturningClause(const QStringList &Keys) const;
    // Rows can be read back by key after they were written (TSqlCommand::Open).
    virtual bool ReadsBack() const { return true; }

    // The quotes of the connection's names.
    virtual TNameQuotes Quotes() const { return NameQuotesOf(FConnection); }
    // The columns of a table named as a statement names it, in their order; empty when the
    // catalogue does not know it. EZelError when the catalogue cannot be read.
    virtual std::vector<TSqlTableColumn> TableColumns(const QString &Table) = 0;

    // Asks the server to stop what runs now; from any thread, and harmless when nothing runs.
    virtual void Cancel() = 0;
    // Whether a stop was asked for the work running now. A stop asked while the session was still
    // connecting reaches no statement on the server, so Run looks here before it sends one.
    std::function<bool()> StopRequested;

    // The database-access layer's connection of a native kind once connected, for tools that work
    // on it directly (the import wizard); null for the other kinds.
    virtual TDbConnection *Native() { return nullptr; }

protected:
    explicit TSqlSession(const TReaderConnection &C)
        : FConnection(C)
    {}
    // EZelError when a stop was asked before the statement was sent.
    void CheckStopRequested() const;

    TReaderConnection FConnection;
};

// The text of the "not available" failure for a kind without SQL on this platform; empty for the
// others.
QString SqlUnavailableText(TDataSourceType Kind);

} // namespace ferrolin
