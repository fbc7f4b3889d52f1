/*
 * Keeps a list of statements with a current position and mirrors the list in a JSON file. The
 * constructor loads the file, Add and Clear write it back at once, and moving the position changes
 * memory only. FCurrent is -1 for an empty list and otherwise a valid index.
 */
#include "query/SqlHistory.h"

#include "foundation/ZelException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace ferrolin {

TSqlHistory::TSqlHistory(const QString &FileName)
    : FFileName(FileName)
{
    Load();
}

QString TSqlHistory::DefaultFileName()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Tamsor/SqlHistory.json"));
}

void TSqlHistory::Load()
{
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Text that is not valid JSON yields an empty object, and so an empty history.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    for (const QJsonValue &entry : root.value(QStringLiteral("statements")).toArray())
        if (entry.isString())
            FEntries << entry.toString();
    FCurrent = FEntries.isEmpty() ? -1 : int(FEntries.size()) - 1;
}

void TSqlHistory::Store() const
{
    QDir().mkpath(QFileInfo(FFileName).absolutePath());
    // QSaveFile replaces the old file only on commit, so a failed write leaves the earlier history
    // in place.
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QJsonObject root;
    root.insert(QStringLiteral("statements"), QJsonArray::fromStringList(FEntries));
    file.write(QJsonDocument(root).toJson());
    file.commit();
}

void TSqlHistory::SetCurrent(int Index)
{
    if (Index >= 0 && Index < FEntries.size())
        FCurrent = Index;
}

void TSqlHistory::Add(const QString &Sql)
{
    if (Sql.trimmed().isEmpty())
        return;
    // Compared with the current entry, not the last: standing on A in the list A, B, running B
    // gives A, B, B.
    if (FCurrent >= 0 && FEntries.at(FCurrent) == Sql)
        return;
    FEntries.append(Sql);
    // A loop, because Load does not trim: 1005 loaded entries plus a new one lose six here.
    while (FEntries.size() > MaxEntries)
        FEntries.removeFirst();
    FCurrent = int(FEntries.size()) - 1;
    Store();
}

bool TSqlHistory::Previous(QString &Sql)
{
    // Covers both the empty list (-1) and the oldest entry (0).
    if (FCurrent <= 0)
        return false;
    Sql = FEntries.at(--FCurrent);
    return true;
}

bool TSqlHistory::Next(QString &Sql)
{
    if (FCurrent < 0 || FCurrent + 1 >= FEntries.size())
        return false;
    Sql = FEntries.at(++FCurrent);
    return true;
}

void TSqlHistory::Clear()
{
    FEntries.clear();
    FCurrent = -1;
    Store();
}

void TSqlHistory::SaveToFile(const QString &FileName) const
{
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EZelError(QStringLiteral("Cannot create the file %1: %2").arg(FileName, file.errorString()));
    for (const QString &entry : FEntries)
        file.write(entry.toUtf8());
    if (!file.commit())
        throw EZelError(QStringLiteral("Cannot write the file %1: %2").arg(FileName, file.errorString()));
}

} // namespace ferrolin
