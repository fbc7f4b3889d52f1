// The program: the shared user-interface module, then the main window, then the message loop. Given a
// package file as its first argument, it runs the package and ends with the run's exit code; with
// "OPEN" as second argument it opens the package for editing; with "RUNHIDDEN" the main window stays
// hidden while the package runs. SIGTERM and SIGINT stop a run from the command line as they stop
// ferrolin-run.

#include "engine/ZelPackageRun.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsEnvironment.h"
#include "foundation/ZelToolsStrings.h"
#include "odbc/ODBCUnBinding.h"
#include "shell/KoMainUn.h"

#include <QApplication>
#include <QTextStream>

#include <clocale>

using namespace ferrolin;

int main(int argc, char **argv)
{
    // A package run from the command line stops as an abort does on SIGTERM or SIGINT.
    if (argc > 1 && !(argc > 2 && QByteArray(argv[2]) == "OPEN"))
        CatchStopSignals();
    QApplication app(argc, argv);
    // The driver manager converts text for 8-bit drivers in the locale's character set.
    setlocale(LC_ALL, "");
    QCoreApplication::setApplicationName(QStringLiteral("ferrolin"));
    const QString title = QStringLiteral("Ferrolin") + PlatformSuffix();
    QApplication::setApplicationDisplayName(title);
    const QStringList arguments = app.arguments();
    const bool hidden = arguments.size() > 2 && arguments.at(2) == QLatin1String("RUNHIDDEN");
    try {
        InitZelTools();
        // The installed SQL Server client fixes the driver clause of every SQL Server connection.
        DetectSqlServerClient();
    } catch (const EZelError &e) {
        QTextStream(stderr) << "ferrolin: " << e.message() << Qt::endl;
        return recNotLoaded;
    }
    TKoMainFrm window(arguments);
    window.setWindowTitle(title);
    if (!hidden)
        window.showMaximized();
    window.Start();
    return app.exec();
}
