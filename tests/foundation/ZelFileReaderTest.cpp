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
    static int Counter = 0;
    const QString Name = test::makeTempDir() + QStringLiteral("/f%1.txt").arg(++Counter);
    QFile File(Name);
    EXPECT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(Bytes);
    return Name;
}

struct ReadResult
{
    QStringList Lines;
    QList<bool> Last, Header, Footer;
    std::vector<TReaderEOLType> Ends;
};

ReadResult ReadAll(const QString &Name, const QString &Terminator, TZelFileEncoding Encoding = ftAuto,
                   int BufferSize = 1 << 20, int HeaderLines = 0, int FooterLines = 0)
{
    TzelFileReader Reader(Name, BufferSize);
    Reader.SetHeaderLines(HeaderLines);
    Reader.SetFooterLines(FooterLines);
    Reader.Encoding = Encoding;
    Reader.SetLineTerminator(Terminator);
    Reader.StartReading();
    ReadResult Result;
    while (!Reader.Eof()) {
        Result.Lines << Reader.ReadLine();
        Result.Last << Reader.IsLastLine();
        Result.Header << Reader.IsHeaderLine();
        Result.Footer << Reader.IsFooterLine();
        Result.Ends.push_back(Reader.LineEnd());
    }
    EXPECT_EQ(Reader.CurrentLine(), Result.Lines.size());
    return Result;
}

// The text in one encoding, with its byte-order mark when Mark is set.
QByteArray Encoded(const QString &Text, TZelFileEncoding Encoding, bool Mark)
{
    QByteArray Bytes;
    switch (Encoding) {
    case ftUTF8:
        Bytes = Mark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        return Bytes + Text.toUtf8();
    case ftAsci:
        return Text.toLatin1();
    default:
        break;
    }
    const int Width = Encoding == ftUTF16LSB || Encoding == ftUTF16MSB ? 2 : 4;
    const bool Big = Encoding == ftUTF16MSB || Encoding == ftUTF32MSB;
    QList<uint> Units;
    if (Mark)
        Units << 0xFEFF;
    if (Width == 2) {
        for (QChar C : Text)
            Units << C.unicode();
    } else {
        Units << Text.toUcs4();
    }
    for (uint Unit : Units)
        for (int I = 0; I < Width; ++I)
            Bytes.append(char((Unit >> (8 * (Big ? Width - 1 - I : I))) & 0xFF));
    return Bytes;
}

struct LineCase
{
    const char *Text;
    int Length;
    const char *Terminator;
    QStringList Lines;
    // What ended each line.
    std::vector<TReaderEOLType> Ends;
    bool BytesOnly; // NUL ends lines in the byte readers only
};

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
    const TZelFileEncoding Encodings[] = {ftAsci, ftUTF8, ftUTF16LSB, ftUTF16MSB, ftUTF32LSB, ftUTF32MSB};
    for (const LineCase &Case : LineCases) {
        const QString Text = QString::fromLatin1(Case.Text, Case.Length);
        for (TZelFileEncoding Encoding : Encodings) {
            if (Case.BytesOnly && Encoding != ftAsci && Encoding != ftUTF8)
                continue;
            for (bool Mark : {false, true}) {
                if (Mark && Encoding == ftAsci)
                    continue;
                const QString Name = WriteFile(Encoded(Text, Encoding, Mark));
                for (int BufferSize : {1, 2, 3, 5, 1 << 20}) {
                    SCOPED_TRACE(testing::Message()
                                 << "text " << QByteArray(Case.Text, Case.Length).toHex().data()
                                 << " setting " << Case.Terminator << " encoding " << Encoding << " mark "
                                 << Mark << " buffer " << BufferSize);
                    const ReadResult Result = ReadAll(Name, QString::fromLatin1(Case.Terminator),
                                                      Mark ? ftAuto : Encoding, BufferSize);
                    EXPECT_EQ(Result.Lines, Case.Lines);
                    EXPECT_EQ(Result.Ends, Case.Ends);
                    if (!Case.Lines.isEmpty()) {
                        EXPECT_TRUE(Result.Last.back());
                    }
                }
            }
        }
    }
}

