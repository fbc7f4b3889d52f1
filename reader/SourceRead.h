#pragma once

// What a source kind's routine (SourceKind.h) reads with: the configured source, seen read only;
// the log, progress and stop of the read; where its columns and rows go (the row sink's side of
// the reader, RowSink.h); and the family's client object. Each part is a small interface of its
// own, so a helper takes only the part it uses (the settings, or the log). The reader hands its
// routines a view of itself (TDataReader::Source); a test drives a routine with a view of its own
// (tests/reader/SourceReadFixture.h), without a reader.
//
// The parts' names are the reader's: Connection(), Row(), StatusInfo(), LogInformation(), ...
// mean there what they mean here.

#include "foundation/ZelODBCFieldDesc.h"
#include "foundation/ZelTypes.h"
#include "reader/RowOriginals.h"
#include "reader/SourceClient.h"

#include <QString>

#include <memory>
#include <type_traits>
#include <typeindex>

namespace ferrolin {

// Text with every password it carries shown as asterisks: PWD= and Password= attributes, the
// password of an address's user part, and Password (the configured one) wherever it stands.
QString MaskPasswords(const QString &Text, const QString &Password);

// The configured source, read only.
class TSourceSettings
{
public:
    // The configuration, its texts substituted, with the table (Table) or file (SourceFile) the
    // driver is reading.
    virtual const TReaderConnection &Connection() const = 0;
    // The package's source field list (names, fixed-width positions, Visible), one entry per column.
    virtual const TFieldMaps &SourceFields() const = 0;
    // Database routines count the rows before reading them.
    virtual bool CountsRecords() const = 0;
    // The file-system and mail kinds read file contents and attachments.
    virtual bool ReadsFileContents() const = 0;
    // Text passed through the host's substitution; unchanged without one.
    virtual QString ReplaceVariables(const QString &Text) const = 0;
    // Text with every password it carries shown as asterisks, the configured one too, for log lines
    // and status texts that name a connection.
    virtual QString MaskPasswords(const QString &Text) const = 0;

protected:
    ~TSourceSettings() = default;
};

// The log, the progress and the stop of the read.
class TSourceStatus
{
public:
    // One line of the run log, by the reader's log rule. Counts in it are written with FormatCount
    // (foundation/ZelToolsStrings.h).
    virtual void Log(const QString &Status, const QString &Message) = 0;
    void LogInformation(const QString &Message) { Log(QStringLiteral("Information"), Message); }
    void LogWarning(const QString &Message) { Log(QStringLiteral("Warning"), Message); }
    void LogError(const QString &Message) { Log(QStringLiteral("Error"), Message); }
    // "Data Source has: N Record(s)".
    void LogRecordCount(qint64 Count);

    // The progress record: a routine sets Source, and Max to the counted rows (0 without a count);
    // the row sink sets Position with each row.
    virtual TStatusInfo &StatusInfo() = 0;
    // Refreshes the progress texts and reports them now, as a wait loop does between arrivals; a
    // stop the host asks for shows in Aborted().
    virtual void UpdateStatus() = 0;
    // Rows between two progress reports (600 at the start of a read), for sources with slow rows.
    virtual void SetUpdateFrequency(qint32 Rows) = 0;

