/*
 * Supports ReadThroughCursor: cursor messages are logged by their status, a count's text becomes a
 * number, and field descriptions are copied so that they can outlive the cursor.
 */
#include "reader/sources/CursorRead.h"

namespace ferrolin {

void LogCursorMessage(TSourceStatus &Status, const TLogMessage &Message)
{
    if (Message.Status == QLatin1String("Error"))
        Status.LogError(Message.MessageText);
    else if (Message.Status == QLatin1String("Warning"))
        Status.LogWarning(Message.MessageText);
    else
        Status.LogInformation(Message.MessageText);
}

qint64 CountedRecords(const TTrValue &Value)
{
    bool ok = false;
    // The leading "0" makes an empty value count as 0, and "42" becomes "042", still 42 in base
    // ten; "-5" becomes "0-5" and fails.
    const qint64 records = (QLatin1Char('0') + Value.StrValue.trimmed()).toLongLong(&ok);
    if (!ok)
        throw EZelError(QStringLiteral("The record count of the Data Source is no integer: ") +
                        Value.StrValue);
    return records;
}

TODBCFieldDesc ColumnDescription(const TODBCFieldDesc &CursorDesc)
{
    TODBCFieldDesc desc = CursorDesc;
    // The converter belongs to the cursor, which is gone once the table is read.
    desc.GetData = nullptr;
    desc.Value.clear();
    desc.StrValue.clear();
    return desc;
}

} // namespace ferrolin
