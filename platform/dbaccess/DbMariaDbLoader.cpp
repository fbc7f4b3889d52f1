#include "platform/dbaccess/DbMariaDbLoader.h"

#include "platform/dbaccess/DbBackground.h"
#include "platform/dbaccess/DbMariaDb.h"
#include "platform/dbaccess/DbText.h"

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

TMariaDbLoader::TMariaDbLoader(TMariaDbConnection &Connection, const QString &Table,
                               std::vector<TDbColumn> Columns, const TDbLoaderOptions &Options)
    : FConnection(Connection)
    , FBatchRows(qMax(1, Options.BatchRows))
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
    // A load still running reads this loader's rows; its outcome no longer counts, and the batches
    // waiting behind it stay unsent.
    {
        const std::lock_guard<std::mutex> lock(FLock);
        FStopping = true;
    }
    FChanged.notify_all();
    if (FThread.joinable())
        FThread.join();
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
        SendBatch();
}

void TMariaDbLoader::Finish()
{
    SendBatch();
    TakeVerdicts(0);
}

void TMariaDbLoader::SendBatch()
{
    if (FFilling->Tags.empty())
        return;
    // A batch whose load raised before has no verdict: its rows and those after it stay pending.
    if (FRaised)
        throw EZelError(QStringLiteral("The rows sent before have no verdict: the load cannot go on"));
    FFilling->Seal(FRowOpen, FRowStart);
    std::unique_ptr<TBatch> next;
    try {
        if (!FSpare.empty()) {
            next = std::move(FSpare.back());
            FSpare.pop_back();
        } else {
            next = std::make_unique<TBatch>();
        }
        if (!FThread.joinable()) {
            try {
                FThread = std::thread([this] { LoadHanded(); });
            } catch (const std::system_error &) {
                // Without a thread of its own each batch loads here, one after the other.
            }
        }
    } catch (...) {
        // A load that goes on adds rows and seals the batch again.
        FFilling->Reopen();
        throw;
    }
    FHandedRows += static_cast<qint64>(FFilling->Tags.size());
    {
        const std::lock_guard<std::mutex> lock(FLock);
        FHanded.push_back(THanded{std::move(FFilling), false, false, nullptr});
    }
    FFilling = std::move(next);
    FFilling->Clear();
    if (FThread.joinable())
        FChanged.notify_all();
    else
        Load(FHanded.back());
    // The batch just handed waits behind the one before, whose verdict comes before more rows are
    // read: a failure is found as soon as it was when one batch went out at a time.
    TakeVerdicts(1);
}

void TMariaDbLoader::Load(THanded &Handed)
{
    try {
        Handed.Taken = LoadBatch(*Handed.Batch);
    } catch (...) {
        Handed.Raised = std::current_exception();
    }
    Handed.Loaded = true;
}

TMariaDbLoader::THanded *TMariaDbLoader::NextToLoad()
{
    if (FHalted)
        return nullptr;
    for (THanded &handed : FHanded)
        if (!handed.Loaded)
            return &handed;
    return nullptr;
}

void TMariaDbLoader::LoadHanded()
{
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        FChanged.wait(lock, [this] { return FStopping || NextToLoad(); });
        if (FStopping)
            return;
        // The building thread takes only loaded batches off the front: this one stays in place.
        THanded *handed = NextToLoad();
        THanded result;
        result.Batch = std::move(handed->Batch);
        lock.unlock();
        Load(result);
        lock.lock();
        FHalted = !result.Taken;
        *handed = std::move(result);
        FChanged.notify_all();
    }
}

void TMariaDbLoader::TakeVerdicts(size_t Keep)
{
    if (FRaised)
        throw EZelError(QStringLiteral("The rows sent before have no verdict: the load cannot go on"));
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        while (!FHanded.empty() && FHanded.front().Loaded) {
            THanded &done = FHanded.front();
            const qint64 rows = static_cast<qint64>(done.Batch->Tags.size());
            if (done.Raised) {
                FRaised = true;
                std::rethrow_exception(done.Raised);
            }
            if (!done.Taken) {
                // The loading thread waits behind this batch: the connection is this thread's.
                lock.unlock();
                try {
                    Narrow(*done.Batch, 0, done.Batch->Tags.size());
                } catch (...) {
                    FRaised = true;
                    throw;
                }
                lock.lock();
                FHalted = false;
                FChanged.notify_all();
            } else {
                FRowsWritten += rows;
            }
            FHandedRows -= rows;
            FSpare.push_back(std::move(done.Batch));
            FHanded.pop_front();
        }
        if (FHanded.size() <= Keep)
            return;
        FChanged.wait(lock);
    }
}

void TMariaDbLoader::Narrow(const TBatch &Batch, size_t From, size_t To)
{
    if (To - From <= 1) {
        InsertOneByOne(Batch, From, To);
        return;
    }
    // A round trip per half, where inserting each row alone would take two per row.
    const size_t middle = From + (To - From) / 2;
    for (const auto &[from, to] : {std::pair{From, middle}, std::pair{middle, To}}) {
        if (LoadRows(Batch, from, to))
            FRowsWritten += static_cast<qint64>(to - from);
        else
            Narrow(Batch, from, to);
    }
}

bool TMariaDbLoader::LoadBatch(const TBatch &Batch)
{
    return LoadRows(Batch, 0, Batch.Tags.size());
}

bool TMariaDbLoader::LoadRows(const TBatch &Batch, size_t From, size_t To)
{
    MYSQL *m = FConnection.Handle();
    FConnection.StartTransaction();
    const qsizetype start = Batch.RowStarts[From];
    bool taken =
        FConnection.LoadFromMemory(FLoadCommand, Batch.Bytes.Data() + start, Batch.RowStarts[To] - start);
    if (taken) {
        const my_ulonglong rows = mysql_affected_rows(m);
        taken = rows == static_cast<my_ulonglong>(To - From) && FConnection.Warnings().isEmpty();
    } else if (!FConnection.Alive()) {
        throw EDbError(FConnection.LastError());
    }
    if (taken) {
        FConnection.Commit();
        return true;
    }
    FConnection.Rollback();
    return false;
}

void TMariaDbLoader::InsertOneByOne(const TBatch &Batch, size_t From, size_t To)
{
    MYSQL *m = FConnection.Handle();
    std::vector<QByteArray> cells;
    std::vector<char> nulls;
    qint64 written = 0;
    FConnection.StartTransaction();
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
        FConnection.ExecDirect(QStringLiteral("SAVEPOINT ferrolin_row"));
        QString error;
        if (mysql_real_query(m, sql.constData(), static_cast<unsigned long>(sql.size())) != 0) {
            error = FConnection.LastError();
            if (!FConnection.Alive())
                throw EDbError(error);
        } else {
            error = FConnection.Warnings().join(QStringLiteral("; "));
        }
        if (error.isEmpty()) {
            ++written;
        } else {
            FConnection.ExecDirect(QStringLiteral("ROLLBACK TO SAVEPOINT ferrolin_row"));
            RowFailed(Batch.Tags[r], error);
        }
    }
    FConnection.Commit();
    FRowsWritten += written;
}

} // namespace ferrolin
