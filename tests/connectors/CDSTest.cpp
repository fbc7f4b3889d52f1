/*
 * Tests the Clarion table reader and writer against files built byte by byte in a temporary
 * folder. Each test describes a table in a ClarionTableSpec, has the fixture write it out, opens
 * it with TClarionDataSet and compares texts, field definitions or error messages. The writing
 * tests open the file again with a second object or after Close, so they check what reached the
 * disk and not what the first object remembers. The last test goes the other way and lets the data
 * set create the file itself.
 */
#include "connectors/CDS.h"

#include "support/FormatFixtures.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "support/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Gives each test a temporary folder and fixed regional settings, plus helpers to write a table,
// read it through the cursor and fetch the message of a failing Open.
class CDSTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Expected texts such as "-12.34" and an accented e from the byte E9 depend on the number
        // format and code page, so both are set before each test instead of being taken from the
        // machine.
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        QString error;
        SetAnsiCodePage(QStringLiteral("Windows-1252"), error);
    }

    QString Write(const ClarionTableSpec &Spec, const QString &Name = QStringLiteral("CUSTOMER.DAT"))
    {
        const QString path = Dir + QLatin1Char('/') + Name;
        WriteBytes(path, ClarionFile(Spec));
        return path;
    }

    // Every record the cursor visits, each field as text.
    static std::vector<QStringList> ReadAll(TClarionDataSet &Table)
    {
        std::vector<QStringList> rows;
        // Uses the cursor as a caller would, so records it passes over are missing from the
        // result. The cursor is left at the end, and a test that reads on has to move it first.
        for (Table.First(); !Table.Eof(); Table.Next()) {
            QStringList row;
            for (int i = 0; i < int(Table.FieldDefs.size()); ++i)
                row << Table.FieldText(i);
            rows.push_back(row);
        }
        return rows;
    }

    // Returns the message of a failing Open and also checks that the table is left inactive. A
    // table that opens gives an empty string, which fails the callers' search for a message.
    static QString OpenError(const QString &Name)
    {
        TClarionDataSet table;
        table.TableName = Name;
        try {
            table.Open();
        } catch (const EZelError &error) {
            EXPECT_FALSE(table.Active());
            return error.message();
        }
        return QString();
    }

    QString Dir = makeTempDir();
};

// One field of each kind: a number, a date by its picture, a number whose name holds "DAT", a real,
// a text, a picture text, a byte, a short, two decimals, a group.
ClarionTableSpec KindsTable()
{
    ClarionTableSpec spec;
    spec.Pictures = {QStringLiteral("@N9"), QStringLiteral("@D6")};
    // The first two numbers are the offset and length in the record, the next two the digits
    // before and after the decimal point, and the last one a picture counted from 1. BORN
    // therefore uses "@D6" and UPDATED "@N9". The group spans the 39 bytes of all the other
    // fields.
    spec.Fields = {
        {cftLong, "CUS:ID", 0, 4},
        {cftLong, "CUS:BORN", 4, 4, 0, 0, 2},
        {cftLong, "CUS:UPDATED", 8, 4, 0, 0, 1},
        {cftReal, "CUS:RATE", 12, 8, 0, 2},
        {cftString, "CUS:NAME", 20, 6},
        {cftPicture, "CUS:CODE", 26, 3},
        {cftByte, "CUS:FLAGS", 29, 1},
        {cftShort, "CUS:DELTA", 30, 2},
        {cftDecimal, "CUS:AMOUNT", 32, 3, 3, 2},
        {cftDecimal, "CUS:TOTAL", 35, 4, 5, 2},
        {cftGroup, "CUS:ALL", 0, 39},
    };
    auto record = [](qint32 Id, qint32 Born, double Rate, const QByteArray &Name, QByteArray Amount,
                     QByteArray Total) {
        // The parts follow the field offsets without gaps, 4+4+4+8+6+3+1+2+3+4 = 39 bytes, so a
        // changed field length has to be changed here too.
        return TBytes()
            .I32(Id)
            .I32(Born)
            .I32(36161)
            .F64(Rate)
            .Fixed(Name, 6)
            .Fixed("AB", 3)
            .U8(200)
            .Put<qint16>(-5)
            .Raw(Amount)
            .Raw(Total)
            .Data;
    };
    // The first hex digit of a decimal is its sign, the rest are its digits: 101234 is -012.34,
    // 00012345 is 00123.45 and F9999999 is -99999.99, so both 1 and F mark a negative number.
    spec.Records = {
        record(1, 4, 0.25, "Jo", QByteArray::fromHex("101234"), QByteArray::fromHex("00012345")),
        record(2, 0, -1e20, "Caf\xE9", QByteArray::fromHex("000000"), QByteArray::fromHex("F9999999")),
    };
    return spec;
}

} // namespace

