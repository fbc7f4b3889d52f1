#pragma once

// What a source routine may do with the reader it reads for: the reader's row machinery, offered
// to the routines of the source kinds (SourceKind.h) without opening the reader itself. A routine
// receives a TSourceReader for the read in progress; it is a view of the reader, cheap to pass on,
// valid while the routine runs.

#include "foundation/ZelODBCFieldDesc.h"
#include "foundation/ZelToolsStrings.h"
#include "foundation/ZelTypes.h"
#include "reader/SourceClient.h"

#include <QString>

#include <memory>
#include <type_traits>
#include <typeindex>

namespace ferrolin {

class TDataReader;

class TSourceReader
{
public:
    explicit TSourceReader(TDataReader &Reader)
        : FReader(Reader)
    {}

    // --- Configuration -------------------------------------------------------------------------

    // The reader's working copy of the configuration, its texts already substituted. A routine
    // reads its settings here and may write the current object into it: the table it reads
    // (Table), the file (SourceFile, SourceFileCreationDate, SourceFileSize); consumers see it.
    TReaderConnection &Connection();
    bool KeepFieldNames() const;
    // Database routines count the rows first (BuildCountStatement) when this is set.
    bool CountNumberOfRecords() const;
    // The file-system kind reads the files' contents.
    bool ReadFiles() const;

    // --- Columns -------------------------------------------------------------------------------

    // Sizes the row, the source field list and the column descriptions to Count columns; existing
    // entries stay. Call it before naming the columns.
    void SetArraysLength(qsizetype Count);
    // Empties the row, the field list and the descriptions (a connection or a query failed).
    void ResetArrays();
    // Names column Index after the source's name by the column naming rule ("[" upper-cased name
    // "]", made unique, unless KeepFieldNames), in the row, the field list and the descriptions.
    void SetColumnName(qsizetype Index, const QString &Name);
    // Gives every column of the row a plain text description (WIDESTRING, length 20).
    void SetStringFieldDef();
    // The package's source field list: names and fixed-width positions, one entry per column.
    TFieldMaps &SourceFields();
    // The discovered columns: number, name, type text, length, precision, scale, mandatory flag.
    TODBCFieldDescs &FieldDescs();

    // --- Rows ----------------------------------------------------------------------------------

    // The current row: fill StrValue and ValueIsNull of every column, then ProcessRecord. A
    // database value that is empty text is not null; a text source's empty value is.
    TTrValues &Row();
    // Delivers the current row: counting, progress at intervals, record flags, the consumers and
    // the rejected-records file. A consumer may raise; the failure leaves the routine.
    void ProcessRecord();
    // Rows delivered from the current table, file or query.
    qint32 CurRecNo() const;
    // A table-level routine calls both when it starts: counters to 0, the first-row flags set.
    void ResetCounters();
    void SetFirstRecordInFile();
    // Flags the current row as the last of its file or table (and of the read, on the last source).
    void SetLastRecord();
    // The table or file being read is the last one of the read.
    bool IsLastSource() const;
    // The read is to stop: look at it between rows and stop before the next one.
    bool Aborted() const;
    // Stops the read, as a cancel does.
    void Abort();
    // Stops the read as failed: ReadData returns false, so the run that reads it fails. For a
    // failure the routine has logged itself.
    void FailRead();
    // A consumer rejected the row that ProcessRecord delivered last.
    bool RecordRejected() const;

    // --- Progress ------------------------------------------------------------------------------

    // The progress record. A database routine sets Max to the counted rows (0 without a count) and
    // Position to CurRecNo() + 1 after each row; ProcessRecord reports every few hundred rows.
    TStatusInfo &StatusInfo();
    // Rows between two progress reports (600 at the start of a read), for sources with slow rows.
    void SetUpdateFrequency(qint32 Rows);

    // --- Sources that wait for their rows (listeners, mailboxes) -------------------------------

    // Refreshes the progress texts and calls the progress handler now, as a wait loop does
    // between arrivals; a stop the handler asks for shows in Aborted().
    void ReportProgress();
    // The consumers rejected the row that ProcessRecord delivered last.
    bool RowRejected() const;
    // Before a sender is told that its row was taken: has the host put every row delivered so far
    // into its target (sent and committed), and taken the last one? (DataReader::onCommitRows.)
    bool CommitRows();
    // Says whether the coming rows belong to the last source of the read (the last message of a
    // mailbox), for the last-record flags.
    void SetLastSource(bool Value);
    // Text passed through the reader's variable replacement (OnReplaceVariables; the path macro
    // unless the host installed another); unchanged without one.
    QString ReplaceVariables(const QString &Text) const;

    // --- Statements ----------------------------------------------------------------------------

    // "select count(*) as rec_count from " the table or the select statement; logs the source.
    QString BuildCountStatement();
    // "select * from " the table, or the select statement; sets the progress record's Source.
    QString BuildSelectStatement();

    // --- Log -----------------------------------------------------------------------------------
    // Lines go out by the reader's log rule (its name first when the host asks for it). Counts in
    // them are written with FormatCount (foundation/ZelToolsStrings.h).

    void LogInformation(const QString &Message);
    void LogWarning(const QString &Message);
    void LogError(const QString &Message);
    // "Read first N records/lines/messages": the routine stopped at the row limit.
    void LogReadFirst(qint64 Count);
    // "Data Source has: N Record(s)", after a successful count.
    void LogRecordCount(qint64 Count);
    // "Cannot open source file ...", for a file that cannot be opened.
    void LogCannotOpenSource(const QString &Error);
    // Text with every password it carries shown as asterisks, for log lines and status texts that
    // name a connection.
    QString MaskPasswords(const QString &Text) const;

    // --- The reader's own text routines --------------------------------------------------------

    // Reads the current SourceFile as a text file with the configuration's text settings (a kind
    // that fetches its data into a temporary text file reads it with this).
    void ReadText();
    // Reads the rows a host application handed over (ApplicationSourceData).
    void ReadApplicationData();
    // The number of columns of a delimited text file, probed from its first lines.
    int EstimateTextColumns();

    // --- Client objects ------------------------------------------------------------------------

    // The family object of type T (a TSourceClient), created with T() on first use and kept by the
    // reader until it is destroyed; a constructor's exception leaves the routine.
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

private:
    TSourceClient *FindClient(std::type_index Type);
    TSourceClient &AddClient(std::type_index Type, std::unique_ptr<TSourceClient> Client);
    void ReleaseClient(std::type_index Type);

    TDataReader &FReader;
};

} // namespace ferrolin
