// The HL7 listener kind (dsHL7): a TCP listener for HL7 messages in the minimal lower-layer framing.
// Every message becomes a row of one column, "[Data]", and its sender gets the reply template
// (ResponseFile, variables replaced after the row went through) as acknowledgement, or an application
// reject when the target did not take the row. Connections are served on threads of their own; their
// messages wait in a queue that the read loop serves, so rows, consumers and log lines stay on the
// reader's thread.

#include "reader/RowSink.h"
#include "reader/sources/ListenerKinds.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "platform/net/Hl7Text.h"
#include "platform/net/MllpListener.h"
#include "platform/net/NetSettings.h"

#include <QFile>

namespace ferrolin {

namespace {

// The listener, kept by the reader and started anew by each read.
class THl7Server : public TSourceClient
{
public:
    TMllpListener Listener;
    // The reply template's bytes as read.
    QByteArray FTcpResponse;

    void Close() override { Listener.Stop(); }
};

// The reply to one message, in the message's character set.
QByteArray GetHL7Response(const TSourceSettings &Settings, const THl7Server &Server, const QString &Charset)
{
    return THl7Text::Encode(Settings.ReplaceVariables(AnsiToString(Server.FTcpResponse)), Charset);
}

// Delivers one message as a row; its reply.
QByteArray ProcessHL7Message(TSourceRead &Source, const THl7Server &Server, const TMllpMessage &Message)
{
    bool known = true;
    const QString charset = THl7Text::CharsetOf(Message.Data, known);
    if (!known)
        Source.LogWarning(
            QStringLiteral("The character set %1 of an HL7 message from %2 is not known; its text is read "
                           "in the code page %3")
                .arg(QString::fromLatin1(THl7Text::HeaderField(Message.Data, 18)), Message.Peer,
                     AnsiCodePageName()));
    TTrValue &value = Source.Row()[0];
    value.StrValue = THl7Text::Decode(Message.Data, charset);
    value.ValueIsNull = false;
    // The pass limits the messages (below).
    TRowSink(Source, TRowLimit::None).DeliverRow();
    // The reply acknowledges the message only once the target holds the row: a sender told so
    // does not send it again.
    if (!Source.CommitRows() || Source.RecordRejected())
        return THl7Text::Reject(Message.Data, QStringLiteral("Message not stored"));
    return GetHL7Response(Source, Server, charset);
}

void DefineHl7Columns(TSourceRead &Source)
{
    TRowSink sink(Source);
    sink.DefineColumns(1, TColumnNaming::Fixed, TColumnIds::FromOne);
    TODBCFieldDesc desc = TextColumn(QStringLiteral("STRING"), 100);
    desc.Mandatory = true;
    sink.DefineColumn(0, QStringLiteral("[Data]"), desc);
}

void ReadHL7(TSourceRead &Source)
{
    THl7Server &server = Source.Client<THl7Server>();
    DefineHl7Columns(Source);
    Source.ResetCounters();
    Source.SetFirstRecordInFile();

    const TReaderConnection &connection = Source.Connection();
    QFile response(connection.ResponseFile);
    if (connection.ResponseFile.isEmpty() || !response.exists()) {
        // Without its reply no sender would learn that its message arrived: nothing is listened to,
        // and the read has failed.
        Source.LogError(QStringLiteral("File not found: ") + connection.ResponseFile);
        Source.FailRead();
        Source.ReleaseClient<THl7Server>();
        return;
    }
    if (!response.open(QIODevice::ReadOnly))
        throw EZelError(QStringLiteral("Cannot read the response file %1: %2")
                            .arg(connection.ResponseFile, response.errorString()));
    server.FTcpResponse = response.readAll();
    response.close();

    const TNetSettings &settings = NetSettings();
    server.Listener.Start(connection.Logon.Server, connection.Logon.Port, settings.MaxHl7Frame,
                          settings.Hl7IdleTimeOut);
    Source.StatusInfo().Source =
        connection.Logon.Server + QLatin1Char(':') + QString::number(connection.Logon.Port);
    // The listener stops however the loop ends, a failing consumer too.
    struct TStopOnExit
    {
        THl7Server &Server;
        ~TStopOnExit() { Server.Listener.Stop(); }
    } stopOnExit{server};
    // The message limit ends the read.
    TRowSink limit(Source, TRowLimit::Messages, TLimitEnds::Read);
    for (;;) {
        // Every message that waits is served before the stop and the limit are looked at.
        while (auto exchange = server.Listener.Take(ListenerWaitStep)) {
            const TMllpMessage &message = exchange->Request;
            if (message.Refused) {
                Source.LogWarning(
                    QStringLiteral("An HL7 message of %1 bytes from %2 was refused: the limit is %3 bytes")
                        .arg(message.Size)
                        .arg(message.Peer)
                        .arg(settings.MaxHl7Frame));
                server.Listener.Answer(exchange,
                                       THl7Text::Reject(message.Data, QStringLiteral("Message too large")));
                continue;
            }
            if (Source.Aborted()) {
                server.Listener.Answer(exchange, QByteArray());
                continue;
            }
            QByteArray reply;
            try {
                reply = ProcessHL7Message(Source, server, message);
            } catch (...) {
                server.Listener.Answer(exchange, QByteArray());
                throw;
            }
            server.Listener.Answer(exchange, reply);
            if (limit.LimitReached()) {
                // Later messages, on any connection, get neither a row nor an answer.
                server.Listener.DropMessages = true;
                limit.ReadOn();
                break;
            }
        }
        if (ListenerPassEnds(Source))
            break;
    }
}

} // namespace

const TSourceKind &Hl7SourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry = ListenerSourceKind(dsHL7, &ReadHL7, true);
        entry.Keyword = QStringLiteral("HL7");
        entry.Image = 177;
        entry.DefineColumns = &DefineHl7Columns;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("HL7");
        form.Order = 22;
        form.PageHeight = 98;
        form.Show({scPort, scResponseFile});
        form.Hide({scPerTableLimit, scSourceIs});
        form.ServerLabel = QStringLiteral("Host Name:");
        form.EditorDisables = true;
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
