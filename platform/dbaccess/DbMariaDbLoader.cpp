#include "platform/dbaccess/DbMariaDbLoader.h"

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
    auto *Loader = static_cast<TMariaDbLoader *>(Data);
    const qsizetype Count = qMin<qsizetype>(Loader->FFeedLeft, static_cast<qsizetype>(Length));
    std::memcpy(Buffer, Loader->FFeed, static_cast<size_t>(Count));
    Loader->FFeed += Count;
    Loader->FFeedLeft -= Count;
    return static_cast<int>(Count);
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
    QByteArray Cell;
    bool Null = false;
    while (P <= End) {
        if (P == End || *P == '\t' || *P == '\n') {
            Cells.push_back(Cell);
            Nulls.push_back(Null ? 1 : 0);
            Cell.clear();
            Null = false;
            if (P == End || *P == '\n')
                break;
            ++P;
            continue;
        }
        if (*P == '\\' && P + 1 < End) {
            const char E = P[1];
            P += 2;
            switch (E) {
            case 'N':
                Null = true;
                break;
            case 't':
                Cell.append('\t');
                break;
            case 'n':
                Cell.append('\n');
                break;
            case 'r':
                Cell.append('\r');
                break;
            case '0':
                Cell.append('\0');
                break;
            default:
                Cell.append(E);
                break;
            }
            continue;
        }
        Cell.append(*P++);
    }
}

} // namespace

TMariaDbLoader::TMariaDbLoader(TMariaDbConnection &Connection, const QString &Table,
                               std::vector<TDbColumn> Columns, const TDbLoaderOptions &Options)
    : FConnection(Connection)
    , FBatchRows(qMax(1, Options.BatchRows))
{
    FColumns = std::move(Columns);
    QStringList Names;
    for (const TDbColumn &Column : FColumns)
        Names << Connection.QuoteName(Column.Name);
    const QString ColumnList = Names.join(QLatin1Char(','));
    FLoadCommand =
        QStringLiteral("LOAD DATA LOCAL INFILE 'ferrolin-rows' INTO TABLE %1 CHARACTER SET utf8mb4 "
                       "FIELDS TERMINATED BY '\\t' ESCAPED BY '\\\\' LINES TERMINATED BY '\\n' (%2)")
            .arg(Table, ColumnList)
            .toUtf8();
    FInsertStart = QStringLiteral("INSERT INTO %1 (%2) VALUES (").arg(Table, ColumnList).toUtf8();
    FCells.resize(FColumns.size());
    FNullCells.assign(FColumns.size(), 1);
    mysql_set_local_infile_handler(Connection.Handle(), FeedInit, FeedRead, FeedEnd, FeedError, this);
}

TMariaDbLoader::~TMariaDbLoader()
{
    mysql_set_local_infile_default(FConnection.Handle());
}

void TMariaDbLoader::SetNull(int Column)
{
    FNullCells[static_cast<size_t>(Column)] = 1;
}

void TMariaDbLoader::SetText(int Column, const QString &Value)
{
    const size_t C = static_cast<size_t>(Column);
    FCells[C].resize(0);
    AppendTabEscaped(FCells[C], Value);
    FNullCells[C] = 0;
}

void TMariaDbLoader::EndRow(qint64 Tag)
{
    FRowStarts.push_back(FBatch.size());
    FTags.push_back(Tag);
    for (size_t C = 0; C < FCells.size(); ++C) {
        if (C > 0)
            FBatch.append('\t');
        if (FNullCells[C])
            FBatch.append("\\N", 2);
        else
            FBatch.append(FCells[C]);
    }
    FBatch.append('\n');
    FNullCells.assign(FColumns.size(), 1);
    if (static_cast<int>(FTags.size()) >= FBatchRows)
        SendBatch();
}

void TMariaDbLoader::Finish()
{
    SendBatch();
}

void TMariaDbLoader::SendBatch()
{
    if (FTags.empty())
        return;
    FRowStarts.push_back(FBatch.size());
    if (LoadBatch())
        FRowsWritten += static_cast<qint64>(FTags.size());
    else
        InsertOneByOne();
    FBatch.resize(0);
    FRowStarts.clear();
    FTags.clear();
}

bool TMariaDbLoader::LoadBatch()
{
    MYSQL *M = FConnection.Handle();
    FConnection.StartTransaction();
    FFeed = FBatch.constData();
    FFeedLeft = FBatch.size();
    bool Taken =
        mysql_real_query(M, FLoadCommand.constData(), static_cast<unsigned long>(FLoadCommand.size())) == 0;
    if (Taken) {
        const my_ulonglong Rows = mysql_affected_rows(M);
        Taken = Rows == static_cast<my_ulonglong>(FTags.size()) && FConnection.Warnings().isEmpty();
    } else if (mysql_errno(M) == CR_SERVER_LOST || mysql_errno(M) == CR_SERVER_GONE_ERROR) {
        throw EDbError(FConnection.LastError());
    }
    if (Taken) {
        FConnection.Commit();
        return true;
    }
    FConnection.Rollback();
    return false;
}

void TMariaDbLoader::InsertOneByOne()
{
    MYSQL *M = FConnection.Handle();
    std::vector<QByteArray> Cells;
    std::vector<char> Nulls;
    qint64 Written = 0;
    FConnection.StartTransaction();
    for (size_t R = 0; R < FTags.size(); ++R) {
        SplitLoadLine(FBatch.constData() + FRowStarts[R], FBatch.constData() + FRowStarts[R + 1], Cells,
                      Nulls);
        QByteArray Sql = FInsertStart;
        for (size_t C = 0; C < FColumns.size(); ++C) {
            if (C > 0)
                Sql.append(',');
            if (C >= Cells.size() || Nulls[C]) {
                Sql.append("NULL");
                continue;
            }
            // The value as an escaped literal of the connection's character set.
            QByteArray Escaped(Cells[C].size() * 2 + 1, '\0');
            const unsigned long Length = mysql_real_escape_string(
                M, Escaped.data(), Cells[C].constData(), static_cast<unsigned long>(Cells[C].size()));
            Escaped.resize(static_cast<qsizetype>(Length));
            Sql.append('\'').append(Escaped).append('\'');
        }
        Sql.append(')');
        FConnection.ExecDirect(QStringLiteral("SAVEPOINT ferrolin_row"));
        QString Error;
        if (mysql_real_query(M, Sql.constData(), static_cast<unsigned long>(Sql.size())) != 0) {
            if (mysql_errno(M) == CR_SERVER_LOST || mysql_errno(M) == CR_SERVER_GONE_ERROR)
                throw EDbError(FConnection.LastError());
            Error = FConnection.LastError();
        } else {
            Error = FConnection.Warnings().join(QStringLiteral("; "));
        }
        if (Error.isEmpty()) {
            ++Written;
        } else {
            FConnection.ExecDirect(QStringLiteral("ROLLBACK TO SAVEPOINT ferrolin_row"));
            RowFailed(FTags[R], Error);
        }
    }
    FConnection.Commit();
    FRowsWritten += Written;
}

} // namespace ferrolin
