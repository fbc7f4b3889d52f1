/*
 * Serves the general database interface through ODBC handles. A connection object owns one link to
 * the driver; prepared statements and row sets borrow that link by reference, so they must be gone
 * before the connection is. A prepared statement turns its text into "?" form, collects values,
 * binds them at each run and, for a query, passes its statement handle on to the row set, which
 * frees it. Execution and fetching register their handle in the link's Running member, through
 * which another thread can cancel them. Failures surface as EDbError.
 */
#include "platform/dbaccess/DbOdbc.h"

#include "foundation/DbDialect.h"
#include "foundation/SqlScript.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsConnectionStrings.h"
#include "odbc/ODBCUnCatalogue.h"
#include "odbc/ODBCUnStatements.h"
#include "platform/ado/AdoConnection.h"

namespace ferrolin {

namespace {

[[noreturn]] void FailOdbc(const QString &Error)
{
    throw EDbError(Error.trimmed());
}

TDbValueClass OdbcValueClass(int SqlType)
{
    switch (SqlType) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
        return TDbValueClass::Integer;
    case SQL_BIGINT:
        return TDbValueClass::LargeInt;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return TDbValueClass::Numeric;
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
        return TDbValueClass::Float;
    case SQL_BIT:
        return TDbValueClass::Boolean;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return TDbValueClass::Date;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return TDbValueClass::Time;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return TDbValueClass::DateTime;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
        return TDbValueClass::Memo;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return TDbValueClass::Blob;
    // Types not listed end up as text, and so does 0, which OdbcColumnAttribute gives when the
    // driver does not answer.
    default:
        return TDbValueClass::Text;
    }
}

// The driver connection of one backend connection, and the statement that runs on it now (for
// Cancel from another thread).
class TOdbcLink
{
public:
    // Connects in one of two ways, by the text form of the connection's kind. The ODBC forms fill
    // FEnv and FDbc; the others create FAdo, whose handle Dbc() then returns. Whether FAdo is set
    // decides from then on which of the two is used and closed.
    explicit TOdbcLink(const TReaderConnection &C)
    {
        QString error;
        bool connected = false;
        const TConnectionTextForm form = DbDialectOf(C.ConnectionType).TextForm;
        switch (form) {
        case TConnectionTextForm::Odbc:
            connected = OdbcConnect(FEnv, FDbc, C.Logon.Server, C.Logon.UserName, C.Logon.Password, error);
            break;
        case TConnectionTextForm::SqlServer:
        case TConnectionTextForm::Access:
        case TConnectionTextForm::Dbf:
            // User and password are passed empty here: what the logon needs has to be in the
            // connection string.
            connected = OdbcConnect(FEnv, FDbc, ReaderOdbcConnectionString(C), QString(), QString(), error);
            break;
        default:
            FAdo = std::make_unique<TAdoConnection>();
            FAdo->ConnectionString =
                form == TConnectionTextForm::OleDb ? C.Logon.Server : ReaderOleDbConnectionString(C);
            connected = FAdo->Open(error);
            break;
        }
        if (!connected) {
            // The destructor does not run for an object whose constructor throws, so whatever the
            // failed attempt left open is released here. The message is masked because drivers may
            // quote the connection string in it.
            Close();
            FailOdbc(MaskConnectionPasswords(error));
        }
    }
    ~TOdbcLink() { Close(); }
    TOdbcLink(const TOdbcLink &) = delete;
    TOdbcLink &operator=(const TOdbcLink &) = delete;

    SQLHDBC Dbc() const { return FAdo ? FAdo->Handle() : FDbc; }

    // Makes a statement handle on whichever connection is in use. The caller owns it and must free
    // it on every path, errors included.
    SQLHSTMT NewStatement(int Timeout) const
    {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (Odbc.SQLAllocHandle(SQL_HANDLE_STMT, Dbc(), &stmt) != SQL_SUCCESS)
            FailOdbc(OdbcFailureText("The driver could not make a statement:", Dbc(), SQL_HANDLE_DBC));
        // Zero leaves the driver's default. The result is ignored, so a driver without query
        // timeouts still runs the statement.
        if (Timeout > 0)
            Odbc.SQLSetStmtAttrW(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(Timeout)),
                                 0);
        return stmt;
    }

