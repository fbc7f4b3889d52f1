/*
 * Holds the table that describes, for each target kind, its button and its page in the writer
 * dialog: the caption, whether the button can be used, which block of controls appears and how
 * high, the labels and lists, and which values must be filled in. The table is built once, on
 * first use, and both public functions read that same copy: one gives the whole list in order, the
 * other finds the entry of a single kind. A new target kind is therefore added as an entry here.
 */
#include "editor/WriterPropKinds.h"

#include "foundation/DbDialect.h"

namespace ferrolin {

namespace {

// Descriptions and patterns alternate, parted by "|"; several patterns of one description are
// parted by ";". This one offers *.gdb, *.ib and *.fdb together, then all files.
constexpr const char *InterbaseFilter =
    "Interbase and Firebird Databases|*.gdb;*.ib;*.fdb|All files (*.*)|*.*";
constexpr const char *AllFilesFilter = "All files (*.*)|*.*";

// Entries name only the fields that differ from the defaults in TWriterDialogKind, so changing a
// default there changes each entry that leaves the field out. Designated initializers must follow
// the order in which the struct declares its fields, or the entry does not compile.
std::vector<TWriterDialogKind> makeKinds()
{
    // Host-disabled kinds: a button and nothing else, since no package can name them as targets.
    const auto hostDisabled = [](const char *Caption, TDataTargetType Kind) {
        // The real kind is kept although the button is disabled, so FindWriterDialogKind still
        // returns an entry for it.
        return TWriterDialogKind{.Caption = Caption, .Kind = Kind, .State = wbsDisabledByHost};
    };
    // These captions have no target kind behind them. They share dtNone, so they can be reached
    // only by walking the list, not by looking up a kind.
    const auto alwaysDisabled = [](const char *Caption) {
        return TWriterDialogKind{.Caption = Caption, .Kind = dtNone, .State = wbsAlwaysDisabled};
    };
    // MySQL and PostgreSQL: a typed host, a database, a port and the SSL options.
    const auto hostServer = [](const char *Caption, TDataTargetType Kind, TWriterOptions Options) {
        // The two servers built here differ only in caption, kind and options. No ServerList is
        // named, unlike for ODBC, SQL Server and Oracle, because the host goes into a plain box;
        // host and database are both required, the user and password are not marked so.
        return TWriterDialogKind{.Caption = Caption,
                                 .Kind = Kind,
                                 .State = wbsEnabled,
                                 .Block = wbServer,
                                 .BlockHeight = 95,
                                 .ServerLabel = "Host Name:",
                                 .PlainServerBox = true,
                                 .DatabaseBox = true,
                                 .User = true,
                                 .Password = true,
                                 .Port = true,
                                 .Options = Options,
                                 .Procedures = true,
                                 .Delimiter = "GO",
                                 .NeedsTarget = true,
                                 .NeedsServer = true,
                                 .NeedsDatabase = true};
    };
    // Where entries look alike, the differences matter. Oracle ends batches with "/" where the
    // other entries that set a delimiter use "GO", and it requires a TNS name instead of a server
    // and database. SQLite, SQL Server CE and Interbase use the file block and require a database
    // but no server. BDE and SQL Server CE keep their page description although they are not
    // available, along with a text that says why. Salesforce and Slemma switch off the delimiter
    // box, data browsing and user-defined SQL, and only Slemma is limited to replacing.
    // Application is the one entry that is never visible and has no connection or transformation
    // page.
    return {
        hostDisabled("Text File", dtText),
        hostDisabled("Insert Script", dtInsert),
        hostDisabled("XML", dtXML),
        hostDisabled("Excel File", dtExcel),
        hostDisabled("QlikView QVX File", dtQVX),
        hostDisabled("QlikView QVD File", dtQVD),
        hostDisabled("Tableau File", dtTDE),
        hostDisabled("Access Database", dtAccess),
        hostDisabled("DBF File", dtDbf),
        {.Caption = "ODBC",
         .Kind = dtODBC,
         .State = wbsEnabled,
         .Block = wbServer,
         .BlockHeight = 80,
         .ServerList = "ODBC",
         .ServerLabel = "Data Source:",
         .User = true,
         .Password = true,
         .Options = woCommit,
         .Procedures = true,
         .NeedsTarget = true,
         .NeedsServer = true,
         .BuildConnectionString = true,
         .SystemTables = true,
         .QuestionMarks = true},
        {.Caption = "Ole DB",
         .Kind = dtOleDb,
         .State = wbsEnabled,
         .Block = wbConnectionString,
         .BlockHeight = 100,
         .Procedures = true,
         .NeedsTarget = true,
         .NeedsConnectionString = true,
         .BuildConnectionString = true,
         .SystemTables = true},
        {.Caption = "BDE",
         .Kind = dtBDE,
         .State = wbsNotAvailable,
         .Unavailable = "The BDE does not exist on this platform",
         .Block = wbBde,
         .BlockHeight = 260,
         .ServerList = "BDE"},
        {.Caption = "SQLite",
         .Kind = dtSqLite,
         .State = wbsEnabled,
         .Block = wbFile,
         .BlockHeight = 86,
         .FileFilter = AllFilesFilter,
         .FileUnicode = true,
         .Delimiter = "GO",
         .NeedsTarget = true,
         .NeedsDatabase = true},
        {.Caption = "MS SQL Server",
         .Kind = dtSqlServer,
         .State = wbsEnabled,
         .Block = wbServer,
         .BlockHeight = 95,
         .ServerList = "SQL SERVER",
         .ServerLabel = "Server Name:",
         .DatabaseBox = true,
         .User = true,
         .Password = true,
         .Options = woSqlServer,
         .Procedures = true,
         .Delimiter = "GO",
         .NeedsTarget = true,
         .NeedsServer = true,
         .NeedsDatabase = true,
         .QuestionMarks = true},
        {.Caption = "MS SQL Server CE",
         .Kind = dtSqlServerCE,
         .State = wbsNotAvailable,
         .Unavailable = DbDialectOf(dtSqlServerCE).Unavailable,
         .Block = wbFile,
         .BlockHeight = 86,
         .FileFilter = AllFilesFilter,
         .Password = true,
         .NeedsTarget = true,
         .NeedsDatabase = true},
        {.Caption = "Oracle Database",
         .Kind = dtOracle,
         .State = wbsEnabled,
         .Block = wbServer,
         .BlockHeight = 76,
         .ServerList = "ORACLE",
         .ServerLabel = "Tns Name:",
         .User = true,
         .Password = true,
         .Options = woOracle,
         .Procedures = true,
         .Delimiter = "/",
         .NeedsTarget = true,
         .NeedsTnsName = true},
        hostServer("MySql/MariaDB", dtMySql, woMySql),
        hostServer("PostgreSQL", dtPostgreSQL, woPostgres),
        {.Caption = "Interbase/Firebird",
         .Kind = dtInterbase,
         .State = wbsEnabled,
         .Block = wbFile,
         .BlockHeight = 86,
         .FileFilter = InterbaseFilter,
         .FileUnicode = true,
         .User = true,
         .Password = true,
         .Procedures = true,
         .Delimiter = "GO",
         .NeedsTarget = true,
         .NeedsDatabase = true},
        hostDisabled("File System", dtFileSystem),
        alwaysDisabled("Google Spreadsheet"),
        {.Caption = "Salesforce",
         .Kind = dtSalesForce,
         .State = wbsEnabled,
         .Block = wbSalesforce,
         .BlockHeight = 135,
         .User = true,
         .Password = true,
         .DelimiterBox = false,
         .BrowseData = false,
         .UserDefinedSql = false},
        alwaysDisabled("Brightpearl"),
        {.Caption = "Slemma",
         .Kind = dtSlemma,
         .State = wbsEnabled,
         .Block = wbSlemma,
         .BlockHeight = 83,
         .DelimiterBox = false,
         .BrowseData = false,
         .UserDefinedSql = false,
         .ReplaceOnly = true},
        hostDisabled("SMTP", dtEmail),
        hostDisabled("SMS", dtSMS),
        hostDisabled("MS MQ", dtMQ),
        hostDisabled("HL7", dtHL7),
        alwaysDisabled("Clarion"),
        hostDisabled("Json", dtJson),
        {.Caption = "Application",
         .Kind = dtApplication,
         .State = wbsNeverVisible,
         .ConnectionPage = false,
         .TransformationPage = false},
        {.Caption = "HTTP", .Kind = dtHTTP, .State = wbsAlwaysDisabled},
    };
}

} // namespace

const std::vector<TWriterDialogKind> &WriterDialogKinds()
{
    // Built on the first call, when the dialect data that one entry reads is asked for, and kept
    // until the program ends. The vector is const, so references and pointers to its entries stay
    // valid between calls.
    static const std::vector<TWriterDialogKind> kinds = makeKinds();
    return kinds;
}

// Returns a pointer into the shared table, which the caller must not delete, or null when the kind
// has no entry.
const TWriterDialogKind *FindWriterDialogKind(TDataTargetType Kind)
{
    // Without this test dtNone would match the first caption that has no kind, "Google
    // Spreadsheet", and pass it off as the description of a target.
    if (Kind == dtNone)
        return nullptr;
    for (const TWriterDialogKind &kind : WriterDialogKinds())
        if (kind.Kind == Kind)
            return &kind;
    // A kind missing from the table ends up here, so callers have to allow for null.
    return nullptr;
}

} // namespace ferrolin
