/*
 * Supplies the ODBC scalar functions and conversions to SQLite. FindOdbcFunction and
 * OdbcConvertFunction map an ODBC name or type to an SQLite function name, and
 * RegisterOdbcFunctions adds the functions with odbc_ names to a connection; a name mapped but not
 * registered would fail when a statement is compiled. A function that returns without setting a
 * result gives NULL. Texts leave through SetText, which holds them to the connection's length
 * limit, while date arguments pass through ParseMoment into a TMoment, from which the date parts,
 * names and conversions are taken.
 */
#include "platform/dbf/DbfSqlFunctions.h"

#include "foundation/ZelAssert.h"
#include "odbc/ODBCUnStatements.h"

#include <QDateTime>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cmath>

namespace ferrolin {

namespace {

constexpr qint64 MsPerDay = 86400000;

// The functions, by their ODBC names. Those with SQLite's own name behave as ODBC says.
const TOdbcFunction OdbcFunctions[] = {
    // Strings.
    {"ASCII", "unicode", 1, 1},
    {"CHAR", "char", 1, 1},
    {"CONCAT", "odbc_concat", 2, 2},
    {"INSERT", "odbc_insert", 4, 4},
    {"LCASE", "odbc_lcase", 1, 1},
    {"LEFT", "odbc_left", 2, 2},
    {"LENGTH", "odbc_length", 1, 1},
    {"LOCATE", "odbc_locate", 2, 3},
    {"LTRIM", "ltrim", 1, 1},
    {"REPEAT", "odbc_repeat", 2, 2},
    {"REPLACE", "replace", 3, 3},
    {"RIGHT", "odbc_right", 2, 2},
    {"RTRIM", "rtrim", 1, 1},
    {"SPACE", "odbc_space", 1, 1},
    {"SUBSTRING", "substr", 2, 3},
    {"UCASE", "odbc_ucase", 1, 1},
    // Numbers.
    {"ABS", "abs", 1, 1},
    {"ATAN", "odbc_atan", 1, 1},
    {"CEILING", "odbc_ceiling", 1, 1},
    {"COS", "odbc_cos", 1, 1},
    {"EXP", "odbc_exp", 1, 1},
    {"FLOOR", "odbc_floor", 1, 1},
    {"LOG", "odbc_log", 1, 1},
    {"MOD", "odbc_mod", 2, 2},
    {"POWER", "odbc_power", 2, 2},
    {"RAND", "odbc_rand", 0, 1},
    {"SIGN", "odbc_sign", 1, 1},
    {"SIN", "odbc_sin", 1, 1},
    {"SQRT", "odbc_sqrt", 1, 1},
    {"TAN", "odbc_tan", 1, 1},
    // Dates and times.
    {"CURDATE", "odbc_curdate", 0, 0},
    {"CURTIME", "odbc_curtime", 0, 0},
    {"DAYNAME", "odbc_dayname", 1, 1},
    {"DAYOFMONTH", "odbc_dayofmonth", 1, 1},
    {"DAYOFWEEK", "odbc_dayofweek", 1, 1},
    {"DAYOFYEAR", "odbc_dayofyear", 1, 1},
    {"HOUR", "odbc_hour", 1, 1},
    {"MINUTE", "odbc_minute", 1, 1},
    {"MONTH", "odbc_month", 1, 1},
    {"MONTHNAME", "odbc_monthname", 1, 1},
    {"NOW", "odbc_now", 0, 0},
    {"QUARTER", "odbc_quarter", 1, 1},
    {"SECOND", "odbc_second", 1, 1},
    {"WEEK", "odbc_week", 1, 1},
    {"YEAR", "odbc_year", 1, 1},
};

bool IsNullValue(sqlite3_value *Value)
{
    return sqlite3_value_type(Value) == SQLITE_NULL;
}

// A text argument as SQLite gives it (numbers in their text form).
QString TextOf(sqlite3_value *Value)
{
    // For NULL SQLite gives a null pointer and zero bytes, which become an empty text; OdbcConcat
    // rests on this.
    return QString::fromUtf16(static_cast<const char16_t *>(sqlite3_value_text16(Value)),
                              sqlite3_value_bytes16(Value) / 2);
}

// The longest text, in UTF-16 code units, a result may be.
qint64 Longest(sqlite3_context *Context)
{
    // The -1 reads the limit without changing it. It counts bytes, and a UTF-16 unit takes two.
    return sqlite3_limit(sqlite3_context_db_handle(Context), SQLITE_LIMIT_LENGTH, -1) / 2;
}

// The check comes first, so the byte count below fits an int, as the limit itself is one.
// SQLITE_TRANSIENT has SQLite copy the text before the call returns, since callers pass
// temporaries.
void SetText(sqlite3_context *Context, const QString &Text)
{
    if (Text.size() > Longest(Context)) {
        sqlite3_result_error_toobig(Context);
        return;
    }
    sqlite3_result_text16(Context, Text.utf16(), int(Text.size() * 2), SQLITE_TRANSIENT);
}

// A count argument of a text function as a length: false (and NULL or an error) for NULL or a count
// past the longest text.
bool Count(sqlite3_context *Context, sqlite3_value *Value, qint64 &N)
{
    if (IsNullValue(Value))
        return false;
    // A negative count means 0, so SPACE(-3) gives an empty text. Too large a count is refused
    // here, before a caller allocates memory for it.
    N = std::max<qint64>(0, sqlite3_value_int64(Value));
    if (N > Longest(Context)) {
        sqlite3_result_error_toobig(Context);
        return false;
    }
    return true;
}

// A date, a time or both, as the DBF source writes them ("YYYY-MM-DD", "HH:MM:SS", both with a
// blank or a "T" between) and as ODBC's escapes give them.
struct TMoment
{
    QDate Date;
    // Milliseconds since midnight, below MsPerDay; 0 for a date alone.
    qint64 Ms = 0;
    bool HasDate = false;
};

// Takes one-digit months, days and hours too, and a time without seconds. Moment may be partly
// filled when the result is false, so callers use it only after true.
bool ParseMoment(const QString &Text, TMoment &Moment)
{
    static const QRegularExpression dateTime(QStringLiteral(
        R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?)?$)"));
    // The three empty groups keep the numbering of the pattern above: 1 to 3 are the date and 4 to
    // 7 the time in both, so the same code reads either match.
    static const QRegularExpression time(
        QStringLiteral(R"(^()()()(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?$)"));
    const QString text = Text.trimmed();
    QRegularExpressionMatch m = dateTime.match(text);
    if (!m.hasMatch())
        m = time.match(text);
    if (!m.hasMatch())
        return false;
    Moment = TMoment();
    if (m.capturedLength(1) > 0) {
        Moment.Date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!Moment.Date.isValid())
            return false;
        Moment.HasDate = true;
    }
    if (m.capturedLength(4) > 0) {
        const int hour = m.captured(4).toInt();
        const int minute = m.captured(5).toInt();
        const int second = m.captured(6).toInt();
        // Refusing 24:00 and a second of 60 keeps Ms within the day, which DbfDateTimeText
        // asserts.
        if (hour > 23 || minute > 59 || second > 59)
            return false;
        // Filled with zeros and cut, not rounded: ".5" gives 500 and ".123456" gives 123. The time
        // 10:30:00.5 thus becomes 37800500.
        const int ms = (m.captured(7) + QStringLiteral("000")).left(3).toInt();
        Moment.Ms = ((hour * 60 + minute) * 60 + second) * 1000 + ms;
    }
    return true;
}

QString TimeText(qint64 Ms)
{
    return QTime::fromMSecsSinceStartOfDay(int(Ms / 1000 * 1000)).toString(QStringLiteral("HH:mm:ss"));
}

// Registers Fn as Name taking Arguments arguments.
bool Add(sqlite3 *Db, const char *Name, int Arguments, void (*Fn)(sqlite3_context *, int, sqlite3_value **),
         bool Deterministic = true, const void *Data = nullptr)
{
    // SQLITE_DETERMINISTIC lets SQLite reuse a result for the same arguments, so it must be off
    // for random numbers and the clock. Data is kept as a bare pointer with no destructor and has
    // to outlive the connection.
    return sqlite3_create_function_v2(Db, Name, Arguments,
                                      SQLITE_UTF16 | (Deterministic ? SQLITE_DETERMINISTIC : 0),
                                      const_cast<void *>(Data), Fn, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Functions of texts are NULL where an argument is NULL.
bool AnyNull(int Argc, sqlite3_value **Argv)
{
    for (int i = 0; i < Argc; ++i) {
        if (IsNullValue(Argv[i]))
            return true;
    }
    return false;
}

// CONCAT takes NULL as an empty text, as the driver does.
void OdbcConcat(sqlite3_context *Context, int, sqlite3_value **Argv)
{
    if (IsNullValue(Argv[0]) && IsNullValue(Argv[1]))
        return;
    SetText(Context, TextOf(Argv[0]) + TextOf(Argv[1]));
}

void OdbcInsert(sqlite3_context *Context, int Argc, sqlite3_value **Argv)
{
    if (AnyNull(Argc, Argv))
        return;
    const QString s = TextOf(Argv[0]);
    // INSERT('ABCDEF', 2, 3, 'xy') gives start 1 and length 3, so 'A' + 'xy' + 'EF'. A start past
    // the end appends the text, one below 1 counts as 1, and the length is held to what is left
    // behind start.
    const qint64 start = std::clamp<qint64>(sqlite3_value_int64(Argv[1]) - 1, 0, s.size());
    const qint64 length = std::clamp<qint64>(sqlite3_value_int64(Argv[2]), 0, s.size() - start);
    SetText(Context, s.left(start) + TextOf(Argv[3]) + s.mid(start + length));
}

void OdbcLcase(sqlite3_context *Context, int Argc, sqlite3_value **Argv)
{
    if (AnyNull(Argc, Argv))
        return;
    // Qt maps letters outside ASCII too, which SQLite's built-in lower() leaves alone.
    SetText(Context, TextOf(Argv[0]).toLower());
}

void OdbcUcase(sqlite3_context *Context, int Argc, sqlite3_value **Argv)
{
    if (AnyNull(Argc, Argv))
        return;
    // The result can be longer than the argument, as "ß" becomes "SS"; SetText checks the new
    // length.
    SetText(Context, TextOf(Argv[0]).toUpper());
}

void OdbcLeft(sqlite3_context *Context, int Argc, sqlite3_value **Argv)
{
    if (AnyNull(Argc, Argv))
        return;
    SetText(Context, TextOf(Argv[0]).left(std::max<qint64>(0, sqlite3_value_int64(Argv[1]))));
}

void OdbcRight(sqlite3_context *Context, int Argc, sqlite3_value **Argv)
{
    if (AnyNull(Argc, Argv))
        return;
    SetText(Context, TextOf(Argv[0]).right(std::max<qint64>(0, sqlite3_value_int64(Argv[1]))));
}

// The length without blanks at the end.
void OdbcLength(sqlite3_context *Context, int Argc, sqlite3_value **Argv)
{
    if (AnyNull(Argc, Argv))
        return;
    const QString s = TextOf(Argv[0]);
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1) == QLatin1Char(' '))
        --end;
    sqlite3_result_int64(Context, end);
}

// The position (from 1) of the first text in the second from Start on; 0 when it is not there.
void OdbcLocate(sqlite3_context *Context, int Argc, sqlite3_value **Argv)
{
    if (AnyNull(Argc, Argv))
        return;
    const QString haystack = TextOf(Argv[1]);
    // LOCATE('b', 'abcb') gives 2, and with a start of 3 it gives 4. A start below 1 counts as 1,
    // and one past the end finds nothing.
    const qint64 start = Argc > 2 ? std::max<qint64>(1, sqlite3_value_int64(Argv[2])) : 1;
    const qsizetype at = start > haystack.size() ? -1 : haystack.indexOf(TextOf(Argv[0]), start - 1);
    sqlite3_result_int64(Context, at + 1);
}

void OdbcRepeat(sqlite3_context *Context, int, sqlite3_value **Argv)
{
    qint64 n = 0;
    if (IsNullValue(Argv[0]) || !Count(Context, Argv[1], n))
        return;
    const QString s = TextOf(Argv[0]);
    // Compared by division, so that the product cannot overflow: with a limit of 1000 units a text
    // of 3 may be repeated 333 times. An empty text is let through, as it stays empty and would
    // divide by 0.
    if (!s.isEmpty() && n > Longest(Context) / s.size()) {
        sqlite3_result_error_toobig(Context);
        return;
    }
    SetText(Context, s.repeated(n));
}

void OdbcSpace(sqlite3_context *Context, int, sqlite3_value **Argv)
{
    qint64 n = 0;
    if (Count(Context, Argv[0], n))
        SetText(Context, QString(n, QLatin1Char(' ')));
}

// The functions of a number giving a number; NULL for NULL, and for a result that is no number
// (the logarithm of a negative number). Each is registered with its entry as its user data.
struct TNumberFunction
{
    const char *Name;
    // Takes two numbers for every entry, so that one table holds them all; the functions of one
    // argument ignore the second.
    double (*Fn)(double, double);
    int Arguments;
};

const TNumberFunction NumberFunctions[] = {
    {"odbc_atan", [](double X, double) { return std::atan(X); }, 1},
    {"odbc_ceiling", [](double X, double) { return std::ceil(X); }, 1},
    {"odbc_cos", [](double X, double) { return std::cos(X); }, 1},
    {"odbc_exp", [](double X, double) { return std::exp(X); }, 1},
    {"odbc_floor", [](double X, double) { return std::floor(X); }, 1},
    {"odbc_log", [](double X, double) { return std::log(X); }, 1},
    {"odbc_sign", [](double X, double) { return X > 0   ? 1.0
                                                : X < 0 ? -1.0
                                                        : 0.0; }, 1},
    {"odbc_sin", [](double X, double) { return std::sin(X); }, 1},
    {"odbc_sqrt", [](double X, double) { return std::sqrt(X); }, 1},
    {"odbc_tan", [](double X, double) { return std::tan(X); }, 1},
    {"odbc_power", [](double X, double Y) { return std::pow(X, Y); }, 2},
};

void NumberFunction(sqlite3_context *Context, int Argc, sqlite3_value **Argv)
{
    if (AnyNull(Argc, Argv))
        return;
    const auto *f = static_cast<const TNumberFunction *>(sqlite3_user_data(Context));
    const double value = f->Fn(sqlite3_value_double(Argv[0]), Argc > 1 ? sqlite3_value_double(Argv[1]) : 0);
    // Infinity is turned into NULL as well: LOG(0) and EXP(1000) give NULL just as SQRT(-1) does.
    if (std::isfinite(value))
        sqlite3_result_double(Context, value);
}

// The remainder of the whole numbers, signed as the first; NULL for a divisor of 0.
void OdbcMod(sqlite3_context *Context, int, sqlite3_value **Argv)
{
    if (IsNullValue(Argv[0]) || IsNullValue(Argv[1]))
        return;
    // Fractions are cut off first: MOD(7.9, 3) is 7 % 3, which is 1, and MOD(-7, 3) is -1.
    const sqlite3_int64 a = sqlite3_value_int64(Argv[0]);
    const sqlite3_int64 b = sqlite3_value_int64(Argv[1]);
    if (b == 0)
        return;
    // Any whole number divides by -1 without a remainder, and the smallest 64-bit number % -1
    // would overflow, so that case is not computed.
    sqlite3_result_int64(Context, b == -1 ? 0 : a % b);
}

// A number from 0 up to 1; with a seed, the first number of that seed's series.
void OdbcRand(sqlite3_context *Context, int Argc, sqlite3_value **Argv)
{
    // A NULL seed counts as none. The seed is cut to 32 bits, and as the generator is made anew
    // for each call, a constant seed gives the same number on every row.
    if (Argc > 0 && !IsNullValue(Argv[0])) {
        QRandomGenerator seeded(quint32(sqlite3_value_int64(Argv[0])));
        sqlite3_result_double(Context, seeded.generateDouble());
        return;
    }
    sqlite3_result_double(Context, QRandomGenerator::global()->generateDouble());
}

void OdbcCurdate(sqlite3_context *Context, int, sqlite3_value **)
{
    SetText(Context, QDate::currentDate().toString(Qt::ISODate));
}

void OdbcCurtime(sqlite3_context *Context, int, sqlite3_value **)
{
    SetText(Context, TimeText(QTime::currentTime().msecsSinceStartOfDay()));
}

void OdbcNow(sqlite3_context *Context, int, sqlite3_value **)
{
    // Date and time come from one reading of the clock, so midnight cannot fall between them. The
    // time is cut to whole seconds; at midnight itself the text is the date alone.
    const QDateTime now = QDateTime::currentDateTime();
    SetText(Context, DbfDateTimeText(now.date(), now.time().msecsSinceStartOfDay() / 1000 * 1000));
}

// A part of a date or a time: NULL for NULL and for a text that is neither; a date part of a time
// alone is NULL too.
template<qint64 (*Part)(const TMoment &), bool NeedsDate>
void DatePart(sqlite3_context *Context, int, sqlite3_value **Argv)
{
    TMoment m;
    // With NeedsDate false a date alone is taken as midnight, so HOUR('2024-01-31') gives 0.
    if (IsNullValue(Argv[0]) || !ParseMoment(TextOf(Argv[0]), m) || (NeedsDate && !m.HasDate))
        return;
    sqlite3_result_int64(Context, Part(m));
}

qint64 DayOfMonth(const TMoment &M)
{
    return M.Date.day();
}
// 1 for Sunday.
qint64 DayOfWeek(const TMoment &M)
{
    // Qt counts from Monday as 1 to Sunday as 7, so Sunday gives 7 % 7 + 1 = 1 and Saturday 6 % 7
    // + 1 = 7.
    return M.Date.dayOfWeek() % 7 + 1;
}
qint64 DayOfYear(const TMoment &M)
{
    return M.Date.dayOfYear();
}
qint64 Month(const TMoment &M)
{
    return M.Date.month();
}
qint64 Quarter(const TMoment &M)
{
    return (M.Date.month() - 1) / 3 + 1;
}
qint64 Year(const TMoment &M)
{
    return M.Date.year();
}
// Weeks start on Sunday; the first week holds the first of January.
qint64 Week(const TMoment &M)
{
    // The days of that week before the first of January, 0 when it is a Sunday. 2024 began on a
    // Monday, so this is 1: Saturday 6 January gives (5 + 1) / 7 + 1 = 1 and Sunday 7 January
    // gives (6 + 1) / 7 + 1 = 2.
    const int firstWeekday = QDate(M.Date.year(), 1, 1).dayOfWeek() % 7;
    return (M.Date.dayOfYear() - 1 + firstWeekday) / 7 + 1;
}
qint64 Hour(const TMoment &M)
{
    return M.Ms / 3600000;
}
qint64 Minute(const TMoment &M)
{
    return M.Ms / 60000 % 60;
}
qint64 Second(const TMoment &M)
{
    return M.Ms / 1000 % 60;
}

void OdbcDayname(sqlite3_context *Context, int, sqlite3_value **Argv)
{
    TMoment m;
    // The C locale gives English names whatever the user's language: 2024-01-31 is Wednesday. A
    // time alone gives NULL.
    if (!IsNullValue(Argv[0]) && ParseMoment(TextOf(Argv[0]), m) && m.HasDate)
        SetText(Context, QLocale::c().dayName(m.Date.dayOfWeek()));
}

void OdbcMonthname(sqlite3_context *Context, int, sqlite3_value **Argv)
{
    TMoment m;
    if (!IsNullValue(Argv[0]) && ParseMoment(TextOf(Argv[0]), m) && m.HasDate)
        SetText(Context, QLocale::c().monthName(m.Date.month()));
}

// CONVERT: to whole numbers, to floating-point numbers, to texts (numbers in the form the ODBC
// cursor gives them), to dates, times and dates with times.
void ToInteger(sqlite3_context *Context, int, sqlite3_value **Argv)
{
    // SQLite cuts a fraction off toward zero and reads the number a text starts with: 2.9 gives 2,
    // '12abc' 12 and 'abc' 0.
    if (!IsNullValue(Argv[0]))
        sqlite3_result_int64(Context, sqlite3_value_int64(Argv[0]));
}

void ToReal(sqlite3_context *Context, int, sqlite3_value **Argv)
{
    if (!IsNullValue(Argv[0]))
        sqlite3_result_double(Context, sqlite3_value_double(Argv[0]));
}

void ToText(sqlite3_context *Context, int, sqlite3_value **Argv)
{
    switch (sqlite3_value_type(Argv[0])) {
    case SQLITE_NULL:
        return;
    case SQLITE_FLOAT:
        // The same form as in TDbfReader::ReadRecord, so a number reads alike converted or not.
        SetText(Context, OdbcFloatText(sqlite3_value_double(Argv[0])));
        return;
    default:
        SetText(Context, TextOf(Argv[0]));
        return;
    }
}

void ToDate(sqlite3_context *Context, int, sqlite3_value **Argv)
{
    TMoment m;
    // Also brings the text to two-digit months and days: '2024-1-5' becomes '2024-01-05'. The time
    // of day is dropped.
    if (!IsNullValue(Argv[0]) && ParseMoment(TextOf(Argv[0]), m) && m.HasDate)
        SetText(Context, m.Date.toString(Qt::ISODate));
}

void ToTime(sqlite3_context *Context, int, sqlite3_value **Argv)
{
    TMoment m;
    if (!IsNullValue(Argv[0]) && ParseMoment(TextOf(Argv[0]), m))
        SetText(Context, TimeText(m.Ms));
}

void ToTimestamp(sqlite3_context *Context, int, sqlite3_value **Argv)
{
    TMoment m;
    // A time alone is set on the current date; midnight gives the date without a time.
    if (!IsNullValue(Argv[0]) && ParseMoment(TextOf(Argv[0]), m))
        SetText(Context, DbfDateTimeText(m.HasDate ? m.Date : QDate::currentDate(), m.Ms));
}

// The most bytes (UTF-8) that SQLite's printf writes for Format with its arguments.
qint64 PrintfBound(const QString &Format, int Argc, sqlite3_value **Args)
{
    // Walks the format and takes the arguments in the order of its conversions; one that is
    // missing counts as 0 or as an empty text. '%5d items' gives max(5, 64) for the number and 6 *
    // 3 for the rest, 82 in all. A figure on the high side is enough, as it is compared only with
    // the length limit.
    int used = 0;
    auto next = [&]() -> sqlite3_value * { return used < Argc ? Args[used++] : nullptr; };
    auto number = [&] {
        sqlite3_value *v = next();
        const qint64 n = v ? sqlite3_value_int64(v) : 0;
        return n < 0 ? -n : n;
    };
    qint64 bound = 0;
    for (qsizetype i = 0; i < Format.size(); ++i) {
        if (Format.at(i) != QLatin1Char('%')) {
            // One UTF-16 unit takes at most 3 bytes in UTF-8; a surrogate pair takes 4 for its two
            // units.
            bound += 3;
            continue;
        }
        ++i;
        while (i < Format.size() && QStringLiteral("-+ #0,!").contains(Format.at(i)))
            ++i;
        qint64 width = 0;
        if (i < Format.size() && Format.at(i) == QLatin1Char('*')) {
            width = number();
            ++i;
        }
        // The cap keeps a long run of digits from overflowing and is still far above any length
        // limit SQLite takes, which is an int.
        for (; i < Format.size() && Format.at(i).isDigit(); ++i)
            width = std::min<qint64>(width * 10 + Format.at(i).digitValue(), qint64(1) << 40);
        qint64 precision = -1;
        if (i < Format.size() && Format.at(i) == QLatin1Char('.')) {
            ++i;
            precision = 0;
            if (i < Format.size() && Format.at(i) == QLatin1Char('*')) {
                precision = number();
                ++i;
            }
            for (; i < Format.size() && Format.at(i).isDigit(); ++i)
                precision = std::min<qint64>(precision * 10 + Format.at(i).digitValue(), qint64(1) << 40);
        }
        while (i < Format.size() && Format.at(i) == QLatin1Char('l'))
            ++i;
        if (i >= Format.size())
            break;
        const QChar conversion = Format.at(i);
        qint64 length = 0;
        if (conversion == QLatin1Char('%')) {
            length = 1;
        } else if (QStringLiteral("diuxXop").contains(conversion)) {
            // The value does not matter here, but it has to be taken so that later conversions
            // meet their own arguments.
            next();
            length = std::max<qint64>(precision, 0) + 64;
        } else if (QStringLiteral("feEgG").contains(conversion)) {
            next();
            // The largest double has 309 digits before the point, which the 400 covers; without a
            // precision 6 digits follow it.
            length = std::max<qint64>(precision, 6) + 400;
        } else if (conversion == QLatin1Char('c')) {
            sqlite3_value *v = next();
            const QString c = v ? TextOf(v).left(2) : QString();
            // %c writes one character, which may be a surrogate pair, and repeats it up to the
            // precision: '%.5c' of 'é' gives 2 * 5 = 10 bytes.
            length = std::max<qint64>(
                         1, (c.isEmpty() || !c.front().isHighSurrogate() ? c.left(1) : c).toUtf8().size()) *
                     std::max<qint64>(precision, 1);
        } else if (QStringLiteral("szqQw").contains(conversion)) {
            sqlite3_value *v = next();
            // A text of nothing but quotes doubles in length under %q, hence the factor 2. A
            // precision only shortens the text and is left out.
            length = 2 * (v ? sqlite3_value_bytes(v) : 0) + 4;
        }
        bound += std::max(width, length);
    }
    return bound;
}

// odbc_printf_fits(FORMAT, ARGUMENTS...): 1, or an error where SQLite's printf would write more than
// a value may hold (it would give NULL after long work).
void OdbcPrintfFits(sqlite3_context *Context, int Argc, sqlite3_value **Argv)
{
    // The bound is in bytes, so it is held against the limit itself and not against Longest, which
    // counts UTF-16 units. A NULL format passes.
    if (Argc > 0 && !IsNullValue(Argv[0]) &&
        PrintfBound(TextOf(Argv[0]), Argc - 1, Argv + 1) >
            sqlite3_limit(sqlite3_context_db_handle(Context), SQLITE_LIMIT_LENGTH, -1)) {
        sqlite3_result_error_toobig(Context);
        return;
    }
    sqlite3_result_int(Context, 1);
}

} // namespace

