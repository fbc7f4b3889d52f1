#pragma once

// The five most recent package files of the editor's Open menu, newest first once the list is full.

#include <QString>

#include <array>

namespace ferrolin {

class TRecentFiles
{
public:
    static constexpr int Count = 5;

    // Entry i (from 0) as the menu shows it; empty when unused.
    const QString &Entry(int Index) const { return FEntries[size_t(Index)]; }
    void SetEntry(int Index, const QString &Value) { FEntries[size_t(Index)] = Value; }

    // Takes FileName into the list: a name already listed (compared exactly, menu accelerators "&"
    // ignored) changes nothing; else it fills the first empty entry, or, with all five in use, the
    // entries move down one place, the oldest is dropped and the name becomes the first. True when
    // the list changed.
    bool Add(const QString &FileName);
    bool Contains(const QString &FileName) const;

    // A menu caption without its accelerator marks.
    static QString WithoutAccelerators(const QString &Caption);

private:
    std::array<QString, Count> FEntries;
};

} // namespace ferrolin
