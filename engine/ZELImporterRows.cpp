// The row pipeline: the row entry chosen for the run, the stages every row passes (values, cross-table
// expansion, count and filter, field processors) and the write stage of the transformation type.

#include "engine/ZELImporter.h"

#include "reader/DataReader.h"
#include "writers/ImporterDMUn.h"

#include <algorithm>

namespace ferrolin {

void tZELImporter::BindRowEntry()
{
    const bool fullPath = FHasFilter || FHasCalculations || CheckData || FRConnection.CrossTable;
    FRowEntry = fullPath ? &tZELImporter::SetSourceValues : &tZELImporter::ProcessRowFast;
    DR->onSetData = [this](const TTrValues &Value) { (this->*FRowEntry)(Value); };
    // A row the reader rejected itself (its text could not be split) was read and is rejected.
    DR->onBadRecord = [this] {
        ++FCurRecNo;
        ++FRejectedRecords;
        ApplyAbortOnError();
    };
}

void tZELImporter::SetSourceValues(const TTrValues &Value)
{
    if (Stopping())
        return;
    if (!FRConnection.CrossTable) {
        // The stages read the reader's row in place. It stays named until the next row, as
        // naming the source fields after every row would cost as much again; the stages that run
        // on the source fields name them first.
        FScriptBridge.SetRow(&Value);
        (this->*FOnSetData)();
        return;
    }
    // A cross-table line is rewritten block by block, so it is copied. A field the line lacks is
    // empty, not the previous line's value.
    FScriptBridge.SetRow(nullptr);
    for (qsizetype i = 0; i < qsizetype(FSourceFields.size()); ++i) {
        if (i >= qsizetype(Value.size()) || Value[i].ValueIsNull)
            FSourceFields[i].Value.clear();
        else
            FSourceFields[i].Value = Value[i].StrValue;
    }
    (this->*FOnSetData)();
}

void tZELImporter::ProcessRowFast(const TTrValues &Value)
{
    if (Stopping())
        return;
    ++FCurRecNo;
    Importer->SetSourceRecordNo(FCurRecNo);
    FDiscardRow = false;
    bool rejected = false;
    static const QString empty;
    for (qsizetype i = 0; i < qsizetype(FPaObjects.size()) && !rejected; ++i) {
        const TPA &p = FPaObjects[i];
        const QString &incoming = p.MappedToId < qsizetype(Value.size()) && !Value[p.MappedToId].ValueIsNull
                                      ? Value[p.MappedToId].StrValue
                                      : empty;
        if (p.WriteValue)
            WriteFieldValue(p, incoming, rejected);
        else
            (this->*p.AssignValueP2)(i, *p.TF, incoming, rejected);
    }
    EndRow(rejected);
}

void tZELImporter::CallSetDataPart1()
{
    (this->*FSetDataPart1)();
}

void tZELImporter::ProcessCrossTableRow()
{
    FCurrentBlockNumber = 1;
    FParameters[spBlockNumber] = QStringLiteral("1");
    CallSetDataPart1();
    const qsizetype first = qsizetype(FRConnection.FirstField) - 1;
    const qsizetype length = FRConnection.BlockLength;
    for (quint32 b = 2; b <= FRConnection.Blocks; ++b) {
        // An aborted or cancelled run writes none of the line's remaining blocks.
        if (FCancel)
            return;
        for (qsizetype p = first; p < first + length; ++p)
            FSourceFields[p].Value = FSourceFields[(b - 1) * length + p].Value;
        FCurrentBlockNumber = qint32(b);
        FParameters[spBlockNumber] = QString::number(b);
        CallSetDataPart1();
    }
}

void tZELImporter::BindRowStages()
{
    FSetDataPart1 = FHasFilter ? &tZELImporter::FilterRow : &tZELImporter::CountRow;
    FSetDataPart2 = CheckData ? &tZELImporter::CheckRow : &tZELImporter::ProcessRow;
    (this->*FSetDataPart1)();
}

void tZELImporter::FilterRow()
{
    ++FCurRecNo;
    Importer->SetSourceRecordNo(FCurRecNo);
    if (FScriptBridge.EvaluateFilter())
        (this->*FSetDataPart2)();
    else
        ++FFiltered;
}

void tZELImporter::CountRow()
{
    ++FCurRecNo;
    Importer->SetSourceRecordNo(FCurRecNo);
    (this->*FSetDataPart2)();
}

void tZELImporter::ProcessRow()
{
    FDiscardRow = false;
    EndRow(ProcessFields());
}

void tZELImporter::EndRow(bool Rejected)
{
    if (Rejected)
        RejectCurrentRow();
    else if (FDiscardRow)
        ++FFiltered;
    else
        WriteRow();
    ApplyAbortOnError();
}

void tZELImporter::CheckRow()
{
    FDiscardRow = false;
    const bool rejected = CheckRowFields();
    if (rejected)
        RejectCurrentRow();
    if (onPreview) {
        onPreview(FTargetFields, FCancel, rejected, FCurRecNo, FCurrentBlockNumber);
        if (FCancel)
            DR->AbortExecution = true;
    }
    ApplyAbortOnError();
}

void tZELImporter::RejectCurrentRow()
{
    DR->SetRejectRecord();
    ++FRejectedRecords;
}

void tZELImporter::ApplyAbortOnError()
{
    if (AbortOnError && (FErrCount > 0 || FRejectedRecords > 0))
        AbortRun();
}

void tZELImporter::AbortRun()
{
    if (FAbortLogged)
        return;
    FAbortLogged = true;
    InternalSimpleWriteToLog(QStringLiteral("Error"), QStringLiteral("Execution Aborted"));
    DR->AbortExecution = true;
    FCancel = true;
}

bool tZELImporter::Stopping()
{
    if (!FCancel && StopRequest && StopRequest->load(std::memory_order_relaxed))
        AbortRun();
    return FCancel;
}

void tZELImporter::WriteRow()
{
    FWriterErrorsAtRow = Importer->Errors();
    (this->*FLoadData)();
    if (Importer->ConnectionLost())
        StopOnLostTarget();
}


void tZELImporter::FailedWrite()
{
    ++FErrCount;
    // The writer may have counted the failure among its own errors too.
    FWriterErrorsInFailedWrites += std::max(0, Importer->Errors() - FWriterErrorsAtRow);
    FWriterErrorsAtRow = Importer->Errors();
    RejectCurrentRow();
}

void tZELImporter::CountWrite(TRowWrite Write, qint64 Rows)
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

void tZELImporter::RowAccepted(TRowWrite Write)
{
    // A writer that sends rows in batches gives its verdict on this row later: the row waits with
    // its source values, and counts only once the target holds it.
    const int pending = Importer->PendingRows();
    if (pending > 0)
        HoldPendingRow(Write);
    else
        CountWrite(Write, Write == TRowWrite::Inserted ? -1 : Importer->RowsAffected());
    SettlePendingRows(pending);
}

void tZELImporter::InsertRow()
{
    if (!Importer->LoadData()) {
        FailedWrite();
        SettlePendingRows(Importer->PendingRows());
        return;
    }
    RowAccepted(TRowWrite::Inserted);
}

void tZELImporter::HoldPendingRow(TRowWrite Write)
{
    FPendingRows.push_back(TPendingRow{FCurRecNo, false, Write, -1, FPendingValues.Add(DR->CurrentRow())});
}

tZELImporter::TPendingRow *tZELImporter::FindPendingRow(int SourceRecordNo)
{
    // Pending rows are in source order.
    const auto it = std::lower_bound(FPendingRows.begin(), FPendingRows.end(), SourceRecordNo,
                                     [](const TPendingRow &Row, int No) { return Row.RecordNo < No; });
    return it != FPendingRows.end() && it->RecordNo == SourceRecordNo ? &*it : nullptr;
}

void tZELImporter::RejectPendingRow(int SourceRecordNo, const QString &)
{
    // The writer has logged the target's message with the row's number.
    TPendingRow *row = FindPendingRow(SourceRecordNo);
    if (!row || row->Rejected)
        return;
    row->Rejected = true;
    TZelRowStore::Read(row->Values, FRefusedRow);
    DR->WriteRejectedRow(FRefusedRow);
    ++FErrCount;
    ++FRejectedRecords;
    ApplyAbortOnError();
}

void tZELImporter::PendingRowWritten(int SourceRecordNo, TRowWrite Write, qint64 Rows)
{
    if (TPendingRow *row = FindPendingRow(SourceRecordNo)) {
        row->Write = Write;
        row->Rows = Rows;
    }
}

void tZELImporter::SettlePendingRows(int Pending)
{
    bool settled = false;
    while (qsizetype(FPendingRows.size()) > qMax(0, Pending)) {
        TPendingRow &row = FPendingRows.front();
        if (!row.Rejected)
            CountWrite(row.Write, row.Rows);
        FPendingRows.pop_front();
        settled = true;
    }
    if (!settled)
        return;
    if (FPendingRows.empty())
        FPendingValues.Clear();
    else
        FPendingValues.ReleaseBefore(FPendingRows.front().Values);
}

void tZELImporter::InsertNewRow()
{
    if (!Importer->CheckUpdateKey())
        InsertRow();
}

void tZELImporter::InsertOrUpdateRow()
{
    if (Importer->CheckUpdateKey())
        UpdateRow();
    else
        InsertRow();
}

void tZELImporter::UpdateRow()
{
    if (Importer->UpdateData())
        RowAccepted(TRowWrite::Updated);
    else
        FailedWrite();
}

void tZELImporter::DeleteRow()
{
    if (Importer->DeleteData())
        RowAccepted(TRowWrite::Deleted);
    else
        FailedWrite();
}

} // namespace ferrolin
