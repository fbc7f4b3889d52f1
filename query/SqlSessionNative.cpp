// The workbench's sessions on the database-access layer. PostgreSQL and MariaDB stream a result
// over the connection that runs it, which then can run nothing else until the result is read to its
// end: their results are read over a second connection of the session, so that rows can be written
// while a long result is still being read. SQLite and Firebird read and write over one connection.

#include "foundation/ZelException.h"
#include "foundation/ZelToolsConnectionStrings.h"
#include "platform/dbaccess/DbUniConnection.h"
#include "query/SqlSessionKinds.h"

#include <mutex>

namespace ferrolin {

namespace {

std::vector<TSqlColumn> ColumnsOf(const TDbQuery &Query)
{
    std::vector<TSqlColumn> columns;
    for (const TDbColumn &c : Query.Columns()) {
        TSqlColumn column;
        column.Name = c.Name;
        column.TypeName = c.TypeName;
        column.Class = c.Class;
        columns.push_back(column);
    }
    return columns;
}

class TNativeCursor : public TSqlCursor
{
public:
    // The cursor keeps its connection while it lives. Closed is told whether the rows were read to
    // their end.
    TNativeCursor(std::shared_ptr<TDbConnection> Connection, std::unique_ptr<TDbQuery> Query,
                  std::function<void(bool)> Closed, std::shared_ptr<TDbStatement> Statement = nullptr)
        : FConnection(std::move(Connection))
        , FStatement(std::move(Statement))
        , FQuery(std::move(Query))
        , FClosed(std::move(Closed))
    {
        FColumns = ColumnsOf(*FQuery);
    }

    ~TNativeCursor() override
    {
        FQuery.reset();
        if (FClosed)
            FClosed(FAtEnd);
    }

    bool Next() override
    {
        if (FAtEnd)
            return false;
        FAtEnd = !FQuery->Next();
        return !FAtEnd;
    }
    bool IsNull(int Column) const override { return FQuery->IsNull(Column); }
    QString Text(int Column) const override { return FQuery->Text(Column); }

private:
    std::shared_ptr<TDbConnection> FConnection;
    // The prepared statement whose rows these are, which must outlive them.
    std::shared_ptr<TDbStatement> FStatement;
    std::unique_ptr<TDbQuery> FQuery;
    std::function<void(bool)> FClosed;
    bool FAtEnd = false;
};

class TNativeCommand : public TSqlCommand
{
public:
    TNativeCommand(std::shared_ptr<TDbConnection> Connection, const QString &Sql)
        : FConnection(std::move(Connection))
        , FStatement(FConnection->Prepare(Sql))
    {}

    void BindText(int Index, const QString &Value, const TSqlColumn *) override
    {
        FStatement->BindText(Index, Value);
    }
    void BindNull(int Index, const TSqlColumn *) override { FStatement->BindNull(Index); }
    qint64 Execute() override { return FStatement->Execute(); }
    std::unique_ptr<TSqlCursor> Open() override
    {
        return std::make_unique<TNativeCursor>(FConnection, FStatement->Open(), nullptr, FStatement);
    }

private:
    std::shared_ptr<TDbConnection> FConnection;
    std::shared_ptr<TDbStatement> FStatement;
};

class TNativeSession : public TSqlSession
{
public:
    explicit TNativeSession(const TReaderConnection &C)
        : TSqlSession(C)
    {
        SetupUniConnection(C, FUni);
        FKind = DbKindOfProvider(FUni.ProviderName);
        FSeparateCursor = FKind == TDbKind::PostgreSQL || FKind == TDbKind::MySql;
    }

    ~TNativeSession() override { Disconnect(); }

