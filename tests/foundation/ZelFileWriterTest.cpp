#include "foundation/ZelFileWriter.h"

#include "foundation/ZelException.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QStringDecoder>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

QByteArray Contents(const QString &Name)
{
    QFile File(Name);
    EXPECT_TRUE(File.open(QIODevice::ReadOnly));
    return File.readAll();
}

class ZelFileWriterTest : public testing::Test
{
protected:
    QString Name = test::makeTempDir() + QStringLiteral("/out.txt");
};

} // namespace

TEST_F(ZelFileWriterTest, BytesPerEncoding)
{
    struct Case
    {
        TZelFileEncoding Encoding;
        QByteArray Expected;
    };
    // "a", e acute, euro sign, Greek omega (not in Windows-1252), then the line end.
    const Case Cases[] = {
        {ftUTF8, QByteArray("a\xC3\xA9\xE2\x82\xAC\xCE\xA9\r\n")},
        {ftUTF16LSB, QByteArray("a\0\xE9\0\xAC\x20\xA9\x03\r\0\n\0", 12)},
        {ftUTF16MSB, QByteArray("\0a\0\xE9\x20\xAC\x03\xA9\0\r\0\n", 12)},
        {ftUTF32LSB, QByteArray("a\0\0\0\xE9\0\0\0\xAC\x20\0\0\xA9\x03\0\0\r\0\0\0\n\0\0\0", 24)},
        {ftUTF32MSB, QByteArray("\0\0\0a\0\0\0\xE9\0\0\x20\xAC\0\0\x03\xA9\0\0\0\r\0\0\0\n", 24)},
        {ftAsci, QByteArray("a\xE9\x80?\r\n")},
    };
    for (const Case &C : Cases) {
        {
            TZelFileWriter Writer(Name, false, C.Encoding);
            Writer.WriteLine(QStringLiteral("a\u00e9\u20ac\u03a9"));
        }
        EXPECT_EQ(Contents(Name).toHex(), C.Expected.toHex()) << "encoding " << C.Encoding;
    }
}

TEST_F(ZelFileWriterTest, AppendKeepsAndCreateEmpties)
{
    {
        TZelFileWriter Writer(Name, true, ftUTF8);
        Writer.WriteLine(QStringLiteral("abc"));
    }
    EXPECT_EQ(Contents(Name), QByteArray("abc\r\n"));
    {
        TZelFileWriter Writer(Name, true, ftUTF8);
        Writer.Write(QStringLiteral("def"));
    }
    EXPECT_EQ(Contents(Name), QByteArray("abc\r\ndef"));
    {
        TZelFileWriter Writer(Name, false, ftUTF8);
        Writer.Write(QStringLiteral("x"));
    }
    EXPECT_EQ(Contents(Name), QByteArray("x"));
}

TEST_F(ZelFileWriterTest, QuotedValuesDoubleTheQuote)
{
    {
        TZelFileWriter Writer(Name, false, ftUTF8);
        Writer.SetQuote(QStringLiteral("\""));
        Writer.SetDelimiter(QStringLiteral(","));
        Writer.WriteQD(QStringLiteral("a\"b"));
        Writer.WriteQD(QString());
        Writer.WriteQLine(QStringLiteral("c"));
        Writer.SetQuote(QString());
        Writer.WriteQLine(QStringLiteral("d\"e"));
    }
    EXPECT_EQ(Contents(Name), QByteArray("\"a\"\"b\",\"\",\"c\"\r\nd\"e\r\n"));
}

