#include "platform/dbaccess/DbMariaDbLoader.h"

#include "platform/dbaccess/DbBackground.h"
#include "platform/dbaccess/DbMariaDb.h"
#include "platform/dbaccess/DbMariaDbValues.h"
#include "platform/dbaccess/DbText.h"

#include "foundation/ZelAssert.h"

#include <mysql.h>
#include <mysqld_error.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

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

// One of Spare, or a new one.
template<typename T>
std::unique_ptr<T> Reused(std::vector<std::unique_ptr<T>> &Spare)
{
    if (Spare.empty())
        return std::make_unique<T>();
    std::unique_ptr<T> item = std::move(Spare.back());
    Spare.pop_back();
    return item;
}

// The rows of a batch being filled go to its load in pieces of about this many bytes, or of this
// many where the load waits for them.
constexpr qsizetype PieceBytes = 64 << 10;
constexpr qsizetype WantedPieceBytes = 8 << 10;
// A statement that waits this long for more rows of its batch ends with the rows it has, as one
// that has run this long does at the end of a piece (the next rows go in the next statement): far
// below the time a server waits for a client's rows, or a statement may run.
constexpr std::chrono::milliseconds RowsPause(500);

} // namespace

// The owner offers the rows ended so far (Offer) while a load reads them, and seals the batch once
// it is full (Seal); the load takes the rows as the server asks for them (Read). What the owner
// offers is copied, since the batch may move as it grows; once sealed, the rest is read from the
// batch itself.
class TMariaDbLoader::TStream : public TMariaDbRowFeed
{
public:
    // For a batch of its own.
    void Reset()
    {
        FReading = FSealed = FAbandoned = false;
        FWanted.store(false, std::memory_order_relaxed);
        FPending.Clear();
        FTaken = FSize = 0;
        FTakenRows = FRows = FRowsRead = 0;
        FData = FAt = FEnd = nullptr;
    }

    // The owner's side. Batch: the rows ended so far, whole.
    void Offer(const TBatch &Batch)
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (!FReading)
            return;
        FPending.Append(Batch.Bytes.Data() + FTaken, Batch.Bytes.Size() - FTaken);
        FTaken = Batch.Bytes.Size();
        FTakenRows = static_cast<qint64>(Batch.Tags.size());
        FChanged.notify_all();
    }
    // Batch is sealed and changes no more until its load is through.
    void Seal(const TBatch &Batch)
    {
        std::lock_guard<std::mutex> lock(FLock);
        FData = Batch.Bytes.Data();
        FSize = Batch.RowStarts.back();
        FRows = static_cast<qint64>(Batch.Tags.size());
        FSealed = true;
        FChanged.notify_all();
    }
    void Abandon()
    {
        std::lock_guard<std::mutex> lock(FLock);
        FAbandoned = true;
        FChanged.notify_all();
    }

    // The load's side.
    // Sealed before a load read any of it: the batch is loaded whole.
    bool SealedUnread()
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FSealed && FTaken == 0;
    }
    // The load has read everything offered and waits for more.
    bool Wanted() const { return FWanted.load(std::memory_order_relaxed); }

    // Waits, with no statement running, until rows are there for the next statement: false when
    // none are left or the batch was abandoned.
    bool WaitForRows()
    {
        std::unique_lock<std::mutex> lock(FLock);
        FReading = true;
        Wait(lock, std::chrono::hours(24));
        FStatementStart = std::chrono::steady_clock::now();
        return !FAbandoned && (!FPending.IsEmpty() || FTaken < FSize);
    }
    // The load reads no more; Wait: until the batch is sealed or abandoned (its owner may narrow
    // it then).
    void StopReading(bool Wait)
    {
        std::unique_lock<std::mutex> lock(FLock);
        FReading = false;
        FPending.Clear();
        if (Wait)
            FChanged.wait(lock, [this] { return FAbandoned || FSealed; });
    }
    bool Abandoned()
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FAbandoned;
    }
    bool AllRead()
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FSealed && FTaken == FSize && FPending.IsEmpty();
    }
    // The rows in the bytes read so far.
    qint64 RowsRead() const { return FRowsRead; }

    int Read(char *Buffer, unsigned int Length) override
    {
        if (FAt == FEnd && !Refill())
            return Abandoned() ? -1 : 0;
        const qsizetype count = qMin<qsizetype>(FEnd - FAt, static_cast<qsizetype>(Length));
        std::memcpy(Buffer, FAt, static_cast<size_t>(count));
        FAt += count;
        return static_cast<int>(count);
    }