TEST_F(CDSTest, ReadsEveryFieldKind)
{
    TClarionDataSet table;
    table.TableName = Write(KindsTable());
    table.Open();
    EXPECT_EQ(table.RecordCount(), 2);
    // The file's own count includes the group; the field definitions compared below leave it out
    // and number 10.
    EXPECT_EQ(table.CDSFieldCount(), 11);

    struct Def
    {
        const char *Name;
        TFieldType Type;
        int Size;
        int Precision;
    };
    // The names lose their "CUS:" prefix. A decimal has its decimal places as size and all its
    // digits as precision, so 3 and 2 digits become size 2, precision 5.
    const Def defs[] = {{"ID", ftInteger, 0, 0},      {"BORN", ftDate, 0, 0},
                        {"UPDATED", ftInteger, 0, 0}, {"RATE", ftFloat, 0, 2},
                        {"NAME", ftString, 6, 0},     {"CODE", ftString, 3, 0},
                        {"FLAGS", ftSmallint, 0, 0},  {"DELTA", ftSmallint, 0, 0},
                        {"AMOUNT", ftBCD, 2, 5},      {"TOTAL", ftBCD, 2, 7}};
    // An assertion that stops the test, because the loop below would index past the end of a
    // shorter list.
    ASSERT_EQ(table.FieldDefs.size(), std::size(defs));
    for (size_t i = 0; i < std::size(defs); ++i) {
        SCOPED_TRACE(defs[i].Name);
        EXPECT_EQ(table.FieldDefs[i].Name, QString::fromLatin1(defs[i].Name));
        EXPECT_EQ(table.FieldDefs[i].DataType, defs[i].Type);
        EXPECT_EQ(table.FieldDefs[i].Size, defs[i].Size);
        EXPECT_EQ(table.FieldDefs[i].Precision, defs[i].Precision);
    }
    // Day 4 reads as 1801-01-01 and day 0 as empty text, while UPDATED stays the plain number
    // 36161 because its picture is not a date.
    const std::vector<QStringList> expected = {
        {"1", "1801-01-01", "36161", "0.25", "Jo", "AB", "200", "-5", "-12.34", "123.45"},
        {"2", "", "36161", "-1E20", QStringLiteral("Caf\u00E9"), "AB", "200", "-5", "0", "-99999.99"},
    };
    EXPECT_EQ(ReadAll(table), expected);
    table.SetRecNo(2);
    EXPECT_FALSE(table.FieldHasValue(1)); // day 0 is no date
    EXPECT_TRUE(table.FieldHasValue(0));
}

