#pragma once

// A POP3 mailbox read through libcurl: the message count, the unique identifiers and whole
// messages, on one connection per session. Nothing is deleted or changed on the server.

#include "platform/net/CurlSession.h"
#include "platform/net/MailTls.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ferrolin {

class TPop3Client
{
public:
    QString Host;
    int Port = 110;
    QString UserName;
    QString Password;
    TMailTls Tls = TMailTls::None;
    // Lines sent and received (not owned; null: no trace).
    TProtocolTrace *Trace = nullptr;

    // Connects, logs in and counts the messages of the server's message list. EZelError on failure.
    int Connect();
    // The unique identifier of message Number (from 1), from the server's UIDL list; empty when the
    // server gives none.
    QString Uid(int Number);
    // Message Number (from 1) as the server sends it. EZelError on failure.
    QByteArray Retrieve(int Number);
    // Ends the session (QUIT).
    void Disconnect();
    bool Connected() const { return static_cast<bool>(FSession); }

private:
    QByteArray Url(const QString &Path) const;
    void Run(const char *What, QByteArray &Body);

    std::unique_ptr<TCurlSession> FSession;
    QStringList FUids;
    bool FUidsRead = false;
};

} // namespace ferrolin
