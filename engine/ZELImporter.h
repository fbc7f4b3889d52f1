#pragma once

// The import engine: runs one import package. A host hands it the package text (DecodeScript), sets
// the run options and the reader and writer configurations, and then either calls ImportData, which
// runs the whole import, or drives StartImportData, pushed rows and FinishImportData itself.
//
// The per-row work is chosen once per run: the row entry, the row stages, the write stage of the
// transformation type and one processor entry per target field that gets a value. No per-row code
// branches on the package's options.

#include "engine/ZELScriptBridge.h"
#include "engine/ZelRowStore.h"
#include "foundation/ZelTypes.h"
#include "writers/ImporterDMUn.h"
#include "writers/RowWrite.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ferrolin {

class TDataReader;
class TImporterDM;
class TZelFileWriter;

// Positions of the system parameters that calculations read through GETSYSTEMVARIABLE.
enum TSystemParameter : int
{
    spComputerName,
    spOSUserName,
    spDBUserName,
    spBlockNumber,
    spLineNumber,
    spRecordNumber,
    spSystemDate,
    spSourceFileName,
    spSourceTableName,
    spOutputRecordNumber,
    spSourceFileCreationDate,
    spCount
};

// The names of the system parameters, by position.
const QStringList &SystemParameterNames();

class tZELImporter
{
public:
    tZELImporter();
    ~tZELImporter();

    tZELImporter(const tZELImporter &) = delete;
    tZELImporter &operator=(const tZELImporter &) = delete;

    // --- Package and configuration -------------------------------------------------------------

    // Reads a package text. Raises EZelError naming the line for a text that is no package or a damaged
    // one, a value that does not convert and an unknown target kind or transformation; the package
    // then counts as not decoded.
    void DecodeScript(const QStringList &AScript);

    const TReaderConnection &RConnection() const { return FRConnection; }
    void SetRConnection(const TReaderConnection &Value);
    const TWriterConnection &WConnection() const { return FWConnection; }
    // Takes the writer configuration and creates its writer (CreateWriter).
    void SetWConnection(const TWriterConnection &Value);
    // Frees the current writer and creates the one of the target kind of the writer configuration
    // held now (as DecodeScript or SetWConnection left it), after OnGetWConnection had its say.
    // A host that runs a package as decoded calls it once before the run.
    void CreateWriter();

    const QString &LogFile() const { return FLogFile; }
    void SetLogFile(const QString &Value);
    QString RejectedFile;
    bool WriteLog = false;
    bool WriteRejected = false;
    bool AbortOnError = false;
    // Also read the logon keys of the package text.
    bool ParseConnection = false;
    // Map and report rows through onPreview; never write them.
    bool CheckData = false;

    const QString &Filter() const { return FFilter; }
    const QStringList &SqlBefore() const { return FSqlBefore; }
    const QStringList &SqlAfter() const { return FSqlAfter; }
    const TFieldMaps &SourceFields() const { return FSourceFields; }
    const TZELFieldDefs &TargetFields() const { return FTargetFields; }
    // Fills the mapping of one target field from its block in the package text; a field without a
    // block keeps the mapping it has.
    void ReadFieldMapping(TZELFieldDef &TF);
    bool GoodScript() const { return FGoodScript; }

    const StringArray &Parameters();
    void SetParameter(qint32 ParameterId, const QString &ParameterValue);

    const QString &ApplicationSourceData() const { return FApplicationSourceData; }
    void SetApplicationSourceData(const QString &Value);
    // Processes one row pushed by a host: TAB-separated values, double quotes around a value that
    // holds TABs.
    void SetApplicationSourceDataRow(const QString &Value);

    // --- Run -----------------------------------------------------------------------------------

    bool StartImportData(QString &Error);
    bool ImportData(QString &Error);
    bool FinishImportData(QString &Error);
    // The closing counters of the host-application road; closes the run log.
    void WriteStatistics();

    // --- SQL on the target outside a run ------------------------------------------------------

    bool ExecSql(const QString &Sql, QString &ErrorMessage, qint32 TimeOut);
    // Runs the chunks between separator lines; returns the number of chunks that failed.
    qint32 ExecSqlScript(const QString &Sql, const QString &Separator, bool StopOnError);

    // --- Log -----------------------------------------------------------------------------------

    void OpenLogFile();
    void CloseLogFile();
    void WriteToLog(const TLogMessage &LogMessage);
    void InternalSimpleWriteToLog(const QString &Status, const QString &LogMessage);

