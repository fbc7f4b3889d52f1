#pragma once

// The databases the tests run against, one line each in the backend list (TestBackends.cpp): its
// name in test names and messages, its database kind and how a test reaches it, natively through
// the database-access layer or through its Debian ODBC driver, on the servers tests/servers/
// started (SQLite on a file of the test's own). A backend that does not run here skips its test,
// and fails it under CI.

#include "foundation/ZelAssert.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelTypesConnections.h"
#include "platform/dbaccess/DbAccess.h"
#include "support/TestServers.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ferrolin::test {

enum class TTestBackend
{
    PostgreSQL,
    MariaDB,
    SQLite,
    Firebird,
    OdbcSQLite,
    OdbcPostgreSQL,
    OdbcMariaDB
};

struct TestBackendEntry
{
    TTestBackend Backend;
    const char *Name;
    TDbKind Kind; // the database, also when it is reached through ODBC
    bool Odbc;
    // The source kind of the reader configuration that reaches it.
    TDataSourceType Source;
    // Through ODBC: the driver the connection text names; null: the server's data source in the
    // test odbc.ini.
    const char *OdbcDriver;
    // A column type that keeps a time of day to the millisecond.
    const char *TimestampType;
};

const TestBackendEntry &backendEntry(TTestBackend Backend);
const char *backendName(TTestBackend Backend);
// The backend that reaches a database kind natively.
TTestBackend nativeBackend(TDbKind Kind);
std::vector<TTestBackend> nativeBackends();
std::vector<TTestBackend> odbcBackends();

// Test names and messages show a backend by its name.
inline void PrintTo(TTestBackend Backend, std::ostream *Out)
{
    *Out << backendName(Backend);
}

inline std::string BackendParamName(const testing::TestParamInfo<TTestBackend> &Info)
{
    return backendName(Info.param);
}

// A backend as the running test reaches it.
struct BackendInfo
{
    TTestBackend Backend = TTestBackend::SQLite;
    QString Name;
    TDbKind Kind = TDbKind::SQLite;
    bool Odbc = false;
    QString TimestampType;
    // Its server (SQLite: database is the file).
    ServerInfo Server;
    // Through ODBC: the data source or connection text, and the logon beside it.
    QString Dsn;
    QString UserName;
    QString Password;
    // Why the backend does not run here; empty when it does.
    QString Missing;

    // Reader and writer configurations that reach this backend.
    TReaderConnection readerConnection() const;
    TWriterConnection writerConnection() const;
    // Through ODBC: runs the statements on a connection of their own; fails the test on an error.
    void exec(const QStringList &Statements) const;
};

BackendInfo backendInfo(TTestBackend Backend);

inline TDbLogon LogonOf(const ServerInfo &Info)
{
    TDbLogon logon;
    logon.Server = Info.host;
    logon.Port = Info.port;
    logon.Database = Info.database;
    logon.UserName = Info.user;
    logon.Password = Info.password;
    return logon;
}

// The source kind that reads a database kind natively; the target kind of the same ordinal names
// the same database.
TDataSourceType DbSourceKind(TDbKind Kind);

inline TDataTargetType DbTargetKind(TDbKind Kind)
{
    return static_cast<TDataTargetType>(static_cast<int>(DbSourceKind(Kind)));
}

// The database text of a reader or writer configuration: Firebird names its server in it.
inline QString DbDatabaseText(TDbKind Kind, const ServerInfo &Info)
{
    if (Kind == TDbKind::Firebird)
        return QStringLiteral("%1/%2:%3").arg(Info.host).arg(Info.port).arg(Info.database);
    return Info.database;
}

// The logon of a reader or writer configuration on a test server.
inline TConnectionLogon ConnectionLogonOf(TDbKind Kind, const ServerInfo &Info)
{
    TConnectionLogon logon;
    logon.Server = Info.host;
    logon.Database = DbDatabaseText(Kind, Info);
    logon.UserName = Info.user;
    logon.Password = Info.password;
    logon.Port = Info.port;
    return logon;
}

// The statement that gives the session's own number, and the statement another session ends it
// with.
inline QString OwnSessionSql(TDbKind Kind)
{
    return Kind == TDbKind::PostgreSQL ? QStringLiteral("select pg_backend_pid()")
           : Kind == TDbKind::MySql    ? QStringLiteral("select connection_id()")
                                       : QStringLiteral("select current_connection from rdb$database");
}

inline QString EndSessionSql(TDbKind Kind, const QString &Session)
{
    return Kind == TDbKind::PostgreSQL ? QStringLiteral("select pg_terminate_backend(%1)").arg(Session)
           : Kind == TDbKind::MySql
               ? QStringLiteral("kill connection %1").arg(Session)
               : QStringLiteral("delete from mon$attachments where mon$attachment_id = %1").arg(Session);
}