    // One slot for the whole connection: it is filled while a TOdbcRunningScope lives and read by
    // Cancel.
    TOdbcRunningStatement Running;

private:
    void Close()
    {
        if (FAdo)
            FAdo->Close();
        else
            OdbcDisconnect(FEnv, FDbc);
    }

    SQLHENV FEnv = nullptr;
    SQLHDBC FDbc = nullptr;
    std::unique_ptr<TAdoConnection> FAdo;
};

SQLLEN OdbcColumnAttribute(SQLHSTMT Stmt, int Column, SQLUSMALLINT Attribute)
{
    SQLLEN value = 0;
    if (Odbc.SQLColAttributeW(Stmt, SQLUSMALLINT(Column), Attribute, nullptr, 0, nullptr, &value) !=
        SQL_SUCCESS)
        return 0;
    return value;
}

// The rows of an executed statement, whose handle the query takes over.
class TOdbcRows : public TDbQuery
{
public:
    // Takes ownership of Stmt at once, even if it throws: on a failed description the handle is
    // freed here, since the destructor will not run. The caller must therefore have let go of the
    // handle before constructing the rows.
    TOdbcRows(TOdbcLink &Link, SQLHSTMT Stmt, TDataSourceType Kind)
        : FLink(Link)
        , FStmt(Stmt)
    {
        QString error;
        if (!OdbcDescribeResult(FStmt, OdbcResultColumnCount(FStmt), Kind, FDescs, error)) {
            Odbc.SQLFreeHandle(SQL_HANDLE_STMT, FStmt);
            FailOdbc(error);
        }
        OdbcBindResult(FStmt, FDescs);
        std::vector<TDbColumn> columns;
        for (const TODBCFieldDesc &desc : FDescs) {
            TDbColumn column;
            column.Name = desc.FieldName;
            column.TypeName = desc.DataType;
            // The concise type tells dates, times and timestamps apart, where the verbose type
            // gives one common code for them. A caller can pass this column to SetParamColumn to
            // have a value bound with the same type.
            column.SqlType = int(OdbcColumnAttribute(FStmt, desc.FieldNo, SQL_DESC_CONCISE_TYPE));
            column.Class = OdbcValueClass(column.SqlType);
            column.AutoIncrement = OdbcColumnAttribute(FStmt, desc.FieldNo, SQL_DESC_AUTO_UNIQUE_VALUE) != 0;
            // One column is added per entry of FDescs, in the same order, because Next fills
            // FNulls and FValues by the position in FDescs.
            columns.push_back(column);
        }
        SetColumns(std::move(columns));
    }
    ~TOdbcRows() override { Odbc.SQLFreeHandle(SQL_HANDLE_STMT, FStmt); }
    TOdbcRows(const TOdbcRows &) = delete;
    TOdbcRows &operator=(const TOdbcRows &) = delete;

    bool Next() override
    {
        // A statement without a result set has no columns, and fetching from it would be a driver
        // error.
        if (FDescs.empty())
            return false;
        const TOdbcRunningScope running(&FLink.Running, FStmt);
        QString error;
        // False has two meanings: with an error text the fetch failed, with an empty one the rows
        // are at their end.
        if (!OdbcColumnText(FStmt, FDescs, error)) {
            if (!error.isEmpty())
                FailOdbc(error);
            return false;
        }
        for (size_t c = 0; c < FDescs.size(); ++c) {
            FNulls[c] = FDescs[c].IsNull();
            FValues[c] = FDescs[c].StrValue;
        }
        return true;
    }

private:
    TOdbcLink &FLink;
    SQLHSTMT FStmt;
    TODBCFieldDescs FDescs;
};

