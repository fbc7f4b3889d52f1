#pragma once

// Work of a loader that runs beside the building of its next batch.

#include <future>
#include <system_error>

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

} // namespace ferrolin
