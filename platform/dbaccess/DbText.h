#pragma once

// Text to UTF-8 bytes for the loaders, appended to a buffer that is reused row after row, with an
// escape hook for the characters that a load format reserves (only ASCII characters are offered
// to it).

#include <QByteArray>
#include <QString>

namespace ferrolin {

// EscapeAscii(C, To) writes the escape of C at To and returns its length (at most 3 bytes), or 0
// when C stands as it is.
template<typename Escape>
void AppendUtf8(QByteArray &Out, QStringView Value, Escape &&EscapeAscii)
{
    // Room for the longest form first (3 bytes per UTF-16 unit covers every character and every
    // escape), so that the loop writes through a pointer; the buffer keeps its capacity row after
    // row, so a reused buffer stops allocating.
    const qsizetype start = Out.size();
    Out.resize(start + Value.size() * 3);
    char *o = Out.data() + start;
    const char16_t *p = Value.utf16();
    const char16_t *end = p + Value.size();
    while (p < end) {
        char32_t c = *p++;
        if (c < 0x80) {
            const int escaped = EscapeAscii(static_cast<char>(c), o);
            if (escaped > 0)
                o += escaped;
            else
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
    Out.resize(o - Out.constData());
}

inline void AppendUtf8(QByteArray &Out, QStringView Value)
{
    AppendUtf8(Out, Value, [](char, char *) { return 0; });
}

// Text for the tab-separated load formats (PostgreSQL COPY, MariaDB LOAD DATA): backslash, tab,
// line feed, carriage return and NUL written as their backslash escapes.
inline void AppendTabEscaped(QByteArray &Out, QStringView Value)
{
    AppendUtf8(Out, Value, [](char C, char *To) {
        char letter;
        switch (C) {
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
            return 0;
        }
        To[0] = '\\';
        To[1] = letter;
        return 2;
    });
}

} // namespace ferrolin
