#include "script/ZelFuncFiles.h"

#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsFiles.h"
#include "script/ScriptInterpreter.h"
#include "script/ZelFunctionSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolin {

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

[[noreturn]] void cannotOpen(const QString &FileName, const QString &Reason)
{
    throw EZelError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, Reason));
}

QString pathArgument(const TScriptArgs &Args, int Index)
{
    return ScriptAbsolutePath(Args[Index].toText());
}

qint64 fileSize(const QString &FileName)
{
    // A folder is no file of that name; a link is followed.
    if (!QFileInfo(FileName).isFile())
        return 0;
    return FileSizeOf(FileName);
}

// Reads a file line by line through one block buffer. A line longer than the cap is an error, so
// one endless line cannot exhaust memory.
class TLineReader
{
public:
    explicit TLineReader(QFile &File)
        : FFile(File)
        , FBlock(64 * 1024, '\0')
    {}

    // Reads up to and including the next line feed, into Line unless it is null. False at the end of
    // the file.
    bool Next(QByteArray *Line)
    {
        bool any = false;
        for (;;) {
            if (FPos == FEnd && !Refill())
                return any;
            any = true;
            const char *start = FBlock.constData() + FPos;
            const char *lineFeed = static_cast<const char *>(std::memchr(start, '\n', FEnd - FPos));
            const qsizetype taken = lineFeed ? lineFeed - start + 1 : FEnd - FPos;
            FPos += taken;
            if (Line) {
                if (Line->size() + taken > ZelMaxFileTextBytes)
                    throw EZelError(QStringLiteral("A line of file \"%1\" is longer than %2 bytes")
                                        .arg(FFile.fileName())
                                        .arg(ZelMaxFileTextBytes));
                Line->append(start, taken);
            }
            if (lineFeed)
                return true;
        }
    }

private:
    bool Refill()
    {
        const qint64 read = FFile.read(FBlock.data(), FBlock.size());
        if (read < 0)
            throw EZelError(
                QStringLiteral("Cannot read file \"%1\". %2").arg(FFile.fileName(), FFile.errorString()));
        FPos = 0;
        FEnd = static_cast<qsizetype>(read);
        return read > 0;
    }

    QFile &FFile;
    QByteArray FBlock;
    qsizetype FPos = 0;
    qsizetype FEnd = 0;
};

// Line LineNumber (from 0) of an 8-bit text file; lines end at LF or CR LF.
QString fileLine(const QString &FileName, qint64 LineNumber)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        cannotOpen(FileName, file.errorString());
    TLineReader lines(file);
    for (qint64 counter = 0; counter < LineNumber; ++counter)
        if (!lines.Next(nullptr))
            return QString();
    QByteArray line;
    if (LineNumber < 0 || !lines.Next(&line))
        return QString();
    if (line.endsWith('\n'))
        line.chop(line.endsWith("\r\n") ? 2 : 1);
    return AnsiToString(line);
}

QString fileToString(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        cannotOpen(FileName, file.errorString());
    const auto tooLarge = [&FileName] {
        return EZelError(
            QStringLiteral("File \"%1\" is larger than the %2 bytes a text read from a file may hold")
                .arg(FileName)
                .arg(ZelMaxFileTextBytes));
    };
    if (file.size() > ZelMaxFileTextBytes)
        throw tooLarge();
    // Read to the end rather than trust the size: a device or a growing file may report another.
    QByteArray bytes;
    QByteArray block(64 * 1024, '\0');
    for (;;) {
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0)
            throw EZelError(QStringLiteral("Cannot read file \"%1\". %2").arg(FileName, file.errorString()));
        if (read == 0)
            break;
        if (bytes.size() + read > ZelMaxFileTextBytes)
            throw tooLarge();
        bytes.append(block.constData(), static_cast<qsizetype>(read));
    }
    return AnsiToString(bytes);
}

