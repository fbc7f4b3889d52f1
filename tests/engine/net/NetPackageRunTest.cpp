// Whole package runs from each network source kind (POP3, IMAP4, HL7, HTTP, FTP, SFTP) into a
// SQLite table through ODBC, as the unattended runner does them.

#include "support/TestEnv.h"
#include "support/TestMailbox.h"
#include "support/TestPackage.h"
#include "support/TestServers.h"
#include "tests/platform/net/NetTestSupport.h"

#include "engine/ZELImporter.h"
#include "foundation/ZelSettings.h"
#include "platform/net/NetSettings.h"
#include "support/TestBackends.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Runs the sqlite3 command-line program on the file, so tables are made and results checked
// outside the engine under test. Returns one string per output line with the columns joined by a
// vertical bar. Empty lines are dropped, so a row whose single column is empty would not show up.
QStringList sqlite(const QString &File, const QString &Sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {File});
    process.write(Sql.toUtf8());
    // The shell reads its SQL from standard input until that ends; without closing the channel it
    // would go on waiting and the call below would run into its 60 seconds.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The 28 columns of a mail message row.
QStringList mailFields()
{
    // Eight fixed columns and ten pairs for attachments make 28. The order counts where a package
    // lists the fields as the source delivers them.
    QStringList fields{"[EMail No]", "[UID]",     "[Date Sent]", "[From]",
                       "[Priority]", "[Subject]", "[Message]",   "[Number of Attachments]"};
    for (int i = 1; i <= 10; ++i) {
        // Two digits with a leading zero, so the names run from 01 to 10.
        const QString number = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        fields << "[Attachments Names " + number + "]"
               << "[Attachment " + number + "]";
    }
    return fields;
}

} // namespace

// Each test gets a directory of its own with the target database and the run's log. RunLog, Error
// and Inserted describe the latest run, so a test that runs several packages has to look at them
// before the next one starts.
class NetPackageRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        // The network settings are shared by the whole process. They are saved here and put back
        // in TearDown, which also runs after a failed assertion, so the test certificate and host
        // keys do not reach other tests.
        FSaved = NetSettings();
        TNetSettings settings = FSaved;
        settings.CaFile = testCaFile();
        settings.KnownHostsFile = serversDir() + QStringLiteral("/sshd/known_hosts");
        SetNetSettings(settings);
        Dir = makeTempDir();
        Database = Dir + QStringLiteral("/target.db");
    }
    void TearDown() override { SetNetSettings(FSaved); }

    // Runs a package of source kind Keyword with the kind's source fields Fields (all of them, in
    // their order, as the editor lists them) whose target table t has one text column per entry of
    // Columns, mapped to the source field of the same entry in Sources. Configure completes the
    // source configuration that the package text does not hold.
    bool Run(const QString &Keyword, const QStringList &Fields, const QStringList &Columns,
             const QStringList &Sources, const std::function<void(TReaderConnection &)> &Configure)
    {
        // Creates table t first, so the database must not hold one yet: a test that calls this
        // more than once removes the file in between. The columns are all TEXT, which lets the
        // checks compare plain strings.
        QStringList definitions;
        for (const QString &column : Columns)
            definitions << column + QStringLiteral(" TEXT");
        sqlite(Database, QStringLiteral("CREATE TABLE t (%1);").arg(definitions.join(", ")));
        const bool ok = RunPackage(Keyword, Fields, Columns, Sources, Configure);
        // A run can report success and still leave an error text, so the text is checked apart
        // from the result, with the log shown on failure.
        EXPECT_TRUE(Error.isEmpty()) << Error.toStdString() << RunLog.toStdString();
        return ok;
    }

    // Run's package into whatever Database holds; the run's error goes to Error. The run is stopped,
    // as a user stops it, once StopWhen (when given) says so.
    bool RunPackage(const QString &Keyword, const QStringList &Fields, const QStringList &Columns,
                    const QStringList &Sources, const std::function<void(TReaderConnection &)> &Configure,
                    const std::function<bool()> &StopWhen = {})
    {
        TTestPackage package;
        package.SourceType = Keyword;
        package.SourceFields = Fields;
        package.TargetType = QStringLiteral("ODBC");
        package.TargetTable = QStringLiteral("t");
        package.TargetKeys = {QStringLiteral("Server=DRIVER=SQLite3;Database=") + Database};
        // Columns and Sources are matched by position, so Sources needs at least as many entries
        // as Columns.
        for (qsizetype i = 0; i < Columns.size(); ++i)
            package.Blocks.emplace_back(Columns.at(i), QStringLiteral("Mapped To"), Sources.at(i));
        tZELImporter engine;
        engine.ParseConnection = true;
        // The order matters: the package is decoded first, and the connection is then taken from
        // the engine, completed and set again. Configure changes a copy, so its values take effect
        // with SetRConnection and would be lost without it.
        engine.DecodeScript(package.Lines());
        engine.WriteLog = true;
        engine.SetLogFile(Dir + QStringLiteral("/run.log"));
        TReaderConnection connection = engine.RConnection();
        Configure(connection);
        engine.SetRConnection(connection);
        engine.SetWConnection(engine.WConnection());
        // A listener run that goes wrong ends instead of waiting for ever.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The limit works through the progress callback, so the run ends at the first report after
        // 30 seconds or after StopWhen turns true. Both values are captured by copy. Stop is only
        // ever set here and never cleared.
        engine.onProgress = [deadline, StopWhen](TStatusInfo &, bool &Stop) {
            if (std::chrono::steady_clock::now() > deadline || (StopWhen && StopWhen()))
                Stop = true;
        };
        // The fixture may already hold the error of an earlier run in the same test, which must
        // not be taken for this one's.
        Error.clear();
        const bool ok = engine.ImportData(Error);
        // The log is read after ImportData has returned, so failure messages can show what the run
        // wrote.
        QFile log(Dir + QStringLiteral("/run.log"));
        log.open(QIODevice::ReadOnly);
        RunLog = QString::fromUtf8(log.readAll());
        Inserted = engine.Inserted();
        return ok;
    }

    // Columns goes into the statement as it is, so a caller may pass expressions such as trim or
    // replace. Rows are sorted by the first column, which makes the result independent of the
    // order of insertion; on a TEXT column that is text order.
    QStringList Target(const QString &Columns) const
    {
        return sqlite(Database, QStringLiteral("SELECT %1 FROM t ORDER BY 1;").arg(Columns));
    }

    QString Dir;
    QString Database;
    QString RunLog;
    QString Error;
    qint64 Inserted = 0;