    void Connect() override
    {
        if (FDb)
            return;
        std::shared_ptr<TDbConnection> db = OpenUniConnection(FUni);
        FReturning = FKind != TDbKind::MySql;
        if (FKind == TDbKind::MySql) {
            // MariaDB returns inserted values, MySQL does not.
            const std::unique_ptr<TDbQuery> q = db->QueryText(QStringLiteral("select version()"));
            FReturning = q->Next() && q->Text(0).contains(QLatin1String("MariaDB"), Qt::CaseInsensitive);
        }
        const std::lock_guard<std::mutex> lock(FLock);
        FDb = std::move(db);
    }

    void Disconnect() override
    {
        const std::lock_guard<std::mutex> lock(FLock);
        FCursorDb.reset();
        FDb.reset();
    }

    bool Connected() const override { return FDb != nullptr; }

    std::unique_ptr<TSqlCursor> Run(const QString &Sql, bool AsQuery) override
    {
        Connect();
        if (!AsQuery) {
            CheckStopRequested();
            FDb->ExecDirect(Sql);
            return nullptr;
        }
        // A transaction the user began holds the rows it changed: its queries run in it, and
        // their rows are read at once so that the connection is free again.
        const bool own = !FSeparateCursor || FDb->InTransaction();
        const std::shared_ptr<TDbConnection> db = own ? FDb : CursorDb();
        CheckStopRequested();
        std::unique_ptr<TDbQuery> query = db->QueryText(Sql);
        if (query->ColumnCount() == 0) {
            while (query->Next()) {
            }
            return nullptr;
        }
        std::function<void(bool)> closed;
        if (FKind == TDbKind::MySql && !own) {
            // MariaDB breaks off a stream that was left before its end, and its connection with it.
            const std::shared_ptr<bool> broken = FCursorBroken;
            closed = [broken](bool AtEnd) { *broken = *broken || !AtEnd; };
        }
        auto cursor = std::make_unique<TNativeCursor>(db, std::move(query), closed);
        if (own && FSeparateCursor)
            return BufferedCursor(*cursor);
        return cursor;
    }

    void StartTransaction() override
    {
        Connect();
        FDb->StartTransaction();
    }
    void Commit() override { FDb->Commit(); }
    void Rollback() override
    {
        if (FDb)
            FDb->Rollback();
    }

    std::unique_ptr<TSqlCommand> Prepare(const QString &Sql) override
    {
        Connect();
        return std::make_unique<TNativeCommand>(FDb, Sql);
    }

    bool Returning() const override { return FReturning; }

