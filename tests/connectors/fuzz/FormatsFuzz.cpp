// Feeds the QVX, QVD and Clarion readers with mutations of their fixtures and of files their writers
// wrote, and the .xls reader with mutations of the workbooks of tests/data/xls. Built with the address and
// undefined-behaviour sanitizers, so a read outside a buffer, an overflow or any other undefined step stops
// the run; a file that keeps a reader busy beyond the time limit stops it too. Errors the readers report are
// the expected outcome of most inputs.
//
//   fuzz_formats [INPUTS_PER_READER [SEED]]
//
// The input being read lies in the printed folder, so a stopped run leaves it behind.

#include "connectors/CDS.h"
#include "connectors/QVDLib.h"
#include "connectors/QvxLib.h"

#include "platform/workbook/Workbook.h"
#include "support/FormatFixtures.h"
#include "support/FuzzMutator.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <unistd.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Rows taken from one input at the most: a table may rightly claim more rows than are worth reading.
constexpr int RowCap = 20000;
// Seconds one input may take.
constexpr unsigned TimeLimit = 20;

const char *CurrentReader = "";

// Runs as a signal handler, possibly in the middle of an allocation, so it uses only calls
// permitted there: write instead of printf, and _Exit, which runs no destructors or exit handlers.
// The input files therefore stay in place.
void onAlarm(int)
{
    // The length leaves out the terminating zero.
    static const char text[] = "fuzz_formats: an input kept the reader busy beyond the time limit\n";
    (void)!::write(2, text, sizeof text - 1);
    std::_Exit(3);
}

// --- Seeds -----------------------------------------------------------------------------------------

std::vector<QByteArray> QvxSeeds(const QString &Dir)
{
    // The writer produces duals only, so this seed is built by hand to bring in the other layouts.
    // The body below writes its values in the order of this list; a change to one needs the same
    // change in the other.
    const std::vector<QvxFieldSpec> fields = {
        {QStringLiteral("I"), QStringLiteral("QVX_SIGNED_INTEGER"), QStringLiteral("QVX_FIX"), 4},
        {QStringLiteral("R"), QStringLiteral("QVX_IEEE_REAL"), QStringLiteral("QVX_FIX"), 8},
        {QStringLiteral("T"), QStringLiteral("QVX_TEXT"), QStringLiteral("QVX_COUNTED"), 2,
         QStringLiteral("QVX_NULL_FLAG_SUPPRESS_DATA")},
        {QStringLiteral("Z"), QStringLiteral("QVX_TEXT"), QStringLiteral("QVX_ZERO_TERMINATED"), 0},
        {QStringLiteral("B"), QStringLiteral("QVX_PACKED_BCD"), QStringLiteral("QVX_FIX"), 34},
        {QStringLiteral("D"), QStringLiteral("QVX_QV_DUAL"), QStringLiteral("QVX_QV_SPECIAL"), 0,
         QStringLiteral("QVX_NULL_NEVER"), QStringLiteral("TIMESTAMP")},
    };
    TBytes body;
    // Each record opens with the marker 0x1E, and the integer runs through -1, 0 and 1, so a
    // negative value is among the seeds.
    for (int r = 0; r < 3; ++r) {
        body.U8(0x1E).I32(r - 1).F64(r * 0.5).U16(3).U8(r == 1).Raw("abc").Raw("zt").U8(0);
        // The packed decimal again fills 34 bytes, two in front and 32 of digits and padding. The
        // dual is a bare number in the first record and number plus text in the others, which is
        // why only those append the text.
        body.U8(4).U8(0x80 | 2).Fixed("\x12\x34", 32, '\0').U8(r == 0 ? 2 : 6).F64(42370.5 + r);
        if (r != 0)
            body.Sz(QStringLiteral("dual"));
    }
    body.U8(0x1C);
    // The header must announce separators, as the body carries 0x1E before each record and 0x1C at
    // its end.
    std::vector<QByteArray> seeds = {QvxHeader(fields, QStringLiteral("true")) + body.Data};

    TQVXFile out;
    out.FileName = Dir + QStringLiteral("/seed.qvx");
    DescribeFields(out, {"F0", "F1", "F2"}, {zftFloat, zftString, zftDate});
    out.WriteHeader();
    for (int r = 0; r < 5; ++r) {
        out.AssignFieldValue(0, r * 1.5);
        // Rows 1 and 3 hold a null; the others a text with a character of two UTF-8 bytes.
        out.AssignFieldValue(1, r % 2 ? QVariant() : QVariant(QStringLiteral("t\u00E9xt")));
        out.AssignFieldValue(2, QDate(2016, 1, 1 + r));
        out.WriteRecord();
    }
    // The file has to be finished before its bytes are taken as a seed.
    out.FinishWriting();
    seeds.push_back(ReadBytes(out.FileName));
    return seeds;
}

