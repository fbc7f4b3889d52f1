#pragma once

// The row pipeline of a run: the row entry chosen for the run, the stages every row passes (values,
// cross-table expansion, count and filter, field processors) and the write stage of the
// transformation type, with the counters of the rows and the run's stop. The per-row work is chosen
// once per run: no per-row code branches on the package's options.

#include "engine/ZelPendingRows.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsDates.h"
#include "foundation/ZelTypes.h"
#include "writers/ImporterDMUn.h"
#include "writers/RowWrite.h"

#include <QString>

#include <atomic>
#include <memory>
#include <vector>

namespace ferrolin {

class TDataReader;
class TZelPackageConfig;
class TZelRunLog;
class TZelScriptBridge;

class TZelRowPipeline
{
public:
    // Writer is the engine's current writer, OnPreview and Stop the host's, read as they
    // stand whenever the pipeline needs them.
    TZelRowPipeline(TZelPackageConfig &Package, TZelRunLog &Log, TDataReader &Reader,
                    TZelScriptBridge &ScriptBridge, const std::unique_ptr<TImporterDM> &Writer,
                    const TPreviewEvent &OnPreview, const std::atomic<bool> *const &Stop);

    TZelRowPipeline(const TZelRowPipeline &) = delete;
    TZelRowPipeline &operator=(const TZelRowPipeline &) = delete;

    // --- Run -----------------------------------------------------------------------------------

    // A new run: counters, stop and stages back to none.
    void Reset();
    // The write stage of the writer's transformation type.
    void BindWriteStage();
    // Chooses the row entry, the stages and the field processors for the run that starts.
    void Prepare();
    // The writer's value routines, once its load has started.
    void BindValueRoutines();
    // The stages are bound: a run started.
    bool Started() const { return FSetDataPart1 != nullptr; }
    // Processes the row a host put into the source fields.
    void ProcessHostRow();
    // DataReader::onCommitRows: the writer flushed, the rows it held settled.
    bool CommitTakenRows();

    // --- Stop ----------------------------------------------------------------------------------

    // True once the run is to stop; a stop the host requested aborts it here.
    bool Stopping();
    // Stops the run at once: the reader delivers no more rows, the writer rolls back; logged once.
    void AbortRun();
    // The writer lost its connection to the target: the run stops as failed, said once, and the
    // rows after it are neither read nor rejected.
    void StopOnLostTarget();
    // The run failed (a start step, the reader, an exception): the writer is finished as aborted.
    void SetRunFailed() { FRunFailed = true; }
    bool RunFailed() const { return FRunFailed; }
    bool Cancelled() const { return FCancel; }
    // What the host's progress handler made of the cancel flag it was handed.
    void SetCancelled(bool Value) { FCancel = Value; }
    bool AbortLogged() const { return FAbortLogged; }
    bool TargetLost() const { return FTargetLost; }
    // Why the rejected-records file could not be written, which stopped the run as failed; empty
    // when it could.
    const QString &RejectedFileError() const { return FRejectedFileError; }
    // What the run says of the lost target.
    QString TargetLostText() const;

    // --- Pending rows --------------------------------------------------------------------------

    // A row that the writer took in a batch and whose batch the target refused it from.
    void RejectPendingRow(int SourceRecordNo, const QString &Message);
    // The rejected-records file failed (Message says why): the run stops as failed, said once.
    void StopOnRejectedFile(const QString &Message);
    // What a pending row did, once its batch told.
    void PendingRowWritten(int SourceRecordNo, TRowWrite Write, qint64 Rows);
    // Counts the rows that have left the writer's Pending open verdicts.
    void SettlePendingRows(int Pending);
    // The end of the load: the rows the writer still holds were never written and are rejected
    // (Error says why), never counted written; their source keeps them.
    void RejectUnsentRows(const QString &Error);
    // Around the writer's FinishLoad: a finish that failed (Finished false) refused the rows it
    // refused with its commit, so their source keeps them.
    void StartFinish();
    void EndFinish(bool Finished);

