// The workbench's session over ODBC, for every database kind without a client of its own: ODBC
// data sources and connection strings, SQL Server (FreeTDS), Access and dBase files through their
// ODBC connection strings, and OLE DB connection strings through the ADO stand-in (which serves
// the ODBC provider). Results are read over a second connection, so that a driver that allows one
// active statement per connection can still write rows while a result is open.

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsConnectionStrings.h"
#include "odbc/ODBCUnCatalogue.h"
#include "odbc/ODBCUnStatements.h"
#include "platform/ado/AdoConnection.h"
#include "query/SqlSessionKinds.h"

#include <atomic>
#include <mutex>

namespace ferrolin {

namespace {

using TCancelFunction = SQLRETURN (*)(SQLHSTMT);
using TNumResultColsFunction = SQLRETURN (*)(SQLHSTMT, SQLSMALLINT *);

// Sorts an ODBC type code into the value class that SqlValue converts by. Dates, times and
// timestamps are listed under both their ODBC 3 and their ODBC 2 codes, since a driver may report
// either. A type not listed, and the 0 that ColumnAttribute gives when a driver refuses to answer,
// ends as Text.
TDbValueClass OdbcValueClass(int SqlType)
{
    switch (SqlType) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
        return TDbValueClass::Integer;
    case SQL_BIGINT:
        return TDbValueClass::LargeInt;
    // Exact decimals stay apart from Float because SqlValue leaves a Numeric of more than 15
    // digits as text, where a double could change its last digits.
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
    default:
        return TDbValueClass::Text;
    }
}

// ODBC keeps its diagnostics on the handle, so callers collect the error text first, then free the
// handle, then come here.
[[noreturn]] void Fail(const QString &Error)
{
    throw EZelError(Error.trimmed());
}

// One ODBC connection of the session.
class TOdbcLink
{
public:
    // Opens the connection or throws, so a finished link is a connected one. The connection is
    // held either in FEnv and FDbc or in FAdo, never in both; Dbc and Close tell the two apart by
    // whether FAdo is set.
    explicit TOdbcLink(const TReaderConnection &C)
    {
        QString error;
        bool connected = false;
        switch (C.ConnectionType) {
        case dsODBC:
            connected = OdbcConnect(FEnv, FDbc, C.Logon.Server, C.Logon.UserName, C.Logon.Password, error);
            break;
        case dsSqlServer:
        case dsAccess:
        case dsDbf:
            connected = OdbcConnect(FEnv, FDbc, ReaderOdbcConnectionString(C), QString(), QString(), error);
            break;
        default:
            FAdo = std::make_unique<TAdoConnection>();
            // For OLE DB the logon's Server field holds the whole connection string; the other
            // kinds that come here have theirs built from the connection's settings.
            FAdo->ConnectionString =
                C.ConnectionType == dsOleDb ? C.Logon.Server : ReaderOleDbConnectionString(C);
            connected = FAdo->Open(error);
            break;
        }
        // The destructor does not run when a constructor throws, so whatever was opened so far is
        // released by hand first.
        if (!connected) {
            Close();
            // A driver's message may repeat the connection string, so passwords are masked before
            // the text leaves in the exception.
            Fail(MaskConnectionPasswords(error));
        }
    }
    ~TOdbcLink() { Close(); }
    TOdbcLink(const TOdbcLink &) = delete;
    TOdbcLink &operator=(const TOdbcLink &) = delete;

    SQLHDBC Dbc() const { return FAdo ? FAdo->Handle() : FDbc; }

    // The caller owns the new statement and must free it while this link still exists.
    SQLHSTMT NewStatement() const
    {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (Odbc.SQLAllocHandle(SQL_HANDLE_STMT, Dbc(), &stmt) != SQL_SUCCESS)
            Fail(OdbcFailureText("SQLAllocHandle Failed:", Dbc(), SQL_HANDLE_DBC));
        return stmt;
    }