std::vector<QByteArray> QvdSeeds(const QString &Dir)
{
    // A record is a single byte here: A takes the low three bits, B the next five, and C takes
    // none, so its only symbol applies to each record. B has a bias of -2, which is added to its
    // stored index. The symbols cover integer, real and text as well as the two forms that pair a
    // number with a text.
    const std::vector<QvdFieldSpec> fields = {
        {QStringLiteral("A"), 0, 3, 0, 3,
         TBytes().U8(1).I32(5).U8(2).F64(2.5).U8(4).Sz(QStringLiteral("x")).Data},
        {QStringLiteral("B"), 3, 5, -2, 2,
         TBytes().U8(5).I32(1).Sz(QStringLiteral("one")).U8(6).F64(42370).Sz(QStringLiteral("d")).Data,
         QStringLiteral("<String>$timestamp</String>")},
        {QStringLiteral("C"), 8, 0, 0, 1, TBytes().U8(4).Sz(QStringLiteral("same")).Data},
    };
    // Byte 0x11 has 1 in the low three bits and 2 above them, so A takes its second symbol and B,
    // after the bias, index 0. Byte 0x00 gives B the index -2, which stands for null.
    std::vector<QByteArray> seeds = {
        QvdFile(fields, 1, 4, TBytes().U8(0x00).U8(0x11).U8(0x1A).U8(0x02).Data)};

    TQvdFile out;
    out.SetFileName(Dir + QStringLiteral("/seed.qvd"));
    DescribeFields(out, {"F0", "F1", "F2"}, {zftFloat, zftString, zftDate});
    out.StartWriting();
    // The columns differ in how often values repeat over the 40 rows: 9 distinct numbers, 26
    // distinct texts besides the empty one, and 28 dates. The remainder by 28 keeps the day
    // between 01 and 28.
    for (int r = 0; r < 40; ++r) {
        out.AssignFieldValueString(0, QString::number(r % 9));
        out.AssignFieldValueString(1, r % 3 ? QStringLiteral("v%1").arg(r) : QString());
        out.AssignFieldValueString(
            2, QStringLiteral("2016-01-%1 10:00:00.000").arg(1 + r % 28, 2, 10, QLatin1Char('0')));
        out.WriteRecord();
    }
    out.FinishWriting();
    seeds.push_back(ReadBytes(out.FileName()));
    return seeds;
}

// Each seed is a data file and its memo file.
std::vector<std::pair<QByteArray, QByteArray>> ClarionSeeds()
{
    ClarionTableSpec spec;
    spec.Attributes = ClarionHasMemo;
    spec.MemoLen = 600;
    spec.Pictures = {QStringLiteral("@D6")};
    spec.NumKeys = 1;
    spec.Keys = TBytes().U8(1).Fixed(QByteArray(), 18, '\0').Fixed("keypart", 6, '\0').Data;
    // Offsets and lengths adjoin without gaps up to 31 bytes, and the record built below must add
    // up to the same: 4 + 4 + 8 + 8 + 1 + 2 + 4. The group covers the whole record again from
    // offset 0 and adds no bytes of its own.
    spec.Fields = {{cftLong, "C:ID", 0, 4},          {cftLong, "C:BORN", 4, 4, 0, 0, 1},
                   {cftReal, "C:R", 8, 8},           {cftString, "C:NAME", 16, 8},
                   {cftByte, "C:B", 24, 1},          {cftShort, "C:S", 25, 2},
                   {cftDecimal, "C:D", 27, 4, 5, 2}, {cftGroup, "C:G", 0, 31}};
    for (int r = 0; r < 4; ++r) {
        spec.Records.push_back(TBytes()
                                   .I32(r)
                                   .I32(r * 1000)
                                   .F64(r / 3.0)
                                   .Fixed("name", 8)
                                   .U8(quint8(r))
                                   .Put<qint16>(qint16(-r))
                                   .Raw(QByteArray::fromHex("F0123456"))
                                   .Data);
        spec.Pointers.push_back(quint32(r % 3));
        spec.Status.push_back(r == 2 ? 0x12 : 0x02);
    }
    // The first block is full and names block 2 as its continuation; a 0 ends a memo. One memo
    // thus spans blocks 1 and 2, and the other fills block 3.
    const QByteArray memo = ClarionMemo({{2, QByteArray(252, 'a')}, {0, "end"}, {0, "  other"}});
    // The loop gave this record pointer 2, the middle of the first memo. It is moved to 3, where
    // the second memo begins, so the pointers are 0, 1, 3 and 0, with 0 for no memo.
    spec.Pointers[2] = 3;
    return {{ClarionFile(spec), memo}};
}

