#pragma once

// The one mutex of the process: the HTTP listener source holds it while it turns a request
// arriving on a server thread into rows, so rows of concurrent requests are delivered one request at
// a time.

#include <mutex>

namespace ferrolin {

std::mutex &ProcessMutex();

} // namespace ferrolin
