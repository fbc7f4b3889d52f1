#include "platform/dbaccess/DbMariaDb.h"

#include "platform/dbaccess/DbMariaDbLoader.h"

#include <mysql.h>

#include <cstring>

namespace ferrolin {

namespace {

// The binary character set number: a string type of it holds bytes.
constexpr unsigned int BinaryCharset = 63;

TDbColumn DescribeField(const MYSQL_FIELD &Field)
{
    TDbColumn Column;
    Column.Name = QString::fromUtf8(Field.name, static_cast<qsizetype>(Field.name_length));
    Column.Size = static_cast<qint32>(Field.length);
    Column.Scale = static_cast<qint32>(Field.decimals);
    Column.Nullable = (Field.flags & NOT_NULL_FLAG) == 0;
    const bool Bytes = Field.charsetnr == BinaryCharset;
    const auto Set = [&](const char *Name, TDbValueClass Class) {
        Column.TypeName = QLatin1String(Name);
        Column.Class = Class;
    };
    switch (Field.type) {
    case MYSQL_TYPE_TINY:
        Set("TINYINT", TDbValueClass::Integer);
        break;
    case MYSQL_TYPE_SHORT:
        Set("SMALLINT", TDbValueClass::Integer);
        break;
    case MYSQL_TYPE_INT24:
        Set("MEDIUMINT", TDbValueClass::Integer);
        break;
    case MYSQL_TYPE_LONG:
        Set("INT", (Field.flags & UNSIGNED_FLAG) ? TDbValueClass::LargeInt : TDbValueClass::Integer);
        break;
    case MYSQL_TYPE_LONGLONG:
        Set("BIGINT", TDbValueClass::LargeInt);
        break;
    case MYSQL_TYPE_YEAR:
        Set("YEAR", TDbValueClass::Integer);
        break;
    case MYSQL_TYPE_FLOAT:
        Set("FLOAT", TDbValueClass::Float);
        break;
    case MYSQL_TYPE_DOUBLE:
        Set("DOUBLE", TDbValueClass::Float);
        break;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        Set("DECIMAL", TDbValueClass::Numeric);
        Column.Precision = static_cast<qint32>(Field.length) - (Field.decimals > 0 ? 1 : 0) -
                           ((Field.flags & UNSIGNED_FLAG) ? 0 : 1);
        break;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        Set("DATE", TDbValueClass::Date);
        break;
    case MYSQL_TYPE_TIME:
        Set("TIME", TDbValueClass::Time);
        break;
    case MYSQL_TYPE_DATETIME:
        Set("DATETIME", TDbValueClass::DateTime);
        break;
    case MYSQL_TYPE_TIMESTAMP:
        Set("TIMESTAMP", TDbValueClass::DateTime);
        break;
    case MYSQL_TYPE_BIT:
        Set("BIT", TDbValueClass::Integer);
        break;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        if (Bytes)
            Set("BLOB", TDbValueClass::Blob);
        else
            Set("TEXT", TDbValueClass::Memo);
        break;
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
        Set(Bytes ? "VARBINARY" : "VARCHAR", Bytes ? TDbValueClass::Blob : TDbValueClass::Text);
        break;
    case MYSQL_TYPE_STRING:
        Set(Bytes ? "BINARY" : "CHAR", Bytes ? TDbValueClass::Blob : TDbValueClass::Text);
        break;
    case MYSQL_TYPE_JSON:
        Set("JSON", TDbValueClass::Memo);
        break;
    default:
        Set("OTHER", TDbValueClass::Other);
        break;
    }
    // Lengths are in bytes; text columns count characters (utf8mb4: four bytes each).
    if (!Bytes && (Column.Class == TDbValueClass::Text || Column.Class == TDbValueClass::Memo) &&
        Field.charsetnr != BinaryCharset)
        Column.Size = static_cast<qint32>(Field.length / 4 > 0 ? Field.length / 4 : Field.length);
    return Column;
}

// Rows of a query without parameters, streamed from the server (mysql_use_result).
class TMariaDbStreamQuery : public TDbQuery
{
public:
    TMariaDbStreamQuery(TMariaDbConnection &Connection, const QString &Sql)
        : FConnection(Connection)
    {
        Connection.CheckUsable();
        const QByteArray Text = Sql.toUtf8();
        MYSQL *M = Connection.Handle();
        if (mysql_real_query(M, Text.constData(), static_cast<unsigned long>(Text.size())) != 0)
            throw EDbError(Connection.LastError());
        FResult = mysql_use_result(M);
        if (!FResult) {
            if (mysql_field_count(M) != 0)
                throw EDbError(Connection.LastError());
            FDone = true;
            return;
        }
        std::vector<TDbColumn> Columns;
        const unsigned int Count = mysql_num_fields(FResult);
        MYSQL_FIELD *Fields = mysql_fetch_fields(FResult);
        for (unsigned int I = 0; I < Count; ++I)
            Columns.push_back(DescribeField(Fields[I]));
        SetColumns(std::move(Columns));
    }

