#include "engine/ZelPackageRun.h"

#include "engine/ZELImporter.h"
#include "engine/ZelPackageText.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsFiles.h"

#include <QDir>

namespace ferrolin {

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
                          "Errors: %7")
        .arg(Engine.RecordsRead())
        .arg(Engine.Inserted())
        .arg(Engine.Updated())
        .arg(Engine.Deleted())
        .arg(Engine.Rejected())
        .arg(Engine.Filtered())
        .arg(Engine.ErrorCount());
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
