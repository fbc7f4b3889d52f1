// The fuzz harness of the dBASE reader (support/FuzzDriver.h). One input is a table file and its memo
// file: two bytes (little-endian) with the table file's length, the table file, then the memo file
// (written as .dbt and as .fpt). Each input is opened and read whole, field by field and memo by
// memo, and then through SQLite with a select statement, as the DBF source reads it. A long round
// under libFuzzer: fuzz_dbf -runs=100000 -timeout=20 corpus.

#include "platform/dbf/DbfFile.h"
#include "platform/dbf/DbfReader.h"

#include "support/DbfFixture.h"
#include "support/FuzzDriver.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"

#include <cstdlib>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Rows taken from one input at the most: a table may rightly claim more rows than are worth reading.
constexpr quint32 RowCap = 20000;

struct
{
    // Refused with a message: at the opening or while records were read.
    long long Refused = 0;
    long long Rows = 0;
    long long MemoBytes = 0;
} Tally;

QString InputDir;

QByteArray Input(const QByteArray &Table, const QByteArray &Memo)
{
    QByteArray input(2, '\0');
    PutUInt16(input, 0, quint16(Table.size()));
    return input + Table + Memo;
}

// Every field of every record, memos included, straight from the file.
void ReadFile(const QString &Path)
{
    TDbfFile file;
    QString error;
    if (!file.Open(Path, error)) {
        ++Tally.Refused;
        return;
    }
    QByteArrayView memo;
    try {
        for (quint32 r = 0; r < file.RecordCount() && r < RowCap; ++r) {
            if (!file.CheckRecord(r, error)) {
                ++Tally.Refused;
                return;
            }
            if (!file.IsLive(r))
                continue;
            for (qsizetype f = 0; f < qsizetype(file.Fields().size()); ++f) {
                if (file.IsNull(r, f))
                    continue;
                const QByteArrayView bytes = file.FieldBytes(r, f);
                if (file.Fields()[size_t(f)].Kind == TDbfKind::Memo && file.ReadMemo(bytes, memo))
                    Tally.MemoBytes += memo.size();
            }
            ++Tally.Rows;
        }
    } catch (const EZelError &) {
        ++Tally.Refused;
    }
}

// The rows of a statement over the table, as the DBF source reads them.
void ReadStatement(const QString &Statement)
{
    TDbfReader reader;
    TReaderConnection c;
    c.Directory = InputDir;
    reader.setConnection(c);
    reader.setStatement(Statement);
    if (!reader.Prepare())
        return;
    TTrValues row;
    try {
        for (quint32 n = 0; n < RowCap && reader.ReadRecord(row); ++n) {
        }
    } catch (const EZelError &) {
    }
    reader.Finish();
}

