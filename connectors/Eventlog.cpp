#include "connectors/Eventlog.h"

#include "foundation/ZelException.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QSysInfo>

#include <systemd/sd-journal.h>

#include <netdb.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <vector>

namespace ferrolin {

namespace {

QString SystemText(int Errno)
{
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
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(Uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return QString();
    return QString::fromLocal8Bit(found->pw_name);
}

// Journal fields hold bytes; one is text when it is UTF-8 without control characters other than
// tab and line breaks.
bool IsJournalText(const char *Data, size_t Length, QString &Text)
{
    for (size_t i = 0; i < Length; ++i) {
        const unsigned char c = static_cast<unsigned char>(Data[i]);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
            return false;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    Text = decoder.decode(QByteArrayView(Data, qsizetype(Length)));
    return !decoder.hasError();
}

// The syslog facilities of the "Security" log: auth (4) and authpriv (10).
constexpr const char *SecurityMatches[] = {"SYSLOG_FACILITY=4", "SYSLOG_FACILITY=10"};

} // namespace

const QString &HostDomain()
{
    static const QString domain = [] {
        const QString host = QSysInfo::machineHostName();
        QString full = host;
        addrinfo hints{};
        hints.ai_flags = AI_CANONNAME;
        addrinfo *found = nullptr;
        if (::getaddrinfo(host.toLocal8Bit().constData(), nullptr, &hints, &found) == 0) {
            if (found && found->ai_canonname)
                full = QString::fromLocal8Bit(found->ai_canonname);
            ::freeaddrinfo(found);
        }
        const qsizetype dot = full.indexOf(QLatin1Char('.'));
        return dot < 0 ? QString() : full.mid(dot + 1);
    }();
    return domain;
}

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
    const QString server = FServer.trimmed();
    const bool here = server.isEmpty() || server == QLatin1String(".") ||
                      server.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
                      server.compare(FComputerName, Qt::CaseInsensitive) == 0 ||
                      (!FDomain.isEmpty() &&
                       server.compare(FComputerName + QLatin1Char('.') + FDomain, Qt::CaseInsensitive) == 0);
    if (!here)
        throw EZelError(
            QStringLiteral("Reading the event log of another computer is not available on this platform"));
    OpenJournal();
}

void TEventLog::OpenJournal()
{
    sd_journal *journal = nullptr;
    int result = 0;
    const QString name = FLog.trimmed();
    if (name.contains(QLatin1Char('/'))) {
        const QFileInfo info(name);
        const QByteArray path = QFile::encodeName(info.absoluteFilePath());
        if (!info.exists())
            throw EZelError(QStringLiteral("The event log \"%1\" does not exist").arg(FLog));
        if (info.isDir()) {
            result = sd_journal_open_directory(&journal, path.constData(), 0);
        } else {
            const char *files[] = {path.constData(), nullptr};
            result = sd_journal_open_files(&journal, files, 0);
        }
    } else {
        const bool application = name.compare(QLatin1String("Application"), Qt::CaseInsensitive) == 0;
        const bool security = name.compare(QLatin1String("Security"), Qt::CaseInsensitive) == 0;
        const bool system = name.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0;
        if (!application && !security && !system)
            throw EZelError(
                QStringLiteral("The event log \"%1\" does not exist: the journal offers \"Application\", "
                               "\"Security\", \"System\" or the path of journal files")
                    .arg(FLog));
        const int flags = system ? SD_JOURNAL_SYSTEM : 0;
        const QByteArray folder = qgetenv("FERROLIN_JOURNAL_DIRECTORY");
        result = folder.isEmpty() ? sd_journal_open(&journal, SD_JOURNAL_LOCAL_ONLY | flags)
                                  : sd_journal_open_directory(&journal, folder.constData(), flags);
        for (const char *match : SecurityMatches) {
            if (security && result >= 0)
                result = sd_journal_add_match(journal, match, 0);
        }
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
    FCount = qint32(std::min<qint64>(count, std::numeric_limits<qint32>::max()));
    FPosition = FCount;
}

void TEventLog::Close()
{
    if (!FJournal)
        return;
    sd_journal_close(FJournal);
    FJournal = nullptr;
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
    return Active() ? GetOldestRecID() + FCount - 1 : 0;
}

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
    if (moved != int(delta < 0 ? -delta : delta)) {
        // Entries vanished under us (rotated away): start again from the head next time.
        sd_journal_seek_head(FJournal);
        FPosition = 0;
        return false;
    }
    FPosition = N;
    return true;
}

void TEventLog::ReadEvent(qint32 N)
{
    if (!Active())
        throw EZelError(QStringLiteral("The event log \"%1\" is not open").arg(FLog));
    if (!MoveTo(N))
        throw EZelError(QStringLiteral("The event log \"%1\" has no record %2").arg(FLog).arg(N));
    ReadFields();
    ReadStrings();
    FRecordNumber = quint32(N);
}

QString TEventLog::Field(const char *Name) const
{
    const void *data = nullptr;
    size_t length = 0;
    if (sd_journal_get_data(FJournal, Name, &data, &length) < 0)
        return QString();
    const size_t prefix = std::strlen(Name) + 1;
    if (length < prefix)
        return QString();
    return QString::fromUtf8(static_cast<const char *>(data) + prefix, qsizetype(length - prefix));
}

void TEventLog::ReadFields()
{
    FEventSource = Field("SYSLOG_IDENTIFIER");
    if (FEventSource.isEmpty())
        FEventSource = Field("_COMM");
    FEventComputer = Field("_HOSTNAME");
    bool ok = false;
    const QString uid = Field("_UID");
    FSid.Uid = uid.toUInt(&ok);
    FHasSid = ok;
    FSid.Name = ok ? AccountOfUid(FSid.Uid) : QString();
    FEventUser = EventUserText(EventSID(), FDomain, FComputerName);
    FEventMessage = Field("MESSAGE");
    FEventType = TypeOfPriority(Field("PRIORITY"));
    FEventCategory = Field("SYSLOG_FACILITY").toInt();
    FEventID = Field("MESSAGE_ID").left(8).toUInt(&ok, 16);
    if (!ok)
        FEventID = 0;
    uint64_t usec = 0;
    FEventTime = 0;
    if (sd_journal_get_realtime_usec(FJournal, &usec) >= 0)
        FEventTime =
            DateTimeFromQDateTime(QDateTime::fromMSecsSinceEpoch(qint64(usec / 1000), Qt::UTC).toLocalTime());
}

void TEventLog::ReadStrings()
{
    FStrings.clear();
    FData.clear();
    const void *data = nullptr;
    size_t length = 0;
    sd_journal_restart_data(FJournal);
    while (sd_journal_enumerate_data(FJournal, &data, &length) > 0) {
        const char *field = static_cast<const char *>(data);
        const char *equals = static_cast<const char *>(std::memchr(field, '=', length));
        if (!equals || field[0] == '_')
            continue;
        const QString name = QString::fromUtf8(field, qsizetype(equals - field));
        const char *value = equals + 1;
        const size_t valueLength = length - size_t(value - field);
        QString text;
        if (IsJournalText(value, valueLength, text)) {
            FStrings << name + QLatin1Char('=') + text;
        } else {
            FStrings << QStringLiteral("%1=[%2 bytes]").arg(name).arg(valueLength);
            FData.append(value, qsizetype(valueLength));
        }
    }
}

QString TEventLog::GetEventString(qint32 Index) const
{
    return Index >= 0 && Index < FStrings.size() ? FStrings.at(Index) : QString();
}

const unsigned char *TEventLog::GetEventData(quint32 &Len) const
{
    Len = quint32(FData.size());
    return reinterpret_cast<const unsigned char *>(FData.constData());
}

QString TEventLog::EventIDString() const
{
    return QString::number(FEventID & 0xFFFF);
}

QString TEventLog::EventTypeString() const
{
    return EventTypeText(FEventType);
}

QString TEventLog::EventSeverity() const
{
    static const char *const names[] = {"Success", "Informational", "Warning", "Error"};
    return QString::fromLatin1(names[FEventID >> 30]);
}

QString TEventLog::EventCustomer() const
{
    return (FEventID & 0x20000000) ? QStringLiteral("Customer code") : QStringLiteral("System code");
}

} // namespace ferrolin
