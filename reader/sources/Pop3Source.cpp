// The POP3 mailbox kind (dsEmail): one row per message of the mailbox, read through POP3.

#include "reader/SourceKind.h"
#include "reader/sources/MailMessages.h"

#include "foundation/ZelException.h"

namespace ferrolin {

namespace {

void ConnectPOP3(TSourceReader &Reader)
{
    TMailClients &clients = Reader.Client<TMailClients>();
    clients.Pop3.Disconnect();
    SetEmailFieldDefs(Reader);
    StartMailProtocolLog(Reader, clients, QStringLiteral("_pop"));
    const TReaderConnection &connection = Reader.Connection();
    clients.Pop3.Host = connection.Server;
    clients.Pop3.Port = connection.Port;
    clients.Pop3.UserName = connection.UserName;
    clients.Pop3.Password = connection.Password;
    clients.Pop3.Tls = MailTlsFromSetting(connection.TLS);
    clients.Pop3.Trace = clients.Trace.IsOpen() ? &clients.Trace : nullptr;
    Reader.StatusInfo().Source = connection.Server;
    try {
        clients.FMessagesOnTheServer = clients.Pop3.Connect();
    } catch (const EZelError &error) {
        FailMailConnection(Reader, clients, error.message());
        return;
    }
    LogMessagesFound(Reader, clients);
}

} // namespace

const TSourceKind &Pop3SourceKind()
{
    static const TSourceKind Kind = [] {
        TSourceKind Entry;
        Entry.Kind = dsEmail;
        Entry.Drive = TSourceDrive::Messages;
        Entry.Place = TSourcePlace::Server;
        Entry.StatusPerRow = true;
        Entry.Read = [](TSourceReader &Reader) {
            ConnectPOP3(Reader);
            ReadMessages(Reader);
        };
        return Entry;
    }();
    return Kind;
}

} // namespace ferrolin
