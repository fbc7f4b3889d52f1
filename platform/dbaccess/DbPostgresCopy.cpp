#include "platform/dbaccess/DbPostgresCopy.h"

#include "foundation/ZelAssert.h"
#include "platform/dbaccess/DbPostgres.h"

#include <libpq-fe.h>

#include <algorithm>

namespace ferrolin {

namespace {

QString PrimaryMessage(const PGresult *Result, PGconn *Conn)
{
    const char *primary = Result ? PQresultErrorField(Result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (!primary)
        return QString::fromUtf8(Result ? PQresultErrorMessage(Result) : PQerrorMessage(Conn)).trimmed();
    QString text = QString::fromUtf8(primary);
    if (const char *detail = PQresultErrorField(Result, PG_DIAG_MESSAGE_DETAIL))
        text += QLatin1Char(' ') + QString::fromUtf8(detail);
    return text;
}

const char BinaryHeader[] = "PGCOPY\n\377\r\n\0\0\0\0\0\0\0\0\0";

// The rows go to the server in pieces of at most this many bytes: libpq then copies no whole batch
// into its own buffer, and the server reads a piece while the next is encoded (a batch is about a
// MiB, so a piece is small enough for the server to start early).
constexpr qsizetype CopyPiece = 64 << 10;

// A refused piece of at most this many rows runs row by row (RowsAlone): halving it further would
// cost more round trips than its rows take each on their own.
constexpr size_t AloneRows = 256;
// Rows alone are sent this many at once before their verdicts are read, so that the server's
// answers to them fit in the buffers of the connection while the rows are still being sent.
constexpr size_t AloneChunk = 128;

#ifdef LIBPQ_HAS_PIPELINING
// Connection in pipeline mode while it lives: commands go out one after the other, and each ends
// with a synchronisation point, which ends its implicit transaction.
class TPipeline
{
public:
    explicit TPipeline(TPgConnection &Connection)
        : FConnection(Connection)
        , FConn(Connection.Handle())
    {
        FIn = PQenterPipelineMode(FConn) == 1;
    }
    ~TPipeline()
    {
        if (FIn)
            PQexitPipelineMode(FConn);
    }
    bool In() const { return FIn; }

    // Sends a command with its end (the synchronisation point).
    void Send(const char *Sql, int Params, const char *const *Values)
    {
        if (PQsendQueryParams(FConn, Sql, Params, nullptr, Values, nullptr, nullptr, 0) != 1)
            Lost();
        Sync();
    }
    void SendRow(const char *Statement, int Params, const char *const *Values, const int *Lengths,
                 const int *Formats)
    {
        if (PQsendQueryPrepared(FConn, Statement, Params, Values, Lengths, Formats, 0) != 1)
            Lost();
        Sync();
    }
    void Sync()
    {
        if (PQpipelineSync(FConn) != 1)
            Lost();
    }
    void Flush()
    {
        if (PQflush(FConn) != 0)
            Lost();
    }
    // Reads the results of the next command and its synchronisation point: the server's message
    // when it refused the command (or did not run it), else empty; Text takes the first value of
    // the command's row. Raises when the connection is lost.
    QString Read(QByteArray *Text = nullptr)
    {
        QString error;
        bool any = false;
        while (PGresult *result = PQgetResult(FConn)) {
            any = true;
            const ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_FATAL_ERROR || status == PGRES_PIPELINE_ABORTED) {
                if (error.isEmpty())
                    error = status == PGRES_PIPELINE_ABORTED ? QStringLiteral("not run")
                                                             : PrimaryMessage(result, FConn);
            } else if (Text && status == PGRES_TUPLES_OK && PQntuples(result) > 0) {
                *Text = QByteArray(PQgetvalue(result, 0, 0));
            }
            PQclear(result);
        }
        if (!any || PQstatus(FConn) != CONNECTION_OK)
            Lost();
        PGresult *sync = PQgetResult(FConn);
        const bool synced = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
        PQclear(sync);
        if (!synced)
            Lost();
        return error;
    }
    [[noreturn]] void Lost()
    {
        const QString error = FConnection.LastError();
        throw EDbError(error.isEmpty() ? QStringLiteral("The connection to the server failed") : error);
    }

private:
    TPgConnection &FConnection;
    PGconn *FConn;
    bool FIn = false;
};
#endif

} // namespace

TPgCopyLoader::TPgCopyLoader(TPgConnection &Connection, const QString &Table, std::vector<TDbColumn> Columns,
                             const TDbLoaderOptions &Options)
    : FConnection(Connection)
    , FBatchRows(qMax(1, Options.BatchRows))
{
    FColumns = std::move(Columns);
    FBinary = !Options.TextMode;
    for (const TDbColumn &column : FColumns) {
        FEncodings.push_back(PgCopyEncodingOf(column));
        if (FEncodings.back() == TPgCopyEncoding::None)
            FBinary = false;
    }
    QStringList names;
    for (const TDbColumn &column : FColumns)
        names << Connection.QuoteName(column.Name);
    FCommand = QStringLiteral("COPY %1 (%2) FROM STDIN%3")
                   .arg(Table, names.join(QLatin1Char(',')),
                        FBinary ? QStringLiteral(" WITH (FORMAT binary)") : QString())
                   .toUtf8();
    FFilling = std::make_unique<TBatch>();

    FTable = Table;
    // Its lanes encode the rows besides sending them, so a fourth still gains where there are the
    // processors for it.
    FWantedLanes = Options.Lanes > 0 ? Options.Lanes : TDbOrderedLanes::DefaultLanes(4);
    FLanes = std::make_unique<TDbOrderedLanes>(1);
}

void TPgCopyLoader::ChooseLanes()
{
    const int lanes = FWantedLanes;
    FWantedLanes = 1;
    if (lanes <= 1 || FSealed > 0)
        return;
    if (!FConnection.LaneSafe(FTable, FColumns, FLanesReason))
        return;
    // The load runs on the connections it has.
    FExtraLanes = FConnection.OpenLanes(lanes - 1, FLanesReason);
    FLanes = std::make_unique<TDbOrderedLanes>(static_cast<int>(FExtraLanes.size()) + 1);
}

void TPgCopyLoader::SetNull(int Column)
{
    FERROLIN_ASSERT(Column >= 0 && Column < ColumnCount(), "a column of the load");
    FFilling->AddNull(Column);
}

void TPgCopyLoader::SetText(int Column, QStringView Value)
{
    FERROLIN_ASSERT(Column >= 0 && Column < ColumnCount(), "a column of the load");
    FFilling->AddText(Column, Value);
}

void TPgCopyLoader::SetInteger(int Column, qint64 Value, QStringView Text)
{
    FERROLIN_ASSERT(Column >= 0 && Column < ColumnCount(), "a column of the load");
    if (FBinary && PgCopyIntegerFits(FEncodings[static_cast<size_t>(Column)], Value))
        FFilling->AddInteger(Column, Value);
    else
        FFilling->AddText(Column, Text);
}

void TPgCopyLoader::SetDate(int Column, const TSQLTimeStamp &Value)
{
    FERROLIN_ASSERT(Column >= 0 && Column < ColumnCount(), "a column of the load");
    // The day number the lane would read from the date's text; a date the calendar lacks goes as
    // its text, which the lane refuses as it always has.
    qint64 days = 0;
    if (FBinary && FEncodings[static_cast<size_t>(Column)] == TPgCopyEncoding::Date &&
        PgCopyDays(Value.Year, Value.Month, Value.Day, days))
        FFilling->AddInteger(Column, days);
    else
        TDbLoader::SetDate(Column, Value);
}

void TPgCopyLoader::EndRow(qint64 Tag)
{
    FFilling->AddEnd(Tag);
    if (FFilling->Rows() >= FBatchRows) {
        ChooseLanes();
        SendBatch();
    }
}

QString TPgCopyLoader::LanesNote() const
{
    return LanesNoteOf(Lanes(), FLanesReason);
}

qint64 TPgCopyLoader::PendingRows() const
{
    return FFilling->Rows() + FHandedRows;
}

TPgCopyLoader::~TPgCopyLoader() = default;

void TPgCopyLoader::Finish()
{
    SendBatch();
    try {
        FLanes->Finish();
    } catch (...) {
        Restart();
        throw;
    }
}

// A batch as the lanes run it: one COPY in a transaction of its own on the lane's connection.
class TPgCopyLoader::TLaneBatch : public TDbLaneWork
{
public:
    TLaneBatch(TPgCopyLoader &Loader, std::unique_ptr<TBatch> Batch)
        : FLoader(Loader)
        , FBatch(std::move(Batch))
    {}

