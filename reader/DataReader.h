#pragma once

// The data reader: one class for every source kind. A caller configures it with a reader
// configuration and the source field list, hooks its events and calls ReadData; the reader
// connects to the source, fills one row at a time (every value as text plus a null flag) and hands
// it to onSetData and to the consumers linked through its base class.
//
// What differs between source kinds lives in the source kind table (SourceKind.h): the read driver
// looks the configured kind up there and hands the kinds' routines a view of the reader
// (SourceRead.h, Source()), never the reader itself.

#include "foundation/FindFile.h"
#include "foundation/TrOUn.h"
#include "foundation/ZelFileReader.h"
#include "foundation/ZelFileWriter.h"
#include "foundation/ZelODBCFieldDesc.h"
#include "foundation/ZelToolsStrings.h"
#include "foundation/ZelTypes.h"
#include "reader/SourceClient.h"
#include "reader/SourceKind.h"
#include "reader/SourceRead.h"
#include "reader/TextReadAhead.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace ferrolin {

// Whether a tables mask chooses a listed table. The names come quoted as the source's SQL needs
// them; the user writes a mask for the names as shown, and masks written for the quoted form keep
// working. Letter case counts. The reader dialog shows what a mask chooses by this same rule.
bool TablesMaskMatches(const QString &Name, const QString &Mask);

// The closing statistics' lines of the rows read and rejected: "Read: N Records/Lines/Messages (in
// total)" and "Rejected: N Record(s)". A host that logs the counts itself (LogWriterCounts off)
// writes the same lines.
QString ReadTotalLine(qint64 Count);
QString RejectedTotalLine(qint64 Count);
// The rate and duration lines of the closing statistics: "Records/Lines/Messages per second: N" and
// "Time Taken: HH:NN:SS", with the texts of the progress record.
QString RateLine(const QString &RecSec);
QString TimeTakenLine(const QString &Time);
// Elapsed days as the progress shows them: hours, minutes and seconds, hours running past 24.
QString FormatDuration(TDateTime Days);

class TDataReader : public TTrO
{
public:
    TDataReader();
    ~TDataReader() override;

    // --- Configuration -------------------------------------------------------------------------

    const TReaderConnection &Connection() const { return FConnection; }
    // Copies the configuration, passes its texts through OnReplaceVariables, decodes the
    // delimiters and sets ReadFiles and CountNumberOfRecords from it.
    void SetConnection(const TReaderConnection &Value);
    const TFieldMaps &SourceFields() const { return FSourceFields; }
    // Takes the source field list, names the row's columns and computes the fixed-width lengths.
    void SetSourceFields(const TFieldMaps &Value);
    const QString &RejectedFile() const { return FRejectedFile; }
    void SetRejectedFile(const QString &Value);
    bool WriteRejected() const { return FWriteRejected; }
    void SetWriteRejected(bool Value) { FWriteRejected = Value; }
    bool KeepFieldNames() const { return FKeepFieldNames; }
    void SetKeepFieldNames(bool Value) { FKeepFieldNames = Value; }
    const QString &ApplicationSourceData() const { return FApplicationSourceData; }
    void SetApplicationSourceData(const QString &Value) { FApplicationSourceData = Value; }
    // Reads sources of Kind.Kind with this entry instead of the table's: for a host or a test that
    // brings a source of its own.
    void UseSourceKind(const TSourceKind &Kind);

    qint32 CurRecNo() const { return FCurRecNo; }
    void SetCurRecNo(qint32 Value) { FCurRecNo = Value; }
    qint32 UpdateFrequency() const { return FUpdateFrequency; }
    const TStatusInfo &StatusInfo() const { return FStatusInfo; }
    bool Cancel() const { return AbortExecution; }

