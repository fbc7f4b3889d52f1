#include "platform/dbaccess/DbFirebird.h"

#include <cstring>

namespace ferrolin {

namespace {

constexpr unsigned short Dialect = SQL_DIALECT_V6;
constexpr short Utf8CharSet = 4;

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
        QByteArray &Data = FData[static_cast<size_t>(I)];
        if (Data.size() < Size + 8)
            Data.resize(Size + 8);
        XSQLVAR &V = Var(I);
        V.sqldata = Data.data();
        V.sqlind = &FNulls[static_cast<size_t>(I)];
        return Data.data();
    }
    ISC_SHORT &Null(int I) { return FNulls[static_cast<size_t>(I)]; }

private:
    std::vector<char> FMemory;
    std::vector<QByteArray> FData;
    std::vector<ISC_SHORT> FNulls;
};

QString DecimalText(qint64 Value, int Scale)
{
    if (Scale >= 0)
        return QString::number(Value);
    const bool Negative = Value < 0;
    QString Digits = QString::number(Value).remove(QLatin1Char('-'));
    const int Places = -Scale;
    if (Digits.size() <= Places)
        Digits.prepend(QString(Places - Digits.size() + 1, QLatin1Char('0')));
    Digits.insert(Digits.size() - Places, QLatin1Char('.'));
    return Negative ? QLatin1Char('-') + Digits : Digits;
}

QString TwoDigits(int V)
{
    return QStringLiteral("%1").arg(V, 2, 10, QLatin1Char('0'));
}

QString DateText(const ISC_DATE &Date)
{
    tm T{};
    isc_decode_sql_date(&Date, &T);
    return QStringLiteral("%1-%2-%3")
        .arg(T.tm_year + 1900, 4, 10, QLatin1Char('0'))
        .arg(TwoDigits(T.tm_mon + 1), TwoDigits(T.tm_mday));
}

QString TimeText(const ISC_TIME &Time)
{
    const unsigned int Units = Time; // 1/10000 s since midnight
    QString Text = QStringLiteral("%1:%2:%3")
                       .arg(TwoDigits(static_cast<int>(Units / 36000000)),
                            TwoDigits(static_cast<int>(Units / 600000 % 60)),
                            TwoDigits(static_cast<int>(Units / 10000 % 60)));
    const unsigned int Millis = Units % 10000 / 10;
    if (Millis != 0)
        Text += QStringLiteral(".%1").arg(Millis, 3, 10, QLatin1Char('0'));
    return Text;
}

TDbColumn DescribeVar(const XSQLVAR &V)
{
    TDbColumn Column;
    const char *Name = V.aliasname_length > 0 ? V.aliasname : V.sqlname;
    const short Length = V.aliasname_length > 0 ? V.aliasname_length : V.sqlname_length;
    Column.Name = QString::fromUtf8(Name, Length);
    Column.Nullable = (V.sqltype & 1) != 0;
    Column.Scale = -V.sqlscale;
    Column.Size = V.sqllen;
    const auto Set = [&](const char *Type, TDbValueClass Class) {
        Column.TypeName = QLatin1String(Type);
        Column.Class = Class;
    };
    const bool Scaled = V.sqlscale < 0;
    switch (V.sqltype & ~1) {
    case SQL_SHORT:
        Scaled ? Set("NUMERIC", TDbValueClass::Numeric) : Set("SMALLINT", TDbValueClass::Integer);
        break;
    case SQL_LONG:
        Scaled ? Set("NUMERIC", TDbValueClass::Numeric) : Set("INTEGER", TDbValueClass::Integer);
        break;
    case SQL_INT64:
        Scaled ? Set("NUMERIC", TDbValueClass::Numeric) : Set("BIGINT", TDbValueClass::LargeInt);
        break;
    case SQL_FLOAT:
        Set("FLOAT", TDbValueClass::Float);
        break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        Set("DOUBLE PRECISION", TDbValueClass::Float);
        break;
    case SQL_TYPE_DATE:
        Set("DATE", TDbValueClass::Date);
        break;
    case SQL_TYPE_TIME:
        Set("TIME", TDbValueClass::Time);
        break;
    case SQL_TIMESTAMP:
        Set("TIMESTAMP", TDbValueClass::DateTime);
        break;
    case SQL_TEXT:
        Set("CHAR", TDbValueClass::Text);
        Column.Size = V.sqllen / 4;
        break;
    case SQL_VARYING:
        Set("VARCHAR", TDbValueClass::Text);
        Column.Size = V.sqllen / 4;
        break;
    case SQL_BLOB:
        V.sqlsubtype == 1 ? Set("BLOB SUB_TYPE TEXT", TDbValueClass::Memo) : Set("BLOB", TDbValueClass::Blob);
        break;
    case SQL_BOOLEAN:
        Set("BOOLEAN", TDbValueClass::Boolean);
        break;
    default:
        Set("OTHER", TDbValueClass::Other);
        break;
    }
    if (Scaled)
        Column.Precision = (V.sqltype & ~1) == SQL_SHORT ? 4 : (V.sqltype & ~1) == SQL_LONG ? 9 : 18;
    return Column;
}

