// The event log, Active Directory, JDBC and message queue sources through ReadData: journal files
// of the test, the test slapd (tests/servers/slapd-start.sh), the SQLite JDBC driver and the test
// broker (tests/servers/rabbitmq-start.sh).

#include "ReaderFixture.h"

#include "connectors/Eventlog.h"
#include "foundation/ZelSettings.h"
#include "platform/msmq/MessageQueue.h"
#include "reader/impDMun.h"
#include "support/SystemSources.h"
#include "support/TestBroker.h"
#include "tests/platform/net/NetTestSupport.h"

#include <QSysInfo>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Fixture for sources that need no files of records: a test fills a TReaderConnection, hands it to
// Read, then checks Rows, Log and Reader, which hold the outcome of the latest read.
class SystemSource : public ReaderTest
{
protected:
    // Reads C; the error text of a read that raised, else empty.
    QString Read(const TReaderConnection &C)
    {
        // One test reads several times, and its row counts and log checks are meant for the last
        // read alone.
        Rows.clear();
        Log.clear();
        Reader.SetConnection(C);
        try {
            Reader.ReadData();
        } catch (const EZelError &error) {
            // Returning the text lets a test compare with an empty string, so an unexpected error
            // shows its message in the failure output. Exceptions of other types pass through to
            // the test framework.
            return error.message();
        }
        return QString();
    }

    // Index counts from 0, as in FReadData. A row too short for it contributes an empty string
    // instead of stopping the test, so the result has one value for each row.
    QStringList Column(qsizetype Index) const
    {
        QStringList values;
        for (const SeenRow &row : Rows)
            values << row.Values.value(Index);
        return values;
    }
};

TEST_F(SystemSource, EventLogNewestFirst)
{
    // The entries are written oldest first, one second apart, so the expected order 5 to 1 must
    // come from the reader and not from the file.
    const QString journal = Dir + QStringLiteral("/app.journal");
    std::vector<TJournalEntry> entries;
    for (int n = 1; n <= 5; ++n)
        entries.push_back({1700000000 + n,
                           {QStringLiteral("MESSAGE=event %1 ü").arg(n), QStringLiteral("PRIORITY=6"),
                            QStringLiteral("SYSLOG_IDENTIFIER=svc"), QStringLiteral("_UID=0")}});
    WriteJournal(journal, entries);
    TReaderConnection c;
    c.ConnectionType = dsEventLog;
    c.Logon.Database = journal;
    c.ReadAllData = true;
    ASSERT_EQ(Read(c), QString());
    ASSERT_EQ(Rows.size(), 5u);
    EXPECT_EQ(Reader.FReadData[9].FieldName, QStringLiteral("[Message]"));
    // The expected user text is built with EventUserText from the local domain and machine name,
    // because the result differs between computers. The 0 matches _UID=0 in the entries.
    const TEventSID sid{0, QStringLiteral("root")};
    const QString root = EventUserText(&sid, HostDomain(), QSysInfo::machineHostName());
    EXPECT_EQ(Column(8), (QStringList{"5", "4", "3", "2", "1"}));
    // Entry 5 has the time 1700000000 + 5, which is 22:13:25 UTC. PRIORITY=6 becomes Information,
    // and column 5 is empty because the entries name no host.
    EXPECT_EQ(Rows[0].Values, (QStringList{journal, "0", "Information", "2023-11-14 22:13:25.000", "svc", "",
                                           root, "0", "5", QStringLiteral("event 5 ü")}));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Data Source has: 5 Record(s)")));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Source Event Log is: :") + journal));

    c.ReadAllData = false;
    // The limit counts from the newest entry, so 2 out of 5 gives records 5 and 4, which keep
    // their numbers from the full log.
    c.NoOfRecordsToRead = 2;
    ASSERT_EQ(Read(c), QString());
    EXPECT_EQ(Column(8), (QStringList{"5", "4"}));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Read first 2 records/lines/messages")));
}

