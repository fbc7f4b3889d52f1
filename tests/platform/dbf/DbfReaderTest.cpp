// The dBASE reader against byte-level table files: every field type of dBASE and Visual FoxPro,
// deleted records, memo files of both dBASE versions and of FoxPro, the ODBC escapes and scalar
// functions, the limits on values and memory, and damaged files that must fail with a clear error.

#include "platform/dbf/DbfReader.h"
#include "platform/dbf/DbfHeap.h"

#include "foundation/ZelException.h"
#include "support/DbfFixture.h"
#include "support/QStringPrinter.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

#include <sql.h>
#include <sqlext.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Each test writes its table files into a temporary folder of its own and reads them through a
// real TDbfReader. Read keeps the two ways of failing apart, a logged message from Prepare and an
// exception from ReadRecord; Outcome folds both into one line, for tests to which the moment of
// the failure does not matter.
class DbfReaderTest : public testing::Test
{
protected:
    void SetUp() override { Dir = test::makeTempDir(); }

    // The file is closed, and so flushed, when the method returns, so a reader started afterwards
    // sees all bytes. A second call with the same name replaces the content. The ASSERT leaves
    // only this method: the test itself goes on after a failed open.
    void Write(const QString &Name, const QByteArray &Bytes)
    {
        QFile file(Dir + QLatin1Char('/') + Name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
    }

    // Every row of the statement as its values joined by "|", NULL as "<null>"; the logged error
    // when Prepare fails.
    QStringList Read(const QString &Statement, QString *Error = nullptr)
    {
        // A new reader for each statement, so nothing of an earlier statement or of an overwritten
        // file is carried into the next one.
        TDbfReader reader;
        TReaderConnection c;
        c.Directory = Dir;
        reader.setConnection(c);
        reader.setStatement(Statement);
        QString logged;
        // Only the last message is kept, as its status, a colon, a blank and its text; Outcome
        // relies on this form when it cuts the status off.
        reader.setOnWriteToLog(
            [&](const TLogMessage &M) { logged = M.Status + QStringLiteral(": ") + M.MessageText; });
        QStringList rows;
        // A failed Prepare gives an empty list, the same as a statement without rows. A caller
        // that has to tell them apart must pass Error.
        if (!reader.Prepare()) {
            if (Error)
                *Error = logged;
            return rows;
        }
        TTrValues row;
        // An exception raised here goes on to the caller, and the rows read so far are lost with
        // it.
        while (reader.ReadRecord(row)) {
            QStringList values;
            for (const TTrValue &v : row)
                values << (v.ValueIsNull ? QStringLiteral("<null>") : v.StrValue);
            rows << values.join(QLatin1Char('|'));
        }
        reader.Finish();
        return rows;
    }

    // The rows of the statement, or the one line "error: " and the message where it fails, at
    // its preparation or while its rows are read.
    QStringList Outcome(const QString &Statement)
    {
        QString error;
        try {
            const QStringList rows = Read(Statement, &error);
            // The logged text starts with its status, so everything up to the first blank is
            // dropped: "Error: The dBASE file" becomes "The dBASE file". The line then equals the
            // one made from an exception below.
            if (!error.isEmpty())
                return {QStringLiteral("error: ") + error.mid(error.indexOf(QLatin1Char(' ')) + 1)};
            return rows;
        } catch (const EZelError &e) {
            return {QStringLiteral("error: ") + e.message()};
        }
    }

    // The folder without a slash at its end; the expected messages add "/" and the file name to
    // it.
    QString Dir;
};

TEST_F(DbfReaderTest, ReadsEveryFieldTypeAndSkipsDeletedRecords)
{
    TDbfTestTable t;
    t.Fields = {{"NAME", 'C', 6},    {"QTY", 'N', 5}, {"PRICE", 'N', 7, 2},
                {"RATE", 'F', 6, 3}, {"DUE", 'D', 8}, {"OK", 'L', 1}};
    // The values of a record stand side by side without separators, each padded to the width of
    // its field; the second member marks the record as deleted. Blank numbers and dates, a date of
    // zeros and the logical "?" must come out as null, while a blank text is an empty text. The
    // byte 0xC4 must be read as "Ä".
    t.Records = {{QByteArray("Ann   ") + "   12" + "  -3.50" + " 0.125" + "20240229" + "T"},
                 {QByteArray("Gone  ") + "    1" + "   1.00" + " 1.000" + "20240101" + "F", true},
                 {QByteArray("\xC4rger ") + "     " + "       " + "      " + "        " + "?"},
                 {QByteArray("      ") + "    0" + "   0.00" + " 0.000" + "00000000" + "n"}};
    // The file is Orders.DBF, but the statements say orders, ORDERS and "orders.dbf": a table is
    // found whatever the case of its name and with or without its extension.
    Write(QStringLiteral("Orders.DBF"), t.Bytes());
    // Numbers of both kinds come as double-precision numbers, as the dBASE ODBC driver gives them.
    EXPECT_EQ(Read(QStringLiteral("select * from orders")),
              (QStringList{QStringLiteral("Ann|12|-3.5|0.125|2024-02-29 00:00:00.000|1"),
                           QStringLiteral("Ärger|<null>|<null>|<null>|<null>|<null>"),
                           QStringLiteral("|0|0|0|<null>|0")}));
    // The counts the reader builds around a table and around its select statement skip the deleted.
    EXPECT_EQ(Read(QStringLiteral("select count(*) as rec_count from ORDERS")),
              QStringList{QStringLiteral("3")});
    EXPECT_EQ(Read(QStringLiteral("select count(*) as rec_count from  (select * from \"orders.dbf\") a")),
              QStringList{QStringLiteral("3")});
}

TEST_F(DbfReaderTest, DescribesTheFields)
{
    TDbfTestTable t;
    t.Fields = {{"NAME", 'C', 6}, {"PRICE", 'N', 7, 2}, {"DUE", 'D', 8}};
    // No records are given, so the descriptions can come from the header alone.
    Write(QStringLiteral("t.dbf"), t.Bytes());
    TDbfReader reader;
    TReaderConnection c;
    c.Directory = Dir;
    reader.setConnection(c);
    reader.setStatement(QStringLiteral("select * from t"));
    ASSERT_TRUE(reader.Prepare());
    // An ASSERT, because the lines below index the list and would run past its end if it were
    // shorter.
    ASSERT_EQ(reader.FieldDescs.size(), 3u);
    // As the dBASE ODBC driver describes them: a numeric field is a double of precision 15, scale 0.
    const TODBCFieldDesc &name = reader.FieldDescs[0];
    EXPECT_EQ(name.DataType, QStringLiteral("CHAR"));
    EXPECT_EQ(name.ODBCDataType, SQL_VARCHAR);
    EXPECT_EQ(name.Length, 6);
    const TODBCFieldDesc &price = reader.FieldDescs[1];
    // FieldNo counts from 1, so the field at index 1 has number 2.
    EXPECT_EQ(price.FieldNo, 2);
    EXPECT_EQ(price.FieldName, QStringLiteral("PRICE"));
    EXPECT_EQ(price.DataType, QStringLiteral("NUMERIC"));
    EXPECT_EQ(price.ODBCDataType, SQL_DOUBLE);
    EXPECT_EQ(price.Precision, 15);
    EXPECT_EQ(price.Scale, 0);
    EXPECT_EQ(reader.FieldDescs[2].DataType, QStringLiteral("DATE"));
    EXPECT_EQ(reader.FieldDescs[2].ODBCDataType, SQL_TYPE_DATE);
    TTrValues row;
    // A table without records is no error: it prepares, and its first read reports the end.
    EXPECT_FALSE(reader.ReadRecord(row));
}

TEST_F(DbfReaderTest, ReadsMemosOfBothVersions)
{
    // dBASE III: 512-byte blocks, the text ends with 0x1A 0x1A.
    TDbfTestTable three;
    three.Version = 0x83;
    three.Fields = {{"ID", 'N', 2}, {"NOTE", 'M', 10}};
    // A memo pointer is the number of a block, written as text to the right of its ten characters;
    // a blank pointer means that the record has no memo and gives null.
    three.Records = {{QByteArray(" 1") + "         1"}, {QByteArray(" 2") + "          "}};
    // Block 0 is the header of the memo file. Pointer 1 leads to byte 1 * 512, where the text
    // starts.
    QByteArray memo3(512, '\0');
    memo3 += QByteArray("first line\r\nsecond") + "\x1A\x1A";
    Write(QStringLiteral("three.dbf"), three.Bytes());
    Write(QStringLiteral("three.DBT"), memo3);
    EXPECT_EQ(Read(QStringLiteral("select * from three")),
              (QStringList{QStringLiteral("1|first line\r\nsecond"), QStringLiteral("2|<null>")}));

    // dBASE IV: the block size in the memo header, each memo with its length.
    TDbfTestTable four;
    four.Version = 0x8B;
    four.Fields = {{"NOTE", 'M', 10}};
    four.Records = {{"         2"}};
    QByteArray memo4(64, '\0');
    // With blocks of 32 bytes the pointer 2 leads to byte 2 * 32 = 64, just behind the 64 bytes of
    // header written here. A reader that kept to 512 bytes would look at byte 1024, beyond the
    // end.
    PutUInt16(memo4, 20, 32);
    QByteArray block("\xFF\xFF\x08\x00", 4);
    block += QByteArray(4, '\0');
    // The length counts the 8 bytes in front of the text as well: 8 + 5 = 13 for a text of five
    // characters.
    PutUInt32(block, 4, 8 + 5);
    // The 0x1A inside the text must survive: in this version the length ends the memo, not an end
    // mark.
    block += "h\x1A"
             "llo";
    memo4 += block;
    Write(QStringLiteral("four.dbf"), four.Bytes());
    Write(QStringLiteral("four.dbt"), memo4);
    EXPECT_EQ(Read(QStringLiteral("select * from four")), QStringList{QStringLiteral("h\x1Allo")});
}

// Each case damages one thing in a good table of two records. A record takes 5 bytes, the deleted
// flag and the four of NAME, and the header 32 + 32 + 1 = 65 bytes: the fixed part, one descriptor
// and the end mark. The numbers in the expected messages follow from these. All cases of the table
// must already fail in Prepare, with the message in the log.
TEST_F(DbfReaderTest, DamagedFilesFailNamingTheFault)
{
    TDbfTestTable good;
    good.Fields = {{"NAME", 'C', 4}};
    good.Records = {{"abcd"}, {"efgh"}};
    const int fileSize = int(good.Bytes().size());

    struct Case
    {
        const char *Label;
        TDbfTestTable T;
        const char *Fault;
    };
    TDbfTestTable moreRows = good;
    moreRows.ClaimedRecords = 3;
    TDbfTestTable widerRecords = good;
    widerRecords.ClaimedRecordLength = 40;
    TDbfTestTable narrowRecords = good;
    narrowRecords.ClaimedRecordLength = 3;
    TDbfTestTable truncated = good;
    // Four bytes less leave the second record incomplete, and an incomplete record does not count
    // as held.
    truncated.CutTo = fileSize - 4;
    TDbfTestTable header = good;
    header.CutTo = 20;
    TDbfTestTable noEnd = good;
    // The cut falls right behind the only descriptor, at 32 + 32 = 64, so just the end mark of the
    // header is gone.
    noEnd.CutTo = 64;
    TDbfTestTable seven = good;
    seven.Version = 0x04;
    TDbfTestTable odd = good;
    // The records of the good table are made for a NAME of four characters and do not fit the new
    // field, so they are cleared; the header alone must cause the failure.
    odd.Fields = {{"PIC", 'X', 10}};
    odd.Records.clear();
    TDbfTestTable integer = good;
    integer.Fields = {{"N", 'I', 5}};
    integer.Records.clear();
    // A header longer than its descriptors: every value would be read one byte on.
    TDbfTestTable longHeader = good;
    longHeader.ClaimedHeaderLength = 32 + 32 + 1 + 1;
    TDbfTestTable misplacedEnd = good;
    misplacedEnd.Fields = {{"NAME", 'C', 2}, {"CODE", 'C', 2}};
    misplacedEnd.Records = {{"abcd"}};
    // Two descriptors make a header of 32 + 2 * 32 + 1 = 97 bytes, but the end mark stands after
    // the first one, at byte 64. Taking the mark at its word would drop CODE without a message.
    misplacedEnd.EndMarkAfter = 1;
    // Visual FoxPro's header without its 263 bytes of backlink: the records would start in it.
    TDbfTestTable shortFoxPro = good;
    shortFoxPro.Version = 0x30;
    shortFoxPro.ClaimedHeaderLength = 32 + 32 + 1;
    const Case cases[] = {
        {"more rows", moreRows, "claims 3 records of 5 bytes but holds only 2"},
        {"wider records", widerRecords,
         "has fields of 4 bytes in records of 40 bytes: its record length disagrees with its field "
         "descriptors"},
        {"narrow records", narrowRecords, "has fields of 4 bytes that do not fit its records of 3 bytes"},
        {"truncated", truncated, "claims 2 records of 5 bytes but holds only 1"},
        {"header", header, "is shorter than a dBASE header (20 bytes)"},
        {"descriptors", noEnd, "claims a header of 65 bytes but holds 64"},
        {"version", seven, "is no dBASE III, IV or 5 or FoxPro table (version byte 0x04)"},
        {"type", odd, "has field PIC of type X, which is no dBASE or FoxPro type"},
        {"length", integer, "has field N of type I with 5 bytes, where that type takes 4"},
        {"header length", longHeader,
         "has the end mark of its field descriptors at byte 64, but its header claims 66 bytes that hold "
         "more"},
        {"end mark", misplacedEnd,
         "has the end mark of its field descriptors at byte 64, but its header claims 97 bytes that hold "
         "more"},
        {"backlink", shortFoxPro,
         "has record 1 starting with the byte 0x00 where its deleted flag belongs: its header of 65 bytes or "
         "its record length of 5 bytes disagrees with the file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Label);
        // Every case overwrites the same file, so the expected start of the message is the same
        // for all of them and only the fault differs.
        Write(QStringLiteral("bad.dbf"), c.T.Bytes());
        QString error;
        EXPECT_TRUE(Read(QStringLiteral("select * from bad"), &error).isEmpty());
        EXPECT_TRUE(
            error.startsWith(QStringLiteral("Error: The dBASE file ") + Dir + QStringLiteral("/bad.dbf ")))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.Fault))) << error.toStdString();
    }

    // A record in the middle whose deleted flag is not where it belongs fails the read there.
    TDbfTestTable three = good;
    three.Records.push_back({"ijkl"});
    QByteArray shifted = three.Bytes();
    // Byte 70 is the deleted flag of the second record: 65 bytes of header and one record of 5
    // bytes lie before it. The first record stays intact, and 'x' is the 0x78 of the message.
    shifted[32 + 32 + 1 + 5] = 'x';
    Write(QStringLiteral("bad.dbf"), shifted);
    EXPECT_EQ(
        Outcome(QStringLiteral("select * from bad")),
        QStringList{QStringLiteral("error: The dBASE file ") + Dir +
                    QStringLiteral("/bad.dbf has record 2 starting with the byte 0x78 where its deleted flag "
                                   "belongs: its header of 65 bytes or its record length of 5 bytes "
                                   "disagrees with the file")});
}