    // The statement that runs on this connection now, for Cancel.
    std::atomic<SQLHSTMT> Running{SQL_NULL_HSTMT};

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

// Marks a statement as the one running on its connection while it lives.
class TRunning
{
public:
    // The link has a single slot, and the destructor empties it instead of restoring an earlier
    // statement, so two markers on one link must not overlap. Each marker spans just the driver
    // calls, which is when Cancel has something to stop.
    TRunning(TOdbcLink &Link, SQLHSTMT Stmt)
        : FLink(Link)
    {
        FLink.Running = Stmt;
    }
    ~TRunning() { FLink.Running = SQL_NULL_HSTMT; }
    TRunning(const TRunning &) = delete;
    TRunning &operator=(const TRunning &) = delete;

private:
    TOdbcLink &FLink;
};

// Anything but plain success gives 0, so callers cannot tell a refusal from a real 0. They allow
// for that: type 0 becomes Text in OdbcValueClass and is ignored by Param, and 0 for the
// auto-increment attribute reads as "no".
SQLLEN ColumnAttribute(SQLHSTMT Stmt, int Column, SQLUSMALLINT Attribute)
{
    SQLLEN value = 0;
    if (Odbc.SQLColAttributeW(Stmt, SQLUSMALLINT(Column), Attribute, nullptr, 0, nullptr, &value) !=
        SQL_SUCCESS)
        return 0;
    return value;
}

// The columns of an executed statement's result: none when no result set came back. (Some drivers
// refuse the column count attribute of a statement without one, so the driver manager's own call
// is asked, looked up when first needed: the binding's fixed set of entry points lacks it.)
SQLSMALLINT ResultColumnCount(SQLHSTMT Stmt)
{
    // The lookup runs once per process, and its outcome is kept even when it is null.
    static const auto count = reinterpret_cast<TNumResultColsFunction>(GetOdbcProc("SQLNumResultCols"));
    SQLSMALLINT columns = 0;
    if (count)
        return OdbcSucceeded(count(Stmt, &columns)) ? columns : SQLSMALLINT(0);
    // The count belongs to the result as a whole, so the column number passed here does not
    // matter.
    return SQLSMALLINT(ColumnAttribute(Stmt, 1, SQL_DESC_COUNT));
}

// Describes the columns of an executed statement's result and binds them as the reader's cursor
// does (OdbcRunQuery after its execution); false with Error on failure.
bool DescribeResult(SQLHSTMT Stmt, TDataSourceType Kind, TODBCFieldDescs &Descs, QString &Error)
{
    // A negative count is raised to 0, so a statement without a result leaves Descs empty and
    // still succeeds. The list gets its final size here: the bindings made below point into its
    // elements, so it must not be resized while rows are fetched.
    Descs.assign(size_t(qMax<SQLSMALLINT>(ResultColumnCount(Stmt), 0)), TODBCFieldDesc());
    for (size_t k = 0; k < Descs.size(); ++k) {
        TODBCFieldDesc &desc = Descs[k];
        if (!OdbcDescribeColumn(Stmt, SQLUSMALLINT(k + 1), desc, Error))
            return false;
        // The Access driver's 8-bit texts come as wide text, as the reader reads them.
        if (Kind == dsAccess && (desc.ODBCDataType == SQL_C_CHAR || desc.ODBCDataType == SQL_VARCHAR)) {
            // The type and size change in this first pass, so that the second pass allots and
            // binds the buffers with the new values.
            desc.ODBCDataType = SQL_C_WCHAR;
            if (desc.Size > 0)
                desc.Size = 2 * desc.Size + 1;
        }
    }
    for (TODBCFieldDesc &desc : Descs) {
        // On each fetch the driver writes the data into Value and its length or null mark into
        // BufferLength, through the addresses bound here. Neither may move or be reallocated while
        // the statement can still fetch. A column of size 0 is left unbound.
        desc.Value = QByteArray(int(desc.Size), '\0');
        if (desc.Size > 0)
            Odbc.SQLBindCol(Stmt, SQLUSMALLINT(desc.FieldNo), desc.ODBCDataType, desc.Value.data(), desc.Size,
                            reinterpret_cast<SQLLEN *>(&desc.BufferLength));
        else
            desc.BufferLength = 0;
    }
    return true;
}

// Owns one statement and a share of the link it runs on. That share keeps the connection open when
// the session disconnects or takes another link, and it is what CursorLink counts to learn whether
// a result is still in use.
class TOdbcCursor : public TSqlCursor
{
public:
    // A cursor on a statement of its own, or on Stmt, which it takes over.
    explicit TOdbcCursor(std::shared_ptr<TOdbcLink> Link, SQLHSTMT Stmt = SQL_NULL_HSTMT)
        : FLink(std::move(Link))
        , FStmt(Stmt ? Stmt : FLink->NewStatement())
    {}
    // The statement is freed in the destructor's body, before the FLink member lets go of its
    // share, so the connection still exists at that point.
    ~TOdbcCursor() override { Odbc.SQLFreeHandle(SQL_HANDLE_STMT, FStmt); }
    TOdbcCursor(const TOdbcCursor &) = delete;
    TOdbcCursor &operator=(const TOdbcCursor &) = delete;

