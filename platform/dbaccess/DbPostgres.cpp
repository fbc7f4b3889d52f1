/*
 * Talks to PostgreSQL through libpq: a connection hands out queries, prepared statements, a bulk
 * loader and batches that work over its one PGconn. Queries are sent without waiting and then read
 * row by row by TPgQuery, while commands run to their end in ExecDirect or Execute. Since the
 * session carries one command at a time, a query has to be read out or destroyed before the
 * connection is used for anything else. Failures reported by the server or by libpq are raised as
 * EDbError with their message. For loads over several connections, LaneSafe judges the target
 * table and OpenLanes opens further sessions with the same logon and settings.
 */
#include "platform/dbaccess/DbPostgres.h"

#include "platform/dbaccess/DbPostgresBatch.h"
#include "platform/dbaccess/DbPostgresCopy.h"

#include <libpq-fe.h>

#include <algorithm>
#include <future>
#include <iterator>

namespace ferrolin {

namespace {

// Frees a result at the end of a scope.
struct TResult
{
    PGresult *R = nullptr;
    explicit TResult(PGresult *Result)
        : R(Result)
    {}
    // PQclear accepts null, so a call that returned no result needs no check here.
    ~TResult() { PQclear(R); }
    // A copy would clear the same PGresult twice.
    TResult(const TResult &) = delete;
    TResult &operator=(const TResult &) = delete;
};

// A null result means libpq could not even make one, so the connection's message is used. The same
// message stands in when the result carries an empty one.
QString ResultMessage(const PGresult *Result, PGconn *Conn)
{
    QString text = QString::fromUtf8(Result ? PQresultErrorMessage(Result) : PQerrorMessage(Conn)).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(Conn)).trimmed();
    return text;
}

// Text parameters as libpq takes them: UTF-8 bytes that live as long as this object, null for a
// null value; blobs in the binary format.
class TPgParams
{
public:
    // Leaves Count parameters that are all null: a parameter that is not bound afterwards goes to
    // the server as null.
    void Resize(int Count)
    {
        const size_t n = static_cast<size_t>(Count);
        FBytes.assign(n, QByteArray());
        FValues.assign(n, nullptr);
        FLengths.assign(n, 0);
        FFormats.assign(n, 0);
    }
    // The null pointer in FValues is what makes the parameter null. FLengths may keep its earlier
    // value, since libpq does not look at the length of a null parameter.
    void SetNull(int I)
    {
        const size_t c = static_cast<size_t>(I);
        FBytes[c].clear();
        FValues[c] = nullptr;
        FFormats[c] = 0;
    }
    void SetBytes(int I, QByteArray Bytes, bool Binary)
    {
        const size_t c = static_cast<size_t>(I);
        FBytes[c] = std::move(Bytes);
        // The pointer is taken from the stored array after the move, not from the argument, so it
        // stays valid until this parameter is set again or the object is resized.
        FValues[c] = FBytes[c].constData();
        // libpq needs the length for binary values; a text value is read up to its terminating
        // zero, which QByteArray supplies.
        FLengths[c] = static_cast<int>(FBytes[c].size());
        FFormats[c] = Binary ? 1 : 0;
    }
    int Count() const { return static_cast<int>(FValues.size()); }
    const char *const *Values() const { return FValues.data(); }
    const int *Lengths() const { return FLengths.data(); }
    const int *Formats() const { return FFormats.data(); }

private:
    std::vector<QByteArray> FBytes;
    std::vector<const char *> FValues;
    std::vector<int> FLengths;
    std::vector<int> FFormats;
};

// Rows of a query sent with PQsendQuery...: one result per row (single-row mode), so that a large
// result is never held whole.
class TPgQuery : public TDbQuery
{
public:
    // The query has been sent; takes its first result.
    explicit TPgQuery(TPgConnection &Connection)
        : FConnection(Connection)
    {
        PGconn *conn = Connection.Handle();
        // Single-row mode can be switched on only between sending the query and fetching its first
        // result, so nothing may call PQgetResult before this.
        if (PQsetSingleRowMode(conn) != 1) {
            // An exception here means the destructor does not run, so what the server still sends
            // has to be read now or the connection could not take its next command.
            Drain();
            throw EDbError(Connection.LastError());
        }
        // The first result is fetched here because it carries the column descriptions and shows
        // whether the query failed. It is kept in FPending for the first Next. A query without
        // rows gives PGRES_TUPLES_OK at once, still with its columns.
        FPending = PQgetResult(conn);
        const ExecStatusType status = FPending ? PQresultStatus(FPending) : PGRES_FATAL_ERROR;
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            // The message is copied before PQclear frees the result that holds it.
            const QString error = ResultMessage(FPending, conn);
            PQclear(FPending);
            FPending = nullptr;
            Drain();
            throw EDbError(error);
        }
        std::vector<TDbColumn> columns;
        const int count = PQnfields(FPending);
        for (int i = 0; i < count; ++i) {
            TDbColumn column = TPgConnection::DescribeType(PQftype(FPending, i), PQfmod(FPending, i));
            column.Name = QString::fromUtf8(PQfname(FPending, i));
            columns.push_back(column);
        }
        // Worked out before the columns are moved into SetColumns, as the loop reads them. Next
        // needs the flags to translate the server's t and f.
        FBooleans.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            FBooleans[static_cast<size_t>(i)] =
                columns[static_cast<size_t>(i)].Class == TDbValueClass::Boolean;
        SetColumns(std::move(columns));
    }