// The two faults show at different times. A missing memo file is found by Prepare and logged; a
// pointer that leads outside the file is found only when the value is read, and raises.
TEST_F(DbfReaderTest, MemoPointersOutsideTheMemoFileRaise)
{
    TDbfTestTable t;
    t.Version = 0x83;
    t.Fields = {{"NOTE", 'M', 10}};
    t.Records = {{"         9"}};
    Write(QStringLiteral("m.dbf"), t.Bytes());
    QString error;
    EXPECT_TRUE(Read(QStringLiteral("select * from m"), &error).isEmpty());
    EXPECT_TRUE(error.contains(QLatin1String("has memo fields but no memo file (.dbt) beside it")));

    // 1024 bytes are two blocks of 512, numbers 0 and 1. Block 9 would start at byte 4608.
    Write(QStringLiteral("m.dbt"), QByteArray(1024, '\0'));
    try {
        Read(QStringLiteral("select * from m"));
        ADD_FAILURE() << "no error";
    } catch (const EZelError &e) {
        EXPECT_TRUE(
            e.message().contains(QLatin1String("points to memo block 9 beyond the end of its memo file")));
    }
}

TEST_F(DbfReaderTest, RunsSelectStatementsOverTheTablesOfItsFolder)
{
    TDbfTestTable customers;
    customers.Fields = {{"ID", 'N', 3}, {"NAME", 'C', 8}, {"CITY", 'C', 6}, {"SINCE", 'D', 8}};
    // Customer 3 is deleted but still has an order below. Joins must not find the customer, so
    // that order of 1.00 appears in none of the results.
    customers.Records = {{QByteArray("  1") + "Ann     " + "Oslo  " + "20200105"},
                         {QByteArray("  2") + "Bob     " + "Rome  " + "20190310"},
                         {QByteArray("  3") + "Cy      " + "Oslo  " + "20210701", true},
                         {QByteArray("  4") + "Dora    " + "Lima  " + "20220202"}};
    Write(QStringLiteral("Customers.dbf"), customers.Bytes());
    TDbfTestTable orders;
    orders.Version = 0x83;
    orders.Fields = {{"CUSTOMER", 'N', 3}, {"AMOUNT", 'N', 7, 2}, {"PAID", 'L', 1}, {"NOTE", 'M', 10}};
    // The memo pointers lead nowhere: a statement that does not take the memo never reads one.
    orders.Records = {{QByteArray("  1") + "  10.50" + "T" + "        99"},
                      {QByteArray("  2") + " 200.00" + "F" + "        99"},
                      {QByteArray("  1") + "   4.25" + "F" + "        99"},
                      {QByteArray("  3") + "   1.00" + "T" + "        99"}};
    // The blank in the file name means that a statement must put the table in quotes or brackets.
    // DbfTableNames returns such a name already quoted, ready to be used in a statement.
    Write(QStringLiteral("my orders.dbf"), orders.Bytes());
    Write(QStringLiteral("my orders.dbt"), QByteArray(512, '\0'));
    EXPECT_EQ(DbfTableNames(Dir), (QStringList{"Customers", "\"my orders\""}));

    // Some results worked out: Ann's total is 10.50 + 4.25 = 14.75 over two orders, Bob's is 200
    // over one. The orders not paid are Bob's 200 and Ann's 4.25. "id > 1.5" leaves 4 and 2, Dora
    // before Bob by descending name. Ann's date equals the bound 2020-01-05 and is included.
    // Outside Rome remain Ann and Dora, hence the count of 2. A semicolon at the end of a single
    // statement is accepted.
    const struct
    {
        const char *Statement;
        QStringList Rows;
    } cases[] = {
        {"select name, city from customers where city = 'Oslo'", {"Ann|Oslo"}},
        {"SELECT * FROM CUSTOMERS WHERE since >= '2020-01-05' ORDER BY since DESC",
         {"4|Dora|Lima|2022-02-02 00:00:00.000", "1|Ann|Oslo|2020-01-05 00:00:00.000"}},
        {"select id from customers where id > 1.5 order by name desc", {"4", "2"}},
        {"select c.name, o.amount from customers c join \"my orders\" o on o.customer = c.id "
         "where not o.paid order by o.amount",
         {"Ann|4.25", "Bob|200"}},
        {"select name, sum(amount) as total, count(*) from [MY ORDERS] o, customers c "
         "where c.id = o.customer group by name order by total desc;",
         {"Bob|200|1", "Ann|14.75|2"}},
        {"select count(*) as rec_count from  (select * from customers where city <> 'Rome') a", {"2"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Read(QString::fromUtf8(c.Statement)), c.Rows) << c.Statement;

    // All of these must be refused in Prepare, with the message in the log. Only the start of the
    // message is compared, since the folder or the statement may follow. What is not a select, and
    // a second statement after a select, get the same refusal.
    const struct
    {
        const char *Statement;
        const char *Error;
    } refused[] = {
        {"select * from customers join nosuch on 1", "Error: There is no dBASE table nosuch in the folder "},
        {"select * from ../elsewhere", "Error: near \".\": syntax error in: select * from ../elsewhere"},
        {"select nosuchcolumn from customers", "Error: no such column: nosuchcolumn in: "},
        {"create table t(a)", "Error: The dBASE reader runs one select statement, not: create table t(a)"},
        {"select 1; select 2", "Error: The dBASE reader runs one select statement, not: "},
        {"create virtual table t using dbf('/etc/passwd')",
         "Error: The dBASE reader runs one select statement"},
        {"attach database 'other.db' as other", "Error: The dBASE reader runs one select statement"},
    };
    for (const auto &c : refused) {
        QString error;
        EXPECT_TRUE(Read(QString::fromUtf8(c.Statement), &error).isEmpty()) << c.Statement;
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.Error))) << error.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(Dir + QStringLiteral("/other.db")));
    // The damaged memos, where a statement takes them.
    try {
        // The where clause leaves two orders, both with pointer 99. The memo file is one block of
        // 512 bytes, so taking the first of them must raise while the rows are read.
        Read(QStringLiteral("select note from \"my orders\" where paid"));
        ADD_FAILURE() << "no error";
    } catch (const EZelError &e) {
        EXPECT_TRUE(
            e.message().contains(QLatin1String("points to memo block 99 beyond the end of its memo file")))
            << e.message().toStdString();
    }
}

