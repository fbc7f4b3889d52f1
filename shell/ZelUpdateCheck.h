#pragma once

// The update check: the file naming the newest version is fetched from the maker's web site (a
// setting) over HTTPS alone, with the certificate and host name checked, into the user's cache folder,
// on a thread of its own; its start is shown next to the installed version.

#include <QObject>
#include <QStringList>

class QThread;

namespace ferrolin {

class TUpdateCheck : public QObject
{
    Q_OBJECT

public:
    explicit TUpdateCheck(QObject *Parent = nullptr);
    ~TUpdateCheck() override;

    // The update file's name: the program's base name followed by "_Recent.txt".
    static QString UpdateFileName();
    // Where the file is kept: the user's cache folder.
    static QString TargetFile();
    // The address of the update file on the web site WebSite; empty with Error set when WebSite is
    // empty or not an https address.
    static QString UpdateUrl(const QString &WebSite, QString &Error);
    // What the check shows: the installed and the latest version on the first line, at most 30 lines.
    static QString UpdateMessage(const QStringList &Lines, const QString &InstalledVersion);

    // Starts the download from the configured web site; false with Error when it cannot start.
    bool Start(QString &Error);
    // Starts the download of Url; false with Error when it is no https address.
    bool StartUrl(const QString &Url, QString &Error);
    bool Running() const;

signals:
    // On the user-interface thread: the downloaded file, or an empty name and the reason it failed.
    void Done(const QString &FileName, const QString &Error);

private:
    QThread *FThread = nullptr;
};

} // namespace ferrolin
