// The event log kind (dsEventLog): one log, newest record first, one row of ten texts per record.

#include "reader/RowSink.h"
#include "reader/SourceRead.h"

#include "connectors/Eventlog.h"
#include "foundation/ZelToolsDates.h"

namespace ferrolin {

namespace {

// The order is a contract with ReadEventLog, which fills row[0] to row[9] by number: a name moved
// or added here needs the same change there.
constexpr const char *EventLogColumns[] = {"[LogName]",  "[ID]",   "[Type]",     "[DateTime]", "[Source]",
                                           "[Computer]", "[User]", "[Category]", "[RecNo]",    "[Message]"};

// Needs neither an open log nor the connection, so it serves both the read and the kind's
// DefineColumns entry.
void DefineEventLogColumns(TSourceRead &Source)
{
    TRowSink sink(Source);
    sink.DefineColumns(std::size(EventLogColumns), TColumnNaming::Fixed, TColumnIds::FromZero);
    for (size_t i = 0; i < std::size(EventLogColumns); ++i)
        sink.DefineColumn(qsizetype(i), QString::fromLatin1(EventLogColumns[i]));
}

// Defines the columns first, because the row is filled by fixed positions. It then opens the log,
// takes the range of record numbers and reads that range downwards, one record per row.
void ReadEventLog(TSourceRead &Source)
{
    const TReaderConnection &connection = Source.Connection();
    DefineEventLogColumns(Source);

    TEventLog log;
    // The log and the server are chosen before Open, which takes no arguments of its own.
    log.SetLog(connection.Logon.Database);
    log.SetServer(connection.Logon.Server);
    log.Open();
    // Both ends are taken once, before the loop, so records written during the read with higher
    // numbers are not picked up. With oldest 501 and newest 800, the loop runs from 800 down to
    // 501, at most 300 rows.
    const qint32 oldest = log.OldestRecID();
    const qint32 newest = log.NewerRecID();

    Source.ResetCounters();
    TStatusInfo &status = Source.StatusInfo();
    status.Source = connection.Logon.Server + QLatin1Char(':') + connection.Logon.Database;
    status.Max = log.EventCount();
    Source.LogRecordCount(log.EventCount());
    Source.LogInformation(QStringLiteral("Source Event Log is: ") + status.Source);
    TTrValues &row = Source.Row();
    // The log name is the same for each record and is set only here; the loop refills columns 1 to
    // 9 and relies on this one being left alone.
    row[0].StrValue = connection.Logon.Database;
    Source.SetFirstRecordInFile();
    TRowSink sink(Source);
    // When newest is below oldest, the loop does not run and no row is delivered.
    for (qint32 r = newest; r >= oldest; --r) {
        // The accessors below take no record number: they answer for the record read here, so this
        // call must come first in each pass.
        log.ReadEvent(r);
        row[1].StrValue = log.EventIDString();
        row[2].StrValue = log.EventTypeString();
        row[3].StrValue = DateTimeMsText(QDateTimeFromDateTime(log.EventTime()));
        row[4].StrValue = log.EventSource();
        row[5].StrValue = log.EventComputer();
        row[6].StrValue = log.EventUser();
        row[7].StrValue = QString::number(log.EventCategory());
        row[8].StrValue = QString::number(log.EventRecordNumber());
        row[9].StrValue = log.EventMessageText();
        // A refused row ends the read, and the older records are not read at all.
        if (!sink.DeliverRow())
            break;
    }
}

} // namespace

const TSourceKind &EventLogSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("EVENTLOG");
        entry.Editor.ColumnCommands = true;
        entry.Editor.ReloadsOnColumns = true;
        entry.Image = 179;
        entry.Kind = dsEventLog;
        entry.FixedColumnNames = true;
        entry.Drive = TSourceDrive::Once;
        entry.Read = &ReadEventLog;
        // The same function the read uses, so the columns defined without reading match those of a
        // real run.
        entry.DefineColumns = &DefineEventLogColumns;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("Windows Event Log");
        form.Order = 6;
        form.PageHeight = 70;
        form.Show({scDatabase});
        form.ServerLabel = QStringLiteral("Computer:");
        form.ServerIsThisComputer = true;
        form.DatabaseLabel = QStringLiteral("Log:");
        // Only the logs the journal has.
        form.DatabaseItems = {QStringLiteral("Application"), QStringLiteral("Security"),
                              QStringLiteral("System")};
        // The two fields checked are those ReadEventLog needs: Logon.Server for the computer and
        // Logon.Database for the log.
        form.Check(TSourceCheckField::Server, QStringLiteral("Please provide computer name"));
        form.Check(TSourceCheckField::DataBase, QStringLiteral("Please provide log type"));
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