// A prepared DSQL statement with its input and output descriptions.
class TFbStmt
{
public:
    TFbStmt(TFbConnection &Connection, const QString &Sql)
        : FConnection(Connection)
    {
        ISC_STATUS_ARRAY Status;
        TFbConnection::Check((isc_dsql_allocate_statement(Status, Connection.Database(), &FHandle), Status));
        // A transaction is needed to prepare; the statement outlives it.
        isc_tr_handle Own = 0;
        isc_tr_handle *Tr = Connection.Transaction();
        if (!*Tr) {
            Connection.Begin(Own, true);
            Tr = &Own;
        }
        const QByteArray Text = Sql.toUtf8();
        isc_dsql_prepare(Status, Tr, &FHandle,
                         static_cast<unsigned short>(qMin<qsizetype>(Text.size(), 65535)), Text.constData(),
                         Dialect, FOut.Da());
        const bool Failed = Status[0] == 1 && Status[1] != 0;
        QString Error = Failed ? TFbConnection::StatusText(Status) : QString();
        if (Own) {
            ISC_STATUS_ARRAY Ignored;
            isc_commit_transaction(Ignored, &Own);
        }
        if (Failed) {
            Free();
            throw EDbError(Error);
        }
        if (FOut.Count() > FOut.Da()->sqln) {
            FOut.Resize(FOut.Count());
            TFbConnection::Check((isc_dsql_describe(Status, &FHandle, Dialect, FOut.Da()), Status));
        }
        TFbConnection::Check((isc_dsql_describe_bind(Status, &FHandle, Dialect, FIn.Da()), Status));
        if (FIn.Count() > FIn.Da()->sqln) {
            FIn.Resize(FIn.Count());
            TFbConnection::Check((isc_dsql_describe_bind(Status, &FHandle, Dialect, FIn.Da()), Status));
        }
        FOriginalTypes.resize(static_cast<size_t>(FIn.Count()));
        for (int I = 0; I < FIn.Count(); ++I) {
            FOriginalTypes[static_cast<size_t>(I)] = FIn.Var(I);
            SetNull(I);
        }
        PrepareOutput();
        static const char Items[] = {isc_info_sql_stmt_type};
        char Buffer[16] = {};
        TFbConnection::Check(
            (isc_dsql_sql_info(Status, &FHandle, sizeof Items, Items, sizeof Buffer, Buffer), Status));
        if (Buffer[0] == isc_info_sql_stmt_type)
            FType = isc_vax_integer(Buffer + 3, static_cast<short>(isc_vax_integer(Buffer + 1, 2)));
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

    void SetNull(int I)
    {
        XSQLVAR &V = FIn.Var(I);
        V.sqltype = static_cast<ISC_SHORT>(SQL_VARYING | 1);
        V.sqllen = 0;
        FIn.Area(I, 2);
        FIn.Null(I) = -1;
        FBlobs.erase(I);
    }
    void SetInt64(int I, qint64 Value)
    {
        XSQLVAR &V = FIn.Var(I);
        V.sqltype = static_cast<ISC_SHORT>(SQL_INT64 | 1);
        V.sqlscale = 0;
        V.sqllen = sizeof(ISC_INT64);
        std::memcpy(FIn.Area(I, V.sqllen), &Value, sizeof Value);
        FIn.Null(I) = 0;
        FBlobs.erase(I);
    }
    void SetDouble(int I, double Value)
    {
        XSQLVAR &V = FIn.Var(I);
        V.sqltype = static_cast<ISC_SHORT>(SQL_DOUBLE | 1);
        V.sqlscale = 0;
        V.sqllen = sizeof(double);
        std::memcpy(FIn.Area(I, V.sqllen), &Value, sizeof Value);
        FIn.Null(I) = 0;
        FBlobs.erase(I);
    }
    // A time stamp in the parameter's own type (a date or time parameter takes its part).
    void SetTimeStamp(int I, const TSQLTimeStamp &Value)
    {
        tm T{};
        T.tm_year = Value.Year - 1900;
        T.tm_mon = Value.Month - 1;
        T.tm_mday = Value.Day;
        T.tm_hour = Value.Hour;
        T.tm_min = Value.Minute;
        T.tm_sec = Value.Second;
        const ISC_TIME Fraction = static_cast<ISC_TIME>(Value.Fraction % 1000) * 10;
        XSQLVAR &V = FIn.Var(I);
        V.sqlscale = 0;
        switch (OriginalIn(I).sqltype & ~1) {
        case SQL_TYPE_DATE: {
            ISC_DATE D;
            isc_encode_sql_date(&T, &D);
            V.sqltype = static_cast<ISC_SHORT>(SQL_TYPE_DATE | 1);
            V.sqllen = sizeof D;
            std::memcpy(FIn.Area(I, V.sqllen), &D, sizeof D);
            break;
        }
        case SQL_TYPE_TIME: {
            ISC_TIME D;
            isc_encode_sql_time(&T, &D);
            D += Fraction;
            V.sqltype = static_cast<ISC_SHORT>(SQL_TYPE_TIME | 1);
            V.sqllen = sizeof D;
            std::memcpy(FIn.Area(I, V.sqllen), &D, sizeof D);
            break;
        }
        default: {
            ISC_TIMESTAMP D;
            isc_encode_timestamp(&T, &D);
            D.timestamp_time += Fraction;
            V.sqltype = static_cast<ISC_SHORT>(SQL_TIMESTAMP | 1);
            V.sqllen = sizeof D;
            std::memcpy(FIn.Area(I, V.sqllen), &D, sizeof D);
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
        const int Type = OriginalIn(I).sqltype & ~1;
        if (Type == SQL_BLOB) {
            SetBlob(I, Utf8);
            return;
        }
        if (Type == SQL_TYPE_DATE && Utf8.size() > 10 && (Utf8.at(10) == ' ' || Utf8.at(10) == 'T'))
            Utf8.truncate(10);
        XSQLVAR &V = FIn.Var(I);
        const int Length = static_cast<int>(qMin<qsizetype>(Utf8.size(), 32765));
        V.sqltype = static_cast<ISC_SHORT>(SQL_VARYING | 1);
        V.sqlscale = 0;
        V.sqlsubtype = Utf8CharSet;
        V.sqllen = static_cast<ISC_SHORT>(Length);
        char *Area = FIn.Area(I, Length + 2);
        const ISC_USHORT L = static_cast<ISC_USHORT>(Length);
        std::memcpy(Area, &L, 2);
        std::memcpy(Area + 2, Utf8.constData(), static_cast<size_t>(Length));
        FIn.Null(I) = 0;
        FBlobs.erase(I);
    }
    // Bytes for a blob parameter; the blob is created when the statement runs.
    void SetBlob(int I, const QByteArray &Bytes)
    {
        XSQLVAR &V = FIn.Var(I);
        V.sqltype = static_cast<ISC_SHORT>(SQL_BLOB | 1);
        V.sqllen = sizeof(ISC_QUAD);
        V.sqlsubtype = OriginalIn(I).sqlsubtype;
        FIn.Area(I, sizeof(ISC_QUAD));
        FIn.Null(I) = 0;
        FBlobs[I] = Bytes;
    }

    // Runs the statement in Tr; a procedure's output row goes to the output area.
    void Execute(isc_tr_handle &Tr)
    {
        ISC_STATUS_ARRAY Status;
        for (auto &[Index, Bytes] : FBlobs) {
            isc_blob_handle Blob = 0;
            ISC_QUAD Id{};
            TFbConnection::Check(
                (isc_create_blob2(Status, FConnection.Database(), &Tr, &Blob, &Id, 0, nullptr), Status));
            for (qsizetype At = 0; At < Bytes.size(); At += 32768) {
                const unsigned short Piece =
                    static_cast<unsigned short>(qMin<qsizetype>(Bytes.size() - At, 32768));
                isc_put_segment(Status, &Blob, Piece, Bytes.constData() + At);
                if (Status[0] == 1 && Status[1] != 0) {
                    ISC_STATUS_ARRAY Ignored;
                    isc_cancel_blob(Ignored, &Blob);
                    TFbConnection::Check(Status);
                }
            }
            TFbConnection::Check((isc_close_blob(Status, &Blob), Status));
            std::memcpy(FIn.Var(Index).sqldata, &Id, sizeof Id);
        }
        if (ReturnsRows())
            isc_dsql_execute(Status, &Tr, &FHandle, Dialect, FIn.Da());
        else
            isc_dsql_execute2(Status, &Tr, &FHandle, Dialect, FIn.Da(),
                              FOut.Count() > 0 ? FOut.Da() : nullptr);
        TFbConnection::Check(Status);
    }

    // The rows the last execution changed.
    qint64 ChangedRows()
    {
        static const char Items[] = {isc_info_sql_records};
        char Buffer[64] = {};
        ISC_STATUS_ARRAY Status;
        isc_dsql_sql_info(Status, &FHandle, sizeof Items, Items, sizeof Buffer, Buffer);
        if (Status[0] == 1 && Status[1] != 0)
            return 0;
        qint64 Count = 0;
        const char *P = Buffer;
        if (*P != isc_info_sql_records)
            return 0;
        P += 3;
        while (*P != isc_info_end && P < Buffer + sizeof Buffer - 7) {
            const char Item = *P++;
            const short Length = static_cast<short>(isc_vax_integer(P, 2));
            P += 2;
            if (Item == isc_info_req_insert_count || Item == isc_info_req_update_count ||
                Item == isc_info_req_delete_count)
                Count += isc_vax_integer(P, Length);
            P += Length;
        }
        return Count;
    }

    // Fetches the next row of an open cursor into the output area; false at the end.
    bool Fetch()
    {
        ISC_STATUS_ARRAY Status;
        const ISC_STATUS Rc = isc_dsql_fetch(Status, &FHandle, Dialect, FOut.Da());
        if (Rc == 100)
            return false;
        TFbConnection::Check(Status);
        return true;
    }

    void CloseCursor()
    {
        ISC_STATUS_ARRAY Status;
        isc_dsql_free_statement(Status, &FHandle, DSQL_close);
    }

    bool OutNull(int I) { return (Out(I).sqltype & 1) && *Out(I).sqlind < 0; }

    // The value of output column I as text.
    QString OutText(int I, isc_tr_handle &Tr)
    {
        const XSQLVAR &V = Out(I);
        const char *D = V.sqldata;
        switch (V.sqltype & ~1) {
        case SQL_TEXT:
            return QString::fromUtf8(D, V.sqllen);
        case SQL_VARYING: {
            ISC_USHORT L;
            std::memcpy(&L, D, 2);
            return QString::fromUtf8(D + 2, L);
        }
        case SQL_SHORT: {
            ISC_SHORT X;
            std::memcpy(&X, D, sizeof X);
            return DecimalText(X, V.sqlscale);
        }
        case SQL_LONG: {
            ISC_LONG X;
            std::memcpy(&X, D, sizeof X);
            return DecimalText(X, V.sqlscale);
        }
        case SQL_INT64: {
            ISC_INT64 X;
            std::memcpy(&X, D, sizeof X);
            return DecimalText(X, V.sqlscale);
        }
        case SQL_FLOAT: {
            float X;
            std::memcpy(&X, D, sizeof X);
            return QString::number(static_cast<double>(X), 'g', 7);
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double X;
            std::memcpy(&X, D, sizeof X);
            return QString::number(X, 'g', 15);
        }
        case SQL_TYPE_DATE: {
            ISC_DATE X;
            std::memcpy(&X, D, sizeof X);
            return DateText(X);
        }
        case SQL_TYPE_TIME: {
            ISC_TIME X;
            std::memcpy(&X, D, sizeof X);
            return TimeText(X);
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP X;
            std::memcpy(&X, D, sizeof X);
            return DateText(X.timestamp_date) + QLatin1Char(' ') + TimeText(X.timestamp_time);
        }
        case SQL_BOOLEAN:
            return *D ? QStringLiteral("True") : QStringLiteral("False");
        case SQL_BLOB: {
            ISC_QUAD Id;
            std::memcpy(&Id, D, sizeof Id);
            const QByteArray Bytes = ReadBlob(Id, Tr);
            return V.sqlsubtype == 1 ? QString::fromUtf8(Bytes) : QString::fromLatin1(Bytes);
        }
        default:
            return QString();
        }
    }

private:
    void PrepareOutput()
    {
        for (int I = 0; I < FOut.Count(); ++I) {
            XSQLVAR &V = FOut.Var(I);
            int Size = V.sqllen;
            if ((V.sqltype & ~1) == SQL_VARYING)
                Size += 2;
            FOut.Area(I, Size);
        }
    }

    QByteArray ReadBlob(ISC_QUAD Id, isc_tr_handle &Tr)
    {
        ISC_STATUS_ARRAY Status;
        isc_blob_handle Blob = 0;
        TFbConnection::Check(
            (isc_open_blob2(Status, FConnection.Database(), &Tr, &Blob, &Id, 0, nullptr), Status));
        QByteArray Bytes;
        char Buffer[16384];
        for (;;) {
            unsigned short Got = 0;
            const ISC_STATUS Rc = isc_get_segment(Status, &Blob, &Got, sizeof Buffer, Buffer);
            if (Rc != 0 && Rc != isc_segment)
                break;
            Bytes.append(Buffer, Got);
        }
        ISC_STATUS_ARRAY Ignored;
        isc_close_blob(Ignored, &Blob);
        return Bytes;
    }

    void Free()
    {
        if (FHandle) {
            ISC_STATUS_ARRAY Status;
            isc_dsql_free_statement(Status, &FHandle, DSQL_drop);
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
    isc_tr_handle *Tr = Connection.Transaction();
    if (*Tr) {
        Run(*Tr);
        return;
    }
    isc_tr_handle Own = 0;
    Connection.Begin(Own, false);
    try {
        Run(Own);
    } catch (...) {
        ISC_STATUS_ARRAY Ignored;
        isc_rollback_transaction(Ignored, &Own);
        throw;
    }
    ISC_STATUS_ARRAY Status;
    TFbConnection::Check((isc_commit_transaction(Status, &Own), Status));
}

class TFbQuery : public TDbQuery
{
public:
    // Takes over a statement whose parameters are bound.
    explicit TFbQuery(std::shared_ptr<TFbStmt> Stmt)
        : FStmt(std::move(Stmt))
    {
        TFbConnection &Connection = FStmt->Connection();
        std::vector<TDbColumn> Columns;
        for (int I = 0; I < FStmt->ColumnCount(); ++I)
            Columns.push_back(DescribeVar(FStmt->Out(I)));
        SetColumns(std::move(Columns));
        FTr = Connection.Transaction();
        if (!*FTr) {
            Connection.Begin(FOwn, !FStmt->ReturnsRows() ? false : true);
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
            ISC_STATUS_ARRAY Ignored;
            isc_commit_transaction(Ignored, &FOwn);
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
        for (int I = 0; I < ColumnCount(); ++I) {
            const size_t C = static_cast<size_t>(I);
            FNulls[C] = FStmt->OutNull(I);
            if (FNulls[C])
                FValues[C].clear();
            else
                FValues[C] = FStmt->OutText(I, *FTr);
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
        TParsedStatement Parsed = ParseStatementParameters(Sql, TMarkerStyle::Question);
        FStmt = std::make_shared<TFbStmt>(Connection, Parsed.Text);
        FMarkerParams = std::move(Parsed.MarkerParams);
        SetParameters(Sql, std::move(Parsed.Names));
    }

    void BindNull(int Index) override
    {
        ForMarkers(Index, [&](int M) { FStmt->SetNull(M); });
        RememberText(Index, QString());
    }
    void BindInt64(int Index, qint64 Value) override
    {
        ForMarkers(Index, [&](int M) { FStmt->SetInt64(M, Value); });
        RememberText(Index, QString::number(Value));
    }
    void BindDouble(int Index, double Value) override
    {
        ForMarkers(Index, [&](int M) { FStmt->SetDouble(M, Value); });
        RememberText(Index, QString::number(Value, 'g', 17));
    }
    void BindText(int Index, const QString &Value) override
    {
        const QByteArray Bytes = Value.toUtf8();
        ForMarkers(Index, [&](int M) { FStmt->SetText(M, Bytes); });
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
        qint64 Rows = 0;
        RunInTransaction(FConnection, [&](isc_tr_handle &Tr) {
            FStmt->Execute(Tr);
            Rows = FStmt->ChangedRows();
            if (FStmt->ReturnsRows())
                FStmt->CloseCursor();
        });
        return Rows;
    }

    std::unique_ptr<TDbQuery> Open() override { return std::make_unique<TFbQuery>(FStmt); }

private:
    template<typename Set>
    void ForMarkers(int Index, Set &&Apply)
    {
        CheckIndex(Index);
        for (size_t M = 0; M < FMarkerParams.size(); ++M)
            if (FMarkerParams[M] == Index)
                Apply(static_cast<int>(M));
    }

    TFbConnection &FConnection;
    std::shared_ptr<TFbStmt> FStmt;
    std::vector<int> FMarkerParams;
};

// One INSERT prepared once and run per row, in a transaction per batch: a refused row is undone
// by the server alone (every statement runs behind its own savepoint), so it is reported at once
// and the batch goes on.
class TFbLoader : public TDbLoader
{
public:
    TFbLoader(TFbConnection &Connection, const QString &Table, std::vector<TDbColumn> Columns,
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
        FStmt = std::make_unique<TFbStmt>(
            Connection, QStringLiteral("insert into %1 (%2) values (%3)")
                            .arg(Table, Names.join(QLatin1Char(',')), Markers.join(QLatin1Char(','))));
        for (int I = 0; I < ColumnCount(); ++I)
            FStmt->SetNull(I);
    }

    ~TFbLoader() override
    {
        if (FTr) {
            ISC_STATUS_ARRAY Ignored;
            isc_rollback_transaction(Ignored, &FTr);
        }
    }

    void SetNull(int Column) override { FStmt->SetNull(Column); }
    void SetText(int Column, const QString &Value) override { FStmt->SetText(Column, Value.toUtf8()); }

    void EndRow(qint64 Tag) override
    {
        if (!FTr)
            FConnection.Begin(FTr, false);
        try {
            FStmt->Execute(FTr);
            ++FRowsWritten;
            ++FBatchWritten;
        } catch (const EDbError &E) {
            RowFailed(Tag, E.message());
        }
        for (int I = 0; I < ColumnCount(); ++I)
            FStmt->SetNull(I);
        if (++FBatchCount >= FBatchRows)
            CommitBatch();
    }

    void Finish() override { CommitBatch(); }

private:
    void CommitBatch()
    {
        FBatchCount = 0;
        if (!FTr)
            return;
        ISC_STATUS_ARRAY Status;
        isc_commit_transaction(Status, &FTr);
        const qint64 Written = FBatchWritten;
        FBatchWritten = 0;
        if (Status[0] == 1 && Status[1] != 0) {
            ISC_STATUS_ARRAY Ignored;
            isc_rollback_transaction(Ignored, &FTr);
            FTr = 0;
            FRowsWritten -= Written;
            TFbConnection::Check(Status);
        }
        FTr = 0;
    }

    TFbConnection &FConnection;
    std::unique_ptr<TFbStmt> FStmt;
    isc_tr_handle FTr = 0;
    int FBatchRows;
    int FBatchCount = 0;
    qint64 FBatchWritten = 0;
};

} // namespace

TFbConnection::TFbConnection(const TDbLogon &Logon)
{
    QByteArray Dpb;
    Dpb.append(static_cast<char>(isc_dpb_version1));
    const auto Add = [&](char Item, const QByteArray &Value) {
        if (Value.isEmpty())
            return;
        Dpb.append(Item);
        Dpb.append(static_cast<char>(qMin<qsizetype>(Value.size(), 255)));
        Dpb.append(Value.left(255));
    };
    // Each value its own item: a password cannot add an item of its own.
    Add(isc_dpb_user_name, Logon.UserName.toUtf8());
    Add(isc_dpb_password, Logon.Password.toUtf8());
    Add(isc_dpb_lc_ctype, "UTF8");
    Dpb.append(static_cast<char>(isc_dpb_utf8_filename)).append('\0');
    if (Logon.ConnectTimeout > 0) {
        Dpb.append(static_cast<char>(isc_dpb_connect_timeout)).append('\4');
        const qint32 Seconds = Logon.ConnectTimeout;
        for (int B = 0; B < 4; ++B)
            Dpb.append(static_cast<char>((Seconds >> (8 * B)) & 0xff));
    }
    QString Name = Logon.Database;
    if (!Logon.Server.trimmed().isEmpty()) {
        Name = Logon.Server.trimmed() +
               (Logon.Port > 0 ? QLatin1Char('/') + QString::number(Logon.Port) : QString()) +
               QLatin1Char(':') + Logon.Database;
    }
    if (Logon.Database.trimmed().isEmpty())
        throw EDbError(QStringLiteral("No Firebird database is given"));
    const QByteArray Path = Name.toUtf8();
    ISC_STATUS_ARRAY Status;
    isc_attach_database(Status, static_cast<short>(Path.size()), Path.constData(), &FDb,
                        static_cast<short>(Dpb.size()), Dpb.constData());
    if (Status[0] == 1 && Status[1] != 0) {
        FDb = 0;
        throw EDbError(StatusText(Status));
    }
}

TFbConnection::~TFbConnection()
{
    ISC_STATUS_ARRAY Status;
    if (FTransaction)
        isc_rollback_transaction(Status, &FTransaction);
    if (FDb)
        isc_detach_database(Status, &FDb);
}

void TFbConnection::Check(const ISC_STATUS *Status)
{
    if (Status[0] == 1 && Status[1] != 0)
        throw EDbError(StatusText(Status));
}

QString TFbConnection::StatusText(const ISC_STATUS *Status)
{
    QStringList Lines;
    const ISC_STATUS *Vector = Status;
    char Buffer[1024];
    while (fb_interpret(Buffer, sizeof Buffer, &Vector) > 0)
        Lines << QString::fromUtf8(Buffer);
    return Lines.join(QLatin1Char(' '));
}

QString TFbConnection::StoredName(const QString &Name)
{
    const QString Written = Name.trimmed();
    const QString Last = SplitQualifiedName(Written).last();
    return Written.endsWith(QLatin1Char('"')) ? Last : Last.toUpper();
}

void TFbConnection::Begin(isc_tr_handle &Handle, bool ReadOnly)
{
    const char Tpb[] = {isc_tpb_version3, static_cast<char>(ReadOnly ? isc_tpb_read : isc_tpb_write),
                        isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};
    ISC_STATUS_ARRAY Status;
    isc_start_transaction(Status, &Handle, 1, &FDb, static_cast<unsigned short>(sizeof Tpb), Tpb);
    Check(Status);
}

void TFbConnection::ExecDirect(const QString &Sql)
{
    const QByteArray Text = Sql.toUtf8();
    RunInTransaction(*this, [&](isc_tr_handle &Tr) {
        ISC_STATUS_ARRAY Status;
        isc_dsql_execute_immediate(Status, &FDb, &Tr, 0, Text.constData(), Dialect, nullptr);
        Check(Status);
    });
}

std::unique_ptr<TDbStatement> TFbConnection::Prepare(const QString &Sql)
{
    return std::make_unique<TFbStatement>(*this, Sql);
}

std::unique_ptr<TDbQuery> TFbConnection::Query(const QString &Sql, const QStringList &Params)
{
    const TParsedStatement Parsed = ParseStatementParameters(Sql, TMarkerStyle::Question);
    auto Stmt = std::make_shared<TFbStmt>(*this, Parsed.Text);
    for (size_t M = 0; M < Parsed.MarkerParams.size(); ++M) {
        const int P = Parsed.MarkerParams[M];
        if (P < Params.size())
            Stmt->SetText(static_cast<int>(M), Params.at(P).toUtf8());
    }
    return std::make_unique<TFbQuery>(std::move(Stmt));
}

void TFbConnection::StartTransaction()
{
    if (FTransaction)
        throw EDbError(QStringLiteral("A transaction is already open"));
    Begin(FTransaction, false);
}

void TFbConnection::Commit()
{
    ISC_STATUS_ARRAY Status;
    isc_commit_transaction(Status, &FTransaction);
    if (Status[0] == 1 && Status[1] != 0) {
        const QString Error = StatusText(Status);
        isc_rollback_transaction(Status, &FTransaction);
        FTransaction = 0;
        throw EDbError(Error);
    }
    FTransaction = 0;
}

void TFbConnection::Rollback()
{
    if (!FTransaction)
        return;
    ISC_STATUS_ARRAY Status;
    isc_rollback_transaction(Status, &FTransaction);
    FTransaction = 0;
    Check(Status);
}

std::vector<TDbColumn> TFbConnection::TableColumns(const QString &Table)
{
    std::unique_ptr<TDbQuery> Q =
        Query(QStringLiteral("select trim(rf.rdb$field_name), f.rdb$field_type, f.rdb$field_sub_type, "
                             "f.rdb$field_scale, coalesce(f.rdb$character_length, f.rdb$field_length), "
                             "f.rdb$field_precision, rf.rdb$null_flag from rdb$relation_fields rf "
                             "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                             "where rf.rdb$relation_name = ? order by rf.rdb$field_position"),
              {StoredName(Table)});
    std::vector<TDbColumn> Columns;
    while (Q->Next()) {
        TDbColumn Column;
        Column.Name = Q->Text(0);
        const int Type = Q->Text(1).toInt();
        const int SubType = Q->Text(2).toInt();
        const int Scale = Q->Text(3).toInt();
        const bool Exact =
            (Type == 7 || Type == 8 || Type == 16) && (SubType == 1 || SubType == 2 || Scale < 0);
        switch (Type) {
        case 7:
            Column.TypeName = QStringLiteral("SMALLINT");
            break;
        case 8:
            Column.TypeName = QStringLiteral("INTEGER");
            break;
        case 16:
            Column.TypeName = QStringLiteral("BIGINT");
            break;
        case 10:
            Column.TypeName = QStringLiteral("FLOAT");
            break;
        case 27:
            Column.TypeName = QStringLiteral("DOUBLE PRECISION");
            break;
        case 12:
            Column.TypeName = QStringLiteral("DATE");
            break;
        case 13:
            Column.TypeName = QStringLiteral("TIME");
            break;
        case 35:
            Column.TypeName = QStringLiteral("TIMESTAMP");
            break;
        case 14:
            Column.TypeName = QStringLiteral("CHAR");
            break;
        case 37:
            Column.TypeName = QStringLiteral("VARCHAR");
            break;
        case 23:
            Column.TypeName = QStringLiteral("BOOLEAN");
            break;
        case 261:
            Column.TypeName = SubType == 1 ? QStringLiteral("TEXT") : QStringLiteral("BLOB");
            break;
        default:
            Column.TypeName = QStringLiteral("OTHER");
            break;
        }
        if (Exact)
            Column.TypeName = QStringLiteral("NUMERIC");
        Column.Class = ValueClassOfTypeName(Column.TypeName);
        Column.Scale = -Scale;
        Column.Size = Q->Text(4).toInt();
        Column.Precision = Q->Text(5).toInt();
        Column.Nullable = Q->IsNull(6);
        Columns.push_back(Column);
    }
    return Columns;
}

std::unique_ptr<TDbLoader> TFbConnection::CreateLoader(const QString &Table, const QStringList &Columns,
                                                       const TDbLoaderOptions &Options)
{
    return std::make_unique<TFbLoader>(
        *this, Table, ChooseLoaderColumns(TableColumns(Table), Table, Columns, Qt::CaseInsensitive), Options);
}

void TFbConnection::SetCommandTimeout(int)
{
    // Firebird 3 has no statement time limit of its own.
}

} // namespace ferrolin
