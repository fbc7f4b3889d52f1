// The IMAP4 mailbox kind (dsImap): one row per message of one folder (DataBase), read through
// IMAP4 without changing any message.

#include "reader/SourceKind.h"
#include "reader/sources/MailMessages.h"

#include "foundation/ZelException.h"

namespace ferrolin {

namespace {

void ConnectIMAP(TSourceReader &Reader)
{
    TMailClients &clients = Reader.Client<TMailClients>();
    clients.Imap.Disconnect();
    SetEmailFieldDefs(Reader);
    StartMailProtocolLog(Reader, clients, QStringLiteral("_imap"));
    const TReaderConnection &connection = Reader.Connection();
    clients.Imap.Host = connection.Server;
    clients.Imap.Port = connection.Port;
    clients.Imap.UserName = connection.UserName;
    clients.Imap.Password = connection.Password;
    clients.Imap.Tls = MailTlsFromSetting(connection.TLS);
    clients.Imap.Trace = clients.Trace.IsOpen() ? &clients.Trace : nullptr;
    Reader.StatusInfo().Source = connection.Server;
    try {
        clients.Imap.Connect();
        const int count = clients.Imap.Examine(connection.DataBase);
        if (count < 0) {
            Reader.LogError(QStringLiteral("Could not select mailbox:") + connection.DataBase);
            clients.FMessagesOnTheServer = 0;
            CopyMailProtocolLog(Reader, clients);
            return;
        }
        clients.FMessagesOnTheServer = count;
    } catch (const EZelError &error) {
        FailMailConnection(Reader, clients, error.message());
        return;
    }
    LogMessagesFound(Reader, clients);
}

} // namespace

const TSourceKind &ImapSourceKind()
{
    static const TSourceKind Kind = [] {
        TSourceKind Entry;
        Entry.Kind = dsImap;
        Entry.Drive = TSourceDrive::Messages;
        Entry.Place = TSourcePlace::Server;
        Entry.StatusPerRow = true;
        Entry.Read = [](TSourceReader &Reader) {
            ConnectIMAP(Reader);
            ReadMessages(Reader);
        };
        return Entry;
    }();
    return Kind;
}

} // namespace ferrolin
