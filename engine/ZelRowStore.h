#pragma once

// The source values of rows kept for later (a batching writer's rows until their verdict), one row
// after the other in blocks that are used again once their rows are given up: keeping a row costs
// no allocation and giving it up frees nothing, whatever the length of its values.

#include "foundation/ZelTypesRows.h"

#include <deque>
#include <memory>
#include <vector>

namespace ferrolin {

class TZelRowStore
{
public:
    // Where a kept row's values are.
    struct TRef
    {
        quint64 Block = 0;
        const char16_t *At = nullptr;
        qsizetype Count = 0;
    };

    // Keeps the texts and null flags of Row.
    TRef Add(const TTrValues &Row);
    // The values of a kept row, into Row's texts.
    static void Read(const TRef &Ref, TTrValues &Row);
    // The rows kept before First (the oldest row still needed) are given up.
    void ReleaseBefore(const TRef &First);
    void Clear();

private:
    struct TBlock
    {
        std::unique_ptr<char16_t[]> Data;
        qsizetype Size = 0;
        qsizetype Used = 0;
    };
    // The last block in use when it has room for Units more, else a new last block.
    TBlock &BlockWithRoom(qsizetype Units)
    {
        if (FLast && FLast->Size - FLast->Used >= Units)
            return *FLast;
        return NewBlock(Units);
    }
    TBlock &NewBlock(qsizetype Units);

    // The blocks in use, the first of them numbered FFirst, the last one FLast (null: none),
    // numbered FLastNumber; blocks given up wait for new rows.
    std::deque<TBlock> FBlocks;
    quint64 FFirst = 0;
    TBlock *FLast = nullptr;
    quint64 FLastNumber = 0;
    std::vector<TBlock> FSpare;
};

} // namespace ferrolin
