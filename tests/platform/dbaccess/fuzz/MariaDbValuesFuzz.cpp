// The fuzz harness of the canonical texts of MariaDB's binary values (support/FuzzDriver.h). Each
// input is read as an integer of each range, a double and a date; what is taken must read back as
// its text: the integer written again is the text, the double is what strtod makes of the text (as
// the server reads it), the date written again is the text and a day of the calendar.
// A long round under libFuzzer: fuzz_mariadb_values -runs=1000000 corpus.

#include "platform/dbaccess/DbMariaDbValues.h"

#include "support/FuzzDriver.h"

#include <QDate>

#include <cstdlib>
#include <limits>
#include <string>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

struct
{
    long long Integers = 0;
    long long Doubles = 0;
    long long Dates = 0;
} Tally;

std::vector<QByteArray> Seeds()
{
    return {"0",
            "-1",
            "127",
            "-128",
            "255",
            "007",
            "+5",
            "-0",
            "9223372036854775807",
            "-9223372036854775808",
            "18446744073709551615",
            "18446744073709551616",
            "0.1",
            "-2.5e3",
            "1.7976931348623157e308",
            "1e999",
            "4.9e-324",
            "1e-400",
            "1.",
            ".5",
            "inf",
            "nan",
            "0x10",
            "2024-02-29",
            "2023-02-29",
            "1000-01-01",
            "0999-12-31",
            "9999-12-31",
            "2011-2-3",
            "2011-02-02 "};
}

void Integer(const std::string &Text, qint64 Min, quint64 Max)
{
    long long value = 0;
    if (!MariaDbCanonicalInteger(Text.data(), Text.data() + Text.size(), Min, Max, value))
        return;
    ++Tally.Integers;
    const bool negative = Min < 0 && value < 0;
    FuzzCheck(negative ? value >= Min : quint64(value) <= Max, "an integer outside its range");
    FuzzCheck((negative ? std::to_string(value) : std::to_string(quint64(value))) == Text,
              "an integer that is not its canonical text");
}

} // namespace

const TFuzzHarness ferrolin::test::FuzzHarness{.Name = "fuzz_mariadb_values",
                                               .Busy = "the reading of a value",
                                               .Seeds = &Seeds,
                                               .Counts = {{"integers taken", &Tally.Integers},
                                                          {"doubles taken", &Tally.Doubles},
                                                          {"dates taken", &Tally.Dates}},
                                               .Checks = "read back otherwise than its text"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const std::string text(reinterpret_cast<const char *>(Data), Size);
    const char *from = text.data();
    const char *to = from + text.size();
    Integer(text, -128, 127);
    Integer(text, 0, 255);
    Integer(text, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    Integer(text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    Integer(text, 0, std::numeric_limits<quint64>::max());
    double value = 0;
    if (MariaDbCanonicalDouble(from, to, value)) {
        ++Tally.Doubles;
        char *end = nullptr;
        const double read = std::strtod(text.c_str(), &end);
        FuzzCheck(end == text.c_str() + text.size() && read == value && value - value == 0,
                  "a double other than its text read");
    }
    int year = 0;
    int month = 0;
    int day = 0;
    if (MariaDbCanonicalDate(from, to, year, month, day)) {
        ++Tally.Dates;
        const QDate date(year, month, day);
        FuzzCheck(date.isValid() && date.toString(QStringLiteral("yyyy-MM-dd")).toStdString() == text,
                  "a date other than its text");
    }
    return 0;
}
