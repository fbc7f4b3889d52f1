/*
 * Follows XML markup through a state machine that knows just enough to find where tags, comments,
 * sections and declarations begin and end. Blocks enter at Admit and must come in order, since the
 * state, the line, the depth and a half-read 16-bit unit carry over to the next. Scan passes plain
 * runs over through Skip; other characters go through Step to Handle, which alone moves the state.
 * HoldFrom gives the outcome for comments between blocks.
 */
#include "platform/xml/XmlTagScanner.h"

#include <algorithm>
#include <cstring>

namespace ferrolin {

namespace {

constexpr char32_t CDataStart[] = U"[CDATA[";
constexpr int CDataLength = 7;

} // namespace

bool TXmlTagScanner::Admit(const char *Data, qsizetype Size)
{
    const bool admitted = Scan(Data, Size);
    FAdmitted += Size;
    return admitted;
}

bool TXmlTagScanner::Scan(const char *Data, qsizetype Size)
{
    for (qsizetype i = 0; i < Size; ++i) {
        FAt = FAdmitted + i;
        const auto byte = static_cast<unsigned char>(Data[i]);
        if (FUnits == TUnits::Bytes) {
            // A run of bytes that only one character ends goes by at once.
            const char stop = StopOf();
            if (stop != 0 && byte != static_cast<unsigned char>(stop)) {
                const void *found = std::memchr(Data + i, stop, size_t(Size - i));
                // Without a stop character the run takes the rest of the block. For "ab<c" in
                // text, end is 2 and i becomes 1, so the loop goes on at the "<" and steps it.
                const qsizetype end = found ? static_cast<const char *>(found) - Data : Size;
                Skip(Data + i, end - i);
                i = end - 1;
                continue;
            }
            // In a start tag only quotes, "=", ">" and line ends count.
            if (FState == TState::StartTag && !Counts(byte)) {
                qsizetype end = i + 1;
                while (end < Size && !Counts(static_cast<unsigned char>(Data[end])))
                    ++end;
                Skip(Data + i, end - i);
                i = end - 1;
                continue;
            }
            if (!Step(byte))
                return false;
            continue;
        }
        FPending[FPendingCount++] = byte;
        if (FPendingCount < 2)
            continue;
        FPendingCount = 0;
        if (FUnits == TUnits::Unknown) {
            if (FPending[0] == 0xFF && FPending[1] == 0xFE) {
                FUnits = TUnits::Utf16LE;
            } else if (FPending[0] == 0xFE && FPending[1] == 0xFF) {
                FUnits = TUnits::Utf16BE;
            } else {
                FUnits = TUnits::Bytes;
                // FAt stands at the second byte; it goes back for the first, so that a "<" at the
                // very start gets offset 0.
                --FAt;
                if (!Step(FPending[0]))
                    return false;
                ++FAt;
                if (!Step(FPending[1]))
                    return false;
            }
            continue;
        }
        // An offset names a unit's first byte: after FF FE, a "<" stored as 3C 00 is complete at
        // offset 3 but recorded at 2.
        --FAt;
        const char32_t unit = FUnits == TUnits::Utf16LE ? char32_t(FPending[0] | (FPending[1] << 8))
                                                        : char32_t((FPending[0] << 8) | FPending[1]);
        if (!Step(unit))
            return false;
    }
    return true;
}

qint64 TXmlTagScanner::HoldFrom() const
{
    if (FHoldFrom >= 0)
        return FHoldFrom;
    // Before the comment's text, the dashes that open it were forgotten.
    const bool undecided =
        FState == TState::Open || (FState == TState::Bang && (FBangLength == 0 || FBangComment)) ||
        (FState == TState::Comment && FBefore2 == 0 && (FBefore1 == 0 || FBefore1 == U'-'));
    // For a comment at offset 10, a block ending in "<!--" or "<!---" gives 10, since ">" may come
    // next; one ending in "<!--a" gives -1.
    return undecided && FDepth == 0 && !FInSubset ? FOpenAt : -1;
}

char TXmlTagScanner::StopOf() const
{
    // An end of several characters is sought by its last one; Handle then checks the two before
    // it, which Skip has kept.
    switch (FState) {
    case TState::Text:
        return '<';
    case TState::Comment:
    case TState::CData:
    case TState::Instruction:
    case TState::EndTag:
        return '>';
    case TState::StartTagQuote:
    case TState::DeclarationQuote:
        return char(FQuote);
    default:
        return 0;
    }
}

bool TXmlTagScanner::Counts(unsigned char C)
{
    return C == '"' || C == '\'' || C == '=' || C == '>' || C == '\n';
}

void TXmlTagScanner::Skip(const char *Bytes, qsizetype Size)
{
    FLine += std::count(Bytes, Bytes + Size, '\n');
    // A run of one byte moves the older character back, so that a "--" split between two blocks
    // still counts before a ">".
    if (Size >= 2) {
        FBefore2 = static_cast<unsigned char>(Bytes[Size - 2]);
        FBefore1 = static_cast<unsigned char>(Bytes[Size - 1]);
    } else if (Size == 1) {
        FBefore2 = FBefore1;
        FBefore1 = static_cast<unsigned char>(Bytes[0]);
    }
}

bool TXmlTagScanner::Step(char32_t C)
{
    if (C == U'\n')
        ++FLine;
    const char32_t before1 = FBefore1;
    const char32_t before2 = FBefore2;
    FBefore2 = FBefore1;
    FBefore1 = C;
    // C is already stored, so Handle can wipe it from FBefore1 and FBefore2 where an opening must
    // not serve as part of an end; it judges C by the copies.
    return Handle(C, before1, before2);
}

bool TXmlTagScanner::Handle(char32_t C, char32_t Before1, char32_t Before2)
{
    switch (FState) {
    case TState::Text:
        if (C == U'<') {
            FState = TState::Open;
            FOpenAt = FAt;
        }
        break;
    case TState::Open:
        if (C == U'!') {
            FState = TState::Bang;
            FBangLength = 0;
        } else if (C == U'?') {
            FState = TState::Instruction;
            // "<?>" does not end the instruction it starts.
            FBefore1 = 0;
        } else if (C == U'/') {
            FState = TState::EndTag;
        } else {
            FState = TState::StartTag;
            FAttributes = 0;
            return Handle(C, Before1, Before2);
        }
        break;
    case TState::Bang:
        // "<!--" opens a comment, "<![CDATA[" a CDATA section; anything else is a declaration.
        if (FBangLength == 0 && (C == U'-' || C == U'[')) {
            FBangComment = C == U'-';
            FBangLength = 1;
        } else if (FBangLength > 0 && FBangComment && C == U'-') {
            FState = TState::Comment;
            // The dashes that open a comment do not close it.
            FBefore1 = FBefore2 = 0;
        } else if (FBangLength > 0 && !FBangComment && C == CDataStart[FBangLength]) {
            if (++FBangLength == CDataLength)
                FState = TState::CData;
        } else {
            FState = TState::Declaration;
            // C may already end the declaration or open a quote, as the ">" of "<!>" does, so the
            // new state must see it too.
            return Handle(C, Before1, Before2);
        }
        break;
    case TState::Comment:
        if (C == U'>' && Before1 == U'-' && Before2 == U'-') {
            FState = AfterMarkup();
            FHoldFrom = -1;
        } else if (C == U'>' && Before2 == 0 && (Before1 == 0 || Before1 == U'-') && FDepth == 0 &&
                   !FInSubset) {
            // The first or second character of the comment's text (the opening dashes were
            // forgotten); see HoldFrom.
            FHoldFrom = FOpenAt;
        }
        break;
    case TState::CData:
        if (C == U'>' && Before1 == U']' && Before2 == U']')
            FState = TState::Text;
        break;
    case TState::Instruction:
        if (C == U'>' && Before1 == U'?')
            FState = AfterMarkup();
        break;
    case TState::Declaration:
        if (C == U'"' || C == U'\'') {
            // Until the same quote returns, a ">" or "[" in the value, as in "x>y", ends and opens
            // nothing.
            FQuote = C;
            FState = TState::DeclarationQuote;
        } else if (C == U'[' && !FInSubset) {
            FInSubset = true;
            FState = TState::Subset;
        } else if (C == U'>') {
            FState = AfterMarkup();
        }
        break;
    case TState::DeclarationQuote:
        if (C == FQuote)
            FState = TState::Declaration;
        break;
    case TState::Subset:
        if (C == U'<') {
            // FOpenAt is left alone: no comment in the subset is held, so its start is not needed.
            FState = TState::Open;
        } else if (C == U']') {
            // The rest of the document type declaration, up to its ">".
            FInSubset = false;
            FState = TState::Declaration;
        }
        break;
    case TState::StartTag:
        if (C == U'"' || C == U'\'') {
            FQuote = C;
            FState = TState::StartTagQuote;
        } else if (C == U'=') {
            // Each "=" outside quotes stands for one attribute: the 1000th passes, the 1001st ends
            // the scan with FLine at its line.
            if (++FAttributes > MaxAttributes)
                return false;
        } else if (C == U'>') {
            FState = TState::Text;
            // For "<a/>" Before1 is the slash, and the depth stays as it was.
            FDepth += Before1 == U'/' ? 0 : 1;
        }
        break;
    case TState::StartTagQuote:
        if (C == FQuote)
            FState = TState::StartTag;
        break;
    case TState::EndTag:
        if (C == U'>') {
            FState = TState::Text;
            // An end tag too many must not take the depth below 0, as HoldFrom takes exactly 0 for
            // outside the root element.
            FDepth = std::max<qint64>(0, FDepth - 1);
        }
        break;
    }
    return true;
}

} // namespace ferrolin