    // Runs Sql; false when no result set came back (once it ran to its end).
    bool Run(const QString &Sql, TDataSourceType Kind)
    {
        // The cursor type has to be set before execution. Forward-only is enough, as Next reads
        // the rows once and in order.
        Odbc.SQLSetStmtAttrW(FStmt, SQL_ATTR_CURSOR_TYPE,
                             reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
        SQLRETURN rc;
        {
            const TRunning running(*FLink, FStmt);
            rc = Odbc.SQLExecDirectW(FStmt, ToSqlW(Sql), SQL_NTS);
        }
        // SQL_NO_DATA is no failure: ODBC 3 drivers return it for an update or delete that matched
        // no row.
        if (!OdbcSucceeded(rc) && rc != SQL_NO_DATA)
            Fail(OdbcErrorText(FStmt, SQL_HANDLE_STMT));
        if (ResultColumnCount(FStmt) > 0)
            return Describe(Kind);
        // A driver may carry out the later statements of a batch only as their results are asked
        // for, so the remaining results are stepped through.
        while (OdbcSucceeded(rc))
            rc = Odbc.SQLMoreResults(FStmt);
        return false;
    }

    // Takes the result of a statement executed on FStmt.
    bool Describe(TDataSourceType Kind)
    {
        // Meant to run once per cursor, since it appends to FColumns and a second call would list
        // the columns twice.
        QString error;
        if (!DescribeResult(FStmt, Kind, FDescs, error))
            Fail(error);
        for (const TODBCFieldDesc &desc : FDescs) {
            TSqlColumn column;
            column.Name = desc.FieldName;
            column.TypeName = desc.DataType;
            // The concise type tells dates, times and timestamps apart, where the plain descriptor
            // type has one shared code for them.
            column.SqlType = int(ColumnAttribute(FStmt, desc.FieldNo, SQL_DESC_CONCISE_TYPE));
            column.Class = OdbcValueClass(column.SqlType);
            column.AutoIncrement = ColumnAttribute(FStmt, desc.FieldNo, SQL_DESC_AUTO_UNIQUE_VALUE) != 0;
            FColumns.push_back(column);
        }
        return !FDescs.empty();
    }

    bool Next() override
    {
        // A fetch can wait on the server as long as an execution can, so it is marked for Cancel
        // as well.
        const TRunning running(*FLink, FStmt);
        QString error;
        // False has two meanings, told apart by the error text: with text the fetch failed,
        // without it the rows have ended.
        if (OdbcColumnText(FStmt, FDescs, error))
            return true;
        if (!error.isEmpty())
            Fail(error);
        return false;
    }
    bool IsNull(int Column) const override { return FDescs[size_t(Column)].IsNull(); }
    QString Text(int Column) const override { return FDescs[size_t(Column)].StrValue; }

private:
    // Must stay declared before FStmt: members are initialized in this order, and FStmt may get
    // its statement through FLink.
    std::shared_ptr<TOdbcLink> FLink;
    SQLHSTMT FStmt;
    TODBCFieldDescs FDescs;
};

// A prepared statement on the main connection, so that its changes belong to the transaction
// started there. Values are collected by BindText and BindNull, then Execute or Open sends them.
// They stay in FParams, so a repeated Execute needs just the changed ones bound again. Open gives
// the statement away, after which the command cannot run again.
class TOdbcCommand : public TSqlCommand
{
public:
    TOdbcCommand(std::shared_ptr<TOdbcLink> Link, const QString &Sql, TDataSourceType Kind)
        : FLink(std::move(Link))
        , FSql(Sql)
        , FKind(Kind)
    {
        FStmt = FLink->NewStatement();
        // With a throwing constructor the destructor is skipped, so the statement is freed here by
        // hand.
        if (!OdbcSucceeded(Odbc.SQLPrepareW(FStmt, ToSqlW(Sql), SQL_NTS))) {
            const QString error = OdbcFailureText("SQLPrepare Failed:", FStmt, SQL_HANDLE_STMT);
            Odbc.SQLFreeHandle(SQL_HANDLE_STMT, FStmt);
            Fail(error);
        }
    }
    ~TOdbcCommand() override
    {
        if (FStmt)
            Odbc.SQLFreeHandle(SQL_HANDLE_STMT, FStmt);
    }
    TOdbcCommand(const TOdbcCommand &) = delete;
    TOdbcCommand &operator=(const TOdbcCommand &) = delete;

