// The IMAP4 mailbox kind (dsImap): one row per message of one folder (DataBase), read through
// IMAP4 without changing any message.

#include "reader/sources/MailMessages.h"

#include "foundation/ZelException.h"

namespace ferrolin {

namespace {

// Leaves its result in FMessagesOnTheServer, which ReadMessages takes up next. A refused folder or
// an EZelError does not propagate: the read is marked failed, the count is set to 0, and
// ReadMessages then only ends the session.
void ConnectIMAP(TSourceRead &Source)
{
    TMailClients &clients = Source.Client<TMailClients>();
    PrepareMailSession(Source, clients, clients.Imap, QStringLiteral("_imap"));
    const TReaderConnection &connection = Source.Connection();
    try {
        clients.Imap.Connect();
        const int count = clients.Imap.Examine(connection.Logon.Database);
        // A negative count means the folder could not be selected; 0 is an opened folder without
        // messages and goes on to LogMessagesFound.
        if (count < 0) {
            Source.LogError(QStringLiteral("Could not select mailbox:") + connection.Logon.Database);
            Source.FailRead();
            clients.FMessagesOnTheServer = 0;
            CopyMailProtocolLog(Source, clients);
            return;
        }
        clients.FMessagesOnTheServer = count;
    } catch (const EZelError &error) {
        FailMailConnection(Source, clients, error.message());
        return;
    }
    LogMessagesFound(Source, clients);
}

} // namespace

const TSourceKind &ImapSourceKind()
{
    static const TSourceKind kind = [] {
        // MailSourceKind supplies the reading and the columns; the lines below add what is
        // particular to IMAP4.
        TSourceKind entry = MailSourceKind(dsImap, &ConnectIMAP);
        entry.Keyword = QStringLiteral("IMAP4");
        // The folders of the mailbox stand where a server's databases would.
        entry.ListDatabases = [](const TReaderConnection &C, QStringList &List, QString &) {
            // Listing is handed a connection, not a running read, so it uses a client of its own
            // and sets no protocol trace.
            TImapClient imap;
            imap.Host = C.Logon.Server;
            imap.Port = C.Logon.Port;
            imap.UserName = C.Logon.UserName;
            imap.Password = C.Logon.Password;
            imap.Tls = MailTlsFromSetting(C.Tls.Mode);
            // The session ends however the listing ends.
            struct TLogOut
            {
                TImapClient &Client;
                ~TLogOut() { Client.Disconnect(); }
            } logOut{imap};
            // Connecting comes after logOut exists, so a Connect that throws is followed by
            // Disconnect too; imap was declared first and so outlives logOut.
            imap.Connect();
            List = imap.ListMailboxes();
        };
        entry.Image = 194;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("IMAP4");
        form.Order = 21;
        form.PageHeight = 90;
        form.Show({scPort, scEncryption, scLogon, scDatabase});
        form.Hide({scServerDropDown, scPerTableLimit, scSourceIs});
        form.ServerLabel = QStringLiteral("Host Name:");
        form.DatabaseLabel = QStringLiteral("Folder:");
        form.EditorDisables = true;
        form.Check(TSourceCheckField::Server, QStringLiteral("Please provide Server/Host name"));
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
