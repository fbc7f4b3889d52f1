// The POP3 mailbox kind (dsEmail): one row per message of the mailbox, read through POP3.

#include "reader/sources/MailMessages.h"

#include "foundation/ZelException.h"

namespace ferrolin {

namespace {

// Connect step that MailSourceKind receives for this kind. The session is prepared first, then
// Connect's result is kept in FMessagesOnTheServer, and only after that are the found messages
// logged. PrepareMailSession stands outside the try, so an error it raises goes to the caller and
// not to FailMailConnection.
void ConnectPOP3(TSourceRead &Source)
{
    TMailClients &clients = Source.Client<TMailClients>();
    PrepareMailSession(Source, clients, clients.Pop3, QStringLiteral("_pop"));
    try {
        clients.FMessagesOnTheServer = clients.Pop3.Connect();
    } catch (const EZelError &error) {
        // When Connect throws, FMessagesOnTheServer has not been assigned by this call, so the
        // function must leave before LogMessagesFound.
        FailMailConnection(Source, clients, error.message());
        return;
    }
    LogMessagesFound(Source, clients);
}

} // namespace

const TSourceKind &Pop3SourceKind()
{
    // Built once, on the first call; later calls return the same object.
    static const TSourceKind kind = [] {
        TSourceKind entry = MailSourceKind(dsEmail, &ConnectPOP3);
        entry.Keyword = QStringLiteral("POP3");
        entry.Image = 153;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("POP3");
        form.Order = 20;
        form.PageHeight = 70;
        form.Show({scPort, scEncryption, scLogon});
        form.Hide({scServerDropDown, scPerTableLimit, scSourceIs});
        form.ServerLabel = QStringLiteral("Host Name:");
        form.EditorDisables = true;
        form.Check(TSourceCheckField::Server, QStringLiteral("Please provide Server/Host name"));
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
