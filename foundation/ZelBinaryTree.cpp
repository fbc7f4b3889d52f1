/*
 * Numbers strings in order of arrival and keeps a hash index from a text to the id of its first
 * indexed record. A record from AddStringToArray stays unknown to IndexOf until it is indexed.
 */
#include "foundation/ZelBinaryTree.h"

namespace ferrolin {

int TZelBinaryTree::AddStringToArray(const QString &S)
{
    FTreeNeedsRebilding = true;
    const qint32 id = FCount++;
    data.push_back(TTreeRecord{id, S});
    return id;
}

int TZelBinaryTree::AddStringToTree(const QString &S)
{
    const int id = AddStringToArray(S);
    AddToTree(data.back());
    return id;
}

bool TZelBinaryTree::AddToTree(const TTreeRecord &Record)
{
    return FIndex.try_emplace(Record.StrValue, Record.ID).second;
}

int TZelBinaryTree::IndexOf(const QString &S) const
{
    const auto found = FIndex.find(S);
    return found == FIndex.end() ? -1 : found->second;
}

void TZelBinaryTree::RebuildTree()
{
    FIndex.clear();
    // Reserving for all records up front avoids rehashing while the index refills.
    FIndex.reserve(data.size());
    for (const TTreeRecord &record : data)
        AddToTree(record);
}

void TZelBinaryTree::ResetDATA()
{
    FIndex.clear();
    data.clear();
    FCount = 0;
    FTreeNeedsRebilding = false;
}

} // namespace ferrolin
