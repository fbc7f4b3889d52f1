/*
 * Talks to MariaDB and MySQL servers through the MariaDB client library. SQL without parameters is
 * streamed row by row, so its query holds the connection until it is read out or destroyed; SQL
 * with parameters runs as a prepared statement whose rows are kept on the client, which leaves the
 * connection free. Failures read through LastError also pass through NoteFailure, which marks the
 * connection lost when the error code says so, while a stream abandoned early marks it broken and
 * CheckUsable then refuses further work. Bulk loads feed rows from memory through the local-infile
 * callbacks. Further connections, called lanes, can be opened with the same logon and session
 * settings once LaneSafe has found nothing against them. Queries and statements hold a reference
 * to their connection and must be destroyed before it.
 */
#include "platform/dbaccess/DbMariaDb.h"

#include "platform/dbaccess/DbMariaDbBatch.h"
#include "platform/dbaccess/DbMariaDbLoader.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <algorithm>
#include <cstring>

namespace ferrolin {

namespace {

// The binary character set number: a string type of it holds bytes.
constexpr unsigned int BinaryCharset = 63;

// Turns the library's metadata for one result column into a TDbColumn. The class chosen here also
// decides how both query classes decode the values: Blob as Latin-1, anything else as UTF-8. A
// VARCHAR(50) arrives with a length of 200 and leaves with Size 50.
TDbColumn DescribeField(const MYSQL_FIELD &Field)
{
    TDbColumn column;
    column.Name = QString::fromUtf8(Field.name, static_cast<qsizetype>(Field.name_length));
    column.Size = static_cast<qint32>(Field.length);
    column.Scale = static_cast<qint32>(Field.decimals);
    column.Nullable = (Field.flags & NOT_NULL_FLAG) == 0;
    // Numbers and dates carry the binary character set too, so this flag means something for the
    // string and blob types only.
    const bool bytes = Field.charsetnr == BinaryCharset;
    const auto set = [&](const char *Name, TDbValueClass Class) {
        column.TypeName = QLatin1String(Name);
        column.Class = Class;
    };
    switch (Field.type) {
    case MYSQL_TYPE_TINY:
        set("TINYINT", TDbValueClass::Integer);
        break;
    case MYSQL_TYPE_SHORT:
        set("SMALLINT", TDbValueClass::Integer);
        break;
    case MYSQL_TYPE_INT24:
        set("MEDIUMINT", TDbValueClass::Integer);
        break;
    // An unsigned INT reaches 4294967295, past a signed 32-bit integer, so it is classed as
    // LargeInt; the unsigned forms of the smaller types still fit.
    case MYSQL_TYPE_LONG:
        set("INT", (Field.flags & UNSIGNED_FLAG) ? TDbValueClass::LargeInt : TDbValueClass::Integer);
        break;
    case MYSQL_TYPE_LONGLONG:
        set("BIGINT", TDbValueClass::LargeInt);
        break;
    case MYSQL_TYPE_YEAR:
        set("YEAR", TDbValueClass::Integer);
        break;
    case MYSQL_TYPE_FLOAT:
        set("FLOAT", TDbValueClass::Float);
        break;
    case MYSQL_TYPE_DOUBLE:
        set("DOUBLE", TDbValueClass::Float);
        break;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        set("DECIMAL", TDbValueClass::Numeric);
        // The length counts characters, with the decimal point and, for a signed column, the sign.
        // A signed DECIMAL(10,2) has length 12: less one for the point and one for the sign gives
        // 10.
        column.Precision = static_cast<qint32>(Field.length) - (Field.decimals > 0 ? 1 : 0) -
                           ((Field.flags & UNSIGNED_FLAG) ? 0 : 1);
        break;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        set("DATE", TDbValueClass::Date);
        break;
    case MYSQL_TYPE_TIME:
        set("TIME", TDbValueClass::Time);
        break;
    case MYSQL_TYPE_DATETIME:
        set("DATETIME", TDbValueClass::DateTime);
        break;
    case MYSQL_TYPE_TIMESTAMP:
        set("TIMESTAMP", TDbValueClass::DateTime);
        break;
    case MYSQL_TYPE_BIT:
        set("BIT", TDbValueClass::Integer);
        break;
    // TEXT and BLOB columns share these type codes; the character set alone tells them apart. The
    // same holds for VARCHAR and VARBINARY, and for CHAR and BINARY, below.
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        if (bytes)
            set("BLOB", TDbValueClass::Blob);
        else
            set("TEXT", TDbValueClass::Memo);
        break;
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
        set(bytes ? "VARBINARY" : "VARCHAR", bytes ? TDbValueClass::Blob : TDbValueClass::Text);
        break;
    case MYSQL_TYPE_STRING:
        set(bytes ? "BINARY" : "CHAR", bytes ? TDbValueClass::Blob : TDbValueClass::Text);
        break;
    case MYSQL_TYPE_JSON:
        set("JSON", TDbValueClass::Memo);
        break;
    default:
        set("OTHER", TDbValueClass::Other);
        break;
    }
    // Lengths are in bytes; text columns count characters (utf8mb4: four bytes each).
    if (!bytes && (column.Class == TDbValueClass::Text || column.Class == TDbValueClass::Memo) &&
        Field.charsetnr != BinaryCharset)
        column.Size = static_cast<qint32>(Field.length / 4 > 0 ? Field.length / 4 : Field.length);
    return column;
}

// Rows of a query without parameters, streamed from the server (mysql_use_result).
class TMariaDbStreamQuery : public TDbQuery
{
public:
    // Sends the statement at once. Until the rows are read out or this object is destroyed, the
    // server's answer occupies the connection and no other statement can run on it.
    TMariaDbStreamQuery(TMariaDbConnection &Connection, const QString &Sql)
        : FConnection(Connection)
    {
        Connection.CheckUsable();
        const QByteArray text = Sql.toUtf8();
        MYSQL *m = Connection.Handle();
        if (mysql_real_query(m, text.constData(), static_cast<unsigned long>(text.size())) != 0)
            throw EDbError(Connection.LastError());
        FResult = mysql_use_result(m);
        // No result means either that the statement returns no rows or that fetching failed. A
        // field count other than zero says that rows were due, so that case is an error.
        if (!FResult) {
            if (mysql_field_count(m) != 0)
                throw EDbError(Connection.LastError());
            // An INSERT, for example, gives a query without columns whose Next answers false at
            // once.
            FDone = true;
            return;
        }
        std::vector<TDbColumn> columns;
        const unsigned int count = mysql_num_fields(FResult);
        MYSQL_FIELD *fields = mysql_fetch_fields(FResult);
        for (unsigned int i = 0; i < count; ++i)
            columns.push_back(DescribeField(fields[i]));
        SetColumns(std::move(columns));
    }