// --- Readers ---------------------------------------------------------------------------------------

qint64 ReadQvx(const QString &Name)
{
    TQVXFile qvx;
    qvx.FileName = Name;
    qvx.ReadHeader();
    TTrValues row(size_t(qvx.NumberOfFields()));
    qint64 rows = 0;
    // The cap is tested first, so no further record is decoded once it is reached.
    while (rows < RowCap && qvx.ReadRecord(row)) {
        ++rows;
        // The result is dropped; the call is there to run the progress calculation on damaged
        // files too.
        qvx.SourceFilePosition();
    }
    return rows;
}

// Pointers selects between the two ways of reading a table: ReadPointers with ReadRecordLess, or
// ReadValues with ReadRecord. The loading call has to match the record call.
qint64 ReadQvd(const QString &Name, bool Pointers)
{
    TQvdFile qvd;
    qvd.SetFileName(Name);
    qvd.ReadHeader();
    // The loop below reads before it tests, so a table without records must leave here.
    if (!qvd.IsOpen() || qvd.NoOfRecords == 0)
        return 0;
    TTrValues row(size_t(qvd.NumberOfFields()));
    Pointers ? qvd.ReadPointers() : qvd.ReadValues();
    qint64 rows = 0;
    bool more = true;
    // Unlike ReadRecord of the QVX reader, the result tells whether more records follow, so a row
    // is counted even when the call returns false.
    while (more && rows < RowCap) {
        more = Pointers ? qvd.ReadRecordLess(row) : qvd.ReadRecord(row);
        ++rows;
    }
    return rows;
}

qint64 ReadClarion(const QString &Name, bool Write)
{
    TClarionDataSet table;
    table.TableName = Name;
    table.Open();
    qint64 rows = 0;
    // Results are ignored; asking for each value and its text is what drives the decoding, memo
    // fields included.
    for (table.First(); !table.Eof() && rows < RowCap; table.Next()) {
        for (int i = 0; i < int(table.FieldDefs.size()); ++i) {
            table.FieldHasValue(i);
            table.FieldText(i);
        }
        ++rows;
    }
    // An empty table has no record 1 to edit.
    if (Write && table.RecordCount() > 0) {
        // The loop above has moved on from the first record, so the position is set again before
        // editing.
        table.SetRecNo(1);
        table.Edit();
        for (int i = 0; i < int(table.FieldDefs.size()); ++i) {
            // Text and number alternate by field index regardless of the field type, so refusals
            // are expected. Catching them per field lets the other fields be set and Post still
            // run. An error from Post or Delete does leave the function, and Run counts it as
            // refused.
            try {
                table.SetFieldValue(i, i % 2 ? QVariant(QStringLiteral("  memo text that runs on"))
                                             : QVariant(12.5));
            } catch (const EZelError &) {
            }
        }
        table.Post();
        table.Delete();
    }
    return rows;
}

// Every sheet, every cell rendered with its number format.
qint64 ReadXls(const QString &Name)
{
    std::unique_ptr<TWorkbook> book = TWorkbook::Open(Name);
    qint64 rows = 0;
    // Sheets are numbered from 1. The row count runs on across sheets, and the callback returns
    // false once it reaches the cap.
    for (int sheet = 1; sheet <= book->SheetNames().size(); ++sheet)
        book->ReadRows(sheet, [&](int, const std::vector<TWorkbookCell> &Cells) {
            for (const TWorkbookCell &cell : Cells)
                book->DisplayText(cell);
            return ++rows < RowCap;
        });
    return rows;
}

// Rows grows only by inputs that were read without an error: an exception skips the addition, so
// rows read before a refusal are not counted.
struct TTally
{
    qint64 Inputs = 0;
    qint64 Refused = 0;
    qint64 Rows = 0;
};

// Mutates, reads and tallies one reader's inputs. Seeds must not be empty, since one is drawn by
// index for each input. ReadOne receives the bytes and the input's number, by which callers
// alternate between reading modes, and returns the rows it read.
template<typename Read>
void Run(const char *Reader, qint64 Inputs, TMutator &Mutator, const std::vector<QByteArray> &Seeds,
         const Read &ReadOne, TTally &Tally)
{
    CurrentReader = Reader;
    for (qint64 i = 0; i < Inputs; ++i) {
        const QByteArray &seed = Seeds[size_t(Mutator.Below(int(Seeds.size())))];
        ::alarm(TimeLimit);
        // The alarm set just before covers this single input and is cancelled after it, so the
        // limit does not add up over the run. Only EZelError counts as a refusal; any other
        // exception leaves Run and ends the program.
        try {
            Tally.Rows += ReadOne(Mutator.Mutate(seed, Seeds), i);
        } catch (const EZelError &) {
            ++Tally.Refused;
        }
        ::alarm(0);
        ++Tally.Inputs;
    }
    std::printf("%-8s %lld inputs, %lld refused with a message, %lld rows read\n", Reader,
                static_cast<long long>(Tally.Inputs), static_cast<long long>(Tally.Refused),
                static_cast<long long>(Tally.Rows));
    // Without the flush, a buffered line would be lost if a later reader crashed or the alarm
    // handler called _Exit.
    std::fflush(stdout);
}

} // namespace

