#pragma once

// Work of a loader that runs beside the building of its next batch, and the two batches it swaps.

#include "foundation/ZelException.h"
#include "foundation/ZelGrowBuffer.h"

#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ferrolin {

// The thread on which a loader's batches run one after the other, kept for the whole load: a thread
// started per batch cost the load more in the kernel than a batch's rows cost the server.
class TBackgroundThread
{
public:
    TBackgroundThread() = default;
    TBackgroundThread(const TBackgroundThread &) = delete;
    TBackgroundThread &operator=(const TBackgroundThread &) = delete;
    // Waits for the work handed over, which reads its owner's batches.
    ~TBackgroundThread();

    // Work runs on the thread once the work handed before has run; its result (or what it raised)
    // comes with the future. Where no thread can be had, Work runs when its result is asked for, so
    // the load still goes on, one batch after the other. One piece of work at a time.
    template<typename Work>
    auto Run(Work &&W)
    {
        using TResult = decltype(W());
        if (!Started())
            return std::async(std::launch::deferred, std::forward<Work>(W));
        auto task = std::make_shared<std::packaged_task<TResult()>>(std::forward<Work>(W));
        std::future<TResult> outcome = task->get_future();
        Hand([task] { (*task)(); });
        return outcome;
    }

private:
    // Whether the thread runs, started at the first work.
    bool Started();
    void Hand(std::function<void()> Task);
    void Serve();

    std::mutex FMutex;
    std::condition_variable FWake;
    std::function<void()> FTask;
    bool FStop = false;
    std::thread FThread;
};

// The two batches of a loader that sends one batch while it fills the next: rows go into Filling,
// and Sent is the batch handed on last, whose verdict is open while SentOpen. A TBatch has Tags (one
// per row), Clear and Reopen (undoes what the Seal of a hand that failed did).
template<class TBatch>
struct TDoubleBatch
{
    TBatch Filling;
    TBatch Sent;
    bool SentOpen = false;

    // The rows whose verdict is still open: those being filled and those of the batch sent last.
    qint64 PendingRows() const
    {
        return static_cast<qint64>(Filling.Tags.size() + (SentOpen ? Sent.Tags.size() : 0));
    }

    // Hands Filling on when it holds rows: Seal closes it for sending, Collect takes the verdict of
    // the batch sent before (so that rows are written and reported in their order) and Start starts
    // sending the batch, which is Sent by then. A Collect or Start that raises leaves the batch the
    // one being filled, open for more rows, its rows still pending.
    template<class TSeal, class TCollect, class TStart>
    void Hand(TSeal &&Seal, TCollect &&Collect, TStart &&Start)
    {
        if (Filling.Tags.empty())
            return;
        Seal(Filling);
        bool swapped = false;
        try {
            Collect();
            // A batch whose load raised before has no verdict: its rows stay pending, never
            // dropped for the next batch.
            if (SentOpen)
                throw EZelError(
                    QStringLiteral("The rows sent before have no verdict: the load cannot go on"));
            std::swap(Filling, Sent);
            swapped = true;
            Start(Sent);
        } catch (...) {
            if (swapped)
                std::swap(Filling, Sent);
            // A load that goes on adds rows and seals the batch again.
            Filling.Reopen();
            throw;
        }
        SentOpen = true;
        Filling.Clear();
    }
};

// Rows encoded one after the other in Bytes: where each starts (and, once sealed, where the last
// ends) and its tag.
struct TEncodedBatch
{
    TZelGrowBuffer<char> Bytes;
    std::vector<qsizetype> RowStarts;
    std::vector<qint64> Tags;

    void Clear()
    {
        Bytes.Clear();
        RowStarts.clear();
        Tags.clear();
    }

    // Closes the batch for sending: a row that was never ended (RowOpen, its bytes from RowStart)
    // is dropped.
    void Seal(bool &RowOpen, qsizetype RowStart)
    {
        if (RowOpen)
            Bytes.Truncate(RowStart);
        RowOpen = false;
        RowStarts.push_back(Bytes.Size());
    }

    // Opens a sealed batch for more rows: the end of its last row goes, which would otherwise stand
    // as the start of the next row and leave the last one unsent.
    void Reopen()
    {
        if (RowStarts.size() > Tags.size())
            RowStarts.pop_back();
    }
};

// The run of one batch of keyed rows as a whole on a thread of its own while the next batch is
// built (TDbRowBatch's SendWhole and RunWhole): Start runs Work, which fills the rows' counts it is
// given and says whether the batch was written; Take waits for that and hands the counts over;
// Drop waits and forgets a failure (the load broke off, and the batch on its way is dropped).
class TBackgroundWhole
{
public:
    using TCounts = std::vector<std::vector<qint64>>;

    template<typename Work>
    void Start(Work &&W)
    {
        FWork = FThread.Run([this, W] { return W(FCounts); });
    }
    bool Running() const { return FWork.valid(); }
    bool Take(TCounts &Counts)
    {
        const bool done = FWork.get();
        Counts.swap(FCounts);
        return done;
    }
    void Drop()
    {
        if (!FWork.valid())
            return;
        try {
            FWork.get();
        } catch (const EZelError &) {
            // Nothing of it is reported: its rows keep no verdict.
        }
    }

private:
    std::future<bool> FWork;
    TCounts FCounts;
    // Last: its thread ends before the counts it fills go.
    TBackgroundThread FThread;
};

} // namespace ferrolin
