/*
 * The tests drive a TZelFileWriter on a file in a temporary folder and compare the raw bytes on
 * disk with exact expectations. Most keep the writer in an inner scope, so that its destructor has
 * run before the file is read back; the log test and the test with two writers read while a writer
 * is still open. The second constructor argument chooses between appending (true) and starting
 * from an empty file (false), the third the encoding. Quote and delimiter are state of the writer:
 * they are set first and apply to the calls after them.
 */
#include "foundation/ZelFileWriter.h"

#include "foundation/ZelException.h"
#include "support/CheckedFiles.h"
#include "support/TestEnv.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

class ZelFileWriterTest : public testing::Test
{
protected:
    // gtest builds a new fixture object for each test, so makeTempDir() runs again each time. The
    // file itself does not exist until a writer creates it.
    QString Name = test::makeTempDir() + QStringLiteral("/out.txt");
};

} // namespace

TEST_F(ZelFileWriterTest, BytesPerEncoding)
{
    struct Case
    {
        TZelFileEncoding Encoding;
        // The UTF-16 and UTF-32 rows give an explicit length, because a QByteArray made from a
        // bare literal ends at the first zero byte. Six characters, line end included, make 6 * 2
        // = 12 and 6 * 4 = 24 bytes, which also shows that no byte order mark is written. In the
        // ftAsci row the omega comes out as "?".
        QByteArray Expected;
    };
    // "a", e acute, euro sign, Greek omega (not in Windows-1252), then the line end.
    const Case cases[] = {
        {ftUTF8, QByteArray("a\xC3\xA9\xE2\x82\xAC\xCE\xA9\r\n")},
        {ftUTF16LSB, QByteArray("a\0\xE9\0\xAC\x20\xA9\x03\r\0\n\0", 12)},
        {ftUTF16MSB, QByteArray("\0a\0\xE9\x20\xAC\x03\xA9\0\r\0\n", 12)},
        {ftUTF32LSB, QByteArray("a\0\0\0\xE9\0\0\0\xAC\x20\0\0\xA9\x03\0\0\r\0\0\0\n\0\0\0", 24)},
        {ftUTF32MSB, QByteArray("\0\0\0a\0\0\0\xE9\0\0\x20\xAC\0\0\x03\xA9\0\0\0\r\0\0\0\n", 24)},
        {ftAsci, QByteArray("a\xE9\x80?\r\n")},
    };
    for (const Case &c : cases) {
        {
            // With append off each round starts from an empty file, so one name serves all
            // encodings.
            TZelFileWriter writer(Name, false, c.Encoding);
            writer.WriteLine(QStringLiteral("a\u00e9\u20ac\u03a9"));
        }
        // Hex text keeps zero bytes and non-ASCII bytes readable in a failure message.
        EXPECT_EQ(test::CheckedReadBytes(Name).toHex(), c.Expected.toHex()) << "encoding " << c.Encoding;
    }
}

TEST_F(ZelFileWriterTest, AppendKeepsAndCreateEmpties)
{
    {
        // Append mode has to create the file here, since nothing exists under this name yet.
        TZelFileWriter writer(Name, true, ftUTF8);
        writer.WriteLine(QStringLiteral("abc"));
    }
    EXPECT_EQ(test::CheckedReadBytes(Name), QByteArray("abc\r\n"));
    {
        TZelFileWriter writer(Name, true, ftUTF8);
        // Write adds no line end, so the file stops right after "def".
        writer.Write(QStringLiteral("def"));
    }
    EXPECT_EQ(test::CheckedReadBytes(Name), QByteArray("abc\r\ndef"));
    {
        TZelFileWriter writer(Name, false, ftUTF8);
        writer.Write(QStringLiteral("x"));
    }
    EXPECT_EQ(test::CheckedReadBytes(Name), QByteArray("x"));
}

