/*
 * Lets a source kind's routine run against a TDataReader through the TSourceRead interface,
 * without being handed the reader itself. The adapter keeps no state but a reference, so a
 * setting, row value or counter changed through one member is at once what the other members and
 * the reader see. Calls are passed straight on, except that ReadText and EstimateTextColumns may
 * first replace the reader's connection with the one they are given.
 */
#pragma once

// The reader's view of itself for the source kinds' routines (SourceRead.h): each member is the
// reader's own of the same name. Only the reader's own files include this.

#include "reader/DataReader.h"

namespace ferrolin {

// Being nested in TDataReader gives this class access to the reader's non-public members, which an
// outside adapter would not have.
class TDataReader::TSourceView final : public TSourceRead
{
public:
    explicit TSourceView(TDataReader &Reader)
        : FReader(Reader)
    {}

    const TReaderConnection &Connection() const override { return FReader.FConnection; }
    const TFieldMaps &SourceFields() const override { return FReader.FSourceFields; }
    bool CountsRecords() const override { return FReader.CountNumberOfRecords; }
    bool ReadsFileContents() const override { return FReader.ReadFiles; }
    QString ReplaceVariables(const QString &Text) const override { return FReader.ReplaceVariables(Text); }
    QString MaskPasswords(const QString &Text) const override { return FReader.MaskPasswords(Text); }

    void Log(const QString &Status, const QString &Message) override { FReader.Log(Status, Message); }
    TStatusInfo &StatusInfo() override { return FReader.FStatusInfo; }
    void UpdateStatus() override { FReader.UpdateStatus(); }
    void SetUpdateFrequency(qint32 Rows) override { FReader.FUpdateFrequency = Rows; }
    bool Aborted() const override { return FReader.Aborted(); }
    void Abort() override { FReader.Abort(); }
    void FailRead() override { FReader.FailRead(); }

    TTrValues &Row() override { return FReader.FReadData; }
    qint32 CurRecNo() const override { return FReader.FCurRecNo; }
    void ResetCounters() override { FReader.ResetCounters(); }
    void SetFirstRecordInFile() override { FReader.SetFirstRecordInFile(); }
    void SetLastRecord() override { FReader.SetLastRecord(); }
    void SetLastSource(bool Value) override { FReader.FLastFile = Value; }
    void ResetArrays() override { FReader.ResetArrays(); }
    bool CommitRows() override { return FReader.CommitRows(); }
    bool RecordRejected() const override { return FReader.RecordRejected(); }
    void HoldOriginals(std::unique_ptr<TRowOriginals> Originals) override
    {
        // Ownership passes on to the reader here; the caller's pointer is empty afterwards.
        FReader.HoldOriginals(std::move(Originals));
    }
    void SetArraysLength(qsizetype Count) override { FReader.SetArraysLength(Count); }
    // The same list that SourceFields hands out read-only: a name or position changed here shows
    // there at once.
    TFieldMaps &ColumnFields() override { return FReader.FSourceFields; }
    TODBCFieldDescs &ColumnDescs() override { return FReader.FieldDescs; }
    bool KeepFieldNames() const override { return FReader.FKeepFieldNames; }
    void ProcessRecord() override { FReader.ProcessRecord(); }
    void RejectSourceText(const QString &Text, const QString &Reason) override
    {
        FReader.RejectSourceText(Text, Reason);
    }

    void SetTable(const QString &Table) override { FReader.FConnection.Table = Table; }
    void SetIsTable(bool Value) override { FReader.FConnection.IsTable = Value; }
    QString BuildCountStatement() override { return FReader.BuildCountStatement(); }
    QString BuildSelectStatement() override { return FReader.BuildSelectStatement(); }
    void ReadText(const TReaderConnection &File) override
    {
        // The address check skips copying the connection onto itself when a routine passes
        // Connection() back. Any other connection replaces the reader's whole FConnection and
        // stays there after the call, since nothing restores it.
        if (&File != &FReader.FConnection)
            FReader.FConnection = File;
        FReader.ReadText();
    }
    int EstimateTextColumns(const TReaderConnection &File) override
    {
        // As in ReadText, a foreign connection replaces the reader's and remains after the
        // estimate, so later calls to Connection() return the new settings.
        if (&File != &FReader.FConnection)
            FReader.FConnection = File;
        return FReader.EstimateTextColumns();
    }
    void ReadApplicationData() override { FReader.ReadApplicationData(); }

protected:
    TSourceClient *FindClient(std::type_index Type) override { return FReader.FindClient(Type); }
    TSourceClient &AddClient(std::type_index Type, std::unique_ptr<TSourceClient> Client) override
    {
        return FReader.AddClient(Type, std::move(Client));
    }
    void ReleaseClient(std::type_index Type) override { FReader.ReleaseClient(Type); }

private:
    // Not owned: the reader must outlive this view.
    TDataReader &FReader;
};

} // namespace ferrolin