TEST_F(ZelFileWriterTest, CsvValuesAreQuotedOnlyWhenTheyMustBe)
{
    struct Case
    {
        const char *Delimiter;
        const char *Value;
        const char *Written;
    };
    const Case Cases[] = {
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
    for (const Case &C : Cases) {
        {
            TZelFileWriter Writer(Name, false, ftUTF8);
            Writer.SetDelimiter(QString::fromUtf8(C.Delimiter));
            Writer.WriteCsvD(QString::fromUtf8(C.Value));
            Writer.WriteCsvLine(QString::fromUtf8(C.Value));
        }
        const QByteArray Written(C.Written);
        EXPECT_EQ(Contents(Name), Written + C.Delimiter + Written + "\r\n") << C.Value;
    }
}

TEST_F(ZelFileWriterTest, LongValuesAreWrittenWhole)
{
    // Non-ASCII characters, and surrogate pairs at every offset around the pieces a long value is
    // encoded in, come out as they went in, quoted values with their quotes doubled.
    QString Long;
    while (Long.size() < 3 * TZelFileWriter::BufferSize)
        Long += QStringLiteral("ab\u00e9\"") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("xyz");
    for (TZelFileEncoding Encoding : {ftUTF8, ftUTF16LSB, ftUTF32MSB}) {
        {
            TZelFileWriter Writer(Name, false, Encoding);
            Writer.SetQuote(QStringLiteral("\""));
            Writer.Write(Long);
            Writer.WriteQLine(Long);
        }
        QStringDecoder Decode(Encoding == ftUTF8       ? QStringConverter::Utf8
                              : Encoding == ftUTF16LSB ? QStringConverter::Utf16LE
                                                       : QStringConverter::Utf32BE);
        QString Doubled = Long;
        Doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        EXPECT_EQ(QString(Decode(Contents(Name))),
                  Long + QLatin1Char('"') + Doubled + QStringLiteral("\"\r\n"))
            << "encoding " << Encoding;
    }
}

TEST_F(ZelFileWriterTest, LengthPrefixedStrings)
{
    {
        TZelFileWriter Writer(Name, false, ftAsci);
        Writer.WriteString(QString());
        Writer.WriteString(QStringLiteral("a\u00e9"));
        Writer.WriteBytes(QByteArray("\x01\xFF", 2));
    }
    EXPECT_EQ(Contents(Name), QByteArray("\0\0\0\0\x02\0\0\0a\0\xE9\0\x01\xFF", 14));
}

TEST_F(ZelFileWriterTest, LogLinesReachTheDiskAtOnce)
{
    TZelFileWriter Writer(Name, true, ftUTF8);
    Writer.SetDelimiter(QStringLiteral("\t"));
    Writer.WriteToLog(QStringLiteral("Information"), QStringLiteral("12/15/2026 7:30:00 PM"),
                      QStringLiteral("Import is finished"));
    EXPECT_EQ(Contents(Name), QByteArray("Information\t12/15/2026 7:30:00 PM\tImport is finished\r\n"));
    Writer.WriteToLog(QStringLiteral("Error"), QStringLiteral("d"), QStringLiteral("7"),
                      QStringLiteral("bad"));
    EXPECT_TRUE(Contents(Name).endsWith("Error\td\t7\tbad\r\n"));
}

TEST_F(ZelFileWriterTest, LargeWritesPassTheBuffer)
{
    const QString Big(3 * TZelFileWriter::BufferSize + 17, QLatin1Char('z'));
    {
        TZelFileWriter Writer(Name, false, ftUTF8);
        Writer.Write(QStringLiteral("<"));
        Writer.Write(Big);
        for (int I = 0; I < 40000; ++I)
            Writer.Write(QStringLiteral("0123456789"));
        Writer.Write(QStringLiteral(">"));
    }
    const QByteArray Bytes = Contents(Name);
    EXPECT_EQ(Bytes.size(), 2 + Big.size() + 400000);
    EXPECT_TRUE(Bytes.startsWith("<zzz"));
    EXPECT_TRUE(Bytes.endsWith("789>"));
}

TEST_F(ZelFileWriterTest, SecondWriterFindsTheFileInUse)
{
    {
        TZelFileWriter Writer(Name, false, ftUTF8);
        Writer.Write(QStringLiteral("kept"));
    }
    TZelFileWriter First(Name, true, ftUTF8);
    try {
        TZelFileWriter Second(Name, false, ftUTF8);
        FAIL() << "two writers share one file";
    } catch (const EZelError &E) {
        EXPECT_EQ(E.message(), QStringLiteral("File Is In Use:") + Name);
    }
    EXPECT_EQ(Contents(Name), QByteArray("kept"));
}

TEST_F(ZelFileWriterTest, UncreatableFileNamesTheFile)
{
    const QString Bad = Name + QStringLiteral(".dir/missing/x.txt");
    try {
        TZelFileWriter Writer(Bad, false, ftUTF8);
        FAIL() << "created a file in a missing folder";
    } catch (const EZelError &E) {
        EXPECT_TRUE(E.message().startsWith(QStringLiteral("Cannot create file ") + Bad)) << E.what();
    }
}
