#include "reader/TextReadAhead.h"

#include "foundation/ZelAssert.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ferrolin {

namespace {

static_assert(sizeof(std::atomic<quint32>) == sizeof(quint32) && std::atomic<quint32>::is_always_lock_free,
              "a count is a futex word");

void Futex(std::atomic<quint32> &Word, int Operation, quint32 Value)
{
    syscall(SYS_futex, reinterpret_cast<quint32 *>(&Word), Operation, Value, nullptr, nullptr, 0);
}

// The reading thread tells of its lines within microseconds more often than not: so long the
// caller spins before it sleeps, without giving its processor away, which on a busy machine costs
// far more than the wait. The reading thread waits for room for as long as a batch of rows takes
// to deliver, and sleeps at once.
constexpr auto CallerSpins = std::chrono::microseconds(20);
constexpr auto ReaderSpins = std::chrono::microseconds(0);

} // namespace

void TTextReadAhead::Tell(std::atomic<quint32> &Count, quint32 Value, const std::atomic<bool> &Sleeping)
{
    // Sequentially consistent, as WaitWhile's flag and load: either it sees Value or this sees it
    // sleeping (or about to).
    Count.store(Value, std::memory_order_seq_cst);
    if (Sleeping.load(std::memory_order_seq_cst))
        Futex(Count, FUTEX_WAKE_PRIVATE, 1);
}

void TTextReadAhead::WaitWhile(const std::atomic<quint32> &Count, quint32 Old, std::atomic<bool> &Sleeping,
                               std::chrono::microseconds Spin)
{
    const auto until = std::chrono::steady_clock::now() + Spin;
    for (int spin = 1;; ++spin) {
        if (Count.load(std::memory_order_acquire) != Old)
            return;
#if defined(__SSE2__)
        _mm_pause();
#endif
        if (spin % 32 == 0 && std::chrono::steady_clock::now() > until)
            break;
    }
    Sleeping.store(true, std::memory_order_seq_cst);
    // The kernel sleeps only while the count still holds Old, so a Tell between the load and the
    // sleep is not missed.
    while (Count.load(std::memory_order_seq_cst) == Old)
        Futex(const_cast<std::atomic<quint32> &>(Count), FUTEX_WAIT_PRIVATE, Old);
    Sleeping.store(false, std::memory_order_relaxed);
}

TTextFileState TTextFileState::Of(const TzelFileReader &File)
{
    return {File.Position(), File.CurrentLine(), File.LineEnd(), File.FirstInvalidLine()};
}

void TTextLine::Pack(const TTrValues &Row)
{
    qsizetype units = 0;
    for (const TTrValue &value : Row)
        units += 2 + value.StrValue.size();
    if (units > InlineUnits && FPacked.size() < size_t(units))
        FPacked.resize(size_t(units));
    FPackedUnits = units;
    char16_t *to = const_cast<char16_t *>(Packed());
    for (const TTrValue &value : Row) {
        const qsizetype length = value.StrValue.size();
        FERROLIN_ASSERT(value.ValueIsNull == (length == 0), "a text value is null exactly when it is empty");
        FERROLIN_ASSERT(length <= 0xFFFFFFFF, "a length fits two units");
        *to++ = char16_t(length & 0xFFFF);
        *to++ = char16_t(quint64(length) >> 16);
        std::memcpy(to, value.StrValue.constData(), size_t(length) * sizeof(char16_t));
        to += length;
    }
}

void TTextLine::CopyRowTo(TTrValues &Row) const
{
    FERROLIN_ASSERT(!Skipped && !Error, "only a line that was split holds a row");
    const char16_t *from = Packed();
    for (TTrValue &value : Row) {
        const qsizetype length = qsizetype(from[0]) | (qsizetype(from[1]) << 16);
        SetTextValue(value, from + 2, length);
        from += 2 + length;
    }
    FERROLIN_ASSERT(from == Packed() + FPackedUnits, "the row is shaped as the one the line was split into");
}

