// The import engine: creation, configuration, the three steps of a run, and SQL on the target
// outside a run.

#include "engine/ZELImporter.h"

#include "engine/ZelPackageRun.h"
#include "engine/ZelPackageText.h"
#include "foundation/SqlScript.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsEnums.h"
#include "foundation/ZelToolsEnvironment.h"
#include "foundation/ZelToolsStrings.h"
#include "reader/DataReader.h"
#include "writers/ApplicationWriter.h"
#include "writers/ImporterDMUn.h"
#include "writers/WriterKind.h"

#include <cmath>

namespace ferrolin {

namespace {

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
    FLog.OnWriteToLog = [this](const TLogMessage &LogMessage) {
        if (onWriteToLog)
            onWriteToLog(LogMessage);
    };
    DR->IsLookup = false;
    DR->CountNumberOfRecords = true;
    DR->SetOnWriteToLog([this](const TLogMessage &LogMessage) { WriteToLog(LogMessage); });
    DR->onProgress = [this](TStatusInfo &Value, bool &StopLoad) { ProgressTick(Value, StopLoad); };
    DR->onSourceChanged = [this] { FScriptBridge.SourceChanged(DR->Connection()); };
    DR->onCommitRows = [this] { return CommitTakenRows(); };
    // A source's originals wait for the load's outcome (FinishImportData).
    DR->SettlesRows = true;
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
    FScriptBridge.OnReadParameters = [this] { FPipeline.RefreshRowParameters(); };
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

void tZELImporter::DecodeScript(const QStringList &AScript)
{
    FPackage.DecodeScript(AScript);
}

void tZELImporter::SetRConnection(const TReaderConnection &Value)
{
    FPackage.RConnection() = Value;
    if (OnGetRConnection)
        OnGetRConnection(FPackage.RConnection());
}

void tZELImporter::SetWConnection(const TWriterConnection &Value)
{
    FPackage.WConnection() = Value;
    CreateWriter();
}

void tZELImporter::CreateWriter()
{
    TWriterConnection &target = FPackage.WConnection();
    if (OnGetWConnection)
        OnGetWConnection(target);
    if (target.ConnectionType == dtSqlServer && !target.TargetTable.isEmpty()) {
        const qsizetype dot = target.TargetTable.indexOf(QLatin1Char('.'));
        // A name without a schema is left as the host gave it.
        if (dot >= 0)
            target.TargetTable =
                (QLatin1Char('[') + target.Logon.Database + QLatin1Char(']') + target.TargetTable.mid(dot))
                    .left(600);
    }
    std::unique_ptr<TImporterDM> writer = CreateTargetWriter(target.ConnectionType);
    {
        const std::lock_guard<std::mutex> lock(FWriterLock);
        Importer = std::move(writer);
    }
    // A kind without a writer is reported by the run that needs one (StartImportData), once.
    if (Importer) {
        Importer->SetConnection(target);
        Importer->onWriteToLog = [this](const TLogMessage &LogMessage) { WriteToLog(LogMessage); };
        Importer->onWriteData = [this](const QString &Data) { SendRowToHost(Data); };
        Importer->onRowRejected = [this](int SourceRecordNo, const QString &Message) {
            FPipeline.RejectPendingRow(SourceRecordNo, Message);
        };
        Importer->onRowWritten = [this](int SourceRecordNo, TRowWrite Write, qint64 Rows) {
            FPipeline.PendingRowWritten(SourceRecordNo, Write, Rows);
        };
    }
    FPipeline.BindWriteStage();
}

void tZELImporter::SendRowToHost(const QString &Data)
{
    if (onWriteData)
        onWriteData(Data);
}

const StringArray &tZELImporter::Parameters()
{
    FPipeline.RefreshRowParameters();
    return FPackage.Parameters();
}

void tZELImporter::SetParameter(qint32 ParameterId, const QString &ParameterValue)
{
    FPipeline.RefreshRowParameters();
    StringArray &parameters = FPackage.Parameters();
    if (ParameterId >= 0 && ParameterId < parameters.size())
        parameters[ParameterId] = ParameterValue;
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
    // A stopped run takes no further rows, and a run that never started has no stages.
    if (!FPipeline.Started() || FPipeline.Stopping()) {
        FLog.SetCurrent(QStringLiteral("Error"), QStringLiteral("Execution Aborted"));
        return;
    }
    const StringArray parts = SplitQuotedString(Value, QStringLiteral("\t"), QStringLiteral("\""));
    TFieldMaps &sourceFields = FPackage.SourceFields();
    for (qsizetype i = 0; i < qsizetype(sourceFields.size()); ++i)
        sourceFields[i].Value = i < parts.size() ? parts.at(i) : QString();
    FLog.SetCurrent(QStringLiteral("OK"), QString());
    FPipeline.ProcessHostRow();
}

// ---------------------------------------------------------------------------------------------------
// Run

bool tZELImporter::StartImportData(QString &Error)
{
    if (!FPackage.GoodScript())
        return false;
    FPipeline.Reset();
    FLog.StartRun();
    FLoadStarted = false;
    FFinalStatusTaken = false;
    if (!Importer) {
        Error = NoWriterText(FPackage.WConnection().ConnectionType);
        InternalSimpleWriteToLog(QStringLiteral("Error"), Error);
        return false;
    }
    return StartSteps(Error);
}

bool tZELImporter::StartSteps(QString &Error)
{
    TReaderConnection &source = FPackage.RConnection();
    TWriterConnection &target = FPackage.WConnection();
    FTimeStart = QDateTime::currentDateTime();
    const TFormatSettings &s = RegionalSettings();
    FStatusInfo = TStatusInfo();
    FStatusInfo.Target = target.TargetTable;
    FStatusInfo.Started = FTimeStart.toString(QStringLiteral("dd") + s.DateSeparator + QStringLiteral("MM") +
                                              s.DateSeparator + QStringLiteral("yyyy HH") + s.TimeSeparator +
                                              QStringLiteral("mm") + s.TimeSeparator + QStringLiteral("ss"));

    InternalSimpleWriteToLog(QStringLiteral("Information"), QStringLiteral("Starting..."));

    if (source.ConnectionType != dsText)
        source.CrossTable = false;
    if (source.CrossTable) {
        const quint64 n = FPackage.SourceFields().size();
        if (source.FirstField < 1 || source.FirstField > n ||
            quint64(source.FirstField) + quint64(source.Blocks) * source.BlockLength > n + 1) {
            Error = QStringLiteral("Wrong pivot table parameters");
            return false;
        }
    }
    DR->SetConnection(source);
    DR->SetSourceFields(FPackage.SourceFields());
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
    if (target.ConnectionType != dtApplication)
        InternalSimpleWriteToLog(QStringLiteral("Information"),
                                 QStringLiteral("Connecting to the target to read the fields of ") +
                                     target.TargetTable);
    Importer->LoadFollows();
    FPackage.BuildTargetFields(Importer->GetFieldsForTable(target.TargetTable));
    if (!CheckTargetFields(Error)) {
        InternalSimpleWriteToLog(QStringLiteral("Error"), Error);
        return false;
    }
    Importer->SetFieldsList(FPackage.TargetFields(), target.TargetTable);
    for (const QString &warning : FPackage.FieldWarnings())
        InternalSimpleWriteToLog(QStringLiteral("Warning"), warning);
    if (!CheckMappedSources(Error)) {
        InternalSimpleWriteToLog(QStringLiteral("Error"), Error);
        return false;
    }

    FLoadSettings = TWriterLoadSettings();
    FLoadSettings.ErrorLog = FLog.StartLoadErrorFile();
    Importer->onWriteToLog = [this](const TLogMessage &LogMessage) { WriteToLog(LogMessage); };
    FLoadSettings.AbortOnError = FPackage.AbortOnError;
    FLoadSettings.ScriptTimeOut = ScriptTimeOut;
    // A listener tells each sender that its row is stored: the row must be committed by then.
    FLoadSettings.CommitEveryRow = DR->AnswersSenders();

    if (FPackage.CheckData) {
        InternalSimpleWriteToLog(QStringLiteral("Information"), QStringLiteral("Checking Data..."));
    } else {
        const QString before = FPackage.SqlBefore().join(QStringLiteral("\r\n")).trimmed();
        const QString after = FPackage.SqlAfter().join(QStringLiteral("\r\n")).trimmed();
        FLoadSettings.SqlBefore = before.isEmpty() ? QStringList() : before.split(QStringLiteral("\r\n"));
        FLoadSettings.SqlAfter = after.isEmpty() ? QStringList() : after.split(QStringLiteral("\r\n"));
    }

    static const char *const operations[] = {"Inserting Records", "Inserting New Records",
                                             "Inserting/Updating Records", "Updating Records",
                                             "Deleting Records"};
    // The transformation as the writer does it (a procedure is called once per row, as by ADD).
    const TTransformationType transformation = Importer->Transformation();
    const int t = transformation;
    FStatusInfo.OperationType = QString::fromLatin1(operations[t >= 0 && t <= ttDELETE ? t : 0]);

    DR->FStatusInfo = FStatusInfo;
    DR->SetWriteRejected(FPackage.WriteRejected);
    DR->SetRejectedFile(FPackage.RejectedFile);
    DR->WriteReaderName = false;
    // The counters are only known once the writer has given its last verdicts (rows of its last
    // batches may be refused) and has finished (it may roll back).
    DR->LogWriterCounts = false;

    FPipeline.Prepare();

    InternalSimpleWriteToLog(QStringLiteral("Information"),
                             QStringLiteral("Target Table: ") + target.TargetTable);
    InternalSimpleWriteToLog(QStringLiteral("Information"), QStringLiteral("Trasnformation Type:  ") +
                                                                TransformationTypeToStr(transformation));

    StringArray &parameters = FPackage.Parameters();
    parameters[spComputerName] = ComputerName();
    parameters[spOSUserName] = CurrentUserName();
    parameters[spDBUserName] = target.Logon.UserName;
    parameters[spSystemDate] = TZelRunLog::DateTimeText();

    // A source that cannot be read is found before the target is touched: the SQL before runs as
    // the load starts and may empty the target. What the SQL before may make (a database's tables
    // and rows) is looked for by the read.
    if (FReadsSource && !DR->CheckSourceReachable()) {
        Error = FLog.LastErrorMessage();
        return false;
    }

    FLoadStarted = true;
    Importer->StopRequest = StopRequest;
    // A stop signal also stops the statement the writer runs then (the SQL before, a slow row).
    if (StopRequest)
        SetStopCancel([this] { CancelStatement(); });
    if (!Importer->StartLoad(FLoadSettings, Error)) {
        LogRunError(Error);
        FPipeline.SetRunFailed();
        return false;
    }
    FPipeline.BindValueRoutines();
    FLog.WriteSql(FLoadSettings.SqlBefore, false);
    return true;
}

void tZELImporter::LogRunError(const QString &Error)
{
    // The writer stops before the next statement of the SQL before with the pipeline's own text.
    if (Error == QLatin1String("Execution Aborted") && FPipeline.Stopping())
        return;
    InternalSimpleWriteToLog(QStringLiteral("Error"), Error);
}

bool tZELImporter::CheckTargetFields(QString &Error)
{
    const TWriterConnection &target = FPackage.WConnection();
    // The host names the fields of its own target.
    if (target.ConnectionType == dtApplication)
        return true;
    // Without the table's fields every row would be written as a row of nulls, or of defaults.
    if (FPackage.TargetFields().empty() && target.TableType != ttStoredProcedure) {
        Error = QStringLiteral("Cannot get list of fields for table %1 Error: the target has no table of "
                               "that name, or none of its fields can be read")
                    .arg(target.TargetTable);
        return false;
    }
    // A value mapped to a field the table does not have would be lost without a word.
    const QStringList missing = FPackage.MappedFieldsNotInTarget();
    if (missing.isEmpty())
        return true;
    Error = QStringLiteral("The mapping gives values to fields the %1 %2 does not have: %3")
                .arg(target.TableType == ttStoredProcedure ? QStringLiteral("procedure")
                                                           : QStringLiteral("table"),
                     target.TargetTable, missing.join(QStringLiteral(", ")));
    return false;
}

bool tZELImporter::CheckMappedSources(QString &Error)
{
    QStringList missing;
    for (const TZELFieldDef &TF : FPackage.TargetFields()) {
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
        FReadsSource = true;
        const bool started = StartImportData(Error);
        FReadsSource = false;
        if (started) {
            FReaderRun = true;
            result = DR->ReadData();
        }
    } catch (const EZelError &e) {
        Error = e.message();
        LogRunError(Error);
    } catch (const std::exception &e) {
        Error = QString::fromUtf8(e.what());
        InternalSimpleWriteToLog(QStringLiteral("Error"), Error);
    }
    FReadsSource = false;
    // An aborted run, or a source that could not be read, is a failed run.
    if (result && FPipeline.AbortLogged()) {
        result = false;
        Error = QStringLiteral("Execution Aborted");
    }
    if (!result && Error.isEmpty())
        Error = !FLog.LastErrorMessage().isEmpty() ? FLog.LastErrorMessage()
                                                   : QStringLiteral("The source was not read");
    // Nothing of a failed run is committed as if it had succeeded.
    if (!result)
        FPipeline.SetRunFailed();
    QString finishError;
    const bool finished = FinishImportData(finishError);
    // A stop requested while the writer was about to finish aborts the run too.
    if (result && FPipeline.AbortLogged()) {
        result = false;
        Error = QStringLiteral("Execution Aborted");
    }
    if (!finished && Error.isEmpty())
        Error = finishError;
    // Also when the loss shows only as the writer sends its last batches.
    if (FPipeline.TargetLost()) {
        result = false;
        Error = FPipeline.TargetLostText();
    }
    // So does a rejected-records file that failed while the writer gave its verdicts.
    if (const QString &rejectedError = FPipeline.RejectedFileError(); !rejectedError.isEmpty()) {
        result = false;
        if (!Error.contains(rejectedError))
            Error = Error.isEmpty() ? rejectedError : rejectedError + QStringLiteral("; ") + Error;
    }
    // A run log that could not be written fails the run, whatever else did.
    const QString &logError = FLog.WriteError();
    if (!logError.isEmpty() && !Error.contains(logError))
        Error = Error.isEmpty() ? logError : Error + QStringLiteral("; ") + logError;
    return result && finished;
}

bool tZELImporter::CommitTakenRows()
{
    // A run that stops took no row after the stop.
    if (!Importer || !FLoadStarted || FPipeline.Cancelled())
        return !FPipeline.Cancelled();
    return FPipeline.CommitTakenRows();
}

bool tZELImporter::FinishImportData(QString &Error)
{
    bool result = true;
    if (Importer && FLoadStarted) {
        // A stop requested after the last row still stops the load.
        FPipeline.Stopping();
        const bool aborted = FPipeline.Cancelled() || FPipeline.RunFailed();
        if (onPreview && FPackage.WConnection().ConnectionType == dtSlemma) {
            FLoadStarted = false;
            CloseLogFile();
            return true;
        }
        FLoadStarted = false;
        FPipeline.StartFinish();
        const TWriterLoadOutcome outcome = Importer->FinishLoad(aborted);
        FPipeline.EndFinish(outcome.Finished);
        Error = outcome.Error;
        if (outcome.Finished) {
            FLog.WriteSql(outcome.SqlAfter, false);
        } else {
            FLog.WriteSql(outcome.SqlAfter, true);
            InternalSimpleWriteToLog(QStringLiteral("Error"), Error);
            result = false;
            // The last batches could not be sent.
            if (Importer->ConnectionLost())
                FPipeline.StopOnLostTarget();
        }
        // The end gives every row its verdict.
        FPipeline.RejectUnsentRows(Error);
        FLog.CopyLoadErrorFile();
        // A connection found lost at the end aborts the load too.
        LogLoadOutcome(outcome, aborted || FPipeline.TargetLost());
        // The rows the run took are final now, but after a roll-back (those rejected into the file
        // are so already) and in a data check, which writes nothing.
        if (!outcome.RolledBack && !FPackage.CheckData)
            DR->RowsFinal(FPipeline.SourceRowsTaken());
    }
    // What is not final goes back to the source.
    DR->ReleaseOriginals();
    InternalSimpleWriteToLog(QStringLiteral("Information"), QStringLiteral("Import is finished"));
    FReaderRun = false;
    CloseLogFile();
    // The SQL after has run.
    if (StopRequest)
        SetStopCancel({});
    if (const QString &logError = FLog.WriteError(); !logError.isEmpty()) {
        Error = Error.isEmpty() ? logError : Error + QStringLiteral("; ") + logError;
        result = false;
    }
    return result;
}

void tZELImporter::LogLoadOutcome(const TWriterLoadOutcome &Outcome, bool Aborted)
{
    const qint32 written = FPipeline.Inserted() + FPipeline.Updated() + FPipeline.Deleted();
    if (Outcome.RolledBack) {
        FPipeline.RollBackWritten();
        FStatusInfo.Inserted = FStatusInfo.Updated = FStatusInfo.Deleted = QStringLiteral("0");
    }
    const QString warning = QStringLiteral("Warning");
    if (FReaderRun) {
        // The closing figures are taken once: the log and the host's last view of the run show
        // the same rate and time.
        FFinalStatus = ClosingStatus();
        FFinalStatusTaken = true;
        const QString info = QStringLiteral("Information");
        InternalSimpleWriteToLog(info, ReadTotalLine(FPipeline.RecordsRead()));
        InternalSimpleWriteToLog(info, RateLine(FFinalStatus.RecSec));
        InternalSimpleWriteToLog(info, RejectedTotalLine(FPipeline.Rejected()));
        LogWrittenCounters();
        InternalSimpleWriteToLog(info, TimeTakenLine(FFinalStatus.Time));
    }
    if (FPipeline.RolledBack() > 0)
        InternalSimpleWriteToLog(warning,
                                 QStringLiteral("Rolled back: %1 written Record(s) are not in the target")
                                     .arg(FPipeline.RolledBack()));
    else if (written > 0 && (Aborted || !Outcome.Finished))
        InternalSimpleWriteToLog(
            warning, QStringLiteral("Kept: %1 Record(s) written before the run stopped stay in the target")
                         .arg(written));
    if (FPipeline.NotFound() > 0)
        InternalSimpleWriteToLog(
            warning,
            QStringLiteral("Not found: %1 source Record(s) matched no target row").arg(FPipeline.NotFound()));
}

void tZELImporter::WriteStatistics()
{
    LogWrittenCounters();
    CloseLogFile();
}

void tZELImporter::LogWrittenCounters()
{
    const QString info = QStringLiteral("Information");
    InternalSimpleWriteToLog(info, QStringLiteral("Inserted: %1 Record(s)").arg(FPipeline.Inserted()));
    InternalSimpleWriteToLog(info, QStringLiteral("Updated: %1 Record(s)").arg(FPipeline.Updated()));
    InternalSimpleWriteToLog(info, QStringLiteral("Deleted: %1 Record(s)").arg(FPipeline.Deleted()));
    InternalSimpleWriteToLog(info, QStringLiteral("Filtered: %1 Record(s)").arg(FPipeline.Filtered()));
}

void tZELImporter::PutCounters(TStatusInfo &Value) const
{
    const qint64 ms = FTimeStart.msecsTo(QDateTime::currentDateTime());
    const qint32 read = FPipeline.RecordsRead();
    Value.RecSec = ms > 0 ? FormatCount(qint64(std::floor(read * 1000.0 / ms))) : QStringLiteral("1");
    Value.Inserted = QString::number(FPipeline.Inserted());
    Value.Records = QString::number(read - FPipeline.Rejected() - FPipeline.Filtered());
    Value.Deleted = QString::number(FPipeline.Deleted());
    Value.Updated = QString::number(FPipeline.Updated());
    Value.Filtered = QString::number(FPipeline.Filtered());
    // The reader counts only the rows it could not split; the engine also those the mapping and
    // the writer rejected.
    Value.Rejected = FormatCount(FPipeline.Rejected());
    // A failed write is counted once, also when the writer counted it among its own errors.
    Value.Errors = QString::number(FPipeline.AllErrors());
}

TStatusInfo tZELImporter::FinalStatus() const
{
    return FFinalStatusTaken ? FFinalStatus : ClosingStatus();
}

TStatusInfo tZELImporter::ClosingStatus() const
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
    if (onProgress) {
        bool cancel = FPipeline.Cancelled();
        onProgress(FStatusInfo, cancel);
        FPipeline.SetCancelled(cancel);
    }
    if (Importer)
        FPipeline.Stopping();
    if (FPipeline.Cancelled()) {
        DR->AbortExecution = true;
        StopLoad = true;
    }
    if (OnProcessMessages)
        OnProcessMessages();
}

// ---------------------------------------------------------------------------------------------------
// SQL on the target outside a run: one statement, or a script of statements between separator
// lines, through the current writer's SQL-script operations.

bool tZELImporter::ExecSql(const QString &Sql, QString &ErrorMessage, qint32)
{
    InternalSimpleWriteToLog(QStringLiteral("Information"), QStringLiteral("Executing Sql..."));
    InternalSimpleWriteToLog(QStringLiteral("Information"), Sql);
    if (!Importer) {
        ErrorMessage = QStringLiteral("Please select appropriate connection type");
        InternalSimpleWriteToLog(QStringLiteral("Error"), ErrorMessage);
        return false;
    }
    ErrorMessage.clear();
    const bool result = Importer->ExecSql(Sql, ScriptTimeOut, ErrorMessage);
    if (!ErrorMessage.isEmpty())
        InternalSimpleWriteToLog(QStringLiteral("Error"), ErrorMessage);
    else
        InternalSimpleWriteToLog(QStringLiteral("Information"), QStringLiteral("Done!"));
    return result;
}

qint32 tZELImporter::ExecSqlScript(const QString &Sql, const QString &Separator, bool StopOnError)
{
    InternalSimpleWriteToLog(QStringLiteral("Information"), QStringLiteral("Executing Sql Script..."));
    if (!Importer) {
        InternalSimpleWriteToLog(QStringLiteral("Error"),
                                 QStringLiteral("Please select appropriate connection type"));
        CloseLogFile();
        return 1;
    }
    QString error;
    if (!Importer->StartSqlScript(error)) {
        InternalSimpleWriteToLog(QStringLiteral("Error"), QStringLiteral("Failed to connect ") + error);
        CloseLogFile();
        return 1;
    }
    qint32 failures = 0;
    for (const QStringList &chunk :
         SplitSqlChunks(Sql, Separator, DbDialectOf(WConnection().ConnectionType).Syntax)) {
        QString errorMessage;
        if (!ExecSql(chunk.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), errorMessage,
                     ScriptTimeOut)) {
            ++failures;
            if (StopOnError)
                break;
        }
    }
    if (!Importer->EndSqlScript(error))
        InternalSimpleWriteToLog(QStringLiteral("Error"), QStringLiteral("Failed to disconnect ") + error);
    CloseLogFile();
    return failures;
}

} // namespace ferrolin