private:
    TNetSettings FSaved;
};

TEST_F(NetPackageRunTest, MailboxesIntoSqlite)
{
    // The same two messages are read once by each protocol, and the expected rows are the same for
    // both.
    for (const auto &[kind, facts] :
         {std::pair{"POP3", "dovecot-pop3s"}, std::pair{"IMAP4", "dovecot-imap"}}) {
        FERROLIN_REQUIRE_SERVER(server, serverFacts(QLatin1String(facts)));
        SCOPED_TRACE(kind);
        const QString user = QStringLiteral("run-") + QString::fromLatin1(kind).toLower();
        TTestMailbox mailbox(*server, user);
        // The subject is an encoded word: the bytes C3 BC and C3 9F are ü and ß in UTF-8, so the
        // table has to hold Grüße and not the raw header.
        mailbox.Add("From: a@example.org\r\nSubject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\r\n\r\nfirst\r\n");
        mailbox.Add("From: b@example.org\r\nSubject: second\r\n\r\nsecond\r\n");
        // The second protocol uses the same file, and Run could not create table t again while the
        // first one's is there.
        QFile::remove(Database);
        ASSERT_TRUE(Run(QLatin1String(kind), mailFields(), {"no", "subject", "body"},
                        {"[EMail No]", "[Subject]", "[Message]"}, [&](TReaderConnection &Connection) {
                            Connection.Logon.Server = server->host;
                            Connection.Logon.Port = server->port;
                            Connection.Logon.UserName = user;
                            Connection.Logon.Password = server->password;
                            Connection.Tls.Mode = QLatin1String(kind) == QLatin1String("POP3") ? 2 : 3;
                            Connection.Logon.Database = QStringLiteral("INBOX");
                            Connection.ReadAllTables = true;
                        }));
        // The trim removes the line break around the body, so the comparison does not depend on
        // how a server ends its last line.
        EXPECT_EQ(Target("no, subject, trim(body, char(13) || char(10))"),
                  QStringList({QString::fromUtf8("1|Grüße|first"), "2|second|second"}))
            << RunLog.toStdString();
        EXPECT_EQ(Inserted, 2) << RunLog.toStdString();
    }
}

