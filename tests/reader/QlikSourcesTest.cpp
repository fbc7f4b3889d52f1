// The QVX and QVD kinds read through ReadData: files built byte by byte and files our writers wrote.

#include "ReaderFixture.h"

#include "connectors/QVDLib.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"
#include "reader/impDMun.h"
#include "support/FormatFixtures.h"

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Reads QVX and QVD files through the shared reader fixture and compares rows, record flags,
// column names and types. A test builds a file in the fixture's folder, describes it with Source,
// and reads it with Read, which empties Rows first so that two reads can be compared. Column
// counts and table lists are asked for without a full read. The tests of damaged files call
// ReadData directly, because Read demands success. SetUp fixes the regional and date settings
// before each test, so the expected texts do not depend on the machine.
class QlikSourcesTest : public ReaderTest
{
protected:
    void SetUp() override
    {
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        InitDateSettings(TFormatSettings::fixedEnglish(), 2026);
    }

    static TReaderConnection Source(TDataSourceType Kind, const QString &File)
    {
        TReaderConnection c;
        c.ConnectionType = Kind;
        c.SourceFile = File;
        c.ReadAllData = true;
        c.ReadAllTables = true;
        return c;
    }

    void Read(const TReaderConnection &Connection)
    {
        Rows.clear();
        Reader.SetConnection(Connection);
        // A fatal failure leaves this helper but not the calling test, which goes on to its own
        // comparisons.
        ASSERT_TRUE(Reader.ReadData());
    }

    // A QVD file of Count records written by our writer: a number, a text with nulls, a date.
    QString WriteQvd(const QString &Name, int Count)
    {
        const QString path = Dir + QLatin1Char('/') + Name;
        TQvdFile out;
        // File name and fields are set before StartWriting, and FinishWriting runs before the path
        // is handed out for reading.
        out.SetFileName(path);
        DescribeFields(out, {"N", "Text", "When"}, {zftFloat, zftString, zftDate});
        out.StartWriting();
        for (int r = 0; r < Count; ++r) {
            out.AssignFieldValueString(0, QString::number(r));
            // Every third text is empty, and the reader returns it as empty, not as null: record 0
            // is "0||2016-03-01 08:30:00.000". The others repeat four texts, so record 7 has
            // number 7 % 4 = 3 and day 1 + 7 % 28 = 8.
            out.AssignFieldValueString(1, r % 3 ? QStringLiteral("t\u00E9xt %1").arg(r % 4) : QString());
            out.AssignFieldValueString(
                2, QStringLiteral("2016-03-%1 08:30:00.000").arg(1 + r % 28, 2, 10, QLatin1Char('0')));
            out.WriteRecord();
        }
        out.FinishWriting();
        return path;
    }
};

// A fixed width of one byte makes each byte of a body one value, so small files can be written by
// hand.
const QvxFieldSpec ByteField{QStringLiteral("N"), QStringLiteral("QVX_UNSIGNED_INTEGER"),
                             QStringLiteral("QVX_FIX"), 1};

} // namespace

TEST_F(QlikSourcesTest, QvxRecordsAreDeliveredOnceAndOnlyTheLastIsFlaggedLast)
{
    for (const QvxFraming &c : QvxFramings()) {
        SCOPED_TRACE(c.Name);
        // The framings differ in separator and body but hold the same three records, so the
        // expectations are shared.
        Read(Source(dsQVX, WriteFile(QStringLiteral("t.qvx"), QvxHeader({ByteField}, c.Separator) + c.Body)));
        EXPECT_EQ(Values(), QStringList({"1", "2", "3"}));
        ASSERT_EQ(Rows.size(), 3u);
        EXPECT_EQ(Rows[0].FirstFile, 1);
        EXPECT_EQ(Rows[1].LastFile, 0);
        EXPECT_EQ(Rows[2].LastFile, 1);
        EXPECT_EQ(Reader.StatusInfo().Max, 3);
    }

    // The progress runs in ten-thousandths of the file, but record 10,000 is not the last for that.
    TBytes body;
    // The value wraps after 255, which does no harm: this part looks at the number of rows and
    // their flags. One record more than 10,000 is needed to see that record 10,000, at index 9999,
    // is not taken for the last.
    for (int r = 0; r < 10001; ++r)
        body.U8(quint8(r));
    Read(Source(dsQVX, WriteFile(QStringLiteral("long.qvx"), QvxHeader({ByteField}) + body.Data)));
    ASSERT_EQ(Rows.size(), 10001u);
    EXPECT_EQ(Rows[9999].LastFile, 0);
    EXPECT_EQ(Rows[10000].LastFile, 1);
    EXPECT_EQ(Reader.StatusInfo().Max, 10001);
}