    // Stores the value only; the driver sees it when Run binds the parameters. With a comma as the
    // regional separator, "1,5" for a Float column is stored as "1.5".
    void BindText(int Index, const QString &Value, const TSqlColumn *Column) override
    {
        TParam &p = Param(Index, Column);
        p.Text = Value;
        // The layer writes numbers with the regional decimal separator; drivers read them with ".".
        if (Column && Column->Class == TDbValueClass::Float)
            p.Text.replace(RegionalSettings().DecimalSeparator, QLatin1Char('.'));
        p.Null = false;
    }
    // An earlier text may remain in the parameter; the Null flag alone decides what is sent.
    void BindNull(int Index, const TSqlColumn *Column) override { Param(Index, Column).Null = true; }

    qint64 Execute() override
    {
        Run();
        // The -1 stays when the driver gives no answer, and drivers themselves use -1 for a count
        // they do not know.
        SQLLEN rows = -1;
        Odbc.SQLRowCount(FStmt, &rows);
        return rows;
    }

    std::unique_ptr<TSqlCursor> Open() override
    {
        Run();
        auto cursor = std::make_unique<TOdbcCursor>(FLink, FStmt);
        // The cursor owns the statement from here on. Clearing the member keeps the destructor
        // from freeing it a second time, also when Describe throws and the cursor is destroyed.
        FStmt = SQL_NULL_HSTMT;
        cursor->Describe(FKind);
        return cursor;
    }

private:
    struct TParam
    {
        QString Text;
        bool Null = true;
        int SqlType = SQL_WVARCHAR;
        // Kept with the parameter because the driver is given its address and reads it during
        // execution.
        SQLLEN Indicator = 0;
    };

    TParam &Param(int Index, const TSqlColumn *Column)
    {
        // Index counts from 0, while ODBC numbers parameters from 1. New elements start as null,
        // so binding only Index 2 makes three parameters, the first two of which are sent as NULL.
        if (FParams.size() <= size_t(Index))
            FParams.resize(size_t(Index) + 1);
        TParam &p = FParams[size_t(Index)];
        // Without a known column type the parameter keeps the type it has, at first SQL_WVARCHAR.
        // A type once taken from a column stays for later executions.
        if (Column && Column->SqlType != 0)
            p.SqlType = Column->SqlType;
        return p;
    }

    void Run()
    {
        // Bound afresh before each execution, since a new value may have another length and
        // another buffer.
        for (size_t i = 0; i < FParams.size(); ++i) {
            TParam &p = FParams[i];
            // Lengths are in bytes, at two for each UTF-16 unit: "abc" has indicator 6 and size 3.
            p.Indicator = p.Null ? SQL_NULL_DATA : SQLLEN(p.Text.size() * 2);
            // An empty text keeps indicator 0 but is declared with size 1, because drivers may
            // refuse a size of 0.
            const SQLULEN size = SQLULEN(qMax<qsizetype>(p.Text.size(), 1));
            // ODBC stores the addresses, not the values, so FParams and its texts must stay
            // unchanged until SQLExecute returns.
            const SQLRETURN rc = Odbc.SQLBindParameter(
                FStmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR, SQLSMALLINT(p.SqlType), size, 0,
                p.Null ? nullptr : ToSqlW(p.Text), SQLLEN(p.Text.size() * 2), &p.Indicator);
            if (!OdbcSucceeded(rc))
                Fail(OdbcFailureText("SQLBindParameter Failed:", FStmt, SQL_HANDLE_STMT));
        }
        const TRunning running(*FLink, FStmt);
        const SQLRETURN rc = Odbc.SQLExecute(FStmt);
        if (!OdbcSucceeded(rc) && rc != SQL_NO_DATA)
            Fail(OdbcErrorText(FStmt, SQL_HANDLE_STMT));
    }

