// MariaDB connections beside a loader's own (lanes) against the real server: what a lane takes
// over from its owner, the tables whose loads must stay on one connection (and a load that does),
// a lane the server refuses.
#include "support/TestBackends.h"

#include "platform/dbaccess/DbMariaDb.h"
#include "platform/dbaccess/DbMariaDbLoader.h"
#include "support/QStringPrinter.h"

namespace ferrolin::test {
namespace {

// Drives a MariaDB connection against a running server to pin down how a load may spread over
// further connections. SetUp logs on one owner connection, and the tests then ask it either for a
// lane or for its verdict on a table. The same text query read on two connections shows whether
// they agree. A verdict or a refusal comes back with a reason, which the tests inspect as closely
// as the answer itself. Objects are created on the server under names from TestTable, so a test
// drops what an earlier run may have left before it creates its own.
class DbMariaDbLaneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        FERROLIN_REQUIRE_BACKEND(my, TTestBackend::MariaDB);
        // Kept beside the owner because the tests open further connections to the same server.
        Server = my.Server;
        Owner = std::make_unique<TMariaDbConnection>(LogonOf(Server));
    }

    // Reads the first row only. NULL becomes "<null>", so that a null cell and an empty one do not
    // compare as equal.
    static QStringList Row(TDbConnection &Db, const QString &Sql)
    {
        QStringList cells;
        std::unique_ptr<TDbQuery> q = Db.Query(Sql);
        EXPECT_TRUE(q->Next());
        for (int i = 0; i < q->ColumnCount(); ++i)
            cells << (q->IsNull(i) ? QStringLiteral("<null>") : q->Text(i));
        return cells;
    }

    ServerInfo Server;
    std::unique_ptr<TMariaDbConnection> Owner;
};

TEST_F(DbMariaDbLaneTest, ALaneTakesTheDatabaseAndTheSessionSettingsOfItsOwner)
{
    // The value 7.5 would show a lane that kept whole seconds only, and the NULL result character
    // set one that copied text values only. Setting the collation also moves
    // character_set_connection, which is read back below.
    Owner->ExecDirect(QStringLiteral(
        "set session sql_mode = 'ANSI_QUOTES,NO_AUTO_VALUE_ON_ZERO', time_zone = '+05:30', "
        "collation_connection = 'utf8mb4_bin', foreign_key_checks = 0, character_set_results = NULL, "
        "max_statement_time = 7.5; "
        "use information_schema"));
    QString why;
    const std::unique_ptr<TMariaDbConnection> lane = Owner->OpenLane(why);
    ASSERT_TRUE(lane) << why.toStdString();
    const QString session = QStringLiteral(
        "select database(), @@sql_mode, @@time_zone, @@collation_connection, @@character_set_connection, "
        "@@character_set_client, @@character_set_results, @@foreign_key_checks, @@unique_checks, "
        "@@max_statement_time");
    // The expected row is read back from the owner, since the server may spell a setting
    // differently from the statement that set it. Two cells are compared with literals: had the
    // statements not taken effect, two connections with default settings would match as well.
    const QStringList owner = Row(*Owner, session);
    EXPECT_EQ(owner.value(0), QStringLiteral("information_schema"));
    EXPECT_EQ(owner.value(2), QStringLiteral("+05:30"));
    EXPECT_EQ(Row(*lane, session), owner);
    // Different ids prove that the lane is a second session, not the owner's own under another
    // handle.
    const QString id = QStringLiteral("select connection_id()");
    EXPECT_NE(Row(*lane, id), Row(*Owner, id));
}

TEST_F(DbMariaDbLaneTest, OnlyAPlainTableWhoseNumbersComeFromTheLoadIsSafeForLanes)
{
    struct Case
    {
        const char *Name;
        // Statements run on the owner's connection; %1 is the table.
        QStringList Setup;
        // The columns the load fills; one left out here gets its value from the server.
        QStringList Columns;
        bool Safe;
        // Named with its database.
        bool Qualified = false;
    };
    const QString plain = QStringLiteral("create table %1 (id int primary key, v varchar(10))");
    // One arg() call replaces both places of %1: for a table named a, this creates the trigger a_t
    // on a.
    const QString trigger =
        QStringLiteral("create trigger %1_t before insert on %1 for each row set new.v = 'x'");
    const QString counted =
        QStringLiteral("create table %1 (id int auto_increment primary key, v varchar(10))");
    // Neighbouring cases differ in one point. A sequence default draws a number only if its column
    // is left out, so loading n turns the answer to true, while an auto-increment column is
    // refused either way. A unique key counts only if its column is not null, as nulls may repeat
    // under it. A temporary table, or the rows of an open transaction, belong to the owner's
    // session, and another connection would not see them.
    const Case cases[] = {
        {"a plain table", {plain}, {"id", "v"}, true},
        {"a plain table named with its database", {plain}, {"id", "v"}, true, true},
        {"a temporary table over a table of its name",
         {plain, QStringLiteral("create temporary table %1 (id int primary key, v varchar(10))")},
         {"id", "v"},
         false},
        {"a view", {QStringLiteral("create view %1 as select 1 as id, 'a' as v")}, {"id", "v"}, false},
        {"a trigger", {plain, trigger}, {"id", "v"}, false},
        {"a trigger, the table named with its database", {plain, trigger}, {"id", "v"}, false, true},
        {"an auto-increment column left to the server", {counted}, {"v"}, false},
        // An empty or zero value still draws a number.
        {"an auto-increment column loaded", {counted}, {"id", "v"}, false},
        {"a sequence's number left to the server",
         {QStringLiteral("create sequence %1_s"),
          QStringLiteral("create table %1 (id int primary key, n int default (nextval(%1_s)))")},
         {"id"},
         false},
        {"a sequence's number loaded",
         {QStringLiteral("create sequence %1_s"),
          QStringLiteral("create table %1 (id int primary key, n int default (nextval(%1_s)))")},
         {"id", "n"},
         true},
        {"a transaction open", {plain, QStringLiteral("begin")}, {"id", "v"}, false},
        {"a table without a key",
         {QStringLiteral("create table %1 (id int, v varchar(10))")},
         {"id", "v"},
         false},
        {"a table without a key but a unique one on columns that may be null",
         {QStringLiteral("create table %1 (id int unique, v varchar(10))")},
         {"id", "v"},
         false},
        {"a table whose unique key's columns are not null",
         {QStringLiteral("create table %1 (id int not null unique, v varchar(10))")},
         {"id", "v"},
         true},
    };
    const QString table = TestTable("dba_mylane");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new connection for each case ends the session before it, and with it a temporary table
        // or an open transaction that would otherwise reach into the next case.
        Owner = std::make_unique<TMariaDbConnection>(LogonOf(Server));
        // The case before may have left the name as a view or as a table, so both are dropped. The
        // table goes before the sequence its default draws from, and takes its trigger with it.
        for (const QString &drop :
             {QStringLiteral("drop view if exists %1"), QStringLiteral("drop table if exists %1"),
              QStringLiteral("drop sequence if exists %1_s")})
            Owner->ExecDirect(drop.arg(table));
        for (const QString &statement : c.Setup)
            Owner->ExecDirect(statement.arg(table));
        std::vector<TDbColumn> columns;
        for (const QString &name : c.Columns) {
            columns.emplace_back();
            columns.back().Name = name;
        }
        // Database and table are quoted apart, so that the dot between them stays a separator.
        const QString named =
            c.Qualified ? Owner->QuoteName(Server.database) + QLatin1Char('.') + Owner->QuoteName(table)
                        : table;
        QString why;
        EXPECT_EQ(Owner->LaneSafe(named, columns, why), c.Safe) << why.toStdString();
        // The reason is filled exactly when the answer is no; a safe table leaves it empty.
        EXPECT_EQ(why.isEmpty(), c.Safe) << why.toStdString();
    }
}

