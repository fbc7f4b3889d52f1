// ferrolin-run PACKAGE.qpk: runs an import package unattended, as the main window's command-line run
// does, without any window. The package's connection keys are read; the run log and the
// rejected-records file go to the all-users documents folder.
//
// SIGTERM and SIGINT stop the run as an abort does: "Execution Aborted" in the run log, the writer
// finished as aborted (rolled back unless every statement was committed), the files closed, exit 2.
// A second signal ends the program at once.
//
// Exit code: 0 the run succeeded, 1 the package could not be loaded or an exception escaped, 2 the
// run failed inside the engine or was stopped.

#include "engine/ZELImporter.h"
#include "engine/ZelPackageText.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsEnvironment.h"
#include "foundation/ZelToolsFiles.h"
#include "odbc/ODBCUnBinding.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <atomic>
#include <csignal>
#include <exception>

using namespace ferrolin;

namespace {

// Set by the signal handler, read by the engine before every row; a lock-free atomic is safe to set
// from a handler.
std::atomic<bool> StopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void RequestStop(int)
{
    StopRequested.store(true);
}

// The first SIGTERM or SIGINT asks the run to stop; the handler then gives way to the default, so
// that a second one ends a run that cannot stop by itself.
void CatchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : {SIGTERM, SIGINT})
        sigaction(signal, &action, nullptr);
}

int Run(const QString &PackageFile, QTextStream &Out, QTextStream &Err)
{
    tZELImporter engine;
    engine.ParseConnection = true;
    engine.StopRequest = &StopRequested;
    try {
        engine.DecodeScript(LoadPackageFile(CleanFileName(PackageFile)));
        // "UNKNOWN" (or no target line at all): nobody chose where the rows go.
        if (engine.WConnection().ConnectionType == dtNone)
            throw EZelError(QStringLiteral("the package names no data target (DataTargetType=UNKNOWN)"));
    } catch (const EZelError &e) {
        Err << "ferrolin-run: package " << PackageFile << " not loaded: " << e.message() << Qt::endl;
        return 1;
    }
    const QString folder = CommonDocumentsDir();
    const QString logFile = QDir(folder).filePath(QStringLiteral("Ferl.log"));
    const QString rejectedFile = QDir(folder).filePath(QStringLiteral("Rejected Records.tab"));
    engine.WriteLog = true;
    engine.SetLogFile(logFile);
    engine.RejectedFile = rejectedFile;
    engine.SetRConnection(engine.RConnection());
    engine.CreateWriter();

    QString error;
    const bool ok = engine.ImportData(error);
    Out << "Read: " << engine.RecordsRead() << "  Inserted: " << engine.Inserted()
        << "  Updated: " << engine.Updated() << "  Deleted: " << engine.Deleted()
        << "  Rejected: " << engine.Rejected() << "  Filtered: " << engine.Filtered()
        << "  Errors: " << engine.ErrorCount() << "  Rolled back: " << engine.RolledBack() << Qt::endl;
    Out << "Run log: " << logFile << Qt::endl;
    if (engine.WriteRejected)
        Out << "Rejected records: " << rejectedFile << Qt::endl;
    if (!ok) {
        Err << "ferrolin-run: the run failed: " << error << Qt::endl;
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    CatchStopSignals();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        err << "usage: ferrolin-run PACKAGE.qpk" << Qt::endl;
        return 1;
    }
    try {
        InitZelTools();
        // The installed SQL Server client fixes the driver clause of every SQL Server connection.
        DetectSqlServerClient();
        return Run(args.at(1), out, err);
    } catch (const EZelError &e) {
        err << "ferrolin-run: " << e.message() << Qt::endl;
    } catch (const std::exception &e) {
        err << "ferrolin-run: " << e.what() << Qt::endl;
    }
    return 1;
}