QString DbfDateTimeText(const QDate &Date, qint64 Milliseconds)
{
    FERROLIN_ASSERT(Milliseconds >= 0 && Milliseconds < MsPerDay, "a time of day");
    QString text = Date.toString(Qt::ISODate);
    // Midnight is written as the date alone and a fraction without its trailing zeros, so that
    // equal moments have equal texts: 37800500 gives 2024-01-31 10:30:00.5.
    if (Milliseconds == 0)
        return text;
    text += QLatin1Char(' ') + TimeText(Milliseconds);
    if (const qint64 fraction = Milliseconds % 1000; fraction != 0) {
        // Three digits with leading zeros: 50 ms becomes "050" and then .05. The loop ends because
        // fraction is not 0.
        QString digits = QStringLiteral("%1").arg(fraction, 3, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return text;
}

const TOdbcFunction *FindOdbcFunction(const QString &Name)
{
    // The result points into the static table, so callers neither free nor change it; null means
    // that the table has no such function.
    for (const TOdbcFunction &f : OdbcFunctions) {
        if (Name.compare(QLatin1String(f.Name), Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

QString OdbcConvertFunction(const QString &SqlType)
{
    static const struct
    {
        const char *Types;
        const char *Function;
    } conversions[] = {
        {" SQL_BIGINT SQL_INTEGER SQL_SMALLINT SQL_TINYINT SQL_BIT ", "odbc_integer"},
        {" SQL_NUMERIC SQL_DECIMAL SQL_DOUBLE SQL_FLOAT SQL_REAL ", "odbc_real"},
        {" SQL_CHAR SQL_VARCHAR SQL_LONGVARCHAR SQL_WCHAR SQL_WVARCHAR SQL_WLONGVARCHAR ", "odbc_text"},
        {" SQL_DATE SQL_TYPE_DATE ", "odbc_date"},
        {" SQL_TIME SQL_TYPE_TIME ", "odbc_time"},
        {" SQL_TIMESTAMP SQL_TYPE_TIMESTAMP ", "odbc_timestamp"},
    };
    // The blanks around the name make the search match whole names; without them SQL_INT would be
    // taken for SQL_INTEGER.
    const QString type = QLatin1Char(' ') + SqlType.trimmed().toUpper() + QLatin1Char(' ');
    if (type.trimmed().isEmpty())
        return QString();
    for (const auto &c : conversions) {
        if (QLatin1String(c.Types).contains(type))
            return QLatin1String(c.Function);
    }
    return QString();
}

bool RegisterOdbcFunctions(sqlite3 *Db, QString &Error)
{
    using TFn = void (*)(sqlite3_context *, int, sqlite3_value **);
    // SQLite tells functions apart by name and number of arguments, so a function with an optional
    // argument has two rows; -1 takes any number.
    static const struct
    {
        const char *Name;
        int Arguments;
        TFn Fn;
        bool Deterministic = true;
    } functions[] = {
        {"odbc_concat", 2, OdbcConcat},
        {"odbc_insert", 4, OdbcInsert},
        {"odbc_lcase", 1, OdbcLcase},
        {"odbc_ucase", 1, OdbcUcase},
        {"odbc_left", 2, OdbcLeft},
        {"odbc_right", 2, OdbcRight},
        {"odbc_length", 1, OdbcLength},
        {"odbc_locate", 2, OdbcLocate},
        {"odbc_locate", 3, OdbcLocate},
        {"odbc_repeat", 2, OdbcRepeat},
        {"odbc_space", 1, OdbcSpace},
        {"odbc_mod", 2, OdbcMod},
        {"odbc_rand", 0, OdbcRand, false},
        {"odbc_rand", 1, OdbcRand, false},
        {"odbc_curdate", 0, OdbcCurdate, false},
        {"odbc_curtime", 0, OdbcCurtime, false},
        {"odbc_now", 0, OdbcNow, false},
        {"odbc_dayname", 1, OdbcDayname},
        {"odbc_monthname", 1, OdbcMonthname},
        {"odbc_dayofmonth", 1, DatePart<DayOfMonth, true>},
        {"odbc_dayofweek", 1, DatePart<DayOfWeek, true>},
        {"odbc_dayofyear", 1, DatePart<DayOfYear, true>},
        {"odbc_month", 1, DatePart<Month, true>},
        {"odbc_quarter", 1, DatePart<Quarter, true>},
        {"odbc_week", 1, DatePart<Week, true>},
        {"odbc_year", 1, DatePart<Year, true>},
        {"odbc_hour", 1, DatePart<Hour, false>},
        {"odbc_minute", 1, DatePart<Minute, false>},
        {"odbc_second", 1, DatePart<Second, false>},
        {"odbc_integer", 1, ToInteger},
        {"odbc_real", 1, ToReal},
        {"odbc_text", 1, ToText},
        {"odbc_date", 1, ToDate},
        {"odbc_time", 1, ToTime},
        {"odbc_timestamp", 1, ToTimestamp},
        {"odbc_printf_fits", -1, OdbcPrintfFits},
    };
    bool added = true;
    // After the first failure no more are added, so sqlite3_errmsg below still speaks of that
    // failure.
    for (const auto &f : functions)
        added = added && Add(Db, f.Name, f.Arguments, f.Fn, f.Deterministic);
    // f has to be a reference into the static table: its address goes to SQLite, and
    // NumberFunction reads the entry through it at every call.
    for (const TNumberFunction &f : NumberFunctions)
        added = added && Add(Db, f.Name, f.Arguments, NumberFunction, true, &f);
    if (!added)
        Error = QStringLiteral("The dBASE reader cannot add the ODBC functions: ") +
                QString::fromUtf8(sqlite3_errmsg(Db));
    return added;
}

} // namespace ferrolin
