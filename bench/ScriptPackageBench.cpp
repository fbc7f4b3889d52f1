// A whole package run over a delimited file of 1,000,000 rows into a writer that only counts: once
// with plain mappings of four fields, once with one mapping, three calculated fields and a filter
// that use string and arithmetic routines. Reports rows read per second (items_per_second).
#include "engine/ZELImporter.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"
#include "tests/support/TestPackage.h"
#include "writers/WriterBase.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>

using namespace ferrolin;

namespace {

constexpr int Rows = 1000000;

// Stands in for a real target: AssignFieldValue and LoadData accept everything and store nothing,
// so the run measures reading, mapping and scripts, not output. Columns must hold the target names
// before the import runs, because GetFieldsForTable builds its field list from them.
class TCountingWriter : public TWriterBase
{
public:
    QStringList Columns;
    qint64 Written = 0;

    TZELFieldDefs GetFieldsForTable(const QString &) override
    {
        TZELFieldDefs fields;
        for (const QString &c : Columns) {
            TZELFieldDef f;
            // Numbered from 1 in the order of Columns: size() is taken before the push, so the
            // first column gets 1.
            f.FieldNo = qint32(fields.size() + 1);
            f.FieldName = c;
            f.DataType = QStringLiteral("STRING");
            fields.push_back(f);
        }
        return fields;
    }
    bool AssignFieldValue(TZELFieldDef &) override { return true; }
    bool LoadData() override
    {
        ++Written;
        return true;
    }
};

// Returns the path of the input file and writes it only if no file has that name. An existing file
// is taken as it is, so delete it after changing Rows or the row layout.
QString DataFile()
{
    const QString name = QDir::tempPath() + QStringLiteral("/ferrolin-script-bench.csv");
    if (QFile::exists(name))
        return name;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(name));
    QByteArray block = "id,name,city,qty,price\r\n";
    const char *cities[] = {"Springfield", "Oslo", "Lyon"};
    for (int i = 1; i <= Rows; ++i) {
        // Row 1 becomes "1,  customer 1 ,Oslo,1,1.25". The blanks around the name are deliberate
        // input for Trim in the calculated case.
        block += QByteArray::number(i) + ",  customer " + QByteArray::number(i) + " ," + cities[i % 3] + "," +
                 QByteArray::number(i % 50) + "," + QByteArray::number(i % 100) + ".25\r\n";
        // Flushing whenever the block passes 1 MiB keeps memory use small; the write after the
        // loop stores the remainder.
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
    return name;
}

// One target field of the package. A mapped field fills MappedTo and leaves Calculated empty; a
// calculated one does the reverse.
struct TTarget
{
    const char *Name;
    const char *Mapping;
    const char *MappedTo;
    const char *Calculated;
};

QStringList Package(const QString &File, const QString &Filter, const std::vector<TTarget> &Targets)
{
    std::vector<test::TTestBlock> blocks;
    for (const TTarget &t : Targets) {
        test::TTestBlock block(QString::fromLatin1(t.Name), QString::fromLatin1(t.Mapping),
                               QString::fromLatin1(t.MappedTo));
        block.Block.Expression = QString::fromLatin1(t.Calculated);
        blocks.push_back(block);
    }
    // The source columns are listed in the order of the header line that DataFile writes.
    const test::TTestPackage package({"[id]", "[name]", "[city]", "[qty]", "[price]"}, blocks,
                                     test::TTestPackage::DelimitedFileKeys(File)
                                         << QStringLiteral("Filter=") + Filter
                                         << QStringLiteral("ReadAllData=True"));
    return package.Lines();
}

// Runs the whole package once per iteration with a fresh engine. The data file is made before the
// loop, so its creation is not timed, while building and decoding the package is.
void RunPackage(benchmark::State &State, const QString &Filter, const std::vector<TTarget> &Targets)
{
    SetRegionalSettings(TFormatSettings::fixedEnglish());
    InitDateSettings(TFormatSettings::fixedEnglish(), 2026);
    const QString file = DataFile();
    qint64 written = 0;
    for (auto _ : State) {
        tZELImporter engine;
        engine.DecodeScript(Package(file, Filter, Targets));
        engine.SetRConnection(engine.RConnection());
        engine.CreateWriter();
        auto writer = std::make_unique<TCountingWriter>();
        for (const TTarget &t : Targets)
            writer->Columns << QString::fromLatin1(t.Name);
        writer->SetConnection(engine.WConnection());
        // Taken before the move, which leaves writer empty. The count has to be read inside the
        // loop body, since the engine that holds the writer ends with each pass.
        TCountingWriter *counter = writer.get();
        engine.Importer = std::move(writer);
        QString error;
        if (!engine.ImportData(error))
            State.SkipWithError(qPrintable(error));
        written = counter->Written;
    }
    // Counts rows read, not written, so rows dropped by the filter still count towards the rate.
    State.SetItemsProcessed(State.iterations() * Rows);
    State.counters["written"] = static_cast<double>(written);
}

void BM_PackagePlainMappings(benchmark::State &State)
{
    RunPackage(State, QString(),
               {{"id", "Mapped To", "[id]", ""},
                {"name", "Mapped To", "[name]", ""},
                {"city", "Mapped To", "[city]", ""},
                {"qty", "Mapped To", "[qty]", ""}});
}

// The filter drops quantities containing a 9 (9, 19, 29, 39, 49), 5 of every 50 rows, so "written"
// should show 900,000. Row 2 gives "CUSTOMER 2 Lyo", 5 and 4.5 (2.25 * 2).
void BM_PackageCalculationsAndFilter(benchmark::State &State)
{
    RunPackage(State, QStringLiteral("(Length([name]) > 2) and (Pos('9', [qty]) = 0)"),
               {{"id", "Mapped To", "[id]", ""},
                {"name", "Calculated", "", "UpperCase(Trim([name])) + ' ' + Copy([city], 1, 3)"},
                {"qty", "Calculated", "", "IntToStr(StrToInt([qty]) * 2 + 1)"},
                {"total", "Calculated", "", "FloatToStr(Round(StrToFloat([price]) * [qty] * 100) / 100)"}});
}

BENCHMARK(BM_PackagePlainMappings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PackageCalculationsAndFilter)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
