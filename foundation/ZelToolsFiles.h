#pragma once

// File routines: quotes and path macro, sizes, appending, modification times, special folders,
// temporary files and the in-use check. Sizes are 64-bit.

#include "foundation/ZelTypes.h"

#include <QString>

namespace ferrolin {

// Numbers of the special folders (the platform's folder list) that GetSpecialFolder knows.
enum TSpecialFolder : int
{
    sfDesktop = 0x0010,
    sfPersonal = 0x0005,
    sfAppData = 0x001a,
    sfLocalAppData = 0x001c,
    sfCommonAppData = 0x0023,
    sfProfile = 0x0028,
    sfCommonDocuments = 0x002e
};

// FileName without one trailing and then one leading double quote, path macro expanded.
QString CleanFileName(const QString &FileName);

// What a name is, its links followed: Missing when it cannot be looked at; Special for a named
// pipe, socket or device.
enum class TFileKind
{
    Missing,
    Regular,
    Folder,
    Special
};

// Opens a regular file for reading. Anything else is never opened: opening a named pipe waits for
// a writer, and a device may act on being opened; the open does not wait either, in case a pipe
// takes the file's place between the look and the open. The descriptor, or -1 with Kind saying
// why: Folder or Special for an entry of that kind, Missing (errno set) when the open failed.
int OpenRegularFile(const QString &FileName, TFileKind &Kind);

// Size in bytes; 0 when the file does not exist and for a pipe, socket or device (which is never
// opened). EZelError when it exists but cannot be opened.
qint64 FileSizeOf(const QString &FileName);

// Size in bytes of a file opened for reading and writing; EZelError when it cannot be opened.
qint64 OpenFileSize(const QString &FileName);

// Appends all of Source to Target (both cleaned with CleanFileName); Target is created when missing,
// even when Source does not exist. EZelError when a file cannot be opened or written.
void AppendFile(const QString &Source, const QString &Target);

// For file-based source kinds whose SourceFile exists: its last-write time (local,
// "YYYY-MM-DD HH:NN:SS.ZZZ") and size into SourceFileCreationDate and SourceFileSize.
void FileDateTimeText(TReaderConnection &Connection);

// The path of a special folder; empty for a number this platform has no folder for.
QString GetSpecialFolder(int Folder);

// A new, empty file in the user's temporary folder whose name starts with "~~" and ends with
// Extension (such as ".tab"); created (mode 0600) so no other process can take the name.
// EZelError when no file can be created.
QString GetTempFileWithExt(const QString &Extension);

// True when another holder has the file locked (flock or a POSIX/OFD write lock) or it cannot be
// opened for reading and writing; false for a missing file.
bool IsFileInUse(const QString &FileName);

} // namespace ferrolin
