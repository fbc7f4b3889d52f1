#pragma once

// The tokens a web-service connector keeps for the user between sessions: an INI file in the
// program's settings folder that its owner alone may read and write (mode 0600), each value
// protected for the user (ProtectData). Values written there in plain text are still read.

#include <QMap>
#include <QString>

namespace ferrolin {

class TTokenFile
{
public:
    explicit TTokenFile(const QString &FileName);

    // The program's settings folder ($XDG_CONFIG_HOME/Tamsor, else ~/.config/Tamsor).
    static QString SettingsFolder();

    // The values of Section; empty when the file or the section does not exist. EZelError when the
    // file belongs to another user or a protected value cannot be read (changed, or protected by
    // another user's key).
    QMap<QString, QString> Read(const QString &Section) const;
    // Replaces the values of Section. EZelError when the file cannot be kept for the owner alone or
    // cannot be written.
    void Write(const QString &Section, const QMap<QString, QString> &Values);

    QString FileName() const { return FFileName; }

private:
    // The file made (or left) a regular file of the user's with mode 0600; false when it is missing.
    bool SecureFile(bool Create) const;

    QString FFileName;
};

} // namespace ferrolin
