// The row pipeline: the row entry chosen for the run, the stages every row passes (values, cross-table
// expansion, count and filter), the write stage of the transformation type, and the field processors:
// one entry per target field that gets a value, with the two stages chosen for that field when the run
// starts (where the value comes from; format, null policy and the writer's validation).

#include "engine/ZelRowPipeline.h"

#include "engine/ZELScriptBridge.h"
#include "engine/ZelPackageConfig.h"
#include "engine/ZelRunLog.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"
#include "foundation/ZelToolsStrings.h"
#include "reader/DataReader.h"
#include "script/ScriptValue.h"

#include <QDateTime>

#include <algorithm>

namespace ferrolin {

namespace {

TSQLTimeStamp TimeStampOf(const QDateTime &Value)
{
    TSQLTimeStamp t;
    const QDate d = Value.date();
    const QTime time = Value.time();
    t.Year = quint16(d.year());
    t.Month = quint16(d.month());
    t.Day = quint16(d.day());
    t.Hour = quint16(time.hour());
    t.Minute = quint16(time.minute());
    t.Second = quint16(time.second());
    return t;
}

// Text may be the field's own StrValue (a calculated value already in place). Ansi: the writer reads
// the value in the 8-bit code page too.
void SetText(TZELFieldDef &TF, const QString &Text, bool Ansi)
{
    // The converted value of the previous row is gone with it; holding it would also keep the
    // field's text shared.
    TF.VarValue.clear();
    if (&Text != &TF.StrValue) {
        if (Text.isEmpty()) {
            TF.StrValue = Text;
        } else {
            // Copied into the field's own buffer rather than shared: the reader overwrites its row
            // in place, and a text shared with it would make both allocate anew with every row.
            TF.StrValue.resize(Text.size());
            ScriptCopyChars(Text.constData(), Text.size(), TF.StrValue.data());
        }
    }
    if (Ansi)
        StringToAnsi(TF.StrValue, TF.AnsiStrValue);
    TF.ValueIsNull = false;
}

void SetNull(TZELFieldDef &TF)
{
    TF.StrValue.clear();
    TF.AnsiStrValue.clear();
    TF.VarValue.clear();
    TF.ValueIsNull = true;
    TF.TimeStampValue = TSQLTimeStamp();
}

// The field's default as its value; a formatted field reads it with its format first, which sets its
// date parts.
void SetDefault(TZELFieldDef &TF, TFormatStrToDate2 FormatDate, bool Ansi)
{
    if (FormatDate) {
        QString Default = TF.Default;
        FormatDate(Default, TF);
    }
    SetText(TF, TF.Default, Ansi);
}

// Columns whose values the writers take from TimeStampValue.
bool IsDateColumn(const TZELFieldDef &TF)
{
    return TF.ValFieldType == zftDate || TF.ValFieldType == zftSmallDateTime ||
           TF.ValFieldType == zftTimeStamp;
}

// The current date and time as the field's value.
void SetSysdate(TZELFieldDef &TF, bool Ansi)
{
    const QDateTime now = QDateTime::currentDateTime();
    TF.TimeStampValue = TimeStampOf(now);
    SetText(TF, now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), Ansi);
}

// Reason: the target's message when it refuses every write; empty when the connection broke.
QString LostTargetText(const QString &Reason)
{
    if (!Reason.isEmpty())
        return QStringLiteral("The target takes no more rows (%1); the run stops").arg(Reason.trimmed());
    return QStringLiteral("The connection to the target was lost; the run stops");
}

} // namespace

TZelRowPipeline::TZelRowPipeline(TZelPackageConfig &Package, TZelRunLog &Log, TDataReader &Reader,
                                 TZelScriptBridge &ScriptBridge, const std::unique_ptr<TImporterDM> &Writer,
                                 const TPreviewEvent &OnPreview, const std::atomic<bool> *const &Stop)
    : FPackage(Package)
    , FLog(Log)
    , DR(Reader)
    , FScriptBridge(ScriptBridge)
    , Importer(Writer)
    , onPreview(OnPreview)
    , StopRequest(Stop)
{}

void TZelRowPipeline::Reset()
{
    FErrCount = FCurRecNo = FInserted = FDeleted = FUpdated = FRejectedRecords = FFiltered = 0;
    FPendingRows.Clear();
    FCurrentBlockNumber = FRolledBack = FNotFound = 0;
    FWriterErrorsAtRow = FWriterErrorsInFailedWrites = 0;
    FCancel = false;
    FAbortLogged = false;
    FRunFailed = false;
    FTargetLost = false;
    FRejectedFileError.clear();
    FSourceRowsTaken = 0;
    FSetDataPart1 = nullptr;
    FPaObjects.clear();
}