TEST(ZelFileReader, LineEndText)
{
    const std::pair<TReaderEOLType, QString> Cases[] = {
        {eolCR, QStringLiteral("\r")},     {eolLF, QStringLiteral("\n")}, {eolCRLF, QStringLiteral("\r\n")},
        {eolLFCR, QStringLiteral("\n\r")}, {eolZERO, QString(QChar(0))},  {eolEOF, QString()},
    };
    const QString Name = WriteFile(QByteArray("a\rb\nc\r\nd\n\re\0f", 15));
    for (const auto &[Kind, Text] : Cases) {
        // Each setting holds the one kind, so that the file's first line ends by it.
        TzelFileReader Reader(Name, 1024);
        const char *Setting = Kind == eolCR     ? "{CR}"
                              : Kind == eolLF   ? "{LF}"
                              : Kind == eolCRLF ? "{CR}+{LF}"
                              : Kind == eolLFCR ? "{LF}+{CR}"
                              : Kind == eolZERO ? ""
                                                : "{EOF}";
        Reader.SetLineTerminator(QString::fromLatin1(Setting));
        Reader.StartReading();
        Reader.ReadLine();
        EXPECT_EQ(Reader.LineEnd(), Kind) << Setting;
        EXPECT_EQ(Reader.LineEndText().toString(), Text) << Setting;
    }
}

TEST(ZelFileReader, NotesTheFirstLineWithInvalidUtf8)
{
    // Invalid bytes become U+FFFD; the first line that held some is noted, also when the tail
    // search met invalid bytes before.
    const QString Name = WriteFile("ok\r\nM\xFCller\r\nok\r\nbad \xC3\r\n\xFF\r\n");
    TzelFileReader Reader(Name, 1024);
    Reader.Encoding = ftUTF8;
    Reader.SetFooterLines(1);
    Reader.SetLineTerminator(QStringLiteral("{CR}+{LF}"));
    Reader.StartReading();
    EXPECT_EQ(Reader.FirstInvalidLine(), 0);
    QStringList Lines;
    while (!Reader.Eof())
        Lines << Reader.ReadLine();
    EXPECT_EQ(Lines, QStringList({"ok", "M\uFFFDller", "ok", "bad \uFFFD", "\uFFFD"}));
    EXPECT_EQ(Reader.FirstInvalidLine(), 2);

    TzelFileReader Valid(WriteFile("M\xC3\xBCller\r\n"), 1024);
    Valid.Encoding = ftUTF8;
    Valid.SetLineTerminator(QStringLiteral("{CR}+{LF}"));
    Valid.StartReading();
    EXPECT_EQ(Valid.ReadLine(), QStringLiteral("M\u00fcller"));
    EXPECT_EQ(Valid.FirstInvalidLine(), 0);
}

