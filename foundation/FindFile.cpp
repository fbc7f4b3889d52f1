/*
 * Walks a folder and appends the full names of the entries that pass three tests in turn: the
 * mask, the kinds in fAttr, and the filter chosen by FWhichFile. SearchForFiles empties the list
 * and starts FindFileFolder, which handles one folder and calls itself for its subfolders. The
 * length of the list is also the counter for the number limit, so all depths of the recursion
 * share it.
 */
#include "foundation/FindFile.h"

#include "foundation/ZelToolsStrings.h"
#include "foundation/ZelTypesValues.h"

#include <QDateTime>
#include <QDir>

#include <cstdlib>

namespace ferrolin {

namespace {

bool IsHidden(const QFileInfo &Entry)
{
    return Entry.fileName().startsWith(QLatin1Char('.'));
}

bool IsFolder(const QFileInfo &Entry)
{
    // Links are left out so that a link to a parent folder can't send the recursion round in
    // circles.
    return Entry.isDir() && !Entry.isSymLink();
}

} // namespace

TFindFile::TFindFile()
{
    fAttr.set(ffaReadOnly).set(ffaSysFile).set(ffaArchive);
    fPath = QDir::currentPath();
    if (!fPath.endsWith(QLatin1Char('/')))
        fPath += QLatin1Char('/');
    fFileMask = QStringLiteral("*.*");
}

void TFindFile::SetPath(const QString &Value)
{
    QString folder = Value;
    folder.remove(QLatin1Char('"'));
    if (folder.isEmpty())
        return;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Looked at again for the same folder too: a reader sets its folder before every run, and the
    // folder may have been created or removed since the last one.
    FPathIsValid = QFileInfo(folder).isDir();
    fPath = folder;
}

void TFindFile::SearchForFiles()
{
    clear();
    if (FPathIsValid)
        FindFileFolder(fPath);
}

bool TFindFile::MatchesMask(const QString &Name, const QString &Mask)
{
    // Taken as a plain wildcard, "*.*" would demand a dot and miss a name such as README.
    if (Mask == QLatin1String("*.*"))
        return true;
    return WildcardMatch(Name, Mask, Qt::CaseInsensitive);
}

bool TFindFile::Admits(const QFileInfo &Entry) const
{
    const bool any = fAttr[ffaAnyFile];
    if (IsHidden(Entry) && !any && !fAttr[ffaHidden])
        return false;
    if (Entry.isDir() && !any && !fAttr[ffaDirectory])
        return false;
    return true;
}

bool TFindFile::ListIsFull() const
{
    // Only the number filter can fill the list: with FWhichFile 3 and FFileAge 5 the search stops
    // once five names are held.
    const bool counting = FWhichFile != 0 && FWhichFile != 1 && FWhichFile != 2 && FWhichFile != 4;
    return counting && size() >= FFileAge;
}

bool TFindFile::Selects(const QFileInfo &Entry) const
{
    switch (FWhichFile) {
    case 0:
        return true;
    case 1:
    case 2: {
        // A time in the future counts by its distance too. The division drops the part day, so
        // with FFileAge 30 a file aged 30 days and 23 hours passes filter 1 and fails filter 2.
        const qint64 age = std::llabs(Entry.lastModified().msecsTo(QDateTime::currentDateTime()));
        const qint64 days = age / MSecsPerDay;
        return FWhichFile == 1 ? days <= FFileAge : days > FFileAge;
    }
    case 4:
        return Entry.size() > FFileAge;
    default:
        return !ListIsFull();
    }
}

void TFindFile::FindFileFolder(const QString &Folder)
{
    if (ListIsFull())
        return;
    const QDir dir(Folder);
    if (fIncludeDirectory && (fAttr[ffaDirectory] || fAttr[ffaAnyFile]))
        for (const QString &dots : {QStringLiteral("."), QStringLiteral("..")})
            if (MatchesMask(dots, fFileMask))
                append(Folder + dots);
    // Everything is fetched whatever fAttr says, because the second loop also descends into
    // folders that the mask or the attributes keep out of the list.
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (ListIsFull())
            return;
        if (MatchesMask(entry.fileName(), fFileMask) && Admits(entry) && Selects(entry))
            append(Folder + entry.fileName());
    }
    if (!fSubFolder)
        return;
    // Hidden folders are not searched, as a search for folders without the hidden kind skips them.
    for (const QFileInfo &entry : entries)
        if (IsFolder(entry) && !IsHidden(entry))
            FindFileFolder(Folder + entry.fileName() + QLatin1Char('/'));
}

} // namespace ferrolin
