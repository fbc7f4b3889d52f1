#include "platform/dbaccess/DbFirebird.h"

#include "platform/dbaccess/DbBackground.h"
#include "platform/dbaccess/DbBatch.h"

#include "foundation/ZelAssert.h"

#include <QHash>

#include <csignal>
#include <cstring>
#include <map>
#include <mutex>

namespace ferrolin {

namespace {

constexpr unsigned short Dialect = SQL_DIALECT_V6;
constexpr short Utf8CharSet = 4;
// The longest statement text a prepare takes (its length travels in 16 bits).
constexpr qsizetype MaxPrepareBytes = 65535;
// The most references to tables (contexts) one statement may hold, as the server counts them
// ("Too many Contexts" past 256).
constexpr int MaxContexts = 255;
// The room of a text bound to a parameter that is not text (a number or a date as text).
constexpr int MinTextRoom = 64;

// An XSQLDA of N variables, with one data area and one null indicator per variable.
class TSqlda
{
public:
    explicit TSqlda(int N = 1) { Resize(N); }

    void Resize(int N)
    {
        N = qMax(1, N);
        FMemory.assign(XSQLDA_LENGTH(N), 0);
        Da()->version = SQLDA_VERSION1;
        Da()->sqln = static_cast<ISC_SHORT>(N);
        FData.assign(static_cast<size_t>(N), QByteArray());
        FNulls.assign(static_cast<size_t>(N), 0);
    }
    XSQLDA *Da() { return reinterpret_cast<XSQLDA *>(FMemory.data()); }
    int Count() { return Da()->sqld; }
    XSQLVAR &Var(int I) { return Da()->sqlvar[I]; }
    // Gives variable I a data area of Size bytes and its indicator.
    char *Area(int I, int Size)
    {
        QByteArray &data = FData[static_cast<size_t>(I)];
        if (data.size() < Size + 8)
            data.resize(Size + 8);
        XSQLVAR &v = Var(I);
        v.sqldata = data.data();
        v.sqlind = &FNulls[static_cast<size_t>(I)];
        return data.data();
    }
    ISC_SHORT &Null(int I) { return FNulls[static_cast<size_t>(I)]; }

private:
    std::vector<char> FMemory;
    std::vector<QByteArray> FData;
    std::vector<ISC_SHORT> FNulls;
};

// Marks a statement call of the attachment for TFbConnection::Cancel while it runs.
class TStatementCall
{
public:
    explicit TStatementCall(TFbConnection &Connection)
        : FConnection(Connection)
    {
        FConnection.BeginStatementCall();
    }
    ~TStatementCall() { FConnection.EndStatementCall(); }
    TStatementCall(const TStatementCall &) = delete;
    TStatementCall &operator=(const TStatementCall &) = delete;

private:
    TFbConnection &FConnection;
};

// The client library puts SIGTERM and SIGINT handlers of its own in place when it attaches: they
// shut every attachment down at once, under a load that goes on counting rows the server never
// kept. The handlers the program had are put back once the attachment is made, and a shutdown the
// library would still start on a signal is refused, so that the program alone decides how a stop
// ends its load.
class TKeepSignalHandlers
{
public:
    TKeepSignalHandlers()
    {
        static std::once_flag refused;
        std::call_once(refused, [] {
            ISC_STATUS_ARRAY status;
            fb_shutdown_callback(status, &RefuseSignalShutdown, fb_shut_confirmation, nullptr);
        });
        for (size_t i = 0; i < std::size(Signals); ++i)
            sigaction(Signals[i], nullptr, &FSaved[i]);
    }
    ~TKeepSignalHandlers()
    {
        for (size_t i = 0; i < std::size(Signals); ++i)
            sigaction(Signals[i], &FSaved[i], nullptr);
    }
    TKeepSignalHandlers(const TKeepSignalHandlers &) = delete;
    TKeepSignalHandlers &operator=(const TKeepSignalHandlers &) = delete;

private:
    static int RefuseSignalShutdown(const int Reason, const int, void *)
    {
        return Reason == fb_shutrsn_signal;
    }

    static constexpr int Signals[] = {SIGTERM, SIGINT};
    struct sigaction FSaved[std::size(Signals)] = {};
};

QString DecimalText(qint64 Value, int Scale)
{
    if (Scale >= 0)
        return QString::number(Value);
    const bool negative = Value < 0;
    QString digits = QString::number(Value).remove(QLatin1Char('-'));
    const int places = -Scale;
    if (digits.size() <= places)
        digits.prepend(QString(places - digits.size() + 1, QLatin1Char('0')));
    digits.insert(digits.size() - places, QLatin1Char('.'));
    return negative ? QLatin1Char('-') + digits : digits;
}

QString TwoDigits(int V)
{
    return QStringLiteral("%1").arg(V, 2, 10, QLatin1Char('0'));
}

QString DateText(const ISC_DATE &Date)
{
    tm t{};
    isc_decode_sql_date(&Date, &t);
    return QStringLiteral("%1-%2-%3")
        .arg(t.tm_year + 1900, 4, 10, QLatin1Char('0'))
        .arg(TwoDigits(t.tm_mon + 1), TwoDigits(t.tm_mday));
}

QString TimeText(const ISC_TIME &Time)
{
    const unsigned int units = Time; // 1/10000 s since midnight
    QString text = QStringLiteral("%1:%2:%3")
                       .arg(TwoDigits(static_cast<int>(units / 36000000)),
                            TwoDigits(static_cast<int>(units / 600000 % 60)),
                            TwoDigits(static_cast<int>(units / 10000 % 60)));
    const unsigned int millis = units % 10000 / 10;
    if (millis != 0)
        text += QStringLiteral(".%1").arg(millis, 3, 10, QLatin1Char('0'));
    return text;
}

TDbColumn DescribeVar(const XSQLVAR &V)
{
    TDbColumn column;
    const char *name = V.aliasname_length > 0 ? V.aliasname : V.sqlname;
    const short length = V.aliasname_length > 0 ? V.aliasname_length : V.sqlname_length;
    column.Name = QString::fromUtf8(name, length);
    column.Nullable = (V.sqltype & 1) != 0;
    column.Scale = -V.sqlscale;
    column.Size = V.sqllen;
    const auto set = [&](const char *Type, TDbValueClass Class) {
        column.TypeName = QLatin1String(Type);
        column.Class = Class;
    };
    const bool scaled = V.sqlscale < 0;
    switch (V.sqltype & ~1) {
    case SQL_SHORT:
        scaled ? set("NUMERIC", TDbValueClass::Numeric) : set("SMALLINT", TDbValueClass::Integer);
        break;
    case SQL_LONG:
        scaled ? set("NUMERIC", TDbValueClass::Numeric) : set("INTEGER", TDbValueClass::Integer);
        break;
    case SQL_INT64:
        scaled ? set("NUMERIC", TDbValueClass::Numeric) : set("BIGINT", TDbValueClass::LargeInt);
        break;
    case SQL_FLOAT:
        set("FLOAT", TDbValueClass::Float);
        break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        set("DOUBLE PRECISION", TDbValueClass::Float);
        break;
    case SQL_TYPE_DATE:
        set("DATE", TDbValueClass::Date);
        break;
    case SQL_TYPE_TIME:
        set("TIME", TDbValueClass::Time);
        break;
    case SQL_TIMESTAMP:
        set("TIMESTAMP", TDbValueClass::DateTime);
        break;
    case SQL_TEXT:
        set("CHAR", TDbValueClass::Text);
        column.Size = V.sqllen / 4;
        break;
    case SQL_VARYING:
        set("VARCHAR", TDbValueClass::Text);
        column.Size = V.sqllen / 4;
        break;
    case SQL_BLOB:
        V.sqlsubtype == 1 ? set("BLOB SUB_TYPE TEXT", TDbValueClass::Memo) : set("BLOB", TDbValueClass::Blob);
        break;
    case SQL_BOOLEAN:
        set("BOOLEAN", TDbValueClass::Boolean);
        break;
    default:
        set("OTHER", TDbValueClass::Other);
        break;
    }
    if (scaled)
        column.Precision = (V.sqltype & ~1) == SQL_SHORT ? 4 : (V.sqltype & ~1) == SQL_LONG ? 9 : 18;
    return column;
}

// A prepared DSQL statement with its input and output descriptions.
class TFbStmt
{
public:
    TFbStmt(TFbConnection &Connection, const QString &Sql)
        : FConnection(Connection)
    {
        const QByteArray text = Sql.toUtf8();
        // Cut, it would be another statement, or none.
        if (text.size() > MaxPrepareBytes)
            throw EDbError(QStringLiteral("The statement is %1 bytes long; Firebird prepares statements of "
                                          "at most %2 bytes")
                               .arg(text.size())
                               .arg(MaxPrepareBytes));
        ISC_STATUS_ARRAY status;
        FConnection.CheckCall((isc_dsql_allocate_statement(status, Connection.Database(), &FHandle), status));
        // A transaction is needed to prepare; the statement outlives it.
        isc_tr_handle own = 0;
        isc_tr_handle *tr = Connection.Transaction();
        if (!*tr) {
            Connection.Begin(own, true);
            tr = &own;
        }
        isc_dsql_prepare(status, tr, &FHandle, static_cast<unsigned short>(text.size()), text.constData(),
                         Dialect, FOut.Da());
        const bool failed = status[0] == 1 && status[1] != 0;
        QString error = failed ? TFbConnection::StatusText(status) : QString();
        // The prepare may be the call that finds the attachment gone.
        if (failed)
            FConnection.NoteFailure(status);
        if (own) {
            ISC_STATUS_ARRAY ignored;
            isc_commit_transaction(ignored, &own);
        }
        if (failed) {
            Free();
            throw EDbError(error);
        }
        if (FOut.Count() > FOut.Da()->sqln) {
            FOut.Resize(FOut.Count());
            FConnection.CheckCall((isc_dsql_describe(status, &FHandle, Dialect, FOut.Da()), status));
        }
        FConnection.CheckCall((isc_dsql_describe_bind(status, &FHandle, Dialect, FIn.Da()), status));
        if (FIn.Count() > FIn.Da()->sqln) {
            FIn.Resize(FIn.Count());
            FConnection.CheckCall((isc_dsql_describe_bind(status, &FHandle, Dialect, FIn.Da()), status));
        }
        FOriginalTypes.resize(static_cast<size_t>(FIn.Count()));
        for (int i = 0; i < FIn.Count(); ++i) {
            FOriginalTypes[static_cast<size_t>(i)] = FIn.Var(i);
            SetNull(i);
        }
        PrepareOutput();
        static const char items[] = {isc_info_sql_stmt_type};
        char buffer[16] = {};
        FConnection.CheckCall(
            (isc_dsql_sql_info(status, &FHandle, sizeof items, items, sizeof buffer, buffer), status));
        if (buffer[0] == isc_info_sql_stmt_type)
            FType = isc_vax_integer(buffer + 3, static_cast<short>(isc_vax_integer(buffer + 1, 2)));
    }

