/*
 * Checks TQVXFile in both directions: byte strings built by hand are stored and read back as rows
 * of text, and files the class writes itself are compared byte for byte or read again. Reading
 * keeps one order: FileName, ReadHeader, a row sized from NumberOfFields, then ReadRecord until it
 * returns false. Writing describes the fields, calls WriteHeader, then AssignFieldValue and
 * WriteRecord per record, and ends with FinishWriting. The fixture supplies a temporary folder and
 * pinned regional settings, on which the expected texts depend. Other tests cover refused headers,
 * truncated records, block streaming, an abandoned write and the progress value.
 */
#include "connectors/QvxLib.h"

#include "support/FormatFixtures.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QDir>

#include <gtest/gtest.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// GoogleTest builds a new fixture object for each test, so the folder and the file counter start
// afresh.
class QvxLibTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Expected texts such as 2.5 or 2016-01-01 12:00:00.000 are compared literally, so the
        // settings are pinned rather than taken from the machine that runs the test.
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        InitDateSettings(TFormatSettings::fixedEnglish(), 2026);
    }

    QString Write(const QByteArray &Bytes)
    {
        // The counter goes up before use, giving t1.qvx, t2.qvx and so on, so a test that writes
        // several cases does not overwrite an earlier one.
        const QString name = Dir + QStringLiteral("/t%1.qvx").arg(++Files);
        WriteBytes(name, Bytes);
        return name;
    }

    // Every record of the file, each read by one call that returned true.
    std::vector<QStringList> ReadAll(const QString &Name)
    {
        TQVXFile qvx;
        qvx.FileName = Name;
        qvx.ReadHeader();
        // The row can be sized only after ReadHeader, which learns the number of fields from the
        // file.
        TTrValues row(size_t(qvx.NumberOfFields()));
        std::vector<QStringList> rows;
        while (qvx.ReadRecord(row)) {
            // Only StrValue is kept, and QString compares a null string equal to an empty one, so
            // the rows returned here cannot tell a null value from an empty text.
            QStringList values;
            for (const TTrValue &v : row)
                values << v.StrValue;
            rows.push_back(values);
        }
        return rows;
    }

    QString Dir = makeTempDir();
    int Files = 0;
};

} // namespace

