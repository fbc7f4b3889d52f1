#pragma once

// The Firebird 3 backend of the database-access layer (libfbclient, the classic ISC interface).
// A database on a server is named "server/port:path"; without a server the client's embedded
// engine opens the file itself. Text travels as UTF-8 (the attachment's character set).
//
// Firebird runs every statement in a transaction: without one started by the caller, each
// statement gets its own, committed when it ends; a query holds a read transaction of its own
// until it is closed.

#include "platform/dbaccess/DbAccess.h"

#include <ibase.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ferrolin {

class TFbConnection : public TDbConnection
{
public:
    explicit TFbConnection(const TDbLogon &Logon);
    ~TFbConnection() override;

    TDbKind Kind() const override { return TDbKind::Firebird; }
    void ExecDirect(const QString &Sql) override;
    std::unique_ptr<TDbStatement> Prepare(const QString &Sql) override;
    std::unique_ptr<TDbQuery> Query(const QString &Sql, const QStringList &Params) override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override { return FTransaction != 0; }
    std::vector<TDbColumn> TableColumns(const QString &Table) override;
    std::vector<TDbColumn> TableKeys(const TDbTableName &Table) override;
    std::unique_ptr<TDbLoader> CreateLoader(const QString &Table, const QStringList &Columns,
                                            const TDbLoaderOptions &Options) override;
    // Keyed rows only, run as blocks of rows; null for any other rows.
    std::unique_ptr<TDbBatch> PrepareBatch(const QStringList &Statements, int BatchRows,
                                           const TDbKeyedRows &Keyed) override;
    void SetCommandTimeout(int Seconds) override;
    std::unique_ptr<TDbQuery> QueryText(const QString &Sql) override;
    // Cancels the statement in flight when it is called, once that statement has waited on the
    // server for a moment (BeginStatementCall); a statement that ends first is left alone.
    void Cancel() override;
    bool Alive() override;
    QString Refusal() const override { return FRefusal; }
    // Another attachment to the same database with the same logon and character set; raises
    // EDbError when the server refuses it.
    std::unique_ptr<TFbConnection> OpenLane();
    // Whether rows written into Table (its name as a statement writes it) by several attachments
    // at once leave it as they would written one attachment after the other: the table is a table
    // of the database (no view, no temporary table), no trigger of it or of the database acts on
    // them, no identity column is left out of Columns (named as the catalogue stores them), and no
    // transaction is open here. When not, Reason says why.
    bool LaneSafe(const QString &Table, const QStringList &Columns, QString &Reason);

    isc_db_handle *Database() { return &FDb; }
    // The caller's transaction, or 0.
    isc_tr_handle *Transaction() { return &FTransaction; }
    // Starts a transaction into Handle (read-only for queries that only read).
    void Begin(isc_tr_handle &Handle, bool ReadOnly);
    // Raises EDbError with the status vector's messages when it reports a failure.
    static void Check(const ISC_STATUS *Status);
    // Check for a call on this attachment: a failure that says the attachment is gone (shut down
    // by the server or an administrator, or the network to it failed) is noted first
    // (NoteFailure): the client side of the attachment is closed, nothing more is sent on it, and
    // Alive answers false without asking the server.
    void CheckCall(const ISC_STATUS *Status);
    void NoteFailure(const ISC_STATUS *Status);
    static QString StatusText(const ISC_STATUS *Status);
    // The name of a table as the catalogue stores it: a quoted name as written, any other
    // upper-cased (the last part of a qualified name).
    static QString StoredName(const QString &Name);
    // Around each call that runs a statement on the server and may wait on it (execute, fetch),
    // so that Cancel from another thread knows what is in flight.
    void BeginStatementCall();
    void EndStatementCall();

private:
    // Attaches to the database Path with the parameter block Dpb.
    TFbConnection(const QByteArray &Path, const QByteArray &Dpb);
    void Attach();

    // What the attachment was made with, for the lanes' attachments.
    QByteArray FPath;
    QByteArray FDpb;
    std::mutex FCallGate;
    std::condition_variable FCallEnded;
    quint64 FCallNumber = 0;
    bool FInCall = false;
    std::chrono::steady_clock::time_point FCallStart;
    isc_db_handle FDb = 0;
    isc_tr_handle FTransaction = 0;
    bool FLost = false;
    // Set by the failure that said the database takes no more writes (its storage).
    QString FRefusal;
};

} // namespace ferrolin