    ~TFbStmt() { Free(); }

    TFbConnection &Connection() { return FConnection; }
    int ParamCount() { return FIn.Count(); }
    int ColumnCount() { return FOut.Count(); }
    bool ReturnsRows() const
    {
        return FType == isc_info_sql_stmt_select || FType == isc_info_sql_stmt_select_for_upd;
    }
    XSQLVAR &Out(int I) { return FOut.Var(I); }
    const XSQLVAR &OriginalIn(int I) const { return FOriginalTypes[static_cast<size_t>(I)]; }

    // A null keeps the type the parameter was last given (at first its own): the server parses
    // the layout of the parameters again whenever it changes from one execution to the next.
    void SetNull(int I)
    {
        XSQLVAR &v = FIn.Var(I);
        if (!v.sqldata) {
            v.sqltype = static_cast<ISC_SHORT>(OriginalIn(I).sqltype | 1);
            FIn.Area(I, v.sqllen + ((v.sqltype & ~1) == SQL_VARYING ? 2 : 0));
        }
        FIn.Null(I) = -1;
        FBlobs.erase(I);
    }
    void SetInt64(int I, qint64 Value)
    {
        XSQLVAR &v = FIn.Var(I);
        v.sqltype = static_cast<ISC_SHORT>(SQL_INT64 | 1);
        v.sqlscale = 0;
        v.sqllen = sizeof(ISC_INT64);
        std::memcpy(FIn.Area(I, v.sqllen), &Value, sizeof Value);
        FIn.Null(I) = 0;
        FBlobs.erase(I);
    }
    void SetDouble(int I, double Value)
    {
        XSQLVAR &v = FIn.Var(I);
        v.sqltype = static_cast<ISC_SHORT>(SQL_DOUBLE | 1);
        v.sqlscale = 0;
        v.sqllen = sizeof(double);
        std::memcpy(FIn.Area(I, v.sqllen), &Value, sizeof Value);
        FIn.Null(I) = 0;
        FBlobs.erase(I);
    }
    // A time stamp in the parameter's own type (a date or time parameter takes its part).
    void SetTimeStamp(int I, const TSQLTimeStamp &Value)
    {
        tm t{};
        t.tm_year = Value.Year - 1900;
        t.tm_mon = Value.Month - 1;
        t.tm_mday = Value.Day;
        t.tm_hour = Value.Hour;
        t.tm_min = Value.Minute;
        t.tm_sec = Value.Second;
        const ISC_TIME fraction = static_cast<ISC_TIME>(Value.Fraction % 1000) * 10;
        XSQLVAR &v = FIn.Var(I);
        v.sqlscale = 0;
        switch (OriginalIn(I).sqltype & ~1) {
        case SQL_TYPE_DATE: {
            ISC_DATE d;
            isc_encode_sql_date(&t, &d);
            v.sqltype = static_cast<ISC_SHORT>(SQL_TYPE_DATE | 1);
            v.sqllen = sizeof d;
            std::memcpy(FIn.Area(I, v.sqllen), &d, sizeof d);
            break;
        }
        case SQL_TYPE_TIME: {
            ISC_TIME d;
            isc_encode_sql_time(&t, &d);
            d += fraction;
            v.sqltype = static_cast<ISC_SHORT>(SQL_TYPE_TIME | 1);
            v.sqllen = sizeof d;
            std::memcpy(FIn.Area(I, v.sqllen), &d, sizeof d);
            break;
        }
        default: {
            ISC_TIMESTAMP d;
            isc_encode_timestamp(&t, &d);
            d.timestamp_time += fraction;
            v.sqltype = static_cast<ISC_SHORT>(SQL_TIMESTAMP | 1);
            v.sqllen = sizeof d;
            std::memcpy(FIn.Area(I, v.sqllen), &d, sizeof d);
            break;
        }
        }
        FIn.Null(I) = 0;
        FBlobs.erase(I);
    }
    // Text for any parameter but a blob: the server converts it to the parameter's type. A date
    // parameter takes the date of a time stamp text.
    void SetText(int I, QByteArray Utf8)
    {
        const int type = OriginalIn(I).sqltype & ~1;
        if (type == SQL_BLOB) {
            SetBlob(I, Utf8);
            return;
        }
        if (type == SQL_TYPE_DATE && Utf8.size() > 10 && (Utf8.at(10) == ' ' || Utf8.at(10) == 'T'))
            Utf8.truncate(10);
        XSQLVAR &v = FIn.Var(I);
        const int length = static_cast<int>(qMin<qsizetype>(Utf8.size(), 32765));
        // The room of a text is its column's where the text fits, so that texts of other lengths
        // keep the parameters' layout; only the text's own bytes travel.
        const XSQLVAR &original = OriginalIn(I);
        const bool text = (original.sqltype & ~1) == SQL_VARYING || (original.sqltype & ~1) == SQL_TEXT;
        const int room = qMax(length, text ? int(original.sqllen) : MinTextRoom);
        v.sqltype = static_cast<ISC_SHORT>(SQL_VARYING | 1);
        v.sqlscale = 0;
        v.sqlsubtype = Utf8CharSet;
        v.sqllen = static_cast<ISC_SHORT>(room);
        char *area = FIn.Area(I, room + 2);
        const ISC_USHORT l = static_cast<ISC_USHORT>(length);
        std::memcpy(area, &l, 2);
        std::memcpy(area + 2, Utf8.constData(), static_cast<size_t>(length));
        FIn.Null(I) = 0;
        FBlobs.erase(I);
    }
    // Bytes for a blob parameter; the blob is created when the statement runs.
    void SetBlob(int I, const QByteArray &Bytes)
    {
        XSQLVAR &v = FIn.Var(I);
        v.sqltype = static_cast<ISC_SHORT>(SQL_BLOB | 1);
        v.sqllen = sizeof(ISC_QUAD);
        v.sqlsubtype = OriginalIn(I).sqlsubtype;
        FIn.Area(I, sizeof(ISC_QUAD));
        FIn.Null(I) = 0;
        FBlobs[I] = Bytes;
    }

