/*
 * Carries bytes to and from one server, plain or through OpenSSL, behind the same read and write
 * calls. Connect opens the socket and StartTls may then put TLS on it; from there on FSsl decides
 * which route Receive and Write take. Receive appends incoming data to FBuffer, and ReadLine and
 * ReadBytes cut their results from its front. Where a call cannot go on at once, WaitFor polls the
 * socket for at most TimeOut and the call is repeated.
 */
#include "platform/net/TlsSocket.h"

#include "foundation/ZelException.h"
#include "platform/net/NetSettings.h"
#include "platform/net/TcpConnect.h"

#include <QFile>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ferrolin {

namespace {

// Empties this thread's OpenSSL error queue, oldest entry first, so a second call does not return
// the same errors. The text is empty when nothing was queued.
QString sslErrorText()
{
    QString text;
    while (const unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        text += QString::fromUtf8(buffer);
    }
    return text;
}

} // namespace

TTlsSocket::TTlsSocket()
    : TimeOut(NetSettings().ClientTimeOut)
{}

TTlsSocket::~TTlsSocket()
{
    Close();
}

void TTlsSocket::Connect(const QString &Host, int Port)
{
    // The earlier connection is dropped before the port is checked, so a failed Connect leaves the
    // object closed.
    Close();
    if (Port <= 0 || Port > 65535)
        throw EZelError(QStringLiteral("The port %1 is not a valid port number").arg(Port));
    FHost = Host;
    FSocket = ConnectTcp(Host, Port, TimeOut);
}

void TTlsSocket::StartTls()
{
    if (FSocket < 0)
        throw EZelError(QStringLiteral("Not connected"));
    // Errors left by earlier OpenSSL work on this thread would otherwise turn up in the texts
    // built below.
    ERR_clear_error();
    FContext = SSL_CTX_new(TLS_client_method());
    if (!FContext)
        throw EZelError(QStringLiteral("TLS cannot be started: %1").arg(sslErrorText()));
    SSL_CTX_set_min_proto_version(FContext, TLS1_2_VERSION);
    // Without this mode an OpenSSL client goes on with the handshake after a bad certificate; with
    // it SSL_connect fails.
    SSL_CTX_set_verify(FContext, SSL_VERIFY_PEER, nullptr);
    // A CaFile replaces the system's store, it does not add to it.
    const QString caFile = NetSettings().CaFile;
    const bool trusted =
        caFile.isEmpty()
            ? SSL_CTX_set_default_verify_paths(FContext) == 1
            : SSL_CTX_load_verify_locations(FContext, QFile::encodeName(caFile).constData(), nullptr) == 1;
    if (!trusted)
        throw EZelError(
            QStringLiteral("The trusted certificate authorities cannot be loaded: %1").arg(sslErrorText()));
    FSsl = SSL_new(FContext);
    SSL_set_fd(FSsl, FSocket);
    const QByteArray host = FHost.toUtf8();
    unsigned char address[sizeof(in6_addr)];
    // Only the success of the parse matters, not the bytes: ::1 is an address, localhost is not.
    const bool isAddress = inet_pton(AF_INET, host.constData(), address) == 1 ||
                           inet_pton(AF_INET6, host.constData(), address) == 1;
    // Server name indication is defined for host names only, so it is left out for an address.
    if (!isAddress)
        SSL_set_tlsext_host_name(FSsl, host.constData());
    // A valid chain alone would let any host's certificate pass, so the expected name or address
    // is set as well, before the handshake that checks it.
    X509_VERIFY_PARAM *param = SSL_get0_param(FSsl);
    if (isAddress)
        X509_VERIFY_PARAM_set1_ip_asc(param, host.constData());
    else
        X509_VERIFY_PARAM_set1_host(param, host.constData(), 0);
    for (;;) {
        const int rc = SSL_connect(FSsl);
        if (rc == 1)
            break;
        const int error = SSL_get_error(FSsl, rc);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            // Each wait has the full TimeOut, so a handshake of several exchanges may take longer
            // in total.
            WaitFor(error == SSL_ERROR_WANT_WRITE);
            continue;
        }
        // A rejected certificate has a result of its own, more exact than the general error in the
        // queue.
        const long verify = SSL_get_verify_result(FSsl);
        const QString reason =
            verify != X509_V_OK ? QString::fromUtf8(X509_verify_cert_error_string(verify)) : sslErrorText();
        throw EZelError(QStringLiteral("TLS with %1 failed: %2").arg(FHost, reason));
    }
}

