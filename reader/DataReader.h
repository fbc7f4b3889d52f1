#pragma once

// The data reader: one class for every source kind. A caller configures it with a reader
// configuration and the source field list, hooks its events and calls ReadData; the reader
// connects to the source, fills one row at a time (every value as text plus a null flag) and hands
// it to onSetData and to the consumers linked through its base class.

#include "foundation/FindFile.h"
#include "foundation/TrOUn.h"
#include "foundation/ZelFileReader.h"
#include "foundation/ZelFileWriter.h"
#include "foundation/ZelODBCFieldDesc.h"
#include "foundation/ZelTypes.h"
#include "reader/TextSplitters.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace ferrolin {

class TDataReader;

// A routine that reads one table, sheet, query or file of the current source.
using TReadData = void (TDataReader::*)();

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
    // Database routines count the rows before reading them.
    bool CountNumberOfRecords = false;
    // The file-system kind reads file contents.
    bool ReadFiles = false;
    // ReadData leaves database connections open at its end.
    bool KeepConnectionOpen = false;
    // The reader feeds the editor's sample grid: host-application data that is empty shows one
    // placeholder row. A run leaves it off, so the placeholder never reaches a target.
    bool SampleRows = false;

    TStatusInfo FStatusInfo;
    TODBCFieldDescs FieldDescs;
    // The routine that reads one table, sheet or query of the current source (set by ReadData).
    TReadData PReadData = nullptr;

    // --- Reading -------------------------------------------------------------------------------

    // Reads the whole source. False when no source file was found, a tables mask matched nothing,
    // the table list could not be read or the database connection failed; True otherwise, also
    // after a cancelled read.
    bool ReadData();
    // The number of columns of the configured source, probed without reading it through.
    int EstimateNumberOfDelimiters();
    int EstimateTextColumns();

    void ReadText();
    void ReadApplicationData();
    // Sets Delimiter, Quote and their lengths from the configuration; the quote loses its blanks.
    void TakeDelimiterAndQuote();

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

    void SetArraysLength(qsizetype Count);
    void ResetArrays();
    void ResetCounters();
    void CloseConnections();
    // Gives every column of the current row a plain text description.
    void SetStringFieldDef();
    // Names column Index after the source's Name by the column naming rule, in the row, the
    // source field list and FieldDescs.
    void SetColumnName(qsizetype Index, const QString &Name);

    QString BuildCountStatement();
    QString BuildSelectStatement();

    void LogReadFirst(qint64 Count);
    void LogCannotOpenSource(const QString &Error);
    void LogRecordCount(qint64 Count);
    void LogSourceStatement();
    void LogSearchPath();
    // The log handler for the ODBC cursor of the ODBC routine: its lines go out by the reader's rule.
    void ODBCReaderWriteToLog(const TLogMessage &LogMessage)
    {
        Log(LogMessage.Status, LogMessage.MessageText);
    }

    void UpdateMapObject() override {}

    // --- Client families -----------------------------------------------------------------------
    // True creates the family's client objects, False frees them; no effect when already so.

    void SetAdoPrepared(bool Value);
    void SetXMLPrepared(bool Value);
    void SetOraclePrepared(bool Value);
    void SetHL7Prepared(bool Value);
    void SetUniPrepared(bool Value);
    void SetHTTPPrepared(bool Value);
    void SetBPAPIPrepared(bool Value);
    void SetQVDPrepared(bool Value);
    void SetQVXPrepared(bool Value);
    void SetSFAPIPrepared(bool Value);
    void SetEMAILPrepared(bool Value);
    void SetClarionPrepared(bool Value);
    void SetActiveDirectoryPrepared(bool Value);
    void SetFTPPrepared(bool Value);

