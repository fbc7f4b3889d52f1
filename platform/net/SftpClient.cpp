/*
 * Opens an SSH session over a TCP socket, logs in and lists remote folders through libssh2.
 * Connect repeats ConnectOnce, which goes through fixed stages: socket, handshake, host key,
 * log-in, SFTP start. The host key is checked before LogIn so that the password goes only to a
 * server whose key is known. The stages report failure by throwing, and Connect then releases
 * whatever was built through Disconnect. List needs the SFTP handle and so works only after a
 * successful Connect.
 */
#include "platform/net/SftpClient.h"

#include "foundation/ZelException.h"
#include "platform/net/NetSettings.h"
#include "platform/net/TcpConnect.h"

#include <QFile>

#include <libssh2.h>
#include <libssh2_sftp.h>

#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace ferrolin {

namespace {

void initialiseSsh()
{
    // libssh2_init sets up state for the whole process and is not thread-safe, so clients created
    // on several threads must share a single call.
    static std::once_flag once;
    std::call_once(once, [] { libssh2_init(0); });
}

bool transientSshError(int Error)
{
    // These codes mean that the connection broke or went silent. Other handshake errors, such as
    // finding no common algorithm, would come back the same on a new attempt.
    return Error == LIBSSH2_ERROR_SOCKET_RECV || Error == LIBSSH2_ERROR_SOCKET_SEND ||
           Error == LIBSSH2_ERROR_SOCKET_DISCONNECT || Error == LIBSSH2_ERROR_SOCKET_TIMEOUT ||
           Error == LIBSSH2_ERROR_TIMEOUT || Error == LIBSSH2_ERROR_BANNER_RECV;
}

// The password of the client that asks, for every prompt of a keyboard-interactive log-in.
void answerPrompts(const char *, int, const char *, int, int Count, const LIBSSH2_USERAUTH_KBDINT_PROMPT *,
                   LIBSSH2_USERAUTH_KBDINT_RESPONSE *Responses, void **Abstract)
{
    // LogIn stores the address of its local password in the session's abstract pointer before this
    // callback can run.
    const QByteArray *password = static_cast<const QByteArray *>(*Abstract);
    for (int i = 0; i < Count; ++i) {
        // libssh2 releases the response text itself with the session's allocator, which is free by
        // default, so it must come from malloc. The extra byte copies the NUL that ends a
        // QByteArray, and the length set below leaves it out.
        Responses[i].text = static_cast<char *>(std::malloc(static_cast<size_t>(password->size()) + 1));
        std::memcpy(Responses[i].text, password->constData(), static_cast<size_t>(password->size()) + 1);
        Responses[i].length = static_cast<unsigned int>(password->size());
    }
}

} // namespace

TSftpClient::TSftpClient()
{
    initialiseSsh();
}

TSftpClient::~TSftpClient()
{
    Disconnect();
}

QString TSftpClient::LastError() const
{
    char *message = nullptr;
    int length = 0;
    // The final 0 leaves the text owned by libssh2, so it is copied into the QString and not freed
    // here. The session must still exist when this is called.
    libssh2_session_last_error(FSession, &message, &length, 0);
    return message ? QString::fromUtf8(message, length) : QStringLiteral("unknown error");
}

void TSftpClient::Connect()
{
    if (Host.trimmed().isEmpty())
        throw EZelError(QStringLiteral("No SSH server is given"));
    if (Port <= 0 || Port > 65535)
        throw EZelError(QStringLiteral("The port %1 is not a valid port number").arg(Port));
    // With three attempts, the waits are 500 ms after the first failure and 1000 ms after the
    // second; the third failure is thrown to the caller.
    for (int attempt = 1;; ++attempt) {
        bool transient = false;
        try {
            ConnectOnce(transient);
            return;
        } catch (const EZelError &) {
            // Runs before the rethrow as well, so a failed Connect leaves no socket or session
            // behind.
            Disconnect();
            if (!transient || attempt >= Attempts)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500 * attempt));
    }
}

