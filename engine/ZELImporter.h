#pragma once

// The import engine: runs one import package. A host hands it the package text (DecodeScript), sets
// the run options and the reader and writer configurations, and then either calls ImportData, which
// runs the whole import, or drives StartImportData, pushed rows and FinishImportData itself.
//
// The engine is made of the package and its configuration (TZelPackageConfig), the row pipeline with
// its pending-row ledger (TZelRowPipeline, TZelPendingRows) and the run log (TZelRunLog); it drives
// the steps of a run through them and the writer.

#include "engine/ZELScriptBridge.h"
#include "engine/ZelPackageConfig.h"
#include "engine/ZelRowPipeline.h"
#include "engine/ZelRunLog.h"
#include "foundation/ZelTypes.h"
#include "writers/ImporterDMUn.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace ferrolin {

class TDataReader;
class TImporterDM;

class tZELImporter
{
public:
    tZELImporter();
    ~tZELImporter();

    tZELImporter(const tZELImporter &) = delete;
    tZELImporter &operator=(const tZELImporter &) = delete;

    // --- Package and configuration -------------------------------------------------------------

    // Reads a package text. Raises EZelError naming the line for a text that is no package or a damaged
    // one, a value that does not convert and an unknown target kind or transformation; the package
    // then counts as not decoded.
    void DecodeScript(const QStringList &AScript);

    const TReaderConnection &RConnection() const { return FPackage.RConnection(); }
    void SetRConnection(const TReaderConnection &Value);
    const TWriterConnection &WConnection() const { return FPackage.WConnection(); }
    // Takes the writer configuration and creates its writer (CreateWriter).
    void SetWConnection(const TWriterConnection &Value);
    // Frees the current writer and creates the one of the target kind of the writer configuration
    // held now (as DecodeScript or SetWConnection left it), after OnGetWConnection had its say.
    // A host that runs a package as decoded calls it once before the run.
    void CreateWriter();

    const QString &LogFile() const { return FLog.FileName(); }
    void SetLogFile(const QString &Value) { FLog.SetFileName(Value); }
    // The run options, under their names for the host; they live with the parts that read them.
    QString &RejectedFile = FPackage.RejectedFile;
    bool &WriteLog = FLog.WriteLog;
    bool &WriteRejected = FPackage.WriteRejected;
    bool &AbortOnError = FPackage.AbortOnError;
    // Also read the logon keys of the package text.
    bool &ParseConnection = FPackage.ParseConnection;
    // Map and report rows through onPreview; never write them.
    bool &CheckData = FPackage.CheckData;

    const QString &Filter() const { return FPackage.Filter(); }
    const QStringList &SqlBefore() const { return FPackage.SqlBefore(); }
    const QStringList &SqlAfter() const { return FPackage.SqlAfter(); }
    const TFieldMaps &SourceFields() const { return FPackage.SourceFields(); }
    const TZELFieldDefs &TargetFields() const { return FPackage.TargetFields(); }
    // Fills the mapping of one target field from its block in the package text; a field without a
    // block keeps the mapping it has.
    void ReadFieldMapping(TZELFieldDef &TF) { FPackage.ReadFieldMapping(TF); }
    bool GoodScript() const { return FPackage.GoodScript(); }

    const StringArray &Parameters();
    void SetParameter(qint32 ParameterId, const QString &ParameterValue);

    const QString &ApplicationSourceData() const { return FApplicationSourceData; }
    void SetApplicationSourceData(const QString &Value);
    // Processes one row pushed by a host: TAB-separated values, double quotes around a value that
    // holds TABs.
    void SetApplicationSourceDataRow(const QString &Value);

    // --- Run -----------------------------------------------------------------------------------

    bool StartImportData(QString &Error);
    bool ImportData(QString &Error);
    bool FinishImportData(QString &Error);
    // The closing counters of the host-application road; closes the run log.
    void WriteStatistics();

    // --- SQL on the target outside a run ------------------------------------------------------

    bool ExecSql(const QString &Sql, QString &ErrorMessage, qint32 TimeOut);
    // Runs the chunks between separator lines; returns the number of chunks that failed.
    qint32 ExecSqlScript(const QString &Sql, const QString &Separator, bool StopOnError);

    // --- Log -----------------------------------------------------------------------------------

    void OpenLogFile() { FLog.Open(); }
    void CloseLogFile() { FLog.Close(); }
    void WriteToLog(const TLogMessage &LogMessage) { FLog.Write(LogMessage); }
    void InternalSimpleWriteToLog(const QString &Status, const QString &LogMessage)
    {
        FLog.Write(Status, LogMessage);
    }