    const QString &CurrentStatus() const { return FCurrentStatus; }
    const QString &CurrentMessage() const { return FCurrentMessage; }
    const TStatusInfo &StatusInfo() const { return FStatusInfo; }
    // The status of the run with its closing counters, as the run log gives them: the last
    // progress report comes before the last rows are written and settled.
    TStatusInfo FinalStatus() const;

    // --- Counters of the current or last run ---------------------------------------------------

    qint32 RecordsRead() const { return FCurRecNo; }
    qint32 Inserted() const { return FInserted; }
    qint32 Updated() const { return FUpdated; }
    qint32 Deleted() const { return FDeleted; }
    qint32 Rejected() const { return FRejectedRecords; }
    qint32 Filtered() const { return FFiltered; }
    qint32 ErrorCount() const { return FErrCount; }
    // Rows the run wrote that the writer's roll-back undid; the counters of written rows are 0 then.
    qint32 RolledBack() const { return FRolledBack; }
    // Update and delete rows that matched no target row.
    qint32 NotFound() const { return FNotFound; }
    bool Cancelled() const { return FCancel; }

    // --- Events --------------------------------------------------------------------------------

    TProgresEvent onProgress;
    TPreviewEvent onPreview;
    TOnGetVariable OnGetPackageVariable;
    TOnSetVariable OnSetPackageVariable;
    TGetRConnection OnGetRConnection;
    TGetWConnection OnGetWConnection;
    TWriteData onWriteData;
    TWriteToLog onWriteToLog;
    // Called after every progress report so that the host's windows stay responsive.
    std::function<void()> OnProcessMessages;
    // A stop the host may request from anywhere (a signal handler, another thread) by setting the
    // flag: before the next row, and before the writer finishes, the run is aborted as by the
    // abort-on-error rule ("Execution Aborted", the writer finished as aborted).
    const std::atomic<bool> *StopRequest = nullptr;

    // The current target writer; null when the target kind has none.
    std::unique_ptr<TImporterDM> Importer;
    // Asks the writer to stop the statement it runs now; from any thread (the stop signals' watcher).
    void CancelStatement();
    qint32 ScriptTimeOut = 0;
    // The field names of the host-application target (TAB-separated), for its writer.
    void SetApplicationTargetFields(const QString &Value);

    // The engine's data reader (configured by StartImportData).
    TDataReader &Reader() { return *DR; }

private:
    using TRowStage = void (tZELImporter::*)();
    using TRowEntry = void (tZELImporter::*)(const TTrValues &Value);
    // Index of the entry, its field, the incoming value, the rejection flag (only ever set).
    using TProcessField = void (tZELImporter::*)(qsizetype Index, TZELFieldDef &TF, const QString &StrValue,
                                                 bool &AssigmentFailed);

    // One processor entry: a target field that gets a value, and its two stages.
    struct TPA
    {
        TZELFieldDef *TF = nullptr;
        qint32 MappedToId = -1;
        TProcessField AssignValue = nullptr;
        TProcessField AssignValueP2 = nullptr;
        TFormatStrToDate2 FormatDate = nullptr;
        // The writer's routine that takes the field's value as a view of the source's text, for
        // a field that the source's value fills as it stands (the rows without filter,
        // calculations or preview); null for the others.
        TImporterDM::TValueRoutine WriteValue = nullptr;
    };

    // Package reading
    void BuildTargetFields();

    // Run
    bool StartSteps(QString &Error);
    void ProgressTick(TStatusInfo &Value, bool &StopLoad);
    // Puts the engine's counters and the rate since the start into Value.
    void PutCounters(TStatusInfo &Value) const;
    void SendRowToHost(const QString &Data);
    // Stops the run at once: the reader delivers no more rows, the writer rolls back; logged once.
    void AbortRun();
    // The writer lost its connection to the target: the run stops as failed, said once, and the
    // rows after it are neither read nor rejected.
    void StopOnLostTarget();
    // DataReader::onCommitRows: the writer flushed, the rows it held settled.
    bool CommitTakenRows();
    // True once the run is to stop; a stop the host requested aborts it here.
    bool Stopping();
    // The write stage of the writer's transformation type.
    void BindWriteStage();
    // Every field mapped to a source field names one the package has; else Error says which not.
    bool CheckMappedSources(QString &Error);
    // What the target holds after the writer finished (Finished: its FinishLoad succeeded): a
    // roll-back sets the written counters to 0, a failed run that kept rows says how many.
    void LogLoadOutcome(const TWriterLoadOutcome &Outcome, bool Aborted);
    void LogWrittenCounters();