    ~TPgQuery() override
    {
        // Frees the first result when Next was not called; otherwise FPending is null by now.
        PQclear(FPending);
        // Left before its end: a few rows left (a count's end) are taken; for a long rest the server
        // is asked to stop sending, then what is on its way is taken.
        for (int left = 1000; !FDone && left > 0; --left) {
            // Takes up to 1000 results. With 5 rows left, the five rows, the closing result and
            // then null are read, which sets FDone, and no cancel is sent. With a million left,
            // the loop gives up after 1000.
            PGresult *r = PQgetResult(FConnection.Handle());
            if (!r)
                FDone = true;
            PQclear(r);
        }
        if (!FDone) {
            if (PGcancel *cancel = PQgetCancel(FConnection.Handle())) {
                char buffer[256];
                PQcancel(cancel, buffer, sizeof buffer);
                PQfreeCancel(cancel);
            }
            // A cancel is only a request: rows already under way and the closing result, usually
            // the cancellation's error, still have to be read. They are dropped without raising,
            // as this is a destructor.
            Drain();
        }
    }

    // Hands out the result fetched by the constructor first, then fetches one result per call. A
    // failure can come after rows have already been delivered, since the server sends them while
    // the query still runs; it is raised here.
    bool Next() override
    {
        PGconn *conn = FConnection.Handle();
        PGresult *row = FPending;
        FPending = nullptr;
        if (!row && !FDone)
            row = PQgetResult(conn);
        if (!row) {
            FDone = true;
            return false;
        }
        // Frees the row on each way out below, the exceptions included.
        TResult holder(row);
        const ExecStatusType status = PQresultStatus(row);
        if (status != PGRES_SINGLE_TUPLE) {
            // The closing result of the query (no rows left), or its failure.
            const bool ok = status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
            const QString error = ok ? QString() : ResultMessage(row, conn);
            // libpq reports a command as finished only by a null result, so the calls go on until
            // it comes; the connection is then free for its next command.
            Drain();
            FDone = true;
            if (!ok)
                throw EDbError(error);
            return false;
        }
        for (int i = 0; i < ColumnCount(); ++i) {
            const size_t c = static_cast<size_t>(i);
            FNulls[c] = PQgetisnull(row, 0, i) != 0;
            // PQgetvalue gives an empty string for a null, so only FNulls tells the two apart.
            if (FNulls[c]) {
                FValues[c].clear();
            } else if (FBooleans[c]) {
                // The catalog queries below rely on this spelling: TableColumns and LaneSafe
                // compare their boolean columns with "True".
                FValues[c] = *PQgetvalue(row, 0, i) == 't' ? QStringLiteral("True") : QStringLiteral("False");
            } else {
                // Results are asked for in text format, so numbers, dates and blobs arrive in the
                // server's own text form, encoded in UTF-8 as the session was set up.
                FValues[c] = QString::fromUtf8(PQgetvalue(row, 0, i), PQgetlength(row, 0, i));
            }
        }
        return true;
    }

private:
    // Reads and drops results until libpq returns null. PQclear is not reached with the null
    // itself.
    void Drain()
    {
        while (PGresult *r = PQgetResult(FConnection.Handle()))
            PQclear(r);
        FDone = true;
    }

    TPgConnection &FConnection;
    PGresult *FPending = nullptr;
    bool FDone = false;
    std::vector<bool> FBooleans;
};