    const QString &CurrentStatus() const { return FLog.CurrentStatus(); }
    const QString &CurrentMessage() const { return FLog.CurrentMessage(); }
    const TStatusInfo &StatusInfo() const { return FStatusInfo; }
    // The status of the run with its closing counters, rate and time, as the run log gives them:
    // the last progress report comes before the last rows are written and settled.
    TStatusInfo FinalStatus() const;

    // --- Counters of the current or last run ---------------------------------------------------

    qint32 RecordsRead() const { return FPipeline.RecordsRead(); }
    qint32 Inserted() const { return FPipeline.Inserted(); }
    qint32 Updated() const { return FPipeline.Updated(); }
    qint32 Deleted() const { return FPipeline.Deleted(); }
    qint32 Rejected() const { return FPipeline.Rejected(); }
    qint32 Filtered() const { return FPipeline.Filtered(); }
    qint32 ErrorCount() const { return FPipeline.ErrorCount(); }
    // Rows the run wrote that the writer's roll-back undid; the counters of written rows are 0 then.
    qint32 RolledBack() const { return FPipeline.RolledBack(); }
    // Update and delete rows that matched no target row.
    qint32 NotFound() const { return FPipeline.NotFound(); }
    bool Cancelled() const { return FPipeline.Cancelled(); }

    // --- Events --------------------------------------------------------------------------------

    TProgresEvent onProgress;
    TPreviewEvent onPreview;
    TOnGetVariable OnGetPackageVariable;
    TOnSetVariable OnSetPackageVariable;
    TGetRConnection OnGetRConnection;
    TGetWConnection OnGetWConnection;
    TWriteData onWriteData;
    TWriteToLog onWriteToLog;
    // Called after every progress report so that the host's windows stay responsive.
    std::function<void()> OnProcessMessages;
    // A stop the host may request from anywhere (a signal handler, another thread) by setting the
    // flag: before the next row, and before the writer finishes, the run is aborted as by the
    // abort-on-error rule ("Execution Aborted", the writer finished as aborted).
    const std::atomic<bool> *StopRequest = nullptr;

    // The current target writer; null when the target kind has none.
    std::unique_ptr<TImporterDM> Importer;
    // Asks the writer to stop the statement it runs now; from any thread (the stop signals' watcher).
    void CancelStatement();
    qint32 ScriptTimeOut = 0;
    // The field names of the host-application target (TAB-separated), for its writer.
    void SetApplicationTargetFields(const QString &Value);

    // The engine's data reader (configured by StartImportData).
    TDataReader &Reader() { return *DR; }

private:
    bool StartSteps(QString &Error);
    void ProgressTick(TStatusInfo &Value, bool &StopLoad);
    // Puts the engine's counters and the rate since the start into Value.
    void PutCounters(TStatusInfo &Value) const;
    // The status with the counters, rate and time as they stand now.
    TStatusInfo ClosingStatus() const;
    void SendRowToHost(const QString &Data);
    // DataReader::onCommitRows: the writer flushed, the rows it held settled.
    bool CommitTakenRows();
    // The target's fields were read, and each field the package maps is one of them; else Error
    // says what is wrong.
    bool CheckTargetFields(QString &Error);
    // Every field mapped to a source field names one the package has; else Error says which not.
    bool CheckMappedSources(QString &Error);
    // What the target holds after the writer finished (Finished: its FinishLoad succeeded): a
    // roll-back sets the written counters to 0, a failed run that kept rows says how many.
    void LogLoadOutcome(const TWriterLoadOutcome &Outcome, bool Aborted);
    // Logs the error that ended a run; a stop the writer met is the run's abort, logged once.
    void LogRunError(const QString &Error);
    void LogWrittenCounters();

    TZelPackageConfig FPackage;
    TZelRunLog FLog;
    QString FApplicationSourceData;
    QDateTime FTimeStart;
    TStatusInfo FStatusInfo;
    // The closing status of a run the reader drove, taken once when the run log's statistics are
    // written (FinalStatus).
    TStatusInfo FFinalStatus;
    bool FFinalStatusTaken = false;
    // Guards Importer against CancelStatement from another thread.
    std::mutex FWriterLock;
    // ImportData drives the run: the engine logs the written counters once the writer finished.
    bool FReaderRun = false;
    // ImportData starts the run: the reader will read the source, so the start checks that it can.
    bool FReadsSource = false;
    // The writer's StartLoad was called in this run, so FinishLoad must follow.
    bool FLoadStarted = false;
    // What the run hands the writer at StartLoad.
    TWriterLoadSettings FLoadSettings;

    std::unique_ptr<TDataReader> DR;
    // The filter, the calculations and the names scripts reach; reads the package's source fields
    // and parameters.
    TZelScriptBridge FScriptBridge{FPackage.SourceFields(), FPackage.Parameters(), SystemParameterNames()};
    TZelRowPipeline FPipeline{FPackage, FLog, *DR, FScriptBridge, Importer, onPreview, StopRequest};
};

} // namespace ferrolin
