#pragma once

// Batches of one load run at once on several connections to the same database (lanes), each batch
// in a transaction of its own, and committed in the order they were handed over, so that the
// target ends as it would after the batches ran one after the other: a batch sees what the batches
// before it wrote once they are committed (its server waits for their rows where it needs them),
// and a row refused for a row of an earlier batch is refused as it would be after it.
//
// A batch done while one before it is still running waits for it only so long (its own run time
// and a little more): it may hold rows the earlier batch waits for, so it is rolled back and runs
// again once the batches before it have moved on. A batch the server refused is run again alone,
// with nothing after it in flight, since a refusal may come from its neighbours (a deadlock);
// refused alone too, it is handed back to its owner to be narrowed to the rows the server refuses
// (Narrow), on its lane's connection, and the batches after it run again.
//
// What a batch's rows did is reported by its owner on the owner's thread, batch by batch in their
// order (Settled, Narrow). With one lane, batches run one after the other, one in flight while the
// next is built.

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ferrolin {

// One batch of a load as the lanes run it. Run, Commit and Rollback run on a lane's thread, with
// the lane's connection to themselves; Settled and Narrow on the owner's thread, with no lane
// running. Anything they raise stops the load: the owner gets it at its next call.
class TDbLaneWork
{
public:
    virtual ~TDbLaneWork() = default;
    // Runs the batch in a transaction of its own on Lane's connection and leaves it open; false when
    // the server refused it, and then nothing of it stays (the transaction is rolled back).
    virtual bool Run(int Lane) = 0;
    // Commits what Run left open; false when the server refused it at its commit (nothing stays).
    virtual bool Commit(int Lane) = 0;
    // Undoes what Run left open.
    virtual void Rollback(int Lane) = 0;
    // The batch is written whole: its rows are reported as written.
    virtual void Settled() = 0;
    // The batch was refused when it ran alone: its rows are written where the server takes them
    // and reported, each once, on Lane's connection, with no transaction open there.
    virtual void Narrow(int Lane) = 0;
    // The load stops (a lane raised, or the lanes end) while the batch may still be filled: a Run
    // waiting for its rows ends without them, refused. Called with the lanes' lock held.
    virtual void Abandon() {}
};

class TDbOrderedLanes
{
public:
    // Lanes: how many connections the batches run on (at least one); lane 0 is the owner's own
    // connection.
    explicit TDbOrderedLanes(int Lanes);
    TDbOrderedLanes(const TDbOrderedLanes &) = delete;
    TDbOrderedLanes &operator=(const TDbOrderedLanes &) = delete;
    // Rolls back what is not committed (its rows keep no verdict) and ends the lanes' threads.
    ~TDbOrderedLanes();

    // How many lanes a load takes where nothing keeps it to one: half the processors (the server
    // works on the same machine more often than not), at least one, at most Most; or as many as the
    // environment variable FERROLIN_LOAD_CONNECTIONS says (at most Most; 1: the owner's alone).
    static int DefaultLanes(int Most = 3);

    int Lanes() const { return FLanes; }

    // Hands the next batch over. Waits while as many batches as there are lanes are in flight,
    // reporting those done in the meantime. Raises what a batch raised.
    // Filling: the owner still fills the batch, whose Run takes its rows as they come, and goes on
    // at once while the batch before it runs; only with one lane on a thread of its own (Beside).
    void Hand(std::unique_ptr<TDbLaneWork> Work, bool Filling = false);
    // The batches run on threads beside the owner's.
    bool Beside() const { return !FThreads.empty(); }
    // Waits for every batch handed over and reports them. Raises what a batch raised.
    void Finish();

private:
    using TClock = std::chrono::steady_clock;
    enum class TState
    {
        Waiting,   // for a lane
        Running,   // Run on its lane
        Done,      // run, its transaction open, waiting for its turn to commit
        Committed, // written, to be reported
        Refused,   // rolled back by the server: to run again alone
        Narrowing  // refused alone: for its owner to narrow
    };
    struct TBatch
    {
        std::unique_ptr<TDbLaneWork> Work;
        qint64 Number = 0;
        TState State = TState::Waiting;
        int Lane = -1;
        // Run while it was the first open batch and nothing else ran (a refusal then is its own).
        bool Alone = false;
        // Undone for a batch ahead of it: runs again once the first open batch is past this one.
        qint64 HeldUntilPast = -1;
    };

    // The loop of a lane's thread.
    void Serve(int Lane);
    // Runs the next batch due on Lane, with the lock held; false when none is due.
    bool Step(int Lane, std::unique_lock<std::mutex> &Lock);
    TBatch *NextFor();
    void RunOn(TBatch &Batch, int Lane, std::unique_lock<std::mutex> &Lock);
    void WaitTurn(TBatch &Batch, int Lane, std::unique_lock<std::mutex> &Lock, TClock::time_point Until);
    void CommitOn(TBatch &Batch, int Lane, std::unique_lock<std::mutex> &Lock);
    // What a Run or Commit came to: false when it raised (the load stops) or was refused.
    bool WentThrough(TBatch &Batch, const std::exception_ptr &Error, bool Taken);
    void Refuse(TBatch &Batch);
    // The owner's side: reports what is through, narrows the first batch when it asks for it and
    // raises a lane's failure, until Enough says the owner may go on. With no lane thread, the owner
    // runs the batches itself.
    template<typename Pred>
    void ServeOwner(std::unique_lock<std::mutex> &Lock, Pred Enough);
    // Reports the batches at the front that are committed, and narrows the first when refused alone.
    void SettleFront(std::unique_lock<std::mutex> &Lock);
    void Raised(std::exception_ptr Error);
    // The first batch not committed: the next to commit.
    TBatch *FirstOpen();
    // Whether a batch other than Batch runs or holds an open transaction.
    bool InFlightBesides(const TBatch *Batch) const;
    // The first open batch was refused: the others keep out of its way until it is through.
    void NoteRefusal();
    size_t Unsettled() const { return FBatches.size(); }

    int FLanes;
    std::mutex FLock;
    std::condition_variable FChanged;
    // Every batch not yet reported, in their order.
    std::deque<TBatch> FBatches;
    qint64 FNext = 0;
    // The number of the refused batch that runs again alone, or -1.
    qint64 FAlone = -1;
    bool FStopping = false;
    std::exception_ptr FRaised;
    std::vector<std::thread> FThreads;
};

} // namespace ferrolin
