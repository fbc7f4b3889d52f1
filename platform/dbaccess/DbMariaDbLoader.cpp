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
    // A load still running reads this loader's rows; its outcome no longer counts.
    if (FLoading.valid())
        FLoading.wait();
}

void TMariaDbLoader::MoveTo(int Column)
{
    TZelGrowBuffer<char> &out = FBatches.Filling.Bytes;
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
    FBatches.Filling.Bytes.Append("\\N", 2);
}

void TMariaDbLoader::SetText(int Column, QStringView Value)
{
    MoveTo(Column);
    AppendTabEscaped(FBatches.Filling.Bytes, Value);
}

void TMariaDbLoader::EndRow(qint64 Tag)
{
    // The columns left out are null: a row without any value is a row of nulls.
    if (!FRowOpen)
        FRowStart = FBatches.Filling.Bytes.Size();
    if (ColumnCount() > 0 && (!FRowOpen || FNextColumn < ColumnCount()))
        SetNull(ColumnCount() - 1);
    FRowOpen = false;
    FBatches.Filling.Bytes.Append('\n');
    FBatches.Filling.RowStarts.push_back(FRowStart);
    FBatches.Filling.Tags.push_back(Tag);
    if (static_cast<int>(FBatches.Filling.Tags.size()) >= FBatchRows)
        SendBatch();
}

void TMariaDbLoader::Finish()
{
    SendBatch();
    CollectSent();
}

void TMariaDbLoader::SendBatch()
{
    FBatches.Hand([this](TBatch &Batch) { Batch.Seal(FRowOpen, FRowStart); }, [this] { CollectSent(); },
                  [this](const TBatch &Batch) {
                      FLoading = RunInBackground([this, &Batch] { return LoadBatch(Batch); });
                  });
}

void TMariaDbLoader::CollectSent()
{
    if (!FLoading.valid())
        return;
    // A load that raised leaves its rows open: they are not known to be written.
    if (FLoading.get())
        FRowsWritten += static_cast<qint64>(FBatches.Sent.Tags.size());
    else
        Narrow(FBatches.Sent, 0, FBatches.Sent.Tags.size());
    FBatches.SentOpen = false;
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
