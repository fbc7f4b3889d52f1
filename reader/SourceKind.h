#pragma once

// The source kind table: for every source kind (TDataSourceType) how the reader connects to it,
// reads it, probes its columns and walks its files or tables; its package keyword and picture; how
// the metadata helper lists its databases and tables and tests its connection; what the reader
// properties dialog (Form) and the package editor's source sample (Editor) show for it. The read
// driver (ReadData), the column-count probe, the metadata helper (TimpDM), the package text, the
// image list, the dialog and the editor look the configured kind up here and know no kind
// themselves. Kinds without an entry (dsNone and a few never used) read through ODBC and fail to
// connect naming their kind.
//
// Adding a source kind
// --------------------
// 0. The kind's value is the next enumerator of TDataSourceType and TDataTargetType (with its
//    display name in foundation/ZelToolsEnums.cpp): ordinals are stored, so kinds are only added
//    at the end.
// 1. Write the kind's file, reader/sources/<Kind>Source.cpp (for example XmlSource.cpp). It holds
//    the kind's routines, named as the reader's routines are (ReadXML, EstimateXMLColumns, ...), as
//    functions of the read they run in (TSourceRead, SourceRead.h: the settings read only, the log
//    and progress, the row target and the client objects; never the reader itself), and at its
//    end the kind's entry:
//        const TSourceKind &XmlSourceKind()
//        {
//            static const TSourceKind kind = [] {
//                TSourceKind entry;
//                entry.Kind = dsXML;
//                entry.Keyword = QStringLiteral("XML");
//                entry.Drive = TSourceDrive::Files;
//                entry.Read = &ReadXML;
//                entry.ProbeColumns = &EstimateXMLColumns;
//                return entry;
//            }();
//            return kind;
//        }
// 2. Add one line to reader/SourceKinds.def: FERROLIN_SOURCE_KIND(XmlSourceKind)
//    The entry's Form says what the reader properties dialog shows for the kind: its button, its
//    connection page, the controls besides it and what OK insists on (see TSourceForm); its Editor
//    what the package editor's sample shows (see TSourceEditor).
// Nothing else changes: no switch, no header of TDataReader or TSourceRead. A kind that needs a library of
// its own adds it to reader/CMakeLists.txt.
//
// How the read driver runs a kind (ReadData, in this order)
// --------------------------------------------------------
// - It logs "Connection Type is: ...", then calls Connect when the kind has one: connect the
//   family's client, or prepare what the loop needs (the file-system kind names its fixed columns
//   here). False with Error: "Could not connect: " + Error is logged, the row arrays are emptied and
//   the read fails. An exception leaves ReadData.
// - Then Drive says how Read is called:
//     Once        once for the whole source, then the no-data check (RSS, FTP, event log, ...).
//     Messages    once, without the no-data check (the mail kinds: connect and read the mailbox).
//     Files       once per file that SourceFile or FilesMask finds; Connection().SourceFile names it
//                 (text, XML, JSON, QVX, QVD).
//     FileTables  the tables (or sheets) of each file found (Access, Excel).
//     Tables      once per table of Tables or of the tables mask, Connection().Table naming it, or
//                 once for the select statement when IsTable is off (the database kinds).
//     FileSystem  once per file of Directory and FilesMask, Connection().SourceFile naming it; the
//                 row counter runs on across files.
//   The driver sets the record flags of each file and table, calls onSourceChanged, stops between
//   files and tables when the read was aborted, and writes the closing statistics.
// - Before a run starts its target (the SQL before may empty it), the engine asks
//   CheckSourceReachable what can be known without reading a row: a connection can be made
//   (TestConnection, else Connect), the file search finds files, the tables mask or list of each
//   file names tables there (CheckTable). A failure is logged as ReadData would log it. The tables
//   of a database are not looked for: the SQL before may make them.
// - At the end of ReadData (unless KeepConnectionOpen) the reader calls Close on every client
//   object it holds; the objects themselves stay until the reader is destroyed.
//
// What a Read routine does
// ------------------------
// - A table-level routine starts with ResetCounters and SetFirstRecordInFile and hands its columns
//   and rows to a row sink (reader/RowSink.h): DefineColumns with the kind's naming rule, then
//   DefineColumn for each column with its description; then for every row it fills the sink's Row()
//   and calls DeliverRow, until the source ends or DeliverRow answers false (the read was aborted,
//   or the row limit was reached, which the sink logs). Which limit counts (rows or messages) and
//   whether it ends the table or the whole read is the kind's, given to the sink.
// - Progress: set StatusInfo().Max to the counted rows (0 without a count); DeliverRow sets
//   StatusInfo().Position to the row's number (CurRecNo() + 1 before the row, or a position of the
//   kind's own scale it is given); ProcessRecord reports at intervals.
// - Errors: a failure that ends the read raises EZelError with the message the user sees (the
//   engine logs it and fails the run); a failure that only ends this table or file logs it with
//   LogError and returns, and the driver goes on with the next one.
// - Log lines go through LogInformation, LogWarning and LogError; texts that name a connection go
//   through MaskPasswords first. A routine writes nothing of the configuration but the table it
//   reads (SetTable) and, from its Connect, whether the tables are read (SetIsTable).
// - Client state: what must live across reads (connections, clients, codecs) is a TSourceClient
//   (SourceClient.h) of the family, taken with Source.Client<TMyFamily>(): created on first use,
//   closed at the end of each read, freed with the reader. Kinds of one family share the object by
//   using the same class. Nothing is kept in globals: two readers may read the same kind at once.
//
// The column-count probe
// ----------------------
// ProbeColumns answers the editor's question how many columns the configured source has, without
// reading it through: open the source, look at what tells the columns (a header, the first lines,
// a schema), close it again and return the count. The kinds without a probe count 4 columns.
//
// A test of a kind reads real files or talks to a real server wherever one runs here, through
// ReadData of a TDataReader with the kind configured: see tests/reader/DataReaderTextTest.cpp (one
// table of cases for the text kind). A test that needs a source of its own gives the reader an
// entry with UseSourceKind (tests/reader/ReaderFixture.h); a test of a routine alone drives it
// through a view of its own (tests/reader/SourceReadFixture.h).

