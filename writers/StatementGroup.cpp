/*
 * Groups row writes into one transaction and reports each row's fate only after the commit.
 * BeginRow opens the transaction, RowWritten notes the write and returns true once the group is
 * full, and Commit ends it and calls OnWritten or OnRefused for the noted rows.
 */
#include "writers/StatementGroup.h"

#include "foundation/ZelException.h"

namespace ferrolin {

void TStatementGroup::Start(bool On)
{
    FOn = On;
    FRows.clear();
    FCount = 0;
}

void TStatementGroup::BeginRow(TDbConnection *Db)
{
    if (FOn && Db && !Db->InTransaction()) {
        Db->StartTransaction();
        FCount = 0;
    }
}

bool TStatementGroup::RowWritten(int RecordNo, TRowWrite Write, qint64 Rows)
{
    if (!FOn)
        return false;
    // A second write of the same source row replaces its entry, so the row is reported once, while
    // FCount still counts both writes.
    if (!FRows.empty() && FRows.back().RecordNo == RecordNo)
        FRows.back() = TRow{RecordNo, Write, Rows};
    else
        FRows.push_back(TRow{RecordNo, Write, Rows});
    return ++FCount >= GroupRows;
}

void TStatementGroup::Commit(TDbConnection *Db, bool InCurrentRow, int CurrentRecordNo)
{
    FCount = 0;
    std::vector<TRow> rows;
    rows.swap(FRows);
    if (!Db || !Db->InTransaction())
        return;
    try {
        Db->Commit();
    } catch (const EZelError &e) {
        if (TargetLost && TargetLost()) {
            // Nothing of the group is written.
            FRows.swap(rows);
        } else {
            for (const TRow &row : rows) {
                // The row in progress is left out here; its caller learns of the failure from the
                // exception thrown on below.
                if (InCurrentRow && row.RecordNo == CurrentRecordNo)
                    continue;
                if (OnRefused)
                    OnRefused(row.RecordNo, e.message().trimmed());
            }
            try {
                if (Db->InTransaction())
                    Db->Rollback();
            } catch (const EZelError &) {
                // The commit's failure is the one reported.
            }
        }
        throw;
    }
    if (OnWritten)
        for (const TRow &row : rows)
            OnWritten(row.RecordNo, row.Write, row.Rows);
}

} // namespace ferrolin
