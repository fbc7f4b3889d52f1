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
    // The preparation before the read fails (the file-system kind names its columns there).
    NoPreparation = 4,
    InDirectory = 8,
    Sheets = 16,
    ReportEveryRow = 32,
    // The source is read in one call, not per table.
    OneCall = 64,
    // The RSS feed always has its seven item columns.
    SevenColumns = 128,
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
    {dsODBC, Tables, Server, "", 0},
    {dsSqlServer, Tables, Server, "", 0},
    {dsDbf, Tables, Directory, "", InDirectory},
    {dsAccess, FileTables, File, "", 0},
    {dsOracle, Tables, Server, "The Oracle source", NoConnection},
    {dsMySql, Tables, Server, "", NoConnection},
    {dsPostgreSQL, Tables, Server, "", NoConnection},
    {dsInterbase, Tables, File, "", NoConnection},
    {dsSqLite, Tables, File, "", NoConnection},
    {dsSqlServerCE, Tables, File, "", NoConnection},
    {dsOleDb, Tables, Server, "The OLE DB source", NoConnection},
    {dsExcel, FileTables, File, "The Excel source", Sheets | NoProbe},
    {dsGoogleSpreadsheet, Tables, File, "The Google spreadsheet source", OneCall | NoProbe},
    {dsSalesForce, Tables, File, "The Salesforce source", 0},
    {dsJDBC, Tables, Server, "The JDBC source", 0},
    {dsClarion, Tables, File, "The Clarion source", InDirectory},
    {dsODATA, Tables, File, "The OData source", 0},
    {dsMQ, Tables, File, "The MSMQ source", 0},
    {dsSlemma, Tables, File, "The Slemma source", NoProbe},
    {dsFileSystem, FileSystem, File, "The file system source", NoPreparation | InDirectory | ReportEveryRow},
    {dsXML, Files, File, "The XML source", NoProbe},
    {dsQVX, Files, File, "The QVX source", NoProbe},
    {dsQVD, Files, File, "The QVD source", NoProbe},
    {dsJson, Files, File, "The JSON source", 0},
    {dsRSS, Once, File, "The RSS source", SevenColumns},
    {dsEventLog, Once, File, "The event log source", 0},
    {dsBrightPearl, Once, File, "The BrightPearl source", 0},
    {dsActiveDirectory, Once, File, "The Active Directory source", 0},
};

QString NotAvailableText(const QString &What, TSourceReader &Reader)
{
    const QString Missing = What.isEmpty() ? QStringLiteral("The source kind ") +
                                                 DataSourceTypeName(Reader.Connection().ConnectionType)
                                           : What;
    return Missing + QStringLiteral(" is not available in this build");
}

TSourceKind MakeStandIn(const TStandIn &StandIn)
{
    const QString What = QString::fromLatin1(StandIn.What);
    auto Fail = [What](TSourceReader &Reader) { throw EZelError(NotAvailableText(What, Reader)); };
    TSourceKind Entry;
    Entry.Kind = StandIn.Kind;
    Entry.Drive = StandIn.Drive;
    Entry.Place = StandIn.Place;
    Entry.Read = Fail;
    Entry.FilesInDirectory = StandIn.Traits & InDirectory;
    Entry.ReadsSheets = StandIn.Traits & Sheets;
    Entry.StatusPerRow = StandIn.Traits & ReportEveryRow;
    if (StandIn.Traits & NoConnection)
        Entry.Connect = [What](TSourceReader &Reader, QString &Error) {
            Error = NotAvailableText(What, Reader);
            return false;
        };
    if (StandIn.Traits & NoPreparation)
        Entry.Connect = [Fail](TSourceReader &Reader, QString &) {
            Fail(Reader);
            return false;
        };
    if (StandIn.Traits & OneCall)
        Entry.Connect = [](TSourceReader &Reader, QString &) {
            Reader.Connection().IsTable = false;
            return true;
        };
    if (StandIn.Traits & NoProbe)
        Entry.ProbeColumns = [Fail](TSourceReader &Reader) {
            Fail(Reader);
            return 0;
        };
    if (StandIn.Traits & SevenColumns)
        Entry.ProbeColumns = [](TSourceReader &) { return 7; };
    return Entry;
}

} // namespace

const TSourceKind *StandInSourceKind(TDataSourceType Kind)
{
    static const std::vector<TSourceKind> StandIns = [] {
        std::vector<TSourceKind> Entries;
        for (const TStandIn &StandIn : StandInList)
            Entries.push_back(MakeStandIn(StandIn));
        return Entries;
    }();
    for (const TSourceKind &Entry : StandIns) {
        if (Entry.Kind == Kind)
            return &Entry;
    }
    return nullptr;
}

} // namespace ferrolin
