#include "foundation/ZelFileReader.h"

#include "foundation/ZelAssert.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsStrings.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ferrolin {

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';
constexpr int64_t TailWindowStep = 65536;
// A line's bytes collected across buffers are given back once the line is decoded when they took
// more than this, so a long line does not keep a third copy of itself beside the line and its values.
constexpr qsizetype CarryKept = 4 << 20;

// True when one of the eight bytes of Word is zero.
inline bool HasZeroByte(uint64_t Word)
{
    return ((Word - 0x0101010101010101ULL) & ~Word & 0x8080808080808080ULL) != 0;
}

// Widens Count bytes to UTF-16 for as long as they are ASCII, sixteen at a time where it can; returns
// how many were widened (Count when all were).
inline qsizetype WidenAscii(const char *In, qsizetype Count, char16_t *Out)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; Count - i >= 16; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(In + i));
        if (_mm_movemask_epi8(bytes) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(Out + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(Out + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; i < Count; ++i) {
        const auto byte = static_cast<uint8_t>(In[i]);
        if (byte >= 0x80)
            break;
        Out[i] = char16_t(byte);
    }
    return i;
}

template<int Width, bool BigEndian>
inline uint32_t LoadUnit(const char *Bytes)
{
    uint32_t unit = 0;
    for (int i = 0; i < Width; ++i)
        unit |= uint32_t(static_cast<uint8_t>(Bytes[BigEndian ? Width - 1 - i : i])) << (8 * i);
    return unit;
}

} // namespace

TzelFileReader::TzelFileReader(const QString &FileName, int BufferSize)
    : TBufferedFileReader(FileName, BufferSize)
    // A U+FEFF that starts a line is text: the mark of the file is skipped by StartReading.
    , FUtf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom)
{
    // A table of the single-byte code page makes decoding a plain lookup per byte.
    FAnsiTable.resize(256);
    for (int byte = 0; byte < 256; ++byte) {
        const QString decoded = AnsiToString(QByteArray(1, char(byte)));
        if (decoded.size() != 1) {
            FAnsiTable.clear();
            break;
        }
        FAnsiTable[static_cast<size_t>(byte)] = decoded.at(0).unicode();
    }
    FAnsiKeepsAscii = !FAnsiTable.empty();
    for (int byte = 0; byte < 128 && FAnsiKeepsAscii; ++byte)
        FAnsiKeepsAscii = FAnsiTable[static_cast<size_t>(byte)] == char16_t(byte);
}

TzelFileReader::~TzelFileReader() = default;

void TzelFileReader::SetLineTerminator(const QString &Value)
{
    FLineTerminator.reset();
    for (const QString &part : SplitString(Value, QStringLiteral(","))) {
        if (part == QLatin1String("{LF}"))
            FLineTerminator.set(eolLF);
        else if (part == QLatin1String("{CR}"))
            FLineTerminator.set(eolCR);
        else if (part == QLatin1String("{EOF}"))
            FLineTerminator.set(eolEOF);
        else if (part == QLatin1String("{LF}+{CR}"))
            FLineTerminator.set(eolLFCR);
        else if (part.isEmpty())
            FLineTerminator.set(eolZERO);
        else
            FLineTerminator.set(eolCRLF);
    }
    FLineTerminator.set(eolEOF);

    FCRStops = FLineTerminator[eolCR] || FLineTerminator[eolCRLF];
    FLFStops = FLineTerminator[eolLF] || FLineTerminator[eolLFCR];
    // NUL only ends lines when no CR or LF kind is in force.
    const bool nulStops = FLineTerminator[eolZERO] && !FCRStops && !FLFStops;
    FStopCount = int(FCRStops) + int(FLFStops) + int(nulStops);
    FStop1 = FCRStops ? CR : (FLFStops ? LF : '\0');
}

