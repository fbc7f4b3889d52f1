/*
 * Relays bytes between clients and one server on a background thread that the constructor starts
 * and the destructor joins. Each accepted client gets a server connection of its own, and the two
 * sockets stay a pair until either side ends or Cut() closes them. The thread and the caller of
 * Cut() share the pairs, so FLock guards them. The listener stays open through a cut, so Port()
 * still holds after Restore().
 */
#pragma once

// A TCP relay on 127.0.0.1 in front of a server of the tests, which a test can cut and restore: cut,
// every connection through it ends at once and new ones are refused, as a server that stops ends
// them; restored, it relays again. A program under test connects to Port() instead of the server.

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ferrolin::test {

class TTcpRelay
{
public:
    explicit TTcpRelay(int ServerPort)
        : FServerPort(ServerPort)
    {
        FListener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(FListener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // Port 0 lets the system pick a free port, which getsockname reads back below, so relays
        // running side by side need no fixed number.
        sockaddr_in address = Loopback(0);
        if (::bind(FListener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
            ::listen(FListener, 16) == 0) {
            socklen_t length = sizeof address;
            ::getsockname(FListener, reinterpret_cast<sockaddr *>(&address), &length);
            FPort = ntohs(address.sin_port);
        }
        FThread = std::thread([this] { Run(); });
    }
    TTcpRelay(const TTcpRelay &) = delete;
    TTcpRelay &operator=(const TTcpRelay &) = delete;

    ~TTcpRelay()
    {
        // Once the thread is joined nothing else uses the pairs, so CloseAll needs no lock here.
        FStop = true;
        FThread.join();
        CloseAll();
        ::close(FListener);
    }

    // 0 when the relay could not listen.
    int Port() const { return FPort; }

    void Cut()
    {
        // Set before the lock is taken: Accept() runs under the lock, so a client that passed its
        // check earlier is already among the pairs CloseAll ends, and a later one is closed on
        // arrival.
        FCut = true;
        const std::lock_guard<std::mutex> lock(FLock);
        CloseAll();
    }
    void Restore() { FCut = false; }

private:
    static sockaddr_in Loopback(int Port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(Port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    // Needs FLock held or the thread joined. The shutdown ends the client's connection at once,
    // even while the thread's poll still refers to the socket.
    void CloseAll()
    {
        for (const auto &[client, server] : FPairs) {
            ::shutdown(client, SHUT_RDWR);
            ::close(client);
            ::close(server);
        }
        FPairs.clear();
    }

    void Accept()
    {
        const int client = ::accept(FListener, nullptr, nullptr);
        if (client < 0)
            return;
        if (FCut) {
            ::close(client);
            return;
        }
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = Loopback(FServerPort);
        if (::connect(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(server);
            ::close(client);
            return;
        }
        FPairs.emplace_back(client, server);
    }

    // Moves what one side sent to the other; false when that side ended.
    static bool Pass(int From, int To)
    {
        char buffer[65536];
        const ssize_t got = ::recv(From, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        // send may take only part: of 65536 bytes it may accept 40000, and the next round sends
        // the other 25536. MSG_NOSIGNAL turns a closed peer into an error result instead of a
        // SIGPIPE that would end the process.
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t n = ::send(To, buffer + sent, size_t(got - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    void Run()
    {
        while (!FStop) {
            std::unique_lock<std::mutex> lock(FLock);
            std::vector<pollfd> watched{{FListener, POLLIN, 0}};
            for (const auto &[client, server] : FPairs) {
                watched.push_back({client, POLLIN, 0});
                watched.push_back({server, POLLIN, 0});
            }
            // Waiting without the lock lets Cut() in meanwhile; the 50 ms limit makes an idle
            // thread look at FStop again.
            lock.unlock();
            if (::poll(watched.data(), nfds_t(watched.size()), 50) <= 0)
                continue;
            lock.lock();
            if (watched[0].revents & POLLIN)
                Accept();
            // Entry 0 is the listener and each pair takes two entries: two pairs make five,
            // visited at i = 1 and 3. A pair accepted just above is first watched in the next
            // round.
            for (size_t i = 1; i + 1 < watched.size(); i += 2) {
                const int client = watched[i].fd;
                const int server = watched[i + 1].fd;
                const auto pair = std::find(FPairs.begin(), FPairs.end(), std::pair{client, server});
                // Cut meanwhile.
                if (pair == FPairs.end())
                    continue;
                // Hang-ups and errors also go to Pass, whose recv then reports the end. One ended
                // side closes both.
                const bool open =
                    (!(watched[i].revents & (POLLIN | POLLHUP | POLLERR)) || Pass(client, server)) &&
                    (!(watched[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) || Pass(server, client));
                if (!open) {
                    ::close(client);
                    ::close(server);
                    FPairs.erase(pair);
                }
            }
        }
    }

    int FServerPort;
    int FListener = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FCut{false};
    std::mutex FLock;
    std::vector<std::pair<int, int>> FPairs;
    std::thread FThread;
};

} // namespace ferrolin::test
