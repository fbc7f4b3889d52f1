// The fuzz harness of the JSON reader (support/FuzzDriver.h). One input is a JSON file; it is counted
// and read whole, as the JSON source reads it, once as the array of the whole document and once as
// the array of the top-level object's member "data". A long round under libFuzzer: fuzz_json
// -runs=500000 -timeout=20 corpus.

#include "platform/json/JsonRecordReader.h"
#include "support/FuzzDriver.h"

#include "foundation/ZelException.h"

#include <QDir>
#include <QFile>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Rows taken from one read at the most.
constexpr qint64 RowCap = 20000;

struct
{
    // Reads refused with a message (two reads an input).
    long long Refused = 0;
    long long Rows = 0;
} Tally;
QString InputDir;

void ReadJson(const QString &Path, const std::optional<QString> &RootNode)
{
    try {
        TJsonRecordReader json(Path, RootNode);
        json.Count();
        const qsizetype columns = json.Names().size();
        qint64 rows = 0;
        json.Read([&](const TJsonRecord &Record) {
            if (Record.IsObject) {
                for (const qsizetype k : Record.Members) {
                    if (k < 0 || k >= columns || size_t(k) >= Record.Values.size())
                        std::abort();
                    (void)Record.Values[size_t(k)].size();
                }
            } else {
                (void)Record.Text.size();
            }
            ++Tally.Rows;
            return ++rows < RowCap;
        });
    } catch (const EZelError &) {
        ++Tally.Refused;
    }
}

// Small documents of every kind of value and both shapes, for both of the reader's ways (a number
// too long for 64 bits takes the careful way); the file of tests/reader/data and, where it is
// installed, CMake's own flag tables: real files nobody here wrote.
std::vector<QByteArray> Seeds()
{
    const QByteArray elements =
        R"({"s": "a\"b\\c\/d\u00e9\t\u0001\ud83d\ude00", "n": -1.5e3, "t": true, "f": false, "z": null,)"
        R"( "o": {"x": [1]}, "a": [1, "q", [], {}, {"k": "\u00e9", "l": [null, true, 0.50]}]},)"
        "\n\t{\"n\": 2, \"s\": \"x\", \"s\": \"last\", \"new\": 0}, 7, \"str\", [1, {\"b\": 2}], null, "
        "false, {}";
    std::vector<QByteArray> seeds = {
        "\xEF\xBB\xBF [" + elements + "]",
        "[" + elements + ", 123456789012345678901234567890]",
        R"({"before": {"x": [1, "]"]}, "n": "]", "data" :[)" + elements + R"(], "after": [{"y": 1}]})",
        R"({"data": [{"a": 1}, {"b": 2}, {"a": 3, "c": [1,2]}], "data": 5})",
        "[]",
        "[{\"m0\": 0}, {\"m1\": 1}, {\"m2\": 2}, {\"m0\": 3}]",
    };
    QStringList files = {QStringLiteral(FERROLIN_SOURCE_DIR "/tests/reader/data/countries.json")};
    const QDir tables(QStringLiteral(FERROLIN_CMAKE_ROOT "/Templates/MSBuild/FlagTables"));
    for (const QString &name :
         tables.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Size | QDir::Reversed).mid(0, 4))
        files.append(tables.filePath(name));
    for (const QString &name : files) {
        QFile file(name);
        if (file.open(QIODevice::ReadOnly))
            seeds.push_back(file.readAll());
    }
    return seeds;
}

// The folder the inputs are written to.
void Start()
{
    InputDir = StartFuzzInputs("fuzz_json");
}

} // namespace

const TFuzzHarness ferrolin::test::FuzzHarness{
    .Name = "fuzz_json",
    .Busy = "the reader",
    .Seeds = &Seeds,
    .Start = &Start,
    .Counts = {{"reads refused with a message (two reads an input)", &Tally.Refused},
               {"rows read", &Tally.Rows}}};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QString path = InputDir + QStringLiteral("/input.json");
    WriteFuzzInput(path, QByteArrayView(reinterpret_cast<const char *>(Data), qsizetype(Size)));
    ReadJson(path, std::nullopt);
    ReadJson(path, QStringLiteral("data"));
    return 0;
}