// The loader asks for three lanes and gets one: the table's trigger would see the batches'
// rows out of their order.
TEST_F(DbMariaDbLaneTest, ALoadIntoATableWithATriggerStaysOnItsOwnConnection)
{
    const QString table = TestTable("dba_mytrig");
    Owner->ExecDirect(QStringLiteral("drop table if exists ") + table);
    Owner->ExecDirect(QStringLiteral("create table %1 (id int primary key, v varchar(10))").arg(table));
    Owner->ExecDirect(
        QStringLiteral("create trigger %1_t before insert on %1 for each row set new.v = concat(new.v, '!')")
            .arg(table));
    TDbLoaderOptions options;
    // Six rows in batches of two make three batches, enough to occupy all three lanes if they were
    // granted.
    options.BatchRows = 2;
    options.Lanes = 3;
    std::unique_ptr<TDbLoader> loader = Owner->CreateLoader(table, {"id", "v"}, options);
    for (int id = 1; id <= 6; ++id) {
        loader->SetText(0, QString::number(id));
        loader->SetText(1, QStringLiteral("r%1").arg(id));
        loader->EndRow(id);
    }
    loader->Finish();
    // The lane count is read through the MariaDB loader's own type, hence the cast from the
    // general one.
    EXPECT_EQ(static_cast<TMariaDbLoader &>(*loader).Lanes(), 1);
    EXPECT_TRUE(loader->LanesNote().contains(QLatin1String("trigger"))) << loader->LanesNote().toStdString();
    EXPECT_EQ(loader->RowsWritten(), 6);
    // The ids have one digit, so text order is number order and min and max are the first and last
    // row. A single "!" on both shows that the trigger ran once for them.
    EXPECT_EQ(Row(*Owner, QStringLiteral("select count(*), min(v), max(v) from ") + table),
              (QStringList{"6", "r1!", "r6!"}));
}

// A lane the server refuses (here: its user may hold one connection only) is none; the reason
// keeps the password out.
TEST_F(DbMariaDbLaneTest, ALaneTheServerRefusesIsNoneAndItsReasonHoldsNoPassword)
{
    const QString user = TestTable("lane_user");
    // Longer than the user name it contains, so a reason that names only the user does not count
    // as holding the password.
    const QString password = QStringLiteral("Pw_%1_secret").arg(user);
    // Clears a user left by a run that ended before its own drop.
    Owner->ExecDirect(QStringLiteral("drop user if exists '%1'@'%2'").arg(user, Server.host));
    Owner->ExecDirect(QStringLiteral("create user '%1'@'%2' identified by '%3' with max_user_connections 1")
                          .arg(user, Server.host, password));
    TDbLogon logon = LogonOf(Server);
    // The new user is granted nothing, so its logon names no database that it would need rights
    // to.
    logon.Database.clear();
    logon.UserName = user;
    logon.Password = password;
    {
        // This connection uses up the one the user may hold, so the lane is the second and is
        // refused. The block closes it before the user is dropped.
        TMariaDbConnection single(logon);
        QString why;
        EXPECT_FALSE(single.OpenLane(why));
        EXPECT_TRUE(why.contains(QLatin1String("max_user_connections"))) << why.toStdString();
        EXPECT_FALSE(why.contains(password)) << why.toStdString();
        // The refusal costs the owner nothing: its own connection still answers.
        EXPECT_TRUE(single.Alive());
    }
    Owner->ExecDirect(QStringLiteral("drop user '%1'@'%2'").arg(user, Server.host));
}

} // namespace
} // namespace ferrolin::test