// A statement prepared on the server under a name of its own. Its parameter markers are rewritten
// to the dollar form libpq expects; values stay in FParams between runs, so a parameter that is
// not bound again keeps its last value. It holds a reference to the connection, which has to
// outlive it.
class TPgStatement : public TDbStatement
{
public:
    TPgStatement(TPgConnection &Connection, const QString &Sql)
        : FConnection(Connection)
        , FName(Connection.NextStatementName())
    {
        TParsedStatement parsed = ParseStatementParameters(Sql, TMarkerStyle::Dollar, TSqlSyntax::PostgreSql);
        SetParameters(Sql, std::move(parsed.Names));
        FParams.Resize(ParamCount());
        // Parameter types are left to the server, which takes them from where they stand.
        TResult r(PQprepare(Connection.Handle(), FName.constData(), parsed.Text.toUtf8().constData(),
                            ParamCount(), nullptr));
        // A syntax error or an unknown table shows up here, before anything is bound or run.
        if (PQresultStatus(r.R) != PGRES_COMMAND_OK)
            throw EDbError(ResultMessage(r.R, Connection.Handle()));
        FPrepared = true;
    }

    ~TPgStatement() override
    {
        // In a failed transaction the server refuses every command but those that end it or go
        // back to a savepoint, so DEALLOCATE is left out. The statement then stays until the
        // session ends; its name is not given out again on this connection.
        if (FPrepared && PQstatus(FConnection.Handle()) == CONNECTION_OK &&
            PQtransactionStatus(FConnection.Handle()) != PQTRANS_INERROR)
            PQclear(PQexec(FConnection.Handle(), ("DEALLOCATE " + FName).constData()));
    }

    void BindNull(int Index) override
    {
        CheckIndex(Index);
        FParams.SetNull(Index);
        RememberText(Index, QString());
    }
    void BindInt64(int Index, qint64 Value) override { SetText(Index, QString::number(Value)); }
    // 17 significant digits bring a double back unchanged: 0.1 is sent as 0.10000000000000001,
    // which the server reads as the same value.
    void BindDouble(int Index, double Value) override { SetText(Index, QString::number(Value, 'g', 17)); }
    void BindText(int Index, QStringView Value) override { SetText(Index, Value); }
    void BindTimeStamp(int Index, const TSQLTimeStamp &Value) override
    {
        SetText(Index, TimeStampText(Value));
    }
    void BindBlob(int Index, const QByteArray &Value) override
    {
        CheckIndex(Index);
        // Sent in binary because a text parameter would end at its first zero byte and have its
        // backslashes read as escapes.
        FParams.SetBytes(Index, Value, true);
        // The remembered text is the hex form: the bytes 0A FF become "0aff".
        RememberText(Index, QString::fromLatin1(Value.toHex()));
    }

    // Waits for the statement's end and returns the rows it affected. For a command that counts
    // none, PQcmdTuples gives an empty text, which converts to 0.
    qint64 Execute() override
    {
        TResult r(PQexecPrepared(FConnection.Handle(), FName.constData(), FParams.Count(), FParams.Values(),
                                 FParams.Lengths(), FParams.Formats(), 0));
        const ExecStatusType status = PQresultStatus(r.R);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw EDbError(ResultMessage(r.R, FConnection.Handle()));
        return QByteArray(PQcmdTuples(r.R)).toLongLong();
    }

    // Sends the statement and returns as soon as its first result is there. That query has to be
    // finished or destroyed before this statement, or another on the connection, runs again.
    std::unique_ptr<TDbQuery> Open() override
    {
        if (PQsendQueryPrepared(FConnection.Handle(), FName.constData(), FParams.Count(), FParams.Values(),
                                FParams.Lengths(), FParams.Formats(), 0) != 1)
            throw EDbError(FConnection.LastError());
        return std::make_unique<TPgQuery>(FConnection);
    }

private:
    // Text, numbers and time stamps all go through here as text; the server converts them to the
    // type it found for the parameter. The index is checked first because FParams does not check
    // it.
    void SetText(int Index, QStringView Value)
    {
        CheckIndex(Index);
        FParams.SetBytes(Index, Value.toUtf8(), false);
        RememberText(Index, Value);
    }

    TPgConnection &FConnection;
    QByteArray FName;
    TPgParams FParams;
    bool FPrepared = false;
};

} // namespace