TEST_F(ZelFileWriterTest, QuotedValuesDoubleTheQuote)
{
    {
        TZelFileWriter writer(Name, false, ftUTF8);
        writer.SetQuote(QStringLiteral("\""));
        writer.SetDelimiter(QStringLiteral(","));
        writer.WriteQD(QStringLiteral("a\"b"));
        // A null string still yields a pair of quotes, so the column is kept.
        writer.WriteQD(QString());
        writer.WriteQLine(QStringLiteral("c"));
        // An empty quote switches quoting off: the next value is written bare and its inner quote
        // is no longer doubled.
        writer.SetQuote(QString());
        writer.WriteQLine(QStringLiteral("d\"e"));
    }
    EXPECT_EQ(test::CheckedReadBytes(Name), QByteArray("\"a\"\"b\",\"\",\"c\"\r\nd\"e\r\n"));
}

TEST_F(ZelFileWriterTest, CsvValuesAreQuotedOnlyWhenTheyMustBe)
{
    struct Case
    {
        const char *Delimiter;
        const char *Value;
        const char *Written;
    };
    const Case cases[] = {
        {",", "abc", "abc"},
        {",", "", ""},
        {",", " a b ", " a b "},
        {",", "a,b", "\"a,b\""},
        {",", "say \"hi\"", "\"say \"\"hi\"\"\""},
        {",", "one\ntwo", "\"one\ntwo\""},
        {",", "one\r\ntwo", "\"one\r\ntwo\""},
        {",", "tab\there", "tab\there"},
        {",", "it's", "it's"},
        {"\t", "tab\there", "\"tab\there\""},
        {"\t", "a,b", "a,b"},
        {"||", "a|b", "a|b"},
        {"||", "a||b", "\"a||b\""},
    };
    for (const Case &c : cases) {
        {
            // SetQuote is not called: the Csv methods use the double quote all the same.
            TZelFileWriter writer(Name, false, ftUTF8);
            writer.SetDelimiter(QString::fromUtf8(c.Delimiter));
            writer.WriteCsvD(QString::fromUtf8(c.Value));
            writer.WriteCsvLine(QString::fromUtf8(c.Value));
        }
        const QByteArray written(c.Written);
        // The value is written twice, once before a delimiter and once before the line end, so
        // both methods must decide alike. For "a,b" the line is "a,b","a,b" with the quotes in the
        // file.
        EXPECT_EQ(test::CheckedReadBytes(Name), written + c.Delimiter + written + "\r\n") << c.Value;
    }
}

TEST_F(ZelFileWriterTest, LongValuesAreWrittenWhole)
{
    // Non-ASCII characters, and surrogate pairs at every offset around the pieces a long value is
    // encoded in, come out as they went in, quoted values with their quotes doubled.
    QString longText;
    // One round adds 9 UTF-16 units: four, the surrogate pair, then three. The text therefore ends
    // on a whole round, at or just past three buffers.
    while (longText.size() < 3 * TZelFileWriter::BufferSize)
        longText += QStringLiteral("ab\u00e9\"") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("xyz");
    for (TZelFileEncoding encoding : {ftUTF8, ftUTF16LSB, ftUTF32MSB}) {
        {
            TZelFileWriter writer(Name, false, encoding);
            writer.SetQuote(QStringLiteral("\""));
            // Write ignores the quote that is set; only the second copy, from WriteQLine, is
            // enclosed and doubled.
            writer.Write(longText);
            writer.WriteQLine(longText);
        }
        QStringDecoder decode(encoding == ftUTF8       ? QStringConverter::Utf8
                              : encoding == ftUTF16LSB ? QStringConverter::Utf16LE
                                                       : QStringConverter::Utf32BE);
        QString doubled = longText;
        doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        EXPECT_EQ(QString(decode(test::CheckedReadBytes(Name))),
                  longText + QLatin1Char('"') + doubled + QStringLiteral("\"\r\n"))
            << "encoding " << encoding;
    }
}