// A package may list a few of a message's columns in an order of its own: each field takes the column
// of its name. A field that no message has refuses the run at its start, before the target is
// reached, also from an empty mailbox.
TEST_F(NetPackageRunTest, MailColumnsAreTakenByName)
{
    FERROLIN_REQUIRE_SERVER(server, serverFacts(QStringLiteral("dovecot-imap")));
    // Returns the function that Run calls later. User is copied into it because the parameter is
    // gone by then; server is taken by reference and outlives both runs.
    const auto configure = [&](const QString &User) {
        return [&, User](TReaderConnection &Connection) {
            Connection.Logon.Server = server->host;
            Connection.Logon.Port = server->port;
            Connection.Logon.UserName = User;
            Connection.Logon.Password = server->password;
            Connection.Tls.Mode = 3;
            Connection.Logon.Database = QStringLiteral("INBOX");
            Connection.ReadAllTables = true;
        };
    };
    TTestMailbox full(*server, QStringLiteral("byname-full"));
    full.Add("From: a@example.org\r\nSubject: first\r\n\r\none\r\n");
    full.Add("From: b@example.org\r\nSubject: second\r\n\r\ntwo\r\n");
    // The fields are listed in another order than the message's columns and most columns are left
    // out. If they were taken by position, [Subject] would receive the number of the mail.
    ASSERT_TRUE(Run(QStringLiteral("IMAP4"), {"[Subject]", "[From]", "[EMail No]"},
                    {"no", "sender", "subject"}, {"[EMail No]", "[From]", "[Subject]"},
                    configure(QStringLiteral("byname-full"))));
    EXPECT_EQ(Target("no, sender, subject"), QStringList({"1|a@example.org|first", "2|b@example.org|second"}))
        << RunLog.toStdString();

    TTestMailbox empty(*server, QStringLiteral("byname-empty"));
    for (const char *user : {"byname-full", "byname-empty"}) {
        SCOPED_TRACE(user);
        QFile::remove(Database);
        // RunPackage is used and not Run, since Run would create the database file itself and
        // would report the expected error as a failure.
        EXPECT_FALSE(RunPackage(QStringLiteral("IMAP4"), {"[Subject]", "[Sender]"}, {"subject", "sender"},
                                {"[Subject]", "[Sender]"}, configure(QLatin1String(user))));
        EXPECT_TRUE(
            Error.startsWith("The source field [Sender] of the package is not a column of this source "
                             "(its columns: [EMail No], [UID],"))
            << Error.toStdString();
        // SQLite creates a missing file when a connection first uses it, so its absence shows that
        // the run was refused before the target was touched.
        EXPECT_FALSE(QFile::exists(Database));
    }
}

