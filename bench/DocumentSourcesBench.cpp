// Reads a 10-column workbook sheet and a JSON array of 10-member objects through
// TDataReader::ReadData into a consumer that only counts, at 100,000 and at 1,000,000 rows, and
// reports rows per second (of wall time) and the process's peak resident memory (MB, 10^6 bytes). Both
// sources stream: the peak must stay flat from 100,000 to 1,000,000 rows. Run each case in a process of its
// own (--benchmark_filter), as bench/document-sources-memory.sh does, so that each peak is its own.
#include "reader/DataReader.h"

#include "foundation/ZelSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <sys/resource.h>

#include <memory>

using namespace ferrolin;

namespace {

QString BenchFile(const char *Kind, qint64 Rows)
{
    return QDir::tempPath() + QStringLiteral("/ferrolin-docs-bench-%1-%2").arg(Rows).arg(QLatin1String(Kind));
}

// Numbers, texts, a date and a money column, as a typical export holds them.
QString MakeWorkbook(qint64 Rows)
{
    const QString name = BenchFile("sheet.xlsx", Rows);
    if (QFileInfo::exists(name))
        return name;
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    const QString part = name + QStringLiteral(".part");
    lxw_workbook *book = workbook_new_opt(part.toUtf8().constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Data");
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format *money = workbook_add_format(book);
    format_set_num_format(money, "#,##0.00");
    for (lxw_row_t r = 0; r < lxw_row_t(Rows); ++r) {
        worksheet_write_number(sheet, r, 0, r, nullptr);
        worksheet_write_string(sheet, r, 1, r % 7 == 0 ? "M\xC3\xBCller" : "Miller", nullptr);
        worksheet_write_string(sheet, r, 2, "John", nullptr);
        worksheet_write_number(sheet, r, 3, 45000 + r % 1000, date);
        worksheet_write_number(sheet, r, 4, 12345.67 + r, money);
        worksheet_write_string(sheet, r, 5, "Some street 12", nullptr);
        worksheet_write_string(sheet, r, 6, "Springfield", nullptr);
        worksheet_write_number(sheet, r, 7, r * 0.5, nullptr);
        worksheet_write_boolean(sheet, r, 8, r % 2, nullptr);
        worksheet_write_number(sheet, r, 9, r % 100, nullptr);
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        qFatal("cannot write %s", qPrintable(part));
    QFile::rename(part, name);
    return name;
}

// The file Name opened for writing; none when it was made before.
std::unique_ptr<QFile> NewFile(const QString &Name)
{
    if (QFileInfo::exists(Name))
        return nullptr;
    auto file = std::make_unique<QFile>(Name);
    if (!file->open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(Name));
    return file;
}

QString MakeJson(qint64 Rows)
{
    const QString name = BenchFile("array.json", Rows);
    const std::unique_ptr<QFile> file = NewFile(name);
    if (!file)
        return name;
    QByteArray block = "[";
    for (qint64 r = 0; r < Rows; ++r) {
        if (r > 0)
            block += ",\n";
        block +=
            "{\"id\":" + QByteArray::number(r) + ",\"name\":\"" + (r % 7 == 0 ? "M\\u00fcller" : "Miller") +
            "\",\"first\":\"John\",\"joined\":\"2026-12-15 19:30:00\",\"amount\":12345.67,\"street\":\"Some "
            "street 12\",\"city\":\"Springfield\",\"ratio\":" +
            QByteArray::number(r * 0.5) + ",\"active\":" + (r % 2 ? "true" : "false") +
            ",\"tags\":[1,2,\"x\"]}";
        if (block.size() > (1 << 20)) {
            file->write(block);
            block.clear();
        }
    }
    block += "]";
    file->write(block);
    return name;
}

// Objects that each bring a member name of their own: as many columns as objects, each row
// holding one of them.
QString MakeOwnNamesJson(qint64 Rows)
{
    const QString name = BenchFile("names.json", Rows);
    const std::unique_ptr<QFile> file = NewFile(name);
    if (!file)
        return name;
    QByteArray text = "[";
    for (qint64 r = 0; r < Rows; ++r)
        text += (r > 0 ? "," : "") + QByteArrayLiteral("{\"member_") +
                QByteArray::number(r).rightJustified(6, '0') + "\": " + QByteArray::number(r) + "}";
    file->write(text + "]");
    return name;
}

void Read(benchmark::State &State, const TReaderConnection &Connection, int Fields)
{
    SetRegionalSettings(TFormatSettings::fixedEnglish());
    qint64 rows = 0;
    for (auto _ : State) {
        TDataReader reader;
        TFieldMaps fields(Fields);
        for (int i = 0; i < Fields; ++i)
            fields[i].FieldName = QStringLiteral("[F%1]").arg(i + 1);
        reader.SetConnection(Connection);
        reader.SetSourceFields(fields);
        qint64 seen = 0;
        reader.onSetData = [&seen](const TTrValues &) { ++seen; };
        if (!reader.ReadData() || seen != State.range(0))
            State.SkipWithError("the source did not deliver every row");
        rows += seen;
    }
    State.SetItemsProcessed(rows);
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    State.counters["peak_MB"] = double(usage.ru_maxrss) * 1024 / 1e6;
}

void BM_ExcelSheet(benchmark::State &State)
{
    TReaderConnection c;
    c.ConnectionType = dsExcel;
    c.SourceFile = MakeWorkbook(State.range(0));
    c.IsTable = true;
    c.Tables = QStringLiteral("Data");
    c.ReadAllData = true;
    c.ReadAllTables = true;
    Read(State, c, 10);
}

void BM_JsonArray(benchmark::State &State)
{
    TReaderConnection c;
    c.ConnectionType = dsJson;
    c.SourceFile = MakeJson(State.range(0));
    c.ReadAllData = true;
    c.ReadAllTables = true;
    Read(State, c, 10);
}

// The file is refused once its member names pass the cap; until then each row costs the members it
// has, not the columns. The first 100 rows are kept, as the editor's sample keeps them.
void BM_JsonOwnNames(benchmark::State &State)
{
    TReaderConnection c;
    c.ConnectionType = dsJson;
    c.SourceFile = MakeOwnNamesJson(State.range(0));
    c.ReadAllData = true;
    c.ReadAllTables = true;
    SetRegionalSettings(TFormatSettings::fixedEnglish());
    qint64 rows = 0;
    for (auto _ : State) {
        TDataReader reader;
        reader.SetConnection(c);
        TTrValuesA sample;
        reader.onSetData = [&](const TTrValues &Row) {
            if (++rows <= 100)
                sample.push_back(Row);
        };
        try {
            reader.ReadData();
        } catch (const std::exception &) {
        }
    }
    State.SetItemsProcessed(rows);
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    State.counters["peak_MB"] = double(usage.ru_maxrss) * 1024 / 1e6;
    State.counters["rows"] = double(rows);
}

} // namespace

BENCHMARK(BM_ExcelSheet)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_JsonArray)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

BENCHMARK(BM_JsonOwnNames)
    ->Arg(16000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

BENCHMARK_MAIN();
