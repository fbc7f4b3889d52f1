#pragma once

// What the writers of the native database targets share (SQLite, MariaDB/MySQL, PostgreSQL and
// Firebird, each a small descendant in its own unit), over the database-access layer
// (platform/dbaccess): the value preparations and the write paths. A descendant brings its
// catalogue (the key columns and columns of a table, a stored procedure's parameters and call) and
// may bind a few kinds of value its own way; what differs in the write paths is the dialect's
// (foundation/DbDialect).
//
// A plain add goes through the target's bulk loader: PostgreSQL COPY, MariaDB LOAD DATA from
// memory, SQLite and Firebird one prepared insert in transactions of thousands of rows. The
// PostgreSQL, MariaDB and SQLite loaders write rows in batches: a row the target refuses is found
// in its batch and reported through onRowRejected (PendingRows), every other row is written. Every
// other case (the other transformation types, SQL-function fields, blobs, user-defined SQL, a stored
// procedure) goes through statements prepared once per load and bound per row. On SQLite and
// Firebird, where a statement that takes effect alone costs a commit, these rows are grouped into
// transactions (TStatementGroup). On PostgreSQL, MariaDB and Firebird, add or update, update and delete by
// the generated statements go in batches of KeyedBatchRows rows without a round trip per row (TDbBatch): each
// row runs in source order and decides by its key on the server, in one statement (add or update:
// the update, and the insert when the update found no row), so a row sees what the rows before it
// wrote; a refused row is undone alone and rejected, and rows count once their batch is committed.
// There other statements take effect as they run.

#include "foundation/ZelToolsDates.h"
#include "platform/dbaccess/DbAccess.h"
#include "writers/StatementGroup.h"
#include "writers/WriterBase.h"

#include <QElapsedTimer>
#include <QVariant>

#include <array>
#include <memory>
#include <mutex>

namespace ferrolin {

class TUnImporterDM : public TWriterBase
{
public:
    TUnImporterDM();
    ~TUnImporterDM() override;

    bool AssignFieldValue(TZELFieldDef &F) override;
    TZELFieldDefs GetFieldsForTable(const QString &TableName) override;
    void LoadFollows() override { FLoadFollows = true; }
    bool StartLoad(const TWriterLoadSettings &Settings, QString &Error) override;
    bool CheckUpdateKey() override;
    bool UpdateData() override;
    bool DeleteData() override;
    TWriterLoadOutcome FinishLoad(bool ExecutionAborted) override;
    bool Flush() override;
    void SetFieldsList(TZELFieldDefs &FieldsList, const QString &TableName) override;
    bool StartSqlScript(QString &Error) override;
    bool ExecSql(const QString &Sql, int ScriptTimeOut, QString &ErrorMessage) override;
    bool EndSqlScript(QString &Error) override;
    int PendingRows() const override;
    void CancelStatement() override;
    // The database-access layer takes the text itself.
    bool UsesAnsiValues() const override { return false; }
    // Text and number fields of the loader, the batches and the statements: validated from the
    // view and handed on as such (UnImporterDMValues.cpp).
    TValueRoutine ValueRoutine(const TZELFieldDef &F) override;
    // Date, time stamp and time fields of the loader: the text of the date parts straight to it.
    TValueRoutine DateValueRoutine(const TZELFieldDef &F) override;

    // The fields of a stored-procedure target: its input parameters, in order.
    TZELFieldDefs GetFieldsForProcedure(const QString &TableName);

    // The current load goes through the bulk loader.
    bool UsesLoader() const { return FUseL; }

    // Rows of add or update, update and delete sent at once to PostgreSQL, MariaDB and Firebird.
    static constexpr int KeyedBatchRows = 2000;
    // Rows of add or update, update and delete that run as a whole where the server can.
    static constexpr int WholeBatchRows = 5000;
    // Rows the loader sends or commits at once: more on SQLite and MariaDB, where each batch is a
    // transaction whose end (a synced commit, a load statement) costs more than many rows.
    static constexpr int LoaderBatchRows = 10000;
    static constexpr int LoaderCommitRows = 30000;

protected:
    void RunScriptChunk(const QStringList &Lines) override;
    // The binding of one prepared value to a statement parameter; MariaDB binds some kinds its own
    // way.
    virtual void SetParamValue(TZELFieldDef &F, TDbStatement &Statement, int Index);

