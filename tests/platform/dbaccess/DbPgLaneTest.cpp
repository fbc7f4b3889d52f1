// PostgreSQL's lanes of a load against the real server: a second connection like the first, with
// its session settings, and the tables whose batches may run on several connections at once.
#include "support/TestBackends.h"

#include "platform/dbaccess/DbPostgres.h"
#include "platform/dbaccess/DbPostgresCopy.h"
#include "support/QStringPrinter.h"

#include <set>

namespace ferrolin::test {
namespace {

class DbPgLaneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        FERROLIN_REQUIRE_BACKEND(pg, TTestBackend::PostgreSQL);
        Server = pg.Server;
        Db = TDbConnection::Open(pg.Kind, LogonOf(Server));
    }

    TPgConnection &Pg() { return static_cast<TPgConnection &>(*Db); }

    void TryExec(const QString &Sql)
    {
        try {
            Db->ExecDirect(Sql);
        } catch (const EDbError &) {
        }
    }

    static QString One(TDbConnection &Connection, const QString &Sql)
    {
        const std::unique_ptr<TDbQuery> q = Connection.QueryText(Sql);
        EXPECT_TRUE(q->Next()) << Sql.toStdString();
        return q->Text(0);
    }

    ServerInfo Server;
    std::unique_ptr<TDbConnection> Db;
};

TEST_F(DbPgLaneTest, ALaneIsAnotherSessionWithTheSettingsThatChangeWhatAValueMeans)
{
    const QString schema = TestTable("dba_lane_schema");
    TryExec(QStringLiteral("drop schema %1 cascade").arg(schema));
    Db->ExecDirect(QStringLiteral("create schema %1").arg(schema));
    Db->ExecDirect(QStringLiteral("create table %1.lane_only (v text)").arg(schema));
    Db->ExecDirect(QStringLiteral("set search_path to %1, public").arg(schema));
    Db->ExecDirect(QStringLiteral("set datestyle to German, DMY"));
    Db->ExecDirect(QStringLiteral("set timezone to 'Asia/Tokyo'"));
    Db->ExecDirect(QStringLiteral("set standard_conforming_strings to off"));
    Db->ExecDirect(QStringLiteral("set client_encoding to 'LATIN1'"));
    Db->ExecDirect(QStringLiteral("set lock_timeout to 1234"));
    const std::unique_ptr<TPgConnection> lane = Pg().OpenLane();
    ASSERT_TRUE(lane);
    EXPECT_NE(One(*lane, QStringLiteral("select pg_backend_pid()")),
              One(*Db, QStringLiteral("select pg_backend_pid()")));
    for (const char *setting : {"DateStyle", "search_path", "TimeZone", "standard_conforming_strings",
                                "client_encoding", "lock_timeout"}) {
        const QString sql = QStringLiteral("select current_setting('%1')").arg(QLatin1String(setting));
        EXPECT_EQ(One(*lane, sql), One(*Db, sql)) << setting;
    }
    // The lane reads a date as the first connection does, and finds the table by the same path.
    lane->ExecDirect(QStringLiteral("insert into lane_only values ('01.02.2024'::date::text)"));
    EXPECT_EQ(One(*Db, QStringLiteral("select v from lane_only")), QStringLiteral("01.02.2024"));
    EXPECT_EQ(One(*Db, QStringLiteral("select to_char(v::date, 'YYYY-MM-DD') from lane_only")),
              QStringLiteral("2024-02-01"));
    Db->ExecDirect(QStringLiteral("set search_path to public"));
    Db->ExecDirect(QStringLiteral("drop schema %1 cascade").arg(schema));
}

