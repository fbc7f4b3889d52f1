// Rows of one statement pipelined to PostgreSQL (libpq's pipeline mode): a batch is BEGIN, one
// execution of the prepared statement per row, sent as the rows come, and COMMIT with one sync at
// its end. An error makes the server skip the rest of the batch and leaves its transaction
// aborted: the batch is rolled back and its rows run again around the refused one (TDbRowBatch).
// Running again the rows that had passed stands in for savepoints, which would cost a
// subtransaction per row in every batch, also in those that pass.
//
// Keyed rows (TDbKeyedRows) run first as a whole: the batch's values go as one array per column
// (DbPostgresArray) and one statement per round does what the rows do (DbPostgresKeyedSql).
// Whatever the server refuses of it, the batch is rolled back and runs row by row. Over a unique
// index on the key, whole batches may run on connections of their own at once (lanes): a row of a
// later batch that meets a row an earlier one has not committed waits for it and then sees it.

#include "platform/dbaccess/DbPostgresBatch.h"

#include "platform/dbaccess/DbBatch.h"
#include "platform/dbaccess/DbPostgres.h"
#include "platform/dbaccess/DbPostgresArray.h"
#include "platform/dbaccess/DbPostgresKeyedSql.h"

#include "foundation/ZelAssert.h"

#include <QHash>
#include <QSet>

#include <libpq-fe.h>

namespace ferrolin {

namespace {

QString PgResultMessage(const PGresult *Result, PGconn *Conn)
{
    QString text = QString::fromUtf8(Result ? PQresultErrorMessage(Result) : PQerrorMessage(Conn)).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(Conn)).trimmed();
    return text;
}

using TValue = TDbRowBatch::TValue;

class TPgBatch : public TDbRowBatch
{
public:
    TPgBatch(TPgConnection &Connection, const TParsedStatement &Parsed, const QString &Sql, int BatchRows,
             const TDbKeyedRows &Keyed)
        : TDbRowBatch(Sql, Parsed.Names, BatchRows)
        , FConnection(Connection)
        , FName(Connection.NextStatementName())
    {
        FLanes.emplace_back();
        FLanes.front().Connection = &Connection;
        PGresult *r = PQprepare(Connection.Handle(), FName.constData(), Parsed.Text.toUtf8().constData(),
                                ParamCount(), nullptr);
        const bool prepared = PQresultStatus(r) == PGRES_COMMAND_OK;
        const QString error = prepared ? QString() : PgResultMessage(r, Connection.Handle());
        PQclear(r);
        if (!prepared)
            throw EDbError(error);
        PrepareWhole(Keyed);
    }

    ~TPgBatch() override
    {
        FERROLIN_ASSERT(FClosed, "the owner closes the batch before it goes: its end talks to the server");
    }

