#pragma once

// A TCP server on POSIX sockets: it listens on one address and port and serves every connection on
// a thread of its own with the handler it was given. Stop closes the listening socket, ends every
// connection (their reads return at once) and waits for the threads.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace ferrolin {

// One accepted connection, used by its own thread only.
class TTcpConnection
{
public:
    TTcpConnection(int Socket, QString Peer, const std::atomic<bool> &Stopping);
    ~TTcpConnection();
    TTcpConnection(const TTcpConnection &) = delete;
    TTcpConnection &operator=(const TTcpConnection &) = delete;

    // The peer's address and port, for log lines.
    const QString &Peer() const { return FPeer; }

    enum class TRead
    {
        Data,
        Closed,   // the peer closed the connection, or it failed
        TimedOut, // nothing arrived before the deadline
        Stopping  // the listener stops
    };
    // Appends what arrives next to Buffer, waiting at most until Deadline (none: no limit).
    TRead Read(QByteArray &Buffer, std::chrono::steady_clock::time_point Deadline = {});
    // Writes all of Data; false when the connection failed.
    bool Write(const QByteArray &Data);
    // Ends the connection's reads and writes (from any thread).
    void Shutdown();

private:
    int FSocket;
    QString FPeer;
    const std::atomic<bool> &FStopping;
};

class TTcpListener
{
public:
    using THandler = std::function<void(TTcpConnection &Connection)>;

    TTcpListener() = default;
    ~TTcpListener();
    TTcpListener(const TTcpListener &) = delete;
    TTcpListener &operator=(const TTcpListener &) = delete;

    // Binds Address (empty: every local address) and Port and starts accepting; each connection is
    // served by Handler on its own thread. EZelError when the address or port cannot be bound.
    // With MaxConnections (0: no cap) being served, a new connection is served by Busy instead,
    // which should answer at once and end: a crowd of peers cannot hold unbounded memory.
    void Start(const QString &Address, int Port, THandler Handler, size_t MaxConnections = 0,
               THandler Busy = {});
    void Stop();
    bool Active() const { return FListenSocket >= 0; }
    // The port bound (useful after binding port 0).
    int BoundPort() const { return FBoundPort; }
    // Set while the listener stops; handlers waiting for something else look at it.
    const std::atomic<bool> &Stopping() const { return FStopping; }

private:
    struct TWorker
    {
        std::thread Thread;
        std::shared_ptr<TTcpConnection> Connection;
        std::atomic<bool> Done{false};
        // Served by the busy handler; not counted against the cap.
        bool Busy = false;
    };

    void AcceptLoop();
    void ReapFinished();

    int FListenSocket = -1;
    int FWakePipe[2] = {-1, -1};
    int FBoundPort = 0;
    THandler FHandler;
    THandler FBusy;
    size_t FMaxConnections = 0;
    std::thread FAcceptThread;
    std::atomic<bool> FStopping{false};
    std::mutex FWorkersMutex;
    std::list<TWorker> FWorkers;
};

} // namespace ferrolin
