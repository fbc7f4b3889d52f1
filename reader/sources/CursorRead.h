#pragma once

// The read routine of the sources read through a cursor with the ODBC cursor's contract
// (Connection, Statement, onWriteToLog, Prepare, ReadRecord, FieldDescs, Finish): the ODBC-family
// kinds through TODBCReader, the DBF kind through TDbfReader. One table or select statement per
// call: the count (when asked for), the select, the columns named by the column naming rule, and
// every row delivered until the source ends, the read is aborted or the row limit is reached.

#include "foundation/ZelException.h"
#include "reader/DataReader.h"

namespace ferrolin {

// The cursor's log lines go out by the reader's log rule, with the cursor's status.
void LogCursorMessage(TDataReader &Reader, const TLogMessage &Message);
// The row count a count statement delivered: "0" followed by the value, as an integer. A value
// that is no integer raises EZelError.
qint64 CountedRecords(const TTrValue &Value);
// The cursor's column descriptions for the reader, without the cursor's buffers and converters.
void TakeColumnDescriptions(TDataReader &Reader, const TODBCFieldDescs &CursorDescs);

template<class TCursor>
void ReadThroughCursor(TDataReader &Reader, TCursor &Cursor)
{
    Reader.ResetCounters();
    const TReaderConnection &c = Reader.Connection();
    Cursor.setConnection(c);
    Cursor.setOnWriteToLog([&Reader](const TLogMessage &Message) { LogCursorMessage(Reader, Message); });
    TStatusInfo &status = Reader.StatusInfo();
    const bool counting = Reader.CountNumberOfRecords;
    if (counting)
        Cursor.setStatement(Reader.BuildCountStatement());
    if (c.ConnectionType == dsDbf)
        Reader.LogInformation(QStringLiteral("Source Directory: ") + c.Directory);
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
            Reader.LogRecordCount(records);
            Cursor.Finish();
        } else {
            // The source may still be readable where its SQL cannot count (a subquery, say).
            Cursor.Finish();
            Reader.ResetArrays();
            Reader.LogWarning(QStringLiteral("Unable to determine number of records in the Data Source: "));
        }
    }
    Cursor.setStatement(Reader.BuildSelectStatement());
    if (!Cursor.Prepare()) {
        Cursor.Finish();
        Reader.ResetArrays();
        Reader.Abort();
        throw EZelError(QStringLiteral("Not able to read the data"));
    }
    const qsizetype columns = qsizetype(Cursor.FieldDescs.size());
    Reader.SetArraysLength(columns);
    TakeColumnDescriptions(Reader, Cursor.FieldDescs);
    TTrValues &row = Reader.Row();
    for (qsizetype i = 0; i < columns; ++i) {
        row[size_t(i)].FieldID = qint32(i);
        Reader.SetColumnName(i, Cursor.FieldDescs[size_t(i)].FieldName);
    }
    status.Position = 0;
    Reader.SetFirstRecordInFile();
    const bool limited = !c.ReadAllData;
    const quint32 limit = c.NoOfRecordsToRead;
    try {
        while (Cursor.ReadRecord(row) && !Reader.Aborted()) {
            status.Position = Reader.CurRecNo() + 1;
            Reader.ProcessRecord();
            // Tested after delivery: a limit of 0 still delivers the first row.
            if (limited && quint32(Reader.CurRecNo()) >= limit) {
                Reader.LogReadFirst(limit);
                Reader.Abort();
            }
        }
    } catch (...) {
        Cursor.Finish();
        Reader.UpdateStatus();
        throw;
    }
    Cursor.Finish();
    Reader.UpdateStatus();
}

} // namespace ferrolin
