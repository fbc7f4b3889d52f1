// Rows of one statement pipelined to PostgreSQL (libpq's pipeline mode): a batch is BEGIN, one
// execution of the prepared statement per row, sent as the rows come, and COMMIT with one sync at
// its end. An error makes the server skip the rest of the batch and leaves its transaction
// aborted: the batch is rolled back and its rows run again around the refused one (TDbRowBatch).
// Running again the rows that had passed stands in for savepoints, which would cost a
// subtransaction per row in every batch, also in those that pass.
//
// Keyed rows (TDbKeyedRows) run first as a whole: the batch's values go as one array per column
// (of the column's type, so the server compares and converts as it does a parameter of the row's
// statement; in the binary form where every value of the column is already of the column's own
// kind, so that the server reads no text for it), and one statement per round does what the rows
// do. A round takes the first
// occurrence of each key not yet taken (the server's own equality, as its grouping sees it), so a
// row whose key repeats in the batch runs in a later round and sees the earlier row. Add or update
// finds the rows whose key exists before it writes (as a count of the key would), updates those
// and inserts the others in source order. Whatever the server refuses of it, the batch is rolled
// back and runs row by row.

#include "platform/dbaccess/DbPostgresBatch.h"

#include "platform/dbaccess/DbBatch.h"
#include "platform/dbaccess/DbPostgres.h"

#include <QHash>
#include <QtEndian>

#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace ferrolin {

namespace {

QString Message(const PGresult *Result, PGconn *Conn)
{
    QString text = QString::fromUtf8(Result ? PQresultErrorMessage(Result) : PQerrorMessage(Conn)).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(Conn)).trimmed();
    return text;
}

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

template<typename T>
void AppendBigEndian(QByteArray &Array, T Value)
{
    char bytes[sizeof(T)];
    qToBigEndian(Value, bytes);
    Array.append(bytes, sizeof(T));
}

// The element types whose binary form an array of the batch's values takes, by the value kind
// each takes in that form (any other value makes the column's array text).
enum class TBinaryElement : char
{
    None,
    Int2,
    Int4,
    Int8,
    Float8,
    Text,
    Bytea
};

TBinaryElement BinaryElementOf(quint32 TypeOid)
{
    switch (TypeOid) {
    case 20:
        return TBinaryElement::Int8;
    case 21:
        return TBinaryElement::Int2;
    case 23:
        return TBinaryElement::Int4;
    case 701:
        return TBinaryElement::Float8;
    case 25:   // text
    case 1043: // character varying
        return TBinaryElement::Text;
    case 17:
        return TBinaryElement::Bytea;
    default:
        return TBinaryElement::None;
    }
}

using TValue = TDbRowBatch::TValue;

