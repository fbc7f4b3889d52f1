#pragma once

// The PostgreSQL backend of the database-access layer (libpq): statements prepared on the server,
// queries streamed in single-row mode, bulk loads through COPY ... FROM STDIN (DbPostgresCopy).

#include "platform/dbaccess/DbAccess.h"

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;
typedef struct pg_cancel PGcancel;

namespace ferrolin {

class TPgConnection : public TDbConnection
{
public:
    explicit TPgConnection(const TDbLogon &Logon);
    ~TPgConnection() override;

    TDbKind Kind() const override { return TDbKind::PostgreSQL; }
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
    std::unique_ptr<TDbQuery> QueryText(const QString &Sql) override;
    void Cancel() override;
    bool Alive() override;
    // One statement per row, pipelined (DbPostgresBatch).
    std::unique_ptr<TDbBatch> PrepareBatch(const QStringList &Statements, int BatchRows,
                                           const TDbKeyedRows &Keyed) override;

    PGconn *Handle() const { return FConn; }
    QString LastError() const;
    // The next name for a statement prepared on the server.
    QByteArray NextStatementName();
    // Raises EDbError with the result's message unless its status is one of the good ones; frees
    // the result when it raises.
    void CheckResult(PGresult *Result, bool TuplesToo = true) const;
    // The type's name and value class by its type id; sizes from the type modifier.
    static TDbColumn DescribeType(unsigned int Oid, int TypeModifier);

    // Another connection to the same server and database as the same login, with this one's
    // session settings that change what a value means (DateStyle, client_encoding, search_path,
    // TimeZone, standard_conforming_strings) or end a statement (statement_timeout, lock_timeout):
    // a lane of a load. Raises EDbError when it cannot be
    // opened or reaches another server; the message is libpq's or the server's, without the
    // connection's parameters.
    std::unique_ptr<TPgConnection> OpenLane();
    // Count lanes at once, opened side by side: those that could be opened; Error (when empty) takes
    // the message of the first that could not.
    std::vector<std::unique_ptr<TPgConnection>> OpenLanes(int Count, QString &Error);
    // Whether batches of a load of Columns into Table may run on several connections at once and
    // leave the table as they would one after the other: another connection sees the table (it is
    // not temporary, no transaction is open here), no trigger or rule of the table acts on the rows,
    // and no column left out of the load takes its value from a sequence. When not, Reason says why.
    bool LaneSafe(const QString &Table, const std::vector<TDbColumn> &Columns, QString &Reason);

private:
    TPgConnection() = default;
    // Connects with the parameters of Keys and Values (null-terminated, as libpq takes them).
    void Connect(const char *const *Keys, const char *const *Values);

    PGconn *FConn = nullptr;
    // Made once connected, so that Cancel reads nothing of the connection another thread uses.
    PGcancel *FCancel = nullptr;
    int FStatementCount = 0;
};

} // namespace ferrolin
