#include "platform/dbaccess/DbSqlite.h"

#include "platform/dbaccess/DbBackground.h"
#include "platform/dbaccess/DbText.h"

#include <QFileInfo>

#include <algorithm>
#include <bit>

#include <sqlite3.h>

namespace ferrolin {

namespace {

QString SqliteMessage(sqlite3 *Db)
{
    return QString::fromUtf8(sqlite3_errmsg(Db));
}

TDbColumn DescribeColumn(sqlite3_stmt *Stmt, int I)
{
    TDbColumn column;
    column.Name = QString::fromUtf8(sqlite3_column_name(Stmt, I));
    const char *declared = sqlite3_column_decltype(Stmt, I);
    QString type = QString::fromUtf8(declared ? declared : "").toUpper();
    // "VARCHAR(40)": the size in parentheses is the column's length.
    const qsizetype open = type.indexOf(QLatin1Char('('));
    if (open > 0) {
        const QStringList sizes = type.mid(open + 1).remove(QLatin1Char(')')).split(QLatin1Char(','));
        column.Size = sizes.value(0).trimmed().toInt();
        if (sizes.size() > 1) {
            column.Precision = column.Size;
            column.Scale = sizes.value(1).trimmed().toInt();
        }
        type = type.left(open).trimmed();
    }
    column.TypeName = type;
    column.Class = ValueClassOfTypeName(type);
    return column;
}

// One prepared statement; finalised with its owner.
struct TStmtHolder
{
    sqlite3_stmt *Stmt = nullptr;
    ~TStmtHolder() { sqlite3_finalize(Stmt); }
};

// Binds the text parameters of a query or statement and keeps their UTF-8 bytes until the next
// binding (SQLITE_STATIC: the library reads them when it steps).
class TSqliteBinder
{
public:
    void Resize(int Count) { FBytes.resize(static_cast<size_t>(Count)); }
    int BindText(sqlite3_stmt *Stmt, int Index, QStringView Value)
    {
        // The buffer of the parameter is reused row after row.
        QByteArray &bytes = FBytes[static_cast<size_t>(Index)];
        bytes.resize(0);
        AppendUtf8(bytes, Value);
        return sqlite3_bind_text(Stmt, Index + 1, bytes.constData(), static_cast<int>(bytes.size()),
                                 SQLITE_STATIC);
    }
    int BindBlob(sqlite3_stmt *Stmt, int Index, const QByteArray &Value)
    {
        QByteArray &bytes = FBytes[static_cast<size_t>(Index)];
        bytes = Value;
        return sqlite3_bind_blob(Stmt, Index + 1, bytes.constData(), static_cast<int>(bytes.size()),
                                 SQLITE_STATIC);
    }

    // The text last bound to a parameter.
    QString Text(int Index) const { return QString::fromUtf8(FBytes[static_cast<size_t>(Index)]); }

private:
    std::vector<QByteArray> FBytes;
};

class TSqliteQuery : public TDbQuery
{
public:
    TSqliteQuery(TSqliteConnection &Connection, const QString &Sql, const QStringList &Params)
        : FConnection(Connection)
    {
        const TParsedStatement parsed =
            ParseStatementParameters(Sql, TMarkerStyle::Numbered, TSqlSyntax::Standard);
        FStmt.Stmt = Connection.PrepareRaw(parsed.Text);
        FBinder.Resize(static_cast<int>(parsed.Names.size()));
        for (int i = 0; i < parsed.Names.size(); ++i) {
            const QString value = Params.value(i);
            if (i < Params.size() && FBinder.BindText(FStmt.Stmt, i, value) != SQLITE_OK)
                throw EDbError(Connection.LastError());
        }
        std::vector<TDbColumn> columns;
        const int count = sqlite3_column_count(FStmt.Stmt);
        for (int i = 0; i < count; ++i)
            columns.push_back(DescribeColumn(FStmt.Stmt, i));
        SetColumns(std::move(columns));
    }