// The sessions, but the asking one, whose statement on Table (as its text names it, in lower case
// but on Firebird) has waited for a lock, or run for a second or more where the server does not
// say what it waits on: a statement of a test's load that waits on a row the test holds.
inline QString WaitingSessionsSql(TDbKind Kind, const QString &Table)
{
    if (Kind == TDbKind::PostgreSQL)
        return QStringLiteral("select pid from pg_stat_activity where wait_event_type = 'Lock' and "
                              "pid <> pg_backend_pid() and lower(query) like '%%1%'")
            .arg(Table);
    if (Kind == TDbKind::MySql)
        return QStringLiteral("select id from information_schema.processlist where command = 'Query' and "
                              "time >= 1 and id <> connection_id() and lower(info) like '%%1%'")
            .arg(Table);
    return QStringLiteral("select mon$attachment_id from mon$statements where mon$state = 1 and "
                          "mon$attachment_id <> current_connection and datediff(second from mon$timestamp "
                          "to current_timestamp) >= 1 and mon$sql_text containing '%1'")
        .arg(Table);
}

// A table of the running test's own, "Prefix_" and a short hash of the test's name: the tests run
// in parallel against one server of each kind.
inline QString TestTable(const char *Prefix)
{
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    const QByteArray name = QByteArray(info->test_suite_name()) + '.' + info->name();
    return QString::fromLatin1(Prefix) + QLatin1Char('_') + QString::number(qHash(name, 0) % 0xFFFFFFu, 16);
}

} // namespace ferrolin::test

// Declares `var` as the BackendInfo of a backend; skips the test, or fails it under CI, when the
// backend does not run here. For test bodies and SetUp().
#define FERROLIN_REQUIRE_BACKEND(var, backend)                                                               \
    const ::ferrolin::test::BackendInfo var = ::ferrolin::test::backendInfo(backend);                        \
    if (!var.Missing.isEmpty())                                                                              \
    FERROLIN_SKIP_MISSING(var.Missing)

namespace ferrolin::test {

// A test on one native backend: the connection is open in SetUp.
class DbBackendTest : public testing::TestWithParam<TTestBackend>
{
protected:
    void SetUp() override
    {
        FERROLIN_REQUIRE_BACKEND(backend, GetParam());
        FERROLIN_ASSERT(!backend.Odbc, "the connection is the database-access layer's own");
        Server = backend.Server;
        Db = TDbConnection::Open(backend.Kind, LogonOf(Server));
    }

    TDbKind Kind() const { return backendEntry(GetParam()).Kind; }
    // Runs Sql and ignores a failure (dropping what may not exist).
    void TryExec(const QString &Sql)
    {
        try {
            Db->ExecDirect(Sql);
        } catch (const EDbError &) {
        }
    }
    // Drops Table when it exists and creates it from Columns.
    void Recreate(const QString &Table, const QString &Columns)
    {
        TryExec(QStringLiteral("drop table ") + Table);
        Db->ExecDirect(QStringLiteral("create table %1 (%2)").arg(Table, Columns));
    }
    // The first column of every row of Sql, null as "<null>".
    QStringList Column(const QString &Sql)
    {
        QStringList values;
        std::unique_ptr<TDbQuery> q = Db->Query(Sql);
        while (q->Next())
            values << (q->IsNull(0) ? QStringLiteral("<null>") : q->Text(0));
        return values;
    }

    ServerInfo Server;
    std::unique_ptr<TDbConnection> Db;
};

// A test on one native backend that reads and writes values by the fixed English regional
// settings; the fixture's own set-up (SetUpConnected) runs once the connection is open.
class DbEnglishBackendTest : public DbBackendTest
{
protected:
    void SetUp() final
    {
        DbBackendTest::SetUp();
        if (!Db)
            return;
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        SetUpConnected();
    }

    virtual void SetUpConnected() = 0;
};

} // namespace ferrolin::test

// Every native backend, every backend through ODBC, and the sessions of the workbench (the native
// backends and ODBC on SQLite and PostgreSQL).
#define FERROLIN_NATIVE_BACKENDS(Suite)                                                                      \
    INSTANTIATE_TEST_SUITE_P(AllKinds, Suite, testing::ValuesIn(::ferrolin::test::nativeBackends()),         \
                             ::ferrolin::test::BackendParamName)
#define FERROLIN_ODBC_BACKENDS(Suite)                                                                        \
    INSTANTIATE_TEST_SUITE_P(Drivers, Suite, testing::ValuesIn(::ferrolin::test::odbcBackends()),            \
                             ::ferrolin::test::BackendParamName)
#define FERROLIN_SQL_BACKENDS(Suite)                                                                         \
    INSTANTIATE_TEST_SUITE_P(                                                                                \
        AllKinds, Suite,                                                                                     \
        testing::Values(::ferrolin::test::TTestBackend::PostgreSQL, ::ferrolin::test::TTestBackend::MariaDB, \
                        ::ferrolin::test::TTestBackend::SQLite, ::ferrolin::test::TTestBackend::Firebird,    \
                        ::ferrolin::test::TTestBackend::OdbcSQLite,                                          \
                        ::ferrolin::test::TTestBackend::OdbcPostgreSQL),                                     \
        ::ferrolin::test::BackendParamName)
