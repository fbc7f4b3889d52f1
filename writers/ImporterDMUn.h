#pragma once

// The writer interface. One writer serves one target (a table or a stored procedure) for one load.
// The import engine, the package editor and the preview drive writers only through the operations
// below, in this order: GetFieldsForTable, SetFieldsList, StartLoad, per row SetSourceRecordNo,
// AssignFieldValue and the row operation of the transformation type, FinishLoad.
//
// What the writers share (configuration, field list, validators, the catalogue lookups through
// ODBC) is TWriterBase (WriterBase.h); the statement texts are TStatementBuilder's. A new target kind
// is a descendant of TWriterBase in its own unit plus one entry in the writer kind table
// (WriterKind.h says how).

#include "foundation/ZelTypes.h"
#include "writers/RowWrite.h"
#include "writers/WriterLoad.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace ferrolin {

class TImporterDM
{
public:
    TImporterDM() = default;
    virtual ~TImporterDM() = default;

    TImporterDM(const TImporterDM &) = delete;
    TImporterDM &operator=(const TImporterDM &) = delete;

    // The writer configuration, as given.
    virtual void SetConnection(const TWriterConnection &Value) = 0;
    virtual const TWriterConnection &Connection() const = 0;
    // The transformation type the writer's loads do, decided once from the configuration
    // (LoadTransformation): the row operation the engine calls for every row.
    virtual TTransformationType Transformation() const = 0;

    virtual TZELFieldDefs GetFieldsForTable(const QString &TableName) = 0;
    // The next GetFieldsForTable is for a load that follows it (SetFieldsList, StartLoad): a writer
    // may keep the session it read the fields on for the load. Once; without it, a listing (an
    // editor's) leaves no session open.
    virtual void LoadFollows() {}
    virtual void GetPKForTable(const QString &TableName, QStringList &PK) = 0;
    virtual void SetFieldsList(TZELFieldDefs &FieldsList, const QString &TableName) = 0;

    // One load. FinishLoad is called whenever StartLoad was, also after StartLoad failed;
    // ExecutionAborted tells it that the run stopped before its end (SqlAfter is then not run).
    virtual bool StartLoad(const TWriterLoadSettings &Settings, QString &Error) = 0;
    virtual TWriterLoadOutcome FinishLoad(bool ExecutionAborted) = 0;

    // The source row the next values belong to, for the log lines of the writer.
    virtual void SetSourceRecordNo(int Value) = 0;
    virtual bool AssignFieldValue(TZELFieldDef &F) = 0;
    virtual bool CheckData(TZELFieldDefs &Data) = 0;
    virtual bool CheckUpdateKey() = 0;
    virtual bool LoadData() = 0;
    virtual bool UpdateData() = 0;
    virtual bool DeleteData() = 0;

    // Rows the last UpdateData or DeleteData changed in the target; -1 when the writer cannot tell,
    // and the engine then counts the source row as one. A writer that can tell says it with every
    // update and delete, so that a row that matched no target row is not counted as written.
    virtual qint64 RowsAffected() const = 0;
    // Failures of the load so far (failed statements and preparations, caught exceptions).
    virtual int Errors() const = 0;

    // Rows that a writer takes in batches: LoadData (or UpdateData, DeleteData) accepts a row, and
    // the target's verdict on it comes when its batch is sent. PendingRows is the number of the
    // last accepted rows whose verdict is still open (0 for a writer that writes every row at
    // once); a row of them that the target refuses is reported through onRowRejected with its
    // source record number and the target's message, once, before it leaves the pending rows.
    // Every other row that leaves them is written: as the operation that accepted it says
    // (inserted, updated or deleted, as one row), unless onRowWritten said otherwise before it left.
    virtual int PendingRows() const = 0;

    // The writer reads the values of its fields in the 8-bit code page (AnsiStrValue) as well as
    // their text; the engine converts every value for such a writer only.
    virtual bool UsesAnsiValues() const = 0;

    // The value path: a field's value handed over as a view of its text (Null: the field has
    // none), without a copy into the field. The routine does what AssignFieldValue does for the
    // field when its StrValue holds Text, its ValueIsNull is Null and its VarValue is clear. When
    // it accepts the value it leaves the field's StrValue, VarValue and ErrorMessage as they were;
    // when it refuses the value or raises, they are set (StrValue holds Text) as AssignFieldValue
    // would leave them.
    using TValueRoutine = bool (*)(TImporterDM &Writer, TZELFieldDef &F, QStringView Text, bool Null);
    // F's routine for the load that StartLoad began, chosen once; null where F's values go only
    // through AssignFieldValue.
    virtual TValueRoutine ValueRoutine(const TZELFieldDef &F) = 0;
    // F's routine for the values of a date, time stamp or time field whose date parts the caller
    // has read from Text into F.TimeStampValue, as the field's format reads them; it does what
    // AssignFieldValue does for the field then. Null where those values go only through
    // AssignFieldValue.
    virtual TValueRoutine DateValueRoutine(const TZELFieldDef &F) = 0;

    // SQL on the target outside a load: StartSqlScript connects, ExecSql runs one statement
    // (ScriptTimeOut seconds at most, 0: no limit), EndSqlScript disconnects. A target without a
    // database fails with a message.
    virtual bool StartSqlScript(QString &Error) = 0;
    virtual bool ExecSql(const QString &Sql, int ScriptTimeOut, QString &ErrorMessage) = 0;
    virtual bool EndSqlScript(QString &Error) = 0;

    // Puts every row taken so far into the target during the load: the rows held in batches are
    // sent (their verdicts given) and what the load wrote is committed. False, after the error
    // report, when that fails.
    virtual bool Flush() = 0;
    // The target can take no more rows: the connection broke during the load (the server went
    // away or ended the session), or the target refuses every write for a reason of its own (its
    // storage full or failing, read-only, locked past the time-out). Nothing more can be written,
    // and the rows after the failure are not the target's to refuse. StartLoad clears it.
    virtual bool ConnectionLost() const = 0;
    // Why, when the target refuses every write: its message; empty when the connection broke.
    virtual QString ConnectionLostReason() const { return QString(); }
    // Asks the target to stop the statement the writer runs now (a long statement of the SQL before
    // or after): called from another thread while the writer lives; does nothing between statements
    // and on targets that cannot be asked.
    virtual void CancelStatement() {}
    // A stop of the run asked from outside (a signal): a script does not start its next chunk then.
    const std::atomic<bool> *StopRequest = nullptr;

    // What the writer tells its host.
    TWriteToLog onWriteToLog;
    TWriteData onWriteData;
    TOnReplaceVariables OnReplaceVariables;
    // What a pending row did in the target, once its batch told: inserted, or updated or deleted
    // Rows target rows (0: it matched none).
    std::function<void(int SourceRecordNo, TRowWrite Write, qint64 Rows)> onRowWritten;
    std::function<void(int SourceRecordNo, const QString &Message)> onRowRejected;
};

} // namespace ferrolin