TEST_F(DbPgLaneTest, ALaneThatCannotLogOnRaisesWithoutThePassword)
{
    const QString role = TestTable("dba_lane_role");
    const QString password = QStringLiteral("lane-secret-4711");
    TryExec(QStringLiteral("drop role %1").arg(role));
    Db->ExecDirect(QStringLiteral("create role %1 login password '%2'").arg(role, password));
    TDbLogon logon = LogonOf(Server);
    logon.UserName = role;
    logon.Password = password;
    {
        std::unique_ptr<TDbConnection> owner = TDbConnection::Open(TDbKind::PostgreSQL, logon);
        EXPECT_TRUE(static_cast<TPgConnection &>(*owner).OpenLane());
        Db->ExecDirect(QStringLiteral("alter role %1 password 'changed'").arg(role));
        try {
            static_cast<TPgConnection &>(*owner).OpenLane();
            ADD_FAILURE() << "a lane logged on with a password that no longer works";
        } catch (const EDbError &e) {
            EXPECT_TRUE(e.message().contains(role)) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(password)) << e.message().toStdString();
        }
        EXPECT_TRUE(owner->Alive());
        // A load then runs on the one connection it has, and its log says why.
        Db->ExecDirect(QStringLiteral("drop table if exists %1_t").arg(role));
        Db->ExecDirect(QStringLiteral("create table %1_t (id int)").arg(role));
        Db->ExecDirect(QStringLiteral("grant select, insert on %1_t to %1").arg(role));
        TDbLoaderOptions options;
        options.Lanes = 3;
        options.BatchRows = 1;
        std::unique_ptr<TDbLoader> loader = owner->CreateLoader(role + QStringLiteral("_t"), {}, options);
        for (qint64 row = 1; row <= 2; ++row) {
            loader->SetText(0, QStringLiteral("7"));
            loader->EndRow(row);
        }
        loader->Finish();
        EXPECT_EQ(loader->RowsWritten(), 2);
        EXPECT_EQ(static_cast<TPgCopyLoader &>(*loader).Lanes(), 1);
        EXPECT_TRUE(loader->LanesNote().contains(role)) << loader->LanesNote().toStdString();
        EXPECT_FALSE(loader->LanesNote().contains(password));
        loader.reset();
        Db->ExecDirect(QStringLiteral("drop table %1_t").arg(role));
    }
    Db->ExecDirect(QStringLiteral("drop role %1").arg(role));
}

std::vector<TDbColumn> Named(const QStringList &Names)
{
    std::vector<TDbColumn> columns(static_cast<size_t>(Names.size()));
    for (qsizetype i = 0; i < Names.size(); ++i)
        columns[static_cast<size_t>(i)].Name = Names.at(i);
    return columns;
}

