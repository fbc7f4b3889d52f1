// The event log over journal files that each test writes itself (never the machine's journal).

#include "connectors/Eventlog.h"

#include "foundation/ZelException.h"
#include "foundation/ZelTypesValues.h"
#include "support/SystemSources.h"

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
    // Read newest first, as the event log source reads.
    const TExpected expected[] = {{4, "", "", "-", "no priority"},
                                  {3, "Information", "", "n/a", "started"},
                                  {2, "Warning", "worker", "-", "Grüße 😀 aus Köln"},
                                  {1, "Error", "storage", "User : root", "Disk full"}};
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
    EXPECT_TRUE(openError(QStringLiteral("Security"), QString())
                    .startsWith(QStringLiteral("The event log \"Security\" does not exist")));
    EXPECT_EQ(openError(QStringLiteral("Application"), QStringLiteral("fileserver")),
              QStringLiteral("Reading the event log of another computer is not available on this platform"));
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