protected:
    // --- Source routines -----------------------------------------------------------------------
    // One per source kind; virtual so that a descendant can stand in for a source. A kind whose
    // routine is not part of this build raises an error naming the kind.

    virtual void ReadODBC();
    virtual void ReadADO();
    virtual void ReadOracle();
    virtual void ReadUniDAC();
    // Connect the database families before their tables are read; false with Error on failure.
    virtual bool OpenOracleSession(QString &Error);
    virtual bool OpenUniConnection(QString &Error);
    virtual bool OpenAdoConnection(QString &Error);
    // Fills List with the tables of the configured source.
    virtual void GetTablesList(QStringList &List);

    virtual void ReadExcel();
    virtual void ReadGoogleSpreadsheet();
    virtual void ReadSlemma();
    virtual void ReadHL7();
    virtual void ReadHTTP();
    virtual void ReadJDBC();
    virtual void ReadMSMQ();
    virtual void ReadSalesForce();
    virtual void ReadBrightPearl();
    virtual void ReadClarion();
    virtual void ReadFTP();
    virtual void ReadActiveDirectory();
    virtual void ReadXML();
    virtual void ReadOData();
    virtual void ReadQVX();
    virtual void ReadQVD();
    virtual void ReadRSS();
    virtual void ReadEventLog();
    virtual void ReadJSON();
    virtual void SetFileSystemFieldDefs();
    virtual void ReadFileSystemEntry(const QString &FileName);
    virtual void ConnectPOP3();
    virtual void ConnectIMAP();
    virtual void ReadMessages();

    // Column probes of the kinds other than text (EstimateNumberOfDelimiters).
    virtual int EstimateXMLColumns();
    virtual int EstimateGoogleColumns();
    virtual int EstimateSlemmaColumns();
    virtual int EstimateExcelColumns();
    virtual int EstimateQVXColumns();
    virtual int EstimateQVDColumns();

    // The current time; the status update measures the rate with it.
    virtual TDateTime Now() const;

    // A count with the regional thousands separator ("#,##0").
    static QString FormatCount(qint64 Value);
    // Text with every password it carries shown as asterisks: PWD= and Password= attributes,
    // the password of an address's user part, and the configured password.
    QString MaskPasswords(const QString &Text) const;

    // The reader's log rule: status and message, with the reader's name first when
    // WriteReaderName is set; nothing is formatted without a log handler.
    void Log(const QString &Status, const QString &Message);
    void LogInformation(const QString &Message) { Log(QStringLiteral("Information"), Message); }
    void LogWarning(const QString &Message) { Log(QStringLiteral("Warning"), Message); }
    void LogError(const QString &Message) { Log(QStringLiteral("Error"), Message); }

    // --- The read driver -----------------------------------------------------------------------

    // Connects and reads the source by its kind; false when the read failed at its start.
    bool ReadSource();
    bool ReadOnce(TReadData Routine);
    void ReadTables();
    bool SearchSourceFiles();
    // Rate, interval, texts, time left and the progress event.
    void UpdateStatus();
    void NoDataCheck();
    // The files loop of the file kinds; Routine reads one file (null: the tables of the file).
    bool ReadSourceFiles(TReadData Routine);
    bool ReadFileSystem();

    // --- Text sources --------------------------------------------------------------------------

    void OpenImportFile();
    void BuildTextFieldDescs();
    // The reading loop: header lines, footer lines and the row limit, as the template says.
    template<bool SkipHeader, bool SkipFooter, bool Limited>
    void ReadTextLines();
    void ParseLineFixedWidth();
    void ParseLineSingleDelimiter();
    void ParseLineSingleQuote();
    void ParseLineMultiDelimiter();
    void ParseLineQuoted();
    // Notes a line with fewer or more values than source fields, for the file's closing lines.
    void CountValues(TValueCount Values);
    // The closing warnings about the file itself: a line terminator that never occurs, invalid UTF-8.
    void LogFileWarnings();
    void LogValueCounts();

    // --- Rejected records ----------------------------------------------------------------------

    void CreateRejectedFile();
    void WriteRejectedRecord();
    // Counts a row that the source text could not be split into as read and rejected, logs it
    // with Reason and writes Text to the rejected-records file as its one value.
    void RejectSourceText(const QString &Text, const QString &Reason);
    // One line of the rejected-records file: the row's values, or Text when it is given.
    void WriteRejectedLine(const QString *Text);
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
    std::unique_ptr<TZelFileWriter> FTextRejectedFile;
    bool FWriteRejected = false;
    TDateTime FTimeStart = 0;
    QString FImportLine;
    std::unique_ptr<TzelFileReader> FImportFile;
    TReaderConnection FConnection;
    TTrValues FReadData;
    TFieldMaps FSourceFields;
    QString Delimiter;
    QString Quote;
    qint32 DelimiterL = 0;
    qint32 QuoteL = 0;
    qint32 LQuoteDelimiter = 0;
    QString LFQuoteDelimiter;
    TFindFile FFindBuffer;
    // Index of the last entry of FFindBuffer to read.
    qsizetype FLastFileIndex = -1;
    QStringList FTablesBuffer;
    bool FKeepFieldNames = false;
    bool FLastFile = false;
    QString FApplicationSourceData;
    void (TDataReader::*PReadTextLine)() = nullptr;
    TNextLine FNextLine;

    bool FAdoPrepared = false;
    bool FXMLPrepared = false;
    bool FOraclePrepared = false;
    bool FHL7Prepared = false;
    bool FUniPrepared = false;
    bool FHTTPPrepared = false;
    bool FBPAPIPrepared = false;
    bool FODATAAPIPrepared = false;
    bool FQVDPrepared = false;
    bool FQVXPrepared = false;
    bool FSFAPIPrepared = false;
    bool FEMAILPrepared = false;
    bool FClarionPrepared = false;
    bool FActiveDirectoryPrepared = false;
    bool FFTPPrepared = false;

private:
    // The result of the running ReadData; the table loop clears it.
    bool FReadResult = true;
    // Lines of the current text file with fewer or more values than fields, and the first of each.
    qint64 FShortLines = 0;
    qint64 FLongLines = 0;
    qint64 FFirstShortLine = 0;
    qint64 FFirstLongLine = 0;
};

} // namespace ferrolin
