#pragma once

// The part of an FTP control exchange that libcurl does not speak: the HOST command of RFC 7151,
// which names the virtual host before the log-in. The connection is opened here, the server's
// greeting read and HOST sent; when the server takes it, the connection goes to libcurl, which
// reads the server's answer (220) as its greeting and logs in, with AUTH TLS first where TLS is
// asked for.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <chrono>

#include <sys/socket.h>

namespace ferrolin {

// One reply of an FTP server (RFC 959): its three-digit code and its text, the lines of a reply
// of several joined by line breaks.
struct TFtpReply
{
    int Code = 0;
    QByteArray Text;
};

enum class TFtpReplyParse
{
    Complete,
    // Data ends before the reply does.
    Incomplete,
    // Data holds no reply; Error says why.
    Invalid
};

// The reply at the start of Data, its lines ended by CR LF (or LF alone): Complete with Reply and
// Used (the reply's bytes with their line ends). Invalid for a first line that does not start
// with a code, a line longer than 8 KiB or a reply of more than 1,000 lines.
TFtpReplyParse ParseFtpReply(QByteArrayView Data, TFtpReply &Reply, qsizetype &Used, QString &Error);

// HOST's argument for a configured host: a name in its ASCII form, an IPv4 address as it is, an
// IPv6 address in brackets.
QByteArray FtpHostArgument(const QString &Host);

// Connects to Address (as libcurl would, for the control connection), reads the greeting and
// sends "HOST " + Argument. The connected socket once the server's answer starts with 220, its
// answer left unread; -1 with Error (the server's reply where it refused) otherwise. Every wait
// ends after TimeOut.
int OpenFtpWithHost(const sockaddr *Address, socklen_t Length, const QByteArray &Argument,
                    std::chrono::milliseconds TimeOut, QString &Error);

} // namespace ferrolin
