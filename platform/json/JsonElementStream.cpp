/*
 * Cuts the elements of one JSON array out of a file in a single forward pass, without parsing
 * them. Next runs a state machine over the document: it takes brackets, separators and white space
 * byte by byte through Peek and Take, and hands whole values to ScanValue, which picks the scan
 * for a string, a nested value or a bare token. All of them share one buffer, which Fill shifts to
 * the front and tops up from the file, so a place that must outlast a Fill is kept as an offset,
 * not a pointer. Syntax, size and read faults met on the way come out as Unsure.
 */
#include "platform/json/JsonElementStream.h"

#include "foundation/ZelAssert.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ferrolin {

size_t JsonReadBlock(int Handle)
{
    constexpr size_t most = 1 << 20;
    struct stat status = {};
    if (Handle < 0 || ::fstat(Handle, &status) != 0 || !S_ISREG(status.st_mode) ||
        size_t(status.st_size) >= most)
        return most;
    // One more byte finds the end in the same read.
    return std::max<size_t>(size_t(status.st_size) + 1, 4096);
}

namespace {

// What each byte is to the scanning outside the strings.
enum TByteClass : unsigned char
{
    // Must stay the zero value: byteClasses names only the special bytes and leaves the rest
    // zero-initialised.
    Other,
    Space,
    // , and :
    Separator,
    Open,
    Close,
    Quote
};

constexpr std::array<unsigned char, 256> byteClasses()
{
    std::array<unsigned char, 256> classes = {};
    for (const unsigned char c : {' ', '\t', '\n', '\r'})
        classes[c] = Space;
    classes[','] = classes[':'] = Separator;
    classes['['] = classes['{'] = Open;
    classes[']'] = classes['}'] = Close;
    classes['"'] = Quote;
    return classes;
}

constexpr std::array<unsigned char, 256> ByteClass = byteClasses();

bool isSpace(int C)
{
    // Peek gives -1 at the end of the file, which must not become an index.
    return C >= 0 && ByteClass[size_t(C)] == Space;
}

// White space, brackets and separators: what ends a number or literal.
bool isBetween(int C)
{
    return C >= 0 && ByteClass[size_t(C)] != Other && ByteClass[size_t(C)] != Quote;
}

// The end of the string whose opening quote is at Start, within [Start, End); End when it goes on
// past them or holds an escape. Reads up to 15 bytes past End (the buffer's padding).
const char *plainStringEnd(const char *Start, const char *End)
{
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (const char *p = Start + 1; p < End; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int hits =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
        if (hits != 0) {
            // The lowest set bit is the first hit. For "ab" followed by a comma, the load starts
            // at a, bit 2 is set, and the result points just past the closing quote. A hit in the
            // padding does not count, and a backslash that comes first sends the string to
            // ScanString.
            const char *hit = p + __builtin_ctz(unsigned(hits));
            return hit < End && *hit == '"' ? hit + 1 : End;
        }
    }
#else
    for (const char *p = Start + 1; p < End; ++p) {
        if (*p == '"')
            return p + 1;
        if (*p == '\\')
            return End;
    }
#endif
    return End;
}

} // namespace

TJsonElementStream::TJsonElementStream(const QString &FileName, std::optional<std::string> RootNode,
                                       size_t Padding, TValueCheck CheckOutside, void *Context)
    : FRootNode(std::move(RootNode))
    , FPadding(Padding)
    , FCheck(CheckOutside)
    , FContext(Context)
{
    FERROLIN_ASSERT(Padding >= 16, "room for a 16-byte load past the text");
    FHandle = ::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_CLOEXEC);
    FBlock = JsonReadBlock(FHandle);
    // Room for one whole read plus the padding, so the first Fill need not grow the buffer.
    FBuffer.assign(FBlock + Padding, ' ');
}

TJsonElementStream::~TJsonElementStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

bool TJsonElementStream::Fill()
{
    // While a value is being scanned, its bytes from FMark on must survive; otherwise all that has
    // been taken can go. The shift happens even when nothing more can be read, so pointers into
    // the buffer are stale after either result.
    const size_t keep = FMarked ? FMark : FPos;
    if (keep > 0) {
        std::memmove(FBuffer.data(), FBuffer.data() + keep, FEnd - keep);
        FEnd -= keep;
        FPos -= keep;
        FMark = FMarked ? FMark - keep : 0;
    }
    if (FEof || FHandle < 0)
        return false;
    const size_t needed = FEnd + FBlock + FPadding;
    // Doubling keeps the copying low when a long value makes the buffer grow read after read.
    if (FBuffer.size() < needed)
        FBuffer.resize(std::max(needed, FBuffer.size() * 2));
    ssize_t read = 0;
    do {
        read = ::read(FHandle, FBuffer.data() + FEnd, FBlock);
    } while (read < 0 && errno == EINTR);
    if (read <= 0) {
        FEof = true;
        // Peek answers -1 for the end and for an error alike; this flag lets Next tell them apart
        // before it says End.
        FFailed = read < 0;
        return false;
    }
    FEnd += size_t(read);
    std::memset(FBuffer.data() + FEnd, ' ', FPadding);
    return true;
}

