/*
 * Creates the mutex on the first call and hands every caller the same one.
 */
#include "foundation/ZelMutexUn.h"

namespace ferrolin {

std::mutex &ProcessMutex()
{
    // Initialization of a local static is thread-safe, so concurrent first calls still share one
    // mutex.
    static std::mutex mutex;
    return mutex;
}

} // namespace ferrolin
