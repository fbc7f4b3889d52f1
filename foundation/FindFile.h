#pragma once

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <bitset>

namespace ferrolin {

enum TFileAttrKind : int
{
    ffaReadOnly,
    ffaHidden,
    ffaSysFile,
    ffaVolumeID,
    ffaDirectory,
    ffaArchive,
    ffaAnyFile
};

// Which kinds of directory entries a search admits. Ordinary files are always admitted; hidden
// entries (names starting with ".") need ffaHidden, folders ffaDirectory, either ffaAnyFile. There
// are no system, archive or volume entries here.
using TFileAttr = std::bitset<ffaAnyFile + 1>;

// A list of full file names found in a folder by mask ("*" and "?", letter case ignored, "*.*"
// matching every name), optionally in all subfolders and filtered by age, size or number.
// Folders are searched name by name in name order, each before its subfolders; symbolic links to
// folders are listed but not followed.
class TFindFile : public QStringList
{
public:
    TFindFile();

    bool InSubFolders() const { return fSubFolder; }
    void SetInSubFolders(bool Value) { fSubFolder = Value; }
    const TFileAttr &FileAttr() const { return fAttr; }
    void SetFileAttr(const TFileAttr &Value) { fAttr = Value; }
    // The folder, always with a trailing "/".
    const QString &Path() const { return fPath; }
    // Removes every double quote and adds a trailing "/"; an empty result changes nothing. Sets
    // PathIsValid to whether the folder exists now.
    void SetPath(const QString &Value);
    const QString &FileMask() const { return fFileMask; }
    void SetFileMask(const QString &Value) { fFileMask = Value; }
    bool PathIsValid() const { return FPathIsValid; }
    bool IncludeDirectory() const { return fIncludeDirectory; }
    void SetIncludeDirectory(bool Value) { fIncludeDirectory = Value; }
    int FileAge() const { return FFileAge; }
    void SetFileAge(int Value) { FFileAge = Value; }
    // 0 every entry; 1 written FileAge whole days ago or less; 2 more than FileAge days ago;
    // 4 larger than FileAge bytes; any other value the first FileAge entries.
    int WhichFile() const { return FWhichFile; }
    void SetWhichFile(int Value) { FWhichFile = Value; }

    // Empties the list and, when the folder is valid, fills it from the folder.
    void SearchForFiles();

    // The mask test of the search.
    static bool MatchesMask(const QString &Name, const QString &Mask);

private:
    void FindFileFolder(const QString &Folder);
    bool Admits(const QFileInfo &Entry) const;
    bool Selects(const QFileInfo &Entry) const;
    bool ListIsFull() const;

    bool fSubFolder = false;
    TFileAttr fAttr;
    QString fPath;
    QString fFileMask;
    bool FPathIsValid = true;
    bool fIncludeDirectory = false;
    int FFileAge = 30;
    int FWhichFile = 0;
};

} // namespace ferrolin
