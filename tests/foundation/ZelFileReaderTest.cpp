/*
 * Checks how TzelFileReader splits a file into lines by a configurable set of line ends, in
 * several encodings. Most tests write bytes to a temporary file, choose the settings and call
 * StartReading, which settles the encoding and finds where the last data line and the footer
 * begin; lines are then read until Eof. IsLastLine, IsHeaderLine, IsFooterLine and LineEnd speak
 * of the line just read, so they are asked before the next read. ReadAll gathers these answers
 * line by line, and Encoded writes one text in different encodings, so one table of cases serves
 * them all.
 */
#include "foundation/ZelFileReader.h"

#include "support/TestEnv.h"

#include <QFile>
#include <QStringList>

#include <limits>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

QString WriteFile(const QByteArray &Bytes)
{
    // The running number keeps the names apart even if two calls were given the same folder.
    static int counter = 0;
    const QString name = test::makeTempDir() + QStringLiteral("/f%1.txt").arg(++counter);
    QFile file(name);
    // EXPECT, not ASSERT: the assertion form returns without a value and so can't be used in a
    // function that returns a string.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
    return name;
}

// The lists run in parallel: entry i of each belongs to the line read as number i, counted from 0.
struct ReadResult
{
    QStringList Lines;
    QList<bool> Last, Header, Footer;
    std::vector<TReaderEOLType> Ends;
};

ReadResult ReadAll(const QString &Name, const QString &Terminator, TZelFileEncoding Encoding = ftAuto,
                   int BufferSize = 1 << 20, int HeaderLines = 0, int FooterLines = 0)
{
    TzelFileReader reader(Name, BufferSize);
    // The settings are made before StartReading, because that call already uses the encoding, the
    // footer count and the line ends for its search from the end of the file.
    reader.SetHeaderLines(HeaderLines);
    reader.SetFooterLines(FooterLines);
    reader.Encoding = Encoding;
    reader.SetLineTerminator(Terminator);
    reader.StartReading();
    ReadResult result;
    while (!reader.Eof()) {
        result.Lines << reader.ReadLine();
        result.Last << reader.IsLastLine();
        result.Header << reader.IsHeaderLine();
        result.Footer << reader.IsFooterLine();
        result.Ends.push_back(reader.LineEnd());
    }
    // The reader's own count must agree with the number of lines handed out.
    EXPECT_EQ(reader.CurrentLine(), result.Lines.size());
    return result;
}

// The text in one encoding, with its byte-order mark when Mark is set.
QByteArray Encoded(const QString &Text, TZelFileEncoding Encoding, bool Mark)
{
    QByteArray bytes;
    switch (Encoding) {
    case ftUTF8:
        bytes = Mark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        return bytes + Text.toUtf8();
    // This encoding has no byte-order mark, so Mark is ignored here.
    case ftAsci:
        return Text.toLatin1();
    default:
        break;
    }
    const int width = Encoding == ftUTF16LSB || Encoding == ftUTF16MSB ? 2 : 4;
    const bool big = Encoding == ftUTF16MSB || Encoding == ftUTF32MSB;
    QList<uint> units;
    if (Mark)
        units << 0xFEFF;
    // UTF-16 takes the string's units as they are, so a character beyond U+FFFF stays a surrogate
    // pair; UTF-32 takes one unit for each code point.
    if (width == 2) {
        for (QChar c : Text)
            units << c.unicode();
    } else {
        units << Text.toUcs4();
    }
    // Each unit is written byte by byte, highest first for big-endian. The mark 0xFEFF with width
    // 2 becomes FE FF in big-endian order and FF FE in little-endian order; with width 4,
    // little-endian gives FF FE 00 00.
    for (uint unit : units)
        for (int i = 0; i < width; ++i)
            bytes.append(char((unit >> (8 * (big ? width - 1 - i : i))) & 0xFF));
    return bytes;
}

struct LineCase
{
    const char *Text;
    // Given explicitly, because some texts hold a NUL, at which a plain C string would end.
    int Length;
    const char *Terminator;
    QStringList Lines;
    // What ended each line.
    std::vector<TReaderEOLType> Ends;
    bool BytesOnly; // NUL ends lines in the byte readers only
};

