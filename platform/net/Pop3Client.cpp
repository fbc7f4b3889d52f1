/*
 * Reads a mailbox through one TCurlSession, where the URL and options select the POP3 command.
 * Connect has to come first: it checks the settings, creates the session and counts the listed
 * messages. Uid and Retrieve then reuse that session, calling ResetRequest before they set their
 * own request. Failures surface as EZelError, except a failed UIDL request, which only leaves the
 * identifiers empty.
 */
#include "platform/net/Pop3Client.h"

#include "foundation/ZelException.h"

#include <QUrl>

namespace ferrolin {

QByteArray TPop3Client::Url(const QString &Path) const
{
    const char *scheme = Tls == TMailTls::Implicit ? "pop3s://" : "pop3://";
    // International names are turned into their ASCII form. An empty result means the name could
    // not be converted, and it is then used as given.
    QByteArray host = QUrl::toAce(Host);
    if (host.isEmpty())
        host = Host.toUtf8();
    // An IPv6 address needs brackets, or its colons would run into the port separator.
    if (host.contains(':'))
        host = '[' + host + ']';
    return QByteArray(scheme) + host + ':' + QByteArray::number(Port) + '/' + Path.toUtf8();
}

void TPop3Client::Run(const char *What, QByteArray &Body)
{
    QString error;
    if (!FSession->Perform(Body, error))
        throw EZelError(QStringLiteral("%1 failed: %2").arg(QLatin1String(What), error));
}

int TPop3Client::Connect()
{
    Disconnect();
    if (Host.trimmed().isEmpty())
        throw EZelError(QStringLiteral("No mail server is given"));
    if (Port <= 0 || Port > 65535)
        throw EZelError(QStringLiteral("The port %1 is not a valid port number").arg(Port));
    FSession = std::make_unique<TCurlSession>();
    FSession->SetTrace(Trace);
    FSession->SetLogon(UserName, Password);
    // None and Implicit set nothing here; Implicit gets its TLS from the pop3s scheme.
    if (Tls == TMailTls::Explicit)
        FSession->Set(CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    else if (Tls == TMailTls::Required)
        FSession->Set(CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    // POP3 message numbers hold for one session only, so identifiers stored by number must not
    // outlive it.
    FUids.clear();
    FUidsRead = false;

    // The message list (LIST without an argument): one line "number size" per message.
    FSession->Set(CURLOPT_URL, Url(QString()).constData());
    QByteArray body;
    try {
        Run("Log-in", body);
    } catch (...) {
        // Without the reset, Connected would report true after a failed log-in.
        FSession.reset();
        throw;
    }
    int count = 0;
    for (const QByteArray &line : body.split('\n')) {
        bool ok = false;
        // Only lines that begin with a number count, so the empty piece after the last line break
        // is left out: "1 120" and "2 340" give 2.
        line.trimmed().split(' ').at(0).toInt(&ok);
        if (ok)
            ++count;
    }
    return count;
}

QString TPop3Client::Uid(int Number)
{
    if (!FSession)
        throw EZelError(QStringLiteral("Not connected to the mail server"));
    if (!FUidsRead) {
        // Set before the request, so a server that refuses UIDL is asked once and not again for
        // each message.
        FUidsRead = true;
        FSession->ResetRequest();
        FSession->Set(CURLOPT_URL, Url(QString()).constData());
        // Replaces the LIST command that this URL would otherwise send.
        FSession->Set(CURLOPT_CUSTOMREQUEST, "UIDL");
        QByteArray body;
        QString error;
        // A server without UIDL gives no identifiers; the messages can still be read.
        if (FSession->Perform(body, error)) {
            for (const QByteArray &line : body.split('\n')) {
                const QList<QByteArray> words = line.trimmed().split(' ');
                bool ok = false;
                const int number = words.at(0).toInt(&ok);
                if (!ok || words.size() < 2 || number < 1)
                    continue;
                // Identifiers are placed by message number, not by line order: "3 abc" fills index
                // 2, and skipped numbers stay empty.
                if (FUids.size() < number)
                    FUids.resize(number);
                FUids[number - 1] = QString::fromLatin1(words.at(1));
            }
        }
    }
    return Number >= 1 && Number <= FUids.size() ? FUids.at(Number - 1) : QString();
}

QByteArray TPop3Client::Retrieve(int Number)
{
    if (!FSession)
        throw EZelError(QStringLiteral("Not connected to the mail server"));
    // An earlier Uid call may have left UIDL as the custom command, which must not carry over to
    // the retrieval.
    FSession->ResetRequest();
    FSession->Set(CURLOPT_URL, Url(QString::number(Number)).constData());
    QByteArray body;
    Run(QStringLiteral("Retrieving message %1").arg(Number).toUtf8().constData(), body);
    return body;
}

void TPop3Client::Disconnect()
{
    // Freeing the handle ends the session with QUIT.
    FSession.reset();
}

} // namespace ferrolin
