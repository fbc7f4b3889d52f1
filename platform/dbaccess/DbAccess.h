#pragma once

// The database-access layer of the database targets, sources and the SQL workbench: one small
// interface (connection, prepared statement, streaming query, bulk loader, table columns) with one
// backend per client library: libpq (PostgreSQL), libmariadb (MariaDB and MySQL), libsqlite3,
// libfbclient (Firebird 3), the ODBC driver manager (every other kind, DbOdbc.h) and the Oracle
// client (DbOracle.h).
//
// Every failure raises EDbError with the server's or the client library's message. Values travel
// as text with a null flag wherever the server can take text; statements bind typed values where
// the kind matters (64-bit integers, floating-point numbers, time stamps, blobs). Numbers that must
// keep every digit (NUMERIC, DECIMAL) are bound as text.
//
// Logons are handed to the client libraries as separate parameters, never as a connection text that
// a password could extend.

#include "foundation/DbDialect.h"
#include "foundation/ZelException.h"
#include "foundation/ZelTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace ferrolin {

class EDbError : public EZelError
{
public:
    using EZelError::EZelError;
};

// Where and as whom to connect. Server and Port are not used by SQLite (Database is its file);
// Firebird takes Database as the database path or alias on Server (empty Server: a local database
// through the embedded engine).
struct TDbLogon
{
    QString Server;
    qint32 Port = 0;
    QString Database;
    QString UserName;
    QString Password;
    // Seconds; 0 keeps the client library's default.
    qint32 ConnectTimeout = 0;
    bool Compress = false;
    // Encrypted connection. With a CA certificate the server's certificate and host name are
    // verified; certificate checks are never switched off.
    bool UseTLS = false;
    QString SSLCACert;
    QString SSLCert;
    QString SSLKey;
};

// The kind of value a column holds, as the readers and writers need to tell them apart.
enum class TDbValueClass
{
    Integer,  // up to 32 bits
    LargeInt, // 64 bits
    Float,
    Numeric, // exact decimal: travels as text
    Boolean,
    Text,
    Memo, // long text
    Blob, // bytes
    Date,
    Time,
    DateTime,
    Other
};

struct TDbColumn
{
    QString Name;
    // The server's own type name, upper-cased ("INTEGER", "CHARACTER VARYING", "VARCHAR").
    QString TypeName;
    TDbValueClass Class = TDbValueClass::Text;
    qint32 Size = 0;
    qint32 Precision = 0;
    qint32 Scale = 0;
    bool Nullable = true;
    // The server's own number of the type, where it has one (PostgreSQL's type id).
    quint32 TypeOid = 0;
    // ODBC: the SQL type the driver reports, which a value bound back to the column takes.
    int SqlType = 0;
    // Part of the primary key (TableKeys).
    bool Key = false;
    // The database gives the column its value (identity, auto-increment, sequence default), where
    // the catalogue or the driver says so.
    bool AutoIncrement = false;
};

// A table's name: as a statement writes it, and its parts (catalogue, schema, name; the last one
// the table's) as the server keeps them.
struct TDbTableName
{
    QString Written;
    QStringList Parts;

    QString Name() const { return Parts.isEmpty() ? QString() : Parts.constLast(); }
    // Empty when the name has no schema part.
    QString Schema() const { return Parts.size() > 1 ? Parts.at(Parts.size() - 2) : QString(); }
    QString Catalogue() const { return Parts.size() > 2 ? Parts.at(Parts.size() - 3) : QString(); }
};

// The result rows of a query, read forward only; the values of the current row as text with a null
// flag (a null value has empty text). The server's rows are fetched in blocks or streamed, never
// all kept in memory.
class TDbQuery
{
public:
    virtual ~TDbQuery();

    const std::vector<TDbColumn> &Columns() const { return FColumns; }
    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    // Moves to the next row; false after the last one.
    virtual bool Next() = 0;
    bool IsNull(int Column) const { return FNulls[static_cast<size_t>(Column)]; }
    const QString &Text(int Column) const { return FValues[static_cast<size_t>(Column)]; }

protected:
    void SetColumns(std::vector<TDbColumn> Columns);

    std::vector<TDbColumn> FColumns;
    std::vector<QString> FValues;
    std::vector<bool> FNulls;
};