TEST_F(QvxLibTest, DecodesEveryReadableLayout)
{
    struct Case
    {
        const char *Name;
        QvxFieldSpec Field;
        QByteArray Bytes;
        QString Expected;
    };
    // The text has 7 characters but 10 bytes in UTF-8, as the accented letter takes two and the
    // last character three. A reader that took the counted length as characters would therefore
    // fail.
    const QString text = QStringLiteral("h\u00E9llo \u4E16");
    const QByteArray utf8 = text.toUtf8();
    const quint8 n = quint8(utf8.size());
    const QvxFieldSpec dual{QStringLiteral("F"), QStringLiteral("QVX_QV_DUAL"),
                            QStringLiteral("QVX_QV_SPECIAL")};
    // Same layout as the plain dual, so the number 42370.5 is stored in the same bytes; only the
    // format type makes it read as a date, day 42370 being 2016-01-01 and the half day noon.
    QvxFieldSpec stamp = dual;
    stamp.FormatType = QStringLiteral("TIMESTAMP");
    // With the default for Nulls no flag byte precedes the value; the cases that pass another
    // setting put one in their bytes.
    auto spec = [](const char *Type, const char *Extent, int Width, const char *Nulls = "QVX_NULL_NEVER") {
        return QvxFieldSpec{QStringLiteral("F"), QString::fromLatin1(Type), QString::fromLatin1(Extent),
                            Width, QString::fromLatin1(Nulls)};
    };
    // The 34 bytes are two leading bytes, three of digits and 29 of padding. The value is -12.34:
    // five digits 0 1 2 3 4, two of them decimals, with the 0x80 bit as the minus sign.
    TBytes bcd;
    bcd.U8(5).U8(0x80 | 2).U8(0x01).U8(0x23).U8(0x40).Fixed(QByteArray(), 29, '\0');
    // Some rows pin down finer rules. With an 8-byte count only the low 32 bits matter, so
    // 0x10000000A still means 10 bytes. The null flag stands between count and data, and when it
    // is set the data is absent although the count says 10. Zero-terminated text is read as one
    // byte per character, unlike the UTF-8 of counted text. A dual begins with a tag: 0 is null, 2
    // a number, 4 a text, 6 a number followed by a text, and then the text is the value shown.
    const Case cases[] = {
        {"int1", spec("QVX_SIGNED_INTEGER", "QVX_FIX", 1), TBytes().U8(0xFF).Data, QStringLiteral("-1")},
        {"int2", spec("QVX_SIGNED_INTEGER", "QVX_FIX", 2), TBytes().Put<qint16>(-300).Data,
         QStringLiteral("-300")},
        {"int4", spec("QVX_SIGNED_INTEGER", "QVX_FIX", 4), TBytes().I32(123456).Data,
         QStringLiteral("123456")},
        {"int8", spec("QVX_SIGNED_INTEGER", "QVX_FIX", 8), TBytes().Put<qint64>(-5000000000LL).Data,
         QStringLiteral("-5000000000")},
        {"uint8 all bits", spec("QVX_UNSIGNED_INTEGER", "QVX_FIX", 8), TBytes().U64(~0ULL).Data,
         QStringLiteral("18446744073709551615")},
        {"uint2", spec("QVX_UNSIGNED_INTEGER", "QVX_FIX", 2), TBytes().U16(65535).Data,
         QStringLiteral("65535")},
        {"real4 widened", spec("QVX_IEEE_REAL", "QVX_FIX", 4), TBytes().F32(0.1f).Data,
         QStringLiteral("0.100000001490116")},
        {"real8", spec("QVX_IEEE_REAL", "QVX_FIX", 8), TBytes().F64(2.5).Data, QStringLiteral("2.5")},
        {"real8 large", spec("QVX_IEEE_REAL", "QVX_FIX", 8), TBytes().F64(1e20).Data, QStringLiteral("1E20")},
        {"bcd negative", spec("QVX_PACKED_BCD", "QVX_FIX", 34), bcd.Data, QStringLiteral("-12.34")},
        {"counted 1", spec("QVX_TEXT", "QVX_COUNTED", 1), TBytes().U8(n).Raw(utf8).Data, text},
        {"counted 2", spec("QVX_TEXT", "QVX_COUNTED", 2), TBytes().U16(n).Raw(utf8).Data, text},
        {"counted 4", spec("QVX_TEXT", "QVX_COUNTED", 4), TBytes().U32(n).Raw(utf8).Data, text},
        {"counted 8, high bits ignored", spec("QVX_TEXT", "QVX_COUNTED", 8),
         TBytes().U64(0x100000000ULL | n).Raw(utf8).Data, text},
        {"counted empty", spec("QVX_TEXT", "QVX_COUNTED", 2), TBytes().U16(0).Data, QString()},
        {"counted null flag set", spec("QVX_TEXT", "QVX_COUNTED", 2, "QVX_NULL_FLAG_SUPPRESS_DATA"),
         TBytes().U16(n).U8(1).Data, QString()},
        {"counted null flag clear", spec("QVX_TEXT", "QVX_COUNTED", 2, "QVX_NULL_FLAG_WITH_UNDEFINED_DATA"),
         TBytes().U16(n).U8(0).Raw(utf8).Data, text},
        {"zero-terminated ANSI", spec("QVX_TEXT", "QVX_ZERO_TERMINATED", 0),
         TBytes().Raw("caf\xE9").U8(0).Data, QStringLiteral("caf\u00E9")},
        {"zero-terminated with flag",
         spec("QVX_TEXT", "QVX_ZERO_TERMINATED", 0, "QVX_NULL_FLAG_SUPPRESS_DATA"),
         TBytes().U8(0).Raw("ab").U8(0).Data, QStringLiteral("ab")},
        {"dual null", dual, TBytes().U8(0).Data, QString()},
        {"dual number", dual, TBytes().U8(2).F64(42370.5).Data, QStringLiteral("42370.5")},
        {"dual timestamp", stamp, TBytes().U8(2).F64(42370.5).Data,
         QStringLiteral("2016-01-01 12:00:00.000")},
        {"dual number and text", dual, TBytes().U8(6).F64(1).Sz(text).Data, text},
        {"dual text", dual, TBytes().U8(4).Sz(text).Data, text},
    };
    const QvxFieldSpec tail = spec("QVX_UNSIGNED_INTEGER", "QVX_FIX", 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // A field after the value shows that exactly the value's bytes were taken.
        const QString name = Write(QvxHeader({c.Field, tail}) + c.Bytes + TBytes().U8(7).Data);
        const std::vector<QStringList> rows = ReadAll(name);
        // An assertion that ends the test, because rows[0] below does not exist when no record was
        // read.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], QStringList({c.Expected, QStringLiteral("7")}));
    }
}