    // --- Counters ------------------------------------------------------------------------------

    qint32 RecordsRead() const { return FCurRecNo; }
    // The reader's number of the last source row the run took in whole (written, held, filtered or
    // rejected, each of its blocks): the rows after it were met stopped, or left half-done.
    qint32 SourceRowsTaken() const { return FSourceRowsTaken; }
    qint32 Inserted() const { return FInserted; }
    qint32 Updated() const { return FUpdated; }
    qint32 Deleted() const { return FDeleted; }
    qint32 Rejected() const { return FRejectedRecords; }
    qint32 Filtered() const { return FFiltered; }
    qint32 ErrorCount() const { return FErrCount; }
    // The engine's errors and the writer's own, a failed write counted once.
    qint32 AllErrors() const;
    qint32 RolledBack() const { return FRolledBack; }
    qint32 NotFound() const { return FNotFound; }
    // The writer rolled back: the rows written are not in the target.
    void RollBackWritten();
    // The row numbers of the system parameters, into them only when someone reads them.
    void RefreshRowParameters();

private:
    using TRowStage = void (TZelRowPipeline::*)();
    using TRowEntry = void (TZelRowPipeline::*)(const TTrValues &Value);
    // Index of the entry, its field, the incoming value, the rejection flag (only ever set).
    using TProcessField = void (TZelRowPipeline::*)(qsizetype Index, TZELFieldDef &TF,
                                                    const QString &StrValue, bool &AssigmentFailed);

    // One processor entry: a target field that gets a value, and its two stages.
    struct TPA
    {
        TZELFieldDef *TF = nullptr;
        qint32 MappedToId = -1;
        TProcessField AssignValue = nullptr;
        TProcessField AssignValueP2 = nullptr;
        TFormatStrToDate2 FormatDate = nullptr;
        // The writer's routine that takes the field's value as a view of its text, for a field
        // that a source's value or a calculation fills as it stands (no format, no date column;
        // a calculation outside a check of the data); null for the others.
        TImporterDM::TValueRoutine WriteValue = nullptr;
        // A formatted field's mask as the value routine's date read takes it (Kind None: the field
        // has no such routine); the date parts are read in place and the routine takes them.
        TFixedDateLayout DateLayout;
        // A calculated field's compiled calculation, run in place of the first stage; null for
        // the other fields and for a calculation that did not compile.
        TScriptProgram *Calculation = nullptr;
    };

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
    // Writes the rows the run rejected that wait behind pending rows and come before the row Before
    // (all of them for -1) to the rejected-records file.
    void WriteHeldRejections(int Before);
    void WriteHeldRejection(const TTrValues &Row, qint32 SourceRow);
    void WriteRow();
    void FailedWrite();
    void InsertRow();
    // Counts the current row, which the writer accepted as Write; one whose verdict is still to
    // come waits among the pending rows.
    void RowAccepted(TRowWrite Write);
    // Counts the rows an update or delete changed (Rows; -1 counts as one); one that changed none
    // matched no target row.
    void CountWrite(TRowWrite Write, qint64 Rows);
    void InsertNewRow();
    void InsertOrUpdateRow();
    void UpdateRow();
    void DeleteRow();

