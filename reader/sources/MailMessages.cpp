/*
 * Turns the messages of a mailbox into rows for both mail protocols. The Read routine built by
 * MailSourceKind runs the kind's Connect and then ReadMessages; the two share the TMailClients
 * object, and FMessagesOnTheServer carries the count from one to the other. A count of 0 makes
 * ReadMessages end the session without a row. Otherwise each message is fetched by number, parsed
 * as MIME and spread over the fixed columns and the attachment pairs. The protocol trace is opened
 * before connecting, and copied into the run log and removed when the session ends.
 */
#include "reader/sources/MailMessages.h"

#include "reader/RowSink.h"

#include "foundation/ZelException.h"
#include "foundation/ZelFileReader.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsIdentifiers.h"
#include "foundation/ZelToolsStrings.h"
#include "platform/net/MimeMessage.h"

#include <QFile>

namespace ferrolin {

namespace {

constexpr int MaxAttachments = 10;
// Must equal the number of entries in FixedColumns, as the attachment pairs follow them directly:
// 8 + 2 * 10 gives the 28 columns.
constexpr int FirstAttachmentField = 8;

struct TMailColumn
{
    const char *Name;
    const char *Type;
};

// ReadMessages fills these by position, 0 to 7, so a change of order here needs the same change
// there.
constexpr TMailColumn FixedColumns[] = {
    {"[EMail No]", "INTEGER"},    {"[UID]", "STRING"},
    {"[Date Sent]", "Date Time"}, {"[From]", "STRING"},
    {"[Priority]", "INTEGER"},    {"[Subject]", "STRING"},
    {"[Message]", "Memo"},        {"[Number of Attachments]", "INTEGER"},
};

void setValue(TTrValues &Row, int Index, const QString &Value)
{
    Row[Index].StrValue = Value;
    Row[Index].ValueIsNull = false;
}

void endSession(TSourceRead &Source, TMailClients &Clients, bool Pop3)
{
    // Disconnecting comes before the copy, which closes and removes the trace, so that whatever
    // the client traces while disconnecting still reaches the run log.
    if (Pop3)
        Clients.Pop3.Disconnect();
    else
        Clients.Imap.Disconnect();
    CopyMailProtocolLog(Source, Clients);
}

} // namespace

void TMailClients::Close()
{
    // The clients go first because they may hold a pointer to Trace, set by PrepareMailSession.
    Pop3.Disconnect();
    Imap.Disconnect();
    Trace.Remove();
}

void SetEmailFieldDefs(TSourceRead &Source)
{
    QStringList names;
    QStringList types;
    for (const TMailColumn &column : FixedColumns) {
        names << QLatin1String(column.Name);
        types << QLatin1String(column.Type);
    }
    for (int j = 1; j <= MaxAttachments; ++j) {
        // Pads to two digits, so j = 3 gives "[Attachments Names 03]" and "[Attachment 03]".
        const QString number = QStringLiteral("%1").arg(j, 2, 10, QLatin1Char('0'));
        names << QStringLiteral("[Attachments Names %1]").arg(number)
              << QStringLiteral("[Attachment %1]").arg(number);
        types << QStringLiteral("STRING") << QStringLiteral("Binary");
    }
    TRowSink sink(Source);
    sink.DefineColumns(names.size(), TColumnNaming::Unique, TColumnIds::FromOne);
    for (qsizetype i = 0; i < names.size(); ++i) {
        sink.DefineColumn(i, names.at(i), TextColumn(types.at(i), 0));
        Source.Row()[i].StrValue.clear();
    }
}

void StartMailProtocolLog(TSourceRead &Source, TMailClients &Clients, const QString &Suffix)
{
    QString error;
    // A trace that cannot be opened does not stop the read: PrepareMailSession then finds it
    // closed and gives the client a null trace.
    if (!Clients.Trace.Open(Suffix, error)) {
        Source.LogWarning(error);
        return;
    }
    // Has to happen before the client connects, since the logon is part of what gets traced.
    Clients.Trace.SetCredentials(Source.Connection().Logon.UserName, Source.Connection().Logon.Password);
}

void CopyMailProtocolLog(TSourceStatus &Status, TMailClients &Clients)
{
    Clients.Trace.Close();
    const QString name = Clients.Trace.FileName();
    // A failed connection reaches this routine twice, from the failure itself and from
    // ReadMessages; once the file is removed, the second call copies nothing.
    if (!name.isEmpty() && QFile::exists(name)) {
        try {
            TzelFileReader file(name, 1024 * 1024);
            file.Encoding = ftUTF8;
            file.SetLineTerminator(QStringLiteral("{CR}+{LF}"));
            file.StartReading();
            while (!file.Eof())
                Status.LogInformation(file.ReadLine());
        } catch (const EZelError &error) {
            Status.LogWarning(error.message());
        }
    }
    // Runs after a failed copy as well, so an unreadable trace is not left on disk.
    Clients.Trace.Remove();
}

void LogMessagesFound(TSourceStatus &Status, TMailClients &Clients)
{
    // Finding nothing is logged as an error but, unlike in FailMailConnection, the read is not
    // marked failed here.
    if (Clients.FMessagesOnTheServer <= 0) {
        Status.LogError(QStringLiteral("Could not find any Messages to read"));
        CopyMailProtocolLog(Status, Clients);
        return;
    }
    Status.LogInformation(
        QStringLiteral("There are : %1 Message(s) on the server").arg(Clients.FMessagesOnTheServer));
}

void FailMailConnection(TSourceRead &Source, TMailClients &Clients, const QString &Error)
{
    Source.LogError(QStringLiteral("Could not connect to the Server: ") + Error);
    // A mailbox that cannot be reached is a failed read, not an empty one.
    Source.FailRead();
    Source.ResetArrays();
    Clients.FMessagesOnTheServer = 0;
    CopyMailProtocolLog(Source, Clients);
}

void ReadMessages(TSourceRead &Source)
{
    TMailClients &clients = Source.Client<TMailClients>();
    const TReaderConnection &connection = Source.Connection();
    const bool pop3 = connection.ConnectionType == dsEmail;
    int count = clients.FMessagesOnTheServer;
    if (count <= 0) {
        endSession(Source, clients, pop3);
        return;
    }
    // A negative limit means no limit. Otherwise the smaller number wins: a limit of 50 with 20
    // messages reads 20. The comparison is made in 64 bits, so a large limit is not cut off before
    // it is narrowed to int.
    const qint64 limit = RowLimit(connection, TRowLimit::Messages);
    if (limit < 0) {
        Source.LogInformation(QStringLiteral("Reading all messages"));
    } else {
        count = static_cast<int>(qMin<qint64>(limit, count));
        Source.LogInformation(QStringLiteral("Reading first %1 message(s)").arg(FormatCount(count)));
    }
    Source.StatusInfo().Max = count;
    TTrValues &row = Source.Row();
    // The count above is the limit; the position is the message's number.
    TRowSink sink(Source, TRowLimit::None);
    try {
        // A cancel between two messages ends the read before the next one is fetched.
        for (int i = 1; i <= count && !Source.Aborted(); ++i) {
            Source.SetLastSource(i == count);
            QString uid;
            QByteArray content;
            if (pop3) {
                content = clients.Pop3.Retrieve(i);
                uid = clients.Pop3.Uid(i);
            } else {
                TImapClient::TMessage message = clients.Imap.Fetch(i);
                content = std::move(message.Content);
                uid = message.Uid;
            }
            const TMimeMessage message = TMimeMessage::Parse(content);
            // The row is reused, so without this a message with one attachment would still show
            // the second one of the message before. Unused columns end up empty, not NULL.
            for (TTrValue &value : row) {
                value.StrValue.clear();
                value.ValueIsNull = false;
            }
            setValue(row, 0, QString::number(i));
            setValue(row, 1, uid);
            setValue(row, 2,
                     message.Date.isValid() ? message.Date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                            : QString());
            setValue(row, 3, message.From);
            setValue(row, 4, QString::number(message.Priority));
            setValue(row, 5, message.Subject);
            int attachments = 0;
            if (!message.HasParts)
                setValue(row, 6, message.Body);
            for (const TMimePart &part : message.Parts) {
                if (part.Kind == TMimePart::TKind::Text) {
                    // Each text part overwrites the column, so with several of them the last one
                    // stays.
                    setValue(row, 6, part.Text);
                    continue;
                }
                ++attachments;
                // Comparing with exactly 11 logs the warning once per message. Counting goes on,
                // so a message with 12 attachments reports 12 in column 7 although ten are stored.
                if (attachments == MaxAttachments + 1)
                    Source.LogWarning(
                        QStringLiteral("The number of attachmensts is more than 10, skipping the rest"));
                if (attachments > MaxAttachments)
                    continue;
                // Each attachment takes two columns, name and content: the third goes to 12 and
                // 13, the tenth to 26 and 27, the last of the row.
                const int nameField = FirstAttachmentField + 2 * (attachments - 1);
                setValue(row, nameField, part.FileName);
                // The column is filled even when contents are not wanted; a fixed text then stands
                // in for the data.
                setValue(row, nameField + 1,
                         Source.ReadsFileContents() ? AnsiToString(part.Content)
                                                    : QStringLiteral("Binary Data..."));
            }
            setValue(row, 7, QString::number(attachments));
            sink.DeliverRow(i);
        }
    } catch (const EZelError &error) {
        // The messages after the failure are not read: the read has failed.
        Source.LogError(error.message());
        Source.FailRead();
    } catch (...) {
        // A stop that leaves the read still closes the session and keeps no trace behind.
        endSession(Source, clients, pop3);
        throw;
    }
    endSession(Source, clients, pop3);
}

TSourceKind MailSourceKind(TDataSourceType Kind, void (*Connect)(TSourceRead &Source))
{
    TSourceKind entry;
    entry.Kind = Kind;
    entry.FixedColumnNames = true;
    entry.DefineColumns = &SetEmailFieldDefs;
    entry.Drive = TSourceDrive::Messages;
    entry.Place = TSourcePlace::Server;
    entry.StatusPerRow = true;
    // Connect returns nothing to check: after a failure it handles itself, the count of 0 it
    // leaves makes ReadMessages just close the session.
    entry.Read = [Connect](TSourceRead &Source) {
        Connect(Source);
        ReadMessages(Source);
    };
    return entry;
}

} // namespace ferrolin
