#pragma once

#include "TestEnv.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>

namespace ferrolin::test {

// Connection facts of a server that tests/servers started for this build (on 127.0.0.1).
struct ServerInfo
{
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString database;
    QString dsn; // data source in the test odbc.ini, with the logon included
};

// The running test servers, or nothing when their fixture did not start them.
std::optional<ServerInfo> postgresServer();
std::optional<ServerInfo> mariadbServer();
// Firebird: database is the path of the test database on the server.
std::optional<ServerInfo> firebirdServer();
// Any server by the name of its facts file (SERVERS_DIR/NAME.env), such as "dovecot-imaps".
std::optional<ServerInfo> serverFacts(const QString &Name);
// The certificate authority that signs every TLS test server (tests/servers/test-ca.sh).
QString testCaFile();

// Text for a test that cannot find its server: why, and how the fixtures start it.
QString missingServerText(const char *Server);

} // namespace ferrolin::test

// Skips the running test because Text's server does not run here, but fails it under CI, where
// every server must run. For test bodies and SetUp().
#define FERROLIN_SKIP_MISSING(Text)                                                                          \
    do {                                                                                                     \
        if (::ferrolin::test::underCI())                                                                     \
            FAIL() << (Text).toStdString();                                                                  \
        else                                                                                                 \
            GTEST_SKIP() << (Text).toStdString();                                                            \
    } while (false)

// Declares `var` as the facts of a running server; skips the test (FERROLIN_SKIP_MISSING) when the
// server is missing.
#define FERROLIN_REQUIRE_SERVER(var, lookup)                                                                 \
    const std::optional<::ferrolin::test::ServerInfo> var = (lookup);                                        \
    if (!var)                                                                                                \
    FERROLIN_SKIP_MISSING(::ferrolin::test::missingServerText(#lookup))