TEST_F(CDSTest, DeletedRecordsArePassedOver)
{
    ClarionTableSpec spec;
    spec.Fields = {{cftString, "T:V", 0, 2}};
    spec.Records = {"a", "b", "c", "d"};
    // The records with 0x10 in their status, the second and the fourth, are the deleted ones; 0x02
    // alone does not hide a record.
    spec.Status = {0x02, 0x12, 0x02, 0x10};
    spec.NumDels = 2;
    TClarionDataSet table;
    table.TableName = Write(spec);
    table.Open();
    EXPECT_EQ(ReadAll(table), (std::vector<QStringList>{{"a"}, {"c"}}));
    EXPECT_EQ(table.DeletedRecordCount(), 2);
    // Going to a record by number reaches a deleted one that First and Next would pass over. Its
    // status 0x12 makes it both old and deleted.
    table.SetRecNo(2);
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_TRUE(table.IsRecordDeleted());
    EXPECT_TRUE(table.IsRecordOld());
    // The fourth record is deleted, so Last has to step back to the third.
    table.Last();
    EXPECT_EQ(table.FieldText(0), QStringLiteral("c"));

    ClarionTableSpec empty = spec;
    empty.Records.clear();
    TClarionDataSet none;
    none.TableName = Write(empty, QStringLiteral("EMPTY.DAT"));
    none.Open();
    // With no record to stand on, the cursor is at the end straight after Open and the record
    // number is 0.
    EXPECT_TRUE(none.Eof());
    EXPECT_EQ(none.RecNo(), 0);
}