    std::vector<TSqlTableColumn> TableColumns(const QString &Table) override
    {
        Connect();
        const QList<TTableNamePart> parts = TableNameParts(FConnection, Table);
        const QString name = parts.isEmpty() ? QString() : parts.constLast().Stored;
        const QString schema = parts.size() > 1 ? parts.at(parts.size() - 2).Stored : QString();
        std::vector<TSqlTableColumn> columns;
        std::unique_ptr<TDbQuery> q;
        switch (FKind) {
        case TDbKind::PostgreSQL:
            // to_regclass reads the name as a statement would, quotes and schema included.
            q = FDb->Query(
                QStringLiteral("select a.attname, coalesce((select true from pg_index i where i.indrelid = "
                               "a.attrelid and i.indisprimary and a.attnum = any(i.indkey)), false), "
                               "a.attidentity <> '' or a.attgenerated <> '' or "
                               "coalesce(pg_get_expr(d.adbin, d.adrelid) like 'nextval(%', false) "
                               "from pg_attribute a left join pg_attrdef d on d.adrelid = a.attrelid and "
                               "d.adnum = a.attnum where a.attrelid = to_regclass(?) and a.attnum > 0 and "
                               "not a.attisdropped order by a.attnum"),
                {QuoteTableName(FConnection, Table)});
            break;
        case TDbKind::MySql:
            q = schema.isEmpty()
                    ? FDb->Query(QStringLiteral("select column_name, column_key = 'PRI', extra like "
                                                "'%auto_increment%' from information_schema.columns where "
                                                "table_schema = database() and table_name = ? "
                                                "order by ordinal_position"),
                                 {name})
                    : FDb->Query(
                          QStringLiteral("select column_name, column_key = 'PRI', extra like "
                                         "'%auto_increment%' from information_schema.columns where "
                                         "table_schema = ? and table_name = ? order by ordinal_position"),
                          {schema, name});
            break;
        case TDbKind::Firebird:
            q = FDb->Query(
                QStringLiteral(
                    "select trim(rf.rdb$field_name), (select count(*) from rdb$relation_constraints "
                    "rc join rdb$index_segments s on s.rdb$index_name = rc.rdb$index_name where "
                    "rc.rdb$relation_name = rf.rdb$relation_name and rc.rdb$constraint_type = "
                    "'PRIMARY KEY' and s.rdb$field_name = rf.rdb$field_name), "
                    "case when rf.rdb$identity_type is null then 0 else 1 end "
                    "from rdb$relation_fields rf where rf.rdb$relation_name = ? "
                    "order by rf.rdb$field_position"),
                {name});
            break;
        case TDbKind::SQLite: {
            q = schema.isEmpty()
                    ? FDb->Query(QStringLiteral(
                                     "select name, pk, upper(type) from pragma_table_info(?) order by cid"),
                                 {name})
                    : FDb->Query(
                          QStringLiteral(
                              "select name, pk, upper(type) from pragma_table_info(?, ?) order by cid"),
                          {name, schema});
            int keys = 0;
            while (q->Next()) {
                const bool key = q->Text(1).toInt() > 0;
                keys += key ? 1 : 0;
                // A single INTEGER PRIMARY KEY is the row id, which SQLite fills.
                columns.push_back({q->Text(0), key, key && q->Text(2) == QLatin1String("INTEGER")});
            }
            if (keys != 1)
                for (TSqlTableColumn &c : columns)
                    c.AutoIncrement = false;
            return columns;
        }
        }
        const auto isTrue = [](const QString &Text) {
            return Text == QLatin1String("True") || Text == QLatin1String("t") || Text.toInt() != 0;
        };
        while (q->Next())
            columns.push_back({q->Text(0), isTrue(q->Text(1)), isTrue(q->Text(2))});
        return columns;
    }

    void Cancel() override
    {
        std::shared_ptr<TDbConnection> db;
        std::shared_ptr<TDbConnection> cursorDb;
        {
            const std::lock_guard<std::mutex> lock(FLock);
            db = FDb;
            cursorDb = FCursorDb;
        }
        if (db)
            db->Cancel();
        if (cursorDb)
            cursorDb->Cancel();
    }

    TDbConnection *Native() override { return FDb.get(); }

private:
    // The connection results are read over: the last one, unless a result still being read holds
    // it (or MariaDB broke it off), in which case the next result gets a connection of its own.
    std::shared_ptr<TDbConnection> CursorDb()
    {
        if (!FCursorDb || *FCursorBroken || FCursorDb.use_count() > 1) {
            std::shared_ptr<TDbConnection> db = OpenUniConnection(FUni);
            const std::lock_guard<std::mutex> lock(FLock);
            FCursorDb = std::move(db);
            FCursorBroken = std::make_shared<bool>(false);
        }
        return FCursorDb;
    }

    TUniConnection FUni;
    TDbKind FKind = TDbKind::SQLite;
    bool FSeparateCursor = false;
    bool FReturning = false;
    std::shared_ptr<TDbConnection> FDb;
    std::shared_ptr<TDbConnection> FCursorDb;
    std::shared_ptr<bool> FCursorBroken = std::make_shared<bool>(false);
    // Guards the connections against Cancel from another thread.
    std::mutex FLock;
};

} // namespace

std::unique_ptr<TSqlSession> CreateNativeSession(const TReaderConnection &C)
{
    return std::make_unique<TNativeSession>(C);
}

} // namespace ferrolin