void TZelRowPipeline::BindWriteStage()
{
    // The row operation of the transformation as the writer does it.
    switch (Importer ? Importer->Transformation() : ttADD) {
    case ttADDONLY:
        FLoadData = &TZelRowPipeline::InsertNewRow;
        break;
    case ttADDUPDATE:
        FLoadData = &TZelRowPipeline::InsertOrUpdateRow;
        break;
    case ttUPDATE:
        FLoadData = &TZelRowPipeline::UpdateRow;
        break;
    case ttDELETE:
        FLoadData = &TZelRowPipeline::DeleteRow;
        break;
    default:
        FLoadData = &TZelRowPipeline::InsertRow;
        break;
    }
}

void TZelRowPipeline::Prepare()
{
    FHasFilter = FScriptBridge.PrepareFilter(FPackage.Filter());
    FHasCalculations = FScriptBridge.PrepareCalculations(FPackage.TargetFields());
    BindRowEntry();
    FPackage.Parameters()[spBlockNumber] = QString::number(FCurrentBlockNumber);
    FSetDataPart1 = &TZelRowPipeline::BindRowStages;
    FOnSetData = FPackage.RConnection().CrossTable ? &TZelRowPipeline::ProcessCrossTableRow
                                                   : &TZelRowPipeline::CallSetDataPart1;
    // The values of a row waiting for its verdict are kept only for the rejected-records file.
    FPendingRows.KeepValues(DR.WriteRejected());
    BuildFieldProcessors();
}

void TZelRowPipeline::ProcessHostRow()
{
    FScriptBridge.SetRow(nullptr);
    CallSetDataPart1();
}

bool TZelRowPipeline::CommitTakenRows()
{
    const qint32 rejected = FRejectedRecords;
    const bool flushed = Importer->Flush();
    if (Importer->ConnectionLost())
        StopOnLostTarget();
    SettlePendingRows(Importer->PendingRows());
    return flushed && !FCancel && FRejectedRecords == rejected;
}

void TZelRowPipeline::StopOnLostTarget()
{
    if (FTargetLost)
        return;
    FTargetLost = true;
    FTargetLostReason = Importer ? Importer->ConnectionLostReason() : QString();
    FRunFailed = true;
    FLog.Write(QStringLiteral("Error"), LostTargetText(FTargetLostReason));
    DR.AbortExecution = true;
    FCancel = true;
}

void TZelRowPipeline::RejectUnsentRows(const QString &Error)
{
    SettlePendingRows(Importer->PendingRows());
    for (const TZelPendingRows::TRow &row : FPendingRows.Rows()) {
        // After a lost connection the one message says why they were not written.
        if (!row.Rejected && !FTargetLost)
            FLog.Write(QStringLiteral("Error"),
                       QStringLiteral("Record/Line:%1 Record Rejected: ").arg(row.RecordNo) + Error);
        // Never written, not refused by the target: its source keeps it for another run.
        if (!row.Rejected)
            DR.ReturnRow(row.SourceRow);
        RejectPendingRow(row.RecordNo, Error);
    }
    WriteHeldRejections(-1);
    FPendingRows.Clear();
}

void TZelRowPipeline::StartFinish()
{
    FFinishing = true;
    FFinishRefusals.clear();
}

void TZelRowPipeline::EndFinish(bool Finished)
{
    FFinishing = false;
    // A finish that failed refused its rows with its commit, not for what they hold.
    if (!Finished)
        for (const qint32 row : FFinishRefusals)
            DR.ReturnRow(row);
    FFinishRefusals.clear();
}

QString TZelRowPipeline::TargetLostText() const
{
    return LostTargetText(FTargetLostReason);
}

qint32 TZelRowPipeline::AllErrors() const
{
    return FErrCount + (Importer ? Importer->Errors() - FWriterErrorsInFailedWrites : 0);
}

void TZelRowPipeline::RollBackWritten()
{
    FRolledBack = FInserted + FUpdated + FDeleted;
    FInserted = FUpdated = FDeleted = 0;
}

// ---------------------------------------------------------------------------------------------------
// Row stages

