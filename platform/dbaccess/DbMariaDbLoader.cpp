#include "platform/dbaccess/DbMariaDbLoader.h"

#include "platform/dbaccess/DbBackground.h"
#include "platform/dbaccess/DbMariaDb.h"
#include "platform/dbaccess/DbText.h"

#include <errmsg.h>
#include <mysql.h>

#include <cstring>

namespace ferrolin {

namespace {

int FeedInit(void **Data, const char *, void *Loader)
{
    *Data = Loader;
    return 0;
}

int FeedRead(void *Data, char *Buffer, unsigned int Length)
{
    auto *loader = static_cast<TMariaDbLoader *>(Data);
    const qsizetype count = qMin<qsizetype>(loader->FFeedLeft, static_cast<qsizetype>(Length));
    std::memcpy(Buffer, loader->FFeed, static_cast<size_t>(count));
    loader->FFeed += count;
    loader->FFeedLeft -= count;
    return static_cast<int>(count);
}

void FeedEnd(void *) {}

int FeedError(void *, char *Message, unsigned int Length)
{
    std::strncpy(Message, "the rows could not be read", Length);
    if (Length > 0)
        Message[Length - 1] = '\0';
    return 2000;
}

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
    FLoadCommand =
        QStringLiteral("LOAD DATA LOCAL INFILE 'ferrolin-rows' INTO TABLE %1 CHARACTER SET utf8mb4 "
                       "FIELDS TERMINATED BY '\\t' ESCAPED BY '\\\\' LINES TERMINATED BY '\\n' (%2)")
            .arg(Table, columnList)
            .toUtf8();
    FInsertStart = QStringLiteral("INSERT INTO %1 (%2) VALUES (").arg(Table, columnList).toUtf8();
    FCells.resize(FColumns.size());
    FNullCells.assign(FColumns.size(), 1);
    mysql_set_local_infile_handler(Connection.Handle(), FeedInit, FeedRead, FeedEnd, FeedError, this);
}

TMariaDbLoader::~TMariaDbLoader()
{
    // A load still running reads this loader's rows; its outcome no longer counts.
    if (FLoading.valid())
        FLoading.wait();
    mysql_set_local_infile_default(FConnection.Handle());
}

void TMariaDbLoader::SetNull(int Column)
{
    FNullCells[static_cast<size_t>(Column)] = 1;
}

void TMariaDbLoader::SetText(int Column, const QString &Value)
{
    const size_t c = static_cast<size_t>(Column);
    FCells[c].resize(0);
    AppendTabEscaped(FCells[c], Value);
    FNullCells[c] = 0;
}

void TMariaDbLoader::EndRow(qint64 Tag)
{
    FFilling.RowStarts.push_back(FFilling.Bytes.size());
    FFilling.Tags.push_back(Tag);
    QByteArray &out = FFilling.Bytes;
    for (size_t c = 0; c < FCells.size(); ++c) {
        if (c > 0)
            out.append('\t');
        if (FNullCells[c])
            out.append("\\N", 2);
        else
            out.append(FCells[c]);
    }
    out.append('\n');
    FNullCells.assign(FColumns.size(), 1);
    if (static_cast<int>(FFilling.Tags.size()) >= FBatchRows)
        SendBatch();
}

void TMariaDbLoader::Finish()
{
    SendBatch();
    CollectSent();
}

void TMariaDbLoader::SendBatch()
{
    if (FFilling.Tags.empty())
        return;
    FFilling.RowStarts.push_back(FFilling.Bytes.size());
    CollectSent();
    std::swap(FFilling, FSent);
    FFilling.Bytes.resize(0);
    FFilling.RowStarts.clear();
    FFilling.Tags.clear();
    FSentOpen = true;
    FLoading = RunInBackground([this] { return LoadBatch(FSent); });
}

void TMariaDbLoader::CollectSent()
{
    if (!FLoading.valid())
        return;
    // A load that raised leaves its rows open: they are not known to be written.
    if (FLoading.get())
        FRowsWritten += static_cast<qint64>(FSent.Tags.size());
    else
        InsertOneByOne(FSent);
    FSentOpen = false;
}

bool TMariaDbLoader::LoadBatch(const TBatch &Batch)
{
    MYSQL *m = FConnection.Handle();
    FConnection.StartTransaction();
    FFeed = Batch.Bytes.constData();
    FFeedLeft = Batch.Bytes.size();
    bool taken =
        mysql_real_query(m, FLoadCommand.constData(), static_cast<unsigned long>(FLoadCommand.size())) == 0;
    if (taken) {
        const my_ulonglong rows = mysql_affected_rows(m);
        taken = rows == static_cast<my_ulonglong>(Batch.Tags.size()) && FConnection.Warnings().isEmpty();
    } else if (mysql_errno(m) == CR_SERVER_LOST || mysql_errno(m) == CR_SERVER_GONE_ERROR) {
        throw EDbError(FConnection.LastError());
    }
    if (taken) {
        FConnection.Commit();
        return true;
    }
    FConnection.Rollback();
    return false;
}

void TMariaDbLoader::InsertOneByOne(const TBatch &Batch)
{
    MYSQL *m = FConnection.Handle();
    std::vector<QByteArray> cells;
    std::vector<char> nulls;
    qint64 written = 0;
    FConnection.StartTransaction();
    for (size_t r = 0; r < Batch.Tags.size(); ++r) {
        SplitLoadLine(Batch.Bytes.constData() + Batch.RowStarts[r],
                      Batch.Bytes.constData() + Batch.RowStarts[r + 1], cells, nulls);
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
            if (mysql_errno(m) == CR_SERVER_LOST || mysql_errno(m) == CR_SERVER_GONE_ERROR)
                throw EDbError(FConnection.LastError());
            error = FConnection.LastError();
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