    // Runs the statement in Tr; a procedure's output row goes to the output area.
    void Execute(isc_tr_handle &Tr)
    {
        ISC_STATUS_ARRAY status;
        for (auto &[Index, Bytes] : FBlobs) {
            isc_blob_handle blob = 0;
            ISC_QUAD id{};
            FConnection.CheckCall(
                (isc_create_blob2(status, FConnection.Database(), &Tr, &blob, &id, 0, nullptr), status));
            for (qsizetype at = 0; at < Bytes.size(); at += 32768) {
                const unsigned short piece =
                    static_cast<unsigned short>(qMin<qsizetype>(Bytes.size() - at, 32768));
                isc_put_segment(status, &blob, piece, Bytes.constData() + at);
                if (status[0] == 1 && status[1] != 0) {
                    ISC_STATUS_ARRAY ignored;
                    isc_cancel_blob(ignored, &blob);
                    FConnection.CheckCall(status);
                }
            }
            FConnection.CheckCall((isc_close_blob(status, &blob), status));
            std::memcpy(FIn.Var(Index).sqldata, &id, sizeof id);
        }
        {
            const TStatementCall call(FConnection);
            if (ReturnsRows())
                isc_dsql_execute(status, &Tr, &FHandle, Dialect, FIn.Da());
            else
                isc_dsql_execute2(status, &Tr, &FHandle, Dialect, FIn.Da(),
                                  FOut.Count() > 0 ? FOut.Da() : nullptr);
        }
        FConnection.CheckCall(status);
    }

    // The rows the last execution changed.
    qint64 ChangedRows()
    {
        static const char items[] = {isc_info_sql_records};
        char buffer[64] = {};
        ISC_STATUS_ARRAY status;
        isc_dsql_sql_info(status, &FHandle, sizeof items, items, sizeof buffer, buffer);
        if (status[0] == 1 && status[1] != 0)
            return 0;
        qint64 count = 0;
        const char *p = buffer;
        if (*p != isc_info_sql_records)
            return 0;
        p += 3;
        while (*p != isc_info_end && p < buffer + sizeof buffer - 7) {
            const char item = *p++;
            const short length = static_cast<short>(isc_vax_integer(p, 2));
            p += 2;
            if (item == isc_info_req_insert_count || item == isc_info_req_update_count ||
                item == isc_info_req_delete_count)
                count += isc_vax_integer(p, length);
            p += length;
        }
        return count;
    }

    // Fetches the next row of an open cursor into the output area; false at the end.
    bool Fetch()
    {
        ISC_STATUS_ARRAY status;
        ISC_STATUS rc = 0;
        {
            const TStatementCall call(FConnection);
            rc = isc_dsql_fetch(status, &FHandle, Dialect, FOut.Da());
        }
        if (rc == 100)
            return false;
        FConnection.CheckCall(status);
        return true;
    }

    void CloseCursor()
    {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &FHandle, DSQL_close);
    }

    bool OutNull(int I) { return (Out(I).sqltype & 1) && *Out(I).sqlind < 0; }

    // The value of an INTEGER output column.
    qint64 OutInteger(int I)
    {
        FERROLIN_ASSERT((Out(I).sqltype & ~1) == SQL_LONG, "an integer output is read as one");
        ISC_LONG x;
        std::memcpy(&x, Out(I).sqldata, sizeof x);
        return x;
    }

    // The value of output column I as text.
    QString OutText(int I, isc_tr_handle &Tr)
    {
        const XSQLVAR &v = Out(I);
        const char *d = v.sqldata;
        switch (v.sqltype & ~1) {
        case SQL_TEXT:
            return QString::fromUtf8(d, v.sqllen);
        case SQL_VARYING: {
            ISC_USHORT l;
            std::memcpy(&l, d, 2);
            return QString::fromUtf8(d + 2, l);
        }
        case SQL_SHORT: {
            ISC_SHORT x;
            std::memcpy(&x, d, sizeof x);
            return DecimalText(x, v.sqlscale);
        }
        case SQL_LONG: {
            ISC_LONG x;
            std::memcpy(&x, d, sizeof x);
            return DecimalText(x, v.sqlscale);
        }
        case SQL_INT64: {
            ISC_INT64 x;
            std::memcpy(&x, d, sizeof x);
            return DecimalText(x, v.sqlscale);
        }
        case SQL_FLOAT: {
            float x;
            std::memcpy(&x, d, sizeof x);
            return QString::number(static_cast<double>(x), 'g', 7);
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double x;
            std::memcpy(&x, d, sizeof x);
            return QString::number(x, 'g', 15);
        }
        case SQL_TYPE_DATE: {
            ISC_DATE x;
            std::memcpy(&x, d, sizeof x);
            return DateText(x);
        }
        case SQL_TYPE_TIME: {
            ISC_TIME x;
            std::memcpy(&x, d, sizeof x);
            return TimeText(x);
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP x;
            std::memcpy(&x, d, sizeof x);
            return DateText(x.timestamp_date) + QLatin1Char(' ') + TimeText(x.timestamp_time);
        }
        case SQL_BOOLEAN:
            return *d ? QStringLiteral("True") : QStringLiteral("False");
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, d, sizeof id);
            const QByteArray bytes = ReadBlob(id, Tr);
            return v.sqlsubtype == 1 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
        }
        default:
            return QString();
        }
    }

private:
    void PrepareOutput()
    {
        for (int i = 0; i < FOut.Count(); ++i) {
            XSQLVAR &v = FOut.Var(i);
            int size = v.sqllen;
            if ((v.sqltype & ~1) == SQL_VARYING)
                size += 2;
            FOut.Area(i, size);
        }
    }

    QByteArray ReadBlob(ISC_QUAD Id, isc_tr_handle &Tr)
    {
        ISC_STATUS_ARRAY status;
        isc_blob_handle blob = 0;
        FConnection.CheckCall(
            (isc_open_blob2(status, FConnection.Database(), &Tr, &blob, &Id, 0, nullptr), status));
        QByteArray bytes;
        char buffer[16384];
        for (;;) {
            unsigned short got = 0;
            const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof buffer, buffer);
            if (rc != 0 && rc != isc_segment)
                break;
            bytes.append(buffer, got);
        }
        ISC_STATUS_ARRAY ignored;
        isc_close_blob(ignored, &blob);
        return bytes;
    }

    void Free()
    {
        if (FHandle) {
            ISC_STATUS_ARRAY status;
            isc_dsql_free_statement(status, &FHandle, DSQL_drop);
            FHandle = 0;
        }
    }

    TFbConnection &FConnection;
    isc_stmt_handle FHandle = 0;
    TSqlda FIn;
    TSqlda FOut;
    std::vector<XSQLVAR> FOriginalTypes;
    std::map<int, QByteArray> FBlobs;
    int FType = 0;
};

