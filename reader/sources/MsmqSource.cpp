// The message queue kind (dsMQ): every message waiting in one queue of an AMQP broker becomes a
// row of its label, body, priority, sent and arrival time. A message leaves the queue only once
// its row is final: written into the target for good (its load committed), dropped by the package,
// or kept in the rejected-records file. The others go back to the queue when the load is over, or
// when the reader's process or its connection ends.

#include "foundation/ZelAssert.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsStrings.h"
#include "platform/msmq/MessageQueue.h"
#include "reader/RowSink.h"
#include "reader/SourceKind.h"

#include <deque>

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

// The messages behind the rows delivered, in the order taken: each stays the reader's until its
// row is final, and what is not final at Close goes back to the queue.
class TQueueOriginals final : public TRowOriginals
{
public:
    explicit TQueueOriginals(std::unique_ptr<TMessageQueue> Queue)
        : FQueue(std::move(Queue))
    {}
    ~TQueueOriginals() override { Close(); }

    TMessageQueue &Queue() { return *FQueue; }

    // The row RecordNo, the next one, is made of the message Tag.
    void Taken(qint32 RecordNo, quint64 Tag)
    {
        FERROLIN_ASSERT(RecordNo == FFirst + qint32(FEntries.size()), "rows are numbered as they are taken");
        FEntries.push_back({Tag, TState::Held});
        // The broker answered the take after every acknowledgement sent before it.
        FUnconfirmed = 0;
    }

    void Return(qint32 RecordNo) override
    {
        if (TEntry *entry = Find(RecordNo); entry && entry->State != TState::Gone)
            entry->State = TState::Returned;
    }

    void Kept(qint32 RecordNo) override
    {
        if (TEntry *entry = Find(RecordNo); entry && entry->State == TState::Held)
            entry->State = TState::Kept;
    }

    void FinalUpTo(qint32 RecordNo) override { LetGo(RecordNo, true); }

    QString Close() override
    {
        if (FClosed)
            return QString();
        LetGo(FFirst + qint32(FEntries.size()) - 1, false);
        FClosed = true;
        QString problem;
        if (FUnconfirmed > 0)
            problem = FQueue->Confirm();
        const qint64 back = FLost + (problem.isEmpty() ? 0 : FUnconfirmed);
        FQueue->Close();
        if (back == 0)
            return QString();
        return QStringLiteral("%1 message(s) whose rows are final went back to the queue, as the broker "
                              "was not told in time%2; the next run reads them again")
            .arg(FormatCount(back), problem.isEmpty() ? QString() : QStringLiteral(" (") + problem + ')');
    }

private:
    enum class TState : char
    {
        Held,
        Kept,
        Returned,
        Gone
    };
    struct TEntry
    {
        quint64 Tag;
        TState State;
    };

    TEntry *Find(qint32 RecordNo)
    {
        const qint64 index = qint64(RecordNo) - FFirst;
        return index >= 0 && index < qint64(FEntries.size()) ? &FEntries[size_t(index)] : nullptr;
    }

    // Acknowledges the kept messages up to the row UpTo, and the held ones too with Held: those
    // before the first message that stays go in one acknowledgement, each after it alone.
    void LetGo(qint32 UpTo, bool Held)
    {
        quint64 upTo = 0;
        qint64 together = 0;
        bool alone = false;
        const qint32 last = std::min(UpTo, FFirst + qint32(FEntries.size()) - 1);
        for (qint32 no = FFirst; no <= last; ++no) {
            TEntry &entry = FEntries[size_t(no - FFirst)];
            if (entry.State == TState::Gone)
                continue;
            if (entry.State == TState::Returned || (entry.State == TState::Held && !Held)) {
                alone = true;
                continue;
            }
            entry.State = TState::Gone;
            if (alone) {
                Acknowledge(entry.Tag, false, 1);
            } else {
                upTo = entry.Tag;
                ++together;
            }
        }
        if (together > 0)
            Acknowledge(upTo, true, together);
        DropGone();
    }

    void Acknowledge(quint64 Tag, bool Multiple, qint64 Messages)
    {
        if (!FClosed && FQueue->Acknowledge(Tag, Multiple))
            FUnconfirmed += Messages;
        else
            FLost += Messages;
    }

    void DropGone()
    {
        while (!FEntries.empty() && FEntries.front().State == TState::Gone) {
            FEntries.pop_front();
            ++FFirst;
        }
    }

    std::unique_ptr<TMessageQueue> FQueue;
    std::deque<TEntry> FEntries;
    // The row of FEntries.front().
    qint32 FFirst = 1;
    // Messages acknowledged since the broker last answered, and those it could not be told of.
    qint64 FUnconfirmed = 0;
    qint64 FLost = 0;
    bool FClosed = false;
};

void ReadMSMQ(TSourceRead &Source)
{
    const TReaderConnection &connection = Source.Connection();
    DefineQueueColumns(Source);

    // Counted from 0 also when the reader read before: the rows' numbers are the originals'.
    Source.ResetCounters();
    auto held = std::make_unique<TQueueOriginals>(
        OpenMessageQueue(connection.QueueName, connection.Logon.UserName, connection.Logon.Password));
    // The reader holds the originals at least until this routine returns.
    TQueueOriginals &originals = *held;
    Source.HoldOriginals(std::move(held));

    Source.SetFirstRecordInFile();
    TTrValues &row = Source.Row();
    TRowSink sink(Source, TRowLimit::Messages);
    while (std::optional<TQueueMessage> message = originals.Queue().Take(ReceiveTimeoutMs)) {
        originals.Taken(Source.CurRecNo() + 1, message->Tag);
        SetText(row[0], message->Label);
        SetText(row[1], BodyText(message->Body));
        row[2].StrValue = QString::number(message->Priority);
        row[2].ValueIsNull = false;
        SetText(row[3], QueueTimeText(message->SentTime));
        SetText(row[4], QueueTimeText(message->ArrivedTime));
        if (!sink.DeliverRow())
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
