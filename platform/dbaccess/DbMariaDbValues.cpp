/*
 * Checks a text in two stages: first its spelling, character by character, then the number or date
 * it gives against the range. The three parsers share one digit check, keep no state and read
 * nothing at or past To. Their outputs count only when they return true.
 */
#include "platform/dbaccess/DbMariaDbValues.h"

#include <charconv>

namespace ferrolin {

namespace {

bool CanonicalDigits(const char *From, const char *To)
{
    if (From == To)
        return false;
    for (; From < To; ++From)
        if (*From < '0' || *From > '9')
            return false;
    return true;
}

} // namespace

bool MariaDbCanonicalInteger(const char *From, const char *To, qint64 Min, quint64 Max, long long &Value)
{
    const bool negative = From < To && *From == '-';
    const char *digits = From + (negative ? 1 : 0);
    // CanonicalDigits runs first and refuses an empty range, so reading *digits is valid. "007"
    // and "-0" are refused, "0" passes.
    if (!CanonicalDigits(digits, To) || (*digits == '0' && To - digits > 1) || (negative && *digits == '0'))
        return false;
    quint64 value = 0;
    const auto [end, error] = std::from_chars(digits, To, value);
    if (error != std::errc() || end != To)
        return false;
    if (negative) {
        // -Min as unsigned, without overflow.
        if (Min >= 0 || value > quint64(-(Min + 1)) + 1)
            return false;
        Value = static_cast<long long>(0 - value);
    } else {
        if (value > Max)
            return false;
        // A value above the signed range keeps its 64 bits: 18446744073709551615 is handed over as
        // -1.
        Value = static_cast<long long>(value);
    }
    return true;
}

bool MariaDbCanonicalDouble(const char *From, const char *To, double &Value)
{
    // -digits[.digits][e[-+]digits]
    const char *p = From + (From < To && *From == '-' ? 1 : 0);
    const char *q = p;
    while (q < To && *q >= '0' && *q <= '9')
        ++q;
    if (q == p)
        return false;
    if (q < To && *q == '.') {
        const char *r = ++q;
        while (q < To && *q >= '0' && *q <= '9')
            ++q;
        if (q == r)
            return false;
    }
    if (q < To && (*q == 'e' || *q == 'E')) {
        ++q;
        if (q < To && (*q == '-' || *q == '+'))
            ++q;
        if (!CanonicalDigits(q, To))
            return false;
        q = To;
    }
    if (q != To)
        return false;
    // The checks above have kept out "inf" and "nan", which from_chars would accept. What can
    // still fail is the range, as with "1e999".
    const auto [end, error] = std::from_chars(From, To, Value);
    return error == std::errc() && end == To;
}

bool MariaDbCanonicalDate(const char *From, const char *To, int &Year, int &Month, int &Day)
{
    if (To - From != 10 || From[4] != '-' || From[7] != '-' || !CanonicalDigits(From, From + 4) ||
        !CanonicalDigits(From + 5, From + 7) || !CanonicalDigits(From + 8, To))
        return false;
    const auto number = [](const char *P, int Length) {
        int n = 0;
        for (int i = 0; i < Length; ++i)
            n = n * 10 + (P[i] - '0');
        return n;
    };
    Year = number(From, 4);
    Month = number(From + 5, 2);
    Day = number(From + 8, 2);
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
    // Month is tested before it indexes Days. 2000-02-29 passes with 28 + 1 days, 1900-02-29
    // fails, and the outputs are already set by then.
    return Year >= 1000 && Month >= 1 && Month <= 12 && Day >= 1 &&
           Day <= Days[Month - 1] + (Month == 2 && leap ? 1 : 0);
}

} // namespace ferrolin