    // Frees the connection for the next statement, or gives it up when too much is left unread.
    // After a completed read or a failure FDone is set and the result is just freed.
    ~TMariaDbStreamQuery() override
    {
        if (FResult && !FDone) {
            // A few rows left (a count's end) are read; a long rest would be read to its end, so
            // the stream is broken off instead, and with it the connection.
            int left = 1000;
            // The counter falls below zero only when 1000 rows were read without meeting the end.
            // With 3 rows left, the fourth fetch returns null and the counter stops at 996, so the
            // connection stays usable.
            while (left-- > 0 && mysql_fetch_row(FResult)) {
            }
            if (left < 0) {
                // This has to come before mysql_free_result, which would otherwise read all
                // remaining rows from the server. MarkBroken keeps later calls off the closed
                // connection through CheckUsable.
                mariadb_cancel(FConnection.Handle());
                FConnection.MarkBroken();
            }
        }
        if (FResult)
            mysql_free_result(FResult);
    }

    // Overwrites the values and null flags of the previous row in place.
    bool Next() override
    {
        if (FDone)
            return false;
        MYSQL_ROW row = mysql_fetch_row(FResult);
        if (!row) {
            // A null row is either the end or a failure, and the connection's error number tells
            // which. FDone is set before raising, so that the destructor does not try to drain a
            // failed stream and a further Next returns false.
            FDone = true;
            if (mysql_errno(FConnection.Handle()) != 0)
                throw EDbError(FConnection.LastError());
            return false;
        }
        // Values may hold zero bytes, so their lengths come from the library and not from a
        // terminator.
        const unsigned long *lengths = mysql_fetch_lengths(FResult);
        for (int i = 0; i < ColumnCount(); ++i) {
            const size_t c = static_cast<size_t>(i);
            // The flag separates NULL from an empty text, since both leave an empty value. Blob
            // bytes are widened one to one by Latin-1, 0xFF becoming U+00FF, so that toLatin1
            // gives the same bytes back; UTF-8 decoding would replace invalid sequences.
            FNulls[c] = row[i] == nullptr;
            if (!row[i])
                FValues[c].clear();
            else if (FColumns[c].Class == TDbValueClass::Blob)
                FValues[c] = QString::fromLatin1(row[i], static_cast<qsizetype>(lengths[i]));
            else
                FValues[c] = QString::fromUtf8(row[i], static_cast<qsizetype>(lengths[i]));
        }
        return true;
    }

private:
    TMariaDbConnection &FConnection;
    MYSQL_RES *FResult = nullptr;
    // No more rows will be given: the end was reached, reading failed, or the statement had no
    // result set.
    bool FDone = false;
};

// Rows of an executed prepared statement, every value fetched as text.
class TMariaDbStmtQuery : public TDbQuery
{
public:
    // Takes Stmt over when Owned is set.
    TMariaDbStmtQuery(TMariaDbConnection &Connection, MYSQL_STMT *Stmt, bool Owned)
        : FConnection(Connection)
        , FStmt(Stmt)
        , FOwned(Owned)
    {
        // No metadata means that the statement returns no rows. The query then has no columns and
        // Next is false from the start.
        MYSQL_RES *meta = mysql_stmt_result_metadata(Stmt);
        if (!meta) {
            FDone = true;
            return;
        }
        std::vector<TDbColumn> columns;
        const unsigned int count = mysql_num_fields(meta);
        MYSQL_FIELD *fields = mysql_fetch_fields(meta);
        for (unsigned int i = 0; i < count; ++i)
            columns.push_back(DescribeField(fields[i]));
        mysql_free_result(meta);
        SetColumns(std::move(columns));
        // These vectors get their final size here. BindResults gives the library pointers into
        // them, so adding or removing elements later would leave those pointers dangling.
        FBinds.assign(count, MYSQL_BIND());
        // Each column starts with 256 bytes and Next enlarges a buffer when a value needs more.
        // The copies share one block until data() in BindResults detaches each into its own.
        FBuffers.assign(count, QByteArray(256, '\0'));
        FLengths.assign(count, 0);
        FIsNull.assign(count, 0);
        BindResults();
        // Small results (the catalogue, a count): kept on the client, so that the connection is
        // free for the next statement.
        if (mysql_stmt_store_result(Stmt) != 0)
            throw EDbError(Connection.LastError(Stmt));
    }

    // Freeing the result lets a borrowed statement be executed again. The statement itself is
    // closed only when it was handed over, as Query does; one opened by TMariaDbStatement stays
    // with that object, which must still exist here.
    ~TMariaDbStmtQuery() override
    {
        mysql_stmt_free_result(FStmt);
        if (FOwned)
            mysql_stmt_close(FStmt);
    }

    bool Next() override
    {
        if (FDone)
            return false;
        const int rc = mysql_stmt_fetch(FStmt);
        if (rc == MYSQL_NO_DATA) {
            FDone = true;
            return false;
        }
        // Only 1 is a failure. MYSQL_DATA_TRUNCATED passes on purpose, because values longer than
        // their buffer are found by their lengths and fetched again below.
        if (rc == 1)
            throw EDbError(FConnection.LastError(FStmt));
        for (int i = 0; i < ColumnCount(); ++i) {
            const size_t c = static_cast<size_t>(i);
            FNulls[c] = FIsNull[c] != 0;
            if (FNulls[c]) {
                FValues[c].clear();
                continue;
            }
            // The length reported is that of the whole value, even when only part of it was
            // copied. A text of 1000 bytes in a 256-byte buffer reports 1000, so the buffer grows
            // to 1000 and the value is read again from offset 0.
            if (FLengths[c] > static_cast<unsigned long>(FBuffers[c].size())) {
                // Longer than the buffer: fetch the whole value again into a buffer of its size.
                FBuffers[c].resize(static_cast<qsizetype>(FLengths[c]));
                MYSQL_BIND whole = FBinds[c];
                whole.buffer = FBuffers[c].data();
                whole.buffer_length = FLengths[c];
                mysql_stmt_fetch_column(FStmt, &whole, static_cast<unsigned int>(i), 0);
                // Resizing may have moved the buffer, so the library must get the new address
                // before the next fetch. Buffers never shrink, and later rows of up to this length
                // need no second fetch.
                BindResults();
            }
            const qsizetype length = static_cast<qsizetype>(FLengths[c]);
            FValues[c] = FColumns[c].Class == TDbValueClass::Blob
                             ? QString::fromLatin1(FBuffers[c].constData(), length)
                             : QString::fromUtf8(FBuffers[c].constData(), length);
        }
        return true;
    }

private:
    // Points the library at each column's buffer, length and null flag. Asking for
    // MYSQL_TYPE_STRING makes the client convert numbers and dates to text. It must run again
    // whenever a buffer is resized, as the old address and size would still be in use.
    void BindResults()
    {
        for (size_t c = 0; c < FBinds.size(); ++c) {
            MYSQL_BIND &b = FBinds[c];
            std::memset(&b, 0, sizeof b);
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = FBuffers[c].data();
            b.buffer_length = static_cast<unsigned long>(FBuffers[c].size());
            b.length = &FLengths[c];
            b.is_null = &FIsNull[c];
        }
        mysql_stmt_bind_result(FStmt, FBinds.data());
    }

