/*
 * Wraps SQLite's allocator so that chosen blocks count against a budget. Static initialisation
 * saves the current methods in HeapBase and installs the Heap functions, which put a header before
 * each block and pass the work on. HeapScopes decides per thread whether a new block is counted;
 * the header carries that decision to later resizing and freeing, on whatever thread they happen.
 * HeapInUse is the sum for all threads.
 */
#include "platform/dbf/DbfHeap.h"

#include <sqlite3.h>

#include <atomic>

namespace ferrolin {

namespace {

sqlite3_mem_methods HeapBase;
std::atomic<qint64> HeapInUse{0};
thread_local int HeapScopes = 0;

// Each block starts with the bytes it counts (-1: not counted); 16 bytes keep SQLite's alignment.
constexpr int HeapHeaderBytes = 16;

qint64 &HeapCountOf(void *Block)
{
    return *static_cast<qint64 *>(Block);
}

// Counts Bytes more; false (nothing counted) past the budget.
bool HeapTake(qint64 Bytes)
{
    // Adding first and taking back on failure keeps two threads from both claiming the same last
    // bytes. A shrink (Bytes of 0 or less) passes even above the budget.
    if (HeapInUse.fetch_add(Bytes) + Bytes <= kDbfHeapBudget || Bytes <= 0)
        return true;
    HeapInUse.fetch_sub(Bytes);
    return false;
}

void *HeapMalloc(int Bytes)
{
    const bool counted = HeapScopes > 0;
    if (counted && !HeapTake(Bytes))
        return nullptr;
    void *block = HeapBase.xMalloc(Bytes + HeapHeaderBytes);
    if (!block) {
        if (counted)
            HeapInUse.fetch_sub(Bytes);
        return nullptr;
    }
    HeapCountOf(block) = counted ? Bytes : -1;
    return static_cast<char *>(block) + HeapHeaderBytes;
}

void HeapFree(void *Memory)
{
    if (!Memory)
        return;
    void *block = static_cast<char *>(Memory) - HeapHeaderBytes;
    if (HeapCountOf(block) >= 0)
        HeapInUse.fetch_sub(HeapCountOf(block));
    HeapBase.xFree(block);
}

// A counted block stays counted, grown or shrunk, wherever it is resized.
void *HeapRealloc(void *Memory, int Bytes)
{
    if (!Memory)
        return HeapMalloc(Bytes);
    void *block = static_cast<char *>(Memory) - HeapHeaderBytes;
    const qint64 counted = HeapCountOf(block);
    // Only the difference is charged: growing from 100 to 160 bytes takes 60. After a refusal the
    // old block and its count stand unchanged.
    if (counted >= 0 && !HeapTake(Bytes - counted))
        return nullptr;
    void *grown = HeapBase.xRealloc(block, Bytes + HeapHeaderBytes);
    if (!grown) {
        if (counted >= 0)
            HeapInUse.fetch_sub(Bytes - counted);
        return nullptr;
    }
    if (counted >= 0)
        HeapCountOf(grown) = Bytes;
    return static_cast<char *>(grown) + HeapHeaderBytes;
}

int HeapSize(void *Memory)
{
    return Memory ? HeapBase.xSize(static_cast<char *>(Memory) - HeapHeaderBytes) - HeapHeaderBytes : 0;
}

int HeapRoundup(int Bytes)
{
    // If the wrapped allocator rounds to multiples of 8, 20 becomes 36, then 40, then 24.
    return HeapBase.xRoundup(Bytes + HeapHeaderBytes) - HeapHeaderBytes;
}

int HeapInit(void *)
{
    return HeapBase.xInit(HeapBase.pAppData);
}

void HeapShutdown(void *)
{
    HeapBase.xShutdown(HeapBase.pAppData);
}

bool HeapInstall()
{
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &HeapBase) != SQLITE_OK || !HeapBase.xMalloc)
        return false;
    static const sqlite3_mem_methods wrapped = {HeapMalloc,  HeapFree, HeapRealloc,  HeapSize,
                                                HeapRoundup, HeapInit, HeapShutdown, nullptr};
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &wrapped) == SQLITE_OK;
}

// Before main, so before any SQLite database of the program is opened.
const bool HeapInstalled = HeapInstall();

} // namespace

TDbfHeapScope::TDbfHeapScope()
{
    // A counter rather than a flag, so that scopes can nest on one thread.
    ++HeapScopes;
}

TDbfHeapScope::~TDbfHeapScope()
{
    --HeapScopes;
}

bool DbfHeapBudgetInForce()
{
    return HeapInstalled;
}

qint64 DbfHeapInUse()
{
    return HeapInUse.load();
}

} // namespace ferrolin