// The rules behind the table: a line end that isn't in the setting is plain text, and where one
// and two characters both fit, the longer wins. So "A\rB\r\nC\r" with CR and CR LF gives A, B and
// C, not an empty line between B and C. A line end at the end of the file starts no further line.
// An unknown name such as {LX} ends nothing, and an empty setting means NUL.
const LineCase LineCases[] = {
    {"A\r\nB", 4, "{CR}+{LF}", {"A", "B"}, {eolCRLF, eolEOF}, false},
    {"A\rB", 3, "{CR}+{LF}", {"A\rB"}, {eolEOF}, false},
    {"A\rB", 3, "{CR},{CR}+{LF}", {"A", "B"}, {eolCR, eolEOF}, false},
    {"A\r", 2, "{CR},{CR}+{LF}", {"A"}, {eolCR}, false},
    {"A\n", 2, "{LF}", {"A"}, {eolLF}, false},
    {"A\r", 2, "{CR}+{LF}", {"A\r"}, {eolEOF}, false},
    {"A\r\n", 3, "{CR}+{LF}", {"A"}, {eolCRLF}, false},
    {"A\r\n\r\nB", 6, "{CR}+{LF}", {"A", "", "B"}, {eolCRLF, eolCRLF, eolEOF}, false},
    {"A\nB", 3, "{LX}", {"A\nB"}, {eolEOF}, false},
    {"A\nB\r\nC\rD", 8, "{LF},{CR}+{LF}", {"A", "B", "C\rD"}, {eolLF, eolCRLF, eolEOF}, false},
    {"A\n\rB\nC", 6, "{LF}+{CR}", {"A", "B\nC"}, {eolLFCR, eolEOF}, false},
    {"A\n\rB\nC", 6, "{LF},{LF}+{CR}", {"A", "B", "C"}, {eolLFCR, eolLF, eolEOF}, false},
    {"A\rB\r\nC\r", 7, "{CR},{CR}+{LF}", {"A", "B", "C"}, {eolCR, eolCRLF, eolCR}, false},
    {"A\rB\nC", 5, "{EOF}", {"A\rB\nC"}, {eolEOF}, false},
    {"A\x0b\x0c\x1a", 4, "{CR}+{LF}", {"A\x0b\x0c\x1a"}, {eolEOF}, false},
    {"A\0B\nC", 5, "", {"A", "B\nC"}, {eolZERO, eolEOF}, true},
    {"A\0B", 3, "{LF}", {QString::fromLatin1("A\0B", 3)}, {eolEOF}, false},
    {"", 0, "{CR}+{LF}", {}, {}, false},
};

} // namespace

TEST(ZelFileReader, LineRuleInEveryEncodingAndBufferSize)
{
    const TZelFileEncoding encodings[] = {ftAsci, ftUTF8, ftUTF16LSB, ftUTF16MSB, ftUTF32LSB, ftUTF32MSB};
    for (const LineCase &lineCase : LineCases) {
        const QString text = QString::fromLatin1(lineCase.Text, lineCase.Length);
        for (TZelFileEncoding encoding : encodings) {
            if (lineCase.BytesOnly && encoding != ftAsci && encoding != ftUTF8)
                continue;
            for (bool mark : {false, true}) {
                if (mark && encoding == ftAsci)
                    continue;
                const QString name = WriteFile(Encoded(text, encoding, mark));
                // Small buffers make line ends and multi-byte characters fall across two fills.
                // With a size of 1, CR and LF arrive separately, and the reader must still see
                // them as one line end.
                for (int bufferSize : {1, 2, 3, 5, 1 << 20}) {
                    SCOPED_TRACE(testing::Message()
                                 << "text " << QByteArray(lineCase.Text, lineCase.Length).toHex().data()
                                 << " setting " << lineCase.Terminator << " encoding " << encoding << " mark "
                                 << mark << " buffer " << bufferSize);
                    // A marked file is read with automatic detection, an unmarked one with its
                    // encoding named, so both ways are held to the same results.
                    const ReadResult result = ReadAll(name, QString::fromLatin1(lineCase.Terminator),
                                                      mark ? ftAuto : encoding, bufferSize);
                    EXPECT_EQ(result.Lines, lineCase.Lines);
                    EXPECT_EQ(result.Ends, lineCase.Ends);
                    // The empty text gives no lines, and back() needs at least one.
                    if (!lineCase.Lines.isEmpty()) {
                        EXPECT_TRUE(result.Last.back());
                    }
                }
            }
        }
    }
}

