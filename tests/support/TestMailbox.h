#pragma once

// A mailbox of its own for one test on the Dovecot test server (tests/servers/dovecot-start.sh):
// the maildir of user Name, emptied when made, to which the test adds messages.

#include "TestServers.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace ferrolin::test {

class TTestMailbox
{
public:
    // Server is one of the dovecot facts ("dovecot-imap", ...); its database is the mail folder.
    TTestMailbox(const ServerInfo &Server, const QString &Name)
        : FRoot(Server.database + QLatin1Char('/') + Name)
    {
        QDir(FRoot).removeRecursively();
        for (const char *sub : {"", "/Maildir", "/Maildir/cur", "/Maildir/new", "/Maildir/tmp"}) {
            const QString folder = FRoot + QLatin1String(sub);
            QDir().mkpath(folder);
            // The server's own user moves the messages and writes its index here.
            QFile::setPermissions(
                folder, QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser |
                            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
        }
    }

    // Adds a message (its bytes as sent); messages keep the order in which they were added.
    void Add(const QByteArray &Message)
    {
        QFile file(
            QStringLiteral("%1/Maildir/new/%2.M%3.ferrolin").arg(FRoot).arg(1700000000 + FCount).arg(FCount));
        ++FCount;
        if (file.open(QIODevice::WriteOnly))
            file.write(Message);
    }

    // The names of the message files the server moved to cur/ (with their flags after ":2,").
    QStringList SeenFiles() const
    {
        return QDir(FRoot + QStringLiteral("/Maildir/cur")).entryList(QDir::Files);
    }

private:
    QString FRoot;
    int FCount = 0;
};

} // namespace ferrolin::test
