// ferrolin-run PACKAGE.qpk: runs an import package unattended, as the main window's command-line run
// does, without any window. The package's connection keys are read; the run log and the
// rejected-records file go to the all-users documents folder.
//
// SIGTERM and SIGINT stop the run as an abort does: "Execution Aborted" in the run log, the writer
// finished as aborted (rolled back unless every statement was committed), the files closed, exit 2.
// A second signal ends the program at once.
//
// On a terminal, the error output shows the run's progress as one live line.
//
// Exit code: 0 the run succeeded, 1 the package could not be loaded or an exception escaped, 2 the
// run failed inside the engine or was stopped.

#include "engine/ZELImporter.h"
#include "engine/ZelPackageRun.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsEnvironment.h"
#include "odbc/ODBCUnBinding.h"

#include <QCoreApplication>
#include <QTextStream>

#include <exception>

#include <unistd.h>

using namespace ferrolin;

namespace {

int Run(const QString &PackageFile, QTextStream &Out, QTextStream &Err)
{
    tZELImporter engine;
    engine.ParseConnection = true;
    engine.StopRequest = &StopRequested();
    try {
        DecodeRunPackage(engine, LoadRunPackage(PackageFile));
    } catch (const EZelError &e) {
        Err << "ferrolin-run: package " << PackageFile << " not loaded: " << e.message() << Qt::endl;
        return recNotLoaded;
    }
    const QString logFile = DefaultRunLogFile();
    const QString rejectedFile = DefaultRejectedFile();
    engine.WriteLog = true;
    engine.SetLogFile(logFile);
    engine.RejectedFile = rejectedFile;
    engine.SetRConnection(engine.RConnection());
    engine.CreateWriter();

    // On a terminal the run's figures show as one line rewritten at every progress report; a log
    // or a pipe gets only the closing lines.
    const bool live = isatty(STDERR_FILENO) == 1;
    if (live)
        engine.onProgress = [&](TStatusInfo &Status, bool &) {
            Err << '\r' << RunProgressText(engine, Status) << "\x1b[K" << Qt::flush;
        };
    QString error;
    TRunExitCode result = recRunFailed;
    try {
        result = ExecuteRun(engine, error);
    } catch (const EZelError &e) {
        // The package loaded: what fails now fails the run, which still says what it wrote.
        error = e.message();
    }
    if (live)
        Err << "\r\x1b[K" << Qt::flush;
    Out << RunCountersText(engine) << Qt::endl;
    Out << "Run log: " << logFile << Qt::endl;
    if (engine.WriteRejected)
        Out << "Rejected records: " << rejectedFile << Qt::endl;
    if (result != recSucceeded)
        Err << "ferrolin-run: the run failed: " << error << Qt::endl;
    return result;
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
        return recNotLoaded;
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
    return recNotLoaded;
}