TPgConnection::TPgConnection(const TDbLogon &Logon)
{
    // Each value its own parameter: no password or name can add a setting of its own.
    std::vector<QByteArray> keys;
    std::vector<QByteArray> values;
    const auto add = [&](const char *Key, const QString &Value) {
        // An empty value is left out, so libpq applies its own default for that key.
        if (Value.isEmpty())
            return;
        keys.emplace_back(Key);
        values.push_back(Value.toUtf8());
    };
    // Without a host libpq could pick a local socket instead of TCP, so localhost is named
    // outright.
    add("host", Logon.Server.trimmed().isEmpty() ? QStringLiteral("localhost") : Logon.Server.trimmed());
    if (Logon.Port > 0)
        add("port", QString::number(Logon.Port));
    add("dbname", Logon.Database);
    add("user", Logon.UserName);
    add("password", Logon.Password);
    if (Logon.ConnectTimeout > 0)
        add("connect_timeout", QString::number(Logon.ConnectTimeout));
    // Encryption is either demanded or switched off: libpq's default would try TLS and quietly go
    // on without it.
    if (Logon.UseTLS) {
        // With a CA certificate the server's certificate and name are checked.
        add("sslmode",
            Logon.SSLCACert.trimmed().isEmpty() ? QStringLiteral("require") : QStringLiteral("verify-full"));
        add("sslrootcert", Logon.SSLCACert.trimmed());
        add("sslcert", Logon.SSLCert.trimmed());
        add("sslkey", Logon.SSLKey.trimmed());
    } else {
        add("sslmode", QStringLiteral("disable"));
    }
    // Text is converted with toUtf8 and fromUtf8 throughout, which holds only while the session's
    // encoding is UTF-8.
    add("client_encoding", QStringLiteral("UTF8"));
    add("application_name", QStringLiteral("Ferrolin"));
    std::vector<const char *> keyPtrs;
    std::vector<const char *> valuePtrs;
    // The raw pointers are collected once both lists are complete. They point into the arrays in
    // keys and values, which therefore have to last until Connect returns; a null ends each list.
    for (size_t i = 0; i < keys.size(); ++i) {
        keyPtrs.push_back(keys[i].constData());
        valuePtrs.push_back(values[i].constData());
    }
    keyPtrs.push_back(nullptr);
    valuePtrs.push_back(nullptr);
    Connect(keyPtrs.data(), valuePtrs.data());
    // Makes dates arrive as year-month-day, such as 2024-03-05, whatever the server's own setting,
    // and has ambiguous input read in that order.
    ExecDirect(QStringLiteral("SET datestyle TO ISO, YMD"));
}

// Also used by OpenLanes for a connection made without a logon. On failure FConn is cleared before
// the error is raised, so a later PQfinish gets null and does nothing.
void TPgConnection::Connect(const char *const *Keys, const char *const *Values)
{
    FConn = PQconnectdbParams(Keys, Values, 0);
    if (!FConn || PQstatus(FConn) != CONNECTION_OK) {
        const QString error = FConn ? LastError() : QStringLiteral("out of memory");
        PQfinish(FConn);
        FConn = nullptr;
        throw EDbError(error);
    }
    // The server's notices ("table does not exist, skipping") are no failures: not printed.
    PQsetNoticeProcessor(
        FConn, [](void *, const char *) {}, nullptr);
    // Made ahead of time because PQcancel works on this object alone: Cancel can then be called
    // from another thread while this one waits inside libpq.
    FCancel = PQgetCancel(FConn);
}

TPgConnection::~TPgConnection()
{
    if (FCancel)
        PQfreeCancel(FCancel);
    PQfinish(FConn);
}

// Sends the text as it stands: unlike Query, it does not look for parameter markers, so a question
// mark stays part of the statement.
std::unique_ptr<TDbQuery> TPgConnection::QueryText(const QString &Sql)
{
    if (PQsendQuery(FConn, Sql.toUtf8().constData()) != 1)
        throw EDbError(LastError());
    return std::make_unique<TPgQuery>(*this);
}

// Asks the server to stop what is running and does not wait for it. The call that runs the
// statement gets the cancellation as an error, or finishes normally when the request comes too
// late.
void TPgConnection::Cancel()
{
    if (FCancel) {
        char buffer[256];
        PQcancel(FCancel, buffer, sizeof buffer);
    }
}

// Sends nothing to the server: a session that ended while idle still counts as alive until a call
// has failed on it.
bool TPgConnection::Alive()
{
    // A failed call reads to the end of its results: libpq has marked the connection bad by then
    // when the server ended the session or the network to it broke.
    return PQstatus(FConn) == CONNECTION_OK;
}

