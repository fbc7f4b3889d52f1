/*
 * Turns the rows a service client pushes into rows of the reader. Columns come either from the
 * service's field list, before the read, or from the first pushed row when the source is a query.
 * Each row not skipped is copied into the current row and then delivered, and the outcome goes
 * back to the client through Stop.
 */
#include "reader/sources/PushedRows.h"

#include "reader/RowSink.h"
#include "reader/sources/ServiceColumns.h"

namespace ferrolin {

void DeliverPushedRow(TSourceRead &Source, const TTrValues &Values, qint32 RunningNo, qint64 Total,
                      bool &Stop)
{
    const TReaderConnection &connection = Source.Connection();
    const qint32 headerLines = qint32(connection.HeaderLines);
    // This block runs before the HeaderLines test because row 1 may itself be skipped, yet a
    // query's columns and the progress maximum depend on it.
    if (RunningNo == 1) {
        if (!connection.IsTable) {
            TRowSink sink(Source);
            sink.DefineColumns(qsizetype(Values.size()), TColumnNaming::Fixed, TColumnIds::FromOne);
            for (size_t i = 0; i < Values.size(); ++i)
                sink.DefineColumn(qsizetype(i), Values[i].FieldName.toUpper());
        }
        Source.SetFirstRecordInFile();
        // Rows numbered below HeaderLines are skipped, so the maximum is what will be delivered and
        // the last-row flag falls on the last row.
        const qint64 delivered = Total > 0 ? Total - qMax(headerLines - 1, 0) : 0;
        // With Total 10 and HeaderLines 3, rows 3 to 10 are delivered and the maximum is 8;
        // HeaderLines 0 or 1 gives 10, and HeaderLines 12 gives -1, raised to 0.
        Source.StatusInfo().Max = qMax<qint64>(delivered, 0);
        if (Total > 0)
            Source.LogRecordCount(Source.StatusInfo().Max);
    }
    // Set before the skip, so that an abort also ends the read among skipped rows.
    Stop = Source.Aborted();
    if (RunningNo < headerLines)
        return;
    TakeServiceRow(Source, Values);
    Stop = !TRowSink(Source).DeliverRow();
}

void DefinePushedColumns(TSourceRead &Source, const TZELFieldDefs &Fields)
{
    // The service names its columns.
    TRowSink sink(Source);
    sink.DefineColumns(qsizetype(Fields.size()), TColumnNaming::Fixed, TColumnIds::FromOne);
    for (size_t i = 0; i < Fields.size(); ++i)
        sink.DefineColumn(qsizetype(i), Fields[i].FieldName.toUpper(),
                          TextColumn(Fields[i].DataType, Fields[i].Length));
}

} // namespace ferrolin
