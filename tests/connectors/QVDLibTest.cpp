/*
 * Checks the QVD reader and writer against hand-built byte images and against files the writer
 * itself produced. A read goes through SetFileName and ReadHeader, then either ReadValues with
 * ReadRecord or ReadPointers with ReadRecordLess; ReadBoth runs the two paths over one file and
 * requires equal rows. A write sets the file name and fields, calls StartWriting, assigns values
 * and calls WriteRecord once per row, then ends with FinishWriting. The fixture supplies a
 * directory for the files and pins the regional settings, since dates and numbers are compared as
 * literal text.
 */
#include "connectors/QVDLib.h"

#include "support/FormatFixtures.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"
#include "support/TestEnv.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

class QVDLibTest : public testing::Test
{
protected:
    // Expected values such as "0.5" and "2016-01-01 12:00:00.000" are literal texts, so the
    // settings are fixed here instead of following the machine's locale.
    void SetUp() override
    {
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        InitDateSettings(TFormatSettings::fixedEnglish(), 2026);
    }

    // The counter gives each call a new name, t1.qvd, t2.qvd and so on, so a loop over cases never
    // reads back the file of an earlier case.
    QString Write(const QByteArray &Bytes)
    {
        const QString name = Dir + QStringLiteral("/t%1.qvd").arg(++Files);
        WriteBytes(name, Bytes);
        return name;
    }

    // Every record of the file; Pointers reads through the temporary values file.
    static std::vector<QStringList> ReadAll(const QString &Name, bool Pointers)
    {
        TQvdFile qvd;
        qvd.SetFileName(Name);
        qvd.ReadHeader();
        std::vector<QStringList> rows;
        // The read methods deliver a record first and then report whether another follows, so the
        // loop below always asks for at least one. A file without records has to leave before it.
        if (qvd.NoOfRecords == 0)
            return rows;
        // The row needs one slot per field, and that number is known only once ReadHeader has run.
        TTrValues row(size_t(qvd.NumberOfFields()));
        Pointers ? qvd.ReadPointers() : qvd.ReadValues();
        bool more = true;
        while (more) {
            // The result speaks of the next record, not this one: the row just filled is valid
            // even when the call returns false, so it is stored before the loop ends.
            more = Pointers ? qvd.ReadRecordLess(row) : qvd.ReadRecord(row);
            QStringList values;
            for (const TTrValue &v : row)
                values << v.StrValue;
            rows.push_back(values);
        }
        return rows;
    }

    // Both modes must deliver the same rows.
    static std::vector<QStringList> ReadBoth(const QString &Name)
    {
        const std::vector<QStringList> values = ReadAll(Name, false);
        EXPECT_EQ(ReadAll(Name, true), values);
        return values;
    }

    // Builds a symbol table of plain integers: a type byte 1 and then the 32-bit value, five bytes
    // per symbol. Ints({1, 2}) is thus 10 bytes long, a size that other tests rely on.
    static QByteArray Ints(std::initializer_list<qint32> Values)
    {
        TBytes out;
        for (qint32 v : Values)
            out.U8(1).I32(v);
        return out.Data;
    }

    // GoogleTest constructs a new fixture object for each test, so the directory is requested anew
    // and the file count starts again at 0.
    QString Dir = makeTempDir();
    int Files = 0;
};

} // namespace