// Whether Value is one the element takes in its binary form as it is.
bool TakesBinary(TBinaryElement Element, const TValue &Value)
{
    using K = TValue::TKind;
    switch (Element) {
    case TBinaryElement::Int2:
        return Value.Kind == K::Int && Value.Int >= -32768 && Value.Int <= 32767;
    case TBinaryElement::Int4:
        return Value.Kind == K::Int && Value.Int >= std::numeric_limits<qint32>::min() &&
               Value.Int <= std::numeric_limits<qint32>::max();
    case TBinaryElement::Int8:
        return Value.Kind == K::Int;
    case TBinaryElement::Float8:
        return Value.Kind == K::Double;
    case TBinaryElement::Text:
        return Value.Kind == K::Text;
    case TBinaryElement::Bytea:
        return Value.Kind == K::Blob;
    case TBinaryElement::None:
        break;
    }
    return false;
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
        FArrayFormats.assign(size_t(n) + 1, 0);
        FArrayTypes.assign(size_t(n) + 1, 0);
        for (int p = 0; p < n; ++p) {
            QByteArray &a = FArrays[size_t(p)];
            a.clear();
            if (BinaryArray(Rows, p, a))
                continue;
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
            // Rows of (what, row, count): 0 the rounds the batch needs, 2 the rows a row changed
            // (a row of add or update that changed none was inserted).
            for (int t = 0; done && t < PQntuples(r); ++t) {
                const int what = atoi(PQgetvalue(r, t, 0));
                const qint64 o = QByteArray(PQgetvalue(r, t, 1)).toLongLong();
                const qint64 count = QByteArray(PQgetvalue(r, t, 2)).toLongLong();
                if (what == 0)
                    rounds = int(count);
                if (what != 2 || o < 1 || o > qint64(Rows.size()))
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
                types << type[0];
                const quint32 oid = type[1].toUInt();
                const quint32 arrayOid = type[2].toUInt();
                FElements.push_back(arrayOid != 0 ? BinaryElementOf(oid) : TBinaryElement::None);
                FElementOids.push_back(oid);
                FArrayOids.push_back(arrayOid);
            }
        } catch (const EDbError &) {
            FElements.clear();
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
        text += QStringLiteral(", b as (select * from s where r = $") + round + QStringLiteral("::int)");
        // Rows of (what, row, count): 0 the rounds the batch needs, 2 the rows a row changed.
        const QString rounds = QStringLiteral(" union all select 0, 0, (select max(r) from s)");
        switch (Keyed.Action) {
        case TDbKeyedRows::TAction::AddOrUpdate:
            // The update finds the rows whose key exists in the statement's snapshot (as a count of
            // the key would, before anything is written), and only the others are inserted, as the
            // row's own statement does.
            text += QStringLiteral(", u as (update ") + table + QStringLiteral(" set ") +
                    sets.join(QStringLiteral(", ")) + QStringLiteral(" from b where ") + on +
                    QStringLiteral(" returning b.o), i as (insert into ") + Keyed.Table +
                    QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") select ") +
                    picks.join(QStringLiteral(", ")) +
                    QStringLiteral(" from b where b.o not in (select o from u) order by b.o returning 1) "
                                   "select 2, o, count(*) from u group by o "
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

    // The array of parameter P in its binary form (ndim, null flag, element type, length, lower
    // bound, then each element's length and bytes), when every value of it is one the column's
    // element type takes in that form.
    bool BinaryArray(const std::deque<TRow> &Rows, int P, QByteArray &Array)
    {
        const TBinaryElement element = FElements[size_t(P)];
        if (element == TBinaryElement::None)
            return false;
        bool nulls = false;
        for (const TRow &row : Rows) {
            const TValue &v = row.Values[size_t(P)];
            if (v.Kind == TValue::TKind::Null)
                nulls = true;
            else if (!TakesBinary(element, v))
                return false;
        }
        AppendBigEndian<qint32>(Array, 1);
        AppendBigEndian<qint32>(Array, nulls ? 1 : 0);
        AppendBigEndian<quint32>(Array, FElementOids[size_t(P)]);
        AppendBigEndian<qint32>(Array, qint32(Rows.size()));
        AppendBigEndian<qint32>(Array, 1);
        for (const TRow &row : Rows) {
            const TValue &v = row.Values[size_t(P)];
            if (v.Kind == TValue::TKind::Null) {
                AppendBigEndian<qint32>(Array, -1);
                continue;
            }
            switch (element) {
            case TBinaryElement::Int2:
                AppendBigEndian<qint32>(Array, 2);
                AppendBigEndian<qint16>(Array, qint16(v.Int));
                break;
            case TBinaryElement::Int4:
                AppendBigEndian<qint32>(Array, 4);
                AppendBigEndian<qint32>(Array, qint32(v.Int));
                break;
            case TBinaryElement::Int8:
                AppendBigEndian<qint32>(Array, 8);
                AppendBigEndian<qint64>(Array, v.Int);
                break;
            case TBinaryElement::Float8: {
                quint64 bits;
                std::memcpy(&bits, &v.Double, sizeof bits);
                AppendBigEndian<qint32>(Array, 8);
                AppendBigEndian<quint64>(Array, bits);
                break;
            }
            case TBinaryElement::Text:
            case TBinaryElement::Bytea:
                AppendBigEndian<qint32>(Array, qint32(v.Bytes.size()));
                Array.append(v.Bytes);
                break;
            case TBinaryElement::None:
                break;
            }
        }
        FArrayFormats[size_t(P)] = 1;
        FArrayTypes[size_t(P)] = FArrayOids[size_t(P)];
        return true;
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
        if (PQsendQueryParams(FConnection.Handle(), FWhole.constData(), n + 1, FArrayTypes.data(),
                              values.data(), lengths.data(), FArrayFormats.data(), 0) == 1)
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
    // Each parameter's element type, its number and that of its array type, and for the arrays
    // of the batch on its way their format (1: binary) and type (0: the server's choice).
    std::vector<TBinaryElement> FElements;
    std::vector<quint32> FElementOids;
    std::vector<quint32> FArrayOids;
    std::vector<int> FArrayFormats;
    std::vector<Oid> FArrayTypes;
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
