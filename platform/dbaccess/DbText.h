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
    const char16_t *P = Value.utf16();
    const char16_t *End = P + Value.size();
    while (P < End) {
        char32_t C = *P++;
        if (C < 0x80) {
            if (!EscapeAscii(Out, static_cast<char>(C)))
                Out.append(static_cast<char>(C));
            continue;
        }
        if (C >= 0xD800 && C < 0xDC00 && P < End && *P >= 0xDC00 && *P < 0xE000)
            C = 0x10000 + ((C - 0xD800) << 10) + (*P++ - 0xDC00);
        else if (C >= 0xD800 && C < 0xE000)
            C = 0xFFFD; // a lone surrogate has no UTF-8 form
        if (C < 0x800) {
            Out.append(static_cast<char>(0xC0 | (C >> 6)));
            Out.append(static_cast<char>(0x80 | (C & 0x3F)));
        } else if (C < 0x10000) {
            Out.append(static_cast<char>(0xE0 | (C >> 12)));
            Out.append(static_cast<char>(0x80 | ((C >> 6) & 0x3F)));
            Out.append(static_cast<char>(0x80 | (C & 0x3F)));
        } else {
            Out.append(static_cast<char>(0xF0 | (C >> 18)));
            Out.append(static_cast<char>(0x80 | ((C >> 12) & 0x3F)));
            Out.append(static_cast<char>(0x80 | ((C >> 6) & 0x3F)));
            Out.append(static_cast<char>(0x80 | (C & 0x3F)));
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