// Runs the four readers one after another on a single mutator. Its random sequence continues from
// one reader to the next, so repeating a run takes the same seed and the same number of inputs.
int main(int argc, char **argv)
{
    const qint64 inputs = argc > 1 ? std::atoll(argv[1]) : 1000;
    const quint32 seed = argc > 2 ? quint32(std::strtoul(argv[2], nullptr, 10)) : 20160101u;
    SetRegionalSettings(TFormatSettings::fixedEnglish());
    InitDateSettings(TFormatSettings::fixedEnglish(), 2026);
    std::signal(SIGALRM, onAlarm);

    // Inputs go to memory where it can be had: the run writes every input to a file.
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        qputenv("TMPDIR", "/dev/shm");
    // QDir::tempPath reads TMPDIR, so the variable has to be set before this line.
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/ferrolin-fuzz-XXXXXX"));
    // The folder must outlive an aborted run; only the last step of main deletes it.
    temp.setAutoRemove(false);
    const QString dir = temp.path();
    std::printf("fuzz_formats: %lld inputs per reader, seed %u, inputs in %s\n",
                static_cast<long long>(inputs), seed, qPrintable(dir));
    TMutator mutator(seed);

    // One path serves all QVX inputs, each overwriting the one before, so the disk holds no more
    // than the current input.
    const QString qvx = dir + QStringLiteral("/input.qvx");
    TTally qvxTally;
    Run(
        "QVX", inputs, mutator, QvxSeeds(dir),
        [&](const QByteArray &Bytes, qint64) {
            WriteBytes(qvx, Bytes);
            return ReadQvx(qvx);
        },
        qvxTally);

    const QString qvd = dir + QStringLiteral("/input.qvd");
    TTally qvdTally;
    Run(
        "QVD", inputs, mutator, QvdSeeds(dir),
        [&](const QByteArray &Bytes, qint64 I) {
            WriteBytes(qvd, Bytes);
            // Even inputs are read by values, odd ones by pointers.
            return ReadQvd(qvd, I % 2 == 1);
        },
        qvdTally);

    const std::vector<std::pair<QByteArray, QByteArray>> clarion = ClarionSeeds();
    std::vector<QByteArray> clarionData;
    for (const auto &pair : clarion)
        clarionData.push_back(pair.first);
    // The reader is given only the .DAT name, so the memo file has to lie beside it under the same
    // base name.
    const QString dat = dir + QStringLiteral("/INPUT.DAT");
    const QString mem = dir + QStringLiteral("/INPUT.MEM");
    TTally clarionTally;
    // Two choices hang on the input number. Of each four inputs, 0 and 2 mutate the data and 1 and
    // 3 the memo, while 2 and 3 also edit and delete a record. Both files are written anew each
    // time, which undoes the edits of the input before.
    Run(
        "Clarion", inputs, mutator, clarionData,
        [&](const QByteArray &Bytes, qint64 I) {
            // Every other input mutates the memo file instead of the data file.
            const auto &pair = clarion[0];
            WriteBytes(dat, I % 2 ? pair.first : Bytes);
            WriteBytes(mem, I % 2 ? mutator.Mutate(pair.second, {pair.second}) : pair.second);
            return ReadClarion(dat, I % 4 >= 2);
        },
        clarionTally);

    std::vector<QByteArray> xlsSeeds;
    // The folder comes from the source tree named at build time and must hold at least one .xls
    // file, or Run has no seed to draw.
    const QDir fixtures(QStringLiteral(FERROLIN_SOURCE_DIR "/tests/data/xls"));
    for (const QString &name : fixtures.entryList({QStringLiteral("*.xls")}, QDir::Files))
        xlsSeeds.push_back(ReadBytes(fixtures.filePath(name)));
    const QString xls = dir + QStringLiteral("/input.xls");
    TTally xlsTally;
    Run(
        "XLS", inputs, mutator, xlsSeeds,
        [&](const QByteArray &Bytes, qint64) {
            WriteBytes(xls, Bytes);
            return ReadXls(xls);
        },
        xlsTally);

    // Reached only when none of the four runs was stopped.
    QDir(dir).removeRecursively();
    std::printf("fuzz_formats: no reader crashed, hung or read outside its buffers\n");
    return 0;
}
