/*
 * Runs a TLS listener whose accept thread starts one thread per connection, and each of those
 * reads requests, records them and sends back what the handler returns. The constructor makes the
 * certificates, loads them and starts listening before the accept thread exists, so a failure on
 * the way leaves only a reason behind. Handler, recorded requests and the connection lists are
 * shared between threads under one mutex. The destructor stops accepting first, then wakes and
 * joins the connection threads, and closes their sockets last.
 */
#include "support/FakeHttpsServer.h"

#include "connectors/HttpClient.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QProcess>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace ferrolin::test {

// The first match wins when a header was sent more than once.
QByteArray FakeRequest::header(const QByteArray &Name) const
{
    for (const auto &h : headers)
        if (h.first.compare(Name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

QByteArray FakeRequest::path() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

// For the target "/a?b=1" this gives "b=1" and path() gives "/a"; without a "?" the query is
// empty.
QByteArray FakeRequest::query() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

FakeResponse jsonReply(const QByteArray &Body, int Status)
{
    return FakeResponse{Status, "application/json", Body, {}};
}

FakeResponse xmlReply(const QByteArray &Body, int Status)
{
    return FakeResponse{Status, "text/xml", Body, {}};
}

struct FakeHttpsServer::Impl
{
    SSL_CTX *ctx = nullptr;
    int listenFd = -1;
    int port = 0;
    QString why;
    // Atomic because the accept and connection threads read it without taking the lock.
    std::atomic<bool> stopping{false};
    std::thread acceptThread;
    mutable std::mutex lock;
    std::vector<std::thread> connections;
    // Descriptors stay open here until the destructor has joined the threads, so a number cannot
    // be reused for another socket while it is still listed.
    std::vector<int> connectionFds;
    std::vector<FakeRequest> requests;
    Handler handler;

    void acceptLoop();
    void serve(int Fd);
    bool readRequest(SSL *Ssl, QByteArray &Buffer, FakeRequest &Request);
};

namespace {

QByteArray reasonOf(int Status)
{
    switch (Status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Blocks until data arrives; false covers both a closed connection and a TLS error, and ends the
// connection's loop.
bool readMore(SSL *Ssl, QByteArray &Buffer)
{
    char chunk[16384];
    const int n = SSL_read(Ssl, chunk, sizeof chunk);
    if (n <= 0)
        return false;
    Buffer.append(chunk, n);
    return true;
}

} // namespace

// Reads one request from Buffer, fetching more only when it runs short. Bytes beyond the request
// stay in Buffer for the next call, so the caller must keep the same buffer for the whole
// connection. Request must come in empty, since headers and chunks are appended to it.
bool FakeHttpsServer::Impl::readRequest(SSL *Ssl, QByteArray &Buffer, FakeRequest &Request)
{
    qsizetype end;
    while ((end = Buffer.indexOf("\r\n\r\n")) < 0)
        if (!readMore(Ssl, Buffer))
            return false;
    // Splitting at "\n" leaves a "\r" at the line ends, which the trimming below removes.
    const QList<QByteArray> lines = Buffer.left(end).split('\n');
    Buffer.remove(0, end + 4);
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    Request.method = first.value(0);
    Request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            Request.headers.push_back({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    if (Request.header("Transfer-Encoding").toLower() == "chunked") {
        for (;;) {
            qsizetype lineEnd;
            while ((lineEnd = Buffer.indexOf("\r\n")) < 0)
                if (!readMore(Ssl, Buffer))
                    return false;
            const qsizetype size = Buffer.left(lineEnd).toLongLong(nullptr, 16);
            // Waits for the size line, the data and the line break after each. For
            // "5\r\nhello\r\n", lineEnd is 1 and size is 5, so 10 bytes are needed and the data
            // starts at 3.
            while (Buffer.size() < lineEnd + 2 + size + 2)
                if (!readMore(Ssl, Buffer))
                    return false;
            Request.body += Buffer.mid(lineEnd + 2, size);
            Buffer.remove(0, lineEnd + 2 + size + 2);
            if (size == 0)
                return true;
        }
    }
    // Without a Content-Length the conversion gives 0, so the body is empty and nothing more is
    // read.
    const qsizetype length = Request.header("Content-Length").toLongLong();
    while (Buffer.size() < length)
        if (!readMore(Ssl, Buffer))
            return false;
    Request.body = Buffer.left(length);
    Buffer.remove(0, length);
    return true;
}

void FakeHttpsServer::Impl::serve(int Fd)
{
    SSL *ssl = SSL_new(ctx);
    SSL_set_fd(ssl, Fd);
    if (SSL_accept(ssl) == 1) {
        QByteArray buffer;
        FakeRequest request;
        while (!stopping && readRequest(ssl, buffer, request)) {
            Handler current;
            {
                // The handler is copied and called outside the lock, so it may itself call
                // requests() or setHandler(). With several connections open, it can run on several
                // threads at once.
                std::lock_guard<std::mutex> guard(lock);
                requests.push_back(request);
                current = handler;
            }
            FakeResponse response = current ? current(request) : jsonReply("{}", 404);
            QByteArray out =
                "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonOf(response.status) + "\r\n";
            if (!response.contentType.isEmpty())
                out += "Content-Type: " + response.contentType + "\r\n";
            for (const auto &h : response.headers)
                out += h.first + ": " + h.second + "\r\n";
            out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n" + response.body;
            if (SSL_write(ssl, out.constData(), int(out.size())) <= 0)
                break;
            request = FakeRequest();
        }
        SSL_shutdown(ssl);
    }
    // SSL_set_fd leaves the socket to its owner, so freeing ssl does not close it. The shutdown
    // tells the client that the connection is over, and the destructor closes the descriptor.
    SSL_free(ssl);
    ::shutdown(Fd, SHUT_RDWR);
}

void FakeHttpsServer::Impl::acceptLoop()
{
    for (;;) {
        const int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd < 0 || stopping) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        // Held while both lists grow, so descriptor and thread are added together.
        std::lock_guard<std::mutex> guard(lock);
        connectionFds.push_back(fd);
        connections.emplace_back([this, fd] { serve(fd); });
    }
}

FakeHttpsServer::FakeHttpsServer(const QStringList &HostNames)
    : d(std::make_unique<Impl>())
{
    // A client that drops a connection (a refused certificate) must not kill the test process.
    std::signal(SIGPIPE, SIG_IGN);
    QProcess ca;
    ca.start(QStringLiteral("bash"),
             QStringList{sourceDir() + QStringLiteral("/tests/servers/test-ca.sh"), serversDir()} +
                 HostNames);
    // Waits up to two minutes; a script that does not start or finish counts as failed too.
    if (!ca.waitForFinished(120000) || ca.exitCode() != 0) {
        d->why = QStringLiteral("test-ca.sh failed: ") + QString::fromLocal8Bit(ca.readAllStandardError());
        return;
    }
    const QByteArray dir = (serversDir() + QStringLiteral("/test-ca/")).toLocal8Bit();
    d->ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_set_min_proto_version(d->ctx, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate_chain_file(d->ctx, (dir + "server.crt").constData()) != 1 ||
        SSL_CTX_use_PrivateKey_file(d->ctx, (dir + "server.key").constData(), SSL_FILETYPE_PEM) != 1) {
        d->why = QStringLiteral("the test server certificate could not be loaded from ") +
                 QString::fromLocal8Bit(dir);
        return;
    }
    d->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which lets the system choose a free one; getsockname then writes the
    // chosen port back into address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(d->listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(d->listenFd, 16) != 0 ||
        ::getsockname(d->listenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        d->why = QStringLiteral("no listening socket on 127.0.0.1");
        return;
    }
    d->port = ntohs(address.sin_port);
    d->acceptThread = std::thread([this] { d->acceptLoop(); });
}

FakeHttpsServer::~FakeHttpsServer()
{
    // Must be set before the listener is shut down, so that a connection accepted at the last
    // moment is closed instead of served.
    d->stopping = true;
    if (d->listenFd >= 0) {
        ::shutdown(d->listenFd, SHUT_RDWR);
        if (d->acceptThread.joinable())
            d->acceptThread.join();
        ::close(d->listenFd);
    }
    {
        std::lock_guard<std::mutex> guard(d->lock);
        for (int fd : d->connectionFds)
            ::shutdown(fd, SHUT_RDWR);
    }
    // Joined without the lock, because a connection thread may still need it to record a request.
    // The accept thread has ended by now, so the list no longer grows.
    for (std::thread &t : d->connections)
        t.join();
    for (int fd : d->connectionFds)
        ::close(fd);
    if (d->ctx)
        SSL_CTX_free(d->ctx);
    // These settings are process-wide, so they are cleared even if another server has set them
    // since.
    THttpClient::SetConnectTo({});
    THttpClient::SetTrustedCaFile(QString());
}

// The port is set only after every step of the setup has succeeded.
bool FakeHttpsServer::started() const
{
    return d->port != 0;
}

QString FakeHttpsServer::why() const
{
    return d->why;
}

int FakeHttpsServer::port() const
{
    return d->port;
}

void FakeHttpsServer::setHandler(Handler Handler)
{
    std::lock_guard<std::mutex> guard(d->lock);
    d->handler = std::move(Handler);
}

// Returns a copy, which the test can walk through while connections go on recording.
std::vector<FakeRequest> FakeHttpsServer::requests() const
{
    std::lock_guard<std::mutex> guard(d->lock);
    return d->requests;
}

void FakeHttpsServer::clearRequests()
{
    std::lock_guard<std::mutex> guard(d->lock);
    d->requests.clear();
}

QString FakeHttpsServer::caFile()
{
    return serversDir() + QStringLiteral("/test-ca/ca.crt");
}

QString FakeHttpsServer::connectAll() const
{
    return QStringLiteral(":443:127.0.0.1:%1").arg(d->port);
}

// Call it only once started() is true, as the entry would otherwise name port 0.
void FakeHttpsServer::routeAllClients() const
{
    THttpClient::SetTrustedCaFile(caFile());
    THttpClient::SetConnectTo({connectAll()});
}

} // namespace ferrolin::test
