/*
 * Registers the SysUtils routines for file names, files, folders and disk figures. The Extract
 * routines for path, folder, drive, name and extension, and ChangeFileExt, work on the text of a
 * name alone and do not look at the disk; they all rest on where the last separator or the
 * extension's dot stands. Routines that touch a file or folder first make the name absolute
 * through pathArg, so that Qt never resolves it against a folder of its own choosing. A failed
 * file operation is answered with false or -1 rather than a script error, so the script has to
 * test the result.
 */
#include "script/ScriptInterpreter.h"
#include "script/ScriptStandardUnits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace ferrolin {

namespace {

// Package files come from systems that write "\" between folders, so both separators count.
bool isSeparator(QChar C)
{
    return C == QLatin1Char('/') || C == QLatin1Char('\\');
}

// A colon in second place also ends the path part, so C:file.txt splits into C: and file.txt. The
// search runs from the end, so in C:\a.txt the backslash is found before the colon. Without a
// separator, or for an empty name, the result is -1, which the callers turn into position 0 by
// adding 1.
qsizetype lastSeparator(const QString &Name)
{
    for (qsizetype i = Name.size() - 1; i >= 0; --i)
        if (isSeparator(Name.at(i)) || (i == 1 && Name.at(1) == QLatin1Char(':')))
            return i;
    return -1;
}

// Keeps the closing separator, so that extractPath followed by extractName gives the name back
// unchanged: dir/a.txt splits into dir/ and a.txt.
QString extractPath(const QString &Name)
{
    return Name.left(lastSeparator(Name) + 1);
}

QString extractName(const QString &Name)
{
    return Name.mid(lastSeparator(Name) + 1);
}

QString extractDir(const QString &Name)
{
    QString path = extractPath(Name);
    if (path.size() > 1 && isSeparator(path.back()) && !(path.size() == 3 && path.at(1) == QLatin1Char(':')))
        path.chop(1);
    return path;
}

// The position of the extension's dot, -1 when the name part has none.
qsizetype extensionDot(const QString &Name)
{
    const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    // A dot inside a folder name does not count: in dir.d/file the dot is at 3 and the separator
    // at 5, so there is no extension. A leading dot does count, so .profile is all extension.
    return dot > lastSeparator(Name) ? dot : -1;
}

QString extractDrive(const QString &Name)
{
    if (Name.size() >= 2 && Name.at(1) == QLatin1Char(':'))
        return Name.left(2);
    // A network name: the drive is the server and the share together. The loop starts after the
    // two leading separators and stops at the second one it meets, so \\server\share\a.txt gives
    // \\server\share. If there are fewer parts, the whole name is returned.
    if (Name.size() > 2 && isSeparator(Name.at(0)) && isSeparator(Name.at(1))) {
        qsizetype i = 2, parts = 0;
        while (i < Name.size()) {
            if (isSeparator(Name.at(i)) && ++parts == 2)
                break;
            ++i;
        }
        return Name.left(i);
    }
    return QString();
}

// Every routine that reaches the disk by a name from the script should take it through here, so
// that all of them see the same file for the same relative name.
QString pathArg(const TScriptArgs &Args, int I)
{
    return ScriptAbsolutePath(Args[I].toText());
}

// Drive 0 is the folder the script works in; this system has no other drive letters.
qint64 diskFigure(const TScriptArgs &Args, bool Free)
{
    if (Args[0].toInteger() != 0)
        return -1;
    const QStorageInfo info(ScriptCurrentDir());
    if (!info.isValid())
        return -1;
    // bytesAvailable is what the current user may still fill, which can be less than the free
    // space of the volume.
    return Free ? info.bytesAvailable() : info.bytesTotal();
}

} // namespace

