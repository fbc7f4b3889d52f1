#pragma once

// The four backends of the database-access layer against their real servers (SQLite on a
// temporary file), for tests that run one case on each.

#include "foundation/ZelTypesConnections.h"
#include "platform/dbaccess/DbAccess.h"
#include "support/TestServers.h"

#include <QFile>

#include <gtest/gtest.h>

namespace ferrolin::test {

inline const char *DbKindName(TDbKind Kind)
{
    switch (Kind) {
    case TDbKind::PostgreSQL:
        return "PostgreSQL";
    case TDbKind::MySql:
        return "MariaDB";
    case TDbKind::SQLite:
        return "SQLite";
    case TDbKind::Firebird:
        return "Firebird";
    case TDbKind::Odbc:
        return "ODBC";
    case TDbKind::Oracle:
        return "Oracle";
    }
    return "?";
}

} // namespace ferrolin::test

namespace ferrolin {
// Test names and messages show the kind by its name.
inline void PrintTo(TDbKind Kind, std::ostream *Out)
{
    *Out << test::DbKindName(Kind);
}
} // namespace ferrolin

namespace ferrolin::test {

inline std::optional<ServerInfo> DbServerFor(TDbKind Kind)
{
    switch (Kind) {
    case TDbKind::PostgreSQL:
        return postgresServer();
    case TDbKind::MySql:
        return mariadbServer();
    case TDbKind::Firebird:
        return firebirdServer();
    case TDbKind::SQLite: {
        ServerInfo info;
        info.database = makeTempDir() + QStringLiteral("/test.db");
        QFile file(info.database);
        file.open(QIODevice::WriteOnly);
        return info;
    }
    case TDbKind::Odbc:
    case TDbKind::Oracle:
        break;
    }
    return std::nullopt;
}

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

// The source kind of a backend; the target kind of the same ordinal names the same database.
inline TDataSourceType DbSourceKind(TDbKind Kind)
{
    switch (Kind) {
    case TDbKind::PostgreSQL:
        return dsPostgreSQL;
    case TDbKind::MySql:
        return dsMySql;
    case TDbKind::Firebird:
        return dsInterbase;
    case TDbKind::SQLite:
        return dsSqLite;
    case TDbKind::Odbc:
        return dsODBC;
    case TDbKind::Oracle:
        return dsOracle;
    }
    return dsNone;
}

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

// A table of the running test's own, "Prefix_" and a short hash of the test's name: the tests run
// in parallel against one server of each kind.
inline QString TestTable(const char *Prefix)
{
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    const QByteArray name = QByteArray(info->test_suite_name()) + '.' + info->name();
    return QString::fromLatin1(Prefix) + QLatin1Char('_') + QString::number(qHash(name, 0) % 0xFFFFFFu, 16);
}

// A test on one backend: the connection is open in SetUp.
class DbBackendTest : public testing::TestWithParam<TDbKind>
{
protected:
    void SetUp() override
    {
        FERROLIN_REQUIRE_SERVER(info, DbServerFor(GetParam()));
        Server = *info;
        Db = TDbConnection::Open(GetParam(), LogonOf(Server));
    }

    TDbKind Kind() const { return GetParam(); }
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

inline std::string DbKindParamName(const testing::TestParamInfo<TDbKind> &Info)
{
    return DbKindName(Info.param);
}

#define FERROLIN_ALL_DB_KINDS(Suite)                                                                         \
    INSTANTIATE_TEST_SUITE_P(AllKinds, Suite,                                                                \
                             testing::Values(ferrolin::TDbKind::PostgreSQL, ferrolin::TDbKind::MySql,        \
                                             ferrolin::TDbKind::SQLite, ferrolin::TDbKind::Firebird),        \
                             ferrolin::test::DbKindParamName)

} // namespace ferrolin::test
