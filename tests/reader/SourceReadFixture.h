/*
 * Implements the read interface in plain memory, so a kind's routine can run alone and a test can
 * inspect what it left behind. A test builds the view from a connection, hands it to an entry's
 * Read and then looks at the public members. The routine sizes the columns, fills the current row
 * and calls ProcessRecord, which stores the row as one line of text. Calls that need a real reader
 * fail the test.
 */
#pragma once

// A source kind's routine driven without a reader: this view of a read keeps the configuration,
// the columns, the delivered rows, the log and the client objects itself.

#include "reader/SourceRead.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <map>

namespace ferrolin::test {

class TestSourceRead final : public TSourceRead
{
public:
    explicit TestSourceRead(const TReaderConnection &C)
        : Settings(C)
    {}
    // Clients are closed before the map frees them, the same order ReleaseClient keeps.
    ~TestSourceRead()
    {
        for (auto &[type, client] : Clients)
            client->Close();
    }

    // What the routine read: its configuration, the columns it named, the rows it delivered (values
    // joined by "|", "~" for null), the reasons of the texts it rejected, its log lines ("Status:
    // message").
    TReaderConnection Settings;
    // Fields, Descs and the current row run parallel, one element per column; SetArraysLength and
    // ResetArrays change them together.
    TFieldMaps Fields;
    TODBCFieldDescs Descs;
    QStringList Rows;
    QStringList Rejected;
    QStringList Lines;
    TStatusInfo Progress;
    // Abort sets Stopped alone and FailRead sets both, so a test can tell a read that was ended
    // from one that failed.
    bool Stopped = false;
    bool Failed = false;
    // The originals the routine handed over, held as the reader holds them.
    std::unique_ptr<TRowOriginals> Originals;

    // Names are taken from the current row, so they are there after a read until ResetArrays
    // clears it.
    QStringList ColumnNames() const
    {
        QStringList names;
        for (const TTrValue &v : Current)
            names << v.FieldName;
        return names;
    }

    // This is the view's own copy, which SetTable and SetIsTable change; the connection passed to
    // the constructor stays as it was.
    const TReaderConnection &Connection() const override { return Settings; }
    const TFieldMaps &SourceFields() const override { return Fields; }
    bool CountsRecords() const override { return false; }
    bool ReadsFileContents() const override { return false; }
    QString ReplaceVariables(const QString &Text) const override { return Text; }
    QString MaskPasswords(const QString &Text) const override
    {
        // The namespace is needed: the member of the same name hides the free function.
        return ferrolin::MaskPasswords(Text, Settings.Logon.Password);
    }

    void Log(const QString &Status, const QString &Message) override
    {
        Lines << Status + QStringLiteral(": ") + Message;
    }
    TStatusInfo &StatusInfo() override { return Progress; }
    void UpdateStatus() override {}
    void SetUpdateFrequency(qint32) override {}
    bool Aborted() const override { return Stopped; }
    void Abort() override { Stopped = true; }
    void FailRead() override { Stopped = Failed = true; }

    TTrValues &Row() override { return Current; }
    qint32 CurRecNo() const override { return Count; }
    void ResetCounters() override
    {
        Count = 0;
        Progress.Position = 0;
    }
    void SetFirstRecordInFile() override {}
    void SetLastRecord() override {}
    void SetLastSource(bool) override {}
    // Drops the columns only; rows already delivered, rejections and log lines stay.
    void ResetArrays() override
    {
        Current.clear();
        Fields.clear();
        Descs.clear();
    }
    bool CommitRows() override { return true; }
    bool RecordRejected() const override { return false; }
    void HoldOriginals(std::unique_ptr<TRowOriginals> Given) override { Originals = std::move(Given); }
    // The parameter hides the member Count, so the record number is not touched.
    void SetArraysLength(qsizetype Count) override
    {
        Current.resize(Count);
        Fields.resize(Count);
        Descs.resize(Count);
    }
    TFieldMaps &ColumnFields() override { return Fields; }
    TODBCFieldDescs &ColumnDescs() override { return Descs; }
    bool KeepFieldNames() const override { return false; }
    // Values 1 and x become "1|x"; a set null flag gives "~" whatever text the field holds. The
    // row is not cleared afterwards, so a field the routine does not set again shows its old value
    // in the next row.
    void ProcessRecord() override
    {
        QStringList values;
        for (const TTrValue &v : Current)
            values << (v.ValueIsNull ? QStringLiteral("~") : v.StrValue);
        Rows << values.join(QLatin1Char('|'));
        ++Count;
    }
    // A rejected text takes a record number too: a row, a rejection and another row leave CurRecNo
    // at 3.
    void RejectSourceText(const QString &, const QString &Reason) override
    {
        Rejected << Reason;
        ++Count;
    }

    void SetTable(const QString &Table) override { Settings.Table = Table; }
    void SetIsTable(bool Value) override { Settings.IsTable = Value; }
    // A table is counted directly, while a statement is wrapped as a derived table, which gets the
    // alias a.
    QString BuildCountStatement() override
    {
        return Settings.IsTable ? QStringLiteral("select count(*) as rec_count from ") + Settings.Table
                                : QStringLiteral("select count(*) as rec_count from  (") +
                                      Settings.SelectStatement + QStringLiteral(") a");
    }
    QString BuildSelectStatement() override
    {
        return Settings.IsTable ? QStringLiteral("select * from ") + Settings.Table
                                : Settings.SelectStatement;
    }
    // The reader's own kinds need the reader.
    void ReadText(const TReaderConnection &) override { ADD_FAILURE() << "ReadText needs a reader"; }
    int EstimateTextColumns(const TReaderConnection &) override
    {
        // ADD_FAILURE records the failure without leaving the function, so a value must still be
        // returned.
        ADD_FAILURE() << "EstimateTextColumns needs a reader";
        return 0;
    }
    void ReadApplicationData() override { ADD_FAILURE() << "ReadApplicationData needs a reader"; }

protected:
    // Clients are keyed by type, so there is at most one of each; null means none was added yet.
    TSourceClient *FindClient(std::type_index Type) override
    {
        auto found = Clients.find(Type);
        return found == Clients.end() ? nullptr : found->second.get();
    }
    TSourceClient &AddClient(std::type_index Type, std::unique_ptr<TSourceClient> Client) override
    {
        // The assignment yields the map's own pointer, so the reference is to the object the map
        // now owns and holds until that client is released.
        return *(Clients[Type] = std::move(Client));
    }
    // Releasing a type that has no client does nothing, so it may be called twice.
    void ReleaseClient(std::type_index Type) override
    {
        auto found = Clients.find(Type);
        if (found == Clients.end())
            return;
        found->second->Close();
        Clients.erase(found);
    }

private:
    TTrValues Current;
    qint32 Count = 0;
    std::map<std::type_index, std::unique_ptr<TSourceClient>> Clients;
};

} // namespace ferrolin::test
