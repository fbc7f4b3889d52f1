// Rows of one statement pipelined to PostgreSQL (libpq's pipeline mode): a batch is BEGIN, one
// execution of the prepared statement per row, sent as the rows come, and COMMIT with one sync at
// its end. An error makes the server skip the rest of the batch and leaves its transaction
// aborted: the batch is rolled back and its rows run again around the refused one (TDbRowBatch).
// Running again the rows that had passed stands in for savepoints, which would cost a
// subtransaction per row in every batch, also in those that pass.

#include "platform/dbaccess/DbPostgresBatch.h"

#include "platform/dbaccess/DbBatch.h"
#include "platform/dbaccess/DbPostgres.h"

#include <libpq-fe.h>

namespace ferrolin {

namespace {

QString Message(const PGresult *Result, PGconn *Conn)
{
    QString text = QString::fromUtf8(Result ? PQresultErrorMessage(Result) : PQerrorMessage(Conn)).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(Conn)).trimmed();
    return text;
}

class TPgBatch : public TDbRowBatch
{
public:
    TPgBatch(TPgConnection &Connection, const TParsedStatement &Parsed, const QString &Sql, int BatchRows)
        : TDbRowBatch(Sql, Parsed.Names, BatchRows)
        , FConnection(Connection)
        , FName(Connection.NextStatementName())
    {
        PGresult *r = PQprepare(Connection.Handle(), FName.constData(), Parsed.Text.toUtf8().constData(),
                                ParamCount(), nullptr);
        const bool prepared = PQresultStatus(r) == PGRES_COMMAND_OK;
        const QString error = prepared ? QString() : Message(r, Connection.Handle());
        PQclear(r);
        if (!prepared)
            throw EDbError(error);
    }

    ~TPgBatch() override
    {
        PGconn *c = FConnection.Handle();
        if (PQpipelineStatus(c) != PQ_PIPELINE_OFF) {
            // Left in the middle of a batch (after a failure): its work is dropped.
            PQpipelineSync(c);
            DrainToSync();
            PQexitPipelineMode(c);
        }
        if (PQtransactionStatus(c) == PQTRANS_INERROR || PQtransactionStatus(c) == PQTRANS_INTRANS)
            PQclear(PQexec(c, "ROLLBACK"));
        if (PQstatus(c) == CONNECTION_OK)
            PQclear(PQexec(c, ("DEALLOCATE " + FName).constData()));
    }

protected:
    // Sends a row, opening the pipeline and the batch's transaction before its first one.
    void Added(const TRow &Row) override
    {
        PGconn *c = FConnection.Handle();
        if (PQpipelineStatus(c) == PQ_PIPELINE_OFF) {
            if (PQenterPipelineMode(c) != 1)
                Fail(FConnection.LastError());
            SendCommand("BEGIN");
        }
        const size_t n = Row.Values.size();
        FTexts.resize(n);
        FPointers.resize(n);
        FLengths.resize(n);
        FFormats.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const TValue &v = Row.Values[i];
            FTexts[i] = ValueText(v);
            FPointers[i] = v.Kind == TValue::TKind::Null ? nullptr : FTexts[i].constData();
            FLengths[i] = static_cast<int>(FTexts[i].size());
            FFormats[i] = v.Kind == TValue::TKind::Blob ? 1 : 0;
        }
        // libpq copies the values into its output buffer.
        if (PQsendQueryPrepared(c, FName.constData(), static_cast<int>(n), FPointers.data(), FLengths.data(),
                                FFormats.data(), 0) != 1)
            Fail(FConnection.LastError());
    }

