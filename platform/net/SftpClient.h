#pragma once

// Folder listings over SFTP (libssh2). The server's host key must be in the known-hosts file
// (NetSettings().KnownHostsFile) for that host and port: an unknown key and a key that differs
// from the known one are refused, naming the key's fingerprint. Log-in by key (when a key file is
// given), password or keyboard-interactive, as the server offers; a connection that fails for a
// passing network reason is tried again a few times, a refused log-in or host key never.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

struct _LIBSSH2_SESSION;
struct _LIBSSH2_SFTP;

namespace ferrolin {

struct TSftpEntry
{
    QString Name;
    // The entry's line as a long listing shows it ("-rw-r--r-- 1 user group 12 Jan 1 10:00 name").
    QString LongName;
    std::optional<qint64> Size;
    std::optional<QDateTime> Modified;
};

class TSftpClient
{
public:
    QString Host;
    int Port = 22;
    QString UserName;
    QString Password;
    // A private key file for public-key log-in (Password unlocks it when it is protected); empty:
    // password and keyboard-interactive only.
    QString KeyFile;
    // Connection attempts for passing network failures (refused, unreachable, reset, timed out).
    int Attempts = 3;

    TSftpClient();
    ~TSftpClient();
    TSftpClient(const TSftpClient &) = delete;
    TSftpClient &operator=(const TSftpClient &) = delete;

    // Connects, checks the host key, logs in and starts SFTP. EZelError on failure.
    void Connect();
    // Calls Entry for each entry of Directory in the server's order until it returns false or the
    // folder ends. EZelError when the folder cannot be opened or read.
    void List(const QString &Directory, const std::function<bool(const TSftpEntry &)> &Entry);
    void Disconnect();

private:
    // One attempt; Transient tells whether a failure may pass when tried again.
    void ConnectOnce(bool &Transient);
    void CheckHostKey();
    void LogIn();
    QString LastError() const;

    int FSocket = -1;
    _LIBSSH2_SESSION *FSession = nullptr;
    _LIBSSH2_SFTP *FSftp = nullptr;
};

} // namespace ferrolin
