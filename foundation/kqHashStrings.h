#pragma once

// A list of name/value pairs kept sorted by a hash of the name, with UTF-8 storage, wildcard
// marking and text replacement. The import engine keeps the package variables in one.

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace ferrolin {

struct TkqHashStringItem
{
    // The item's index at the time it was added.
    qint32 ValueIndex = 0;
    quint32 HashValue = 0;
    quint32 Count = 0;
    QByteArray Key;   // UTF-8
    QByteArray Value; // UTF-8
    bool Selected = false;
};

using PkqHashStringItem = TkqHashStringItem *;
using TBooleanChars = std::array<bool, 256>;
using PBooleanChars = const TBooleanChars *;

class TkqHashStrings
{
public:
    TkqHashStrings() = default;
    virtual ~TkqHashStrings() = default;
    TkqHashStrings(const TkqHashStrings &) = delete;
    TkqHashStrings &operator=(const TkqHashStrings &) = delete;

    // A new item with Selected false and Count 0.
    virtual std::unique_ptr<TkqHashStringItem> NewItem();
    // Frees all items; Count and Capacity 0.
    virtual void Clear();

    // The item at Index, nullptr outside 0 .. Count - 1.
    PkqHashStringItem Items(int Index) const;
    int Count() const { return int(FList.size()); }
    int Capacity() const { return FCapacity; }
    void SetCapacity(int Value);
    bool CaseSensitive() const { return FCaseSensitive; }
    // Only while the list is empty; EZelError "Must be empty" otherwise.
    void SetCaseSensitive(bool Value);
    bool Sorted() const { return FSorted; }
    PBooleanChars Identifiers() const { return FIdentifiers; }
    void SetIdentifiers(PBooleanChars Value) { FIdentifiers = Value; }
    int FoundValueIndex() const { return FFoundValueIndex; }

    // Appends a new item (no check for an existing key).
    int Add(const QString &Key);
    int Add(std::unique_ptr<TkqHashStringItem> Item);
    // Stores a new item at index Count without growing the list; the caller reserves Capacity first
    // (EZelError when it did not).
    void SpeedyAdd(const QByteArray &Utf8Key);
    // Inserts at the item's hash position.
    int AddSorted(const QString &Key);
    int AddSorted(std::unique_ptr<TkqHashStringItem> Item);

    // The key's index (the list is sorted first), -1 when absent.
    int IndexOf(const QString &Key);
    // The key's value, empty when absent.
    QString GetValueOf(const QString &Key);
    // Sets the value of an existing key, or appends a new item with key and value.
    void SetValueOf(const QString &Key, const QString &Value);
    // Removes the key's item and returns its former index, or -1.
    int Remove(const QString &Key);

    // Every key's text in Text replaced by its value, ignoring case, in list order. Whatever marks a
    // variable in the text is part of the key itself.
    QString ReplaceVariables(const QString &Text) const;

    // Selects the items whose whole key matches Pattern ("*" any run, "?" any one character);
    // FoundValueIndex becomes the first selected index or -1. EZelError for an empty pattern
    // ("Search string cannot be blank") or an item with an empty key ("Argument out of range").
    void Search(const QString &Pattern, bool CaseSensitive);
    void UnMark();
    // Sorts the items by hash.
    void QuickSort();

private:
    quint32 HashOf(const QByteArray &Utf8Key) const;
    bool KeysEqual(const QByteArray &A, const QByteArray &B) const;
    int InsertItem(int Index, std::unique_ptr<TkqHashStringItem> Item);
    int FindIndex(const QByteArray &Utf8Key);

    std::vector<std::unique_ptr<TkqHashStringItem>> FList;
    int FCapacity = 0;
    bool FCaseSensitive = false;
    bool FSorted = false;
    PBooleanChars FIdentifiers = nullptr;
    int FFoundValueIndex = -1;
};

} // namespace ferrolin
