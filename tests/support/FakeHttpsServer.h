#pragma once

// A small HTTPS/1.1 server inside the test process, for clients of web services that cannot be
// reached from here. It listens on 127.0.0.1 on a free port with the server certificate of the test
// certificate authority (tests/servers/test-ca.sh), answers every request through the test's
// handler and records what it received. Clients reach it under the service's own host name through
// THttpClient::SetConnectTo, so certificate and host-name checks stay on.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace ferrolin::test {

struct FakeRequest
{
    QByteArray method;
    QByteArray target; // path and query as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &Name) const; // case-insensitive; empty when missing
    QByteArray path() const;                         // target without the query
    QByteArray query() const;                        // after "?", still encoded
};

struct FakeResponse
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

FakeResponse jsonReply(const QByteArray &Body, int Status = 200);
FakeResponse xmlReply(const QByteArray &Body, int Status = 200);

class FakeHttpsServer
{
public:
    using Handler = std::function<FakeResponse(const FakeRequest &)>;

    // Host names the certificate must hold besides localhost and 127.0.0.1.
    explicit FakeHttpsServer(const QStringList &HostNames = {});
    ~FakeHttpsServer();

    // False (with why()) when the certificate or the listener could not be set up.
    bool started() const;
    QString why() const;
    int port() const;

    void setHandler(Handler Handler);
    std::vector<FakeRequest> requests() const;
    void clearRequests();

    // The test CA's certificate, and the connect-to entry that sends every host on port 443 here.
    static QString caFile();
    QString connectAll() const;

    // Points every THttpClient of the process at this server and trusts the test CA.
    void routeAllClients() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ferrolin::test

// Declares `var` as a started FakeHttpsServer for the given host names; fails the test when it
// cannot start (also outside CI: it needs nothing but openssl).
#define FERROLIN_FAKE_HTTPS(var, ...)                                                                        \
    ::ferrolin::test::FakeHttpsServer var{__VA_ARGS__};                                                      \
    ASSERT_TRUE(var.started()) << var.why().toStdString();                                                   \
    var.routeAllClients()