    ~TMariaDbStreamQuery() override
    {
        if (FResult && !FDone) {
            // A few rows left (a count's end) are read; a long rest would be read to its end, so
            // the stream is broken off instead, and with it the connection.
            int Left = 1000;
            while (Left-- > 0 && mysql_fetch_row(FResult)) {
            }
            if (Left < 0) {
                mariadb_cancel(FConnection.Handle());
                FConnection.MarkBroken();
            }
        }
        if (FResult)
            mysql_free_result(FResult);
    }

    bool Next() override
    {
        if (FDone)
            return false;
        MYSQL_ROW Row = mysql_fetch_row(FResult);
        if (!Row) {
            FDone = true;
            if (mysql_errno(FConnection.Handle()) != 0)
                throw EDbError(FConnection.LastError());
            return false;
        }
        const unsigned long *Lengths = mysql_fetch_lengths(FResult);
        for (int I = 0; I < ColumnCount(); ++I) {
            const size_t C = static_cast<size_t>(I);
            FNulls[C] = Row[I] == nullptr;
            if (!Row[I])
                FValues[C].clear();
            else if (FColumns[C].Class == TDbValueClass::Blob)
                FValues[C] = QString::fromLatin1(Row[I], static_cast<qsizetype>(Lengths[I]));
            else
                FValues[C] = QString::fromUtf8(Row[I], static_cast<qsizetype>(Lengths[I]));
        }
        return true;
    }

private:
    TMariaDbConnection &FConnection;
    MYSQL_RES *FResult = nullptr;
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
        MYSQL_RES *Meta = mysql_stmt_result_metadata(Stmt);
        if (!Meta) {
            FDone = true;
            return;
        }
        std::vector<TDbColumn> Columns;
        const unsigned int Count = mysql_num_fields(Meta);
        MYSQL_FIELD *Fields = mysql_fetch_fields(Meta);
        for (unsigned int I = 0; I < Count; ++I)
            Columns.push_back(DescribeField(Fields[I]));
        mysql_free_result(Meta);
        SetColumns(std::move(Columns));
        FBinds.assign(Count, MYSQL_BIND());
        FBuffers.assign(Count, QByteArray(256, '\0'));
        FLengths.assign(Count, 0);
        FIsNull.assign(Count, 0);
        BindResults();
        // Small results (the catalogue, a count): kept on the client, so that the connection is
        // free for the next statement.
        if (mysql_stmt_store_result(Stmt) != 0)
            throw EDbError(QString::fromUtf8(mysql_stmt_error(Stmt)));
    }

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
        const int Rc = mysql_stmt_fetch(FStmt);
        if (Rc == MYSQL_NO_DATA) {
            FDone = true;
            return false;
        }
        if (Rc == 1)
            throw EDbError(QString::fromUtf8(mysql_stmt_error(FStmt)));
        for (int I = 0; I < ColumnCount(); ++I) {
            const size_t C = static_cast<size_t>(I);
            FNulls[C] = FIsNull[C] != 0;
            if (FNulls[C]) {
                FValues[C].clear();
                continue;
            }
            if (FLengths[C] > static_cast<unsigned long>(FBuffers[C].size())) {
                // Longer than the buffer: fetch the whole value again into a buffer of its size.
                FBuffers[C].resize(static_cast<qsizetype>(FLengths[C]));
                MYSQL_BIND Whole = FBinds[C];
                Whole.buffer = FBuffers[C].data();
                Whole.buffer_length = FLengths[C];
                mysql_stmt_fetch_column(FStmt, &Whole, static_cast<unsigned int>(I), 0);
                BindResults();
            }
            const qsizetype Length = static_cast<qsizetype>(FLengths[C]);
            FValues[C] = FColumns[C].Class == TDbValueClass::Blob
                             ? QString::fromLatin1(FBuffers[C].constData(), Length)
                             : QString::fromUtf8(FBuffers[C].constData(), Length);
        }
        return true;
    }

private:
    void BindResults()
    {
        for (size_t C = 0; C < FBinds.size(); ++C) {
            MYSQL_BIND &B = FBinds[C];
            std::memset(&B, 0, sizeof B);
            B.buffer_type = MYSQL_TYPE_STRING;
            B.buffer = FBuffers[C].data();
            B.buffer_length = static_cast<unsigned long>(FBuffers[C].size());
            B.length = &FLengths[C];
            B.is_null = &FIsNull[C];
        }
        mysql_stmt_bind_result(FStmt, FBinds.data());
    }