void TZelRowPipeline::BindRowEntry()
{
    const bool fullPath =
        FHasFilter || FHasCalculations || FPackage.CheckData || FPackage.RConnection().CrossTable;
    FRowEntry = fullPath ? &TZelRowPipeline::SetSourceValues : &TZelRowPipeline::ProcessRowFast;
    DR.onSetData = [this](const TTrValues &Value) {
        if (Stopping())
            return;
        FRowCut = false;
        (this->*FRowEntry)(Value);
        if (!FRowCut)
            FSourceRowsTaken = DR.CurRecNo();
    };
    // A row the reader rejected itself (its text could not be split) was read and is rejected.
    DR.onBadRecord = [this] {
        ++FCurRecNo;
        ++FRejectedRecords;
        ApplyAbortOnError();
    };
}

void TZelRowPipeline::SetSourceValues(const TTrValues &Value)
{
    if (!FPackage.RConnection().CrossTable) {
        // The stages read the reader's row in place. It stays named until the next row, as
        // naming the source fields after every row would cost as much again; the stages that run
        // on the source fields name them first.
        FScriptBridge.SetRow(&Value);
        // For a source that is no cross table FOnSetData is CallSetDataPart1, whose call this saves.
        (this->*FSetDataPart1)();
        return;
    }
    // A cross-table line is rewritten block by block, so it is copied. A field the line lacks is
    // empty, not the previous line's value.
    FScriptBridge.SetRow(nullptr);
    for (qsizetype i = 0; i < qsizetype(FPackage.SourceFields().size()); ++i) {
        if (i >= qsizetype(Value.size()) || Value[i].ValueIsNull)
            FPackage.SourceFields()[i].Value.clear();
        else
            FPackage.SourceFields()[i].Value = Value[i].StrValue;
    }
    (this->*FOnSetData)();
}

void TZelRowPipeline::ProcessRowFast(const TTrValues &Value)
{
    ++FCurRecNo;
    Importer->SetSourceRecordNo(FCurRecNo);
    FDiscardRow = false;
    bool rejected = false;
    static const QString empty;
    const TPA *const objects = FPaObjects.data();
    const qsizetype count = qsizetype(FPaObjects.size());
    const TTrValue *const values = Value.data();
    const qsizetype valueCount = qsizetype(Value.size());
    for (qsizetype i = 0; i < count && !rejected; ++i) {
        const TPA &p = objects[i];
        const QString &incoming = p.MappedToId < valueCount && !values[p.MappedToId].ValueIsNull
                                      ? values[p.MappedToId].StrValue
                                      : empty;
        if (p.DateLayout.Kind != TFixedDateLayout::None)
            WriteDateValue(i, p, incoming, rejected);
        else if (p.WriteValue)
            WriteFieldValue(p, incoming, rejected);
        else
            (this->*p.AssignValueP2)(i, *p.TF, incoming, rejected);
    }
    EndRow(rejected);
}

void TZelRowPipeline::CallSetDataPart1()
{
    (this->*FSetDataPart1)();
}

void TZelRowPipeline::ProcessCrossTableRow()
{
    FCurrentBlockNumber = 1;
    FPackage.Parameters()[spBlockNumber] = QStringLiteral("1");
    CallSetDataPart1();
    const qsizetype first = qsizetype(FPackage.RConnection().FirstField) - 1;
    const qsizetype length = FPackage.RConnection().BlockLength;
    for (quint32 b = 2; b <= FPackage.RConnection().Blocks; ++b) {
        // An aborted or cancelled run writes none of the line's remaining blocks.
        if (FCancel) {
            FRowCut = true;
            return;
        }
        for (qsizetype p = first; p < first + length; ++p)
            FPackage.SourceFields()[p].Value = FPackage.SourceFields()[(b - 1) * length + p].Value;
        FCurrentBlockNumber = qint32(b);
        FPackage.Parameters()[spBlockNumber] = QString::number(b);
        CallSetDataPart1();
    }
}

void TZelRowPipeline::BindRowStages()
{
    FSetDataPart1 = FHasFilter ? &TZelRowPipeline::FilterRow : &TZelRowPipeline::CountRow;
    FSetDataPart2 = FPackage.CheckData ? &TZelRowPipeline::CheckRow : &TZelRowPipeline::ProcessRow;
    (this->*FSetDataPart1)();
}

void TZelRowPipeline::FilterRow()
{
    ++FCurRecNo;
    Importer->SetSourceRecordNo(FCurRecNo);
    if (FScriptBridge.EvaluateFilter())
        (this->*FSetDataPart2)();
    else
        ++FFiltered;
}