void TzelFileReader::StartReading()
{
    FEncoding = ftAsci;
    uint8_t mark[6] = {};
    const int64_t got = ReadBlock(mark, sizeof mark);
    int64_t skip = 0;
    if (got >= 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
        FEncoding = ftUTF16LSB;
        skip = 2;
    }
    if (got >= 2 && mark[0] == 0xFE && mark[1] == 0xFF) {
        FEncoding = ftUTF16MSB;
        skip = 2;
    }
    if (got >= 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) {
        FEncoding = ftUTF8;
        skip = 3;
    }
    if (got >= 4 && mark[0] == 0xFF && mark[1] == 0xFE && mark[2] == 0 && mark[3] == 0) {
        FEncoding = ftUTF32LSB;
        skip = 4;
    }
    if (got >= 4 && mark[0] == 0 && mark[1] == 0 && mark[2] == 0xFE && mark[3] == 0xFF) {
        FEncoding = ftUTF32MSB;
        skip = 4;
    }
    SetPosition(skip);
    if (Encoding != ftAuto)
        FEncoding = Encoding;

    switch (FEncoding) {
    case ftUTF8:
        FReadLine = &TzelFileReader::ReadLnUTF8Line;
        break;
    case ftUTF16LSB:
        FReadLine = &TzelFileReader::ReadLnUTF16LSB;
        break;
    case ftUTF16MSB:
        FReadLine = &TzelFileReader::ReadLnUTF16MSB;
        break;
    case ftUTF32LSB:
        FReadLine = &TzelFileReader::ReadLnUTF32LSB;
        break;
    case ftUTF32MSB:
        FReadLine = &TzelFileReader::ReadLnUTF32MSB;
        break;
    default:
        FReadLine = &TzelFileReader::ReadLnAnsi;
        break;
    }

    const int64_t start = Position();
    FLastLinePosition = FindTailStart(int64_t(FFooterLines) + 1, start);
    FFooterPosition = FFooterLines > 0 ? FindTailStart(FFooterLines, start) : Size();
    SetPosition(start);
    FCurrentLine = 0;
    // The tail search has read lines of its own.
    FUtf8.resetState();
    FFirstInvalidLine = 0;
    FLineEnd = eolEOF;
}

QStringView TzelFileReader::LineEndText() const
{
    switch (FLineEnd) {
    case eolCR:
        return u"\r";
    case eolLF:
        return u"\n";
    case eolCRLF:
        return u"\r\n";
    case eolLFCR:
        return u"\n\r";
    case eolZERO:
        return QStringView(u"\0", 1);
    default:
        return {};
    }
}

int64_t TzelFileReader::FindTailStart(int64_t Lines, int64_t DataStart)
{
    const int64_t fileSize = Size();
    // Passes begin on a code unit of the text after the mark (DataStart), so that a mark of another
    // length than the units (a UTF-8 mark read as UTF-16) cannot shift them.
    const int64_t unit = FEncoding == ftUTF16LSB || FEncoding == ftUTF16MSB   ? 2
                         : FEncoding == ftUTF32LSB || FEncoding == ftUTF32MSB ? 4
                                                                              : 1;
    Lines = std::max<int64_t>(Lines, 0);
    QString line;
    // The window doubles, so a file whose last lines are long (or that holds one line only, as a
    // file with other line ends than the setting does) is read a few times, not once per 64 KiB.
    for (int64_t window = TailWindowStep;; window *= 2) {
        int64_t from = DataStart;
        if (fileSize - window > DataStart)
            from += (fileSize - window - DataStart) / unit * unit;
        FERROLIN_ASSERT((from - DataStart) % unit == 0, "the window starts on a character");
        SetPosition(from);
        int64_t count = 0;
        while (!Eof()) {
            ReadLine(line);
            ++count;
        }
        // More than Lines lines: the last Lines begin after line count - Lines of the pass. The
        // pass is read again up to there, which keeps no position per line.
        if (count > Lines) {
            SetPosition(from);
            for (int64_t skip = count - Lines; skip > 0; --skip)
                ReadLine(line);
            return Position();
        }
        if (from == DataStart)
            return 0;
    }
}

const char *TzelFileReader::FindStop(const char *From, const char *To) const
{
    if (FStopCount == 1)
        return static_cast<const char *>(std::memchr(From, FStop1, static_cast<size_t>(To - From)));
    if (FStopCount == 0)
        return nullptr;
    // CR and LF: sixteen bytes at a time, then eight, then the rest one by one.
    const char *p = From;
#if defined(__SSE2__)
    const __m128i crs = _mm_set1_epi8(CR);
    const __m128i lfs = _mm_set1_epi8(LF);
    for (; To - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const unsigned hits =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, crs), _mm_cmpeq_epi8(bytes, lfs))));
        if (hits != 0)
            return p + __builtin_ctz(hits);
    }
#endif
    constexpr uint64_t cRs = 0x0D0D0D0D0D0D0D0DULL;
    constexpr uint64_t lFs = 0x0A0A0A0A0A0A0A0AULL;
    for (; To - p >= 8; p += 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        if (HasZeroByte(word ^ cRs) || HasZeroByte(word ^ lFs))
            break;
    }
    for (; p < To; ++p)
        if (*p == CR || *p == LF)
            return p;
    return nullptr;
}