    bool Next() override
    {
        const int rc = sqlite3_step(FStmt.Stmt);
        if (rc == SQLITE_DONE)
            return false;
        if (rc != SQLITE_ROW)
            throw EDbError(FConnection.LastError());
        for (int i = 0; i < ColumnCount(); ++i) {
            const size_t c = static_cast<size_t>(i);
            const int type = sqlite3_column_type(FStmt.Stmt, i);
            FNulls[c] = type == SQLITE_NULL;
            if (type == SQLITE_NULL) {
                FValues[c].clear();
            } else if (type == SQLITE_BLOB) {
                // Bytes as they are, one character per byte.
                FValues[c] =
                    QString::fromLatin1(static_cast<const char *>(sqlite3_column_blob(FStmt.Stmt, i)),
                                        sqlite3_column_bytes(FStmt.Stmt, i));
            } else {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(FStmt.Stmt, i));
                FValues[c] = QString::fromUtf8(text, sqlite3_column_bytes(FStmt.Stmt, i));
            }
        }
        return true;
    }

private:
    TSqliteConnection &FConnection;
    TStmtHolder FStmt;
    TSqliteBinder FBinder;
};

class TSqliteStatement : public TDbStatement
{
public:
    TSqliteStatement(TSqliteConnection &Connection, const QString &Sql)
        : FConnection(Connection)
    {
        TParsedStatement parsed = ParseStatementParameters(Sql, TMarkerStyle::Numbered, TSqlSyntax::Standard);
        FStmt.Stmt = Connection.PrepareRaw(parsed.Text);
        SetParameters(Sql, std::move(parsed.Names));
        FBinder.Resize(ParamCount());
    }

    void BindNull(int Index) override
    {
        Check(Index, sqlite3_bind_null(FStmt.Stmt, Index + 1));
        RememberText(Index, QString());
    }
    void BindInt64(int Index, qint64 Value) override
    {
        Check(Index, sqlite3_bind_int64(FStmt.Stmt, Index + 1, Value));
        RememberNumber(Index, Value);
    }
    void BindDouble(int Index, double Value) override
    {
        Check(Index, sqlite3_bind_double(FStmt.Stmt, Index + 1, Value));
        RememberNumber(Index, Value);
    }
    void BindText(int Index, QStringView Value) override
    {
        CheckIndex(Index);
        Check(Index, FBinder.BindText(FStmt.Stmt, Index, Value));
        RememberBound(Index);
    }
    void BindTimeStamp(int Index, const TSQLTimeStamp &Value) override
    {
        BindText(Index, TimeStampText(Value));
    }
    void BindBlob(int Index, const QByteArray &Value) override
    {
        CheckIndex(Index);
        Check(Index, FBinder.BindBlob(FStmt.Stmt, Index, Value));
        RememberText(Index, QString::fromLatin1(Value.toHex()));
    }

    qint64 Execute() override
    {
        int rc;
        while ((rc = sqlite3_step(FStmt.Stmt)) == SQLITE_ROW) {
        }
        const QString error = rc == SQLITE_DONE ? QString() : FConnection.LastError();
        sqlite3_reset(FStmt.Stmt);
        if (!error.isEmpty())
            throw EDbError(error);
        return sqlite3_changes64(FConnection.Handle());
    }

    std::unique_ptr<TDbQuery> Open() override
    {
        // A query of the same text with the values bound as text: SQLite converts them by the
        // columns' affinity, as it does for the bound values of this statement.
        QStringList params;
        for (int i = 0; i < ParamCount(); ++i)
            params << ParamText(i);
        return std::make_unique<TSqliteQuery>(FConnection, Sql(), params);
    }

protected:
    QString BoundText(int Index) const override { return FBinder.Text(Index); }

private:
    void Check(int Index, int Rc)
    {
        CheckIndex(Index);
        if (Rc != SQLITE_OK)
            throw EDbError(FConnection.LastError());
    }

