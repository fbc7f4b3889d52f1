#include "platform/dbaccess/DbOrderedLanes.h"

#include "foundation/ZelException.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <system_error>

namespace ferrolin {

namespace {

// How much longer than its own run a batch done ahead of its turn waits for the batches before it.
constexpr std::chrono::milliseconds TurnSlack(50);

// Runs Work with the lock released; what it raised comes back instead of leaving the lock off.
template<typename Work>
std::exception_ptr Unlocked(std::unique_lock<std::mutex> &Lock, Work &&W)
{
    Lock.unlock();
    std::exception_ptr error;
    try {
        W();
    } catch (...) {
        error = std::current_exception();
    }
    Lock.lock();
    return error;
}

} // namespace

TDbOrderedLanes::TDbOrderedLanes(int Lanes)
    : FLanes(std::max(1, Lanes))
{
    for (int lane = 0; lane < FLanes; ++lane) {
        try {
            FThreads.emplace_back([this, lane] { Serve(lane); });
        } catch (const std::system_error &) {
            // Fewer lanes than asked for; with none, the owner runs each batch itself.
            break;
        }
    }
    FLanes = std::max<int>(1, static_cast<int>(FThreads.size()));
}

TDbOrderedLanes::~TDbOrderedLanes()
{
    {
        std::lock_guard<std::mutex> lock(FLock);
        FStopping = true;
        for (TBatch &batch : FBatches)
            batch.Work->Abandon();
    }
    FChanged.notify_all();
    for (std::thread &thread : FThreads)
        thread.join();
}

int TDbOrderedLanes::DefaultLanes(int Most)
{
    assert(Most >= 1);
    bool set = false;
    const int wanted = qEnvironmentVariableIntValue("FERROLIN_LOAD_CONNECTIONS", &set);
    if (set && wanted >= 1)
        return std::min(wanted, Most);
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores / 2, 1, Most);
}

void TDbOrderedLanes::Hand(std::unique_ptr<TDbLaneWork> Work, bool Filling)
{
    assert(Work);
    // A batch still filled runs only once the ones before it are through: with more lanes it could
    // keep a refused batch from running alone, or the owner from its rows.
    assert(!Filling || (FLanes == 1 && Beside()));
    std::unique_lock<std::mutex> lock(FLock);
    // A lane raised: what the others still run ends first, and a batch committed meanwhile is
    // reported, before the owner gets the failure.
    if (FRaised)
        ServeOwner(lock, [] { return false; });
    FBatches.push_back(TBatch{std::move(Work), FNext++});
    FChanged.notify_all();
    if (FThreads.empty())
        ServeOwner(lock, [this] { return FBatches.empty(); });
    else
        ServeOwner(
            lock, [this, Filling] { return Unsettled() <= static_cast<size_t>(FLanes + (Filling ? 1 : 0)); });
}

void TDbOrderedLanes::Finish()
{
    std::unique_lock<std::mutex> lock(FLock);
    ServeOwner(lock, [this] { return FBatches.empty(); });
}

template<typename Pred>
void TDbOrderedLanes::ServeOwner(std::unique_lock<std::mutex> &Lock, Pred Enough)
{
    for (;;) {
        try {
            SettleFront(Lock);
        } catch (...) {
            Raised(std::current_exception());
        }
        if (FRaised) {
            // What the lanes still run ends first: a batch committed meanwhile is reported, the
            // rest is rolled back and keeps no verdict.
            while (InFlightBesides(nullptr))
                FChanged.wait(Lock);
            try {
                SettleFront(Lock);
            } catch (const EZelError &) {
                // The first failure is the one the owner gets.
            }
            std::rethrow_exception(FRaised);
        }
        if (Enough())
            return;
        if (FThreads.empty()) {
            const bool stepped = Step(0, Lock);
            assert(stepped && "a batch left waiting with no lane to run it");
            (void)stepped;
        } else {
            FChanged.wait(Lock);
        }
    }
}

void TDbOrderedLanes::SettleFront(std::unique_lock<std::mutex> &Lock)
{
    while (!FBatches.empty()) {
        TBatch &front = FBatches.front();
        if (front.State != TState::Committed && (front.State != TState::Narrowing || FRaised))
            return;
        // No lane runs while the first batch is narrowed: the others wait for it.
        assert(front.State == TState::Committed || !InFlightBesides(&front));
        const std::exception_ptr error = Unlocked(Lock, [&] {
            if (front.State == TState::Committed)
                front.Work->Settled();
            else
                front.Work->Narrow(front.Lane);
        });
        if (error)
            std::rethrow_exception(error);
        if (FAlone == front.Number)
            FAlone = -1;
        FBatches.pop_front();
        NoteRefusal();
        FChanged.notify_all();
    }
}

void TDbOrderedLanes::Serve(int Lane)
{
    std::unique_lock<std::mutex> lock(FLock);
    while (!FStopping) {
        if (!Step(Lane, lock))
            FChanged.wait(lock);
    }
}

bool TDbOrderedLanes::Step(int Lane, std::unique_lock<std::mutex> &Lock)
{
    if (FRaised || FStopping)
        return false;
    TBatch *batch = NextFor();
    if (!batch)
        return false;
    RunOn(*batch, Lane, Lock);
    return true;
}

