// The file-system kind (dsFileSystem): one row per file found in Directory (and its subfolders when
// asked): folder, name, size, times, attributes and, when the reader reads file contents, the
// content. The read driver walks the files; this file names the columns and builds each row.

#include "reader/RowSink.h"
#include "reader/SourceRead.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"
#include "foundation/ZelToolsFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolin {

namespace {

// The largest content a row takes: a bigger file would exhaust memory rather than load.
constexpr qint64 MaxContentBytes = 256 * 1024 * 1024;

const QString NoContent = QStringLiteral("Binary Data...");

struct TColumn
{
    const char *Name;
    const char *DataType;
    qint32 Length;
};

constexpr TColumn Columns[] = {
    {"[Directory]", "STRING", 255},      {"[File Name]", "STRING", 255}, {"[Size]", "INTEGER", 0},
    {"[Created Date]", "Date Time", 0},  {"[Read Only]", "Boolean", 0},  {"[Hidden]", "Boolean", 0},
    {"[Archive]", "Boolean", 0},         {"[File Data]", "Binary", 0},   {"[Modified Date]", "Date Time", 0},
    {"[Accessed Date]", "Date Time", 0},
};

enum TColumnIndex
{
    ciDirectory,
    ciFileName,
    ciSize,
    ciCreated,
    ciReadOnly,
    ciHidden,
    ciArchive,
    ciData,
    ciModified,
    ciAccessed
};

QString timeText(const struct statx_timestamp &Time)
{
    return FileTimeToStr(
        QDateTime::fromMSecsSinceEpoch(Time.tv_sec * 1000 + Time.tv_nsec / 1000000, Qt::UTC));
}

QString boolText(bool Value)
{
    return Value ? QStringLiteral("True") : QStringLiteral("False");
}

void SetFileSystemFieldDefs(TSourceRead &Source)
{
    TRowSink sink(Source);
    sink.DefineColumns(std::size(Columns), TColumnNaming::Unique, TColumnIds::FromOne);
    for (size_t i = 0; i < std::size(Columns); ++i)
        sink.DefineColumn(qsizetype(i), QString::fromLatin1(Columns[i].Name),
                          TextColumn(QString::fromLatin1(Columns[i].DataType), Columns[i].Length));
    Source.Row()[ciData].StrValue = NoContent;
}

// The whole content of a file as 8-bit text of the configured code page. A pipe, socket or device
// is listed without a content: it is never opened, so a pipe without a writer cannot hold the run.
QString LoadFileBytes(const QString &Path, qint64 Size)
{
    if (Size > MaxContentBytes)
        throw EZelError(
            QStringLiteral("The file \"%1\" is too large to be read into a row (%2 bytes, at most %3)")
                .arg(Path)
                .arg(Size)
                .arg(MaxContentBytes));
    TFileKind kind = TFileKind::Missing;
    const int handle = OpenRegularFile(Path, kind);
    if (kind == TFileKind::Special || kind == TFileKind::Folder)
        return QString();
    QFile file;
    if (handle < 0 || !file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (handle >= 0)
            ::close(handle);
        throw EZelError(QStringLiteral("Cannot open file \"%1\". %2").arg(Path, reason));
    }
    // A read reserves all it may get: the file's own size is asked for first, the rest (up to the
    // cap) only once the file turns out to hold more.
    const qint64 size = qMin(file.size(), MaxContentBytes);
    QByteArray bytes = file.read(size + 1);
    if (bytes.size() > size && bytes.size() <= MaxContentBytes)
        bytes += file.read(MaxContentBytes + 1 - bytes.size());
    return AnsiToString(bytes);
}

void ReadFileSystemEntry(TSourceRead &Source)
{
    if (Source.Aborted())
        return;
    const QString path = Source.Connection().SourceFile;
    const QFileInfo info(path);
    TTrValues &row = Source.Row();
    row[ciDirectory].StrValue = info.absolutePath();
    row[ciFileName].StrValue = info.fileName();

    struct statx status = {};
    const QByteArray name = QFile::encodeName(path);
    const bool known = ::statx(AT_FDCWD, name.constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &status) == 0;
    // Sizes are 64-bit: files past 2 GiB keep theirs.
    row[ciSize].StrValue = QString::number(known ? qint64(status.stx_size) : 0);
    if (known) {
        row[ciCreated].StrValue = (status.stx_mask & STATX_BTIME) && status.stx_btime.tv_sec != 0
                                      ? timeText(status.stx_btime)
                                      : QString();
        row[ciModified].StrValue = timeText(status.stx_mtime);
        row[ciAccessed].StrValue = timeText(status.stx_atime);
    } else {
        row[ciCreated].StrValue.clear();
        row[ciModified].StrValue.clear();
        row[ciAccessed].StrValue.clear();
    }
    // Read-only: nobody may write it; hidden: the name starts with "."; there is no archive bit.
    row[ciReadOnly].StrValue = boolText(known && (status.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0);
    row[ciHidden].StrValue = boolText(info.fileName().startsWith(QLatin1Char('.')));
    row[ciArchive].StrValue = boolText(false);
    row[ciData].StrValue =
        Source.ReadsFileContents() ? LoadFileBytes(path, known ? qint64(status.stx_size) : 0) : NoContent;
    for (TTrValue &value : row)
        value.ValueIsNull = false;
    // The driver limits the files it walks.
    TRowSink(Source, TRowLimit::None).DeliverRow();
}

} // namespace

const TSourceKind &FileSystemSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("FILESYSTEM");
        entry.Form.Browse = TSourceBrowse::Folder;
        entry.Editor.ShowsDirectory = true;
        entry.Image = 41;
        entry.Kind = dsFileSystem;
        entry.FixedColumnNames = true;
        entry.Drive = TSourceDrive::FileSystem;
        entry.Place = TSourcePlace::Directory;
        entry.FilesInDirectory = true;
        entry.StatusPerRow = true;
        entry.Connect = [](TSourceRead &Source, QString &) {
            SetFileSystemFieldDefs(Source);
            return true;
        };
        entry.DefineColumns = &SetFileSystemFieldDefs;
        entry.Read = &ReadFileSystemEntry;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("File System");
        form.Order = 19;
        form.Page = TSourcePage::Directory;
        form.PageHeight = 115;
        form.Show({scReadFileContent, scDirectoryMask, scBrowseData});
        form.Hide({scPerTableLimit, scSourceIs});
        form.Check(TSourceCheckField::Directory, QStringLiteral("Please provide Source Directory name"));
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
