#include "foundation/FindFile.h"

#include "foundation/ZelToolsStrings.h"

#include <QDateTime>
#include <QDir>

#include <cstdlib>

namespace ferrolin {

namespace {

constexpr qint64 MSecsPerDay = 86400000;

bool IsHidden(const QFileInfo &Entry)
{
    return Entry.fileName().startsWith(QLatin1Char('.'));
}

bool IsFolder(const QFileInfo &Entry)
{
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
    QString Folder = Value;
    Folder.remove(QLatin1Char('"'));
    if (Folder.isEmpty())
        return;
    if (!Folder.endsWith(QLatin1Char('/')))
        Folder += QLatin1Char('/');
    // Looked at again for the same folder too: a reader sets its folder before every run, and the
    // folder may have been created or removed since the last one.
    FPathIsValid = QFileInfo(Folder).isDir();
    fPath = Folder;
}

void TFindFile::SearchForFiles()
{
    clear();
    if (FPathIsValid)
        FindFileFolder(fPath);
}

bool TFindFile::MatchesMask(const QString &Name, const QString &Mask)
{
    if (Mask == QLatin1String("*.*"))
        return true;
    return WildcardMatch(Name, Mask, Qt::CaseInsensitive);
}

bool TFindFile::Admits(const QFileInfo &Entry) const
{
    const bool Any = fAttr[ffaAnyFile];
    if (IsHidden(Entry) && !Any && !fAttr[ffaHidden])
        return false;
    if (Entry.isDir() && !Any && !fAttr[ffaDirectory])
        return false;
    return true;
}

bool TFindFile::ListIsFull() const
{
    const bool Counting = FWhichFile != 0 && FWhichFile != 1 && FWhichFile != 2 && FWhichFile != 4;
    return Counting && size() >= FFileAge;
}

bool TFindFile::Selects(const QFileInfo &Entry) const
{
    switch (FWhichFile) {
    case 0:
        return true;
    case 1:
    case 2: {
        const qint64 Age = std::llabs(Entry.lastModified().msecsTo(QDateTime::currentDateTime()));
        const qint64 Days = Age / MSecsPerDay;
        return FWhichFile == 1 ? Days <= FFileAge : Days > FFileAge;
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
    const QDir Dir(Folder);
    if (fIncludeDirectory && (fAttr[ffaDirectory] || fAttr[ffaAnyFile]))
        for (const QString &Dots : {QStringLiteral("."), QStringLiteral("..")})
            if (MatchesMask(Dots, fFileMask))
                append(Folder + Dots);
    const QFileInfoList Entries = Dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &Entry : Entries) {
        if (ListIsFull())
            return;
        if (MatchesMask(Entry.fileName(), fFileMask) && Admits(Entry) && Selects(Entry))
            append(Folder + Entry.fileName());
    }
    if (!fSubFolder)
        return;
    // Hidden folders are not searched, as a search for folders without the hidden kind skips them.
    for (const QFileInfo &Entry : Entries)
        if (IsFolder(Entry) && !IsHidden(Entry))
            FindFileFolder(Folder + Entry.fileName() + QLatin1Char('/'));
}

} // namespace ferrolin
