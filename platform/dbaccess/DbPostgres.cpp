#include "platform/dbaccess/DbPostgres.h"

#include "platform/dbaccess/DbPostgresCopy.h"

#include <libpq-fe.h>

namespace ferrolin {

namespace {

// Frees a result at the end of a scope.
struct TResult
{
    PGresult *R = nullptr;
    explicit TResult(PGresult *Result)
        : R(Result)
    {}
    ~TResult() { PQclear(R); }
    TResult(const TResult &) = delete;
    TResult &operator=(const TResult &) = delete;
};

QString ResultMessage(const PGresult *Result, PGconn *Conn)
{
    QString Text = QString::fromUtf8(Result ? PQresultErrorMessage(Result) : PQerrorMessage(Conn)).trimmed();
    if (Text.isEmpty())
        Text = QString::fromUtf8(PQerrorMessage(Conn)).trimmed();
    return Text;
}

// Text parameters as libpq takes them: UTF-8 bytes that live as long as this object, null for a
// null value; blobs in the binary format.
class TPgParams
{
public:
    void Resize(int Count)
    {
        const size_t N = static_cast<size_t>(Count);
        FBytes.assign(N, QByteArray());
        FValues.assign(N, nullptr);
        FLengths.assign(N, 0);
        FFormats.assign(N, 0);
    }
    void SetNull(int I)
    {
        const size_t C = static_cast<size_t>(I);
        FBytes[C].clear();
        FValues[C] = nullptr;
        FFormats[C] = 0;
    }
    void SetBytes(int I, QByteArray Bytes, bool Binary)
    {
        const size_t C = static_cast<size_t>(I);
        FBytes[C] = std::move(Bytes);
        FValues[C] = FBytes[C].constData();
        FLengths[C] = static_cast<int>(FBytes[C].size());
        FFormats[C] = Binary ? 1 : 0;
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
        PGconn *Conn = Connection.Handle();
        if (PQsetSingleRowMode(Conn) != 1) {
            Drain();
            throw EDbError(Connection.LastError());
        }
        FPending = PQgetResult(Conn);
        const ExecStatusType Status = FPending ? PQresultStatus(FPending) : PGRES_FATAL_ERROR;
        if (Status != PGRES_SINGLE_TUPLE && Status != PGRES_TUPLES_OK && Status != PGRES_COMMAND_OK) {
            const QString Error = ResultMessage(FPending, Conn);
            PQclear(FPending);
            FPending = nullptr;
            Drain();
            throw EDbError(Error);
        }
        std::vector<TDbColumn> Columns;
        const int Count = PQnfields(FPending);
        for (int I = 0; I < Count; ++I) {
            TDbColumn Column = TPgConnection::DescribeType(PQftype(FPending, I), PQfmod(FPending, I));
            Column.Name = QString::fromUtf8(PQfname(FPending, I));
            Columns.push_back(Column);
        }
        FBooleans.resize(static_cast<size_t>(Count));
        for (int I = 0; I < Count; ++I)
            FBooleans[static_cast<size_t>(I)] =
                Columns[static_cast<size_t>(I)].Class == TDbValueClass::Boolean;
        SetColumns(std::move(Columns));
    }

    ~TPgQuery() override
    {
        PQclear(FPending);
        // Left before its end: a few rows left (a count's end) are taken; for a long rest the server
        // is asked to stop sending, then what is on its way is taken.
        for (int Left = 1000; !FDone && Left > 0; --Left) {
            PGresult *R = PQgetResult(FConnection.Handle());
            if (!R)
                FDone = true;
            PQclear(R);
        }
        if (!FDone) {
            if (PGcancel *Cancel = PQgetCancel(FConnection.Handle())) {
                char Buffer[256];
                PQcancel(Cancel, Buffer, sizeof Buffer);
                PQfreeCancel(Cancel);
            }
            Drain();
        }
    }

    bool Next() override
    {
        PGconn *Conn = FConnection.Handle();
        PGresult *Row = FPending;
        FPending = nullptr;
        if (!Row && !FDone)
            Row = PQgetResult(Conn);
        if (!Row) {
            FDone = true;
            return false;
        }
        TResult Holder(Row);
        const ExecStatusType Status = PQresultStatus(Row);
        if (Status != PGRES_SINGLE_TUPLE) {
            // The closing result of the query (no rows left), or its failure.
            const bool Ok = Status == PGRES_TUPLES_OK || Status == PGRES_COMMAND_OK;
            const QString Error = Ok ? QString() : ResultMessage(Row, Conn);
            Drain();
            FDone = true;
            if (!Ok)
                throw EDbError(Error);
            return false;
        }
        for (int I = 0; I < ColumnCount(); ++I) {
            const size_t C = static_cast<size_t>(I);
            FNulls[C] = PQgetisnull(Row, 0, I) != 0;
            if (FNulls[C]) {
                FValues[C].clear();
            } else if (FBooleans[C]) {
                FValues[C] = *PQgetvalue(Row, 0, I) == 't' ? QStringLiteral("True") : QStringLiteral("False");
            } else {
                FValues[C] = QString::fromUtf8(PQgetvalue(Row, 0, I), PQgetlength(Row, 0, I));
            }
        }
        return true;
    }

private:
    void Drain()
    {
        while (PGresult *R = PQgetResult(FConnection.Handle()))
            PQclear(R);
        FDone = true;
    }