// Another computer's log through its journal gateway (tests/servers: 600 entries, "entry N").
TEST_F(SystemSource, EventLogOfAnotherComputer)
{
    FERROLIN_REQUIRE_SERVER(gateway, serverFacts(QStringLiteral("journal-gateway")));
    const TTrustTestCa trust;
    TReaderConnection c;
    c.ConnectionType = dsEventLog;
    // With a server given, Database holds the name of a log rather than the path of a journal
    // file, and the log line further down shows both joined by a colon.
    c.Logon.Server = QStringLiteral("127.0.0.1:%1").arg(gateway->port);
    c.Logon.Database = QStringLiteral("Application");
    c.ReadAllData = false;
    c.NoOfRecordsToRead = 3;
    ASSERT_EQ(Read(c), QString());
    EXPECT_EQ(Column(8), (QStringList{"600", "599", "598"}));
    // Entry 599 has priority 7 and _UID 1000, an account of that computer.
    EXPECT_EQ(Rows[1].Values, (QStringList{"Application", "0", "Information", "2023-11-14 22:23:19.000",
                                           "app2", "remote-host", "n/a", "1", "599", "entry 599"}));
    // The count covers the whole remote log, although the limit let just three entries through.
    EXPECT_TRUE(Logged(QStringLiteral("Information: Data Source has: 600 Record(s)")));
    EXPECT_TRUE(Logged(
        QStringLiteral("Information: Source Event Log is: 127.0.0.1:%1:Application").arg(gateway->port)));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Read first 3 records/lines/messages")));
}

class DirectorySource : public SystemSource
{
protected:
    void SetUp() override
    {
        if (!UseTestDirectory()) {
            FERROLIN_REQUIRE_SERVER(slapd, serverFacts(QStringLiteral("slapd")));
        }
    }

    // Kind selects what is read: 0 users, 1 groups, 2 computers, 3 the groups of each matching
    // user, 4 the members of each matching group. The mask is switched on even when it is empty,
    // so blank masks are tested on the same path.
    static TReaderConnection Source(qint32 Kind, const QString &Mask)
    {
        TReaderConnection c;
        c.ConnectionType = dsActiveDirectory;
        c.ADSource = Kind;
        c.ADUseMask = true;
        c.ADMask = Mask;
        c.ReadAllData = true;
        return c;
    }
};

TEST_F(DirectorySource, UsersGroupsAndComputers)
{
    ASSERT_EQ(Read(Source(0, QStringLiteral("Alice*"))), QString());
    ASSERT_EQ(Rows.size(), 1u);
    // Checked with ASSERT because the lines below index up to field 48, the last of the 49.
    ASSERT_EQ(Reader.FReadData.size(), 49u);
    EXPECT_EQ(Reader.FReadData[14].FieldName, QStringLiteral("[distinguisedName]"));
    EXPECT_EQ(Reader.FReadData[48].FieldName, QStringLiteral("[extensionAttribute15]"));
    EXPECT_EQ(Reader.FieldDescs[0].DataType, QStringLiteral("STRING"));
    const QStringList &alice = Rows[0].Values;
    EXPECT_EQ(alice[0], QStringLiteral("cn=Alice Archer,ou=People,dc=ferrolin,dc=test"));
    EXPECT_EQ(alice[6], QStringLiteral("01AB0102"));
    EXPECT_EQ(alice[7], QStringLiteral("alice"));
    // A field without a value still takes its place in the row as an empty string, so the columns
    // after it keep their indexes.
    EXPECT_EQ(alice[14], QString());
    EXPECT_EQ(alice[31], QString());
    EXPECT_TRUE(Logged(QStringLiteral("Information: Reading List of Users")));

    ASSERT_EQ(Read(Source(1, QStringLiteral("Staff"))), QString());
    // The number is a signed 32-bit value: the bits 0x80000002 give -2147483646, where an unsigned
    // reading would give 2147483650.
    EXPECT_EQ(Column(2), QStringList{QStringLiteral("-2147483646")});
    ASSERT_EQ(Read(Source(2, QString())), QString());
    EXPECT_EQ(Column(9), QStringList{QStringLiteral("Debian GNU/Linux server")});
}