TEST(ZelFileReader, LineEndText)
{
    const std::pair<TReaderEOLType, QString> cases[] = {
        {eolCR, QStringLiteral("\r")},     {eolLF, QStringLiteral("\n")}, {eolCRLF, QStringLiteral("\r\n")},
        {eolLFCR, QStringLiteral("\n\r")}, {eolZERO, QString(QChar(0))},  {eolEOF, QString()},
    };
    const QString name = WriteFile(QByteArray("a\rb\nc\r\nd\n\re\0f", 15));
    for (const auto &[Kind, Text] : cases) {
        // Each setting holds the one kind, so that the file's first line ends by it.
        TzelFileReader reader(name, 1024);
        const char *setting = Kind == eolCR     ? "{CR}"
                              : Kind == eolLF   ? "{LF}"
                              : Kind == eolCRLF ? "{CR}+{LF}"
                              : Kind == eolLFCR ? "{LF}+{CR}"
                              : Kind == eolZERO ? ""
                                                : "{EOF}";
        // A single character of a two-character end must not count. With {LF}+{CR} the reader
        // passes the lone LF after b and ends the first line after d.
        reader.SetLineTerminator(QString::fromLatin1(setting));
        reader.StartReading();
        reader.ReadLine();
        EXPECT_EQ(reader.LineEnd(), Kind) << setting;
        EXPECT_EQ(reader.LineEndText().toString(), Text) << setting;
    }
}

TEST(ZelFileReader, NotesTheFirstLineWithInvalidUtf8)
{
    // Invalid bytes become U+FFFD; the first line that held some is noted, also when the tail
    // search met invalid bytes before.
    const QString name = WriteFile("ok\r\nM\xFCller\r\nok\r\nbad \xC3\r\n\xFF\r\n");
    TzelFileReader reader(name, 1024);
    reader.Encoding = ftUTF8;
    reader.SetFooterLines(1);
    reader.SetLineTerminator(QStringLiteral("{CR}+{LF}"));
    reader.StartReading();
    // 0 means that no such line has been read; what the search met must not show here.
    EXPECT_EQ(reader.FirstInvalidLine(), 0);
    QStringList lines;
    while (!reader.Eof())
        lines << reader.ReadLine();
    EXPECT_EQ(lines, QStringList({"ok", "M\uFFFDller", "ok", "bad \uFFFD", "\uFFFD"}));
    EXPECT_EQ(reader.FirstInvalidLine(), 2);

    TzelFileReader valid(WriteFile("M\xC3\xBCller\r\n"), 1024);
    valid.Encoding = ftUTF8;
    valid.SetLineTerminator(QStringLiteral("{CR}+{LF}"));
    valid.StartReading();
    EXPECT_EQ(valid.ReadLine(), QStringLiteral("M\u00fcller"));
    EXPECT_EQ(valid.FirstInvalidLine(), 0);
}

TEST(ZelFileReader, DetectsTheByteOrderMark)
{
    struct MarkCase
    {
        QByteArray Bytes;
        TZelFileEncoding Expected;
        QString FirstLine;
    };
    // FF FE opens both the UTF-16 and the UTF-32 little-endian mark, so the longer one has to be
    // tried first. Without a mark the bytes are read one per character, and 0x80 gives the euro
    // sign, as in Windows-1252. In the last case the bytes 00 F6 01 00 form 0x1F600, which takes
    // two QChars.
    const MarkCase cases[] = {
        {QByteArray("A\xE9\x80"), ftAsci, QStringLiteral("A\u00e9\u20ac")},
        {QByteArray("\xEF\xBB\xBF"
                    "A\xC3\xA9"),
         ftUTF8, QStringLiteral("A\u00e9")},
        {QByteArray("\xFF\xFE"
                    "A\0",
                    4),
         ftUTF16LSB, QStringLiteral("A")},
        {QByteArray("\xFE\xFF\0A", 4), ftUTF16MSB, QStringLiteral("A")},
        {QByteArray("\xFF\xFE\0\0"
                    "A\0\0\0",
                    8),
         ftUTF32LSB, QStringLiteral("A")},
        {QByteArray("\0\0\xFE\xFF\0\0\0A", 8), ftUTF32MSB, QStringLiteral("A")},
        {QByteArray("\xFF\xFE\0\0\x00\xF6\x01\x00", 8), ftUTF32LSB, QString::fromUcs4(U"\U0001F600")},
    };
    for (const MarkCase &markCase : cases) {
        TzelFileReader reader(WriteFile(markCase.Bytes), 1024);
        reader.SetLineTerminator(QStringLiteral("{CR}+{LF}"));
        reader.StartReading();
        // Encoding is what the caller asks for; FEncoding is what StartReading settled on.
        EXPECT_EQ(reader.FEncoding, markCase.Expected) << markCase.Bytes.toHex().data();
        EXPECT_EQ(reader.ReadLine(), markCase.FirstLine) << markCase.Bytes.toHex().data();
    }
}

