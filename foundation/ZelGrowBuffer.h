#pragma once

// A growing buffer of plain values (bytes, UTF-16 units) written through a pointer: the writer asks
// for room for the longest form of what it writes, writes it and sets the end it reached. Cutting
// it back or clearing it keeps its room, so a buffer filled row after row stops allocating.

#include "foundation/ZelAssert.h"

#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace ferrolin {

template<typename T>
class TZelGrowBuffer
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    TZelGrowBuffer() = default;
    ~TZelGrowBuffer() { std::free(FData); }
    TZelGrowBuffer(TZelGrowBuffer &&Other) noexcept { Swap(Other); }
    TZelGrowBuffer &operator=(TZelGrowBuffer &&Other) noexcept
    {
        Swap(Other);
        return *this;
    }
    TZelGrowBuffer(const TZelGrowBuffer &) = delete;
    TZelGrowBuffer &operator=(const TZelGrowBuffer &) = delete;

    void Swap(TZelGrowBuffer &Other) noexcept
    {
        std::swap(FData, Other.FData);
        std::swap(FSize, Other.FSize);
        std::swap(FCapacity, Other.FCapacity);
    }

    const T *Data() const { return FData; }
    T *Data() { return FData; }
    long long Size() const { return FSize; }
    bool IsEmpty() const { return FSize == 0; }

    // Room for Count more values after the end; the pointer stays valid until the next call that
    // makes room. Inline, with the growing apart: writers ask for room with every value.
    Q_ALWAYS_INLINE T *Room(long long Count)
    {
        if (FSize + Count > FCapacity)
            Grow(FSize + Count);
        return FData + FSize;
    }
    // The values written up to End (a pointer into the room asked for) are part of the buffer.
    Q_ALWAYS_INLINE void SetEnd(const T *End)
    {
        FERROLIN_ASSERT(End >= FData + FSize && End <= FData + FCapacity, "End lies in the room asked for");
        FSize = End - FData;
    }
    void Append(const T *Values, long long Count)
    {
        if (Count > 0) {
            std::memcpy(Room(Count), Values, size_t(Count) * sizeof(T));
            FSize += Count;
        }
    }
    void Append(T Value) { *Room(1) = Value, ++FSize; }
    // Keeps the first Size values.
    void Truncate(long long Size) { FSize = Size < FSize ? Size : FSize; }
    void Clear() { FSize = 0; }
    // Drops the first Count values, moving the rest to the start.
    void DropFront(long long Count)
    {
        if (Count >= FSize) {
            FSize = 0;
            return;
        }
        std::memmove(FData, FData + Count, size_t(FSize - Count) * sizeof(T));
        FSize -= Count;
    }

private:
    Q_NEVER_INLINE void Grow(long long Needed)
    {
        long long capacity = FCapacity < 64 ? 64 : FCapacity;
        while (capacity < Needed)
            capacity *= 2;
        T *data = static_cast<T *>(std::realloc(FData, size_t(capacity) * sizeof(T)));
        if (!data)
            throw std::bad_alloc();
        FData = data;
        FCapacity = capacity;
    }

    T *FData = nullptr;
    long long FSize = 0;
    long long FCapacity = 0;
};

} // namespace ferrolin