TTextReadAhead::TTextReadAhead(TzelFileReader &File, const TTextSplitting &Splitting, const TTrValues &Row,
                               bool OwnThread)
    : FFile(File)
    , FSplitting(Splitting)
    , FSlots(OwnThread ? Slots : 1)
    , FRow(Row)
    , FUnits(FSlots.size())
{
    static_assert((Slots & (Slots - 1)) == 0, "a slot is found by masking the count");
    FERROLIN_ASSERT(Splitting.Kind == TTextSplit::FixedWidth || !Splitting.Delimiter.isEmpty(),
                    "the reader refuses an empty delimiter before it reads");
    FERROLIN_ASSERT(Splitting.Kind != TTextSplit::SingleQuote ||
                        (Splitting.Quote.size() == 1 && Splitting.Delimiter.size() == 1),
                    "the one-character split is chosen for a quote and a delimiter of one character");
    FNextLine = [this](QString &Text, QStringView &Break) {
        // Once stopped, a value open over many lines ends here: its row is never delivered.
        if (FStop.load(std::memory_order_relaxed) || FFile.Eof() || FFile.IsFooterLine())
            return false;
        Break = FFile.LineEndText();
        FFile.ReadLine(Text);
        FFilling->State = TTextFileState::Of(FFile);
        ++FFilling->LinesJoined;
        // The row runs into the last line: it is the file's last row.
        if (FFile.IsLastLine())
            FFilling->Last = true;
        return true;
    };
    if (OwnThread)
        FThread = std::thread([this] { Serve(); });
}

TTextReadAhead::~TTextReadAhead()
{
    if (!FThread.joinable())
        return;
    FStop.store(true, std::memory_order_relaxed);
    // A change of FTaken is what wakes the reading thread where it waits for room.
    FTaken.fetch_add(1, std::memory_order_seq_cst);
    Futex(FTaken, FUTEX_WAKE_PRIVATE, 1);
    FThread.join();
}

const TTextLine *TTextReadAhead::Next()
{
    FERROLIN_ASSERT(!FGiven, "the line given last is released before the next is asked for");
    if (FEnded)
        return nullptr;
    TTextLine &line = SlotOf(FTakenHere);
    if (!FThread.joinable()) {
        line.FEnd = !Fill(line);
    } else {
        if (FFilledSeen == FTakenHere) {
            FFilledSeen = FFilled.load(std::memory_order_acquire);
            if (FFilledSeen == FTakenHere) {
                // The reading thread may be waiting for room.
                TellTaken();
                WaitWhile(FFilled, FTakenHere, FCallerSleeps, CallerSpins);
                FFilledSeen = FFilled.load(std::memory_order_acquire);
            }
        }
        FetchAhead();
    }
    FEnded = line.FEnd || line.Error;
    if (line.FEnd)
        return nullptr;
    FGiven = true;
    return &line;
}

void TTextReadAhead::FetchAhead()
{
    // The lines were written on the reading thread's processor; what is fetched while the rows
    // before them are delivered is not waited for when they are.
    const quint32 ready = FFilledSeen - FTakenHere;
    if (ready > FetchFieldsAhead)
        __builtin_prefetch(&SlotOf(FTakenHere + FetchFieldsAhead));
    if (ready > FetchValuesAhead) {
        const TTextLine &line = SlotOf(FTakenHere + FetchValuesAhead);
        const char *from = reinterpret_cast<const char *>(line.Packed());
        const qsizetype bytes = std::min<qsizetype>(line.FPackedUnits * qsizetype(sizeof(char16_t)), 1024);
        for (qsizetype offset = 0; offset < bytes; offset += 64)
            __builtin_prefetch(from + offset);
    }
}

void TTextReadAhead::Release()
{
    FERROLIN_ASSERT(FGiven, "Release follows the Next that gave a line");
    FGiven = false;
    TTextLine &line = SlotOf(FTakenHere);
    if (line.FLarge) {
        line.Text = QString();
        line.FPacked = std::vector<char16_t>();
        line.FLarge = false;
    }
    ++FTakenHere;
    if (FThread.joinable() && FTakenHere - FTakenTold >= TakenBatch)
        TellTaken();
}

void TTextReadAhead::TellTaken()
{
    FTakenTold = FTakenHere;
    Tell(FTaken, FTakenHere, FReaderSleeps);
}

