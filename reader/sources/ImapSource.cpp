// The IMAP4 mailbox kind (dsImap): one row per message of one folder (DataBase), read through
// IMAP4 without changing any message.

#include "reader/sources/MailMessages.h"

#include "foundation/ZelException.h"

namespace ferrolin {

namespace {

void ConnectIMAP(TSourceReader &Reader)
{
    TMailClients &clients = Reader.Client<TMailClients>();
    PrepareMailSession(Reader, clients, clients.Imap, QStringLiteral("_imap"));
    const TReaderConnection &connection = Reader.Connection();
    try {
        clients.Imap.Connect();
        const int count = clients.Imap.Examine(connection.DataBase);
        if (count < 0) {
            Reader.LogError(QStringLiteral("Could not select mailbox:") + connection.DataBase);
            Reader.FailRead();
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
    static const TSourceKind Kind = MailSourceKind(dsImap, &ConnectIMAP);
    return Kind;
}

} // namespace ferrolin