TEST_F(DbPgLaneTest, BatchesRunOnSeveralConnectionsOnlyWhereNothingDependsOnTheirOrder)
{
    const QString t = TestTable("dba_lanesafe");
    struct TCase
    {
        const char *Name;
        // The table and what goes with it ("T" stands for the table's name).
        const char *Sql;
        QStringList Loaded;
        // Empty where the batches may run at once, else a word of the reason.
        const char *Reason;
    };
    const TCase cases[] = {
        {"plain", "create table T (id int primary key, v text)", {"id", "v"}, ""},
        {"a default of its own",
         "create table T (id int, v text default 'x', d date default now())",
         {"id"},
         ""},
        {"unlogged", "create unlogged table T (id int, v text)", {"id", "v"}, ""},
        // A foreign key's checks are the server's own triggers.
        {"foreign key",
         "create table T (id int primary key, parent int references T (id))",
         {"id", "parent"},
         ""},
        {"serial, loaded", "create table T (id serial, v text)", {"id", "v"}, ""},
        {"serial, left out", "create table T (id serial, v text)", {"v"}, "column id"},
        {"a sequence in an expression",
         "create sequence T_seq; create table T (k text default 'k' || nextval('T_seq'), v text)",
         {"v"},
         "column k"},
        {"identity, left out",
         "create table T (id int generated by default as identity, v text)",
         {"v"},
         "column id"},
        {"identity, loaded",
         "create table T (id int generated by default as identity, v text)",
         {"id", "v"},
         ""},
        {"a generated column",
         "create table T (id int, twice int generated always as (id * 2) stored)",
         {"id"},
         ""},
        {"a trigger",
         "create table T (id int, v text); create function T_f() returns trigger language plpgsql as "
         "'begin return new; end'; create trigger T_t before insert on T for each row execute function T_f()",
         {"id", "v"},
         "triggers"},
        {"a statement trigger",
         "create table T (id int, v text); create function T_f() returns trigger language plpgsql as "
         "'begin return null; end'; create trigger T_t after insert on T execute function T_f()",
         {"id", "v"},
         "triggers"},
        {"a trigger on a partition",
         "create table T (id int, v text) partition by range (id); create table T_p partition of T for "
         "values from (0) to (100); create function T_f() returns trigger language plpgsql as 'begin return "
         "new; end'; create trigger T_t before insert on T_p for each row execute function T_f()",
         {"id", "v"},
         "triggers"},
        {"partitions",
         "create table T (id int, v text) partition by range (id); create table T_p partition of T for "
         "values from (0) to (100)",
         {"id", "v"},
         ""},
        {"a rule",
         "create table T (id int, v text); create table T_log (id int); create rule T_r as on insert to T "
         "do also insert into T_log values (new.id)",
         {"id", "v"},
         "rules"},
        {"temporary", "create temporary table T (id int, v text)", {"id", "v"}, "temporary"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TDbConnection> db = TDbConnection::Open(TDbKind::PostgreSQL, LogonOf(Server));
        for (const QString &drop : {QStringLiteral("drop table if exists T, T_log cascade"),
                                    QStringLiteral("drop function if exists T_f()"),
                                    QStringLiteral("drop sequence if exists T_seq")})
            db->ExecDirect(QString(drop).replace(QLatin1Char('T'), t));
        db->ExecDirect(QString::fromLatin1(c.Sql).replace(QLatin1Char('T'), t));
        QString reason;
        const bool safe = static_cast<TPgConnection &>(*db).LaneSafe(t, Named(c.Loaded), reason);
        EXPECT_EQ(safe, !*c.Reason) << reason.toStdString();
        EXPECT_TRUE(reason.contains(QLatin1String(c.Reason))) << reason.toStdString();
        // The loader asks the same, and its log says why it keeps to one connection.
        TDbLoaderOptions options;
        options.Lanes = 3;
        options.BatchRows = 1;
        std::unique_ptr<TDbLoader> loader = db->CreateLoader(t, c.Loaded, options);
        // The connections are chosen at the first full batch; what the rows of nulls come to does
        // not matter here.
        loader->OnRowFailed = [](qint64, const QString &) {};
        loader->EndRow(1);
        loader->EndRow(2);
        loader->Finish();
        EXPECT_EQ(static_cast<TPgCopyLoader &>(*loader).Lanes(), safe ? 3 : 1);
        EXPECT_EQ(loader->LanesNote().isEmpty(), safe) << loader->LanesNote().toStdString();
    }
    // The load would run in the connection's transaction, which another connection cannot see.
    std::unique_ptr<TDbConnection> db = TDbConnection::Open(TDbKind::PostgreSQL, LogonOf(Server));
    db->ExecDirect(QStringLiteral("drop table if exists %1 cascade").arg(t));
    db->ExecDirect(QStringLiteral("create table %1 (id int)").arg(t));
    db->StartTransaction();
    QString reason;
    EXPECT_FALSE(static_cast<TPgConnection &>(*db).LaneSafe(t, Named({"id"}), reason));
    EXPECT_TRUE(reason.contains(QLatin1String("transaction"))) << reason.toStdString();
    db->Rollback();
    db->ExecDirect(QStringLiteral("drop table %1").arg(t));
}

// The loads of these tests on one connection and on three.
class DbPgLanesLoadTest : public DbPgLaneTest, public testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        DbPgLaneTest::SetUp();
        if (IsSkipped())
            return;
        TryExec(QStringLiteral("drop table %1").arg(Table));
        Db->ExecDirect(QStringLiteral("create table %1 (id int primary key, v text)").arg(Table));
    }

    // A loader of Table on a connection of its own, in batches of BatchRows, on GetParam() lanes.
    std::unique_ptr<TDbLoader> Loader(int BatchRows, bool TextMode = true)
    {
        Owner = TDbConnection::Open(TDbKind::PostgreSQL, LogonOf(Server));
        TDbLoaderOptions options;
        options.BatchRows = BatchRows;
        options.TextMode = TextMode;
        options.Lanes = GetParam();
        std::unique_ptr<TDbLoader> loader = Owner->CreateLoader(Table, {}, options);
        loader->OnRowFailed = [this](qint64 Tag, const QString &Message) {
            Failed.push_back(Tag);
            EXPECT_FALSE(Message.isEmpty());
        };
        return loader;
    }

    static void EndRow(TDbLoader &Loader, int Id, qint64 Tag)
    {
        Loader.SetText(0, QString::number(Id));
        Loader.SetText(1, QStringLiteral("r%1").arg(Tag));
        Loader.EndRow(Tag);
    }

    qint64 Count() { return One(*Db, QStringLiteral("select count(*) from %1").arg(Table)).toLongLong(); }

    QString Table = TestTable("dba_lanes");
    std::unique_ptr<TDbConnection> Owner;
    std::vector<qint64> Failed;
};

// Each fifth row repeats the key of a row of an earlier batch, which may still be open on another
// lane: the later row is the one refused, as one batch after the other would have it.
TEST_P(DbPgLanesLoadTest, ARowRepeatingTheKeyOfAnEarlierBatchIsTheOneRefused)
{
    std::unique_ptr<TDbLoader> loader = Loader(2);
    std::vector<qint64> refused;
    for (int row = 1; row <= 60; ++row) {
        EndRow(*loader, row % 5 == 0 ? row - 3 : row, row);
        if (row % 5 == 0)
            refused.push_back(row);
    }
    loader->Finish();
    EXPECT_EQ(static_cast<TPgCopyLoader &>(*loader).Lanes(), GetParam());
    EXPECT_EQ(Failed, refused);
    EXPECT_EQ(loader->RowsWritten(), 48);
    EXPECT_EQ(loader->PendingRows(), 0);
    EXPECT_EQ(Count(), 48);
    EXPECT_EQ(One(*Db, QStringLiteral("select count(*) from %1 where v = 'r' || id").arg(Table)),
              QStringLiteral("48"));
}