private:
    // The next bytes for the running statement: false at its end (it ran long enough, the rows
    // paused, or none are left) or when the batch was abandoned.
    bool Refill()
    {
        if (std::chrono::steady_clock::now() - FStatementStart >= RowsPause)
            return false;
        std::unique_lock<std::mutex> lock(FLock);
        if (!Wait(lock, RowsPause) || FAbandoned)
            return false;
        if (!FPending.IsEmpty()) {
            FReadBuffer.Clear();
            FReadBuffer.Swap(FPending);
            FAt = FReadBuffer.Data();
            FEnd = FAt + FReadBuffer.Size();
            FRowsRead = FTakenRows;
            return true;
        }
        if (FTaken == FSize)
            return false;
        FAt = FData + FTaken;
        FEnd = FData + FSize;
        FTaken = FSize;
        FRowsRead = FRows;
        return true;
    }

    // Waits at most For until there is something to read, the batch is sealed or abandoned.
    template<typename Duration>
    bool Wait(std::unique_lock<std::mutex> &Lock, Duration For)
    {
        const auto ready = [this] { return FAbandoned || FSealed || !FPending.IsEmpty(); };
        if (ready())
            return true;
        FWanted.store(true, std::memory_order_relaxed);
        const bool woken = FChanged.wait_for(Lock, For, ready);
        FWanted.store(false, std::memory_order_relaxed);
        return woken;
    }

    std::mutex FLock;
    std::condition_variable FChanged;
    // A load waits for the rows as they come.
    bool FReading = false;
    std::atomic<bool> FWanted = false;
    bool FSealed = false;
    bool FAbandoned = false;
    // Offered, not yet read.
    TZelGrowBuffer<char> FPending;
    // The bytes of the batch offered or read, and the rows they hold.
    qsizetype FTaken = 0;
    qint64 FTakenRows = 0;
    // The sealed batch: its bytes and rows.
    const char *FData = nullptr;
    qsizetype FSize = 0;
    qint64 FRows = 0;
    // The load's own: when its statement started, what it reads from now, and the rows read.
    std::chrono::steady_clock::time_point FStatementStart;
    TZelGrowBuffer<char> FReadBuffer;
    const char *FAt = nullptr;
    const char *FEnd = nullptr;
    qint64 FRowsRead = 0;
};

// The array-bound INSERT of a batch: each column's values as an array of their binary form, read
// back from the batch's rows. A value goes so only where its text is the canonical text of the
// value for the column's type, so that the server stores from it exactly what it stores from the
// text: an integer in the column's range without sign "+" or leading zeros, a double whose text
// reads back as the nearest double (the server reads it so), a date "YYYY-MM-DD" of the calendar,
// any text for a text column; any other text makes the batch go as text.
class TMariaDbLoader::TBulk
{
public:
    enum class TKind
    {
        Integer,
        Double,
        Date,
        Text
    };
    struct TColumn
    {
        TKind Kind = TKind::Text;
        bool Unsigned = false;
        qint64 Min = 0;
        quint64 Max = 0;
        std::vector<long long> Integers;
        std::vector<double> Doubles;
        std::vector<MYSQL_TIME> Dates;
        // A date's value, or a text's bytes, by pointer (the client library takes arrays of those).
        std::vector<void *> Pointers;
        std::vector<unsigned long> Lengths;
        std::vector<char> Indicators;
    };

    // The binary form of the columns of Table (Columns, as a statement lists them), or null where
    // one has none or the server takes no array-bound statement.
    static std::unique_ptr<TBulk> Of(TMariaDbConnection &Connection, const QString &Table,
                                     const QString &Columns, QByteArray Insert)
    {
        MYSQL *m = Connection.Handle();
        const char *version = mysql_get_server_info(m);
        if (!version || !QByteArray(version).contains("MariaDB") || mysql_get_server_version(m) < 100200)
            return nullptr;
        const QByteArray query = QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(Columns, Table).toUtf8();
        if (mysql_real_query(m, query.constData(), static_cast<unsigned long>(query.size())) != 0)
            return nullptr;
        MYSQL_RES *result = mysql_store_result(m);
        if (!result)
            return nullptr;
        auto bulk = std::make_unique<TBulk>();
        bulk->FInsert = std::move(Insert);
        bulk->FMaxBytes = MaxStatementBytes(m);
        const unsigned int count = mysql_num_fields(result);
        const MYSQL_FIELD *fields = mysql_fetch_fields(result);
        bool mapped = true;
        for (unsigned int f = 0; f < count && mapped; ++f)
            mapped = bulk->Map(fields[f]);
        mysql_free_result(result);
        return mapped ? std::move(bulk) : nullptr;
    }

