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
        const int count = clients.Imap.Examine(connection.Logon.Database);
        if (count < 0) {
            Reader.LogError(QStringLiteral("Could not select mailbox:") + connection.Logon.Database);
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
    static const TSourceKind Kind = [] {
        TSourceKind Entry = MailSourceKind(dsImap, &ConnectIMAP);
        TSourceForm &form = Entry.Form;
        form.Caption = QStringLiteral("IMAP4");
        form.Order = 21;
        form.PageHeight = 90;
        form.Show({scPort, scEncryption, scLogon, scDatabase});
        form.Hide({scServerDropDown, scPerTableLimit, scSourceIs});
        form.ServerLabel = QStringLiteral("Host Name:");
        form.DatabaseLabel = QStringLiteral("Folder:");
        form.EditorDisables = true;
        form.Check(TSourceCheckField::Server, QStringLiteral("Please provide Server/Host name"));
        return Entry;
    }();
    return Kind;
}

} // namespace ferrolin