// In binary format a key that is no number is refused before it is sent, a repeated key by the
// server: the refusals come in the rows' order all the same. The fourth batch is refused whole
// before it is sent, and leaves its lane ready for the next.
TEST_P(DbPgLanesLoadTest, RowsRefusedBeforeTheyAreSentAndByTheServerComeInRowOrder)
{
    std::unique_ptr<TDbLoader> loader = Loader(3, false);
    ASSERT_TRUE(static_cast<TPgCopyLoader &>(*loader).Binary());
    std::set<int> written;
    std::vector<qint64> refused;
    for (int row = 1; row <= 40; ++row) {
        const bool number = row % 7 != 0 && (row < 10 || row > 12);
        const int id = row % 5 == 0 ? row - 1 : row;
        loader->SetText(0, number ? QString::number(id) : QStringLiteral("x%1").arg(row));
        loader->SetText(1, QStringLiteral("r%1").arg(row));
        loader->EndRow(row);
        if (number && written.insert(id).second)
            continue;
        refused.push_back(row);
    }
    loader->Finish();
    EXPECT_EQ(Failed, refused);
    EXPECT_EQ(loader->RowsWritten(), static_cast<qint64>(written.size()));
    EXPECT_EQ(Count(), static_cast<qint64>(written.size()));
    EXPECT_EQ(loader->PendingRows(), 0);
}

// The server ends the load's sessions midway: the rows it did not commit are never counted written
// nor refused; they stay pending.
TEST_P(DbPgLanesLoadTest, RowsOfALostConnectionStayPending)
{
    std::unique_ptr<TDbLoader> loader = Loader(50);
    // The session of the loader's own connection ends while batches are on their way; the lanes
    // beside it go on until a batch of its comes.
    const QString owner = One(*Owner, QStringLiteral("select pg_backend_pid()"));
    qint64 ended = 0;
    bool raised = false;
    try {
        for (int row = 1; row <= 40000; ++row) {
            // A row ended is the loader's, also when its batch raises.
            ++ended;
            EndRow(*loader, row, row);
            if (row == 1000) {
                EXPECT_EQ(One(*Db, QStringLiteral("select pg_terminate_backend(%1)").arg(owner)),
                          QStringLiteral("True"));
            }
        }
        loader->Finish();
    } catch (const EDbError &) {
        raised = true;
    }
    EXPECT_TRUE(raised);
    EXPECT_TRUE(Failed.empty());
    EXPECT_EQ(loader->RowsWritten() + loader->PendingRows(), ended);
    // A commit the server made just before it ended the session may not have been heard of.
    EXPECT_LE(loader->RowsWritten(), Count());
    EXPECT_LE(Count(), ended);
    EXPECT_LT(loader->RowsWritten(), ended);
}

// The server refuses the COPY of every batch at its start (the table is gone): the failure
// reaches the owner from whichever lane met it, and no row is counted.
TEST_P(DbPgLanesLoadTest, ACopyRefusedAtItsStartRaises)
{
    std::unique_ptr<TDbLoader> loader = Loader(3);
    Db->ExecDirect(QStringLiteral("alter table %1 rename to %1_gone").arg(Table));
    qint64 ended = 0;
    try {
        for (int row = 1; row <= 30; ++row) {
            ++ended;
            EndRow(*loader, row, row);
        }
        loader->Finish();
        ADD_FAILURE() << "the load ended without its table";
    } catch (const EDbError &e) {
        EXPECT_TRUE(e.message().contains(Table)) << e.message().toStdString();
    }
    EXPECT_TRUE(Failed.empty());
    EXPECT_EQ(loader->RowsWritten(), 0);
    EXPECT_EQ(loader->PendingRows(), ended);
    Db->ExecDirect(QStringLiteral("drop table %1_gone").arg(Table));
}

INSTANTIATE_TEST_SUITE_P(Lanes, DbPgLanesLoadTest, testing::Values(1, 3),
                         [](const testing::TestParamInfo<int> &Info) {
                             return std::to_string(Info.param) + "Lanes";
                         });

} // namespace
} // namespace ferrolin::test