// A statement prepared once and executed many times. Its parameters are the markers of the text
// in the order they first appear: "?" (each one a parameter of its own) or ":Name" (the same name
// is the same parameter). Bound values stay until they are bound again.
class TDbStatement
{
public:
    virtual ~TDbStatement();

    const QString &Sql() const { return FSql; }
    int ParamCount() const { return static_cast<int>(FParamNames.size()); }
    const QString &ParamName(int Index) const { return FParamNames[static_cast<size_t>(Index)]; }
    // The value last bound to a parameter, as text for error reports ("" for null).
    const QString &ParamText(int Index) const;

    virtual void BindNull(int Index) = 0;
    virtual void BindInt64(int Index, qint64 Value) = 0;
    virtual void BindDouble(int Index, double Value) = 0;
    // Text, and exact decimal numbers written with "." as their decimal separator.
    virtual void BindText(int Index, QStringView Value) = 0;
    // Fraction in milliseconds.
    virtual void BindTimeStamp(int Index, const TSQLTimeStamp &Value) = 0;
    virtual void BindBlob(int Index, const QByteArray &Value) = 0;
    // The result column whose value parameter Index is bound to, given before the value: a
    // backend that binds by the column's type takes it (ODBC); the others bind as they do.
    virtual void SetParamColumn(int Index, const TDbColumn &Column)
    {
        Q_UNUSED(Index);
        Q_UNUSED(Column);
    }

    // Runs the statement; the number of rows it changed (0 for other statements).
    virtual qint64 Execute() = 0;
    // Runs a statement that returns rows (a count, a catalogue query).
    virtual std::unique_ptr<TDbQuery> Open() = 0;

protected:
    // Takes the statement text and its parameter names (ParseStatementParameters).
    void SetParameters(const QString &Sql, QStringList Names);
    void CheckIndex(int Index) const;
    void RememberText(int Index, QStringView Text);
    // A number bound: its text is written only when a report asks for it.
    void RememberNumber(int Index, qint64 Value);
    void RememberNumber(int Index, double Value);
    // A value the backend keeps: its text is asked of BoundText only when a report asks for it.
    void RememberBound(int Index);
    virtual QString BoundText(int Index) const;

    QString FSql;
    QStringList FParamNames;

private:
    struct TNumber
    {
        enum TKind : char
        {
            None,
            Integer,
            Float,
            Bound
        };
        TKind Kind = None;
        qint64 Int = 0;
        double Double = 0;
    };
    mutable std::vector<QString> FParamTexts;
    mutable std::vector<TNumber> FParamNumbers;
};

class TDbConnection;

// What a load that runs on several connections at once (TDbOrderedLanes) knows of those beside its
// owner's: once one of them can write no more (TDbConnection::Alive), or a batch of theirs failed
// and left rows with no verdict, the load can take no more rows, as when the owner's own connection
// is lost.
struct TDbLanesLost
{
    bool Lost = false;
    // As TDbConnection::Refusal: why the database refuses every write; empty when a connection broke.
    QString Refusal;

    // After a failure of the lanes: notes Lane when it can write no more.
    void Check(TDbConnection &Lane);
    // A failure that leaves the load's rows sent before without a verdict, with its message.
    void Failed(const QString &Message);
};

// Rows of one statement run in batches, without a round trip per row: the caller binds a row's
// values and adds the row with its own tag (the number of the source row); the row's values are
// taken then. A batch runs in one transaction, its rows in the order added, so a row sees what
// the rows before it wrote. Every row's verdict comes in that order once its batch is committed:
// OnRowDone with the row's counts (for each statement of the row, the rows it changed, or the
// integers of the first row it returned), or OnRowFailed with the server's message and the row's
// values as text (ParamText's form). A refused row is undone alone: the other rows of its batch
// are written. A row's verdict never comes while the row is being added.
class TDbBatch : public TDbStatement
{
public:
    std::function<void(qint64 Tag, const std::vector<qint64> &Counts)> OnRowDone;
    std::function<void(qint64 Tag, const QString &Message, const QStringList &Values)> OnRowFailed;
    // After a refused row, the rows that follow it are held back and never sent (a load that
    // stops at its first error writes nothing after it).
    bool StopAtFailure = false;

