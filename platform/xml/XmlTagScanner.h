#pragma once

// Counts the attributes of each start tag in an XML text before the parser sees it. The parser
// compares every attribute of an element with every other one, so an element with hundreds of
// thousands of them takes minutes of processor time in one uninterruptible step: such an element
// is refused here, while its bytes are still only bytes.

#include <QtGlobal>

namespace ferrolin {

class TXmlTagScanner
{
public:
    // The most attributes (namespace declarations included) an element may have.
    static constexpr int MaxAttributes = 1000;

    // Bytes of the text in order, block by block; false when an element has more attributes than
    // MaxAttributes (Line() then names its line). A text starting with a UTF-16 byte-order mark is
    // read in 16-bit units; any other one byte by byte, as the ASCII-compatible encodings write it.
    bool Admit(const char *Data, qsizetype Size);
    // The line (from 1) the scan has reached.
    qint64 Line() const { return FLine; }
    // Where (in bytes from the text's start) an open comment outside the root element starts whose
    // text begins with ">" or "->" (or may, its first characters not scanned yet), or -1. The
    // parser must be handed such a comment whole: outside the root element it looks for the "-->"
    // that ends a comment from the comment's "<", finds it in the opening "<!--" and the text's
    // first characters, and refuses the comment as unfinished when its true end has not come yet.
    qint64 HoldFrom() const;

private:
    enum class TState
    {
        Text,
        Open,
        Bang,
        Comment,
        CData,
        Instruction,
        Declaration,
        DeclarationQuote,
        Subset,
        StartTag,
        StartTagQuote,
        EndTag
    };
    enum class TUnits
    {
        Unknown,
        Bytes,
        Utf16LE,
        Utf16BE
    };

    bool Scan(const char *Data, qsizetype Size);
    // The one character that ends a run of the current state, which the scan may pass over at once
    // (a byte-wise text only); 0 when each character counts.
    char StopOf() const;
    // Whether a byte of a start tag counts there.
    static bool Counts(unsigned char C);
    // Bytes passed over: the lines and the last two characters they hold.
    void Skip(const char *Bytes, qsizetype Size);
    bool Step(char32_t C);
    // The state's answer to C; Before1 and Before2 are the two characters before it.
    bool Handle(char32_t C, char32_t Before1, char32_t Before2);
    // Where a comment, instruction or declaration ends: inside the document type's subset or in text.
    TState AfterMarkup() const { return FInSubset ? TState::Subset : TState::Text; }

    TState FState = TState::Text;
    TUnits FUnits = TUnits::Unknown;
    // The first bytes, until the units are known; then the first half of a split 16-bit unit.
    unsigned char FPending[2] = {};
    int FPendingCount = 0;
    char32_t FQuote = 0;
    bool FInSubset = false;
    // What follows "<!" so far, to tell a comment and a CDATA section from a declaration.
    int FBangLength = 0;
    bool FBangComment = false;
    // The last two characters, for the "-->", "]]>" and "?>" that end markup.
    char32_t FBefore1 = 0;
    char32_t FBefore2 = 0;
    int FAttributes = 0;
    qint64 FLine = 1;
    // The bytes admitted before the current call, the first byte of the character being stepped
    // and of the last "<".
    qint64 FAdmitted = 0;
    qint64 FAt = 0;
    qint64 FOpenAt = 0;
    // The elements open: none before the root element and after it.
    qint64 FDepth = 0;
    // The start of such a comment, once its text is known to begin so.
    qint64 FHoldFrom = -1;
};

} // namespace ferrolin