TEST_F(DirectorySource, MembershipRows)
{
    // Kind 3 starts from the user and gives one row per group, with the group in column 0 and the
    // user in column 1. Alice is in two groups, so one matching user makes two rows.
    ASSERT_EQ(Read(Source(3, QStringLiteral("Alice*"))), QString());
    EXPECT_EQ(
        Values(),
        (QStringList{
            "cn=Staff,ou=Groups,dc=ferrolin,dc=test|cn=Alice Archer,ou=People,dc=ferrolin,dc=test",
            "cn=Engineers,ou=Groups,dc=ferrolin,dc=test|cn=Alice Archer,ou=People,dc=ferrolin,dc=test"}));
    // A user without groups is not dropped: one row appears with the group column empty.
    ASSERT_EQ(Read(Source(3, QStringLiteral("Dave*"))), QString());
    EXPECT_EQ(Values(), QStringList{"|cn=Dave Nogroup,ou=People,dc=ferrolin,dc=test"});

    // Kind 4 starts from the group but keeps the same column order, so the members stand in column
    // 1.
    ASSERT_EQ(Read(Source(4, QStringLiteral("Staff"))), QString());
    EXPECT_EQ(Column(1), (QStringList{"cn=Alice Archer,ou=People,dc=ferrolin,dc=test",
                                      "cn=Bob Baker,ou=People,dc=ferrolin,dc=test",
                                      "cn=Carol Cook,ou=People,dc=ferrolin,dc=test"}));
    ASSERT_EQ(Read(Source(4, QStringLiteral("Empty"))), QString());
    EXPECT_EQ(Values(), QStringList{"cn=Empty,ou=Groups,dc=ferrolin,dc=test|"});

    TReaderConnection limited = Source(4, QStringLiteral("Staff"));
    limited.ReadAllData = false;
    // The limit counts rows, not directory objects: Staff is a single group with three members,
    // and reading stops after the second member.
    limited.NoOfRecordsToRead = 2;
    ASSERT_EQ(Read(limited), QString());
    EXPECT_EQ(Rows.size(), 2u);
    // Counted rather than just looked for, since the message must appear once even though the
    // limit is reached in the middle of a group.
    EXPECT_EQ(Log.count(QStringLiteral("Information: Read first 2 records/lines/messages")), 1);
}

TEST_F(DirectorySource, MasksFindOnlyWhatTheyName)
{
    // The mask is a name pattern; a filter hidden in it finds nothing.
    ASSERT_EQ(Read(Source(0, QStringLiteral("*)(objectCategory=*"))), QString());
    // Taken as a name pattern, the mask asks for a name containing the text between its two
    // asterisks, parentheses included, and no user has one.
    EXPECT_TRUE(Rows.empty());
    ASSERT_EQ(Read(Source(0, QStringLiteral("Bo*"))), QString());
    EXPECT_EQ(Column(1), QStringList{QStringLiteral("Bob Baker")});
    // A blank mask reads every object of the kind.
    ASSERT_EQ(Read(Source(2, QStringLiteral("  "))), QString());
    EXPECT_EQ(Rows.size(), 1u);
}

TEST_F(DirectorySource, FailuresAreReported)
{
    EXPECT_TRUE(
        Read(Source(7, QString())).startsWith(QStringLiteral("The Active Directory source 7 is none of")));
    EXPECT_TRUE(Rows.empty());
    // The same account and mask are used with a wrong and then a right password, so the password
    // alone explains the refusal. The final read also shows that a failed log-on leaves the reader
    // usable.
    TReaderConnection c = Source(0, QStringLiteral("Alice*"));
    c.Logon.UserName = QStringLiteral("cn=Alice Archer,ou=People,dc=ferrolin,dc=test");
    c.Logon.Password = QStringLiteral("wrong");
    const QString error = Read(c);
    EXPECT_TRUE(error.contains(QStringLiteral("refused the log-on"))) << error.toStdString();
    EXPECT_TRUE(Rows.empty());
    c.Logon.Password = serverFacts(QStringLiteral("slapd-ldaps"))->password;
    EXPECT_EQ(Read(c), QString());
    EXPECT_EQ(Rows.size(), 1u);
}