    // Fills the arrays from the rows of Batch: false where a value has no canonical text, or the
    // statement could be longer than the server takes.
    bool Encode(const TBatch &Batch)
    {
        // Each value's indicator, its binary form or length (at most 13 bytes) and a text's bytes.
        if (qsizetype(Batch.Tags.size() * FColumns.size()) * 14 + Batch.Bytes.Size() > FMaxBytes)
            return false;
        const size_t rows = Batch.Tags.size();
        for (TColumn &column : FColumns) {
            column.Indicators.assign(rows, STMT_INDICATOR_NONE);
            column.Pointers.resize(rows);
            switch (column.Kind) {
            case TKind::Integer:
                column.Integers.resize(rows);
                break;
            case TKind::Double:
                column.Doubles.resize(rows);
                break;
            case TKind::Date:
                column.Dates.resize(rows);
                break;
            case TKind::Text:
                column.Lengths.resize(rows);
                break;
            }
        }
        FUnescaped.clear();
        FUnescapedCells.clear();
        const char *data = Batch.Bytes.Data();
        for (size_t row = 0; row < rows; ++row) {
            const char *p = data + Batch.RowStarts[row];
            const char *end = data + Batch.RowStarts[row + 1] - 1;
            for (size_t c = 0; c < FColumns.size(); ++c) {
                const char *cell = p;
                while (p < end && *p != '\t')
                    ++p;
                if ((p == end) != (c + 1 == FColumns.size()) || !Put(FColumns[c], row, cell, p))
                    return false;
                ++p;
            }
        }
        // The unescaped texts are where they stay only now.
        for (const auto &[column, row, at] : FUnescapedCells)
            FColumns[column].Pointers[row] = FUnescaped.data() + at;
        return true;
    }

    // Runs the INSERT of the encoded rows on Connection, with Stmt (prepared on it first where
    // null): false where the server refused it (Error says why).
    bool Execute(TMariaDbConnection &Connection, MYSQL_STMT *&Stmt, size_t Rows, my_ulonglong &Affected,
                 QString &Error)
    {
        if (!Stmt) {
            try {
                Stmt = Connection.PrepareRaw(QString::fromUtf8(FInsert));
            } catch (const EDbError &e) {
                Error = e.message();
                return false;
            }
        }
        std::vector<MYSQL_BIND> binds(FColumns.size());
        for (size_t c = 0; c < FColumns.size(); ++c) {
            TColumn &column = FColumns[c];
            MYSQL_BIND &bind = binds[c];
            std::memset(&bind, 0, sizeof bind);
            bind.u.indicator = column.Indicators.data();
            switch (column.Kind) {
            case TKind::Integer:
                bind.buffer_type = MYSQL_TYPE_LONGLONG;
                bind.buffer = column.Integers.data();
                bind.is_unsigned = column.Unsigned;
                break;
            case TKind::Double:
                bind.buffer_type = MYSQL_TYPE_DOUBLE;
                bind.buffer = column.Doubles.data();
                break;
            case TKind::Date:
                // By pointer: the client library reads an array of the values themselves wrongly.
                bind.buffer_type = MYSQL_TYPE_DATE;
                bind.buffer = column.Pointers.data();
                break;
            case TKind::Text:
                bind.buffer_type = MYSQL_TYPE_STRING;
                bind.buffer = column.Pointers.data();
                bind.length = column.Lengths.data();
                break;
            }
        }
        unsigned int size = static_cast<unsigned int>(Rows);
        if (mysql_stmt_attr_set(Stmt, STMT_ATTR_ARRAY_SIZE, &size) ||
            mysql_stmt_bind_param(Stmt, binds.data()) || mysql_stmt_execute(Stmt)) {
            Error = Connection.LastError(Stmt);
            return false;
        }
        Affected = mysql_stmt_affected_rows(Stmt);
        return true;
    }

private:
    // A batch's INSERT, its values in binary form, is sent as one command, which a server ends the
    // connection for where it is longer than its max_allowed_packet: a batch takes at most three
    // quarters of it.
    static qsizetype MaxStatementBytes(MYSQL *Mysql)
    {
        qsizetype bytes = 0;
        if (mysql_real_query(Mysql, "SELECT @@max_allowed_packet", 27) == 0) {
            if (MYSQL_RES *result = mysql_store_result(Mysql)) {
                if (MYSQL_ROW row = mysql_fetch_row(result))
                    bytes = row[0] ? QByteArray(row[0]).toLongLong() : 0;
                mysql_free_result(result);
            }
        }
        return bytes / 4 * 3;
    }