    // Takes the bound values as the next row; a full batch is run first.
    virtual void Add(qint64 Tag) = 0;
    // Runs the rows still held (unless held back after a failure) and commits. Rows added after it
    // start a new batch.
    virtual void Finish() = 0;
    // Rows added whose verdict is still to come.
    virtual qint64 PendingRows() const = 0;
    // Ends the batch: work on its way that was never settled (a load that broke off) is dropped,
    // and what the batch keeps on the server is freed. Its owner calls it once, before destroying
    // it, so that no destructor waits on the network.
    virtual void Close() {}
    // Why the batches run on one connection where several were asked for (TDbKeyedRows::Lanes),
    // for the run's log, once the first batch ran; empty when nothing kept them from it.
    virtual QString LanesNote() const { return QString(); }
    // After a failure: whether the connections beside the batch's own can go on.
    const TDbLanesLost &LanesLost() const { return FLanesLost; }

    // A batch only takes rows.
    qint64 Execute() override;
    std::unique_ptr<TDbQuery> Open() override;

protected:
    TDbLanesLost FLanesLost;
};

// Options of a bulk load.
struct TDbLoaderOptions
{
    // Rows sent to the server at once (PostgreSQL, MariaDB) or written in one transaction (SQLite,
    // Firebird).
    int BatchRows = 5000;
    // PostgreSQL: COPY in text format; otherwise the binary format.
    bool TextMode = true;
    // Connections whose batches run at once, committed in their order (TDbOrderedLanes), where the
    // target allows it; 0: TDbOrderedLanes::DefaultLanes().
    int Lanes = 0;
};

// A bulk load of plain added rows into one table. The caller fills one row at a time, column by
// column in the loader's order of columns (a column left out is null), and ends it with its own tag
// (the number of the source row); each value is encoded into the batch as it is set. Setting a
// column that is not after the last one set starts the row anew: what a row that was never ended
// holds is dropped. Rows go to the server in batches; when the server refuses a batch, the refused
// rows are found and reported through OnRowFailed with the server's message, each once, and every
// other row is still written. RowsWritten counts exactly the rows the server holds.
class TDbLoader
{
public:
    virtual ~TDbLoader();

    std::function<void(qint64 Tag, const QString &Message)> OnRowFailed;

    const std::vector<TDbColumn> &Columns() const { return FColumns; }
    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    qint64 RowsWritten() const { return FRowsWritten; }
    qint64 RowsFailed() const { return FRowsFailed; }
    // Rows ended but not yet sent: their verdict (written, or OnRowFailed) is still to come.
    virtual qint64 PendingRows() const { return 0; }
    // Why the load runs on fewer connections at once than it was given (TDbLoaderOptions::Lanes),
    // for the run's log; empty when nothing kept it from them.
    virtual QString LanesNote() const { return QString(); }
    // After a failure: whether the connections beside the loader's own can go on.
    const TDbLanesLost &LanesLost() const { return FLanesLost; }

    virtual void SetNull(int Column) = 0;
    // Text in the form the column's type takes as text (numbers with "." as decimal separator,
    // time stamps as "YYYY-MM-DD HH:NN:SS.ZZZ").
    virtual void SetText(int Column, QStringView Value) = 0;
    // An integer that the caller has read from Text, its plain decimal form: a loader that sends
    // numbers in binary form takes Value without reading the text again.
    virtual void SetInteger(int Column, qint64 Value, QStringView Text)
    {
        Q_UNUSED(Value);
        SetText(Column, Text);
    }
    // A date of the calendar (its parts not all 0): a loader that sends dates in binary form takes
    // the parts without a text; by default the text "YYYY-MM-DD".
    virtual void SetDate(int Column, const TSQLTimeStamp &Value);
    // Ends the current row; a full batch is sent. Columns not set in the row are null. A row ended
    // is the loader's: when sending a batch raises, the row still waits among the pending rows.
    virtual void EndRow(qint64 Tag) = 0;
    // Sends the rows still held and waits for their verdicts (and commits them). Rows ended after it
    // start a new batch.
    virtual void Finish() = 0;

protected:
    // The note of a load on Lanes connections, kept from more by Reason (none: empty).
    static QString LanesNoteOf(int Lanes, const QString &Reason);

