#pragma once

// The SQL workbench's connection to one database, whatever its kind, on the database-access layer:
// its backend for the native kinds, Oracle and ODBC (directly, or through the ADO stand-in's
// OLE DB strings) for every other database kind. Statements run as written; their results are
// read forward; written changes run as prepared statements in a transaction on Db().
//
// PostgreSQL, MariaDB and ODBC drivers stream a result over the connection that runs it, which
// then can run nothing else until the result is read to its end (many ODBC drivers allow one
// active statement per connection): their results are read over a second connection, so that rows
// can be written while a long result is still being read. SQLite, Firebird and Oracle read and
// write over one connection.
//
// Used by one thread at a time (the workbench runs its statements on a worker thread); only
// Cancel may be called from another thread meanwhile.

#include "foundation/SqlScript.h"
#include "foundation/ZelTypesConnections.h"
#include "platform/dbaccess/DbAccess.h"
#include "query/SqlNames.h"

#include <functional>
#include <memory>
#include <mutex>

namespace ferrolin {

class TSqlConnection
{
public:
    // Not connected yet. EZelError for a kind without SQL on this platform (SQL Server Compact
    // Edition, the BDE).
    explicit TSqlConnection(const TReaderConnection &C);
    ~TSqlConnection();
    TSqlConnection(const TSqlConnection &) = delete;
    TSqlConnection &operator=(const TSqlConnection &) = delete;

    const TReaderConnection &Connection() const { return FConnection; }
    TSqlSyntax Syntax() const { return SqlSyntaxOf(FConnection.ConnectionType); }

    // EZelError with the server's or the driver's message.
    void Connect();
    void Disconnect();
    bool Connected() const { return FDb != nullptr; }
    // The connection written changes and statements run on; Connect first.
    TDbConnection &Db();

    // Runs one statement as it is written (its markers and comments are the server's business).
    // AsQuery opens it as a query: its rows when rows came back, else null once it ran; without
    // AsQuery it is executed and null comes back. The rows keep what they are read over.
    std::unique_ptr<TDbQuery> Run(const QString &Sql, bool AsQuery);

    // The quotes of the connection's names: the driver's (ODBC) or the kind's.
    TNameQuotes Quotes() const;
    // The columns of a table named as a statement names it, in their order, with their keys;
    // empty when the catalogue does not know it.
    std::vector<TDbColumn> TableKeys(const QString &Table);

    // Asks the server to stop what runs now; from any thread, and harmless when nothing runs.
    void Cancel();
    // Whether a stop was asked for the work running now (TDbConnection::StopRequested).
    std::function<bool()> StopRequested;

private:
    std::shared_ptr<TDbConnection> Open() const;
    std::shared_ptr<TDbConnection> ReadingDb();

    TReaderConnection FConnection;
    std::shared_ptr<TDbConnection> FDb;
    // Results read over a second connection: the last one, unless a result still being read holds
    // it (or MariaDB broke it off), in which case the next result gets a connection of its own.
    std::shared_ptr<TDbConnection> FReadingDb;
    std::shared_ptr<bool> FReadingBroken = std::make_shared<bool>(false);
    // Guards the connections against Cancel from another thread.
    std::mutex FLock;
};

// The text of the "not available" failure for a kind without SQL on this platform; empty for the
// others.
QString SqlUnavailableText(TDataSourceType Kind);

} // namespace ferrolin
