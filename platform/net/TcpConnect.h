#pragma once

// The TCP connection of the network clients: the host looked up (an international name by its ASCII
// form) and its addresses tried in turn until one answers.

#include <QString>

#include <chrono>

namespace ferrolin {

// The socket, still non-blocking, of the first address of Host that accepts the connection within
// TimeOut. Raises EZelError naming the host when it cannot be found or no address answers; Transient
// (when given) then says whether trying again may help: a look-up to be retried, a timeout, a network
// that is down or unreachable.
int ConnectTcp(const QString &Host, int Port, std::chrono::milliseconds TimeOut, bool *Transient = nullptr);

} // namespace ferrolin
