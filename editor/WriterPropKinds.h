#pragma once

// The target kinds as the data writer dialog offers them: one entry per kind button, in the order
// the buttons stand (three columns, read column by column), with everything the dialog shows,
// checks and generates differently per kind. The dialog itself asks these entries and never
// switches on a kind.

#include "foundation/ZelTypes.h"

#include <vector>

namespace ferrolin {

// What the button of a kind does in this program.
enum TWriterButtonState
{
    // A kind the user can choose.
    wbsEnabled,
    // A kind the host disables: the package format cannot name it as a target.
    wbsDisabledByHost,
    // A button without a kind.
    wbsAlwaysDisabled,
    // A kind this build cannot run: it keeps its button, disabled, so a package naming it round-trips.
    wbsNotAvailable,
    // The host-application target: no button at all.
    wbsNeverVisible
};

// The connection block of the "Connection" page.
enum TWriterBlock
{
    wbNone,
    wbServer,
    wbConnectionString,
    wbFile,
    wbSalesforce,
    wbSlemma,
    wbBde
};

// The options block at the bottom of the "Connection" page.
enum TWriterOptions
{
    woNone,
    // "Commit:" every statement or once the import is completed.
    woCommit,
    // Loading method, array size, commit every array.
    woOracle,
    // Bulk-copy options for a table target that adds all records, else the commit choice.
    woSqlServer,
    // SSL files, "Use Unicode" and "Use Compression".
    woMySql,
    // SSL files, "Use Unicode" and "Use Text Mode".
    woPostgres
};

struct TWriterDialogKind
{
    const char *Caption = "";
    TDataTargetType Kind = dtNone;
    TWriterButtonState State = wbsDisabledByHost;
    // Why the kind cannot run here, for the disabled button's tooltip.
    const char *Unavailable = nullptr;

    TWriterBlock Block = wbNone;
    int BlockHeight = 0;
    // The list kind of the metadata helper's server list ("ODBC", "ORACLE", "SQL SERVER"), if any.
    const char *ServerList = "";
    const char *ServerLabel = "";
    // MySQL and PostgreSQL name their host in a plain box; the others choose from a list.
    bool PlainServerBox = false;
    bool DatabaseBox = false;
    const char *FileFilter = "";
    // The file block's own "Use Unicode".
    bool FileUnicode = false;

    bool User = false;
    bool Password = false;
    bool Port = false;
    TWriterOptions Options = woNone;
    bool Procedures = false;
    // The statement delimiter a new configuration gets, and whether its box shows at all.
    const char *Delimiter = "";
    bool DelimiterBox = true;

    // The OK checks that apply (each names what is missing).
    bool NeedsTarget = false;
    bool NeedsServer = false;
    bool NeedsConnectionString = false;
    bool NeedsDatabase = false;
    bool NeedsTnsName = false;

    // Tool buttons and target panel parts.
    bool BuildConnectionString = false;
    bool BrowseData = true;
    bool SystemTables = false;
    // The transformation page's user-defined statements.
    bool UserDefinedSql = true;
    // The writer binds "?" markers by position; otherwise named markers (":F" + field number).
    bool QuestionMarks = false;
    // Slemma replaces in place of updating and cannot add new only, add or update, or delete.
    bool ReplaceOnly = false;
    // The host-application target has neither a connection nor a transformation to set.
    bool ConnectionPage = true;
    bool TransformationPage = true;
};

// Every button of the dialog, in their order.
const std::vector<TWriterDialogKind> &WriterDialogKinds();
// The entry of Kind; null when no button selects it.
const TWriterDialogKind *FindWriterDialogKind(TDataTargetType Kind);

} // namespace ferrolin
