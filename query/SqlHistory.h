#pragma once

// The statements the workbench ran, oldest first, kept from one start of the program to the next
// in a UTF-8 file beside the windows' settings. A statement is recorded unless the entry the
// history stands on holds it already, so running one statement twice in a row keeps it once.
// "Previous" and "Next" move that entry.

#include <QString>
#include <QStringList>

namespace ferrolin {

class TSqlHistory
{
public:
    // The entries stored in FileName (none when it does not exist or cannot be read).
    explicit TSqlHistory(const QString &FileName = DefaultFileName());

    // "Tamsor/SqlHistory.json" in the user's configuration folder.
    static QString DefaultFileName();
    // The oldest entries go beyond this many.
    static constexpr int MaxEntries = 1000;

    const QStringList &Entries() const { return FEntries; }
    // The entry the history stands on; -1 when it is empty.
    int Current() const { return FCurrent; }
    void SetCurrent(int Index);

    // Records a statement that ran and stands on it; the file is written at once (failures to
    // write it are not the run's: it stays as it was).
    void Add(const QString &Sql);
    // Moves to the entry before or after the current one; false (Sql unchanged) at either end.
    bool Previous(QString &Sql);
    bool Next(QString &Sql);
    // Forgets every entry, in the file too.
    void Clear();

    // Every entry as it was run, one after the other with nothing between them, in a file of its
    // own in UTF-8 (which keeps every character). EZelError when it cannot be written.
    void SaveToFile(const QString &FileName) const;

private:
    void Load();
    void Store() const;

    QString FFileName;
    QStringList FEntries;
    int FCurrent = -1;
};

} // namespace ferrolin
