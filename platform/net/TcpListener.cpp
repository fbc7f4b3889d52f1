/*
 * Accepts TCP connections and serves each on its own thread. Start binds the socket and launches
 * AcceptLoop, which adds a worker per connection and runs the handler, or the busy handler once
 * the limit is reached. Stop sets FStopping, wakes the loop through a pipe and gives the workers a
 * grace period before shutting down their sockets. Connections are given that same flag, which
 * Read checks between short waits. FWorkersMutex guards the worker list while the accept thread is
 * running.
 */
#include "platform/net/TcpListener.h"

#include "foundation/ZelException.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <vector>

namespace ferrolin {

namespace {

// How often a waiting read looks at the stop flag.
constexpr int PollInterval = 100;
// How long a stop waits for connections to finish what they are sending.
constexpr std::chrono::milliseconds StopGrace{2000};

// The numeric flags avoid a reverse name look-up, which could hold up the accept loop that calls
// this.
QString peerText(const sockaddr_storage &Address)
{
    char host[NI_MAXHOST] = {};
    char port[NI_MAXSERV] = {};
    if (getnameinfo(reinterpret_cast<const sockaddr *>(&Address), sizeof Address, host, sizeof host, port,
                    sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return QStringLiteral("unknown peer");
    return QStringLiteral("%1:%2").arg(QString::fromLatin1(host), QString::fromLatin1(port));
}

} // namespace

TTcpConnection::TTcpConnection(int Socket, QString Peer, const std::atomic<bool> &Stopping)
    : FSocket(Socket)
    , FPeer(std::move(Peer))
    , FStopping(Stopping)
{}

TTcpConnection::~TTcpConnection()
{
    ::close(FSocket);
}

TTcpConnection::TRead TTcpConnection::Read(QByteArray &Buffer, std::chrono::steady_clock::time_point Deadline)
{
    // A default-constructed Deadline means no time limit.
    const bool limited = Deadline != std::chrono::steady_clock::time_point{};
    for (;;) {
        if (FStopping)
            return TRead::Stopping;
        int wait = PollInterval;
        if (limited) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  Deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0)
                return TRead::TimedOut;
            // With 250 ms left and no data, the rounds wait 100, 100 and 50 ms, so both the
            // deadline and the stop flag are noticed in time.
            wait = static_cast<int>(qMin<qint64>(left, PollInterval));
        }
        pollfd event{FSocket, POLLIN, 0};
        const int rc = ::poll(&event, 1, wait);
        if (rc < 0 && errno != EINTR)
            return TRead::Closed;
        // A wait that ran out or was interrupted by a signal is no error; the loop goes back to
        // check the flag and the deadline.
        if (rc <= 0)
            continue;
        char chunk[16384];
        const ssize_t got = ::recv(FSocket, chunk, sizeof chunk, 0);
        if (got > 0) {
            // New bytes are added after what Buffer already holds, so a caller can collect a
            // message over several reads.
            Buffer.append(chunk, static_cast<qsizetype>(got));
            return TRead::Data;
        }
        // recv returns 0 when the peer has closed its sending side.
        if (got == 0 || (errno != EINTR && errno != EAGAIN))
            return TRead::Closed;
    }
}

bool TTcpConnection::Write(const QByteArray &Data)
{
    qsizetype sent = 0;
    while (sent < Data.size()) {
        // send may accept only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished
        // peer into an error return; otherwise SIGPIPE would by default end the process.
        const ssize_t rc =
            ::send(FSocket, Data.constData() + sent, static_cast<size_t>(Data.size() - sent), MSG_NOSIGNAL);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        sent += rc;
    }
    return true;
}

// Ends traffic both ways and wakes a thread blocked in send, but leaves the descriptor open. The
// destructor closes it, so its number cannot be reused while a worker still holds the connection.
void TTcpConnection::Shutdown()
{
    ::shutdown(FSocket, SHUT_RDWR);
}

TTcpListener::~TTcpListener()
{
    Stop();
}

void TTcpListener::Start(const QString &Address, int Port, THandler Handler, size_t MaxConnections,
                         THandler Busy)
{
    Stop();
    // Port 0 is allowed: the system then picks a free port, which is read back into FBoundPort
    // below.
    if (Port < 0 || Port > 65535)
        throw EZelError(QStringLiteral("The port %1 is not a valid port number").arg(Port));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const QByteArray host = Address.trimmed().toUtf8();
    const int rc = getaddrinfo(host.isEmpty() ? nullptr : host.constData(),
                               QByteArray::number(Port).constData(), &hints, &found);
    if (rc != 0)
        throw EZelError(
            QStringLiteral("Cannot listen on %1: %2").arg(Address, QString::fromUtf8(gai_strerror(rc))));
    // Without an address, the IPv6 wildcard (which also takes IPv4) first; a machine without IPv6
    // gets the IPv4 one.
    std::vector<addrinfo *> candidates;
    for (addrinfo *entry = found; entry; entry = entry->ai_next)
        candidates.insert(
            host.isEmpty() && entry->ai_family == AF_INET6 ? candidates.begin() : candidates.end(), entry);
    int fd = -1;
    int error = 0;
    for (addrinfo *candidate : candidates) {
        fd = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC, candidate->ai_protocol);
        if (fd < 0) {
            error = errno;
            continue;
        }
        // SO_REUSEADDR lets a restarted listener bind while old connections on the port are still
        // in TIME_WAIT. Setting IPV6_V6ONLY to 0 lets an IPv6 wildcard socket take IPv4 clients
        // too.
        int yes = 1, no = 0;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (candidate->ai_family == AF_INET6)
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
        if (::bind(fd, candidate->ai_addr, candidate->ai_addrlen) == 0 && ::listen(fd, 64) == 0)
            break;
        // errno is saved before close, which could overwrite it.
        error = errno;
        ::close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    if (fd < 0)
        throw EZelError(QStringLiteral("Cannot listen on %1 port %2: %3")
                            .arg(Address.isEmpty() ? QStringLiteral("all addresses") : Address)
                            .arg(Port)
                            .arg(QString::fromUtf8(std::strerror(error))));
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length);
    FBoundPort = ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 &>(local).sin6_port
                                                   : reinterpret_cast<sockaddr_in &>(local).sin_port);
    if (::pipe2(FWakePipe, O_CLOEXEC) != 0) {
        ::close(fd);
        throw EZelError(
            QStringLiteral("Cannot start the listener: %1").arg(QString::fromUtf8(std::strerror(errno))));
    }
    // Members are set once the socket and the pipe both exist, and the thread starts last because
    // it reads them. A valid FListenSocket is also how Stop knows that there is something to stop.
    FListenSocket = fd;
    FHandler = std::move(Handler);
    FBusy = std::move(Busy);
    FMaxConnections = MaxConnections;
    FStopping = false;
    FAcceptThread = std::thread([this] { AcceptLoop(); });
}