TEST_F(CDSTest, UnreadableTablesAreRefused)
{
    ClarionTableSpec good;
    good.Fields = {{cftString, "T:V", 0, 2}};
    good.Records = {"a"};
    ClarionTableSpec wrongSignature = good;
    wrongSignature.Signature = 0x1234;
    ClarionTableSpec encrypted = good;
    encrypted.Attributes = ClarionEncrypted;
    // A record of length 7 has 2 bytes for fields after the 5 it starts with, as the length
    // checked in CreatedTablesReadBack shows. T:N at offset 2 would need 4 more.
    ClarionTableSpec outside = good;
    outside.Fields.push_back({cftLong, "T:N", 2, 4});
    outside.Records = {QByteArray(2, 'a')};
    outside.RecLen = 7;
    // Three bytes short, the only record is incomplete although the header still counts it.
    QByteArray truncated = ClarionFile(good);
    truncated.chop(3);
    // 100 bytes hold the 85 of the header but just 15 of the 27 that the first field descriptor
    // takes.
    QByteArray noDescriptors = ClarionFile(good).left(100);
    ClarionTableSpec keys = good;
    keys.NumKeys = 1;
    keys.Keys = QByteArray(1, char(200)) + QByteArray(18, '\0'); // 200 components that are not there
    keys.Records.clear();

    // Two bytes are too few for a header, and this is reported like a wrong signature.
    const QString shortFile = Dir + QStringLiteral("/SHORT.DAT");
    WriteBytes(shortFile, "C3");
    struct Case
    {
        QString Name;
        const char *Message;
    };
    const Case cases[] = {
        {Write(wrongSignature, QStringLiteral("A.DAT")), "ERR_CT_INVALID_VERSION"},
        {shortFile, "ERR_CT_INVALID_VERSION"},
        {Write(encrypted, QStringLiteral("B.DAT")), "ERR_CT_STRANGE_ENCRYPT"},
        {Write(outside, QStringLiteral("C.DAT")), "does not lie inside the record"},
        {Write(keys, QStringLiteral("D.DAT")), "descriptors run past the start of its records"},
        {Dir + QStringLiteral("/MISSING.DAT"), "Cannot open file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        EXPECT_TRUE(OpenError(c.Name).contains(QLatin1String(c.Message))) << OpenError(c.Name).toStdString();
    }
    // Both damaged files use this one name in turn, the second replacing the first.
    const QString cut = Dir + QStringLiteral("/E.DAT");
    WriteBytes(cut, truncated);
    EXPECT_TRUE(OpenError(cut).contains(QLatin1String("records run past the end of the file")));
    WriteBytes(cut, noDescriptors);
    EXPECT_TRUE(OpenError(cut).contains(QLatin1String("damaged")));
}

TEST_F(CDSTest, OemTexts)
{
    ClarionTableSpec spec;
    spec.Fields = {{cftString, "T:V", 0, 4}};
    // In the OEM code pages 0x82 is an accented e, whereas Windows-1252 has a quotation mark
    // there, so the expected text appears only if the conversion is done. The escape ends at the
    // t, which is no hex digit.
    spec.Records = {"\x82t\x82"};
    TClarionDataSet table;
    table.OemConvert = true;
    table.TableName = Write(spec);
    table.Open();
    EXPECT_EQ(table.FieldText(0), QStringLiteral("\u00E9t\u00E9"));
}

TEST_F(CDSTest, MemosFollowTheirBlockChain)
{
    ClarionTableSpec spec;
    spec.Attributes = ClarionHasMemo;
    spec.MemoLen = 600;
    spec.Fields = {{cftString, "T:V", 0, 1}};
    spec.Records = {"a", "b", "c"};
    // Record a: blocks 3 -> 1 -> 4 (600 bytes: 252 + 252 + 96); b: block 2 whose chain ends early; c: none.
    spec.Pointers = {3, 2, 0};
    const QByteArray first(252, 'x');
    const QByteArray second(252, 'y');
    // Blocks are counted from 1, and each starts with the number of the next, 0 ending the chain.
    // The q bytes lie behind the 600 - 2 * 252 = 96 bytes still belonging to the memo and must not
    // show up in its text.
    const std::vector<ClarionMemoBlock> blocks = {
        {4, second}, {0, "  short memo"}, {1, first}, {0, QByteArray(96, 'z') + QByteArray(156, 'q')}};
    for (const QString &extension : {QStringLiteral(".MEM"), QStringLiteral(".mem")}) {
        SCOPED_TRACE(extension.toStdString());
        // Each round has its own table name, so the memo file of the first round cannot be found
        // in the second.
        const QString name = QStringLiteral("NOTES%1.DAT").arg(extension == QLatin1String(".mem"));
        const QString path = Write(spec, name);
        WriteBytes(path.left(path.size() - 4) + extension, ClarionMemo(blocks));
        TClarionDataSet table;
        table.TableName = path;
        table.Open();
        // The memo is not among the spec's fields; it follows them as one more field with the memo
        // length as its size.
        ASSERT_EQ(table.FieldDefs.size(), 2u);
        EXPECT_EQ(table.FieldDefs[1].Name, QStringLiteral("NOTES"));
        EXPECT_EQ(table.FieldDefs[1].DataType, ftMemo);
        EXPECT_EQ(table.FieldDefs[1].Size, 600);
        const std::vector<QStringList> rows = ReadAll(table);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0][1], QString::fromLatin1(first + second + QByteArray(96, 'z')));
        // The leading blanks belong to the text and are kept.
        EXPECT_EQ(rows[1][1], QStringLiteral("  short memo"));
        EXPECT_EQ(rows[2][1], QString());

        // Reading in pieces moves through the memo and ends at its length.
        table.First();
        // The stream belongs to the current record, hence the First above after ReadAll has run to
        // the end.
        auto stream = table.CreateBlobStream(1, bmRead);
        QByteArray all;
        char piece[100];
        // Pieces of 100 bytes straddle the block borders at 252 and 504, so a single read has to
        // join two blocks.
        for (qint64 n; (n = stream->Read(piece, sizeof piece)) > 0;)
            all.append(piece, n);
        EXPECT_EQ(all.size(), 600);
        EXPECT_EQ(all.left(252), first);
        // Origin 2 counts from the end: 600 - 100 = 500.
        EXPECT_EQ(stream->Seek(-100, 2), 500);
    }
    const QString bad = Write(spec, QStringLiteral("BAD.DAT"));
    WriteBytes(Dir + QStringLiteral("/BAD.MEM"), QByteArray(6, '\0'));
    TClarionDataSet table;
    table.TableName = bad;
    // Opening succeeds with this memo file; its header is refused only when a memo is read.
    table.Open();
    try {
        table.FieldText(1);
        ADD_FAILURE() << "no error";
    } catch (const EZelError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("ERR_INVALID_MEMO_HEADER"));
    }
}