    TSqliteConnection &FConnection;
    TStmtHolder FStmt;
    TSqliteBinder FBinder;
};

// Whether a column binds a number as the number it is: SQLite converts it as it would its text where
// the column's affinity is a number's (INTEGER, REAL, NUMERIC), while a column without one (BLOB,
// or no type) keeps a text as text. Affinity from the declared type, by the library's rules.
bool TakesNumberAsItsText(const QString &TypeName)
{
    const QString type = TypeName.toUpper();
    const auto has = [&type](const char *Part) { return type.contains(QLatin1String(Part)); };
    if (has("INT"))
        return true;
    if (has("CHAR") || has("CLOB") || has("TEXT") || has("BLOB") || type.trimmed().isEmpty())
        return false;
    return true;
}

// The double SQLite makes of Text where Text is a decimal with a point and at most 15 digits: the
// library divides its digits by a power of ten, in extended precision where the machine has it,
// which gives the correctly rounded value (that of the division in doubles, whose operands are
// exact) but where the two roundings differ; those, and every other text, are left to the
// library's own conversion (false).
bool DecimalAsTheLibraryReadsIt(QStringView Text, double &Value)
{
    static constexpr long double Powers[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,
                                             1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L,
                                             1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L};
    const qsizetype length = Text.size();
    const bool negative = length > 0 && Text[0] == QLatin1Char('-');
    quint64 digits = 0;
    int significant = 0;
    int fraction = -1;
    for (qsizetype i = negative ? 1 : 0; i < length; ++i) {
        const char16_t c = Text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            digits = digits * 10 + (c - u'0');
            significant += digits != 0 ? 1 : 0;
            fraction += fraction >= 0 ? 1 : 0;
            if (significant > 15)
                return false;
        } else if (c != u'.' || fraction >= 0 || i == (negative ? 1 : 0)) {
            return false;
        } else {
            fraction = 0;
        }
    }
    // A zero keeps its sign in the library's hands.
    if (fraction <= 0 || fraction >= int(std::size(Powers)) || digits == 0)
        return false;
    const double rounded = static_cast<double>(digits) / static_cast<double>(Powers[fraction]);
    const long double quotient = static_cast<long double>(digits) / Powers[fraction];
    if (static_cast<double>(quotient) != rounded)
        return false;
    Value = negative ? -rounded : rounded;
    return true;
}

// Whether rows may go into Table in statements of many rows, which a refused row undoes as a
// whole: an ordinary table without triggers. A trigger's RAISE(FAIL) keeps the rows its statement
// wrote before it, and a view or a virtual table writes through code of its own.
bool TakesRowsInStatementsOfMany(TSqliteConnection &Db, const QString &Table)
{
    const QStringList parts = SplitQualifiedName(Table);
    const QString name = parts.last();
    const QString schema = parts.size() > 1 ? parts.value(parts.size() - 2) : QString();
    // An unqualified name may be any schema's: each one counts.
    const QString inSchema =
        schema.isEmpty() ? QString() : QStringLiteral(" and schema = :schema collate nocase");
    const QStringList params = schema.isEmpty() ? QStringList{name} : QStringList{name, schema};
    const std::unique_ptr<TDbQuery> kinds = Db.Query(
        QStringLiteral("select count(*), count(*) filter (where type <> 'table') from pragma_table_list "
                       "where name = :name collate nocase") +
            inSchema,
        params);
    if (!kinds->Next() || kinds->Text(0).toInt() == 0 || kinds->Text(1).toInt() != 0)
        return false;
    QStringList triggers;
    const std::unique_ptr<TDbQuery> schemas =
        Db.Query(QStringLiteral("select name from pragma_database_list"), {});
    while (schemas->Next())
        triggers << QStringLiteral("select 1 from %1.sqlite_schema where type = 'trigger' and "
                                   "tbl_name = :name collate nocase")
                        .arg(Db.QuoteName(schemas->Text(0)));
    const std::unique_ptr<TDbQuery> trigger = Db.Query(triggers.join(QStringLiteral(" union all ")), {name});
    return !trigger->Next();
}

