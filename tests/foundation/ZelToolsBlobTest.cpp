/*
 * Text goes into a blob field as a bzip2 stream of UTF-8 with a byte order mark, and the reader
 * has to accept more than that: empty fields, plain text, streams without the mark and broken
 * streams. The tests call bzlib directly to check the stored format and to build streams that
 * StrToBlobField would not write.
 */
#include "foundation/ZelToolsBlob.h"

#include "foundation/ZelException.h"

#include <bzlib.h>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

QByteArray bzip(const QByteArray &Plain)
{
    // bzip2 asks for room for the input plus one percent plus 600 bytes; the extra byte makes up
    // for the division rounding down.
    unsigned int size = unsigned(Plain.size() + Plain.size() / 100 + 601);
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char *>(Plain.constData()),
                                       unsigned(Plain.size()), 9, 0, 0),
              BZ_OK);
    // The call has replaced size with the length actually used.
    out.truncate(size);
    return out;
}

} // namespace

TEST(ZelToolsBlob, RoundTripKeepsEveryCharacter)
{
    const QString text = QStringLiteral("OP=Server=db;Name=\u4e2d\u6587 \u20ac \U0001F600\r\nline 2");
    QByteArray field;
    StrToBlobField(text, field);
    // The digit in a bzip2 header is the block size in units of 100000 bytes, here 5.
    EXPECT_TRUE(field.startsWith("BZh5"));
    EXPECT_EQ(BlobFieldToStr(field), text);

    StrToBlobField(QString(), field);
    EXPECT_EQ(BlobFieldToStr(field), QString());
}

TEST(ZelToolsBlob, StoredBytesAreAStandardStreamWithByteOrderMark)
{
    QByteArray field;
    StrToBlobField(QStringLiteral("\u00e4"), field);
    char out[16];
    unsigned int size = sizeof out;
    ASSERT_EQ(BZ2_bzBuffToBuffDecompress(out, &size, field.data(), unsigned(field.size()), 0, 0), BZ_OK);
    EXPECT_EQ(QByteArray(out, int(size)), QByteArray("\xEF\xBB\xBF\xC3\xA4"));
}

TEST(ZelToolsBlob, PlainAndDamagedContentComeBackAsText)
{
    EXPECT_EQ(BlobFieldToStr(QByteArray()), QString());
    EXPECT_EQ(BlobFieldToStr(QByteArray("plain text")), QStringLiteral("plain text"));
    // A stream without the mark is 8-bit text.
    EXPECT_EQ(BlobFieldToStr(bzip(QByteArray("caf\xe9"))), QStringLiteral("caf\u00e9"));
    // A cut stream is no stream: the field's own text.
    QByteArray field;
    StrToBlobField(QString(2000, QLatin1Char('x')) + QStringLiteral("tail"), field);
    const QByteArray cut = field.left(field.size() - 10);
    // The damaged bytes are taken as 8-bit text, one character per byte, so the lengths agree.
    EXPECT_EQ(BlobFieldToStr(cut).size(), cut.size());
}

TEST(ZelToolsBlob, RefusesTextsLargerThanTheCap)
{
    // A few hundred bytes that unpack into a megabyte.
    const QByteArray bomb = bzip(QByteArray(1024 * 1024, 'A'));
    ASSERT_LT(bomb.size(), 1000);
    // The same stream fails under a 64 KB cap and unpacks whole under 2 MB, so the cap concerns
    // the unpacked size.
    EXPECT_THROW(BlobFieldToStr(bomb, 64 * 1024), EZelError);
    EXPECT_EQ(BlobFieldToStr(bomb, 2 * 1024 * 1024).size(), 1024 * 1024);
}