    // The catalogue of the target kind, which each descendant reads its own way: the key column
    // names and the columns of a table.
    virtual QStringList TableKeyColumns(const QString &TableName) = 0;
    virtual TZELFieldDefs TableFields(const QString &TableName, const QStringList &Keys) = 0;
    // The statement that calls a stored procedure with Count parameters.
    virtual QString ProcedureCall(int Count) = 0;
    // The statements a batched row of the transformation type runs, with the generated
    // statements' markers: the update, the delete, or for add or update those of the kind. Empty
    // where rows are not batched.
    QStringList KeyedBatchStatements(TTransformationType Type);
    // Add or update in one row of statements: the update, and the insert of a row the update did
    // not find; the counts they give are the rows updated, then the rows inserted. None by default:
    // add or update then runs its statements row by row.
    virtual QStringList AddOrUpdateStatements();
    // The generated insert's column list and value list (":F" markers and SQL functions).
    void InsertLists(QString &Columns, QString &Values) const;
    // The parameters of a stored procedure.
    virtual TZELFieldDefs ProcedureFields(const QString &TableName) = 0;

    // The open connection; connects as the configuration says when there is none.
    TDbConnection &Db();
    void Disconnect();
    // A field definition of a catalogue row: name, type upper-cased, value class and blob flag.
    TZELFieldDef CatalogueField(int FieldNo, const QString &Name, const QString &DataType) const;
    // The fields of a parameter query's rows: name, type, length, precision and scale.
    TZELFieldDefs ParameterFields(TDbQuery &Q) const;
    // Count "?" markers separated by commas.
    static QString Markers(int Count);
    // The texts of TimeStampText (foundation/ZelToolsDates.h) as strings.
    static QString DateText(const TSQLTimeStamp &Value);
    static QString TimeText(const TSQLTimeStamp &Value);
    static QString DateTimeText(const TSQLTimeStamp &Value);
    // The form in which the value of F, a date or time stamp field, is written: the date alone for
    // a plain DATE column ("DATETIME" is of the date class too), else the date and time.
    TTimeStampForm TimeStampForm(const TZELFieldDef &F) const;

private:
    // The value preparations of date, time stamp and time fields.
    bool AssignTimeStampValue(TZELFieldDef &F);
    bool AssignTimeValue(TZELFieldDef &F);
    bool PrepareTextValue(TZELFieldDef &F);
    bool PrepareValue(TZELFieldDef &F);
    bool Prepare(TZELFieldDef &F);
    // The prepared value of F as the loader takes it.
    static QString LoaderText(const TZELFieldDef &F);
    void BindLoaderColumns(TZELFieldDefs &FieldsList);
    void ChooseRoutines(TZELFieldDefs &FieldsList);
    bool BindTo(TZELFieldDef &F, TDbStatement *Statement, int Index);

    bool LoadLoaderRow();
    bool LoadInsertRow();
    bool LoadProcedureRow();
    // Runs a prepared statement of the load; false after the error report. Rows, when given,
    // receives the rows it changed (every backend counts the rows a statement found, MariaDB's
    // too).
    bool RunStatement(TDbStatement &Statement, qint64 *Rows = nullptr);
    // The failed statement's report: the message, its text, every parameter "name=value".
    bool ReportStatementError(TDbStatement &Statement, const QString &Message);
    // A row operation raised Message: logs it, counts the error and finds out whether the
    // connection is lost. Returns false, the row operation's result.
    bool LoadFailed(const QString &Message);
    void LogLine(const QString &Status, const QString &Text);
    // A loader row the server refused.
    void LoaderRowFailed(qint64 Tag, const QString &Message);