TEST_F(CDSTest, WritingAMemoKeepsItsTextAndOtherMemos)
{
    ClarionTableSpec spec;
    spec.Attributes = ClarionHasMemo;
    spec.MemoLen = 600;
    spec.Fields = {{cftString, "T:V", 0, 1}};
    spec.Records = {"a", "b"};
    spec.Pointers = {1, 2};
    const QString path = Write(spec, QStringLiteral("M.DAT"));
    WriteBytes(Dir + QStringLiteral("/M.MEM"), ClarionMemo({{0, "first memo"}, {0, "second memo"}}));
    // Leading blanks count: this text needs two blocks although its words fit one.
    const QString leading = QString(250, QLatin1Char(' ')) + QStringLiteral("0123456789");
    // 500 characters take two blocks, 252 + 248, where the memo had one. The first record's memo
    // grows as well, so neither may run over the other's blocks.
    const QString longer = QString(500, QLatin1Char('L'));
    {
        // This table is gone before the next one opens the file, so the check below reads what was
        // written.
        TClarionDataSet table;
        table.TableName = path;
        table.Open();
        table.Edit();
        table.SetFieldValue(1, leading);
        table.Post();
        table.Next();
        table.Edit();
        table.SetFieldValue(1, longer);
        table.Post();
    }
    TClarionDataSet table;
    table.TableName = path;
    table.Open();
    EXPECT_EQ(ReadAll(table), (std::vector<QStringList>{{"a", leading}, {"b", longer}}));
    // A memo cleared to blanks holds no block, so its old text does not come back.
    table.First();
    table.Edit();
    table.SetFieldValue(1, QStringLiteral("   "));
    table.Post();
    table.First();
    EXPECT_EQ(table.FieldText(1), QString());
    table.Next();
    // Clearing the first memo must leave the second one's chain intact.
    EXPECT_EQ(table.FieldText(1), longer);
}

TEST_F(CDSTest, EditingAppendingAndDeleting)
{
    ClarionTableSpec spec;
    spec.Fields = {{cftString, "T:V", 0, 3}, {cftLong, "T:N", 3, 4}};
    spec.Records = {"one", "two"};
    // The second record starts out deleted, matching the deletion count of 1.
    spec.Status = {0x02, 0x10};
    spec.NumDels = 1;
    const QString path = Write(spec);
    {
        TClarionDataSet table;
        table.TableName = path;
        table.Open();
        table.Edit();
        table.SetFieldValue(1, 41);
        table.Post();
        table.Append();
        table.SetFieldValue(0, QStringLiteral("new"));
        // Text is accepted for a number field if it reads as a number; "x" below does not.
        table.SetFieldValue(1, QStringLiteral("7"));
        table.Post();
        EXPECT_TRUE(table.IsRecordNew());
        EXPECT_THROW(table.SetFieldValue(1, 1), EZelError); // not being edited
        table.Append();
        EXPECT_THROW(table.SetFieldValue(1, QStringLiteral("x")), EZelError);
        // 1e12 does not fit into the 4 bytes of the field.
        EXPECT_THROW(table.SetFieldValue(1, 1e12), EZelError);
        // The refused record is dropped, so the file ends up with 3 records and not 4.
        table.Cancel();
        // Editing a deleted record brings it back and counts it so.
        table.SetRecNo(2);
        ASSERT_TRUE(table.IsRecordDeleted());
        table.Edit();
        table.SetFieldValue(0, QStringLiteral("TWO"));
        table.Post();
        EXPECT_TRUE(table.IsRecordRevised());
        EXPECT_EQ(table.DeletedRecordCount(), 0);
        table.First();
        table.Delete();
        // After a deletion the cursor stands on the next record that is not deleted.
        EXPECT_EQ(table.FieldText(0), QStringLiteral("TWO"));
    }
    TClarionDataSet table;
    table.TableName = path;
    table.SetReadOnly(true);
    table.Open();
    // Deleted records keep their place and are counted: "one" is deleted, "TWO" and "new" remain.
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(table.DeletedRecordCount(), 1);
    EXPECT_EQ(table.Header().LogEOF, 3);
    EXPECT_EQ(ReadAll(table), (std::vector<QStringList>{{"TWO", "0"}, {"new", "7"}}));
    // A table opened read-only refuses editing, and the flag cannot be changed while it is open.
    EXPECT_THROW(table.Edit(), EZelError);
    EXPECT_THROW(table.SetReadOnly(false), EZelError);
}