void TSftpClient::ConnectOnce(bool &Transient)
{
    // Calling Connect on a connected client drops the old connection first.
    Disconnect();
    Transient = false;
    const int timeOut = static_cast<int>(NetSettings().ClientTimeOut.count());
    // When this throws, ConnectTcp has already set Transient. The socket comes back non-blocking
    // and is switched to blocking mode next, to match the blocking session set up below.
    FSocket = ConnectTcp(Host, Port, NetSettings().ClientTimeOut, &Transient);
    ::fcntl(FSocket, F_SETFL, ::fcntl(FSocket, F_GETFL) & ~O_NONBLOCK);
    FSession = libssh2_session_init();
    if (!FSession)
        throw EZelError(QStringLiteral("The SSH session cannot be started"));
    libssh2_session_set_blocking(FSession, 1);
    libssh2_session_set_timeout(FSession, timeOut);
    const int handshake = libssh2_session_handshake(FSession, FSocket);
    if (handshake != 0) {
        // The later stages leave Transient false, so a refused key or log-in ends Connect at the
        // first attempt.
        Transient = transientSshError(handshake);
        throw EZelError(
            QStringLiteral("The SSH handshake with %1:%2 failed: %3").arg(Host).arg(Port).arg(LastError()));
    }
    CheckHostKey();
    LogIn();
    FSftp = libssh2_sftp_init(FSession);
    if (!FSftp)
        throw EZelError(QStringLiteral("The server %1 does not offer SFTP: %2").arg(Host, LastError()));
}

void TSftpClient::CheckHostKey()
{
    size_t keyLength = 0;
    int keyType = 0;
    const char *key = libssh2_session_hostkey(FSession, &keyLength, &keyType);
    if (!key)
        throw EZelError(QStringLiteral("The server %1 showed no host key").arg(Host));
    const char *hash = libssh2_hostkey_hash(FSession, LIBSSH2_HOSTKEY_HASH_SHA256);
    // The 32 bytes of the hash give 44 Base64 characters, the last one "="; dropping it leaves the
    // 43 that OpenSSH tools print, so the two can be compared by eye.
    const QString fingerprint =
        QStringLiteral("SHA256:") +
        QString::fromLatin1(QByteArray(hash, 32).toBase64(QByteArray::OmitTrailingEquals));
    const QString file = NetSettings().KnownHostsFile;
    LIBSSH2_KNOWNHOSTS *known = libssh2_knownhost_init(FSession);
    if (!known)
        throw EZelError(QStringLiteral("The known SSH host keys cannot be read"));
    // A file that is missing knows no host: the key is refused below.
    if (QFile::exists(file) && libssh2_knownhost_readfile(known, QFile::encodeName(file).constData(),
                                                          LIBSSH2_KNOWNHOST_FILE_OPENSSH) < 0) {
        libssh2_knownhost_free(known);
        throw EZelError(QStringLiteral("The known-hosts file %1 cannot be read").arg(file));
    }
    libssh2_knownhost *entry = nullptr;
    const QByteArray host = Host.toUtf8();
    // The port is passed along so that an entry written as [host]:port, the form used for ports
    // other than 22, can be found.
    const int check =
        libssh2_knownhost_checkp(known, host.constData(), Port, key, keyLength,
                                 LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW, &entry);
    // The entry found belongs to this collection and is gone after the call, so only the result
    // code is used from here on.
    libssh2_knownhost_free(known);
    switch (check) {
    case LIBSSH2_KNOWNHOST_CHECK_MATCH:
        return;
    case LIBSSH2_KNOWNHOST_CHECK_MISMATCH:
        throw EZelError(
            QStringLiteral("The host key of %1 port %2 (%3) differs from the one in %4: the server's key "
                           "changed, or another server answers. Not connecting.")
                .arg(Host)
                .arg(Port)
                .arg(fingerprint, file));
    case LIBSSH2_KNOWNHOST_CHECK_NOTFOUND:
        throw EZelError(
            QStringLiteral("The host key of %1 port %2 (%3) is not in %4. Check the key with the server's "
                           "administrator and add it to that file (for example with ssh-keyscan).")
                .arg(Host)
                .arg(Port)
                .arg(fingerprint, file));
    default:
        throw EZelError(QStringLiteral("The host key of %1 cannot be checked").arg(Host));
    }
}