class TOdbcPrepared : public TDbStatement
{
public:
    TOdbcPrepared(TOdbcLink &Link, const QString &Sql, TDataSourceType Kind, int Timeout)
        : FLink(Link)
        , FKind(Kind)
        , FTimeout(Timeout)
    {
        TParsedStatement parsed = ParseStatementParameters(Sql, TMarkerStyle::Question, SqlSyntaxOf(Kind));
        FText = parsed.Text;
        SetParameters(Sql, std::move(parsed.Names));
        // ParamCount() depends on SetParameters, so the order matters. Each entry starts as NULL,
        // which is what a parameter that is not bound sends.
        FParams.resize(size_t(ParamCount()));
        // Preparing here makes a faulty statement fail when it is created, not when it first runs.
        PrepareHandle();
    }
    ~TOdbcPrepared() override
    {
        if (FStmt)
            Odbc.SQLFreeHandle(SQL_HANDLE_STMT, FStmt);
    }
    TOdbcPrepared(const TOdbcPrepared &) = delete;
    TOdbcPrepared &operator=(const TOdbcPrepared &) = delete;

    // Call this before binding the value: SetText looks at Float when the text arrives, so a later
    // call would not convert a decimal separator already stored. The SQL type, in contrast, is
    // read at the next run. A type of 0 means unknown and keeps the present one, at first
    // SQL_WVARCHAR.
    void SetParamColumn(int Index, const TDbColumn &Column) override
    {
        CheckIndex(Index);
        TParam &p = FParams[size_t(Index)];
        if (Column.SqlType != 0)
            p.SqlType = Column.SqlType;
        p.Float = Column.Class == TDbValueClass::Float;
    }
    void BindNull(int Index) override
    {
        CheckIndex(Index);
        // The Blob flag may stay set from an earlier value: Run tests Null as well and sends a
        // NULL through the text branch.
        FParams[size_t(Index)].Null = true;
        RememberText(Index, QStringView());
    }
    void BindInt64(int Index, qint64 Value) override { SetText(Index, QString::number(Value), false); }
    void BindDouble(int Index, double Value) override
    {
        // Seventeen significant digits are enough to read back the same double: 0.1 is sent as
        // 0.10000000000000001. QString::number writes "." in any locale, so the text needs no
        // conversion.
        SetText(Index, QString::number(Value, 'g', 17), false);
    }
    void BindText(int Index, QStringView Value) override { SetText(Index, Value.toString(), true); }
    void BindTimeStamp(int Index, const TSQLTimeStamp &Value) override
    {
        SetText(Index, TimeStampText(Value), false);
    }
    void BindBlob(int Index, const QByteArray &Value) override
    {
        CheckIndex(Index);
        TParam &p = FParams[size_t(Index)];
        p.Bytes = Value;
        p.Blob = true;
        p.Null = false;
        RememberBound(Index);
    }

    qint64 Execute() override
    {
        Run();
        // The count stays -1 if the driver does not supply one.
        SQLLEN rows = -1;
        Odbc.SQLRowCount(FStmt, &rows);
        return rows;
    }

    // The rows take the handle; the statement prepares itself again when it runs next.
    std::unique_ptr<TDbQuery> Open() override
    {
        Run();
        const SQLHSTMT stmt = FStmt;
        // The handle is given up before the rows are made, as their constructor frees it on
        // failure and this object's destructor would free it a second time. The values remain in
        // FParams, so another run prepares a new handle and binds them again.
        FStmt = SQL_NULL_HSTMT;
        return std::make_unique<TOdbcRows>(FLink, stmt, FKind);
    }

protected:
    QString BoundText(int Index) const override
    {
        return QStringLiteral("<%1 bytes>").arg(FParams[size_t(Index)].Bytes.size());
    }

private:
    // One parameter's value and the buffers the driver reads it from. Binding passes the addresses
    // of the data and of Indicator, so entries must not move or change between SQLBindParameter
    // and SQLExecute; FParams keeps its size after construction.
    struct TParam
    {
        QString Text;
        QByteArray Bytes;
        bool Null = true;
        bool Blob = false;
        // The result column the value goes back to holds floating-point numbers.
        bool Float = false;
        int SqlType = SQL_WVARCHAR;
        SQLLEN Indicator = 0;
    };

    void SetText(int Index, const QString &Value, bool Written)
    {
        CheckIndex(Index);
        TParam &p = FParams[size_t(Index)];
        p.Text = Value;
        // Numbers written by the program have the regional decimal separator; drivers read ".".
        if (Written && p.Float)
            p.Text.replace(RegionalSettings().DecimalSeparator, QLatin1Char('.'));
        p.Null = false;
        p.Blob = false;
        // What is remembered is the value as the caller gave it, before the separator was changed.
        RememberText(Index, Value);
    }

