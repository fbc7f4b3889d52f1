// ferrolin-run PACKAGE.qpk: runs an import package unattended, as the main window's command-line run
// does, without any window. The package's connection keys are read; the run log and the
// rejected-records file go to the all-users documents folder.
//
// Exit code: 0 the run succeeded, 1 the package could not be loaded or an exception escaped, 2 the
// run failed inside the engine.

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

#include <exception>

using namespace ferrolin;

namespace {

int Run(const QString &PackageFile, QTextStream &Out, QTextStream &Err)
{
    tZELImporter Engine;
    Engine.ParseConnection = true;
    try {
        Engine.DecodeScript(LoadPackageFile(CleanFileName(PackageFile)));
        // "UNKNOWN" (or no target line at all): nobody chose where the rows go.
        if (Engine.WConnection().ConnectionType == dtNone)
            throw EZelError(QStringLiteral("the package names no data target (DataTargetType=UNKNOWN)"));
    } catch (const EZelError &E) {
        Err << "ferrolin-run: package " << PackageFile << " not loaded: " << E.message() << Qt::endl;
        return 1;
    }
    const QString Folder = CommonDocumentsDir();
    const QString LogFile = QDir(Folder).filePath(QStringLiteral("Ferl.log"));
    const QString RejectedFile = QDir(Folder).filePath(QStringLiteral("Rejected Records.tab"));
    Engine.WriteLog = true;
    Engine.SetLogFile(LogFile);
    Engine.RejectedFile = RejectedFile;
    Engine.SetRConnection(Engine.RConnection());
    Engine.SetWConnection(Engine.WConnection());

    QString Error;
    const bool Ok = Engine.ImportData(Error);
    Out << "Read: " << Engine.RecordsRead() << "  Inserted: " << Engine.Inserted()
        << "  Updated: " << Engine.Updated() << "  Deleted: " << Engine.Deleted()
        << "  Rejected: " << Engine.Rejected() << "  Filtered: " << Engine.Filtered()
        << "  Errors: " << Engine.ErrorCount() << Qt::endl;
    Out << "Run log: " << LogFile << Qt::endl;
    if (Engine.WriteRejected)
        Out << "Rejected records: " << RejectedFile << Qt::endl;
    if (!Ok) {
        Err << "ferrolin-run: the run failed: " << Error << Qt::endl;
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication App(argc, argv);
    QTextStream Out(stdout);
    QTextStream Err(stderr);
    const QStringList Args = App.arguments();
    if (Args.size() < 2) {
        Err << "usage: ferrolin-run PACKAGE.qpk" << Qt::endl;
        return 1;
    }
    try {
        InitZelTools();
        // The installed SQL Server client fixes the driver clause of every SQL Server connection.
        DetectSqlServerClient();
        return Run(Args.at(1), Out, Err);
    } catch (const EZelError &E) {
        Err << "ferrolin-run: " << E.message() << Qt::endl;
    } catch (const std::exception &E) {
        Err << "ferrolin-run: " << E.what() << Qt::endl;
    }
    return 1;
}
