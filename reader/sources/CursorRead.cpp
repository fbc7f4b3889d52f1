#include "reader/sources/CursorRead.h"

namespace ferrolin {

void LogCursorMessage(TDataReader &Reader, const TLogMessage &Message)
{
    if (Message.Status == QLatin1String("Error"))
        Reader.LogError(Message.MessageText);
    else if (Message.Status == QLatin1String("Warning"))
        Reader.LogWarning(Message.MessageText);
    else
        Reader.LogInformation(Message.MessageText);
}

qint64 CountedRecords(const TTrValue &Value)
{
    bool ok = false;
    const qint64 records = (QLatin1Char('0') + Value.StrValue.trimmed()).toLongLong(&ok);
    if (!ok)
        throw EZelError(QStringLiteral("The record count of the Data Source is no integer: ") +
                        Value.StrValue);
    return records;
}

void TakeColumnDescriptions(TDataReader &Reader, const TODBCFieldDescs &CursorDescs)
{
    TODBCFieldDescs &descs = Reader.FieldDescs;
    descs = CursorDescs;
    // The converters belong to the cursor, which is gone once the table is read.
    for (TODBCFieldDesc &desc : descs) {
        desc.GetData = nullptr;
        desc.Value.clear();
        desc.StrValue.clear();
    }
}

} // namespace ferrolin