    // Row stages
    void BindRowEntry();
    void SetSourceValues(const TTrValues &Value);
    void ProcessRowFast(const TTrValues &Value);
    void CallSetDataPart1();
    void ProcessCrossTableRow();
    void BindRowStages();
    void FilterRow();
    void CountRow();
    void ProcessRow();
    void CheckRow();
    void ApplyAbortOnError();
    // The end of a row whose fields were processed: rejected, discarded (counted as filtered) or
    // written, then the abort-on-error rule.
    void EndRow(bool Rejected);
    void RejectCurrentRow();
    void WriteRow();
    void FailedWrite();
    void InsertRow();
    // Counts the current row, which the writer accepted as Write; one whose verdict is still to
    // come waits among the pending rows.
    void RowAccepted(TRowWrite Write);
    // Counts the rows an update or delete changed (Rows; -1 counts as one); one that changed none
    // matched no target row.
    void CountWrite(TRowWrite Write, qint64 Rows);
    // Keeps the current row among the pending rows, with a copy of its source values.
    void HoldPendingRow(TRowWrite Write);
    struct TPendingRow;
    TPendingRow *FindPendingRow(int SourceRecordNo);
    // A row that the writer took in a batch and whose batch the target refused it from.
    void RejectPendingRow(int SourceRecordNo, const QString &Message);
    // What a pending row did, once its batch told.
    void PendingRowWritten(int SourceRecordNo, TRowWrite Write, qint64 Rows);
    // Counts the rows that have left the writer's Pending open verdicts.
    void SettlePendingRows(int Pending);
    void InsertNewRow();
    void InsertOrUpdateRow();
    void UpdateRow();
    void DeleteRow();

    // Field processors
    void BuildFieldProcessors();
    // The writer's value routines, once its load has started.
    void BindValueRoutines();
    // A field's value as a view of the source's text (empty: none) through its value routine.
    void WriteFieldValue(const TPA &P, QStringView Text, bool &AssigmentFailed);
    void SetRowParameters();
    void RefreshRowParameters();
    bool ProcessFields();
    bool CheckRowFields();
    void CallFieldProcessor(qsizetype Index, TZELFieldDef &TF, const QString &StrValue,
                            bool &AssigmentFailed);
    void CalculateField(qsizetype Index, TZELFieldDef &TF, const QString &StrValue, bool &AssigmentFailed);
    void AssignFormattedField(qsizetype Index, TZELFieldDef &TF, const QString &StrValue,
                              bool &AssigmentFailed);
    void AssignField(qsizetype Index, TZELFieldDef &TF, const QString &StrValue, bool &AssigmentFailed);
    // Hands TF's value to the writer: through Routine with Text (Null: none) when given, else
    // through AssignFieldValue with the value TF holds; a refused value rejects the row.
    void AssignToWriter(TZELFieldDef &TF, bool &AssigmentFailed, TImporterDM::TValueRoutine Routine = nullptr,
                        QStringView Text = {}, bool Null = false);
    // The field's error policy once its value could not be made (Reason says why, FormatDate is the
    // field's date format or null). Null, default and system date give the field a value and return
    // true; reject and abort log Reason as an error, discard drops the row with a warning (neither
    // written nor rejected); they and any other policy stop the row and return false.
    bool ApplyErrorPolicy(TZELFieldDef &TF, const QString &Reason, TFormatStrToDate2 FormatDate,
                          bool &AssigmentFailed);
    void RejectField(const QString &Message, bool &AssigmentFailed);
    void RejectNull(const TZELFieldDef &TF, bool &AssigmentFailed);
    // The null policy of a field without a value or default: the field null, and the row rejected
    // where the policy says so (Reject, Abort); false when the row is rejected.
    bool TakeNull(TZELFieldDef &TF, bool &AssigmentFailed);
    void RejectWriterException(const TZELFieldDef &TF, const QString &Message, bool &AssigmentFailed);

    // Log
    QString LogDateTime() const;
    void LogSqlText(const QStringList &Sql, bool Trimmed);
    void CopyLoadErrorFile();
    QString LoadErrorFileName() const;