QString TPgConnection::LastError() const
{
    return QString::fromUtf8(PQerrorMessage(FConn)).trimmed();
}

QByteArray TPgConnection::NextStatementName()
{
    // The counter only grows, so names do not repeat within the session: ferrolin_1, ferrolin_2
    // and so on.
    return "ferrolin_" + QByteArray::number(++FStatementCount);
}

// Frees Result only when it raises; after a normal return the caller still owns it and has to
// clear it, as ExecDirect does.
void TPgConnection::CheckResult(PGresult *Result, bool TuplesToo) const
{
    const ExecStatusType status = Result ? PQresultStatus(Result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || (TuplesToo && status == PGRES_TUPLES_OK))
        return;
    const QString error = ResultMessage(Result, FConn);
    PQclear(Result);
    throw EDbError(error);
}

void TPgConnection::ExecDirect(const QString &Sql)
{
    PGresult *r = PQexec(FConn, Sql.toUtf8().constData());
    CheckResult(r);
    PQclear(r);
}

std::unique_ptr<TDbStatement> TPgConnection::Prepare(const QString &Sql)
{
    return std::make_unique<TPgStatement>(*this, Sql);
}

std::unique_ptr<TDbQuery> TPgConnection::Query(const QString &Sql, const QStringList &Params)
{
    const TParsedStatement parsed =
        ParseStatementParameters(Sql, TMarkerStyle::Dollar, TSqlSyntax::PostgreSql);
    TPgParams values;
    values.Resize(static_cast<int>(parsed.Names.size()));
    for (int i = 0; i < parsed.Names.size(); ++i) {
        // Missing values stay null as Resize left them, and surplus ones are ignored.
        if (i < Params.size())
            values.SetBytes(i, Params.at(i).toUtf8(), false);
    }
    // libpq copies the statement and the values into its send buffer before it returns, so both
    // may go out of scope while the rows are still being read.
    if (PQsendQueryParams(FConn, parsed.Text.toUtf8().constData(), values.Count(), nullptr, values.Values(),
                          values.Lengths(), values.Formats(), 0) != 1)
        throw EDbError(LastError());
    return std::make_unique<TPgQuery>(*this);
}

void TPgConnection::StartTransaction()
{
    ExecDirect(QStringLiteral("BEGIN"));
}

void TPgConnection::Commit()
{
    ExecDirect(QStringLiteral("COMMIT"));
}

void TPgConnection::Rollback()
{
    // Without an open transaction this does nothing. It also does nothing on a broken connection,
    // whose status is unknown; the server ends that transaction itself.
    if (InTransaction())
        ExecDirect(QStringLiteral("ROLLBACK"));
}