    TMariaDbConnection &FConnection;
    MYSQL_STMT *FStmt;
    // Whether the destructor closes FStmt or leaves it to the statement object it was borrowed
    // from.
    bool FOwned;
    bool FDone = false;
    std::vector<MYSQL_BIND> FBinds;
    std::vector<QByteArray> FBuffers;
    // Written by the library on each fetch, as is FIsNull; an entry may exceed the size of its
    // buffer.
    std::vector<unsigned long> FLengths;
    std::vector<my_bool> FIsNull;
};

// A statement prepared once and run any number of times. The Bind methods store a value per
// parameter in FValues; Run translates these into one MYSQL_BIND per question mark just before
// executing. Values stay bound from one run to the next, and a parameter that was never bound is
// sent as NULL.
class TMariaDbStatement : public TDbStatement
{
public:
    TMariaDbStatement(TMariaDbConnection &Connection, const QString &Sql)
        : FConnection(Connection)
    {
        // The parameters in the text become question marks, and MarkerParams says which parameter
        // each mark takes. With MarkerParams {0, 1, 0}, three marks are served by two values, so
        // FBinds has three entries while FValues has one per parameter.
        TParsedStatement parsed = ParseStatementParameters(Sql, TMarkerStyle::Question, TSqlSyntax::MySql);
        FStmt = Connection.PrepareRaw(parsed.Text);
        FMarkerParams = std::move(parsed.MarkerParams);
        SetParameters(Sql, std::move(parsed.Names));
        const size_t count = static_cast<size_t>(ParamCount());
        FValues.assign(count, TValue());
        FBinds.assign(FMarkerParams.size(), MYSQL_BIND());
    }

    // Queries from Open free their result on this same handle, so they must be destroyed before
    // the statement.
    ~TMariaDbStatement() override { mysql_stmt_close(FStmt); }

    void BindNull(int Index) override
    {
        TValue &v = Value(Index);
        v.Type = MYSQL_TYPE_NULL;
        RememberText(Index, QString());
    }
    void BindInt64(int Index, qint64 Number) override
    {
        TValue &v = Value(Index);
        v.Type = MYSQL_TYPE_LONGLONG;
        v.Int = Number;
        RememberNumber(Index, Number);
    }
    void BindDouble(int Index, double Number) override
    {
        TValue &v = Value(Index);
        v.Type = MYSQL_TYPE_DOUBLE;
        v.Double = Number;
        RememberNumber(Index, Number);
    }
    // The text is converted to UTF-8 to match the character set the connection was opened with.
    void BindText(int Index, QStringView Text) override
    {
        TValue &v = Value(Index);
        v.Type = MYSQL_TYPE_STRING;
        v.Bytes = Text.toUtf8();
        RememberText(Index, Text);
    }
    void BindTimeStamp(int Index, const TSQLTimeStamp &Stamp) override
    {
        TValue &v = Value(Index);
        v.Type = MYSQL_TYPE_DATETIME;
        // Clears the members not set below, such as the sign flag.
        std::memset(&v.Time, 0, sizeof v.Time);
        v.Time.year = Stamp.Year;
        v.Time.month = Stamp.Month;
        v.Time.day = Stamp.Day;
        v.Time.hour = Stamp.Hour;
        v.Time.minute = Stamp.Minute;
        v.Time.second = Stamp.Second;
        // The last three digits of Fraction are taken as milliseconds, while second_part counts
        // microseconds: 250 becomes 250000.
        v.Time.second_part = static_cast<unsigned long>(Stamp.Fraction % 1000) * 1000;
        v.Time.time_type = MYSQL_TIMESTAMP_DATETIME;
        RememberText(Index, TimeStampText(Stamp));
    }
    // Bound as a BLOB, so the server takes the bytes without a character set conversion. The
    // remembered text is hexadecimal: the bytes 10 and 255 give 0aff.
    void BindBlob(int Index, const QByteArray &Bytes) override
    {
        TValue &v = Value(Index);
        v.Type = MYSQL_TYPE_BLOB;
        v.Bytes = Bytes;
        RememberText(Index, QString::fromLatin1(Bytes.toHex()));
    }

    qint64 Execute() override
    {
        Run();
        // Read before the result is freed. The connection is opened with CLIENT_FOUND_ROWS, so an
        // UPDATE counts the rows it matched, including those that already had the new values.
        const my_ulonglong rows = mysql_stmt_affected_rows(FStmt);
        // A statement that returns rows: take them, so that the statement can run again.
        mysql_stmt_free_result(FStmt);
        // The library answers with all bits set when it has no count, for instance for a statement
        // that returned rows; callers get 0 then.
        return rows == static_cast<my_ulonglong>(-1) ? 0 : static_cast<qint64>(rows);
    }

    // The query borrows the statement handle. It has to be destroyed before this statement runs
    // again, since its destructor frees whatever result the handle holds at that time.
    std::unique_ptr<TDbQuery> Open() override
    {
        Run();
        return std::make_unique<TMariaDbStmtQuery>(FConnection, FStmt, false);
    }

private:
    // One parameter's value. Type tells which of the other members is in use; Run passes pointers
    // to these members, so they must stay in place until the statement has executed.
    struct TValue
    {
        enum_field_types Type = MYSQL_TYPE_NULL;
        qint64 Int = 0;
        double Double = 0;
        QByteArray Bytes;
        MYSQL_TIME Time{};
    };