inline bool TJsonElementStream::TCapCount::Count(unsigned char C)
{
    // In [1, true] the run is 1 after the bracket, 0 at the number, 2 after the comma and the
    // blank, 6 after true and 7 after the closing bracket.
    if (ByteClass[C] != Other) {
        InBare = false;
        return ++Run <= JsonMaxTextToken;
    }
    if (!InBare) {
        InBare = true;
        Bare = 0;
        // A number starts the count of the run afresh; true, false and null add to it.
        BareNumber = C == '-' || (C >= '0' && C <= '9');
        if (BareNumber)
            Run = 0;
    }
    if (++Bare > JsonMaxBareToken)
        return false;
    return BareNumber || ++Run <= JsonMaxTextToken;
}

bool TJsonElementStream::Take(unsigned char C)
{
    ++FPos;
    return FCaps.Count(C);
}

bool TJsonElementStream::SkipSpace()
{
    for (int c = Peek(); isSpace(c); c = Peek()) {
        if (!Take(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

bool TJsonElementStream::ScanString()
{
    FCaps.StringStarts();
    ++FPos;
    // Counts both quotes and each escape as written: "a\"b" comes to 6. It is kept apart from FPos
    // because Fill moves that back.
    size_t length = 1;
    for (;;) {
        const char *data = FBuffer.data();
        const char *p = data + FPos;
        const char *end = data + FEnd;
        while (p < end && *p != '"' && *p != '\\')
            ++p;
        length += size_t(p - (data + FPos));
        FPos = size_t(p - data);
        if (length > JsonMaxTextToken)
            return false;
        if (p == end) {
            if (!Fill())
                return false;
            continue;
        }
        ++FPos;
        ++length;
        if (*p == '"')
            return length <= JsonMaxTextToken;
        // The escaped character, whatever it is, does not end the string.
        if (Peek() < 0)
            return false;
        ++FPos;
        ++length;
    }
}

bool TJsonElementStream::ScanNested()
{
    // Over the buffer itself, the count in locals: this loop sees every byte of the elements
    // outside their strings.
    int depth = 0;
    // The locals and FCaps must be brought in line around each call of Fill or ScanString: written
    // back before it, read again after it.
    TCapCount caps = FCaps;
    for (;;) {
        const char *data = FBuffer.data();
        size_t pos = FPos;
        const size_t end = FEnd;
        bool sound = true;
        while (pos < end) {
            const unsigned char c = static_cast<unsigned char>(data[pos]);
            const unsigned char kind = ByteClass[c];
            if (kind == Quote) {
                // Most strings are short and plain: skipped here, counted as ScanString counts them.
                const char *stop = plainStringEnd(data + pos, data + end);
                // End also comes back for a string whose closing quote is the last byte of the
                // buffer. That is no error: pos still stands on the opening quote, and ScanString
                // goes over the string again from there.
                if (stop == data + end)
                    break;
                caps.StringStarts();
                if (size_t(stop - (data + pos)) > JsonMaxTextToken) {
                    sound = false;
                    break;
                }
                pos = size_t(stop - data);
                continue;
            }
            ++pos;
            if (!caps.Count(c)) {
                sound = false;
                break;
            }
            if (kind == Open) {
                // Both kinds of bracket share one depth, so {"a":[1]} goes 1, 2, 1, 0. Whether the
                // kinds match is left to the parser of the text.
                ++depth;
            } else if (kind == Close && --depth == 0) {
                FPos = pos;
                FCaps = caps;
                return true;
            }
        }
        FPos = pos;
        FCaps = caps;
        // Tested before reading on, so an endless element cannot keep growing the buffer. Fill
        // shifts FPos and FMark alike, which leaves their difference intact.
        if (!sound || FPos - FMark > MaxElementBytes)
            return false;
        if (pos == end) {
            if (!Fill())
                return false;
        } else if (!ScanString()) {
            return false;
        }
        caps = FCaps;
    }
}

bool TJsonElementStream::ScanValue(size_t &Start, size_t &Size)
{
    FMark = FPos;
    FMarked = true;
    bool sound = true;
    int c = Peek();
    if (c == '"') {
        sound = ScanString();
    } else if (c == '{' || c == '[') {
        sound = ScanNested();
    } else {
        // A number or literal ends before the byte that stops it, which stays for the caller to
        // judge; its spelling is not checked here.
        for (c = Peek(); c >= 0 && c != '"' && !isBetween(c); c = Peek()) {
            if (!(sound = Take(static_cast<unsigned char>(c))))
                break;
        }
    }
    FMarked = false;
    // Read only now, as a Fill during the scan may have moved the value to the front of the
    // buffer.
    Start = FMark;
    Size = FPos - FMark;
    // Size 0 means that no value stood here, as after the comma in [1,]: the bracket ends the bare
    // scan at once.
    return sound && Size > 0 && Size <= MaxElementBytes;
}

bool TJsonElementStream::Check(size_t Start, size_t Size) const
{
    return FCheck(FContext, FBuffer.data() + Start, Size);
}

TJsonElementStream::TNext TJsonElementStream::Next()
{
    size_t start = 0;
    size_t size = 0;
    for (;;) {
        switch (FState) {
        case TState::Start: {
            // A byte-order mark may open the document.
            if (Peek() == 0xEF) {
                for (const int mark : {0xEF, 0xBB, 0xBF}) {
                    if (Peek() != mark || !Take(static_cast<unsigned char>(mark)))
                        return TNext::Unsure;
                }
            }
            if (!SkipSpace())
                return TNext::Unsure;
            const int open = FRootNode ? '{' : '[';
            if (Peek() != open || !Take(static_cast<unsigned char>(open)))
                return TNext::Unsure;
            FState = FRootNode ? TState::FirstMember : TState::FirstElement;
            break;
        }
        case TState::FirstMember:
        case TState::NextMember: {
            if (!SkipSpace())
                return TNext::Unsure;
            int c = Peek();
            // The closing brace is accepted only ahead of the comma, so one that follows a comma
            // fails the test for a quote below.
            if (c == '}') {
                // Without the array the careful reader names what is missing.
                if (!Take('}') || !FRootSeen)
                    return TNext::Unsure;
                FState = TState::AfterArray;
                break;
            }
            if (FState == TState::NextMember) {
                if (c != ',' || !Take(',') || !SkipSpace())
                    return TNext::Unsure;
                c = Peek();
            }
            if (c != '"' || !ScanValue(start, size) || !Check(start, size))
                return TNext::Unsure;
            // A name with escapes is left to the careful reader, which compares it unescaped.
            const std::string_view name(FBuffer.data() + start + 1, size - 2);
            if (name.find('\\') != std::string_view::npos)
                return TNext::Unsure;
            // Compared before the next SkipSpace, whose Peek may call Fill and move the bytes
            // under name. Only the first member of this name is the records array; a later one is
            // scanned and checked like other members.
            const bool records = !FRootSeen && name == *FRootNode;
            if (!SkipSpace() || Peek() != ':' || !Take(':') || !SkipSpace())
                return TNext::Unsure;
            FState = TState::NextMember;
            if (records) {
                if (Peek() != '[' || !Take('['))
                    return TNext::Unsure;
                FRootSeen = true;
                FState = TState::FirstElement;
            } else if (Peek() < 0 || !ScanValue(start, size) || !Check(start, size)) {
                return TNext::Unsure;
            }
            break;
        }
        case TState::FirstElement:
        case TState::NextElement: {
            if (!SkipSpace())
                return TNext::Unsure;
            int c = Peek();
            if (c == ']') {
                if (!Take(']'))
                    return TNext::Unsure;
                // With a root node the object around the array goes on, so its remaining members
                // are still checked before End.
                FState = FRootNode ? TState::NextMember : TState::AfterArray;
                break;
            }
            if (FState == TState::NextElement) {
                if (c != ',' || !Take(',') || !SkipSpace())
                    return TNext::Unsure;
                c = Peek();
            }
            if (c < 0 || !ScanValue(start, size))
                return TNext::Unsure;
            FState = TState::NextElement;
            // Points into the buffer, which the next call may shift or reallocate.
            FText = std::string_view(FBuffer.data() + start, size);
            return TNext::Element;
        }
        case TState::AfterArray:
            // A byte left over after the document, or a read error posing as its end, rules out
            // End.
            if (!SkipSpace() || Peek() >= 0 || FFailed)
                return TNext::Unsure;
            FState = TState::Done;
            return TNext::End;
        case TState::Done:
            return TNext::End;
        }
    }
}

} // namespace ferrolin
