#pragma once

// The read routine of the sources read through a cursor with the ODBC cursor's contract
// (Connection, Statement, onWriteToLog, Prepare, ReadRecord, FieldDescs, Finish): the ODBC-family
// kinds through TODBCReader, the DBF kind through TDbfReader. One table or select statement per
// call: the count (when asked for), the select, the columns named by the column naming rule, and
// every row delivered until the source ends, the read is aborted or the row limit is reached.

#include "foundation/ZelException.h"
#include "reader/RowSink.h"
#include "reader/SourceRead.h"

namespace ferrolin {

// The cursor's log lines go out by the reader's log rule, with the cursor's status.
void LogCursorMessage(TSourceStatus &Status, const TLogMessage &Message);
// The row count a count statement delivered: "0" followed by the value, as an integer. A value
// that is no integer raises EZelError.
qint64 CountedRecords(const TTrValue &Value);
// A cursor's column description for the reader, without the cursor's buffer and converter.
TODBCFieldDesc ColumnDescription(const TODBCFieldDesc &CursorDesc);

template<class TCursor>
void ReadThroughCursor(TSourceRead &Source, TCursor &Cursor)
{
    Source.ResetCounters();
    const TReaderConnection &c = Source.Connection();
    Cursor.setConnection(c);
    Cursor.setOnWriteToLog([&Source](const TLogMessage &Message) { LogCursorMessage(Source, Message); });
    TStatusInfo &status = Source.StatusInfo();
    const bool counting = Source.CountsRecords();
    if (counting)
        Cursor.setStatement(Source.BuildCountStatement());
    if (c.ConnectionType == dsDbf)
        Source.LogInformation(QStringLiteral("Source Directory: ") + c.Directory);
    status.Max = 0;
    if (counting) {
        if (Cursor.Prepare()) {
            TTrValues count(1);
            qint64 records = 0;
            try {
                if (Cursor.ReadRecord(count))
                    records = CountedRecords(count[0]);
            } catch (...) {
                Cursor.Finish();
                throw;
            }
            status.Max = records;
            Source.LogRecordCount(records);
            Cursor.Finish();
        } else {
            // The source may still be readable where its SQL cannot count (a subquery, say).
            Cursor.Finish();
            Source.ResetArrays();
            Source.LogWarning(QStringLiteral("Unable to determine number of records in the Data Source: "));
        }
    }
    Cursor.setStatement(Source.BuildSelectStatement());
    if (!Cursor.Prepare()) {
        Cursor.Finish();
        Source.ResetArrays();
        Source.Abort();
        throw EZelError(QStringLiteral("Not able to read the data"));
    }
    // The row limit ends the read: no further table is read.
    TRowSink sink(Source, TRowLimit::Records, TLimitEnds::Read);
    const qsizetype columns = qsizetype(Cursor.FieldDescs.size());
    sink.DefineColumns(columns, TColumnNaming::Rule, TColumnIds::FromZero);
    for (qsizetype i = 0; i < columns; ++i)
        sink.DefineColumn(i, Cursor.FieldDescs[size_t(i)].FieldName,
                          ColumnDescription(Cursor.FieldDescs[size_t(i)]));
    TTrValues &row = Source.Row();
    status.Position = 0;
    Source.SetFirstRecordInFile();
    try {
        while (!Source.Aborted() && Cursor.ReadRecord(row) && sink.DeliverRow()) {
        }
    } catch (...) {
        Cursor.Finish();
        Source.UpdateStatus();
        throw;
    }
    Cursor.Finish();
    Source.UpdateStatus();
}

} // namespace ferrolin