    ~TLaneBatch() override
    {
        if (FBatch)
            FLoader.Unsent(std::move(FBatch));
    }

    bool Run(int Lane) override
    {
        // Rows that were all refused before they were sent leave nothing to run.
        if (FBatch->Encoded && FBatch->First == FBatch->Tags.size())
            return true;
        TPgConnection &connection = FLoader.Lane(Lane);
        connection.ExecDirect(QStringLiteral("BEGIN"));
        FOpen = true;
        try {
            FRefusal = FBatch->Encoded
                           ? FLoader.CopyRows(connection, *FBatch, FBatch->First, FBatch->Tags.size())
                           : FLoader.EncodeAndCopy(connection, *FBatch);
        } catch (const EDbError &) {
            Rollback(Lane);
            throw;
        }
        if (FRefusal.isEmpty())
            return true;
        Rollback(Lane);
        return false;
    }

    bool Commit(int Lane) override
    {
        if (!FOpen)
            return true;
        FOpen = false;
        // A constraint checked at the commit refuses it: the transaction is rolled back then.
        FRefusal = End(FLoader.Lane(Lane), "COMMIT");
        return FRefusal.isEmpty();
    }

    void Rollback(int Lane) override
    {
        FOpen = false;
        // A lost connection has nothing left open.
        TPgConnection &connection = FLoader.Lane(Lane);
        if (connection.InTransaction())
            End(connection, "ROLLBACK");
    }