TEST_F(SystemSource, JdbcTablesAndQueries)
{
    UseTestJdbcDrivers();
    const QString db = Dir + QStringLiteral("/s.db");
    // The third column's name itself contains square brackets. It is expected as [TOTAL], so the
    // reader must not bracket it twice, and names are turned to upper case.
    MakeSqliteDatabase(
        db, QStringLiteral("CREATE TABLE sales (id INTEGER NOT NULL, Name TEXT, \"[Total]\" REAL);"
                           "INSERT INTO sales VALUES (1, 'Ada', 2.5), (2, '', NULL), (3, 'Grace', 1);"
                           "CREATE TABLE other (x TEXT);"));
    TReaderConnection c;
    c.ConnectionType = dsJDBC;
    c.Logon.Server = QStringLiteral("jdbc:sqlite:") + db;
    c.IsTable = true;
    c.Tables = QStringLiteral("sales");
    c.ReadAllData = true;
    c.ReadAllTables = true;
    c.CountRecords = true;
    ASSERT_EQ(Read(c), QString());
    // Row 2 holds an empty text and a NULL, and both arrive as ~. The REAL value 1 comes back as
    // 1.0 because the driver delivers a floating point number.
    EXPECT_EQ(Values(), (QStringList{"1|Ada|2.5", "2|~|~", "3|Grace|1.0"}));
    EXPECT_EQ(Reader.FReadData[0].FieldName, QStringLiteral("[ID]"));
    EXPECT_EQ(Reader.FReadData[1].FieldName, QStringLiteral("[NAME]"));
    EXPECT_EQ(Reader.FReadData[2].FieldName, QStringLiteral("[TOTAL]"));
    // Mandatory follows the NOT NULL of the column: id has it and Name does not.
    EXPECT_TRUE(Reader.FieldDescs[0].Mandatory);
    EXPECT_FALSE(Reader.FieldDescs[1].Mandatory);
    EXPECT_TRUE(Logged(QStringLiteral("Information: Data Source has: 3 Record(s)")));

    // A tables mask lists the tables through the bridge.
    c.UseTablesMask = true;
    // Of the two tables in the database only other fits the pattern, hence the count of 1. It has
    // no rows, so the table count in the log is what is checked.
    c.TablesMask = QStringLiteral("oth*");
    ASSERT_EQ(Read(c), QString());
    EXPECT_TRUE(Logged(QStringLiteral("Information: Found: 1 Table(s) to read")));

    // A select statement whose count cannot be made only warns.
    c.UseTablesMask = false;
    c.IsTable = false;
    // The ORDER BY fixes which row comes first, so the later read limited to one record can expect
    // exactly id 2.
    c.SelectStatement = QStringLiteral("SELECT id FROM sales WHERE id > 1 ORDER BY id LIMIT 5");
    ASSERT_EQ(Read(c), QString());
    EXPECT_EQ(Values(), (QStringList{"2", "3"}));

    c.ReadAllData = false;
    c.NoOfRecordsToRead = 1;
    ASSERT_EQ(Read(c), QString());
    EXPECT_EQ(Values(), QStringList{"2"});

    // The connection test of the source dialog.
    TimpDM helper;
    // TestRConnection reports failure by raising an EZelError, so returning normally is the
    // success case.
    EXPECT_NO_THROW(helper.TestRConnection(c));

    // The directory is missing, not just the file: SQLite can create an absent database file on
    // opening, but not the directory above it.
    c.Logon.Server = QStringLiteral("jdbc:sqlite:") + Dir + QStringLiteral("/missing/none.db");
    const QString error = Read(c);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Not able to read the data\r"))) << error.toStdString();
    // The fixed text with its carriage return is 26 characters, and a line feed would make 27.
    // Anything longer means that a reason follows.
    EXPECT_GT(error.size(), 27);
    EXPECT_TRUE(Rows.empty());
    try {
        helper.TestRConnection(c);
        // Reached when no exception was raised. ADD_FAILURE records the failure without throwing,
        // so the handler below does not run for it.
        ADD_FAILURE() << "a missing database passed the connection test";
    } catch (const EZelError &failure) {
        EXPECT_TRUE(failure.message().startsWith(QStringLiteral("Failed to connect:")));
        // The prefix "Failed to connect:" is 18 characters long, so a greater size proves that
        // some reason was appended.
        EXPECT_GT(failure.message().size(), 18) << "no reason given";
    }
}