    TValue &Value(int Index)
    {
        // The check comes before the conversion, which would turn a negative index into a huge
        // offset.
        CheckIndex(Index);
        return FValues[static_cast<size_t>(Index)];
    }

    // Rebuilds the binds on every run, because binding a new text or blob may have moved its bytes
    // since the last one.
    void Run()
    {
        FConnection.CheckUsable();
        for (size_t m = 0; m < FMarkerParams.size(); ++m) {
            TValue &v = FValues[static_cast<size_t>(FMarkerParams[m])];
            MYSQL_BIND &b = FBinds[m];
            std::memset(&b, 0, sizeof b);
            b.buffer_type = v.Type;
            switch (v.Type) {
            case MYSQL_TYPE_LONGLONG:
                b.buffer = &v.Int;
                break;
            case MYSQL_TYPE_DOUBLE:
                b.buffer = &v.Double;
                break;
            case MYSQL_TYPE_DATETIME:
                b.buffer = &v.Time;
                break;
            case MYSQL_TYPE_STRING:
            case MYSQL_TYPE_BLOB:
                b.buffer = v.Bytes.data();
                b.buffer_length = static_cast<unsigned long>(v.Bytes.size());
                break;
            // MYSQL_TYPE_NULL needs no buffer; the type alone makes the parameter NULL.
            default:
                break;
            }
        }
        // Binding is skipped for a statement without question marks, where there is no array to
        // pass. The order matters otherwise: bind, then execute.
        if ((!FBinds.empty() && mysql_stmt_bind_param(FStmt, FBinds.data()) != 0) ||
            mysql_stmt_execute(FStmt) != 0)
            throw EDbError(FConnection.LastError(FStmt));
    }