// Runs Work in the caller's transaction, or in one of its own committed when Work ends (rolled
// back when it fails).
template<typename Work>
void RunInTransaction(TFbConnection &Connection, Work &&Run)
{
    isc_tr_handle *tr = Connection.Transaction();
    if (*tr) {
        Run(*tr);
        return;
    }
    isc_tr_handle own = 0;
    Connection.Begin(own, false);
    try {
        Run(own);
    } catch (...) {
        ISC_STATUS_ARRAY ignored;
        isc_rollback_transaction(ignored, &own);
        throw;
    }
    ISC_STATUS_ARRAY status;
    Connection.CheckCall((isc_commit_transaction(status, &own), status));
}

class TFbQuery : public TDbQuery
{
public:
    // Takes over a statement whose parameters are bound.
    explicit TFbQuery(std::shared_ptr<TFbStmt> Stmt)
        : FStmt(std::move(Stmt))
    {
        TFbConnection &connection = FStmt->Connection();
        std::vector<TDbColumn> columns;
        for (int i = 0; i < FStmt->ColumnCount(); ++i)
            columns.push_back(DescribeVar(FStmt->Out(i)));
        SetColumns(std::move(columns));
        FTr = connection.Transaction();
        if (!*FTr) {
            connection.Begin(FOwn, !FStmt->ReturnsRows() ? false : true);
            FTr = &FOwn;
        }
        FStmt->Execute(*FTr);
        FProcedureRow = !FStmt->ReturnsRows() && FStmt->ColumnCount() > 0;
        FOpen = FStmt->ReturnsRows();
    }

    ~TFbQuery() override
    {
        if (FOpen)
            FStmt->CloseCursor();
        if (FOwn) {
            ISC_STATUS_ARRAY ignored;
            isc_commit_transaction(ignored, &FOwn);
        }
    }

    bool Next() override
    {
        if (FProcedureRow) {
            // An executed procedure's one output row.
            FProcedureRow = false;
            Take();
            return true;
        }
        if (!FOpen)
            return false;
        if (!FStmt->Fetch()) {
            FStmt->CloseCursor();
            FOpen = false;
            return false;
        }
        Take();
        return true;
    }

private:
    void Take()
    {
        for (int i = 0; i < ColumnCount(); ++i) {
            const size_t c = static_cast<size_t>(i);
            FNulls[c] = FStmt->OutNull(i);
            if (FNulls[c])
                FValues[c].clear();
            else
                FValues[c] = FStmt->OutText(i, *FTr);
        }
    }

    std::shared_ptr<TFbStmt> FStmt;
    isc_tr_handle FOwn = 0;
    isc_tr_handle *FTr = nullptr;
    bool FOpen = false;
    bool FProcedureRow = false;
};

class TFbStatement : public TDbStatement
{
public:
    TFbStatement(TFbConnection &Connection, const QString &Sql)
        : FConnection(Connection)
    {
        TParsedStatement parsed = ParseStatementParameters(Sql, TMarkerStyle::Question, TSqlSyntax::Standard);
        FStmt = std::make_shared<TFbStmt>(Connection, parsed.Text);
        FMarkerParams = std::move(parsed.MarkerParams);
        SetParameters(Sql, std::move(parsed.Names));
    }

    void BindNull(int Index) override
    {
        ForMarkers(Index, [&](int M) { FStmt->SetNull(M); });
        RememberText(Index, QString());
    }
    void BindInt64(int Index, qint64 Value) override
    {
        ForMarkers(Index, [&](int M) { FStmt->SetInt64(M, Value); });
        RememberNumber(Index, Value);
    }
    void BindDouble(int Index, double Value) override
    {
        ForMarkers(Index, [&](int M) { FStmt->SetDouble(M, Value); });
        RememberNumber(Index, Value);
    }
    void BindText(int Index, QStringView Value) override
    {
        const QByteArray bytes = Value.toUtf8();
        ForMarkers(Index, [&](int M) { FStmt->SetText(M, bytes); });
        RememberText(Index, Value);
    }
    void BindTimeStamp(int Index, const TSQLTimeStamp &Value) override
    {
        ForMarkers(Index, [&](int M) { FStmt->SetTimeStamp(M, Value); });
        RememberText(Index, TimeStampText(Value));
    }
    void BindBlob(int Index, const QByteArray &Value) override
    {
        ForMarkers(Index, [&](int M) { FStmt->SetBlob(M, Value); });
        RememberText(Index, QString::fromLatin1(Value.toHex()));
    }

    qint64 Execute() override
    {
        qint64 rows = 0;
        RunInTransaction(FConnection, [&](isc_tr_handle &Tr) {
            FStmt->Execute(Tr);
            rows = FStmt->ChangedRows();
            if (FStmt->ReturnsRows())
                FStmt->CloseCursor();
        });
        return rows;
    }

    std::unique_ptr<TDbQuery> Open() override { return std::make_unique<TFbQuery>(FStmt); }

private:
    template<typename Set>
    void ForMarkers(int Index, Set &&Apply)
    {
        CheckIndex(Index);
        for (size_t m = 0; m < FMarkerParams.size(); ++m)
            if (FMarkerParams[m] == Index)
                Apply(static_cast<int>(m));
    }

    TFbConnection &FConnection;
    std::shared_ptr<TFbStmt> FStmt;
    std::vector<int> FMarkerParams;
};

// One INSERT prepared once and run per row, in a transaction per batch: a refused row is undone
// by the server alone (every statement runs behind its own savepoint), so it is reported at once
// and the batch goes on. The rows of the open transaction are pending until it is committed; when
// the server refuses the commit, each of them is reported refused with its message, once. When the
// attachment is lost, they stay pending, never written, and the loss is raised, as the other
// backends' loaders do: the caller rejects them under the one message of the loss.
class TFbLoader : public TDbLoader
{
public:
    TFbLoader(TFbConnection &Connection, const QString &Table, std::vector<TDbColumn> Columns,
              const TDbLoaderOptions &Options)
        : FConnection(Connection)
        , FBatchRows(qMax(1, Options.BatchRows))
    {
        FColumns = std::move(Columns);
        FStmt = std::make_unique<TFbStmt>(Connection, InsertStatement(Connection, Table, FColumns));
        for (int i = 0; i < ColumnCount(); ++i)
            FStmt->SetNull(i);
    }

    ~TFbLoader() override
    {
        if (FTr) {
            ISC_STATUS_ARRAY ignored;
            isc_rollback_transaction(ignored, &FTr);
        }
    }

    qint64 PendingRows() const override { return static_cast<qint64>(FBatchTags.size()); }

    void SetNull(int Column) override { FStmt->SetNull(Column); }
    void SetText(int Column, QStringView Value) override { FStmt->SetText(Column, Value.toUtf8()); }

    void EndRow(qint64 Tag) override
    {
        if (!FTr)
            FConnection.Begin(FTr, false);
        try {
            FStmt->Execute(FTr);
            ++FRowsWritten;
            FBatchTags.push_back(Tag);
        } catch (const EDbError &e) {
            RowFailed(Tag, e.message());
        }
        for (int i = 0; i < ColumnCount(); ++i)
            FStmt->SetNull(i);
        // The row that found the attachment gone has been reported: the batch stays pending.
        if (++FBatchCount >= FBatchRows && FConnection.Alive())
            CommitBatch();
    }

