#pragma once

// What the tests of the interactive sign-ins need: a Qt application object for the loopback
// listener, and a browser that follows the sign-in address and comes back to the program's
// redirect address, on a thread of its own while the program waits.

#include "connectors/HttpClient.h"

#include <QCoreApplication>
#include <QUrl>
#include <QUrlQuery>

#include <thread>

namespace ferrolin::test {

inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "test_webservices";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// The browser: reads the sign-in address and answers the redirect address with Code and the state
// it was given (or WrongState when set).
class FakeBrowser
{
public:
    void open(const QString &Address, const QString &Code, const QString &WrongState = QString())
    {
        signInAddress = Address;
        const QUrlQuery query(QUrl(Address).query());
        state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        challenge = query.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded);
        redirect = query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
        const QString answer = redirect + QStringLiteral("?code=") +
                               QString::fromLatin1(QUrl::toPercentEncoding(Code)) +
                               QStringLiteral("&state=") + (WrongState.isEmpty() ? state : WrongState);
        worker = std::thread([answer] {
            THttpRequest request;
            request.Url = answer;
            request.AllowPlainHttp = true;
            try {
                THttpClient().Send(request);
            } catch (...) {
            }
        });
    }
    ~FakeBrowser()
    {
        if (worker.joinable())
            worker.join();
    }

    QString signInAddress;
    QString state;
    QString challenge;
    QString redirect;

private:
    std::thread worker;
};

} // namespace ferrolin::test