    TMariaDbConnection &FConnection;
    MYSQL_STMT *FStmt;
    bool FOwned;
    bool FDone = false;
    std::vector<MYSQL_BIND> FBinds;
    std::vector<QByteArray> FBuffers;
    std::vector<unsigned long> FLengths;
    std::vector<my_bool> FIsNull;
};

class TMariaDbStatement : public TDbStatement
{
public:
    TMariaDbStatement(TMariaDbConnection &Connection, const QString &Sql)
        : FConnection(Connection)
    {
        TParsedStatement Parsed = ParseStatementParameters(Sql, TMarkerStyle::Question);
        FStmt = Connection.PrepareRaw(Parsed.Text);
        FMarkerParams = std::move(Parsed.MarkerParams);
        SetParameters(Sql, std::move(Parsed.Names));
        const size_t Count = static_cast<size_t>(ParamCount());
        FValues.assign(Count, TValue());
        FBinds.assign(FMarkerParams.size(), MYSQL_BIND());
    }

    ~TMariaDbStatement() override { mysql_stmt_close(FStmt); }

    void BindNull(int Index) override
    {
        TValue &V = Value(Index);
        V.Type = MYSQL_TYPE_NULL;
        RememberText(Index, QString());
    }
    void BindInt64(int Index, qint64 Number) override
    {
        TValue &V = Value(Index);
        V.Type = MYSQL_TYPE_LONGLONG;
        V.Int = Number;
        RememberText(Index, QString::number(Number));
    }
    void BindDouble(int Index, double Number) override
    {
        TValue &V = Value(Index);
        V.Type = MYSQL_TYPE_DOUBLE;
        V.Double = Number;
        RememberText(Index, QString::number(Number, 'g', 17));
    }
    void BindText(int Index, const QString &Text) override
    {
        TValue &V = Value(Index);
        V.Type = MYSQL_TYPE_STRING;
        V.Bytes = Text.toUtf8();
        RememberText(Index, Text);
    }
    void BindTimeStamp(int Index, const TSQLTimeStamp &Stamp) override
    {
        TValue &V = Value(Index);
        V.Type = MYSQL_TYPE_DATETIME;
        std::memset(&V.Time, 0, sizeof V.Time);
        V.Time.year = Stamp.Year;
        V.Time.month = Stamp.Month;
        V.Time.day = Stamp.Day;
        V.Time.hour = Stamp.Hour;
        V.Time.minute = Stamp.Minute;
        V.Time.second = Stamp.Second;
        V.Time.second_part = static_cast<unsigned long>(Stamp.Fraction % 1000) * 1000;
        V.Time.time_type = MYSQL_TIMESTAMP_DATETIME;
        RememberText(Index, TimeStampText(Stamp));
    }
    void BindBlob(int Index, const QByteArray &Bytes) override
    {
        TValue &V = Value(Index);
        V.Type = MYSQL_TYPE_BLOB;
        V.Bytes = Bytes;
        RememberText(Index, QString::fromLatin1(Bytes.toHex()));
    }