namespace {

// Binary fields hold their numbers as bytes, not as digits. The cast to unsigned keeps the bit
// pattern, so -7 is stored in two's complement.
QByteArray Int32(qint32 Value)
{
    QByteArray b(4, '\0');
    PutUInt32(b, 0, quint32(Value));
    return b;
}

// The low half goes first, as the little-endian table file has it. The shift keeps the sign: -1
// gives 0xFFFFFFFF in both halves.
QByteArray Int64(qint64 Value)
{
    return Int32(qint32(Value & 0xFFFFFFFF)) + Int32(qint32(Value >> 32));
}

// The bits of the number are copied unchanged and then written by Int64, so the order of the bytes
// comes from the same place as for whole numbers.
QByteArray Double(double Value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &Value, sizeof bits);
    return Int64(qint64(bits));
}

// A Visual FoxPro date and time: the Julian day and the milliseconds since midnight.
QByteArray Stamp(const QDate &Date, qint32 Ms)
{
    // Two numbers of four bytes fill the eight of a T field. 37800250 ms are 10:30:00.250, as the
    // first record of the test below expects.
    return Int32(qint32(Date.toJulianDay())) + Int32(Ms);
}

} // namespace

TEST_F(DbfReaderTest, ReadsTheFieldTypesOfVisualFoxPro)
{
    TDbfTestTable t;
    t.Version = 0x30;
    // PRICE is a whole number of ten-thousandths: 12345678 reads as 1234.5678 and -1 as -0.0001.
    // NICK is a text of varying length. With its length bit set, the last byte holds the length:
    // "An", three zeros and 2 give "An". With the bit clear the text fills all six bytes, as
    // "Carlos" does. The null bit makes Bo's NICK null whatever its bytes are. A STAMP of zeros
    // and a memo pointer of 0 are null too.
    t.Fields = {
        {"NAME", 'C', 6},  {"QTY", 'I', 4},  {"PRICE", 'Y', 8},         {"RATE", 'B', 8},
        {"STAMP", 'T', 8}, {"NOTE", 'M', 4}, {"NICK", 'V', 6, 0, 0x02}, {"_NullFlags", '0', 1, 0, 0x05}};
    // NICK's length bit is bit 0 of the null flags, its null bit bit 1.
    t.Records = {{QByteArray("Ann   ") + Int32(12) + Int64(12345678) + Double(0.125) +
                  Stamp(QDate(2024, 1, 31), 37800250) + Int32(8) + QByteArray("An\0\0\0\x02", 6) + "\x01"},
                 {QByteArray("Gone  ") + Int32(1) + Int64(1) + Double(1) + Stamp(QDate(2024, 1, 1), 0) +
                      Int32(0) + "Gone  " + QByteArray(1, '\0'),
                  true},
                 {QByteArray("Bo    ") + Int32(-7) + Int64(-1) + Double(2.5) + Stamp(QDate(2024, 2, 1), 0) +
                  Int32(0) + "      " + "\x02"},
                 {QByteArray("      ") + Int32(0) + Int64(0) + Double(0) + QByteArray(8, '\0') + Int32(0) +
                  "Carlos" + QByteArray(1, '\0')}};
    Write(QStringLiteral("vfp.DBF"), t.Bytes());
    // The memo file: its block size (64) big-endian at byte 6; block 8 holds a text memo.
    QByteArray memo(512, '\0');
    memo[7] = 64;
    // NOTE's pointer 8 leads to byte 8 * 64 = 512, where this block is appended. Its head is two
    // big-endian numbers, the 1 that marks a text and the length 5; unlike in dBASE IV the length
    // counts the text alone.
    memo += QByteArray("\0\0\0\x01\0\0\0\x05", 8) + "hello";
    Write(QStringLiteral("vfp.FPT"), memo);
    EXPECT_EQ(Read(QStringLiteral("select * from vfp")),
              (QStringList{QStringLiteral("Ann|12|1234.5678|0.125|2024-01-31 10:30:00.250|hello|An"),
                           QStringLiteral("Bo|-7|-0.0001|2.5|2024-02-01 00:00:00.000|<null>|<null>"),
                           QStringLiteral("|0|0|0|<null>|<null>|Carlos")}));
    // Dates and times compare with the escapes' timestamps, a midnight as its date.
    EXPECT_EQ(Read(QStringLiteral("select name from vfp where stamp >= {ts '2024-02-01 00:00:00'}")),
              QStringList{QStringLiteral("Bo")});
    // Bo's stamp is a midnight and so equals the plain date. Ann's ends in .250 and lies one
    // millisecond below the bound. The record with a null stamp matches neither condition.
    EXPECT_EQ(Read(QStringLiteral("select name from vfp where stamp = {d '2024-02-01'} or stamp < "
                                  "{ts '2024-01-31 10:30:00.251'} order by 1")),
              (QStringList{QStringLiteral("Ann"), QStringLiteral("Bo")}));

    // Read gives back only the rows, so the field descriptions need a reader of their own.
    TDbfReader reader;
    TReaderConnection c;
    c.Directory = Dir;
    reader.setConnection(c);
    reader.setStatement(QStringLiteral("select * from vfp"));
    ASSERT_TRUE(reader.Prepare());
    // The null flags are no column.
    ASSERT_EQ(reader.FieldDescs.size(), 7u);
    const struct
    {
        const char *DataType;
        SQLSMALLINT SqlType;
    } described[] = {{"CHAR", SQL_VARCHAR},   {"INTEGER", SQL_INTEGER},         {"CURRENCY", SQL_DOUBLE},
                     {"DOUBLE", SQL_DOUBLE},  {"DATETIME", SQL_TYPE_TIMESTAMP}, {"MEMO", SQL_LONGVARCHAR},
                     {"VARCHAR", SQL_VARCHAR}};
    // Runs over the reader's list but also indexes the seven expected entries; the ASSERT on the
    // size above keeps both in step.
    for (size_t i = 0; i < reader.FieldDescs.size(); ++i) {
        EXPECT_EQ(reader.FieldDescs[i].DataType, QLatin1String(described[i].DataType));
        EXPECT_EQ(reader.FieldDescs[i].ODBCDataType, described[i].SqlType) << described[i].DataType;
    }
}