void RegisterStandardFileRoutines(TScriptAdapter &Adapter)
{
    const QString sysUtils = QStringLiteral("SysUtils");
    Adapter.AddFunction(
        sysUtils, QStringLiteral("FileAge"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            // A folder or a missing file gives the integer -1 instead of a date, so a script can
            // tell the two apart by value.
            const QFileInfo info(pathArg(Args, 0));
            Result = info.isFile() ? TScriptValue::dateTime(DateTimeFromQDateTime(info.lastModified()))
                                   : TScriptValue(qint64(-1));
        },
        1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("FileExists"),
        [](TScriptValue &Result, const TScriptArgs &Args) { Result = QFileInfo(pathArg(Args, 0)).isFile(); },
        1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("DeleteFile"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            const QString name = pathArg(Args, 0);
            Result = QFileInfo(name).isFile() && QFile::remove(name);
        },
        1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("RenameFile"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            // QFile::rename does not overwrite: when the new name already exists, the result is
            // false and both files stay.
            Result = QFile::rename(pathArg(Args, 0), pathArg(Args, 1));
        },
        2);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("ChangeFileExt"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            const QString name = Args[0].toText();
            const qsizetype dot = extensionDot(name);
            // The new extension brings its own dot: a.txt with .bak gives a.bak. An empty one
            // removes the old extension, and a name without an extension simply gets the new one
            // added.
            Result = (dot < 0 ? name : name.left(dot)) + Args[1].toText();
        },
        2);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("ExtractFilePath"),
        [](TScriptValue &Result, const TScriptArgs &Args) { Result = extractPath(Args[0].toText()); }, 1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("ExtractFileDir"),
        [](TScriptValue &Result, const TScriptArgs &Args) { Result = extractDir(Args[0].toText()); }, 1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("ExtractFileDrive"),
        [](TScriptValue &Result, const TScriptArgs &Args) { Result = extractDrive(Args[0].toText()); }, 1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("ExtractFileName"),
        [](TScriptValue &Result, const TScriptArgs &Args) { Result = extractName(Args[0].toText()); }, 1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("ExtractFileExt"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            const QString name = Args[0].toText();
            const qsizetype dot = extensionDot(name);
            // The dot belongs to the extension, so a.txt gives .txt, in the form ChangeFileExt
            // takes.
            Result = dot < 0 ? QString() : name.mid(dot);
        },
        1);
    for (const char *name : {"ExpandFileName", "ExpandUNCFileName"})
        Adapter.AddFunction(
            sysUtils, QString::fromLatin1(name),
            [](TScriptValue &Result, const TScriptArgs &Args) { Result = pathArg(Args, 0); }, 1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("ExtractRelativePath"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            // Only the path part of the first argument counts, so a base folder has to end in a
            // separator or its last part is taken for a file name. From /a/b/c.txt to /a/d/e.txt
            // the result is ../d/e.txt.
            const QString base = ScriptAbsolutePath(extractPath(Args[0].toText()));
            Result = QDir(base).relativeFilePath(pathArg(Args, 1));
        },
        2);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("DiskFree"),
        [](TScriptValue &Result, const TScriptArgs &Args) { Result = diskFigure(Args, true); }, 1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("DiskSize"),
        [](TScriptValue &Result, const TScriptArgs &Args) { Result = diskFigure(Args, false); }, 1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("GetCurrentDir"),
        [](TScriptValue &Result, const TScriptArgs &) { Result = ScriptCurrentDir(); }, 0);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("SetCurrentDir"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            const QString dir = pathArg(Args, 0);
            // Checked before the change, so a wrong name leaves the script's current folder as it
            // was.
            const bool ok = !dir.isEmpty() && QFileInfo(dir).isDir();
            if (ok)
                SetScriptCurrentDir(dir);
            Result = ok;
        },
        1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("CreateDir"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            const QString dir = pathArg(Args, 0);
            // Makes the last folder of the path only; if its parent is missing, the result is
            // false.
            Result = !dir.isEmpty() && QDir().mkdir(dir);
        },
        1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("RemoveDir"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            const QString dir = pathArg(Args, 0);
            // rmdir removes empty folders only, so a folder with content stays and gives false.
            Result = !dir.isEmpty() && QDir().rmdir(dir);
        },
        1);
}

} // namespace ferrolin
