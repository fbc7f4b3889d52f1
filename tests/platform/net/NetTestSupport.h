#pragma once

// Helpers of the network layer's tests: a plain TCP client for the listeners, and the settings that
// make the clients trust the test certificate authority.

#include "platform/net/NetSettings.h"
#include "support/TestServers.h"

#include <QByteArray>

#include <chrono>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ferrolin::test {

// A blocking connection to 127.0.0.1:Port.
class TTestClient
{
public:
    // Address: an IPv4 address in host byte order.
    explicit TTestClient(int Port, uint32_t Address = INADDR_LOOPBACK)
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(Port));
        address.sin_addr.s_addr = htonl(Address);
        FConnected = ::connect(FSocket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~TTestClient() { ::close(FSocket); }
    TTestClient(const TTestClient &) = delete;
    TTestClient &operator=(const TTestClient &) = delete;

    bool Connected() const { return FConnected; }
    void Send(const QByteArray &Data)
    {
        (void)!::send(FSocket, Data.constData(), static_cast<size_t>(Data.size()), MSG_NOSIGNAL);
    }
    void CloseWriting() { ::shutdown(FSocket, SHUT_WR); }

    // What arrives until Needle has arrived (or the peer closes, or WaitMs passes without data).
    QByteArray ReadUntil(const QByteArray &Needle, int WaitMs = 5000)
    {
        QByteArray data;
        while (Needle.isEmpty() || !data.contains(Needle)) {
            pollfd event{FSocket, POLLIN, 0};
            if (::poll(&event, 1, WaitMs) != 1)
                break;
            char chunk[65536];
            const ssize_t got = ::recv(FSocket, chunk, sizeof chunk, 0);
            if (got <= 0)
                break;
            data.append(chunk, static_cast<qsizetype>(got));
        }
        return data;
    }
    // Everything until the peer closes.
    QByteArray ReadAll(int WaitMs = 5000) { return ReadUntil(QByteArray(), WaitMs); }
    // The peer closed the connection without sending anything more, within WaitMs.
    bool ClosedByPeer(int WaitMs)
    {
        pollfd event{FSocket, POLLIN, 0};
        if (::poll(&event, 1, WaitMs) != 1)
            return false;
        char byte = 0;
        return ::recv(FSocket, &byte, 1, 0) == 0;
    }

private:
    int FSocket = -1;
    bool FConnected = false;
};

// A port on 127.0.0.1 that nothing listens on right now.
inline int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A connection to Port once a listener that is starting on another thread takes it; null when
// none comes within a few seconds.
inline std::unique_ptr<TTestClient> connectWhenListening(int Port)
{
    for (int i = 0; i < 200; ++i) {
        auto client = std::make_unique<TTestClient>(Port);
        if (client->Connected())
            return client;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
}

// Network settings that trust the test certificate authority, restored when the object ends.
class TTrustTestCa
{
public:
    TTrustTestCa()
        : FSaved(NetSettings())
    {
        TNetSettings settings = FSaved;
        settings.CaFile = testCaFile();
        settings.ClientTimeOut = std::chrono::seconds(20);
        SetNetSettings(settings);
    }
    ~TTrustTestCa() { SetNetSettings(FSaved); }

private:
    TNetSettings FSaved;
};

} // namespace ferrolin::test
