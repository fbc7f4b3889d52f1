#pragma once

// The MariaDB and MySQL backend of the database-access layer (libmariadb): prepared statements on
// the binary protocol, queries without parameters streamed (mysql_use_result), bulk loads through
// LOAD DATA LOCAL INFILE fed from memory (DbMariaDbLoader).

#include "platform/dbaccess/DbAccess.h"

#include <atomic>
#include <memory>

typedef struct st_mysql MYSQL;
typedef struct st_mysql_stmt MYSQL_STMT;

namespace ferrolin {

// The rows of a LOAD DATA LOCAL INFILE as the client library asks for them (LoadFrom).
class TMariaDbRowFeed
{
public:
    virtual ~TMariaDbRowFeed() = default;
    // Fills up to Length bytes at Buffer and returns how many: 0 at the end of the rows, -1 when
    // they cannot be had (the statement then fails, and the server gets none after them).
    virtual int Read(char *Buffer, unsigned int Length) = 0;
};

class TMariaDbConnection : public TDbConnection
{
public:
    explicit TMariaDbConnection(const TDbLogon &Logon);
    ~TMariaDbConnection() override;

    TDbKind Kind() const override { return TDbKind::MySql; }
    void ExecDirect(const QString &Sql) override;
    std::unique_ptr<TDbStatement> Prepare(const QString &Sql) override;
    std::unique_ptr<TDbQuery> Query(const QString &Sql, const QStringList &Params) override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override { return FInTransaction; }
    std::vector<TDbColumn> TableColumns(const QString &Table) override;
    std::vector<TDbColumn> TableKeys(const TDbTableName &Table) override;
    // MariaDB returns inserted values, MySQL does not.
    QString ReturningClause(const QStringList &Keys) const override;
    std::unique_ptr<TDbLoader> CreateLoader(const QString &Table, const QStringList &Columns,
                                            const TDbLoaderOptions &Options) override;
    QString QuoteName(const QString &Name) const override;
    void SetCommandTimeout(int Seconds) override;
    std::unique_ptr<TDbQuery> QueryText(const QString &Sql) override;
    void Cancel() override;
    bool Alive() override;
    // The rows' statements as multi-statement texts (DbMariaDbBatch).
    std::unique_ptr<TDbBatch> PrepareBatch(const QStringList &Statements, int BatchRows,
                                           const TDbKeyedRows &Keyed) override;

    MYSQL *Handle() const { return FMysql; }
    // The message of the call that failed last on the connection, or on Stmt; the failure is
    // noted on the way (NoteFailure).
    QString LastError();
    QString LastError(MYSQL_STMT *Stmt);
    // A failure by its error number: one that says the connection no longer reaches its server
    // makes Alive false from then on, so that Alive never has to ask the server.
    void NoteFailure(unsigned int Error);
    // Runs Sql (several statements allowed) and takes every result; raises EDbError.
    void Run(const QByteArray &Sql);
    // A statement prepared on the server; raises EDbError.
    MYSQL_STMT *PrepareRaw(const QString &Sql);
    // The warnings and errors of the last statement, "Level: message" each; notes are left out
    // unless asked for.
    QStringList Warnings(bool Notes = false);
    // Runs a LOAD DATA LOCAL INFILE statement whose rows are the Size bytes at Data, handed over
    // through the client's local-infile callbacks (the file name in the statement is never
    // opened); false when the server refused it (LastError says why).
    bool LoadFromMemory(const QByteArray &Statement, const char *Data, qsizetype Size);
    // The same with the rows read from Feed while the statement runs.
    bool LoadFrom(const QByteArray &Statement, TMariaDbRowFeed &Feed);
    // The LOAD DATA LOCAL statement of LoadFromMemory for the Columns (a list as a statement
    // writes it) of Table: UTF-8 rows, tab-separated values with backslash escapes, \N for null.
    static QByteArray LocalLoadStatement(const QString &Table, const QString &Columns);
    // A connection beside this one for the batches of a load (a lane): the same logon and options,
    // the same server, the same current database and the session settings that decide what a value
    // means, which checks a row meets and how long a statement may run (TakeSessionOf). Null when
    // it cannot be had; Why then says why, in the server's or the client library's words (never
    // with the password).
    std::unique_ptr<TMariaDbConnection> OpenLane(QString &Why);
    // Whether the batches of a load of Columns into Table may run on lanes beside this connection:
    // a lane sees the table this connection sees (not a temporary table or a view, no transaction
    // of the user's open here), no trigger acts on its rows, and every column the load leaves to
    // the server takes no auto-increment or sequence value (those would be drawn out of the rows'
    // order). Why says what keeps the load on this connection.
    bool LaneSafe(const QString &Table, const std::vector<TDbColumn> &Columns, QString &Why);
    // A query left before its end broke off the stream: the connection must not be used again.
    void MarkBroken() { FBroken = true; }
    void CheckUsable() const;

private:
    // Takes over the current database and the session settings of Owner that OpenLane names.
    void TakeSessionOf(TMariaDbConnection &Owner);
    // MariaDB rather than MySQL.
    bool MariaDbServer() const;

    MYSQL *FMysql = nullptr;
    // What Cancel and OpenLane need: a second connection (Cancel's stops the statement of this one
    // by its thread id).
    TDbLogon FLogon;
    unsigned long FThreadId = 0;
    bool FInTransaction = false;
    bool FBroken = false;
    // Set by a load on a thread of its own too, read once its outcome is taken.
    std::atomic<bool> FLost = false;
};

} // namespace ferrolin
