// Stand-ins for the source kinds that this build does not contain yet: each one is driven as its
// kind will be and fails with an error that names what is missing, so that a run of such a source
// never ends quietly without rows. A kind that lands puts its entry into SourceKinds.def and deletes
// its line here.

#include "reader/SourceKind.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsEnums.h"

#include <vector>

namespace ferrolin {

namespace {

// How a stand-in behaves besides failing to read.
enum TStandInTrait : unsigned
{
    // A database kind: the connection fails, so the read fails as a source that cannot be reached.
    NoConnection = 1,
    // The column-count probe fails too.
    NoProbe = 2,
    InDirectory = 8,
    Sheets = 16,
    ReportEveryRow = 32,
    // The source is read in one call, not per table.
    OneCall = 64,
};

struct TStandIn
{
    TDataSourceType Kind;
    TSourceDrive Drive;
    TSourcePlace Place;
    // What is missing; empty for the kinds that read through ODBC, which name the configured kind.
    const char *What;
    unsigned Traits;
};

constexpr TSourceDrive Once = TSourceDrive::Once;
constexpr TSourceDrive Messages = TSourceDrive::Messages;
constexpr TSourceDrive Files = TSourceDrive::Files;
constexpr TSourceDrive FileTables = TSourceDrive::FileTables;
constexpr TSourceDrive Tables = TSourceDrive::Tables;
constexpr TSourceDrive FileSystem = TSourceDrive::FileSystem;
constexpr TSourcePlace File = TSourcePlace::SourceFile;
constexpr TSourcePlace Server = TSourcePlace::Server;
constexpr TSourcePlace Directory = TSourcePlace::Directory;

constexpr TStandIn StandInList[] = {
    {dsJDBC, Tables, Server, "The JDBC source", 0},
    {dsMQ, Tables, File, "The MSMQ source", 0},
    {dsEventLog, Once, File, "The event log source", 0},
    {dsActiveDirectory, Once, File, "The Active Directory source", 0},
};

QString NotAvailableText(const QString &What, TSourceReader &Reader)
{
    const QString missing = What.isEmpty() ? QStringLiteral("The source kind ") +
                                                 DataSourceTypeName(Reader.Connection().ConnectionType)
                                           : What;
    return missing + QStringLiteral(" is not available in this build");
}

TSourceKind MakeStandIn(const TStandIn &StandIn)
{
    const QString what = QString::fromLatin1(StandIn.What);
    auto fail = [what](TSourceReader &Reader) { throw EZelError(NotAvailableText(what, Reader)); };
    TSourceKind entry;
    entry.Kind = StandIn.Kind;
    entry.Drive = StandIn.Drive;
    entry.Place = StandIn.Place;
    entry.Read = fail;
    entry.FilesInDirectory = StandIn.Traits & InDirectory;
    entry.ReadsSheets = StandIn.Traits & Sheets;
    entry.StatusPerRow = StandIn.Traits & ReportEveryRow;
    if (StandIn.Traits & NoConnection)
        entry.Connect = [what](TSourceReader &Reader, QString &Error) {
            Error = NotAvailableText(what, Reader);
            return false;
        };
    if (StandIn.Traits & OneCall)
        entry.Connect = [](TSourceReader &Reader, QString &) {
            Reader.Connection().IsTable = false;
            return true;
        };
    if (StandIn.Traits & NoProbe)
        entry.ProbeColumns = [fail](TSourceReader &Reader) {
            fail(Reader);
            return 0;
        };
    return entry;
}

} // namespace

const TSourceKind *StandInSourceKind(TDataSourceType Kind)
{
    static const std::vector<TSourceKind> standIns = [] {
        std::vector<TSourceKind> entries;
        for (const TStandIn &standIn : StandInList)
            entries.push_back(MakeStandIn(standIn));
        return entries;
    }();
    for (const TSourceKind &entry : standIns) {
        if (entry.Kind == Kind)
            return &entry;
    }
    return nullptr;
}

} // namespace ferrolin
