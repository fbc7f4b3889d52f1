/*
 * Downloads a small text file over https on a worker thread and reports the result through Done.
 * Start builds the address from the stored web site and passes it to StartUrl, which checks the
 * scheme again because it can also be called directly. The worker works on copies of the address,
 * target name and agent, and hands its outcome back through a queued call, so Done is emitted in
 * the object's own thread. One download runs at a time.
 */
#include "shell/ZelUpdateCheck.h"

#include "connectors/HttpClient.h"
#include "foundation/ZelException.h"
#include "shell/ZelShellSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

namespace ferrolin {

TUpdateCheck::TUpdateCheck(QObject *Parent)
    : QObject(Parent)
{}

TUpdateCheck::~TUpdateCheck()
{
    // Waiting keeps the object alive until the worker has finished with it, so destruction can
    // block for as long as the request takes. A result still queued by then is dropped along with
    // the object.
    if (FThread)
        FThread->wait();
}

QString TUpdateCheck::UpdateFileName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
           QStringLiteral("_Recent.txt");
}

QString TUpdateCheck::TargetFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(UpdateFileName());
}

QString TUpdateCheck::UpdateUrl(const QString &WebSite, QString &Error)
{
    Error.clear();
    if (WebSite.isEmpty()) {
        Error = MissingSettingText(ssWebSite, QStringLiteral("web site address for the update check"));
        return QString();
    }
    const QUrl site(WebSite, QUrl::StrictMode);
    if (!site.isValid() || site.scheme().toLower() != QLatin1String("https") || site.host().isEmpty()) {
        Error =
            QStringLiteral("The web site address %1 is not an https address: updates are fetched over https "
                           "only.")
                .arg(WebSite);
        return QString();
    }
    // Trailing slashes go first, so a site stored with or without one gives the same address, with
    // a single slash before "version".
    QString base = site.toString();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/version/") + UpdateFileName();
}

QString TUpdateCheck::UpdateMessage(const QStringList &Lines, const QString &InstalledVersion)
{
    // Only the first line is rewritten. With the lines "7.1" and "notes" and 7.0 installed, the
    // text is "Installed Version: 7.0  Latest Version: 7.1" followed by "notes".
    QStringList lines = Lines.mid(0, 30);
    // An empty file still needs a first line to carry the installed version, and lines[0] must
    // exist below.
    if (lines.isEmpty())
        lines.append(QString());
    lines[0] = QStringLiteral("Installed Version: ") + InstalledVersion +
               QStringLiteral("  Latest Version: ") + lines.at(0);
    return lines.join(QStringLiteral("\r\n"));
}

bool TUpdateCheck::Running() const
{
    return FThread && FThread->isRunning();
}

bool TUpdateCheck::Start(QString &Error)
{
    const QString url = UpdateUrl(ShellSetting(ssWebSite), Error);
    return !url.isEmpty() && StartUrl(url, Error);
}

bool TUpdateCheck::StartUrl(const QString &Url, QString &Error)
{
    const QUrl url(Url, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https")) {
        Error = QStringLiteral("%1 is not an https address: updates are fetched over https only.").arg(Url);
        return false;
    }
    // This test has to come before the delete below: destroying a QThread that is still running
    // ends the program.
    if (Running()) {
        Error = QStringLiteral("The update check is running already.");
        return false;
    }
    delete FThread;
    // Worked out before the thread starts, so the worker gets finished copies and reads no
    // settings or members.
    const QString target = TargetFile();
    const QString agent = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QPointer<TUpdateCheck> self(this);
    FThread = QThread::create([self, Url, target, agent] {
        QString error;
        try {
            THttpClient client;
            THttpRequest request;
            request.Url = Url;
            request.Headers.append({QByteArray("User-Agent"), agent.toUtf8()});
            // Redirects stay on https: the client refuses plain http.
            request.FollowRedirects = true;
            const THttpResponse response = client.Send(request);
            QDir().mkpath(QFileInfo(target).absolutePath());
            QSaveFile file(target);
            // QSaveFile writes to a temporary file and replaces the target only on commit, so a
            // failed download or write leaves the file of an earlier check in place.
            if (!file.open(QIODevice::WriteOnly) || file.write(response.Body) < 0 || !file.commit())
                error = QStringLiteral("Cannot write %1: %2").arg(target, file.errorString());
        } catch (const EZelError &e) {
            // The error is kept as text, because an exception leaving the thread function would
            // end the program.
            error = e.message();
        }
        if (self)
            QMetaObject::invokeMethod(
                self.data(),
                [self, target, error] {
                    // Exactly one of the two arguments is filled: the file name on success, the
                    // reason on failure.
                    if (self)
                        emit self->Done(error.isEmpty() ? target : QString(), error);
                },
                Qt::QueuedConnection);
    });
    FThread->start();
    return true;
}

} // namespace ferrolin