    TRun Run(const std::deque<TRow> &Rows) override
    {
        PGconn *c = FConnection.Handle();
        TRun run;
        SendCommand("COMMIT");
        if (PQpipelineSync(c) != 1)
            Fail(FConnection.LastError());
        const TOutcome begin = ReadOne();
        if (begin.Status != PGRES_COMMAND_OK)
            Abandon(begin.Message);
        run.Counts.reserve(Rows.size());
        for (size_t i = 0; i < Rows.size(); ++i) {
            TOutcome o = ReadOne();
            if (run.FailedAt < 0 && o.Status == PGRES_FATAL_ERROR) {
                run.FailedAt = qsizetype(i);
                run.Message = o.Message;
            } else if (run.FailedAt < 0 && o.Status != PGRES_COMMAND_OK && o.Status != PGRES_TUPLES_OK) {
                Abandon(Message(nullptr, c));
            }
            run.Counts.push_back(std::move(o.Counts));
        }
        const TOutcome commit = ReadOne();
        EndPipeline();
        if (run.FailedAt < 0 && commit.Status == PGRES_COMMAND_OK) {
            run.Committed = qsizetype(Rows.size());
            return run;
        }
        // Nothing of the batch stays.
        if (PQtransactionStatus(c) != PQTRANS_IDLE)
            PQclear(PQexec(c, "ROLLBACK"));
        if (PQstatus(c) != CONNECTION_OK)
            Fail(FConnection.LastError());
        if (run.FailedAt < 0)
            run.Message = commit.Message;
        return run;
    }

private:
    [[noreturn]] void Fail(const QString &Text) const { throw EDbError(Text); }

    [[noreturn]] void Abandon(const QString &Text)
    {
        DrainToSync();
        PQexitPipelineMode(FConnection.Handle());
        Fail(Text);
    }

    void SendCommand(const char *Sql)
    {
        if (PQsendQueryParams(FConnection.Handle(), Sql, 0, nullptr, nullptr, nullptr, nullptr, 0) != 1)
            Fail(FConnection.LastError());
    }

    // The result of one query sent: its status, its counts and the server's message.
    struct TOutcome
    {
        ExecStatusType Status = PGRES_FATAL_ERROR;
        std::vector<qint64> Counts;
        QString Message;
    };
    TOutcome ReadOne()
    {
        PGconn *c = FConnection.Handle();
        TOutcome outcome;
        PGresult *r = PQgetResult(c);
        if (!r)
            Fail(Message(nullptr, c));
        outcome.Status = PQresultStatus(r);
        if (outcome.Status == PGRES_TUPLES_OK && PQntuples(r) > 0) {
            for (int i = 0; i < PQnfields(r); ++i)
                outcome.Counts.push_back(QByteArray(PQgetvalue(r, 0, i)).toLongLong());
        } else if (outcome.Status == PGRES_COMMAND_OK || outcome.Status == PGRES_TUPLES_OK) {
            outcome.Counts.push_back(QByteArray(PQcmdTuples(r)).toLongLong());
        } else if (outcome.Status == PGRES_FATAL_ERROR) {
            outcome.Message = Message(r, c);
        }
        PQclear(r);
        // Each query's results end with a null result.
        while (PGresult *more = PQgetResult(c))
            PQclear(more);
        return outcome;
    }

    void DrainToSync()
    {
        PGconn *c = FConnection.Handle();
        for (int nulls = 0; nulls < 2;) {
            PGresult *r = PQgetResult(c);
            if (!r) {
                // A null result after a null result: nothing more is coming.
                ++nulls;
                if (PQstatus(c) != CONNECTION_OK)
                    return;
                continue;
            }
            nulls = 0;
            const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (sync)
                return;
        }
    }

    void EndPipeline()
    {
        PGconn *c = FConnection.Handle();
        PGresult *r = PQgetResult(c);
        const bool sync = r && PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (!sync)
            Abandon(QStringLiteral("The server's results of a batch did not end where expected"));
        if (PQexitPipelineMode(c) != 1)
            Fail(FConnection.LastError());
    }

    TPgConnection &FConnection;
    QByteArray FName;
    std::vector<QByteArray> FTexts;
    std::vector<const char *> FPointers;
    std::vector<int> FLengths;
    std::vector<int> FFormats;
};

} // namespace

std::unique_ptr<TDbBatch> CreatePgBatch(TPgConnection &Connection, const QString &Sql, int BatchRows)
{
    const TParsedStatement parsed = ParseStatementParameters(Sql, TMarkerStyle::Dollar);
    return std::make_unique<TPgBatch>(Connection, parsed, Sql, BatchRows);
}

} // namespace ferrolin