    bool Map(const MYSQL_FIELD &Field)
    {
        TColumn column;
        const bool isUnsigned = (Field.flags & UNSIGNED_FLAG) != 0;
        const auto integer = [&](qint64 Min, quint64 Max, quint64 UnsignedMax) {
            column.Kind = TKind::Integer;
            column.Unsigned = isUnsigned;
            column.Min = isUnsigned ? 0 : Min;
            column.Max = isUnsigned ? UnsignedMax : Max;
        };
        switch (Field.type) {
        case MYSQL_TYPE_TINY:
            integer(-128, 127, 255);
            break;
        case MYSQL_TYPE_SHORT:
            integer(-32768, 32767, 65535);
            break;
        case MYSQL_TYPE_INT24:
            integer(-8388608, 8388607, 16777215);
            break;
        case MYSQL_TYPE_LONG:
            integer(std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(),
                    std::numeric_limits<quint32>::max());
            break;
        case MYSQL_TYPE_LONGLONG:
            integer(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                    std::numeric_limits<quint64>::max());
            break;
        case MYSQL_TYPE_DOUBLE:
            // Not a double rounded to a number of decimals, nor one that takes no sign.
            if (isUnsigned || Field.decimals < 31)
                return false;
            column.Kind = TKind::Double;
            break;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_NEWDATE:
            column.Kind = TKind::Date;
            break;
        case MYSQL_TYPE_VARCHAR:
        case MYSQL_TYPE_VAR_STRING:
        case MYSQL_TYPE_STRING:
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
            // Texts only: not bytes, nor a choice of values.
            if (Field.charsetnr == 63 || (Field.flags & (ENUM_FLAG | SET_FLAG)) != 0)
                return false;
            column.Kind = TKind::Text;
            break;
        default:
            return false;
        }
        FColumns.push_back(std::move(column));
        return true;
    }

    // The value of the cell From..To of Row, where its text is canonical.
    bool Put(TColumn &Column, size_t Row, const char *From, const char *To)
    {
        if (To - From == 2 && From[0] == '\\' && From[1] == 'N') {
            Column.Indicators[Row] = STMT_INDICATOR_NULL;
            Column.Pointers[Row] = Column.Kind == TKind::Date ? &Column.Dates[Row] : nullptr;
            if (Column.Kind == TKind::Text)
                Column.Lengths[Row] = 0;
            return true;
        }
        switch (Column.Kind) {
        case TKind::Integer:
            return MariaDbCanonicalInteger(From, To, Column.Min, Column.Max, Column.Integers[Row]);
        case TKind::Double:
            return MariaDbCanonicalDouble(From, To, Column.Doubles[Row]);
        case TKind::Date: {
            int year = 0;
            int month = 0;
            int day = 0;
            if (!MariaDbCanonicalDate(From, To, year, month, day))
                return false;
            MYSQL_TIME &date = Column.Dates[Row];
            std::memset(&date, 0, sizeof date);
            date.year = static_cast<unsigned int>(year);
            date.month = static_cast<unsigned int>(month);
            date.day = static_cast<unsigned int>(day);
            date.time_type = MYSQL_TIMESTAMP_DATE;
            Column.Pointers[Row] = &date;
            return true;
        }
        case TKind::Text:
            break;
        }
        Column.Lengths[Row] = static_cast<unsigned long>(To - From);
        if (!std::memchr(From, '\\', static_cast<size_t>(To - From))) {
            Column.Pointers[Row] = const_cast<char *>(From);
            return true;
        }
        // The batch's escapes undone (SplitLoadLine's): the text goes where it can move until the
        // batch is encoded.
        const size_t at = FUnescaped.size();
        for (const char *p = From; p < To; ++p) {
            char c = *p;
            if (c == '\\' && p + 1 < To) {
                c = *++p;
                c = c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c == '0' ? '\0' : c;
            }
            FUnescaped.push_back(c);
        }
        Column.Lengths[Row] = static_cast<unsigned long>(FUnescaped.size() - at);
        FUnescapedCells.push_back({size_t(&Column - FColumns.data()), Row, at});
        return true;
    }