#include "foundation/ZelTypes.h"

#include <QString>
#include <QStringList>

#include <bitset>
#include <functional>
#include <initializer_list>
#include <vector>

namespace ferrolin {

class TSourceRead;

// How the read driver walks a source (see above).
enum class TSourceDrive
{
    Once,
    Messages,
    Files,
    FileTables,
    Tables,
    FileSystem
};

// Where the source lies, as the progress record's Source names it before ":" and the table.
enum class TSourcePlace
{
    SourceFile,
    Server,
    Directory
};

// The connection page of the reader properties dialog that a kind fills in.
enum class TSourcePage
{
    File,
    Directory,
    ConnectionString,
    Server,
    Google,
    Url,
    SalesForce,
    BDE,
    Queue,
    Slemma,
    ActiveDirectory,
    FTP
};

// The controls and tabs of the reader properties dialog that not every kind shows. Values are read
// and stored only through controls the kind shows, so a value typed for one kind never travels
// into another.
enum TSourceControl : int
{
    scConnectionTab,
    scSourceDataTab,
    scTextTab,
    scRestrictionsTab,
    scSourceIs,       // "Source Is:" tables or select statement
    scPerTableLimit,  // "and from every file or table:"
    scLogon,          // user name and password
    scUserName,       // the user name within the logon panel
    scEncryption,     // the mail kinds' TLS choice
    scServer,         // the server label and combo
    scServerDropDown, // the server combo lists names (else a typed host name)
    scDatabase,       // the database label, combo and its refresh button
    scPort,           // the server page's port
    scResponseFile,   // the server page's response file
    scDisableBulkFetch,
    scTimeout, // time-out and record count
    scSsl,     // "Use SSL", the three certificate files and the server page's "Use Unicode"
    scCompression,
    scFileUnicode, // the file page's "Use Unicode"
    scBrightPearl, // "Email:" and "Search String:"
    scProxy,       // the proxy panel and basic authentication
    scFileSubdirectories,
    scDirectorySubdirectories,
    scFileMask,      // the file page's files mask
    scDirectoryMask, // the directory page's files mask
    scAccessVersion,
    scXmlTags, // the tag lists, "Transform XML", "Ignore Tags"
    scReduceMemory,
    scRootNode,
    scReadFileContent,
    scLinesToSkip,
    scDataPorts,       // the FTP data-port panel
    scBuildConnection, // "Build Connection String"
    scUpdateList,      // "Update Tables/Tags/Sheets List"
    scBrowseData,
    scBuildSql, // the select statement editor's query builder button
    scShowSystemTables,
    scSourceControlCount
};

using TSourceControls = std::bitset<scSourceControlCount>;

// What the dialog's OK button insists on for a kind, checked in the entry's order.
enum class TSourceCheckField
{
    Tables,          // with "Table(s)": at least one table chosen
    SelectStatement, // with "Select Statement": a statement
    Server,
    DataBase,
    Directory,
    SourceFile,
    XMLRecordTag,
    XMLTableTag,
    Table,
    BDEDriver,
    OneTable // with "Table(s)": not more than one table
};

// What the dialog's "Browse Data" opens for a kind.
enum class TSourceBrowse
{
    Tables,           // the table browser over the listed tables
    Url,              // the address in the desktop's browser
    Folder,           // the folder in the desktop's file manager
    XmlTransformation // the XML transformation editor, then the tags are listed again
};

struct TSourceCheck
{
    TSourceCheckField Field;
    QString Message;
};

// The reader properties dialog's facts about a kind.
struct TSourceForm
{
    // The caption of the kind's button; a kind without one has no button.
    QString Caption;
    // The button's place in the group, counted column by column.
    int Order = 0;
    // The button exists but is never shown (kinds a host sets).
    bool Hidden = false;
    // Why this build cannot read the kind; the button is then disabled with this as its tooltip.
    QString Unavailable;
    // The package editor disables the button (listeners and mailboxes are set up elsewhere); a
    // package of the kind still opens on its page.
    bool EditorDisables = false;