    void PrepareHandle()
    {
        FStmt = FLink.NewStatement(FTimeout);
        if (!OdbcSucceeded(Odbc.SQLPrepareW(FStmt, ToSqlW(FText), SQL_NTS))) {
            const QString error =
                OdbcFailureText("The statement could not be prepared:", FStmt, SQL_HANDLE_STMT);
            Odbc.SQLFreeHandle(SQL_HANDLE_STMT, FStmt);
            // Without this reset the destructor would free the handle again when the failure comes
            // from a later Run.
            FStmt = SQL_NULL_HSTMT;
            FailOdbc(error);
        }
    }

    // Binds the values afresh at each run, because a new value may have moved a text's or blob's
    // buffer since the last one, then executes. It also prepares the statement again if Open has
    // given the handle away.
    void Run()
    {
        if (!FStmt)
            PrepareHandle();
        for (size_t i = 0; i < FParams.size(); ++i) {
            TParam &p = FParams[i];
            SQLRETURN rc;
            if (p.Blob && !p.Null) {
                p.Indicator = SQLLEN(p.Bytes.size());
                // ODBC counts parameters from 1. The declared size is at least 1, so an empty blob
                // is sent with size 1 but length 0 in the indicator.
                rc = Odbc.SQLBindParameter(FStmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_BINARY,
                                           SQL_LONGVARBINARY, SQLULEN(qMax<qsizetype>(p.Bytes.size(), 1)), 0,
                                           p.Bytes.data(), SQLLEN(p.Bytes.size()), &p.Indicator);
            } else {
                // The indicator counts bytes, the column size characters: "abc" gives 6 and 3.
                // SQL_NUL_DATA in the indicator is what marks a NULL, and the data pointer is then
                // not needed.
                p.Indicator = p.Null ? SQL_NULL_DATA : SQLLEN(p.Text.size() * 2);
                const SQLULEN size = SQLULEN(qMax<qsizetype>(p.Text.size(), 1));
                rc = Odbc.SQLBindParameter(FStmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                                           SQLSMALLINT(p.SqlType), size, 0, p.Null ? nullptr : ToSqlW(p.Text),
                                           SQLLEN(p.Text.size() * 2), &p.Indicator);
            }
            if (!OdbcSucceeded(rc))
                FailOdbc(
                    OdbcFailureText("A value could not be handed to the driver:", FStmt, SQL_HANDLE_STMT));
        }
        const TOdbcRunningScope running(&FLink.Running, FStmt);
        const SQLRETURN rc = Odbc.SQLExecute(FStmt);
        // SQL_NO_DATA is what an update or delete that matched no rows returns, so it is no
        // failure.
        if (!OdbcSucceeded(rc) && rc != SQL_NO_DATA)
            FailOdbc(OdbcErrorText(FStmt, SQL_HANDLE_STMT));
    }

    TOdbcLink &FLink;
    TDataSourceType FKind;
    int FTimeout;
    QString FText;
    SQLHSTMT FStmt = SQL_NULL_HSTMT;
    std::vector<TParam> FParams;
};

class TOdbcDbConnection : public TDbConnection
{
public:
    explicit TOdbcDbConnection(const TReaderConnection &C)
        : FKind(C.ConnectionType)
        , FLink(C)
    {
        QString error;
        // Drivers that do not support quoted identifiers answer with a blank, which trims to
        // nothing; the double quote set at FQuote then stays.
        const QString quote = OdbcGetInfoText(FLink.Dbc(), SQL_IDENTIFIER_QUOTE_CHAR, error).trimmed();
        if (!quote.isEmpty())
            FQuote = quote;
    }

    TDbKind Kind() const override { return TDbKind::Odbc; }

    void ExecDirect(const QString &Sql) override
    {
        const SQLHSTMT stmt = FLink.NewStatement(FTimeout);
        SQLRETURN rc;
        {
            const TOdbcRunningScope running(&FLink.Running, stmt);
            rc = Odbc.SQLExecDirectW(stmt, ToSqlW(Sql), SQL_NTS);
            // A text may hold several statements, and a driver may report the failure of a later
            // one only when its result is reached. The loop therefore steps through the results
            // until SQL_NO_DATA or an error.
            while (OdbcSucceeded(rc))
                rc = Odbc.SQLMoreResults(stmt);
        }
        // The message has to be read before the handle is freed, and the handle freed before
        // raising. The running scope has ended by now, so Cancel no longer sees this handle.
        const QString error = rc == SQL_NO_DATA ? QString() : OdbcErrorText(stmt, SQL_HANDLE_STMT);
        Odbc.SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        if (!error.isEmpty())
            FailOdbc(error);
    }