    struct TUnescapedCell
    {
        size_t Column;
        size_t Row;
        size_t At;
    };

    std::vector<TColumn> FColumns;
    std::vector<char> FUnescaped;
    std::vector<TUnescapedCell> FUnescapedCells;
    QByteArray FInsert;
    qsizetype FMaxBytes = 0;
};

class TMariaDbLoader::TWork : public TDbLaneWork
{
public:
    explicit TWork(TMariaDbLoader &Loader)
        : FLoader(Loader)
    {}

    void Hold(std::unique_ptr<TBatch> Batch) { FBatch = std::move(Batch); }
    // The batch's values in binary form (TBulk::Encode).
    void HoldValues(std::unique_ptr<TBulk> Values) { FValues = std::move(Values); }
    void Stream(std::unique_ptr<TStream> Stream) { FStream = std::move(Stream); }
    TStream &Stream() { return *FStream; }

    bool Run(int Lane) override
    {
        TMariaDbConnection &connection = FLoader.LaneConnection(Lane);
        // Run again, or sealed before its turn: the batch as it stands.
        if (FStream && !FRan && !FStream->SealedUnread()) {
            FRan = true;
            return FLoader.LoadWhileFilled(connection, *FStream);
        }
        // Once in binary form where it can be, then as text.
        if (!FRan && FValues) {
            FRan = true;
            if (FLoader.LoadInBulk(connection, *FBatch, *FValues))
                return true;
        }
        FRan = true;
        return FLoader.Load(connection, *FBatch, 0, FBatch->Tags.size());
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
        Spare();
    }

    void Narrow(int Lane) override
    {
        FLoader.Narrow(FLoader.LaneConnection(Lane), *FBatch, 0, FBatch->Tags.size());
        Spare();
    }

    void Abandon() override
    {
        if (FStream)
            FStream->Abandon();
    }

private:
    void Spare()
    {
        FLoader.FSpare.push_back(std::move(FBatch));
        if (FValues)
            FLoader.FSpareValues.push_back(std::move(FValues));
        if (FStream)
            FLoader.FSpareStreams.push_back(std::move(FStream));
    }

    TMariaDbLoader &FLoader;
    std::unique_ptr<TBatch> FBatch;
    std::unique_ptr<TStream> FStream;
    std::unique_ptr<TBulk> FValues;
    bool FRan = false;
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
    FColumnList = names.join(QLatin1Char(','));
    FLoadCommand = TMariaDbConnection::LocalLoadStatement(Table, FColumnList);
    FInsertStart = InsertStatementStart(Connection, Table, FColumns).toUtf8();
}

TMariaDbLoader::~TMariaDbLoader()
{
    // What the lanes have not committed is rolled back (its rows keep no verdict), before the
    // connections they run on close.
    FLanes.reset();
    if (FBulkStmt)
        mysql_stmt_close(FBulkStmt);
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
    if (!FChosen)
        ChooseLanes();
    // After a batch with a value of another text, the batches go while they fill again.
    if (FBulk && !FStreamed && FFilling->Tags.size() == 1 && FBulkOff)
        FStreamed = true;
    if (FStreamed) {
        if (!FFillingWork) {
            HandFilling();
        } else if (const qsizetype unoffered = FFilling->Bytes.Size() - FOffered;
                   unoffered >= PieceBytes ||
                   (unoffered >= WantedPieceBytes && FFillingWork->Stream().Wanted())) {
            FFillingWork->Stream().Offer(*FFilling);
            FOffered = FFilling->Bytes.Size();
        }
    }
    if (static_cast<int>(FFilling->Tags.size()) >= FBatchRows)
        SendBatch(false);
}

void TMariaDbLoader::ChooseLanes()
{
    FChosen = true;
    if (FWantedLanes > 1) {
        try {
            FLaneSafe = FConnection.LaneSafe(FTable, FColumns, FOneLaneReason);
        } catch (const EDbError &e) {
            // The catalogue could not tell: the load stays on its own connection, which says what
            // is wrong with it when the batch goes out.
            FOneLaneReason = e.message();
        }
        if (FLaneSafe)
            return;
    }
    FLanes = std::make_unique<TDbOrderedLanes>(1);
    FStreamed = FLanes->Beside();
    if (FStreamed)
        FBulk = TBulk::Of(FConnection, FTable, FColumnList,
                          InsertStatement(FConnection, FTable, FColumns).toUtf8());
    FStreamed = FStreamed && !FBulk;
}

