// Whole runs from the event log, Active Directory, JDBC and message queue sources into SQLite
// through the "SQLite3" ODBC driver, as the unattended runner runs a package.

#include "SourceRunFixture.h"
#include "support/SystemSources.h"
#include "support/TestBroker.h"

using namespace ferrolin;

namespace {

class DirectorySystemRun : public test::TSourceRunTest
{};

TEST_F(DirectorySystemRun, EachSourceIntoSqlite)
{
    const QString journal = Dir + "/app.journal";
    test::WriteJournal(journal, {{1700000000, {"MESSAGE=started", "PRIORITY=6"}},
                                 {1700000001, {"MESSAGE=Grüße", "PRIORITY=3"}}});
    Run({"EVENTLOG", {"Database=" + journal}, "[RecNo]", "[Message]", {"1|started", "2|Grüße"}, {}},
        {"[LogName]", "[ID]", "[Type]", "[DateTime]", "[Source]", "[Computer]", "[User]", "[Category]",
         "[RecNo]", "[Message]"});

    if (test::UseTestDirectory()) {
        Run({"ACTIVEDIRECTORY",
             {"ADSource=4", "ADUseMask=True", "ADMask=Staff"},
             "[User]",
             "[Group]",
             {"cn=Alice Archer,ou=People,dc=ferrolin,dc=test|cn=Staff,ou=Groups,dc=ferrolin,dc=test",
              "cn=Bob Baker,ou=People,dc=ferrolin,dc=test|cn=Staff,ou=Groups,dc=ferrolin,dc=test",
              "cn=Carol Cook,ou=People,dc=ferrolin,dc=test|cn=Staff,ou=Groups,dc=ferrolin,dc=test"},
             {}},
            {"[Group]", "[User]"});
    } else {
        FERROLIN_REQUIRE_SERVER(slapd, test::serverFacts("slapd"));
    }

    test::UseTestJdbcDrivers();
    test::MakeSqliteDatabase(Dir + "/source.db", "CREATE TABLE people (id INTEGER, name TEXT);"
                                                 "INSERT INTO people VALUES (1, 'Ada'), (2, 'Alan');");
    Run({"JDBC",
         {"OdbcDsnName=jdbc:sqlite:" + Dir + "/source.db", "SourceIsTable=True", "SourceTables=people"},
         "[ID]",
         "[NAME]",
         {"1|Ada", "2|Alan"},
         {}},
        {"[ID]", "[NAME]"});

    FERROLIN_REQUIRE_SERVER(broker, test::brokerServer());
    test::TTestBroker sender(*broker);
    const QString queue = sender.NewQueue("run");
    sender.Put(queue, {.Body = "first", .Type = "m1"});
    sender.Put(queue, {.Body = "second", .Type = "m2"});
    Run({"MSMQ",
         {"QueueName=" + queue, "Password=" + broker->password},
         "[Label]",
         "[Body]",
         {"m1|first", "m2|second"},
         {}},
        {"[Label]", "[Body]", "[Priority]", "[Sent Time]", "[Arrive Time]"});
    EXPECT_EQ(sender.Waiting(queue, 0), 0);
}

// A package may list a few of the columns of a source that names its columns itself, in any order:
// each field takes the column of its name; a name the source does not have refuses the run.
TEST_F(DirectorySystemRun, FixedColumnsAreTakenByName)
{
    const QString journal = Dir + "/app.journal";
    test::WriteJournal(journal, {{1700000000, {"MESSAGE=started", "PRIORITY=6"}},
                                 {1700000001, {"MESSAGE=stopped", "PRIORITY=3"}}});
    const QStringList logged = {"1|started", "2|stopped"};
    const struct
    {
        const char *What;
        QStringList Fields;
        QString Id;
        QString Name;
        QString Refused;
    } cases[] = {
        {"the fields in another order", {"[Message]", "[Type]", "[RecNo]"}, "[RecNo]", "[Message]", {}},
        {"without brackets, in other letter case", {"MESSAGE", "recno"}, "recno", "MESSAGE", {}},
        {"a field the source does not have",
         {"[RecNo]", "[Mesage]"},
         "[RecNo]",
         "[Mesage]",
         "The source field [Mesage] of the package is not a column of this source (its columns: [LogName], "
         "[ID],"},
        {"a field without a name",
         {"[RecNo]", "", "[Message]"},
         "[RecNo]",
         "[Message]",
         "The source field 2 of the package has no name"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Run({"EVENTLOG",
             {"Database=" + journal},
             c.Id,
             c.Name,
             c.Refused.isEmpty() ? logged : QStringList(),
             {},
             c.Refused},
            c.Fields);
    }

    // Six of the directory's user columns.
    if (test::UseTestDirectory()) {
        Run({"ACTIVEDIRECTORY",
             {"ADSource=0", "ADUseMask=True", "ADMask=*r*"},
             "[sAMAccountName]",
             "[mail]",
             {"alice|alice@ferrolin.test", "bob|", "carol|", "dave|"},
             {}},
            {"[mail]", "[sn]", "[givenName]", "[sAMAccountName]", "[cn]", "[description]"});
    } else {
        FERROLIN_REQUIRE_SERVER(slapd, test::serverFacts("slapd"));
    }
}

// The package's source fields are matched with the source's columns when the run starts: a field the
// source does not have refuses the run before the target is reached (its database is not even
// created), also when the source has no rows, which would otherwise end the run without a word.
TEST_F(DirectorySystemRun, AMissingFixedColumnIsRefusedBeforeTheTargetIsReached)
{
    const QString journal = Dir + "/app.journal";
    test::WriteJournal(journal, {{1700000000, {"MESSAGE=started", "PRIORITY=6"}}});
    const QString empty = Dir + "/empty";
    QDir().mkpath(empty);
    const bool directory = test::UseTestDirectory();
    const struct
    {
        const char *What;
        test::TSourceCase Case;
        QStringList Fields;
    } cases[] = {
        {"an event log with a row",
         {"EVENTLOG", {"Database=" + journal}, "[RecNo]", "[Mesage]", {}, {}, "The source field [Mesage]"},
         {"[RecNo]", "[Mesage]"}},
        {"a directory without files",
         {"FILESYSTEM", {"Directory=" + empty}, "[File Name]", "[Owner]", {}, {}, "The source field [Owner]"},
         {"[File Name]", "[Owner]"}},
        {"the groups of a directory, none of them named so",
         {"ACTIVEDIRECTORY",
          {"ADSource=1", "ADUseMask=True", "ADMask=nobody"},
          "[cn]",
          "[sn]",
          {},
          {},
          "The source field [sn] of the package is not a column of this source (its columns: "
          "[distinguishedName], [cn],"},
         {"[cn]", "[sn]"}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        if (QLatin1String(c.Case.Kind) == QLatin1String("ACTIVEDIRECTORY") && !directory)
            continue;
        const QString database = Dir + QStringLiteral("/untouched%1.db").arg(++n);
        QString error;
        EXPECT_FALSE(RunPackage(c.Case, c.Fields, database, error));
        EXPECT_TRUE(error.contains(c.Case.Refused)) << error.toStdString();
        EXPECT_FALSE(QFile::exists(database));
    }
    QFile log(Dir + "/run.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(log.readAll().contains("Connecting to the target"));
    if (!directory) {
        FERROLIN_REQUIRE_SERVER(slapd, test::serverFacts("slapd"));
    }
}

} // namespace
