/*
 * Opens one database connection for statements and, for kinds that stream their rows, a second one
 * for reading results. Run connects on demand, picks the connection, and hands back rows that
 * either share ownership of it (TKeptRows) or were copied out whole (TReadRows). ReadingDb
 * replaces the second connection when a result still holds it or broke it by being left early. The
 * connection pointers are changed under FLock, because Cancel copies them from another thread.
 */
#include "query/SqlConnection.h"

#include "foundation/DbDialect.h"
#include "foundation/ZelAssert.h"
#include "foundation/ZelToolsConnectionStrings.h"
#include "platform/dbaccess/DbOdbc.h"
#include "platform/dbaccess/DbOracle.h"
#include "platform/dbaccess/DbUniConnection.h"

namespace ferrolin {

namespace {

// Rows that keep the connection they are read over. Closed is told whether they were read to their
// end.
class TKeptRows : public TDbQuery
{
public:
    TKeptRows(std::shared_ptr<TDbConnection> Db, std::unique_ptr<TDbQuery> Rows,
              std::function<void(bool)> Closed)
        : FDb(std::move(Db))
        , FRows(std::move(Rows))
        , FClosed(std::move(Closed))
    {
        SetColumns(FRows->Columns());
    }
    ~TKeptRows() override
    {
        // The query goes before FClosed is called and before FDb lets go of the connection, so it
        // does not outlive what it reads over.
        FRows.reset();
        if (FClosed)
            FClosed(FAtEnd);
    }

    bool Next() override
    {
        if (FAtEnd)
            return false;
        // The end counts only once Next has returned false: after three rows, three calls leave
        // FAtEnd false and a fourth sets it. The destructor passes that flag on, so stopping at
        // the last row counts as leaving early.
        FAtEnd = !FRows->Next();
        if (FAtEnd)
            return false;
        for (int c = 0; c < ColumnCount(); ++c) {
            FNulls[size_t(c)] = FRows->IsNull(c);
            FValues[size_t(c)] = FRows->Text(c);
        }
        return true;
    }

private:
    std::shared_ptr<TDbConnection> FDb;
    std::unique_ptr<TDbQuery> FRows;
    std::function<void(bool)> FClosed;
    bool FAtEnd = false;
};

// Rows read whole at once, so that their connection is free again.
class TReadRows : public TDbQuery
{
public:
    explicit TReadRows(TDbQuery &Source)
    {
        SetColumns(Source.Columns());
        while (Source.Next()) {
            for (int c = 0; c < ColumnCount(); ++c) {
                FAllNulls.push_back(Source.IsNull(c));
                FAllValues.push_back(Source.Text(c));
            }
        }
    }

