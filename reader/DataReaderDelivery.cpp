#include "reader/DataReader.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsFiles.h"
#include "foundation/ZelToolsStrings.h"
#include "reader/RowSink.h"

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
    if (RowLimitReached(FConnection, TRowLimit::Records, FCurRecNo) ||
        (!FImportFile && FStatusInfo.Max > 0 && FCurRecNo == FStatusInfo.Max))
        SetLastRecord();
    else if (FCurRecNo == 2 && FConnection.LastRecordFile != 1)
        SetMiddleRecord();
    FRecordRejected = false;
    const TTrValues &row = DeliveredRow();
    if (onSetData)
        onSetData(row);
    TTrO::SetData(row);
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
        FStatusInfo.Position = qint64(std::nearbyint(double(FImportState.Position) / double(size) * 10000.0));
}

void TDataReader::SetRejectedFile(const QString &Value)
{
    CloseRejectedFile();
    FRejectedFailed = false;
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
        FRejectedFailed = true;
        AbortExecution = true;
        throw EZelError(QStringLiteral("Cannot access(Create) file of rejected records") + FRejectedFile +
                        QLatin1Char(' ') + e.message());
    }
}

void TDataReader::WriteRejectedRecord()
{
    WriteRejectedRow(CurrentRow(), FCurRecNo);
}

namespace {

// A column name as the user sees it: without its brackets.
QStringView BareColumnName(const QString &Name)
{
    QStringView bare = QStringView(Name).trimmed();
    if (bare.size() >= 2 && bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
        bare = bare.mid(1, bare.size() - 2);
    return bare;
}

} // namespace

const TTrValues &TDataReader::DeliveredRow()
{
    if (!FFieldsMatched)
        MatchFieldColumns();
    if (FFieldColumns.empty())
        return FReadData;
    for (size_t k = 0; k < FFieldColumns.size(); ++k) {
        const TTrValue &from = FReadData[size_t(FFieldColumns[k])];
        FMatchedRow[k].StrValue = from.StrValue;
        FMatchedRow[k].ValueIsNull = from.ValueIsNull;
    }
    return FMatchedRow;
}

void TDataReader::CheckSourceFields()
{
    if (!MatchSourceFieldsByName || !FSourceKind->FixedColumnNames || !FSourceKind->DefineColumns)
        return;
    // The kind names its columns in the reader's row and lists; the read names them again.
    struct TRestore
    {
        TDataReader &Reader;
        TTrValues Row;
        TFieldMaps Fields;
        TODBCFieldDescs Descs;
        ~TRestore()
        {
            Reader.FReadData = std::move(Row);
            Reader.FSourceFields = std::move(Fields);
            Reader.FieldDescs = std::move(Descs);
            Reader.FFieldsMatched = false;
            Reader.FFieldColumns.clear();
        }
    } restore{*this, FReadData, FSourceFields, FieldDescs};
    FSourceKind->DefineColumns(Source());
    MatchFieldColumns();
}

void TDataReader::MatchFieldColumns()
{
    FFieldsMatched = true;
    FFieldColumns.clear();
    if (!MatchSourceFieldsByName || !FSourceKind || !FSourceKind->FixedColumnNames ||
        FGivenFieldNames.isEmpty())
        return;
    std::vector<qsizetype> columns;
    bool sameOrder = qsizetype(FGivenFieldNames.size()) == qsizetype(FReadData.size());
    for (qsizetype k = 0; k < FGivenFieldNames.size(); ++k) {
        const QStringView wanted = BareColumnName(FGivenFieldNames[k]);
        qsizetype found = -1;
        for (qsizetype j = 0; j < qsizetype(FReadData.size()) && found < 0; ++j)
            if (!wanted.isEmpty() &&
                BareColumnName(FReadData[size_t(j)].FieldName).compare(wanted, Qt::CaseInsensitive) == 0)
                found = j;
        if (found < 0) {
            QStringList names;
            for (const TTrValue &value : FReadData)
                names << value.FieldName;
            FReadResult = false;
            AbortExecution = true;
            throw EZelError(
                (wanted.isEmpty()
                     ? QStringLiteral("The source field %1 of the package has no name").arg(k + 1)
                     : QStringLiteral("The source field %1 of the package is not a column of this "
                                      "source")
                           .arg(FGivenFieldNames[k])) +
                QStringLiteral(" (its columns: %1)").arg(names.join(QStringLiteral(", "))));
        }
        sameOrder = sameOrder && found == k;
        columns.push_back(found);
    }
    if (sameOrder)
        return;
    FFieldColumns = std::move(columns);
    FMatchedRow.assign(FFieldColumns.size(), TTrValue());
    for (size_t k = 0; k < FFieldColumns.size(); ++k) {
        FMatchedRow[k].FieldID = qint32(k + 1);
        FMatchedRow[k].FieldName = FGivenFieldNames[qsizetype(k)];
    }
}

void TDataReader::WriteRejectedRow(const TTrValues &Row, qint32 RecordNo)
{
    ++FRejectedRecords;
    KeepRejected(nullptr, Row, RecordNo);
}

void TDataReader::KeepRejected(const QString *Text, const TTrValues &Row, qint32 RecordNo)
{
    if (!FWriteRejected) {
        // Nothing keeps the row but its original.
        ReturnRow(RecordNo);
        return;
    }
    bool written = false;
    try {
        written = WriteRejectedLine(Text, Row);
    } catch (...) {
        ReturnRow(RecordNo);
        throw;
    }
    // After the file failed nothing keeps the row either.
    if (!written) {
        ReturnRow(RecordNo);
        return;
    }
    if (FOriginals && RecordNo > 0)
        FOriginals->Kept(RecordNo);
}

void TDataReader::RejectSourceText(const QString &Text, const QString &Reason)
{
    updateProgress();
    LogError(QStringLiteral("Record/Line:%1 Record Rejected: ").arg(FRecords) + Reason);
    ++FRejectedRecords;
    KeepRejected(&Text, FReadData, FCurRecNo);
    if (onBadRecord)
        onBadRecord();
}

bool TDataReader::WriteRejectedLine(const QString *Text, const TTrValues &Row)
{
    // The failure was reported once and stops the read; the rows rejected after it are counted.
    if (FRejectedFailed)
        return false;
    if (!FRejectedCreated)
        CreateRejectedFile();
    try {
        WriteRejectedValues(Text, Row);
    } catch (const EZelError &e) {
        // A full disk: what the file still buffers is lost with it.
        FRejectedFailed = true;
        FRejectedCreated = false;
        FTextRejectedFile.reset();
        AbortExecution = true;
        throw EZelError(QStringLiteral("The file of rejected records could not be written: ") + e.message());
    }
    return true;
}

void TDataReader::WriteRejectedValues(const QString *Text, const TTrValues &Row)
{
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
