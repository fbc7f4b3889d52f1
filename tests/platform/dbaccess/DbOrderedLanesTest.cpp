// Batches on several lanes over a fake table of unique keys that locks what an open transaction
// inserted, as a server's unique index does: whatever the timing, the table ends as it would after
// the batches ran one after the other, each batch is reported once and in its order, and a key
// refused for an earlier batch's row is refused in the later batch.
#include "platform/dbaccess/DbOrderedLanes.h"

#include "platform/dbaccess/DbAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <thread>

namespace ferrolin::test {
namespace {

using namespace std::chrono_literals;

// Keys held by committed rows, and those an open transaction inserted (locked until it ends). An
// insert of a locked key waits for its holder, as long as a server's lock wait lasts.
class TKeyTable
{
public:
    // False: the key is taken (or the wait for it ran out); the transaction's inserts stay.
    bool Insert(int Key, qint64 Transaction)
    {
        std::unique_lock<std::mutex> lock(FLock);
        const bool free = FChanged.wait_for(lock, 200ms, [&] {
            const auto held = FLocked.find(Key);
            return held == FLocked.end() || held->second == Transaction;
        });
        if (!free || FCommitted.count(Key) || FLocked.count(Key))
            return false;
        FLocked[Key] = Transaction;
        return true;
    }
    void End(qint64 Transaction, bool Commit, int Batch)
    {
        std::lock_guard<std::mutex> lock(FLock);
        for (auto key = FLocked.begin(); key != FLocked.end();) {
            if (key->second != Transaction) {
                ++key;
                continue;
            }
            if (Commit)
                FCommitted[key->first] = Batch;
            key = FLocked.erase(key);
        }
        FChanged.notify_all();
    }
    std::map<int, int> Committed()
    {
        std::lock_guard<std::mutex> lock(FLock);
        EXPECT_TRUE(FLocked.empty());
        return FCommitted;
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    std::map<int, int> FCommitted; // key -> batch that wrote it
    std::map<int, qint64> FLocked; // key -> transaction
};

struct TReport
{
    std::vector<int> Order;               // batches in the order they were reported
    std::map<int, std::set<int>> Refused; // keys refused, by batch
};

// One batch of keys. A transaction is a number of its own per run, so that a rerun of the batch
// never finds its earlier run's locks.
class TKeyBatch : public TDbLaneWork
{
public:
    TKeyBatch(TKeyTable &Table, TReport &Report, int Number, std::vector<int> Keys,
              std::chrono::microseconds PerKey, int RaiseAtRun = 0)
        : FTable(Table)
        , FReport(Report)
        , FNumber(Number)
        , FKeys(std::move(Keys))
        , FPerKey(PerKey)
        , FRaiseAtRun(RaiseAtRun)
    {}

    bool Run(int) override
    {
        if (++FRuns == FRaiseAtRun)
            throw EDbError(QStringLiteral("server closed the connection"));
        FTransaction = NextTransaction();
        for (const int key : FKeys) {
            std::this_thread::sleep_for(FPerKey);
            if (!FTable.Insert(key, FTransaction)) {
                FTable.End(FTransaction, false, FNumber);
                return false;
            }
        }
        return true;
    }
    bool Commit(int) override
    {
        FTable.End(FTransaction, true, FNumber);
        return true;
    }
    void Rollback(int) override { FTable.End(FTransaction, false, FNumber); }
    void Settled() override { FReport.Order.push_back(FNumber); }
    void Narrow(int) override
    {
        FReport.Order.push_back(FNumber);
        for (const int key : FKeys) {
            const qint64 transaction = NextTransaction();
            const bool taken = FTable.Insert(key, transaction);
            FTable.End(transaction, taken, FNumber);
            if (!taken)
                FReport.Refused[FNumber].insert(key);
        }
    }

private:
    static qint64 NextTransaction()
    {
        static std::atomic<qint64> last{0};
        return ++last;
    }

