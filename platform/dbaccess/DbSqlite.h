#pragma once

// The SQLite backend of the database-access layer (libsqlite3). The database is the file that
// TDbLogon::Database names; it must exist (an empty file is an empty database), so that a mistyped
// name is reported instead of creating a new database.

#include "platform/dbaccess/DbAccess.h"

struct sqlite3;
struct sqlite3_stmt;

namespace ferrolin {

class TSqliteConnection : public TDbConnection
{
public:
    explicit TSqliteConnection(const TDbLogon &Logon);
    ~TSqliteConnection() override;

    TDbKind Kind() const override { return TDbKind::SQLite; }
    void ExecDirect(const QString &Sql) override;
    std::unique_ptr<TDbStatement> Prepare(const QString &Sql) override;
    std::unique_ptr<TDbQuery> Query(const QString &Sql, const QStringList &Params) override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;
    std::vector<TDbColumn> TableColumns(const QString &Table) override;
    std::vector<TDbColumn> TableKeys(const TDbTableName &Table) override;
    std::unique_ptr<TDbLoader> CreateLoader(const QString &Table, const QStringList &Columns,
                                            const TDbLoaderOptions &Options) override;
    void SetCommandTimeout(int Seconds) override;
    void Cancel() override;

    sqlite3 *Handle() const { return FDb; }
    // The library's message for the last failure on this connection.
    // The message of the last failed call, which also notes a failure that refuses every write.
    QString LastError() const;
    bool Alive() override { return FRefusal.isEmpty(); }
    QString Refusal() const override { return FRefusal; }
    // A prepared statement of Sql; raises EDbError with the library's message.
    sqlite3_stmt *PrepareRaw(const QString &Sql);

private:
    sqlite3 *FDb = nullptr;
    // Set by the failure that said the database takes no more writes.
    mutable QString FRefusal;
};

} // namespace ferrolin
