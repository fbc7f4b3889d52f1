#include "platform/dbaccess/DbMariaDbLoader.h"

#include "platform/dbaccess/DbBackground.h"
#include "platform/dbaccess/DbMariaDb.h"
#include "platform/dbaccess/DbText.h"

#include "foundation/ZelAssert.h"

#include <mysql.h>

#include <cstring>

namespace ferrolin {

namespace {

// One line of the batch back into its cells (null for "\N").
void SplitLoadLine(const char *P, const char *End, std::vector<QByteArray> &Cells, std::vector<char> &Nulls)
{
    Cells.clear();
    Nulls.clear();
    QByteArray cell;
    bool null = false;
    while (P <= End) {
        if (P == End || *P == '\t' || *P == '\n') {
            Cells.push_back(cell);
            Nulls.push_back(null ? 1 : 0);
            cell.clear();
            null = false;
            if (P == End || *P == '\n')
                break;
            ++P;
            continue;
        }
        if (*P == '\\' && P + 1 < End) {
            const char e = P[1];
            P += 2;
            switch (e) {
            case 'N':
                null = true;
                break;
            case 't':
                cell.append('\t');
                break;
            case 'n':
                cell.append('\n');
                break;
            case 'r':
                cell.append('\r');
                break;
            case '0':
                cell.append('\0');
                break;
            default:
                cell.append(e);
                break;
            }
            continue;
        }
        cell.append(*P++);
    }
}

} // namespace

class TMariaDbLoader::TWork : public TDbLaneWork
{
public:
    explicit TWork(TMariaDbLoader &Loader)
        : FLoader(Loader)
    {}

    void Hold(std::unique_ptr<TBatch> Batch) { FBatch = std::move(Batch); }

    bool Run(int Lane) override
    {
        return FLoader.Load(FLoader.LaneConnection(Lane), *FBatch, 0, FBatch->Tags.size());
    }

    bool Commit(int Lane) override
    {
        TMariaDbConnection &connection = FLoader.LaneConnection(Lane);
        try {
            connection.Commit();
        } catch (const EDbError &) {
            if (!connection.Alive())
                throw;
            // A commit the server refused leaves nothing; the rollback makes sure of it.
            connection.ExecDirect(QStringLiteral("ROLLBACK"));
            return false;
        }
        return true;
    }

    void Rollback(int Lane) override { FLoader.LaneConnection(Lane).Rollback(); }

    void Settled() override
    {
        FLoader.Written(static_cast<qint64>(FBatch->Tags.size()));
        FLoader.FSpare.push_back(std::move(FBatch));
    }

