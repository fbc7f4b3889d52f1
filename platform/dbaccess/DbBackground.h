#pragma once

// Work of a loader that runs beside the building of its next batch, and the two batches it swaps.

#include "foundation/ZelException.h"
#include "foundation/ZelGrowBuffer.h"

#include <QtGlobal>

#include <future>
#include <system_error>
#include <utility>
#include <vector>

namespace ferrolin {

// Runs Work on a thread of its own; where no thread can be had, Work runs when its result is asked
// for, so the load still goes on, one batch after the other.
template<typename Work>
auto RunInBackground(Work &&W)
{
    try {
        return std::async(std::launch::async, W);
    } catch (const std::system_error &) {
        return std::async(std::launch::deferred, W);
    }
}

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
        FWork = RunInBackground([this, W] { return W(FCounts); });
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
};

} // namespace ferrolin