    TSourcePage Page = TSourcePage::Server;
    // The height of the connection page.
    int PageHeight = 135;
    TSourceControls Shows = DefaultShows();

    QString ServerLabel;
    QString DatabaseLabel = QStringLiteral("Database:");
    QString UserLabel = QStringLiteral("User Name:");
    // The names of the server combo: a list kind of TimpDM::GetServersList ("ODBC", "ORACLE", ...),
    // fixed names, or this computer's name.
    QString ServerList;
    QStringList ServerItems;
    bool ServerIsThisComputer = false;
    QStringList DatabaseItems;
    QString FileFilter = QStringLiteral("All files (*.*)|*.*");
    // The file-name edit holds the database (SQLite, Firebird, SQL Server CE).
    bool DatabaseIsFile = false;
    // Choosing the kind checks "Table(s)": the kind has no select statement.
    bool ChoosesTables = false;
    // "Lines to Skip:" stands on the connection tab at this height; 0 keeps it on the Text tab.
    int LinesToSkipTop = 0;
    // The dialog refreshes the kind's list when a connection is loaded, and the package editor does
    // when its table-list option is on.
    bool ListsOnLoad = false;
    bool EditorListsOnLoad = false;
    std::vector<TSourceCheck> Checks;
    TSourceBrowse Browse = TSourceBrowse::Tables;

