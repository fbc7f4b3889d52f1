#include "reader/DataReader.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsEnums.h"
#include "foundation/ZelToolsFiles.h"
#include "foundation/ZelToolsStrings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace ferrolin {

namespace {

// Whole name against a mask where "*" stands for any run of characters and "?" for one;
// case-sensitive.
bool MatchesMask(QStringView Mask, QStringView Name)
{
    qsizetype m = 0;
    qsizetype n = 0;
    qsizetype StarMask = -1;
    qsizetype StarName = 0;
    while (n < Name.size()) {
        if (m < Mask.size() && (Mask[m] == u'?' || Mask[m] == Name[n])) {
            ++m;
            ++n;
        } else if (m < Mask.size() && Mask[m] == u'*') {
            StarMask = m++;
            StarName = n;
        } else if (StarMask >= 0) {
            m = StarMask + 1;
            n = ++StarName;
        } else {
            return false;
        }
    }
    while (m < Mask.size() && Mask[m] == u'*')
        ++m;
    return m == Mask.size();
}

// Elapsed days as hours, minutes and seconds; hours run past 24.
QString FormatDuration(TDateTime Days)
{
    const qint64 Seconds = qint64(std::floor(std::max(0.0, Days) * 86400.0 + 1e-6));
    const QChar Sep = RegionalSettings().TimeSeparator;
    return QStringLiteral("%1%2%3%2%4")
        .arg(Seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(Sep)
        .arg(Seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(Seconds % 60, 2, 10, QLatin1Char('0'));
}

const QString Sheets = QStringLiteral(" Sheet(s)");
const QString Tables = QStringLiteral(" Table(s)");

} // namespace

QString TDataReader::FormatCount(qint64 Value)
{
    QString Digits = QString::number(Value < 0 ? -Value : Value);
    const QChar Sep = RegionalSettings().ThousandSeparator;
    for (qsizetype i = Digits.size() - 3; i > 0; i -= 3)
        Digits.insert(i, Sep);
    return Value < 0 ? QLatin1Char('-') + Digits : Digits;
}

QString TDataReader::MaskPasswords(const QString &Text) const
{
    // A braced value runs to the brace that is not doubled: "}}" stands for a "}" inside it.
    static const QRegularExpression Attribute(
        QStringLiteral("\\b((?:pwd|password)\\s*=\\s*)(\\{(?:[^}]|\\}\\})*\\}|[^;&]*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression UserInfo(QStringLiteral("(//[^/:@;]*:)([^@/]*)@"));
    const QString Stars = QStringLiteral("*****");
    QString Result = Text;
    Result.replace(Attribute, QStringLiteral("\\1") + Stars);
    Result.replace(UserInfo, QStringLiteral("\\1") + Stars + QLatin1Char('@'));
    if (!FConnection.Password.isEmpty())
        Result.replace(FConnection.Password, Stars);
    return Result;
}

bool TDataReader::ReadData()
{
    GLM.ObjectName = FConnection.Description;
    AbortExecution = false;
    FRejectedRecords = 0;
    FRecords = 0;
    FUpdateFrequency = 600;
    FReadResult = true;
    SetFirstRecord();
    FTimeStart = Now();
    for (TTrValue &Value : FReadData) {
        Value.ValueIsNull = true;
        Value.StrValue.clear();
    }
    const TFormatSettings &Settings = RegionalSettings();
    FStatusInfo.Started = QDateTime::currentDateTime().toString(
        QStringLiteral("dd%1MM%1yyyy HH%2mm%2ss").arg(Settings.DateSeparator).arg(Settings.TimeSeparator));
    FStatusInfo.RecSec = QStringLiteral("0");
    FStatusInfo.Records = QStringLiteral("0");
    FStatusInfo.Errors = QStringLiteral("0");
    FStatusInfo.RecSec = QStringLiteral("10");
    FStatusInfo.CurrentObject = true;
    LogInformation(DataSourceTypeToStr(FConnection));

    try {
        if (!ReadSource())
            return false;
    } catch (...) {
        // The rows rejected so far stay in the file, and the file is not left locked.
        CloseRejectedFile();
        throw;
    }

    FCurRecNo = 0;
    TTrO::Finish();
    FCurRecNo = FRecords;
    UpdateStatus();
    FCurRecNo = 0;
    LogInformation(QStringLiteral("Read: ") + FormatCount(FRecords) +
                   QStringLiteral(" Records/Lines/Messages (in total)"));
    LogInformation(QStringLiteral("Records/Lines/Messages per second: ") + FStatusInfo.RecSec);
    if (!IsLookup)
        LogInformation(QStringLiteral("Rejected: ") + FormatCount(FRejectedRecords) +
                       QStringLiteral(" Record(s)"));
    if (!WriteReaderName && !IsLookup) {
        LogInformation(QStringLiteral("Inserted: ") + FStatusInfo.Inserted + QStringLiteral(" Record(s)"));
        LogInformation(QStringLiteral("Updated: ") + FStatusInfo.Updated + QStringLiteral(" Record(s)"));
        LogInformation(QStringLiteral("Deleted: ") + FStatusInfo.Deleted + QStringLiteral(" Record(s)"));
        LogInformation(QStringLiteral("Filtered: ") + FStatusInfo.Filtered + QStringLiteral(" Record(s)"));
    }
    LogInformation(QStringLiteral("Time Taken: ") + FStatusInfo.Time);
    if (!KeepConnectionOpen)
        CloseConnections();
    CloseRejectedFile();
    FCurRecNo = FRecords;
    return FReadResult;
}

bool TDataReader::ReadSource()
{
    const TSourceKind &Kind = *FSourceKind;
    TSourceReader Source(*this);
    // A source read in one go is its own last part; the file loops say which file is the last.
    FLastFile = true;
    PReadData = Kind.Read;
    QString Error;
    if (Kind.Connect && !Kind.Connect(Source, Error)) {
        // A source that cannot be reached is a failed read, not an empty one.
        LogError(QStringLiteral("Could not connect: ") + Error);
        ResetArrays();
        FReadResult = false;
        return false;
    }
    if (Kind.FilesInDirectory)
        FFindBuffer.SetPath(FConnection.Directory);
    FFindBuffer.SetIncludeDirectory(false);

    switch (Kind.Drive) {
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

bool TDataReader::ReadOnce(bool CheckForNoData)
{
    TSourceReader Source(*this);
    PReadData(Source);
    if (CheckForNoData)
        NoDataCheck();
    return true;
}

bool TDataReader::ReadSourceFiles(bool TablesOfEachFile)
{
    const QFileInfo SourceFile(CleanFileName(FConnection.SourceFile));
    FFindBuffer.SetPath(SourceFile.path());
    FFindBuffer.SetFileMask(FConnection.UseFilesMask ? FConnection.FilesMask : SourceFile.fileName());
    if (!SearchSourceFiles())
        return false;
    TSourceReader Source(*this);
    for (qsizetype i = 0; i <= FLastFileIndex && !AbortExecution; ++i) {
        FLastFile = i == FLastFileIndex;
        FCurRecNo = 0;
        FConnection.SourceFile = FFindBuffer[i];
        FileDateTimeText(FConnection);
        SetFirstRecordInFile();
        if (onSourceChanged)
            onSourceChanged();
        LogInformation(QStringLiteral("Source File: ") + FConnection.SourceFile);
        if (TablesOfEachFile) {
            ReadTables();
        } else {
            PReadData(Source);
            NoDataCheck();
        }
    }
    return true;
}

bool TDataReader::ReadFileSystem()
{
    FFindBuffer.SetFileMask(FConnection.UseFilesMask ? FConnection.FilesMask : QStringLiteral("*.*"));
    FStatusInfo.Source = FConnection.Directory + QLatin1Char('-') + FFindBuffer.FileMask();
    if (!SearchSourceFiles())
        return false;
    FStatusInfo.Max = FLastFileIndex + 1;
    TSourceReader Source(*this);
    for (qsizetype i = 0; i <= FLastFileIndex && !AbortExecution; ++i) {
        FLastFile = i == FLastFileIndex;
        if (FLastFile)
            SetLastRecord();
        else if (i == 1)
            SetMiddleRecord();
        FConnection.SourceFile = FFindBuffer[i];
        FileDateTimeText(FConnection);
        if (onSourceChanged)
            onSourceChanged();
        PReadData(Source);
        NoDataCheck();
    }
    return true;
}

bool TDataReader::SearchSourceFiles()
{
    FFindBuffer.SetInSubFolders(FConnection.SearchInSubdirectories);
    FFindBuffer.SearchForFiles();
    const qsizetype Found = FFindBuffer.size();
    if (Found == 0) {
        FLastFileIndex = -1;
        LogError(QStringLiteral("Could not find any File(s) to read"));
        LogSearchPath();
        return false;
    }
    LogSearchPath();
    LogInformation(QStringLiteral("Found: ") + QString::number(Found) + QStringLiteral(" files to read"));
    if (FConnection.ReadAllTables) {
        FLastFileIndex = Found - 1;
        LogInformation(QStringLiteral("Reading all files"));
    } else {
        const qsizetype Count = FConnection.NoOfTablesToRead == 0
                                    ? Found
                                    : std::min<qsizetype>(Found, FConnection.NoOfTablesToRead);
        FLastFileIndex = Count - 1;
        LogInformation(QStringLiteral("Reading first %1 files").arg(Count));
    }
    return true;
}

void TDataReader::LogSearchPath()
{
    LogInformation(QStringLiteral("Path: ") + FFindBuffer.Path());
    LogInformation(QStringLiteral("Mask: ") + FFindBuffer.FileMask());
}

void TDataReader::GetTablesList(QStringList &List)
{
    if (!FSourceKind->ListTables)
        throw EZelError(QStringLiteral("The table list of the source kind ") +
                        DataSourceTypeName(FConnection.ConnectionType) +
                        QStringLiteral(" is not available in this build"));
    TSourceReader Source(*this);
    FSourceKind->ListTables(Source, List);
}

void TDataReader::ReadTables()
{
    TSourceReader Source(*this);
    FTablesBuffer.clear();
    if (!FConnection.IsTable) {
        PReadData(Source);
        NoDataCheck();
        return;
    }
    const bool IsExcel = FSourceKind->ReadsSheets;
    // The tables of a file that is not the last one hold no last row of the read.
    const bool LastSource = FLastFile;
    const QString NothingToRead = QStringLiteral("Could not find any%1 to read")
                                      .arg(IsExcel ? QStringLiteral(" sheets") : QStringLiteral(" tables"));
    if (FConnection.UseTablesMask) {
        QStringList Listed;
        try {
            GetTablesList(Listed);
        } catch (const std::exception &E) {
            // Without the list nothing can be read: the read has failed.
            const auto *Zel = dynamic_cast<const EZelError *>(&E);
            LogError(Zel ? Zel->message() : QString::fromUtf8(E.what()));
            FReadResult = false;
            return;
        }
        if (!Listed.isEmpty() && FConnection.TablesMask.isEmpty())
            throw EZelError(QStringLiteral("The tables mask is empty"));
        for (const QString &Name : std::as_const(Listed)) {
            if (FConnection.TablesMask == QStringLiteral("*") || MatchesMask(FConnection.TablesMask, Name))
                FTablesBuffer << Name;
        }
        if (FTablesBuffer.isEmpty()) {
            LogError(NothingToRead);
            LogInformation(QStringLiteral("Mask: ") + FConnection.TablesMask);
            FReadResult = false;
            return;
        }
        LogInformation(QStringLiteral("Found: ") + QString::number(FTablesBuffer.size()) +
                       (IsExcel ? Sheets : Tables) + QStringLiteral(" to read"));
        LogInformation(QStringLiteral("Mask: ") + FConnection.TablesMask);
    } else {
        QString List = FConnection.Tables;
        List.replace(QStringLiteral("\"\"\""), QStringLiteral("\""));
        List.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        FTablesBuffer = SplitString(List, QStringLiteral(";"));
        // An empty entry names no table.
        FTablesBuffer.removeAll(QString());
        if (FTablesBuffer.isEmpty()) {
            LogError(NothingToRead);
            FReadResult = false;
            return;
        }
    }
    qsizetype Count = FTablesBuffer.size();
    if (FConnection.ReadAllTables) {
        LogInformation(QStringLiteral("Reading all specified%1").arg(IsExcel ? Sheets : Tables));
    } else {
        if (FConnection.NoOfTablesToRead > 0)
            Count = std::min<qsizetype>(Count, FConnection.NoOfTablesToRead);
        LogInformation(QStringLiteral("Reading first %1%2").arg(Count).arg(IsExcel ? Sheets : Tables));
    }
    for (qsizetype i = 0; i < Count && !AbortExecution; ++i) {
        FLastFile = LastSource && i == Count - 1;
        FConnection.Table = FTablesBuffer[i];
        if (onSourceChanged)
            onSourceChanged();
        PReadData(Source);
        NoDataCheck();
    }
}

void TDataReader::NoDataCheck()
{
    if (FCurRecNo < 1 && onNoData)
        onNoData(FReadData);
}

void TDataReader::UpdateStatus()
{
    const TDateTime Elapsed = Now() - FTimeStart;
    const double Rate = Elapsed != 0 ? std::trunc(FRecords / (Elapsed * 86400.0) * 100.0) * 0.01 : 1.0;
    // About four reports a second at high speed.
    if (Rate > 2000)
        FUpdateFrequency = std::max(FUpdateFrequency, qint32(std::nearbyint(Rate * 0.25)));
    FStatusInfo.RecSec = FormatCount(qint64(std::round(Rate)));
    FStatusInfo.Records = FormatCount(FRecords);
    FStatusInfo.Rejected = FormatCount(FRejectedRecords);
    FStatusInfo.Time = FormatDuration(Elapsed);
    const qint64 Left = FStatusInfo.Max - FStatusInfo.Position;
    if (FStatusInfo.Position * Left != 0)
        FStatusInfo.TimeL = FormatDuration(Elapsed / double(FStatusInfo.Position) * double(Left));
    else
        FStatusInfo.TimeL = QStringLiteral("00:00:00");
    if (!onProgress)
        return;
    if (AbortExecution) {
        // A handler called after a stop cannot undo it.
        bool Ignored = true;
        onProgress(FStatusInfo, Ignored);
    } else {
        onProgress(FStatusInfo, AbortExecution);
    }
}

QString TDataReader::BuildCountStatement()
{
    QString Statement;
    if (FConnection.IsTable)
        Statement = QStringLiteral("select count(*) as rec_count from ") + FConnection.Table;
    else
        Statement = QStringLiteral("select count(*) as rec_count from  (") + FConnection.SelectStatement +
                    QStringLiteral(") a");
    LogSourceStatement();
    return Statement;
}

QString TDataReader::BuildSelectStatement()
{
    const QString Statement = FConnection.IsTable ? QStringLiteral("select * from ") + FConnection.Table
                                                  : FConnection.SelectStatement;
    QString Place;
    switch (FSourceKind->Place) {
    case TSourcePlace::Server:
        Place = FConnection.Server;
        break;
    case TSourcePlace::Directory:
        Place = FConnection.Directory;
        break;
    case TSourcePlace::SourceFile:
        Place = FConnection.SourceFile;
        break;
    }
    FStatusInfo.Source = MaskPasswords(Place) + QLatin1Char(':') +
                         (FConnection.IsTable ? FConnection.Table : FConnection.SelectStatement);
    if (!CountNumberOfRecords)
        LogSourceStatement();
    return Statement;
}

} // namespace ferrolin