TEST(ZelFileReader, DetectsTheByteOrderMark)
{
    struct MarkCase
    {
        QByteArray Bytes;
        TZelFileEncoding Expected;
        QString FirstLine;
    };
    const MarkCase Cases[] = {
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
    for (const MarkCase &Case : Cases) {
        TzelFileReader Reader(WriteFile(Case.Bytes), 1024);
        Reader.SetLineTerminator(QStringLiteral("{CR}+{LF}"));
        Reader.StartReading();
        EXPECT_EQ(Reader.FEncoding, Case.Expected) << Case.Bytes.toHex().data();
        EXPECT_EQ(Reader.ReadLine(), Case.FirstLine) << Case.Bytes.toHex().data();
    }
}

TEST(ZelFileReader, RequestedEncodingReadsAfterTheMark)
{
    // A UTF-8 mark read as UTF-16LE: the three mark bytes are skipped, the rest read as units.
    TzelFileReader Reader(WriteFile(QByteArray("\xEF\xBB\xBF"
                                               "A\0B\0",
                                               7)),
                          1024);
    Reader.Encoding = ftUTF16LSB;
    Reader.SetLineTerminator(QStringLiteral("{CR}+{LF}"));
    Reader.StartReading();
    EXPECT_EQ(Reader.FEncoding, ftUTF16LSB);
    EXPECT_EQ(Reader.Position(), 3);
    EXPECT_EQ(Reader.ReadLine(), QStringLiteral("AB"));
    EXPECT_TRUE(Reader.Eof());

    // A UTF-16 file: positions count the mark.
    TzelFileReader Utf16(WriteFile(Encoded(QStringLiteral("ab\r\nc"), ftUTF16LSB, true)), 1024);
    Utf16.SetLineTerminator(QStringLiteral("{CR}+{LF}"));
    Utf16.StartReading();
    EXPECT_EQ(Utf16.Position(), 2);
    EXPECT_EQ(Utf16.ReadLine(), QStringLiteral("ab"));
    EXPECT_EQ(Utf16.Position(), 10);
}

TEST(ZelFileReader, PartialUnitAtTheEndIsAReadError)
{
    TzelFileReader Reader(WriteFile(QByteArray("\xFF\xFE"
                                               "A\0B",
                                               5)),
                          1024);
    Reader.SetLineTerminator(QStringLiteral("{CR}+{LF}"));
    EXPECT_THROW(Reader.StartReading(), EReader);
}

TEST(ZelFileReader, HeaderFooterAndLastLine)
{
    const QString Five = WriteFile("h\r\nd1\r\nd2\r\nd3\r\nf\r\n");
    const ReadResult Result = ReadAll(Five, QStringLiteral("{CR}+{LF}"), ftAuto, 1 << 20, 1, 1);
    EXPECT_EQ(Result.Lines, QStringList({"h", "d1", "d2", "d3", "f"}));
    EXPECT_EQ(Result.Header, QList<bool>({true, false, false, false, false}));
    EXPECT_EQ(Result.Last, QList<bool>({false, false, false, true, true}));
    EXPECT_EQ(Result.Footer, QList<bool>({false, false, false, false, true}));

    // No more lines than footer lines: every line is a footer line and a last line.
    const ReadResult Short = ReadAll(WriteFile("a\r\nb"), QStringLiteral("{CR}+{LF}"), ftAuto, 1 << 20, 0, 2);
    EXPECT_EQ(Short.Footer, QList<bool>({true, true}));
    EXPECT_EQ(Short.Last, QList<bool>({true, true}));
}

TEST(ZelFileReader, EmptyFile)
{
    TzelFileReader Reader(WriteFile(QByteArray()), 1024);
    Reader.SetFooterLines(1);
    Reader.SetLineTerminator(QStringLiteral("{CR}+{LF}"));
    Reader.StartReading();
    EXPECT_TRUE(Reader.Eof());
    EXPECT_EQ(Reader.LastLinePosition(), 0);
    EXPECT_EQ(Reader.FooterPosition(), 0);
}

TEST(ZelFileReader, TailSearchBeyondOneWindow)
{
    // A last data line longer than the 64 KiB window: the search needs more than one pass.
    const QByteArray Long(100000, 'x');
    QByteArray Bytes;
    for (int I = 0; I < 1000; ++I)
        Bytes += "line\n";
    const int64_t LongStart = Bytes.size();
    Bytes += Long + "\nfoot1\nfoot2\n";
    for (int BufferSize : {4096, 1 << 20}) {
        TzelFileReader Reader(WriteFile(Bytes), BufferSize);
        Reader.SetFooterLines(2);
        Reader.SetLineTerminator(QStringLiteral("{LF}"));
        Reader.StartReading();
        EXPECT_EQ(Reader.LastLinePosition(), LongStart);
        EXPECT_EQ(Reader.FooterPosition(), LongStart + Long.size() + 1);
        EXPECT_EQ(Reader.Position(), 0);
        int Lines = 0;
        QString Line;
        while (!Reader.Eof()) {
            Reader.ReadLine(Line);
            ++Lines;
            EXPECT_EQ(Reader.IsLastLine(), Lines > 1000);
            EXPECT_EQ(Reader.IsFooterLine(), Lines > 1001);
        }
        EXPECT_EQ(Lines, 1003);
        EXPECT_EQ(Line, QStringLiteral("foot2"));
    }
}

TEST(ZelFileReader, RawAndUtf8LineReaders)
{
    TzelFileReader Reader(WriteFile(QByteArray("ab\0\xC3\xA9\0", 6)), 1024);
    Reader.SetLineTerminator(QString());
    EXPECT_EQ(Reader.ReadLn(), QByteArray("ab"));
    EXPECT_EQ(Reader.ReadLnUTF8(), QStringLiteral("\u00e9"));
    EXPECT_EQ(Reader.CurrentLine(), 2);
    EXPECT_TRUE(Reader.Eof());
}

TEST(ZelFileReader, OpensQuotedNamesAndReportsMissingFiles)
{
    const QString Name = WriteFile("x");
    TzelFileReader Reader(QLatin1Char('"') + Name + QLatin1Char('"'), 1024);
    EXPECT_EQ(Reader.FileName(), Name);
    EXPECT_EQ(Reader.Size(), 1);
    try {
        TzelFileReader Missing(Name + QStringLiteral(".none"), 1024);
        FAIL() << "opened a missing file";
    } catch (const EFileReader &E) {
        EXPECT_EQ(E.message(), QStringLiteral("File open error"));
    }
}

TEST(ZelFileReader, Utf8LineKeepsALeadingZeroWidthNoBreakSpace)
{
    // Only the file's own mark is skipped; U+FEFF at the start of a later line is text.
    const QString Name = WriteFile("\xEF\xBB\xBF"
                                   "a\r\n\xEF\xBB\xBF"
                                   "b\r\n");
    for (TZelFileEncoding Encoding : {ftAuto, ftUTF8}) {
        const ReadResult Result = ReadAll(Name, QStringLiteral("{CR}+{LF}"), Encoding);
        EXPECT_EQ(Result.Lines, QStringList({QStringLiteral("a"), QStringLiteral("\uFEFFb")}));
    }
}

TEST(ZelFileReader, TailSearchOfAFileThatIsOneLongLine)
{
    // LF line ends read with the CR LF setting: the whole file is one line, so no pass finds more
    // lines than asked and the search ends with the window over the whole file.
    QByteArray Bytes;
    for (int I = 0; I < 20000; ++I)
        Bytes += "0123456789012345678901234567890123456789\n";
    const ReadResult Result = ReadAll(WriteFile(Bytes), QStringLiteral("{CR}+{LF}"), ftAuto, 1 << 20, 0, 1);
    ASSERT_EQ(Result.Lines.size(), 1);
    EXPECT_EQ(Result.Lines[0].size(), Bytes.size());
    EXPECT_EQ(Result.Last, QList<bool>({true}));
    EXPECT_EQ(Result.Footer, QList<bool>({true}));
}

TEST(ZelFileReader, FooterCountsBeyondTheFileAndAtTheLimit)
{
    // More footer lines than the file has, up to the largest count: every line is a footer line,
    // and the search keeps no table sized by the count.
    const QString Name = WriteFile("a\r\nb\r\nc\r\n");
    for (int Footer : {5, 1000000000, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(Footer);
        const ReadResult Result = ReadAll(Name, QStringLiteral("{CR}+{LF}"), ftAuto, 1 << 20, 0, Footer);
        EXPECT_EQ(Result.Lines, QStringList({"a", "b", "c"}));
        EXPECT_EQ(Result.Footer, QList<bool>({true, true, true}));
        EXPECT_EQ(Result.Last, QList<bool>({true, true, true}));
    }
}