// One INSERT prepared once, in transactions of BatchRows rows. The rows are gathered as UTF-8 cells
// (numbers as such) in batches of at most SendRows rows, each written on the loader's writing
// thread while the next one is gathered, so that the library's work and the program's preparation
// of rows overlap; a transaction spans many batches, as a commit costs the disk's syncs, while a
// batch's buffers stay small. A batch goes in statements of many rows where the table allows
// (TakesRowsInStatementsOfMany). A refused row (the library undoes that statement only) is reported
// when the transaction that holds its batch is committed, with the rows written; until then they
// are pending. A commit the database refuses refuses every row of its transaction.
class TSqliteLoader : public TDbLoader
{
public:
    TSqliteLoader(TSqliteConnection &Connection, const QString &Table, std::vector<TDbColumn> Columns,
                  const TDbLoaderOptions &Options)
        : FConnection(Connection)
        , FCommitRows(qMax(1, Options.BatchRows))
        , FBatchRows(qMin(FCommitRows, SendRows))
    {
        FColumns = std::move(Columns);
        const QString insert = InsertStatement(Connection, Table, FColumns);
        FStmt.Stmt = Connection.PrepareRaw(insert);
        const int columns = ColumnCount();
        FChunkRows = qMin(ChunkRows, sqlite3_limit(Connection.Handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1) /
                                         qMax(1, columns));
        if (FChunkRows > 1 && TakesRowsInStatementsOfMany(Connection, Table)) {
            // "or abort": a refused row undoes its whole statement whatever the table's conflict
            // clause says, so that the rows run again one by one take their own verdicts.
            QString chunk = insert;
            chunk.replace(0, int(qstrlen("insert")), QStringLiteral("insert or abort"));
            const QString values = chunk.mid(chunk.lastIndexOf(QLatin1String("(?")));
            for (int r = 1; r < FChunkRows; ++r)
                chunk += QLatin1Char(',') + values;
            FChunk.Stmt = Connection.PrepareRaw(chunk);
        }
        for (const TDbColumn &column : FColumns)
            FNumberColumns.push_back(TakesNumberAsItsText(column.TypeName));
    }

    ~TSqliteLoader() override
    {
        // A batch still being written reads this loader's rows; a load that was never finished
        // keeps nothing of its open transaction.
        if (FWriting.valid())
            FWriting.wait();
        if (FConnection.InTransaction())
            sqlite3_exec(FConnection.Handle(), "rollback", nullptr, nullptr, nullptr);
    }

    qint64 PendingRows() const override { return FBatches.PendingRows() + FOpen.Rows; }

    void SetNull(int Column) override { Cell(Column) = TCell{0, -1}; }
    void SetText(int Column, QStringView Value) override
    {
        // A decimal goes in as the double the library would make of it, without the text.
        double number = 0;
        if (FNumberColumns[static_cast<size_t>(Column)] && DecimalAsTheLibraryReadsIt(Value, number)) {
            Cell(Column) = TCell{std::bit_cast<qsizetype>(number), RealCell};
            return;
        }
        TCell &cell = Cell(Column);
        const qsizetype start = FBatches.Filling.Bytes.Size();
        AppendUtf8(FBatches.Filling.Bytes, Value);
        cell = TCell{start, static_cast<int>(FBatches.Filling.Bytes.Size() - start)};
    }
    // Bound as an integer, which SQLite stores without reading a text again.
    void SetInteger(int Column, qint64 Value, QStringView Text) override
    {
        if (FNumberColumns[static_cast<size_t>(Column)])
            Cell(Column) = TCell{Value, IntegerCell};
        else
            SetText(Column, Text);
    }

    void EndRow(qint64 Tag) override
    {
        if (!FRowOpen)
            StartRow();
        FRowOpen = false;
        FBatches.Filling.Tags.push_back(Tag);
        if (static_cast<int>(FBatches.Filling.Tags.size()) >= FBatchRows)
            SendBatch(false);
    }

