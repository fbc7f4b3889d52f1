#pragma once

// The heap of the DBF source's SQLite statements, held to a budget. SQLite's own heap limit holds
// for the whole process (every SQLite database it opens) and needs the memory count that the
// SQLite target turns off for speed, so the allocator SQLite uses is wrapped once, before its
// first use: a block allocated on a thread while a TDbfHeapScope is alive there is counted until
// it is freed, and past the budget an allocation fails (SQLite then reports SQLITE_NOMEM and ends
// the statement). Every other allocation passes as before.

#include "foundation/ZelTypesRows.h"

#include <QtGlobal>

namespace ferrolin {

// What the DBF statements of the process may hold at once: a few rows of values at the longest
// value (two bytes a code unit in SQLite's UTF-16), with the tables' pages and the statements.
inline constexpr qint64 kDbfHeapBudget = 16 * kMaxValueLength;

// SQLite's allocations on this thread are counted while it lives.
class TDbfHeapScope
{
public:
    TDbfHeapScope();
    ~TDbfHeapScope();
    TDbfHeapScope(const TDbfHeapScope &) = delete;
    TDbfHeapScope &operator=(const TDbfHeapScope &) = delete;
};

// The wrapper is in place (false only when SQLite was in use before this program started it).
bool DbfHeapBudgetInForce();

// The bytes the counted blocks hold now.
qint64 DbfHeapInUse();

} // namespace ferrolin
