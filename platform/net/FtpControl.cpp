/*
 * Opens an FTP control connection by hand up to the answer to the HOST command, so that another
 * FTP client can carry on from there. OpenFtpWithHost connects, reads the greeting, sends HOST and
 * looks at the answer without taking it. The waiting goes through poll on a non-blocking socket,
 * and ParseFtpReply decides from the bytes gathered so far whether a reply is whole. Failures come
 * back as a return value and a text in Error.
 */
#include "platform/net/FtpControl.h"

#include <QUrl>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace ferrolin {

namespace {

// These two limits bound how much a server can make the reader hold for one reply.
constexpr qsizetype MaxReplyLine = 8192;
constexpr int MaxReplyLines = 1000;

bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

// The socket waits until it can be read (or written); false after TimeOut.
bool WaitFor(int Socket, short Events, std::chrono::milliseconds TimeOut)
{
    pollfd wait{Socket, Events, 0};
    int ready = 0;
    // A signal only interrupts the wait; it then starts again with the full time-out.
    do
        ready = ::poll(&wait, 1, int(TimeOut.count()));
    while (ready < 0 && errno == EINTR);
    // poll also reports a socket that failed or was hung up as ready. The recv, send or getsockopt
    // that follows finds out the reason.
    return ready == 1;
}

// Must be called before another system call can change errno.
QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Waits for what arrives next and takes it (with MSG_PEEK in Flags, looks at it): its length, or
// -1 with Error.
ssize_t Receive(int Socket, char *Into, size_t Size, int Flags, std::chrono::milliseconds TimeOut,
                QString &Error)
{
    for (;;) {
        if (!WaitFor(Socket, POLLIN, TimeOut)) {
            Error = QStringLiteral("The FTP server did not answer in time");
            return -1;
        }
        const ssize_t got = ::recv(Socket, Into, Size, Flags);
        if (got > 0)
            return got;
        // Zero bytes mean that the peer closed its side in order, so errno says nothing here.
        if (got == 0) {
            Error = QStringLiteral("The FTP server closed the connection");
            return -1;
        }
        // Even after poll reported data, recv may find none or be interrupted; both go back to
        // waiting.
        if (errno != EAGAIN && errno != EINTR) {
            Error = QStringLiteral("Cannot read from the FTP server: ") + SystemError();
            return -1;
        }
    }
}

// Reads one whole reply from Socket; false with Error.
bool ReadReply(int Socket, std::chrono::milliseconds TimeOut, TFtpReply &Reply, QString &Error)
{
    // Keeps the whole reply so far, because each pass parses it again from its first byte.
    QByteArray buffer;
    for (;;) {
        qsizetype used = 0;
        switch (ParseFtpReply(buffer, Reply, used, Error)) {
        case TFtpReplyParse::Complete:
            // The server says nothing more until it is asked: anything after the reply is out of turn.
            if (used != buffer.size()) {
                Error = QStringLiteral("The FTP server sent more than one reply at once");
                return false;
            }
            return true;
        case TFtpReplyParse::Invalid:
            Error = QStringLiteral("The FTP server's answer is not an FTP reply: ") + Error;
            return false;
        case TFtpReplyParse::Incomplete:
            break;
        }
        char chunk[4096];
        // The time-out counts anew for each chunk, so it limits the server's silence and not the
        // length of the whole reply.
        const ssize_t got = Receive(Socket, chunk, sizeof chunk, 0, TimeOut, Error);
        if (got < 0)
            return false;
        buffer.append(chunk, qsizetype(got));
    }
}

bool SendAll(int Socket, const QByteArray &Data, std::chrono::milliseconds TimeOut, QString &Error)
{
    qsizetype sent = 0;
    while (sent < Data.size()) {
        if (!WaitFor(Socket, POLLOUT, TimeOut)) {
            Error = QStringLiteral("Cannot send to the FTP server in time");
            return false;
        }
        // May take only part of the data, hence the loop. MSG_NOSIGNAL turns a lost connection
        // into an error instead of a SIGPIPE, which would end the process by default.
        const ssize_t n = ::send(Socket, Data.constData() + sent, size_t(Data.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0) {
            Error = QStringLiteral("Cannot send to the FTP server: ") + SystemError();
            return false;
        }
        sent += n;
    }
    return true;
}

// Waits until the first four bytes of the next reply (or its whole first line) can be seen
// without taking them. False with Error.
bool PeekReplyStart(int Socket, std::chrono::milliseconds TimeOut, QByteArray &Start, QString &Error)
{
    const auto deadline = std::chrono::steady_clock::now() + TimeOut;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        char head[4];
        // The time left is not let below zero, since poll takes a negative time-out as a wait
        // without end. MSG_PEEK leaves the bytes in the socket for the next reader.
        const ssize_t got =
            Receive(Socket, head, sizeof head, MSG_PEEK, std::max(left, std::chrono::milliseconds(0)), Error);
        if (got < 0)
            return false;
        Start = QByteArray(head, qsizetype(got));
        // A line shorter than four bytes is also enough once its end is there, as nothing more of
        // it will come.
        if (got == sizeof head || Start.contains('\n'))
            return true;
        // Part of the answer is there: the rest follows at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

// Keeps no state between calls: the caller passes everything received so far, from the start of
// the reply. Used is set only on Complete and Error only on Invalid. Reply may be partly filled on
// any other result than Complete.
TFtpReplyParse ParseFtpReply(QByteArrayView Data, TFtpReply &Reply, qsizetype &Used, QString &Error)
{
    Reply = TFtpReply();
    qsizetype pos = 0;
    QByteArray code;
    for (int lines = 0;; ++lines) {
        const qsizetype lineEnd = Data.indexOf('\n', pos);
        // An unfinished line is measured too, so a server that never sends a line end is refused
        // once more than 8192 bytes are waiting.
        if ((lineEnd < 0 ? Data.size() : lineEnd) - pos > MaxReplyLine) {
            Error = QStringLiteral("a line of more than %1 bytes").arg(MaxReplyLine);
            return TFtpReplyParse::Invalid;
        }
        // lines counts those already read: a reply that ends on its 1000th line passes, one that
        // goes on after it does not.
        if (lines >= MaxReplyLines) {
            Error = QStringLiteral("a reply of more than %1 lines").arg(MaxReplyLines);
            return TFtpReplyParse::Invalid;
        }
        if (lineEnd < 0)
            return TFtpReplyParse::Incomplete;
        QByteArrayView line = Data.sliced(pos, lineEnd - pos);
        // Accepts a bare line feed as well as CR LF.
        if (line.endsWith('\r'))
            line.chop(1);
        pos = lineEnd + 1;
        if (lines == 0) {
            // "ddd text", "ddd-text" (the first of several lines) or "ddd" alone.
            if (line.size() < 3 || line.at(0) < '1' || line.at(0) > '5' || !IsDigit(line.at(1)) ||
                !IsDigit(line.at(2)) || (line.size() > 3 && line.at(3) != ' ' && line.at(3) != '-')) {
                Error = QStringLiteral("a line that does not start with a reply code");
                return TFtpReplyParse::Invalid;
            }
            code = line.first(3).toByteArray();
            Reply.Code = code.toInt();
            Reply.Text = line.toByteArray();
            // "220 Ready" is a whole reply, while "220-Welcome" opens one of several lines.
            if (line.size() == 3 || line.at(3) == ' ')
                break;
            continue;
        }
        // After "230-Welcome", the lines "230-More" and " 230 files" are only text, and "230 Done"
        // ends the reply. A line that starts with the code has at least three characters, so one
        // of another length has a fourth to look at.
        Reply.Text += '\n' + line.toByteArray();
        // The last line of several repeats the code, followed by a blank or nothing.
        if (line.startsWith(code) && (line.size() == 3 || line.at(3) == ' '))
            break;
    }
    // Counts the line end as well: "220 Hi" with CR LF gives 8.
    Used = pos;
    return TFtpReplyParse::Complete;
}

QByteArray FtpHostArgument(const QString &Host)
{
    const QString host = Host.trimmed();
    // Characters outside Latin-1 become question marks here, which inet_pton then refuses, so such
    // names go on to the conversion below.
    QByteArray bytes = host.toLatin1();
    in6_addr v6{};
    if (host.contains(QLatin1Char(':')) && ::inet_pton(AF_INET6, bytes.constData(), &v6) == 1)
        return '[' + bytes + ']';
    // An international name is sent in its ASCII form: bücher.example becomes
    // xn--bcher-kva.example.
    const QByteArray ace = QUrl::toAce(host);
    return ace.isEmpty() ? host.toUtf8() : ace;
}

// On success the caller owns the returned socket, which is connected and non-blocking, with the
// answer to HOST still unread. On failure the result is -1 and a socket opened here is closed.
int OpenFtpWithHost(const sockaddr *Address, socklen_t Length, const QByteArray &Argument,
                    std::chrono::milliseconds TimeOut, QString &Error)
{
    // The argument ends the command line: a line break in it would start another command.
    for (const char c : Argument) {
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be
        // negative there and be refused as control characters.
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) {
            Error = QStringLiteral("The host name %1 cannot be sent with the HOST command")
                        .arg(QString::fromUtf8(Argument).simplified());
            return -1;
        }
    }
    // Non-blocking, so that TimeOut limits the connect too; close-on-exec, so that programs
    // started meanwhile do not inherit the connection.
    const int fd = ::socket(Address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        Error = QStringLiteral("Cannot open a connection: ") + SystemError();
        return -1;
    }
    // Error is filled before this runs, because close may change errno.
    const auto fail = [fd] {
        ::close(fd);
        return -1;
    };
    // EINPROGRESS is the normal answer of a non-blocking connect.
    if (::connect(fd, Address, Length) != 0 && errno != EINPROGRESS) {
        Error = QStringLiteral("Cannot connect to the FTP server: ") + SystemError();
        return fail();
    }
    int connectError = 0;
    socklen_t errorLength = sizeof connectError;
    // The socket becomes writable when the connection attempt ends, whether it succeeded or not;
    // SO_ERROR below tells which.
    if (!WaitFor(fd, POLLOUT, TimeOut)) {
        Error = QStringLiteral("Cannot connect to the FTP server: the connection timed out");
        return fail();
    }
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &connectError, &errorLength) != 0 || connectError != 0) {
        Error = QStringLiteral("Cannot connect to the FTP server: ") +
                QString::fromLocal8Bit(std::strerror(connectError ? connectError : errno));
        return fail();
    }
    TFtpReply greeting;
    if (!ReadReply(fd, TimeOut, greeting, Error))
        return fail();
    // Other greetings end the attempt, even a 120 that asks the client to wait.
    if (greeting.Code != 220) {
        Error = QStringLiteral("The FTP server does not take the connection: ") +
                QString::fromUtf8(greeting.Text);
        return fail();
    }
    if (!SendAll(fd, "HOST " + Argument + "\r\n", TimeOut, Error))
        return fail();
    QByteArray start;
    if (!PeekReplyStart(fd, TimeOut, start, Error))
        return fail();
    // The accepted answer stays in the socket on purpose. The real greeting has been read above,
    // so libcurl finds this 220 in its place and goes on to the log-in; if it were taken here,
    // libcurl would wait for a greeting that never comes. The fourth byte makes sure that the code
    // ends after three digits.
    if (start.size() == 4 && start.startsWith("220") && QByteArrayView(" -\r\n").contains(start.at(3)))
        return fd;
    // Now the answer is read in full, since the socket will not be handed over and the error text
    // needs the server's words.
    TFtpReply refusal;
    if (!ReadReply(fd, TimeOut, refusal, Error))
        return fail();
    Error = QStringLiteral("The FTP server refused the HOST command: %1 (without the HOST command the "
                           "server's default host answers)")
                .arg(QString::fromUtf8(refusal.Text));
    return fail();
}

} // namespace ferrolin