    void Finish() override { CommitBatch(); }

private:
    void CommitBatch()
    {
        FBatchCount = 0;
        if (!FTr)
            return;
        ISC_STATUS_ARRAY status;
        isc_commit_transaction(status, &FTr);
        if (status[0] == 1 && status[1] != 0) {
            const QString message = TFbConnection::StatusText(status);
            FConnection.NoteFailure(status);
            ISC_STATUS_ARRAY ignored;
            isc_rollback_transaction(ignored, &FTr);
            FTr = 0;
            FRowsWritten -= static_cast<qint64>(FBatchTags.size());
            if (!FConnection.Alive())
                throw EDbError(message);
            std::vector<qint64> tags;
            tags.swap(FBatchTags);
            // Reported here alone: raising too would report the batch a second time.
            for (const qint64 tag : tags)
                RowFailed(tag, message);
            return;
        }
        FTr = 0;
        FBatchTags.clear();
    }

    TFbConnection &FConnection;
    std::unique_ptr<TFbStmt> FStmt;
    isc_tr_handle FTr = 0;
    int FBatchRows;
    int FBatchCount = 0;
    // The rows the open transaction wrote.
    std::vector<qint64> FBatchTags;
};

// Keyed rows (TDbKeyedRows) in batches: each batch is one transaction of a few EXECUTE BLOCK
// statements, each of which runs the rows of up to MaxBlockRows rows in source order, every row
// with its own statements (add or update: the update, and the insert when it found no row), so
// that a row sees the rows before it and decides by its key as a row of statements does. The
// block gives back each row's count. A block the server refuses undoes itself; the batch is then
// rolled back and runs row by row, through the block of one row, where a refused row is undone
// alone and the rows before it are committed (TDbRowBatch). Batches may run on attachments of their
// own at once (lanes) where the target allows it; each attachment has its own blocks.
class TFbBatch : public TDbRowBatch
{
public:
    // Rows of one block at most; fewer where the statements of its rows would hold more references
    // to tables than a statement takes, or its text would pass the length a prepare takes.
    static constexpr int MaxBlockRows = 128;
    // Attachments at most that write one table at once: a third made the server's threads wait on
    // each other more than it gained (measured on the add or update of 200,000 rows).
    static constexpr int MaxLanes = 2;

    // Null when the rows cannot run so (no key, or nothing to set).
    static std::unique_ptr<TDbBatch> Create(TFbConnection &Connection, const QStringList &Statements,
                                            int BatchRows, const TDbKeyedRows &Keyed)
    {
        const QString sql = Statements.join(QLatin1Char(';'));
        auto batch = std::unique_ptr<TFbBatch>(new TFbBatch(
            Connection, sql,
            ParseStatementParameters(sql, TMarkerStyle::Question, TSqlSyntax::Standard).Names, BatchRows));
        // A batch that is not handed over is closed here: nobody else will.
        bool prepared = false;
        try {
            prepared = batch->PrepareRows(Keyed);
        } catch (...) {
            batch->Close();
            throw;
        }
        if (!prepared) {
            batch->Close();
            return nullptr;
        }
        return batch;
    }

    ~TFbBatch() override { FERROLIN_ASSERT(FClosed, "the owner closes the batch before it goes"); }

    void Close() override
    {
        FERROLIN_ASSERT(!FClosed, "a batch is closed once");
        FClosed = true;
        DropWhole();
        for (TLane &lane : FLanes)
            Rollback(lane);
        FLanes.clear();
    }

protected:
    TRun Run(const std::deque<TRow> &Rows) override
    {
        TRun run;
        TLane &lane = FLanes.front();
        FConnection.Begin(lane.Tr, false);
        TFbStmt &block = Block(lane, 1);
        for (const TRow &row : Rows) {
            try {
                Bind(block, 0, row);
                Execute(lane, block);
            } catch (const EDbError &e) {
                if (!FConnection.Alive()) {
                    Rollback(lane);
                    throw;
                }
                run.FailedAt = qsizetype(run.Counts.size());
                run.Message = e.message();
                break;
            }
            run.Counts.push_back(RowCounts(block, 0));
        }
        const QString refusal = Commit(lane);
        if (!refusal.isNull()) {
            run.Counts.clear();
            run.FailedAt = -1;
            run.Message = refusal;
            return run;
        }
        run.Committed = qsizetype(run.Counts.size());
        return run;
    }

    bool Whole(const std::deque<TRow> &Rows, std::vector<std::vector<qint64>> &Counts) override
    {
        return WholeOn(0, Rows, Counts) && CommitOn(0);
    }

    bool WholeOn(int Lane, const std::deque<TRow> &Rows, std::vector<std::vector<qint64>> &Counts) override
    {
        TLane &lane = FLanes[size_t(Lane)];
        Counts.clear();
        Counts.reserve(Rows.size());
        lane.Connection->Begin(lane.Tr, false);
        try {
            for (size_t first = 0; first < Rows.size();) {
                // The largest block that the rows left fill.
                int size = FBlockRows;
                while (size_t(size) > Rows.size() - first)
                    size /= 2;
                TFbStmt &block = Block(lane, size);
                for (int r = 0; r < size; ++r)
                    Bind(block, r, Rows[first + size_t(r)]);
                Execute(lane, block);
                for (int r = 0; r < size; ++r)
                    Counts.push_back(RowCounts(block, r));
                first += size_t(size);
            }
        } catch (const EDbError &) {
            Rollback(lane);
            if (!lane.Connection->Alive())
                throw;
            return false;
        }
        return true;
    }

    bool CommitOn(int Lane) override { return Commit(FLanes[size_t(Lane)]).isNull(); }
    void RollbackOn(int Lane) override { Rollback(FLanes[size_t(Lane)]); }
    TDbConnection *LaneConnection(int Lane) override { return FLanes[size_t(Lane)].Connection; }

    int OpenLanes(int Lanes, QString &Why) override
    {
        if (!LanesKeepMeaning(Why))
            return 1;
        while (int(FLanes.size()) < qMin(Lanes, MaxLanes)) {
            TLane lane;
            try {
                lane.Own = FConnection.OpenLane();
                lane.Connection = lane.Own.get();
                Block(lane, FBlockRows);
            } catch (const EDbError &e) {
                // Fewer lanes: the batches run on those there are.
                Why = QStringLiteral("another attachment could not be opened (%1)").arg(e.message());
                break;
            }
            FLanes.push_back(std::move(lane));
        }
        return int(FLanes.size());
    }

private:
    TFbBatch(TFbConnection &Connection, const QString &Sql, QStringList Names, int BatchRows)
        : TDbRowBatch(Sql, std::move(Names), BatchRows)
        , FConnection(Connection)
    {
        FLanes.emplace_back();
        FLanes.front().Connection = &Connection;
    }

    // An attachment the batches run on, with the blocks prepared there and its open transaction.
    struct TLane
    {
        TFbConnection *Connection = nullptr;
        // The lane's own attachment; null on the batch's own connection.
        std::unique_ptr<TFbConnection> Own;
        // Before the attachment they were prepared on goes.
        std::map<int, std::unique_ptr<TFbStmt>> Blocks;
        isc_tr_handle Tr = 0;
    };

    // Whether the rows keep their meaning run on several attachments at once: where the table
    // allows it, and, for add or update, when a unique index is on exactly the key columns, so
    // that a row inserted by a batch not yet committed makes a later batch that inserts its key
    // wait for it and fail, to run again after it, rather than insert the key a second time.
    bool LanesKeepMeaning(QString &Reason)
    {
        QStringList columns;
        QStringList keys;
        for (const TDbKeyedRows::TColumn &column : FKeyed.Columns) {
            columns << column.Name;
            if (column.Key)
                keys << column.Name;
        }
        try {
            if (!FConnection.LaneSafe(FTable, columns, Reason))
                return false;
            if (FAction != TDbKeyedRows::TAction::AddOrUpdate)
                return true;
            std::unique_ptr<TDbQuery> q = FConnection.Query(
                QStringLiteral(
                    "select trim(i.rdb$index_name), trim(s.rdb$field_name) from rdb$indices i join "
                    "rdb$index_segments s on s.rdb$index_name = i.rdb$index_name where "
                    "i.rdb$relation_name = ? and i.rdb$unique_flag = 1 and "
                    "coalesce(i.rdb$index_inactive, 0) = 0"),
                {TFbConnection::StoredName(FTable)});
            QHash<QString, QStringList> indexes;
            while (q->Next())
                indexes[q->Text(0)] << q->Text(1);
            keys.sort();
            for (QStringList index : std::as_const(indexes)) {
                index.sort();
                if (index == keys)
                    return true;
            }
        } catch (const EDbError &e) {
            Reason = e.message();
            return false;
        }
        Reason = QStringLiteral("no unique index is on the key columns");
        return false;
    }