TEST(ZelFileReader, RequestedEncodingReadsAfterTheMark)
{
    // A UTF-8 mark read as UTF-16LE: the three mark bytes are skipped, the rest read as units.
    TzelFileReader reader(WriteFile(QByteArray("\xEF\xBB\xBF"
                                               "A\0B\0",
                                               7)),
                          1024);
    reader.Encoding = ftUTF16LSB;
    reader.SetLineTerminator(QStringLiteral("{CR}+{LF}"));
    reader.StartReading();
    EXPECT_EQ(reader.FEncoding, ftUTF16LSB);
    // The position is in bytes and starts after the mark. The four bytes left make the two units A
    // and B.
    EXPECT_EQ(reader.Position(), 3);
    EXPECT_EQ(reader.ReadLine(), QStringLiteral("AB"));
    EXPECT_TRUE(reader.Eof());

    // A UTF-16 file: positions count the mark.
    TzelFileReader utf16(WriteFile(Encoded(QStringLiteral("ab\r\nc"), ftUTF16LSB, true)), 1024);
    utf16.SetLineTerminator(QStringLiteral("{CR}+{LF}"));
    utf16.StartReading();
    EXPECT_EQ(utf16.Position(), 2);
    EXPECT_EQ(utf16.ReadLine(), QStringLiteral("ab"));
    // 2 bytes for the mark and 4 units of 2 bytes for "ab" and its CR LF make 10.
    EXPECT_EQ(utf16.Position(), 10);
}

TEST(ZelFileReader, PartialUnitAtTheEndIsAReadError)
{
    TzelFileReader reader(WriteFile(QByteArray("\xFF\xFE"
                                               "A\0B",
                                               5)),
                          1024);
    reader.SetLineTerminator(QStringLiteral("{CR}+{LF}"));
    // After the mark and A a single byte is left, half a unit. StartReading already throws, before
    // any line is read.
    EXPECT_THROW(reader.StartReading(), EReader);
}

TEST(ZelFileReader, HeaderFooterAndLastLine)
{
    const QString five = WriteFile("h\r\nd1\r\nd2\r\nd3\r\nf\r\n");
    const ReadResult result = ReadAll(five, QStringLiteral("{CR}+{LF}"), ftAuto, 1 << 20, 1, 1);
    EXPECT_EQ(result.Lines, QStringList({"h", "d1", "d2", "d3", "f"}));
    EXPECT_EQ(result.Header, QList<bool>({true, false, false, false, false}));
    // IsLastLine turns true at the last data line and stays true through the footer, so d3 and f
    // both report it.
    EXPECT_EQ(result.Last, QList<bool>({false, false, false, true, true}));
    EXPECT_EQ(result.Footer, QList<bool>({false, false, false, false, true}));

    // No more lines than footer lines: every line is a footer line and a last line.
    const ReadResult shortRead =
        ReadAll(WriteFile("a\r\nb"), QStringLiteral("{CR}+{LF}"), ftAuto, 1 << 20, 0, 2);
    EXPECT_EQ(shortRead.Footer, QList<bool>({true, true}));
    EXPECT_EQ(shortRead.Last, QList<bool>({true, true}));
}

TEST(ZelFileReader, EmptyFile)
{
    TzelFileReader reader(WriteFile(QByteArray()), 1024);
    reader.SetFooterLines(1);
    reader.SetLineTerminator(QStringLiteral("{CR}+{LF}"));
    reader.StartReading();
    EXPECT_TRUE(reader.Eof());
    // With nothing to find, both positions stay at the start of the file.
    EXPECT_EQ(reader.LastLinePosition(), 0);
    EXPECT_EQ(reader.FooterPosition(), 0);
}

TEST(ZelFileReader, TailSearchBeyondOneWindow)
{
    // A last data line longer than the 64 KiB window: the search needs more than one pass.
    const QByteArray longLine(100000, 'x');
    QByteArray bytes;
    for (int i = 0; i < 1000; ++i)
        bytes += "line\n";
    // 1000 lines of 5 bytes put the long line at byte 5000. The footer then begins at 5000 +
    // 100000 + 1 = 105001, the 1 being the long line's LF.
    const int64_t longStart = bytes.size();
    bytes += longLine + "\nfoot1\nfoot2\n";
    // The first size is far smaller than the long line, the second holds the whole file.
    for (int bufferSize : {4096, 1 << 20}) {
        TzelFileReader reader(WriteFile(bytes), bufferSize);
        reader.SetFooterLines(2);
        reader.SetLineTerminator(QStringLiteral("{LF}"));
        reader.StartReading();
        EXPECT_EQ(reader.LastLinePosition(), longStart);
        EXPECT_EQ(reader.FooterPosition(), longStart + longLine.size() + 1);
        // The search at the end of the file must leave the reader at its beginning.
        EXPECT_EQ(reader.Position(), 0);
        int lines = 0;
        QString line;
        while (!reader.Eof()) {
            reader.ReadLine(line);
            ++lines;
            EXPECT_EQ(reader.IsLastLine(), lines > 1000);
            EXPECT_EQ(reader.IsFooterLine(), lines > 1001);
        }
        EXPECT_EQ(lines, 1003);
        EXPECT_EQ(line, QStringLiteral("foot2"));
    }
}

