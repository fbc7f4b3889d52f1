// A row pipeline's script work over 1,000,000 rows: three calculated fields and one filter using
// string and arithmetic routines, compiled once and evaluated per row through the engine's script
// bridge, against the same rows copied into the target fields as plain mappings do. Reports rows
// per second (items_per_second).
#include "engine/ZELScriptBridge.h"
#include "foundation/ZelSettings.h"

#include <QStringList>

#include <benchmark/benchmark.h>

using namespace ferrolin;

namespace {

constexpr int Rows = 1000000;
constexpr int DistinctRows = 1024;

struct TRowSet
{
    TFieldMaps Fields;
    std::vector<TTrValues> Rows;
};

// Rows of four source fields: name, city, quantity, price; the reader hands them over as texts.
TRowSet MakeRows()
{
    TRowSet set;
    for (const char *name : {"[NAME]", "[CITY]", "[QTY]", "[PRICE]"}) {
        TFieldMap f;
        f.FieldName = QString::fromLatin1(name);
        set.Fields.push_back(f);
    }
    const QStringList cities = {QStringLiteral("Springfield"), QStringLiteral("Oslo"),
                                QStringLiteral("Lyon")};
    for (int i = 0; i < DistinctRows; ++i) {
        TTrValues row(4);
        row[0].StrValue = QStringLiteral("  customer %1 ").arg(i);
        row[1].StrValue = cities[i % cities.size()];
        row[2].StrValue = QString::number(i % 50);
        row[3].StrValue = QString::number(i % 100) + QStringLiteral(".25");
        set.Rows.push_back(std::move(row));
    }
    return set;
}

TZELFieldDef Target(const char *Name, TFieldMapingType Mapping, const char *Expression)
{
    TZELFieldDef f;
    f.FieldName = QString::fromLatin1(Name);
    f.MappingType = Mapping;
    f.Expression = QString::fromLatin1(Expression);
    return f;
}

void BM_PlainMappings(benchmark::State &State)
{
    TRowSet set = MakeRows();
    TZELFieldDefs targets{Target("A", fmtMappedTo, ""), Target("B", fmtMappedTo, ""),
                          Target("C", fmtMappedTo, "")};
    qint64 written = 0;
    for (auto _ : State) {
        for (int r = 0; r < Rows; ++r) {
            const TTrValues &row = set.Rows[r % DistinctRows];
            for (int f = 0; f < 3; ++f)
                targets[f].StrValue = row[f].StrValue;
            ++written;
        }
        benchmark::DoNotOptimize(targets[2].StrValue.size());
    }
    State.SetItemsProcessed(State.iterations() * Rows);
    State.counters["written"] = static_cast<double>(written) / State.iterations();
}

void BM_CalculationsAndFilter(benchmark::State &State)
{
    SetRegionalSettings(TFormatSettings::fixedEnglish());
    TRowSet set = MakeRows();
    StringArray parameters(11);
    // No system variable is read here, so the parameters need no names.
    TZelScriptBridge bridge(set.Fields, parameters, QStringList());
    TZELFieldDefs targets{
        Target("A", fmtCalculation, "UpperCase(Trim([NAME])) + ' ' + Copy([CITY], 1, 3)"),
        Target("B", fmtCalculation, "IntToStr(StrToInt([QTY]) * 2 + 1)"),
        Target("C", fmtCalculation, "FloatToStr(Round(StrToFloat([PRICE]) * [QTY] * 100) / 100)")};
    bridge.PrepareCalculations(targets);
    bridge.PrepareFilter(QStringLiteral("(Length([NAME]) > 2) and (Pos('9', [QTY]) = 0)"));
    qint64 written = 0;
    for (auto _ : State) {
        for (int r = 0; r < Rows; ++r) {
            const TTrValues &row = set.Rows[r % DistinctRows];
            for (int f = 0; f < 4; ++f)
                set.Fields[f].Value = row[f].StrValue;
            if (!bridge.EvaluateFilter())
                continue;
            for (int f = 0; f < 3; ++f)
                bridge.Calculate(f, targets[f].StrValue);
            ++written;
        }
        benchmark::DoNotOptimize(targets[2].StrValue.size());
    }
    State.SetItemsProcessed(State.iterations() * Rows);
    State.counters["written"] = static_cast<double>(written) / State.iterations();
}

BENCHMARK(BM_PlainMappings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculationsAndFilter)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
