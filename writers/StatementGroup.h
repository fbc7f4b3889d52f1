#pragma once

// Statement mode on a target where a statement that takes effect alone costs a commit (SQLite,
// Firebird): the rows go into transactions of at most GroupRows rows, each committed when it is
// full, when a row fails, before the SQL after, at an abort and at the end. A row's verdict waits
// for its transaction's commit: written as its last statement said, or refused with the commit,
// so that what a finished or aborted load has written is what it counted.

#include "platform/dbaccess/DbAccess.h"
#include "writers/RowWrite.h"

#include <QString>

#include <functional>
#include <vector>

namespace ferrolin {

class TStatementGroup
{
public:
    // Rows committed together.
    static constexpr int GroupRows = 10000;

    // A row of the group is written (its last statement wrote Rows rows as Write), once its
    // transaction is committed.
    std::function<void(int RecordNo, TRowWrite Write, qint64 Rows)> OnWritten;
    // A row of the group is refused with the message of the failed commit.
    std::function<void(int RecordNo, const QString &Message)> OnRefused;
    // After a failed commit: the target takes no more writes (the writer finds out once). The
    // group's rows then stay pending: the load that stops rejects them.
    std::function<bool()> TargetLost;

    // A new load, whose statements are grouped when On says so.
    void Start(bool On);
    bool On() const { return FOn; }
    // Before a statement of a row: a transaction on Db when the group is on and none is open.
    void BeginRow(TDbConnection *Db);
    // A statement of row RecordNo wrote Rows rows as Write (a later statement of the same row says
    // what the row did: the insert after the update of add or update). True when the group is
    // full with it, to be committed by the caller. Nothing when the group is off.
    bool RowWritten(int RecordNo, TRowWrite Write, qint64 Rows);
    // Commits the open transaction on Db: each row of the group gets its verdict (InCurrentRow:
    // the row CurrentRecordNo, being written now, gets it from the caller). Raises EZelError when
    // the commit fails.
    void Commit(TDbConnection *Db, bool InCurrentRow, int CurrentRecordNo);
    // Rows whose verdict waits for a commit.
    int PendingRows() const { return int(FRows.size()); }

private:
    struct TRow
    {
        int RecordNo;
        TRowWrite Write;
        qint64 Rows;
    };
    bool FOn = false;
    int FCount = 0;
    // In source order.
    std::vector<TRow> FRows;
};

} // namespace ferrolin