    void RowFailed(qint64 Tag, const QString &Message);

    // For a loader that hands batches on before their verdicts come (to lanes): the rows handed
    // count as pending until they are reported written, or one by one refused.
    void Handed(qint64 Rows) { FHandedRows += Rows; }
    void Written(qint64 Rows)
    {
        FRowsWritten += Rows;
        FHandedRows -= Rows;
    }
    void Refused(qint64 Tag, const QString &Message)
    {
        --FHandedRows;
        RowFailed(Tag, Message);
    }

    std::vector<TDbColumn> FColumns;
    qint64 FRowsWritten = 0;
    qint64 FRowsFailed = 0;
    // Rows handed on whose verdicts are not reported yet.
    qint64 FHandedRows = 0;
    TDbLanesLost FLanesLost;
};

// What the rows of a batch do, told in terms of the target, so that a backend can run a batch as
// a whole (a few set-based statements) rather than row by row: the action, the target as a
// statement names it, and for each parameter of the batch (by name) its column and whether the
// column is part of the key. Each row still decides by its key in source order, a row sees the
// rows before it, and a batch the server refuses as a whole runs again row by row, so that
// exactly the refused row is reported. Columns empty: the rows run row by row.
struct TDbKeyedRows
{
    enum class TAction
    {
        AddOrUpdate,
        Update,
        Delete
    };
    struct TColumn
    {
        QString Param;
        QString Name;
        bool Key = false;
    };
    TAction Action = TAction::AddOrUpdate;
    QString Table;
    std::vector<TColumn> Columns;
    // Rows run as a whole at once.
    int BatchRows = 5000;
    // Connections whose whole batches run at once, committed in their order (TDbOrderedLanes),
    // where the rows keep their meaning so; 0: TDbOrderedLanes::DefaultLanes().
    int Lanes = 0;
};

class TDbConnection
{
public:
    virtual ~TDbConnection();

    // Connects with a backend of Kind; raises EDbError when the connection fails.
    static std::unique_ptr<TDbConnection> Open(TDbKind Kind, const TDbLogon &Logon);

    virtual TDbKind Kind() const = 0;
    // Runs one statement without parameters (scripts, set-up); its text goes to the server as it is.
    virtual void ExecDirect(const QString &Sql) = 0;
    virtual std::unique_ptr<TDbStatement> Prepare(const QString &Sql) = 0;
    // Runs a query with text parameters ("?" or ":Name" markers) and streams its rows.
    virtual std::unique_ptr<TDbQuery> Query(const QString &Sql,
                                            const QStringList &Params = QStringList()) = 0;

    // Transactions: without one, every statement takes effect as it runs.
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() const = 0;

    // The columns of a table, in their order; Table is written as a statement would name it (quoted
    // parts and a schema part allowed). Empty when no such table exists.
    virtual std::vector<TDbColumn> TableColumns(const QString &Table) = 0;
    // A loader of the named columns of Table (all columns when Columns is empty).
    virtual std::unique_ptr<TDbLoader> CreateLoader(const QString &Table, const QStringList &Columns,
                                                    const TDbLoaderOptions &Options) = 0;

    // A batch that runs Statements for every row, the statements' markers naming the row's
    // parameters (the same name in two statements is one parameter), BatchRows rows to a
    // transaction. Null where the backend runs rows one at a time (SQLite, which has no round
    // trip to save). With Keyed described, batches run as a whole where the backend can
    // (TDbKeyedRows); Statements stay the rows' way when a batch cannot. Firebird takes keyed rows
    // only (null without Keyed): its rows' way is a block of one row that does what Statements do.
    virtual std::unique_ptr<TDbBatch> PrepareBatch(const QStringList &Statements, int BatchRows,
                                                   const TDbKeyedRows &Keyed);

    // A name as the server's SQL quotes it.
    virtual QString QuoteName(const QString &Name) const;
    // Seconds a statement may run; 0 for no limit. Applies to the statements that follow.
    virtual void SetCommandTimeout(int Seconds) = 0;

