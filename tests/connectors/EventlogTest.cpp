// The event log over journal files that each test writes itself (never the machine's journal).

#include "connectors/Eventlog.h"

#include "foundation/ZelException.h"
#include "foundation/ZelTypesValues.h"
#include "support/SystemSources.h"
#include "tests/platform/net/NetTestSupport.h"

#include <QFileInfo>
#include <QSysInfo>

#include <gtest/gtest.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

class EventLog : public testing::Test
{
protected:
    QString Journal = makeTempDir() + QStringLiteral("/test.journal");
};

TEST_F(EventLog, RecordFieldsFromTheJournal)
{
    // The message kind's top two bits set and 291 in its low 16 bits.
    WriteJournal(Journal,
                 {{1700000000,
                   {"MESSAGE=Disk full", "PRIORITY=3", "SYSLOG_IDENTIFIER=storage", "_HOSTNAME=host1",
                    "_UID=0", "SYSLOG_FACILITY=3", "MESSAGE_ID=c0000123456789abcdef0123456789ab"}},
                  {1700000001, {"MESSAGE=Grüße 😀 aus Köln", "PRIORITY=4", "_COMM=worker"}},
                  {1700000002, {"MESSAGE=started", "PRIORITY=6", "_UID=4000000000"}},
                  {1700000003, {"MESSAGE=no priority"}}});
    TEventLog log;
    log.SetLog(Journal);
    log.Open();
    ASSERT_EQ(log.EventCount(), 4);
    EXPECT_EQ(log.OldestRecID(), 1);
    EXPECT_EQ(log.NewerRecID(), 4);

    struct TExpected
    {
        qint32 Record;
        const char *Type;
        const char *Source;
        const char *User;
        const char *Message;
    };
    // Read newest first, as the event log source reads. Root's text has this computer's domain,
    // when it has one.
    const TEventSID root{0, QStringLiteral("root")};
    const QByteArray rootText = EventUserText(&root, HostDomain(), QSysInfo::machineHostName()).toUtf8();
    const TExpected expected[] = {{4, "", "", "-", "no priority"},
                                  {3, "Information", "", "n/a", "started"},
                                  {2, "Warning", "worker", "-", "Grüße 😀 aus Köln"},
                                  {1, "Error", "storage", rootText.constData(), "Disk full"}};
    for (const TExpected &e : expected) {
        SCOPED_TRACE(e.Record);
        log.ReadEvent(e.Record);
        EXPECT_EQ(log.EventRecordNumber(), quint32(e.Record));
        EXPECT_EQ(log.EventTypeString(), QString::fromUtf8(e.Type));
        EXPECT_EQ(log.EventSource(), QString::fromUtf8(e.Source));
        EXPECT_EQ(log.EventUser(), QString::fromUtf8(e.User));
        EXPECT_EQ(log.EventMessageText(), QString::fromUtf8(e.Message));
    }
    EXPECT_EQ(log.EventIDString(), QStringLiteral("291"));
    EXPECT_EQ(log.EventID(), 0xC0000123u);
    EXPECT_EQ(log.EventSeverity(), QStringLiteral("Error"));
    EXPECT_EQ(log.EventComputer(), QStringLiteral("host1"));
    EXPECT_EQ(log.EventCategory(), 3);
    // TZ is UTC in the tests: local time is the journal's time.
    EXPECT_EQ(QDateTimeFromDateTime(log.EventTime()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
              QStringLiteral("2023-11-14 22:13:20"));
}

TEST_F(EventLog, TypeTexts)
{
    const std::pair<qint32, const char *> cases[] = {
        {1, "Error"}, {2, "Warning"}, {4, "Information"}, {8, "Audit Success"}, {16, "Audit Failure"},
        {0, ""},      {3, ""}};
    for (const auto &[type, text] : cases)
        EXPECT_EQ(EventTypeText(type), QString::fromLatin1(text)) << type;
}

TEST_F(EventLog, RecordsAtOpenStayWhileTheJournalGrows)
{
    WriteJournal(Journal, {{1700000000, {"MESSAGE=one"}}, {1700000001, {"MESSAGE=two"}}});
    TEventLog log;
    log.SetLog(Journal);
    log.Open();
    WriteJournal(Journal, {{1700000002, {"MESSAGE=three"}}});
    ASSERT_EQ(log.EventCount(), 2);
    log.ReadEvent(2);
    EXPECT_EQ(log.EventMessageText(), QStringLiteral("two"));
    log.ReadEvent(1);
    EXPECT_EQ(log.EventMessageText(), QStringLiteral("one"));
    EXPECT_THROW(log.ReadEvent(3), EZelError);
    // Open again, the log has the new record.
    log.Close();
    log.Open();
    EXPECT_EQ(log.EventCount(), 3);
}

TEST_F(EventLog, EmptyMissingAndRemoteLogs)
{
    const QString folder = makeTempDir();
    TEventLog log;
    log.SetLog(folder);
    log.Open();
    EXPECT_EQ(log.EventCount(), 0);
    // A loop from the newest down to the oldest reads nothing.
    EXPECT_EQ(log.NewerRecID(), log.OldestRecID() - 1);
    log.Close();
    EXPECT_EQ(log.OldestRecID(), 0);

    const auto openError = [](const QString &Log, const QString &Server) {
        TEventLog other;
        other.SetLog(Log);
        other.SetServer(Server);
        try {
            other.Open();
        } catch (const EZelError &error) {
            EXPECT_FALSE(other.Active());
            return error.message();
        }
        return QString();
    };
    EXPECT_EQ(openError(folder + QStringLiteral("/none.journal"), QString()),
              QStringLiteral("The event log \"%1/none.journal\" does not exist").arg(folder));
    EXPECT_EQ(openError(QStringLiteral("Setup"), QString()),
              QStringLiteral("The event log \"Setup\" does not exist: the journal offers \"Application\", "
                             "\"Security\", \"System\" or the path of journal files"));
    // This computer by any of its names.
    for (const QString &here :
         {QString(), QStringLiteral("."), QStringLiteral(" LocalHost "), QStringLiteral("\\\\localhost"),
          QSysInfo::machineHostName(), QSysInfo::machineHostName().toUpper()})
        EXPECT_EQ(openError(folder, here), QString()) << here.toStdString();
    // Another computer's log is read through its gateway; these are refused before any connection.
    const struct
    {
        const char *Log;
        const char *Server;
        const char *Error;
    } remote[] = {
        {"Application", "http://192.0.2.7:19531",
         "The journal of 192.0.2.7:19531 is read over https: plain http goes to 127.0.0.1 only"},
        {"Application", "ftp://192.0.2.7",
         "The journal gateway address ftp://192.0.2.7 is not an https address"},
        {"Application", "https://alice:secret@192.0.2.7/",
         "The journal gateway address https://192.0.2.7/ may hold no user, password, query or fragment: give "
         "the host, the port and the path only"},
        {"System", "\\\\fileserver",
         "The event log \"System\" of fileserver cannot be read: its journal gateway does not tell the "
         "system's entries from the users'; read \"Application\" from a gateway started with --system"},
        {"/var/log/journal", "fileserver",
         "The event log \"/var/log/journal\" of fileserver cannot be read: journal files are read on this "
         "computer only, another computer's gateway serves its journal"},
    };
    for (const auto &r : remote)
        EXPECT_EQ(openError(QString::fromLatin1(r.Log), QString::fromLatin1(r.Server)),
                  QString::fromLatin1(r.Error));
}

// Another computer's journal through the test journal gateways (tests/servers): the same records,
// record numbers and fields as the journal files the gateway serves, read here, but the user (the
// account of another computer is not looked up here). Read newest first, as the event log source
// reads, then in another order.
TEST_F(EventLog, AnotherComputersJournalThroughItsGateway)
{
    FERROLIN_REQUIRE_SERVER(https, serverFacts(QStringLiteral("journal-gateway")));
    FERROLIN_REQUIRE_SERVER(http, serverFacts(QStringLiteral("journal-gateway-http")));
    TTrustTestCa trust;
    const QString port = QString::number(https->port);
    const struct
    {
        QString Server;
        const char *Log;
        // What the gateway serves, read here: a folder as this computer's journal, or a file.
        QString Served;
        qint32 Count;
    } cases[] = {
        {QStringLiteral("127.0.0.1:") + port, "Application", https->database, 600},
        {QStringLiteral("https://127.0.0.1:%1/").arg(port), "Security", https->database, 18},
        {QStringLiteral("http://127.0.0.1:%1").arg(http->port), "Application", http->database, 500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Server.toStdString() + " " + c.Log);
        TEventLog remote;
        remote.SetServer(c.Server);
        remote.SetLog(QString::fromLatin1(c.Log));
        remote.Open();
        TEventLog here;
        if (QFileInfo(c.Served).isDir()) {
            qputenv("FERROLIN_JOURNAL_DIRECTORY", c.Served.toUtf8());
            here.SetLog(QString::fromLatin1(c.Log));
        } else {
            here.SetLog(c.Served);
        }
        here.Open();
        qunsetenv("FERROLIN_JOURNAL_DIRECTORY");
        ASSERT_EQ(remote.EventCount(), c.Count);
        ASSERT_EQ(here.EventCount(), c.Count);
        EXPECT_EQ(remote.OldestRecID(), 1);
        EXPECT_EQ(remote.NewerRecID(), c.Count);
        const auto record = [](TEventLog &Log, qint32 N) {
            Log.ReadEvent(N);
            QStringList fields{
                QString::number(Log.EventRecordNumber()), Log.EventIDString(),   Log.EventTypeString(),
                QString::number(Log.EventTime(), 'f', 9), Log.EventSource(),     Log.EventComputer(),
                QString::number(Log.EventCategory()),     Log.EventMessageText()};
            for (qint32 i = 0; i < qint32(Log.EventStringCount()); ++i)
                fields << Log.GetEventString(i);
            quint32 length = 0;
            const unsigned char *data = Log.GetEventData(length);
            fields << QString::fromLatin1(
                QByteArray(reinterpret_cast<const char *>(data), qsizetype(length)).toHex());
            return fields;
        };
        std::vector<qint32> order;
        for (qint32 r = c.Count; r >= 1; --r)
            order.push_back(r);
        order.insert(order.end(), {1, 2, c.Count, c.Count / 2, c.Count / 2 + 1, 1, c.Count - 1});
        for (const qint32 r : order) {
            SCOPED_TRACE(r);
            ASSERT_EQ(record(remote, r), record(here, r));
            // The entry's _UID is another computer's account.
            EXPECT_EQ(remote.EventUser(), here.EventSID() ? QStringLiteral("n/a") : QStringLiteral("-"));
        }
    }

    // What the entries hold, as the gateway gave them.
    TEventLog log;
    log.SetServer(QStringLiteral("127.0.0.1:") + port);
    log.Open();
    log.ReadEvent(600);
    EXPECT_EQ(log.EventMessageText(), QStringLiteral("entry 600"));
    EXPECT_EQ(log.EventComputer(), QStringLiteral("remote-host"));
    EXPECT_EQ(QDateTimeFromDateTime(log.EventTime()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
              QStringLiteral("2023-11-14 22:23:20"));
    log.ReadEvent(300);
    EXPECT_EQ(log.EventMessageText().size(), 5000);
    log.ReadEvent(301);
    EXPECT_TRUE(log.GetEventString(qint32(log.EventStringCount()) - 1) == QStringLiteral("DATA=[4 bytes]"));
    log.ReadEvent(303);
    EXPECT_EQ(log.EventMessageText(), QStringLiteral("first line\nsecond line"));
    log.ReadEvent(304);
    EXPECT_EQ(log.EventIDString(), QStringLiteral("65534"));
    EXPECT_THROW(log.ReadEvent(601), EZelError);
}

// The gateway's certificate must be of a trusted authority and name the host that was asked for.
TEST_F(EventLog, TheGatewaysCertificateIsChecked)
{
    FERROLIN_REQUIRE_SERVER(https, serverFacts(QStringLiteral("journal-gateway")));
    FERROLIN_REQUIRE_SERVER(http, serverFacts(QStringLiteral("journal-gateway-http")));
    FERROLIN_REQUIRE_SERVER(wrongName, serverFacts(QStringLiteral("journal-gateway-wrongname")));
    const struct
    {
        bool TrustTestCa;
        QString Server;
        const char *Error;
    } cases[] = {
        {true, QStringLiteral("127.0.0.1:%1").arg(wrongName->port),
         "no alternative certificate subject name matches target host name '127.0.0.1'"},
        {false, QStringLiteral("127.0.0.1:%1").arg(https->port), "SSL certificate problem"},
        // https to a gateway that speaks plain http.
        {true, QStringLiteral("127.0.0.1:%1").arg(http->port), "cannot be read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Server.toStdString());
        // The test authority, or only the system's.
        TTrustTestCa trust;
        TNetSettings settings = NetSettings();
        settings.CaFile = c.TrustTestCa ? testCaFile() : QString();
        SetNetSettings(settings);
        TEventLog log;
        log.SetServer(c.Server);
        try {
            log.Open();
            ADD_FAILURE() << "opened";
        } catch (const EZelError &error) {
            EXPECT_TRUE(error.message().contains(QLatin1String(c.Error))) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QLatin1String("The journal gateway 127.0.0.1:")))
                << error.message().toStdString();
        }
        EXPECT_FALSE(log.Active());
    }
}

// The logs of this computer, from the journal folder the environment names: "Security" holds the
// entries of the facilities auth (4) and authpriv (10), "System" those of the system's journal.
TEST_F(EventLog, TheLogsOfThisComputer)
{
    const QString folder = makeTempDir();
    WriteJournal(folder + QStringLiteral("/system.journal"),
                 {{1700000000, {"MESSAGE=login", "SYSLOG_FACILITY=4"}},
                  {1700000001, {"MESSAGE=kernel", "SYSLOG_FACILITY=0"}},
                  {1700000002, {"MESSAGE=sudo", "SYSLOG_FACILITY=10"}}});
    WriteJournal(folder + QStringLiteral("/user-1000.journal"),
                 {{1700000003, {"MESSAGE=desktop", "SYSLOG_FACILITY=1"}},
                  {1700000004, {"MESSAGE=user auth", "SYSLOG_FACILITY=4"}}});
    qputenv("FERROLIN_JOURNAL_DIRECTORY", folder.toUtf8());
    const struct
    {
        const char *Log;
        QStringList Messages;
    } cases[] = {
        {"Application", {"user auth", "desktop", "sudo", "kernel", "login"}},
        {"security", {"user auth", "sudo", "login"}},
        {"System", {"sudo", "kernel", "login"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Log);
        TEventLog log;
        log.SetLog(QString::fromLatin1(c.Log));
        log.SetServer(QStringLiteral("localhost"));
        log.Open();
        QStringList messages;
        for (qint32 r = log.NewerRecID(); r >= log.OldestRecID(); --r) {
            log.ReadEvent(r);
            messages << log.EventMessageText();
        }
        EXPECT_EQ(messages, c.Messages);
    }
    qunsetenv("FERROLIN_JOURNAL_DIRECTORY");
}

// The fields the sender wrote are the record's strings; one that holds bytes is its data; the user
// is the entry's _UID with its account.
TEST_F(EventLog, StringsDataAndUser)
{
    WriteJournal(Journal, {{1700000000,
                            {"MESSAGE=Disk full", "PRIORITY=3", "CODE_FILE=disk.c",
                             QStringLiteral("DUMP=a\x01\x02"), "_UID=0", "_HOSTNAME=host1"}},
                           {1700000001, {"MESSAGE=no user"}}});
    TEventLog log;
    log.SetLog(Journal);
    log.Open();
    log.ReadEvent(1);
    EXPECT_EQ(log.EventStringCount(), 4u);
    QStringList strings;
    for (qint32 i = 0; i <= qint32(log.EventStringCount()); ++i)
        strings << log.GetEventString(i);
    EXPECT_EQ(strings,
              (QStringList{"MESSAGE=Disk full", "PRIORITY=3", "CODE_FILE=disk.c", "DUMP=[3 bytes]", ""}));
    quint32 length = 0;
    const unsigned char *data = log.GetEventData(length);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(data), qsizetype(length)), QByteArray("a\x01\x02"));
    ASSERT_NE(log.EventSID(), nullptr);
    EXPECT_EQ(log.EventSID()->Uid, 0u);
    EXPECT_EQ(log.EventSID()->Name, QStringLiteral("root"));

    log.ReadEvent(2);
    EXPECT_EQ(log.EventSID(), nullptr);
    EXPECT_EQ(log.EventUser(), QStringLiteral("-"));
    log.GetEventData(length);
    EXPECT_EQ(length, 0u);

    const TEventSID root{0, QStringLiteral("root")}, unknown{4000000000u, QString()};
    const struct
    {
        const TEventSID *Sid;
        const char *Domain;
        const char *Text;
    } users[] = {
        {nullptr, "example.com", "-"}, {&unknown, "example.com", "n/a"},
        {&root, "", "User : root"},    {&root, "example.com", "User : example.com\\root"},
        {&root, "pc1", "User : root"},
    };
    for (const auto &u : users)
        EXPECT_EQ(EventUserText(u.Sid, QString::fromLatin1(u.Domain), QStringLiteral("pc1")),
                  QString::fromLatin1(u.Text))
            << u.Text;
}

TEST_F(EventLog, SettingTheLogReopens)
{
    WriteJournal(Journal, {{1700000000, {"MESSAGE=one"}}});
    const QString second = makeTempDir() + QStringLiteral("/second.journal");
    WriteJournal(second, {{1700000000, {"MESSAGE=a"}}, {1700000001, {"MESSAGE=b"}}});
    TEventLog log;
    log.SetLog(Journal);
    log.Open();
    log.SetLog(Journal);
    EXPECT_EQ(log.EventCount(), 1);
    log.SetLog(second);
    EXPECT_TRUE(log.Active());
    EXPECT_EQ(log.EventCount(), 2);
}

} // namespace
