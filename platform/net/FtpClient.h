#pragma once

// Directory listings of an FTP server through libcurl, in plain FTP or FTP over TLS. When TLS is
// asked for, the control and the data connections are protected and a server that cannot give
// TLS fails the session: nothing goes in clear. With UseHostCommand every control connection
// starts with the HOST command (FtpControl.h), sent before TLS starts and before the log-in.

#include "platform/net/CurlSession.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace ferrolin {

class TFtpClient
{
public:
    enum class TSecurity
    {
        None,
        // TLS from the first byte (ftps://).
        Implicit,
        // AUTH TLS on the plain connection, which must succeed.
        Explicit
    };

    QString Host;
    int Port = 21;
    QString UserName;
    QString Password;
    TSecurity Security = TSecurity::None;
    bool Passive = true;
    // Active transfers: the local data port, or the range of ports to choose from (0: any).
    int DataPort = 0;
    int DataPortFrom = 0;
    int DataPortTo = 0;
    bool KeepAlive = false;
    // Names the virtual host (Host) with the HOST command before the log-in. Not over implicit
    // TLS, where the connection is TLS from its first byte: libcurl speaks it from there.
    bool UseHostCommand = false;

    // Connects and logs in. EZelError on failure.
    void Connect();
    // Changes to Directory (a path on the server; empty: the log-in folder). EZelError when the
    // server refuses.
    void ChangeDirectory(const QString &Directory);
    // The detailed (LIST) and the name-only (NLST) listing of the current folder, with Mask as the
    // command's argument (empty: none). EZelError on failure, and for a mask that holds line breaks.
    QByteArray List(const QString &Mask);
    QByteArray ListNames(const QString &Mask);
    void Disconnect();

private:
    QByteArray Url() const;
    QByteArray Listing(const char *Command, const QString &Mask, bool NamesOnly);
    // Runs the transfer set up on the session: its body. EZelError with Context (when not empty)
    // and the failure's text.
    QByteArray Perform(const QString &Context);
    // libcurl's socket callbacks: a control connection is opened with the HOST command and handed
    // over connected; other sockets are libcurl's own.
    static curl_socket_t OpenSocket(void *Self, curlsocktype Purpose, curl_sockaddr *Address);
    static int SocketOptions(void *Self, curl_socket_t Socket, curlsocktype Purpose);

    std::unique_ptr<TCurlSession> FSession;
    QString FDirectory;
    // The control connection opened with HOST that libcurl is about to take, and why the last one
    // could not be opened.
    curl_socket_t FHostSocket = CURL_SOCKET_BAD;
    QString FHostError;
};

} // namespace ferrolin