    std::unique_ptr<TDbStatement> Prepare(const QString &Sql) override
    {
        return std::make_unique<TOdbcPrepared>(FLink, Sql, FKind, FTimeout);
    }

    // The prepared statement is local, which works because Open moves its handle into the rows.
    // Values beyond the markers are ignored; markers without a value are sent as NULL.
    std::unique_ptr<TDbQuery> Query(const QString &Sql, const QStringList &Params) override
    {
        TOdbcPrepared statement(FLink, Sql, FKind, FTimeout);
        for (int i = 0; i < Params.size() && i < statement.ParamCount(); ++i)
            statement.BindText(i, Params.at(i));
        return statement.Open();
    }

    std::unique_ptr<TDbQuery> QueryText(const QString &Sql) override
    {
        const SQLHSTMT stmt = FLink.NewStatement(FTimeout);
        // Next reads strictly forward, so no scrolling cursor is needed.
        Odbc.SQLSetStmtAttrW(stmt, SQL_ATTR_CURSOR_TYPE,
                             reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
        SQLRETURN rc;
        {
            const TOdbcRunningScope running(&FLink.Running, stmt);
            rc = Odbc.SQLExecDirectW(stmt, ToSqlW(Sql), SQL_NTS);
        }
        if (!OdbcSucceeded(rc) && rc != SQL_NO_DATA) {
            const QString error = OdbcErrorText(stmt, SQL_HANDLE_STMT);
            Odbc.SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            FailOdbc(error);
        }
        // For a text whose first result has no columns, such as an update, the remaining results
        // are stepped through here, since there are no rows whose reading would do it.
        if (OdbcResultColumnCount(stmt) == 0)
            while (OdbcSucceeded(rc))
                rc = Odbc.SQLMoreResults(stmt);
        return std::make_unique<TOdbcRows>(FLink, stmt, FKind);
    }

    void StartTransaction() override
    {
        QString error;
        if (!OdbcStartTransaction(FLink.Dbc(), error))
            FailOdbc(error);
        // Set only after the driver has agreed, so a failed start leaves InTransaction() false.
        FInTransaction = true;
    }
    void Commit() override
    {
        QString error;
        const bool ok = OdbcCommit(FLink.Dbc(), error);
        // The flag and the autocommit mode are reset before the error is raised, so a failed
        // commit does not leave the connection marked as in a transaction.
        AutoCommit();
        if (!ok)
            FailOdbc(error);
    }
    void Rollback() override
    {
        QString error;
        OdbcRollback(FLink.Dbc(), error);
        AutoCommit();
    }
    bool InTransaction() const override { return FInTransaction; }

    std::vector<TDbColumn> TableColumns(const QString &Table) override
    {
        TDbTableName name;
        name.Written = Table;
        name.Parts = SplitQualifiedName(Table);
        return CatalogueColumns(name, false);
    }

    std::vector<TDbColumn> TableKeys(const TDbTableName &Table) override
    {
        return CatalogueColumns(Table, true);
    }

    std::unique_ptr<TDbLoader> CreateLoader(const QString &, const QStringList &,
                                            const TDbLoaderOptions &) override
    {
        throw EDbError(QStringLiteral("An ODBC target is loaded through its writer"));
    }

    // Doubles the quote inside the name before enclosing it: with the double quote, a"b becomes
    // "a""b".
    QString QuoteName(const QString &Name) const override
    {
        QString quoted = Name;
        quoted.replace(FQuote, FQuote + FQuote);
        return FQuote + quoted + FQuote;
    }
    // Applies to statements made afterwards; a prepared statement keeps the timeout it was created
    // with.
    void SetCommandTimeout(int Seconds) override { FTimeout = Seconds; }
    // Inserts return nothing over ODBC: rows are read back by their key.
    QString ReturningClause(const QStringList &) const override { return QString(); }
    QString IdentifierQuote() const override { return FQuote; }

    // Reaches what runs inside a TOdbcRunningScope, that is executions and row fetches. With no
    // such call under way there is no registered statement to stop.
    void Cancel() override { FLink.Running.Cancel(); }

private:
    void AutoCommit()
    {
        FInTransaction = false;
        Odbc.SQLSetConnectAttrW(FLink.Dbc(), SQL_ATTR_AUTOCOMMIT,
                                reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER);
    }

    // The columns the catalogue lists for the table, and with Keys which of them key it.
    std::vector<TDbColumn> CatalogueColumns(const TDbTableName &Table, bool Keys)
    {
        const QString catalog = Table.Catalogue();
        const QString schema = Table.Schema();
        const QString name = Table.Name();
        // An empty catalogue or schema is passed as a null pointer, which means no restriction; an
        // empty string would ask for objects that have none.
        const auto arg = [](const QString &Text) { return Text.isEmpty() ? nullptr : ToSqlW(Text); };
        const auto len = [](const QString &Text) {
            return Text.isEmpty() ? SQLSMALLINT(0) : SQLSMALLINT(SQL_NTS);
        };
        std::vector<TDbColumn> columns;
        // The table name of the columns list is a pattern: rows of other tables are left out.
        ForRows(
            [&](SQLHSTMT Stmt) {
                return Odbc.SQLColumnsW(Stmt, arg(catalog), len(catalog), arg(schema), len(schema),
                                        ToSqlW(name), SQL_NTS, nullptr, 0);
            },
            [&](SQLHSTMT Stmt) {
                // In a pattern "_" matches any character, so asking for A_B can also list AXB. The
                // comparison is exact, including case.
                if (CatalogueText(Stmt, 3) != name)
                    return;
                TDbColumn column;
                column.Name = CatalogueText(Stmt, 4);
                if (!Keys) {
                    column.TypeName = CatalogueText(Stmt, 6).toUpper();
                    column.SqlType = CatalogueText(Stmt, 5).toInt();
                    column.Class = OdbcValueClass(column.SqlType);
                }
                columns.push_back(column);
            });
        if (!Keys)
            return columns;
        ForRows(
            [&](SQLHSTMT Stmt) {
                return Odbc.SQLPrimaryKeysW(Stmt, arg(catalog), len(catalog), arg(schema), len(schema),
                                            ToSqlW(name), SQL_NTS);
            },
            [&](SQLHSTMT Stmt) {
                const QString key = CatalogueText(Stmt, 4);
                for (TDbColumn &c : columns)
                    if (c.Name == key)
                        c.Key = true;
            });
        return columns;
    }

    // Runs a catalogue call on a statement of its own and hands each row to Row.
    void ForRows(const std::function<SQLRETURN(SQLHSTMT)> &Call, const std::function<void(SQLHSTMT)> &Row)
    {
        const SQLHSTMT stmt = FLink.NewStatement(FTimeout);
        if (!OdbcSucceeded(Call(stmt))) {
            const QString error = OdbcErrorText(stmt, SQL_HANDLE_STMT);
            Odbc.SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            FailOdbc(error);
        }
        while (OdbcSucceeded(Odbc.SQLFetch(stmt)))
            Row(stmt);
        Odbc.SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }

    static QString CatalogueText(SQLHSTMT Stmt, int Column)
    {
        const TPiecewiseRead read = OdbcReadPieces(Stmt, SQLUSMALLINT(Column), SQL_C_WCHAR);
        if (read.IsNull())
            return QString();
        // The bytes are UTF-16, two for each unit: 12 bytes make 6 units.
        return FromSqlW(reinterpret_cast<const SQLWCHAR *>(read.Bytes.constData()), read.Bytes.size() / 2);
    }

    TDataSourceType FKind;
    TOdbcLink FLink;
    QString FQuote = QStringLiteral("\"");
    int FTimeout = 0;
    bool FInTransaction = false;
};

} // namespace

std::unique_ptr<TDbConnection> OpenOdbcConnection(const TReaderConnection &C)
{
    return std::make_unique<TOdbcDbConnection>(C);
}

} // namespace ferrolin
