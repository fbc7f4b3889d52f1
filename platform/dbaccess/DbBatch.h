#pragma once

// The part of a batch of rows (TDbBatch) that every backend shares: the bound values, the rows
// waiting for their verdict, and what is done when the server refuses a row: the rows before it
// that the server has undone run again as a batch of their own, the refused row is reported, and
// the rows after it follow in smaller batches, which grow back once batches pass. A backend that
// can run a batch as a whole (RunWhole) gets each batch that way first, one batch on its way while
// the next is built; a batch it cannot run so runs row by row as above. Where the backend can open
// more connections to the same target and the rows keep their meaning so (OpenLanes), the batches
// run as a whole on several connections at once, committed in their order (TDbOrderedLanes).

#include "platform/dbaccess/DbAccess.h"
#include "platform/dbaccess/DbBackground.h"
#include "platform/dbaccess/DbOrderedLanes.h"

#include <deque>

namespace ferrolin {

// A batch whose keys repeat more often than this (each round sends every value of its rows) runs
// row by row instead of as a whole.
constexpr int MaxBatchRounds = 8;

class TDbRowBatch : public TDbBatch
{
public:
    // A bound value.
    struct TValue
    {
        enum class TKind : char
        {
            Null,
            Int,
            Double,
            Text, // Bytes: UTF-8
            Stamp,
            Blob
        };
        TKind Kind = TKind::Null;
        qint64 Int = 0;
        double Double = 0;
        QByteArray Bytes;
        TSQLTimeStamp Stamp{};
    };
    struct TRow
    {
        qint64 Tag = 0;
        std::vector<TValue> Values;
    };
    // What the server made of rows run in one transaction: the first Committed rows are written
    // (Counts has theirs); FailedAt is the row it refused (-1: none, or the commit failed with
    // Message, and no row can be told from the others), and every row from Committed on that is
    // not the refused one has to run again.
    struct TRun
    {
        qsizetype Committed = 0;
        std::vector<std::vector<qint64>> Counts;
        qsizetype FailedAt = -1;
        QString Message;
    };

    // A value's text as the server reads it (numbers with "." as decimal separator).
    static QByteArray ValueText(const TValue &Value);

    void BindNull(int Index) override;
    void BindInt64(int Index, qint64 Value) override;
    void BindDouble(int Index, double Value) override;
    void BindText(int Index, QStringView Value) override;
    void BindTimeStamp(int Index, const TSQLTimeStamp &Value) override;
    void BindBlob(int Index, const QByteArray &Value) override;

    void Add(qint64 Tag) override;
    void Finish() override;
    QString LanesNote() const override { return FLanesNote; }
    qint64 PendingRows() const override
    {
        return qint64(FWaiting.size() + FHeld.size() + FSent.size()) + FRunning + FLaneRows;
    }

protected:
    TDbRowBatch(const QString &Sql, QStringList Names, int BatchRows);