// Decodes packed records by hand-picked bits: a record is read as a little-endian number, and a
// field's stored value plus its Bias is the index into its symbols. An index below zero or past
// the last symbol gives an empty text. A field of width 0 stores nothing and has the index Bias in
// every record, so "Same" always shows symbol 0 and "Never" is always null.
TEST_F(QVDLibTest, RecordsTakeEachFieldsBits)
{
    QByteArray symbols32;
    for (int i = 0; i < 32; ++i)
        symbols32 += Ints({i});
    // Each entry gives name, bit offset, bit width, bias, number of symbols and symbol bytes. The
    // widths 13, 5 and 3 add up to 21 bits, which fit the 3-byte records, and "Mid" straddles the
    // second and third byte.
    const std::vector<QvdFieldSpec> fields = {
        {QStringLiteral("Low"), 0, 13, 0, 1, Ints({7})},
        {QStringLiteral("Mid"), 13, 5, 0, 32, symbols32},
        // Bias -2: stored 0 is null, stored n + 2 is symbol n.
        {QStringLiteral("Nulls"), 18, 3, -2, 2,
         TBytes().U8(4).Sz(QStringLiteral("a")).U8(4).Sz(QStringLiteral("b")).Data},
        {QStringLiteral("Same"), 21, 0, 0, 1, TBytes().U8(4).Sz(QStringLiteral("always")).Data},
        {QStringLiteral("Never"), 21, 0, -2, 0, QByteArray()},
    };
    // Bits 13-17 hold 31 in the first record; Nulls holds 0, 2 and 3; Low holds 0, 1 (no symbol).
    const QByteArray records =
        TBytes().U8(0x00).U8(0xE0).U8(0x03).U8(0x01).U8(0x00).U8(0x08).U8(0x00).U8(0x40).U8(0x0C).Data;
    // The third record, 00 40 0C, is the number 0x0C4000. Bits 0-12 are 0, symbol "7"; bits 13-17
    // are 2, symbol "2"; bits 18-20 are 3, which with bias -2 is index 1, "b".
    const std::vector<QStringList> rows = ReadBoth(Write(QvdFile(fields, 3, 3, records)));
    const std::vector<QStringList> expected = {
        {"7", "31", "", "always", ""},
        {"", "0", "a", "always", ""},
        {"7", "2", "b", "always", ""},
    };
    EXPECT_EQ(rows, expected);
}