// Well-formed inputs: tables of every field type of dBASE and Visual FoxPro, with memo files of
// both dBASE versions and of FoxPro.
std::vector<QByteArray> Seeds()
{
    TDbfTestTable all;
    all.Version = 0x83;
    all.Fields = {{"NAME", 'C', 6}, {"QTY", 'N', 5}, {"PRICE", 'N', 7, 2}, {"RATE", 'F', 6, 3},
                  {"DUE", 'D', 8},  {"OK", 'L', 1},  {"NOTE", 'M', 10}};
    all.Records = {
        {QByteArray("Ann   ") + "   12" + "  -3.50" + " 0.125" + "20240229" + "T" + "         1"},
        {QByteArray("Gone  ") + "    1" + "   1.00" + " 1.000" + "20240101" + "F" + "         2", true},
        {QByteArray("\xC4rger ") + "     " + "       " + "      " + "        " + "?" + "          "},
        {QByteArray("      ") + "*****" + "   0.00" + "1.0E+3" + "00000000" + "n" + "         2"}};
    QByteArray memo3(512, '\0');
    memo3 += QByteArray("first line\r\nsecond") + "\x1A\x1A";
    memo3.resize(1024, '\0');
    memo3 += QByteArray("another") + "\x1A\x1A";

    TDbfTestTable four = all;
    four.Version = 0x8B;
    QByteArray memo4(64, '\0');
    PutUInt16(memo4, 20, 32);
    for (const char *text : {"one memo", "h\x1Allo"}) {
        QByteArray block("\xFF\xFF\x08\x00", 4);
        block += QByteArray(4, '\0');
        PutUInt32(block, 4, quint32(8 + qstrlen(text)));
        block += text;
        block.resize(32, '\0');
        memo4 += block;
    }

    TDbfTestTable plain;
    plain.Fields = {{"ID", 'N', 3}, {"CITY", 'C', 4}};
    plain.Records = {{QByteArray("  1") + "Oslo"}, {QByteArray("  2") + "Rome"}};

    // Visual FoxPro: every type it adds, values that may be NULL and a memo file of its own.
    auto int32 = [](qint32 Value) {
        QByteArray b(4, '\0');
        PutUInt32(b, 0, quint32(Value));
        return b;
    };
    auto int64 = [&](qint64 Value) { return int32(qint32(Value & 0xFFFFFFFF)) + int32(qint32(Value >> 32)); };
    TDbfTestTable fox;
    fox.Version = 0x32;
    fox.Fields = {{"NAME", 'C', 6}, {"QTY", 'I', 4},           {"PRICE", 'Y', 8},
                  {"RATE", 'B', 8}, {"STAMP", 'T', 8},         {"NOTE", 'M', 4},
                  {"LOGO", 'G', 4}, {"NICK", 'V', 6, 0, 0x02}, {"_NullFlags", '0', 1, 0, 0x05}};
    fox.Records = {{QByteArray("Ann   ") + int32(12) + int64(12345678) + int64(0x3FC0000000000000) +
                    int32(2460341) + int32(37800250) + int32(8) + int32(0) + QByteArray("An\0\0\0\x02", 6) +
                    "\x01"},
                   {QByteArray("Bo    ") + int32(-7) + int64(-1) + int64(0) + int32(2460342) + int32(0) +
                        int32(9) + int32(0) + "      " + "\x02",
                    true},
                   {QByteArray("      ") + int32(0) + int64(0) + int64(0) + QByteArray(8, '\0') + int32(0) +
                    int32(0) + "Carlos" + QByteArray(1, '\0')}};
    QByteArray fpt(512, '\0');
    fpt[7] = 64;
    fpt += QByteArray("\0\0\0\x01\0\0\0\x05", 8) + "hello";
    fpt.resize(512 + 64, '\0');
    fpt += QByteArray("\0\0\0\x01\0\0\0\x03", 8) + "bye";

    // dBASE 5's binary and OLE objects, and FoxPro 2 with memo pointers of ten digits.
    TDbfTestTable five;
    five.Fields = {{"ID", 'N', 2}, {"PIC", 'B', 10}, {"DOC", 'G', 10}};
    five.Records = {{QByteArray(" 1") + "         1" + "          "}};
    TDbfTestTable two;
    two.Version = 0xF5;
    two.Fields = {{"ID", 'N', 2}, {"NOTE", 'M', 10}, {"WHEN", 'D', 8}};
    two.Records = {{QByteArray(" 1") + "         8" + "20240131"},
                   {QByteArray(" 2") + "         9" + "        "}};
    return {Input(all.Bytes(), memo3), Input(four.Bytes(), memo4), Input(plain.Bytes(), QByteArray()),
            Input(fox.Bytes(), fpt),   Input(five.Bytes(), memo3), Input(two.Bytes(), fpt)};
}

// Fixed regional settings and the folder the inputs are written to.
void Start()
{
    SetRegionalSettings(TFormatSettings::fixedEnglish());
    InitDateSettings(TFormatSettings::fixedEnglish(), 2026);
    InputDir = StartFuzzInputs("fuzz_dbf");
}

} // namespace

const TFuzzHarness ferrolin::test::FuzzHarness{.Name = "fuzz_dbf",
                                               .Busy = "the reader",
                                               .Seeds = &Seeds,
                                               .Start = &Start,
                                               .Counts = {{"refused with a message", &Tally.Refused},
                                                          {"records read", &Tally.Rows},
                                                          {"memo bytes read", &Tally.MemoBytes}}};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(Data), qsizetype(Size));
    const qsizetype tableLength = Size >= 2 ? qsizetype(Data[0] | Data[1] << 8) : 0;
    const QByteArrayView rest = input.sliced(std::min<qsizetype>(2, input.size()));
    const QString table = InputDir + QStringLiteral("/input.dbf");
    WriteFuzzInput(table, rest.first(std::min(tableLength, rest.size())));
    // The memo file under both names: dBASE's and FoxPro's.
    const QByteArrayView memo = rest.sliced(std::min(tableLength, rest.size()));
    WriteFuzzInput(InputDir + QStringLiteral("/input.dbt"), memo);
    WriteFuzzInput(InputDir + QStringLiteral("/input.fpt"), memo);
    ReadFile(table);
    ReadStatement(QStringLiteral("select * from input"));
    ReadStatement(QStringLiteral("select count(*) from input.dbf a, input b where a.rowid = b.rowid and "
                                 "{fn LENGTH('x')} = 1"));
    return 0;
}
