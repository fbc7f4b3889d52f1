#include "platform/dbaccess/DbSqlite.h"

#include "platform/dbaccess/DbText.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace ferrolin {

namespace {

QString Message(sqlite3 *Db)
{
    return QString::fromUtf8(sqlite3_errmsg(Db));
}

TDbColumn DescribeColumn(sqlite3_stmt *Stmt, int I)
{
    TDbColumn Column;
    Column.Name = QString::fromUtf8(sqlite3_column_name(Stmt, I));
    const char *Declared = sqlite3_column_decltype(Stmt, I);
    QString Type = QString::fromUtf8(Declared ? Declared : "").toUpper();
    // "VARCHAR(40)": the size in parentheses is the column's length.
    const qsizetype Open = Type.indexOf(QLatin1Char('('));
    if (Open > 0) {
        const QStringList Sizes = Type.mid(Open + 1).remove(QLatin1Char(')')).split(QLatin1Char(','));
        Column.Size = Sizes.value(0).trimmed().toInt();
        if (Sizes.size() > 1) {
            Column.Precision = Column.Size;
            Column.Scale = Sizes.value(1).trimmed().toInt();
        }
        Type = Type.left(Open).trimmed();
    }
    Column.TypeName = Type;
    Column.Class = ValueClassOfTypeName(Type);
    return Column;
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
    int BindText(sqlite3_stmt *Stmt, int Index, const QString &Value)
    {
        // The buffer of the parameter is reused row after row.
        QByteArray &Bytes = FBytes[static_cast<size_t>(Index)];
        Bytes.resize(0);
        AppendUtf8(Bytes, Value);
        return sqlite3_bind_text(Stmt, Index + 1, Bytes.constData(), static_cast<int>(Bytes.size()),
                                 SQLITE_STATIC);
    }
    int BindBlob(sqlite3_stmt *Stmt, int Index, const QByteArray &Value)
    {
        QByteArray &Bytes = FBytes[static_cast<size_t>(Index)];
        Bytes = Value;
        return sqlite3_bind_blob(Stmt, Index + 1, Bytes.constData(), static_cast<int>(Bytes.size()),
                                 SQLITE_STATIC);
    }

private:
    std::vector<QByteArray> FBytes;
};

class TSqliteQuery : public TDbQuery
{
public:
    TSqliteQuery(TSqliteConnection &Connection, const QString &Sql, const QStringList &Params)
        : FConnection(Connection)
    {
        const TParsedStatement Parsed = ParseStatementParameters(Sql, TMarkerStyle::Numbered);
        FStmt.Stmt = Connection.PrepareRaw(Parsed.Text);
        FBinder.Resize(static_cast<int>(Parsed.Names.size()));
        for (int I = 0; I < Parsed.Names.size(); ++I) {
            const QString Value = Params.value(I);
            if (I < Params.size() && FBinder.BindText(FStmt.Stmt, I, Value) != SQLITE_OK)
                throw EDbError(Connection.LastError());
        }
        std::vector<TDbColumn> Columns;
        const int Count = sqlite3_column_count(FStmt.Stmt);
        for (int I = 0; I < Count; ++I)
            Columns.push_back(DescribeColumn(FStmt.Stmt, I));
        SetColumns(std::move(Columns));
    }