    bool Shown(TSourceControl Control) const { return Shows[size_t(Control)]; }
    void Show(std::initializer_list<TSourceControl> Controls)
    {
        for (TSourceControl control : Controls)
            Shows.set(size_t(control));
    }
    void Hide(std::initializer_list<TSourceControl> Controls)
    {
        for (TSourceControl control : Controls)
            Shows.reset(size_t(control));
    }
    // The controls that every kind shows unless its entry hides them.
    static TSourceControls DefaultShows();
    // The checks of a kind that reads tables or a select statement ("Source Data" shown).
    void CheckTablesOrSelect();
    void Check(TSourceCheckField Field, const QString &Message) { Checks.push_back({Field, Message}); }
};

// The package editor's facts about a kind: the controls of its source sample and how it reads it.
struct TSourceEditor
{
    // The sample reads a file (or a database file) that must exist.
    bool SampleReadsFile = false;
    // The folder, the file name and its edit button, the tables combo.
    bool ShowsDirectory = false;
    bool ShowsFile = false;
    bool EditsFile = false;
    bool ShowsTables = false;
    // The commands that add and remove columns.
    bool ColumnCommands = false;
    // The sample is read again when the number of columns changes.
    bool ReloadsOnColumns = false;
    // The header lines of the sample are coloured.
    bool ColoursHeaderLines = false;
    // "Auto format" counts the columns with the column-count probe and reads the sample again.
    bool AutoFormatProbes = false;
};

// What the metadata helper's table list shows besides the tables.
struct TCatalogueListing
{
    bool ShowSystemTables = false;
    bool ShowViews = false;
};

struct TSourceKind
{
    TDataSourceType Kind = dsNone;
    TSourceDrive Drive = TSourceDrive::Tables;
    // Before the source is read; false with Error when the source cannot be reached. Optional.
    std::function<bool(TSourceRead &Source, QString &Error)> Connect;
    // Reads one table, file or the whole source, as Drive says.
    std::function<void(TSourceRead &Source)> Read;
    // The number of columns of the configured source. Optional: 4 without it.
    std::function<int(TSourceRead &Source)> ProbeColumns;
    // The tables of the configured source, for a tables mask. Optional: without it a tables mask
    // fails the read with an error that names the kind.
    std::function<void(TSourceRead &Source, QStringList &List)> ListTables;
    // Raises EZelError naming what is missing when the file Connection().SourceFile has no table
    // (sheet) Connection().Table, without reading a row of it: a run checks the tables of every file
    // before it starts its target (TDataReader::CheckSourceReachable). Optional, for the FileTables
    // kinds: without it a missing table is found by the read.
    std::function<void(TSourceRead &Source)> CheckTable;
    TSourcePlace Place = TSourcePlace::SourceFile;
    // The file list searches the configuration's Directory (DBF, Clarion, file system).
    bool FilesInDirectory = false;
    // The tables of the source are sheets: the table loop's lines say " Sheet(s)" (Excel).
    bool ReadsSheets = false;
    // Every row is followed by a progress report (file system, mail, HL7, FTP: slow rows).
    bool StatusPerRow = false;
    // What the reader properties dialog shows for the kind.
    TSourceForm Form;
    // The kind names its columns itself, the same for every source of the kind or as the service
    // gives them (directory, mail, event log, listeners, service objects): a package's source fields
    // take them by name (TDataReader::MatchSourceFieldsByName).
    bool FixedColumnNames = false;
    // Names the columns of the configured source as Read does, without reaching the source: a run
    // matches the package's source fields with them before anything is written (also from a source
    // without rows). Optional: the service objects learn their columns from the service, with the
    // rows, and are matched at their first row.
    std::function<void(TSourceRead &Source)> DefineColumns;
    // The kind waits for peers to send it rows (the listeners): a read lasts until enough messages
    // came, so only a run reads it, never a sample. Each peer is told whether its row is stored
    // (TDataReader::CommitRows), so a run commits every row as it is written.
    bool WaitsForPeers = false;

    // The kind's keyword in a package's "DataSourceType=" line; a kind without one is saved as
    // "TEXT" and no package line reads as it.
    QString Keyword;
    // The kind's picture in the shared image list (ConnectionImageIndex); -1 for none.
    int Image = -1;
    // What the package editor's source sample shows and does for the kind.
    TSourceEditor Editor;

    // The metadata helper (TimpDM, reader/impDMun.h), each optional: the databases of the
    // configured server; the tables (or procedures, by TableType) of the configured source, each as
    // the source's SQL can name it; whether a connection can be made (raises EZelError with the
    // reason). Failures raise EZelError, except where ListDatabases hands one back in Error.
    std::function<void(const TReaderConnection &C, QStringList &List, QString &Error)> ListDatabases;
    std::function<void(const TReaderConnection &C, const TCatalogueListing &Listing, QStringList &List)>
        ListCatalogue;
    std::function<void(const TReaderConnection &C)> TestConnection;
    // How a listed name is written in the source's SQL; without it a name that is no plain identifier
    // or is a reserved word is put in double quotes.
    std::function<QString(const TReaderConnection &C, const QString &Name)> QuoteListedName;
};

// The kinds with an entry of their own, in the table's order.
std::vector<const TSourceKind *> SourceKindEntries();

// The table's entry of Kind; null for a kind without one (dsNone).
const TSourceKind *FindSourceKind(TDataSourceType Kind);

// The entry of Kind: the table's, else the ODBC entry, through which every other kind reads.
const TSourceKind &SourceKindOf(TDataSourceType Kind);

// What the package editor's sample shows for Kind: its entry's, none for a kind without an entry.
const TSourceEditor &SourceEditorOf(TDataSourceType Kind);

// The picture of a connection kind (a source or target ordinal) in the shared image list; Default
// for a kind without one.
int ConnectionImageIndex(int Kind, int Default);

} // namespace ferrolin