    void Finish() override
    {
        SendBatch(true);
        CollectSent();
        // The last batch was sent before: its transaction is still open.
        if (FOpen.Rows > 0) {
            sqlite3 *db = FConnection.Handle();
            if (sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) == SQLITE_OK) {
                Settle(QString());
            } else {
                const QString error = FConnection.LastError();
                sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
                if (!FConnection.Alive())
                    throw EDbError(error);
                Settle(error);
            }
        }
    }

private:
    // A cell of a batch: where its bytes start and how many there are; -1 for null; IntegerCell for
    // an integer and RealCell for a double, the value (its bits) in place of the start.
    static constexpr int IntegerCell = -2;
    static constexpr int RealCell = -3;
    struct TCell
    {
        qsizetype Offset;
        int Length;
    };

    struct TBatch
    {
        TZelGrowBuffer<char> Bytes;
        TZelGrowBuffer<TCell> Cells;
        std::vector<qint64> Tags;
        // Its transaction is committed once it is written.
        bool Commit = false;
        // The outcome of writing it: the rows written, and each refused row with the message.
        qint64 Written = 0;
        std::vector<std::pair<qint64, QString>> Refused;

        void Clear()
        {
            Bytes.Clear();
            Cells.Clear();
            Tags.clear();
            Commit = false;
        }
        // Its seal adds nothing to the batch: a batch handed back takes rows as it is.
        void Reopen() {}
    };

    // The cell of Column in the row being filled; a column not after the last one set starts the
    // row anew.
    TCell &Cell(int Column)
    {
        if (!FRowOpen || Column < FNextColumn)
            StartRow();
        FNextColumn = Column + 1;
        return FBatches.Filling.Cells.Data()[FRowCells + Column];
    }

    // Every cell of the row null; the bytes of a row that was never ended are dropped.
    void StartRow()
    {
        const qsizetype columns = ColumnCount();
        if (FRowOpen) {
            FBatches.Filling.Bytes.Truncate(FRowBytes);
        } else {
            FRowBytes = FBatches.Filling.Bytes.Size();
            FRowCells = FBatches.Filling.Cells.Size();
            FBatches.Filling.Cells.SetEnd(FBatches.Filling.Cells.Room(columns) + columns);
        }
        TCell *cell = FBatches.Filling.Cells.Data() + FRowCells;
        for (qsizetype c = 0; c < columns; ++c)
            cell[c] = TCell{0, -1};
        FRowOpen = true;
        FNextColumn = 0;
    }

    // Last: the transaction is committed after this batch whatever its size.
    void SendBatch(bool Last)
    {
        // A row that was never ended goes with the batch, whose rows are those with a tag.
        FBatches.Hand(
            [this, Last](TBatch &Batch) {
                FRowOpen = false;
                FRowsSinceCommit += qint64(Batch.Tags.size());
                Batch.Commit = Last || FRowsSinceCommit >= FCommitRows;
                if (Batch.Commit)
                    FRowsSinceCommit = 0;
            },
            [this] { CollectSent(); },
            [this](TBatch &Batch) { FWriting = FWriter.Run([this, &Batch] { WriteBatch(Batch); }); });
    }

    // The outcome of the batch being written joins its transaction's, which is settled once it is
    // committed. A batch that raised undid its transaction: where the database still takes writes,
    // each of the transaction's rows is refused with the message; where it takes none (Alive), its
    // rows stay pending and the load stops.
    void CollectSent()
    {
        if (!FWriting.valid())
            return;
        const TBatch &sent = FBatches.Sent;
        QString failure;
        try {
            FWriting.get();
        } catch (const EZelError &e) {
            if (!FConnection.Alive())
                throw;
            failure = e.message();
        }
        FBatches.SentOpen = false;
        FOpen.Rows += qint64(sent.Tags.size());
        if (failure.isNull()) {
            FOpen.Written += sent.Written;
            FOpen.Refused.insert(FOpen.Refused.end(), sent.Refused.begin(), sent.Refused.end());
        }
        // The tags of the rows written, in runs of consecutive ones.
        auto refused = sent.Refused.cbegin();
        for (const qint64 tag : sent.Tags) {
            if (failure.isNull() && refused != sent.Refused.cend() && refused->first == tag) {
                ++refused;
                continue;
            }
            if (!FOpen.Tags.empty() && FOpen.Tags.back().second + 1 == tag)
                FOpen.Tags.back().second = tag;
            else
                FOpen.Tags.emplace_back(tag, tag);
        }
        if (!failure.isNull() || sent.Commit)
            Settle(failure);
    }

    // The verdicts of the rows of the transaction that ended: committed (Failure null), or undone
    // with the message Failure.
    void Settle(const QString &Failure)
    {
        std::vector<std::pair<qint64, QString>> refused;
        refused.swap(FOpen.Refused);
        if (Failure.isNull()) {
            FRowsWritten += FOpen.Written;
        } else {
            for (const auto &[first, last] : FOpen.Tags)
                for (qint64 tag = first; tag <= last; ++tag)
                    refused.emplace_back(tag, Failure);
            std::stable_sort(refused.begin(), refused.end(),
                             [](const auto &A, const auto &B) { return A.first < B.first; });
        }
        FOpen = TOpenTransaction();
        for (const auto &[tag, message] : refused)
            RowFailed(tag, message);
    }

    // Runs on the writing thread: touches nothing but Batch, the statements and the connection.
    // Rows go in statements of FChunkRows rows; a statement refused is undone as a whole (it aborts)
    // and its rows run again one by one, so that exactly the refused rows are reported.
    void WriteBatch(TBatch &Batch)
    {
        Batch.Refused.clear();
        sqlite3 *db = FConnection.Handle();
        if (!FConnection.InTransaction() && sqlite3_exec(db, "begin", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw EDbError(FConnection.LastError());
        // Counted here, not in Batch, whose neighbour fields the filling thread reads row by row.
        qint64 written = 0;
        const size_t rows = Batch.Tags.size();
        size_t r = 0;
        if (FChunk.Stmt) {
            const size_t chunk = static_cast<size_t>(FChunkRows);
            for (; r + chunk <= rows; r += chunk) {
                const QString error = Step(FChunk.Stmt, Batch, r, chunk);
                if (error.isEmpty()) {
                    written += qint64(chunk);
                    continue;
                }
                GoOnAfter(error);
                for (size_t k = r; k < r + chunk; ++k)
                    WriteRow(Batch, k, written);
            }
        }
        for (; r < rows; ++r)
            WriteRow(Batch, r, written);
        Batch.Written = written;
        if (Batch.Commit && sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) != SQLITE_OK) {
            const QString error = FConnection.LastError();
            sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
            throw EDbError(error);
        }
    }

    // The row R of Batch by the statement of one row: written, or refused with the message.
    void WriteRow(TBatch &Batch, size_t R, qint64 &Written)
    {
        const QString error = Step(FStmt.Stmt, Batch, R, 1);
        if (error.isEmpty()) {
            ++Written;
            return;
        }
        GoOnAfter(error);
        Batch.Refused.emplace_back(Batch.Tags[R], error);
    }

    // Binds the Count rows of Batch from First to Stmt and runs it; the message of its failure.
    QString Step(sqlite3_stmt *Stmt, const TBatch &Batch, size_t First, size_t Count)
    {
        const size_t columns = FColumns.size();
        const TCell *cell = Batch.Cells.Data() + First * columns;
        for (int index = 1; index <= static_cast<int>(Count * columns); ++index, ++cell) {
            if (cell->Length >= 0)
                sqlite3_bind_text(Stmt, index, Batch.Bytes.Data() + cell->Offset, cell->Length,
                                  SQLITE_STATIC);
            else if (cell->Length == IntegerCell)
                sqlite3_bind_int64(Stmt, index, cell->Offset);
            else if (cell->Length == RealCell)
                sqlite3_bind_double(Stmt, index, std::bit_cast<double>(cell->Offset));
            else
                sqlite3_bind_null(Stmt, index);
        }
        const int rc = sqlite3_step(Stmt);
        QString error = rc == SQLITE_DONE ? QString() : FConnection.LastError();
        // The bindings stay: the next rows bind every parameter again.
        sqlite3_reset(Stmt);
        return error;
    }

    // Some failures (a full disk, a lost lock) undo the whole transaction, or refuse every row
    // after them: the batch is gone, and the load cannot go on as if it were written.
    void GoOnAfter(const QString &Error)
    {
        if (FConnection.InTransaction() && FConnection.Alive())
            return;
        if (FConnection.InTransaction())
            sqlite3_exec(FConnection.Handle(), "rollback", nullptr, nullptr, nullptr);
        throw EDbError(Error);
    }

    // Rows of a batch at most: its buffers' size.
    static constexpr int SendRows = 2048;

    // The rows of the open transaction without their verdict: how many, those written, those
    // refused with their messages, and the tags of those written in runs of consecutive tags.
    struct TOpenTransaction
    {
        qint64 Rows = 0;
        qint64 Written = 0;
        std::vector<std::pair<qint64, QString>> Refused;
        std::vector<std::pair<qint64, qint64>> Tags;
    };

    // Rows of a statement of many rows at most.
    static constexpr int ChunkRows = 16;

    TSqliteConnection &FConnection;
    TStmtHolder FStmt;
    // The statement of FChunkRows rows; none where a statement takes too few parameters.
    TStmtHolder FChunk;
    int FChunkRows = 1;
    int FCommitRows;
    int FBatchRows;
    qint64 FRowsSinceCommit = 0;
    TOpenTransaction FOpen;
    // The row being filled: open since its first value, where its bytes and cells start, and the
    // column after the last one set.
    bool FRowOpen = false;
    qsizetype FRowBytes = 0;
    qsizetype FRowCells = 0;
    int FNextColumn = 0;
    // The batch being filled, and the one handed to the writing thread.
    TDoubleBatch<TBatch> FBatches;
    // Per column: it binds numbers as such (TakesNumberAsItsText).
    std::vector<bool> FNumberColumns;
    std::future<void> FWriting;
    // Last: its thread ends before the statement and the batches it writes go.
    TBackgroundThread FWriter;
};

} // namespace

