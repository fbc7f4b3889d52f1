// The POP3 mailbox kind (dsEmail): one row per message of the mailbox, read through POP3.

#include "reader/sources/MailMessages.h"

#include "foundation/ZelException.h"

namespace ferrolin {

namespace {

void ConnectPOP3(TSourceReader &Reader)
{
    TMailClients &clients = Reader.Client<TMailClients>();
    PrepareMailSession(Reader, clients, clients.Pop3, QStringLiteral("_pop"));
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
    static const TSourceKind Kind = MailSourceKind(dsEmail, &ConnectPOP3);
    return Kind;
}

} // namespace ferrolin
