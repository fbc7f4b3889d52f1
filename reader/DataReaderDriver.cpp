/*
 * Runs a read from start to end. ReadData resets counters and status, ReadSource connects and
 * picks a loop by the Drive of the source kind, and the loops call PReadData for a statement, file
 * or table. FConnection is working state as well as configuration, because the loops write the
 * current SourceFile and Table into it. SearchSourceFiles and ChooseTables have to fill
 * FFindBuffer and FTablesBuffer before a loop indexes them. CheckSourceReachable makes the same
 * selection without reading rows, then puts the connection settings back. Failure shows as a false
 * return, as FReadResult or as an exception.
 */
#include "reader/DataReader.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsEnums.h"
#include "foundation/ZelToolsFiles.h"
#include "foundation/ZelToolsStrings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cmath>

namespace ferrolin {

namespace {

// Of Found tables or files, those the table limit lets the read take: all of them with ReadAllTables
// or a limit of 0.
qsizetype TablesToRead(const TReaderConnection &Connection, qsizetype Found)
{
    if (Connection.ReadAllTables || Connection.NoOfTablesToRead == 0)
        return Found;
    // The limit is a ceiling, not a demand: with a limit of 3, five found tables give 3 and two
    // found tables give 2.
    return std::min<qsizetype>(Found, Connection.NoOfTablesToRead);
}

// A listed table name without the quotes of its parts: "ORDERS", `orders`, [Order Lines] and
// public."Orders" become ORDERS, orders, Order Lines and public.Orders.
QString ListedNameAsShown(const QString &Name)
{
    QString shown;
    shown.reserve(Name.size());
    for (qsizetype i = 0; i < Name.size(); ++i) {
        const QChar open = Name.at(i);
        if (open != QLatin1Char('"') && open != QLatin1Char('`') && open != QLatin1Char('[')) {
            shown += open;
            continue;
        }
        // A quoted part, in which a doubled closing quote stands for one.
        const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open;
        // The part is collected apart from shown, so that nothing half unquoted is returned when
        // the closing quote turns out to be missing. For "a""b" the loop adds a, turns the doubled
        // quote into one and adds b, which gives a"b.
        QString part;
        qsizetype j = i + 1;
        for (; j < Name.size(); ++j) {
            if (Name.at(j) != close) {
                part += Name.at(j);
            } else if (j + 1 < Name.size() && Name.at(j + 1) == close) {
                part += close;
                ++j;
            } else {
                break;
            }
        }
        if (j >= Name.size())
            return Name; // an opening quote without its end: the name as listed
        shown += part;
        // j stands on the closing quote, so the loop's own increment goes on with the character
        // after it, such as the dot between a schema and a table.
        i = j;
    }
    return shown;
}

} // namespace

QString ReadTotalLine(qint64 Count)
{
    return QStringLiteral("Read: ") + FormatCount(Count) +
           QStringLiteral(" Records/Lines/Messages (in total)");
}

QString RejectedTotalLine(qint64 Count)
{
    return QStringLiteral("Rejected: ") + FormatCount(Count) + QStringLiteral(" Record(s)");
}

QString RateLine(const QString &RecSec)
{
    return QStringLiteral("Records/Lines/Messages per second: ") + RecSec;
}

QString TimeTakenLine(const QString &Time)
{
    return QStringLiteral("Time Taken: ") + Time;
}

// The name is tried as listed and then without its quotes. The mask ORD* misses "ORDERS" with its
// quotes, because the first character is a quote, and matches it as ORDERS.
bool TablesMaskMatches(const QString &Name, const QString &Mask)
{
    return Mask == QStringLiteral("*") || WildcardMatch(Name, Mask) ||
           WildcardMatch(ListedNameAsShown(Name), Mask);
}

QString FormatDuration(TDateTime Days)
{
    // The small addend keeps a whole second that floating point left just below its value, such as
    // 4.9999999999, from being floored to the second before it.
    const qint64 seconds = qint64(std::floor(std::max(0.0, Days) * 86400.0 + 1e-6));
    const QChar sep = RegionalSettings().TimeSeparator;
    return QStringLiteral("%1%2%3%2%4")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(sep)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

namespace {

// The leading space belongs to the text, because these words are appended directly to a number or
// a word in the log lines.
const QString Sheets = QStringLiteral(" Sheet(s)");
const QString Tables = QStringLiteral(" Table(s)");

} // namespace

QString TDataReader::MaskPasswords(const QString &Text) const
{
    // The namespace has to be spelled out, since the member of the same name hides the free
    // function inside the class.
    return ferrolin::MaskPasswords(Text, FConnection.Logon.Password);
}

// Returns false when the source could not be read or no table could be chosen; exceptions go on to
// the caller after the clean-up. The state of an earlier read is reset first, so the same object
// can read again.
bool TDataReader::ReadData()
{
    GLM.ObjectName = FConnection.Description;
    AbortExecution = false;
    FRejectedRecords = 0;
    FRecords = 0;
    // The starting value for each read; UpdateStatus can raise it during the read but does not
    // lower it.
    FUpdateFrequency = 600;
    FReadResult = true;
    FRejectedFailed = false;
    SetFirstRecord();
    FTimeStart = Now();
    for (TTrValue &value : FReadData) {
        value.ValueIsNull = true;
        value.StrValue.clear();
    }
    const TFormatSettings &settings = RegionalSettings();
    FStatusInfo.Started = QDateTime::currentDateTime().toString(
        QStringLiteral("dd%1MM%1yyyy HH%2mm%2ss").arg(settings.DateSeparator).arg(settings.TimeSeparator));
    FStatusInfo.RecSec = QStringLiteral("0");
    FStatusInfo.Records = QStringLiteral("0");
    FStatusInfo.Errors = QStringLiteral("0");
    FStatusInfo.RecSec = QStringLiteral("10");
    FStatusInfo.CurrentObject = true;
    LogInformation(DataSourceTypeToStr(FConnection));
    // Originals a read before held and its host never released.
    ReleaseOriginals();

    try {
        if (!ReadSource()) {
            // With SettlesRows the originals stay held after the return, on this path as on the
            // others, and the release is left to the host. The next ReadData drops whatever is
            // still held.
            if (!SettlesRows)
                ReleaseOriginals();
            return false;
        }
    } catch (...) {
        // The rows rejected so far stay in the file, and the file is not left locked.
        CloseRejectedFile();
        if (!SettlesRows)
            ReleaseOriginals();
        throw;
    }

    FCurRecNo = 0;
    TTrO::Finish();
    FCurRecNo = FRecords;
    // Has to run before the totals are logged, because RecSec and Time in the lines below are
    // computed here from the final record count.
    UpdateStatus();
    FCurRecNo = 0;
    if (LogWriterCounts) {
        LogInformation(ReadTotalLine(FRecords));
        LogInformation(RateLine(FStatusInfo.RecSec));
        if (!IsLookup)
            LogInformation(RejectedTotalLine(FRejectedRecords));
        if (!WriteReaderName && !IsLookup) {
            LogInformation(QStringLiteral("Inserted: ") + FStatusInfo.Inserted +
                           QStringLiteral(" Record(s)"));
            LogInformation(QStringLiteral("Updated: ") + FStatusInfo.Updated + QStringLiteral(" Record(s)"));
            LogInformation(QStringLiteral("Deleted: ") + FStatusInfo.Deleted + QStringLiteral(" Record(s)"));
            LogInformation(QStringLiteral("Filtered: ") + FStatusInfo.Filtered +
                           QStringLiteral(" Record(s)"));
        }
        LogInformation(TimeTakenLine(FStatusInfo.Time));
    }
    if (!KeepConnectionOpen)
        CloseConnections();
    CloseRejectedFile();
    if (!SettlesRows)
        ReleaseOriginals();
    FCurRecNo = FRecords;
    // Can still be false after the totals were logged: when ChooseTables finds nothing, it clears
    // FReadResult, but ReadTables returns nothing and ReadSource goes on to return true.
    return FReadResult;
}

// A false return ends ReadData at once, without Finish and without totals. It comes from a failed
// connection or from a file search that found nothing.
bool TDataReader::ReadSource()
{
    const TSourceKind &kind = *FSourceKind;
    // A source read in one go is its own last part; the file loops say which file is the last.
    FLastFile = true;
    // The loops below read through this member, so it has to be set before one of them starts.
    PReadData = kind.Read;
    QString error;
    if (kind.Connect && !kind.Connect(Source(), error)) {
        // A source that cannot be reached is a failed read, not an empty one.
        LogError(QStringLiteral("Could not connect: ") + error);
        ResetArrays();
        FReadResult = false;
        return false;
    }
    if (kind.FilesInDirectory)
        FFindBuffer.SetPath(FConnection.Directory);
    FFindBuffer.SetIncludeDirectory(false);

    switch (kind.Drive) {
    case TSourceDrive::Once:
        return ReadOnce(true);
    case TSourceDrive::Messages:
        return ReadOnce(false);
    case TSourceDrive::Files:
        return ReadSourceFiles(false);
    case TSourceDrive::FileTables:
        return ReadSourceFiles(true);
    case TSourceDrive::FileSystem:
        return ReadFileSystem();
    case TSourceDrive::Tables:
        break;
    }
    ReadTables();
    return true;
}

// The Messages drive passes false, so a run of that drive without records does not reach the
// onNoData handler from here.
bool TDataReader::ReadOnce(bool CheckForNoData)
{
    PReadData(Source());
    if (CheckForNoData)
        NoDataCheck();
    return true;
}

// Sets only path and mask; the search itself is left to SearchSourceFiles, which has to follow.
void TDataReader::SetUpFileSearch()
{
    FFindBuffer.SetIncludeDirectory(false);
    if (FSourceKind->Drive == TSourceDrive::FileSystem) {
        FFindBuffer.SetPath(FConnection.Directory);
        FFindBuffer.SetFileMask(FConnection.UseFilesMask ? FConnection.FilesMask : QStringLiteral("*.*"));
        return;
    }
    // A single source file is also found by a search: without a files mask its own name serves as
    // the mask. A cleaned name of /data/orders.csv gives the path /data and the mask orders.csv.
    const QFileInfo sourceFile(CleanFileName(FConnection.SourceFile));
    FFindBuffer.SetPath(sourceFile.path());
    FFindBuffer.SetFileMask(FConnection.UseFilesMask ? FConnection.FilesMask : sourceFile.fileName());
}

bool TDataReader::ReadSourceFiles(bool TablesOfEachFile)
{
    SetUpFileSearch();
    if (!SearchSourceFiles())
        return false;
    for (qsizetype i = 0; i <= FLastFileIndex && !AbortExecution; ++i) {
        FLastFile = i == FLastFileIndex;
        // NoDataCheck looks at this counter, so it starts from zero for each file; otherwise the
        // records of one file would hide that the next one is empty.
        FCurRecNo = 0;
        FConnection.SourceFile = FFindBuffer[i];
        FileDateTimeText(FConnection);
        SetFirstRecordInFile();
        if (onSourceChanged)
            onSourceChanged();
        LogInformation(QStringLiteral("Source File: ") + FConnection.SourceFile);
        if (TablesOfEachFile) {
            // A file in which no table can be chosen sets FReadResult to false but does not stop
            // the loop, so the files after it are still read.
            ReadTables();
        } else {
            PReadData(Source());
            NoDataCheck();
        }
    }
    return true;
}

bool TDataReader::ReadFileSystem()
{
    SetUpFileSearch();
    FStatusInfo.Source = FConnection.Directory + QLatin1Char('-') + FFindBuffer.FileMask();
    if (!SearchSourceFiles())
        return false;
    FStatusInfo.Max = FLastFileIndex + 1;
    for (qsizetype i = 0; i <= FLastFileIndex && !AbortExecution; ++i) {
        FLastFile = i == FLastFileIndex;
        // ReadData has already marked the first record, so index 0 needs a call only when it is
        // also the last. With three entries, index 1 is marked as middle and index 2 as last; with
        // two, the middle call never happens, because the last-file test comes first.
        if (FLastFile)
            SetLastRecord();
        else if (i == 1)
            SetMiddleRecord();
        FConnection.SourceFile = FFindBuffer[i];
        FileDateTimeText(FConnection);
        if (onSourceChanged)
            onSourceChanged();
        PReadData(Source());
        NoDataCheck();
    }
    return true;
}

// Fills FFindBuffer and sets FLastFileIndex to the last file to read, not the last one found: 12
// files and a limit of 5 give index 4. LogFound silences only the success lines; finding nothing
// is logged in either case.
bool TDataReader::SearchSourceFiles(bool LogFound)
{
    FFindBuffer.SetInSubFolders(FConnection.SearchInSubdirectories);
    // The file-system listing names hidden files too (they are flagged in their row); other kinds
    // do not read them.
    const TFileAttr attributes = FFindBuffer.FileAttr();
    if (FSourceKind->Drive == TSourceDrive::FileSystem)
        FFindBuffer.SetFileAttr(TFileAttr(attributes).set(ffaHidden));
    FFindBuffer.SearchForFiles();
    // The hidden flag is meant for this one search, so the former attributes are put back before
    // the result is looked at.
    FFindBuffer.SetFileAttr(attributes);
    const qsizetype found = FFindBuffer.size();
    if (found == 0) {
        FLastFileIndex = -1;
        LogError(QStringLiteral("Could not find any File(s) to read"));
        LogSearchPath();
        return false;
    }
    const qsizetype count = TablesToRead(FConnection, found);
    FLastFileIndex = count - 1;
    if (!LogFound)
        return true;
    LogSearchPath();
    LogInformation(QStringLiteral("Found: ") + QString::number(found) + QStringLiteral(" files to read"));
    if (FConnection.ReadAllTables)
        LogInformation(QStringLiteral("Reading all files"));
    else
        LogInformation(QStringLiteral("Reading first %1 files").arg(count));
    return true;
}

void TDataReader::LogSearchPath()
{
    LogInformation(QStringLiteral("Path: ") + FFindBuffer.Path());
    LogInformation(QStringLiteral("Mask: ") + FFindBuffer.FileMask());
}

void TDataReader::GetTablesList(QStringList &List)
{
    // A kind that cannot list its tables leaves the list as it is, so that no name matches a mask.
    if (FSourceKind->ListTables)
        FSourceKind->ListTables(Source(), List);
}

// Fills FTablesBuffer from the source's own list when a mask is used, otherwise from the names in
// Tables. The table limit is not applied here, so callers pass the size through TablesToRead.
bool TDataReader::ChooseTables(bool LogFound)
{
    FTablesBuffer.clear();
    const bool isExcel = FSourceKind->ReadsSheets;
    const QString nothingToRead = QStringLiteral("Could not find any%1 to read")
                                      .arg(isExcel ? QStringLiteral(" sheets") : QStringLiteral(" tables"));
    if (FConnection.UseTablesMask) {
        QStringList listed;
        try {
            GetTablesList(listed);
        } catch (const std::exception &e) {
            // Without the list nothing can be read: the read has failed.
            const auto *zel = dynamic_cast<const EZelError *>(&e);
            LogError(zel ? zel->message() : QString::fromUtf8(e.what()));
            FReadResult = false;
            return false;
        }
        // Thrown outside the try block above, so it is not turned into a false return here. A read
        // passes it to the caller of ReadData, while CheckSourceReachable logs it and returns
        // false.
        if (!listed.isEmpty() && FConnection.TablesMask.isEmpty())
            throw EZelError(QStringLiteral("The tables mask is empty"));
        for (const QString &name : std::as_const(listed)) {
            if (TablesMaskMatches(name, FConnection.TablesMask))
                FTablesBuffer << name;
        }
        if (FTablesBuffer.isEmpty()) {
            LogError(nothingToRead);
            LogInformation(QStringLiteral("Mask: ") + FConnection.TablesMask);
            FReadResult = false;
            return false;
        }
        if (LogFound) {
            LogInformation(QStringLiteral("Found: ") + QString::number(FTablesBuffer.size()) +
                           (isExcel ? Sheets : Tables) + QStringLiteral(" to read"));
            LogInformation(QStringLiteral("Mask: ") + FConnection.TablesMask);
        }
        return true;
    }
    QString list = FConnection.Tables;
    // Triple quotes have to go first: """Orders""" becomes "Orders" in one pass. If pairs were
    // replaced first, each triple would shrink to a pair and stay doubled.
    list.replace(QStringLiteral("\"\"\""), QStringLiteral("\""));
    list.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    FTablesBuffer = SplitString(list, QStringLiteral(";"));
    // An empty entry names no table.
    FTablesBuffer.removeAll(QString());
    if (FTablesBuffer.isEmpty()) {
        LogError(nothingToRead);
        FReadResult = false;
        return false;
    }
    return true;
}

void TDataReader::ReadTables()
{
    FTablesBuffer.clear();
    // Without IsTable there is one statement to run, so no table is chosen and the table limit
    // plays no part.
    if (!FConnection.IsTable) {
        PReadData(Source());
        NoDataCheck();
        return;
    }
    const bool isExcel = FSourceKind->ReadsSheets;
    // The tables of a file that is not the last one hold no last row of the read.
    const bool lastSource = FLastFile;
    if (!ChooseTables(true))
        return;
    const qsizetype count = TablesToRead(FConnection, FTablesBuffer.size());
    if (FConnection.ReadAllTables)
        LogInformation(QStringLiteral("Reading all specified%1").arg(isExcel ? Sheets : Tables));
    else
        LogInformation(QStringLiteral("Reading first %1%2").arg(count).arg(isExcel ? Sheets : Tables));
    for (qsizetype i = 0; i < count && !AbortExecution; ++i) {
        // Only the last table of the last file carries the flag. With two files of three tables
        // each, it is true once, for the third table of the second file.
        FLastFile = lastSource && i == count - 1;
        FConnection.Table = FTablesBuffer[i];
        if (onSourceChanged)
            onSourceChanged();
        PReadData(Source());
        NoDataCheck();
    }
}

// Reports whether the source can be found and connected to, logging the reason when it cannot. An
// EZelError becomes a false return; other exceptions pass to the caller.
bool TDataReader::CheckSourceReachable()
{
    const TSourceKind &kind = *FSourceKind;
    // The checks walk the files and tables as the read does; the read starts from the configuration.
    const TReaderConnection configured = FConnection;
    // The guard runs on each way out, exceptions included, so the SourceFile and Table written by
    // the checks do not leak into a later read.
    const auto restore = qScopeGuard([&] {
        FConnection = configured;
        FTablesBuffer.clear();
        CloseConnections();
    });
    try {
        switch (kind.Drive) {
        case TSourceDrive::Files:
        case TSourceDrive::FileTables:
        case TSourceDrive::FileSystem:
            // A connection of a file kind is made per file, by the read.
            SetUpFileSearch();
            if (!SearchSourceFiles(false))
                return false;
            // For the other two file drives, one matching file is enough.
            return kind.Drive != TSourceDrive::FileTables || CheckFileTables();
        case TSourceDrive::Once:
        case TSourceDrive::Messages:
        case TSourceDrive::Tables:
            break;
        }
        QString error;
        bool connected = true;
        try {
            // A kind's own test is preferred over opening the connection for the read. The test
            // signals failure by an EZelError and Connect by false with a text; both end up in
            // connected and error.
            if (kind.TestConnection)
                kind.TestConnection(FConnection);
            else if (kind.Connect)
                connected = kind.Connect(Source(), error);
        } catch (const EZelError &e) {
            connected = false;
            error = e.message();
        }
        if (!connected)
            LogError(QStringLiteral("Could not connect: ") + MaskPasswords(error));
        return connected;
    } catch (const EZelError &e) {
        LogError(e.message());
        return false;
    }
}

bool TDataReader::CheckFileTables()
{
    if (!FConnection.IsTable)
        return true;
    for (qsizetype i = 0; i <= FLastFileIndex; ++i) {
        FConnection.SourceFile = FFindBuffer[i];
        if (!ChooseTables(false))
            return false;
        // Names chosen by a mask come from the file's own list and need no further check. Names
        // typed into Tables may not exist, so CheckTable is asked about each one within the limit,
        // and an EZelError it throws is caught by CheckSourceReachable.
        if (FConnection.UseTablesMask || !FSourceKind->CheckTable)
            continue;
        const qsizetype count = TablesToRead(FConnection, FTablesBuffer.size());
        for (qsizetype t = 0; t < count; ++t) {
            FConnection.Table = FTablesBuffer[t];
            FSourceKind->CheckTable(Source());
        }
    }
    return true;
}

void TDataReader::NoDataCheck()
{
    if (FCurRecNo < 1 && onNoData)
        onNoData(DeliveredRow());
}

void TDataReader::UpdateStatus()
{
    const TDateTime elapsed = Now() - FTimeStart;
    // The rate is cut to two decimals: 1000 records in 3 seconds give 333.33. The test for zero
    // avoids a division when no time has passed yet.
    const double rate = elapsed != 0 ? std::trunc(FRecords / (elapsed * 86400.0) * 100.0) * 0.01 : 1.0;
    // About four reports a second at high speed.
    if (rate > 2000)
        FUpdateFrequency = std::max(FUpdateFrequency, qint32(std::nearbyint(rate * 0.25)));
    FStatusInfo.RecSec = FormatCount(qint64(std::round(rate)));
    FStatusInfo.Records = FormatCount(FRecords);
    FStatusInfo.Rejected = FormatCount(FRejectedRecords);
    FStatusInfo.Time = FormatDuration(elapsed);
    const qint64 left = FStatusInfo.Max - FStatusInfo.Position;
    // The product is zero when nothing is done yet or nothing is left, which also keeps Position
    // out of the division while it is zero. At position 25 of 100 after 10 seconds, the estimate
    // is 10 / 25 * 75 = 30 seconds.
    if (FStatusInfo.Position * left != 0)
        FStatusInfo.TimeL = FormatDuration(elapsed / double(FStatusInfo.Position) * double(left));
    else
        FStatusInfo.TimeL = QStringLiteral("00:00:00");
    if (!onProgress)
        return;
    if (AbortExecution) {
        // A handler called after a stop cannot undo it.
        bool ignored = true;
        onProgress(FStatusInfo, ignored);
    } else {
        // The handler gets the member itself and can stop the read by setting it; the file and
        // table loops test it before their next round.
        onProgress(FStatusInfo, AbortExecution);
    }
}

QString TDataReader::BuildCountStatement()
{
    QString statement;
    if (FConnection.IsTable)
        statement = QStringLiteral("select count(*) as rec_count from ") + FConnection.Table;
    else
        statement = QStringLiteral("select count(*) as rec_count from  (") + FConnection.SelectStatement +
                    QStringLiteral(") a");
    LogSourceStatement();
    return statement;
}

QString TDataReader::BuildSelectStatement()
{
    const QString statement = FConnection.IsTable ? QStringLiteral("select * from ") + FConnection.Table
                                                  : FConnection.SelectStatement;
    QString place;
    // The place is only for the status display and does not enter the returned statement.
    switch (FSourceKind->Place) {
    case TSourcePlace::Server:
        place = FConnection.Logon.Server;
        break;
    case TSourcePlace::Directory:
        place = FConnection.Directory;
        break;
    case TSourcePlace::SourceFile:
        place = FConnection.SourceFile;
        break;
    }
    FStatusInfo.Source = MaskPasswords(place) + QLatin1Char(':') +
                         (FConnection.IsTable ? FConnection.Table : FConnection.SelectStatement);
    // When records are counted, BuildCountStatement does this logging, so the source statement is
    // not logged by both.
    if (!CountNumberOfRecords)
        LogSourceStatement();
    return statement;
}

} // namespace ferrolin
