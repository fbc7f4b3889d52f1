/*
 * Keeps the recent-file list in a fixed array of slots, where an empty string marks a free one.
 */
#include "editor/ImpEdRecentFiles.h"

namespace ferrolin {

QString TRecentFiles::WithoutAccelerators(const QString &Caption)
{
    QString name = Caption;
    return name.remove(QLatin1Char('&'));
}

bool TRecentFiles::Contains(const QString &FileName) const
{
    for (const QString &entry : FEntries)
        if (WithoutAccelerators(entry) == FileName)
            return true;
    return false;
}

bool TRecentFiles::Add(const QString &FileName)
{
    if (Contains(FileName))
        return false;
    for (QString &entry : FEntries)
        if (entry.isEmpty()) {
            entry = FileName;
            return true;
        }
    // Runs from the end to the front so that an entry is copied down before its slot is
    // overwritten.
    for (int i = Count - 1; i > 0; --i)
        FEntries[size_t(i)] = FEntries[size_t(i - 1)];
    FEntries[0] = FileName;
    return true;
}

} // namespace ferrolin