TEST_F(NetPackageRunTest, Hl7AndHttpListenersIntoSqlite)
{
    // The content of this file is what the listener sends back for each message, wrapped in the
    // same frame bytes as the message.
    QFile ack(Dir + QStringLiteral("/ack.hl7"));
    ASSERT_TRUE(ack.open(QIODevice::WriteOnly));
    ack.write("MSA|AA");
    ack.close();
    const int hl7Port = freePort();
    // Run blocks until the listener has finished, so the sender has to work on a thread of its
    // own, started beforehand.
    std::thread hl7Sender([&] {
        auto client = connectWhenListening(hl7Port);
        // An assertion inside the lambda leaves only the lambda, not the test; the main thread
        // goes on with its run.
        ASSERT_TRUE(client);
        // A message is framed by the byte 0B in front and 1C with a carriage return behind. Both
        // messages go out in a single send, so the listener has to divide the stream by the frames
        // and not by what arrives together.
        client->Send("\x0bMSH|^~\\&|A|B|C|D|1||ADT^A01|1|P|2.5\rPID|1\x1c\r\x0bMSH|^~\\&|A|B|C|D|1||ADT^A01|"
                     "2|P|2.5\x1c\r");
        client->ReadUntil("MSA|AA\x1c\r\x0bMSA|AA\x1c\r", 10000);
    });
    ASSERT_TRUE(
        Run(QStringLiteral("HL7"), {"[Data]"}, {"data"}, {"[Data]"}, [&](TReaderConnection &Connection) {
            Connection.Logon.Server = QStringLiteral("127.0.0.1");
            Connection.Logon.Port = hl7Port;
            Connection.ResponseFile = ack.fileName();
            // A listener has no natural end, so the run is told to stop after two messages.
            // Without that it would last until the 30 second limit.
            Connection.ReadAllTables = false;
            Connection.NoOfTablesToRead = 2;
        }));
    hl7Sender.join();
    // The carriage returns between the segments are shown as slashes, because a bare one would be
    // hard to see in the output. The first message has two segments and becomes one row.
    EXPECT_EQ(
        Target("replace(data, char(13), '/')"),
        QStringList({"MSH|^~\\&|A|B|C|D|1||ADT^A01|1|P|2.5/PID|1", "MSH|^~\\&|A|B|C|D|1||ADT^A01|2|P|2.5"}));

    QFile::remove(Database);
    const int httpPort = freePort();
    std::thread httpSender([&] {
        // Each request is made on a new connection, and the answer is read to its end before the
        // next request is sent.
        for (const char *path : {"/a?x=1", "/b?y=2"}) {
            auto client = connectWhenListening(httpPort);
            ASSERT_TRUE(client);
            client->Send(QByteArray("GET ") + path + " HTTP/1.1\r\nHost: here\r\n\r\n");
            EXPECT_TRUE(client->ReadAll(10000).startsWith("HTTP/1.1 200 Success"));
        }
    });
    ASSERT_TRUE(Run(QStringLiteral("HTTP"),
                    {"[URI]", "[Host]", "[Command]", "[Query]", "[FileName]", "[FileData]"}, {"uri", "query"},
                    {"[URI]", "[Query]"}, [&](TReaderConnection &Connection) {
                        Connection.Logon.Port = httpPort;
                        Connection.ReadAllTables = false;
                        Connection.NoOfTablesToRead = 2;
                    }));
    httpSender.join();
    // The request target is divided at the question mark: /a?x=1 gives /a as [URI] and x=1 as
    // [Query].
    EXPECT_EQ(Target("uri, query"), QStringList({"/a|x=1", "/b|y=2"}));
}

