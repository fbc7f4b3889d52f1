#include "platform/dbaccess/DbMariaDbLoader.h"

#include "platform/dbaccess/DbBackground.h"
#include "platform/dbaccess/DbMariaDb.h"
#include "platform/dbaccess/DbText.h"

#include "foundation/ZelAssert.h"

#include <mysql.h>
#include <mysqld_error.h>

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

// A refused piece of at most this many rows runs row by row: halving it further would cost more
// round trips than its rows take each on their own.
constexpr size_t InsertPieceRows = 256;
// Rows of one block (InsertInBlock) at most, and its text's bytes, far below the packet a server
// takes by default.
constexpr size_t BlockRows = 128;
constexpr qsizetype BlockBytes = 1 << 20;

// The start of the block that runs rows one by one: each row behind a savepoint; a row the server
// refuses or takes with warnings (notes are not recorded meanwhile) is rolled back to it, and its
// number and message (hexadecimal) go into @ferrolin_refused: a refusal's message is its error's
// (the first condition that is not a warning), a row taken with warnings has them all, as
// "Warning: " and the text each, one after the other with "; " between them.
constexpr char BlockStart[] =
    "BEGIN NOT ATOMIC DECLARE r INT DEFAULT 0; DECLARE n, i INT; DECLARE s CHAR(5); DECLARE m, a TEXT; "
    "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN GET DIAGNOSTICS n = NUMBER; SET i = 1, a = NULL; "
    "WHILE i <= n AND a IS NULL DO GET DIAGNOSTICS CONDITION i s = RETURNED_SQLSTATE, m = MESSAGE_TEXT; "
    "IF s NOT LIKE '01%' THEN SET a = m; END IF; SET i = i + 1; END WHILE; ROLLBACK TO SAVEPOINT "
    "ferrolin_row; SET @ferrolin_refused = CONCAT(@ferrolin_refused, r, ':', HEX(COALESCE(a, '')), ','); "
    "END; DECLARE CONTINUE HANDLER FOR SQLWARNING BEGIN GET DIAGNOSTICS n = NUMBER; SET i = 1, a = ''; "
    "WHILE i <= n DO GET DIAGNOSTICS CONDITION i m = MESSAGE_TEXT; SET a = CONCAT(a, IF(i > 1, '; ', ''), "
    "'Warning: ', m); SET i = i + 1; END WHILE; ROLLBACK TO SAVEPOINT ferrolin_row; SET @ferrolin_refused "
    "= CONCAT(@ferrolin_refused, r, ':', HEX(a), ','); END; ";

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
    if (To - From <= InsertPieceRows) {
        InsertRows(Connection, Batch, From, To);
        return;
    }
    // A round trip per half, where inserting each row alone would take one or two per row.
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

void TMariaDbLoader::InsertRows(TMariaDbConnection &Connection, const TBatch &Batch, size_t From, size_t To)
{
    QByteArray block;
    for (size_t from = From; from < To;) {
        FConnection.CheckStopped();
        size_t to = from;
        if (!FNoBlock) {
            block = BlockStart;
            for (; to < To && to - from < BlockRows && (to == from || block.size() < BlockBytes); ++to) {
                block +=
                    "SET r = " + QByteArray::number(qulonglong(to - from)) + "; SAVEPOINT ferrolin_row; ";
                AppendInsert(Connection, Batch, to, block);
                block += "; ";
            }
            block += "END";
        }
        if (FNoBlock || !InsertInBlock(Connection, Batch, from, to, block)) {
            to = qMin(To, from + BlockRows);
            InsertOneByOne(Connection, Batch, from, to);
        }
        from = to;
    }
}

bool TMariaDbLoader::InsertInBlock(TMariaDbConnection &Connection, const TBatch &Batch, size_t From,
                                   size_t To, const QByteArray &Block)
{
    MYSQL *m = Connection.Handle();
    Connection.ExecDirect(
        QStringLiteral("SET @ferrolin_refused = '', @ferrolin_notes = @@sql_notes, SESSION sql_notes = 0"));
    Connection.StartTransaction();
    // The block may answer with more than one result: each is read, and the first failure kept.
    bool ran = mysql_real_query(m, Block.constData(), static_cast<unsigned long>(Block.size())) == 0;
    for (bool more = ran; more;) {
        if (MYSQL_RES *result = mysql_store_result(m))
            mysql_free_result(result);
        const int next = mysql_next_result(m);
        ran = next <= 0;
        more = next == 0;
    }
    const unsigned int error = ran ? 0 : mysql_errno(m);
    if (!ran && !Connection.Alive())
        throw EDbError(Connection.LastError());
    if (!ran) {
        // A server without such blocks (a parse error) runs rows one by one from now on; any other
        // failure leaves nothing of the block, whose rows then run one by one.
        FNoBlock = FNoBlock || error == ER_PARSE_ERROR;
        Connection.Rollback();
        Connection.ExecDirect(QStringLiteral("SET SESSION sql_notes = @ferrolin_notes"));
        return false;
    }
    Connection.Commit();
    Connection.ExecDirect(QStringLiteral("SET SESSION sql_notes = @ferrolin_notes"));
    QByteArray refused;
    if (mysql_real_query(m, "SELECT @ferrolin_refused", 24) != 0)
        throw EDbError(Connection.LastError());
    if (MYSQL_RES *result = mysql_store_result(m)) {
        if (MYSQL_ROW row = mysql_fetch_row(result))
            refused = QByteArray(row[0] ? row[0] : "");
        mysql_free_result(result);
    } else {
        throw EDbError(Connection.LastError());
    }
    // "row:message," for each row left out, in their order.
    size_t next = From;
    for (const QByteArray &entry : refused.split(',')) {
        const qsizetype colon = entry.indexOf(':');
        if (colon < 0)
            continue;
        const size_t row = From + entry.left(colon).toULongLong();
        FERROLIN_ASSERT(row >= next && row < To, "the rows left out of a block, in their order");
        Written(static_cast<qint64>(row - next));
        Refused(Batch.Tags[row], QString::fromUtf8(QByteArray::fromHex(entry.mid(colon + 1))));
        next = row + 1;
    }
    Written(static_cast<qint64>(To - next));
    return true;
}

void TMariaDbLoader::AppendInsert(TMariaDbConnection &Connection, const TBatch &Batch, size_t Row,
                                  QByteArray &Sql)
{
    SplitLoadLine(Batch.Bytes.Data() + Batch.RowStarts[Row], Batch.Bytes.Data() + Batch.RowStarts[Row + 1],
                  FCells, FNulls);
    Sql += FInsertStart;
    for (size_t c = 0; c < FColumns.size(); ++c) {
        if (c > 0)
            Sql.append(',');
        if (c >= FCells.size() || FNulls[c]) {
            Sql.append("NULL");
            continue;
        }
        // The value as an escaped literal of the connection's character set.
        const qsizetype at = Sql.size();
        Sql.resize(at + 1 + FCells[c].size() * 2 + 1);
        Sql[at] = '\'';
        const unsigned long length =
            mysql_real_escape_string(Connection.Handle(), Sql.data() + at + 1, FCells[c].constData(),
                                     static_cast<unsigned long>(FCells[c].size()));
        Sql.resize(at + 1 + static_cast<qsizetype>(length));
        Sql.append('\'');
    }
    Sql.append(')');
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
    qint64 written = 0;
    QByteArray sql;
    Connection.StartTransaction();
    for (size_t r = From; r < To; ++r) {
        sql.clear();
        AppendInsert(Connection, Batch, r, sql);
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
