// Reads a workbook of 100,000 rows of 10 columns as .xls (written by python3-xlwt) and as .xlsx
// (written by libxlsxwriter), the same cells in both, and reports rows per second: every cell is
// rendered with its number format, as the workbook source does. An .xls sheet holds at most 65,536
// rows, so the rows stand on two sheets of 50,000 in both files.
#include "platform/workbook/Workbook.h"

#include "foundation/ZelSettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <stdexcept>

using namespace ferrolin;

namespace {

// The Python script below has 50000 and 2 written into it and does not read these constants, so
// both places must change together. ReadWorkbook checks its row count against the constants.
constexpr int SheetRows = 50000;
constexpr int Sheets = 2;

// The cells of row Row (from 0) of each sheet; the same formula in both writers.
const char *const XlwtScript = R"(
import sys, xlwt
b = xlwt.Workbook()
money = xlwt.easyxf(num_format_str='#,##0.00')
day = xlwt.easyxf(num_format_str='dd/mm/yyyy')
time = xlwt.easyxf(num_format_str='hh:mm:ss')
share = xlwt.easyxf(num_format_str='0%')
for n in range(2):
    s = b.add_sheet('Rows%d' % (n + 1))
    for r in range(50000):
        s.write(r, 0, r)
        s.write(r, 1, 'Customer %d' % (r * 7919 % 10000))
        s.write(r, 2, 'Category %d' % (r % 20))
        s.write(r, 3, r % 1000 + 0.25, money)
        s.write(r, 4, 45000 + r % 3650, day)
        s.write(r, 5, r % 2 == 1)
        s.write(r, 6, r * 1.5)
        s.write(r, 7, 'text %d' % (r % 100))
        s.write(r, 8, (r % 86400) / 86400.0, time)
        s.write(r, 9, (r % 100) / 100.0, share)
b.save(sys.argv[1])
)";

// With "-c", Python puts the first argument after the script in sys.argv[1], which is how the file
// name reaches b.save. QProcess::execute returns a negative value when the program cannot start or
// crashes, so the test for 0 covers those cases as well as a failing script.
QString MakeXls()
{
    const QString name = QDir::tempPath() + QStringLiteral("/ferrolin-xls-bench.xls");
    if (!QFile::exists(name) &&
        QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"), QString::fromUtf8(XlwtScript), name}) != 0)
        throw std::runtime_error("python3-xlwt could not write the workbook");
    return name;
}

// Writes the same cells as the script above; a change to one column formula has to be made in
// both, or the two benchmarks no longer read equal data. An existing file is reused unchanged.
QString MakeXlsx()
{
    const QString name = QDir::tempPath() + QStringLiteral("/ferrolin-xls-bench.xlsx");
    if (QFile::exists(name))
        return name;
    lxw_workbook_options options{};
    // In this mode libxlsxwriter keeps only the current row in memory and flushes it when a later
    // one starts, so cells must be written row by row in rising order, as the loops below do.
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(name.toUtf8().constData(), &options);
    // The formats belong to the workbook and are released by workbook_close, so nothing frees them
    // here.
    auto format = [&](const char *Code) {
        lxw_format *f = workbook_add_format(book);
        format_set_num_format(f, Code);
        return f;
    };
    lxw_format *money = format("#,##0.00"), *day = format("dd/mm/yyyy"), *time = format("hh:mm:ss"),
               *share = format("0%");
    for (int n = 0; n < Sheets; ++n) {
        lxw_worksheet *s =
            workbook_add_worksheet(book, QStringLiteral("Rows%1").arg(n + 1).toUtf8().constData());
        for (int r = 0; r < SheetRows; ++r) {
            worksheet_write_number(s, r, 0, r, nullptr);
            // The temporary byte array lives until the call ends, long enough for the library to
            // take the text. Row 3 gives 3 * 7919 = 23757, hence "Customer 3757".
            worksheet_write_string(
                s, r, 1, QStringLiteral("Customer %1").arg(r * 7919 % 10000).toUtf8().constData(), nullptr);
            worksheet_write_string(s, r, 2, QStringLiteral("Category %1").arg(r % 20).toUtf8().constData(),
                                   nullptr);
            worksheet_write_number(s, r, 3, r % 1000 + 0.25, money);
            // A date is a day number shown through the format: 45000 is 15/03/2023, and the
            // remainder spreads the dates over 3650 days.
            worksheet_write_number(s, r, 4, 45000 + r % 3650, day);
            worksheet_write_boolean(s, r, 5, r % 2 == 1, nullptr);
            worksheet_write_number(s, r, 6, r * 1.5, nullptr);
            worksheet_write_string(s, r, 7, QStringLiteral("text %1").arg(r % 100).toUtf8().constData(),
                                   nullptr);
            // A time is a fraction of a day: row 43200 gives 0.5, shown as 12:00:00.
            worksheet_write_number(s, r, 8, (r % 86400) / 86400.0, time);
            worksheet_write_number(s, r, 9, (r % 100) / 100.0, share);
        }
    }
    // Closing is what completes the file, and it also frees the workbook, so book and its formats
    // must not be used afterwards.
    if (workbook_close(book) != LXW_NO_ERROR)
        throw std::runtime_error("libxlsxwriter could not write the workbook");
    return name;
}

// Opens the workbook anew in each iteration, so opening is part of the measured time; the file
// itself was made before the call.
void ReadWorkbook(benchmark::State &State, const QString &File)
{
    SetRegionalSettings(TFormatSettings::fixedEnglish());
    qint64 rows = 0;
    qint64 textLength = 0;
    for (auto _ : State) {
        std::unique_ptr<TWorkbook> book = TWorkbook::Open(File);
        for (int sheet = 1; sheet <= Sheets; ++sheet)
            book->ReadRows(sheet, [&](int, const std::vector<TWorkbookCell> &Cells) {
                // Summing the text lengths uses each rendered text, and DoNotOptimize below keeps
                // the sum alive, so the rendering cannot be optimised away.
                for (const TWorkbookCell &cell : Cells)
                    textLength += book->DisplayText(cell).size();
                ++rows;
                return true;
            });
    }
    // Each pass must deliver 2 * 50,000 = 100,000 rows; a reader that stops early would otherwise
    // look fast. The cast makes the product 64-bit.
    if (rows != qint64(State.iterations()) * Sheets * SheetRows)
        State.SkipWithError("not every row was read");
    benchmark::DoNotOptimize(textLength);
    State.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}

void BM_ReadXls(benchmark::State &State)
{
    ReadWorkbook(State, MakeXls());
}

void BM_ReadXlsx(benchmark::State &State)
{
    ReadWorkbook(State, MakeXlsx());
}

} // namespace

BENCHMARK(BM_ReadXls)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ReadXlsx)->Unit(benchmark::kMillisecond)->MinTime(2);

BENCHMARK_MAIN();