    void Close() override
    {
        FERROLIN_ASSERT(!FClosed, "a batch is closed once");
        FClosed = true;
        DropWhole();
        FLanes.resize(1);
        PGconn *c = FConnection.Handle();
        // A batch sent and never settled (a load that broke off) is dropped.
        while (FLanes.front().InFlight && PQstatus(c) == CONNECTION_OK) {
            PGresult *r = PQgetResult(c);
            if (!r)
                break;
            PQclear(r);
        }
        FLanes.front().InFlight = false;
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
                Abandon(PgResultMessage(nullptr, c));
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

    void SendWhole(const std::deque<TRow> &Rows) override
    {
        TLane &lane = FLanes.front();
        Encode(lane, Rows);
        // The first round runs while the next batch is built.
        lane.InFlight = Exec(lane, "BEGIN") && SendRound(lane, 1);
    }

    bool RunWhole(const std::deque<TRow> &Rows, std::vector<std::vector<qint64>> &Counts) override
    {
        TLane &lane = FLanes.front();
        if (!lane.InFlight)
            return Undo(lane);
        lane.InFlight = false;
        return Rounds(lane, Rows, Counts) && CommitOn(0);
    }

    bool WholeOn(int Lane, const std::deque<TRow> &Rows, std::vector<std::vector<qint64>> &Counts) override
    {
        TLane &lane = FLanes[size_t(Lane)];
        Encode(lane, Rows);
        if (!Exec(lane, "BEGIN") || !SendRound(lane, 1))
            return Undo(lane);
        return Rounds(lane, Rows, Counts);
    }

    bool CommitOn(int Lane) override
    {
        TLane &lane = FLanes[size_t(Lane)];
        return Exec(lane, "COMMIT") && PQtransactionStatus(lane.Connection->Handle()) == PQTRANS_IDLE;
    }

    void RollbackOn(int Lane) override { Undo(FLanes[size_t(Lane)]); }
    TDbConnection *LaneConnection(int Lane) override { return FLanes[size_t(Lane)].Connection; }

    int OpenLanes(int Lanes, QString &Why) override
    {
        // Without a unique index on the key, a later batch would not see a key an earlier one
        // inserted and not yet committed, and insert it again.
        if (FDistinctWhole.isEmpty() && FAction == TDbKeyedRows::TAction::AddOrUpdate) {
            Why = QStringLiteral("no unique index is on the key columns");
            return 1;
        }
        try {
            if (!FConnection.LaneSafe(FTable, FColumns, Why))
                return 1;
        } catch (const EDbError &e) {
            Why = e.message();
            return 1;
        }
        // Fewer lanes: the batches run on those there are.
        QString error;
        for (std::unique_ptr<TPgConnection> &own : FConnection.OpenLanes(Lanes - int(FLanes.size()), error)) {
            TLane lane;
            lane.Own = std::move(own);
            lane.Connection = lane.Own.get();
            FLanes.push_back(std::move(lane));
        }
        if (!error.isEmpty())
            Why = QStringLiteral("another connection could not be opened (%1)").arg(error);
        return int(FLanes.size());
    }

private:
    // A connection the batches run on as a whole, with the arrays of the batch it runs.
    struct TLane
    {
        TPgConnection *Connection = nullptr;
        // The lane's own connection; null on the batch's own.
        std::unique_ptr<TPgConnection> Own;
        std::vector<QByteArray> Arrays;
        // Each array's format (1: binary) and type (0: the server's choice).
        std::vector<int> Formats;
        std::vector<Oid> Types;
        // The batch's keys are distinct: one round (FDistinctWhole).
        bool OneRound = false;
        // The first round of a batch is on its way.
        bool InFlight = false;
    };

    [[noreturn]] static void Fail(const QString &Text) { throw EDbError(Text); }

    // One array per parameter, then the round.
    void Encode(TLane &Lane, const std::deque<TRow> &Rows) const
    {
        const int n = ParamCount();
        Lane.Arrays.resize(size_t(n) + 1);
        Lane.Formats.assign(size_t(n) + 1, 0);
        Lane.Types.assign(size_t(n) + 1, 0);
        for (int p = 0; p < n; ++p) {
            QByteArray &a = Lane.Arrays[size_t(p)];
            a.clear();
            if (AppendPgBinaryArray(a, Rows, p, FElements[size_t(p)], FElementOids[size_t(p)])) {
                Lane.Formats[size_t(p)] = 1;
                Lane.Types[size_t(p)] = FArrayOids[size_t(p)];
            } else {
                AppendPgTextArray(a, Rows, p);
            }
        }
        Lane.OneRound = !FDistinctWhole.isEmpty() && KeysDistinct(Rows);
    }

    // Reads the rounds of the batch whose first round is on its way on Lane, sending the others;
    // false when the server refused one (the transaction is rolled back).
    bool Rounds(TLane &Lane, const std::deque<TRow> &Rows, std::vector<std::vector<qint64>> &Counts)
    {
        PGconn *c = Lane.Connection->Handle();
        Counts.assign(Rows.size(), FAction == TDbKeyedRows::TAction::AddOrUpdate ? std::vector<qint64>{0, 1}
                                                                                 : std::vector<qint64>{0});
        int rounds = 1;
        for (int round = 1; round <= rounds; ++round) {
            if (round > 1 && !SendRound(Lane, round))
                return Undo(Lane);
            PGresult *r = PQgetResult(c);
            bool done = PQresultStatus(r) == PGRES_TUPLES_OK;
            for (int t = 0; done && t < PQntuples(r); ++t) {
                const auto what = TPgRoundAnswer(atoi(PQgetvalue(r, t, 0)));
                const qint64 o = QByteArray(PQgetvalue(r, t, 1)).toLongLong();
                const qint64 count = QByteArray(PQgetvalue(r, t, 2)).toLongLong();
                if (what == TPgRoundAnswer::Rounds)
                    rounds = int(count);
                if (what != TPgRoundAnswer::Changed || o < 1 || o > qint64(Rows.size()))
                    continue;
                Counts[size_t(o - 1)] = FAction == TDbKeyedRows::TAction::AddOrUpdate
                                            ? std::vector<qint64>{count, 0}
                                            : std::vector<qint64>{count};
            }
            PQclear(r);
            while (PGresult *more = PQgetResult(c)) {
                done = false;
                PQclear(more);
            }
            if (!done || rounds > MaxBatchRounds)
                return Undo(Lane);
        }
        return true;
    }

    // The statement of one round over the batch's arrays, when the rows can run as a whole.
    void PrepareWhole(const TDbKeyedRows &Keyed)
    {
        const int n = ParamCount();
        if (Keyed.Columns.empty() || n == 0)
            return;
        const std::vector<const TDbKeyedRows::TColumn *> columns = KeyedColumns(Keyed);
        if (columns.empty())
            return;
        std::vector<TPgKeyedColumn> keyed;
        try {
            // The name of each column's type, its number and the number of its array type.
            std::unique_ptr<TDbQuery> q = FConnection.Query(
                QStringLiteral("select a.attname, format_type(a.atttypid, null), a.atttypid::int8, "
                               "t.typarray::int8 from pg_attribute a join pg_type t on t.oid = a.atttypid "
                               "where a.attrelid = ?::regclass and a.attnum > 0 and not a.attisdropped"),
                {Keyed.Table});
            QHash<QString, QStringList> byName;
            while (q->Next())
                byName.insert(q->Text(0), QStringList{q->Text(1), q->Text(2), q->Text(3)});
            for (const TDbKeyedRows::TColumn *column : columns) {
                // An array column's values would not stay whole in an array of arrays.
                const QStringList type = byName.value(column->Name);
                if (type.isEmpty() || type[0].endsWith(QLatin1Char(']')))
                    return;
                keyed.push_back({FConnection.QuoteName(column->Name), type[0], column->Key});
                const quint32 oid = type[1].toUInt();
                const quint32 arrayOid = type[2].toUInt();
                FElements.push_back(arrayOid != 0 ? PgElementOf(oid) : TPgElement::None);
                FElementOids.push_back(oid);
                FArrayOids.push_back(arrayOid);
            }
        } catch (const EDbError &) {
            FElements.clear();
            // A target whose columns cannot be read runs row by row.
            return;
        }
        const bool unique = Keyed.Action == TDbKeyedRows::TAction::AddOrUpdate && UniqueKey(Keyed);
        const QString text = PgKeyedRoundSql(Keyed.Action, Keyed.Table, keyed, unique);
        if (text.isEmpty())
            return;
        FAction = Keyed.Action;
        FTable = Keyed.Table;
        for (const TDbKeyedRows::TColumn *column : columns) {
            FColumns.emplace_back();
            FColumns.back().Name = column->Name;
        }
        FWhole = text.toUtf8();
        if (unique) {
            FDistinctWhole = PgKeyedRoundSql(Keyed.Action, Keyed.Table, keyed, true, true).toUtf8();
            for (size_t p = 0; p < keyed.size(); ++p)
                if (keyed[p].Key)
                    FKeyParams.push_back(p);
        }
        RunAsWhole(Keyed.BatchRows);
        RunOnLanes(Keyed.Lanes);
    }

    // Whether no two rows of the batch have the same key texts. Texts that differ can still be
    // one key to the server, which then refuses the batch: it runs row by row.
    bool KeysDistinct(const std::deque<TRow> &Rows) const
    {
        QSet<QByteArray> seen;
        seen.reserve(qsizetype(Rows.size()));
        QByteArray key;
        for (const TRow &row : Rows) {
            key.clear();
            bool null = false;
            for (const size_t p : FKeyParams) {
                const TValue &v = row.Values[p];
                // A null key matches no row, not even another null key.
                null = null || v.Kind == TValue::TKind::Null;
                key += ValueText(v);
                key += '\0';
            }
            if (null)
                continue;
            const qsizetype before = seen.size();
            seen.insert(key);
            if (seen.size() == before)
                return false;
        }
        return true;
    }

    // Whether a unique index of the target, one that ON CONFLICT can name, is on exactly the key
    // columns.
    bool UniqueKey(const TDbKeyedRows &Keyed)
    {
        QStringList keys;
        for (const TDbKeyedRows::TColumn &column : Keyed.Columns)
            if (column.Key)
                keys << column.Name;
        keys.sort();
        try {
            std::unique_ptr<TDbQuery> q = FConnection.Query(
                QStringLiteral("select i.indexrelid::int8, a.attname from pg_index i join pg_attribute a on "
                               "a.attrelid = i.indrelid and a.attnum = any(i.indkey) where i.indrelid = "
                               "?::regclass and i.indisunique and i.indimmediate and i.indpred is null and "
                               "i.indexprs is null order by 1, 2"),
                {Keyed.Table});
            QHash<QString, QStringList> indexes;
            while (q->Next())
                indexes[q->Text(0)] << q->Text(1);
            for (QStringList columns : std::as_const(indexes)) {
                columns.sort();
                if (columns == keys)
                    return true;
            }
        } catch (const EDbError &) {
            // Indexes that cannot be read leave the statement that needs none.
        }
        return false;
    }

    // Sends the statement of a round over Lane's arrays.
    bool SendRound(TLane &Lane, int Round)
    {
        const int n = ParamCount();
        Lane.Arrays[size_t(n)] = QByteArray::number(Round);
        std::vector<const char *> values(size_t(n) + 1);
        std::vector<int> lengths(size_t(n) + 1);
        for (size_t i = 0; i <= size_t(n); ++i) {
            values[i] = Lane.Arrays[i].constData();
            lengths[i] = int(Lane.Arrays[i].size());
        }
        const QByteArray &sql = Lane.OneRound ? FDistinctWhole : FWhole;
        PGconn *c = Lane.Connection->Handle();
        if (PQsendQueryParams(c, sql.constData(), n + 1, Lane.Types.data(), values.data(), lengths.data(),
                              Lane.Formats.data(), 0) == 1)
            return true;
        if (PQstatus(c) != CONNECTION_OK)
            Fail(Lane.Connection->LastError());
        return false;
    }

    // Runs a statement of the batch's transaction on Lane; false when the server refused it
    // (rolled back).
    static bool Exec(TLane &Lane, const char *Sql)
    {
        PGresult *r = PQexec(Lane.Connection->Handle(), Sql);
        const bool done = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        return done || Undo(Lane);
    }

    static bool Undo(TLane &Lane)
    {
        PGconn *c = Lane.Connection->Handle();
        if (PQtransactionStatus(c) != PQTRANS_IDLE)
            PQclear(PQexec(c, "ROLLBACK"));
        if (PQstatus(c) != CONNECTION_OK)
            Fail(Lane.Connection->LastError());
        return false;
    }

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
            Fail(PgResultMessage(nullptr, c));
        outcome.Status = PQresultStatus(r);
        if (outcome.Status == PGRES_TUPLES_OK && PQntuples(r) > 0) {
            for (int i = 0; i < PQnfields(r); ++i)
                outcome.Counts.push_back(QByteArray(PQgetvalue(r, 0, i)).toLongLong());
        } else if (outcome.Status == PGRES_COMMAND_OK || outcome.Status == PGRES_TUPLES_OK) {
            outcome.Counts.push_back(QByteArray(PQcmdTuples(r)).toLongLong());
        } else if (outcome.Status == PGRES_FATAL_ERROR) {
            outcome.Message = PgResultMessage(r, c);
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
    TDbKeyedRows::TAction FAction = TDbKeyedRows::TAction::AddOrUpdate;
    QByteArray FWhole;
    // Over a unique index on the key: the statement of a batch whose keys are distinct (one round,
    // the rows unnumbered) and the key columns' parameters.
    QByteArray FDistinctWhole;
    std::vector<size_t> FKeyParams;
    // Each parameter's element type, its number and that of its array type.
    std::vector<TPgElement> FElements;
    std::vector<quint32> FElementOids;
    std::vector<quint32> FArrayOids;
    // The target and its columns, for the lanes' check.
    QString FTable;
    std::vector<TDbColumn> FColumns;
    // Lane 0 is the batch's own connection.
    std::vector<TLane> FLanes;
    bool FClosed = false;
};

} // namespace

std::unique_ptr<TDbBatch> CreatePgBatch(TPgConnection &Connection, const QString &Sql, int BatchRows,
                                        const TDbKeyedRows &Keyed)
{
    const TParsedStatement parsed =
        ParseStatementParameters(Sql, TMarkerStyle::Dollar, TSqlSyntax::PostgreSql);
    return std::make_unique<TPgBatch>(Connection, parsed, Sql, BatchRows, Keyed);
}

} // namespace ferrolin