    // Called with every row.
    TSetDataEvent onSetData;
    // Called with the current row when a file, table or source gave no row.
    TSetDataEvent onNoData;
    // Called when the reader rejected a row itself because the source text could not be split
    // into one (RejectSourceText); that row reaches neither onSetData nor the consumers.
    std::function<void()> onBadRecord;
    // A source that answers each sender for its row (a listener) asks before it answers: true when
    // every row delivered so far is in the target and the last one was taken. Unset: true.
    std::function<bool()> onCommitRows;
    // The configured source answers each sender for its row (a listener, see onCommitRows): its host
    // has every row committed before it asks.
    bool AnswersSenders() const { return FSourceKind->WaitsForPeers; }
    TProgresEvent onProgress;
    // Called before each new file or table.
    TOnChangeProperties onSourceChanged;
    // Substitution applied to the configuration's texts; expands the path macro unless replaced.
    TOnReplaceVariables OnReplaceVariables;

    // The reader serves a lookup: the closing statistics leave out the rejected and writer counts.
    bool IsLookup = false;
    // Every log message starts with the reader's description; the statistics leave out the
    // writer counts.
    bool WriteReaderName = false;
    // The statistics name the rows read and rejected, the rate, the writer counts of the progress
    // record and the time taken. A host whose writer gives verdicts after the read (rows sent in
    // batches, a roll-back) logs them itself once the writer has finished, and switches this off.
    bool LogWriterCounts = true;
    // Database routines count the rows before reading them.
    bool CountNumberOfRecords = false;
    // The file-system kind reads file contents.
    bool ReadFiles = false;
    // ReadData leaves database connections open at its end.
    bool KeepConnectionOpen = false;
    // The reader feeds the editor's sample grid: host-application data that is empty shows one
    // placeholder row. A run leaves it off, so the placeholder never reaches a target.
    bool SampleRows = false;
    // For the kinds whose columns have fixed names, each field of the source field list takes the
    // column of its name (brackets and letter case aside) and rows are delivered in the list's order;
    // a field the source does not have fails the read, naming it (a run finds it at its start, see
    // CheckSourceFields). Without it (the editor's sample grid) rows come in the source's own order.
    bool MatchSourceFieldsByName = false;
    // Text files of at least this many bytes are read and split on a thread of their own, ahead of
    // the delivery of their rows (TextReadAhead.h); smaller ones by the reading thread itself.
    qint64 TextThreadFrom = TTextReadAhead::ThreadFrom;

    // The progress record; the engine copies its own into it before a run.
    TStatusInfo FStatusInfo;
    // The discovered source columns, which the editor shows.
    TODBCFieldDescs FieldDescs;

    // --- Reading -------------------------------------------------------------------------------

    // Reads the whole source. False when no source file was found, a tables mask matched nothing,
    // the table list could not be read or the database connection failed; True otherwise, also
    // after a cancelled read.
    bool ReadData();
    // With MatchSourceFieldsByName, for a kind that names its columns before reading
    // (TSourceKind::DefineColumns): matches the source field list with the columns of the
    // configured source without reaching it, and raises EZelError naming the first field the source
    // does not have. A run calls it before its writer starts; the row and lists stay as they were.
    void CheckSourceFields();
    // Before a run starts its target: checks, without reading a row, what would make ReadData fail
    // at its start, and logs it as ReadData would: a connection to the source can be made, the file
    // search finds files, and the tables mask or list of each file found names tables it has. The
    // tables of a database are not looked for (the run's SQL before may make them). False when the
    // read would fail; the configuration stays as it was and no connection is left open.
    bool CheckSourceReachable();
    // The number of columns of the configured source, probed without reading it through.
    int EstimateNumberOfDelimiters();
    // The probe of the text kind: the columns of the first lines of a delimited file.
    int EstimateTextColumns();

    // The reader's own routines of the text and host-application kinds.
    void ReadText();
    void ReadApplicationData();

    // Delivers the current row: counting, progress, record flags, onSetData, the linked
    // consumers and the rejected-records file.
    void ProcessRecord();
    // The counting step of ProcessRecord.
    void updateProgress();
    void UpdateFilePosition();

