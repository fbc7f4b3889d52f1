#pragma once

// The age of an access token, on the monotonic clock: a change of the wall clock (summer time, a
// clock set by hand) neither renews a token early nor keeps an old one.

#include <QtGlobal>

#include <functional>

namespace ferrolin {

// Milliseconds on the monotonic clock.
qint64 MonotonicMilliseconds();

// Replaces the monotonic clock for the whole process (tests move time on); an empty function
// restores the real clock.
void SetMonotonicClock(std::function<qint64()> Clock);

class TTokenAge
{
public:
    // The token was obtained now.
    void Start() { FStart = MonotonicMilliseconds(); }
    void Clear() { FStart = -1; }
    // True when no token was obtained or it is older than Minutes.
    bool OlderThan(double Minutes) const
    {
        return FStart < 0 || double(MonotonicMilliseconds() - FStart) > Minutes * 60000.0;
    }

private:
    qint64 FStart = -1;
};

} // namespace ferrolin
