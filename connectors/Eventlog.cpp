#include "connectors/Eventlog.h"

#include "foundation/ZelException.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <systemd/sd-journal.h>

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

QString UserOfUid(const QString &Uid)
{
    if (Uid.isEmpty())
        return QStringLiteral("-");
    bool ok = false;
    const uid_t uid = Uid.toUInt(&ok);
    if (!ok)
        return QStringLiteral("n/a");
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return QStringLiteral("n/a");
    return QStringLiteral("User : ") + QString::fromLocal8Bit(found->pw_name);
}

} // namespace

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

TEventLog::TEventLog() = default;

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
    if (!FServer.trimmed().isEmpty())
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
    } else if (name.compare(QLatin1String("Application"), Qt::CaseInsensitive) == 0) {
        result = sd_journal_open(&journal, SD_JOURNAL_LOCAL_ONLY);
    } else if (name.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0) {
        result = sd_journal_open(&journal, SD_JOURNAL_LOCAL_ONLY | SD_JOURNAL_SYSTEM);
    } else {
        throw EZelError(
            QStringLiteral("The event log \"%1\" does not exist: the journal offers \"Application\", "
                           "\"System\" or the path of journal files")
                .arg(FLog));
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
    FEventUser = UserOfUid(Field("_UID"));
    FEventMessage = Field("MESSAGE");
    FEventType = TypeOfPriority(Field("PRIORITY"));
    FEventCategory = Field("SYSLOG_FACILITY").toInt();
    bool ok = false;
    FEventID = Field("MESSAGE_ID").left(8).toUInt(&ok, 16);
    if (!ok)
        FEventID = 0;
    uint64_t usec = 0;
    FEventTime = 0;
    if (sd_journal_get_realtime_usec(FJournal, &usec) >= 0)
        FEventTime =
            DateTimeFromQDateTime(QDateTime::fromMSecsSinceEpoch(qint64(usec / 1000), Qt::UTC).toLocalTime());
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
