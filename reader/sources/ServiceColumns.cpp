#include "reader/sources/ServiceColumns.h"

#include "reader/RowSink.h"

namespace ferrolin {

void TakeServiceRow(TSourceRead &Source, const TTrValues &Values)
{
    TTrValues &row = Source.Row();
    for (size_t i = 0; i < row.size(); ++i) {
        if (i < Values.size()) {
            row[i].StrValue = Values[i].StrValue;
            row[i].ValueIsNull = Values[i].ValueIsNull;
        } else {
            row[i].StrValue.clear();
            row[i].ValueIsNull = true;
        }
    }
}

} // namespace ferrolin

namespace ferrolin {

void DeliverServiceRow(TSourceRead &Source, const TTrValues &Values, qint32 RunningNo, qint64 Total,
                       bool &Stop)
{
    const TReaderConnection &connection = Source.Connection();
    const qint32 headerLines = qint32(connection.HeaderLines);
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
        Source.StatusInfo().Max = qMax<qint64>(delivered, 0);
        if (Total > 0)
            Source.LogRecordCount(Source.StatusInfo().Max);
    }
    Stop = Source.Aborted();
    if (RunningNo < headerLines)
        return;
    TakeServiceRow(Source, Values);
    Stop = !TRowSink(Source).DeliverRow();
}

} // namespace ferrolin
