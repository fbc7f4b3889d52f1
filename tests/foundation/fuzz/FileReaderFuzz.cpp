// The fuzz harness of the text file reader's lines (support/FuzzDriver.h), differential: a file is read
// line by line by TzelFileReader and split by a plain reference of the line terminator rules over the
// whole file, decoded line by line; both must give the same lines, line ends and first invalid line.
// One input: a byte of line terminator kinds (bit 0 "{CR}+{LF}", 1 "{LF}", 2 "{CR}", 3 "{LF}+{CR}",
// 4 the NUL byte, 5 "{EOF}"); a byte for the encoding asked for (by byte % 3: by the mark, the code
// page, UTF-8) and the footer lines (bits 2-3); a byte for the buffer size (1 + byte % 64, or 4 KiB
// with bit 7 set); then the file's bytes.

#include "foundation/ZelFileReader.h"
#include "foundation/ZelSettings.h"
#include "support/FuzzDriver.h"

#include <QStringDecoder>
#include <QStringList>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

struct
{
    long long Lines = 0;
    // Files read and checked as UTF-8 and as the code page; files whose mark named another encoding.
    long long Utf8 = 0;
    long long Ansi = 0;
    long long OtherEncoding = 0;
} Tally;

constexpr size_t HeaderSize = 3;

struct TReferenceLine
{
    QByteArray Bytes;
    TReaderEOLType End = eolEOF;
};

// The lines of Data under the terminator kinds: a CR (LF) ends a line where "{CR}" ("{LF}") is set, or
// where "{CR}+{LF}" ("{LF}+{CR}") is set and its partner follows, the two together; a NUL ends one
// only where no CR or LF kind is set; the end of the data ends the last line.
std::vector<TReferenceLine> ReferenceLines(const QByteArray &Data, const TReaderEOLTypes &Kinds)
{
    const bool crStops = Kinds[eolCR] || Kinds[eolCRLF];
    const bool lfStops = Kinds[eolLF] || Kinds[eolLFCR];
    const bool nulStops = Kinds[eolZERO] && !crStops && !lfStops;
    std::vector<TReferenceLine> lines;
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype n = Data.size();
    const auto end = [&](qsizetype Length, qsizetype Next, TReaderEOLType Kind) {
        lines.push_back({Data.mid(start, Length - start), Kind});
        start = i = Next;
    };
    while (i < n) {
        const char b = Data[i];
        const bool cr = b == '\r' && crStops;
        const bool lf = b == '\n' && lfStops;
        if (cr || lf) {
            const bool paired = cr ? Kinds[eolCRLF] : Kinds[eolLFCR];
            const bool single = cr ? Kinds[eolCR] : Kinds[eolLF];
            const char partner = cr ? '\n' : '\r';
            if (paired && i + 1 < n && Data[i + 1] == partner)
                end(i, i + 2, cr ? eolCRLF : eolLFCR);
            else if (!paired || single)
                end(i, i + 1, cr ? eolCR : eolLF);
            else
                ++i;
        } else if (b == '\0' && nulStops) {
            end(i, i + 1, eolZERO);
        } else {
            ++i;
        }
    }
    if (start < n)
        lines.push_back({Data.mid(start), eolEOF});
    return lines;
}

QString FilePath;

void Start()
{
    FilePath = StartFuzzInputs("fuzz_file_reader") + QStringLiteral("/input.txt");
}

std::vector<QByteArray> Seeds()
{
    // terminator kinds, encoding and footer lines, buffer size; then the file.
    const auto seed = [](int Kinds, int Encoding, int Buffer, const QByteArray &File) {
        return QByteArray(1, char(Kinds)) + char(Encoding) + char(Buffer) + File;
    };
    const QByteArray typed = "id,qty,price,amount,name,city,code,note,created,shipped\r\n"
                             "1,1,0.37,-9920.81,Name 1,City 1,C1,note number 1,2011-02-02,2026-01-02\r\n"
                             "2,2,0.74,-9841.62,Name 2,City 2,C2,note number 2,2012-03-03,2026-01-03\r\n";
    return {
        seed(1 | 2, 2, 0x80, typed),
        seed(1 | 2, 2, 7, typed),
        seed(1, 1, 15, typed + "tail without an end"),
        seed(2, 0, 16,
             "\xEF\xBB\xBF"
             "caf\xC3\xA9 au lait, cr\xC3\xA8me\nline two\n\xC3\xA9\xC3"),
        seed(4, 1, 3, "a\rb\r\rc\r\nd\xE9\xFF\r"),
        seed(8 | 2, 2, 5, "a\n\rb\nc\n\n\r\rd\n"),
        seed(16, 2, 9, QByteArray("one\0two\0\0three", 15)),
        seed(32, 1, 31, "no line ends at all\r\nhere\n"),
        seed(1 | 4, 6, 16, "0123456789abcde\r0123456789abcd\r\n0123456789abcdef\r"),
        seed(1, 2, 16, "0123456789abcdef0123456789abcde\r\n\xC3\xA9t\xC3\xA9\r\n\x80\x81\r\n"),
        seed(1, 1, 0x80,
             "abcdefghijklmnopqrstuvwxyz\r\nABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n0123456789 "
             "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\r\n"),
        seed(3, 0, 0x80,
             QByteArray("\xFF\xFE"
                        "a\0\r\0\n\0",
                        8)),
    };
}

} // namespace