TEST_F(ZelFileWriterTest, LengthPrefixedStrings)
{
    {
        TZelFileWriter writer(Name, false, ftAsci);
        writer.WriteString(QString());
        writer.WriteString(QStringLiteral("a\u00e9"));
        writer.WriteBytes(QByteArray("\x01\xFF", 2));
    }
    // WriteString keeps to its own format although the writer is ftAsci: a four-byte little-endian
    // count of characters, then UTF-16 little-endian. The empty string is 4 zero bytes, the second
    // is 4 + 4 bytes with count 2, and the 2 raw bytes make 14.
    EXPECT_EQ(test::CheckedReadBytes(Name), QByteArray("\0\0\0\0\x02\0\0\0a\0\xE9\0\x01\xFF", 14));
}

TEST_F(ZelFileWriterTest, LogLinesReachTheDiskAtOnce)
{
    // This writer stays open during both reads, so the lines can only be there if WriteToLog
    // passes them on before it returns.
    TZelFileWriter writer(Name, true, ftUTF8);
    writer.SetDelimiter(QStringLiteral("\t"));
    writer.WriteToLog(QStringLiteral("Information"), QStringLiteral("12/15/2026 7:30:00 PM"),
                      QStringLiteral("Import is finished"));
    EXPECT_EQ(test::CheckedReadBytes(Name),
              QByteArray("Information\t12/15/2026 7:30:00 PM\tImport is finished\r\n"));
    writer.WriteToLog(QStringLiteral("Error"), QStringLiteral("d"), QStringLiteral("7"),
                      QStringLiteral("bad"));
    EXPECT_TRUE(test::CheckedReadBytes(Name).endsWith("Error\td\t7\tbad\r\n"));
}

TEST_F(ZelFileWriterTest, LargeWritesPassTheBuffer)
{
    const QString big(3 * TZelFileWriter::BufferSize + 17, QLatin1Char('z'));
    {
        TZelFileWriter writer(Name, false, ftUTF8);
        writer.Write(QStringLiteral("<"));
        writer.Write(big);
        // 40000 writes of 10 bytes give the 400000 in the size check; the 2 there stands for "<"
        // and ">".
        for (int i = 0; i < 40000; ++i)
            writer.Write(QStringLiteral("0123456789"));
        writer.Write(QStringLiteral(">"));
    }
    const QByteArray bytes = test::CheckedReadBytes(Name);
    EXPECT_EQ(bytes.size(), 2 + big.size() + 400000);
    EXPECT_TRUE(bytes.startsWith("<zzz"));
    EXPECT_TRUE(bytes.endsWith("789>"));
}

TEST_F(ZelFileWriterTest, SecondWriterFindsTheFileInUse)
{
    {
        TZelFileWriter writer(Name, false, ftUTF8);
        writer.Write(QStringLiteral("kept"));
    }
    // The first writer appends, so opening it leaves "kept" alone. The second asks for an empty
    // file, so the last check proves that it is refused before anything is cut.
    TZelFileWriter first(Name, true, ftUTF8);
    try {
        TZelFileWriter second(Name, false, ftUTF8);
        // FAIL() returns from the test and throws nothing, so the handler below sees only the
        // writer's own exception.
        FAIL() << "two writers share one file";
    } catch (const EZelError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("File Is In Use:") + Name);
    }
    EXPECT_EQ(test::CheckedReadBytes(Name), QByteArray("kept"));
}

TEST_F(ZelFileWriterTest, UncreatableFileNamesTheFile)
{
    // Neither folder above x.txt exists, so the open fails whatever the user's rights are.
    const QString bad = Name + QStringLiteral(".dir/missing/x.txt");
    try {
        TZelFileWriter writer(bad, false, ftUTF8);
        FAIL() << "created a file in a missing folder";
    } catch (const EZelError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot create file ") + bad)) << e.what();
    }
}
