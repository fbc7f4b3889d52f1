#pragma once

// The event log: one log read record by record, newest to oldest or in any order, with the fields
// of the current record as properties. Here the log is the systemd journal of this computer
// ("Application": every entry, "Security": the entries of the syslog facilities auth and authpriv,
// "System": the system's entries only) or the journal files of a path (a .journal file, or a folder
// of them). The journal of this computer is the system's, or the journal files of the folder that
// the environment variable FERROLIN_JOURNAL_DIRECTORY names. Another computer's journal is read
// through its journal gateway (TJournalGateway: Server is its address), "Application" and
// "Security" as here. Record numbers are the positions of the entries at Open, oldest first from 1,
// so entries written later do not move them.
//
// A record's fields: type from PRIORITY (0-3 "Error", 4 "Warning", 5-7 "Information"), source from
// SYSLOG_IDENTIFIER (else _COMM), computer from _HOSTNAME, user from _UID, category from
// SYSLOG_FACILITY, message from MESSAGE, identifier from the first 32 bits of MESSAGE_ID (0 without
// one), time from the entry's wall-clock time. Its strings are the fields its sender wrote (those
// whose names do not start with "_") as "NAME=value", in the order the journal keeps them; a field
// whose value is no text (not UTF-8, or control characters) shows "NAME=[N bytes]" there, and its
// bytes are the record's data. The user of another computer's entry is not looked up here: its
// _UID names an account of that computer.

#include "foundation/ZelTypesValues.h"
#include "platform/net/JournalExport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

struct sd_journal;

namespace ferrolin {

class TJournalGateway;

// The user of a record as the journal gives it: the _UID of the entry and the account's name (empty
// when this computer has no account of that number).
struct TEventSID
{
    quint32 Uid = 0;
    QString Name;
};

class TEventLog;
using TEventLogNotify = std::function<void(TEventLog &Sender)>;

class TEventLog
{
public:
    TEventLog();
    ~TEventLog();
    TEventLog(const TEventLog &) = delete;
    TEventLog &operator=(const TEventLog &) = delete;

    // Setting another value closes the log and reopens it when it was open.
    const QString &Server() const { return FServer; }
    void SetServer(const QString &Value);
    const QString &Source() const { return FSource; }
    void SetSource(const QString &Value);
    const QString &Log() const { return FLog; }
    void SetLog(const QString &Value);
    // Kept; the journal gives no notice of changes.
    TEventLogNotify OnChangeEventLog;

    // Opens the log named Log; nothing when open. Raises EZelError for a log that does not exist
    // or cannot be read. Server is this computer when it is empty, ".", "localhost" or this
    // computer's name (with or without its domain), in any case and with or without a leading
    // "\\"; any other names the journal gateway of another computer.
    void Open();
    void Close();
    bool Active() const { return FJournal != nullptr || FGateway != nullptr; }

    // Reads record n (from OldestRecID to NewerRecID) into the current record; EZelError when it
    // does not exist (any longer).
    void ReadEvent(qint32 N);

    qint32 EventCount() const;
    qint32 GetOldestRecID() const;
    qint32 GetNewerRecID() const;
    qint32 OldestRecID() const { return GetOldestRecID(); }
    qint32 NewerRecID() const { return GetNewerRecID(); }

    // The current record.
    const QString &EventSource() const { return FEventSource; }
    const QString &EventComputer() const { return FEventComputer; }
    quint32 EventID() const { return FEventID; }
    // The low 16 bits of EventID in decimal.
    QString EventIDString() const;
    quint32 EventStringCount() const { return quint32(FStrings.size()); }
    // The string Index (from 0); empty when Index is not below EventStringCount.
    QString GetEventString(qint32 Index) const;
    // The record's data (the bytes of its fields that hold no text, in their order); Len its
    // length. Valid until the next ReadEvent.
    const unsigned char *GetEventData(quint32 &Len) const;
    // Null when the entry names no user.
    const TEventSID *EventSID() const { return FHasSid ? &FSid : nullptr; }
    // EventUserText of the record's user, with this computer's domain and name.
    const QString &EventUser() const { return FEventUser; }
    const QString &EventMessageText() const { return FEventMessage; }
    TDateTime EventTime() const { return FEventTime; }
    qint32 EventCategory() const { return FEventCategory; }
    qint32 EventType() const { return FEventType; }
    QString EventTypeString() const;
    quint32 EventRecordNumber() const { return FRecordNumber; }
    // Taken from the identifier: bits 30-31 the severity, bit 29 the customer flag, the low 16 bits
    // the code.
    QString EventSeverity() const;
    QString EventCustomer() const;
    QString Customer() const { return EventCustomer(); }
    quint32 EventCode() const { return FEventID & 0xFFFF; }

private:
    void OpenJournal();
    void OpenGateway(const QString &Server);
    // Moves the journal to record n from where it stands.
    bool MoveTo(qint32 N);
    // The fields of the entry the journal stands on.
    TJournalExportEntry JournalEntry() const;
    // Record n of the gateway, from the block of entries held or a block fetched around it.
    const TJournalExportEntry &GatewayEntry(qint32 N);
    // The current record's properties from its entry.
    void TakeEntry(const TJournalExportEntry &Entry);
    void SetAndReopen(QString &Member, const QString &Value);

    QString FServer;
    QString FSource;
    QString FLog = QStringLiteral("Application");
    sd_journal *FJournal = nullptr;
    qint32 FCount = 0;
    // The record the journal stands on (0: before the first).
    qint32 FPosition = 0;

    // Another computer's journal: the gateway, the cursors of the first and the last record, the
    // block of records held (from record FBlockFirst) and the record read last.
    std::unique_ptr<TJournalGateway> FGateway;
    QByteArray FFirstCursor;
    QByteArray FLastCursor;
    std::vector<TJournalExportEntry> FBlock;
    qint32 FBlockFirst = 0;
    qint32 FLastRead = 0;

    // This computer's name and domain, read once.
    QString FComputerName;
    QString FDomain;

    QString FEventSource;
    QString FEventComputer;
    QString FEventUser;
    QString FEventMessage;
    quint32 FEventID = 0;
    qint32 FEventType = 0;
    qint32 FEventCategory = 0;
    TDateTime FEventTime = 0;
    quint32 FRecordNumber = 0;
    QStringList FStrings;
    QByteArray FData;
    bool FHasSid = false;
    TEventSID FSid;
};

// The domain of this computer's full name (what "hostname -d" says), looked up once per process;
// empty when the name has none.
const QString &HostDomain();

// "-" without a user, "n/a" when the account cannot be looked up, else "User : " and the name; a
// Domain that is not empty and not the computer's name stands before the name with a backslash
// ("User : example.com\alice").
QString EventUserText(const TEventSID *Sid, const QString &Domain, const QString &ComputerName);

// The type text of an event type number ("Error", "Warning", "Information", "Audit Success",
// "Audit Failure"; empty for any other).
QString EventTypeText(qint32 Type);

} // namespace ferrolin