void TMariaDbLoader::HandFilling()
{
    CheckNotRaised();
    std::unique_ptr<TStream> stream = Reused(FSpareStreams);
    stream->Reset();
    auto work = std::make_unique<TWork>(*this);
    work->Stream(std::move(stream));
    TWork *filling = work.get();
    Hand(std::move(work), true);
    FFillingWork = filling;
    FOffered = 0;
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
    CheckNotRaised();
    FFilling->Seal(FRowOpen, FRowStart);
    // A load of more than one batch tells why it runs on one connection.
    if (!Last && FChosen && !FLaneSafe)
        FLanesReason = FOneLaneReason;
    std::unique_ptr<TBatch> next;
    std::unique_ptr<TWork> work;
    try {
        if (!FLanes)
            StartLanes(Last);
        next = Reused(FSpare);
        if (!FFillingWork)
            work = std::make_unique<TWork>(*this);
    } catch (...) {
        // A load that goes on adds rows and seals the batch again.
        FFilling->Reopen();
        throw;
    }
    // A batch sent once full goes in binary form where it can: its values are read here, while
    // the batch before it runs.
    if (work && FBulk && !FBulkOff) {
        std::unique_ptr<TBulk> values =
            FSpareValues.empty() ? std::make_unique<TBulk>(*FBulk) : Reused(FSpareValues);
        if (values->Encode(*FFilling)) {
            work->HoldValues(std::move(values));
        } else {
            FBulkOff = true;
            FSpareValues.push_back(std::move(values));
        }
    }
    Handed(static_cast<qint64>(FFilling->Tags.size()));
    const TBatch &sealed = *FFilling;
    // A batch handed at its first row: its load takes the rest now.
    TWork *filling = std::exchange(FFillingWork, nullptr);
    (filling ? *filling : *work).Hold(std::move(FFilling));
    FFilling = std::move(next);
    FFilling->Clear();
    if (filling)
        filling->Stream().Seal(sealed);
    else
        Hand(std::move(work), false);
}

void TMariaDbLoader::CheckNotRaised() const
{
    // A batch whose load raised before has no verdict: its rows and those after it stay pending.
    if (FRaised)
        throw EZelError(QStringLiteral("The rows sent before have no verdict: the load cannot go on"));
}

void TMariaDbLoader::Hand(std::unique_ptr<TWork> Work, bool Filling)
{
    try {
        FLanes->Hand(std::move(Work), Filling);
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
    FERROLIN_ASSERT(FLaneSafe, "a table that allows lanes (ChooseLanes)");
    int lanes = 1;
    while (lanes < FWantedLanes) {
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

bool TMariaDbLoader::LoadInBulk(TMariaDbConnection &Connection, const TBatch &Batch, TBulk &Values)
{
    Connection.StartTransaction();
    my_ulonglong rows = 0;
    QString error;
    bool taken = Values.Execute(Connection, FBulkStmt, Batch.Tags.size(), rows, error);
    if (taken)
        taken = rows == static_cast<my_ulonglong>(Batch.Tags.size()) && Connection.Warnings().isEmpty();
    else if (!Connection.Alive())
        throw EDbError(error);
    if (!taken)
        Connection.Rollback();
    return taken;
}

bool TMariaDbLoader::LoadWhileFilled(TMariaDbConnection &Connection, TStream &Stream)
{
    bool taken = true;
    bool open = false;
    qint64 rows = 0;
    try {
        // A statement ends where the rows pause; the next takes them up in the same transaction.
        while (taken && Stream.WaitForRows()) {
            if (!open) {
                Connection.StartTransaction();
                open = true;
            }
            taken = Connection.LoadFrom(FLoadCommand, Stream);
            if (taken) {
                const my_ulonglong loaded = mysql_affected_rows(Connection.Handle());
                taken = loaded == static_cast<my_ulonglong>(Stream.RowsRead() - rows) &&
                        Connection.Warnings().isEmpty();
                rows = Stream.RowsRead();
            } else if (!Connection.Alive()) {
                throw EDbError(Connection.LastError());
            }
        }
    } catch (...) {
        // The load stops: nothing waits for the batch's verdict.
        Stream.StopReading(false);
        throw;
    }
    // Refused: the rest of the rows is not read; the batch is narrowed once it is sealed.
    Stream.StopReading(true);
    taken = taken && !Stream.Abandoned() && Stream.AllRead();
    if (!taken && open)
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