QByteArrayView TzelFileReader::TakeLine(const char *From, int64_t Length, bool Carried)
{
    if (!Carried)
        return QByteArrayView(From, Length);
    FCarry.append(From, Length);
    return QByteArrayView(FCarry);
}

void TzelFileReader::ReleaseCarry()
{
    if (FCarry.capacity() > CarryKept)
        FCarry = QByteArray();
}

QByteArrayView TzelFileReader::NextByteLine()
{
    ++FCurrentLine;
    FCarry.resize(0);
    bool carried = false;
    // The kinds a CR or a LF ends a line as, alone and followed by its partner.
    const auto singleKind = [](char Stop) { return Stop == CR ? eolCR : eolLF; };
    const auto pairKind = [](char Stop) { return Stop == CR ? eolCRLF : eolLFCR; };
    for (;;) {
        if (FBufPos >= FBufLen && !Fill()) {
            FLineEnd = eolEOF;
            return carried ? QByteArrayView(FCarry) : QByteArrayView();
        }
        const char *lineStart = FBuf + FBufPos;
        const char *end = FBuf + FBufLen;
        const char *scan = lineStart;
        for (;;) {
            const char *hit = FindStop(scan, end);
            if (!hit) {
                FCarry.append(lineStart, end - lineStart);
                carried = true;
                FBufPos = FBufLen;
                break;
            }
            const int64_t length = hit - lineStart;
            const char stop = *hit;
            const bool paired =
                stop == CR ? FLineTerminator[eolCRLF] : stop == LF && FLineTerminator[eolLFCR];
            if (!paired) {
                // A single-kind CR or LF, or a NUL.
                FBufPos = hit + 1 - FBuf;
                FLineEnd = stop == '\0' ? eolZERO : singleKind(stop);
                return TakeLine(lineStart, length, carried);
            }
            const char partner = stop == CR ? LF : CR;
            const bool single = stop == CR ? FLineTerminator[eolCR] : FLineTerminator[eolLF];
            if (hit + 1 < end) {
                if (hit[1] == partner || single) {
                    FBufPos = hit + (hit[1] == partner ? 2 : 1) - FBuf;
                    FLineEnd = hit[1] == partner ? pairKind(stop) : singleKind(stop);
                    return TakeLine(lineStart, length, carried);
                }
                scan = hit + 1;
                continue;
            }
            // The stop byte ends the buffer: keep the line so far, stop byte included, and look
            // at the next byte of the file.
            FCarry.append(lineStart, length + 1);
            carried = true;
            FBufPos = FBufLen;
            if (!Fill()) {
                if (single)
                    FCarry.chop(1);
                FLineEnd = single ? singleKind(stop) : eolEOF;
                return QByteArrayView(FCarry);
            }
            if (FBuf[0] == partner || single) {
                FCarry.chop(1);
                FBufPos = FBuf[0] == partner ? 1 : 0;
                FLineEnd = FBuf[0] == partner ? pairKind(stop) : singleKind(stop);
                return QByteArrayView(FCarry);
            }
            break;
        }
    }
}

template<int Width, bool BigEndian>
bool TzelFileReader::ReadUnit(uint32_t &Unit)
{
    if (FBufLen - FBufPos >= Width) {
        Unit = LoadUnit<Width, BigEndian>(FBuf + FBufPos);
        FBufPos += Width;
        return true;
    }
    char bytes[Width];
    for (int i = 0; i < Width; ++i) {
        if (Eof()) {
            if (i == 0)
                return false;
            throw EReader(QStringLiteral("Read error"));
        }
        bytes[i] = FBuf[FBufPos++];
    }
    Unit = LoadUnit<Width, BigEndian>(bytes);
    return true;
}

