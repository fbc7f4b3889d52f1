#include "foundation/ZelFileReader.h"

#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsStrings.h"

#include <algorithm>
#include <cstring>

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

template<int Width, bool BigEndian>
inline uint32_t LoadUnit(const char *Bytes)
{
    uint32_t Unit = 0;
    for (int I = 0; I < Width; ++I)
        Unit |= uint32_t(static_cast<uint8_t>(Bytes[BigEndian ? Width - 1 - I : I])) << (8 * I);
    return Unit;
}

} // namespace

TzelFileReader::TzelFileReader(const QString &FileName, int BufferSize)
    : TBufferedFileReader(FileName, BufferSize)
    // A U+FEFF that starts a line is text: the mark of the file is skipped by StartReading.
    , FUtf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom)
{
    // A table of the single-byte code page makes decoding a plain lookup per byte.
    FAnsiTable.resize(256);
    for (int Byte = 0; Byte < 256; ++Byte) {
        const QString Char = AnsiToString(QByteArray(1, char(Byte)));
        if (Char.size() != 1) {
            FAnsiTable.clear();
            break;
        }
        FAnsiTable[static_cast<size_t>(Byte)] = Char.at(0).unicode();
    }
}

TzelFileReader::~TzelFileReader() = default;

void TzelFileReader::SetLineTerminator(const QString &Value)
{
    FLineTerminator.reset();
    for (const QString &Part : SplitString(Value, QStringLiteral(","))) {
        if (Part == QLatin1String("{LF}"))
            FLineTerminator.set(eolLF);
        else if (Part == QLatin1String("{CR}"))
            FLineTerminator.set(eolCR);
        else if (Part == QLatin1String("{EOF}"))
            FLineTerminator.set(eolEOF);
        else if (Part == QLatin1String("{LF}+{CR}"))
            FLineTerminator.set(eolLFCR);
        else if (Part.isEmpty())
            FLineTerminator.set(eolZERO);
        else
            FLineTerminator.set(eolCRLF);
    }
    FLineTerminator.set(eolEOF);

    FCRStops = FLineTerminator[eolCR] || FLineTerminator[eolCRLF];
    FLFStops = FLineTerminator[eolLF] || FLineTerminator[eolLFCR];
    // NUL only ends lines when no CR or LF kind is in force.
    const bool NulStops = FLineTerminator[eolZERO] && !FCRStops && !FLFStops;
    FStopCount = int(FCRStops) + int(FLFStops) + int(NulStops);
    FStop1 = FCRStops ? CR : (FLFStops ? LF : '\0');
}

void TzelFileReader::StartReading()
{
    FEncoding = ftAsci;
    uint8_t Mark[6] = {};
    const int64_t Got = ReadBlock(Mark, sizeof Mark);
    int64_t Skip = 0;
    if (Got >= 2 && Mark[0] == 0xFF && Mark[1] == 0xFE) {
        FEncoding = ftUTF16LSB;
        Skip = 2;
    }
    if (Got >= 2 && Mark[0] == 0xFE && Mark[1] == 0xFF) {
        FEncoding = ftUTF16MSB;
        Skip = 2;
    }
    if (Got >= 3 && Mark[0] == 0xEF && Mark[1] == 0xBB && Mark[2] == 0xBF) {
        FEncoding = ftUTF8;
        Skip = 3;
    }
    if (Got >= 4 && Mark[0] == 0xFF && Mark[1] == 0xFE && Mark[2] == 0 && Mark[3] == 0) {
        FEncoding = ftUTF32LSB;
        Skip = 4;
    }
    if (Got >= 4 && Mark[0] == 0 && Mark[1] == 0 && Mark[2] == 0xFE && Mark[3] == 0xFF) {
        FEncoding = ftUTF32MSB;
        Skip = 4;
    }
    SetPosition(Skip);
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

    const int64_t Start = Position();
    FLastLinePosition = FindTailStart(int64_t(FFooterLines) + 1, Start);
    FFooterPosition = FFooterLines > 0 ? FindTailStart(FFooterLines, Start) : Size();
    SetPosition(Start);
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
    const int64_t FileSize = Size();
    // Passes begin on a code unit of the text after the mark (DataStart), so that a mark of another
    // length than the units (a UTF-8 mark read as UTF-16) cannot shift them.
    const int64_t Unit = FEncoding == ftUTF16LSB || FEncoding == ftUTF16MSB   ? 2
                         : FEncoding == ftUTF32LSB || FEncoding == ftUTF32MSB ? 4
                                                                              : 1;
    Lines = std::max<int64_t>(Lines, 0);
    QString Line;
    // The window doubles, so a file whose last lines are long (or that holds one line only, as a
    // file with other line ends than the setting does) is read a few times, not once per 64 KiB.
    for (int64_t Window = TailWindowStep;; Window *= 2) {
        int64_t From = DataStart;
        if (FileSize - Window > DataStart)
            From += (FileSize - Window - DataStart) / Unit * Unit;
        SetPosition(From);
        int64_t Count = 0;
        while (!Eof()) {
            ReadLine(Line);
            ++Count;
        }
        // More than Lines lines: the last Lines begin after line Count - Lines of the pass. The
        // pass is read again up to there, which keeps no position per line.
        if (Count > Lines) {
            SetPosition(From);
            for (int64_t Skip = Count - Lines; Skip > 0; --Skip)
                ReadLine(Line);
            return Position();
        }
        if (From == DataStart)
            return 0;
    }
}

