/*
 * One lasting thread takes work from a single slot: Hand fills it under the mutex, Serve empties
 * it and runs the work unlocked.
 */
#include "platform/dbaccess/DbBackground.h"

#include "foundation/ZelAssert.h"

#include <system_error>

namespace ferrolin {

TBackgroundThread::~TBackgroundThread()
{
    if (!FThread.joinable())
        return;
    {
        // Without the lock, the stop could fall between Serve's check and its sleep, and the join
        // would never return.
        const std::lock_guard<std::mutex> lock(FMutex);
        FStop = true;
    }
    FWake.notify_one();
    FThread.join();
}

bool TBackgroundThread::Started()
{
    if (FThread.joinable())
        return true;
    try {
        FThread = std::thread([this] { Serve(); });
    } catch (const std::system_error &) {
        // Run then defers the work to its future, and the next call tries for a thread again.
        return false;
    }
    return true;
}

void TBackgroundThread::Hand(std::function<void()> Task)
{
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        FERROLIN_ASSERT(!FTask, "one piece of work at a time");
        FTask = std::move(Task);
    }
    FWake.notify_one();
}

void TBackgroundThread::Serve()
{
    std::unique_lock<std::mutex> lock(FMutex);
    for (;;) {
        // Work handed before the stop still runs: its owner waits for it.
        FWake.wait(lock, [this] { return FStop || FTask; });
        if (!FTask)
            return;
        std::function<void()> task = std::move(FTask);
        // A moved-from std::function may still hold something, which would pass for new work.
        FTask = nullptr;
        lock.unlock();
        task();
        lock.lock();
    }
}

} // namespace ferrolin