    void SetFirstRecord();
    void SetFirstRecordInFile();
    void SetLastRecord();
    void SetMiddleRecord();
    // Marks the current row as rejected; consumers call it from their row handler.
    void SetRejectRecord() { FRecordRejected = true; }
    // The row being delivered.
    const TTrValues &CurrentRow() const { return FFieldColumns.empty() ? FReadData : FMatchedRow; }
    // Counts Row as rejected and writes it to the rejected-records file as a rejected current row
    // is written: for a consumer that learns only after the delivery that a row was refused (a
    // writer that sends rows in batches). RecordNo is the row's number as CurRecNo counted it, for
    // its original (0: none). Raises EZelError, once, when the file cannot be created or written;
    // the read is then aborted.
    void WriteRejectedRow(const TTrValues &Row, qint32 RecordNo = 0);

    // The originals a source holds (RowOriginals.h). A host that sets SettlesRows says which rows
    // its target holds (RowsFinal) and when its load is over (ReleaseOriginals), and the originals
    // wait past the read until then; without it they go back at the end of each read, so that
    // nothing a preview or a lookup reads leaves its source.
    bool SettlesRows = false;
    // Every row delivered up to RecordNo is final: written for good, or dropped or rejected by the
    // host.
    void RowsFinal(qint32 RecordNo);
    // Row RecordNo's original goes back to its source, whatever becomes of the row.
    void ReturnRow(qint32 RecordNo);
    // What is not final goes back to its source; a warning in the log when the source took back
    // what had been let go.
    void ReleaseOriginals();

    void SetArraysLength(qsizetype Count);
    void ResetArrays();
    void ResetCounters();
    // Closes what every client object holds open (database connections); the objects stay.
    void CloseConnections();

    QString BuildCountStatement();
    QString BuildSelectStatement();

    void LogSourceStatement();
    void LogSearchPath();
    // The log handler for the ODBC cursor of the ODBC routine: its lines go out by the reader's rule.
    void ODBCReaderWriteToLog(const TLogMessage &LogMessage)
    {
        Log(LogMessage.Status, LogMessage.MessageText);
    }

    void UpdateMapObject() override {}

    // The view of this reader that the source kinds' routines read with (SourceRead.h).
    TSourceRead &Source();

    // --- The working state of a read ------------------------------------------------------
    // What the source kinds' routines change through the reader's view (Source()) while a read
    // runs; consumers and hosts look at it.

    // The working copy of the configuration, its texts already substituted. The driver writes the
    // current object into it: the table being read (Table), the file (SourceFile,
    // SourceFileCreationDate, SourceFileSize), the record flags; consumers see it.
    TReaderConnection &Connection() { return FConnection; }
    // The package's source field list: names and fixed-width positions, one entry per column.
    TFieldMaps &SourceFields() { return FSourceFields; }
    // The progress record. A database routine sets Max to the counted rows (0 without a count); the
    // row sink sets Position with each row (RowSink.h); ProcessRecord reports every few hundred rows.
    TStatusInfo &StatusInfo() { return FStatusInfo; }
    // The current row: fill StrValue and ValueIsNull of every column, then deliver it (the row
    // sink's DeliverRow). A database value that is empty text is not null; a text source's empty
    // value is.
    TTrValues &Row() { return FReadData; }

protected:
    // The current time; the status update measures the rate with it. A descendant may stand in a
    // clock of its own.
    virtual TDateTime Now() const;

    // The row and the decoded delimiter and quote (SetConnection), visible to descendants that
    // check them; only the reader writes them.
    TTrValues FReadData;
    QString Delimiter;
    QString Quote;
    qint32 DelimiterL = 0;
    qint32 QuoteL = 0;
    qint32 LQuoteDelimiter = 0;
    QString LFQuoteDelimiter;

private:
    // The reader's log rule (LogInformation and its kin).
    void Log(const QString &Status, const QString &Message);

    // --- What the view (DataReaderSource.h) hands the routines besides the working state --------