const char *TzelFileReader::FindStop(const char *From, const char *To) const
{
    if (FStopCount == 1)
        return static_cast<const char *>(std::memchr(From, FStop1, static_cast<size_t>(To - From)));
    if (FStopCount == 0)
        return nullptr;
    // CR and LF: eight bytes at a time, then the rest one by one.
    constexpr uint64_t CRs = 0x0D0D0D0D0D0D0D0DULL;
    constexpr uint64_t LFs = 0x0A0A0A0A0A0A0A0AULL;
    const char *P = From;
    for (; To - P >= 8; P += 8) {
        uint64_t Word;
        std::memcpy(&Word, P, 8);
        if (HasZeroByte(Word ^ CRs) || HasZeroByte(Word ^ LFs))
            break;
    }
    for (; P < To; ++P)
        if (*P == CR || *P == LF)
            return P;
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
    bool Carried = false;
    // The kinds a CR or a LF ends a line as, alone and followed by its partner.
    const auto SingleKind = [](char Stop) { return Stop == CR ? eolCR : eolLF; };
    const auto PairKind = [](char Stop) { return Stop == CR ? eolCRLF : eolLFCR; };
    for (;;) {
        if (FBufPos >= FBufLen && !Fill()) {
            FLineEnd = eolEOF;
            return Carried ? QByteArrayView(FCarry) : QByteArrayView();
        }
        const char *LineStart = FBuf + FBufPos;
        const char *End = FBuf + FBufLen;
        const char *Scan = LineStart;
        for (;;) {
            const char *Hit = FindStop(Scan, End);
            if (!Hit) {
                FCarry.append(LineStart, End - LineStart);
                Carried = true;
                FBufPos = FBufLen;
                break;
            }
            const int64_t Length = Hit - LineStart;
            const char Stop = *Hit;
            const bool Paired =
                Stop == CR ? FLineTerminator[eolCRLF] : Stop == LF && FLineTerminator[eolLFCR];
            if (!Paired) {
                // A single-kind CR or LF, or a NUL.
                FBufPos = Hit + 1 - FBuf;
                FLineEnd = Stop == '\0' ? eolZERO : SingleKind(Stop);
                return TakeLine(LineStart, Length, Carried);
            }
            const char Partner = Stop == CR ? LF : CR;
            const bool Single = Stop == CR ? FLineTerminator[eolCR] : FLineTerminator[eolLF];
            if (Hit + 1 < End) {
                if (Hit[1] == Partner || Single) {
                    FBufPos = Hit + (Hit[1] == Partner ? 2 : 1) - FBuf;
                    FLineEnd = Hit[1] == Partner ? PairKind(Stop) : SingleKind(Stop);
                    return TakeLine(LineStart, Length, Carried);
                }
                Scan = Hit + 1;
                continue;
            }
            // The stop byte ends the buffer: keep the line so far, stop byte included, and look
            // at the next byte of the file.
            FCarry.append(LineStart, Length + 1);
            Carried = true;
            FBufPos = FBufLen;
            if (!Fill()) {
                if (Single)
                    FCarry.chop(1);
                FLineEnd = Single ? SingleKind(Stop) : eolEOF;
                return QByteArrayView(FCarry);
            }
            if (FBuf[0] == Partner || Single) {
                FCarry.chop(1);
                FBufPos = FBuf[0] == Partner ? 1 : 0;
                FLineEnd = FBuf[0] == Partner ? PairKind(Stop) : SingleKind(Stop);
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
    char Bytes[Width];
    for (int I = 0; I < Width; ++I) {
        if (Eof()) {
            if (I == 0)
                return false;
            throw EReader(QStringLiteral("Read error"));
        }
        Bytes[I] = FBuf[FBufPos++];
    }
    Unit = LoadUnit<Width, BigEndian>(Bytes);
    return true;
}

template<int Width, bool BigEndian>
void TzelFileReader::ReadUnitLine(QString &Line)
{
    if (Eof())
        throw EReader(QStringLiteral("Read error"));
    ++FCurrentLine;
    Line.resize(0);
    const auto Append = [&Line](uint32_t Unit) {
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
    uint32_t Unit;
    for (;;) {
        // The units up to the next CR or LF inside the buffer, in one run.
        const char *Run = FBuf + FBufPos;
        const int64_t Whole = (FBufLen - FBufPos) / Width;
        int64_t Count = 0;
        for (; Count < Whole; ++Count) {
            Unit = LoadUnit<Width, BigEndian>(Run + Count * Width);
            if ((Unit == uint32_t(CR) && FCRStops) || (Unit == uint32_t(LF) && FLFStops))
                break;
        }
        FBufPos += Count * Width;
        if constexpr (Width == 2) {
            const qsizetype Old = Line.size();
            Line.resize(Old + Count);
            auto *Out = reinterpret_cast<char16_t *>(Line.data()) + Old;
            for (int64_t I = 0; I < Count; ++I)
                Out[I] = char16_t(LoadUnit<Width, BigEndian>(Run + I * Width));
        } else {
            for (int64_t I = 0; I < Count; ++I)
                Append(LoadUnit<Width, BigEndian>(Run + I * Width));
        }
        // A CR or LF, a unit across the buffer's end, or the end of the file.
        if (!ReadUnit<Width, BigEndian>(Unit)) {
            FLineEnd = eolEOF;
            return;
        }
        const bool IsCR = Unit == uint32_t(CR) && FCRStops;
        const bool IsLF = Unit == uint32_t(LF) && FLFStops;
        if (!IsCR && !IsLF) {
            Append(Unit);
            continue;
        }
        const TReaderEOLType SingleKind = IsCR ? eolCR : eolLF;
        if (!(IsCR ? FLineTerminator[eolCRLF] : FLineTerminator[eolLFCR])) {
            FLineEnd = SingleKind;
            return;
        }
        const uint32_t Partner = IsCR ? uint32_t(LF) : uint32_t(CR);
        const bool Single = FLineTerminator[SingleKind];
        const int64_t After = Position();
        uint32_t Next;
        if (!ReadUnit<Width, BigEndian>(Next)) {
            if (!Single)
                Append(Unit);
            FLineEnd = Single ? SingleKind : eolEOF;
            return;
        }
        if (Next == Partner) {
            FLineEnd = IsCR ? eolCRLF : eolLFCR;
            return;
        }
        SetPosition(After);
        if (Single) {
            FLineEnd = SingleKind;
            return;
        }
        Append(Unit);
    }
}

void TzelFileReader::ReadLnAnsi(QString &Line)
{
    const QByteArrayView Bytes = NextByteLine();
    if (FAnsiTable.empty()) {
        Line = AnsiToString(Bytes.toByteArray());
        ReleaseCarry();
        return;
    }
    Line.resize(Bytes.size());
    char16_t *Out = reinterpret_cast<char16_t *>(Line.data());
    const auto *In = reinterpret_cast<const uint8_t *>(Bytes.data());
    for (qsizetype I = 0; I < Bytes.size(); ++I)
        Out[I] = FAnsiTable[In[I]];
    ReleaseCarry();
}

void TzelFileReader::ReadLnUTF8Line(QString &Line)
{
    const QByteArrayView Bytes = NextByteLine();
    Line.resize(Bytes.size());
    QChar *End = FUtf8.appendToBuffer(Line.data(), Bytes);
    Line.truncate(End - Line.constData());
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
    QString Line;
    (this->*FReadLine)(Line);
    return Line;
}

QByteArray TzelFileReader::ReadLn()
{
    QByteArray Line = NextByteLine().toByteArray();
    ReleaseCarry();
    return Line;
}

QString TzelFileReader::ReadLnUTF8()
{
    QString Line;
    ReadLnUTF8Line(Line);
    return Line;
}

} // namespace ferrolin