TEST(ZelFileReader, RawAndUtf8LineReaders)
{
    TzelFileReader reader(WriteFile(QByteArray("ab\0\xC3\xA9\0", 6)), 1024);
    // An empty setting makes NUL the line end. StartReading isn't called here, and both line
    // readers work without it.
    reader.SetLineTerminator(QString());
    EXPECT_EQ(reader.ReadLn(), QByteArray("ab"));
    // ReadLn hands out the bytes as they are, ReadLnUTF8 decodes them; both move the same position
    // and line count.
    EXPECT_EQ(reader.ReadLnUTF8(), QStringLiteral("\u00e9"));
    EXPECT_EQ(reader.CurrentLine(), 2);
    EXPECT_TRUE(reader.Eof());
}

TEST(ZelFileReader, OpensQuotedNamesAndReportsMissingFiles)
{
    const QString name = WriteFile("x");
    // Quotes around the name are taken off before the file is opened, and FileName gives the bare
    // name.
    TzelFileReader reader(QLatin1Char('"') + name + QLatin1Char('"'), 1024);
    EXPECT_EQ(reader.FileName(), name);
    EXPECT_EQ(reader.Size(), 1);
    try {
        TzelFileReader missing(name + QStringLiteral(".none"), 1024);
        // Reached only if the constructor doesn't throw.
        FAIL() << "opened a missing file";
    } catch (const EFileReader &e) {
        EXPECT_EQ(e.message(), QStringLiteral("File open error"));
    }
}

TEST(ZelFileReader, Utf8LineKeepsALeadingZeroWidthNoBreakSpace)
{
    // Only the file's own mark is skipped; U+FEFF at the start of a later line is text.
    const QString name = WriteFile("\xEF\xBB\xBF"
                                   "a\r\n\xEF\xBB\xBF"
                                   "b\r\n");
    // The mark at the start is skipped both when it is detected and when UTF-8 is asked for by
    // name.
    for (TZelFileEncoding encoding : {ftAuto, ftUTF8}) {
        const ReadResult result = ReadAll(name, QStringLiteral("{CR}+{LF}"), encoding);
        EXPECT_EQ(result.Lines, QStringList({QStringLiteral("a"), QStringLiteral("\uFEFFb")}));
    }
}

TEST(ZelFileReader, TailSearchOfAFileThatIsOneLongLine)
{
    // LF line ends read with the CR LF setting: the whole file is one line, so no pass finds more
    // lines than asked and the search ends with the window over the whole file.
    QByteArray bytes;
    // 20000 lines of 41 bytes make 820000 bytes, many times the 64 KiB window, so the search has
    // to widen it repeatedly.
    for (int i = 0; i < 20000; ++i)
        bytes += "0123456789012345678901234567890123456789\n";
    const ReadResult result = ReadAll(WriteFile(bytes), QStringLiteral("{CR}+{LF}"), ftAuto, 1 << 20, 0, 1);
    // Asserted, because the next check reads the first line.
    ASSERT_EQ(result.Lines.size(), 1);
    EXPECT_EQ(result.Lines[0].size(), bytes.size());
    // The only line is the last line and the footer line at once.
    EXPECT_EQ(result.Last, QList<bool>({true}));
    EXPECT_EQ(result.Footer, QList<bool>({true}));
}

TEST(ZelFileReader, FooterCountsBeyondTheFileAndAtTheLimit)
{
    // More footer lines than the file has, up to the largest count: every line is a footer line,
    // and the search keeps no table sized by the count.
    const QString name = WriteFile("a\r\nb\r\nc\r\n");
    // At the largest int even one more than the count would overflow in that type, so the search
    // must hold up without forming it as an int.
    for (int footer : {5, 1000000000, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(footer);
        const ReadResult result = ReadAll(name, QStringLiteral("{CR}+{LF}"), ftAuto, 1 << 20, 0, footer);
        EXPECT_EQ(result.Lines, QStringList({"a", "b", "c"}));
        EXPECT_EQ(result.Footer, QList<bool>({true, true, true}));
        EXPECT_EQ(result.Last, QList<bool>({true, true, true}));
    }
}