bool TTextReadAhead::Fill(TTextLine &Line)
{
    Line.Error = nullptr;
    try {
        if (FFile.Eof())
            return false;
        ReadLineInto(Line);
    } catch (...) {
        Line.Error = std::current_exception();
    }
    Line.FLarge = Line.Text.capacity() > LargeLine || Line.FPacked.capacity() > size_t(LargeLine);
    return true;
}

void TTextReadAhead::ReadLineInto(TTextLine &Line)
{
    Line.LinesJoined = 0;
    Line.FPackedUnits = 0;
    Line.Unterminated = false;
    Line.Last = false;
    Line.Skipped = false;
    Line.State = TTextFileState::Of(FFile);
    FFile.ReadLine(Line.Text);
    Line.State = TTextFileState::Of(FFile);
    Line.Last = FFile.IsLastLine();
    Line.Skipped = FFile.IsHeaderLine() || FFile.IsFooterLine();
    if (Line.Skipped)
        return;
    const QString &delimiter = FSplitting.Delimiter;
    switch (FSplitting.Kind) {
    case TTextSplit::FixedWidth:
        SplitFixedWidth(Line.Text, FSplitting.Fields, FRow);
        Line.Values = TValueCount(FRow.size());
        break;
    case TTextSplit::SingleDelimiter:
        Line.Values = SplitSingleDelimiter(Line.Text, delimiter.at(0), FRow);
        break;
    case TTextSplit::SingleQuote: {
        FFilling = &Line;
        const TMultilineSplit split =
            SplitQuotedMultiline(Line.Text, FSplitting.Quote.at(0), delimiter.at(0), FRow, FNextLine);
        FERROLIN_ASSERT(split.LinesJoined == Line.LinesJoined, "every line joined came through FNextLine");
        Line.Values = split.Values;
        Line.Unterminated = split.Unterminated;
        break;
    }
    case TTextSplit::MultiDelimiter:
        Line.Values = SplitMultiDelimiter(Line.Text, delimiter, FRow);
        break;
    case TTextSplit::Quoted:
        Line.Values = SplitQuoted(Line.Text, FSplitting.Quote, delimiter, FRow);
        break;
    }
    Line.Pack(FRow);
}

void TTextReadAhead::Serve()
{
    quint32 filled = 0;
    quint32 told = 0;
    quint32 takenSeen = 0;
    // The characters of the lines between takenSeen and filled.
    qsizetype units = 0;
    const auto tell = [this, &filled, &told] {
        told = filled;
        Tell(FFilled, filled, FCallerSleeps);
    };
    const auto full = [&filled, &takenSeen, &units] {
        return filled - takenSeen >= Slots || units > RingUnits;
    };
    for (;;) {
        if (FStop.load(std::memory_order_relaxed))
            return;
        if (full()) {
            tell();
            for (;;) {
                const quint32 taken = FTaken.load(std::memory_order_acquire);
                if (FStop.load(std::memory_order_relaxed))
                    return;
                for (; takenSeen != taken; ++takenSeen)
                    units -= FUnits[takenSeen & (Slots - 1)];
                if (!full())
                    break;
                WaitWhile(FTaken, taken, FReaderSleeps, ReaderSpins);
            }
        }
        // A line a few on, which the caller has let go, is taken over for writing while this
        // one is read: its cache lines are the caller's processor's until then.
        if (filled + FetchValuesAhead - takenSeen < Slots) {
            const char *ahead = reinterpret_cast<const char *>(&SlotOf(filled + FetchValuesAhead));
            for (size_t offset = 0; offset < sizeof(TTextLine); offset += 64)
                __builtin_prefetch(ahead + offset, 1);
        }
        TTextLine &line = SlotOf(filled);
        line.FEnd = !Fill(line);
        // The line is the caller's once it is told.
        const bool last = line.FEnd || line.Error;
        FUnits[filled & (Slots - 1)] = line.Text.size() + line.FPackedUnits;
        units += FUnits[filled & (Slots - 1)];
        ++filled;
        if (last || filled - told >= FilledBatch)
            tell();
        if (last)
            return;
    }
}

} // namespace ferrolin