    // Once reported, the batch's buffers take the rows of a later one; a batch dropped before that
    // (the lanes stopped at a failure) goes back to its loader.
    void Settled() override
    {
        FLoader.Settle(*FBatch);
        FLoader.Recycle(std::move(FBatch));
    }

    void Narrow(int Lane) override
    {
        FLoader.Narrow(FLoader.Lane(Lane), *FBatch, FRefusal);
        FLoader.Recycle(std::move(FBatch));
    }

private:
    // Ends the transaction with Command: the server's message when it refused it, else empty.
    // Raises when the connection is lost.
    static QString End(TPgConnection &Connection, const char *Command)
    {
        PGresult *result = PQexec(Connection.Handle(), Command);
        const QString error = PQresultStatus(result) == PGRES_COMMAND_OK
                                  ? QString()
                                  : PrimaryMessage(result, Connection.Handle());
        PQclear(result);
        if (!Connection.Alive())
            throw EDbError(Connection.LastError());
        return error;
    }

    TPgCopyLoader &FLoader;
    std::unique_ptr<TBatch> FBatch;
    // Its transaction is open on the lane that ran it.
    bool FOpen = false;
    // The server's message when it refused the batch last.
    QString FRefusal;
};

void TPgCopyLoader::SendBatch()
{
    if (FFilling->Rows() > 0) {
        FFilling->SealCalls();
        FFilling->Number = FSealed++;
        Handed(FFilling->Rows());
        FUnsent.push_back(std::move(FFilling));
        if (FSpare.empty()) {
            FFilling = std::make_unique<TBatch>();
        } else {
            FFilling = std::move(FSpare.back());
            FSpare.pop_back();
        }
    }
    while (!FUnsent.empty()) {
        std::unique_ptr<TBatch> batch = std::move(FUnsent.front());
        FUnsent.erase(FUnsent.begin());
        try {
            FLanes->Hand(std::make_unique<TLaneBatch>(*this, std::move(batch)));
        } catch (...) {
            Restart();
            throw;
        }
    }
}

void TPgCopyLoader::Restart()
{
    FLanes.reset();
    // A lane that can write no more is a lost connection of the load's: what it held has no
    // verdict, and the load does not go on without it.
    for (const std::unique_ptr<TPgConnection> &lane : FExtraLanes)
        FLanesLost.Check(*lane);
    std::sort(FUnsent.begin(), FUnsent.end(),
              [](const std::unique_ptr<TBatch> &A, const std::unique_ptr<TBatch> &B) {
                  return A->Number < B->Number;
              });
    FExtraLanes.erase(std::remove_if(FExtraLanes.begin(), FExtraLanes.end(),
                                     [](const std::unique_ptr<TPgConnection> &C) { return !C->Alive(); }),
                      FExtraLanes.end());
    FLanes = std::make_unique<TDbOrderedLanes>(static_cast<int>(FExtraLanes.size()) + 1);
}

void TPgCopyLoader::Unsent(std::unique_ptr<TBatch> Batch)
{
    FUnsent.push_back(std::move(Batch));
}

TPgConnection &TPgCopyLoader::Lane(int Index) const
{
    FERROLIN_ASSERT(Index >= 0 && Index <= static_cast<int>(FExtraLanes.size()), "a lane of the load");
    return Index == 0 ? FConnection : *FExtraLanes[static_cast<size_t>(Index - 1)];
}

void TPgCopyLoader::ReportEarly(TBatch &Batch, size_t Row)
{
    for (; Batch.EarlyReported < Batch.Refused.size(); ++Batch.EarlyReported) {
        const TBatch::TEarlyRefusal &early = Batch.Refused[Batch.EarlyReported];
        if (early.RowsBefore > Row)
            break;
        Refused(early.Tag, early.Message);
    }
}

void TPgCopyLoader::Settle(TBatch &Batch)
{
    FERROLIN_ASSERT(Batch.Encoded, "a batch settled after its run");
    Written(static_cast<qint64>(Batch.Tags.size() - Batch.First));
    Batch.First = Batch.Tags.size();
    ReportEarly(Batch, Batch.Tags.size());
}

void TPgCopyLoader::Narrow(TPgConnection &Connection, TBatch &Batch, const QString &Error)
{
    FERROLIN_ASSERT(Batch.Encoded, "a batch narrowed after its run");
    if (Batch.First < Batch.Tags.size())
        SplitRefused(Connection, Batch, Batch.First, Batch.Tags.size(), Error);
    ReportEarly(Batch, Batch.Tags.size());
}

void TPgCopyLoader::SplitRefused(TPgConnection &Connection, TBatch &Batch, size_t First, size_t Last,
                                 const QString &Error)
{
    if (Last - First == 1) {
        ReportEarly(Batch, First);
        Refused(Batch.Tags[First], Error);
        Batch.First = Last;
        return;
    }
    if (Last - First <= AloneRows && RowsAlone(Connection, Batch, First, Last))
        return;
    const size_t middle = First + (Last - First) / 2;
    for (const auto &[from, to] : {std::pair(First, middle), std::pair(middle, Last)}) {
        // A stop ends the narrowing: the rows left keep no verdict.
        FConnection.CheckStopped();
        const QString error = CopyRows(Connection, Batch, from, to);
        if (error.isEmpty()) {
            Written(static_cast<qint64>(to - from));
            Batch.First = to;
        } else {
            SplitRefused(Connection, Batch, from, to, error);
        }
    }
}

const QByteArray &TPgCopyLoader::AloneInsert(TPgConnection &Connection)
{
    if (FAloneChecked)
        return FAloneInsert;
    FAloneChecked = true;
    // A rule for inserts acts on an INSERT, not on a COPY.
    const std::unique_ptr<TDbQuery> rules = Connection.Query(
        QStringLiteral("select count(*) from pg_rewrite where ev_class = to_regclass(?) and ev_type = '3'"),
        {FTable});
    if (!rules->Next() || rules->Text(0) != QLatin1String("0"))
        return FAloneInsert;
    QStringList names, values;
    for (size_t c = 0; c < FColumns.size(); ++c) {
        names << Connection.QuoteName(FColumns[c].Name);
        values << QStringLiteral("$%1").arg(c + 1);
    }
    // A COPY writes an identity column's value as it is given.
    FAloneInsert =
        QStringLiteral("INSERT INTO %1 (%2) %3VALUES (%4)")
            .arg(FTable, names.join(QLatin1Char(',')),
                 PQserverVersion(Connection.Handle()) >= 100000 ? QStringLiteral("OVERRIDING SYSTEM VALUE ")
                                                                : QString(),
                 values.join(QLatin1Char(',')))
            .toUtf8();
    return FAloneInsert;
}

bool TPgCopyLoader::RowsAlone(TPgConnection &Connection, TBatch &Batch, size_t First, size_t Last)
{
#ifdef LIBPQ_HAS_PIPELINING
    if (Connection.InTransaction() || AloneInsert(Connection).isEmpty())
        return false;
    const int columns = ColumnCount();
    std::vector<const char *> values(static_cast<size_t>(columns));
    std::vector<int> lengths(static_cast<size_t>(columns)),
        formats(static_cast<size_t>(columns), FBinary ? 1 : 0);
    // A text row's cells, unescaped, each ended by a zero byte, and where each starts (-1: null).
    QByteArray cells;
    std::vector<qsizetype> starts(static_cast<size_t>(columns));
    const auto rowValues = [&](size_t Row) {
        const char *p = Batch.Bytes.Data() + Batch.RowStarts[Row];
        if (FBinary) {
            // The count of the cells, then each as its length (-1: null) and its bytes.
            p += 2;
            for (int c = 0; c < columns; ++c) {
                const qint32 length = qint32(quint32(quint8(p[0])) << 24 | quint32(quint8(p[1])) << 16 |
                                             quint32(quint8(p[2])) << 8 | quint32(quint8(p[3])));
                p += 4;
                values[size_t(c)] = length < 0 ? nullptr : p;
                lengths[size_t(c)] = qMax(0, length);
                p += qMax(0, length);
            }
            return true;
        }
        const char *end = Batch.Bytes.Data() + Batch.RowStarts[Row + 1] - 1;
        cells.clear();
        for (int c = 0; c < columns; ++c) {
            const char *cellEnd = std::find(p, end, '\t');
            if (cellEnd - p == 2 && p[0] == '\\' && p[1] == 'N') {
                starts[size_t(c)] = -1;
            } else {
                starts[size_t(c)] = cells.size();
                for (const char *q = p; q < cellEnd; ++q) {
                    if (*q != '\\' || q + 1 == cellEnd) {
                        cells.append(*q);
                        continue;
                    }
                    const char e = *++q;
                    // A zero byte ends a text parameter: the row runs in a COPY of its own.
                    if (e == '0')
                        return false;
                    cells.append(e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e);
                }
                cells.append('\0');
            }
            p = cellEnd < end ? cellEnd + 1 : end;
        }
        for (int c = 0; c < columns; ++c)
            values[size_t(c)] = starts[size_t(c)] < 0 ? nullptr : cells.constData() + starts[size_t(c)];
        return true;
    };
    for (size_t r = First; r < Last; ++r)
        if (!FBinary && !rowValues(r))
            return false;

    TPipeline pipeline(Connection);
    if (!pipeline.In())
        return false;
    // Each row commits on its own; the server waits for none of these commits to reach its disk,
    // only for a last one after a group of rows, before their verdicts are reported.
    const QByteArray name = Connection.NextStatementName();
    if (PQsendPrepare(Connection.Handle(), name.constData(), FAloneInsert.constData(), columns, nullptr) != 1)
        pipeline.Lost();
    pipeline.Sync();
    pipeline.Send("select current_setting('synchronous_commit'), set_config('synchronous_commit', 'off', "
                  "false)",
                  0, nullptr);
    pipeline.Flush();
    QByteArray commit;
    const bool prepared = pipeline.Read().isEmpty();
    if (!pipeline.Read(&commit).isEmpty() || !prepared) {
        if (prepared) {
            pipeline.Send(("DEALLOCATE " + name).constData(), 0, nullptr);
            pipeline.Flush();
            pipeline.Read();
        }
        return false;
    }
    const char *const setting[] = {commit.constData()};
    const QByteArray deallocate = "DEALLOCATE " + name;
    const auto restore = [&] {
        pipeline.Send("select set_config('synchronous_commit', $1, false)", 1, setting);
        pipeline.Send(deallocate.constData(), 0, nullptr);
        pipeline.Flush();
        pipeline.Read();
        pipeline.Read();
    };
    // A group of rows goes out while the verdicts of the one before are read and reported.
    size_t sent = First;
    const auto send = [&] {
        const size_t to = qMin(Last, sent + AloneChunk);
        for (size_t r = sent; r < to; ++r) {
            rowValues(r);
            pipeline.SendRow(name.constData(), columns, values.data(), lengths.data(), formats.data());
        }
        if (commit != "off")
            pipeline.Send("select set_config('synchronous_commit', $1, true), txid_current()", 1, setting);
        pipeline.Flush();
        sent = to;
    };
    send();
    std::vector<QString> verdicts;
    for (size_t from = First; from < Last;) {
        const size_t to = qMin(Last, from + AloneChunk);
        // A stop ends the narrowing once the rows sent have their verdicts: the rows left keep none.
        const bool stop = FConnection.Stopping();
        if (!stop && sent < Last)
            send();
        verdicts.clear();
        for (size_t r = from; r < to; ++r)
            verdicts.push_back(pipeline.Read());
        if (commit != "off")
            pipeline.Read();
        qint64 written = 0;
        for (size_t r = from; r < to; ++r) {
            const QString &error = verdicts[r - from];
            if (error.isEmpty()) {
                ++written;
                continue;
            }
            Written(written);
            written = 0;
            ReportEarly(Batch, r);
            Refused(Batch.Tags[r], error);
        }
        Written(written);
        Batch.First = to;
        from = to;
        if (stop) {
            restore();
            FConnection.CheckStopped();
        }
    }
    restore();
    return true;
#else
    Q_UNUSED(Connection);
    Q_UNUSED(Batch);
    Q_UNUSED(First);
    Q_UNUSED(Last);
    return false;
#endif
}

void TPgCopyLoader::Recycle(std::unique_ptr<TBatch> Batch)
{
    Batch->Clear();
    FSpare.push_back(std::move(Batch));
}

bool TPgCopyLoader::StartCopy(TPgConnection &Connection) const
{
    PGresult *start = PQexec(Connection.Handle(), FCommand.constData());
    if (PQresultStatus(start) != PGRES_COPY_IN) {
        // The command itself is refused (the table, a column, a right): no row can be written.
        const QString error = QString::fromUtf8(PQresultErrorMessage(start)).trimmed();
        PQclear(start);
        throw EDbError(error.isEmpty() ? Connection.LastError() : error);
    }
    PQclear(start);
    return !FBinary || PQputCopyData(Connection.Handle(), BinaryHeader, 19) == 1;
}

bool TPgCopyLoader::PutRows(TPgConnection &Connection, const TBatch &Batch, qsizetype From, qsizetype To)
{
    while (From < To) {
        const int piece = static_cast<int>(qMin<qsizetype>(To - From, CopyPiece));
        if (PQputCopyData(Connection.Handle(), Batch.Bytes.Data() + From, piece) != 1)
            return false;
        From += piece;
    }
    return true;
}

QString TPgCopyLoader::EndCopy(TPgConnection &Connection, bool Sent) const
{
    PGconn *conn = Connection.Handle();
    if (Sent && FBinary) {
        const char trailer[2] = {'\xff', '\xff'};
        Sent = PQputCopyData(conn, trailer, 2) == 1;
    }
    if (PQputCopyEnd(conn, Sent ? nullptr : "client failed to send the rows") != 1)
        throw EDbError(Connection.LastError());
    QString error;
    while (PGresult *result = PQgetResult(conn)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && error.isEmpty())
            error = PrimaryMessage(result, conn);
        PQclear(result);
    }
    if (PQstatus(conn) != CONNECTION_OK)
        throw EDbError(Connection.LastError());
    if (!Sent && error.isEmpty())
        error = Connection.LastError();
    return error;
}

QString TPgCopyLoader::CopyRows(TPgConnection &Connection, const TBatch &Batch, size_t First,
                                size_t Last) const
{
    const bool sent =
        StartCopy(Connection) && PutRows(Connection, Batch, Batch.RowStarts[First], Batch.RowStarts[Last]);
    return EndCopy(Connection, sent);
}

QString TPgCopyLoader::EncodeAndCopy(TPgConnection &Connection, TBatch &Batch) const
{
    TPgCopyEncoder encoder(FColumns, FEncodings, FBinary, Batch);
    bool sent = StartCopy(Connection);
    bool encoded = false;
    qsizetype from = 0;
    while (sent && !encoded) {
        encoded = encoder.Encode(from + CopyPiece);
        const qsizetype to = Batch.Bytes.Size();
        sent = PutRows(Connection, Batch, from, to);
        from = to;
    }
    // A refused batch is narrowed from its encoded rows.
    if (!encoded)
        encoder.Encode(std::numeric_limits<qsizetype>::max());
    return EndCopy(Connection, sent);
}

} // namespace ferrolin