void TZelRowPipeline::CountRow()
{
    ++FCurRecNo;
    Importer->SetSourceRecordNo(FCurRecNo);
    (this->*FSetDataPart2)();
}

void TZelRowPipeline::ProcessRow()
{
    FDiscardRow = false;
    EndRow(ProcessFields());
}

void TZelRowPipeline::EndRow(bool Rejected)
{
    if (Rejected)
        RejectCurrentRow();
    else if (FDiscardRow)
        ++FFiltered;
    else
        WriteRow();
    ApplyAbortOnError();
}

void TZelRowPipeline::CheckRow()
{
    FDiscardRow = false;
    const bool rejected = CheckRowFields();
    if (rejected)
        RejectCurrentRow();
    if (onPreview) {
        onPreview(FPackage.TargetFields(), FCancel, rejected, FCurRecNo, FCurrentBlockNumber);
        if (FCancel)
            DR.AbortExecution = true;
    }
    ApplyAbortOnError();
}

void TZelRowPipeline::RejectCurrentRow()
{
    ++FRejectedRecords;
    // Behind rows that wait for the target's verdict, the row goes to the rejected-records file
    // after them, in the rows' order. (A cross-table line writes its line once, at once.)
    if (FPendingRows.Waiting() && !FPackage.RConnection().CrossTable)
        FPendingRows.HoldRejected(FCurRecNo, DR.CurrentRow(), DR.CurRecNo());
    else
        DR.SetRejectRecord();
}

void TZelRowPipeline::WriteHeldRejections(int Before)
{
    FPendingRows.WriteRejected(
        Before, [this](const TTrValues &Row, qint32 SourceRow) { WriteHeldRejection(Row, SourceRow); });
}

void TZelRowPipeline::WriteHeldRejection(const TTrValues &Row, qint32 SourceRow)
{
    // Written from inside the writer's verdicts too: a failure of the file stops the run without
    // breaking them off.
    try {
        DR.WriteRejectedRow(Row, SourceRow);
    } catch (const EZelError &e) {
        StopOnRejectedFile(e.message());
    }
}

void TZelRowPipeline::ApplyAbortOnError()
{
    if (FPackage.AbortOnError && (FErrCount > 0 || FRejectedRecords > 0))
        AbortRun();
}

void TZelRowPipeline::AbortRun()
{
    if (FAbortLogged)
        return;
    FAbortLogged = true;
    FLog.Write(QStringLiteral("Error"), QStringLiteral("Execution Aborted"));
    DR.AbortExecution = true;
    FCancel = true;
}

bool TZelRowPipeline::Stopping()
{
    if (!FCancel && StopRequest && StopRequest->load(std::memory_order_relaxed))
        AbortRun();
    return FCancel;
}

void TZelRowPipeline::WriteRow()
{
    FWriterErrorsAtRow = Importer->Errors();
    (this->*FLoadData)();
    if (Importer->ConnectionLost()) {
        // The row was not the target's to refuse.
        DR.ReturnRow(DR.CurRecNo());
        StopOnLostTarget();
    }
}

void TZelRowPipeline::FailedWrite()
{
    ++FErrCount;
    // The writer may have counted the failure among its own errors too.
    FWriterErrorsInFailedWrites += std::max(0, Importer->Errors() - FWriterErrorsAtRow);
    FWriterErrorsAtRow = Importer->Errors();
    RejectCurrentRow();
}

void TZelRowPipeline::CountWrite(TRowWrite Write, qint64 Rows)
{
    if (Write == TRowWrite::Inserted) {
        ++FInserted;
        return;
    }
    qint32 &counter = Write == TRowWrite::Updated ? FUpdated : FDeleted;
    if (Rows == 0)
        ++FNotFound;
    else
        counter += Rows < 0 ? 1 : qint32(Rows);
}

void TZelRowPipeline::RowAccepted(TRowWrite Write)
{
    // A writer that sends rows in batches gives its verdict on this row later: the row waits with
    // its source values, and counts only once the target holds it.
    const int pending = Importer->PendingRows();
    if (pending > 0)
        FPendingRows.Hold(FCurRecNo, Write, DR.CurrentRow(), DR.CurRecNo());
    else
        CountWrite(Write, Write == TRowWrite::Inserted ? -1 : Importer->RowsAffected());
    SettlePendingRows(pending);
}

