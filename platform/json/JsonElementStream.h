#pragma once

// The elements of the records array of a JSON file (the whole document, or the member RootNode of
// the top-level object), cut out of the file one at a time by their brackets and quotes, so that a
// fast parser can take each on its own while the file streams through a small buffer. It checks the
// separators between the elements and what stands outside the array, and it counts the tokens as
// the careful reader caps them; it leaves the checking of each element to the parser. Where it
// cannot vouch for the document (a token near a cap, an element of more than MaxElementBytes, any
// fault, a file it cannot open or read) it says Unsure, and the careful reader must read the file:
// that one names the fault.

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrolin {

// No more than this is ever held of one token of a JSON file, as no row could take more: the longest
// string (quotes and escapes included) and the longest run of white space, brackets, separators,
// true, false and null between two strings or numbers; and the longest number, true, false or null.
constexpr size_t JsonMaxTextToken = 16 * 1024 * 1024;
constexpr size_t JsonMaxBareToken = 1024;
// The most member names (columns) the objects of an array may have between them: as many as the
// widest sheet has columns. Each row is as wide as all of them.
constexpr qsizetype JsonMaxColumns = 16384;

// What one read of the open file Handle asks for: a small file whole, a large one (or one of
// unknown size) 1 MiB at a time, so that reading a small file takes little memory.
size_t JsonReadBlock(int Handle);

class TJsonElementStream
{
public:
    // Elements and values outside the array larger than this are left to the careful reader, which
    // keeps no more than a token in memory.
    static constexpr size_t MaxElementBytes = 64 * 1024 * 1024;

    enum class TNext
    {
        // Text() holds the next element.
        Element,
        // The array has ended and the rest of the document is sound.
        End,
        Unsure
    };

    // Padding: the number of readable bytes the parser needs past the end of a text it parses.
    // CheckOutside: parses the texts outside the array (the names and values of the other members
    // of the top-level object) with it.
    using TValueCheck = bool (*)(void *Context, const char *Text, size_t Size);
    TJsonElementStream(const QString &FileName, std::optional<std::string> RootNode, size_t Padding,
                       TValueCheck CheckOutside, void *Context);
    ~TJsonElementStream();
    TJsonElementStream(const TJsonElementStream &) = delete;
    TJsonElementStream &operator=(const TJsonElementStream &) = delete;

    TNext Next();
    // The element Next found, with at least Padding readable bytes after it; valid until Next.
    std::string_view Text() const { return FText; }

private:
    enum class TState
    {
        Start,
        FirstMember,
        NextMember,
        FirstElement,
        NextElement,
        AfterArray,
        Done
    };

    bool Fill();
    // The next byte, reading more as needed; -1 at the end of the file (or on a read error).
    int Peek()
    {
        if (FPos == FEnd && !Fill())
            return -1;
        return static_cast<unsigned char>(FBuffer[FPos]);
    }
    // Takes the byte Peek gave and counts it.
    bool Take(unsigned char C);
    // Skips white space; false past a cap.
    bool SkipSpace();
    // Scans the value that starts at the next byte; its text goes to Start and Size.
    bool ScanValue(size_t &Start, size_t &Size);
    bool ScanString();
    // An object or array, up to its closing bracket.
    bool ScanNested();
    bool Check(size_t Start, size_t Size) const;

    int FHandle = -1;
    std::optional<std::string> FRootNode;
    size_t FPadding;
    TValueCheck FCheck;
    void *FContext;
    // What one read asks for.
    size_t FBlock = 0;
    std::vector<char> FBuffer;
    size_t FPos = 0;
    size_t FEnd = 0;
    // The start of the value being scanned: the buffer keeps it when it reads on.
    size_t FMark = 0;
    bool FMarked = false;
    bool FEof = false;
    bool FFailed = false;
    bool FRootSeen = false;
    TState FState = TState::Start;
    std::string_view FText;
    // The caps' count: the bytes since the last string or number started, and the bare token (a
    // number or literal) being read.
    struct TCapCount
    {
        size_t Run = 0;
        size_t Bare = 0;
        bool InBare = false;
        bool BareNumber = false;

        // Counts byte C (no quote, outside the strings); false past a cap.
        bool Count(unsigned char C);
        void StringStarts()
        {
            InBare = false;
            Run = 0;
        }
    };
    TCapCount FCaps;
    std::string FKey;
};

} // namespace ferrolin