    // Field processors
    void BuildFieldProcessors();
    // A field's value as a view of the source's text (empty: none) through its value routine.
    void WriteFieldValue(const TPA &P, QStringView Text, bool &AssigmentFailed);
    // The same for an empty text: the field's null policy.
    void WriteEmptyValue(const TPA &P, bool &AssigmentFailed);
    // A formatted field's value through its value routine once its date is read in place.
    void WriteDateValue(qsizetype Index, const TPA &P, const QString &Text, bool &AssigmentFailed);
    void SetRowParameters();
    bool ProcessFields();
    bool CheckRowFields();
    void CallFieldProcessor(qsizetype Index, TZELFieldDef &TF, const QString &StrValue,
                            bool &AssigmentFailed);
    void CalculateField(qsizetype Index, TZELFieldDef &TF, const QString &StrValue, bool &AssigmentFailed);
    // The same for entry P, whose calculation is known.
    void RunCalculation(qsizetype Index, const TPA &P, bool &AssigmentFailed);
    // The error policy for a calculation that raised Error; false when the row goes no further.
    bool CalculationFailed(TZELFieldDef &TF, const EZelError &Error, bool &AssigmentFailed);
    void AssignFormattedField(qsizetype Index, TZELFieldDef &TF, const QString &StrValue,
                              bool &AssigmentFailed);
    void AssignField(qsizetype Index, TZELFieldDef &TF, const QString &StrValue, bool &AssigmentFailed);
    // Hands TF's value to the writer through AssignFieldValue, with the value TF holds; a refused
    // value rejects the row.
    void AssignToWriter(TZELFieldDef &TF, bool &AssigmentFailed);
    // The same through the field's value routine Routine, with Text (Null: none).
    void WriteThrough(TZELFieldDef &TF, bool &AssigmentFailed, TImporterDM::TValueRoutine Routine,
                      QStringView Text, bool Null);
    // The writer refused TF's value, saying why in its message (none: it reported it itself).
    void RejectRefusedValue(const TZELFieldDef &TF, bool &AssigmentFailed);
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
    // Inside a handler of the writer's exception on TF's value: the row is rejected with its message.
    void RejectWriterException(const TZELFieldDef &TF, bool &AssigmentFailed);

    TZelPackageConfig &FPackage;
    TZelRunLog &FLog;
    TDataReader &DR;
    TZelScriptBridge &FScriptBridge;
    const std::unique_ptr<TImporterDM> &Importer;
    const TPreviewEvent &onPreview;
    const std::atomic<bool> *const &StopRequest;

    // Counters
    qint32 FCurRecNo = 0;
    qint32 FInserted = 0;
    qint32 FDeleted = 0;
    qint32 FUpdated = 0;
    qint32 FRejectedRecords = 0;
    qint32 FErrCount = 0;
    qint32 FFiltered = 0;
    qint32 FCurrentBlockNumber = 0;
    qint32 FRolledBack = 0;
    qint32 FNotFound = 0;
    qint32 FSourceRowsTaken = 0;
    // The row being taken stopped between its blocks.
    bool FRowCut = false;
    // The writer finishes its load, and the source rows it refused meanwhile.
    bool FFinishing = false;
    QList<qint32> FFinishRefusals;
    // The writer's error count before the current row's write, and the part of it that failed
    // writes caused (those the pipeline counts itself in FErrCount).
    int FWriterErrorsAtRow = 0;
    int FWriterErrorsInFailedWrites = 0;

    // Stop
    bool FCancel = false;
    bool FAbortLogged = false;
    bool FRunFailed = false;
    bool FTargetLost = false;
    QString FTargetLostReason;
    QString FRejectedFileError;

    TZelPendingRows FPendingRows;
    // The row of a pending row the target refused, for the rejected-records file.
    TTrValues FRefusedRow;

    bool FHasFilter = false;
    bool FHasCalculations = false;
    // The writer reads the fields' 8-bit code page texts, so the field processors make them.
    bool FAnsiValues = true;
    bool FDiscardRow = false;
    // The row numbers of the parameters, written into the parameters only when someone reads them.
    qint32 FRowLineNumber = 0;
    qint32 FRowOutputNumber = 0;
    bool FRowParametersStale = false;

    // Stages bound for the run
    TRowEntry FRowEntry = nullptr;
    TRowStage FOnSetData = nullptr;
    TRowStage FSetDataPart1 = nullptr;
    TRowStage FSetDataPart2 = nullptr;
    TRowStage FLoadData = nullptr;
    std::vector<TPA> FPaObjects;
};

} // namespace ferrolin