void TZelRowPipeline::InsertRow()
{
    if (!Importer->LoadData()) {
        FailedWrite();
        SettlePendingRows(Importer->PendingRows());
        return;
    }
    RowAccepted(TRowWrite::Inserted);
}

void TZelRowPipeline::RejectPendingRow(int SourceRecordNo, const QString &)
{
    // The writer has logged the target's message with the row's number.
    const std::optional<qint32> sourceRow = FPendingRows.Refuse(SourceRecordNo, FRefusedRow);
    if (!sourceRow)
        return;
    if (FFinishing)
        FFinishRefusals.append(*sourceRow);
    WriteHeldRejections(SourceRecordNo);
    ++FErrCount;
    ++FRejectedRecords;
    // The writer tells its verdicts from inside a batch: a failure of the rejected-records file
    // must not break off the verdicts on the rows after this one, which would count as written.
    try {
        DR.WriteRejectedRow(FRefusedRow, *sourceRow);
    } catch (const EZelError &e) {
        StopOnRejectedFile(e.message());
    }
    ApplyAbortOnError();
}

void TZelRowPipeline::StopOnRejectedFile(const QString &Message)
{
    if (!FRejectedFileError.isEmpty())
        return;
    FRejectedFileError = Message;
    FRunFailed = true;
    FLog.Write(QStringLiteral("Error"), Message);
    DR.AbortExecution = true;
    FCancel = true;
}

void TZelRowPipeline::PendingRowWritten(int SourceRecordNo, TRowWrite Write, qint64 Rows)
{
    FPendingRows.Written(SourceRecordNo, Write, Rows);
}

void TZelRowPipeline::SettlePendingRows(int Pending)
{
    FPendingRows.Settle(
        Pending, [this](TRowWrite Write, qint64 Rows) { CountWrite(Write, Rows); },
        [this](const TTrValues &Row, qint32 SourceRow) { WriteHeldRejection(Row, SourceRow); });
}

void TZelRowPipeline::InsertNewRow()
{
    if (!Importer->CheckUpdateKey())
        InsertRow();
}

void TZelRowPipeline::InsertOrUpdateRow()
{
    if (Importer->CheckUpdateKey())
        UpdateRow();
    else
        InsertRow();
}

void TZelRowPipeline::UpdateRow()
{
    if (Importer->UpdateData())
        RowAccepted(TRowWrite::Updated);
    else
        FailedWrite();
}

void TZelRowPipeline::DeleteRow()
{
    if (Importer->DeleteData())
        RowAccepted(TRowWrite::Deleted);
    else
        FailedWrite();
}

// ---------------------------------------------------------------------------------------------------
// Field processors

void TZelRowPipeline::BuildFieldProcessors()
{
    FAnsiValues = Importer->UsesAnsiValues();
    FPaObjects.clear();
    for (TZELFieldDef &tf : FPackage.TargetFields()) {
        TPA p;
        p.TF = &tf;
        if (tf.MappingType == fmtMappedTo) {
            if (tf.MappedToId < 0)
                continue;
            p.AssignValue = &TZelRowPipeline::CallFieldProcessor;
            p.MappedToId = tf.MappedToId;
        } else if (tf.MappingType == fmtCalculation || tf.MappingType == fmtScript) {
            p.AssignValue = &TZelRowPipeline::CalculateField;
            p.Calculation = FScriptBridge.Calculation(&tf - FPackage.TargetFields().data());
        } else {
            continue;
        }
        if (!tf.Format.isEmpty()) {
            p.AssignValueP2 = &TZelRowPipeline::AssignFormattedField;
            p.FormatDate = SelectDateParser(tf);
        } else if (IsDateColumn(tf)) {
            // A date column takes its value from the date parts: without a format they are read
            // in the usual forms, and a text in none of them is an error, not a null.
            p.AssignValueP2 = &TZelRowPipeline::AssignFormattedField;
            p.FormatDate = &ParseDateUnmasked;
        } else {
            p.AssignValueP2 = &TZelRowPipeline::AssignField;
        }
        FPaObjects.push_back(p);
    }
}

// The numbers are kept as they stand when the field processors start; their texts are made when a
// script or the host reads them, so rows that never ask for them do not pay for the formatting.
void TZelRowPipeline::SetRowParameters()
{
    FRowLineNumber = FCurRecNo;
    FRowOutputNumber = FCurRecNo - FRejectedRecords - FFiltered;
    FRowParametersStale = true;
}