TEST_F(QlikSourcesTest, QvdModesLimitsAndEmptyFiles)
{
    const QString file = WriteQvd(QStringLiteral("t.qvd"), 1000);
    TReaderConnection connection = Source(dsQVD, file);
    Read(connection);
    const QStringList values = Values();
    ASSERT_EQ(values.size(), 1000);
    EXPECT_EQ(values[0], QStringLiteral("0||2016-03-01 08:30:00.000"));
    EXPECT_EQ(values[7], QStringLiteral("7|t\u00E9xt 3|2016-03-08 08:30:00.000"));
    EXPECT_EQ(Rows.back().LastFile, 1);
    // The same file must give the same 1000 rows in the memory-saving mode, which stays on for the
    // limited read that follows.
    connection.ReduceMemory = true;
    Read(connection);
    EXPECT_EQ(Values(), values);

    connection.ReadAllData = false;
    connection.NoOfRecordsToRead = 10;
    Read(connection);
    EXPECT_EQ(Values(), values.mid(0, 10));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Read first 10 records/lines/messages")));

    // A file without records delivers no row but reports the lack of data, and does so once.
    int noData = 0;
    Reader.onNoData = [&noData](const TTrValues &) { ++noData; };
    Read(Source(dsQVD, WriteQvd(QStringLiteral("empty.qvd"), 0)));
    EXPECT_TRUE(Rows.empty());
    EXPECT_EQ(noData, 1);
}

TEST_F(QlikSourcesTest, ColumnsAreNamedFromTheHeader)
{
    // "[Key]" and "Key" count as the same name once brackets are put around both, so the second
    // becomes "[Key_2]". The second "A" is the fourth column and becomes "[A_4]".
    const std::vector<QvxFieldSpec> fields = {
        {QStringLiteral("[Key]"), QStringLiteral("QVX_UNSIGNED_INTEGER"), QStringLiteral("QVX_FIX"), 1},
        {QStringLiteral("Key"), QStringLiteral("QVX_SIGNED_INTEGER"), QStringLiteral("QVX_FIX"), 1},
        {QStringLiteral("A"), QStringLiteral("QVX_TEXT"), QStringLiteral("QVX_ZERO_TERMINATED"), 0},
        {QStringLiteral("A"), QStringLiteral("QVX_QV_DUAL"), QStringLiteral("QVX_QV_SPECIAL"), 0},
    };
    // One record: a byte for each key, "x" closed by a zero byte, then for the dual field the byte
    // 4, "y" and a zero byte. It is read as "1|2|x|y".
    const QString file =
        WriteFile(QStringLiteral("names.qvx"),
                  QvxHeader(fields) + TBytes().U8(1).U8(2).Raw("x").U8(0).U8(4).Raw("y").U8(0).Data);
    Read(Source(dsQVX, file));
    EXPECT_EQ(Values(), QStringList({"1|2|x|y"}));
    const QStringList names = {"[Key]", "[Key_2]", "[A]", "[A_4]"};
    const QStringList types = {"QVX_UNSIGNED_INTEGER", "QVX_SIGNED_INTEGER", "QVX_TEXT", "QVX_QV_DUAL"};
    ASSERT_EQ(Reader.SourceFields().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Reader.SourceFields()[size_t(i)].FieldName, names[i]);
        EXPECT_EQ(Reader.FieldDescs[size_t(i)].DataType, types[i]);
        // FieldNo counts from 1, the index from 0.
        EXPECT_EQ(Reader.FieldDescs[size_t(i)].FieldNo, i + 1);
    }
    // With this switch the names stay as the header has them, duplicates included, without suffix
    // or added brackets.
    Reader.SetKeepFieldNames(true);
    Read(Source(dsQVX, file));
    EXPECT_EQ(Reader.SourceFields()[1].FieldName, QStringLiteral("Key"));
    EXPECT_EQ(Reader.SourceFields()[3].FieldName, QStringLiteral("A"));
}

