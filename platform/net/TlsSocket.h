#pragma once

// A blocking TCP client connection that can be protected with TLS from the start or later
// (STARTTLS). The server's certificate is always checked against the trusted authorities
// (NetSettings().CaFile, else the system's store) and the host name; TLS 1.2 or newer. Every wait
// ends after the client time-out.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

struct ssl_ctx_st;
struct ssl_st;

namespace ferrolin {

class TTlsSocket
{
public:
    TTlsSocket();
    ~TTlsSocket();
    TTlsSocket(const TTlsSocket &) = delete;
    TTlsSocket &operator=(const TTlsSocket &) = delete;

    // Connects to Host:Port. EZelError on failure.
    void Connect(const QString &Host, int Port);
    // Starts TLS on the open connection, checking the certificate against Host. EZelError on failure.
    void StartTls();
    void Close();
    bool IsOpen() const { return FSocket >= 0; }
    bool IsEncrypted() const { return FSsl != nullptr; }

    // One line without its CR LF. EZelError when the connection ends or the wait times out first,
    // or when the line grows past MaxLine bytes.
    QByteArray ReadLine(qsizetype MaxLine = 1024 * 1024);
    // Exactly Count bytes. EZelError as ReadLine.
    QByteArray ReadBytes(qsizetype Count);
    void Write(const QByteArray &Data);

    std::chrono::milliseconds TimeOut;

private:
    // Fills FBuffer with what arrives next; EZelError at the end of the connection or the time-out.
    void Receive();
    void WaitFor(bool Writing);

    int FSocket = -1;
    QString FHost;
    ssl_ctx_st *FContext = nullptr;
    ssl_st *FSsl = nullptr;
    QByteArray FBuffer;
};

} // namespace ferrolin
