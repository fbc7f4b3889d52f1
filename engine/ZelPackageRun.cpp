#include "engine/ZelPackageRun.h"

#include "engine/ZELImporter.h"
#include "engine/ZelPackageText.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsFiles.h"

#include <QDir>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace ferrolin {

namespace {

// Set by the signal handler; a lock-free atomic is safe to set from a handler.
std::atomic<bool> GStopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The handler wakes the watcher through this pipe (write is safe in a handler); the watcher calls
// the cancel hook, which a handler could not.
int GStopPipe[2] = {-1, -1};
std::mutex GCancelLock;
std::function<void()> GCancel;

extern "C" void RequestStop(int)
{
    GStopRequested.store(true);
    const char byte = 1;
    if (GStopPipe[1] >= 0 && ::write(GStopPipe[1], &byte, 1) < 0) {
        // The stop is asked through GStopRequested all the same.
    }
}

void watchStops()
{
    for (;;) {
        char byte = 0;
        const ssize_t n = ::read(GStopPipe[0], &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        const std::lock_guard<std::mutex> lock(GCancelLock);
        if (GCancel)
            GCancel();
    }
}

} // namespace

QString DefaultRunLogFile()
{
    return QDir(CommonDocumentsDir()).filePath(QStringLiteral("Ferl.log"));
}

QString DefaultRejectedFile()
{
    return QDir(CommonDocumentsDir()).filePath(QStringLiteral("Rejected Records.tab"));
}

QStringList LoadRunPackage(const QString &PackageFile)
{
    return LoadPackageFile(CleanFileName(PackageFile));
}

void DecodeRunPackage(tZELImporter &Engine, const QStringList &Script)
{
    Engine.DecodeScript(Script);
    if (Engine.WConnection().ConnectionType == dtNone)
        throw EZelError(QStringLiteral("the package names no data target (DataTargetType=UNKNOWN)"));
}

TRunExitCode ExecuteRun(tZELImporter &Engine, QString &Error)
{
    Error.clear();
    return Engine.ImportData(Error) ? recSucceeded : recRunFailed;
}

QString RunCountersText(const tZELImporter &Engine)
{
    return QStringLiteral("Read: %1  Inserted: %2  Updated: %3  Deleted: %4  Rejected: %5  Filtered: %6  "
                          "Errors: %7  Rolled back: %8")
        .arg(Engine.RecordsRead())
        .arg(Engine.Inserted())
        .arg(Engine.Updated())
        .arg(Engine.Deleted())
        .arg(Engine.Rejected())
        .arg(Engine.Filtered())
        .arg(Engine.ErrorCount())
        .arg(Engine.RolledBack());
}

QString RunProgressText(const tZELImporter &Engine, const TStatusInfo &Status)
{
    return QStringLiteral(
               "Read: %1  Inserted: %2  Updated: %3  Rejected: %4  Rec/Sec: %5  Time: %6  Time Left: %7")
        .arg(Engine.RecordsRead())
        .arg(Status.Inserted, Status.Updated, Status.Rejected, Status.RecSec, Status.Time, Status.TimeL);
}

// The handler gives way to the default after the first signal, so that a second one ends a run that
// cannot stop by itself.
void CatchStopSignals()
{
    if (GStopPipe[0] < 0 && ::pipe2(GStopPipe, O_CLOEXEC) == 0)
        std::thread(watchStops).detach();
    struct sigaction action = {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : {SIGTERM, SIGINT})
        sigaction(signal, &action, nullptr);
}

const std::atomic<bool> &StopRequested()
{
    return GStopRequested;
}

void SetStopCancel(std::function<void()> Cancel)
{
    const std::lock_guard<std::mutex> lock(GCancelLock);
    GCancel = std::move(Cancel);
}

void AppendRunLogLine(const QString &LogFile, const QString &Status, const QString &Message)
{
    if (LogFile.isEmpty())
        return;
    // The engine's own log writer, so the line has the layout and encoding of every other line.
    tZELImporter log;
    log.WriteLog = true;
    log.SetLogFile(LogFile);
    log.InternalSimpleWriteToLog(Status, Message);
    log.CloseLogFile();
}

} // namespace ferrolin