    // Package and configuration
    TFieldMaps FSourceFields;
    QStringList FScript;
    StringArray FParameters;
    QStringList FSqlBefore;
    QStringList FSqlAfter;
    bool FGoodScript = false;
    QString FFilter;
    TReaderConnection FRConnection;
    TWriterConnection FWConnection;
    QString FLogFile;
    QString FApplicationSourceData;
    QString FApplicationSourceDataRow;

    // Run state
    qint32 FCurRecNo = 0;
    qint32 FInserted = 0;
    qint32 FDeleted = 0;
    qint32 FUpdated = 0;
    qint32 FRejectedRecords = 0;
    qint32 FErrCount = 0;
    qint32 FFiltered = 0;
    qint32 FCurrentBlockNumber = 0;
    // Rows a batching writer holds without a verdict yet, with their source values for the
    // rejected-records file; counted as inserted once the target holds them.
    struct TPendingRow
    {
        qint32 RecordNo = 0;
        bool Rejected = false;
        TRowWrite Write = TRowWrite::Inserted;
        // Target rows it changed; -1 counts as one.
        qint64 Rows = -1;
        // Its source values, in FPendingValues.
        TZelRowStore::TRef Values;
    };
    std::deque<TPendingRow> FPendingRows;
    TZelRowStore FPendingValues;
    // The row of a pending row the target refused, for the rejected-records file.
    TTrValues FRefusedRow;
    QDateTime FTimeStart;
    qint32 FRolledBack = 0;
    qint32 FNotFound = 0;
    // The writer's error count before the current row's write, and the part of it that failed
    // writes caused (those the engine counts itself in FErrCount).
    int FWriterErrorsAtRow = 0;
    int FWriterErrorsInFailedWrites = 0;
    bool FCancel = false;
    bool FAbortLogged = false;
    // The run failed (a start step, the reader, an exception): the writer is finished as aborted.
    bool FRunFailed = false;
    bool FTargetLost = false;
    // Guards Importer against CancelStatement from another thread.
    std::mutex FWriterLock;
    QString FTargetLostReason;
    // ImportData drives the run: the engine logs the written counters once the writer finished.
    bool FReaderRun = false;
    // The writer's StartLoad was called in this run, so FinishLoad must follow.
    bool FLoadStarted = false;
    // What the run hands the writer at StartLoad.
    TWriterLoadSettings FLoadSettings;
    bool FHasFilter = false;
    bool FHasCalculations = false;
    // The writer reads the fields' 8-bit code page texts, so the field processors make them.
    bool FAnsiValues = true;
    TZELFieldDefs FTargetFields;
    // Doubtful field blocks found while the target fields were built, logged once the run has started.
    QStringList FFieldWarnings;
    TStatusInfo FStatusInfo;
    bool FDiscardRow = false;
    // The row numbers of the parameters, written into FParameters only when someone reads them.
    qint32 FRowLineNumber = 0;
    qint32 FRowOutputNumber = 0;
    bool FRowParametersStale = false;

    // The load-error file as it stood before the run: a file left by someone else is not ours.
    bool FErrorLogExisted = false;
    qint64 FErrorLogSize = -1;
    QDateTime FErrorLogModified;

    // Stages bound for the run
    TRowEntry FRowEntry = nullptr;
    TRowStage FOnSetData = nullptr;
    TRowStage FSetDataPart1 = nullptr;
    TRowStage FSetDataPart2 = nullptr;
    TRowStage FLoadData = nullptr;
    std::vector<TPA> FPaObjects;

    // Log
    std::unique_ptr<TZelFileWriter> FLogStreamFile;
    bool FLogCreated = false;
    bool FLogOpenFailed = false;
    // Why the run log could not be written (a full disk): the run goes on without it and fails at
    // its end with this message, so that a run is never reported done with its log lost.
    QString FLogWriteError;
    void LogWriteFailed(const QString &Message);
    qint32 FLogLinesWritten = 0;
    TLogMessage GLM;
    QString FCurrentMessage;
    QString FCurrentStatus;
    // The last error line of the run: what a read that failed without raising reported.
    QString FLastErrorMessage;

    std::unique_ptr<TDataReader> DR;
    // The filter, the calculations and the names scripts reach; reads FSourceFields and FParameters.
    TZelScriptBridge FScriptBridge{FSourceFields, FParameters, SystemParameterNames()};
};

} // namespace ferrolin
