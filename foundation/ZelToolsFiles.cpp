/*
 * Looks up, opens, measures, appends to and creates files with Qt and plain POSIX calls, keeping
 * no state between calls. The size and append routines report a file they cannot open as an
 * EZelError built in one helper, while OpenRegularFile answers through its descriptor, Kind and
 * errno. FileDateTimeText takes its size from FileSizeOf, which leaves it to OpenRegularFile to
 * decide what may be opened. OpenRegularFile hands its descriptor to the caller, who must close
 * it; the other routines close what they open.
 */
#include "foundation/ZelToolsFiles.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolin {

namespace {

[[noreturn]] void raiseFileError(const QString &FileName, const QString &Reason)
{
    throw EZelError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, Reason));
}

qint64 openedSize(const QString &FileName, QIODevice::OpenMode Mode)
{
    QFile file(FileName);
    if (!file.open(Mode))
        raiseFileError(FileName, file.errorString());
    return file.size();
}

} // namespace

QString CleanFileName(const QString &FileName)
{
    QString name = FileName;
    if (name.endsWith(QLatin1Char('"')))
        name.chop(1);
    if (name.startsWith(QLatin1Char('"')))
        name.remove(0, 1);
    return ExpandPathMacros(name);
}

int OpenRegularFile(const QString &FileName, TFileKind &Kind)
{
    auto kindOf = [](mode_t Mode) {
        return S_ISREG(Mode) ? TFileKind::Regular : S_ISDIR(Mode) ? TFileKind::Folder : TFileKind::Special;
    };
    // The POSIX calls take bytes, so the name is converted once with Qt's file name encoding and
    // used for both the look and the open.
    const QByteArray name = QFile::encodeName(FileName);
    struct stat status = {};
    // A failed stat does not return here: the open below is still tried, so that errno tells the
    // caller why the file cannot be had.
    Kind = ::stat(name.constData(), &status) == 0 ? kindOf(status.st_mode) : TFileKind::Missing;
    if (Kind == TFileKind::Folder || Kind == TFileKind::Special)
        return -1;
    const int handle = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
        Kind = TFileKind::Missing;
        return -1;
    }
    // Asks the descriptor, not the name, because the name may have come to mean another entry
    // since the first stat. Only this second answer decides.
    Kind = ::fstat(handle, &status) == 0 ? kindOf(status.st_mode) : TFileKind::Missing;
    if (Kind == TFileKind::Regular)
        return handle;
    // close may change errno, and the caller reads it when Kind is Missing.
    const int error = errno;
    ::close(handle);
    errno = error;
    return -1;
}

