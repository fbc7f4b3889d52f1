#pragma once

// A small IMAP4rev1 client for reading one mailbox: log-in (with STARTTLS or TLS from the start),
// the mailbox opened read-only (EXAMINE), whole messages fetched with BODY.PEEK so that no flag
// changes, the list of mailboxes, log-out. Mailbox names are the program's text; they travel in
// IMAP's modified UTF-7.

#include "platform/net/MailTls.h"
#include "platform/net/ProtocolTrace.h"
#include "platform/net/TlsSocket.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace ferrolin {

class TImapClient
{
public:
    QString Host;
    int Port = 143;
    QString UserName;
    QString Password;
    TMailTls Tls = TMailTls::None;
    // Lines sent and received (not owned; null: no trace).
    TProtocolTrace *Trace = nullptr;

    struct TMessage
    {
        QString Uid;
        QByteArray Content;
    };

    // Connects and logs in. EZelError on failure, with the server's answer.
    void Connect();
    // Opens Mailbox read-only; its message count, or -1 when the server refuses the mailbox.
    int Examine(const QString &Mailbox);
    // Message Number (sequence number from 1) of the open mailbox. EZelError on failure.
    TMessage Fetch(int Number);
    // The names of the mailboxes the user sees.
    QStringList ListMailboxes();
    // Logs out (when connected) and closes the connection; never raises.
    void Disconnect();
    bool Connected() const { return FSocket.IsOpen(); }

    // IMAP's modified UTF-7 for mailbox names, both ways.
    static QByteArray EncodeMailboxName(const QString &Name);
    static QString DecodeMailboxName(const QByteArray &Name);
    // A string argument: quoted, or a literal when it holds line breaks or 8-bit bytes.
    static QByteArray QuoteArgument(const QByteArray &Value, bool &Literal);

private:
    // One response line with its literals; Literals[i] stands where the line holds "{i}".
    struct TResponse
    {
        QByteArray Line;
        std::vector<QByteArray> Literals;
    };
    struct TResult
    {
        QByteArray Status; // "OK", "NO", "BAD"
        QByteArray Text;
        std::vector<TResponse> Untagged;
    };

    // Sends a command (the tag is added) and reads until its tagged answer. Arguments that need a
    // literal are sent as one, waiting for the server's continuation.
    TResult Command(const QByteArray &Verb, const QList<QByteArray> &Arguments = {});
    TResponse ReadResponse();
    void SendLine(const QByteArray &Line);
    QByteArray ReadTracedLine();
    bool HasCapability(const QByteArray &Name) const;
    void ReadCapabilities(const TResult &Result);
    [[noreturn]] void Fail(const QString &What, const TResult &Result);

    TTlsSocket FSocket;
    int FTag = 0;
    QList<QByteArray> FCapabilities;
};

} // namespace ferrolin