    // Runs Rows in one transaction. Raises EDbError when the connection cannot go on.
    virtual TRun Run(const std::deque<TRow> &Rows) = 0;
    // A row was added to the rows waiting (a backend that sends rows as they come sends it).
    virtual void Added(const TRow &) {}
    // The rows waiting make a batch before their number does (their size).
    virtual bool Full() const { return false; }
    // Runs Rows as a whole in one transaction; false when the server refused it (nothing of it
    // stays written), and the rows then run row by row. Counts: each row's, as Run gives them.
    // Raises EDbError when the connection cannot go on.
    // By default: Whole, or the outcome of the Whole that SendWhole started.
    virtual bool RunWhole(const std::deque<TRow> &Rows, std::vector<std::vector<qint64>> &Counts);
    // May send Rows to be run as a whole while the next batch is built; RunWhole then takes the
    // server's answer. Nothing else runs on the connection in between, and Rows stay as they are
    // until RunWhole has returned. By default Whole runs on a thread of its own where the backend
    // asked for it (WholeInBackground).
    virtual void SendWhole(const std::deque<TRow> &Rows);
    // Runs Rows as a whole, as RunWhole does, on whichever thread calls it.
    virtual bool Whole(const std::deque<TRow> &, std::vector<std::vector<qint64>> &) { return false; }
    void WholeInBackground() { FInBackground = true; }
    // Waits for a Whole on its way and forgets its failure (the load broke off), and ends the lanes
    // (what they have not committed is rolled back): for Close, before the lanes' connections go.
    void DropWhole()
    {
        FBackground.Drop();
        FLanes.reset();
    }
    // Batches run as a whole on this many connections at most (0: TDbOrderedLanes::DefaultLanes()).
    void RunOnLanes(int Lanes) { FLaneCount = Lanes; }
    // Opens the connections of lanes 1 to Lanes - 1, when the rows keep their meaning run on
    // several connections at once; how many lanes there are then, lane 0 being the batch's own
    // connection (1: the batches run one after the other as above), and Why when fewer than Lanes.
    // Called before the first batch runs, only when a refused row does not stop the batch.
    virtual int OpenLanes(int, QString &) { return 1; }
    // On lanes: runs Rows as a whole on Lane's connection in a transaction it leaves open; false
    // when the server refused it (nothing of it stays). Counts: as Whole gives them. On Lane's
    // thread; raises EDbError when the connection cannot go on.
    virtual bool WholeOn(int, const std::deque<TRow> &, std::vector<std::vector<qint64>> &) { return false; }
    // Commits what WholeOn left open on Lane; false when the server refused the commit (nothing stays).
    virtual bool CommitOn(int) { return false; }
    virtual void RollbackOn(int) {}
    // The connection of Lane (0: the batch's own, whose stop ends the running again of refused rows;
    // the others for what they can still write after a failure); null where there is none.
    virtual TDbConnection *LaneConnection(int) { return nullptr; }
    // Batches run as a whole first (RunWhole), of this many rows.
    void RunAsWhole(int Rows) { FWholeRows = Rows; }
    bool AsWhole() const { return FWholeRows > 0; }
    // The column of each parameter; empty when one has none.
    std::vector<const TDbKeyedRows::TColumn *> KeyedColumns(const TDbKeyedRows &Keyed) const;

    QString BoundText(int Index) const override;

private:
    TValue &Slot(int Index);
    // A row whose values are gone (its verdict given) keeps its buffers for a row to come.
    void Recycle(TRow &Row);
    void RunWaiting();
    void RunRows(std::deque<TRow> &Rows);
    // The verdicts of the batch sent as a whole.
    void SettleSent();
    void Report(const TRow &Row, const QString &Message);
    class TLaneBatch;
    // Hands the rows to the lanes as one batch.
    void HandToLanes(std::deque<TRow> &Rows);
    // Runs Work on the lanes; when it raises, notes the lanes that can write no more (LanesLost).
    template<typename Work>
    void OnLanes(Work &&W);
    // Between two calls each row is in one of the queues, and held rows only once the batch stopped.
    void CheckQueues() const;

    qsizetype FBatchRows;
    // Rows of the next batch: smaller after a failure.
    qsizetype FLimit;
    std::vector<TValue> FValues;
    std::vector<TRow> FSpareRows;
    std::deque<TRow> FWaiting;
    std::deque<TRow> FHeld;
    std::deque<TRow> FSent;
    bool FStopped = false;
    qsizetype FWholeRows = 0;
    qsizetype FWaitingBytes = 0;
    bool FInBackground = false;
    TBackgroundWhole FBackground;
    // Rows taken out of the queues above to run, without their verdict yet: a run that raises
    // (the connection is gone) leaves them pending, never written nor refused.
    qsizetype FRunning = 0;
    // Lanes asked for (RunOnLanes), whether they were opened, and the rows handed to them without
    // their verdict yet.
    int FLaneCount = 1;
    bool FLanesChosen = false;
    QString FLanesNote;
    std::unique_ptr<TDbOrderedLanes> FLanes;
    qsizetype FLaneRows = 0;
};

} // namespace ferrolin
