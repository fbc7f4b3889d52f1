#include "reader/DataReader.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsFiles.h"
#include "foundation/ZelToolsStrings.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace ferrolin {

void TDataReader::updateProgress()
{
    FConnection.RecordNo = FCurRecNo;
    ++FRecords;
    ++FCurRecNo;
    ++FBRecNo;
    if (FBRecNo >= FUpdateFrequency) {
        FBRecNo = 0;
        if (FImportFile)
            UpdateFilePosition();
        UpdateStatus();
    }
}

void TDataReader::ProcessRecord()
{
    updateProgress();
    // While a text file is read, Max is a progress scale, not a row count.
    if ((!FConnection.ReadAllData && quint32(FCurRecNo) >= FConnection.NoOfRecordsToRead) ||
        (!FImportFile && FStatusInfo.Max > 0 && FCurRecNo == FStatusInfo.Max))
        SetLastRecord();
    else if (FCurRecNo == 2 && FConnection.LastRecordFile != 1)
        SetMiddleRecord();
    FRecordRejected = false;
    if (onSetData)
        onSetData(FReadData);
    TTrO::SetData(FReadData);
    if (FRecordRejected)
        WriteRejectedRecord();
    // The first-row flags describe the row just delivered only.
    FConnection.FirstRecord = 0;
    FConnection.FirstRecordFile = 0;
    // Sources with slow rows (files, messages) report every row.
    if (FSourceKind->StatusPerRow)
        UpdateStatus();
}

void TDataReader::UpdateFilePosition()
{
    const qint64 size = FImportFile ? FImportFile->Size() : 0;
    if (size == 0)
        FStatusInfo.Position = 0;
    else
        FStatusInfo.Position =
            qint64(std::nearbyint(double(FImportFile->Position()) / double(size) * 10000.0));
}

void TDataReader::SetRejectedFile(const QString &Value)
{
    CloseRejectedFile();
    FRejectedFile = CleanFileName(Value);
}

void TDataReader::CreateRejectedFile()
{
    if (!FWriteRejected)
        return;
    if (FRejectedCreated)
        CloseRejectedFile();
    // The default place, also as a saved configuration names it, may not exist yet on this machine.
    const QString Default = CommonDocumentsDir() + QStringLiteral("/Qorv/Strallow/Logs/Rejected.tab");
    if (FRejectedFile.isEmpty())
        FRejectedFile = Default;
    if (FRejectedFile == Default)
        QDir().mkpath(QFileInfo(FRejectedFile).path());
    try {
        FTextRejectedFile = std::make_unique<TZelFileWriter>(FRejectedFile, true, ftUTF8);
        FTextRejectedFile->SetQuote(FConnection.RQuote);
        FTextRejectedFile->SetDelimiter(FConnection.RDelimiter);
        FRejectedCreated = true;
    } catch (const EZelError &e) {
        FTextRejectedFile.reset();
        AbortExecution = true;
        throw EZelError(QStringLiteral("Cannot access(Create) file of rejected records") + FRejectedFile +
                        QLatin1Char(' ') + e.message());
    }
}

void TDataReader::WriteRejectedRecord()
{
    WriteRejectedRow(FReadData);
}

void TDataReader::WriteRejectedRow(const TTrValues &Row)
{
    ++FRejectedRecords;
    if (FWriteRejected)
        WriteRejectedLine(nullptr, Row);
}

void TDataReader::RejectSourceText(const QString &Text, const QString &Reason)
{
    updateProgress();
    LogError(QStringLiteral("Record/Line:%1 Record Rejected: ").arg(FRecords) + Reason);
    ++FRejectedRecords;
    if (FWriteRejected)
        WriteRejectedLine(&Text, FReadData);
    if (onBadRecord)
        onBadRecord();
}

void TDataReader::WriteRejectedLine(const QString *Text, const TTrValues &Row)
{
    if (!FRejectedCreated)
        CreateRejectedFile();
    TZelFileWriter &file = *FTextRejectedFile;
    // Without a quote the values follow the CSV rule, so that a value holding the delimiter or a
    // line break cannot shift the values after it; either way the file reads back to the values.
    const bool csv = FConnection.RQuote.isEmpty();
    const auto writeValue = [&file, csv](QStringView Value, bool Last) {
        if (csv)
            Last ? file.WriteCsvLine(Value) : file.WriteCsvD(Value);
        else
            Last ? file.WriteQLine(Value) : file.WriteQD(Value);
    };
    if (FConnection.RIncludeReaderName)
        writeValue(FConnection.Description, false);
    const qsizetype count = Text ? 1 : qsizetype(Row.size());
    for (qsizetype i = 0; i < count; ++i)
        writeValue(Text ? QStringView(*Text) : QStringView(Row[i].StrValue), i + 1 == count);
    if (count == 0)
        file.WriteLine();
    // Each line goes to disk at once, as the run log's do, so a run that is stopped or killed keeps
    // the rows it rejected.
    file.Flush();
    ++FBRejectedRecNo;
    if (FBRejectedRecNo >= FUpdateFrequency) {
        FBRejectedRecNo = 0;
        CloseRejectedFile();
    }
}

void TDataReader::CloseRejectedFile()
{
    if (!FRejectedCreated)
        return;
    FRejectedCreated = false;
    std::unique_ptr<TZelFileWriter> file = std::move(FTextRejectedFile);
    file->Close();
}

} // namespace ferrolin