    TPgConnection &FConnection;
    PGresult *FPending = nullptr;
    bool FDone = false;
    std::vector<bool> FBooleans;
};

class TPgStatement : public TDbStatement
{
public:
    TPgStatement(TPgConnection &Connection, const QString &Sql)
        : FConnection(Connection)
        , FName(Connection.NextStatementName())
    {
        TParsedStatement Parsed = ParseStatementParameters(Sql, TMarkerStyle::Dollar);
        SetParameters(Sql, std::move(Parsed.Names));
        FParams.Resize(ParamCount());
        // Parameter types are left to the server, which takes them from where they stand.
        TResult R(PQprepare(Connection.Handle(), FName.constData(), Parsed.Text.toUtf8().constData(),
                            ParamCount(), nullptr));
        if (PQresultStatus(R.R) != PGRES_COMMAND_OK)
            throw EDbError(ResultMessage(R.R, Connection.Handle()));
        FPrepared = true;
    }

    ~TPgStatement() override
    {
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
    void BindDouble(int Index, double Value) override { SetText(Index, QString::number(Value, 'g', 17)); }
    void BindText(int Index, const QString &Value) override { SetText(Index, Value); }
    void BindTimeStamp(int Index, const TSQLTimeStamp &Value) override
    {
        SetText(Index, TimeStampText(Value));
    }
    void BindBlob(int Index, const QByteArray &Value) override
    {
        CheckIndex(Index);
        FParams.SetBytes(Index, Value, true);
        RememberText(Index, QString::fromLatin1(Value.toHex()));
    }

    qint64 Execute() override
    {
        TResult R(PQexecPrepared(FConnection.Handle(), FName.constData(), FParams.Count(), FParams.Values(),
                                 FParams.Lengths(), FParams.Formats(), 0));
        const ExecStatusType Status = PQresultStatus(R.R);
        if (Status != PGRES_COMMAND_OK && Status != PGRES_TUPLES_OK)
            throw EDbError(ResultMessage(R.R, FConnection.Handle()));
        return QByteArray(PQcmdTuples(R.R)).toLongLong();
    }

    std::unique_ptr<TDbQuery> Open() override
    {
        if (PQsendQueryPrepared(FConnection.Handle(), FName.constData(), FParams.Count(), FParams.Values(),
                                FParams.Lengths(), FParams.Formats(), 0) != 1)
            throw EDbError(FConnection.LastError());
        return std::make_unique<TPgQuery>(FConnection);
    }

private:
    void SetText(int Index, const QString &Value)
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
    std::vector<QByteArray> Keys;
    std::vector<QByteArray> Values;
    const auto Add = [&](const char *Key, const QString &Value) {
        if (Value.isEmpty())
            return;
        Keys.emplace_back(Key);
        Values.push_back(Value.toUtf8());
    };
    Add("host", Logon.Server.trimmed().isEmpty() ? QStringLiteral("localhost") : Logon.Server.trimmed());
    if (Logon.Port > 0)
        Add("port", QString::number(Logon.Port));
    Add("dbname", Logon.Database);
    Add("user", Logon.UserName);
    Add("password", Logon.Password);
    if (Logon.ConnectTimeout > 0)
        Add("connect_timeout", QString::number(Logon.ConnectTimeout));
    if (Logon.UseTLS) {
        // With a CA certificate the server's certificate and name are checked.
        Add("sslmode",
            Logon.SSLCACert.trimmed().isEmpty() ? QStringLiteral("require") : QStringLiteral("verify-full"));
        Add("sslrootcert", Logon.SSLCACert.trimmed());
        Add("sslcert", Logon.SSLCert.trimmed());
        Add("sslkey", Logon.SSLKey.trimmed());
    } else {
        Add("sslmode", QStringLiteral("disable"));
    }
    Add("client_encoding", QStringLiteral("UTF8"));
    Add("application_name", QStringLiteral("Ferrolin"));
    std::vector<const char *> KeyPtrs;
    std::vector<const char *> ValuePtrs;
    for (size_t I = 0; I < Keys.size(); ++I) {
        KeyPtrs.push_back(Keys[I].constData());
        ValuePtrs.push_back(Values[I].constData());
    }
    KeyPtrs.push_back(nullptr);
    ValuePtrs.push_back(nullptr);
    FConn = PQconnectdbParams(KeyPtrs.data(), ValuePtrs.data(), 0);
    if (!FConn || PQstatus(FConn) != CONNECTION_OK) {
        const QString Error = FConn ? LastError() : QStringLiteral("out of memory");
        PQfinish(FConn);
        FConn = nullptr;
        throw EDbError(Error);
    }
    // The server's notices ("table does not exist, skipping") are no failures: not printed.
    PQsetNoticeProcessor(
        FConn, [](void *, const char *) {}, nullptr);
    ExecDirect(QStringLiteral("SET datestyle TO ISO, YMD"));
}

TPgConnection::~TPgConnection()
{
    PQfinish(FConn);
}

QString TPgConnection::LastError() const
{
    return QString::fromUtf8(PQerrorMessage(FConn)).trimmed();
}

QByteArray TPgConnection::NextStatementName()
{
    return "ferrolin_" + QByteArray::number(++FStatementCount);
}

void TPgConnection::CheckResult(PGresult *Result, bool TuplesToo) const
{
    const ExecStatusType Status = Result ? PQresultStatus(Result) : PGRES_FATAL_ERROR;
    if (Status == PGRES_COMMAND_OK || (TuplesToo && Status == PGRES_TUPLES_OK))
        return;
    const QString Error = ResultMessage(Result, FConn);
    PQclear(Result);
    throw EDbError(Error);
}

void TPgConnection::ExecDirect(const QString &Sql)
{
    PGresult *R = PQexec(FConn, Sql.toUtf8().constData());
    CheckResult(R);
    PQclear(R);
}

std::unique_ptr<TDbStatement> TPgConnection::Prepare(const QString &Sql)
{
    return std::make_unique<TPgStatement>(*this, Sql);
}

std::unique_ptr<TDbQuery> TPgConnection::Query(const QString &Sql, const QStringList &Params)
{
    const TParsedStatement Parsed = ParseStatementParameters(Sql, TMarkerStyle::Dollar);
    TPgParams Values;
    Values.Resize(static_cast<int>(Parsed.Names.size()));
    for (int I = 0; I < Parsed.Names.size(); ++I) {
        if (I < Params.size())
            Values.SetBytes(I, Params.at(I).toUtf8(), false);
    }
    if (PQsendQueryParams(FConn, Parsed.Text.toUtf8().constData(), Values.Count(), nullptr, Values.Values(),
                          Values.Lengths(), Values.Formats(), 0) != 1)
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
    if (InTransaction())
        ExecDirect(QStringLiteral("ROLLBACK"));
}

bool TPgConnection::InTransaction() const
{
    const PGTransactionStatusType Status = PQtransactionStatus(FConn);
    return Status == PQTRANS_INTRANS || Status == PQTRANS_INERROR;
}

std::vector<TDbColumn> TPgConnection::TableColumns(const QString &Table)
{
    // The name goes to the server as a value: to_regclass reads it as a statement would (quoted
    // parts, a schema part) and gives null for a table that does not exist.
    std::vector<TDbColumn> Columns;
    try {
        std::unique_ptr<TDbQuery> Q =
            Query(QStringLiteral("select a.attname, a.atttypid::int8, a.atttypmod, a.attnotnull "
                                 "from pg_attribute a where a.attrelid = to_regclass(?) "
                                 "and a.attnum > 0 and not a.attisdropped order by a.attnum"),
                  {Table});
        while (Q->Next()) {
            TDbColumn Column = DescribeType(Q->Text(1).toUInt(), Q->Text(2).toInt());
            Column.Name = Q->Text(0);
            Column.Nullable = Q->Text(3) != QLatin1String("True");
            Columns.push_back(Column);
        }
    } catch (const EDbError &) {
        // Text that is no table name at all names no table.
        if (!InTransaction())
            return {};
        throw;
    }
    return Columns;
}

std::unique_ptr<TDbLoader> TPgConnection::CreateLoader(const QString &Table, const QStringList &Columns,
                                                       const TDbLoaderOptions &Options)
{
    return std::make_unique<TPgCopyLoader>(
        *this, Table, ChooseLoaderColumns(TableColumns(Table), Table, Columns, Qt::CaseSensitive), Options);
}

void TPgConnection::SetCommandTimeout(int Seconds)
{
    ExecDirect(QStringLiteral("SET statement_timeout = %1").arg(qMax(0, Seconds) * 1000));
}

TDbColumn TPgConnection::DescribeType(unsigned int Oid, int TypeModifier)
{
    TDbColumn Column;
    struct TType
    {
        unsigned int Oid;
        const char *Name;
        TDbValueClass Class;
    };
    static const TType Types[] = {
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
    Column.TypeName = QStringLiteral("OTHER");
    Column.Class = TDbValueClass::Other;
    for (const TType &T : Types) {
        if (T.Oid == Oid) {
            Column.TypeName = QLatin1String(T.Name);
            Column.Class = T.Class;
            break;
        }
    }
    Column.Precision = 0;
    if (Oid == 1700 && TypeModifier >= 4) {
        Column.Precision = ((TypeModifier - 4) >> 16) & 0xffff;
        Column.Scale = (TypeModifier - 4) & 0xffff;
        Column.Size = Column.Precision;
    } else if ((Oid == 1042 || Oid == 1043) && TypeModifier >= 4) {
        Column.Size = TypeModifier - 4;
    }
    Column.TypeOid = Oid;
    return Column;
}

} // namespace ferrolin
