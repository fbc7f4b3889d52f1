#include "engine/ZelPackageRun.h"

#include "engine/ZELImporter.h"
#include "engine/ZelPackageText.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsFiles.h"

#include <QDir>

#include <csignal>

namespace ferrolin {

namespace {

// Set by the signal handler; a lock-free atomic is safe to set from a handler.
std::atomic<bool> GStopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void RequestStop(int)
{
    GStopRequested.store(true);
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
