#pragma once

// The real databases the ODBC tests run against, through their Debian drivers: SQLite3 (a file in
// a temporary folder), PostgreSQL and MariaDB (the test servers).

#include "foundation/ZelTypes.h"
#include "support/TestServers.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace ferrolin::test {

struct OdbcBackend
{
    QString Name;     // "SQLite", "PostgreSQL", "MariaDB"
    QString Dsn;      // data source name or complete connection string
    QString UserName; // empty with a connection string
    QString Password;
    QString TimestampType;
    bool Missing = false;

    // Reader and writer configurations of the ODBC kind for this database.
    TReaderConnection readerConnection() const;
    TWriterConnection writerConnection() const;
    // Runs the statements on a connection of their own; fails the test on an error.
    void exec(const QStringList &Statements) const;
};

// The backend of that name ("SQLite", "PostgreSQL", "MariaDB"); Missing when its server is not
// running.
OdbcBackend odbcBackend(const QString &Name);

} // namespace ferrolin::test

// Declares `var` as the backend of that name; skips, or fails under CI, when its server is missing.
#define FERROLIN_REQUIRE_BACKEND(var, name)                                                                  \
    const ::ferrolin::test::OdbcBackend var = ::ferrolin::test::odbcBackend(name);                           \
    if (var.Missing) {                                                                                       \
        if (::ferrolin::test::underCI())                                                                     \
            FAIL() << ::ferrolin::test::missingServerText(name).toStdString();                               \
        else                                                                                                 \
            GTEST_SKIP() << ::ferrolin::test::missingServerText(name).toStdString();                         \
    }
