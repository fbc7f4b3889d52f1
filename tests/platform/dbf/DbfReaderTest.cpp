// The dBASE reader against byte-level table files: every field type, deleted records, memo files
// of both dBASE versions, and damaged files that must fail with a clear error.

#include "platform/dbf/DbfReader.h"

#include "foundation/ZelException.h"
#include "support/DbfFixture.h"
#include "support/QStringPrinter.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sql.h>
#include <sqlext.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

class DbfReaderTest : public testing::Test
{
protected:
    void SetUp() override { Dir = test::makeTempDir(); }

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
        TDbfReader reader;
        TReaderConnection c;
        c.Directory = Dir;
        reader.setConnection(c);
        reader.setStatement(Statement);
        QString logged;
        reader.setOnWriteToLog(
            [&](const TLogMessage &M) { logged = M.Status + QStringLiteral(": ") + M.MessageText; });
        QStringList rows;
        if (!reader.Prepare()) {
            if (Error)
                *Error = logged;
            return rows;
        }
        TTrValues row;
        while (reader.ReadRecord(row)) {
            QStringList values;
            for (const TTrValue &v : row)
                values << (v.ValueIsNull ? QStringLiteral("<null>") : v.StrValue);
            rows << values.join(QLatin1Char('|'));
        }
        reader.Finish();
        return rows;
    }

    QString Dir;
};

TEST_F(DbfReaderTest, ReadsEveryFieldTypeAndSkipsDeletedRecords)
{
    TDbfTestTable t;
    t.Fields = {{"NAME", 'C', 6},    {"QTY", 'N', 5}, {"PRICE", 'N', 7, 2},
                {"RATE", 'F', 6, 3}, {"DUE", 'D', 8}, {"OK", 'L', 1}};
    t.Records = {{QByteArray("Ann   ") + "   12" + "  -3.50" + " 0.125" + "20240229" + "T"},
                 {QByteArray("Gone  ") + "    1" + "   1.00" + " 1.000" + "20240101" + "F", true},
                 {QByteArray("\xC4rger ") + "     " + "       " + "      " + "        " + "?"},
                 {QByteArray("      ") + "    0" + "   0.00" + " 0.000" + "00000000" + "n"}};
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
    Write(QStringLiteral("t.dbf"), t.Bytes());
    TDbfReader reader;
    TReaderConnection c;
    c.Directory = Dir;
    reader.setConnection(c);
    reader.setStatement(QStringLiteral("select * from t"));
    ASSERT_TRUE(reader.Prepare());
    ASSERT_EQ(reader.FieldDescs.size(), 3u);
    // As the dBASE ODBC driver describes them: a numeric field is a double of precision 15, scale 0.
    const TODBCFieldDesc &name = reader.FieldDescs[0];
    EXPECT_EQ(name.DataType, QStringLiteral("CHAR"));
    EXPECT_EQ(name.ODBCDataType, SQL_VARCHAR);
    EXPECT_EQ(name.Length, 6);
    const TODBCFieldDesc &price = reader.FieldDescs[1];
    EXPECT_EQ(price.FieldNo, 2);
    EXPECT_EQ(price.FieldName, QStringLiteral("PRICE"));
    EXPECT_EQ(price.DataType, QStringLiteral("NUMERIC"));
    EXPECT_EQ(price.ODBCDataType, SQL_DOUBLE);
    EXPECT_EQ(price.Precision, 15);
    EXPECT_EQ(price.Scale, 0);
    EXPECT_EQ(reader.FieldDescs[2].DataType, QStringLiteral("DATE"));
    EXPECT_EQ(reader.FieldDescs[2].ODBCDataType, SQL_TYPE_DATE);
    TTrValues row;
    EXPECT_FALSE(reader.ReadRecord(row));
}

TEST_F(DbfReaderTest, ReadsMemosOfBothVersions)
{
    // dBASE III: 512-byte blocks, the text ends with 0x1A 0x1A.
    TDbfTestTable three;
    three.Version = 0x83;
    three.Fields = {{"ID", 'N', 2}, {"NOTE", 'M', 10}};
    three.Records = {{QByteArray(" 1") + "         1"}, {QByteArray(" 2") + "          "}};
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
    PutUInt16(memo4, 20, 32);
    QByteArray block("\xFF\xFF\x08\x00", 4);
    block += QByteArray(4, '\0');
    PutUInt32(block, 4, 8 + 5);
    block += "h\x1A"
             "llo";
    memo4 += block;
    Write(QStringLiteral("four.dbf"), four.Bytes());
    Write(QStringLiteral("four.dbt"), memo4);
    EXPECT_EQ(Read(QStringLiteral("select * from four")), QStringList{QStringLiteral("h\x1Allo")});
}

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
    truncated.CutTo = fileSize - 4;
    TDbfTestTable header = good;
    header.CutTo = 20;
    TDbfTestTable noEnd = good;
    noEnd.CutTo = 64;
    TDbfTestTable foxPro = good;
    foxPro.Version = 0x30;
    TDbfTestTable odd = good;
    odd.Fields = {{"PIC", 'G', 10}};
    odd.Records.clear();
    const Case cases[] = {
        {"more rows", moreRows, "claims 3 records of 5 bytes but holds only 2"},
        {"wider records", widerRecords, "claims 2 records of 40 bytes but holds only 0"},
        {"narrow records", narrowRecords, "has fields of 4 bytes that do not fit its records of 3 bytes"},
        {"truncated", truncated, "claims 2 records of 5 bytes but holds only 1"},
        {"header", header, "is shorter than a dBASE header (20 bytes)"},
        {"descriptors", noEnd, "claims a header of 65 bytes but holds 64"},
        {"version", foxPro, "is no dBASE III or IV table (version byte 0x30)"},
        {"type", odd, "has field PIC of type G"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Label);
        Write(QStringLiteral("bad.dbf"), c.T.Bytes());
        QString error;
        EXPECT_TRUE(Read(QStringLiteral("select * from bad"), &error).isEmpty());
        EXPECT_TRUE(
            error.startsWith(QStringLiteral("Error: The dBASE file ") + Dir + QStringLiteral("/bad.dbf ")))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.Fault))) << error.toStdString();
    }
}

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
    Write(QStringLiteral("my orders.dbf"), orders.Bytes());
    Write(QStringLiteral("my orders.dbt"), QByteArray(512, '\0'));
    EXPECT_EQ(DbfTableNames(Dir), (QStringList{"Customers", "\"my orders\""}));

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
        Read(QStringLiteral("select note from \"my orders\" where paid"));
        ADD_FAILURE() << "no error";
    } catch (const EZelError &e) {
        EXPECT_TRUE(
            e.message().contains(QLatin1String("points to memo block 99 beyond the end of its memo file")))
            << e.message().toStdString();
    }
}

} // namespace