    TMariaDbConnection &FConnection;
    MYSQL_STMT *FStmt = nullptr;
    // For each question mark, in order of appearance, the index of its parameter in FValues.
    std::vector<int> FMarkerParams;
    std::vector<TValue> FValues;
    std::vector<MYSQL_BIND> FBinds;
};

} // namespace

// Options take effect only when set between mysql_init and mysql_real_connect, hence the order
// here. Each failure raises EDbError, and since the destructor does not run for a constructor that
// throws, the handle is closed here first.
TMariaDbConnection::TMariaDbConnection(const TDbLogon &Logon)
{
    FMysql = mysql_init(nullptr);
    if (!FMysql)
        throw EDbError(QStringLiteral("out of memory"));
    // Zero or a negative value leaves the library's own timeout in place.
    if (Logon.ConnectTimeout > 0) {
        const unsigned int seconds = static_cast<unsigned int>(Logon.ConnectTimeout);
        mysql_optionsv(FMysql, MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
    }
    // The rest of the code depends on this: texts are encoded and decoded as UTF-8, and
    // DescribeField divides lengths by four.
    mysql_optionsv(FMysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // LOAD DATA LOCAL is served only from the loader's own memory (its local-infile callbacks),
    // never from a file the server names.
    const unsigned int localInfile = 1;
    mysql_optionsv(FMysql, MYSQL_OPT_LOCAL_INFILE, &localInfile);
    if (Logon.Compress)
        mysql_optionsv(FMysql, MYSQL_OPT_COMPRESS, nullptr);
    const QByteArray key = Logon.SSLKey.trimmed().toUtf8();
    const QByteArray cert = Logon.SSLCert.trimmed().toUtf8();
    const QByteArray ca = Logon.SSLCACert.trimmed().toUtf8();
    if (Logon.UseTLS) {
        // Blank entries are passed as null, which leaves that item unset.
        mysql_ssl_set(FMysql, key.isEmpty() ? nullptr : key.constData(),
                      cert.isEmpty() ? nullptr : cert.constData(), ca.isEmpty() ? nullptr : ca.constData(),
                      nullptr, nullptr);
        // Makes the connection fail when the server offers no TLS, where the library might
        // otherwise go on without encryption.
        const my_bool enforce = 1;
        mysql_optionsv(FMysql, MYSQL_OPT_SSL_ENFORCE, &enforce);
        if (!ca.isEmpty()) {
            const my_bool verify = 1;
            mysql_optionsv(FMysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
        }
    }
    // An empty server name becomes localhost, which the library on Unix systems reaches through a
    // local socket and not over TCP.
    const QByteArray host =
        (Logon.Server.trimmed().isEmpty() ? QStringLiteral("localhost") : Logon.Server.trimmed()).toUtf8();
    const QByteArray user = Logon.UserName.toUtf8();
    const QByteArray password = Logon.Password.toUtf8();
    const QByteArray database = Logon.Database.toUtf8();
    // A port of 0, also used for negative values, selects the default port.
    // CLIENT_MULTI_STATEMENTS allows several statements in one call, which TakeSessionOf needs,
    // and CLIENT_FOUND_ROWS makes updates report matched rows.
    if (!mysql_real_connect(FMysql, host.constData(), user.constData(), password.constData(),
                            database.isEmpty() ? nullptr : database.constData(),
                            static_cast<unsigned int>(qMax(0, Logon.Port)), nullptr,
                            CLIENT_MULTI_STATEMENTS | CLIENT_FOUND_ROWS)) {
        // The message is stored in the handle, so it is copied before mysql_close releases it.
        const QString error = LastError();
        mysql_close(FMysql);
        FMysql = nullptr;
        throw EDbError(error);
    }
    // Kept for the additional connections that Cancel and OpenLane make.
    FLogon = Logon;
    // The server's number for this session: Cancel names it in its KILL QUERY, and OpenLane looks
    // for a lane's number in the process list.
    FThreadId = mysql_thread_id(FMysql);
}

// Sends the text as it stands. Unlike Query it does not look for parameters, so colons and
// question marks reach the server untouched.
std::unique_ptr<TDbQuery> TMariaDbConnection::QueryText(const QString &Sql)
{
    return std::make_unique<TMariaDbStreamQuery>(*this, Sql);
}

// Answers from what earlier calls noted, without asking the server. A connection that dropped
// while idle therefore counts as alive until a call on it fails.
bool TMariaDbConnection::Alive()
{
    // A query left before its end broke the connection off on purpose.
    return !FLost && !FBroken;
}

// Sorts error codes into those that end the connection and those that concern one statement. An
// error number of 0 falls through to the default, so callers may pass the current number without
// testing it. Nothing in these methods resets FLost.
void TMariaDbConnection::NoteFailure(unsigned int Error)
{
    switch (Error) {
    // The client library lost the connection, or closed it after a broken read or write.
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    // The server ended the session: killed, shutting down, or aborted on a broken network.
    case ER_CONNECTION_KILLED:
    case ER_SERVER_SHUTDOWN:
    case ER_ABORTING_CONNECTION:
    case ER_NEW_ABORTING_CONNECTION:
    // The server closes the connection after a packet beyond its limit, so this counts as a loss
    // although only one statement was too big.
    case ER_NET_PACKET_TOO_LARGE:
    case ER_NET_READ_ERROR_FROM_PIPE:
    case ER_NET_FCNTL_ERROR:
    case ER_NET_PACKETS_OUT_OF_ORDER:
    case ER_NET_UNCOMPRESS_ERROR:
    case ER_NET_READ_ERROR:
    case ER_NET_READ_INTERRUPTED:
    case ER_NET_ERROR_ON_WRITE:
    case ER_NET_WRITE_INTERRUPTED:
        FLost = true;
        break;
    default:
        // Any other failure (a refused statement, a command out of sequence) leaves the
        // connection as it was.
        break;
    }
}

// Uses a second connection, because this one is busy waiting for the statement. KILL QUERY ends
// the statement but keeps the session. It names the session and not a statement, so it hits
// whatever the session is running when it arrives.
void TMariaDbConnection::Cancel()
{
    try {
        TMariaDbConnection other(FLogon);
        other.Run(QByteArray("KILL QUERY ") + QByteArray::number(qulonglong(FThreadId)));
    } catch (const EDbError &) {
        // The statement then runs to its end.
    }
}

namespace {

// The session settings a lane takes over from its owner: how statements are read and values taken
// (sql_mode), the character sets and collation of the connection, the time zone, and which checks
// rows meet.
const char *const MyLaneSettings[] = {"sql_mode",
                                      "character_set_client",
                                      "character_set_connection",
                                      "character_set_results",
                                      "collation_connection",
                                      "time_zone",
                                      "foreign_key_checks",
                                      "unique_checks"};
// And MariaDB's limit on a statement's time (SetCommandTimeout), which MySQL does not have.
const char *const MariaDbLaneSetting = "max_statement_time";

} // namespace

// Opens another connection that behaves like this one. A failure to connect, to query or to copy
// the settings is not raised: the result is null and Why holds the reason.
std::unique_ptr<TMariaDbConnection> TMariaDbConnection::OpenLane(QString &Why)
{
    try {
        auto lane = std::make_unique<TMariaDbConnection>(FLogon);
        // The same server: this connection sees the lane's session among its user's (a proxy in
        // between may hand the lane to another server).
        const std::unique_ptr<TDbQuery> seen =
            Query(QStringLiteral("select count(*) from information_schema.processlist where id = ?"),
                  {QString::number(qulonglong(lane->FThreadId))});
        // This query has a parameter, so its rows are already on the client. It can stay open
        // while TakeSessionOf below sends another statement over this connection.
        if (!seen->Next() || seen->Text(0) != QLatin1String("1")) {
            Why = QStringLiteral("the second connection reached another server");
            return nullptr;
        }
        lane->TakeSessionOf(*this);
        return lane;
    } catch (const EDbError &e) {
        Why = e.message();
        return nullptr;
    }
}

// Called on the new lane: reads the settings from Owner in one row and applies them here. Any
// failure is raised and makes OpenLane give up the lane.
void TMariaDbConnection::TakeSessionOf(TMariaDbConnection &Owner)
{
    std::vector<const char *> names(std::begin(MyLaneSettings), std::end(MyLaneSettings));
    if (Owner.MariaDbServer())
        names.push_back(MariaDbLaneSetting);
    QStringList selected;
    for (const char *name : names)
        selected << QStringLiteral("@@session.") + QLatin1String(name);
    const std::unique_ptr<TDbQuery> q =
        Owner.Query(QStringLiteral("select database(), ") + selected.join(QStringLiteral(", ")), {});
    if (!q->Next())
        throw EDbError(QStringLiteral("The session settings could not be read"));
    QByteArray sql;
    // A NULL means that Owner has no default database; the lane then gets no USE either.
    if (!q->IsNull(0))
        sql = "USE " + QuoteName(q->Text(0)).toUtf8() + ';';
    QByteArrayList settings;
    for (size_t i = 0; i < names.size(); ++i) {
        // Column 0 is the database, so the setting names[0] is in column 1.
        const int column = static_cast<int>(i) + 1;
        QByteArray value = q->Text(column).toUtf8();
        bool number = false;
        // Decides between a bare number and a quoted text: 1 goes in as it is, while a time zone
        // such as +02:00 and an empty sql_mode are no numbers and get quotes.
        value.toDouble(&number);
        // A setting such as character_set_results may be NULL. It is tested first, because its
        // empty text would otherwise be sent as a quoted empty string.
        if (q->IsNull(column)) {
            value = "NULL";
        } else if (!number) {
            // Switches and limits take their numbers; everything else is a quoted text.
            QByteArray escaped(value.size() * 2 + 1, '\0');
            // The buffer holds 2 * n + 1 bytes, enough when every byte is escaped and for the
            // closing zero: 3 bytes need at most 7. The call returns the length written, and the
            // array is cut to it.
            escaped.resize(static_cast<qsizetype>(mysql_real_escape_string(
                FMysql, escaped.data(), value.constData(), static_cast<unsigned long>(value.size()))));
            value = '\'' + escaped + '\'';
        }
        settings << QByteArray("SESSION ") + names[i] + " = " + value;
    }
    // Runs on the lane, so it does not collide with q, which still holds Owner's connection. USE
    // and SET travel in one call.
    Run(sql + "SET " + settings.join(", "));
}

// Decides whether several connections may load rows into Table at once. The checks stop at the
// first obstacle and name it in Why. Table goes into a statement unchanged and must therefore be
// written as SQL expects it, quoted where needed.
bool TMariaDbConnection::LaneSafe(const QString &Table, const std::vector<TDbColumn> &Columns, QString &Why)
{
    unsigned int status = 0;
    // FInTransaction knows only of StartTransaction. The server's status flag also shows a
    // transaction begun by plain SQL, such as a START TRANSACTION given to ExecDirect. Other
    // connections would write outside that transaction.
    mariadb_get_infov(FMysql, MARIADB_CONNECTION_SERVER_STATUS, &status);
    if (FInTransaction || (status & SERVER_STATUS_IN_TRANS) != 0) {
        Why = QStringLiteral("a transaction is open on the connection");
        return false;
    }
    // Only this session sees its temporary table; a view's table may have triggers of its own.
    {
        // This is a streamed query, and the block around it ends its life before the next
        // statement needs the connection.
        const std::unique_ptr<TDbQuery> q = QueryText(QStringLiteral("show create table ") + Table);
        // The second column holds the statement text. A temporary table begins with CREATE
        // TEMPORARY TABLE and a view has VIEW further on, so neither matches this prefix.
        if (!q->Next() || q->ColumnCount() < 2 || !q->Text(1).startsWith(QLatin1String("CREATE TABLE "))) {
            Why = QStringLiteral("%1 is a temporary table or a view").arg(Table);
            return false;
        }
    }
    // For shop.orders the parameters are shop and orders, and the schema is compared with a
    // question mark; for plain orders there is one parameter and the schema is database(). The
    // schema goes first because its mark comes first in the queries below.
    const QStringList parts = SplitQualifiedName(Table);
    QStringList params;
    if (parts.size() > 1)
        params << parts.at(parts.size() - 2);
    params << parts.value(parts.size() - 1);
    const QString schema = parts.size() > 1 ? QStringLiteral("?") : QStringLiteral("database()");
    {
        const std::unique_ptr<TDbQuery> q =
            Query(QStringLiteral("select count(*) from information_schema.triggers where "
                                 "event_object_schema = %1 and event_object_table = ?")
                      .arg(schema),
                  params);
        if (!q->Next() || q->Text(0) != QLatin1String("0")) {
            Why = QStringLiteral("%1 has triggers").arg(Table);
            return false;
        }
    }
    {
        // InnoDB orders a table without a key by a number of its own: every connection would append
        // to the same last page, and several load it slower than one.
        const std::unique_ptr<TDbQuery> q = Query(
            QStringLiteral(
                "select count(*) from information_schema.tables t where t.table_schema = %1 and "
                "t.table_name = ? and t.engine = 'InnoDB' and not exists (select 1 from "
                "information_schema.statistics s where s.table_schema = t.table_schema and s.table_name = "
                "t.table_name and s.non_unique = 0 and not exists (select 1 from "
                "information_schema.statistics n join information_schema.columns c on c.table_schema = "
                "n.table_schema and c.table_name = n.table_name and c.column_name = n.column_name where "
                "n.table_schema = s.table_schema and n.table_name = s.table_name and n.index_name = "
                "s.index_name and c.is_nullable = 'YES'))")
                .arg(schema),
            params);
        // The count is 1 for an InnoDB table without a unique index made wholly of NOT NULL
        // columns, the only kind by which InnoDB can order the rows. A table whose sole unique
        // index is on a nullable column gives 1 and is turned down; with a primary key added it
        // gives 0.
        if (!q->Next() || q->Text(0) != QLatin1String("0")) {
            Why = QStringLiteral("%1 has no primary key, so that its rows all go to the end of one index")
                      .arg(Table);
            return false;
        }
    }
    // Lists each column with two marks: whether it is auto-increment, and whether its default
    // draws from a sequence. The percent signs of the patterns are not followed by digits, so arg
    // replaces %1 alone.
    const std::unique_ptr<TDbQuery> q =
        Query(QStringLiteral("select column_name, extra like '%auto_increment%', column_default like "
                             "'%nextval(%' from information_schema.columns where table_schema = %1 and "
                             "table_name = ?")
                  .arg(schema),
              params);
    while (q->Next()) {
        const QString name = q->Text(0);
        // An auto-increment column draws a number for an empty or zero value even when it is loaded.
        const bool drawn = q->Text(1) == QLatin1String("1");
        const bool loaded = std::any_of(Columns.begin(), Columns.end(), [&](const TDbColumn &Column) {
            return Column.Name.compare(name, Qt::CaseInsensitive) == 0;
        });
        // A sequence default matters only when the column is not loaded, since a given value
        // replaces it; an auto-increment column is refused either way. A column without a default
        // yields NULL for the second mark, which does not equal 1.
        if (drawn || (q->Text(2) == QLatin1String("1") && !loaded)) {
            Why = QStringLiteral("the column %1 takes an automatic number").arg(name);
            return false;
        }
    }
    return true;
}

// Closing the session makes the server roll back a transaction that is still open.
TMariaDbConnection::~TMariaDbConnection()
{
    mysql_close(FMysql);
}

// More than a getter: it also lets NoteFailure judge the error. Call it right after the failing
// call, before another one on the handle replaces the message.
QString TMariaDbConnection::LastError()
{
    NoteFailure(mysql_errno(FMysql));
    return QString::fromUtf8(mysql_error(FMysql));
}

// Has to be called before the statement is closed, as the message is stored in it.
QString TMariaDbConnection::LastError(MYSQL_STMT *Stmt)
{
    // A statement's call that lost the connection may say so on the connection only.
    NoteFailure(mysql_errno(FMysql));
    NoteFailure(mysql_stmt_errno(Stmt));
    return QString::fromUtf8(mysql_stmt_error(Stmt));
}

namespace {

// The rows of a LOAD DATA LOCAL that lie in memory.
class TMemoryFeed : public TMariaDbRowFeed
{
public:
    TMemoryFeed(const char *Data, qsizetype Size)
        : FData(Data)
        , FLeft(Size)
    {}

    // Hands out the next piece and moves on. With 10 bytes left and a buffer of 4 the calls return
    // 4, 4, 2 and then 0, which tells the library that the data has ended. A piece may end in the
    // middle of a row.
    int Read(char *Buffer, unsigned int Length) override
    {
        const qsizetype count = qMin<qsizetype>(FLeft, static_cast<qsizetype>(Length));
        std::memcpy(Buffer, FData, static_cast<size_t>(count));
        FData += count;
        FLeft -= count;
        return static_cast<int>(count);
    }

private:
    // Not owned: the caller's memory must stay unchanged until the load has finished.
    const char *FData;
    qsizetype FLeft;
};

// Passes the feed on as the state that the other callbacks receive. The file name is ignored, so
// the rows come from the feed whatever name the statement gives.
int FeedInit(void **Data, const char *, void *Feed)
{
    *Data = Feed;
    return 0;
}

int FeedRead(void *Data, char *Buffer, unsigned int Length)
{
    return static_cast<TMariaDbRowFeed *>(Data)->Read(Buffer, Length);
}

// Nothing to release, as the feed belongs to the caller of LoadFrom.
void FeedEnd(void *) {}

int FeedError(void *, char *Message, unsigned int Length)
{
    std::strncpy(Message, "the rows could not be read", Length);
    // strncpy writes no closing zero when the message fills the buffer, so the last byte is set
    // here; the test avoids writing before a buffer of length 0.
    if (Length > 0)
        Message[Length - 1] = '\0';
    return 2000;
}

} // namespace

bool TMariaDbConnection::LoadFromMemory(const QByteArray &Statement, const char *Data, qsizetype Size)
{
    TMemoryFeed feed(Data, Size);
    return LoadFrom(Statement, feed);
}

// Runs a LOAD DATA LOCAL whose rows come from Feed. A refused statement gives false and not an
// exception, with the error still readable on the connection; a broken connection does raise,
// through CheckUsable.
bool TMariaDbConnection::LoadFrom(const QByteArray &Statement, TMariaDbRowFeed &Feed)
{
    CheckUsable();
    mysql_set_local_infile_handler(FMysql, FeedInit, FeedRead, FeedEnd, FeedError, &Feed);
    const bool taken =
        mysql_real_query(FMysql, Statement.constData(), static_cast<unsigned long>(Statement.size())) == 0;
    // The handler holds the address of Feed, which may be gone once this returns, so it is removed
    // after success and failure alike.
    mysql_set_local_infile_default(FMysql);
    if (!taken)
        NoteFailure(mysql_errno(FMysql));
    return taken;
}

// Fixes the row format that a feed must produce: tabs between fields, a newline after each row,
// and a backslash before any of these characters inside a value. NULL is written as a backslash
// followed by N. Table and Columns are inserted as they are, already quoted.
QByteArray TMariaDbConnection::LocalLoadStatement(const QString &Table, const QString &Columns)
{
    // Giving both texts to a single arg call fills them in one pass, so a percent sign within the
    // table name is not mistaken for a placeholder.
    return QStringLiteral("LOAD DATA LOCAL INFILE 'ferrolin-rows' INTO TABLE %1 CHARACTER SET utf8mb4 "
                          "FIELDS TERMINATED BY '\\t' ESCAPED BY '\\\\' LINES TERMINATED BY '\\n' (%2)")
        .arg(Table, Columns)
        .toUtf8();
}

// Tests only for a stream that was broken off. After a lost connection the library call itself
// fails and reports the error.
void TMariaDbConnection::CheckUsable() const
{
    if (FBroken)
        throw EDbError(QStringLiteral("The connection was closed after a query was left before its end"));
}

// Runs one or more statements and discards any rows they return. When a later statement fails,
// those before it have already been carried out.
void TMariaDbConnection::Run(const QByteArray &Sql)
{
    CheckUsable();
    if (mysql_real_query(FMysql, Sql.constData(), static_cast<unsigned long>(Sql.size())) != 0)
        throw EDbError(LastError());
    // Every result has to be collected before the connection takes another command. A missing
    // result is an error only when the statement should have had columns.
    for (;;) {
        if (MYSQL_RES *result = mysql_store_result(FMysql))
            mysql_free_result(result);
        else if (mysql_field_count(FMysql) != 0)
            throw EDbError(LastError());
        // 0 means that another result follows, a negative value that there is none, and a positive
        // one that the next statement failed. Two statements joined by a semicolon give 0 and then
        // a negative value.
        const int more = mysql_next_result(FMysql);
        if (more > 0)
            throw EDbError(LastError());
        if (more < 0)
            break;
    }
}

// The handle returned belongs to the caller, who must close it. When preparing fails it is closed
// here, after its message has been copied.
MYSQL_STMT *TMariaDbConnection::PrepareRaw(const QString &Sql)
{
    CheckUsable();
    MYSQL_STMT *stmt = mysql_stmt_init(FMysql);
    if (!stmt)
        throw EDbError(LastError());
    const QByteArray text = Sql.toUtf8();
    if (mysql_stmt_prepare(stmt, text.constData(), static_cast<unsigned long>(text.size())) != 0) {
        const QString error = LastError(stmt);
        mysql_stmt_close(stmt);
        throw EDbError(error);
    }
    return stmt;
}

// Returns the warnings of the last statement as level and message; notes are included only on
// request. Call it before running anything else, since the next statement replaces them. A failure
// to read them gives an empty list and no exception.
QStringList TMariaDbConnection::Warnings(bool Notes)
{
    QStringList list;
    // The count came with the last reply, so the usual case without warnings costs no round trip.
    if (mysql_warning_count(FMysql) == 0)
        return list;
    if (mysql_real_query(FMysql, "SHOW WARNINGS", 13) != 0) {
        NoteFailure(mysql_errno(FMysql));
        return list;
    }
    if (MYSQL_RES *result = mysql_store_result(FMysql)) {
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
            // The columns are level, code and message; the code in row[1] is left out.
            const QString level = QString::fromUtf8(row[0] ? row[0] : "");
            if (!Notes && level == QLatin1String("Note"))
                continue;
            list << level + QStringLiteral(": ") + QString::fromUtf8(row[2] ? row[2] : "");
        }
        mysql_free_result(result);
    }
    return list;
}

void TMariaDbConnection::ExecDirect(const QString &Sql)
{
    Run(Sql.toUtf8());
}

std::unique_ptr<TDbStatement> TMariaDbConnection::Prepare(const QString &Sql)
{
    return std::make_unique<TMariaDbStatement>(*this, Sql);
}

// Picks the way to run by the parameters. Without any, the result is a stream that must be
// finished before the next statement; with some, it is stored on the client and does not block the
// connection. Parameters are sent as text and the server converts them.
std::unique_ptr<TDbQuery> TMariaDbConnection::Query(const QString &Sql, const QStringList &Params)
{
    const TParsedStatement parsed = ParseStatementParameters(Sql, TMarkerStyle::Question, TSqlSyntax::MySql);
    if (parsed.Names.isEmpty())
        return std::make_unique<TMariaDbStreamQuery>(*this, Sql);
    MYSQL_STMT *stmt = PrepareRaw(parsed.Text);
    std::vector<QByteArray> values;
    std::vector<MYSQL_BIND> binds(parsed.MarkerParams.size());
    // One copy per question mark, so a parameter used twice appears twice. The vector is complete
    // before the next loop takes pointers into it and is left alone until the statement has run.
    for (size_t m = 0; m < parsed.MarkerParams.size(); ++m)
        values.push_back(Params.value(parsed.MarkerParams[m]).toUtf8());
    for (size_t m = 0; m < binds.size(); ++m) {
        MYSQL_BIND &b = binds[m];
        std::memset(&b, 0, sizeof b);
        const int p = parsed.MarkerParams[m];
        // A parameter for which Params has no entry is sent as NULL: with one entry, a mark that
        // refers to parameter 1 gets NULL, while an empty string in Params stays an empty string.
        b.buffer_type = p < Params.size() ? MYSQL_TYPE_STRING : MYSQL_TYPE_NULL;
        b.buffer = values[m].data();
        b.buffer_length = static_cast<unsigned long>(values[m].size());
    }
    if (mysql_stmt_bind_param(stmt, binds.data()) != 0 || mysql_stmt_execute(stmt) != 0) {
        const QString error = LastError(stmt);
        mysql_stmt_close(stmt);
        throw EDbError(error);
    }
    // From here the query owns the handle and closes it.
    return std::make_unique<TMariaDbStmtQuery>(*this, stmt, true);
}

std::unique_ptr<TDbBatch> TMariaDbConnection::PrepareBatch(const QStringList &Statements, int BatchRows,
                                                           const TDbKeyedRows &Keyed)
{
    return CreateMariaDbBatch(*this, Statements, BatchRows, Keyed);
}

void TMariaDbConnection::StartTransaction()
{
    Run("START TRANSACTION");
    // Set only after the server has accepted the statement, so a failed start leaves no
    // transaction noted.
    FInTransaction = true;
}

void TMariaDbConnection::Commit()
{
    // Cleared before the statement is sent: after a failed COMMIT no transaction is noted any
    // more, and a following Rollback sends nothing.
    FInTransaction = false;
    Run("COMMIT");
}

void TMariaDbConnection::Rollback()
{
    // Without a transaction from StartTransaction this does nothing, so clean-up code can call it
    // unconditionally.
    if (!FInTransaction)
        return;
    FInTransaction = false;
    Run("ROLLBACK");
}

// Reads the version text the server sent when the connection was made, so it needs no round trip.
// MariaDB servers include their name in it.
bool TMariaDbConnection::MariaDbServer() const
{
    const char *version = mysql_get_server_info(FMysql);
    return version && QByteArray(version).contains("MariaDB");
}

// MySQL has no RETURNING, so the clause is empty there and the caller gets no keys back from the
// statement.
QString TMariaDbConnection::ReturningClause(const QStringList &Keys) const
{
    if (!MariaDbServer())
        return QString();
    return TDbConnection::ReturningClause(Keys);
}

std::vector<TDbColumn> TMariaDbConnection::TableKeys(const TDbTableName &Table)
{
    const QString select =
        QStringLiteral("select column_name, column_key = 'PRI', extra like '%auto_increment%' from "
                       "information_schema.columns where ");
    const QString order = QStringLiteral(" and table_name = ? order by ordinal_position");
    // A table named without a schema is looked up in the connection's current database.
    const std::unique_ptr<TDbQuery> q =
        Table.Schema().isEmpty()
            ? Query(select + QStringLiteral("table_schema = database()") + order, {Table.Name()})
            : Query(select + QStringLiteral("table_schema = ?") + order, {Table.Schema(), Table.Name()});
    return ReadTableKeys(*q);
}

// Reads the columns from the catalogue in table order. A table that does not exist gives an empty
// list and no error.
std::vector<TDbColumn> TMariaDbConnection::TableColumns(const QString &Table)
{
    const QStringList parts = SplitQualifiedName(Table);
    std::unique_ptr<TDbQuery> q =
        parts.size() > 1
            ? Query(QStringLiteral("select column_name, data_type, is_nullable, character_maximum_length, "
                                   "numeric_precision, numeric_scale from information_schema.columns "
                                   "where table_schema = ? and table_name = ? order by ordinal_position"),
                    {parts.value(parts.size() - 2), parts.last()})
            : Query(QStringLiteral(
                        "select column_name, data_type, is_nullable, character_maximum_length, "
                        "numeric_precision, numeric_scale from information_schema.columns "
                        "where table_schema = database() and table_name = ? order by ordinal_position"),
                    {parts.last()});
    std::vector<TDbColumn> columns;
    while (q->Next()) {
        TDbColumn column;
        column.Name = q->Text(0);
        // The catalogue gives type names in lower case; upper case matches the names that
        // DescribeField uses.
        column.TypeName = q->Text(1).toUpper();
        column.Class = ValueClassOfTypeName(column.TypeName);
        column.Nullable = q->Text(2) != QLatin1String("NO");
        // This length is already in characters and needs no division. Where a property does not
        // apply the catalogue has NULL, whose empty text converts to 0; so does the 4294967295 of
        // a LONGTEXT, which exceeds an int.
        column.Size = q->Text(3).toInt();
        column.Precision = q->Text(4).toInt();
        column.Scale = q->Text(5).toInt();
        columns.push_back(column);
    }
    return columns;
}

// Looks the columns up in the catalogue first, with names compared regardless of case, so creating
// a loader costs a query on this connection.
std::unique_ptr<TDbLoader> TMariaDbConnection::CreateLoader(const QString &Table, const QStringList &Columns,
                                                            const TDbLoaderOptions &Options)
{
    return std::make_unique<TMariaDbLoader>(
        *this, Table, ChooseLoaderColumns(TableColumns(Table), Table, Columns, Qt::CaseInsensitive), Options);
}

// A backquote inside the name is doubled so that it does not end the quoting: a three-character
// name with one in the middle becomes six characters long.
QString TMariaDbConnection::QuoteName(const QString &Name) const
{
    QString quoted = Name;
    quoted.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}

// The limit is in seconds; 0, also used for negative values, means no limit. It is a session
// setting, which TakeSessionOf copies to lanes on MariaDB. A refusal is swallowed, yet a lost
// connection is still noted, since Run reads its errors through LastError.
void TMariaDbConnection::SetCommandTimeout(int Seconds)
{
    // MariaDB's limit for every statement; a server without it (MySQL) keeps its own.
    try {
        Run(QByteArray("SET SESSION max_statement_time = ") + QByteArray::number(qMax(0, Seconds)));
    } catch (const EDbError &) {
    }
}

} // namespace ferrolin
