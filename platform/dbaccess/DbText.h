#pragma once

// Text to UTF-8 bytes for the loaders, written straight into a buffer that is reused row after row,
// plain or with the backslash escapes of the tab-separated load formats (PostgreSQL COPY, MariaDB
// LOAD DATA: backslash, tab, line feed, carriage return and NUL).

#include "foundation/ZelGrowBuffer.h"

#include <QByteArray>
#include <QString>
#include <QSysInfo>

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ferrolin {

// Bytes of UTF-8 that Length UTF-16 units take at most, escapes included.
constexpr qsizetype MaxUtf8Bytes(qsizetype Length)
{
    return Length * 3;
}

namespace DbTextPieces {

// Four or eight units of plain ASCII (without the characters the load formats escape, when they are
// escaped) written as their bytes at O; false, with nothing written, for any other units.
template<bool TabEscaped>
inline bool Narrow4(const char16_t *P, char *O)
{
    std::uint64_t w;
    std::memcpy(&w, P, sizeof w);
    if (w & 0xFF80FF80FF80FF80ULL)
        return false;
    if constexpr (TabEscaped) {
        // A unit below 0x20 (tab, line feed, carriage return, NUL among them) or a backslash.
        constexpr std::uint64_t high = 0x0080008000800080ULL;
        if (((w + 0x0060006000600060ULL) & high) != high ||
            (((w ^ 0x005C005C005C005CULL) + 0x007F007F007F007FULL) & high) != high)
            return false;
    }
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        O[0] = char(w);
        O[1] = char(w >> 16);
        O[2] = char(w >> 32);
        O[3] = char(w >> 48);
    } else {
        for (int i = 0; i < 4; ++i)
            O[i] = char(P[i]);
    }
    return true;
}

template<bool TabEscaped>
inline bool Narrow8(const char16_t *P, char *O)
{
#if defined(__SSE2__)
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(P));
    __m128i refused = _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(-0x80)), _mm_setzero_si128());
    if (_mm_movemask_epi8(refused) != 0xFFFF)
        return false;
    if constexpr (TabEscaped) {
        refused = _mm_or_si128(_mm_cmplt_epi16(units, _mm_set1_epi16(0x20)),
                               _mm_cmpeq_epi16(units, _mm_set1_epi16(0x5C)));
        if (_mm_movemask_epi8(refused) != 0)
            return false;
    }
    _mm_storel_epi64(reinterpret_cast<__m128i *>(O), _mm_packus_epi16(units, units));
    return true;
#else
    char bytes[8];
    if (!Narrow4<TabEscaped>(P, bytes) || !Narrow4<TabEscaped>(P + 4, bytes + 4))
        return false;
    std::memcpy(O, bytes, sizeof bytes);
    return true;
#endif
}

} // namespace DbTextPieces

// Writes Value as UTF-8 at Out, which has room for MaxUtf8Bytes(Value.size()) bytes; returns the end.
template<bool TabEscaped>
char *EncodeUtf8(char *Out, QStringView Value)
{
    const char16_t *p = Value.utf16();
    const qsizetype n = Value.size();
    const char16_t *end = p + n;
    char *o = Out;
    // Most texts are plain ASCII of four units or more: they go in pieces of eight (or four) units,
    // the last piece overlapping the one before.
    if (n >= 4) {
        const qsizetype step = n >= 8 ? 8 : 4;
        const auto narrow = [step](const char16_t *P, char *O) {
            return step == 8 ? DbTextPieces::Narrow8<TabEscaped>(P, O)
                             : DbTextPieces::Narrow4<TabEscaped>(P, O);
        };
        qsizetype i = 0;
        while (i + step <= n && narrow(p + i, o + i))
            i += step;
        if (i + step > n && (i == n || narrow(end - step, o + n - step)))
            return o + n;
        p += i;
        o += i;
    }
    while (p < end) {
        char32_t c = *p++;
        if (c < 0x80) {
            if constexpr (TabEscaped) {
                char letter = 0;
                switch (c) {
                case '\\':
                    letter = '\\';
                    break;
                case '\t':
                    letter = 't';
                    break;
                case '\n':
                    letter = 'n';
                    break;
                case '\r':
                    letter = 'r';
                    break;
                case '\0':
                    letter = '0';
                    break;
                default:
                    break;
                }
                if (letter) {
                    *o++ = '\\';
                    *o++ = letter;
                    continue;
                }
            }
            *o++ = static_cast<char>(c);
            continue;
        }
        if (c >= 0xD800 && c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        if (c < 0x800) {
            *o++ = static_cast<char>(0xC0 | (c >> 6));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (c >> 12));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *o++ = static_cast<char>(0xF0 | (c >> 18));
            *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return o;
}

template<bool TabEscaped>
void AppendEncoded(QByteArray &Out, QStringView Value)
{
    const qsizetype start = Out.size();
    Out.resize(start + MaxUtf8Bytes(Value.size()));
    Out.resize(EncodeUtf8<TabEscaped>(Out.data() + start, Value) - Out.constData());
}

template<bool TabEscaped>
void AppendEncoded(TZelGrowBuffer<char> &Out, QStringView Value)
{
    Out.SetEnd(EncodeUtf8<TabEscaped>(Out.Room(MaxUtf8Bytes(Value.size())), Value));
}

inline void AppendUtf8(QByteArray &Out, QStringView Value)
{
    AppendEncoded<false>(Out, Value);
}

inline void AppendUtf8(TZelGrowBuffer<char> &Out, QStringView Value)
{
    AppendEncoded<false>(Out, Value);
}

// Text for the tab-separated load formats, with their escapes.
inline void AppendTabEscaped(QByteArray &Out, QStringView Value)
{
    AppendEncoded<true>(Out, Value);
}

inline void AppendTabEscaped(TZelGrowBuffer<char> &Out, QStringView Value)
{
    AppendEncoded<true>(Out, Value);
}

} // namespace ferrolin