const TFuzzHarness ferrolin::test::FuzzHarness{
    .Name = "fuzz_file_reader",
    .Busy = "the file reader",
    .Seeds = &Seeds,
    .Start = &Start,
    .Counts = {{"lines", &Tally.Lines},
               {"files read as UTF-8", &Tally.Utf8},
               {"in the code page", &Tally.Ansi},
               {"in an encoding of their mark", &Tally.OtherEncoding}},
    .Checks = "gave other lines, line ends or first invalid line than the reference"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    if (Size < HeaderSize)
        return 0;
    static const char *const kinds[] = {"{CR}+{LF}", "{LF}", "{CR}", "{LF}+{CR}", "", "{EOF}"};
    QStringList setting;
    for (int bit = 0; bit < 6; ++bit) {
        if (Data[0] & (1 << bit))
            setting << QString::fromLatin1(kinds[bit]);
    }
    static const TZelFileEncoding encodings[] = {ftAuto, ftAsci, ftUTF8};
    const TZelFileEncoding encoding = encodings[(Data[1] & 3) % 3];
    const int footerLines = (Data[1] >> 2) & 3;
    const int bufferSize = Data[2] & 0x80 ? 4096 : 1 + Data[2] % 64;
    const QByteArray bytes(reinterpret_cast<const char *>(Data + HeaderSize), qsizetype(Size - HeaderSize));
    WriteFuzzInput(FilePath, bytes);

    TzelFileReader reader(FilePath, bufferSize);
    reader.SetFooterLines(footerLines);
    reader.Encoding = encoding;
    reader.SetLineTerminator(setting.join(QLatin1Char(',')));
    QByteArray text;
    QStringList got;
    std::vector<TReaderEOLType> ends;
    try {
        reader.StartReading();
        text = bytes.mid(qsizetype(reader.Position()));
        QString line;
        while (!reader.Eof()) {
            reader.ReadLine(line);
            got << line;
            ends.push_back(reader.LineEnd());
        }
    } catch (const EReader &) {
        // A file of UTF-16 or UTF-32 units that ends inside a unit.
        FuzzCheck(reader.FEncoding != ftAsci && reader.FEncoding != ftUTF8, "a byte line was refused");
    }
    Tally.Lines += got.size();
    if (reader.FEncoding != ftAsci && reader.FEncoding != ftUTF8) {
        ++Tally.OtherEncoding;
        return 0;
    }
    const std::vector<TReferenceLine> expected = ReferenceLines(text, reader.LineTerminator());
    FuzzCheck(size_t(got.size()) == expected.size(),
              "the file has another number of lines than the reference's");
    FuzzCheck(reader.CurrentLine() == got.size(), "the line number is not the number of lines read");
    int firstInvalid = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        QString decoded;
        if (reader.FEncoding == ftUTF8) {
            QStringDecoder utf8(QStringDecoder::Utf8,
                                QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
            decoded = utf8.decode(expected[i].Bytes);
            if (firstInvalid == 0 && utf8.hasError())
                firstInvalid = int(i) + 1;
        } else {
            decoded = AnsiToString(expected[i].Bytes);
        }
        FuzzCheck(got[qsizetype(i)] == decoded, "a line differs from the reference's");
        FuzzCheck(ends[i] == expected[i].End, "a line end differs from the reference's");
    }
    if (reader.FEncoding == ftUTF8) {
        ++Tally.Utf8;
        FuzzCheck(reader.FirstInvalidLine() == firstInvalid,
                  "the first invalid line differs from the reference's");
    } else {
        ++Tally.Ansi;
    }
    return 0;
}
