/*
 * Turns a seed input into a damaged one by a few random edits, each made on the result of the one
 * before. One generator, started from the given number, makes every choice, so the same calls in
 * the same order give the same inputs again in the same build. The edits keep within the bounds of
 * the data they find, and some do nothing when it is too short.
 */
#pragma once

// The mutations of the fuzz harnesses that run without libFuzzer: a few random steps (bits
// flipped, bytes and little-endian numbers that readers trip over, bytes inserted, removed,
// duplicated or cut, a number of an XML header changed, a piece of another input copied in),
// reproducible from a seed.

#include <QByteArray>

#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

namespace ferrolin::test {

class TMutator
{
public:
    explicit TMutator(quint32 Seed)
        : FRandom(Seed)
    {}

    // From 0 to N - 1. For N of 1 or less it gives 0 without drawing, so callers must rule out an
    // empty range themselves before using the result as an index.
    int Below(int N) { return N <= 1 ? 0 : int(FRandom() % quint32(N)); }

    // Data is taken by value, so the caller's seed stays as it was. One to four steps are made,
    // and the result may be empty. Others must hold at least one input, since a step may pick from
    // it.
    QByteArray Mutate(QByteArray Data, const std::vector<QByteArray> &Others)
    {
        const int steps = 1 + Below(4);
        for (int i = 0; i < steps; ++i)
            Step(Data, Others);
        return Data;
    }

private:
    void Step(QByteArray &Data, const std::vector<QByteArray> &Others)
    {
        // 64 bits wide because the steps use them differently: the binary step keeps just the low
        // 2 or 4 bytes, so 65536 written in 2 bytes is 0, while the header step writes the whole
        // number in decimal.
        static const qint64 numbers[] = {0,
                                         1,
                                         -1,
                                         -2,
                                         2,
                                         7,
                                         8,
                                         31,
                                         32,
                                         33,
                                         64,
                                         255,
                                         256,
                                         65535,
                                         65536,
                                         0x7FFFFFFF,
                                         -0x7FFFFFFF - 1,
                                         0xFFFFFFFFLL,
                                         0x100000000LL,
                                         999999999999LL};
        static const char bytes[] = {0, 1, 2, 4, 5, 6, 0x1C, 0x1E, 0x10, 0x7F, char(0x80), char(0xFF)};
        const int size = int(Data.size());
        switch (Below(9)) {
        case 0: // flip bits
            if (size > 0)
                Data[Below(size)] = char(Data[Below(size)] ^ (1 << Below(8)));
            break;
        case 1: // an interesting byte
            if (size > 0)
                Data[Below(size)] = bytes[Below(int(sizeof bytes))];
            break;
        case 2: { // an interesting little-endian number
            // With at least 4 bytes either width fits, and the position drawn below is at most
            // size - width.
            if (size < 4)
                break;
            const qint64 n = numbers[Below(int(std::size(numbers)))];
            const int width = Below(2) ? 4 : 2;
            const int at = Below(size - width + 1);
            // Lowest byte first: 256 in 2 bytes becomes 00 01, and -2 becomes FE FF.
            for (int b = 0; b < width; ++b)
                Data[at + b] = char((n >> (8 * b)) & 0xFF);
            break;
        }
        case 3: // insert bytes
            // One byte value repeated 1 to 16 times; size + 1 lets the run also land after the
            // last byte, or in empty data.
            Data.insert(Below(size + 1), QByteArray(1 + Below(16), bytes[Below(int(sizeof bytes))]));
            break;
        case 4: // delete a range
            if (size > 0)
                Data.remove(Below(size), 1 + Below(std::min(size, 64)));
            break;
        case 5: // truncate
            Data.truncate(Below(size + 1));
            break;
        case 6: { // a number of the XML header becomes another
            const qsizetype zero = Data.indexOf('\0');
            // Without a zero byte the whole input counts as header.
            const QByteArray header = Data.left(zero < 0 ? Data.size() : zero);
            std::vector<qsizetype> starts;
            for (qsizetype i = 0; i < header.size(); ++i) {
                // A number counts only at the very start or right after a closing angle bracket,
                // so the 1.0 of an XML declaration is left alone, and of 2016-01-01 only 2016 is
                // replaced.
                if (header.at(i) >= '0' && header.at(i) <= '9' && (i == 0 || header.at(i - 1) == '>'))
                    starts.push_back(i);
            }
            if (starts.empty())
                break;
            const qsizetype at = starts[size_t(Below(int(starts.size())))];
            qsizetype end = at;
            while (end < header.size() && header.at(end) >= '0' && header.at(end) <= '9')
                ++end;
            // The new number may be longer or shorter, which shifts everything after it: 8
            // replaced by 65536 moves the rest by 4 bytes.
            Data.replace(at, end - at, QByteArray::number(numbers[Below(int(std::size(numbers)))]));
            break;
        }
        case 7: { // a piece of another input
            const QByteArray &other = Others[size_t(Below(int(Others.size())))];
            if (other.isEmpty() || size == 0)
                break;
            const int from = Below(int(other.size()));
            const int count = 1 + Below(std::min<int>(int(other.size()) - from, 128));
            // Near the end fewer than count bytes are left to replace, so the data can grow: 5
            // bytes put at position 8 of 10 replace 2 and leave 13.
            Data.replace(Below(size), std::min(count, size), other.mid(from, count));
            break;
        }
        default: // duplicate a range
            if (size > 0) {
                const int from = Below(size);
                // mid makes a copy first and stops at the end of the data, so the piece may be
                // shorter than the length drawn.
                Data.insert(Below(size), Data.mid(from, 1 + Below(64)));
            }
            break;
        }
    }

    std::mt19937 FRandom;
};

} // namespace ferrolin::test
