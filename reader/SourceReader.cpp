/*
 * Carries the calls of a source routine over to the TDataReader held in FReader, by reading or
 * setting its members or by calling its methods. The view keeps no state of its own, so a change
 * made through one view shows in any other view of the same reader. Connection(), SourceFields(),
 * FieldDescs(), Row() and StatusInfo() return references to the reader's own objects: a routine
 * fills the row in place, then ProcessRecord() delivers it. Stopping works by a flag that the
 * routine has to poll through Aborted().
 */
#include "reader/SourceReader.h"

#include "reader/DataReader.h"

namespace ferrolin {

TReaderConnection &TSourceReader::Connection()
{
    return FReader.FConnection;
}

bool TSourceReader::KeepFieldNames() const
{
    return FReader.FKeepFieldNames;
}

bool TSourceReader::CountNumberOfRecords() const
{
    return FReader.CountNumberOfRecords;
}

bool TSourceReader::ReadFiles() const
{
    return FReader.ReadFiles;
}

void TSourceReader::SetArraysLength(qsizetype Count)
{
    FReader.SetArraysLength(Count);
}

void TSourceReader::ResetArrays()
{
    FReader.ResetArrays();
}

void TSourceReader::SetColumnName(qsizetype Index, const QString &Name)
{
    FReader.SetColumnName(Index, Name);
}

void TSourceReader::SetStringFieldDef()
{
    FReader.SetStringFieldDef();
}

TFieldMaps &TSourceReader::SourceFields()
{
    return FReader.FSourceFields;
}

TODBCFieldDescs &TSourceReader::FieldDescs()
{
    return FReader.FieldDescs;
}

TTrValues &TSourceReader::Row()
{
    return FReader.FReadData;
}

void TSourceReader::ProcessRecord()
{
    FReader.ProcessRecord();
}

qint32 TSourceReader::CurRecNo() const
{
    return FReader.FCurRecNo;
}

void TSourceReader::ResetCounters()
{
    FReader.ResetCounters();
}

void TSourceReader::SetFirstRecordInFile()
{
    FReader.SetFirstRecordInFile();
}

void TSourceReader::SetLastRecord()
{
    FReader.SetLastRecord();
}

bool TSourceReader::IsLastSource() const
{
    return FReader.FLastFile;
}

bool TSourceReader::Aborted() const
{
    return FReader.AbortExecution;
}

// Only raises the flag and returns; FReadResult keeps its value, which is how a cancel differs
// from FailRead().
void TSourceReader::Abort()
{
    FReader.AbortExecution = true;
}

// Both assignments are needed: the flag ends the loops that poll Aborted(), and the false result
// marks the read as failed.
void TSourceReader::FailRead()
{
    FReader.AbortExecution = true;
    FReader.FReadResult = false;
}

TStatusInfo &TSourceReader::StatusInfo()
{
    return FReader.FStatusInfo;
}

void TSourceReader::ReportProgress()
{
    FReader.UpdateStatus();
}

bool TSourceReader::RowRejected() const
{
    return FReader.FRecordRejected;
}

bool TSourceReader::CommitRows()
{
    // Without a handler the rows count as committed; with one, its answer is passed on unchanged.
    return !FReader.onCommitRows || FReader.onCommitRows();
}

void TSourceReader::SetLastSource(bool Value)
{
    // Overwrites the same flag that IsLastSource() returns.
    FReader.FLastFile = Value;
}

QString TSourceReader::ReplaceVariables(const QString &Text) const
{
    return FReader.OnReplaceVariables ? FReader.OnReplaceVariables(Text) : Text;
}

QString TSourceReader::BuildCountStatement()
{
    return FReader.BuildCountStatement();
}

QString TSourceReader::BuildSelectStatement()
{
    return FReader.BuildSelectStatement();
}

void TSourceReader::LogInformation(const QString &Message)
{
    FReader.LogInformation(Message);
}

void TSourceReader::LogWarning(const QString &Message)
{
    FReader.LogWarning(Message);
}

void TSourceReader::LogError(const QString &Message)
{
    FReader.LogError(Message);
}

void TSourceReader::LogReadFirst(qint64 Count)
{
    FReader.LogReadFirst(Count);
}

void TSourceReader::LogRecordCount(qint64 Count)
{
    FReader.LogRecordCount(Count);
}

void TSourceReader::LogCannotOpenSource(const QString &Error)
{
    FReader.LogCannotOpenSource(Error);
}

bool TSourceReader::RecordRejected() const
{
    return FReader.FRecordRejected;
}

void TSourceReader::SetUpdateFrequency(qint32 Rows)
{
    FReader.FUpdateFrequency = Rows;
}

QString TSourceReader::MaskPasswords(const QString &Text) const
{
    return FReader.MaskPasswords(Text);
}

void TSourceReader::ReadText()
{
    FReader.ReadText();
}

void TSourceReader::ReadApplicationData()
{
    FReader.ReadApplicationData();
}

int TSourceReader::EstimateTextColumns()
{
    return FReader.EstimateTextColumns();
}

TSourceClient *TSourceReader::FindClient(std::type_index Type)
{
    // A null result is what makes Client<T>() construct the object and hand it to AddClient().
    return FReader.FindClient(Type);
}

TSourceClient &TSourceReader::AddClient(std::type_index Type, std::unique_ptr<TSourceClient> Client)
{
    // Ownership passes to the reader here; the caller keeps only the returned reference.
    return FReader.AddClient(Type, std::move(Client));
}

// A reference obtained earlier from Client<T>() must not be used after this call, since the object
// it names is freed.
void TSourceReader::ReleaseClient(std::type_index Type)
{
    FReader.ReleaseClient(Type);
}

} // namespace ferrolin
