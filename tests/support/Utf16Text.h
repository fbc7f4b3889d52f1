#pragma once

// UTF-16 (little endian, as the program hands text to its client libraries) to UTF-8, for the fake
// client libraries that show what they received. Plain C++: the fakes link no Qt.

#include <cstddef>
#include <string>

namespace ferrolin::test {

inline std::string Utf16ToUtf8(const unsigned char *Bytes, std::size_t Length)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < Length; i += 2) {
        unsigned u = unsigned(Bytes[i]) | unsigned(Bytes[i + 1]) << 8;
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < Length) {
            const unsigned low = unsigned(Bytes[i + 2]) | unsigned(Bytes[i + 3]) << 8;
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        } else {
            out += char(0xF0 | (u >> 18));
            out += char(0x80 | ((u >> 12) & 0x3F));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

} // namespace ferrolin::test