void TZelRowPipeline::RefreshRowParameters()
{
    if (!FRowParametersStale)
        return;
    FRowParametersStale = false;
    FPackage.Parameters()[spLineNumber] = QString::number(FRowLineNumber);
    FPackage.Parameters()[spRecordNumber] = FPackage.Parameters()[spLineNumber];
    FPackage.Parameters()[spOutputRecordNumber] = QString::number(FRowOutputNumber);
}

void TZelRowPipeline::CalculateField(qsizetype Index, TZELFieldDef &, const QString &, bool &AssigmentFailed)
{
    RunCalculation(Index, FPaObjects[Index], AssigmentFailed);
}

Q_ALWAYS_INLINE void TZelRowPipeline::RunCalculation(qsizetype Index, const TPA &P, bool &AssigmentFailed)
{
    TZELFieldDef &TF = *P.TF;
    try {
        // The value goes straight into the field, reusing its text; the second stage validates and
        // converts it once. A calculation that did not compile raises its reason here.
        if (P.Calculation)
            P.Calculation->RunText(TF.StrValue);
        else
            FScriptBridge.Calculate(&TF - FPackage.TargetFields().data(), TF.StrValue);
        TF.ValueIsNull = false;
    } catch (const EZelError &e) {
        if (CalculationFailed(TF, e, AssigmentFailed))
            (this->*P.AssignValueP2)(Index, TF, TF.StrValue, AssigmentFailed);
        return;
    }
    if (P.WriteValue)
        WriteFieldValue(P, TF.StrValue, AssigmentFailed);
    else
        (this->*P.AssignValueP2)(Index, TF, TF.StrValue, AssigmentFailed);
}

bool TZelRowPipeline::ProcessFields()
{
    SetRowParameters();
    bool rejected = false;
    // The list is built when the run starts, so its place and size are read once, not after every
    // call of a processor.
    const TPA *const objects = FPaObjects.data();
    const qsizetype count = qsizetype(FPaObjects.size());
    for (qsizetype i = 0; i < count && !rejected && !FDiscardRow; ++i) {
        const TPA &p = objects[i];
        // A calculation runs here, without a call through the first stage.
        if (p.Calculation)
            RunCalculation(i, p, rejected);
        else if (p.DateLayout.Kind != TFixedDateLayout::None)
            WriteDateValue(i, p, FScriptBridge.SourceText(p.MappedToId), rejected);
        else if (p.WriteValue)
            WriteFieldValue(p, FScriptBridge.SourceText(p.MappedToId), rejected);
        else
            (this->*p.AssignValue)(i, *p.TF, FScriptBridge.SourceText(p.MappedToId), rejected);
    }
    return rejected;
}

bool TZelRowPipeline::CheckRowFields()
{
    SetRowParameters();
    bool anyRejected = false;
    for (qsizetype i = 0; i < qsizetype(FPaObjects.size()); ++i) {
        const TPA &p = FPaObjects[i];
        const QString &incoming = FScriptBridge.SourceText(p.MappedToId);
        bool rejected = false;
        (this->*p.AssignValue)(i, *p.TF, incoming, rejected);
        anyRejected = anyRejected || rejected;
    }
    return anyRejected;
}

void TZelRowPipeline::CallFieldProcessor(qsizetype Index, TZELFieldDef &TF, const QString &StrValue,
                                         bool &AssigmentFailed)
{
    (this->*FPaObjects[Index].AssignValueP2)(Index, TF, StrValue, AssigmentFailed);
}

// Apart from CalculateField, so that the calculation of every row sets up none of its error's texts.
Q_NEVER_INLINE bool TZelRowPipeline::CalculationFailed(TZELFieldDef &TF, const EZelError &Error,
                                                       bool &AssigmentFailed)
{
    const QString reason =
        QStringLiteral("Record/Line:%1 Record rejected : Can't calculate expression%2 for  "
                       "field %3 %4 %5")
            .arg(FCurRecNo)
            .arg(TF.Expression, TF.FieldName, TF.DataType, ValueForLog(Error.message()));
    return ApplyErrorPolicy(TF, reason, nullptr, AssigmentFailed);
}