// The refusal hangs on the field a statement takes, not on its value: DOC is blank and LOGO is 0,
// yet even "doc is null" must fail. A statement that takes only the ID reads the same tables
// without complaint, although no memo file is written for either.
TEST_F(DbfReaderTest, ObjectsThatCannotBeReadFailNamingTheField)
{
    // dBASE 5's binary and OLE objects, Visual FoxPro's general field (with autoincrement: 0x31).
    TDbfTestTable five;
    five.Fields = {{"ID", 'N', 2}, {"PIC", 'B', 10}, {"DOC", 'G', 10}};
    five.Records = {{QByteArray(" 1") + "         1" + "          "}};
    Write(QStringLiteral("five.dbf"), five.Bytes());
    TDbfTestTable fox;
    fox.Version = 0x31;
    fox.Fields = {{"ID", 'I', 4}, {"LOGO", 'G', 4}};
    fox.Records = {{Int32(1) + Int32(0)}};
    Write(QStringLiteral("fox.dbf"), fox.Bytes());
    const struct
    {
        const char *Statement;
        QStringList Rows;
    } cases[] = {
        {"select id from five", {"1"}},
        {"select id from fox", {"1"}},
        {"select * from five",
         {"error: The dBASE file " + Dir +
          "/five.dbf has field PIC of type B (a binary object), which cannot be read: leave it out of the "
          "statement"}},
        {"select doc is null from five",
         {"error: The dBASE file " + Dir +
          "/five.dbf has field DOC of type G (an OLE object), which cannot be read: leave it out of the "
          "statement"}},
        {"select logo from fox",
         {"error: The dBASE file " + Dir +
          "/fox.dbf has field LOGO of type G (an OLE object), which cannot be read: "
          "leave it out of the statement"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Outcome(QString::fromUtf8(c.Statement)), c.Rows) << c.Statement;
}

TEST_F(DbfReaderTest, TranslatesTheOdbcEscapesAndScalarFunctions)
{
    TDbfTestTable people;
    people.Fields = {{"ID", 'N', 3}, {"NAME", 'C', 8}, {"BORN", 'D', 8}};
    // The 0xC4 gives a letter beyond ASCII for the case functions, and the blank date of the third
    // record a null for the date functions and comparisons.
    people.Records = {{QByteArray("  1") + "\xC4nne    " + "19900115"},
                      {QByteArray("  2") + "bob     " + "20000229"},
                      {QByteArray("  3") + "Cy      " + "        "}};
    Write(QStringLiteral("people.dbf"), people.Bytes());
    // Values worth checking when a translation changes: a timestamp at midnight becomes the plain
    // date and .500 becomes .5, so that it compares with the texts of the date fields. LENGTH
    // leaves out the blanks at the end, 2 for 'ab  '. LOCATE starts at position 3 and still counts
    // from the front, giving 4. CONCAT takes null as an empty text. INSERT replaces three
    // characters from the second: 'abcdef' becomes 'aXYef'.
    const struct
    {
        const char *Statement;
        // For 2000-02-29 the day of the year is 31 + 29 = 60 and Tuesday is day 3, as Sunday is 1.
        // Weeks start on Sunday too: 1 January, a Saturday, is week 1 alone, and 27 February opens
        // week 10. Converting '7.9' to an integer cuts it to 7. In the outer join only Cy, id 3,
        // has no partner with id 4. With '!' as escape the percent sign in 'b!%' is a plain
        // character, so bob does not match.
        QStringList Rows;
    } cases[] = {
        {"select id from people where born = {d '2000-02-29'}", {"2"}},
        {"select id from people where born >= {ts '1990-01-15 00:00:00'} order by id", {"1", "2"}},
        {"select id from people where born < {ts '1990-01-15 00:00:00.001'}", {"1"}},
        {"select {ts '2024-01-31 10:00:00.500'}, {t '10:00:00'}, {ts '2024-01-31 00:00:00.000'}",
         {"2024-01-31 10:00:00.5|10:00:00|2024-01-31"}},
        {"select {fn UCASE(name)}, {fn LCASE(name)} from people.dbf where id = 1", {"ÄNNE|änne"}},
        {"select { FN ucase ( name ) } from PEOPLE.DBF p where p.id = 2", {"BOB"}},
        {"select {fn CONCAT({fn LEFT(name, 2)}, '-')}, {fn CONCAT(null, 'x')} from people where id = 2",
         {"bo-|x"}},
        {"select {fn LENGTH('ab  ')}, {fn LOCATE('b', 'abcb', 3)}, {fn SUBSTRING('abcdef', 2, 3)}, "
         "{fn RIGHT('abc', 0)}, {fn RIGHT('abc', 2)}, {fn INSERT('abcdef', 2, 3, 'XY')}, {fn REPEAT('ab', "
         "2)}, "
         "'<' || {fn SPACE(2)} || '>', {fn LTRIM('  a')}, {fn ASCII('A')}, {fn CHAR(66)}",
         {"2|4|bcd||bc|aXYef|abab|<  >|a|65|B"}},
        {"select {fn YEAR(born)}, {fn MONTH(born)}, {fn DAYOFMONTH(born)}, {fn DAYOFWEEK(born)}, "
         "{fn DAYOFYEAR(born)}, {fn QUARTER(born)}, {fn WEEK(born)}, {fn MONTHNAME(born)}, {fn "
         "DAYNAME(born)} "
         "from people where id = 2",
         {"2000|2|29|3|60|1|10|February|Tuesday"}},
        {"select {fn HOUR({ts '2024-01-31 10:20:30'})}, {fn MINUTE('10:20:30')}, {fn SECOND({t "
         "'10:20:30'})}, "
         "{fn YEAR(born)} is null from people where id = 3",
         {"10|20|30|1"}},
        {"select {fn MOD(7, 3)}, {fn FLOOR(-1.5)}, {fn CEILING(1.2)}, {fn POWER(2, 10)}, {fn SIGN(-3)}, "
         "{fn ABS(-2)}, {fn SQRT(16)}, {fn LOG({fn EXP(1)})}, {fn RAND(7)} = {fn RAND(7)}",
         {"1|-2|2|1024|-1|2|4|1|1"}},
        {"select {fn CONVERT(id, SQL_VARCHAR)} || 'x', {fn CONVERT('12.5', SQL_DOUBLE)}, "
         "{fn CONVERT(born, SQL_TIMESTAMP)}, {fn CONVERT('7.9', SQL_INTEGER)} from people where id = 2",
         {"2x|12.5|2000-02-29|7"}},
        {"select {fn CURDATE()} = date('now', 'localtime') or {fn CURDATE()} = date('now')", {"1"}},
        {"select p.name from {oj people p left outer join people q on q.id = p.id + 1} where q.id is null",
         {"Cy"}},
        {"select name from people where name like 'b!%' {escape '!'} or name like 'C%'", {"Cy"}},
        // Texts, quoted names and comments keep their braces.
        {"select '{fn UCASE(x)}' /* {d 'x'} */, \"{ts\" from (select 1 as \"{ts\") -- {oj",
         {"{fn UCASE(x)}|1"}},
        // A table named with its extension, also where a comma lists it.
        {"select count(*) from people.dbf a, people.DBF b where a.id = b.id", {"3"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Outcome(QString::fromUtf8(c.Statement)), c.Rows) << c.Statement;

    // The escapes are checked before anything is run: the number of arguments, the closing brace,
    // the quotes around a value and the calendar, in which 30 February does not exist. The message
    // names the escape or function at fault.
    const struct
    {
        const char *Statement;
        const char *Error;
    } refused[] = {
        {"select {fn NOSUCH(1)}", "The ODBC function NOSUCH is not one the dBASE driver offers"},
        {"select {fn LEFT('a')}", "The ODBC function LEFT takes 2 arguments, not 1"},
        {"select {fn LOCATE('a')}", "The ODBC function LOCATE takes 2 or 3 arguments, not 1"},
        {"select {d '2024-02-30'}", "The ODBC escape {d '2024-02-30'} holds no valid date (YYYY-MM-DD)"},
        {"select {ts '2024-01-31'}", "holds no valid timestamp (YYYY-MM-DD HH:MM:SS)"},
        {"select {d 20240131}", "The ODBC escape {d 20240131 holds no quoted value"},
        {"select {fn UCASE(name) from people", "The ODBC escape {fn UCASE(name) is not closed with \"}\""},
        {"select {oj people", "is not closed with \"}\""},
        {"select {guid '0'}", "The ODBC escape {guid"},
        {"select {fn CONVERT(1, SQL_BINARY)}", "The ODBC function CONVERT cannot give the type SQL_BINARY"},
        {"{call proc(1)}", "The dBASE reader runs one select statement, not a procedure call"},
        {"select * from nosuch.dbf", "There is no dBASE table nosuch in the folder"},
    };
    for (const auto &c : refused) {
        const QStringList outcome = Outcome(QString::fromUtf8(c.Statement));
        // Must hold before front() is used; a statement that wrongly succeeded with one row is
        // caught by the "error: " below.
        ASSERT_EQ(outcome.size(), 1) << c.Statement;
        EXPECT_TRUE(outcome.front().startsWith(QStringLiteral("error: ")) &&
                    outcome.front().contains(QString::fromUtf8(c.Error)))
            << outcome.front().toStdString();
    }
}

TEST_F(DbfReaderTest, ValuesAndMemoryAreHeldToTheirLimits)
{
    // The cases below count on the memory limit and on DbfHeapInUse; without the budget in force
    // they would prove nothing, so the test stops here.
    ASSERT_TRUE(DbfHeapBudgetInForce());
    TDbfTestTable t;
    t.Version = 0x8B;
    t.Fields = {{"NOTE", 'M', 10}};
    t.Records = {{"         1"}};
    Write(QStringLiteral("big.dbf"), t.Bytes());
    // A dBASE IV memo one character longer than the longest value (two bytes a character).
    QByteArray memo(512, '\0');
    QByteArray block("\xFF\xFF\x08\x00", 4);
    block += QByteArray(4, '\0');
    // The length takes in the 8 bytes of the block's head. The text has 16 MiB / 2 + 1 = 8388609
    // characters, one more than the 8388608 named in the expected message. The memo header holds
    // only zeros and thus no block size; pointer 1 must still lead to byte 512.
    PutUInt32(block, 4, quint32(8 + kMaxValueLength / 2 + 1));
    memo += block + QByteArray(kMaxValueLength / 2 + 1, 'm');
    Write(QStringLiteral("big.dbt"), memo);
    EXPECT_EQ(Read(QStringLiteral("select 1 from big")), QStringList{QStringLiteral("1")});
    // Measured after a first statement has run to its end, so memory that stays in use from that
    // statement already belongs to the baseline.
    const qint64 before = DbfHeapInUse();

    const QString tooLong =
        QStringLiteral("A value of the dBASE statement would be longer than 16 MiB, the longest value the "
                       "program takes: ");
    // Twenty values of 16 MB each in SQLite's UTF-16.
    QStringList columns;
    // Each value takes 8,000,000 * 2 = 16,000,000 bytes and stays below the 16,777,216 of the
    // longest value. Twenty together need 320,000,000 bytes, more than the 268,435,456 of 256 MiB,
    // so only the limit on the whole statement can stop them.
    for (int i = 0; i < 20; ++i)
        columns << QStringLiteral("printf('%.*c', 8000000, 'x')");
    const QString wide = QStringLiteral("select ") + columns.join(QStringLiteral(", "));
    // The format case sits right at the edge: REPEAT gives 4194304 * 2 = 8388608 characters,
    // exactly the longest value, and the added 'x' goes one beyond. The same REPEAT without the
    // 'x' must pass at the end of the test.
    const struct
    {
        QString Statement;
        QString Error;
    } cases[] = {
        {"select randomblob(1000000000)", tooLong},
        {"select printf('%.*c', 1000000000, 'x')", tooLong},
        {"select format('%s%s', {fn REPEAT('ab', 4194304)}, 'x')", tooLong},
        {"select zeroblob(1000000000)", tooLong},
        {"select {fn REPEAT('ab', 1000000000)}", tooLong},
        {"select {fn SPACE(2000000000)}", tooLong},
        {"select length(note) from big", "The dBASE file " + Dir +
                                             "/big.dbf has field NOTE of type M in record 1 holding a memo "
                                             "of 8388609 characters, longer than "
                                             "the longest value (16 MiB, 8388608 characters)"},
        {wide, "The dBASE statement needs more than 256 MiB of memory, the most it may hold: "},
    };
    for (const auto &c : cases) {
        // The reader lives only inside this call, so everything it held must be released before
        // the memory in use is compared with the baseline.
        const QStringList outcome = Outcome(c.Statement);
        ASSERT_EQ(outcome.size(), 1) << c.Statement.toStdString();
        EXPECT_TRUE(outcome.front().startsWith(QStringLiteral("error: ") + c.Error))
            << outcome.front().left(300).toStdString();
        // What a failed statement held is given back.
        EXPECT_EQ(DbfHeapInUse(), before) << c.Statement.toStdString();
    }
    // Values up to the longest pass.
    EXPECT_EQ(Read(QStringLiteral(
                  "select length({fn REPEAT('ab', 4194304)}), length(printf('%.*c', 8000000, 'x'))")),
              QStringList{QStringLiteral("8388608|8000000")});
}

} // namespace