// Fixture that gives each test a queue of its own on the test broker, so messages left by one test
// cannot turn up in another.
class QueueSource : public SystemSource
{
protected:
    void SetUp() override
    {
        FERROLIN_REQUIRE_SERVER(server, brokerServer());
        Server = server;
        Broker.emplace(*Server);
        Address = Broker->NewQueue(QStringLiteral("reader"));
        // Message times are turned into text by the regional settings. Fixing them to English
        // makes expectations such as 3/1/2024 10:00:01 AM hold on any machine.
        SetRegionalSettings(TFormatSettings::fixedEnglish());
    }

    TReaderConnection Source() const
    {
        TReaderConnection c;
        c.ConnectionType = dsMQ;
        c.QueueName = Address;
        c.Logon.Password = Server->password;
        // For queues the table settings carry the limit: ReadAllTables reads every waiting
        // message, and NoOfTablesToRead applies when it is off.
        c.ReadAllTables = true;
        return c;
    }

    // Declared before Broker, so it is destroyed after it.
    std::optional<ServerInfo> Server;
    std::optional<TTestBroker> Broker;
    QString Address;
};

TEST_F(QueueSource, EveryWaitingMessageBecomesARowAndAPreviewTakesNone)
{
    // Timestamp is in whole seconds and ArrivalMs in milliseconds. Arrival is set one second after
    // sending, so swapped columns would show as 10:00:02 before 10:00:01.
    const qint64 sent = QDateTime(QDate(2024, 3, 1), QTime(10, 0, 1), QTimeZone::utc()).toSecsSinceEpoch();
    Broker->Put(Address, {.Body = "body 1",
                          .Type = "order 1",
                          .Priority = 5,
                          .Timestamp = sent,
                          .ArrivalMs = (sent + 1) * 1000});
    // No label, a body that is no text, no priority and no times.
    Broker->Put(Address, {.Body = "\x01\xAB", .ContentType = "application/octet-stream"});
    // The first message gives its label through Type and this one through a header, and both must
    // end up in the label column.
    Broker->Put(Address, {.Body = "body 3", .LabelHeader = "order 3"});
    // The messages must be in the queue before the read starts, or the row count below would
    // depend on timing.
    ASSERT_EQ(Broker->Waiting(Address, 3), 3);

    ASSERT_EQ(Read(Source()), QString());
    ASSERT_EQ(Rows.size(), 3u);
    EXPECT_EQ(Rows[0].Values,
              (QStringList{"order 1", "body 1", "5", "3/1/2024 10:00:01 AM", "3/1/2024 10:00:02 AM"}));
    // Missing values differ by column: label and times become ~, while a missing priority becomes
    // 0. The two bytes of the binary body are shown as the hex digits 01AB.
    EXPECT_EQ(Rows[1].Values, (QStringList{"~", "01AB", "0", "~", "~"}));
    EXPECT_EQ(Rows[2].Values, (QStringList{"order 3", "body 3", "0", "~", "~"}));
    EXPECT_EQ(Reader.FReadData[3].FieldName, QStringLiteral("[Sent Time]"));
    EXPECT_EQ(Reader.FieldDescs[2].DataType, QStringLiteral("INTEGER"));
    // No host said that a row is final.
    EXPECT_EQ(Broker->Waiting(Address, 3), 3);
}

TEST_F(QueueSource, ALimitLeavesTheRestWaiting)
{
    Broker->Fill(Address, 5);
    TReaderConnection limited = Source();
    limited.ReadAllTables = false;
    limited.NoOfTablesToRead = 2;
    // The host now takes charge of settling. Messages leave the queue when it declares their rows
    // final, not merely because they were read.
    Reader.SettlesRows = true;
    ASSERT_EQ(Read(limited), QString());
    EXPECT_EQ(Rows.size(), 2u);
    EXPECT_TRUE(Logged(QStringLiteral("Information: Read first 2 records/lines/messages")));
    // Rows 1 to 2 are declared final first, and ReleaseOriginals then ends the hold on the rest.
    // Of 5 messages 2 are gone, which leaves the 3 counted below.
    Reader.RowsFinal(2);
    Reader.ReleaseOriginals();
    EXPECT_EQ(Broker->Waiting(Address, 3), 3);

    // The rest comes next time, in its order.
    ASSERT_EQ(Read(Source()), QString());
    EXPECT_EQ(Values(),
              (QStringList{"order 3|body 3|0|~|~", "order 4|body 4|0|~|~", "order 5|body 5|0|~|~"}));
}