bool TPgConnection::InTransaction() const
{
    const PGTransactionStatusType status = PQtransactionStatus(FConn);
    // A failed transaction counts as open: the session accepts no ordinary commands until it is
    // rolled back.
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

// Gives each column's name, whether it is in the primary key and whether the server fills it: an
// identity or generated column, or a default that starts with nextval(, as a serial column has.
std::vector<TDbColumn> TPgConnection::TableKeys(const TDbTableName &Table)
{
    // to_regclass reads the name as a statement would, quotes and schema included.
    const std::unique_ptr<TDbQuery> q =
        Query(QStringLiteral("select a.attname, coalesce((select true from pg_index i where i.indrelid = "
                             "a.attrelid and i.indisprimary and a.attnum = any(i.indkey)), false), "
                             "a.attidentity <> '' or a.attgenerated <> '' or "
                             "coalesce(pg_get_expr(d.adbin, d.adrelid) like 'nextval(%', false) "
                             "from pg_attribute a left join pg_attrdef d on d.adrelid = a.attrelid and "
                             "d.adnum = a.attnum where a.attrelid = to_regclass(?) and a.attnum > 0 and "
                             "not a.attisdropped order by a.attnum"),
              {Table.Written});
    return ReadTableKeys(*q);
}

std::vector<TDbColumn> TPgConnection::TableColumns(const QString &Table)
{
    // The name goes to the server as a value: to_regclass reads it as a statement would (quoted
    // parts, a schema part) and gives null for a table that does not exist.
    std::vector<TDbColumn> columns;
    try {
        std::unique_ptr<TDbQuery> q =
            Query(QStringLiteral("select a.attname, a.atttypid::int8, a.atttypmod, a.attnotnull "
                                 "from pg_attribute a where a.attrelid = to_regclass(?) "
                                 "and a.attnum > 0 and not a.attisdropped order by a.attnum"),
                  {Table});
        // System columns (attnum below 1) and dropped ones, which stay in pg_attribute, are kept
        // out by the query. A type without a modifier has -1, for which DescribeType sets no size.
        while (q->Next()) {
            TDbColumn column = DescribeType(q->Text(1).toUInt(), q->Text(2).toInt());
            column.Name = q->Text(0);
            column.Nullable = q->Text(3) != QLatin1String("True");
            columns.push_back(column);
        }
    } catch (const EDbError &) {
        // Text that is no table name at all names no table.
        if (!InTransaction())
            return {};
        // Inside a transaction the error has already made the transaction fail, so an empty list
        // would hide that from the caller.
        throw;
    }
    return columns;
}

std::unique_ptr<TDbLoader> TPgConnection::CreateLoader(const QString &Table, const QStringList &Columns,
                                                       const TDbLoaderOptions &Options)
{
    // Names are compared with their case, because a PostgreSQL table can hold both "Id" and "id"
    // as separate columns.
    return std::make_unique<TPgCopyLoader>(
        *this, Table, ChooseLoaderColumns(TableColumns(Table), Table, Columns, Qt::CaseSensitive), Options);
}

namespace {

// The settings of a session that change what a value means, which the lanes of a load share, and
// those that end a statement that waits or runs too long, so that a lane's ends where the
// connection's own would.
const char *const PgLaneSettings[] = {
    "DateStyle",         "client_encoding", "search_path", "TimeZone", "standard_conforming_strings",
    "statement_timeout", "lock_timeout"};

// What tells two sessions apart that reach different servers, databases or logins.
const QLatin1String SessionIdentity("pg_postmaster_start_time()::text, current_database()::text, "
                                    "current_user::text");

} // namespace

// Opens a single lane and turns the message OpenLanes hands back into an exception.
std::unique_ptr<TPgConnection> TPgConnection::OpenLane()
{
    QString error;
    std::vector<std::unique_ptr<TPgConnection>> lanes = OpenLanes(1, error);
    if (lanes.empty())
        throw EDbError(error);
    return std::move(lanes.front());
}

// Opens up to Count sessions like this one. The result may hold fewer, with the first failure in
// Error, so the caller has to look at its size. Each lane is given this session's settings in the
// query that also returns its identity, and is dropped when that identity differs.
std::vector<std::unique_ptr<TPgConnection>> TPgConnection::OpenLanes(int Count, QString &Error)
{
    const int settings = static_cast<int>(std::size(PgLaneSettings));
    QStringList reads;
    QStringList writes;
    for (const char *name : PgLaneSettings) {
        reads << QStringLiteral("current_setting('%1')").arg(QLatin1String(name));
        // The last argument, false, makes a setting last for the session rather than for the
        // current transaction. Reads and writes follow the order of PgLaneSettings, so the value
        // read at position i is bound to the marker at position i.
        writes << QStringLiteral("set_config('%1', ?, false)").arg(QLatin1String(name));
    }
    std::vector<std::unique_ptr<TPgConnection>> lanes;
    QStringList own;
    try {
        const std::unique_ptr<TDbQuery> ownRows =
            QueryText(QStringLiteral("select %1, %2").arg(reads.join(QStringLiteral(", ")), SessionIdentity));
        if (!ownRows->Next())
            throw EDbError(QStringLiteral("The session's settings could not be read"));
        for (int i = 0; i < ownRows->ColumnCount(); ++i)
            own << ownRows->Text(i);
    } catch (const EDbError &e) {
        Error = e.message();
        return lanes;
    }

    // The parameters this session was opened with (its password among them), but the host and
    // port it reached where the logon names several.
    const std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption *)> options(PQconninfo(FConn),
                                                                                  PQconninfoFree);
    if (!options) {
        Error = QStringLiteral("out of memory");
        return lanes;
    }
    std::vector<const char *> keys;
    std::vector<const char *> values;
    for (const PQconninfoOption *o = options.get(); o->keyword; ++o) {
        if (!o->val)
            continue;
        keys.push_back(o->keyword);
        // The logon may list several hosts. The one actually reached is used, since another host
        // of the list could be another server.
        if (qstrcmp(o->keyword, "host") == 0)
            values.push_back(PQhost(FConn));
        else if (qstrcmp(o->keyword, "port") == 0)
            values.push_back(PQport(FConn));
        else
            values.push_back(o->val);
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    const QString check =
        QStringLiteral("select %1, %2").arg(writes.join(QStringLiteral(", ")), SessionIdentity);
    // With seven settings, own holds their values at 0 to 6 and the identity at 7 to 9. The first
    // seven become the parameters of set_config.
    const QStringList ownSettings = own.mid(0, settings);
    // Runs on several threads at once, so it only reads the shared lists and leaves this session's
    // connection alone. A lane that fails here is closed as its pointer goes out of scope.
    const auto open = [&]() {
        std::unique_ptr<TPgConnection> lane(new TPgConnection);
        lane->Connect(keys.data(), values.data());
        const std::unique_ptr<TDbQuery> laneRows = lane->Query(check, ownSettings);
        if (!laneRows->Next())
            throw EDbError(QStringLiteral("The settings of the second connection could not be made"));
        // The lane's first columns are what set_config returned; comparison starts after them, at
        // the identity.
        for (int i = settings; i < laneRows->ColumnCount(); ++i) {
            if (laneRows->Text(i) != own.at(i))
                throw EDbError(
                    QStringLiteral("A second connection reached another server, database or login"));
        }
        return lane;
    };
    // A logon takes the server some tens of milliseconds (the password's exchange): the lanes are
    // opened side by side, the last on this thread.
    std::vector<std::future<std::unique_ptr<TPgConnection>>> opening;
    // Count 3 starts two threads here and opens the third lane below. The futures are declared
    // after the lists that open reads, and those from std::async wait in their destructor, so no
    // thread outlives those lists.
    for (int i = 1; i < Count; ++i)
        opening.push_back(std::async(std::launch::async, open));
    // Runs on the calling thread alone: a failure in another thread is raised again by get(), so
    // lanes and Error need no lock.
    const auto take = [&](auto &&Open) {
        try {
            lanes.push_back(Open());
        } catch (const EDbError &e) {
            if (Error.isEmpty())
                Error = e.message();
        }
    };
    if (Count > 0)
        take(open);
    for (std::future<std::unique_ptr<TPgConnection>> &f : opening)
        take([&f] { return f.get(); });
    return lanes;
}

// Decides whether a load into the table may be spread over several connections; when it may not,
// Reason says why. Columns are those the load supplies itself.
bool TPgConnection::LaneSafe(const QString &Table, const std::vector<TDbColumn> &Columns, QString &Reason)
{
    // Other connections would not see what this transaction has written and could wait for its
    // locks.
    if (InTransaction()) {
        Reason = QStringLiteral("a transaction is open on the connection");
        return false;
    }
    // A partitioned table's rows go to its partitions, whose triggers act on them.
    QStringList found;
    {
        // Returns one row of three booleans, in the order of reasons below, or no row when
        // to_regclass finds no table. Internal triggers, such as those of foreign keys, are not
        // counted. A temporary table is ruled out because other sessions cannot reach it.
        const std::unique_ptr<TDbQuery> table = Query(
            QStringLiteral("select c.relpersistence = 't', exists(select 1 from pg_trigger t where not "
                           "t.tgisinternal and (t.tgrelid = c.oid or t.tgrelid in (select relid from "
                           "pg_partition_tree(c.oid)))), exists(select 1 from pg_rules r where r.schemaname "
                           "= n.nspname and r.tablename = c.relname) from pg_class c join pg_namespace n on "
                           "n.oid = c.relnamespace where c.oid = to_regclass(?)"),
            {Table});
        while (table->Next())
            for (int i = 0; i < table->ColumnCount(); ++i)
                found << table->Text(i);
    }
    const QString reasons[] = {QStringLiteral("the table is temporary"),
                               QStringLiteral("the table has triggers"),
                               QStringLiteral("the table has rules")};
    if (found.isEmpty()) {
        Reason = QStringLiteral("the table %1 is not found").arg(Table);
        return false;
    }
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (found.at(i) == QLatin1String("True")) {
            Reason = reasons[i];
            return false;
        }
    }
    // Values drawn from a sequence on several connections at once would not follow the rows' order
    // (a default that uses one anywhere, an identity column). A generated column's value is one of
    // its row's alone.
    const std::unique_ptr<TDbQuery> drawn =
        Query(QStringLiteral("select a.attname from pg_attribute a left join pg_attrdef d on d.adrelid = "
                             "a.attrelid and d.adnum = a.attnum where a.attrelid = to_regclass(?) and "
                             "a.attnum > 0 and not a.attisdropped and (a.attidentity <> '' or "
                             "coalesce(pg_get_expr(d.adbin, d.adrelid) like "
                             "'%nextval(%', false))"),
              {Table});
    while (drawn->Next()) {
        const QString name = drawn->Text(0);
        // A sequence matters only when the load leaves the column out. With an identity column id,
        // a load of name alone is refused here, while one of id and name passes, as its rows bring
        // their own values.
        if (std::none_of(Columns.begin(), Columns.end(),
                         [&](const TDbColumn &C) { return C.Name == name; })) {
            Reason = QStringLiteral("the server gives column %1 its value").arg(name);
            return false;
        }
    }
    return true;
}

