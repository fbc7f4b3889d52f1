#pragma once

// The lines of a delimited or fixed-width text file read and split ahead of their delivery. For a
// file of some size a thread of its own reads them into a ring of lines while the caller delivers
// the rows before them; for a small file the caller reads each line itself when it asks for it.
// Either way the lines come out in the file's order exactly as reading them one by one gives
// them, each with the file reader's state after it, so that the caller reports line numbers,
// positions, the last line and a failed read at the line they belong to, and never sees anything
// read past the line it delivered last.
//
// A line hands its row over as its values' characters one after the other, which the caller
// copies into its own row: the thread that delivers touches a few cache lines of the reading
// thread's a row, and writes none.

#include "foundation/ZelFileReader.h"
#include "foundation/ZelTypes.h"
#include "reader/TextSplitters.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>
#include <vector>

namespace ferrolin {

// How a line is made into values (TextSplitters.h).
enum class TTextSplit
{
    FixedWidth,
    SingleDelimiter,
    // One quote and one delimiter character: a quoted value may run over several lines.
    SingleQuote,
    MultiDelimiter,
    Quoted
};

struct TTextSplitting
{
    TTextSplit Kind = TTextSplit::SingleDelimiter;
    QString Delimiter;
    QString Quote;
    // The field map of a fixed-width file.
    TFieldMaps Fields;
};

// What the file reader says after a line.
struct TTextFileState
{
    qint64 Position = 0;
    int Line = 0;
    TReaderEOLType LineEnd = eolEOF;
    int FirstInvalidLine = 0;

    static TTextFileState Of(const TzelFileReader &File);
};

// One line of the file, or the lines of one row whose quoted value ran over several. What the
// caller reads of every line comes first, on one cache line (the text only for a row that is
// rejected or a line whose values are miscounted), the packed values of a short row after it.
struct alignas(64) TTextLine
{
    // The file reader after the last line of it read without a failure.
    TTextFileState State;
    // How many values the line held (TValueCount); the number of fields for a fixed-width line.
    TValueCount Values = 0;
    // Reading it failed; the row is incomplete and goes nowhere.
    std::exception_ptr Error;
    // Lines read after the first to complete a quoted value.
    int LinesJoined = 0;
    // A header or footer line: read, not split.
    bool Skipped = false;
    // The text ended inside a quoted value.
    bool Unterminated = false;
    // One of its lines is the file's last data line.
    bool Last = false;

private:
    friend class TTextReadAhead;
    // A short row's values are packed in the line itself.
    static constexpr qsizetype InlineUnits = 192;
    // The file ended before this line: it holds none.
    bool FEnd = false;
    // The line's storage has grown past what a line keeps for the next.
    bool FLarge = false;
    qsizetype FPackedUnits = 0;

public:
    // The line's text; with LinesJoined, the lines joined by their own line ends.
    QString Text;

    // Sets every value of Row (shaped as the reader's row) to the line's; not for a skipped line.
    void CopyRowTo(TTrValues &Row) const;

private:
    // The row's values, each as its length in two units (the low half first) and its characters;
    // a text value is null exactly when it is empty.
    const char16_t *Packed() const { return FPackedUnits <= InlineUnits ? FInline : FPacked.data(); }
    void Pack(const TTrValues &Row);
    std::vector<char16_t> FPacked;
    alignas(64) char16_t FInline[InlineUnits];
};

class TTextReadAhead
{
public:
    // Files of at least this many bytes are worth a thread of their own.
    static constexpr qint64 ThreadFrom = 1048576;

    // Reads File (after its StartReading) from where it stands, each line split as Splitting says
    // into a row shaped as Row. OwnThread: on a thread of its own, which starts here.
    TTextReadAhead(TzelFileReader &File, const TTextSplitting &Splitting, const TTrValues &Row,
                   bool OwnThread);
    TTextReadAhead(const TTextReadAhead &) = delete;
    TTextReadAhead &operator=(const TTextReadAhead &) = delete;
    // Stops the reading thread, which ends after the line it reads, and waits for it.
    ~TTextReadAhead();

    // The next line, or null after the file's last. It stays valid, and nothing is read into its
    // place, until Release.
    const TTextLine *Next();
    // The line Next gave is done with.
    void Release();

private:
    // The ring's size (a power of two), and how many lines each side reads or lets go before it
    // tells the other: the sides wake each other once a batch, not once a line.
    static constexpr quint32 Slots = 512;
    static constexpr quint32 FilledBatch = 32;
    static constexpr quint32 TakenBatch = Slots / 4;
    // The characters (texts and values) of the lines read and not yet let go stay below this, so
    // that long lines do not pile up in the ring; a line whose storage grew past LargeLine gives
    // it back once it is let go.
    static constexpr qsizetype RingUnits = 1048576;
    static constexpr qsizetype LargeLine = 2048;
    // How many lines ahead of the one given out the caller's side fetches into its cache: first
    // the fields of the line, then, a few lines later, the values they point to.
    static constexpr quint32 FetchFieldsAhead = 8;
    static constexpr quint32 FetchValuesAhead = 4;

    // Reads the next line into Line; false at the end of the file. A failure is kept in Line.
    bool Fill(TTextLine &Line);
    void ReadLineInto(TTextLine &Line);
    // The loop of the reading thread.
    void Serve();
    // Tells the reading thread how many lines were let go.
    void TellTaken();
    // Count = Value, waking the other side when Sleeping says it waits for it.
    static void Tell(std::atomic<quint32> &Count, quint32 Value, const std::atomic<bool> &Sleeping);
    // Returns once Count no longer holds Old, spinning for up to Spin before it sleeps; Sleeping
    // says so while it sleeps.
    static void WaitWhile(const std::atomic<quint32> &Count, quint32 Old, std::atomic<bool> &Sleeping,
                          std::chrono::microseconds Spin);
    TTextLine &SlotOf(quint32 Count) { return FSlots[Count & quint32(FSlots.size() - 1)]; }
    // Fetches into this processor's cache what Next will read of the lines a few on.
    void FetchAhead();

    // The members are grouped by the side that writes them, each group on cache lines of its own,
    // so that a line one side writes is not also one the other reads on every line of the file.
    // Set up before the reading thread starts:
    TzelFileReader &FFile;
    const TTextSplitting FSplitting;
    // One slot when the caller reads itself.
    std::vector<TTextLine> FSlots;
    std::thread FThread;

    // The reading side's: the row split into before it is packed into the line, the following
    // lines of a quoted value for the splitter and the line being read for them, the characters
    // of the line in each slot (for RingUnits).
    alignas(64) TTrValues FRow;
    TNextLine FNextLine;
    TTextLine *FFilling = nullptr;
    std::vector<qsizetype> FUnits;

    // Lines read and lines let go so far, as each side last told the other, counted on; the ring
    // holds the lines between them. Each is written by one side only (FFilled by the reading
    // thread, with FStop beside it, which the caller sets once) and waited on by the other.
    // Whoever waits for a count says so beside the other count, which it does not write.
    alignas(64) std::atomic<quint32> FFilled{0};
    std::atomic<bool> FStop{false};
    std::atomic<bool> FReaderSleeps{false};
    alignas(64) std::atomic<quint32> FTaken{0};
    std::atomic<bool> FCallerSleeps{false};

    // The caller's side: lines let go, the count of them told and the lines read as last seen;
    // the end or a failure was given out; a line is given out.
    alignas(64) quint32 FTakenHere = 0;
    quint32 FTakenTold = 0;
    quint32 FFilledSeen = 0;
    bool FEnded = false;
    bool FGiven = false;
};

} // namespace ferrolin