TEST_F(CDSTest, CreatedTablesReadBack)
{
    const QString path = Dir + QStringLiteral("/orders.dat");
    TClarionDataSet table;
    table.TableName = path;
    // For the decimals the first number is the decimal places and the second all digits, so Price
    // has 9 digits, 2 of them decimals. Odd asks for more decimals than digits on purpose.
    table.FieldDefs = {
        {QStringLiteral("Name"), ftString, 10}, {QStringLiteral("Qty"), ftSmallint},
        {QStringLiteral("Shipped"), ftDate},    {QStringLiteral("Price"), ftBCD, 2, 9},
        {QStringLiteral("Rate"), ftFloat},      {QStringLiteral("Odd"), ftBCD, 3, 1},
    };
    EXPECT_THROW(table.CreateTable(), EZelError); // not exclusive
    table.SetExclusive(true);
    table.CreateTable();
    // Creating only writes the file; the table has to be opened afterwards.
    EXPECT_FALSE(table.Active());

    table.Open();
    const THeader &h = table.Header();
    // The 5 bytes each record starts with, then the fields in order. Price takes 5 bytes because 9
    // digits and a sign make 10 half bytes.
    EXPECT_EQ(h.RecLen, 5 + 10 + 2 + 4 + 5 + 8 + 1);
    EXPECT_EQ(h.Offset, 85 + 6 * 27 + 6); // the descriptors and the date picture
    // The prefix is the first three letters of the file name in upper case, and it stands before
    // each field name in the descriptors. Names are padded with blanks, to 12 characters for the
    // record and 16 for a field.
    EXPECT_EQ(h.FilPrefx, QByteArray("ORD"));
    EXPECT_EQ(h.RecName, QByteArray("RECORD      "));
    EXPECT_EQ(table.GetCDSFieldDefs(0).FldName, QByteArray("ORD:NAME        "));
    // 9 digits less 2 decimals leave 7 before the point; for Odd the same sum would be 1 - 3 = -2.
    EXPECT_EQ(table.GetCDSFieldDefs(3).DecSig, 7);
    EXPECT_EQ(table.GetCDSFieldDefs(3).DecDec, 2);
    EXPECT_EQ(table.GetCDSFieldDefs(5).DecSig, 1); // never a negative count of digits
    EXPECT_THROW(table.CreateTable(), EZelError);  // open
    EXPECT_TRUE(table.Eof());

    // The values are chosen to be changed on the way: the first name is cut to 10 characters,
    // 12.346 is rounded to 12.35, and the missing values come back as an empty date and a decimal
    // 0.
    const std::vector<QVariantList> rows = {
        {QStringLiteral("Caf\u00E9 cr\u00E8me br\u00FBl\u00E9e"), 3, QDate(2016, 3, 31),
         QStringLiteral("-1234.5"), 0.5, 7},
        {QStringLiteral("x"), -2, QVariant(), 12.346, -3.25, QVariant()},
    };
    for (const QVariantList &row : rows) {
        table.Append();
        for (int i = 0; i < 6; ++i)
            table.SetFieldValue(i, row[i]);
        table.Post();
    }
    // Eight digits before the point are one more than Price can hold. The comma puts both calls
    // into the one expression that the macro takes.
    EXPECT_THROW((table.Append(), table.SetFieldValue(3, QStringLiteral("12345678"))), EZelError);
    table.Cancel();
    table.Close();

    // Opened again so that rows and field types come from the file.
    table.Open();
    const std::vector<QStringList> expected = {
        {QStringLiteral("Caf\u00E9 cr\u00E8me"), "3", "2016-03-31", "-1234.5", "0.5", "7"},
        {"x", "-2", "", "12.35", "-3.25", "0"},
    };
    EXPECT_EQ(ReadAll(table), expected);
    // The type survives because the date picture was stored with the table; a date field is
    // otherwise a plain 4-byte number.
    EXPECT_EQ(table.FieldDefs[2].DataType, ftDate);
}