bool TZelRowPipeline::ApplyErrorPolicy(TZELFieldDef &TF, const QString &Reason, TFormatStrToDate2 FormatDate,
                                       bool &AssigmentFailed)
{
    switch (TF.IfError) {
    case oeSetToNull:
        SetNull(TF);
        return true;
    case oeSetToDefault:
        SetDefault(TF, FormatDate, FAnsiValues);
        return true;
    case oeSetToSysdate:
        SetSysdate(TF, FAnsiValues);
        return true;
    case oeDiscard:
        FDiscardRow = true;
        FLog.Write(QStringLiteral("Warning"), QString(Reason).replace(QStringLiteral("Record rejected"),
                                                                      QStringLiteral("Record discarded")));
        return false;
    case oeAbort:
        RejectField(Reason, AssigmentFailed);
        AbortRun();
        return false;
    case oeReject:
        RejectField(Reason, AssigmentFailed);
        return false;
    }
    return false;
}

bool TZelRowPipeline::TakeNull(TZELFieldDef &TF, bool &AssigmentFailed)
{
    SetNull(TF);
    if (TF.IfNull != inReject && TF.IfNull != inAbort)
        return true;
    RejectNull(TF, AssigmentFailed);
    return false;
}

// A null value where the field takes none; "Abort" also stops the run.
void TZelRowPipeline::RejectNull(const TZELFieldDef &TF, bool &AssigmentFailed)
{
    RejectField(QStringLiteral("Record/Line:%1 Record Rejected: Field: %2 can't contain null")
                    .arg(FCurRecNo)
                    .arg(TF.FieldName),
                AssigmentFailed);
    if (TF.IfNull == inAbort)
        AbortRun();
}

void TZelRowPipeline::RejectField(const QString &Message, bool &AssigmentFailed)
{
    FLog.Write(QStringLiteral("Error"), Message);
    AssigmentFailed = true;
}

void TZelRowPipeline::AssignFormattedField(qsizetype Index, TZELFieldDef &TF, const QString &StrValue,
                                           bool &AssigmentFailed)
{
    const TFormatStrToDate2 formatDate = FPaObjects[Index].FormatDate;
    if (!StrValue.isEmpty()) {
        try {
            QString value = StrValue;
            formatDate(value, TF);
            SetText(TF, StrValue, FAnsiValues);
        } catch (const std::exception &) {
            const QString reason =
                TF.Format.isEmpty()
                    ? QStringLiteral(
                          "Record/Line:%1 Record rejected : Can't read a date in value %4 for  field "
                          "%2(%3): the field has no format, and the value is in none of the forms "
                          "read without one (such as YYYY-MM-DD HH:NN:SS)")
                          .arg(FCurRecNo)
                          .arg(TF.FieldName, TF.DataType, ValueForLog(StrValue))
                    : QStringLiteral("Record/Line:%1 Record rejected : Can't apply format %2 for  "
                                     "field %3(%4) value %5")
                          .arg(FCurRecNo)
                          .arg(TF.Format, TF.FieldName, TF.DataType, ValueForLog(StrValue));
            // A rejected row shows the value that failed, not the one of the row before.
            TF.StrValue = StrValue;
            if (!ApplyErrorPolicy(TF, reason, formatDate, AssigmentFailed))
                return;
        }
    } else if (TF.IfNull == inDefault) {
        SetDefault(TF, formatDate, FAnsiValues);
    } else if (!TakeNull(TF, AssigmentFailed)) {
        return;
    }
    AssignToWriter(TF, AssigmentFailed);
}

void TZelRowPipeline::AssignField(qsizetype, TZELFieldDef &TF, const QString &StrValue, bool &AssigmentFailed)
{
    if (!StrValue.isEmpty()) {
        SetText(TF, StrValue, FAnsiValues);
    } else if (TF.IfNull == inDefault) {
        SetText(TF, TF.Default, FAnsiValues);
    } else if (!TakeNull(TF, AssigmentFailed)) {
        return;
    }
    AssignToWriter(TF, AssigmentFailed);
}