    // The columns of the blocks' rows, when the rows can run as blocks.
    bool PrepareRows(const TDbKeyedRows &Keyed)
    {
        const std::vector<const TDbKeyedRows::TColumn *> columns = KeyedColumns(Keyed);
        if (columns.empty())
            return false;
        FAction = Keyed.Action;
        FTable = Keyed.Table;
        FKeyed = Keyed;
        bool keyed = false;
        bool set = false;
        for (const TDbKeyedRows::TColumn *column : columns) {
            FColumnNames << FConnection.QuoteName(column->Name);
            FKeys.push_back(column->Key);
            (column->Key ? keyed : set) = true;
        }
        if (!keyed || (FAction != TDbKeyedRows::TAction::Delete && !set))
            return false;
        FBlockRows = qMin(MaxBlockRows, MaxContexts / ContextsPerRow());
        while (FBlockRows > 1 && BlockSql(FBlockRows).toUtf8().size() > MaxPrepareBytes)
            FBlockRows /= 2;
        // The block of one row is the rows' own way: it must be taken.
        Block(FLanes.front(), 1);
        // A target that stands for more than one table (a view) holds more references per row:
        // its blocks take fewer rows.
        while (FBlockRows > 1) {
            try {
                Block(FLanes.front(), FBlockRows);
                break;
            } catch (const EDbError &) {
                if (!FConnection.Alive())
                    throw;
                FLanes.front().Blocks.erase(FBlockRows);
                FBlockRows /= 2;
            }
        }
        RunAsWhole(Keyed.BatchRows);
        RunOnLanes(Keyed.Lanes);
        WholeInBackground();
        return true;
    }

    // The references to tables of a row's statements in a block, as the server counts them: an
    // update two, the insert after it one more, a delete one.
    int ContextsPerRow() const
    {
        switch (FAction) {
        case TDbKeyedRows::TAction::AddOrUpdate:
            return 3;
        case TDbKeyedRows::TAction::Update:
            return 2;
        case TDbKeyedRows::TAction::Delete:
            break;
        }
        return 1;
    }

    // EXECUTE BLOCK (P<row>_<parameter> TYPE OF COLUMN ... = ?, ...) RETURNS (N<row> INTEGER, ...):
    // each row's statements in turn, N<row> the rows they changed (-1: the row was inserted), and
    // the counts as the block's one row.
    QString BlockSql(int Rows) const
    {
        QStringList params;
        QStringList counts;
        QString body;
        for (int r = 0; r < Rows; ++r) {
            const QString row = QString::number(r);
            const QString n = QStringLiteral("N") + row;
            QStringList keys;
            QStringList sets;
            QStringList values;
            for (qsizetype p = 0; p < FColumnNames.size(); ++p) {
                const QString &name = FColumnNames.at(p);
                const QString param = QStringLiteral("P") + row + QLatin1Char('_') + QString::number(p);
                params << param + QStringLiteral(" TYPE OF COLUMN ") + FTable + QLatin1Char('.') + name +
                              QStringLiteral(" = ?");
                values << QLatin1Char(':') + param;
                (FKeys[size_t(p)] ? keys : sets) << name + QStringLiteral(" = :") + param;
            }
            counts << n + QStringLiteral(" INTEGER");
            const QString where = QStringLiteral(" WHERE ") + keys.join(QStringLiteral(" AND ")) +
                                  QStringLiteral("; ") + n + QStringLiteral(" = ROW_COUNT;");
            const QString update = QStringLiteral("UPDATE ") + FTable + QStringLiteral(" SET ") +
                                   sets.join(QStringLiteral(", ")) + where;
            switch (FAction) {
            case TDbKeyedRows::TAction::AddOrUpdate:
                body += update + QStringLiteral(" IF (") + n +
                        QStringLiteral(" = 0) THEN BEGIN INSERT INTO ") + FTable + QStringLiteral(" (") +
                        FColumnNames.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                        values.join(QStringLiteral(", ")) + QStringLiteral("); ") + n +
                        QStringLiteral(" = -1; END\n");
                break;
            case TDbKeyedRows::TAction::Update:
                body += update + QLatin1Char('\n');
                break;
            case TDbKeyedRows::TAction::Delete:
                body += QStringLiteral("DELETE FROM ") + FTable + where + QLatin1Char('\n');
                break;
            }
        }
        return QStringLiteral("EXECUTE BLOCK (") + params.join(QStringLiteral(", ")) +
               QStringLiteral(") RETURNS (") + counts.join(QStringLiteral(", ")) +
               QStringLiteral(") AS BEGIN\n") + body + QStringLiteral("SUSPEND;\nEND");
    }

    // The block of Rows rows, prepared once on each lane.
    TFbStmt &Block(TLane &Lane, int Rows)
    {
        std::unique_ptr<TFbStmt> &block = Lane.Blocks[Rows];
        if (!block)
            block = std::make_unique<TFbStmt>(*Lane.Connection, BlockSql(Rows));
        return *block;
    }

    void Bind(TFbStmt &Block, int Row, const TRow &Values)
    {
        const int first = Row * ParamCount();
        for (int p = 0; p < ParamCount(); ++p) {
            const TValue &v = Values.Values[size_t(p)];
            const int i = first + p;
            switch (v.Kind) {
            case TValue::TKind::Null:
                Block.SetNull(i);
                break;
            case TValue::TKind::Int:
                Block.SetInt64(i, v.Int);
                break;
            case TValue::TKind::Double:
                Block.SetDouble(i, v.Double);
                break;
            case TValue::TKind::Text:
                Block.SetText(i, v.Bytes);
                break;
            case TValue::TKind::Stamp:
                Block.SetTimeStamp(i, v.Stamp);
                break;
            case TValue::TKind::Blob:
                Block.SetBlob(i, v.Bytes);
                break;
            }
        }
    }

    // Runs a block: its one row of counts is read to the end of its cursor, which ends the block.
    static void Execute(TLane &Lane, TFbStmt &Block)
    {
        Block.Execute(Lane.Tr);
        const bool counted = Block.Fetch();
        while (Block.Fetch()) {
        }
        Block.CloseCursor();
        FERROLIN_ASSERT(counted, "a block gives one row of counts");
    }

    // A row's counts as a row of statements gives them: add or update the rows updated and the
    // rows inserted, the others the rows changed.
    std::vector<qint64> RowCounts(TFbStmt &Block, int Row) const
    {
        const qint64 n = Block.OutInteger(Row);
        if (FAction != TDbKeyedRows::TAction::AddOrUpdate)
            return {n};
        return n < 0 ? std::vector<qint64>{0, 1} : std::vector<qint64>{n, 0};
    }

    // Commits the batch's transaction; the server's message when it refused (the transaction is
    // rolled back), a null text otherwise. Raises EDbError when the attachment is gone.
    static QString Commit(TLane &Lane)
    {
        ISC_STATUS_ARRAY status;
        isc_commit_transaction(status, &Lane.Tr);
        if (status[0] != 1 || status[1] == 0) {
            Lane.Tr = 0;
            return QString();
        }
        const QString message = TFbConnection::StatusText(status);
        Lane.Connection->NoteFailure(status);
        Rollback(Lane);
        if (!Lane.Connection->Alive())
            throw EDbError(message);
        return message;
    }

