#include "reader/sources/ServiceColumns.h"

namespace ferrolin {

void DefineServiceColumn(TDataReader &Reader, qsizetype Index, const QString &Name, const QString &DataType,
                         qint32 Length)
{
    TTrValue &value = Reader.Row()[size_t(Index)];
    value.FieldID = qint32(Index + 1);
    value.FieldName = Name;
    value.ValueIsNull = false;
    Reader.SourceFields()[size_t(Index)].FieldName = Name;
    TODBCFieldDesc &desc = Reader.FieldDescs[size_t(Index)];
    desc.FieldNo = qint32(Index + 1);
    desc.FieldName = Name;
    desc.DataType = DataType;
    desc.Length = Length;
    desc.Precision = 0;
    desc.Scale = 0;
}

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

bool ServiceRowLimitReached(TDataReader &Reader)
{
    const TReaderConnection &connection = Reader.Connection();
    if (Reader.Aborted() || connection.ReadAllData ||
        Reader.CurRecNo() < qint32(connection.NoOfRecordsToRead))
        return false;
    Reader.LogReadFirst(connection.NoOfRecordsToRead);
    return true;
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
            Reader.SetArraysLength(qsizetype(Values.size()));
            for (size_t i = 0; i < Values.size(); ++i)
                DefineServiceColumn(Reader, qsizetype(i), Values[i].FieldName.toUpper(),
                                    QStringLiteral("WIDESTRING"), 20);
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
    Reader.ProcessRecord();
    Reader.StatusInfo().Position = Reader.CurRecNo();
    if (ServiceRowLimitReached(Reader))
        Stop = true;
    if (Reader.Aborted())
        Stop = true;
}

} // namespace ferrolin