bool writeAll(int Handle, const char *Data, qint64 Size)
{
    while (Size > 0) {
        const ssize_t written = ::write(Handle, Data, static_cast<size_t>(Size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        Data += written;
        Size -= written;
    }
    return true;
}

// Writes a new file beside FileName, filled by Fill, and renames it over FileName: a reader never
// sees half a file, a failure leaves the old file as it was, and a symbolic link at FileName is
// replaced instead of being written through. An existing file's permissions are kept, and one the
// user may not write is refused. False with Error set on failure.
bool writeFileAtomically(const QString &FileName, const std::function<bool(int Handle)> &Fill, QString &Error)
{
    const QFileInfo info(FileName);
    const QByteArray target = QFile::encodeName(FileName);
    struct stat existing;
    const bool keepMode = ::lstat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode);
    // A file the user may not write stays as it is, as writing into it would fail.
    if (keepMode && ::access(target.constData(), W_OK) != 0) {
        Error = systemError();
        return false;
    }
    QByteArray temporary;
    int handle = -1;
    for (int attempt = 0; attempt < 16 && handle < 0; ++attempt) {
        temporary = QFile::encodeName(
            info.absolutePath() + QStringLiteral("/.") + info.fileName() +
            QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        handle = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (handle < 0 && errno != EEXIST)
            break;
    }
    if (handle < 0) {
        Error = systemError();
        return false;
    }
    // No fsync: these functions may run for every row, and the rename alone already keeps readers
    // from seeing half a file.
    bool ok = (!keepMode || ::fchmod(handle, existing.st_mode & 07777) == 0) && Fill(handle);
    if (!ok)
        Error = systemError();
    ok = ::close(handle) == 0 && ok;
    if (ok && ::rename(temporary.constData(), target.constData()) != 0) {
        Error = systemError();
        ok = false;
    }
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}

void stringToFile(const QString &FileName, const QString &S)
{
    const QByteArray bytes = StringToAnsi(S);
    QString error;
    if (FileName.isEmpty() ||
        !writeFileAtomically(
            FileName, [&bytes](int Handle) { return writeAll(Handle, bytes.constData(), bytes.size()); },
            error))
        throw EZelError(
            QStringLiteral("Cannot create file \"%1\". %2")
                .arg(FileName, FileName.isEmpty() ? QStringLiteral("No file name given") : error));
}

bool copyFile(const QString &Source, const QString &Target, bool FailIfExists)
{
    if (Source.isEmpty() || Target.isEmpty())
        return false;
    const QFileInfo target(Target);
    if (FailIfExists && (target.exists() || target.isSymLink()))
        return false;
    QFile in(Source);
    if (!QFileInfo(Source).isFile() || !in.open(QIODevice::ReadOnly))
        return false;
    QString error;
    return writeFileAtomically(
        Target,
        [&in](int Handle) {
            QByteArray block(64 * 1024, '\0');
            for (;;) {
                const qint64 read = in.read(block.data(), block.size());
                if (read <= 0)
                    return read == 0;
                if (!writeAll(Handle, block.constData(), read))
                    return false;
            }
        },
        error);
}

} // namespace

void RegisterZelFileFunctions(TScriptAdapter &Adapter)
{
    AddZelFunction(Adapter, "FileSize", 1, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = fileSize(pathArgument(Args, 0));
    });
    AddZelFunction(Adapter, "FileLine", 2, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = fileLine(pathArgument(Args, 0), Args[1].toInteger());
    });
    // Any failure is False, never an error.
    AddZelFunction(Adapter, "CopyFile", 3, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = copyFile(pathArgument(Args, 0), pathArgument(Args, 1), Args[2].toBoolean());
    });
    AddZelFunction(Adapter, "FileToString", 1, [](TScriptValue &Result, const TScriptArgs &Args) {
        const QString name = Args[0].toText();
        Result = name.isEmpty() ? QString() : fileToString(ScriptAbsolutePath(name));
    });
    // Called as a statement: the result is left unset.
    AddZelFunction(Adapter, "StringToFile", 2, [](TScriptValue &, const TScriptArgs &Args) {
        stringToFile(pathArgument(Args, 0), Args[1].toText());
    });
}

} // namespace ferrolin