// Covers the choice of text for a symbol. A symbol that carries both a number and a text shows the
// text, even in a date field. A bare number in a date field, or a text that holds one, becomes a
// timestamp counted in days from 1899-12-30: 42370 is 2016-01-01 and 42370.5 is noon that day. An
// integer too far in the future, such as 1000000, stays a number.
TEST_F(QVDLibTest, SymbolsRenderByTypeAndDateTag)
{
    const QString stamp = QStringLiteral("<String>$numeric</String><String>$timestamp</String>");
    struct Case
    {
        const char *Name;
        QByteArray Symbol;
        bool Date;
        QString Expected;
    };
    const Case cases[] = {
        {"integer", Ints({42370}), false, QStringLiteral("42370")},
        {"integer as date", Ints({42370}), true, QStringLiteral("2016-01-01 00:00:00.000")},
        {"integer past year 3000", Ints({1000000}), true, QStringLiteral("1000000")},
        {"double", TBytes().U8(2).F64(0.5).Data, false, QStringLiteral("0.5")},
        {"double as date", TBytes().U8(2).F64(42370.5).Data, true, QStringLiteral("2016-01-01 12:00:00.000")},
        {"text", TBytes().U8(4).Sz(QStringLiteral("\u00E9t\u00E9")).Data, false,
         QStringLiteral("\u00E9t\u00E9")},
        {"number text in a date field", TBytes().U8(4).Sz(QStringLiteral("42370")).Data, true,
         QStringLiteral("2016-01-01 00:00:00.000")},
        {"integer and text", TBytes().U8(5).I32(9).Sz(QStringLiteral("nine")).Data, false,
         QStringLiteral("nine")},
        {"double and text", TBytes().U8(6).F64(9).Sz(QStringLiteral("nine")).Data, true,
         QStringLiteral("nine")},
        {"other type", TBytes().U8(3).F64(1.25).Data, false, QStringLiteral("1.25")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Width 0 and bias 0 point every record at symbol 0, so the single zero byte of the record
        // only gives it a size and the case depends on the symbol alone.
        QvdFieldSpec field{QStringLiteral("F"), 0, 0, 0, 1, c.Symbol};
        if (c.Date)
            field.Tags = stamp;
        const std::vector<QStringList> rows = ReadBoth(Write(QvdFile({field}, 1, 1, QByteArray(1, 0))));
        EXPECT_EQ(rows, (std::vector<QStringList>{{c.Expected}}));
    }
    // The format type alone also makes a date field.
    QvdFieldSpec field{QStringLiteral("F"), 0, 0, 0, 1, Ints({4}), QString(), QStringLiteral("DATE")};
    // Day 4 after 1899-12-30 is 1900-01-03. The field has no tags here, so only the format type
    // can have caused the date.
    EXPECT_EQ(ReadBoth(Write(QvdFile({field}, 1, 1, QByteArray(1, 0)))),
              (std::vector<QStringList>{{"1900-01-03 00:00:00.000"}}));
}

// Separates what the header alone provides from what is known once the symbols are read. The field
// mixes an integer and a text, so its type is not stable: FFieldType keeps the type byte of the
// first symbol, while the value class becomes string, which can hold both.
TEST_F(QVDLibTest, HeaderValuesAndTypesAfterReading)
{
    QvdFieldSpec mixed{
        QStringLiteral("Mixed"), 0, 1, 0, 2, Ints({1}) + TBytes().U8(4).Sz(QStringLiteral("x")).Data};
    mixed.FormatType = QStringLiteral("INTEGER");
    mixed.Tags = QStringLiteral("\r\n<String>$numeric</String>\r\n <String>$integer</String>\r\n");
    QByteArray bytes = QvdFile({mixed}, 1, 1, TBytes().U8(1).Data);
    bytes.replace("<CreateUtcTime>2016-01-01 12:00:00</CreateUtcTime>",
                  "<CreateUtcTime>yesterday</CreateUtcTime>");
    TQvdFile qvd;
    // Taken before the header is read, because the unreadable time in the file must leave this
    // value as it is.
    const TDateTime created = qvd.CreateUtcTime;
    qvd.SetFileName(Write(bytes));
    qvd.ReadHeader();
    EXPECT_EQ(qvd.CreateUtcTime, created); // a time that does not parse is passed over
    EXPECT_EQ(qvd.QvBuildNo, 11271);
    EXPECT_EQ(qvd.NoOfRecords, 1);
    EXPECT_EQ(qvd.RecordByteSize(), 1);
    // A reference into Fields, so the checks after ReadValues see what that call filled in.
    const TQvdField &f = qvd.Fields.at(0);
    EXPECT_EQ(f.Tags, QStringLiteral("$numeric,$integer"));
    EXPECT_EQ(f.FTypeName, QStringLiteral("INTEGER"));
    EXPECT_EQ(f.FType, qvdFAT_INTEGER);
    qvd.ReadValues();
    EXPECT_EQ(f.FFieldType, 1);
    EXPECT_FALSE(f.FFieldTypeStable);
    EXPECT_EQ(f.ValFieldType, zftString);
    EXPECT_TRUE(f.Has32bitInteger);
    EXPECT_TRUE(f.HasUTF8String);
}

// Starts from a valid file and spoils one header entry per case. The valid file has two 5-byte
// symbols, then two 1-byte records at offset 10, and the edits search for exactly these numbers.
// ReadHeader must refuse every case with a message that names the problem, before records or
// symbols are read.
TEST_F(QVDLibTest, DamagedFilesAreRefusedBeforeAnyRead)
{
    const QvdFieldSpec field{QStringLiteral("F"), 0, 8, 0, 2, Ints({1, 2})};
    const QByteArray good = QvdFile({field}, 1, 2, TBytes().U8(0).U8(1).Data);
    // QByteArray::replace changes its object in place, so each edit works on a copy and the next
    // case starts from the valid bytes again.
    auto edit = [&good](const char *From, const char *To) { return QByteArray(good).replace(From, To); };
    struct Case
    {
        const char *Name;
        QByteArray Bytes;
        const char *Message;
    };
    // Sizes are checked against the real file and against each other. Offset 4 with width 8 ends
    // at bit 12 of an 8-bit record, and two records of 2000000000 bytes make a product that no
    // longer fits in 32 bits yet must still be seen as too large.
    const Case cases[] = {
        {"no build number", edit("<QvBuildNo>11271</QvBuildNo>", ""),
         "QvBuildNo \"\" is not a valid integer value"},
        {"no end of fields", edit("</Fields>", ""), "RecordByteSize \"\" is not a valid integer value"},
        {"bit width above 32", edit("<BitWidth>8</BitWidth>", "<BitWidth>40</BitWidth>"),
         "BitWidth 40 is out of range"},
        {"records past the end", edit("<NoOfRecords>2</NoOfRecords>", "<NoOfRecords>2000000</NoOfRecords>"),
         "records run past the end of the file"},
        {"records of no bytes",
         edit("<RecordByteSize>1</RecordByteSize>", "<RecordByteSize>0</RecordByteSize>"),
         "its 2 records have a record size of 0 bytes"},
        {"huge record size",
         edit("<RecordByteSize>1</RecordByteSize>", "<RecordByteSize>2000000000</RecordByteSize>"),
         "records run past the end of the file"},
        {"index past the end",
         edit("<Offset>10</Offset>\r\n<Length>2</Length>", "<Offset>99999</Offset>\r\n<Length>2</Length>"),
         "index table starts beyond the end of the file"},
        {"symbols past the end", edit("<Length>10</Length>", "<Length>1000000</Length>"),
         "symbols of field \"F\" lie beyond the end of the file"},
        {"bits outside the record", edit("<BitOffset>0</BitOffset>", "<BitOffset>4</BitOffset>"),
         "lies outside the record"},
        {"more symbols than bytes",
         edit("<NoOfSymbols>2</NoOfSymbols>", "<NoOfSymbols>2000000000</NoOfSymbols>"),
         "more symbols than its symbol table has bytes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // A search text that is not found leaves the bytes unchanged. This stops the test if the
        // fixture's header wording changes and a case no longer spoils anything.
        ASSERT_NE(c.Bytes, good);
        TQvdFile qvd;
        qvd.SetFileName(Write(c.Bytes));
        try {
            qvd.ReadHeader();
            // Reached only when ReadHeader accepts the damaged file.
            ADD_FAILURE() << "no error";
        } catch (const EZelError &error) {
            EXPECT_TRUE(error.message().contains(QLatin1String(c.Message))) << error.what();
        }
    }
    // Symbols that claim more than their table holds fail when the table is read.
    for (bool pointers : {false, true}) {
        // Three symbols pass the header check, as the table has 10 bytes and so could hold them by
        // count. The first two use all 10 bytes, and only reading the table shows that the third
        // has none left, in either mode.
        TQvdFile qvd;
        qvd.SetFileName(Write(edit("<NoOfSymbols>2</NoOfSymbols>", "<NoOfSymbols>3</NoOfSymbols>")));
        qvd.ReadHeader();
        EXPECT_THROW(pointers ? qvd.ReadPointers() : qvd.ReadValues(), EZelError);
    }
}

// Pointer mode keeps values in a temporary file, which must not show up in the temporary directory
// during reading, after reopening or after the reader is gone.
TEST_F(QVDLibTest, PointerModeLeavesNoTemporaryFile)
{
    // Created before TMPDIR is changed and used for nothing else, so any file listed in it comes
    // from the reader.
    const QString temp = makeTempDir();
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.toLocal8Bit());
    const QString name =
        Write(QvdFile({{QStringLiteral("F"), 0, 1, 0, 2, Ints({5, 6})}}, 1, 2, TBytes().U8(0).U8(1).Data));
    {
        TQvdFile qvd;
        // The same object is opened again with records still unread, so a new SetFileName must
        // also cope with the state of an unfinished read.
        for (int open = 0; open < 3; ++open) {
            qvd.SetFileName(name);
            qvd.ReadHeader();
            qvd.ReadPointers();
            TTrValues row(1);
            qvd.ReadRecordLess(row);
            EXPECT_EQ(row[0].StrValue, QStringLiteral("5"));
            EXPECT_TRUE(QDir(temp).entryList(QDir::Files).isEmpty());
        }
        qvd.CloseStreams();
    }
    EXPECT_TRUE(QDir(temp).entryList(QDir::Files).isEmpty());
    qputenv("TMPDIR", saved);
}

// ReadRecords hands over the packed record bytes without turning them into symbols, so the result
// equals the index bytes the file was built from.
TEST_F(QVDLibTest, RawRecords)
{
    const QByteArray records = TBytes().U8(0).U8(1).U8(1).Data;
    TQvdFile qvd;
    qvd.SetFileName(Write(QvdFile({{QStringLiteral("F"), 0, 8, 0, 2, Ints({5, 6})}}, 1, 3, records)));
    qvd.ReadHeader();
    // Sized beforehand for 3 records of 1 byte each.
    QByteArray all(3, '\0');
    int calls = 0;
    EXPECT_TRUE(qvd.ReadRecords(all, 3, [&calls](const QString &, qint64, qint64) { ++calls; }));
    EXPECT_EQ(all, records);
    EXPECT_EQ(calls, 0); // one call per whole GiB
    EXPECT_EQ(qvd.GetEndOfData(), 8);
}

// Fixes the index bytes for small tables. Symbols are numbered in order of first appearance, so
// "b", "a", "b" is stored as 0, 1, 0. A field with nulls gets bias -2, where null is stored as 0
// and symbol n as n + 2: "x", null, "y" becomes 2, 0, 3.
TEST_F(QVDLibTest, WriterEdgeCases)
{
    struct Case
    {
        const char *Name;
        QStringList Values;
        TZelFieldType Class;
        int BitWidth;
        int Bias;
        // The record bytes expected at the very end of the file. Their length is given explicitly
        // because they contain zero bytes, at which a plain C string would stop.
        QByteArray Index;
    };
    const Case cases[] = {
        {"b a b", {"b", "a", "b"}, zftString, 8, 0, QByteArray("\x00\x01\x00", 3)},
        // A record of constants still takes a byte, which the field fills.
        {"only nulls", {"", ""}, zftString, 8, -2, QByteArray("\x00\x00", 2)},
        {"one value", {"x", "x", "x"}, zftString, 8, 0, QByteArray("\x00\x00\x00", 3)},
        {"nulls and values", {"x", "", "y"}, zftString, 8, -2, QByteArray("\x02\x00\x03", 3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString name = Dir + QStringLiteral("/edge.qvd");
        {
            // The inner block destroys the writer before the file is opened for reading.
            TQvdFile out;
            out.SetFileName(name);
            out.TableName = QStringLiteral("E");
            out.SetNumberOfFields(1);
            out.Fields[0].FieldName = QStringLiteral("F");
            out.Fields[0].ValFieldType = c.Class;
            out.StartWriting();
            for (const QString &v : c.Values) {
                out.AssignFieldValueString(0, v);
                out.WriteRecord();
            }
            out.FinishWriting();
            EXPECT_EQ(out.NoOfRecords, c.Values.size());
        }
        TQvdFile in;
        in.SetFileName(name);
        in.ReadHeader();
        EXPECT_EQ(in.Fields[0].BitWidth, c.BitWidth);
        EXPECT_EQ(in.Fields[0].Bias, c.Bias);
        // One index byte per value, so the division gives a record size of 1 in every case.
        EXPECT_EQ(in.RecordByteSize(), c.Index.size() / qsizetype(c.Values.size()));
        EXPECT_TRUE(ReadBytes(name).endsWith(c.Index));
        std::vector<QStringList> expected;
        for (const QString &v : c.Values)
            expected.push_back({v});
        // A null reads back as an empty text, and Qt compares null and empty strings as equal, so
        // the input values serve directly as the expected rows.
        EXPECT_EQ(ReadBoth(name), expected);
    }
}

// Writes typed values and reads them back as text. A text that is no number becomes 0 in a float
// field and logs an error instead of stopping the write, "42370" in a date field is taken as a day
// number, and an empty QVariant becomes null. Names with &, < and > must survive the XML header.
TEST_F(QVDLibTest, WrittenTablesReadBack)
{
    const QString name = Dir + QStringLiteral("/typed.qvd");
    // Declared outside the block because the writer's callback holds a reference to it and the
    // entries are examined after the writer is gone.
    std::vector<TLogMessage> log;
    {
        TQvdFile out;
        out.SetFileName(name);
        out.TableName = QStringLiteral("Typed <&>");
        out.WriteToLog = [&log](const TLogMessage &M) { log.push_back(M); };
        DescribeFields(out, {"Amount", "Name & Co", "When"}, {zftFloat, zftString, zftDate});
        out.StartWriting();
        const std::vector<QVariantList> rows = {
            {2.5, QStringLiteral("\u4E2D\u6587 \U0001F600"), QStringLiteral("2016-01-01 12:00:00.250")},
            {QStringLiteral("abc"), QVariant(), QStringLiteral("42370")},
            {-1, QStringLiteral("plain"), QVariant()},
        };
        for (const QVariantList &row : rows) {
            for (int i = 0; i < 3; ++i)
                out.AssignFieldValue(i, row[i]);
            out.WriteRecord();
        }
        out.FinishWriting();
    }
    const std::vector<QStringList> expected = {
        {"2.5", QStringLiteral("\u4E2D\u6587 \U0001F600"), "2016-01-01 12:00:00.250"},
        {"0", "", "2016-01-01 00:00:00.000"},
        {"-1", "plain", ""},
    };
    EXPECT_EQ(ReadBoth(name), expected);
    const bool logged = std::any_of(log.cbegin(), log.cend(), [](const TLogMessage &M) {
        return M.Status == QLatin1String("E") &&
               M.MessageText == QLatin1String("Failed to convert value: abc to number for field: Amount");
    });
    EXPECT_TRUE(logged);
    EXPECT_EQ(log.front().MessageText, QStringLiteral("Writing list of values"));
    EXPECT_EQ(log.back().MessageText, QStringLiteral("Done writing data"));

    TQvdFile in;
    in.SetFileName(name);
    in.ReadHeader();
    EXPECT_EQ(in.TableName, QStringLiteral("Typed <&>"));
    EXPECT_EQ(in.Fields[1].FieldName, QStringLiteral("Name & Co"));
    EXPECT_EQ(in.Fields[0].FTypeName, QStringLiteral("MONEY"));
    EXPECT_EQ(in.Fields[2].FTypeName, QStringLiteral("TIMESTAMP"));
    // Times are counted in days, so the factor 86400 turns the difference into seconds. The new
    // object supplies the present time to compare with.
    EXPECT_LT(std::abs(in.CreateUtcTime - TQvdFile().CreateUtcTime) * 86400, 5);
    // The lineage names the file, not the folders it lies in.
    EXPECT_TRUE(in.FileXmlHeader.contains(QStringLiteral("<Discriminator>typed.qvd</Discriminator>")));
    EXPECT_FALSE(in.FileXmlHeader.contains(Dir));
}

// Uses more values than 16 bits can number: 70000 lies between 65536 and 131072. With A in bits
// 0-16, B takes bits 17-33 and crosses the boundary at bit 32.
TEST_F(QVDLibTest, LargeTablesRoundTripInBothModes)
{
    // 70,000 distinct values take 17 bits each, so the second field's bits cross a 32-bit word.
    const int rows = 70000;
    const QString name = Dir + QStringLiteral("/large.qvd");
    {
        TQvdFile out;
        out.SetFileName(name);
        DescribeFields(out, {"A", "B", "C"}, {zftString, zftFloat, zftString});
        out.StartWriting();
        for (int i = 0; i < rows; ++i) {
            out.AssignFieldValueString(0, QString::number(i));
            out.AssignFieldValueString(1, QString::number(rows - i));
            // Every third row is null, and the others cycle through five texts, so this field has
            // few symbols beside the two large ones.
            out.AssignFieldValueString(2, i % 3 == 0 ? QString() : QStringLiteral("c%1").arg(i % 5));
            out.WriteRecord();
        }
        out.FinishWriting();
    }
    const std::vector<QStringList> read = ReadBoth(name);
    ASSERT_EQ(read.size(), size_t(rows));
    // ReadBoth has already compared all rows between the modes, so a sample is enough here. The
    // step 997 is divisible by neither 3 nor 5, so the sample meets null rows as well as all five
    // texts.
    for (int i = 0; i < rows; i += 997) {
        const QStringList expected = {QString::number(i), QString::number(rows - i),
                                      i % 3 == 0 ? QString() : QStringLiteral("c%1").arg(i % 5)};
        ASSERT_EQ(read[size_t(i)], expected) << i;
    }
}

// The target file must stay untouched until a write has fully succeeded, so a failure in
// FinishWriting leaves the old bytes in place.
TEST_F(QVDLibTest, AFailedWriteKeepsTheFileThatWasThere)
{
    const QString name = Write("old contents");
    TQvdFile out;
    out.SetFileName(name);
    out.SetNumberOfFields(1);
    // XML 1.0 cannot represent a NUL character, so this name cannot go into the file's header.
    out.Fields[0].FieldName = QStringLiteral("bad\u0000name");
    out.StartWriting();
    out.AssignFieldValueString(0, QStringLiteral("v"));
    out.WriteRecord();
    // Symbol texts end with a zero byte in the file, so a value that contains NUL is refused when
    // it is assigned.
    EXPECT_THROW(out.AssignFieldValueString(0, QString(QChar(0))), EZelError);
    EXPECT_THROW(out.FinishWriting(), EZelError);
    EXPECT_EQ(ReadBytes(name), QByteArray("old contents"));
    // An object with neither file name nor fields must fail at StartWriting, before any record is
    // accepted.
    EXPECT_THROW(TQvdFile().StartWriting(), EZelError);
}
