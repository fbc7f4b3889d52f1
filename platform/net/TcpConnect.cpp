/*
 * Opens an outgoing TCP connection within a time limit. ConnectTcp resolves the host and passes
 * its addresses one by one to connectAddress, which starts a non-blocking connect and waits for it
 * with poll. The first connected socket is returned, and the caller must close it. If all
 * addresses fail, the last one's error decides both the message and Transient.
 */
#include "platform/net/TcpConnect.h"

#include "foundation/ZelException.h"

#include <QByteArray>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ferrolin {

namespace {

bool transientErrno(int Error)
{
    return Error == ETIMEDOUT || Error == ENETUNREACH || Error == EHOSTUNREACH || Error == ECONNRESET ||
           Error == ECONNABORTED || Error == ENETDOWN || Error == EPIPE;
}

// The socket of one address, or -1 with Error set.
int connectAddress(const addrinfo &Entry, std::chrono::milliseconds TimeOut, int &Error)
{
    const int fd =
        ::socket(Entry.ai_family, Entry.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, Entry.ai_protocol);
    if (fd < 0) {
        Error = errno;
        return -1;
    }
    Error = 0;
    // EINPROGRESS is the normal start of a non-blocking connect, not a failure.
    if (::connect(fd, Entry.ai_addr, Entry.ai_addrlen) != 0 && errno != EINPROGRESS) {
        Error = errno;
    } else {
        pollfd wait{fd, POLLOUT, 0};
        socklen_t length = sizeof Error;
        // The limit applies per address: three silent ones at 5 seconds take 15. A writable socket
        // only means that the attempt has ended, so SO_ERROR is read for its outcome.
        if (::poll(&wait, 1, static_cast<int>(TimeOut.count())) != 1)
            Error = ETIMEDOUT;
        else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &Error, &length) != 0)
            Error = errno;
    }
    if (Error == 0)
        return fd;
    ::close(fd);
    return -1;
}

} // namespace

int ConnectTcp(const QString &Host, int Port, std::chrono::milliseconds TimeOut, bool *Transient)
{
    if (Transient)
        *Transient = false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    // toAce gives an empty result for a name it cannot convert; the name is then looked up as
    // typed.
    const QByteArray host = QUrl::toAce(Host).isEmpty() ? Host.toUtf8() : QUrl::toAce(Host);
    const int rc = getaddrinfo(host.constData(), QByteArray::number(Port).constData(), &hints, &found);
    if (rc != 0) {
        if (Transient)
            *Transient = rc == EAI_AGAIN;
        throw EZelError(
            QStringLiteral("Cannot find the host %1: %2").arg(Host, QString::fromUtf8(gai_strerror(rc))));
    }
    int fd = -1;
    int lastError = 0;
    for (addrinfo *entry = found; entry && fd < 0; entry = entry->ai_next)
        fd = connectAddress(*entry, TimeOut, lastError);
    freeaddrinfo(found);
    if (fd < 0) {
        if (Transient)
            *Transient = transientErrno(lastError);
        throw EZelError(QStringLiteral("Cannot connect to %1:%2: %3")
                            .arg(Host)
                            .arg(Port)
                            .arg(QString::fromUtf8(std::strerror(lastError))));
    }
    return fd;
}

} // namespace ferrolin
