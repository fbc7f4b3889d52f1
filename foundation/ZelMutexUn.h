#pragma once

// The one mutex of the process. A source whose input arrives on several server threads at once holds
// it while it turns one arrival into rows and hands them on, so that the rows of concurrent arrivals
// reach the consumers one arrival at a time. Nothing else takes it.

#include <mutex>

namespace ferrolin {

std::mutex &ProcessMutex();

} // namespace ferrolin