TSqliteConnection::TSqliteConnection(const TDbLogon &Logon)
{
    const QString path = Logon.Database;
    if (path.trimmed().isEmpty())
        throw EDbError(QStringLiteral("No SQLite database file is given"));
    if (!QFileInfo::exists(path))
        throw EDbError(QStringLiteral("The SQLite database file %1 does not exist").arg(path));
    // The library's count of the memory it holds takes a lock process-wide at every allocation,
    // several per loaded row, and nothing here reads it. It can be left out only before the
    // library's first use (the call is refused after it, harmlessly).
    static const bool uncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    Q_UNUSED(uncounted);
    // A connection serves one thread at a time, so the library's own lock around every call (taken
    // several times per loaded row) is left out.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &FDb,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString error = FDb ? SqliteMessage(FDb) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(FDb);
        FDb = nullptr;
        throw EDbError(QStringLiteral("Cannot open the SQLite database %1: %2").arg(path, error));
    }
    sqlite3_extended_result_codes(FDb, 1);
    // Another program holding a lock for a moment is waited for, not reported.
    sqlite3_busy_timeout(FDb, 10000);
}

TSqliteConnection::~TSqliteConnection()
{
    sqlite3_close_v2(FDb);
}

QString TSqliteConnection::LastError() const
{
    const QString message = SqliteMessage(FDb);
    switch (sqlite3_errcode(FDb) & 0xFF) {
    case SQLITE_FULL:     // the disk, or the database's page limit
    case SQLITE_IOERR:    // the disk failed
    case SQLITE_READONLY: // the file or the file system
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_BUSY: // locked by another program past the time-out
        if (FRefusal.isEmpty())
            FRefusal = message;
        break;
    default:
        break;
    }
    return message;
}

