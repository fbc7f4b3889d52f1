#pragma once

// What the two mail kinds (POP3 and IMAP4) share: their client objects, the 28 message columns,
// the reading of the messages into rows and the copy of the protocol trace into the run log. The
// kinds' own files connect and count the messages; ReadMessages does the rest.

#include "platform/net/ImapClient.h"
#include "platform/net/Pop3Client.h"
#include "platform/net/ProtocolTrace.h"
#include "reader/SourceClient.h"
#include "reader/SourceRead.h"

namespace ferrolin {

// The mail family's client objects, kept by the reader across reads.
class TMailClients : public TSourceClient
{
public:
    TPop3Client Pop3;
    TImapClient Imap;
    TProtocolTrace Trace;
    // The number of messages found when connecting.
    int FMessagesOnTheServer = 0;

    void Close() override;
};

// The 28 columns of a message row.
void SetEmailFieldDefs(TSourceRead &Source);
// Starts a new protocol trace for the session (Suffix "_pop" or "_imap"), masking the logon.
void StartMailProtocolLog(TSourceRead &Source, TMailClients &Clients, const QString &Suffix);
// Copies the trace into the run log and deletes it.
void CopyMailProtocolLog(TSourceStatus &Status, TMailClients &Clients);
// Logs the outcome of counting: the number found, or that there is nothing to read.
void LogMessagesFound(TSourceStatus &Status, TMailClients &Clients);
// A failed connection: logged, nothing to read, the trace copied.
void FailMailConnection(TSourceRead &Source, TMailClients &Clients, const QString &Error);
// Reads the messages counted at connect time through the kind's client, one row each.
void ReadMessages(TSourceRead &Source);

// The steps both kinds take before they connect: the client closed, the columns named, a new trace
// (Suffix "_pop" or "_imap"), the client configured from the connection, the progress source set.
template<class TClient>
void PrepareMailSession(TSourceRead &Source, TMailClients &Clients, TClient &Client, const QString &Suffix)
{
    Client.Disconnect();
    SetEmailFieldDefs(Source);
    StartMailProtocolLog(Source, Clients, Suffix);
    const TReaderConnection &connection = Source.Connection();
    Client.Host = connection.Logon.Server;
    Client.Port = connection.Logon.Port;
    Client.UserName = connection.Logon.UserName;
    Client.Password = connection.Logon.Password;
    Client.Tls = MailTlsFromSetting(connection.Tls.Mode);
    Client.Trace = Clients.Trace.IsOpen() ? &Clients.Trace : nullptr;
    Source.StatusInfo().Source = connection.Logon.Server;
}

// The entry of a mail kind whose Connect routine connects and counts the messages.
TSourceKind MailSourceKind(TDataSourceType Kind, void (*Connect)(TSourceRead &Source));

} // namespace ferrolin
