#pragma once

// The rows a batching writer holds without a verdict yet, in source order, with their source values
// for the rejected-records file. A row counts as written only once the target holds it: settling
// takes the rows off that have left the writer's open verdicts. A row the run rejects itself while
// rows before it wait waits among them too, so that the rejected-records file keeps the rows' order.

#include "engine/ZelRowStore.h"
#include "foundation/ZelAssert.h"
#include "foundation/ZelTypesRows.h"
#include "writers/RowWrite.h"

#include <QtGlobal>

#include <deque>
#include <optional>
#include <utility>

namespace ferrolin {

class TZelPendingRows
{
public:
    struct TRow
    {
        qint32 RecordNo = 0;
        // The reader's number of the source row it was made of.
        qint32 SourceRow = 0;
        bool Rejected = false;
        // Rejected by the run, not the writer's: its values go to the rejected-records file once
        // the rows before it have their verdicts.
        bool Own = false;
        TRowWrite Write = TRowWrite::Inserted;
        // Target rows it changed; -1 counts as one.
        qint64 Rows = -1;
        // Its source values, in FValues.
        TZelRowStore::TRef Values;
    };

    // Keeps the row RecordNo, the writer took it as Write, with a copy of its source values (where
    // KeepValues) and the reader's number of its source row.
    void Hold(qint32 RecordNo, TRowWrite Write, const TTrValues &Values, qint32 SourceRow);
    // Keeps the row RecordNo that the run rejected itself, behind the rows waiting (Waiting).
    void HoldRejected(qint32 RecordNo, const TTrValues &Values, qint32 SourceRow);
    bool Waiting() const { return !FRows.empty(); }
    // Whether the rows keep their source values, which only the rejected-records file reads; rows
    // held without them read back none.
    void KeepValues(bool Value) { FKeepValues = Value; }
    // Hands the values of the rows the run rejected that come before the row RecordNo (all of them
    // for -1) and are not handed yet to Write(Values, SourceRow), in their order.
    template<typename TWrite>
    void WriteRejected(int RecordNo, TWrite &&Write);
    // Marks the row RecordNo refused and puts its source values into Values; the reader's number of
    // its source row, none when no such row waits or it was refused already.
    std::optional<qint32> Refuse(int RecordNo, TTrValues &Values);
    // What the row RecordNo did, once its batch told.
    void Written(int RecordNo, TRowWrite Write, qint64 Rows);
    // Takes off the oldest rows until Pending (the writer's open verdicts) wait, calling
    // Count(Write, Rows) for each one not refused, and Write(Values, SourceRow) for each row the run
    // rejected that is not written yet.
    template<typename TCount, typename TWrite>
    void Settle(int Pending, TCount &&Count, TWrite &&Write);

    const std::deque<TRow> &Rows() const { return FRows; }
    void Clear();

private:
    TRow *Find(int RecordNo);
    void ReleaseSettled();

    // What the rows keep in FValues.
    TZelRowStore::TRef Keep(const TTrValues &Values)
    {
        return FKeepValues ? FValues.Add(Values) : TZelRowStore::TRef();
    }

    std::deque<TRow> FRows;
    TZelRowStore FValues;
    bool FKeepValues = true;
    // The rows of FRows the run rejected (not the writer's), and the numbers of those not written
    // to the rejected-records file yet, in their order.
    qsizetype FOwn = 0;
    std::deque<qint32> FUnwritten;
    TTrValues FOwnValues;
};

template<typename TWrite>
void TZelPendingRows::WriteRejected(int RecordNo, TWrite &&Write)
{
    while (!FUnwritten.empty() && (RecordNo < 0 || FUnwritten.front() < RecordNo)) {
        const TRow *row = Find(FUnwritten.front());
        FUnwritten.pop_front();
        FERROLIN_ASSERT(row && row->Own, "a row the run rejected waits until it is written");
        TZelRowStore::Read(row->Values, FOwnValues);
        Write(std::as_const(FOwnValues), row->SourceRow);
    }
}

template<typename TCount, typename TWrite>
void TZelPendingRows::Settle(int Pending, TCount &&Count, TWrite &&Write)
{
    // Most rows find all the rows before them still open (no own row is due before them).
    if (FOwn == 0 && qsizetype(FRows.size()) <= qMax(0, Pending))
        return;
    bool settled = false;
    while (!FRows.empty()) {
        const TRow &row = FRows.front();
        if (row.Own) {
            WriteRejected(row.RecordNo + 1, Write);
            --FOwn;
        } else if (qsizetype(FRows.size()) - FOwn <= qMax(0, Pending)) {
            break;
        } else if (!row.Rejected) {
            Count(row.Write, row.Rows);
        }
        FRows.pop_front();
        settled = true;
    }
    if (settled)
        ReleaseSettled();
}

} // namespace ferrolin