    static void Rollback(TLane &Lane)
    {
        if (!Lane.Tr)
            return;
        ISC_STATUS_ARRAY ignored;
        isc_rollback_transaction(ignored, &Lane.Tr);
        Lane.Tr = 0;
    }

    TFbConnection &FConnection;
    TDbKeyedRows::TAction FAction = TDbKeyedRows::TAction::AddOrUpdate;
    QString FTable;
    // The rows' columns as the statements name them, and which of them are the key.
    QStringList FColumnNames;
    std::vector<bool> FKeys;
    TDbKeyedRows FKeyed;
    int FBlockRows = 1;
    // Lane 0 is the batch's own connection.
    std::vector<TLane> FLanes;
    bool FClosed = false;
};

} // namespace

TFbConnection::TFbConnection(const TDbLogon &Logon)
{
    QByteArray dpb;
    dpb.append(static_cast<char>(isc_dpb_version1));
    const auto add = [&](char Item, const QByteArray &Value) {
        if (Value.isEmpty())
            return;
        dpb.append(Item);
        dpb.append(static_cast<char>(qMin<qsizetype>(Value.size(), 255)));
        dpb.append(Value.left(255));
    };
    // Each value its own item: a password cannot add an item of its own.
    add(isc_dpb_user_name, Logon.UserName.toUtf8());
    add(isc_dpb_password, Logon.Password.toUtf8());
    add(isc_dpb_lc_ctype, "UTF8");
    dpb.append(static_cast<char>(isc_dpb_utf8_filename)).append('\0');
    if (Logon.ConnectTimeout > 0) {
        dpb.append(static_cast<char>(isc_dpb_connect_timeout)).append('\4');
        const qint32 seconds = Logon.ConnectTimeout;
        for (int b = 0; b < 4; ++b)
            dpb.append(static_cast<char>((seconds >> (8 * b)) & 0xff));
    }
    QString name = Logon.Database;
    if (!Logon.Server.trimmed().isEmpty()) {
        name = Logon.Server.trimmed() +
               (Logon.Port > 0 ? QLatin1Char('/') + QString::number(Logon.Port) : QString()) +
               QLatin1Char(':') + Logon.Database;
    }
    if (Logon.Database.trimmed().isEmpty())
        throw EDbError(QStringLiteral("No Firebird database is given"));
    FPath = name.toUtf8();
    FDpb = dpb;
    Attach();
}

TFbConnection::TFbConnection(const QByteArray &Path, const QByteArray &Dpb)
    : FPath(Path)
    , FDpb(Dpb)
{
    Attach();
}

void TFbConnection::Attach()
{
    ISC_STATUS_ARRAY status;
    {
        const TKeepSignalHandlers keep;
        isc_attach_database(status, static_cast<short>(FPath.size()), FPath.constData(), &FDb,
                            static_cast<short>(FDpb.size()), FDpb.constData());
    }
    if (status[0] == 1 && status[1] != 0) {
        FDb = 0;
        throw EDbError(StatusText(status));
    }
}

std::unique_ptr<TFbConnection> TFbConnection::OpenLane()
{
    return std::unique_ptr<TFbConnection>(new TFbConnection(FPath, FDpb));
}

bool TFbConnection::LaneSafe(const QString &Table, const QStringList &Columns, QString &Reason)
{
    if (InTransaction()) {
        Reason = QStringLiteral("a transaction is open on the connection");
        return false;
    }
    const QString name = StoredName(Table);
    const auto first = [this, &name](const QString &Sql) {
        std::unique_ptr<TDbQuery> q = Query(Sql, {name});
        return q->Next() ? q->Text(0) : QString();
    };
    const QString type = first(QStringLiteral(
        "select coalesce(rdb$relation_type, 0) from rdb$relations where rdb$relation_name = ?"));
    if (type != QLatin1String("0")) {
        Reason = QStringLiteral("%1 is not a table of the database").arg(Table);
        return false;
    }
    const QString trigger = first(QStringLiteral(
        "select first 1 trim(rdb$trigger_name) from rdb$triggers where (rdb$relation_name = ? or "
        "rdb$relation_name is null) and coalesce(rdb$system_flag, 0) = 0 and coalesce(rdb$trigger_inactive, "
        "0) = 0"));
    if (!trigger.isEmpty()) {
        Reason = QStringLiteral("the trigger %1 acts on the rows").arg(trigger);
        return false;
    }
    std::unique_ptr<TDbQuery> q =
        Query(QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields "
                             "where rdb$relation_name = ? and rdb$identity_type is not null"),
              {name});
    while (q->Next()) {
        if (!Columns.contains(q->Text(0))) {
            Reason = QStringLiteral("the identity column %1 is left to the server").arg(q->Text(0));
            return false;
        }
    }
    return true;
}

TFbConnection::~TFbConnection()
{
    ISC_STATUS_ARRAY status;
    if (FTransaction)
        isc_rollback_transaction(status, &FTransaction);
    if (FDb)
        isc_detach_database(status, &FDb);
}

void TFbConnection::Check(const ISC_STATUS *Status)
{
    if (Status[0] == 1 && Status[1] != 0)
        throw EDbError(StatusText(Status));
}

void TFbConnection::NoteFailure(const ISC_STATUS *Status)
{
    if (FLost || Status[0] != isc_arg_gds || Status[1] == 0)
        return;
    // Every error of the vector counts, not only the first.
    bool lost = false;
    for (const ISC_STATUS *item = Status; *item != isc_arg_end && !lost; item += 2) {
        if (item[0] == isc_arg_gds) {
            switch (item[1]) {
            case isc_io_error:
            case isc_io_write_err:
            case isc_io_read_err:
            case isc_io_create_err:
            case isc_io_open_err:
            case isc_io_32bit_exceeded_err:
            case isc_db_corrupt:
            case isc_read_only_database:
                // The server's storage, not the row: every write that follows fails the same way.
                if (FRefusal.isEmpty())
                    FRefusal = StatusText(Status);
                break;
            case isc_att_shutdown:
            case isc_shutdown:
            case isc_conn_lost:
            case isc_lost_db_connection:
            case isc_network_error:
            case isc_net_read_err:
            case isc_net_write_err:
                lost = true;
                break;
            default:
                break;
            }
        } else if (item[0] == isc_arg_cstring) {
            // A length and a pointer.
            ++item;
        }
    }
    if (!lost)
        return;
    FLost = true;
    // The server may keep the socket of an attachment it ended and never answer on it again: close
    // the client side, so that a rollback or detach afterwards fails at once instead of waiting for
    // ever.
    ISC_STATUS_ARRAY ignored;
    fb_cancel_operation(ignored, &FDb, fb_cancel_abort);
}

void TFbConnection::CheckCall(const ISC_STATUS *Status)
{
    NoteFailure(Status);
    Check(Status);
}

QString TFbConnection::StatusText(const ISC_STATUS *Status)
{
    QStringList lines;
    const ISC_STATUS *vector = Status;
    char buffer[1024];
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0)
        lines << QString::fromUtf8(buffer);
    return lines.join(QLatin1Char(' '));
}

QString TFbConnection::StoredName(const QString &Name)
{
    const QString written = Name.trimmed();
    const QString last = SplitQualifiedName(written).last();
    return written.endsWith(QLatin1Char('"')) ? last : last.toUpper();
}

void TFbConnection::Begin(isc_tr_handle &Handle, bool ReadOnly)
{
    const char tpb[] = {isc_tpb_version3, static_cast<char>(ReadOnly ? isc_tpb_read : isc_tpb_write),
                        isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};
    ISC_STATUS_ARRAY status;
    isc_start_transaction(status, &Handle, 1, &FDb, static_cast<unsigned short>(sizeof tpb), tpb);
    CheckCall(status);
}