    // The read is to stop: look at it between rows and stop before the next one.
    virtual bool Aborted() const = 0;
    // Stops the read, as a cancel does.
    virtual void Abort() = 0;
    // Stops the read as failed, for a failure the routine has logged itself: the run fails.
    virtual void FailRead() = 0;

protected:
    ~TSourceStatus() = default;
};

// Where the columns and rows go: the row, the column lists the row sink names, the counters and
// record flags, the delivery. A routine hands its rows over through a TRowSink, which uses the
// rest.
class TRowTarget
{
public:
    // The current row: fill StrValue and ValueIsNull of every column, then deliver it (the row
    // sink's DeliverRow). A database value that is empty text is not null; a text source's empty
    // value is.
    virtual TTrValues &Row() = 0;
    // The rows delivered (and rejected) since ResetCounters.
    virtual qint32 CurRecNo() const = 0;
    // Starts the counting of a table or file: no row delivered, the progress at 0.
    virtual void ResetCounters() = 0;
    // The record flags: the next row is the first of its file or table; the row is the last one.
    virtual void SetFirstRecordInFile() = 0;
    virtual void SetLastRecord() = 0;
    // The table or file being read is the last one of the read; a mailbox says so of its last
    // message, for the last-record flags.
    virtual void SetLastSource(bool Value) = 0;
    // No columns: the row, the source field list and the descriptions are emptied.
    virtual void ResetArrays() = 0;
    // Before a sender is told that its row was taken: has the host put every row delivered so far
    // into its target, and taken the last one?
    virtual bool CommitRows() = 0;
    // The consumers rejected the row delivered last.
    virtual bool RecordRejected() const = 0;
    // A source whose data leaves it once let go hands over the originals of the rows it delivers
    // (RowOriginals.h), which replace those it handed over before; the reader holds them at least
    // until the routine returns.
    virtual void HoldOriginals(std::unique_ptr<TRowOriginals> Originals) = 0;

    // For the row sink (RowSink.h): the column lists it sizes and names, the rule it names them by,
    // the delivery of a row and of a text that could not be made into one.
    virtual void SetArraysLength(qsizetype Count) = 0;
    virtual TFieldMaps &ColumnFields() = 0;
    virtual TODBCFieldDescs &ColumnDescs() = 0;
    virtual bool KeepFieldNames() const = 0;
    virtual void ProcessRecord() = 0;
    virtual void RejectSourceText(const QString &Text, const QString &Reason) = 0;

protected:
    ~TRowTarget() = default;
};

// The family objects (TSourceClient) the reader keeps across reads.
class TSourceClients
{
public:
    // The family object of type T, created with T() on first use and kept until the reader is
    // destroyed; a constructor's exception leaves the routine.
    template<class T>
    T &Client()
    {
        static_assert(std::is_base_of_v<TSourceClient, T>);
        if (TSourceClient *found = FindClient(typeid(T)))
            return static_cast<T &>(*found);
        return static_cast<T &>(AddClient(typeid(T), std::make_unique<T>()));
    }
    // The family object of type T when one exists, else null.
    template<class T>
    T *FindClient()
    {
        return static_cast<T *>(FindClient(typeid(T)));
    }
    // Frees the family object of type T (after Close), so the next Client<T>() makes a new one.
    template<class T>
    void ReleaseClient()
    {
        ReleaseClient(typeid(T));
    }

protected:
    ~TSourceClients() = default;
    virtual TSourceClient *FindClient(std::type_index Type) = 0;
    virtual TSourceClient &AddClient(std::type_index Type, std::unique_ptr<TSourceClient> Client) = 0;
    virtual void ReleaseClient(std::type_index Type) = 0;
};

// Everything a routine is given, and what a few kinds ask of the reader besides.
class TSourceRead : public TSourceSettings, public TSourceStatus, public TRowTarget, public TSourceClients
{
public:
    // The table being read, as the consumers see it (Connection().Table).
    virtual void SetTable(const QString &Table) = 0;
    // Off: the table loop reads once, for the select statement, instead of per table
    // (Connection().IsTable); a kind's Connect may choose it.
    virtual void SetIsTable(bool Value) = 0;

    // The database kinds' statements for the table or select statement being read; each logs it,
    // and the select names it in the progress record's Source.
    virtual QString BuildCountStatement() = 0;
    virtual QString BuildSelectStatement() = 0;

    // The reader's own text kind, for a kind that makes a text file of its source: File becomes
    // the configuration read (consumers see its SourceFile), then its file is read, or its columns
    // counted, as the text kind does.
    virtual void ReadText(const TReaderConnection &File) = 0;
    virtual int EstimateTextColumns(const TReaderConnection &File) = 0;
    // The reader's own host-application kind.
    virtual void ReadApplicationData() = 0;

    // Logs that the source file cannot be opened, naming it and Error.
    void LogCannotOpenSource(const QString &Error);

protected:
    ~TSourceRead() = default;
};

} // namespace ferrolin
