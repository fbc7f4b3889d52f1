// Rows of one statement pipelined to PostgreSQL (libpq's pipeline mode): a batch is BEGIN, one
// execution of the prepared statement per row, sent as the rows come, and COMMIT with one sync at
// its end. An error makes the server skip the rest of the batch and leaves its transaction
// aborted: the batch is rolled back and its rows run again around the refused one (TDbRowBatch).
// Running again the rows that had passed stands in for savepoints, which would cost a
// subtransaction per row in every batch, also in those that pass.
//
// Keyed rows (TDbKeyedRows) run first as a whole: the batch's values go as one array per column
// (of the column's type, so the server compares and converts as it does a parameter of the row's
// statement), and one statement per round does what the rows do. A round takes the first
// occurrence of each key not yet taken (the server's own equality, as its grouping sees it), so a
// row whose key repeats in the batch runs in a later round and sees the earlier row. Add or update
// finds the rows whose key exists before it writes (as a count of the key would), updates those
// and inserts the others in source order. Whatever the server refuses of it, the batch is rolled
// back and runs row by row.

#include "platform/dbaccess/DbPostgresBatch.h"

#include "platform/dbaccess/DbBatch.h"
#include "platform/dbaccess/DbPostgres.h"

#include <QHash>

#include <libpq-fe.h>

#include <charconv>
#include <cmath>

namespace ferrolin {

namespace {

QString Message(const PGresult *Result, PGconn *Conn)
{
    QString text = QString::fromUtf8(Result ? PQresultErrorMessage(Result) : PQerrorMessage(Conn)).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(Conn)).trimmed();
    return text;
}

// A batch whose keys repeat more often than this runs row by row: each round sends every value.
constexpr int MaxRounds = 8;

// An element of an array's text form: quoted, with quotes and backslashes escaped.
void AppendElement(QByteArray &Array, const char *Data, qsizetype Size)
{
    const qsizetype start = Array.size();
    Array.resize(start + 2 * Size + 2);
    char *to = Array.data() + start;
    *to++ = '"';
    for (qsizetype i = 0; i < Size; ++i) {
        if (Data[i] == '"' || Data[i] == '\\')
            *to++ = '\\';
        *to++ = Data[i];
    }
    *to++ = '"';
    Array.resize(to - Array.constData());
}

// A number as the shortest text that reads back as the same number.
template<typename T>
void AppendNumber(QByteArray &Array, T Value)
{
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, Value).ptr;
    Array.append(buffer, end - buffer);
}

