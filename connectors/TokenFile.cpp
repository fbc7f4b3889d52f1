/*
 * Keeps named values in sections of an INI file, each value passed through ProtectData on its way
 * out and UnprotectData on its way in. Reading and writing both begin with SecureFile, which
 * checks or makes the file before QSettings opens it by name, and throws when it is not a regular
 * file of the user's own. Nothing is cached: each call goes to the file again.
 */
#include "connectors/TokenFile.h"

#include "foundation/ZelDataProtection.h"
#include "foundation/ZelException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolin {

namespace {

QString FileError(const QString &File, const QString &What)
{
    return QStringLiteral("The token file %1 %2").arg(File, What);
}

} // namespace

TTokenFile::TTokenFile(const QString &FileName)
    : FFileName(FileName)
{}

QString TTokenFile::SettingsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tamsor");
}

bool TTokenFile::SecureFile(bool Create) const
{
    const QByteArray native = QFile::encodeName(FFileName);
    int handle = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // Only a missing file is made. Other errors, such as the one O_NOFOLLOW gives for a symbolic
    // link, go on to the throw below.
    if (handle < 0 && errno == ENOENT) {
        if (!Create)
            return false;
        if (!QDir().mkpath(QFileInfo(FFileName).absolutePath()))
            throw EZelError(
                FileError(FFileName, QStringLiteral("cannot be made: its folder cannot be created")));
        // Made with mode 0600 at once, so no other user can open it in between.
        handle = ::open(native.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (handle < 0)
        throw EZelError(FileError(FFileName, QStringLiteral("cannot be opened: ") +
                                                 QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st;
    // Asked of the open handle, so the answers concern the file just opened. A mode of 0644 gives
    // 044 under the mask 077 and is cut to 0600; 0600 gives 0 and is left.
    const bool ok = ::fstat(handle, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
                    ((st.st_mode & 077) == 0 || ::fchmod(handle, 0600) == 0);
    ::close(handle);
    if (!ok)
        throw EZelError(FileError(FFileName, QStringLiteral("must be a file of the user's own that only the "
                                                            "user may read")));
    return true;
}

QMap<QString, QString> TTokenFile::Read(const QString &Section) const
{
    QMap<QString, QString> values;
    if (!SecureFile(false))
        return values;
    QSettings settings(FFileName, QSettings::IniFormat);
    settings.beginGroup(Section);
    for (const QString &key : settings.childKeys())
        values.insert(key, UnprotectData(settings.value(key).toString()));
    return values;
}

void TTokenFile::Write(const QString &Section, const QMap<QString, QString> &Values)
{
    SecureFile(true);
    {
        // The settings replace the file as a whole and keep its mode.
        QSettings settings(FFileName, QSettings::IniFormat);
        // Drops the keys that Values no longer has; done before beginGroup, after which the name
        // would be taken inside the group.
        settings.remove(Section);
        settings.beginGroup(Section);
        for (auto value = Values.begin(); value != Values.end(); ++value)
            settings.setValue(value.key(), ProtectData(value.value()));
        settings.endGroup();
        // Written here rather than in the destructor, so that a failure shows in status and can be
        // thrown.
        settings.sync();
        if (settings.status() != QSettings::NoError)
            throw EZelError(FileError(FFileName, QStringLiteral("cannot be written")));
    }
    SecureFile(false);
}

} // namespace ferrolin
