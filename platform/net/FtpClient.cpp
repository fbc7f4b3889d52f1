/*
 * Drives FTP listings by giving libcurl a URL and options for one transfer after another on a kept
 * session. Connect must come first: it builds the session and logs in with a transfer that has no
 * body. ChangeDirectory and the listings then reuse that session, with the folder held in
 * FDirectory and written into the URL anew. When the HOST command is wanted, two socket callbacks
 * open the control connection through OpenFtpWithHost and hand it to libcurl already connected.
 */
#include "platform/net/FtpClient.h"

#include "foundation/ZelException.h"
#include "platform/net/FtpControl.h"
#include "platform/net/NetSettings.h"

#include <QUrl>

#include <netinet/in.h>

namespace ferrolin {

namespace {

// The port a socket address names.
int PortOf(const sockaddr &Address)
{
    // Socket addresses hold the port in network byte order, so it is swapped to the host's order
    // before it is compared with Port.
    if (Address.sa_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(Address).sin_port);
    if (Address.sa_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(Address).sin6_port);
    // Matches no port that Connect accepts, so such an address gets a plain socket.
    return -1;
}

} // namespace

curl_socket_t TFtpClient::OpenSocket(void *Self, curlsocktype Purpose, curl_sockaddr *Address)
{
    auto *client = static_cast<TFtpClient *>(Self);
    // The data connections of passive transfers go to other ports.
    if (Purpose != CURLSOCKTYPE_IPCXN || PortOf(Address->addr) != client->Port)
        return ::socket(Address->family, Address->socktype, Address->protocol);
    const int socket = OpenFtpWithHost(&Address->addr, Address->addrlen, FtpHostArgument(client->Host),
                                       NetSettings().ClientTimeOut, client->FHostError);
    // libcurl learns only that there is no socket; the reason waits in FHostError for Perform.
    if (socket < 0)
        return CURL_SOCKET_BAD;
    // Lets SocketOptions, which libcurl calls next, tell this socket from the ones that still have
    // to be connected.
    client->FHostSocket = socket;
    return socket;
}

int TFtpClient::SocketOptions(void *Self, curl_socket_t Socket, curlsocktype)
{
    auto *client = static_cast<TFtpClient *>(Self);
    if (Socket != client->FHostSocket)
        return CURL_SOCKOPT_OK;
    // Forgotten once handed over, because the system reuses descriptor numbers and a later data
    // socket could get the same one.
    client->FHostSocket = CURL_SOCKET_BAD;
    return CURL_SOCKOPT_ALREADY_CONNECTED;
}

QByteArray TFtpClient::Perform(const QString &Context)
{
    // A reason left from an earlier attempt must not explain a failure of this one.
    FHostError.clear();
    QByteArray body;
    QString error;
    if (FSession->Perform(body, error))
        return body;
    // The HOST exchange says what went wrong better than libcurl's connection error.
    if (!FHostError.isEmpty())
        error = FHostError;
    throw EZelError(Context.isEmpty() ? error : Context + QStringLiteral(": ") + error);
}

QByteArray TFtpClient::Url() const
{
    // toAce gives nothing for a name it cannot convert, an IPv6 address among them; the text is
    // then used as it stands.
    QByteArray host = QUrl::toAce(Host);
    if (host.isEmpty())
        host = Host.toUtf8();
    // An IPv6 address needs brackets, or its colons would run into the one before the port.
    if (host.contains(':'))
        host = '[' + host + ']';
    QByteArray url = QByteArray(Security == TSecurity::Implicit ? "ftps://" : "ftp://") + host + ':' +
                     QByteArray::number(Port) + '/';
    // Each folder of the path becomes one CWD; an absolute path starts at the root ("%2F").
    QString directory = FDirectory;
    if (directory.startsWith(QLatin1Char('/'))) {
        url += "%2F";
        directory.remove(0, 1);
    }
    // "/pub/new files" ends up as %2Fpub/new%20files/ after the port. The closing slash makes
    // libcurl treat the last part as a folder rather than a file.
    for (const QString &segment : directory.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        url += TCurlSession::EncodeSegment(segment) + '/';
    return url;
}

void TFtpClient::Connect()
{
    // Any earlier session goes first, so a failed check below leaves the client disconnected.
    Disconnect();
    if (Host.trimmed().isEmpty())
        throw EZelError(QStringLiteral("No FTP server is given"));
    if (Port <= 0 || Port > 65535)
        throw EZelError(QStringLiteral("The port %1 is not a valid port number").arg(Port));
    FSession = std::make_unique<TCurlSession>();
    FSession->SetLogon(UserName, Password);
    // CURLUSESSL_ALL fails the transfer when the server refuses TLS, instead of going on in clear.
    FSession->Set(CURLOPT_USE_SSL,
                  static_cast<long>(Security == TSecurity::Explicit ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    if (Security == TSecurity::Explicit)
        FSession->Set(CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
    FSession->Set(CURLOPT_FTP_USE_EPSV, 1L);
    if (!Passive) {
        // "-" means the local address of the control connection. Ports 5000 to 5010 give
        // "-:5000-5010", a single port 5000 gives "-:5000". A valid range wins over DataPort.
        QByteArray port = "-";
        if (DataPortFrom > 0 && DataPortTo >= DataPortFrom)
            port += ':' + QByteArray::number(DataPortFrom) + '-' + QByteArray::number(DataPortTo);
        else if (DataPort > 0)
            port += ':' + QByteArray::number(DataPort);
        FSession->Set(CURLOPT_FTPPORT, port.constData());
    }
    FSession->Set(CURLOPT_TCP_KEEPALIVE, KeepAlive ? 1L : 0L);
    if (UseHostCommand && Security != TSecurity::Implicit) {
        FSession->Set(CURLOPT_OPENSOCKETFUNCTION, &TFtpClient::OpenSocket);
        // The session keeps this pointer, so the client must not be moved while it is connected.
        FSession->Set(CURLOPT_OPENSOCKETDATA, this);
        FSession->Set(CURLOPT_SOCKOPTFUNCTION, &TFtpClient::SocketOptions);
        FSession->Set(CURLOPT_SOCKOPTDATA, this);
    }
    FDirectory.clear();
    // A transfer without a body: connect, log in, and keep the connection for what follows.
    FSession->Set(CURLOPT_URL, Url().constData());
    FSession->Set(CURLOPT_NOBODY, 1L);
    try {
        Perform(QString());
    } catch (const EZelError &) {
        // Without a session, later calls report that there is no connection.
        FSession.reset();
        throw;
    }
}

void TFtpClient::ChangeDirectory(const QString &Directory)
{
    if (!FSession)
        throw EZelError(QStringLiteral("Not connected to the FTP server"));
    if (Directory.contains(QLatin1Char('\r')) || Directory.contains(QLatin1Char('\n')))
        throw EZelError(QStringLiteral("The folder name holds a line break"));
    // Set before Url() reads it. The path is not joined to the previous folder: "b" after "a"
    // means b in the log-in folder, not a/b.
    FDirectory = Directory;
    FSession->ResetRequest();
    FSession->Set(CURLOPT_URL, Url().constData());
    FSession->Set(CURLOPT_NOBODY, 1L);
    Perform(QStringLiteral("Cannot change to the folder %1").arg(Directory));
}

QByteArray TFtpClient::Listing(const char *Command, const QString &Mask, bool NamesOnly)
{
    if (!FSession)
        throw EZelError(QStringLiteral("Not connected to the FTP server"));
    // The mask goes to the server as the command's argument: a line break would start a command.
    if (Mask.contains(QLatin1Char('\r')) || Mask.contains(QLatin1Char('\n')) || Mask.contains(QChar(0)))
        throw EZelError(QStringLiteral("The files mask holds a line break"));
    // Also undoes the NOBODY that Connect and ChangeDirectory set, without which no listing would
    // be returned.
    FSession->ResetRequest();
    FSession->Set(CURLOPT_URL, Url().constData());
    FSession->Set(CURLOPT_DIRLISTONLY, NamesOnly ? 1L : 0L);
    const QByteArray command =
        Mask.isEmpty() ? QByteArray(Command) : QByteArray(Command) + ' ' + Mask.toUtf8();
    // Replaces the command libcurl would send: the mask *.csv gives "NLST *.csv".
    FSession->Set(CURLOPT_CUSTOMREQUEST, command.constData());
    return Perform(QStringLiteral("The listing failed"));
}

QByteArray TFtpClient::List(const QString &Mask)
{
    return Listing("LIST", Mask, false);
}

QByteArray TFtpClient::ListNames(const QString &Mask)
{
    return Listing("NLST", Mask, true);
}

void TFtpClient::Disconnect()
{
    FSession.reset();
}

} // namespace ferrolin
