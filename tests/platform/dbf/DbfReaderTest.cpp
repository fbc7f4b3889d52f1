// The dBASE reader against byte-level table files: every field type, deleted records, memo files
// of both dBASE versions, and damaged files that must fail with a clear error.

#include "platform/dbf/DbfReader.h"

#include "foundation/ZelException.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace ferrolin;

namespace {

struct Field
{
    const char *Name;
    char Type;
    int Length;
    int Decimals = 0;
};

struct Record
{
    QByteArray Values; // the fields' bytes one after the other
    bool Deleted = false;
};

void PutUInt32(QByteArray &Bytes, qsizetype At, quint32 Value)
{
    for (int i = 0; i < 4; ++i)
        Bytes[At + i] = char(Value >> (8 * i) & 0xFF);
}

void PutUInt16(QByteArray &Bytes, qsizetype At, quint16 Value)
{
    Bytes[At] = char(Value & 0xFF);
    Bytes[At + 1] = char(Value >> 8);
}

// A table file as a dBASE program writes it; the overrides falsify the header's counts.
struct Table
{
    unsigned char Version = 0x03;
    std::vector<Field> Fields;
    std::vector<Record> Records;
    int ClaimedRecords = -1;
    int ClaimedRecordLength = -1;
    qsizetype CutTo = -1;

    QByteArray Bytes() const
    {
        int recordLength = 1;
        for (const Field &f : Fields)
            recordLength += f.Length;
        const int headerLength = 32 + 32 * int(Fields.size()) + 1;
        QByteArray b(32, '\0');
        b[0] = char(Version);
        b[1] = char(124);
        b[2] = 5;
        b[3] = 17;
        PutUInt32(b, 4, quint32(ClaimedRecords >= 0 ? ClaimedRecords : int(Records.size())));
        PutUInt16(b, 8, quint16(headerLength));
        PutUInt16(b, 10, quint16(ClaimedRecordLength >= 0 ? ClaimedRecordLength : recordLength));
        for (const Field &f : Fields) {
            QByteArray d(32, '\0');
            d.replace(0, int(qstrlen(f.Name)), f.Name);
            d[11] = f.Type;
            d[16] = char(f.Length);
            d[17] = char(f.Decimals);
            b += d;
        }
        b += char(0x0D);
        for (const Record &r : Records) {
            b += r.Deleted ? '*' : ' ';
            b += r.Values;
        }
        b += char(0x1A);
        return CutTo >= 0 ? b.left(CutTo) : b;
    }
};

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
    Table t;
    t.Fields = {{"NAME", 'C', 6},    {"QTY", 'N', 5}, {"PRICE", 'N', 7, 2},
                {"RATE", 'F', 6, 3}, {"DUE", 'D', 8}, {"OK", 'L', 1}};
    t.Records = {{QByteArray("Ann   ") + "   12" + "  -3.50" + " 0.125" + "20240229" + "T"},
                 {QByteArray("Gone  ") + "    1" + "   1.00" + " 1.000" + "20240101" + "F", true},
                 {QByteArray("\xC4rger ") + "     " + "       " + "      " + "        " + "?"},
                 {QByteArray("      ") + "    0" + "   0.00" + " 0.000" + "00000000" + "n"}};
    Write(QStringLiteral("Orders.DBF"), t.Bytes());
    EXPECT_EQ(Read(QStringLiteral("select * from orders")),
              (QStringList{QStringLiteral("Ann|12|-3.50|0.125|2024-02-29 00:00:00.000|1"),
                           QStringLiteral("Ärger|<null>|<null>|<null>|<null>|<null>"),
                           QStringLiteral("|0|0.00|0.000|<null>|0")}));
    // The counts the reader builds around a table and around its select statement skip the deleted.
    EXPECT_EQ(Read(QStringLiteral("select count(*) as rec_count from ORDERS")),
              QStringList{QStringLiteral("3")});
    EXPECT_EQ(Read(QStringLiteral("select count(*) as rec_count from  (select * from \"orders.dbf\") a")),
              QStringList{QStringLiteral("3")});
}

TEST_F(DbfReaderTest, DescribesTheFields)
{
    Table t;
    t.Fields = {{"NAME", 'C', 6}, {"PRICE", 'N', 7, 2}, {"DUE", 'D', 8}};
    Write(QStringLiteral("t.dbf"), t.Bytes());
    TDbfReader reader;
    TReaderConnection c;
    c.Directory = Dir;
    reader.setConnection(c);
    reader.setStatement(QStringLiteral("select * from t"));
    ASSERT_TRUE(reader.Prepare());
    ASSERT_EQ(reader.FieldDescs.size(), 3u);
    const TODBCFieldDesc &price = reader.FieldDescs[1];
    EXPECT_EQ(price.FieldNo, 2);
    EXPECT_EQ(price.FieldName, QStringLiteral("PRICE"));
    EXPECT_EQ(price.DataType, QStringLiteral("NUMERIC"));
    EXPECT_EQ(price.Length, 7);
    EXPECT_EQ(price.Scale, 2);
    EXPECT_EQ(reader.FieldDescs[2].DataType, QStringLiteral("DATE"));
    TTrValues row;
    EXPECT_FALSE(reader.ReadRecord(row));
}

TEST_F(DbfReaderTest, ReadsMemosOfBothVersions)
{
    // dBASE III: 512-byte blocks, the text ends with 0x1A 0x1A.
    Table three;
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
    Table four;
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
    Table good;
    good.Fields = {{"NAME", 'C', 4}};
    good.Records = {{"abcd"}, {"efgh"}};
    const int fileSize = int(good.Bytes().size());

    struct Case
    {
        const char *Label;
        Table T;
        const char *Fault;
    };
    Table moreRows = good;
    moreRows.ClaimedRecords = 3;
    Table widerRecords = good;
    widerRecords.ClaimedRecordLength = 40;
    Table narrowRecords = good;
    narrowRecords.ClaimedRecordLength = 3;
    Table truncated = good;
    truncated.CutTo = fileSize - 4;
    Table header = good;
    header.CutTo = 20;
    Table noEnd = good;
    noEnd.CutTo = 64;
    Table foxPro = good;
    foxPro.Version = 0x30;
    Table odd = good;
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
    Table t;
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

TEST_F(DbfReaderTest, AnswersOnlyWholeTablesOfItsFolder)
{
    Table t;
    t.Fields = {{"A", 'C', 1}};
    t.Records = {{"x"}};
    Write(QStringLiteral("my orders.dbf"), t.Bytes());
    EXPECT_EQ(Read(QStringLiteral("SELECT * FROM \"my orders\"")), QStringList{QStringLiteral("x")});
    EXPECT_EQ(Read(QStringLiteral("select * from [MY ORDERS];")), QStringList{QStringLiteral("x")});
    EXPECT_EQ(DbfTableNames(Dir), QStringList{QStringLiteral("\"my orders\"")});
    QString error;
    Read(QStringLiteral("select a from x where a = 1"), &error);
    EXPECT_EQ(error,
              QStringLiteral("Error: The dBASE reader reads whole tables only (select * from TABLE), not: "
                             "select a from x where a = 1"));
    Read(QStringLiteral("select * from ../elsewhere"), &error);
    EXPECT_TRUE(
        error.startsWith(QStringLiteral("Error: There is no dBASE table ../elsewhere in the folder")));
}

} // namespace