void TTcpListener::AcceptLoop()
{
    for (;;) {
        // The wait has no timeout, so the pipe is what wakes the loop when no client connects.
        pollfd events[2] = {{FListenSocket, POLLIN, 0}, {FWakePipe[0], POLLIN, 0}};
        const int rc = ::poll(events, 2, -1);
        if (FStopping || (rc > 0 && events[1].revents))
            return;
        if (rc <= 0)
            continue;
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int socket =
            ::accept4(FListenSocket, reinterpret_cast<sockaddr *>(&peer), &length, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        // ReapFinished locks FWorkersMutex itself, so it runs before the lock is taken here.
        ReapFinished();
        std::lock_guard lock(FWorkersMutex);
        // Counted as they are accepted, so connections are taken in the order they came.
        const auto served = std::count_if(FWorkers.begin(), FWorkers.end(),
                                          [](const TWorker &Worker) { return !Worker.Busy && !Worker.Done; });
        TWorker &worker = FWorkers.emplace_back();
        // With a limit of 2 and two connections being served, the third is marked Busy. Busy
        // workers are not counted themselves, and a limit of 0 means no limit.
        worker.Busy = FMaxConnections > 0 && size_t(served) >= FMaxConnections;
        worker.Connection = std::make_shared<TTcpConnection>(socket, peerText(peer), FStopping);
        // The thread keeps a reference to its worker, so FWorkers must not move its elements when
        // others are added or erased.
        worker.Thread = std::thread([this, &worker] {
            try {
                if (!worker.Busy)
                    FHandler(*worker.Connection);
                else if (FBusy)
                    FBusy(*worker.Connection);
            } catch (...) {
                // A failing connection ends alone; the listener goes on.
            }
            // The peer sees the end at once this way; the worker itself stays in the list until
            // the next accepted connection or Stop.
            worker.Connection->Shutdown();
            worker.Done = true;
        });
    }
}

void TTcpListener::ReapFinished()
{
    std::lock_guard lock(FWorkersMutex);
    for (auto it = FWorkers.begin(); it != FWorkers.end();) {
        if (it->Done) {
            // Done is the last thing a worker sets, so this join is short. It cannot be left out:
            // destroying a joinable std::thread ends the program.
            it->Thread.join();
            it = FWorkers.erase(it);
        } else {
            ++it;
        }
    }
}

// Must not be called from a handler, because it joins the worker threads and a thread cannot join
// itself.
void TTcpListener::Stop()
{
    if (FListenSocket < 0)
        return;
    // The flag is set before the pipe is written, so the woken loop finds it already true.
    FStopping = true;
    const char wake = 1;
    (void)!::write(FWakePipe[1], &wake, 1);
    // After this join no worker can be added, so the list can only be shrunk by this method.
    FAcceptThread.join();
    ::close(FListenSocket);
    FListenSocket = -1;
    ::close(FWakePipe[0]);
    ::close(FWakePipe[1]);
    FWakePipe[0] = FWakePipe[1] = -1;
    // A connection may still be sending the answer it was just given: readers see the stop within
    // one poll interval and end on their own, so only one that is stuck sending is cut off.
    const auto deadline = std::chrono::steady_clock::now() + StopGrace;
    auto allDone = [this] {
        std::lock_guard lock(FWorkersMutex);
        return std::all_of(FWorkers.begin(), FWorkers.end(),
                           [](const TWorker &Worker) { return Worker.Done.load(); });
    };
    // Looks every 5 ms for up to 2 seconds, and goes on as soon as the last worker is done.
    while (!allDone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    {
        std::lock_guard lock(FWorkersMutex);
        for (TWorker &worker : FWorkers)
            worker.Connection->Shutdown();
    }
    // No lock is needed now that the accept thread has gone. The joins have no time limit, so a
    // handler must return once its connection is shut down.
    for (TWorker &worker : FWorkers)
        worker.Thread.join();
    FWorkers.clear();
    FBoundPort = 0;
}

} // namespace ferrolin