class TPgBatch : public TDbRowBatch
{
public:
    TPgBatch(TPgConnection &Connection, const TParsedStatement &Parsed, const QString &Sql, int BatchRows,
             const TDbKeyedRows &Keyed)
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
        PrepareWhole(Keyed);
    }

    ~TPgBatch() override
    {
        PGconn *c = FConnection.Handle();
        // A batch sent and never settled (a load that broke off) is dropped.
        while (FInFlight && PQstatus(c) == CONNECTION_OK) {
            PGresult *r = PQgetResult(c);
            if (!r)
                break;
            PQclear(r);
        }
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

    void SendWhole(const std::deque<TRow> &Rows) override
    {
        // One array per parameter, then the round.
        const int n = ParamCount();
        FArrays.resize(size_t(n) + 1);
        for (int p = 0; p < n; ++p) {
            QByteArray &a = FArrays[size_t(p)];
            a.clear();
            a += '{';
            for (const TRow &row : Rows) {
                if (a.size() > 1)
                    a += ',';
                const TValue &v = row.Values[size_t(p)];
                if (v.Kind == TValue::TKind::Null) {
                    a += "NULL";
                } else if (v.Kind == TValue::TKind::Blob) {
                    const QByteArray hex = "\\x" + v.Bytes.toHex();
                    AppendElement(a, hex.constData(), hex.size());
                } else if (v.Kind == TValue::TKind::Text) {
                    AppendElement(a, v.Bytes.constData(), v.Bytes.size());
                } else if (v.Kind == TValue::TKind::Int) {
                    AppendNumber(a, v.Int);
                } else if (v.Kind == TValue::TKind::Double && std::isfinite(v.Double)) {
                    AppendNumber(a, v.Double);
                } else {
                    const QByteArray text = ValueText(v);
                    AppendElement(a, text.constData(), text.size());
                }
            }
            a += '}';
        }
        // The first round runs while the next batch is built.
        FInFlight = Exec("BEGIN") && SendRound(1);
    }

    bool RunWhole(const std::deque<TRow> &Rows, std::vector<std::vector<qint64>> &Counts) override
    {
        PGconn *c = FConnection.Handle();
        Counts.assign(Rows.size(), FAction == TDbKeyedRows::TAction::AddOrUpdate ? std::vector<qint64>{0, 1}
                                                                                 : std::vector<qint64>{0});
        if (!FInFlight)
            return Undo();
        FInFlight = false;
        int rounds = 1;
        for (int round = 1; round <= rounds; ++round) {
            if (round > 1 && !SendRound(round))
                return Undo();
            PGresult *r = PQgetResult(c);
            bool done = PQresultStatus(r) == PGRES_TUPLES_OK;
            // Rows of (what, row, count): 0 the rounds the batch needs, 1 a row whose key exists,
            // 2 the rows a row changed.
            for (int t = 0; done && t < PQntuples(r); ++t) {
                const int what = atoi(PQgetvalue(r, t, 0));
                const qint64 o = QByteArray(PQgetvalue(r, t, 1)).toLongLong();
                const qint64 count = QByteArray(PQgetvalue(r, t, 2)).toLongLong();
                if (what == 0)
                    rounds = int(count);
                if ((what != 1 && what != 2) || o < 1 || o > qint64(Rows.size()))
                    continue;
                std::vector<qint64> &counts = Counts[size_t(o - 1)];
                if (FAction != TDbKeyedRows::TAction::AddOrUpdate)
                    counts = {count};
                else if (what == 2)
                    counts = {count, 0};
                else if (counts[1] == 1)
                    counts = {0, 0};
            }
            PQclear(r);
            while (PGresult *more = PQgetResult(c)) {
                done = false;
                PQclear(more);
            }
            if (!done || rounds > MaxRounds)
                return Undo();
        }
        return Exec("COMMIT") && PQtransactionStatus(c) == PQTRANS_IDLE;
    }

private:
    [[noreturn]] void Fail(const QString &Text) const { throw EDbError(Text); }

    // The statement of one round over the batch's arrays, when the rows can run as a whole.
    void PrepareWhole(const TDbKeyedRows &Keyed)
    {
        const int n = ParamCount();
        if (Keyed.Columns.empty() || n == 0)
            return;
        const std::vector<const TDbKeyedRows::TColumn *> columns = KeyedColumns(Keyed);
        if (columns.empty())
            return;
        QStringList types;
        try {
            std::unique_ptr<TDbQuery> q = FConnection.Query(
                QStringLiteral("select a.attname, format_type(a.atttypid, null) from pg_attribute a "
                               "where a.attrelid = ?::regclass and a.attnum > 0 and not a.attisdropped"),
                {Keyed.Table});
            QHash<QString, QString> byName;
            while (q->Next())
                byName.insert(q->Text(0), q->Text(1));
            for (const TDbKeyedRows::TColumn *column : columns) {
                // An array column's values would not stay whole in an array of arrays.
                if (!byName.contains(column->Name) || byName.value(column->Name).endsWith(QLatin1Char(']')))
                    return;
                types << byName.value(column->Name);
            }
        } catch (const EDbError &) {
            // A target whose columns cannot be read runs row by row.
            return;
        }
        QStringList keys;
        QStringList nullKeys;
        QStringList sets;
        QStringList names;
        QStringList picks;
        QStringList arrays;
        QStringList aliases;
        for (int p = 0; p < n; ++p) {
            const QString name = FConnection.QuoteName(columns[size_t(p)]->Name);
            const QString v = QStringLiteral("b.v") + QString::number(p);
            aliases << QStringLiteral("v") + QString::number(p);
            arrays << QStringLiteral("$%1::%2[]").arg(p + 1).arg(types[p]);
            names << name;
            picks << v;
            if (columns[size_t(p)]->Key) {
                keys << QStringLiteral("t.") + name + QStringLiteral(" = ") + v;
                nullKeys << QStringLiteral("v.v%1 is null").arg(p);
            } else {
                sets << name + QStringLiteral(" = ") + v;
            }
        }
        const bool update = Keyed.Action != TDbKeyedRows::TAction::Delete;
        if (keys.isEmpty() || (update && sets.isEmpty()))
            return;
        FAction = Keyed.Action;
        const QString table = Keyed.Table + QStringLiteral(" t");
        const QString on = keys.join(QStringLiteral(" and "));
        // A row with a null key matches no row and no other row: it is a round of its own.
        QString partition;
        for (int p = 0; p < n; ++p)
            if (columns[size_t(p)]->Key)
                partition += QStringLiteral("v.v%1, ").arg(p);
        QString text = QStringLiteral("with s as (select v.*, row_number() over (partition by ") + partition +
                       QStringLiteral("case when ") + nullKeys.join(QStringLiteral(" or ")) +
                       QStringLiteral(" then v.o end order by v.o) as r from unnest(") +
                       arrays.join(QStringLiteral(", ")) + QStringLiteral(") with ordinality as v(") +
                       aliases.join(QStringLiteral(", ")) + QStringLiteral(", o))");
        const QString round = QString::number(n + 1);
        if (Keyed.Action == TDbKeyedRows::TAction::AddOrUpdate)
            // Whether a row's key exists is read before the statement writes (its snapshot), so
            // the rows inserted are exactly those whose key a count would not have found.
            text += QStringLiteral(", b as (select b.*, exists (select 1 from ") + table +
                    QStringLiteral(" where ") + on + QStringLiteral(") as found from s b where b.r = $") +
                    round + QStringLiteral("::int)");
        else
            text += QStringLiteral(", b as (select * from s where r = $") + round + QStringLiteral("::int)");
        // Rows of (what, row, count): 0 the rounds the batch needs, 1 a row whose key exists, 2 the
        // rows a row changed.
        const QString rounds = QStringLiteral(" union all select 0, 0, (select max(r) from s)");
        switch (Keyed.Action) {
        case TDbKeyedRows::TAction::AddOrUpdate:
            text += QStringLiteral(", u as (update ") + table + QStringLiteral(" set ") +
                    sets.join(QStringLiteral(", ")) + QStringLiteral(" from b where b.found and ") + on +
                    QStringLiteral(" returning b.o), i as (insert into ") + Keyed.Table +
                    QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") select ") +
                    picks.join(QStringLiteral(", ")) +
                    QStringLiteral(" from b where not b.found order by b.o returning 1) "
                                   "select 1, o, 0::bigint from b where found "
                                   "union all select 2, o, count(*) from u group by o "
                                   "union all select 3, 0, count(*) from i") +
                    rounds;
            break;
        case TDbKeyedRows::TAction::Update:
            text += QStringLiteral(", u as (update ") + table + QStringLiteral(" set ") +
                    sets.join(QStringLiteral(", ")) + QStringLiteral(" from b where ") + on +
                    QStringLiteral(" returning b.o) select 2, o, count(*) from u group by o") + rounds;
            break;
        case TDbKeyedRows::TAction::Delete:
            text += QStringLiteral(", d as (delete from ") + table + QStringLiteral(" using b where ") + on +
                    QStringLiteral(" returning b.o) select 2, o, count(*) from d group by o") + rounds;
            break;
        }
        FWhole = text.toUtf8();
        RunAsWhole(Keyed.BatchRows);
    }

    // Sends the statement of a round over the arrays.
    bool SendRound(int Round)
    {
        const int n = ParamCount();
        FArrays[size_t(n)] = QByteArray::number(Round);
        std::vector<const char *> values(size_t(n) + 1);
        std::vector<int> lengths(size_t(n) + 1);
        for (size_t i = 0; i <= size_t(n); ++i) {
            values[i] = FArrays[i].constData();
            lengths[i] = int(FArrays[i].size());
        }
        if (PQsendQueryParams(FConnection.Handle(), FWhole.constData(), n + 1, nullptr, values.data(),
                              lengths.data(), nullptr, 0) == 1)
            return true;
        if (PQstatus(FConnection.Handle()) != CONNECTION_OK)
            Fail(FConnection.LastError());
        return false;
    }

    // Runs a statement of the batch's transaction; false when the server refused it (rolled back).
    bool Exec(const char *Sql)
    {
        PGresult *r = PQexec(FConnection.Handle(), Sql);
        const bool done = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        return done || Undo();
    }

    bool Undo()
    {
        PGconn *c = FConnection.Handle();
        if (PQtransactionStatus(c) != PQTRANS_IDLE)
            PQclear(PQexec(c, "ROLLBACK"));
        if (PQstatus(c) != CONNECTION_OK)
            Fail(FConnection.LastError());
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
    TDbKeyedRows::TAction FAction = TDbKeyedRows::TAction::AddOrUpdate;
    QByteArray FWhole;
    std::vector<QByteArray> FArrays;
    // The first round of a batch is on its way.
    bool FInFlight = false;
};

} // namespace

std::unique_ptr<TDbBatch> CreatePgBatch(TPgConnection &Connection, const QString &Sql, int BatchRows,
                                        const TDbKeyedRows &Keyed)
{
    const TParsedStatement parsed = ParseStatementParameters(Sql, TMarkerStyle::Dollar);
    return std::make_unique<TPgBatch>(Connection, parsed, Sql, BatchRows, Keyed);
}

} // namespace ferrolin