    bool Next() override
    {
        const int Rc = sqlite3_step(FStmt.Stmt);
        if (Rc == SQLITE_DONE)
            return false;
        if (Rc != SQLITE_ROW)
            throw EDbError(FConnection.LastError());
        for (int I = 0; I < ColumnCount(); ++I) {
            const size_t C = static_cast<size_t>(I);
            const int Type = sqlite3_column_type(FStmt.Stmt, I);
            FNulls[C] = Type == SQLITE_NULL;
            if (Type == SQLITE_NULL) {
                FValues[C].clear();
            } else if (Type == SQLITE_BLOB) {
                // Bytes as they are, one character per byte.
                FValues[C] =
                    QString::fromLatin1(static_cast<const char *>(sqlite3_column_blob(FStmt.Stmt, I)),
                                        sqlite3_column_bytes(FStmt.Stmt, I));
            } else {
                const auto *Text = reinterpret_cast<const char *>(sqlite3_column_text(FStmt.Stmt, I));
                FValues[C] = QString::fromUtf8(Text, sqlite3_column_bytes(FStmt.Stmt, I));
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
        TParsedStatement Parsed = ParseStatementParameters(Sql, TMarkerStyle::Numbered);
        FStmt.Stmt = Connection.PrepareRaw(Parsed.Text);
        SetParameters(Sql, std::move(Parsed.Names));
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
        RememberText(Index, QString::number(Value));
    }
    void BindDouble(int Index, double Value) override
    {
        Check(Index, sqlite3_bind_double(FStmt.Stmt, Index + 1, Value));
        RememberText(Index, QString::number(Value, 'g', 17));
    }
    void BindText(int Index, const QString &Value) override
    {
        CheckIndex(Index);
        Check(Index, FBinder.BindText(FStmt.Stmt, Index, Value));
        RememberText(Index, Value);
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
        int Rc;
        while ((Rc = sqlite3_step(FStmt.Stmt)) == SQLITE_ROW) {
        }
        const QString Error = Rc == SQLITE_DONE ? QString() : FConnection.LastError();
        sqlite3_reset(FStmt.Stmt);
        if (!Error.isEmpty())
            throw EDbError(Error);
        return sqlite3_changes64(FConnection.Handle());
    }

    std::unique_ptr<TDbQuery> Open() override
    {
        // A query of the same text with the values bound as text: SQLite converts them by the
        // columns' affinity, as it does for the bound values of this statement.
        QStringList Params;
        for (int I = 0; I < ParamCount(); ++I)
            Params << ParamText(I);
        return std::make_unique<TSqliteQuery>(FConnection, Sql(), Params);
    }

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

// One INSERT prepared once and stepped per row, in transactions of BatchRows rows: a refused row is
// known at once (the library undoes that statement only), so it is reported and the load goes on.
class TSqliteLoader : public TDbLoader
{
public:
    TSqliteLoader(TSqliteConnection &Connection, const QString &Table, std::vector<TDbColumn> Columns,
                  const TDbLoaderOptions &Options)
        : FConnection(Connection)
        , FBatchRows(qMax(1, Options.BatchRows))
    {
        FColumns = std::move(Columns);
        QStringList Names;
        QStringList Markers;
        for (const TDbColumn &Column : FColumns) {
            Names << Connection.QuoteName(Column.Name);
            Markers << QStringLiteral("?");
        }
        FStmt.Stmt = Connection.PrepareRaw(
            QStringLiteral("insert into %1 (%2) values (%3)")
                .arg(Table, Names.join(QLatin1Char(',')), Markers.join(QLatin1Char(','))));
        FBinder.Resize(ColumnCount());
    }

    ~TSqliteLoader() override
    {
        // A load that was never finished keeps nothing of its open batch.
        if (FInBatch && FConnection.InTransaction())
            sqlite3_exec(FConnection.Handle(), "rollback", nullptr, nullptr, nullptr);
    }

    void SetNull(int Column) override { sqlite3_bind_null(FStmt.Stmt, Column + 1); }
    void SetText(int Column, const QString &Value) override { FBinder.BindText(FStmt.Stmt, Column, Value); }

    void EndRow(qint64 Tag) override
    {
        if (!FInBatch) {
            FConnection.StartTransaction();
            FInBatch = true;
        }
        const int Rc = sqlite3_step(FStmt.Stmt);
        if (Rc == SQLITE_DONE) {
            ++FRowsWritten;
            ++FBatchWritten;
        }
        const QString Error = Rc == SQLITE_DONE ? QString() : FConnection.LastError();
        sqlite3_reset(FStmt.Stmt);
        sqlite3_clear_bindings(FStmt.Stmt);
        if (!Error.isEmpty() && !FConnection.InTransaction()) {
            // Some failures (a full disk, a lost lock) undo the whole transaction: the batch is
            // gone, and the load cannot go on as if it were written.
            FInBatch = false;
            FRowsWritten -= FBatchWritten;
            FBatchWritten = 0;
            FBatchCount = 0;
            throw EDbError(Error);
        }
        if (!Error.isEmpty())
            RowFailed(Tag, Error);
        if (++FBatchCount >= FBatchRows)
            CommitBatch();
    }

    void Finish() override { CommitBatch(); }

private:
    void CommitBatch()
    {
        if (!FInBatch)
            return;
        FInBatch = false;
        FBatchCount = 0;
        const qint64 Written = FBatchWritten;
        FBatchWritten = 0;
        if (sqlite3_exec(FConnection.Handle(), "commit", nullptr, nullptr, nullptr) != SQLITE_OK) {
            const QString Error = FConnection.LastError();
            sqlite3_exec(FConnection.Handle(), "rollback", nullptr, nullptr, nullptr);
            FRowsWritten -= Written;
            throw EDbError(Error);
        }
    }

    TSqliteConnection &FConnection;
    TStmtHolder FStmt;
    TSqliteBinder FBinder;
    int FBatchRows;
    int FBatchCount = 0;
    qint64 FBatchWritten = 0;
    bool FInBatch = false;
};

} // namespace

TSqliteConnection::TSqliteConnection(const TDbLogon &Logon)
{
    const QString Path = Logon.Database;
    if (Path.trimmed().isEmpty())
        throw EDbError(QStringLiteral("No SQLite database file is given"));
    if (!QFileInfo::exists(Path))
        throw EDbError(QStringLiteral("The SQLite database file %1 does not exist").arg(Path));
    const int Rc = sqlite3_open_v2(Path.toUtf8().constData(), &FDb, SQLITE_OPEN_READWRITE, nullptr);
    if (Rc != SQLITE_OK) {
        const QString Error = FDb ? Message(FDb) : QString::fromUtf8(sqlite3_errstr(Rc));
        sqlite3_close(FDb);
        FDb = nullptr;
        throw EDbError(QStringLiteral("Cannot open the SQLite database %1: %2").arg(Path, Error));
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
    return Message(FDb);
}

sqlite3_stmt *TSqliteConnection::PrepareRaw(const QString &Sql)
{
    sqlite3_stmt *Stmt = nullptr;
    const QByteArray Text = Sql.toUtf8();
    if (sqlite3_prepare_v2(FDb, Text.constData(), static_cast<int>(Text.size()), &Stmt, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(Stmt);
        throw EDbError(LastError());
    }
    if (!Stmt)
        throw EDbError(QStringLiteral("The statement is empty"));
    return Stmt;
}

void TSqliteConnection::ExecDirect(const QString &Sql)
{
    char *Error = nullptr;
    if (sqlite3_exec(FDb, Sql.toUtf8().constData(), nullptr, nullptr, &Error) != SQLITE_OK) {
        const QString Text = Error ? QString::fromUtf8(Error) : LastError();
        sqlite3_free(Error);
        throw EDbError(Text);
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

std::vector<TDbColumn> TSqliteConnection::TableColumns(const QString &Table)
{
    const QStringList Parts = SplitQualifiedName(Table);
    const bool Schema = Parts.size() > 1;
    TSqliteQuery Q(*this,
                   Schema ? QStringLiteral("select name, type, \"notnull\" from pragma_table_info(?, ?)")
                          : QStringLiteral("select name, type, \"notnull\" from pragma_table_info(?)"),
                   Schema ? QStringList{Parts.last(), Parts.value(Parts.size() - 2)}
                          : QStringList{Parts.last()});
    std::vector<TDbColumn> Columns;
    while (Q.Next()) {
        TDbColumn Column;
        Column.Name = Q.Text(0);
        QString Type = Q.Text(1).toUpper();
        const qsizetype Open = Type.indexOf(QLatin1Char('('));
        if (Open > 0)
            Type = Type.left(Open).trimmed();
        Column.TypeName = Type;
        Column.Class = ValueClassOfTypeName(Type);
        Column.Nullable = Q.Text(2) == QLatin1String("0");
        Columns.push_back(Column);
    }
    return Columns;
}

std::unique_ptr<TDbLoader> TSqliteConnection::CreateLoader(const QString &Table, const QStringList &Columns,
                                                           const TDbLoaderOptions &Options)
{
    return std::make_unique<TSqliteLoader>(
        *this, Table, ChooseLoaderColumns(TableColumns(Table), Table, Columns, Qt::CaseInsensitive), Options);
}

void TSqliteConnection::SetCommandTimeout(int)
{
    // A local file: statements are not limited in time.
}

} // namespace ferrolin