    std::shared_ptr<TOdbcLink> FLink;
    QString FSql;
    TDataSourceType FKind;
    SQLHSTMT FStmt = SQL_NULL_HSTMT;
    std::vector<TParam> FParams;
};

// FMain carries changes, transactions, prepared commands and catalogue calls, while query results
// from Run come over FCursorLink and so stand outside a transaction open on FMain. FLock guards
// the replacing and releasing of both links against Cancel, which has to come from another thread
// to interrupt a waiting call.
class TOdbcSqlSession : public TSqlSession
{
public:
    explicit TOdbcSqlSession(const TReaderConnection &C)
        : TSqlSession(C)
    {}
    ~TOdbcSqlSession() override { Disconnect(); }

    void Connect() override
    {
        // Does nothing when already connected, so other methods can simply call it first.
        if (FMain)
            return;
        // The link is opened before the lock is taken, so a slow logon does not hold up Cancel.
        auto main = std::make_shared<TOdbcLink>(FConnection);
        QString error;
        // Drivers without quoted names answer with a blank, which trims to nothing and leaves the
        // default double quotes in place.
        const QString quote = OdbcGetInfoText(main->Dbc(), SQL_IDENTIFIER_QUOTE_CHAR, error).trimmed();
        if (!quote.isEmpty())
            FQuotes = {quote, quote};
        const std::lock_guard<std::mutex> lock(FLock);
        FMain = std::move(main);
    }

    void Disconnect() override
    {
        const std::lock_guard<std::mutex> lock(FLock);
        // This drops the session's own shares. A cursor still being read keeps its connection open
        // until it is destroyed.
        FCursorLink.reset();
        FMain.reset();
    }

    bool Connected() const override { return FMain != nullptr; }

    std::unique_ptr<TSqlCursor> Run(const QString &Sql, bool AsQuery) override
    {
        Connect();
        if (!AsQuery) {
            // Checked before the statement is allocated: nothing would free it if the check threw
            // afterwards.
            CheckStopRequested();
            SQLHSTMT stmt = FMain->NewStatement();
            SQLRETURN rc;
            {
                const TRunning running(*FMain, stmt);
                rc = Odbc.SQLExecDirectW(stmt, ToSqlW(Sql), SQL_NTS);
                // Asking for each further result makes the whole script run and brings up an error
                // from a later statement. A script that went well ends with SQL_NO_DATA.
                while (OdbcSucceeded(rc))
                    rc = Odbc.SQLMoreResults(stmt);
            }
            const QString error = rc == SQL_NO_DATA ? QString() : OdbcErrorText(stmt, SQL_HANDLE_STMT);
            Odbc.SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            if (!error.isEmpty())
                Fail(error);
            return nullptr;
        }
        // The cursor already owns its statement, so the stop check that follows may throw without
        // losing it.
        auto cursor = std::make_unique<TOdbcCursor>(CursorLink());
        CheckStopRequested();
        if (!cursor->Run(Sql, FConnection.ConnectionType))
            return nullptr;
        return cursor;
    }

    void StartTransaction() override
    {
        Connect();
        QString error;
        if (!OdbcStartTransaction(FMain->Dbc(), error))
            Fail(error);
    }
    void Commit() override
    {
        QString error;
        const bool ok = OdbcCommit(FMain->Dbc(), error);
        // Autocommit comes back even after a failed commit, so that later statements take effect
        // on their own again. The error text was collected before this call.
        AutoCommit();
        if (!ok)
            Fail(error);
    }
    void Rollback() override
    {
        if (!FMain)
            return;
        QString error;
        OdbcRollback(FMain->Dbc(), error);
        AutoCommit();
    }

    std::unique_ptr<TSqlCommand> Prepare(const QString &Sql) override
    {
        Connect();
        return std::make_unique<TOdbcCommand>(FMain, Sql, FConnection.ConnectionType);
    }

    TNameQuotes Quotes() const override { return FQuotes; }

