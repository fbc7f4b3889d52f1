/*
 * Queues rows in rising record number, with their source values in a store released from the
 * front. Refuse and Written find a row by number and mark it in place; Settle later removes it and
 * acts on the marks.
 */
#include "engine/ZelPendingRows.h"

#include "foundation/ZelAssert.h"

#include <algorithm>

namespace ferrolin {

void TZelPendingRows::Hold(qint32 RecordNo, TRowWrite Write, const TTrValues &Values, qint32 SourceRow)
{
    FERROLIN_ASSERT(FRows.empty() || FRows.back().RecordNo < RecordNo, "Find searches the rows by number");
    FRows.push_back(TRow{RecordNo, SourceRow, false, false, Write, -1, Keep(Values)});
}

TZelPendingRows::TRow *TZelPendingRows::Find(int RecordNo)
{
    // Rows are held in source order.
    const auto it = std::lower_bound(FRows.begin(), FRows.end(), RecordNo,
                                     [](const TRow &Row, int No) { return Row.RecordNo < No; });
    // lower_bound stops at the next higher number when none matches: with rows 3 and 5, looking
    // for 4 lands on 5.
    return it != FRows.end() && it->RecordNo == RecordNo ? &*it : nullptr;
}

void TZelPendingRows::HoldRejected(qint32 RecordNo, const TTrValues &Values, qint32 SourceRow)
{
    FERROLIN_ASSERT(FRows.empty() || FRows.back().RecordNo < RecordNo, "Find searches the rows by number");
    // Rejected from the start, so Refuse returns none for it.
    FRows.push_back(TRow{RecordNo, SourceRow, true, true, TRowWrite::Inserted, -1, Keep(Values)});
    FUnwritten.push_back(RecordNo);
    ++FOwn;
}

std::optional<qint32> TZelPendingRows::Refuse(int RecordNo, TTrValues &Values)
{
    TRow *row = Find(RecordNo);
    if (!row || row->Rejected)
        return std::nullopt;
    row->Rejected = true;
    TZelRowStore::Read(row->Values, Values);
    return row->SourceRow;
}

void TZelPendingRows::Written(int RecordNo, TRowWrite Write, qint64 Rows)
{
    if (TRow *row = Find(RecordNo)) {
        row->Write = Write;
        row->Rows = Rows;
    }
}

void TZelPendingRows::ReleaseSettled()
{
    // Without a front row there is no reference to release up to.
    if (FRows.empty())
        FValues.Clear();
    else
        FValues.ReleaseBefore(FRows.front().Values);
}

void TZelPendingRows::Clear()
{
    FRows.clear();
    FValues.Clear();
    // A stale count would make Settle underestimate the open rows and stop too early.
    FOwn = 0;
    FUnwritten.clear();
}

} // namespace ferrolin