std::unique_ptr<TDbBatch> TPgConnection::PrepareBatch(const QStringList &Statements, int BatchRows,
                                                      const TDbKeyedRows &Keyed)
{
    if (Statements.size() != 1)
        throw EDbError(QStringLiteral("A PostgreSQL batch runs one statement per row"));
    return CreatePgBatch(*this, Statements.front(), BatchRows, Keyed);
}

void TPgConnection::SetCommandTimeout(int Seconds)
{
    // The server counts in milliseconds: 30 becomes 30000. Zero or a negative number becomes 0,
    // which switches the limit off.
    ExecDirect(QStringLiteral("SET statement_timeout = %1").arg(qMax(0, Seconds) * 1000));
}

// Translates a type number and its modifier, for query results as well as for table columns. The
// numbers are the fixed ones of PostgreSQL's built-in types; types created in a database, such as
// enums, are not listed and come out as OTHER.
TDbColumn TPgConnection::DescribeType(unsigned int Oid, int TypeModifier)
{
    TDbColumn column;
    struct TType
    {
        unsigned int Oid;
        const char *Name;
        TDbValueClass Class;
    };
    static const TType types[] = {
        {16, "BOOLEAN", TDbValueClass::Boolean},
        {17, "BYTEA", TDbValueClass::Blob},
        {18, "CHAR", TDbValueClass::Text},
        {19, "NAME", TDbValueClass::Text},
        {20, "BIGINT", TDbValueClass::LargeInt},
        {21, "SMALLINT", TDbValueClass::Integer},
        {23, "INTEGER", TDbValueClass::Integer},
        {25, "TEXT", TDbValueClass::Memo},
        {26, "OID", TDbValueClass::LargeInt},
        {114, "JSON", TDbValueClass::Memo},
        {142, "XML", TDbValueClass::Memo},
        {700, "REAL", TDbValueClass::Float},
        {701, "DOUBLE PRECISION", TDbValueClass::Float},
        {790, "MONEY", TDbValueClass::Text},
        {1042, "CHARACTER", TDbValueClass::Text},
        {1043, "CHARACTER VARYING", TDbValueClass::Text},
        {1082, "DATE", TDbValueClass::Date},
        {1083, "TIME WITHOUT TIME ZONE", TDbValueClass::Time},
        {1114, "TIMESTAMP WITHOUT TIME ZONE", TDbValueClass::DateTime},
        {1184, "TIMESTAMP WITH TIME ZONE", TDbValueClass::DateTime},
        {1266, "TIME WITH TIME ZONE", TDbValueClass::Time},
        {1700, "NUMERIC", TDbValueClass::Numeric},
        {2950, "UUID", TDbValueClass::Text},
        {3802, "JSONB", TDbValueClass::Memo},
    };
    column.TypeName = QStringLiteral("OTHER");
    column.Class = TDbValueClass::Other;
    for (const TType &t : types) {
        if (t.Oid == Oid) {
            column.TypeName = QLatin1String(t.Name);
            column.Class = t.Class;
            break;
        }
    }
    column.Precision = 0;
    // The modifier is 4 more than the packed value, with the precision in the upper 16 bits and
    // the scale in the lower. NUMERIC(10,2) has 655366: less 4 it is 655362, which gives 10 and 2.
    // A plain NUMERIC has -1 and keeps precision 0.
    if (Oid == 1700 && TypeModifier >= 4) {
        column.Precision = ((TypeModifier - 4) >> 16) & 0xffff;
        column.Scale = (TypeModifier - 4) & 0xffff;
        column.Size = column.Precision;
    } else if ((Oid == 1042 || Oid == 1043) && TypeModifier >= 4) {
        // The same offset of 4 applies to lengths: CHARACTER VARYING(50) has the modifier 54.
        column.Size = TypeModifier - 4;
    }
    // Set for unlisted types too, so that the real type can still be told where the name is just
    // OTHER.
    column.TypeOid = Oid;
    return column;
}

} // namespace ferrolin
