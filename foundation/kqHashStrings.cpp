/*
 * Keeps owned key/value items in a vector and finds them by a 31-bit hash of the key. Plain
 * additions go to the end and leave the list unsorted; the next lookup sorts it by hash, then
 * searches by halving and compares the keys within a run of equal hashes. Lookups can therefore
 * move items, so an index from an earlier call may no longer fit after one. Wildcard marking and
 * text replacement walk the list in its current order and do not sort it.
 */
#include "foundation/kqHashStrings.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsStrings.h"

#include <algorithm>

namespace ferrolin {

namespace {

char upperAsciiByte(char C)
{
    // Bytes of multi-byte UTF-8 characters lie above 'z' and pass unchanged, so 'a' (97) becomes
    // 'A' (65) but accented letters keep their case.
    return (C >= 'a' && C <= 'z') ? char(C - 32) : C;
}

} // namespace

std::unique_ptr<TkqHashStringItem> TkqHashStrings::NewItem()
{
    return std::make_unique<TkqHashStringItem>();
}

void TkqHashStrings::Clear()
{
    FList.clear();
    FList.shrink_to_fit();
    FCapacity = 0;
}

PkqHashStringItem TkqHashStrings::Items(int Index) const
{
    // The list keeps ownership: the pointer survives sorting and growth, which move only the
    // owning pointers, but not the item's removal or Clear.
    if (Index < 0 || Index >= Count())
        return nullptr;
    return FList[size_t(Index)].get();
}

void TkqHashStrings::SetCapacity(int Value)
{
    // Never falls below Count, which the equality test in InsertItem relies on.
    FCapacity = std::max(Value, Count());
    FList.reserve(size_t(FCapacity));
}

void TkqHashStrings::SetCaseSensitive(bool Value)
{
    if (Value == FCaseSensitive)
        return;
    // Stored hashes depend on this flag, so changing it under existing items would make their keys
    // unfindable.
    if (Count() > 0)
        throw EZelError(QStringLiteral("Must be empty"));
    FCaseSensitive = Value;
}

quint32 TkqHashStrings::HashOf(const QByteArray &Utf8Key) const
{
    // FNV-1a, folded to 31 bits; keys differing only in the case of a to z hash alike unless the
    // list is case-sensitive.
    quint32 hash = 2166136261u;
    for (const char c : Utf8Key) {
        // The cast to quint8 stops a signed char from spreading its sign bit over the upper hash
        // bits. An empty key skips the loop and gives 2166136261 - 2147483648 = 18652613.
        hash ^= quint8(FCaseSensitive ? c : upperAsciiByte(c));
        hash *= 16777619u;
    }
    return hash & 0x7FFFFFFFu;
}

bool TkqHashStrings::KeysEqual(const QByteArray &A, const QByteArray &B) const
{
    if (A.size() != B.size())
        return false;
    if (FCaseSensitive)
        return A == B;
    for (qsizetype i = 0; i < A.size(); ++i) {
        if (upperAsciiByte(A[i]) != upperAsciiByte(B[i]))
            return false;
    }
    return true;
}

int TkqHashStrings::InsertItem(int Index, std::unique_ptr<TkqHashStringItem> Item)
{
    // Grows by a tenth plus one: a full list of 10 gets room for 12, one of 100 for 111.
    if (Count() == FCapacity)
        SetCapacity(Count() + Count() / 10 + 1);
    FList.insert(FList.begin() + Index, std::move(Item));
    return Index;
}

int TkqHashStrings::Add(const QString &Key)
{
    std::unique_ptr<TkqHashStringItem> item = NewItem();
    item->Key = Key.toUtf8();
    return Add(std::move(item));
}

int TkqHashStrings::Add(std::unique_ptr<TkqHashStringItem> Item)
{
    Item->HashValue = HashOf(Item->Key);
    Item->ValueIndex = Count();
    // The item lands at the end whatever its hash, so the next lookup has to sort first.
    FSorted = false;
    return InsertItem(Count(), std::move(Item));
}

void TkqHashStrings::SpeedyAdd(const QByteArray &Utf8Key)
{
    if (Count() >= FCapacity)
        throw EZelError(QStringLiteral("List capacity exceeded (%1)").arg(FCapacity));
    std::unique_ptr<TkqHashStringItem> item = NewItem();
    item->Key = Utf8Key;
    item->HashValue = HashOf(Utf8Key);
    item->ValueIndex = Count();
    FList.push_back(std::move(item));
}

int TkqHashStrings::AddSorted(const QString &Key)
{
    std::unique_ptr<TkqHashStringItem> item = NewItem();
    item->Key = Key.toUtf8();
    return AddSorted(std::move(item));
}

int TkqHashStrings::AddSorted(std::unique_ptr<TkqHashStringItem> Item)
{
    Item->HashValue = HashOf(Item->Key);
    Item->ValueIndex = Count();
    if (FList.empty()) {
        FSorted = true;
        return InsertItem(0, std::move(Item));
    }
    // The search below needs hash order, so items appended earlier are sorted before it.
    if (!FSorted)
        QuickSort();
    // The first position with a greater hash: a new item goes behind those of equal hash.
    const auto at = std::upper_bound(FList.begin(), FList.end(), Item->HashValue,
                                     [](quint32 Hash, const auto &Entry) { return Hash < Entry->HashValue; });
    return InsertItem(int(at - FList.begin()), std::move(Item));
}

void TkqHashStrings::QuickSort()
{
    // The standard library's introsort: no quadratic worst case, unlike a plain middle-pivot sort.
    std::sort(FList.begin(), FList.end(),
              [](const auto &A, const auto &B) { return A->HashValue < B->HashValue; });
    FSorted = true;
}

// Different keys can share a hash, so each item of the equal run is compared by key. With
// duplicate keys the first in the run wins, and the sort does not keep their order of addition.
int TkqHashStrings::FindIndex(const QByteArray &Utf8Key)
{
    if (!FSorted)
        QuickSort();
    const quint32 hash = HashOf(Utf8Key);
    auto at = std::lower_bound(FList.begin(), FList.end(), hash,
                               [](const auto &Item, quint32 H) { return Item->HashValue < H; });
    for (; at != FList.end() && (*at)->HashValue == hash; ++at) {
        if (KeysEqual((*at)->Key, Utf8Key))
            return int(at - FList.begin());
    }
    return -1;
}

int TkqHashStrings::IndexOf(const QString &Key)
{
    return FindIndex(Key.toUtf8());
}

QString TkqHashStrings::GetValueOf(const QString &Key)
{
    const int index = IndexOf(Key);
    return index < 0 ? QString() : QString::fromUtf8(FList[size_t(index)]->Value);
}

void TkqHashStrings::SetValueOf(const QString &Key, const QString &Value)
{
    const int index = IndexOf(Key);
    if (index >= 0) {
        FList[size_t(index)]->Value = Value.toUtf8();
        return;
    }
    std::unique_ptr<TkqHashStringItem> item = NewItem();
    item->Key = Key.toUtf8();
    item->Value = Value.toUtf8();
    Add(std::move(item));
}

int TkqHashStrings::Remove(const QString &Key)
{
    const int index = IndexOf(Key);
    if (index >= 0)
        FList.erase(FList.begin() + index);
    return index;
}

QString TkqHashStrings::ReplaceVariables(const QString &Text) const
{
    QString result = Text;
    // Replacements build on each other: text brought in by one item's value is searched again for
    // the keys of later items.
    for (const auto &item : FList) {
        // An empty key would match between all characters of the text.
        if (item->Key.isEmpty())
            continue;
        result.replace(QString::fromUtf8(item->Key), QString::fromUtf8(item->Value), Qt::CaseInsensitive);
    }
    return result;
}

void TkqHashStrings::Search(const QString &Pattern, bool CaseSensitive)
{
    // Reset before the checks, so a search that throws leaves no earlier result behind.
    FFoundValueIndex = -1;
    if (Pattern.isEmpty())
        throw EZelError(QStringLiteral("Search string cannot be blank"));
    const QString pattern = CaseSensitive ? Pattern : Pattern.toUpper();
    for (int i = 0; i < Count(); ++i) {
        TkqHashStringItem &item = *FList[size_t(i)];
        if (item.Key.isEmpty())
            throw EZelError(QStringLiteral("Argument out of range"));
        const QString key = QString::fromUtf8(item.Key);
        item.Selected = WildcardMatch(CaseSensitive ? key : key.toUpper(), pattern);
        if (item.Selected && FFoundValueIndex < 0)
            FFoundValueIndex = i;
    }
}

void TkqHashStrings::UnMark()
{
    for (const auto &item : FList)
        item->Selected = false;
}

} // namespace ferrolin