template<int Width, bool BigEndian>
void TzelFileReader::ReadUnitLine(QString &Line)
{
    if (Eof())
        throw EReader(QStringLiteral("Read error"));
    ++FCurrentLine;
    Line.resize(0);
    const auto append = [&Line](uint32_t Unit) {
        if constexpr (Width == 2) {
            Line.append(QChar(char16_t(Unit)));
        } else if (Unit > 0x10FFFF || (Unit >= 0xD800 && Unit <= 0xDFFF)) {
            Line.append(QChar(QChar::ReplacementCharacter));
        } else if (QChar::requiresSurrogates(Unit)) {
            Line.append(QChar(QChar::highSurrogate(Unit)));
            Line.append(QChar(QChar::lowSurrogate(Unit)));
        } else {
            Line.append(QChar(char16_t(Unit)));
        }
    };
    uint32_t unit;
    for (;;) {
        // The units up to the next CR or LF inside the buffer, in one run.
        const char *run = FBuf + FBufPos;
        const int64_t whole = (FBufLen - FBufPos) / Width;
        int64_t count = 0;
        for (; count < whole; ++count) {
            unit = LoadUnit<Width, BigEndian>(run + count * Width);
            if ((unit == uint32_t(CR) && FCRStops) || (unit == uint32_t(LF) && FLFStops))
                break;
        }
        FBufPos += count * Width;
        if constexpr (Width == 2) {
            const qsizetype old = Line.size();
            Line.resize(old + count);
            auto *out = reinterpret_cast<char16_t *>(Line.data()) + old;
            for (int64_t i = 0; i < count; ++i)
                out[i] = char16_t(LoadUnit<Width, BigEndian>(run + i * Width));
        } else {
            for (int64_t i = 0; i < count; ++i)
                append(LoadUnit<Width, BigEndian>(run + i * Width));
        }
        // A CR or LF, a unit across the buffer's end, or the end of the file.
        if (!ReadUnit<Width, BigEndian>(unit)) {
            FLineEnd = eolEOF;
            return;
        }
        const bool isCr = unit == uint32_t(CR) && FCRStops;
        const bool isLf = unit == uint32_t(LF) && FLFStops;
        if (!isCr && !isLf) {
            append(unit);
            continue;
        }
        const TReaderEOLType singleKind = isCr ? eolCR : eolLF;
        if (!(isCr ? FLineTerminator[eolCRLF] : FLineTerminator[eolLFCR])) {
            FLineEnd = singleKind;
            return;
        }
        const uint32_t partner = isCr ? uint32_t(LF) : uint32_t(CR);
        const bool single = FLineTerminator[singleKind];
        const int64_t after = Position();
        uint32_t next;
        if (!ReadUnit<Width, BigEndian>(next)) {
            if (!single)
                append(unit);
            FLineEnd = single ? singleKind : eolEOF;
            return;
        }
        if (next == partner) {
            FLineEnd = isCr ? eolCRLF : eolLFCR;
            return;
        }
        SetPosition(after);
        if (single) {
            FLineEnd = singleKind;
            return;
        }
        append(unit);
    }
}

void TzelFileReader::ReadLnAnsi(QString &Line)
{
    const QByteArrayView bytes = NextByteLine();
    if (FAnsiTable.empty()) {
        Line = AnsiToString(bytes.toByteArray());
        ReleaseCarry();
        return;
    }
    Line.resize(bytes.size());
    char16_t *out = reinterpret_cast<char16_t *>(Line.data());
    const auto *in = reinterpret_cast<const uint8_t *>(bytes.data());
    // Most lines are mostly ASCII, which most code pages keep as it is.
    const qsizetype ascii = FAnsiKeepsAscii ? WidenAscii(bytes.data(), bytes.size(), out) : 0;
    for (qsizetype i = ascii; i < bytes.size(); ++i)
        out[i] = FAnsiTable[in[i]];
    ReleaseCarry();
}

void TzelFileReader::ReadLnUTF8Line(QString &Line)
{
    const QByteArrayView bytes = NextByteLine();
    Line.resize(bytes.size());
    // An ASCII line is its bytes widened; any other goes through the decoder whole.
    if (WidenAscii(bytes.data(), bytes.size(), reinterpret_cast<char16_t *>(Line.data())) == bytes.size()) {
        ReleaseCarry();
        return;
    }
    QChar *end = FUtf8.appendToBuffer(Line.data(), bytes);
    Line.truncate(end - Line.constData());
    // The decoder's error mark stays set, so only the first invalid line is noted.
    if (FFirstInvalidLine == 0 && FUtf8.hasError())
        FFirstInvalidLine = FCurrentLine;
    ReleaseCarry();
}

void TzelFileReader::ReadLnUTF16LSB(QString &Line)
{
    ReadUnitLine<2, false>(Line);
}

void TzelFileReader::ReadLnUTF16MSB(QString &Line)
{
    ReadUnitLine<2, true>(Line);
}

void TzelFileReader::ReadLnUTF32LSB(QString &Line)
{
    ReadUnitLine<4, false>(Line);
}

void TzelFileReader::ReadLnUTF32MSB(QString &Line)
{
    ReadUnitLine<4, true>(Line);
}

QString TzelFileReader::ReadLine()
{
    QString line;
    (this->*FReadLine)(line);
    return line;
}

QByteArray TzelFileReader::ReadLn()
{
    QByteArray line = NextByteLine().toByteArray();
    ReleaseCarry();
    return line;
}

QString TzelFileReader::ReadLnUTF8()
{
    QString line;
    ReadLnUTF8Line(line);
    return line;
}

} // namespace ferrolin