    // The read is to stop: look at it between rows and stop before the next one.
    bool Aborted() const { return AbortExecution; }
    // Stops the read, as a cancel does.
    void Abort() { AbortExecution = true; }
    // Stops the read as failed: ReadData returns false, so the run that reads it fails. For a
    // failure the routine has logged itself.
    void FailRead()
    {
        AbortExecution = true;
        FReadResult = false;
    }
    // The consumers rejected the row that ProcessRecord delivered last.
    bool RecordRejected() const { return FRecordRejected; }
    // Counts a row that the source text could not be made into as read and rejected, logs it with
    // Reason and writes Text to the rejected-records file as its one value; instead of ProcessRecord.
    void RejectSourceText(const QString &Text, const QString &Reason);
    // Refreshes the progress texts (rate, interval, time left) and calls the progress handler now,
    // as a wait loop does between arrivals; a stop the handler asks for shows in Aborted().
    void UpdateStatus();
    // Before a sender is told that its row was taken: has the host put every row delivered so far
    // into its target (sent and committed), and taken the last one? (onCommitRows.)
    bool CommitRows() { return !onCommitRows || onCommitRows(); }
    // Text passed through OnReplaceVariables; unchanged without one.
    QString ReplaceVariables(const QString &Text) const
    {
        return OnReplaceVariables ? OnReplaceVariables(Text) : Text;
    }
    // Lines go out by the reader's log rule: status and message, with the reader's name first when
    // WriteReaderName is set; nothing is formatted without a log handler. Counts in them are
    // written with FormatCount (foundation/ZelToolsStrings.h).
    void LogInformation(const QString &Message) { Log(QStringLiteral("Information"), Message); }
    void LogWarning(const QString &Message) { Log(QStringLiteral("Warning"), Message); }
    void LogError(const QString &Message) { Log(QStringLiteral("Error"), Message); }
    // Text with every password it carries shown as asterisks (PWD= and Password= attributes, the
    // password of an address's user part, the configured password), for log lines and status texts
    // that name a connection.
    QString MaskPasswords(const QString &Text) const;

    // --- The read driver -----------------------------------------------------------------------

    // The view the routines are given (DataReaderSource.h).
    class TSourceView;

    // The entry of the configured kind: one the reader was given, else the table's.
    void ChooseSourceKind();
    // Connects and reads the source as its kind says; false when the read failed at its start.
    bool ReadSource();
    // The kind's routine once, with or without the no-data check after it.
    bool ReadOnce(bool CheckForNoData);
    void ReadTables();
    // Fills List with the tables of the configured source (for a tables mask).
    void GetTablesList(QStringList &List);
    // The file search of the file kinds, from the configuration: the source file or its mask, or
    // (the file-system kind) the folder's mask.
    void SetUpFileSearch();
    // Searches the files; false when there is none, which is logged. LogFound also logs what was found.
    bool SearchSourceFiles(bool LogFound = true);
    // Fills FTablesBuffer with the tables of the tables mask or list; false, logged and the read
    // failed, when that names none. LogFound also logs what was found.
    bool ChooseTables(bool LogFound);
    // CheckSourceReachable for the tables of each file found.
    bool CheckFileTables();
    void NoDataCheck();
    // The current row as the consumers see it: the source's row, or the fields of the source field
    // list taken from it by name (MatchSourceFieldsByName).
    const TTrValues &DeliveredRow();
    // Finds the column of each field of the source field list; raises EZelError naming the first
    // field the source does not have, after failing the read.
    void MatchFieldColumns();
    // The files loop of the file kinds: the kind's routine per file, or the tables of each file.
    bool ReadSourceFiles(bool TablesOfEachFile);
    bool ReadFileSystem();

    // --- Client objects ------------------------------------------------------------------------

    TSourceClient *FindClient(std::type_index Type);
    TSourceClient &AddClient(std::type_index Type, std::unique_ptr<TSourceClient> Client);
    void ReleaseClient(std::type_index Type);
    // The source's originals, in place of those held before (which go back).
    void HoldOriginals(std::unique_ptr<TRowOriginals> Originals);

    // --- Text sources --------------------------------------------------------------------------