    // Runs one statement as it is written (its markers are the server's business, not parameters)
    // and streams its rows; a statement that returns no rows gives a query without columns.
    virtual std::unique_ptr<TDbQuery> QueryText(const QString &Sql);
    // The columns of a table in their order, each with Key and AutoIncrement as the catalogue says
    // (names only, no types); empty when the catalogue does not know the table.
    virtual std::vector<TDbColumn> TableKeys(const TDbTableName &Table) = 0;
    // The clause that makes an insert return the values of Keys (named as the statement names
    // them), its rows read by TDbStatement::Open; empty where inserts return nothing.
    virtual QString ReturningClause(const QStringList &Keys) const;
    // The quote the driver names for names (ODBC); empty: the kind's own.
    virtual QString IdentifierQuote() const { return QString(); }
    // Asks the server to stop the statement that runs on this connection on another thread. Safe
    // to call from any thread while the connection lives; does nothing when no statement runs.
    virtual void Cancel() {}
    // Whether a stop was asked for the work running now. A stop asked while the connection was
    // still being made reaches no statement on the server, so a caller looks here (CheckStopped)
    // before it sends one.
    std::function<bool()> StopRequested;
    bool Stopping() const { return StopRequested && StopRequested(); }
    // Raises EDbError when a stop was asked.
    void CheckStopped() const;
    // After a failure: false when nothing more can be written over the connection: it no longer
    // reaches its server (the server went away, or ended this session), or the database refuses
    // every write for a reason of its own (Refusal). The answer comes from what the failed calls
    // told the client library, never from a round trip: a load asks after every refused row.
    virtual bool Alive() { return true; }
    // Why the database refuses every write while the connection still reaches it (its storage is
    // full or failing, it is read-only, it stays locked): the message of the failure that said so;
    // empty otherwise.
    virtual QString Refusal() const { return QString(); }
};

// The parameter markers of a statement in the backend's dialect (FindSqlMarkers): the text with
// each marker replaced by the backend's own (TMarkerStyle), the parameter names in order (a "?"
// marker is named by its 1-based number; ":Name" markers of one name in any letter case are one
// parameter, and a colon before a digit is no marker), and for each marker the index of its
// parameter.
enum class TMarkerStyle
{
    Question, // "?", one per marker: the backend binds each marker's parameter
    Numbered, // "?n", 1-based parameter number
    Dollar    // "$n", 1-based parameter number
};
struct TParsedStatement
{
    QString Text;
    QStringList Names;
    std::vector<int> MarkerParams;
    // Where each marker stands in Text.
    std::vector<qsizetype> MarkerOffsets;
};
TParsedStatement ParseStatementParameters(const QString &Sql, TMarkerStyle Style, TSqlSyntax Syntax);

// The dot-separated parts of a name as a statement writes it, each without its quotes ("" or ``
// or []) and with doubled quotes made single: "sales"."Order Lines" gives sales and Order Lines.
QStringList SplitQualifiedName(const QString &Name);

// The columns of a loader: the named ones of All, in the order named (all when Columns is
// empty); raises EDbError for a missing table (All empty) or column.
std::vector<TDbColumn> ChooseLoaderColumns(const std::vector<TDbColumn> &All, const QString &Table,
                                           const QStringList &Columns, Qt::CaseSensitivity NameCase);

// The insert statement of a loader's row: "insert into Table (" the columns in the connection's
// quotes ") values (" and a "?" marker per column ")". InsertStatementStart ends after "values (",
// for a loader that writes the values itself.
QString InsertStatementStart(const TDbConnection &Connection, const QString &Table,
                             const std::vector<TDbColumn> &Columns);
QString InsertStatement(const TDbConnection &Connection, const QString &Table,
                        const std::vector<TDbColumn> &Columns);

// The columns of TDbConnection::TableKeys from rows of a column's name, whether it is part of the
// key and whether the database fills it (each true as "True" or a number other than 0).
std::vector<TDbColumn> ReadTableKeys(TDbQuery &Rows);

// "YYYY-MM-DD HH:NN:SS.ZZZ" (the milliseconds only when not 0).
QString TimeStampText(const TSQLTimeStamp &Value);

// Upper-cased type names: the value class a writer and reader give them.
TDbValueClass ValueClassOfTypeName(const QString &TypeName);

} // namespace ferrolin