    std::vector<TSqlTableColumn> TableColumns(const QString &Table) override
    {
        Connect();
        const QList<TTableNamePart> parts = TableNameParts(FConnection, Table);
        QStringList names;
        for (const TTableNamePart &part : parts)
            names << part.Stored;
        // Missing leading parts become empty, so "dbo.Orders" yields "", "dbo" and "Orders". The
        // last three parts are the ones used.
        while (names.size() < 3)
            names.prepend(QString());
        const QString &catalog = names.at(names.size() - 3);
        const QString &schema = names.at(names.size() - 2);
        const QString &name = names.constLast();
        // A null pointer leaves the catalogue or schema open, whereas an empty string would ask
        // ODBC for tables that have none.
        const auto arg = [](const QString &Text) { return Text.isEmpty() ? nullptr : ToSqlW(Text); };
        const auto len = [](const QString &Text) {
            return Text.isEmpty() ? SQLSMALLINT(0) : SQLSMALLINT(SQL_NTS);
        };
        std::vector<TSqlTableColumn> columns;
        // The table name of the columns list is a pattern: rows of other tables are left out.
        ForRows(
            [&](SQLHSTMT Stmt) {
                return Odbc.SQLColumnsW(Stmt, arg(catalog), len(catalog), arg(schema), len(schema),
                                        ToSqlW(name), SQL_NTS, nullptr, 0);
            },
            [&](SQLHSTMT Stmt) {
                if (ColumnText(Stmt, 3) == name)
                    columns.push_back({ColumnText(Stmt, 4), false, false});
            });
        // Runs second because it marks keys on the columns gathered above.
        ForRows(
            [&](SQLHSTMT Stmt) {
                return Odbc.SQLPrimaryKeysW(Stmt, arg(catalog), len(catalog), arg(schema), len(schema),
                                            ToSqlW(name), SQL_NTS);
            },
            [&](SQLHSTMT Stmt) {
                const QString key = ColumnText(Stmt, 4);
                for (TSqlTableColumn &c : columns)
                    if (c.Name == key)
                        c.Key = true;
            });
        return columns;
    }

    void Cancel() override
    {
        // SQLCancel is looked up when needed: the binding's fixed set of entry points lacks it.
        static const auto cancel = reinterpret_cast<TCancelFunction>(GetOdbcProc("SQLCancel"));
        if (!cancel)
            return;
        // Holding the lock keeps both links from being replaced or released by the session while
        // their running statements are cancelled.
        const std::lock_guard<std::mutex> lock(FLock);
        for (const std::shared_ptr<TOdbcLink> &link : {FMain, FCursorLink})
            if (link)
                if (const SQLHSTMT stmt = link->Running)
                    cancel(stmt);
    }

private:
    // The connection results are read over: the last one, unless a result still being read holds
    // it, in which case the next result gets a connection of its own.
    std::shared_ptr<TOdbcLink> CursorLink()
    {
        // A count of 1 is the session's own share, so the link is free. A higher count means that
        // a cursor still holds it; that cursor then keeps the old connection alive by itself.
        if (!FCursorLink || FCursorLink.use_count() > 1) {
            auto link = std::make_shared<TOdbcLink>(FConnection);
            const std::lock_guard<std::mutex> lock(FLock);
            FCursorLink = std::move(link);
        }
        return FCursorLink;
    }

    void AutoCommit()
    {
        Odbc.SQLSetConnectAttrW(FMain->Dbc(), SQL_ATTR_AUTOCOMMIT,
                                reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER);
    }

    // Runs a catalogue call on a statement of its own and hands each row to Row.
    void ForRows(const std::function<SQLRETURN(SQLHSTMT)> &Call, const std::function<void(SQLHSTMT)> &Row)
    {
        SQLHSTMT stmt = FMain->NewStatement();
        if (!OdbcSucceeded(Call(stmt))) {
            const QString error = OdbcErrorText(stmt, SQL_HANDLE_STMT);
            Odbc.SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            Fail(error);
        }
        while (OdbcSucceeded(Odbc.SQLFetch(stmt)))
            Row(stmt);
        Odbc.SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }

    static QString ColumnText(SQLHSTMT Stmt, int Column)
    {
        // Wide text arrives as bytes, two to a character unit, hence the halved length. NULL gives
        // a null string.
        const TPiecewiseRead read = OdbcReadPieces(Stmt, SQLUSMALLINT(Column), SQL_C_WCHAR);
        if (read.IsNull())
            return QString();
        return FromSqlW(reinterpret_cast<const SQLWCHAR *>(read.Bytes.constData()), read.Bytes.size() / 2);
    }

    std::shared_ptr<TOdbcLink> FMain;
    std::shared_ptr<TOdbcLink> FCursorLink;
    TNameQuotes FQuotes{QStringLiteral("\""), QStringLiteral("\"")};
    std::mutex FLock;
};

} // namespace

std::unique_ptr<TSqlSession> CreateOdbcSession(const TReaderConnection &C)
{
    return std::make_unique<TOdbcSqlSession>(C);
}

} // namespace ferrolin