    qint64 Execute() override
    {
        Run();
        const my_ulonglong Rows = mysql_stmt_affected_rows(FStmt);
        // A statement that returns rows: take them, so that the statement can run again.
        mysql_stmt_free_result(FStmt);
        return Rows == static_cast<my_ulonglong>(-1) ? 0 : static_cast<qint64>(Rows);
    }

    std::unique_ptr<TDbQuery> Open() override
    {
        Run();
        return std::make_unique<TMariaDbStmtQuery>(FConnection, FStmt, false);
    }

private:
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
        CheckIndex(Index);
        return FValues[static_cast<size_t>(Index)];
    }

    void Run()
    {
        FConnection.CheckUsable();
        for (size_t M = 0; M < FMarkerParams.size(); ++M) {
            TValue &V = FValues[static_cast<size_t>(FMarkerParams[M])];
            MYSQL_BIND &B = FBinds[M];
            std::memset(&B, 0, sizeof B);
            B.buffer_type = V.Type;
            switch (V.Type) {
            case MYSQL_TYPE_LONGLONG:
                B.buffer = &V.Int;
                break;
            case MYSQL_TYPE_DOUBLE:
                B.buffer = &V.Double;
                break;
            case MYSQL_TYPE_DATETIME:
                B.buffer = &V.Time;
                break;
            case MYSQL_TYPE_STRING:
            case MYSQL_TYPE_BLOB:
                B.buffer = V.Bytes.data();
                B.buffer_length = static_cast<unsigned long>(V.Bytes.size());
                break;
            default:
                break;
            }
        }
        if ((!FBinds.empty() && mysql_stmt_bind_param(FStmt, FBinds.data()) != 0) ||
            mysql_stmt_execute(FStmt) != 0)
            throw EDbError(QString::fromUtf8(mysql_stmt_error(FStmt)));
    }

    TMariaDbConnection &FConnection;
    MYSQL_STMT *FStmt = nullptr;
    std::vector<int> FMarkerParams;
    std::vector<TValue> FValues;
    std::vector<MYSQL_BIND> FBinds;
};

} // namespace