void TSftpClient::LogIn()
{
    const QByteArray user = UserName.toUtf8();
    const QByteArray password = Password.toUtf8();
    // Asking for the list sends a log-in request without credentials. A null result therefore
    // means either an error or that the server has already let the user in, which the next check
    // tells apart.
    const char *offered =
        libssh2_userauth_list(FSession, user.constData(), static_cast<unsigned int>(user.size()));
    if (!offered) {
        if (libssh2_userauth_authenticated(FSession))
            return;
        throw EZelError(QStringLiteral("The server %1 offers no way to log in: %2").arg(Host, LastError()));
    }
    const QByteArrayList methods = QByteArray(offered).split(',');
    QStringList tried;
    // Methods run from key to password to keyboard-interactive. One that fails falls through to
    // the next, and the names gathered in tried go into the final error.
    if (!KeyFile.isEmpty() && methods.contains("publickey")) {
        tried << QStringLiteral("key %1").arg(KeyFile);
        // No public key file is given, so libssh2 derives the public key from the private one. The
        // password serves as the passphrase here.
        if (libssh2_userauth_publickey_fromfile_ex(
                FSession, user.constData(), static_cast<unsigned int>(user.size()), nullptr,
                QFile::encodeName(KeyFile).constData(), password.constData()) == 0)
            return;
    }
    if (methods.contains("password")) {
        tried << QStringLiteral("password");
        if (libssh2_userauth_password_ex(FSession, user.constData(), static_cast<unsigned int>(user.size()),
                                         password.constData(), static_cast<unsigned int>(password.size()),
                                         nullptr) == 0)
            return;
    }
    if (methods.contains("keyboard-interactive")) {
        tried << QStringLiteral("keyboard-interactive");
        *libssh2_session_abstract(FSession) = const_cast<QByteArray *>(&password);
        // The abstract pointer is needed only during this call. It is reset right after, because
        // it points to a local variable that ends with this method.
        const int rc = libssh2_userauth_keyboard_interactive_ex(
            FSession, user.constData(), static_cast<unsigned int>(user.size()), &answerPrompts);
        *libssh2_session_abstract(FSession) = nullptr;
        if (rc == 0)
            return;
    }
    throw EZelError(QStringLiteral("Log-in to %1 as %2 failed (tried: %3; the server offers: %4)")
                        .arg(Host, UserName,
                             tried.isEmpty() ? QStringLiteral("nothing") : tried.join(QStringLiteral(", ")),
                             QString::fromLatin1(offered)));
}

void TSftpClient::List(const QString &Directory, const std::function<bool(const TSftpEntry &)> &Entry)
{
    if (!FSftp)
        throw EZelError(QStringLiteral("Not connected to the SFTP server"));
    // An empty Directory lists ".", the folder in which the server starts the session.
    const QByteArray path = Directory.isEmpty() ? QByteArray(".") : Directory.toUtf8();
    LIBSSH2_SFTP_HANDLE *folder = libssh2_sftp_opendir(FSftp, path.constData());
    if (!folder)
        throw EZelError(QStringLiteral("Cannot open the folder %1: %2").arg(Directory, LastError()));
    QByteArray name(4096, '\0');
    QByteArray longName(4096, '\0');
    for (;;) {
        LIBSSH2_SFTP_ATTRIBUTES attributes{};
        const int length =
            libssh2_sftp_readdir_ex(folder, name.data(), static_cast<size_t>(name.size()), longName.data(),
                                    static_cast<size_t>(longName.size()), &attributes);
        // Zero marks the end of the folder, a negative value an error, and a positive one the
        // length of the name in bytes.
        if (length == 0)
            break;
        if (length < 0) {
            // The message is fetched before the handle is closed, since closing talks to the
            // server and may replace the session's last error.
            const QString error = LastError();
            libssh2_sftp_closedir(folder);
            throw EZelError(QStringLiteral("Reading the folder %1 failed: %2").arg(Directory, error));
        }
        TSftpEntry entry;
        entry.Name = QString::fromUtf8(name.constData(), length);
        entry.LongName = QString::fromUtf8(longName.constData());
        // A server may leave attributes out. Size and Modified then stay empty, so an unknown size
        // is not mistaken for 0.
        if (attributes.flags & LIBSSH2_SFTP_ATTR_SIZE)
            entry.Size = static_cast<qint64>(attributes.filesize);
        if (attributes.flags & LIBSSH2_SFTP_ATTR_ACMODTIME)
            entry.Modified = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(attributes.mtime), Qt::UTC);
        // A false result leaves the loop but not the method, so the folder handle is still closed
        // below.
        if (!Entry(entry))
            break;
    }
    libssh2_sftp_closedir(folder);
}

void TSftpClient::Disconnect()
{
    // Teardown runs in reverse order of creation, because the SFTP channel needs the session and
    // the session needs the socket. Each member is reset once released, so the method can be
    // called repeatedly or after a half-finished ConnectOnce.
    if (FSftp) {
        libssh2_sftp_shutdown(FSftp);
        FSftp = nullptr;
    }
    if (FSession) {
        libssh2_session_disconnect(FSession, "Normal Shutdown");
        libssh2_session_free(FSession);
        FSession = nullptr;
    }
    if (FSocket >= 0) {
        ::close(FSocket);
        FSocket = -1;
    }
}

} // namespace ferrolin
