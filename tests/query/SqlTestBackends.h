/*
 * Turns a backend named by TSqlBackend into the TReaderConnection a test works on, or into nothing
 * when its server is missing. The ODBC backends are looked up through odbcBackend, the native ones
 * through DbServerFor and their TDbKind. FERROLIN_REQUIRE_SQL_BACKEND wraps the lookup for a test;
 * it may leave the function through FAIL or GTEST_SKIP, so it belongs directly in a function that
 * returns void. FERROLIN_ALL_SQL_BACKENDS runs a suite on the six backends and takes the test
 * names from SqlBackendName.
 */
#pragma once

// The databases the workbench tests run against: the four native kinds on their real servers
// (SQLite on a temporary file) and SQLite through the ODBC driver, each as the reader connection
// the workbench is handed.

#include "platform/dbaccess/DbTestBackend.h"

#include "odbc/OdbcTestBackends.h"

namespace ferrolin::test {

// A new value needs its case in SqlBackendName, its place in FERROLIN_ALL_SQL_BACKENDS and its own
// branch in SqlBackendConnection, where the last choice takes whatever is left for Firebird.
enum class TSqlBackend
{
    PostgreSQL,
    MariaDB,
    SQLite,
    Firebird,
    OdbcSQLite,
    OdbcPostgreSQL
};

inline const char *SqlBackendName(TSqlBackend Backend)
{
    switch (Backend) {
    case TSqlBackend::PostgreSQL:
        return "PostgreSQL";
    case TSqlBackend::MariaDB:
        return "MariaDB";
    case TSqlBackend::SQLite:
        return "SQLite";
    case TSqlBackend::Firebird:
        return "Firebird";
    case TSqlBackend::OdbcSQLite:
        return "OdbcSQLite";
    case TSqlBackend::OdbcPostgreSQL:
        return "OdbcPostgreSQL";
    }
    // Reached only with a value outside the enum. It would not do as part of a test name, where
    // googletest allows letters, digits and underscores.
    return "?";
}

// The result becomes part of the test's name, so the names have to differ from each other within a
// suite.
inline std::string SqlBackendParamName(const testing::TestParamInfo<TSqlBackend> &Info)
{
    return SqlBackendName(Info.param);
}

// The connection of a backend; nothing when its server is not running.
inline std::optional<TReaderConnection> SqlBackendConnection(TSqlBackend Backend)
{
    // Handled before the native kinds, because the choice of TDbKind below has no place for ODBC
    // and would take both for Firebird.
    if (Backend == TSqlBackend::OdbcSQLite || Backend == TSqlBackend::OdbcPostgreSQL) {
        const OdbcBackend odbc =
            odbcBackend(QString::fromLatin1(Backend == TSqlBackend::OdbcSQLite ? "SQLite" : "PostgreSQL"));
        if (odbc.Missing)
            return std::nullopt;
        return odbc.readerConnection();
    }
    // MariaDB is reached as the MySql kind.
    const TDbKind kind = Backend == TSqlBackend::PostgreSQL ? TDbKind::PostgreSQL
                         : Backend == TSqlBackend::MariaDB  ? TDbKind::MySql
                         : Backend == TSqlBackend::SQLite   ? TDbKind::SQLite
                                                            : TDbKind::Firebird;
    const std::optional<ServerInfo> server = DbServerFor(kind);
    if (!server)
        return std::nullopt;
    TReaderConnection c;
    c.ConnectionType = DbSourceKind(kind);
    // Safe to dereference only after the check above, since DbServerFor may find no server.
    c.Logon = ConnectionLogonOf(kind, *server);
    c.Description = QString::fromLatin1(SqlBackendName(Backend));
    return c;
}

} // namespace ferrolin::test

// Declares `var` as the connection of a backend; skips the test when its server is missing, but
// fails it under CI.
#define FERROLIN_REQUIRE_SQL_BACKEND(var, backend)                                                           \
    const std::optional<::ferrolin::TReaderConnection> var =                                                 \
        ::ferrolin::test::SqlBackendConnection(backend);                                                     \
    if (!var) {                                                                                              \
        if (::ferrolin::test::underCI())                                                                     \
            FAIL() << ::ferrolin::test::missingServerText(::ferrolin::test::SqlBackendName(backend))         \
                          .toStdString();                                                                    \
        else                                                                                                 \
            GTEST_SKIP() << ::ferrolin::test::missingServerText(::ferrolin::test::SqlBackendName(backend))   \
                                .toStdString();                                                              \
    }

// Used at namespace scope, once for a suite, as the prefix AllKinds is fixed. The suite has to be
// a fixture whose parameter is TSqlBackend.
#define FERROLIN_ALL_SQL_BACKENDS(Suite)                                                                     \
    INSTANTIATE_TEST_SUITE_P(                                                                                \
        AllKinds, Suite,                                                                                     \
        testing::Values(ferrolin::test::TSqlBackend::PostgreSQL, ferrolin::test::TSqlBackend::MariaDB,       \
                        ferrolin::test::TSqlBackend::SQLite, ferrolin::test::TSqlBackend::Firebird,          \
                        ferrolin::test::TSqlBackend::OdbcSQLite,                                             \
                        ferrolin::test::TSqlBackend::OdbcPostgreSQL),                                        \
        ferrolin::test::SqlBackendParamName)
