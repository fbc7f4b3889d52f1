#include "engine/ZelRowStore.h"

#include "foundation/ZelAssert.h"

#include <algorithm>
#include <cstring>

namespace ferrolin {

namespace {

// UTF-16 units of a block; a longer row gets a block of its own size. A block stays under the C
// library's size for a mapping of its own (128 KiB), so it comes from the heap: unmapping the
// blocks at the end of a load made every processor that ran the process flush its TLB, some
// milliseconds per block on a loaded machine.
constexpr qsizetype BlockUnits = 60 * 1024;

// Each value is two units of length (the null flag in the top bit), then its text.
constexpr quint32 NullFlag = 0x80000000u;

} // namespace

TZelRowStore::TBlock &TZelRowStore::NewBlock(qsizetype Units)
{
    TBlock block;
    const auto spare =
        std::find_if(FSpare.begin(), FSpare.end(), [Units](const TBlock &B) { return B.Size >= Units; });
    if (spare != FSpare.end()) {
        block = std::move(*spare);
        FSpare.erase(spare);
    } else {
        block.Size = std::max(BlockUnits, Units);
        block.Data = std::make_unique_for_overwrite<char16_t[]>(size_t(block.Size));
    }
    block.Used = 0;
    FBlocks.push_back(std::move(block));
    // The deque's elements stay where they are while blocks join at its end and leave at its start.
    FLast = &FBlocks.back();
    FLastNumber = FFirst + FBlocks.size() - 1;
    return *FLast;
}

TZelRowStore::TRef TZelRowStore::Add(const TTrValues &Row)
{
    qsizetype units = 0;
    for (const TTrValue &v : Row)
        units += 2 + v.StrValue.size();
    TBlock &block = BlockWithRoom(units);
    FERROLIN_ASSERT(block.Size - block.Used >= units, "BlockWithRoom gives a block with room for the row");
    char16_t *to = block.Data.get() + block.Used;
    const TRef ref{FLastNumber, to, qsizetype(Row.size())};
    for (const TTrValue &v : Row) {
        const qsizetype length = v.StrValue.size();
        FERROLIN_ASSERT(quint32(length) < NullFlag, "a value's length leaves the null flag free");
        const quint32 head = quint32(length) | (v.ValueIsNull ? NullFlag : 0u);
        *to++ = char16_t(head & 0xFFFF);
        *to++ = char16_t(head >> 16);
        std::memcpy(to, v.StrValue.constData(), size_t(length) * sizeof(char16_t));
        to += length;
    }
    FERROLIN_ASSERT(to == block.Data.get() + block.Used + units, "the row took the room counted for it");
    block.Used += units;
    return ref;
}

void TZelRowStore::Read(const TRef &Ref, TTrValues &Row)
{
    Row.resize(size_t(Ref.Count));
    const char16_t *from = Ref.At;
    for (TTrValue &v : Row) {
        const quint32 head = quint32(from[0]) | (quint32(from[1]) << 16);
        const qsizetype length = qsizetype(head & ~NullFlag);
        v.StrValue = QString(reinterpret_cast<const QChar *>(from + 2), length);
        v.ValueIsNull = (head & NullFlag) != 0;
        from += 2 + length;
    }
}

void TZelRowStore::ReleaseBefore(const TRef &First)
{
    // The blocks given up stay for new rows: as many as the most rows kept at once took.
    while (FFirst < First.Block && !FBlocks.empty()) {
        FSpare.push_back(std::move(FBlocks.front()));
        FBlocks.pop_front();
        ++FFirst;
    }
    if (FBlocks.empty())
        FLast = nullptr;
}

void TZelRowStore::Clear()
{
    while (!FBlocks.empty()) {
        FSpare.push_back(std::move(FBlocks.front()));
        FBlocks.pop_front();
    }
    FFirst = 0;
    FLast = nullptr;
}

} // namespace ferrolin
