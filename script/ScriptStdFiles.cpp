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

qsizetype lastSeparator(const QString &Name)
{
    for (qsizetype i = Name.size() - 1; i >= 0; --i)
        if (isSeparator(Name.at(i)) || (i == 1 && Name.at(1) == QLatin1Char(':')))
            return i;
    return -1;
}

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
    return dot > lastSeparator(Name) ? dot : -1;
}

QString extractDrive(const QString &Name)
{
    if (Name.size() >= 2 && Name.at(1) == QLatin1Char(':'))
        return Name.left(2);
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

QString pathArg(const TScriptArgs &a, int i)
{
    return ScriptAbsolutePath(a[i].toText());
}

// Drive 0 is the folder the script works in; this system has no other drive letters.
qint64 diskFigure(const TScriptArgs &a, bool Free)
{
    if (a[0].toInteger() != 0)
        return -1;
    const QStorageInfo info(ScriptCurrentDir());
    if (!info.isValid())
        return -1;
    return Free ? info.bytesAvailable() : info.bytesTotal();
}

} // namespace

void RegisterStandardFileRoutines(TScriptAdapter &A)
{
    const QString SysUtils = QStringLiteral("SysUtils");
    A.AddFunction(
        SysUtils, QStringLiteral("FileAge"),
        [](TScriptValue &R, const TScriptArgs &a) {
            const QFileInfo info(pathArg(a, 0));
            R = info.isFile() ? TScriptValue::dateTime(DateTimeFromQDateTime(info.lastModified()))
                              : TScriptValue(qint64(-1));
        },
        1);
    A.AddFunction(
        SysUtils, QStringLiteral("FileExists"),
        [](TScriptValue &R, const TScriptArgs &a) { R = QFileInfo(pathArg(a, 0)).isFile(); }, 1);
    A.AddFunction(
        SysUtils, QStringLiteral("DeleteFile"),
        [](TScriptValue &R, const TScriptArgs &a) {
            const QString name = pathArg(a, 0);
            R = QFileInfo(name).isFile() && QFile::remove(name);
        },
        1);
    A.AddFunction(
        SysUtils, QStringLiteral("RenameFile"),
        [](TScriptValue &R, const TScriptArgs &a) { R = QFile::rename(pathArg(a, 0), pathArg(a, 1)); }, 2);
    A.AddFunction(
        SysUtils, QStringLiteral("ChangeFileExt"),
        [](TScriptValue &R, const TScriptArgs &a) {
            const QString name = a[0].toText();
            const qsizetype dot = extensionDot(name);
            R = (dot < 0 ? name : name.left(dot)) + a[1].toText();
        },
        2);
    A.AddFunction(
        SysUtils, QStringLiteral("ExtractFilePath"),
        [](TScriptValue &R, const TScriptArgs &a) { R = extractPath(a[0].toText()); }, 1);
    A.AddFunction(
        SysUtils, QStringLiteral("ExtractFileDir"),
        [](TScriptValue &R, const TScriptArgs &a) { R = extractDir(a[0].toText()); }, 1);
    A.AddFunction(
        SysUtils, QStringLiteral("ExtractFileDrive"),
        [](TScriptValue &R, const TScriptArgs &a) { R = extractDrive(a[0].toText()); }, 1);
    A.AddFunction(
        SysUtils, QStringLiteral("ExtractFileName"),
        [](TScriptValue &R, const TScriptArgs &a) { R = extractName(a[0].toText()); }, 1);
    A.AddFunction(
        SysUtils, QStringLiteral("ExtractFileExt"),
        [](TScriptValue &R, const TScriptArgs &a) {
            const QString name = a[0].toText();
            const qsizetype dot = extensionDot(name);
            R = dot < 0 ? QString() : name.mid(dot);
        },
        1);
    for (const char *name : {"ExpandFileName", "ExpandUNCFileName"})
        A.AddFunction(
            SysUtils, QString::fromLatin1(name),
            [](TScriptValue &R, const TScriptArgs &a) { R = pathArg(a, 0); }, 1);
    A.AddFunction(
        SysUtils, QStringLiteral("ExtractRelativePath"),
        [](TScriptValue &R, const TScriptArgs &a) {
            const QString base = ScriptAbsolutePath(extractPath(a[0].toText()));
            R = QDir(base).relativeFilePath(pathArg(a, 1));
        },
        2);
    A.AddFunction(
        SysUtils, QStringLiteral("DiskFree"),
        [](TScriptValue &R, const TScriptArgs &a) { R = diskFigure(a, true); }, 1);
    A.AddFunction(
        SysUtils, QStringLiteral("DiskSize"),
        [](TScriptValue &R, const TScriptArgs &a) { R = diskFigure(a, false); }, 1);
    A.AddFunction(
        SysUtils, QStringLiteral("GetCurrentDir"),
        [](TScriptValue &R, const TScriptArgs &) { R = ScriptCurrentDir(); }, 0);
    A.AddFunction(
        SysUtils, QStringLiteral("SetCurrentDir"),
        [](TScriptValue &R, const TScriptArgs &a) {
            const QString dir = pathArg(a, 0);
            const bool ok = !dir.isEmpty() && QFileInfo(dir).isDir();
            if (ok)
                SetScriptCurrentDir(dir);
            R = ok;
        },
        1);
    A.AddFunction(
        SysUtils, QStringLiteral("CreateDir"),
        [](TScriptValue &R, const TScriptArgs &a) {
            const QString dir = pathArg(a, 0);
            R = !dir.isEmpty() && QDir().mkdir(dir);
        },
        1);
    A.AddFunction(
        SysUtils, QStringLiteral("RemoveDir"),
        [](TScriptValue &R, const TScriptArgs &a) {
            const QString dir = pathArg(a, 0);
            R = !dir.isEmpty() && QDir().rmdir(dir);
        },
        1);
}

} // namespace ferrolin