sqlite3_stmt *TSqliteConnection::PrepareRaw(const QString &Sql)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = Sql.toUtf8();
    if (sqlite3_prepare_v2(FDb, text.constData(), static_cast<int>(text.size()), &stmt, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw EDbError(LastError());
    }
    if (!stmt)
        throw EDbError(QStringLiteral("The statement is empty"));
    return stmt;
}

void TSqliteConnection::ExecDirect(const QString &Sql)
{
    char *error = nullptr;
    if (sqlite3_exec(FDb, Sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString last = LastError();
        const QString text = error ? QString::fromUtf8(error) : last;
        sqlite3_free(error);
        throw EDbError(text);
    }
}

std::unique_ptr<TDbStatement> TSqliteConnection::Prepare(const QString &Sql)
{
    return std::make_unique<TSqliteStatement>(*this, Sql);
}

std::unique_ptr<TDbQuery> TSqliteConnection::Query(const QString &Sql, const QStringList &Params)
{
    return std::make_unique<TSqliteQuery>(*this, Sql, Params);
}

void TSqliteConnection::StartTransaction()
{
    ExecDirect(QStringLiteral("begin"));
}

void TSqliteConnection::Commit()
{
    ExecDirect(QStringLiteral("commit"));
}

void TSqliteConnection::Rollback()
{
    if (InTransaction())
        ExecDirect(QStringLiteral("rollback"));
}

bool TSqliteConnection::InTransaction() const
{
    return sqlite3_get_autocommit(FDb) == 0;
}

std::vector<TDbColumn> TSqliteConnection::TableKeys(const TDbTableName &Table)
{
    const std::unique_ptr<TDbQuery> q =
        Table.Schema().isEmpty()
            ? Query(QStringLiteral("select name, pk, upper(type) from pragma_table_info(?) order by cid"),
                    {Table.Name()})
            : Query(QStringLiteral("select name, pk, upper(type) from pragma_table_info(?, ?) order by cid"),
                    {Table.Name(), Table.Schema()});
    std::vector<TDbColumn> columns;
    int keys = 0;
    while (q->Next()) {
        TDbColumn column;
        column.Name = q->Text(0);
        column.Key = q->Text(1).toInt() > 0;
        keys += column.Key ? 1 : 0;
        // A single INTEGER PRIMARY KEY is the row id, which SQLite fills.
        column.AutoIncrement = column.Key && q->Text(2) == QLatin1String("INTEGER");
        columns.push_back(column);
    }
    if (keys != 1)
        for (TDbColumn &c : columns)
            c.AutoIncrement = false;
    return columns;
}

std::vector<TDbColumn> TSqliteConnection::TableColumns(const QString &Table)
{
    const QStringList parts = SplitQualifiedName(Table);
    const bool schema = parts.size() > 1;
    TSqliteQuery q(*this,
                   schema ? QStringLiteral("select name, type, \"notnull\" from pragma_table_info(?, ?)")
                          : QStringLiteral("select name, type, \"notnull\" from pragma_table_info(?)"),
                   schema ? QStringList{parts.last(), parts.value(parts.size() - 2)}
                          : QStringList{parts.last()});
    std::vector<TDbColumn> columns;
    while (q.Next()) {
        TDbColumn column;
        column.Name = q.Text(0);
        QString type = q.Text(1).toUpper();
        const qsizetype open = type.indexOf(QLatin1Char('('));
        if (open > 0)
            type = type.left(open).trimmed();
        column.TypeName = type;
        column.Class = ValueClassOfTypeName(type);
        column.Nullable = q.Text(2) == QLatin1String("0");
        columns.push_back(column);
    }
    return columns;
}

std::unique_ptr<TDbLoader> TSqliteConnection::CreateLoader(const QString &Table, const QStringList &Columns,
                                                           const TDbLoaderOptions &Options)
{
    return std::make_unique<TSqliteLoader>(
        *this, Table, ChooseLoaderColumns(TableColumns(Table), Table, Columns, Qt::CaseInsensitive), Options);
}

void TSqliteConnection::Cancel()
{
    sqlite3_interrupt(FDb);
}

void TSqliteConnection::SetCommandTimeout(int)
{
    // A local file: statements are not limited in time.
}

} // namespace ferrolin
