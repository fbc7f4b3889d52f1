#pragma once

// The rows a batching writer holds without a verdict yet, in source order, with their source values
// for the rejected-records file. A row counts as written only once the target holds it: settling
// takes the rows off that have left the writer's open verdicts.

#include "engine/ZelRowStore.h"
#include "foundation/ZelTypesRows.h"
#include "writers/RowWrite.h"

#include <QtGlobal>

#include <deque>
#include <optional>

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
        TRowWrite Write = TRowWrite::Inserted;
        // Target rows it changed; -1 counts as one.
        qint64 Rows = -1;
        // Its source values, in FValues.
        TZelRowStore::TRef Values;
    };

    // Keeps the row RecordNo, the writer took it as Write, with a copy of its source values and the
    // reader's number of its source row.
    void Hold(qint32 RecordNo, TRowWrite Write, const TTrValues &Values, qint32 SourceRow);
    // Marks the row RecordNo refused and puts its source values into Values; the reader's number of
    // its source row, none when no such row waits or it was refused already.
    std::optional<qint32> Refuse(int RecordNo, TTrValues &Values);
    // What the row RecordNo did, once its batch told.
    void Written(int RecordNo, TRowWrite Write, qint64 Rows);
    // Takes off the oldest rows until Pending (the writer's open verdicts) wait, calling
    // Count(Write, Rows) for each one not refused.
    template<typename TCount>
    void Settle(int Pending, TCount &&Count);

    const std::deque<TRow> &Rows() const { return FRows; }
    void Clear();

private:
    TRow *Find(int RecordNo);
    void ReleaseSettled();

    std::deque<TRow> FRows;
    TZelRowStore FValues;
};

template<typename TCount>
void TZelPendingRows::Settle(int Pending, TCount &&Count)
{
    bool settled = false;
    while (qsizetype(FRows.size()) > qMax(0, Pending)) {
        const TRow &row = FRows.front();
        if (!row.Rejected)
            Count(row.Write, row.Rows);
        FRows.pop_front();
        settled = true;
    }
    if (settled)
        ReleaseSettled();
}

} // namespace ferrolin