    // Sets Delimiter, Quote and their lengths from the configuration; the quote loses its blanks.
    void TakeDelimiterAndQuote();
    void OpenImportFile();
    void BuildTextFieldDescs();
    // How the lines of the configured text file are split; EZelError for an empty delimiter.
    TTextSplitting ChooseTextSplitting();
    // The delivery loop: each line as Lines gives it, until the end, an abort or the row limit.
    void ReadTextLines(TTextReadAhead &Lines);
    // Delivers the row of Line (or rejects its text), or only takes its state for a header or
    // footer line; raises the failure that reading it met.
    void DeliverTextLine(const TTextLine &Line);
    // The lines delivered reach the row limit, which is logged.
    bool LineLimitReached();
    // Notes a Line with fewer or more values than source fields, for the file's closing lines; an
    // empty line is not counted.
    void CountValues(TValueCount Values, const QString &Line);
    // The closing warnings about the file itself: a line terminator that never occurs, invalid UTF-8.
    void LogFileWarnings();
    void LogValueCounts();

    // --- Rejected records ----------------------------------------------------------------------

    void CreateRejectedFile();
    void WriteRejectedRecord();
    // Writes the rejected row RecordNo to the rejected-records file (Text, or the row's values) when
    // the reader keeps one: its original may go once the file holds it, and goes back otherwise.
    void KeepRejected(const QString *Text, const TTrValues &Row, qint32 RecordNo);
    // One line of the rejected-records file: the row's values, or Text when it is given.
    // Raises EZelError once when the file cannot be created or written (the read is aborted); the
    // lines after that are not written, and false says so.
    bool WriteRejectedLine(const QString *Text, const TTrValues &Row);
    void WriteRejectedValues(const QString *Text, const TTrValues &Row);
    void CloseRejectedFile();

    // --- State ---------------------------------------------------------------------------------

    bool FRecordRejected = false;
    qint32 FCurRecNo = 0;
    qint32 FBRecNo = 0;
    qint32 FUpdateFrequency = 600;
    qint32 FBRejectedRecNo = 0;
    qint32 FRecords = 0;
    qint32 FRejectedRecords = 0;
    QString FRejectedFile;
    bool FRejectedCreated = false;
    // The rejected-records file could not be created or written in this run.
    bool FRejectedFailed = false;
    std::unique_ptr<TZelFileWriter> FTextRejectedFile;
    bool FWriteRejected = false;
    std::unique_ptr<TRowOriginals> FOriginals;
    TDateTime FTimeStart = 0;
    // The line of the host application's data being split.
    QString FImportLine;
    // The file reader's state after the text line delivered last (the reading thread may be past
    // it), and whether that line, when it is the file's first, holds a CR, LF or NUL.
    TTextFileState FImportState;
    bool FOneLineHoldsBreaks = false;
    std::unique_ptr<TzelFileReader> FImportFile;
    TReaderConnection FConnection;
    TFieldMaps FSourceFields;
    TFindFile FFindBuffer;
    // Index of the last entry of FFindBuffer to read.
    qsizetype FLastFileIndex = -1;
    QStringList FTablesBuffer;
    bool FKeepFieldNames = false;
    bool FLastFile = false;
    QString FApplicationSourceData;

    // The configured kind's entry, and the entries a host or test gave this reader.
    const TSourceKind *FSourceKind = nullptr;
    std::map<TDataSourceType, TSourceKind> FOwnKinds;
    // The routine that reads one table, sheet or query of the current source (set by ReadData).
    std::function<void(TSourceRead &Source)> PReadData;
    // One client object per source family, in the order they were created.
    struct TClientSlot
    {
        std::type_index Type;
        std::unique_ptr<TSourceClient> Client;
    };
    std::vector<TClientSlot> FClients;
    std::unique_ptr<TSourceView> FSourceView;

    // The result of the running ReadData; the table loop clears it.
    bool FReadResult = true;
    // The names of the source field list as given, before a routine names the source's own columns.
    QStringList FGivenFieldNames;
    // Whether the columns defined last have been matched with them, and, when rows go out in the
    // list's order, each field's column and the row in that order.
    bool FFieldsMatched = false;
    std::vector<qsizetype> FFieldColumns;
    TTrValues FMatchedRow;
    // Lines of the current text file with fewer or more values than fields, and the first of each.
    qint64 FShortLines = 0;
    qint64 FLongLines = 0;
    qint64 FFirstShortLine = 0;
    qint64 FFirstLongLine = 0;
};

} // namespace ferrolin