    void Narrow(int Lane) override
    {
        FLoader.Narrow(FLoader.LaneConnection(Lane), *FBatch, 0, FBatch->Tags.size());
        FLoader.FSpare.push_back(std::move(FBatch));
    }

private:
    TMariaDbLoader &FLoader;
    std::unique_ptr<TBatch> FBatch;
};

TMariaDbLoader::TMariaDbLoader(TMariaDbConnection &Connection, const QString &Table,
                               std::vector<TDbColumn> Columns, const TDbLoaderOptions &Options)
    : FConnection(Connection)
    , FTable(Table)
    , FBatchRows(qMax(1, Options.BatchRows))
    , FWantedLanes(Options.Lanes > 0 ? Options.Lanes : TDbOrderedLanes::DefaultLanes())
    , FFilling(std::make_unique<TBatch>())
{
    FColumns = std::move(Columns);
    QStringList names;
    for (const TDbColumn &column : FColumns)
        names << Connection.QuoteName(column.Name);
    const QString columnList = names.join(QLatin1Char(','));
    FLoadCommand = TMariaDbConnection::LocalLoadStatement(Table, columnList);
    FInsertStart = InsertStatementStart(Connection, Table, FColumns).toUtf8();
}

TMariaDbLoader::~TMariaDbLoader()
{
    // What the lanes have not committed is rolled back (its rows keep no verdict), before the
    // connections they run on close.
    FLanes.reset();
}

void TMariaDbLoader::MoveTo(int Column)
{
    TZelGrowBuffer<char> &out = FFilling->Bytes;
    if (!FRowOpen || Column < FNextColumn) {
        if (FRowOpen)
            out.Truncate(FRowStart);
        else
            FRowStart = out.Size();
        FRowOpen = true;
        FNextColumn = 0;
    }
    for (; FNextColumn < Column; ++FNextColumn) {
        if (FNextColumn > 0)
            out.Append('\t');
        out.Append("\\N", 2);
    }
    if (Column > 0)
        out.Append('\t');
    FNextColumn = Column + 1;
}

void TMariaDbLoader::SetNull(int Column)
{
    MoveTo(Column);
    FFilling->Bytes.Append("\\N", 2);
}

void TMariaDbLoader::SetText(int Column, QStringView Value)
{
    MoveTo(Column);
    AppendTabEscaped(FFilling->Bytes, Value);
}

void TMariaDbLoader::EndRow(qint64 Tag)
{
    // The columns left out are null: a row without any value is a row of nulls.
    if (!FRowOpen)
        FRowStart = FFilling->Bytes.Size();
    if (ColumnCount() > 0 && (!FRowOpen || FNextColumn < ColumnCount()))
        SetNull(ColumnCount() - 1);
    FRowOpen = false;
    FFilling->Bytes.Append('\n');
    FFilling->RowStarts.push_back(FRowStart);
    FFilling->Tags.push_back(Tag);
    if (static_cast<int>(FFilling->Tags.size()) >= FBatchRows)
        SendBatch(false);
}

void TMariaDbLoader::Finish()
{
    SendBatch(true);
    if (!FLanes)
        return;
    try {
        FLanes->Finish();
    } catch (const EZelError &e) {
        LanesRaised(e.message());
        throw;
    } catch (...) {
        LanesRaised(QStringLiteral("The load broke off"));
        throw;
    }
}

void TMariaDbLoader::LanesRaised(const QString &Message)
{
    FRaised = true;
    for (const std::unique_ptr<TMariaDbConnection> &lane : FLaneConnections)
        FLanesLost.Check(*lane);
    // The rows handed have no verdict: the load cannot go on, even where every connection can (a
    // stop ends the load anyway).
    if (FConnection.Alive() && !FConnection.Stopping())
        FLanesLost.Failed(Message);
}

void TMariaDbLoader::SendBatch(bool Last)
{
    if (FFilling->Tags.empty())
        return;
    // A batch whose load raised before has no verdict: its rows and those after it stay pending.
    if (FRaised)
        throw EZelError(QStringLiteral("The rows sent before have no verdict: the load cannot go on"));
    FFilling->Seal(FRowOpen, FRowStart);
    std::unique_ptr<TBatch> next;
    std::unique_ptr<TWork> work;
    try {
        if (!FLanes)
            StartLanes(Last);
        if (!FSpare.empty()) {
            next = std::move(FSpare.back());
            FSpare.pop_back();
        } else {
            next = std::make_unique<TBatch>();
        }
        work = std::make_unique<TWork>(*this);
    } catch (...) {
        // A load that goes on adds rows and seals the batch again.
        FFilling->Reopen();
        throw;
    }
    Handed(static_cast<qint64>(FFilling->Tags.size()));
    work->Hold(std::move(FFilling));
    FFilling = std::move(next);
    FFilling->Clear();
    try {
        FLanes->Hand(std::move(work));
    } catch (const EZelError &e) {
        LanesRaised(e.message());
        throw;
    } catch (...) {
        LanesRaised(QStringLiteral("The load broke off"));
        throw;
    }
}

void TMariaDbLoader::StartLanes(bool Alone)
{
    // A load of one batch has nothing to run beside it.
    if (Alone || FWantedLanes <= 1) {
        FLanes = std::make_unique<TDbOrderedLanes>(1);
        return;
    }
    bool safe = false;
    try {
        safe = FConnection.LaneSafe(FTable, FColumns, FLanesReason);
    } catch (const EDbError &e) {
        // The catalogue could not tell: the load stays on its own connection, which says what is
        // wrong with it when the batch goes out.
        FLanesReason = e.message();
    }
    int lanes = 1;
    while (safe && lanes < FWantedLanes) {
        std::unique_ptr<TMariaDbConnection> lane = FConnection.OpenLane(FLanesReason);
        if (!lane)
            break;
        FLaneConnections.push_back(std::move(lane));
        ++lanes;
    }
    FLanes = std::make_unique<TDbOrderedLanes>(lanes);
}

TMariaDbConnection &TMariaDbLoader::LaneConnection(int Lane)
{
    FERROLIN_ASSERT(Lane >= 0 && static_cast<size_t>(Lane) <= FLaneConnections.size(), "a lane of the load");
    return Lane == 0 ? FConnection : *FLaneConnections[static_cast<size_t>(Lane) - 1];
}

void TMariaDbLoader::Narrow(TMariaDbConnection &Connection, const TBatch &Batch, size_t From, size_t To)
{
    if (To - From <= 1) {
        InsertOneByOne(Connection, Batch, From, To);
        return;
    }
    // A round trip per half, where inserting each row alone would take two per row.
    const size_t middle = From + (To - From) / 2;
    for (const auto &[from, to] : {std::pair{From, middle}, std::pair{middle, To}}) {
        // A stop ends the narrowing: the rows left keep no verdict.
        FConnection.CheckStopped();
        if (Load(Connection, Batch, from, to)) {
            Connection.Commit();
            Written(static_cast<qint64>(to - from));
        } else {
            Narrow(Connection, Batch, from, to);
        }
    }
}

bool TMariaDbLoader::Load(TMariaDbConnection &Connection, const TBatch &Batch, size_t From, size_t To)
{
    Connection.StartTransaction();
    const qsizetype start = Batch.RowStarts[From];
    bool taken =
        Connection.LoadFromMemory(FLoadCommand, Batch.Bytes.Data() + start, Batch.RowStarts[To] - start);
    if (taken) {
        const my_ulonglong rows = mysql_affected_rows(Connection.Handle());
        taken = rows == static_cast<my_ulonglong>(To - From) && Connection.Warnings().isEmpty();
    } else if (!Connection.Alive()) {
        throw EDbError(Connection.LastError());
    }
    if (!taken)
        Connection.Rollback();
    return taken;
}

void TMariaDbLoader::InsertOneByOne(TMariaDbConnection &Connection, const TBatch &Batch, size_t From,
                                    size_t To)
{
    MYSQL *m = Connection.Handle();
    std::vector<QByteArray> cells;
    std::vector<char> nulls;
    qint64 written = 0;
    Connection.StartTransaction();
    for (size_t r = From; r < To; ++r) {
        SplitLoadLine(Batch.Bytes.Data() + Batch.RowStarts[r], Batch.Bytes.Data() + Batch.RowStarts[r + 1],
                      cells, nulls);
        QByteArray sql = FInsertStart;
        for (size_t c = 0; c < FColumns.size(); ++c) {
            if (c > 0)
                sql.append(',');
            if (c >= cells.size() || nulls[c]) {
                sql.append("NULL");
                continue;
            }
            // The value as an escaped literal of the connection's character set.
            QByteArray escaped(cells[c].size() * 2 + 1, '\0');
            const unsigned long length = mysql_real_escape_string(
                m, escaped.data(), cells[c].constData(), static_cast<unsigned long>(cells[c].size()));
            escaped.resize(static_cast<qsizetype>(length));
            sql.append('\'').append(escaped).append('\'');
        }
        sql.append(')');
        Connection.ExecDirect(QStringLiteral("SAVEPOINT ferrolin_row"));
        QString error;
        if (mysql_real_query(m, sql.constData(), static_cast<unsigned long>(sql.size())) != 0) {
            error = Connection.LastError();
            if (!Connection.Alive())
                throw EDbError(error);
        } else {
            error = Connection.Warnings().join(QStringLiteral("; "));
        }
        if (error.isEmpty()) {
            ++written;
        } else {
            Connection.ExecDirect(QStringLiteral("ROLLBACK TO SAVEPOINT ferrolin_row"));
            Refused(Batch.Tags[r], error);
        }
    }
    Connection.Commit();
    Written(written);
}

} // namespace ferrolin