    TKeyTable &FTable;
    TReport &FReport;
    const int FNumber;
    const std::vector<int> FKeys;
    const std::chrono::microseconds FPerKey;
    const int FRaiseAtRun;
    int FRuns = 0;
    qint64 FTransaction = 0;
};

// The table and the refusals the batches leave when they run one after the other.
std::pair<std::map<int, int>, std::map<int, std::set<int>>>
OneAfterTheOther(const std::vector<std::vector<int>> &Batches)
{
    std::map<int, int> table;
    std::map<int, std::set<int>> refused;
    for (size_t b = 0; b < Batches.size(); ++b) {
        for (const int key : Batches[b]) {
            if (table.count(key))
                refused[int(b)].insert(key);
            else
                table[key] = int(b);
        }
    }
    return {table, refused};
}

std::vector<std::vector<int>> RandomBatches(unsigned Seed, int Count, int Size, int KeyRange)
{
    std::mt19937 random(Seed);
    std::uniform_int_distribution<int> key(0, KeyRange - 1);
    std::vector<std::vector<int>> batches(static_cast<size_t>(Count));
    for (std::vector<int> &batch : batches)
        for (int k = 0; k < Size; ++k)
            batch.push_back(key(random));
    return batches;
}

TEST(DbOrderedLanes, EndsAsTheBatchesOneAfterTheOtherOnAnyNumberOfLanes)
{
    for (const int lanes : {1, 2, 3, 4}) {
        for (const unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << lanes << " lanes, seed " << seed);
            // Few keys for many rows: most batches meet a key of a batch in flight beside them.
            const std::vector<std::vector<int>> batches = RandomBatches(seed, 30, 8, 400);
            TKeyTable table;
            TReport report;
            {
                TDbOrderedLanes run(lanes);
                for (size_t b = 0; b < batches.size(); ++b)
                    run.Hand(std::make_unique<TKeyBatch>(table, report, int(b), batches[b], 300us));
                run.Finish();
            }
            const auto [expectedTable, expectedRefused] = OneAfterTheOther(batches);
            EXPECT_EQ(table.Committed(), expectedTable);
            EXPECT_EQ(report.Refused, expectedRefused);
            std::vector<int> order(batches.size());
            std::iota(order.begin(), order.end(), 0);
            EXPECT_EQ(report.Order, order);
        }
    }
}

TEST(DbOrderedLanes, ABatchDoneAheadGivesWayToTheOneBeforeIt)
{
    // The second batch takes key 7 before the first reaches it and is done: the first waits for its
    // lock until the second gives way, then writes 7, and the second, run again, is the one refused
    // for it.
    const std::vector<std::vector<int>> batches = {{7, 1, 2, 3}, {7}};
    TKeyTable table;
    TReport report;
    TDbOrderedLanes run(2);
    run.Hand(std::make_unique<TKeyBatch>(table, report, 0, batches[0], 20ms));
    run.Hand(std::make_unique<TKeyBatch>(table, report, 1, batches[1], 0us));
    run.Finish();
    EXPECT_EQ(table.Committed(), OneAfterTheOther(batches).first);
    EXPECT_EQ(report.Refused, (std::map<int, std::set<int>>{{1, {7}}}));
    EXPECT_EQ(report.Order, (std::vector<int>{0, 1}));
}

TEST(DbOrderedLanes, AFailureReachesTheOwnerAndNothingAfterItIsReported)
{
    for (const int lanes : {1, 3}) {
        SCOPED_TRACE(testing::Message() << lanes << " lanes");
        TKeyTable table;
        TReport report;
        const std::vector<std::vector<int>> batches = RandomBatches(9, 12, 5, 100000);
        bool raised = false;
        try {
            TDbOrderedLanes run(lanes);
            for (size_t b = 0; b < batches.size(); ++b)
                run.Hand(
                    std::make_unique<TKeyBatch>(table, report, int(b), batches[b], 200us, b == 5 ? 1 : 0));
            run.Finish();
        } catch (const EDbError &e) {
            raised = true;
            EXPECT_EQ(e.message(), QStringLiteral("server closed the connection"));
        }
        EXPECT_TRUE(raised);
        // What is reported is written and came first; nothing of the failed batch or after it is.
        ASSERT_LE(report.Order.size(), 5u);
        std::map<int, int> written;
        for (const int b : report.Order)
            for (const int key : batches[size_t(b)])
                written[key] = b;
        for (size_t i = 0; i < report.Order.size(); ++i)
            EXPECT_EQ(report.Order[i], int(i));
        EXPECT_EQ(table.Committed(), written);
    }
}

// The owner hands the next batch while a lane still commits the batch before the failed one: that
// commit is reported before the owner gets the failure, not lost with the lanes. The failed batch
// raises only once the batch before it commits, and the owner hands the next one only once it
// raised, so that a slow scheduler cannot change the order the case is about.
void WaitFor(const std::atomic<bool> &Step)
{
    while (!Step.load())
        std::this_thread::sleep_for(1ms);
}

TEST(DbOrderedLanes, ABatchCommittingWhenAnotherRaisesIsReported)
{
    struct TSteps
    {
        std::atomic<bool> Committing{false};
        std::atomic<bool> Raising{false};
    };
    class TSlowCommit : public TKeyBatch
    {
    public:
        TSlowCommit(TSteps &Steps, TKeyTable &Table, TReport &Report)
            : TKeyBatch(Table, Report, 0, std::vector<int>{1, 2}, 0us)
            , FSteps(Steps)
        {}
        bool Commit(int Lane) override
        {
            FSteps.Committing = true;
            std::this_thread::sleep_for(150ms);
            return TKeyBatch::Commit(Lane);
        }

    private:
        TSteps &FSteps;
    };
    class TRaiseOnceCommitting : public TKeyBatch
    {
    public:
        TRaiseOnceCommitting(TSteps &Steps, TKeyTable &Table, TReport &Report)
            : TKeyBatch(Table, Report, 1, std::vector<int>{3}, 0us, 1)
            , FSteps(Steps)
        {}
        bool Run(int Lane) override
        {
            WaitFor(FSteps.Committing);
            FSteps.Raising = true;
            return TKeyBatch::Run(Lane);
        }

    private:
        TSteps &FSteps;
    };
    TSteps steps;
    TKeyTable table;
    TReport report;
    bool raised = false;
    try {
        TDbOrderedLanes run(3);
        run.Hand(std::make_unique<TSlowCommit>(steps, table, report));
        run.Hand(std::make_unique<TRaiseOnceCommitting>(steps, table, report));
        WaitFor(steps.Raising);
        run.Hand(std::make_unique<TKeyBatch>(table, report, 2, std::vector<int>{4}, 0us));
        run.Finish();
    } catch (const EDbError &) {
        raised = true;
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(report.Order, std::vector<int>{0});
    EXPECT_EQ(table.Committed(), (std::map<int, int>{{1, 0}, {2, 0}}));
}

// A batch still being filled runs while its owner fills it; when the report of the batch before
// it raises, the owner gets the failure: the filling batch's Run, waiting for rows that will not
// come, is abandoned rather than waited for.
TEST(DbOrderedLanes, AFailureAbandonsTheBatchBeingFilled)
{
    struct TShared
    {
        std::mutex Lock;
        std::condition_variable Changed;
        // The second batch is handed: the first commits only then, so that it is reported after.
        bool Handed = false;
        bool Running = false;
        bool Abandoned = false;
    };
    class TWork : public TDbLaneWork
    {
    public:
        TWork(TShared &Shared, bool Filling)
            : FShared(Shared)
            , FFilling(Filling)
        {}
        bool Run(int) override
        {
            if (!FFilling)
                return true;
            std::unique_lock<std::mutex> lock(FShared.Lock);
            FShared.Running = true;
            FShared.Changed.notify_all();
            FShared.Changed.wait(lock, [this] { return FShared.Abandoned; });
            return false;
        }
        bool Commit(int) override
        {
            std::unique_lock<std::mutex> lock(FShared.Lock);
            FShared.Changed.wait(lock, [this] { return FShared.Handed; });
            return true;
        }
        void Rollback(int) override {}
        void Settled() override { throw EDbError(QStringLiteral("the report failed")); }
        void Narrow(int) override {}
        void Abandon() override
        {
            std::lock_guard<std::mutex> lock(FShared.Lock);
            FShared.Abandoned = true;
            FShared.Changed.notify_all();
        }

    private:
        TShared &FShared;
        bool FFilling;
    };
    TShared shared;
    bool raised = false;
    try {
        TDbOrderedLanes run(1);
        ASSERT_TRUE(run.Beside());
        run.Hand(std::make_unique<TWork>(shared, false));
        run.Hand(std::make_unique<TWork>(shared, true), true);
        {
            std::unique_lock<std::mutex> lock(shared.Lock);
            shared.Handed = true;
            shared.Changed.notify_all();
            shared.Changed.wait(lock, [&] { return shared.Running; });
        }
        run.Finish();
    } catch (const EDbError &e) {
        raised = true;
        EXPECT_EQ(e.message(), QStringLiteral("the report failed"));
    }
    EXPECT_TRUE(raised);
    EXPECT_TRUE(shared.Abandoned);
}

} // namespace
} // namespace ferrolin::test