TEST_F(QvxLibTest, EveryRecordIsDeliveredOnce)
{
    const QvxFieldSpec field{QStringLiteral("N"), QStringLiteral("QVX_UNSIGNED_INTEGER"),
                             QStringLiteral("QVX_FIX"), 1};
    // Each framing brings its own separator setting and body, and the two must agree: the header
    // tells the reader whether marker bytes surround the records.
    for (const QvxFraming &c : QvxFramings()) {
        SCOPED_TRACE(c.Name);
        const std::vector<QStringList> rows = ReadAll(Write(QvxHeader({field}, c.Separator) + c.Body));
        // The whole list is compared, so a lost last record, a repeated one or a marker byte taken
        // for a value would all show.
        EXPECT_EQ(rows, (std::vector<QStringList>{{"1"}, {"2"}, {"3"}}));
    }
    // A framed file of no records is its header and the end byte.
    EXPECT_TRUE(ReadAll(Write(QvxHeader({field}, QStringLiteral("true")) + TBytes().U8(0x1C).Data)).empty());
}

TEST_F(QvxLibTest, EmptyAndMissingFilesHoldNoRows)
{
    // A file of zero bytes passes ReadHeader without an error and then yields no record, unlike
    // the missing file below, where ReadRecord throws.
    EXPECT_TRUE(ReadAll(Write(QByteArray())).empty());

    TQVXFile qvx;
    // The count is set beforehand to show that ReadHeader leaves it alone when there is no file to
    // open.
    qvx.SetNumberOfFields(3);
    qvx.FileName = Dir + QStringLiteral("/missing.qvx");
    qvx.ReadHeader();
    EXPECT_FALSE(qvx.IsOpen());
    EXPECT_EQ(qvx.NumberOfFields(), 3);
    // The row has the right size, so the error can come only from reading without an open file.
    TTrValues row(3);
    EXPECT_THROW(qvx.ReadRecord(row), EZelError);
}

