#pragma once

#include "foundation/BufferedFileReader.h"
#include "foundation/ZelTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <bitset>
#include <cstdint>
#include <vector>

namespace ferrolin {

enum TReaderEOLType : int
{
    eolEOF,
    eolEOFAtEOF,
    eolCR,
    eolLF,
    eolCRLF,
    eolLFCR,
    eolZERO
};

using TReaderEOLTypes = std::bitset<eolZERO + 1>;

// Reads a text file line by line: byte-order-mark detection, a requested encoding, configurable line
// terminators, and the positions of the last data line and of the footer known before the first
// line is read.
//
// Order of use: construct; set HeaderLines, FooterLines and Encoding; SetLineTerminator;
// StartReading; then while !Eof(): ReadLine and ask IsLastLine, IsHeaderLine, IsFooterLine.
class TzelFileReader : public TBufferedFileReader
{
public:
    TzelFileReader(const QString &FileName, int BufferSize);
    ~TzelFileReader() override;

    // A comma-separated list of "{CR}+{LF}", "{LF}", "{CR}", "{EOF}", "{LF}+{CR}"; an empty part
    // stands for the NUL byte, any other part for "{CR}+{LF}".
    void SetLineTerminator(const QString &Value);
    void StartReading();

    // The next line decoded by the encoding in force. The second form reuses Line's storage.
    QString ReadLine();
    void ReadLine(QString &Line) { (this->*FReadLine)(Line); }
    // The next line's bytes, undecoded.
    QByteArray ReadLn();
    // The next line's bytes decoded as UTF-8.
    QString ReadLnUTF8();

    // What ended the line just read: eolCR, eolLF, eolCRLF, eolLFCR, eolZERO (a NUL byte), or
    // eolEOF when the line ran to the end of the file.
    TReaderEOLType LineEnd() const { return FLineEnd; }
    // The characters of LineEnd; empty for eolEOF.
    QStringView LineEndText() const;
    // The line of the first byte sequence that is not valid UTF-8 (read as U+FFFD) since
    // StartReading; 0 when there was none.
    int FirstInvalidLine() const { return FFirstInvalidLine; }

    bool IsHeaderLine() const { return FCurrentLine <= FHeaderLines; }
    bool IsFooterLine() const { return FFooterLines > 0 && Position() > FFooterPosition; }
    bool IsLastLine() const { return Position() > FLastLinePosition; }

    int FooterLines() const { return FFooterLines; }
    void SetFooterLines(int Value) { FFooterLines = Value; }
    int HeaderLines() const { return FHeaderLines; }
    void SetHeaderLines(int Value) { FHeaderLines = Value; }
    int CurrentLine() const { return FCurrentLine; }
    void SetCurrentLine(int Value) { FCurrentLine = Value; }

    int64_t FooterPosition() const { return FFooterPosition; }
    int64_t LastLinePosition() const { return FLastLinePosition; }
    const TReaderEOLTypes &LineTerminator() const { return FLineTerminator; }

    // The encoding in force after StartReading.
    TZelFileEncoding FEncoding = ftAsci;
    // The encoding the caller asks for; ftAuto detects it by the byte-order mark.
    TZelFileEncoding Encoding = ftAuto;

private:
    using TReadLineProc = void (TzelFileReader::*)(QString &Line);

    // The next line's bytes under the line rule; valid until the next read.
    QByteArrayView NextByteLine();
    const char *FindStop(const char *From, const char *To) const;
    QByteArrayView TakeLine(const char *From, int64_t Length, bool Carried);
    // Gives back the storage of a long line once it has been decoded.
    void ReleaseCarry();

    // Reads one code unit of Width bytes; false at the end of the file, EReader on a partial unit.
    template<int Width, bool BigEndian>
    bool ReadUnit(uint32_t &Unit);
    template<int Width, bool BigEndian>
    void ReadUnitLine(QString &Line);

    void ReadLnAnsi(QString &Line);
    void ReadLnUTF8Line(QString &Line);
    void ReadLnUTF16LSB(QString &Line);
    void ReadLnUTF16MSB(QString &Line);
    void ReadLnUTF32LSB(QString &Line);
    void ReadLnUTF32MSB(QString &Line);

    // The position at which the last Lines lines begin; 0 when the file has no more lines.
    int64_t FindTailStart(int64_t Lines, int64_t DataStart);

    int64_t FFooterPosition = 0;
    int64_t FLastLinePosition = 0;
    int FFooterLines = 0;
    int FCurrentLine = 0;
    int FHeaderLines = 0;
    int FFirstInvalidLine = 0;
    TReaderEOLType FLineEnd = eolEOF;
    TReaderEOLTypes FLineTerminator;
    // The bytes the byte readers stop at: none, one (FStop1) or CR and LF together.
    int FStopCount = 0;
    char FStop1 = 0;
    bool FCRStops = false;
    bool FLFStops = false;
    TReadLineProc FReadLine = &TzelFileReader::ReadLnAnsi;
    QByteArray FCarry;
    QStringDecoder FUtf8;
    // The 8-bit code page byte by byte, taken when the reader is created; empty when the code page
    // is not a single-byte one.
    std::vector<char16_t> FAnsiTable;
    // The code page reads the ASCII bytes as themselves.
    bool FAnsiKeepsAscii = false;
};

} // namespace ferrolin