TDbOrderedLanes::TBatch *TDbOrderedLanes::NextFor()
{
    TBatch *open = FirstOpen();
    if (!open)
        return nullptr;
    if (FAlone >= 0) {
        // The refused batch runs again with nothing beside it.
        return open->Number == FAlone && open->State == TState::Refused && !InFlightBesides(open) ? open
                                                                                                  : nullptr;
    }
    for (TBatch &batch : FBatches) {
        // Nothing after a refused batch starts before it has run again.
        if (batch.State == TState::Refused || batch.State == TState::Narrowing)
            return nullptr;
        if (batch.State == TState::Waiting && (&batch == open || open->Number > batch.HeldUntilPast))
            return &batch;
    }
    return nullptr;
}

void TDbOrderedLanes::RunOn(TBatch &Batch, int Lane, std::unique_lock<std::mutex> &Lock)
{
    bool alone = &Batch == FirstOpen();
    for (TBatch &other : FBatches) {
        if (&other != &Batch && (other.State == TState::Running || other.State == TState::Done)) {
            // Neither may take a refusal for its own now.
            other.Alone = false;
            alone = false;
        }
    }
    Batch.State = TState::Running;
    Batch.Lane = Lane;
    Batch.Alone = alone;
    const TClock::time_point start = TClock::now();
    bool taken = false;
    const std::exception_ptr error = Unlocked(Lock, [&] { taken = Batch.Work->Run(Lane); });
    const TClock::time_point end = TClock::now();
    if (!WentThrough(Batch, error, taken))
        return;
    Batch.State = TState::Done;
    FChanged.notify_all();
    WaitTurn(Batch, Lane, Lock, end + (end - start) + TurnSlack);
}

void TDbOrderedLanes::WaitTurn(TBatch &Batch, int Lane, std::unique_lock<std::mutex> &Lock,
                               TClock::time_point Until)
{
    for (;;) {
        TBatch *open = FirstOpen();
        assert(open);
        if (open == &Batch && !FRaised && !FStopping) {
            CommitOn(Batch, Lane, Lock);
            return;
        }
        // A batch ahead that is committing does not wait for this one's rows.
        const bool overdue = TClock::now() >= Until && open->State != TState::Done;
        if (FRaised || FStopping || FAlone >= 0 || overdue) {
            // It may hold rows a batch before it waits for: out of the way, to run again once the
            // first open batch has moved on.
            Batch.HeldUntilPast = open->Number;
            const std::exception_ptr error = Unlocked(Lock, [&] { Batch.Work->Rollback(Lane); });
            Batch.State = TState::Waiting;
            if (error)
                Raised(error);
            FChanged.notify_all();
            return;
        }
        if (TClock::now() >= Until)
            FChanged.wait(Lock);
        else
            FChanged.wait_until(Lock, Until);
    }
}

void TDbOrderedLanes::CommitOn(TBatch &Batch, int Lane, std::unique_lock<std::mutex> &Lock)
{
    bool committed = false;
    const std::exception_ptr error = Unlocked(Lock, [&] { committed = Batch.Work->Commit(Lane); });
    if (!WentThrough(Batch, error, committed))
        return;
    Batch.State = TState::Committed;
    if (FAlone == Batch.Number)
        FAlone = -1;
    NoteRefusal();
    FChanged.notify_all();
}

bool TDbOrderedLanes::WentThrough(TBatch &Batch, const std::exception_ptr &Error, bool Taken)
{
    if (Error) {
        // Not known to be written: its rows keep no verdict.
        Batch.State = TState::Waiting;
        Raised(Error);
        return false;
    }
    if (!Taken)
        Refuse(Batch);
    return Taken;
}

void TDbOrderedLanes::Refuse(TBatch &Batch)
{
    // A refusal while other batches were in flight may be theirs (a deadlock, a row of theirs).
    Batch.State = Batch.Alone ? TState::Narrowing : TState::Refused;
    NoteRefusal();
    FChanged.notify_all();
}

void TDbOrderedLanes::NoteRefusal()
{
    const TBatch *open = FirstOpen();
    if (open && (open->State == TState::Refused || open->State == TState::Narrowing))
        FAlone = open->Number;
}

void TDbOrderedLanes::Raised(std::exception_ptr Error)
{
    if (!FRaised) {
        FRaised = Error;
        // The owner gets the failure instead of filling the batch a lane may wait for.
        for (TBatch &batch : FBatches)
            batch.Work->Abandon();
    }
    FChanged.notify_all();
}

TDbOrderedLanes::TBatch *TDbOrderedLanes::FirstOpen()
{
    for (TBatch &batch : FBatches)
        if (batch.State != TState::Committed)
            return &batch;
    return nullptr;
}

bool TDbOrderedLanes::InFlightBesides(const TBatch *Batch) const
{
    return std::any_of(FBatches.begin(), FBatches.end(), [Batch](const TBatch &B) {
        return &B != Batch && (B.State == TState::Running || B.State == TState::Done);
    });
}

} // namespace ferrolin