    bool Next() override
    {
        const size_t columns = size_t(ColumnCount());
        // Values lie row after row in one flat list. With 3 columns and 6 values, row 1 passes
        // since (1 + 1) * 3 is 6, and reads values 3 to 5; row 2 would need 9 and ends the result.
        if (columns == 0 || (FRow + 1) * columns > FAllValues.size())
            return false;
        for (size_t c = 0; c < columns; ++c) {
            FNulls[c] = FAllNulls[FRow * columns + c];
            FValues[c] = FAllValues[FRow * columns + c];
        }
        ++FRow;
        return true;
    }

private:
    std::vector<bool> FAllNulls;
    std::vector<QString> FAllValues;
    size_t FRow = 0;
};

// TSqlAccess::None counts as ODBC here, matching the switch in Open.
bool IsOdbcKind(TDataSourceType Kind)
{
    const TSqlAccess access = DbDialectOf(Kind).Access;
    return access != TSqlAccess::Native && access != TSqlAccess::Oracle;
}

} // namespace

TSqlConnection::TSqlConnection(const TReaderConnection &C)
    : FConnection(C)
{
    const QString unavailable = SqlUnavailableText(C.ConnectionType);
    if (!unavailable.isEmpty())
        throw EZelError(unavailable);
}

TSqlConnection::~TSqlConnection()
{
    Disconnect();
}

std::shared_ptr<TDbConnection> TSqlConnection::Open() const
{
    std::shared_ptr<TDbConnection> db;
    switch (DbDialectOf(FConnection.ConnectionType).Access) {
    case TSqlAccess::Native: {
        TUniConnection uni;
        SetupUniConnection(FConnection, uni);
        db = OpenUniConnection(uni);
        break;
    }
    case TSqlAccess::Oracle:
        db = OpenOracleConnection(FConnection);
        break;
    case TSqlAccess::Odbc:
    case TSqlAccess::None:
        db = OpenOdbcConnection(FConnection);
        break;
    }
    return db;
}

void TSqlConnection::Connect()
{
    if (FDb)
        return;
    // Opened before the lock is taken, so a slow connect does not hold up Cancel.
    std::shared_ptr<TDbConnection> db = Open();
    const std::lock_guard<std::mutex> lock(FLock);
    FDb = std::move(db);
}

void TSqlConnection::Disconnect()
{
    const std::lock_guard<std::mutex> lock(FLock);
    // Rows still held by a caller have their own reference, so their connection lives on until
    // they are destroyed.
    FReadingDb.reset();
    FDb.reset();
}

TDbConnection &TSqlConnection::Db()
{
    FERROLIN_ASSERT(FDb, "Db is asked for once connected");
    return *FDb;
}

std::shared_ptr<TDbConnection> TSqlConnection::ReadingDb()
{
    // A TKeptRows still in use shares this pointer, which lifts the count above 1.
    if (!FReadingDb || *FReadingBroken || FReadingDb.use_count() > 1) {
        std::shared_ptr<TDbConnection> db = Open();
        const std::lock_guard<std::mutex> lock(FLock);
        FReadingDb = std::move(db);
        // A fresh flag, not a reset one: an older result still holds the previous flag and would
        // otherwise mark the new connection broken when it closes.
        FReadingBroken = std::make_shared<bool>(false);
    }
    return FReadingDb;
}

std::unique_ptr<TDbQuery> TSqlConnection::Run(const QString &Sql, bool AsQuery)
{
    Connect();
    if (!AsQuery) {
        FDb->StopRequested = StopRequested;
        FDb->CheckStopped();
        FDb->ExecDirect(Sql);
        return nullptr;
    }
    const TDbDialect &dialect = DbDialectOf(FConnection.ConnectionType);
    const bool streams = dialect.RowsStream;
    // A transaction the user began on a native connection holds the rows it changed: its queries
    // run in it, and their rows are read at once so that the connection is free again.
    const bool own = !streams || (dialect.Access == TSqlAccess::Native && FDb->InTransaction());
    const std::shared_ptr<TDbConnection> db = own ? FDb : ReadingDb();
    db->StopRequested = StopRequested;
    db->CheckStopped();
    std::unique_ptr<TDbQuery> rows = db->QueryText(Sql);
    // A statement without result columns is read to its end here, and null tells the caller that
    // no rows came back.
    if (rows->ColumnCount() == 0) {
        while (rows->Next()) {
        }
        return nullptr;
    }
    if (own && streams)
        return std::make_unique<TReadRows>(*rows);
    std::function<void(bool)> closed;
    if (dialect.StreamLeftEarlyBreaks && !own) {
        // The next query then opens a new reading connection.
        const std::shared_ptr<bool> broken = FReadingBroken;
        // Captures the shared flag rather than this, so the rows may be closed after the
        // TSqlConnection is gone. Once true, the flag stays true.
        closed = [broken](bool AtEnd) { *broken = *broken || !AtEnd; };
    }
    return std::make_unique<TKeptRows>(db, std::move(rows), std::move(closed));
}

TNameQuotes TSqlConnection::Quotes() const
{
    if (!IsOdbcKind(FConnection.ConnectionType))
        return NameQuotesOf(FConnection);
    // Before Connect there is no driver to ask, so the double quote is used.
    const QString quote = FDb ? FDb->IdentifierQuote() : QStringLiteral("\"");
    return {quote, quote};
}

std::vector<TDbColumn> TSqlConnection::TableKeys(const QString &Table)
{
    Connect();
    TDbTableName name;
    name.Written = QuoteTableName(FConnection, Table);
    for (const TTableNamePart &part : TableNameParts(FConnection, Table))
        name.Parts << part.Stored;
    return FDb->TableKeys(name);
}

void TSqlConnection::Cancel()
{
    std::shared_ptr<TDbConnection> db;
    std::shared_ptr<TDbConnection> readingDb;
    {
        // Copies taken under the lock keep both connections alive if Disconnect runs meanwhile,
        // and the calls below then run without holding it.
        const std::lock_guard<std::mutex> lock(FLock);
        db = FDb;
        readingDb = FReadingDb;
    }
    if (db)
        db->Cancel();
    if (readingDb)
        readingDb->Cancel();
}

QString SqlUnavailableText(TDataSourceType Kind)
{
    const char *text = DbDialectOf(Kind).Unavailable;
    return text ? QString::fromLatin1(text) : QString();
}

} // namespace ferrolin
