// The import engine: creation, configuration, and the three steps of a run.

#include "engine/ZELImporter.h"

#include "engine/ZelPackageText.h"
#include "foundation/ZelException.h"
#include "foundation/ZelFileWriter.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsEnums.h"
#include "foundation/ZelToolsEnvironment.h"
#include "foundation/ZelToolsStrings.h"
#include "odbc/ODBCUnBinding.h"
#include "reader/DataReader.h"
#include "writers/ImporterDMUn.h"
#include "writers/ODBCImporterDMUn.h"

#include <QFileInfo>

#include <cmath>

namespace ferrolin {

const QStringList &SystemParameterNames()
{
    static const QStringList Names = {QStringLiteral("COMPUTERNAME"),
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
    return Names;
}

namespace {

// Whole number with the regional thousands separator ("#,##0").
QString GroupedNumber(qint64 Value)
{
    QString Digits = QString::number(Value < 0 ? -Value : Value);
    const QChar Separator = RegionalSettings().ThousandSeparator;
    for (qsizetype I = Digits.size() - 3; I > 0; I -= 3)
        Digits.insert(I, Separator);
    return Value < 0 ? QLatin1Char('-') + Digits : Digits;
}

// The driver manager is loaded again by the next ODBC call; a failure to free it is no failure of
// the run.
void ReleaseOdbc()
{
    try {
        UnloadOdbc();
    } catch (const std::exception &) {
    }
}

QString NoWriterText(TDataTargetType Kind)
{
    const QString Keyword = TargetTypeKeyword(Kind);
    return QStringLiteral("No data writer is available for the target type ") +
           (Keyword == QLatin1String("UNKNOWN") ? QString::number(int(Kind)) : Keyword);
}

} // namespace

std::unique_ptr<TImporterDM> CreateTargetWriter(TDataTargetType Kind)
{
    switch (Kind) {
    case dtApplication:
        return std::make_unique<TImporterDM>();
    case dtODBC:
        return std::make_unique<TODBCImporterDM>();
    default:
        return nullptr;
    }
}

tZELImporter::tZELImporter()
    : DR(std::make_unique<TDataReader>())
{
    for (int I = 0; I < spCount; ++I)
        FParameters.append(QString());
    DR->IsLookup = false;
    DR->CountNumberOfRecords = true;
    DR->SetOnWriteToLog([this](const TLogMessage &LogMessage) { WriteToLog(LogMessage); });
    DR->onProgress = [this](TStatusInfo &Value, bool &StopLoad) { ProgressTick(Value, StopLoad); };
    DR->onSourceChanged = [this] { FScriptBridge.SourceChanged(DR->Connection()); };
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
    CloseLogFile();
    Importer.reset();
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
    if (OnGetWConnection)
        OnGetWConnection(FWConnection);
    if (FWConnection.ConnectionType == dtSqlServer && !FWConnection.TargetTable.isEmpty()) {
        const qsizetype Dot = FWConnection.TargetTable.indexOf(QLatin1Char('.'));
        // A name without a schema is left as the host gave it.
        if (Dot >= 0)
            FWConnection.TargetTable = (QLatin1Char('[') + FWConnection.Database + QLatin1Char(']') +
                                        FWConnection.TargetTable.mid(Dot))
                                           .left(600);
    }
    Importer.reset();
    Importer = CreateTargetWriter(FWConnection.ConnectionType);
    if (Importer) {
        Importer->SetConnection(FWConnection);
        Importer->onWriteToLog = [this](const TLogMessage &LogMessage) { WriteToLog(LogMessage); };
        Importer->onWriteData = [this](const QString &Data) { SendRowToHost(Data); };
    } else {
        InternalSimpleWriteToLog(QStringLiteral("Error"), NoWriterText(FWConnection.ConnectionType));
    }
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

void tZELImporter::SetApplicationSourceData(const QString &Value)
{
    FApplicationSourceData = Value;
    DR->SetApplicationSourceData(Value);
}

void tZELImporter::SetApplicationSourceDataRow(const QString &Value)
{
    FApplicationSourceDataRow = Value;
    // A stopped run takes no further rows, and a run that never started has no stages.
    if (FCancel || !FSetDataPart1) {
        FCurrentStatus = QStringLiteral("Error");
        FCurrentMessage = QStringLiteral("Execution Aborted");
        return;
    }
    const StringArray Parts = SplitQuotedString(Value, QStringLiteral("\t"), QStringLiteral("\""));
    for (qsizetype I = 0; I < qsizetype(FSourceFields.size()); ++I)
        FSourceFields[I].Value = I < Parts.size() ? Parts.at(I) : QString();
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
    FCurrentBlockNumber = 0;
    FLogOpenFailed = false;
    FCancel = false;
    FAbortLogged = false;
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
    BuildTargetFields();
    Importer->SetFieldsList(FTargetFields, FWConnection.TargetTable);

    FTimeStart = QDateTime::currentDateTime();
    const TFormatSettings &S = RegionalSettings();
    FStatusInfo = TStatusInfo();
    FStatusInfo.Target = FWConnection.TargetTable;
    FStatusInfo.Started = FTimeStart.toString(QStringLiteral("dd") + S.DateSeparator + QStringLiteral("MM") +
                                              S.DateSeparator + QStringLiteral("yyyy HH") + S.TimeSeparator +
                                              QStringLiteral("mm") + S.TimeSeparator + QStringLiteral("ss"));

    InternalSimpleWriteToLog(QStringLiteral("Information"), QStringLiteral("Starting..."));
    for (const QString &Warning : FFieldWarnings)
        InternalSimpleWriteToLog(QStringLiteral("Warning"), Warning);

    Importer->ErrorLog = LoadErrorFileName();
    const QFileInfo ErrorLogInfo(Importer->ErrorLog);
    FErrorLogExisted = ErrorLogInfo.exists();
    FErrorLogSize = FErrorLogExisted ? ErrorLogInfo.size() : -1;
    FErrorLogModified = FErrorLogExisted ? ErrorLogInfo.lastModified() : QDateTime();
    Importer->onWriteToLog = [this](const TLogMessage &LogMessage) { WriteToLog(LogMessage); };
    Importer->AbortOnError = AbortOnError;

    if (CheckData) {
        InternalSimpleWriteToLog(QStringLiteral("Information"), QStringLiteral("Checking Data..."));
        Importer->SqlBefore.clear();
        Importer->SqlAfter.clear();
    } else {
        const QString Before = FSqlBefore.join(QStringLiteral("\r\n")).trimmed();
        const QString After = FSqlAfter.join(QStringLiteral("\r\n")).trimmed();
        Importer->SqlBefore = Before.isEmpty() ? QStringList() : Before.split(QStringLiteral("\r\n"));
        Importer->SqlAfter = After.isEmpty() ? QStringList() : After.split(QStringLiteral("\r\n"));
    }

    static const char *const Operations[] = {"Inserting Records", "Inserting New Records",
                                             "Inserting/Updating Records", "Updating Records",
                                             "Deleting Records"};
    const int T = FWConnection.TransformationType;
    FStatusInfo.OperationType = QString::fromLatin1(Operations[T >= 0 && T <= ttDELETE ? T : 0]);

    if (FRConnection.ConnectionType != dsText)
        FRConnection.CrossTable = false;
    if (FRConnection.CrossTable) {
        const quint64 N = FSourceFields.size();
        if (FRConnection.FirstField < 1 || FRConnection.FirstField > N ||
            quint64(FRConnection.FirstField) + quint64(FRConnection.Blocks) * FRConnection.BlockLength >
                N + 1) {
            Error = QStringLiteral("Wrong pivot table parameters");
            return false;
        }
    }

    DR->SetConnection(FRConnection);
    DR->SetSourceFields(FSourceFields);
    DR->FStatusInfo = FStatusInfo;
    DR->SetWriteRejected(WriteRejected);
    DR->SetRejectedFile(RejectedFile);
    DR->WriteReaderName = false;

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
    FParameters[spDBUserName] = FWConnection.UserName;
    FParameters[spBlockNumber] = QString::number(FCurrentBlockNumber);
    FParameters[spSystemDate] = LogDateTime();

    FSetDataPart1 = &tZELImporter::BindRowStages;
    FOnSetData =
        FRConnection.CrossTable ? &tZELImporter::ProcessCrossTableRow : &tZELImporter::CallSetDataPart1;
    BuildFieldProcessors();

    FLoadStarted = true;
    if (!Importer->StartLoad(Error)) {
        InternalSimpleWriteToLog(QStringLiteral("Error"), Error);
        return false;
    }
    LogSqlText(Importer->SqlBefore, false);
    return true;
}

bool tZELImporter::ImportData(QString &Error)
{
    bool Result = false;
    try {
        Result = StartImportData(Error) && DR->ReadData();
    } catch (const EZelError &E) {
        Error = E.message();
        InternalSimpleWriteToLog(QStringLiteral("Error"), Error);
    } catch (const std::exception &E) {
        Error = QString::fromUtf8(E.what());
        InternalSimpleWriteToLog(QStringLiteral("Error"), Error);
    }
    // An aborted run, or a source that could not be read, is a failed run.
    if (Result && FAbortLogged) {
        Result = false;
        Error = QStringLiteral("Execution Aborted");
    }
    if (!Result && Error.isEmpty())
        Error = FCurrentStatus == QLatin1String("Error") ? FCurrentMessage
                                                         : QStringLiteral("The source was not read");
    QString FinishError;
    const bool Finished = FinishImportData(FinishError);
    if (!Finished && Error.isEmpty())
        Error = FinishError;
    return Result && Finished;
}

bool tZELImporter::FinishImportData(QString &Error)
{
    bool Result = true;
    if (Importer && FLoadStarted) {
        if (!Importer->ExecutionAborted)
            Importer->ExecutionAborted = FCancel;
        if (onPreview && FWConnection.ConnectionType == dtSlemma) {
            FLoadStarted = false;
            CloseLogFile();
            ReleaseOdbc();
            return true;
        }
        FLoadStarted = false;
        if (Importer->FinishLoad(Error)) {
            LogSqlText(Importer->SqlAfter, false);
        } else {
            LogSqlText(Importer->SqlAfter, true);
            InternalSimpleWriteToLog(QStringLiteral("Error"), Error);
            Result = false;
        }
        CopyLoadErrorFile();
    }
    InternalSimpleWriteToLog(QStringLiteral("Information"), QStringLiteral("Import is finished"));
    CloseLogFile();
    ReleaseOdbc();
    return Result;
}

void tZELImporter::WriteStatistics()
{
    const QString Info = QStringLiteral("Information");
    InternalSimpleWriteToLog(Info, QStringLiteral("Inserted: %1 Record(s)").arg(FInserted));
    InternalSimpleWriteToLog(Info, QStringLiteral("Updated: %1 Record(s)").arg(FUpdated));
    InternalSimpleWriteToLog(Info, QStringLiteral("Deleted: %1 Record(s)").arg(FDeleted));
    InternalSimpleWriteToLog(Info, QStringLiteral("Filtered: %1 Record(s)").arg(FFiltered));
    CloseLogFile();
}

void tZELImporter::ProgressTick(TStatusInfo &Value, bool &StopLoad)
{
    const qint64 Ms = FTimeStart.msecsTo(QDateTime::currentDateTime());
    Value.RecSec = Ms > 0 ? GroupedNumber(qint64(std::floor(FCurRecNo * 1000.0 / Ms))) : QStringLiteral("1");
    Value.Inserted = QString::number(FInserted);
    Value.Records = QString::number(FCurRecNo - FRejectedRecords - FFiltered);
    Value.Deleted = QString::number(FDeleted);
    Value.Updated = QString::number(FUpdated);
    Value.Filtered = QString::number(FFiltered);
    Value.Errors = QString::number(FErrCount + (Importer ? Importer->Errors : 0));
    FStatusInfo = Value;
    if (onProgress)
        onProgress(FStatusInfo, FCancel);
    if (FCancel) {
        DR->AbortExecution = true;
        StopLoad = true;
    }
    if (OnProcessMessages)
        OnProcessMessages();
}

} // namespace ferrolin
