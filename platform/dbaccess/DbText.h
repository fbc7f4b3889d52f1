#pragma once

// Text to UTF-8 bytes for the loaders, appended to a buffer that is reused row after row, with an
// escape hook for the characters that a load format reserves (only ASCII characters are offered
// to it).

#include <QByteArray>
#include <QString>

namespace ferrolin {

template<typename Escape>
void AppendUtf8(QByteArray &Out, QStringView Value, Escape &&EscapeAscii)
{
    const char16_t *p = Value.utf16();
    const char16_t *end = p + Value.size();
    while (p < end) {
        char32_t c = *p++;
        if (c < 0x80) {
            if (!EscapeAscii(Out, static_cast<char>(c)))
                Out.append(static_cast<char>(c));
            continue;
        }
        if (c >= 0xD800 && c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        if (c < 0x800) {
            Out.append(static_cast<char>(0xC0 | (c >> 6)));
            Out.append(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            Out.append(static_cast<char>(0xE0 | (c >> 12)));
            Out.append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            Out.append(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            Out.append(static_cast<char>(0xF0 | (c >> 18)));
            Out.append(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            Out.append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            Out.append(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

inline void AppendUtf8(QByteArray &Out, QStringView Value)
{
    AppendUtf8(Out, Value, [](QByteArray &, char) { return false; });
}

// Text for the tab-separated load formats (PostgreSQL COPY, MariaDB LOAD DATA): backslash, tab,
// line feed, carriage return and NUL written as their backslash escapes.
inline void AppendTabEscaped(QByteArray &Out, QStringView Value)
{
    AppendUtf8(Out, Value, [](QByteArray &O, char C) {
        switch (C) {
        case '\\':
            O.append("\\\\", 2);
            return true;
        case '\t':
            O.append("\\t", 2);
            return true;
        case '\n':
            O.append("\\n", 2);
            return true;
        case '\r':
            O.append("\\r", 2);
            return true;
        case '\0':
            O.append("\\0", 2);
            return true;
        default:
            return false;
        }
    });
}

} // namespace ferrolin
