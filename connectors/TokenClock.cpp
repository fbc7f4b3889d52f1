/*
 * Gives elapsed milliseconds, from a timer of the process or from the function set in its place.
 */
#include "connectors/TokenClock.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>

namespace ferrolin {

namespace {

// Held while the replaced clock runs too, so that function must not call into this code.
QMutex clockLock;
std::function<qint64()> replacedClock;

qint64 RealClock()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer.elapsed();
}

} // namespace

qint64 MonotonicMilliseconds()
{
    QMutexLocker lock(&clockLock);
    return replacedClock ? replacedClock() : RealClock();
}

void SetMonotonicClock(std::function<qint64()> Clock)
{
    QMutexLocker lock(&clockLock);
    replacedClock = std::move(Clock);
}

} // namespace ferrolin