void TTlsSocket::Close()
{
    if (FSsl) {
        // Runs while the socket is still open because it sends the closing notice; the server's
        // answer is not awaited.
        SSL_shutdown(FSsl);
        SSL_free(FSsl);
        FSsl = nullptr;
    }
    if (FContext) {
        SSL_CTX_free(FContext);
        FContext = nullptr;
    }
    // SSL_set_fd leaves the descriptor with its caller, so SSL_free has not closed it.
    if (FSocket >= 0) {
        ::close(FSocket);
        FSocket = -1;
    }
    // Unread bytes must not appear as the start of the next connection's data.
    FBuffer.clear();
}

// The caller names the direction, since a TLS read may have to send and a TLS write may have to
// receive. An interrupted poll starts over with the full TimeOut.
void TTlsSocket::WaitFor(bool Writing)
{
    pollfd wait{FSocket, static_cast<short>(Writing ? POLLOUT : POLLIN), 0};
    int rc;
    do
        rc = ::poll(&wait, 1, static_cast<int>(TimeOut.count()));
    while (rc < 0 && errno == EINTR);
    if (rc == 0)
        throw EZelError(QStringLiteral("The server %1 did not answer in time").arg(FHost));
    if (rc < 0)
        throw EZelError(QStringLiteral("Waiting for the server %1 failed: %2")
                            .arg(FHost, QString::fromUtf8(std::strerror(errno))));
}

void TTlsSocket::Receive()
{
    if (FSocket < 0)
        throw EZelError(QStringLiteral("Not connected"));
    char chunk[16384];
    for (;;) {
        if (FSsl) {
            // Tried before polling, because OpenSSL may already hold decrypted bytes that poll
            // cannot see on the socket.
            const int rc = SSL_read(FSsl, chunk, sizeof chunk);
            if (rc > 0) {
                FBuffer.append(chunk, rc);
                return;
            }
            const int error = SSL_get_error(FSsl, rc);
            if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
                WaitFor(error == SSL_ERROR_WANT_WRITE);
                continue;
            }
            throw EZelError(QStringLiteral("The server %1 closed the connection").arg(FHost));
        }
        const ssize_t rc = ::recv(FSocket, chunk, sizeof chunk, 0);
        if (rc > 0) {
            FBuffer.append(chunk, static_cast<qsizetype>(rc));
            return;
        }
        if (rc == 0)
            throw EZelError(QStringLiteral("The server %1 closed the connection").arg(FHost));
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            WaitFor(false);
            continue;
        }
        if (errno != EINTR)
            throw EZelError(QStringLiteral("Reading from %1 failed: %2")
                                .arg(FHost, QString::fromUtf8(std::strerror(errno))));
    }
}

QByteArray TTlsSocket::ReadLine(qsizetype MaxLine)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = FBuffer.indexOf('\n', from);
        if (end >= 0) {
            QByteArray line = FBuffer.left(end);
            FBuffer.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            return line;
        }
        if (FBuffer.size() > MaxLine)
            throw EZelError(
                QStringLiteral("The server %1 sent a line longer than %2 bytes").arg(FHost).arg(MaxLine));
        // The next search skips what was already scanned: after 100 bytes without a newline it
        // starts at 100.
        from = FBuffer.size();
        Receive();
    }
}

// Bytes past Count stay buffered for the next read. When Receive throws, the bytes collected so
// far stay too, as nothing is cut before Count is reached.
QByteArray TTlsSocket::ReadBytes(qsizetype Count)
{
    while (FBuffer.size() < Count)
        Receive();
    QByteArray data = FBuffer.left(Count);
    FBuffer.remove(0, Count);
    return data;
}

void TTlsSocket::Write(const QByteArray &Data)
{
    qsizetype sent = 0;
    while (sent < Data.size()) {
        if (FSsl) {
            const int rc = SSL_write(FSsl, Data.constData() + sent, static_cast<int>(Data.size() - sent));
            if (rc > 0) {
                sent += rc;
                continue;
            }
            // A wait leaves sent as it was, so SSL_write is repeated with the same data and
            // length, as OpenSSL demands of a retry.
            const int error = SSL_get_error(FSsl, rc);
            if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
                WaitFor(error == SSL_ERROR_WANT_WRITE);
                continue;
            }
            throw EZelError(QStringLiteral("Writing to %1 failed").arg(FHost));
        }
        // MSG_NOSIGNAL makes a write to a closed connection return an error instead of raising
        // SIGPIPE, which would by default end the process.
        const ssize_t rc =
            ::send(FSocket, Data.constData() + sent, static_cast<size_t>(Data.size() - sent), MSG_NOSIGNAL);
        // A part may be taken: with 600 of 1000 bytes sent, the next round offers 400 from offset
        // 600.
        if (rc >= 0) {
            sent += rc;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            WaitFor(true);
        } else if (errno != EINTR) {
            throw EZelError(QStringLiteral("Writing to %1 failed: %2")
                                .arg(FHost, QString::fromUtf8(std::strerror(errno))));
        }
    }
}

} // namespace ferrolin
