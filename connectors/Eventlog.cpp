/*
 * Offers the systemd journal in the shape of a Windows event log, with records numbered from 1 for
 * the oldest. Open picks the source: libsystemd for this computer, a journal gateway for another
 * one. ReadEvent fetches a record through MoveTo and JournalEntry or through GatewayEntry; both
 * paths deliver a TJournalExportEntry, which TakeEntry spreads over the event members that the
 * getters return. The count is taken when the log is opened, so later entries get no number until
 * it is opened again.
 */
#include "connectors/Eventlog.h"

#include "foundation/ZelException.h"
#include "platform/net/JournalGateway.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QSysInfo>

#include <systemd/sd-journal.h>

#include <netdb.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace ferrolin {

namespace {

QString SystemText(int Errno)
{
    // strerror gives text in the local encoding. Callers negate libsystemd's results first, since
    // those report errors as negative errno values.
    return QString::fromLocal8Bit(std::strerror(Errno));
}

// "Error" for emerg to err, "Warning", "Information" for notice to debug; 0 without a priority.
qint32 TypeOfPriority(const QString &Priority)
{
    bool ok = false;
    const int value = Priority.toInt(&ok);
    if (!ok || value < 0 || value > 7)
        return 0;
    if (value <= 3)
        return 1;
    return value == 4 ? 2 : 4;
}

// The account name of Uid; empty when there is none.
QString AccountOfUid(uid_t Uid)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system states no limit, hence the fallback size.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    // An unknown Uid is no error to getpwuid_r: it returns 0 and leaves found null, so both are
    // tested.
    if (::getpwuid_r(Uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return QString();
    // pw_name points into buffer and must be copied before that goes out of scope.
    return QString::fromLocal8Bit(found->pw_name);
}

// Journal fields hold bytes; one is text when it is UTF-8 without control characters other than
// tab and line breaks.
bool IsJournalText(const char *Data, size_t Length, QString &Text)
{
    // Control characters are valid UTF-8, so the decoder alone would not catch them.
    for (size_t i = 0; i < Length; ++i) {
        const unsigned char c = static_cast<unsigned char>(Data[i]);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
            return false;
    }
    // Stateless makes a character cut off at the end of the value an error instead of something to
    // be continued. Text may be set even when the result is false.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    Text = decoder.decode(QByteArrayView(Data, qsizetype(Length)));
    return !decoder.hasError();
}

// The syslog facilities of the "Security" log: auth (4) and authpriv (10).
constexpr const char *SecurityMatches[] = {"SYSLOG_FACILITY=4", "SYSLOG_FACILITY=10"};

// Records asked of a journal gateway at once.
constexpr qint32 GatewayBlock = 256;

// The log a name gives: one of the journal's own, or journal files (a path).
enum class TJournalLog
{
    Application,
    Security,
    System,
    Files,
    Unknown
};

// A slash decides first, so a journal file in the current folder has to be given as "./name".
// Letter case does not matter for the three fixed names, and an empty name is Unknown.
TJournalLog JournalLogOf(const QString &Name)
{
    if (Name.contains(QLatin1Char('/')))
        return TJournalLog::Files;
    for (const auto &[text, log] :
         {std::pair{"Application", TJournalLog::Application}, std::pair{"Security", TJournalLog::Security},
          std::pair{"System", TJournalLog::System}})
        if (Name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return log;
    return TJournalLog::Unknown;
}

// A computer name as Windows writes one too ("\\NAME").
QString ComputerOf(const QString &Server)
{
    QString name = Server.trimmed();
    if (name.startsWith(QLatin1String("\\\\")))
        name.remove(0, 2);
    return name;
}

} // namespace

const QString &HostDomain()
{
    // Worked out once, on the first call, as the name lookup may have to wait for the network.
    // Later calls return the same string.
    static const QString domain = [] {
        const QString host = QSysInfo::machineHostName();
        QString full = host;
        addrinfo hints{};
        hints.ai_flags = AI_CANONNAME;
        addrinfo *found = nullptr;
        // When the lookup fails, the plain host name is searched for a dot instead.
        if (::getaddrinfo(host.toLocal8Bit().constData(), nullptr, &hints, &found) == 0) {
            if (found && found->ai_canonname)
                full = QString::fromLocal8Bit(found->ai_canonname);
            ::freeaddrinfo(found);
        }
        // "box.lab.local" gives "lab.local"; a name without a dot gives an empty domain.
        const qsizetype dot = full.indexOf(QLatin1Char('.'));
        return dot < 0 ? QString() : full.mid(dot + 1);
    }();
    return domain;
}

// "-" stands for an entry without a user, "n/a" for a user whose account name is not known. The
// domain is put in front only when it says more than the computer's own name.
QString EventUserText(const TEventSID *Sid, const QString &Domain, const QString &ComputerName)
{
    if (!Sid)
        return QStringLiteral("-");
    if (Sid->Name.isEmpty())
        return QStringLiteral("n/a");
    if (!Domain.isEmpty() && Domain != ComputerName)
        return QStringLiteral("User : ") + Domain + QLatin1Char('\\') + Sid->Name;
    return QStringLiteral("User : ") + Sid->Name;
}

QString EventTypeText(qint32 Type)
{
    switch (Type) {
    case 1:
        return QStringLiteral("Error");
    case 2:
        return QStringLiteral("Warning");
    case 4:
        return QStringLiteral("Information");
    case 8:
        return QStringLiteral("Audit Success");
    case 16:
        return QStringLiteral("Audit Failure");
    default:
        return QString();
    }
}

TEventLog::TEventLog()
    : FComputerName(QSysInfo::machineHostName())
    , FDomain(HostDomain())
{}

TEventLog::~TEventLog()
{
    Close();
}

// Member is one of this object's own settings. The log is closed while the old value still holds
// and opened again only if it was open. If Open throws, the new value stays and the log remains
// closed.
void TEventLog::SetAndReopen(QString &Member, const QString &Value)
{
    if (Member == Value)
        return;
    const bool wasOpen = Active();
    Close();
    Member = Value;
    if (wasOpen)
        Open();
}

void TEventLog::SetServer(const QString &Value)
{
    SetAndReopen(FServer, Value);
}

void TEventLog::SetSource(const QString &Value)
{
    SetAndReopen(FSource, Value);
}

void TEventLog::SetLog(const QString &Value)
{
    SetAndReopen(FLog, Value);
}

void TEventLog::Open()
{
    if (Active())
        return;
    const QString server = ComputerOf(FServer);
    // Each of these spellings means this computer, which is read directly and needs no gateway.
    // The full name is compared only when there is a domain; otherwise it would end in a bare dot.
    const bool here = server.isEmpty() || server == QLatin1String(".") ||
                      server.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
                      server.compare(FComputerName, Qt::CaseInsensitive) == 0 ||
                      (!FDomain.isEmpty() &&
                       server.compare(FComputerName + QLatin1Char('.') + FDomain, Qt::CaseInsensitive) == 0);
    if (here)
        OpenJournal();
    else
        OpenGateway(server);
}

// Works on a local handle and sets FJournal only once the entries are counted, so a failure on the
// way leaves the object closed. Each error exit after a successful open has to close the handle
// itself.
void TEventLog::OpenJournal()
{
    sd_journal *journal = nullptr;
    int result = 0;
    const QString name = FLog.trimmed();
    const TJournalLog log = JournalLogOf(name);
    if (log == TJournalLog::Files) {
        const QFileInfo info(name);
        const QByteArray path = QFile::encodeName(info.absoluteFilePath());
        if (!info.exists())
            throw EZelError(QStringLiteral("The event log \"%1\" does not exist").arg(FLog));
        if (info.isDir()) {
            result = sd_journal_open_directory(&journal, path.constData(), 0);
        } else {
            // sd_journal_open_files expects a list that ends with a null pointer.
            const char *files[] = {path.constData(), nullptr};
            result = sd_journal_open_files(&journal, files, 0);
        }
    } else {
        if (log == TJournalLog::Unknown)
            throw EZelError(
                QStringLiteral("The event log \"%1\" does not exist: the journal offers \"Application\", "
                               "\"Security\", \"System\" or the path of journal files")
                    .arg(FLog));
        const int flags = log == TJournalLog::System ? SD_JOURNAL_SYSTEM : 0;
        // The variable names a folder of journal files to be read in place of the computer's own
        // journal.
        const QByteArray folder = qgetenv("FERROLIN_JOURNAL_DIRECTORY");
        result = folder.isEmpty() ? sd_journal_open(&journal, SD_JOURNAL_LOCAL_ONLY | flags)
                                  : sd_journal_open_directory(&journal, folder.constData(), flags);
        // libsystemd joins matches on the same field with OR, so an entry of either facility is
        // taken. A length of 0 lets it measure the string itself.
        for (const char *match : SecurityMatches) {
            if (log == TJournalLog::Security && result >= 0)
                result = sd_journal_add_match(journal, match, 0);
        }
        // Adding a match can fail after the journal was opened, so the handle may need closing
        // here.
        if (result < 0 && journal) {
            sd_journal_close(journal);
            journal = nullptr;
        }
    }
    if (result < 0)
        throw EZelError(
            QStringLiteral("The event log \"%1\" cannot be opened: %2").arg(FLog, SystemText(-result)));
    // Messages are read whole, however long.
    sd_journal_set_data_threshold(journal, 0);
    // Count the entries there are now; the journal then stands on the last of them.
    qint64 count = 0;
    sd_journal_seek_head(journal);
    constexpr uint64_t step = 1 << 20;
    // next_skip returns how far it really moved, and less than a full step means the end was
    // reached: 2500000 entries take steps of 1048576, 1048576 and 402848.
    for (;;) {
        const int moved = sd_journal_next_skip(journal, step);
        if (moved < 0) {
            sd_journal_close(journal);
            throw EZelError(
                QStringLiteral("The event log \"%1\" cannot be read: %2").arg(FLog, SystemText(-moved)));
        }
        count += moved;
        if (uint64_t(moved) < step)
            break;
    }
    FJournal = journal;
    // Record numbers are 32-bit, so the count is held to what they can express.
    FCount = qint32(std::min<qint64>(count, std::numeric_limits<qint32>::max()));
    FPosition = FCount;
}

// Refuses the logs a gateway cannot serve before any connection is tried. The gateway stays in a
// local pointer until its entries are counted, so FGateway is not set when that throws.
void TEventLog::OpenGateway(const QString &Server)
{
    const TJournalLog log = JournalLogOf(FLog.trimmed());
    switch (log) {
    case TJournalLog::Files:
        throw EZelError(QStringLiteral("The event log \"%1\" of %2 cannot be read: journal files are read on "
                                       "this computer only, another computer's gateway serves its journal")
                            .arg(FLog, Server));
    case TJournalLog::System:
        // The gateway serves what it was started with, and no match tells users' entries apart.
        throw EZelError(QStringLiteral("The event log \"System\" of %1 cannot be read: its journal gateway "
                                       "does not tell the system's entries from the users'; read "
                                       "\"Application\" from a gateway started with --system")
                            .arg(Server));
    case TJournalLog::Unknown:
        throw EZelError(
            QStringLiteral("The event log \"%1\" does not exist: the journal offers \"Application\", "
                           "\"Security\", \"System\" or the path of journal files")
                .arg(FLog));
    case TJournalLog::Application:
    case TJournalLog::Security:
        break;
    }
    QList<QByteArray> matches;
    if (log == TJournalLog::Security)
        for (const char *match : SecurityMatches)
            matches << QByteArray(match);
    auto gateway = std::make_unique<TJournalGateway>(Server, matches);
    TJournalExportEntry first;
    TJournalExportEntry last;
    // Also delivers the oldest and the newest entry, whose cursors become the first fixed points
    // for GatewayEntry.
    const qint64 count = gateway->Count(first, last);
    FCount = qint32(std::min<qint64>(count, std::numeric_limits<qint32>::max()));
    FFirstCursor = first.Cursor();
    // Past the records that can be numbered, the last is no anchor.
    FLastCursor = count == FCount ? last.Cursor() : QByteArray();
    // Nothing of an earlier block may remain, for its records belong to another numbering.
    // FLastRead 0 makes the first read count as reading downwards.
    FBlock.clear();
    FBlockFirst = 0;
    FLastRead = 0;
    FGateway = std::move(gateway);
}

// May be called on a closed log. The members of the last event read are kept; only the source and
// what was buffered from it go.
void TEventLog::Close()
{
    if (FJournal)
        sd_journal_close(FJournal);
    FJournal = nullptr;
    FGateway.reset();
    FFirstCursor.clear();
    FLastCursor.clear();
    FBlock.clear();
    FCount = 0;
    FPosition = 0;
}

qint32 TEventLog::EventCount() const
{
    return Active() ? FCount : 0;
}

qint32 TEventLog::GetOldestRecID() const
{
    return Active() ? 1 : 0;
}

qint32 TEventLog::GetNewerRecID() const
{
    // An empty log gives 1 + 0 - 1 = 0, one below the oldest number.
    return Active() ? GetOldestRecID() + FCount - 1 : 0;
}

// FPosition is the number of the entry the journal stands on, 0 meaning before the first. Moves
// are relative: from 10 to 7 goes back 3, and from 0 to 7 goes forward 7. FPosition must be
// changed along with each move of the journal, or later numbers would name the wrong entries.
bool TEventLog::MoveTo(qint32 N)
{
    if (N < 1 || N > FCount)
        return false;
    const qint64 delta = qint64(N) - FPosition;
    int moved = 0;
    if (delta > 0)
        moved = sd_journal_next_skip(FJournal, uint64_t(delta));
    else if (delta < 0)
        moved = sd_journal_previous_skip(FJournal, uint64_t(-delta));
    // Errors come back as negative numbers and so end up here as well.
    if (moved != int(delta < 0 ? -delta : delta)) {
        // Entries vanished under us (rotated away): start again from the head next time.
        sd_journal_seek_head(FJournal);
        FPosition = 0;
        return false;
    }
    FPosition = N;
    return true;
}

TJournalExportEntry TEventLog::JournalEntry() const
{
    TJournalExportEntry entry;
    const void *data = nullptr;
    size_t length = 0;
    // Rewinds to the first field, since the same entry may be read twice without a move in
    // between.
    sd_journal_restart_data(FJournal);
    while (sd_journal_enumerate_data(FJournal, &data, &length) > 0) {
        const char *field = static_cast<const char *>(data);
        const char *equals = static_cast<const char *>(std::memchr(field, '=', length));
        if (!equals)
            continue;
        // The memory belongs to libsystemd and is valid only until the next call, so both parts
        // are copied. The first '=' ends the name; the value may hold more of them, and zero bytes
        // too.
        entry.Fields.emplace_back(QByteArray(field, qsizetype(equals - field)),
                                  QByteArray(equals + 1, qsizetype(length - size_t(equals + 1 - field))));
    }
    uint64_t usec = 0;
    // The time is no ordinary field of the entry. It is added under the name TakeEntry looks for,
    // so that both sources can be handled alike.
    if (sd_journal_get_realtime_usec(FJournal, &usec) >= 0)
        entry.Fields.emplace_back("__REALTIME_TIMESTAMP", QByteArray::number(quint64(usec)));
    return entry;
}

// The reference points into FBlock and is good only until another block is loaded or the log is
// closed. N must already lie between 1 and FCount.
const TJournalExportEntry &TEventLog::GatewayEntry(qint32 N)
{
    const auto held = [this](qint32 Record) {
        return !FBlock.empty() && Record >= FBlockFirst && Record - FBlockFirst < qint32(FBlock.size());
    };
    if (held(N))
        return FBlock[size_t(N - FBlockFirst)];
    // Read down from the newest, as the event log source reads, the block ends at N; read up, it
    // starts there. A block whose answer is too large is asked for in fewer records.
    const bool down = FLastRead == 0 || N < FLastRead;
    // Asks for 256 records, then 128 and so on down to 1, for as long as Entries reports an answer
    // too large.
    for (qint32 wanted = GatewayBlock;; wanted /= 2) {
        // With 1000 records, a first read of 1000 fetches 745 to 1000, and a following read of 744
        // fetches 489 to 744.
        const qint32 low = down ? std::max(1, N - wanted + 1) : N;
        const qint32 high = down ? N : qint32(std::min<qint64>(FCount, qint64(N) + wanted - 1));
        // From the nearest record whose cursor is known, so the gateway skips few entries.
        std::pair<qint32, QByteArray> anchor{1, FFirstCursor};
        const auto consider = [&](qint32 Record, const QByteArray &Cursor) {
            if (!Cursor.isEmpty() && std::abs(qint64(low) - Record) < std::abs(qint64(low) - anchor.first))
                anchor = {Record, Cursor};
        };
        consider(FCount, FLastCursor);
        if (!FBlock.empty()) {
            // In that example record 745 is only 256 away from the new low end, against 488 from
            // record 1 and 511 from record 1000, so it becomes the anchor.
            consider(FBlockFirst, FBlock.front().Cursor());
            consider(FBlockFirst + qint32(FBlock.size()) - 1, FBlock.back().Cursor());
        }
        std::vector<TJournalExportEntry> entries;
        if (FGateway->Entries(anchor.second, qint64(low) - anchor.first, qint64(high) - low + 1, entries)) {
            // An incomplete answer would shift the numbering within the block, so it is refused
            // and the old block stays.
            if (qint64(entries.size()) != qint64(high) - low + 1)
                throw EZelError(QStringLiteral("The event log \"%1\" has no record %2").arg(FLog).arg(N));
            FBlock = std::move(entries);
            FBlockFirst = low;
            return FBlock[size_t(N - FBlockFirst)];
        }
        // One record cannot be divided further; without this exit wanted would drop to 0.
        if (wanted == 1)
            throw EZelError(QStringLiteral("Record %1 of the event log \"%2\" is larger than %3 bytes")
                                .arg(N)
                                .arg(FLog)
                                .arg(TJournalGateway::MaxAnswer));
    }
}

// The event members are replaced only once the entry has been fetched, so a failed read leaves the
// previous event in place.
void TEventLog::ReadEvent(qint32 N)
{
    if (!Active())
        throw EZelError(QStringLiteral("The event log \"%1\" is not open").arg(FLog));
    if (FGateway) {
        if (N < 1 || N > FCount)
            throw EZelError(QStringLiteral("The event log \"%1\" has no record %2").arg(FLog).arg(N));
        TakeEntry(GatewayEntry(N));
        // Set after the fetch, because GatewayEntry compares N with the record read before it to
        // find the direction.
        FLastRead = N;
    } else {
        if (!MoveTo(N))
            throw EZelError(QStringLiteral("The event log \"%1\" has no record %2").arg(FLog).arg(N));
        TakeEntry(JournalEntry());
    }
    FRecordNumber = quint32(N);
}

void TEventLog::TakeEntry(const TJournalExportEntry &Entry)
{
    const auto field = [&Entry](const char *Name) {
        // A missing field and an empty one both give an empty string.
        return QString::fromUtf8(Entry.Value(Name).value_or(QByteArray()));
    };
    FEventSource = field("SYSLOG_IDENTIFIER");
    // Entries written without an identifier are named after the process.
    if (FEventSource.isEmpty())
        FEventSource = field("_COMM");
    FEventComputer = field("_HOSTNAME");
    bool ok = false;
    // The user id and its flag are filled before EventSID() is asked for below.
    FSid.Uid = field("_UID").toUInt(&ok);
    FHasSid = ok;
    // Another computer's accounts are not this computer's.
    FSid.Name = ok && !FGateway ? AccountOfUid(FSid.Uid) : QString();
    FEventUser = EventUserText(EventSID(), FDomain, FComputerName);
    FEventMessage = field("MESSAGE");
    FEventType = TypeOfPriority(field("PRIORITY"));
    FEventCategory = field("SYSLOG_FACILITY").toInt();
    // MESSAGE_ID is 128 bits in hexadecimal; its first 8 digits make the 32-bit event ID. An entry
    // without one gets 0.
    FEventID = field("MESSAGE_ID").left(8).toUInt(&ok, 16);
    if (!ok)
        FEventID = 0;
    // The journal counts microseconds since 1970 in UTC; the event time is local, with whole
    // milliseconds. Without a time stamp it is 0.
    const qulonglong usec = field("__REALTIME_TIMESTAMP").toULongLong(&ok);
    FEventTime =
        ok ? DateTimeFromQDateTime(QDateTime::fromMSecsSinceEpoch(qint64(usec / 1000), Qt::UTC).toLocalTime())
           : 0;
    FStrings.clear();
    FData.clear();
    for (const auto &[name, value] : Entry.Fields) {
        // Names with a leading underscore come from the journal itself, not from the program that
        // logged the entry.
        if (name.startsWith('_'))
            continue;
        const QString fieldName = QString::fromUtf8(name);
        QString text;
        if (IsJournalText(value.constData(), size_t(value.size()), text)) {
            FStrings << fieldName + QLatin1Char('=') + text;
        } else {
            // The list keeps a line with the size, so each field still has its place. The bytes of
            // several such fields follow one another in FData without a separator.
            FStrings << QStringLiteral("%1=[%2 bytes]").arg(fieldName).arg(value.size());
            FData.append(value);
        }
    }
}

QString TEventLog::GetEventString(qint32 Index) const
{
    return Index >= 0 && Index < FStrings.size() ? FStrings.at(Index) : QString();
}

const unsigned char *TEventLog::GetEventData(quint32 &Len) const
{
    // The pointer leads into FData, so it holds only until the next event is read. Len is 0 when
    // the event has no binary field.
    Len = quint32(FData.size());
    return reinterpret_cast<const unsigned char *>(FData.constData());
}

QString TEventLog::EventIDString() const
{
    // The low 16 bits are the code proper, as in Windows event IDs: 8a000001 (hexadecimal) gives
    // "1".
    return QString::number(FEventID & 0xFFFF);
}

QString TEventLog::EventTypeString() const
{
    return EventTypeText(FEventType);
}

QString TEventLog::EventSeverity() const
{
    static const char *const names[] = {"Success", "Informational", "Warning", "Error"};
    // The top two bits choose the name: an ID that starts with the digit 8 or a gives 2,
    // "Warning".
    return QString::fromLatin1(names[FEventID >> 30]);
}

QString TEventLog::EventCustomer() const
{
    // Tests bit 29, which is set in a leading digit a but not in 8.
    return (FEventID & 0x20000000) ? QStringLiteral("Customer code") : QStringLiteral("System code");
}

} // namespace ferrolin