qint64 FileSizeOf(const QString &FileName)
{
    if (!QFileInfo::exists(FileName))
        return 0;
    TFileKind kind = TFileKind::Missing;
    const int handle = OpenRegularFile(FileName, kind);
    if (kind == TFileKind::Special)
        return 0;
    // A folder is refused as opening it as a file always was.
    if (kind == TFileKind::Folder)
        raiseFileError(FileName, QStringLiteral("file to open is a directory"));
    // Only Missing is left at this point, so errno still holds the reason from OpenRegularFile.
    if (handle < 0)
        raiseFileError(FileName, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat status = {};
    const qint64 size = ::fstat(handle, &status) == 0 ? qint64(status.st_size) : 0;
    ::close(handle);
    return size;
}

qint64 OpenFileSize(const QString &FileName)
{
    // ExistingOnly matters: ReadWrite alone would create a missing file and report size 0 instead
    // of failing.
    return openedSize(FileName, QIODevice::ReadWrite | QIODevice::ExistingOnly);
}

void AppendFile(const QString &Source, const QString &Target)
{
    const QString source = CleanFileName(Source);
    const QString target = CleanFileName(Target);
    QFile out(target);
    // Target is opened before Source is looked for; this order is what creates it when there is
    // nothing to append.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append))
        raiseFileError(target, out.errorString());
    if (!QFileInfo::exists(source))
        return;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        raiseFileError(source, in.errorString());
    // Copying in 64 KB pieces keeps memory use the same for a source of any size. An error midway
    // leaves the pieces already written in Target.
    char chunk[64 * 1024];
    for (;;) {
        const qint64 n = in.read(chunk, sizeof chunk);
        if (n < 0)
            throw EZelError(QStringLiteral("Cannot read file \"%1\". %2").arg(source, in.errorString()));
        if (n == 0)
            break;
        if (out.write(chunk, n) != n)
            throw EZelError(QStringLiteral("Cannot write file \"%1\". %2").arg(target, out.errorString()));
    }
    // QFile buffers writes, so a full disk may show only here; the destructor would flush too, but
    // could not report the failure.
    if (!out.flush())
        throw EZelError(QStringLiteral("Cannot write file \"%1\". %2").arg(target, out.errorString()));
}

void FileDateTimeText(TReaderConnection &Connection)
{
    // Other connection types, and files that do not exist, leave both fields as they were.
    switch (Connection.ConnectionType) {
    case dsText:
    case dsAccess:
    case dsExcel:
    case dsInterbase:
    case dssInsert:
    case dsFileSystem:
    case dsSqLite:
    case dsXML:
    case dsSqlServerCE:
        break;
    default:
        return;
    }
    const QString file = ExpandPathMacros(Connection.SourceFile);
    const QFileInfo info(file);
    if (!info.exists())
        return;
    Connection.SourceFileCreationDate = DateTimeMsText(info.lastModified().toLocalTime());
    Connection.SourceFileSize = FileSizeOf(file);
}

QString GetSpecialFolder(int Folder)
{
    auto location = [](QStandardPaths::StandardLocation Location) {
        return QDir::cleanPath(QStandardPaths::writableLocation(Location));
    };
    switch (Folder) {
    case sfCommonDocuments:
        return CommonDocumentsDir();
    case sfPersonal:
        return location(QStandardPaths::DocumentsLocation);
    case sfDesktop:
        return location(QStandardPaths::DesktopLocation);
    case sfAppData:
        return location(QStandardPaths::GenericConfigLocation);
    case sfLocalAppData:
        return location(QStandardPaths::GenericDataLocation);
    case sfCommonAppData: {
        const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        // Qt lists the user's own folder first and the system-wide ones after it, so the last
        // entry is a shared one.
        return dirs.isEmpty() ? QString() : QDir::cleanPath(dirs.last());
    }
    case sfProfile:
        return location(QStandardPaths::HomeLocation);
    default:
        return QString();
    }
}

QString GetTempFileWithExt(const QString &Extension)
{
    const QByteArray suffix = QFile::encodeName(Extension);
    QByteArray name = QFile::encodeName(QDir::tempPath() + QStringLiteral("/~~XXXXXX")) + suffix;
    // mkstemps replaces the six X in place and needs the suffix length in bytes, hence the
    // encoding beforehand: ".tab" gives 4. The caller has to delete the file.
    const int fd = ::mkstemps(name.data(), int(suffix.size()));
    if (fd < 0) {
        throw EZelError(QStringLiteral("Cannot create a temporary file in \"%1\". %2")
                            .arg(QDir::tempPath(), QString::fromLocal8Bit(std::strerror(errno))));
    }
    ::close(fd);
    return QFile::decodeName(name);
}

bool IsFileInUse(const QString &FileName)
{
    if (!QFileInfo::exists(FileName))
        return false;
    const int fd = ::open(QFile::encodeName(FileName).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return true;
    // LOCK_NB makes the test return at once instead of waiting for the other holder. A lock gained
    // here ends with the close below.
    bool inUse = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!inUse) {
        // On Linux flock and fcntl locks do not see each other on local files, so the second kind
        // is probed separately. The zeroed fields make the probe cover the whole file, and l_pid
        // must be 0 for the OFD call. F_GETLK only asks; l_type stays F_UNLCK-free until the
        // kernel finds no conflict and writes F_UNLCK.
        struct flock probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        inUse = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    }
    ::close(fd);
    return inUse;
}

} // namespace ferrolin