void TZelRowPipeline::BindValueRoutines()
{
    // Only a writer that reads no 8-bit texts takes values without the field's copy of them. A
    // check of the data shows the fields' values, so its calculations leave theirs in the fields.
    for (TPA &p : FPaObjects) {
        const bool mapped = p.AssignValue == &TZelRowPipeline::CallFieldProcessor;
        const bool calculated = p.Calculation && !FPackage.CheckData;
        p.WriteValue = nullptr;
        p.DateLayout = TFixedDateLayout();
        if (FAnsiValues || !(mapped || calculated))
            continue;
        if (p.AssignValueP2 == &TZelRowPipeline::AssignField) {
            p.WriteValue = Importer->ValueRoutine(*p.TF);
            continue;
        }
        // A mapped field's format of fixed positions is read in place; a date column then takes
        // the date parts, any other column the text as it stands.
        const TFixedDateLayout layout = FixedDateLayoutOf(*p.TF, p.FormatDate);
        if (!mapped || p.AssignValueP2 != &TZelRowPipeline::AssignFormattedField || p.TF->Format.isEmpty() ||
            layout.Kind == TFixedDateLayout::None)
            continue;
        p.WriteValue = IsDateColumn(*p.TF) || p.TF->ValFieldType == zftTime
                           ? Importer->DateValueRoutine(*p.TF)
                           : Importer->ValueRoutine(*p.TF);
        if (p.WriteValue)
            p.DateLayout = layout;
    }
}

Q_ALWAYS_INLINE void TZelRowPipeline::WriteDateValue(qsizetype Index, const TPA &P, const QString &Text,
                                                     bool &AssigmentFailed)
{
    // As AssignFormattedField decides a text its format reads; a text it refuses (and an empty
    // one) goes through that stage, which reports it as ever.
    if (!Text.isEmpty() && ReadFixedDate(Text, P.DateLayout, P.TF->TimeStampValue))
        WriteThrough(*P.TF, AssigmentFailed, P.WriteValue, Text, false);
    else
        (this->*P.AssignValueP2)(Index, *P.TF, Text, AssigmentFailed);
}

Q_ALWAYS_INLINE void TZelRowPipeline::WriteFieldValue(const TPA &P, QStringView Text, bool &AssigmentFailed)
{
    // As AssignField decides, with the value left where it is.
    if (!Text.isEmpty())
        WriteThrough(*P.TF, AssigmentFailed, P.WriteValue, Text, false);
    else
        WriteEmptyValue(P, AssigmentFailed);
}

Q_NEVER_INLINE void TZelRowPipeline::WriteEmptyValue(const TPA &P, bool &AssigmentFailed)
{
    TZELFieldDef &TF = *P.TF;
    if (TF.IfNull == inDefault) {
        WriteThrough(TF, AssigmentFailed, P.WriteValue, TF.Default, false);
    } else if (TF.IfNull == inReject || TF.IfNull == inAbort) {
        SetNull(TF);
        RejectNull(TF, AssigmentFailed);
    } else {
        WriteThrough(TF, AssigmentFailed, P.WriteValue, QStringView(), true);
    }
}

Q_ALWAYS_INLINE void TZelRowPipeline::WriteThrough(TZELFieldDef &TF, bool &AssigmentFailed,
                                                   TImporterDM::TValueRoutine Routine, QStringView Text,
                                                   bool Null)
{
    // A value routine clears the message itself when it reports through it.
    try {
        if (Routine(*Importer, TF, Text, Null))
            return;
    } catch (...) {
        RejectWriterException(TF, AssigmentFailed);
        return;
    }
    RejectRefusedValue(TF, AssigmentFailed);
}

void TZelRowPipeline::AssignToWriter(TZELFieldDef &TF, bool &AssigmentFailed)
{
    TF.ErrorMessage.clear();
    try {
        if (Importer->AssignFieldValue(TF))
            return;
    } catch (...) {
        RejectWriterException(TF, AssigmentFailed);
        return;
    }
    RejectRefusedValue(TF, AssigmentFailed);
}

Q_NEVER_INLINE void TZelRowPipeline::RejectRefusedValue(const TZELFieldDef &TF, bool &AssigmentFailed)
{
    AssigmentFailed = true;
    if (!TF.ErrorMessage.isEmpty())
        FLog.Write(QStringLiteral("Error"),
                   QStringLiteral("Record/Line:%1 Record Rejected: Field: %2 Message: %3")
                       .arg(FCurRecNo)
                       .arg(TF.FieldName, TF.ErrorMessage));
}

Q_NEVER_INLINE void TZelRowPipeline::RejectWriterException(const TZELFieldDef &TF, bool &AssigmentFailed)
{
    QString message;
    try {
        throw;
    } catch (const EZelError &e) {
        message = e.message();
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    }
    RejectField(QStringLiteral("Record/Line:%1 Record Rejected: Field: %2 Value: %3 Datatype: %4 Message: %5")
                    .arg(FCurRecNo)
                    .arg(TF.FieldName, ValueForLog(TF.StrValue), TF.DataType, message),
                AssigmentFailed);
}

} // namespace ferrolin