TMariaDbConnection::TMariaDbConnection(const TDbLogon &Logon)
{
    FMysql = mysql_init(nullptr);
    if (!FMysql)
        throw EDbError(QStringLiteral("out of memory"));
    if (Logon.ConnectTimeout > 0) {
        const unsigned int Seconds = static_cast<unsigned int>(Logon.ConnectTimeout);
        mysql_optionsv(FMysql, MYSQL_OPT_CONNECT_TIMEOUT, &Seconds);
    }
    mysql_optionsv(FMysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // LOAD DATA LOCAL is served only from the loader's own memory (its local-infile callbacks),
    // never from a file the server names.
    const unsigned int LocalInfile = 1;
    mysql_optionsv(FMysql, MYSQL_OPT_LOCAL_INFILE, &LocalInfile);
    if (Logon.Compress)
        mysql_optionsv(FMysql, MYSQL_OPT_COMPRESS, nullptr);
    const QByteArray Key = Logon.SSLKey.trimmed().toUtf8();
    const QByteArray Cert = Logon.SSLCert.trimmed().toUtf8();
    const QByteArray Ca = Logon.SSLCACert.trimmed().toUtf8();
    if (Logon.UseTLS) {
        mysql_ssl_set(FMysql, Key.isEmpty() ? nullptr : Key.constData(),
                      Cert.isEmpty() ? nullptr : Cert.constData(), Ca.isEmpty() ? nullptr : Ca.constData(),
                      nullptr, nullptr);
        const my_bool Enforce = 1;
        mysql_optionsv(FMysql, MYSQL_OPT_SSL_ENFORCE, &Enforce);
        if (!Ca.isEmpty()) {
            const my_bool Verify = 1;
            mysql_optionsv(FMysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &Verify);
        }
    }
    const QByteArray Host =
        (Logon.Server.trimmed().isEmpty() ? QStringLiteral("localhost") : Logon.Server.trimmed()).toUtf8();
    const QByteArray User = Logon.UserName.toUtf8();
    const QByteArray Password = Logon.Password.toUtf8();
    const QByteArray Database = Logon.Database.toUtf8();
    if (!mysql_real_connect(FMysql, Host.constData(), User.constData(), Password.constData(),
                            Database.isEmpty() ? nullptr : Database.constData(),
                            static_cast<unsigned int>(qMax(0, Logon.Port)), nullptr,
                            CLIENT_MULTI_STATEMENTS | CLIENT_FOUND_ROWS)) {
        const QString Error = LastError();
        mysql_close(FMysql);
        FMysql = nullptr;
        throw EDbError(Error);
    }
}

TMariaDbConnection::~TMariaDbConnection()
{
    mysql_close(FMysql);
}

QString TMariaDbConnection::LastError() const
{
    return QString::fromUtf8(mysql_error(FMysql));
}

void TMariaDbConnection::CheckUsable() const
{
    if (FBroken)
        throw EDbError(QStringLiteral("The connection was closed after a query was left before its end"));
}

void TMariaDbConnection::Run(const QByteArray &Sql)
{
    CheckUsable();
    if (mysql_real_query(FMysql, Sql.constData(), static_cast<unsigned long>(Sql.size())) != 0)
        throw EDbError(LastError());
    for (;;) {
        if (MYSQL_RES *Result = mysql_store_result(FMysql))
            mysql_free_result(Result);
        else if (mysql_field_count(FMysql) != 0)
            throw EDbError(LastError());
        const int More = mysql_next_result(FMysql);
        if (More > 0)
            throw EDbError(LastError());
        if (More < 0)
            break;
    }
}

MYSQL_STMT *TMariaDbConnection::PrepareRaw(const QString &Sql)
{
    CheckUsable();
    MYSQL_STMT *Stmt = mysql_stmt_init(FMysql);
    if (!Stmt)
        throw EDbError(LastError());
    const QByteArray Text = Sql.toUtf8();
    if (mysql_stmt_prepare(Stmt, Text.constData(), static_cast<unsigned long>(Text.size())) != 0) {
        const QString Error = QString::fromUtf8(mysql_stmt_error(Stmt));
        mysql_stmt_close(Stmt);
        throw EDbError(Error);
    }
    return Stmt;
}

QStringList TMariaDbConnection::Warnings(bool Notes)
{
    QStringList List;
    if (mysql_warning_count(FMysql) == 0)
        return List;
    if (mysql_real_query(FMysql, "SHOW WARNINGS", 13) != 0)
        return List;
    if (MYSQL_RES *Result = mysql_store_result(FMysql)) {
        while (MYSQL_ROW Row = mysql_fetch_row(Result)) {
            const QString Level = QString::fromUtf8(Row[0] ? Row[0] : "");
            if (!Notes && Level == QLatin1String("Note"))
                continue;
            List << Level + QStringLiteral(": ") + QString::fromUtf8(Row[2] ? Row[2] : "");
        }
        mysql_free_result(Result);
    }
    return List;
}

void TMariaDbConnection::ExecDirect(const QString &Sql)
{
    Run(Sql.toUtf8());
}

std::unique_ptr<TDbStatement> TMariaDbConnection::Prepare(const QString &Sql)
{
    return std::make_unique<TMariaDbStatement>(*this, Sql);
}

std::unique_ptr<TDbQuery> TMariaDbConnection::Query(const QString &Sql, const QStringList &Params)
{
    const TParsedStatement Parsed = ParseStatementParameters(Sql, TMarkerStyle::Question);
    if (Parsed.Names.isEmpty())
        return std::make_unique<TMariaDbStreamQuery>(*this, Sql);
    MYSQL_STMT *Stmt = PrepareRaw(Parsed.Text);
    std::vector<QByteArray> Values;
    std::vector<MYSQL_BIND> Binds(Parsed.MarkerParams.size());
    for (size_t M = 0; M < Parsed.MarkerParams.size(); ++M)
        Values.push_back(Params.value(Parsed.MarkerParams[M]).toUtf8());
    for (size_t M = 0; M < Binds.size(); ++M) {
        MYSQL_BIND &B = Binds[M];
        std::memset(&B, 0, sizeof B);
        const int P = Parsed.MarkerParams[M];
        B.buffer_type = P < Params.size() ? MYSQL_TYPE_STRING : MYSQL_TYPE_NULL;
        B.buffer = Values[M].data();
        B.buffer_length = static_cast<unsigned long>(Values[M].size());
    }
    if (mysql_stmt_bind_param(Stmt, Binds.data()) != 0 || mysql_stmt_execute(Stmt) != 0) {
        const QString Error = QString::fromUtf8(mysql_stmt_error(Stmt));
        mysql_stmt_close(Stmt);
        throw EDbError(Error);
    }
    return std::make_unique<TMariaDbStmtQuery>(*this, Stmt, true);
}

void TMariaDbConnection::StartTransaction()
{
    Run("START TRANSACTION");
    FInTransaction = true;
}

void TMariaDbConnection::Commit()
{
    FInTransaction = false;
    Run("COMMIT");
}

void TMariaDbConnection::Rollback()
{
    if (!FInTransaction)
        return;
    FInTransaction = false;
    Run("ROLLBACK");
}

std::vector<TDbColumn> TMariaDbConnection::TableColumns(const QString &Table)
{
    const QStringList Parts = SplitQualifiedName(Table);
    std::unique_ptr<TDbQuery> Q =
        Parts.size() > 1
            ? Query(QStringLiteral("select column_name, data_type, is_nullable, character_maximum_length, "
                                   "numeric_precision, numeric_scale from information_schema.columns "
                                   "where table_schema = ? and table_name = ? order by ordinal_position"),
                    {Parts.value(Parts.size() - 2), Parts.last()})
            : Query(QStringLiteral(
                        "select column_name, data_type, is_nullable, character_maximum_length, "
                        "numeric_precision, numeric_scale from information_schema.columns "
                        "where table_schema = database() and table_name = ? order by ordinal_position"),
                    {Parts.last()});
    std::vector<TDbColumn> Columns;
    while (Q->Next()) {
        TDbColumn Column;
        Column.Name = Q->Text(0);
        Column.TypeName = Q->Text(1).toUpper();
        Column.Class = ValueClassOfTypeName(Column.TypeName);
        Column.Nullable = Q->Text(2) != QLatin1String("NO");
        Column.Size = Q->Text(3).toInt();
        Column.Precision = Q->Text(4).toInt();
        Column.Scale = Q->Text(5).toInt();
        Columns.push_back(Column);
    }
    return Columns;
}

std::unique_ptr<TDbLoader> TMariaDbConnection::CreateLoader(const QString &Table, const QStringList &Columns,
                                                            const TDbLoaderOptions &Options)
{
    return std::make_unique<TMariaDbLoader>(
        *this, Table, ChooseLoaderColumns(TableColumns(Table), Table, Columns, Qt::CaseInsensitive), Options);
}

QString TMariaDbConnection::QuoteName(const QString &Name) const
{
    QString Quoted = Name;
    Quoted.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + Quoted + QLatin1Char('`');
}

void TMariaDbConnection::SetCommandTimeout(int Seconds)
{
    // MariaDB's limit for every statement; a server without it (MySQL) keeps its own.
    try {
        Run(QByteArray("SET SESSION max_statement_time = ") + QByteArray::number(qMax(0, Seconds)));
    } catch (const EDbError &) {
    }
}

} // namespace ferrolin