void TFbConnection::ExecDirect(const QString &Sql)
{
    const QByteArray text = Sql.toUtf8();
    RunInTransaction(*this, [&](isc_tr_handle &Tr) {
        ISC_STATUS_ARRAY status;
        {
            const TStatementCall call(*this);
            isc_dsql_execute_immediate(status, &FDb, &Tr, 0, text.constData(), Dialect, nullptr);
        }
        CheckCall(status);
    });
}

std::unique_ptr<TDbStatement> TFbConnection::Prepare(const QString &Sql)
{
    return std::make_unique<TFbStatement>(*this, Sql);
}

std::unique_ptr<TDbQuery> TFbConnection::Query(const QString &Sql, const QStringList &Params)
{
    const TParsedStatement parsed =
        ParseStatementParameters(Sql, TMarkerStyle::Question, TSqlSyntax::Standard);
    auto stmt = std::make_shared<TFbStmt>(*this, parsed.Text);
    for (size_t m = 0; m < parsed.MarkerParams.size(); ++m) {
        const int p = parsed.MarkerParams[m];
        if (p < Params.size())
            stmt->SetText(static_cast<int>(m), Params.at(p).toUtf8());
    }
    return std::make_unique<TFbQuery>(std::move(stmt));
}

void TFbConnection::StartTransaction()
{
    if (FTransaction)
        throw EDbError(QStringLiteral("A transaction is already open"));
    Begin(FTransaction, false);
}

void TFbConnection::Commit()
{
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(status, &FTransaction);
    if (status[0] == 1 && status[1] != 0) {
        NoteFailure(status);
        const QString error = StatusText(status);
        isc_rollback_transaction(status, &FTransaction);
        FTransaction = 0;
        throw EDbError(error);
    }
    FTransaction = 0;
}

void TFbConnection::Rollback()
{
    if (!FTransaction)
        return;
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, &FTransaction);
    FTransaction = 0;
    CheckCall(status);
}

std::vector<TDbColumn> TFbConnection::TableKeys(const TDbTableName &Table)
{
    const std::unique_ptr<TDbQuery> q =
        Query(QStringLiteral("select trim(rf.rdb$field_name), (select count(*) from rdb$relation_constraints "
                             "rc join rdb$index_segments s on s.rdb$index_name = rc.rdb$index_name where "
                             "rc.rdb$relation_name = rf.rdb$relation_name and rc.rdb$constraint_type = "
                             "'PRIMARY KEY' and s.rdb$field_name = rf.rdb$field_name), "
                             "case when rf.rdb$identity_type is null then 0 else 1 end "
                             "from rdb$relation_fields rf where rf.rdb$relation_name = ? "
                             "order by rf.rdb$field_position"),
              {Table.Name()});
    return ReadTableKeys(*q);
}

std::vector<TDbColumn> TFbConnection::TableColumns(const QString &Table)
{
    std::unique_ptr<TDbQuery> q =
        Query(QStringLiteral("select trim(rf.rdb$field_name), f.rdb$field_type, f.rdb$field_sub_type, "
                             "f.rdb$field_scale, coalesce(f.rdb$character_length, f.rdb$field_length), "
                             "f.rdb$field_precision, rf.rdb$null_flag from rdb$relation_fields rf "
                             "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                             "where rf.rdb$relation_name = ? order by rf.rdb$field_position"),
              {StoredName(Table)});
    std::vector<TDbColumn> columns;
    while (q->Next()) {
        TDbColumn column;
        column.Name = q->Text(0);
        const int type = q->Text(1).toInt();
        const int subType = q->Text(2).toInt();
        const int scale = q->Text(3).toInt();
        const bool exact =
            (type == 7 || type == 8 || type == 16) && (subType == 1 || subType == 2 || scale < 0);
        switch (type) {
        case 7:
            column.TypeName = QStringLiteral("SMALLINT");
            break;
        case 8:
            column.TypeName = QStringLiteral("INTEGER");
            break;
        case 16:
            column.TypeName = QStringLiteral("BIGINT");
            break;
        case 10:
            column.TypeName = QStringLiteral("FLOAT");
            break;
        case 27:
            column.TypeName = QStringLiteral("DOUBLE PRECISION");
            break;
        case 12:
            column.TypeName = QStringLiteral("DATE");
            break;
        case 13:
            column.TypeName = QStringLiteral("TIME");
            break;
        case 35:
            column.TypeName = QStringLiteral("TIMESTAMP");
            break;
        case 14:
            column.TypeName = QStringLiteral("CHAR");
            break;
        case 37:
            column.TypeName = QStringLiteral("VARCHAR");
            break;
        case 23:
            column.TypeName = QStringLiteral("BOOLEAN");
            break;
        case 261:
            column.TypeName = subType == 1 ? QStringLiteral("TEXT") : QStringLiteral("BLOB");
            break;
        default:
            column.TypeName = QStringLiteral("OTHER");
            break;
        }
        if (exact)
            column.TypeName = QStringLiteral("NUMERIC");
        column.Class = ValueClassOfTypeName(column.TypeName);
        column.Scale = -scale;
        column.Size = q->Text(4).toInt();
        column.Precision = q->Text(5).toInt();
        column.Nullable = q->IsNull(6);
        columns.push_back(column);
    }
    return columns;
}

std::unique_ptr<TDbLoader> TFbConnection::CreateLoader(const QString &Table, const QStringList &Columns,
                                                       const TDbLoaderOptions &Options)
{
    return std::make_unique<TFbLoader>(
        *this, Table, ChooseLoaderColumns(TableColumns(Table), Table, Columns, Qt::CaseInsensitive), Options);
}

std::unique_ptr<TDbBatch> TFbConnection::PrepareBatch(const QStringList &Statements, int BatchRows,
                                                      const TDbKeyedRows &Keyed)
{
    return TFbBatch::Create(*this, Statements, BatchRows, Keyed);
}

std::unique_ptr<TDbQuery> TFbConnection::QueryText(const QString &Sql)
{
    return std::make_unique<TFbQuery>(std::make_shared<TFbStmt>(*this, Sql));
}

bool TFbConnection::Alive()
{
    // Every failed call on the attachment went through NoteFailure.
    return !FLost && FRefusal.isEmpty();
}

void TFbConnection::BeginStatementCall()
{
    const std::lock_guard<std::mutex> gate(FCallGate);
    FERROLIN_ASSERT(!FInCall, "statement calls of one attachment do not nest");
    ++FCallNumber;
    FInCall = true;
    FCallStart = std::chrono::steady_clock::now();
}

void TFbConnection::EndStatementCall()
{
    {
        const std::lock_guard<std::mutex> gate(FCallGate);
        FInCall = false;
    }
    FCallEnded.notify_all();
}

void TFbConnection::Cancel()
{
    // The client library sends the cancel on the attachment's connection while the call in flight
    // may still be sending its own request: the two can interleave on the wire, and the call then
    // waits for an answer the server never gives. So the cancel goes only to the call in flight
    // now, and only once that call has been waiting on the server for a while, when it sends
    // nothing more. The gate stays held while it is sent, so no new call starts meanwhile.
    static constexpr std::chrono::milliseconds SendingTime(500);
    std::unique_lock<std::mutex> gate(FCallGate);
    if (!FInCall)
        return;
    const quint64 call = FCallNumber;
    if (FCallEnded.wait_until(gate, FCallStart + SendingTime,
                              [&] { return !FInCall || FCallNumber != call; }))
        return;
    ISC_STATUS_ARRAY status;
    fb_cancel_operation(status, &FDb, fb_cancel_raise);
}

void TFbConnection::SetCommandTimeout(int)
{
    // Firebird 3 has no statement time limit of its own.
}

} // namespace ferrolin