// A host that settles rows says which are final; a rejected row is final once the rejected-records
// file keeps it, unless the host returns it; whatever is not final goes back, in its order.
TEST_F(QueueSource, AMessageLeavesOnlyWhenItsRowIsFinal)
{
    const struct
    {
        const char *What;
        // Row numbers start at 1, so 0 rejects nothing.
        int RejectedRow;
        bool RejectedFile;
        // Plays the host's part after the read and before ReleaseOriginals. An empty function
        // stands for a load that was rolled back: no row is declared final.
        std::function<void(TDataReader &)> Host;
        // Labels expected in the queue afterwards, in order. With row 3 rejected and no file to
        // keep it, RowsFinal(4) settles rows 1, 2 and 4 and leaves order 3.
        QStringList Left;
    } cases[] = {
        {"rows up to 2 final", 0, false, [](TDataReader &R) { R.RowsFinal(2); }, {"order 3", "order 4"}},
        {"row 2 returned, every row final",
         0,
         false,
         [](TDataReader &R) {
             // The return of one row outweighs the later RowsFinal(4) that covers it, so rows 1, 3
             // and 4 leave and order 2 stays.
             R.ReturnRow(2);
             R.RowsFinal(4);
         },
         {"order 2"}},
        {"row 3 rejected into the file, the load rolled back",
         3,
         true,
         [](TDataReader &) {},
         {"order 1", "order 2", "order 4"}},
        {"row 3 rejected without a file, every row final",
         3,
         false,
         [](TDataReader &R) { R.RowsFinal(4); },
         {"order 3"}},
        {"row 3 rejected into the file, then returned: its commit failed",
         3,
         true,
         [](TDataReader &R) { R.ReturnRow(3); },
         {"order 1", "order 2", "order 3", "order 4"}},
    };
    // The fixture's own handler is saved once, before the loop. Saved inside it, each case would
    // wrap the handler of the case before and apply that case's rejection as well.
    const TSetDataEvent record = Reader.onSetData;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // The position in the table, 0 to 4, names a fresh queue, so messages left by one case are
        // not counted in the next.
        Address = Broker->NewQueue(QStringLiteral("final-") + QString::number(&c - cases));
        Broker->Fill(Address, 4);
        Reader.onSetData = [&](const TTrValues &Row) {
            // Recording comes before the rejection, so a rejected row still counts among the four
            // expected below.
            record(Row);
            if (Reader.CurRecNo() == c.RejectedRow)
                Reader.SetRejectRecord();
        };
        const QString rejected = Dir + QStringLiteral("/rejected.tab");
        // The path is shared by all cases, and a file left by an earlier one would spoil the
        // existence check.
        QFile::remove(rejected);
        Reader.SetWriteRejected(c.RejectedFile);
        Reader.SetRejectedFile(rejected);
        Reader.SettlesRows = true;
        ASSERT_EQ(Read(Source()), QString());
        ASSERT_EQ(Rows.size(), 4u);
        c.Host(Reader);
        // This must follow the host's calls, because it gives back whatever has not become final
        // by then.
        Reader.ReleaseOriginals();
        EXPECT_EQ(QFile::exists(rejected), c.RejectedFile);

        // What is left, taken and given back.
        ASSERT_EQ(Broker->Waiting(Address, int(c.Left.size())), c.Left.size());
        std::unique_ptr<TMessageQueue> queue = OpenMessageQueue(Address, QString(), Server->password);
        QStringList left;
        // Take yields no message once the queue is drained, which ends the loop. The labels are
        // compared in the order taken, so returned messages must be back in their old places.
        while (std::optional<TQueueMessage> m = queue->Take(100))
            left << m->Label;
        EXPECT_EQ(left, c.Left);
    }
}

TEST_F(QueueSource, AQueueThatDoesNotExist)
{
    TReaderConnection c = Source();
    // AddressOf only forms an address on the same broker; NewQueue is not called for it, so the
    // failure comes from the queue and not from the server.
    c.QueueName = Broker->AddressOf(QStringLiteral("no-such-queue"));
    EXPECT_EQ(Read(c), QStringLiteral("Can't get access to queue:") + c.QueueName);
    EXPECT_TRUE(Rows.empty());
}

} // namespace
