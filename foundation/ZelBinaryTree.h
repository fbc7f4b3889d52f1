#pragma once

// A dictionary that gives every distinct string an id in order of first occurrence (the QVD
// writer's symbol table). Lookups go through a hash index, so sorted input costs no more than any
// other.

#include <QHash>
#include <QString>

#include <unordered_map>
#include <vector>

namespace ferrolin {

struct TTreeRecord
{
    qint32 ID = 0;
    QString StrValue;
};

using TTreeRecords = std::vector<TTreeRecord>;

class TZelBinaryTree
{
public:
    // The records by id: data[i].ID is i.
    TTreeRecords data;

    int Count() const { return FCount; }
    bool TreeNeedsRebilding() const { return FTreeNeedsRebilding; }

    // A new record with the next id, not indexed until RebuildTree.
    int AddStringToArray(const QString &S);
    // A new record with the next id, indexed at once unless its text is indexed already (the first
    // record of a text keeps it).
    int AddStringToTree(const QString &S);
    // Indexes Record unless its text is indexed already; true when it was indexed.
    bool AddToTree(const TTreeRecord &Record);
    // The id the index holds for S, or -1.
    int IndexOf(const QString &S) const;
    // Indexes every record in id order, the first of each text winning.
    void RebuildTree();
    // Empties the records and the index.
    void ResetDATA();
    void UnMark() {}

private:
    std::unordered_map<QString, qint32> FIndex;
    int FCount = 0;
    bool FTreeNeedsRebilding = false;
};

} // namespace ferrolin