TEST_F(QvxLibTest, UnusableFilesAreRefusedWithTheReason)
{
    const QvxFieldSpec byte{QStringLiteral("N"), QStringLiteral("QVX_UNSIGNED_INTEGER"),
                            QStringLiteral("QVX_FIX"), 1};
    struct Case
    {
        const char *Name;
        QByteArray Bytes;
        const char *Message;
    };
    QByteArray noSeparator = QvxHeader({byte});
    // The text removed must match what QvxHeader writes for its default separator setting; if it
    // no longer did, the header would stay valid and this case would report "no error".
    noSeparator.replace("<UsesSeparatorByte>false</UsesSeparatorByte>", "");
    // The first five cases end with the header, so the refusal has to come from ReadHeader and not
    // from decoding a value. The last one needs the extra bytes: an empty field list is refused
    // here with data behind it.
    const Case cases[] = {
        {"blob",
         QvxHeader({{QStringLiteral("B"), QStringLiteral("QVX_BLOB"), QStringLiteral("QVX_COUNTED"), 4}}),
         "which this reader does not decode"},
        {"fixed text",
         QvxHeader({{QStringLiteral("B"), QStringLiteral("QVX_TEXT"), QStringLiteral("QVX_FIX"), 10}}),
         "which this reader does not decode"},
        {"integer of 3 bytes",
         QvxHeader(
             {{QStringLiteral("B"), QStringLiteral("QVX_SIGNED_INTEGER"), QStringLiteral("QVX_FIX"), 3}}),
         "which this reader does not decode"},
        {"unknown type",
         QvxHeader({{QStringLiteral("B"), QStringLiteral("QVX_WHATEVER"), QStringLiteral("QVX_FIX"), 1}}),
         "unknown type \"QVX_WHATEVER\""},
        {"no separator setting", noSeparator, "UsesSeparatorByte"},
        {"records without fields", QvxHeader({}) + "xyz", "names no fields"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TQVXFile qvx;
        qvx.FileName = Write(c.Bytes);
        try {
            qvx.ReadHeader();
            // Reached only when ReadHeader accepted the file. ADD_FAILURE records this and lets
            // the loop go on to the remaining cases.
            ADD_FAILURE() << "no error";
        } catch (const EZelError &error) {
            EXPECT_TRUE(error.message().contains(QLatin1String(c.Message))) << error.what();
        }
    }
}

TEST_F(QvxLibTest, RecordsRunningPastTheEndAreReadErrors)
{
    // The count claims 4294967280 bytes while three follow.
    const QvxFieldSpec counted{QStringLiteral("T"), QStringLiteral("QVX_TEXT"), QStringLiteral("QVX_COUNTED"),
                               4};
    // The value needs eight bytes and the file holds four.
    const QvxFieldSpec wide{QStringLiteral("W"), QStringLiteral("QVX_SIGNED_INTEGER"),
                            QStringLiteral("QVX_FIX"), 8};
    const QByteArray cases[] = {
        // A length far beyond the file must not be taken as the size of anything.
        QvxHeader({counted}) + TBytes().U32(0xFFFFFFF0u).Raw("abc").Data,
        QvxHeader({wide}) + TBytes().U32(1).Data,
    };
    for (const QByteArray &bytes : cases) {
        TQVXFile qvx;
        qvx.FileName = Write(bytes);
        qvx.ReadHeader();
        TTrValues row(1);
        try {
            // A record that has begun but cannot be completed must throw; returning false would
            // make a truncated file look like one that ended properly.
            qvx.ReadRecord(row);
            ADD_FAILURE() << "no error";
        } catch (const EZelError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Read error"));
        }
    }
}

TEST_F(QvxLibTest, WriterLaysOutDualValues)
{
    TQVXFile qvx;
    qvx.FileName = Dir + QStringLiteral("/out.qvx");
    qvx.TableName = QStringLiteral("Sales");
    // The fields must exist before Fields[0] is touched, and their names and types must be set
    // before WriteHeader puts them into the file.
    qvx.SetNumberOfFields(1);
    qvx.Fields[0].FieldName = QStringLiteral("Amount");
    qvx.Fields[0].ValFieldType = zftFloat;
    qvx.WriteHeader();
    // The text converts to a number in a float field, so number and text are both stored, under
    // tag 6.
    qvx.AssignFieldValue(0, QStringLiteral("2.5"));
    qvx.WriteRecord();
    // No number can be made of this text, so the record holds the text alone under tag 4 and no
    // eight number bytes.
    qvx.AssignFieldValue(0, QStringLiteral("abc"));
    qvx.WriteRecord();
    // Adds the closing 0x1C byte and completes the file, so it has to come before the bytes are
    // read.
    qvx.FinishWriting();

    const QByteArray bytes = ReadBytes(qvx.FileName);
    // A zero byte ends the XML header; the records start right behind it, hence the +1 when the
    // body is cut out.
    const QByteArray header = bytes.left(bytes.indexOf('\0'));
    EXPECT_TRUE(header.startsWith(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<QvxTableHeader>\r\n"));
    // The numbers are little-endian and the header says so.
    EXPECT_TRUE(header.contains("<LittleEndian>true</LittleEndian>\r\n"));
    EXPECT_TRUE(header.contains("<BigEndian>false</BigEndian>\r\n"));
    EXPECT_TRUE(header.contains("<Type>QVX_QV_DUAL</Type>\r\n<Extent>QVX_QV_SPECIAL</Extent>\r\n"));
    const QByteArray body = bytes.mid(header.size() + 1);
    const QByteArray expected = TBytes()
                                    .U8(0x1E)
                                    .U8(6)
                                    .F64(2.5)
                                    .Sz(QStringLiteral("2.5"))
                                    .U8(0x1E)
                                    .U8(4)
                                    .Sz(QStringLiteral("abc"))
                                    .U8(0x1C)
                                    .Data;
    // Compared as hex so that a failure prints readable bytes.
    EXPECT_EQ(body.toHex(' '), expected.toHex(' '));
}

TEST_F(QvxLibTest, WrittenTablesReadBack)
{
    const QString name = Dir + QStringLiteral("/round.qvx");
    // The second name holds characters that XML reserves, as does the ampersand in the table name,
    // so both come back intact only if writer and reader agree on escaping.
    const QStringList names = {QStringLiteral("Id"), QStringLiteral("A<B&C>"), QStringLiteral("When")};
    // The values deliberately do not all suit their fields: text in a number field, text in a date
    // field, a null and an empty string. The emoji lies outside the 16-bit range and takes two
    // QChars. 1899-12-30 is day 0 of the date count, so a stored zero must still appear as a date.
    const std::vector<QVariantList> rows = {
        {1, QStringLiteral("\u00C5ngstr\u00F6m \u4E2D\u6587 \U0001F600"),
         QDateTime(QDate(2016, 1, 1), QTime(12, 0, 0, 500))},
        {-2.75, QVariant(), QStringLiteral("not a date")},
        {QStringLiteral("x"), QStringLiteral(""), QDate(1899, 12, 30)},
    };
    TQVXFile out;
    out.FileName = name;
    out.TableName = QStringLiteral("Round & trip");
    DescribeFields(out, names, {zftFloat, zftString, zftDate});
    out.WriteHeader();
    for (const QVariantList &row : rows) {
        for (int i = 0; i < 3; ++i)
            out.AssignFieldValue(i, row[i]);
        out.WriteRecord();
    }
    out.FinishWriting();

    TQVXFile in;
    in.FileName = name;
    in.ReadHeader();
    EXPECT_EQ(in.TableName, QStringLiteral("Round & trip"));
    ASSERT_EQ(in.NumberOfFields(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(in.Fields[size_t(i)].FieldName, names[i]);
        EXPECT_EQ(in.Fields[size_t(i)].FTypeName, QStringLiteral("QVX_QV_DUAL"));
    }
    // Null and empty string both come back as an empty text, and the timestamp keeps its
    // milliseconds.
    const std::vector<QStringList> expected = {
        {"1", QStringLiteral("\u00C5ngstr\u00F6m \u4E2D\u6587 \U0001F600"), "2016-01-01 12:00:00.500"},
        {"-2.75", "", "not a date"},
        {"x", "", "1899-12-30 00:00:00.000"},
    };
    EXPECT_EQ(ReadAll(name), expected);
    // The creation time is the UTC clock.
    EXPECT_LT(std::abs(in.CreateUtcTime - TQVXFile().CreateUtcTime) * 86400, 5);
}

TEST_F(QvxLibTest, StreamModeHandsOnBlocksAndFramesThem)
{
    for (bool framed : {false, true}) {
        SCOPED_TRACE(framed ? "framed" : "unframed");
        TQVXFile out;
        out.WriteStream = true;
        out.UsesSeparatorByte = framed;
        std::vector<QByteArray> blocks;
        // Each call hands over one block; it is copied out with readAll, since the blocks are
        // needed after the writer has finished.
        out.onWriteToStream = [&blocks](QIODevice &Stream) { blocks.push_back(Stream.readAll()); };
        out.SetNumberOfFields(1);
        out.Fields[0].FieldName = QStringLiteral("N");
        out.Fields[0].ValFieldType = zftFloat;
        out.WriteHeader();
        // The header goes out at once as a block of its own.
        ASSERT_EQ(blocks.size(), 1u);
        const int records = 4096;
        for (int i = 0; i < records; ++i) {
            out.AssignFieldValue(0, i);
            out.WriteRecord();
        }
        // The header and two blocks of records. Those two already hold all 4096 records, because
        // the block that follows carries none.
        EXPECT_EQ(blocks.size(), 3u);
        out.FinishWriting();
        ASSERT_EQ(blocks.size(), 4u);
        // The closing block is handed over even when unframed output leaves it empty, so a
        // receiver has to accept a block of no bytes.
        EXPECT_EQ(blocks.back(), framed ? QByteArray("\x1C") : QByteArray());

        // Joined in the order received, the blocks must form a complete file that the ordinary
        // reader accepts.
        QByteArray all;
        for (const QByteArray &block : blocks)
            all += block;
        const std::vector<QStringList> rows = ReadAll(Write(all));
        ASSERT_EQ(rows.size(), size_t(records));
        EXPECT_EQ(rows.front(), QStringList({"0"}));
        EXPECT_EQ(rows.back(), QStringList({"4095"}));
    }
}

TEST_F(QvxLibTest, AFailedWriteKeepsTheFileThatWasThere)
{
    const QString name = Write("old contents");
    TQVXFile out;
    out.FileName = name;
    out.SetNumberOfFields(1);
    out.WriteHeader();
    out.AssignFieldValue(0, QStringLiteral("new"));
    out.WriteRecord();
    // A string of one zero character cannot be stored, as dual text ends at the first zero byte.
    EXPECT_THROW(out.AssignFieldValue(0, QString(QChar(0))), EZelError);
    // With one field, index 0 is the only valid one.
    EXPECT_THROW(out.AssignFieldValue(1, 1), EZelError);
    // Closing without FinishWriting abandons the output. One good record had been written by then,
    // yet the old file must stay as it was.
    out.CloseStreams();
    EXPECT_EQ(ReadBytes(name), QByteArray("old contents"));
}

TEST_F(QvxLibTest, ProgressFollowsTheReadPosition)
{
    const QvxFieldSpec field{QStringLiteral("N"), QStringLiteral("QVX_UNSIGNED_INTEGER"),
                             QStringLiteral("QVX_FIX"), 1};
    const QByteArray header = QvxHeader({field});
    // The body is exactly as long as the header, so the header ends at the middle of the file.
    const QString name = Write(header + QByteArray(header.size(), '\x01'));
    TQVXFile qvx;
    qvx.FileName = name;
    qvx.ReadHeader();
    // Half of the file gives 5000, so the position is a share of the file in ten-thousandths and
    // not a byte offset. No record has been read yet.
    EXPECT_EQ(qvx.SourceFilePosition(), 5000);
}
