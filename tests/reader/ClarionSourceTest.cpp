// The Clarion kind read through ReadData: tables built byte by byte in a folder of their own.

#include "ReaderFixture.h"

#include "connectors/ClDb2.h"
#include "foundation/ZelSettings.h"
#include "support/FormatFixtures.h"

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Writes small Clarion tables into the test's folder, points Reader at them through a
// TReaderConnection and checks what ReadData delivers. The rows are compared through Rows or
// Values, the messages through the log. WriteCustomers makes the larger table with its memo file,
// which the first two tests share. Files have to be written before ReadData is called, as the
// reader takes them from the folder.
class ClarionSourceTest : public ReaderTest
{
protected:
    // Fixed settings keep the expected texts, such as -12.34, from depending on the machine's
    // locale.
    void SetUp() override { SetRegionalSettings(TFormatSettings::fixedEnglish()); }

    TReaderConnection Source(const QString &Tables) const
    {
        TReaderConnection c;
        c.ConnectionType = dsClarion;
        c.Directory = Dir;
        c.IsTable = true;
        c.Tables = Tables;
        // No row limit by default; the test of the limit turns this off.
        c.ReadAllData = true;
        c.ReadAllTables = true;
        return c;
    }

    // CUSTOMER.DAT: 251 records, the 100th of them deleted; a number, a date by its picture and a
    // name that is empty in every tenth record, and a memo.
    void WriteCustomers()
    {
        ClarionTableSpec spec;
        spec.Attributes = ClarionHasMemo;
        spec.MemoLen = 300;
        spec.MemName = "NOTES";
        spec.Pictures = {QStringLiteral("@D17")};
        // Each field starts where the one before it ends, at 0, 4 and 8, so a record takes 18
        // bytes. The loop below appends its values in the same order and widths.
        spec.Fields = {
            {cftLong, "CUS:ID", 0, 4}, {cftLong, "CUS:SINCE", 4, 4, 0, 0, 1}, {cftString, "CUS:NAME", 8, 10}};
        for (int r = 0; r < 251; ++r) {
            const QByteArray name = r % 10 == 9 ? QByteArray() : "Name " + QByteArray::number(r);
            // The id is one more than r and the date goes back a day with each record: r = 9 gives
            // id 10 and 2016-03-22.
            spec.Records.push_back(TBytes()
                                       .I32(r + 1)
                                       .I32(ClarionDateToDay(QDate(2016, 3, 31).addDays(-r)))
                                       .Fixed(name, 10)
                                       .Data);
            spec.Status.push_back(r == 99 ? 0x12 : 0x02);
            // Only the first record points at a memo; 0 stands for none.
            spec.Pointers.push_back(r == 0 ? 1 : 0);
        }
        // Has to agree with the one record marked as deleted above.
        spec.NumDels = 1;
        WriteFile(QStringLiteral("CUSTOMER.DAT"), ClarionFile(spec));
        WriteFile(QStringLiteral("CUSTOMER.MEM"), ClarionMemo({{0, "first customer"}}));
    }
};

} // namespace

TEST_F(ClarionSourceTest, ReadsTheRecordsThatAreNotDeleted)
{
    WriteCustomers();
    Reader.SetConnection(Source(QStringLiteral("CUSTOMER.DAT")));
    ASSERT_TRUE(Reader.ReadData());
    EXPECT_TRUE(Logged(QStringLiteral("Information: Data Source has: 250 Record(s)")));
    ASSERT_EQ(Rows.size(), 250u);
    EXPECT_EQ(Rows[0].Values, QStringList({"1", "2016-03-31", "Name 0", "first customer"}));
    // An empty name and a missing memo both arrive as "~".
    EXPECT_EQ(Rows[9].Values, QStringList({"10", "2016-03-22", "~", "~"}));
    EXPECT_EQ(Rows[99].Values.first(), QStringLiteral("101")); // record 100 is deleted
    EXPECT_EQ(Rows.back().LastFile, 1);

    // The names lose the CUS: prefix of the file, and the memo follows the record's own fields
    // with the MemoLen of 300 as its length.
    const QStringList names = {"[ID]", "[SINCE]", "[NAME]", "[NOTES]"};
    const QStringList types = {"INTEGER", "DATE", "STRING", "MEMO"};
    const int lengths[] = {0, 0, 10, 300};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Reader.SourceFields()[size_t(i)].FieldName, names[i]);
        EXPECT_EQ(Reader.FieldDescs[size_t(i)].DataType, types[i]);
        EXPECT_EQ(Reader.FieldDescs[size_t(i)].Length, lengths[i]);
    }
}

TEST_F(ClarionSourceTest, TablesOfTheFolderByMaskAndTheRowLimit)
{
    WriteCustomers();
    ClarionTableSpec orders;
    orders.Fields = {{cftDecimal, "ORD:TOTAL", 0, 3, 3, 2}};
    // The first half-byte is the sign and the rest are packed digits with two decimals: 101234 is
    // 1 and 01234, hence -12.34, and 000050 gives 0.5.
    orders.Records = {QByteArray::fromHex("101234"), QByteArray::fromHex("000050")};
    WriteFile(QStringLiteral("orders.dat"), ClarionFile(orders));
    // Lies in the folder to show that the mask "*" still picks up tables only; the log must count
    // 2.
    WriteFile(QStringLiteral("notes.txt"), "not a table");

    TReaderConnection c = Source(QString());
    c.UseTablesMask = true;
    c.TablesMask = QStringLiteral("*");
    c.ReadAllData = false;
    // The limit holds for each table and not for the whole read: three customers and both orders
    // make five rows.
    c.NoOfRecordsToRead = 3;
    Reader.SetConnection(c);
    ASSERT_TRUE(Reader.ReadData());
    EXPECT_TRUE(Logged(QStringLiteral("Information: Found: 2 Table(s) to read")));
    EXPECT_EQ(Values(), QStringList({"1|2016-03-31|Name 0|first customer", "2|2016-03-30|Name 1|~",
                                     "3|2016-03-29|Name 2|~", "-12.34", "0.5"}));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Read first 3 records/lines/messages")));
}

TEST_F(ClarionSourceTest, ATableThatCannotBeOpenedEndsTheRead)
{
    WriteFile(QStringLiteral("BROKEN.DAT"), "not a Clarion table at all, just text");
    Reader.SetConnection(Source(QStringLiteral("BROKEN.DAT")));
    try {
        Reader.ReadData();
        ADD_FAILURE() << "no error";
    } catch (const EZelError &error) {
        // The failure reaches the caller as an exception and is also logged, exactly once.
        EXPECT_EQ(error.message(), QStringLiteral("ERR_CT_INVALID_VERSION"));
    }
    EXPECT_EQ(Log.filter(QStringLiteral("Error: ")), QStringList({"Error: ERR_CT_INVALID_VERSION"}));
    // The failed read leaves the reader cancelled, with no row delivered.
    EXPECT_TRUE(Reader.Cancel());
    EXPECT_TRUE(Rows.empty());
}