    // Commits the open statement group (TStatementGroup::Commit; InCurrentRow: the row being
    // written now gets its verdict from the caller).
    void CommitGroup(bool InCurrentRow = false);
    // Sends the rows that the loader and the batch hold and commits the statement group; raises
    // EZelError when that fails.
    void SendPendingRows();

    // Batched keyed rows.
    void StartBatch(TDbConnection &Db);
    bool AddBatchRow();
    void BatchRowDone(qint64 Tag, const std::vector<qint64> &Counts);
    void BatchRowFailed(qint64 Tag, const QString &Message, const QStringList &Values);
    // The field's parameter in the batch, or -1.
    int BatchParam(const TZELFieldDef &F) const;

    void FreeLoad();

    // The value routines, one per kind of validation, and where they send a field's values: the
    // loader's column, or the parameters of the statements (or the batch) of the load.
    struct TValueTarget
    {
        TDbStatement *Statement = nullptr;
        int Param = -1;
    };
    struct TValuePlan
    {
        std::array<TValueTarget, 3> Targets;
        int Count = 0;
        TFieldValidation Validation;
    };
    template<TFieldValidation::TKind Kind, bool Mandatory>
    static bool LoaderValue(TImporterDM &Writer, TZELFieldDef &F, QStringView Text, bool Null);
    template<TFieldValidation::TKind Kind, bool Mandatory>
    static bool BoundValue(TImporterDM &Writer, TZELFieldDef &F, QStringView Text, bool Null);
    // F is the field of its place in the load's field list.
    bool IsOwnField(const TZELFieldDef &F) const;
    template<TTimeStampForm Form>
    static bool LoaderDate(TImporterDM &Writer, TZELFieldDef &F, QStringView Text, bool Null);
    // The value through AssignFieldValue, as the field holds it: every value the routines do not
    // take as it stands (an error to report, a number to write in its general form).
    static bool FieldValue(TImporterDM &Writer, TZELFieldDef &F, QStringView Text, bool Null);
    std::vector<TValuePlan> FValuePlans;

    std::unique_ptr<TDbConnection> FDb;
    // Guards FDb against CancelStatement from another thread.
    std::mutex FDbLock;
    // What FDb was opened with; running since the field listing for a load or SetFieldsList read
    // the catalogue on it, while nothing else has run on it (StartLoad takes it then, up to
    // FieldsSessionMs later).
    QStringList FDbSettings;
    QElapsedTimer FFieldsSession;
    // The next field listing is for a load (LoadFollows): its session stays open for it.
    bool FLoadFollows = false;
    static constexpr qint64 FieldsSessionMs = 30000;
    bool FUseL = false;
    std::vector<TDbColumn> FLoaderColumns;
    std::unique_ptr<TDbLoader> FLoader;
    // The load's note on the connections it runs on (its loader's or its batch's) is in the log.
    bool FLanesNoted = false;
    std::unique_ptr<TDbStatement> FInsert;
    std::unique_ptr<TDbStatement> FUpdate;
    std::unique_ptr<TDbStatement> FDelete;
    std::unique_ptr<TDbStatement> FCount;
    std::unique_ptr<TDbStatement> FProcedure;
    std::unique_ptr<TDbBatch> FBatch;
    std::vector<int> FBatchParams;
    // Add or update on SQLite: the update runs first and tells whether the key exists.
    bool FUpdateFirst = false;
    qint64 FUpdatedByCheck = -1;
    // Statement mode's transactions on SQLite and Firebird.
    TStatementGroup FGroup;
    // The connection can take no more writes (lost, or the database refuses them): noted once.
    void NoteConnectionState();
    // The loader refused the row that is being loaded now.
    bool FCurrentRowFailed = false;
    // The loader is ending the current row (LoadLoaderRow).
    bool FEndingRow = false;
    // Rows the last load's loader held unsent when it ended.
    int FUnsentRows = 0;
};

} // namespace ferrolin