// "200 Success" tells the sender that its row is kept: the target holds it (sent and committed) when
// the answer comes, also where the writer gathers rows in batches or would run the load in one
// transaction (the ODBC target without CommitData). Each sender counts the table's rows on a
// connection of its own once it has its answer.
TEST_F(NetPackageRunTest, TheHttpListenerAnswersOnlyForRowsTheTargetHolds)
{
    // Three targets: SQLite and Firebird through their native writers, and SQLite through ODBC.
    // The flag in the pair picks ODBC, while the sender's own checking connection uses the native
    // kind in each case.
    for (const auto &[kind, odbc] : {std::pair{TDbKind::SQLite, false}, std::pair{TDbKind::Firebird, false},
                                     std::pair{TDbKind::SQLite, true}}) {
        SCOPED_TRACE(odbc ? std::string("SQLite3 ODBC driver") : backendName(nativeBackend(kind)));
        QFile::remove(Database);
        std::optional<ServerInfo> server;
        if (kind == TDbKind::SQLite) {
            server = ServerInfo();
            // SQLite needs no server, so the description is empty except for the file; the other
            // values go into the package keys as they are.
            server->database = Database;
            sqlite(Database, QStringLiteral("CREATE TABLE t (uri TEXT, query TEXT);"));
        } else {
            FERROLIN_REQUIRE_BACKEND(firebird, TTestBackend::Firebird);
            server = firebird.Server;
        }
        // Firebird stores unquoted names in upper case, so the table, and the columns further
        // down, are given in upper case to match what the create statement makes.
        const QString table = kind == TDbKind::SQLite ? QStringLiteral("t") : TestTable("LSTN").toUpper();
        if (kind == TDbKind::Firebird) {
            std::unique_ptr<TDbConnection> db = TDbConnection::Open(kind, LogonOf(*server));
            // On a first run the table does not exist yet and the drop fails. That error is
            // expected and ignored; the create below still reports a real problem.
            try {
                db->ExecDirect(QStringLiteral("drop table ") + table);
            } catch (const EDbError &) {
            }
            db->ExecDirect(
                QStringLiteral("create table %1 (URI varchar(100), QUERY varchar(100))").arg(table));
        }
        const int port = freePort();
        QStringList counts;
        std::thread sender([&] {
            // A separate connection does not see rows that another one has not committed, so the
            // counts below show committed rows and not merely sent ones.
            std::unique_ptr<TDbConnection> db = TDbConnection::Open(kind, LogonOf(*server));
            for (const char *path : {"/a?x=1", "/b?y=2", "/c?z=3"}) {
                auto client = connectWhenListening(port);
                ASSERT_TRUE(client);
                client->Send(QByteArray("GET ") + path + " HTTP/1.1\r\nHost: here\r\n\r\n");
                EXPECT_TRUE(client->ReadAll(10000).startsWith("HTTP/1.1 200 Success"));
                std::unique_ptr<TDbQuery> q = db->Query(QStringLiteral("select count(*) from ") + table);
                // The count is taken right after the answer and before the next request. If the
                // writer held rows back for a batch, the first count would be 0 instead of 1. The
                // list is read by the main thread after the join, so it needs no lock.
                counts << (q->Next() ? q->Text(0) : QString());
            }
        });
        TTestPackage package;
        package.SourceType = QStringLiteral("HTTP");
        package.SourceFields = {"[URI]", "[Host]", "[Command]", "[Query]", "[FileName]", "[FileData]"};
        package.TargetType = odbc                      ? QStringLiteral("ODBC")
                             : kind == TDbKind::SQLite ? QStringLiteral("SQLITE")
                                                       : QStringLiteral("INTERBASE");
        package.TargetTable = table;
        package.TargetKeys = {
            QStringLiteral("Server=") + server->host, QStringLiteral("Port=") + QString::number(server->port),
            QStringLiteral("Database=") + DbDatabaseText(kind, *server),
            QStringLiteral("UserName=") + server->user, QStringLiteral("Password=") + server->password};
        // The ODBC target is described by its connection string alone, which replaces the whole
        // list of keys set above.
        if (odbc)
            package.TargetKeys = {QStringLiteral("Server=DRIVER=SQLite3;Database=") + Database};
        const bool upper = kind == TDbKind::Firebird;
        package.Blocks.emplace_back(upper ? QStringLiteral("URI") : QStringLiteral("uri"),
                                    QStringLiteral("Mapped To"), QStringLiteral("[URI]"));
        package.Blocks.emplace_back(upper ? QStringLiteral("QUERY") : QStringLiteral("query"),
                                    QStringLiteral("Mapped To"), QStringLiteral("[Query]"));
        tZELImporter engine;
        engine.ParseConnection = true;
        engine.DecodeScript(package.Lines());
        engine.WriteLog = true;
        engine.SetLogFile(Dir + QStringLiteral("/run.log"));
        TReaderConnection connection = engine.RConnection();
        connection.Logon.Port = port;
        connection.ReadAllTables = false;
        // The sender makes exactly three requests, and the listener ends after the third.
        connection.NoOfTablesToRead = 3;
        engine.SetRConnection(connection);
        engine.SetWConnection(engine.WConnection());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        engine.onProgress = [deadline](TStatusInfo &, bool &Stop) {
            if (std::chrono::steady_clock::now() > deadline)
                Stop = true;
        };
        QString error;
        EXPECT_TRUE(engine.ImportData(error)) << error.toStdString();
        // The thread has to end before counts is compared, since it is still adding to the list
        // until then.
        sender.join();
        EXPECT_EQ(counts, QStringList({"1", "2", "3"}));
        EXPECT_EQ(engine.Inserted(), 3);
    }
}

