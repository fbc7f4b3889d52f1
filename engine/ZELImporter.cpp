// The import engine: creation, configuration, and the three steps of a run.

#include "engine/ZELImporter.h"

#include "engine/ZelPackageRun.h"

#include "engine/ZelPackageText.h"
#include "foundation/ZelException.h"
#include "foundation/ZelFileWriter.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsEnums.h"
#include "foundation/ZelToolsEnvironment.h"
#include "foundation/ZelToolsStrings.h"
#include "reader/DataReader.h"
#include "writers/ApplicationWriter.h"
#include "writers/ImporterDMUn.h"
#include "writers/WriterKind.h"

#include <QFileInfo>

#include <cmath>

namespace ferrolin {

const QStringList &SystemParameterNames()
{
    static const QStringList names = {QStringLiteral("COMPUTERNAME"),
                                      QStringLiteral("OSUSERNAME"),
                                      QStringLiteral("DBUSERNAME"),
                                      QStringLiteral("BLOCKNUMBER"),
                                      QStringLiteral("LINENUMBER"),
                                      QStringLiteral("RECORDNUMBER"),
                                      QStringLiteral("SYSTEM_DATE"),
                                      QStringLiteral("SOURCE_FILE_NAME"),
                                      QStringLiteral("SOURCE_TABLE_NAME"),
                                      QStringLiteral("OUTPUT_RECORDNUMBER"),
                                      QStringLiteral("SOURCE_FILE_CREATION_DATE")};
    return names;
}

namespace {

// Reason: the target's message when it refuses every write; empty when the connection broke.
QString LostTargetText(const QString &Reason)
{
    if (!Reason.isEmpty())
        return QStringLiteral("The target takes no more rows (%1); the run stops").arg(Reason.trimmed());
    return QStringLiteral("The connection to the target was lost; the run stops");
}

QString NoWriterText(TDataTargetType Kind)
{
    const QString keyword = TargetTypeKeyword(Kind);
    return QStringLiteral("No data writer is available for the target type ") +
           (keyword == QLatin1String("UNKNOWN") ? QString::number(int(Kind)) : keyword);
}

} // namespace

tZELImporter::tZELImporter()
    : DR(std::make_unique<TDataReader>())
{
    for (int i = 0; i < spCount; ++i)
        FParameters.append(QString());
    DR->IsLookup = false;
    DR->CountNumberOfRecords = true;
    DR->SetOnWriteToLog([this](const TLogMessage &LogMessage) { WriteToLog(LogMessage); });
    DR->onProgress = [this](TStatusInfo &Value, bool &StopLoad) { ProgressTick(Value, StopLoad); };
    DR->onSourceChanged = [this] { FScriptBridge.SourceChanged(DR->Connection()); };
    DR->onCommitRows = [this] { return CommitTakenRows(); };
    FScriptBridge.OnWriteToLog = [this](const QString &Status, const QString &Message) {
        InternalSimpleWriteToLog(Status, Message);
    };
    FScriptBridge.OnGetPackageVariable = [this](const QString &Name) {
        return OnGetPackageVariable ? OnGetPackageVariable(Name) : QString();
    };
    FScriptBridge.OnSetPackageVariable = [this](const QString &Name, const QString &Value) {
        if (OnSetPackageVariable)
            OnSetPackageVariable(Name, Value);
    };
    FScriptBridge.OnReadParameters = [this] { RefreshRowParameters(); };
}

tZELImporter::~tZELImporter()
{
    if (StopRequest)
        SetStopCancel({});
    CloseLogFile();
    const std::lock_guard<std::mutex> lock(FWriterLock);
    Importer.reset();
}

void tZELImporter::CancelStatement()
{
    const std::lock_guard<std::mutex> lock(FWriterLock);
    if (Importer)
        Importer->CancelStatement();
}

void tZELImporter::SetRConnection(const TReaderConnection &Value)
{
    FRConnection = Value;
    if (OnGetRConnection)
        OnGetRConnection(FRConnection);
}

void tZELImporter::SetWConnection(const TWriterConnection &Value)
{
    FWConnection = Value;
    CreateWriter();
}

void tZELImporter::CreateWriter()
{
    if (OnGetWConnection)
        OnGetWConnection(FWConnection);
    if (FWConnection.ConnectionType == dtSqlServer && !FWConnection.TargetTable.isEmpty()) {
        const qsizetype dot = FWConnection.TargetTable.indexOf(QLatin1Char('.'));
        // A name without a schema is left as the host gave it.
        if (dot >= 0)
            FWConnection.TargetTable = (QLatin1Char('[') + FWConnection.Logon.Database + QLatin1Char(']') +
                                        FWConnection.TargetTable.mid(dot))
                                           .left(600);
    }
    std::unique_ptr<TImporterDM> writer = CreateTargetWriter(FWConnection.ConnectionType);
    {
        const std::lock_guard<std::mutex> lock(FWriterLock);
        Importer = std::move(writer);
    }
    // A kind without a writer is reported by the run that needs one (StartImportData), once.
    if (Importer) {
        Importer->SetConnection(FWConnection);
        Importer->onWriteToLog = [this](const TLogMessage &LogMessage) { WriteToLog(LogMessage); };
        Importer->onWriteData = [this](const QString &Data) { SendRowToHost(Data); };
        Importer->onRowRejected = [this](int SourceRecordNo, const QString &Message) {
            RejectPendingRow(SourceRecordNo, Message);
        };
        Importer->onRowWritten = [this](int SourceRecordNo, TRowWrite Write, qint64 Rows) {
            PendingRowWritten(SourceRecordNo, Write, Rows);
        };
    }
    BindWriteStage();
}

void tZELImporter::BindWriteStage()
{
    switch (FWConnection.TransformationType) {
    case ttADDONLY:
        FLoadData = &tZELImporter::InsertNewRow;
        break;
    case ttADDUPDATE:
        FLoadData = &tZELImporter::InsertOrUpdateRow;
        break;
    case ttUPDATE:
        FLoadData = &tZELImporter::UpdateRow;
        break;
    case ttDELETE:
        FLoadData = &tZELImporter::DeleteRow;
        break;
    default:
        FLoadData = &tZELImporter::InsertRow;
        break;
    }
}

void tZELImporter::SendRowToHost(const QString &Data)
{
    if (onWriteData)
        onWriteData(Data);
}

const StringArray &tZELImporter::Parameters()
{
    RefreshRowParameters();
    return FParameters;
}

void tZELImporter::SetParameter(qint32 ParameterId, const QString &ParameterValue)
{
    RefreshRowParameters();
    if (ParameterId >= 0 && ParameterId < FParameters.size())
        FParameters[ParameterId] = ParameterValue;
}

void tZELImporter::SetApplicationTargetFields(const QString &Value)
{
    if (auto *writer = dynamic_cast<TApplicationWriter *>(Importer.get()))
        writer->SetApplicationTargetFields(Value);
}

void tZELImporter::SetApplicationSourceData(const QString &Value)
{
    FApplicationSourceData = Value;
    DR->SetApplicationSourceData(Value);
}

void tZELImporter::SetApplicationSourceDataRow(const QString &Value)
{
    FApplicationSourceDataRow = Value;
    // A stopped run takes no further rows, and a run that never started has no stages.
    if (!FSetDataPart1 || Stopping()) {
        FCurrentStatus = QStringLiteral("Error");
        FCurrentMessage = QStringLiteral("Execution Aborted");
        return;
    }
    const StringArray parts = SplitQuotedString(Value, QStringLiteral("\t"), QStringLiteral("\""));
    for (qsizetype i = 0; i < qsizetype(FSourceFields.size()); ++i)
        FSourceFields[i].Value = i < parts.size() ? parts.at(i) : QString();
    FScriptBridge.SetRow(nullptr);
    FCurrentStatus = QStringLiteral("OK");
    FCurrentMessage.clear();
    CallSetDataPart1();
}

// ---------------------------------------------------------------------------------------------------
// Run

bool tZELImporter::StartImportData(QString &Error)
{
    if (!FGoodScript)
        return false;
    FErrCount = FCurRecNo = FInserted = FDeleted = FUpdated = FRejectedRecords = FFiltered = 0;
    FLastErrorMessage.clear();
    FPendingRows.clear();
    FPendingValues.Clear();
    FCurrentBlockNumber = FRolledBack = FNotFound = 0;
    FWriterErrorsAtRow = FWriterErrorsInFailedWrites = 0;
    FLogOpenFailed = false;
    FLogWriteError.clear();
    FCancel = false;
    FAbortLogged = false;
    FRunFailed = false;
    FTargetLost = false;
    FLoadStarted = false;
    FSetDataPart1 = nullptr;
    FPaObjects.clear();
    if (!Importer) {
        Error = NoWriterText(FWConnection.ConnectionType);
        InternalSimpleWriteToLog(QStringLiteral("Error"), Error);
        return false;
    }
    return StartSteps(Error);
}

bool tZELImporter::StartSteps(QString &Error)
{
    FTimeStart = QDateTime::currentDateTime();
    const TFormatSettings &s = RegionalSettings();
    FStatusInfo = TStatusInfo();
    FStatusInfo.Target = FWConnection.TargetTable;
    FStatusInfo.Started = FTimeStart.toString(QStringLiteral("dd") + s.DateSeparator + QStringLiteral("MM") +
                                              s.DateSeparator + QStringLiteral("yyyy HH") + s.TimeSeparator +
                                              QStringLiteral("mm") + s.TimeSeparator + QStringLiteral("ss"));

    InternalSimpleWriteToLog(QStringLiteral("Information"), QStringLiteral("Starting..."));

    if (FRConnection.ConnectionType != dsText)
        FRConnection.CrossTable = false;
    if (FRConnection.CrossTable) {
        const quint64 n = FSourceFields.size();
        if (FRConnection.FirstField < 1 || FRConnection.FirstField > n ||
            quint64(FRConnection.FirstField) + quint64(FRConnection.Blocks) * FRConnection.BlockLength >
                n + 1) {
            Error = QStringLiteral("Wrong pivot table parameters");
            return false;
        }
    }
    DR->SetConnection(FRConnection);
    DR->SetSourceFields(FSourceFields);
    // The field processors take the package's source fields by position: sources that name their
    // columns themselves deliver them in the package's order. A package naming a column such a
    // source does not have is refused here, before the target is reached.
    DR->MatchSourceFieldsByName = true;
    try {
        DR->CheckSourceFields();
    } catch (const EZelError &e) {
        // The same refusal as a mapping to a source field the package does not have: the run fails.
        Error = e.message();
        InternalSimpleWriteToLog(QStringLiteral("Error"), Error);
        return false;
    }

    // Reading the target's fields is the first step that reaches the target, and may wait for it.
    if (FWConnection.ConnectionType != dtApplication)
        InternalSimpleWriteToLog(QStringLiteral("Information"),
                                 QStringLiteral("Connecting to the target to read the fields of ") +
                                     FWConnection.TargetTable);
    BuildTargetFields();
    // The PostgreSQL writer finds a table only by its schema and name; without the schema every
    // row would be refused for its first mandatory column, with nothing saying why.
    if (FTargetFields.empty() && FWConnection.ConnectionType == dtPostgreSQL &&
        !FWConnection.TargetTable.contains(QLatin1Char('.')))
        InternalSimpleWriteToLog(
            QStringLiteral("Warning"),
            QStringLiteral("Table %1 has no fields; PostgreSQL tables are named schema.table (public.%1)")
                .arg(FWConnection.TargetTable));
    Importer->SetFieldsList(FTargetFields, FWConnection.TargetTable);
    // The writer may change the transformation (a procedure is called once per row, as by ADD):
    // the write stage follows the writer.
    FWConnection.TransformationType = Importer->Connection().TransformationType;
    BindWriteStage();
    for (const QString &warning : FFieldWarnings)
        InternalSimpleWriteToLog(QStringLiteral("Warning"), warning);
    if (!CheckMappedSources(Error)) {
        InternalSimpleWriteToLog(QStringLiteral("Error"), Error);
        return false;
    }

    FLoadSettings = TWriterLoadSettings();
    FLoadSettings.ErrorLog = LoadErrorFileName();
    const QFileInfo errorLogInfo(FLoadSettings.ErrorLog);
    FErrorLogExisted = errorLogInfo.exists();
    FErrorLogSize = FErrorLogExisted ? errorLogInfo.size() : -1;
    FErrorLogModified = FErrorLogExisted ? errorLogInfo.lastModified() : QDateTime();
    Importer->onWriteToLog = [this](const TLogMessage &LogMessage) { WriteToLog(LogMessage); };
    FLoadSettings.AbortOnError = AbortOnError;
    FLoadSettings.ScriptTimeOut = ScriptTimeOut;

    if (CheckData) {
        InternalSimpleWriteToLog(QStringLiteral("Information"), QStringLiteral("Checking Data..."));
    } else {
        const QString before = FSqlBefore.join(QStringLiteral("\r\n")).trimmed();
        const QString after = FSqlAfter.join(QStringLiteral("\r\n")).trimmed();
        FLoadSettings.SqlBefore = before.isEmpty() ? QStringList() : before.split(QStringLiteral("\r\n"));
        FLoadSettings.SqlAfter = after.isEmpty() ? QStringList() : after.split(QStringLiteral("\r\n"));
    }

    static const char *const operations[] = {"Inserting Records", "Inserting New Records",
                                             "Inserting/Updating Records", "Updating Records",
                                             "Deleting Records"};
    const int t = FWConnection.TransformationType;
    FStatusInfo.OperationType = QString::fromLatin1(operations[t >= 0 && t <= ttDELETE ? t : 0]);

    DR->FStatusInfo = FStatusInfo;
    DR->SetWriteRejected(WriteRejected);
    DR->SetRejectedFile(RejectedFile);
    DR->WriteReaderName = false;
    // The counters are only known once the writer has given its last verdicts (rows of its last
    // batches may be refused) and has finished (it may roll back).
    DR->LogWriterCounts = false;

    FHasFilter = FScriptBridge.PrepareFilter(FFilter);
    FHasCalculations = FScriptBridge.PrepareCalculations(FTargetFields);
    BindRowEntry();

    InternalSimpleWriteToLog(QStringLiteral("Information"),
                             QStringLiteral("Target Table: ") + FWConnection.TargetTable);
    InternalSimpleWriteToLog(QStringLiteral("Information"),
                             QStringLiteral("Trasnformation Type:  ") +
                                 TransformationTypeToStr(FWConnection.TransformationType));

    FParameters[spComputerName] = ComputerName();
    FParameters[spOSUserName] = CurrentUserName();
    FParameters[spDBUserName] = FWConnection.Logon.UserName;
    FParameters[spBlockNumber] = QString::number(FCurrentBlockNumber);
    FParameters[spSystemDate] = LogDateTime();

    FSetDataPart1 = &tZELImporter::BindRowStages;
    FOnSetData =
        FRConnection.CrossTable ? &tZELImporter::ProcessCrossTableRow : &tZELImporter::CallSetDataPart1;
    BuildFieldProcessors();

    FLoadStarted = true;
    Importer->StopRequest = StopRequest;
    // A stop signal also stops the statement the writer runs then (the SQL before, a slow row).
    if (StopRequest)
        SetStopCancel([this] { CancelStatement(); });
    if (!Importer->StartLoad(FLoadSettings, Error)) {
        InternalSimpleWriteToLog(QStringLiteral("Error"), Error);
        FRunFailed = true;
        return false;
    }
    BindValueRoutines();
    LogSqlText(FLoadSettings.SqlBefore, false);
    return true;
}

bool tZELImporter::CheckMappedSources(QString &Error)
{
    QStringList missing;
    for (const TZELFieldDef &TF : FTargetFields) {
        if (TF.MappingType != fmtMappedTo || TF.MappedToId >= 0)
            continue;
        missing << (TF.MappedTo.isEmpty()
                        ? QStringLiteral("the target field %1 is mapped to no source field").arg(TF.FieldName)
                        : QStringLiteral("the target field %1 is mapped to the source field %2, which the "
                                         "package does not have")
                              .arg(TF.FieldName, TF.MappedTo));
    }
    if (missing.isEmpty())
        return true;
    Error = missing.join(QStringLiteral("; "));
    Error[0] = Error.at(0).toUpper();
    return false;
}

bool tZELImporter::ImportData(QString &Error)
{
    bool result = false;
    try {
        if (StartImportData(Error)) {
            FReaderRun = true;
            result = DR->ReadData();
        }
    } catch (const EZelError &e) {
        Error = e.message();
        InternalSimpleWriteToLog(QStringLiteral("Error"), Error);
    } catch (const std::exception &e) {
        Error = QString::fromUtf8(e.what());
        InternalSimpleWriteToLog(QStringLiteral("Error"), Error);
    }
    // An aborted run, or a source that could not be read, is a failed run.
    if (result && FAbortLogged) {
        result = false;
        Error = QStringLiteral("Execution Aborted");
    }
    if (!result && Error.isEmpty())
        Error = !FLastErrorMessage.isEmpty() ? FLastErrorMessage : QStringLiteral("The source was not read");
    // Nothing of a failed run is committed as if it had succeeded.
    FRunFailed = FRunFailed || !result;
    QString finishError;
    const bool finished = FinishImportData(finishError);
    // A stop requested while the writer was about to finish aborts the run too.
    if (result && FAbortLogged) {
        result = false;
        Error = QStringLiteral("Execution Aborted");
    }
    if (!finished && Error.isEmpty())
        Error = finishError;
    // Also when the loss shows only as the writer sends its last batches.
    if (FTargetLost) {
        result = false;
        Error = LostTargetText(FTargetLostReason);
    }
    // A run log that could not be written fails the run, whatever else did.
    if (!FLogWriteError.isEmpty() && !Error.contains(FLogWriteError))
        Error = Error.isEmpty() ? FLogWriteError : Error + QStringLiteral("; ") + FLogWriteError;
    return result && finished;
}

void tZELImporter::StopOnLostTarget()
{
    if (FTargetLost)
        return;
    FTargetLost = true;
    FTargetLostReason = Importer ? Importer->ConnectionLostReason() : QString();
    FRunFailed = true;
    InternalSimpleWriteToLog(QStringLiteral("Error"), LostTargetText(FTargetLostReason));
    DR->AbortExecution = true;
    FCancel = true;
}

bool tZELImporter::CommitTakenRows()
{
    // A run that stops took no row after the stop.
    if (!Importer || !FLoadStarted || FCancel)
        return !FCancel;
    const qint32 rejected = FRejectedRecords;
    const bool flushed = Importer->Flush();
    if (Importer->ConnectionLost())
        StopOnLostTarget();
    SettlePendingRows(Importer->PendingRows());
    return flushed && !FCancel && FRejectedRecords == rejected;
}

bool tZELImporter::FinishImportData(QString &Error)
{
    bool result = true;
    if (Importer && FLoadStarted) {
        // A stop requested after the last row still stops the load.
        Stopping();
        const bool aborted = FCancel || FRunFailed;
        if (onPreview && FWConnection.ConnectionType == dtSlemma) {
            FLoadStarted = false;
            CloseLogFile();
            return true;
        }
        FLoadStarted = false;
        const TWriterLoadOutcome outcome = Importer->FinishLoad(aborted);
        Error = outcome.Error;
        if (outcome.Finished) {
            LogSqlText(outcome.SqlAfter, false);
        } else {
            LogSqlText(outcome.SqlAfter, true);
            InternalSimpleWriteToLog(QStringLiteral("Error"), Error);
            result = false;
            // The last batches could not be sent.
            if (Importer->ConnectionLost())
                StopOnLostTarget();
        }
        // The end gives every row its verdict; the rows the writer still holds after it were
        // never written: they are rejected, never counted inserted.
        const int unsent = Importer->PendingRows();
        SettlePendingRows(unsent);
        for (const TPendingRow &row : FPendingRows) {
            // After a lost connection the one message says why they were not written.
            if (!row.Rejected && !FTargetLost)
                InternalSimpleWriteToLog(
                    QStringLiteral("Error"),
                    QStringLiteral("Record/Line:%1 Record Rejected: ").arg(row.RecordNo) + Error);
            RejectPendingRow(row.RecordNo, Error);
        }
        FPendingRows.clear();
        FPendingValues.Clear();
        CopyLoadErrorFile();
        // A connection found lost at the end aborts the load too.
        LogLoadOutcome(outcome, aborted || FTargetLost);
    }
    InternalSimpleWriteToLog(QStringLiteral("Information"), QStringLiteral("Import is finished"));
    FReaderRun = false;
    CloseLogFile();
    // The SQL after has run.
    if (StopRequest)
        SetStopCancel({});
    if (!FLogWriteError.isEmpty()) {
        Error = Error.isEmpty() ? FLogWriteError : Error + QStringLiteral("; ") + FLogWriteError;
        result = false;
    }
    return result;
}

void tZELImporter::LogLoadOutcome(const TWriterLoadOutcome &Outcome, bool Aborted)
{
    const qint32 written = FInserted + FUpdated + FDeleted;
    if (Outcome.RolledBack) {
        FRolledBack = written;
        FInserted = FUpdated = FDeleted = 0;
        FStatusInfo.Inserted = FStatusInfo.Updated = FStatusInfo.Deleted = QStringLiteral("0");
    }
    const QString warning = QStringLiteral("Warning");
    if (FReaderRun) {
        const QString info = QStringLiteral("Information");
        InternalSimpleWriteToLog(info, ReadTotalLine(FCurRecNo));
        InternalSimpleWriteToLog(info, RejectedTotalLine(FRejectedRecords));
        LogWrittenCounters();
    }
    if (FRolledBack > 0)
        InternalSimpleWriteToLog(
            warning,
            QStringLiteral("Rolled back: %1 written Record(s) are not in the target").arg(FRolledBack));
    else if (written > 0 && (Aborted || !Outcome.Finished))
        InternalSimpleWriteToLog(
            warning, QStringLiteral("Kept: %1 Record(s) written before the run stopped stay in the target")
                         .arg(written));
    if (FNotFound > 0)
        InternalSimpleWriteToLog(
            warning, QStringLiteral("Not found: %1 source Record(s) matched no target row").arg(FNotFound));
}

void tZELImporter::WriteStatistics()
{
    LogWrittenCounters();
    CloseLogFile();
}

void tZELImporter::LogWrittenCounters()
{
    const QString info = QStringLiteral("Information");
    InternalSimpleWriteToLog(info, QStringLiteral("Inserted: %1 Record(s)").arg(FInserted));
    InternalSimpleWriteToLog(info, QStringLiteral("Updated: %1 Record(s)").arg(FUpdated));
    InternalSimpleWriteToLog(info, QStringLiteral("Deleted: %1 Record(s)").arg(FDeleted));
    InternalSimpleWriteToLog(info, QStringLiteral("Filtered: %1 Record(s)").arg(FFiltered));
}

void tZELImporter::PutCounters(TStatusInfo &Value) const
{
    const qint64 ms = FTimeStart.msecsTo(QDateTime::currentDateTime());
    Value.RecSec = ms > 0 ? FormatCount(qint64(std::floor(FCurRecNo * 1000.0 / ms))) : QStringLiteral("1");
    Value.Inserted = QString::number(FInserted);
    Value.Records = QString::number(FCurRecNo - FRejectedRecords - FFiltered);
    Value.Deleted = QString::number(FDeleted);
    Value.Updated = QString::number(FUpdated);
    Value.Filtered = QString::number(FFiltered);
    // The reader counts only the rows it could not split; the engine also those the mapping and
    // the writer rejected.
    Value.Rejected = FormatCount(FRejectedRecords);
    // A failed write is counted once, also when the writer counted it among its own errors.
    Value.Errors =
        QString::number(FErrCount + (Importer ? Importer->Errors() - FWriterErrorsInFailedWrites : 0));
}

TStatusInfo tZELImporter::FinalStatus() const
{
    TStatusInfo status = FStatusInfo;
    PutCounters(status);
    status.Time = FormatDuration(FTimeStart.msecsTo(QDateTime::currentDateTime()) / 86400000.0);
    status.TimeL = FormatDuration(0);
    status.Position = status.Max;
    return status;
}

void tZELImporter::ProgressTick(TStatusInfo &Value, bool &StopLoad)
{
    PutCounters(Value);
    FStatusInfo = Value;
    if (onProgress)
        onProgress(FStatusInfo, FCancel);
    if (Importer)
        Stopping();
    if (FCancel) {
        DR->AbortExecution = true;
        StopLoad = true;
    }
    if (OnProcessMessages)
        OnProcessMessages();
}

} // namespace ferrolin
