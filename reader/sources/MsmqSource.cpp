// The message queue kind (dsMQ): every message waiting in one queue of an AMQP broker becomes a
// row of its label, body, priority, sent and arrival time. A message leaves the queue only once
// its row has been accepted: a rejected row, a failed run or a cancel leaves it waiting.

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "platform/msmq/MessageQueue.h"
#include "reader/RowSink.h"
#include "reader/SourceKind.h"

namespace ferrolin {

namespace {

// The wait for the next message; a queue silent for this long has been read.
constexpr int ReceiveTimeoutMs = 1000;

// The system's date and time text; empty for a time the queue does not know.
QString QueueTimeText(const QDateTime &Time)
{
    if (!Time.isValid())
        return QString();
    const TFormatSettings &settings = RegionalSettings();
    return settings.Locale.toString(Time.toLocalTime(),
                                    settings.ShortDateFormat + QLatin1Char(' ') + settings.LongTimeFormat);
}

// Text bodies as they are, byte bodies as two hexadecimal digits per byte.
QString BodyText(const QVariant &Body)
{
    if (Body.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(Body.toByteArray().toHex().toUpper());
    return Body.toString();
}

void SetText(TTrValue &Value, const QString &Text)
{
    Value.StrValue = Text;
    Value.ValueIsNull = Text.isEmpty();
}

void DefineQueueColumns(TSourceRead &Source)
{
    const char *const columns[][2] = {{"[Label]", "STRING"},
                                      {"[Body]", "STRING"},
                                      {"[Priority]", "INTEGER"},
                                      {"[Sent Time]", "DATE"},
                                      {"[Arrive Time]", "DATE"}};
    TRowSink sink(Source);
    sink.DefineColumns(std::size(columns), TColumnNaming::Unique, TColumnIds::FromOne);
    for (qsizetype i = 0; i < qsizetype(std::size(columns)); ++i)
        sink.DefineColumn(i, QLatin1String(columns[i][0]), TextColumn(QLatin1String(columns[i][1]), 0));
}

void ReadMSMQ(TSourceRead &Source)
{
    const TReaderConnection &connection = Source.Connection();
    DefineQueueColumns(Source);

    std::unique_ptr<TMessageQueue> queue =
        OpenMessageQueue(connection.QueueName, connection.Logon.UserName, connection.Logon.Password);
    // The queue is closed however the read ends: what was taken and not accepted goes back.
    struct TCloser
    {
        TMessageQueue &Queue;
        ~TCloser() { Queue.Close(); }
    } closer{*queue};

    // Counted from 0 also when the reader read before.
    Source.ResetCounters();
    Source.SetFirstRecordInFile();
    TTrValues &row = Source.Row();
    TRowSink sink(Source, TRowLimit::Messages);
    while (std::optional<TQueueMessage> message = queue->Take(ReceiveTimeoutMs)) {
        SetText(row[0], message->Label);
        SetText(row[1], BodyText(message->Body));
        row[2].StrValue = QString::number(message->Priority);
        row[2].ValueIsNull = false;
        SetText(row[3], QueueTimeText(message->SentTime));
        SetText(row[4], QueueTimeText(message->ArrivedTime));
        const bool readOn = sink.DeliverRow();
        if (!Source.RecordRejected())
            queue->Acknowledge();
        if (!readOn)
            break;
    }
}

} // namespace

const TSourceKind &MsmqSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Kind = dsMQ;
        entry.FixedColumnNames = true;
        entry.Drive = TSourceDrive::Tables;
        entry.Read = &ReadMSMQ;
        entry.DefineColumns = &DefineQueueColumns;
        entry.Keyword = QStringLiteral("MSMQ");
        entry.Image = 224;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("MS MQ");
        form.Order = 31;
        form.Page = TSourcePage::Queue;
        form.PageHeight = 70;
        form.Hide({scBuildSql, scPerTableLimit});
        form.EditorDisables = true;
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