// An acknowledgement tells the sender that its message is stored, however the run ends: this run
// is stopped once both messages are acknowledged (as a listener's run usually ends), and the ODBC
// target, whose load would otherwise run in one transaction that the stop rolls back, keeps both.
TEST_F(NetPackageRunTest, Hl7AcknowledgedMessagesStayStoredWhenTheRunIsStopped)
{
    QFile ack(Dir + QStringLiteral("/ack.hl7"));
    ASSERT_TRUE(ack.open(QIODevice::WriteOnly));
    ack.write("MSA|AA");
    ack.close();
    sqlite(Database, QStringLiteral("CREATE TABLE t (data TEXT);"));
    const int port = freePort();
    // Set by the sender's thread and read in the progress callback of the run, hence atomic.
    std::atomic<bool> acknowledged{false};
    QStringList counts;
    std::thread sender([&] {
        ServerInfo file;
        file.database = Database;
        std::unique_ptr<TDbConnection> db = TDbConnection::Open(TDbKind::SQLite, LogonOf(file));
        auto client = connectWhenListening(port);
        ASSERT_TRUE(client);
        for (const char *id : {"1", "2"}) {
            // The second message is sent after the first has been acknowledged and counted, so the
            // counts must read 1 and then 2.
            client->Send(QByteArray("\x0bMSH|^~\\&|A|B|C|D|1||ADT^A01|") + id + "|P|2.5\x1c\r");
            EXPECT_EQ(client->ReadUntil("\x1c\r", 10000), "\x0bMSA|AA\x1c\r");
            std::unique_ptr<TDbQuery> q = db->Query(QStringLiteral("select count(*) from t"));
            counts << (q->Next() ? q->Text(0) : QString());
        }
        // Set after the second count, so the stop cannot come before both messages have been
        // checked. If the sender gives up early it stays false, and the 30 second limit ends the
        // run.
        acknowledged = true;
    });
    // The result is not checked, because the run is broken off on purpose; what counts is what the
    // table holds afterwards. No number of messages is set either, so the run is ended by the stop
    // condition.
    RunPackage(
        QStringLiteral("HL7"), {"[Data]"}, {"data"}, {"[Data]"},
        [&](TReaderConnection &Connection) {
            Connection.Logon.Server = QStringLiteral("127.0.0.1");
            Connection.Logon.Port = port;
            Connection.ResponseFile = ack.fileName();
        },
        [&] { return acknowledged.load(); });
    sender.join();
    EXPECT_EQ(counts, QStringList({"1", "2"}));
    EXPECT_EQ(Target("data"),
              QStringList({"MSH|^~\\&|A|B|C|D|1||ADT^A01|1|P|2.5", "MSH|^~\\&|A|B|C|D|1||ADT^A01|2|P|2.5"}))
        << RunLog.toStdString();
    // The stop must not have undone the load: the rows above prove the outcome, and the log has to
    // agree with it.
    EXPECT_FALSE(RunLog.contains(QStringLiteral("rolled back"))) << RunLog.toStdString();
}

TEST_F(NetPackageRunTest, FtpAndSftpListingsIntoSqlite)
{
    FERROLIN_REQUIRE_SERVER(ftp, serverFacts(QStringLiteral("vsftpd-tls")));
    FERROLIN_REQUIRE_SERVER(ssh, serverFacts(QStringLiteral("sshd")));
    // The second value goes into the connection's mode and also tells the two servers apart
    // further down, where 4 stands for the sshd entry.
    for (const auto &[server, tls] : {std::pair{&*ftp, 2}, std::pair{&*ssh, 4}}) {
        SCOPED_TRACE(tls);
        const QString folder = server->database + QStringLiteral("/run-listing");
        // Files left by an earlier run would appear in the listing as extra rows, so the folder is
        // made anew.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (const char *name : {"one.txt", "two.txt"}) {
            QFile file(folder + QLatin1Char('/') + QLatin1String(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Four bytes, which is the size the listing has to report for each file.
            file.write("1234");
        }
        QFile::remove(Database);
        // Size is written without brackets, unlike its neighbours, and the mapping has to use the
        // same spelling.
        ASSERT_TRUE(Run(QStringLiteral("FTP"), {"[Permissions]", "Size", "[Modified]", "[FileName]"},
                        {"name", "size"}, {"[FileName]", "Size"}, [&](TReaderConnection &Connection) {
                            Connection.Logon.Server = server->host;
                            Connection.Logon.Port = server->port;
                            Connection.Logon.UserName = server->user;
                            Connection.Logon.Password = server->password;
                            Connection.Tls.Mode = tls;
                            // The FTP server is given a path below its own root, while the SFTP
                            // one gets the full path of the folder on disk. Both lead to the files
                            // written above.
                            Connection.Directory = tls == 4 ? folder : QStringLiteral("/run-listing");
                            Connection.FilesMask = QStringLiteral("*.txt");
                            Connection.Tls.Key = serversDir() + QStringLiteral("/sshd/client_key");
                            Connection.Passive = true;
                            Connection.ReadAllData = true;
                        }));
        EXPECT_EQ(Target("name, size"), QStringList({"one.txt|4", "two.txt|4"}));
    }
}
