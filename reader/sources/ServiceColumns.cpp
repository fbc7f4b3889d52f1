#include "reader/sources/ServiceColumns.h"

#include "reader/RowSink.h"

namespace ferrolin {

void TakeServiceRow(TDataReader &Reader, const TTrValues &Values)
{
    TTrValues &row = Reader.Row();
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

void DeliverServiceRow(TDataReader &Reader, const TTrValues &Values, qint32 RunningNo, qint64 Total,
                       bool &Stop)
{
    const TReaderConnection &connection = Reader.Connection();
    const qint32 headerLines = qint32(connection.HeaderLines);
    if (RunningNo == 1) {
        if (!connection.IsTable) {
            TRowSink sink(Reader);
            sink.DefineColumns(qsizetype(Values.size()), TColumnNaming::Fixed, TColumnIds::FromOne);
            for (size_t i = 0; i < Values.size(); ++i)
                sink.DefineColumn(qsizetype(i), Values[i].FieldName.toUpper());
        }
        Reader.SetFirstRecordInFile();
        // Rows numbered below HeaderLines are skipped, so the maximum is what will be delivered and
        // the last-row flag falls on the last row.
        const qint64 delivered = Total > 0 ? Total - qMax(headerLines - 1, 0) : 0;
        Reader.StatusInfo().Max = qMax<qint64>(delivered, 0);
        if (Total > 0)
            Reader.LogRecordCount(Reader.StatusInfo().Max);
    }
    Stop = Reader.Aborted();
    if (RunningNo < headerLines)
        return;
    TakeServiceRow(Reader, Values);
    Stop = !TRowSink(Reader).DeliverRow();
}

} // namespace ferrolin