TEST_F(QlikSourcesTest, ColumnCountProbes)
{
    // The header alone is enough for the probe; the file has no records.
    const QString qvx = WriteFile(QStringLiteral("p.qvx"), QvxHeader({ByteField, ByteField}));
    const QString qvd = WriteQvd(QStringLiteral("p.qvd"), 3);
    struct Case
    {
        TDataSourceType Kind;
        QString File;
        int Columns;
    };
    const Case cases[] = {
        {dsQVX, qvx, 2},
        {dsQVD, qvd, 3},
        {dsQVX, Dir + QStringLiteral("/missing.qvx"), 0},
        {dsQVD, Dir + QStringLiteral("/missing.qvd"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        Reader.SetConnection(Source(c.Kind, c.File));
        // The result is the number of columns, not of the gaps between them: two fields give 2. A
        // missing file gives 0 and no exception.
        EXPECT_EQ(Reader.EstimateNumberOfDelimiters(), c.Columns);
    }
}

// The table list of a QVX file is the table its header names; a missing file is an error.
TEST_F(QlikSourcesTest, TheQvxTableListNamesTheHeadersTable)
{
    const QString qvx = WriteFile(QStringLiteral("l.qvx"), QvxHeader({ByteField}));
    TimpDM dm;
    // The old entry shows that the list is replaced and not added to.
    QStringList tables{QStringLiteral("stale")};
    dm.GetTablesListR(Source(dsQVX, qvx), tables, false, true);
    EXPECT_EQ(tables, QStringList{QStringLiteral("T")});
    EXPECT_THROW(dm.GetTablesListR(Source(dsQVX, Dir + QStringLiteral("/missing.qvx")), tables, false, true),
                 EZelError);
    // The failed call has emptied the list, which still held "T" from the call before.
    EXPECT_TRUE(tables.isEmpty());
}

TEST_F(QlikSourcesTest, DamagedFilesEndTheReadWithTheirReason)
{
    QByteArray bytes = ReadBytes(WriteQvd(QStringLiteral("d.qvd"), 5));
    // The header now claims 5000 records while the data still holds 5. If the writer spelled this
    // tag differently, nothing would be replaced and the read would end without the expected
    // error.
    bytes.replace("<NoOfRecords>5</NoOfRecords>", "<NoOfRecords>5000</NoOfRecords>");
    Reader.SetConnection(Source(dsQVD, WriteFile(QStringLiteral("d.qvd"), bytes)));
    try {
        Reader.ReadData();
        ADD_FAILURE() << "no error";
    } catch (const EZelError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("is damaged: its 5000 records run past the end")))
            << error.what();
    }
    // Two columns of one byte need two bytes a record, so the third byte starts a record that is
    // cut off.
    QByteArray qvx = QvxHeader({ByteField, ByteField}) + TBytes().U8(1).U8(2).U8(3).Data;
    Reader.SetConnection(Source(dsQVX, WriteFile(QStringLiteral("d.qvx"), qvx)));
    EXPECT_THROW(Reader.ReadData(), EZelError);
    // The whole record before the cut is delivered before the exception. Rows was not cleared in
    // between, so this also shows that the damaged QVD file delivered none.
    EXPECT_EQ(Values(), QStringList({"1|2"}));
}
