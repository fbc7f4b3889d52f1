#pragma once

// The statement that runs one round of a batch of keyed rows (TDbKeyedRows) on PostgreSQL as a
// whole. Its parameters are one array per column ($1..$n, in the columns' order, of the columns'
// types) and the round's number ($n+1). A round takes the first occurrence of each key not yet
// taken (the server's own equality, as its grouping sees it), so that a row whose key repeats in
// the batch runs in a later round and sees the earlier row; a row with a null key matches no row
// and is a round of its own. Add or update finds the rows whose key exists before it writes (as a
// count of the key would), updates those and inserts the others in source order; where a unique
// index of the target is on exactly the key columns (UniqueKey), one INSERT ... ON CONFLICT of the
// round does the same through that index. With DistinctKeys (the caller found no key twice in
// the batch) that insert takes the whole batch at once, without numbering the rows: two keys the
// server takes for one (texts that differ, values that compare equal) make the server refuse the
// statement ("cannot affect row a second time"), never change a row's meaning.
//
// The statement answers rows of (what, row, count), what being a TPgRoundAnswer.

#include "platform/dbaccess/DbAccess.h"

namespace ferrolin {

enum class TPgRoundAnswer : int
{
    // count: the rounds the batch needs.
    Rounds = 0,
    // row (1-based in the batch): count is the number of target rows it changed; a row of add or
    // update without one was inserted.
    Changed = 2,
    // count: the rows inserted.
    Inserted = 3
};

struct TPgKeyedColumn
{
    // As the statement names it (quoted where it must be).
    QString Name;
    // The column's type as format_type writes it.
    QString Type;
    bool Key = false;
};

// The statement of a round over Table (as a statement names it); empty when the rows cannot run so
// (no key column, or nothing to set in an update).
QString PgKeyedRoundSql(TDbKeyedRows::TAction Action, const QString &Table,
                        const std::vector<TPgKeyedColumn> &Columns, bool UniqueKey = false,
                        bool DistinctKeys = false);

} // namespace ferrolin
