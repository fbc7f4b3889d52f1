#include "script/ScriptValue.h"

#include "foundation/ZelAssert.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "script/ScriptDateFormat.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace ferrolin {

namespace {

[[noreturn]] void conversionError(TScriptValueKind From, TScriptValueKind To)
{
    throw EZelError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                        .arg(TScriptValue::kindName(From), TScriptValue::kindName(To)));
}

bool isIntegral(const TScriptValue &V)
{
    return V.kind() == svkInteger || V.kind() == svkBoolean || V.kind() == svkEmpty;
}

// Texts that meet a number are read as numbers; two texts stay texts.
enum TOperandClass
{
    ocNull,
    ocText,
    ocInteger,
    ocFloat,
    ocDate
};

TOperandClass classOf(const TScriptValue &A, const TScriptValue &B)
{
    if (A.isNull() || B.isNull())
        return ocNull;
    if ((A.isText() || A.isEmpty()) && (B.isText() || B.isEmpty()) && (A.isText() || B.isText()))
        return ocText;
    if (A.kind() == svkDateTime || B.kind() == svkDateTime)
        return ocDate;
    if (isIntegral(A) && isIntegral(B))
        return ocInteger;
    return ocFloat;
}

using IntOp = bool (*)(qint64, qint64, qint64 *);

TScriptValue arithmetic(const TScriptValue &A, const TScriptValue &B, IntOp IntOp,
                        double (*FloatOp)(double, double), bool KeepsDate)
{
    switch (classOf(A, B)) {
    case ocNull:
        return TScriptValue::null();
    case ocInteger: {
        qint64 r = 0;
        if (!IntOp(A.toInteger(), B.toInteger(), &r))
            return r;
        return FloatOp(static_cast<double>(A.toInteger()), static_cast<double>(B.toInteger()));
    }
    case ocDate: {
        const double r = FloatOp(A.toFloat(), B.toFloat());
        return KeepsDate ? TScriptValue::dateTime(r) : TScriptValue(r);
    }
    default:
        return FloatOp(A.toFloat(), B.toFloat());
    }
}

bool addOverflow(qint64 A, qint64 B, qint64 *R)
{
    return __builtin_add_overflow(A, B, R);
}
bool subOverflow(qint64 A, qint64 B, qint64 *R)
{
    return __builtin_sub_overflow(A, B, R);
}
bool mulOverflow(qint64 A, qint64 B, qint64 *R)
{
    return __builtin_mul_overflow(A, B, R);
}
double addFloat(double A, double B)
{
    return A + B;
}
double subFloat(double A, double B)
{
    return A - B;
}
double mulFloat(double A, double B)
{
    return A * B;
}

void checkIntegerOperands(const TScriptValue &A, const TScriptValue &B)
{
    for (const TScriptValue *v : {&A, &B})
        if (v->kind() == svkFloat || v->kind() == svkDateTime)
            conversionError(v->kind(), svkInteger);
}

qint64 integerOperand(const TScriptValue &V)
{
    if (V.kind() == svkFloat || V.kind() == svkDateTime)
        conversionError(V.kind(), svkInteger);
    return V.toInteger();
}

bool isBooleanLike(const TScriptValue &V)
{
    if (V.kind() == svkBoolean)
        return true;
    if (V.isText()) {
        const QString t = V.text().trimmed();
        return t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
               t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0;
    }
    return false;
}

template<typename BoolOpT, typename IntOpT>
TScriptValue logical(const TScriptValue &A, const TScriptValue &B, BoolOpT BoolOp, IntOpT IntOp)
{
    if (A.isNull() || B.isNull())
        return TScriptValue::null();
    if (isBooleanLike(A) || isBooleanLike(B))
        return TScriptValue(static_cast<bool>(BoolOp(A.toBoolean(), B.toBoolean())));
    return TScriptValue(static_cast<qint64>(IntOp(integerOperand(A), integerOperand(B))));
}

int compareOrdered(const TScriptValue &A, const TScriptValue &B)
{
    switch (classOf(A, B)) {
    case ocText:
        return A.text().compare(B.text());
    case ocInteger: {
        const qint64 a = A.toInteger(), b = B.toInteger();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    default: {
        const double a = A.toFloat(), b = B.toFloat();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    }
}

} // namespace

TScriptValue TScriptValue::null()
{
    TScriptValue v;
    v.FKind = svkNull;
    return v;
}

TScriptValue TScriptValue::dateTime(TDateTime Value)
{
    TScriptValue v;
    v.FKind = svkDateTime;
    v.FData.AsFloat = Value;
    return v;
}

TScriptValue TScriptValue::owned() &&
{
    if (isView()) {
        // The characters are someone else's: copied.
        FText = QString(FView.constData(), FView.size());
        FBorrowed = false;
    } else if (FKind == svkText && FBorrowed) {
        FText = *FData.AsText;
        FBorrowed = false;
    }
    return std::move(*this);
}

const QString &TScriptValue::emptyText()
{
    static const QString empty;
    return empty;
}

void TScriptValue::dropSpare()
{
    FText = QString();
}

void TScriptValue::setText(const QChar *Data, qsizetype Length)
{
    ScriptCopyChars(Data, Length, charsToFill(Length));
}

QChar *ScriptResizedText(QString &Text, qsizetype Length)
{
    Text.resize(Length);
    return Text.data();
}

void TScriptValue::giveBuffer(QString &&Buffer)
{
    FKind = svkEmpty;
    FText = std::move(Buffer);
}

void TScriptValue::appendTextOther(const QString &Text)
{
    if (!FBorrowed) {
        FText += Text;
        return;
    }
    const QString &borrowed = *FData.AsText;
    QChar *to = charsToFill(borrowed.size() + Text.size());
    ScriptCopyChars(borrowed.constData(), borrowed.size(), to);
    ScriptCopyChars(Text.constData(), Text.size(), to + borrowed.size());
}

const QString &TScriptValue::otherTextOf(QString &Buffer) const
{
    Buffer = toText();
    return Buffer;
}

QString TScriptValue::kindName(TScriptValueKind Kind)
{
    switch (Kind) {
    case svkEmpty:
        return QStringLiteral("Empty");
    case svkNull:
        return QStringLiteral("Null");
    case svkBoolean:
        return QStringLiteral("Boolean");
    case svkInteger:
        return QStringLiteral("Int64");
    case svkFloat:
        return QStringLiteral("Double");
    case svkDateTime:
        return QStringLiteral("Date");
    case svkText:
        return QStringLiteral("String");
    }
    return QString();
}

QString TScriptValue::toText() &&
{
    return ownsText() ? std::move(FText) : std::as_const(*this).toText();
}

QString TScriptValue::toText() const &
{
    switch (FKind) {
    case svkEmpty:
        return QString();
    case svkNull:
        conversionError(svkNull, svkText);
    case svkBoolean:
        return FData.AsBoolean ? QStringLiteral("True") : QStringLiteral("False");
    case svkInteger:
        return ScriptIntegerToText(FData.AsInteger);
    case svkFloat:
        return ScriptFloatToText(FData.AsFloat);
    case svkDateTime:
        return FormatDateTimeText(QString(), FData.AsFloat);
    case svkText:
        // A view's characters are someone else's, so the text that leaves the value has its own.
        return isView() ? QString(FView.constData(), FView.size()) : text();
    }
    return QString();
}

qint64 TScriptValue::otherToInteger() const
{
    switch (FKind) {
    case svkEmpty:
        return 0;
    case svkBoolean:
        return FData.AsBoolean ? -1 : 0;
    case svkInteger:
        return FData.AsInteger;
    case svkFloat:
    case svkDateTime:
        if (!std::isfinite(FData.AsFloat) || std::fabs(FData.AsFloat) >= 9.2e18)
            conversionError(FKind, svkInteger);
        return ScriptRound(FData.AsFloat);
    case svkText: {
        qint64 i = 0;
        if (ScriptTextToInteger(text(), i))
            return i;
        double d = 0;
        if (ScriptTextToFloat(text(), d) && std::fabs(d) < 9.2e18)
            return ScriptRound(d);
        conversionError(svkText, svkInteger);
    }
    case svkNull:
        break;
    }
    conversionError(FKind, svkInteger);
}

double TScriptValue::otherToFloat() const
{
    switch (FKind) {
    case svkEmpty:
        return 0;
    case svkBoolean:
        return FData.AsBoolean ? -1 : 0;
    case svkInteger:
        return static_cast<double>(FData.AsInteger);
    case svkFloat:
    case svkDateTime:
        return FData.AsFloat;
    case svkText: {
        double d = 0;
        if (ScriptTextToFloat(text(), d))
            return d;
        qint64 i = 0;
        if (ScriptTextToInteger(text(), i))
            return static_cast<double>(i);
        conversionError(svkText, svkFloat);
    }
    case svkNull:
        break;
    }
    conversionError(FKind, svkFloat);
}

bool TScriptValue::otherToBoolean() const
{
    switch (FKind) {
    case svkEmpty:
        return false;
    case svkBoolean:
        return FData.AsBoolean;
    case svkInteger:
        return FData.AsInteger != 0;
    case svkFloat:
    case svkDateTime:
        return FData.AsFloat != 0;
    case svkText: {
        const QString t = text().trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        double d = 0;
        if (ScriptTextToFloat(t, d))
            return d != 0;
        conversionError(svkText, svkBoolean);
    }
    case svkNull:
        break;
    }
    conversionError(FKind, svkBoolean);
}

TDateTime TScriptValue::toDateTime() const
{
    if (FKind == svkText) {
        TDateTime d = 0;
        if (TryStrToDateTimeText(text(), d))
            return d;
        conversionError(svkText, svkDateTime);
    }
    if (FKind == svkNull)
        conversionError(svkNull, svkDateTime);
    return toFloat();
}

namespace {

// Where the regional settings are, once a number routine has asked: the object stays in place for
// the life of the process (SetRegionalSettings assigns to it). The routines that read its decimal
// separator on every row then check no local static, whose first call would make them save
// registers on every call; before the first, they learn it apart and start again.
std::atomic<const TFormatSettings *> gKnownSettings{nullptr};

Q_ALWAYS_INLINE const TFormatSettings *knownSettings()
{
    return gKnownSettings.load(std::memory_order_relaxed);
}

Q_NEVER_INLINE void learnSettings()
{
    gKnownSettings.store(&RegionalSettings(), std::memory_order_relaxed);
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// A plain decimal text: blanks, a sign, digits with at most one decimal separator, blanks.
struct TPlainDecimal
{
    bool Negative = false;
    quint64 Mantissa = 0;
    int Digits = 0;
    // Digits after the separator.
    int Scale = 0;
};

// The common form of a number text, read first: decimal digits with at most one separator (when
// Separator is not 0), nothing around them, at most 15 digits.
inline bool readDigits(const QString &Text, char16_t Separator, TPlainDecimal &Out)
{
    const qsizetype n = Text.size();
    if (n == 0 || n > 16)
        return false;
    const char16_t *p = reinterpret_cast<const char16_t *>(Text.constData());
    const char16_t *const end = p + n;
    quint64 mantissa = 0;
    const auto digits = [&] {
        for (unsigned digit; p < end && (digit = unsigned(*p) - u'0') <= 9; ++p)
            mantissa = mantissa * 10 + digit;
    };
    digits();
    const char16_t *fraction = nullptr;
    if (p < end && Separator != 0 && *p == Separator) {
        fraction = ++p;
        digits();
    }
    const int count = int(fraction ? n - 1 : n);
    if (p != end || count == 0 || count > 15)
        return false;
    Out.Negative = false;
    Out.Mantissa = mantissa;
    Out.Digits = count;
    Out.Scale = fraction ? int(end - fraction) : 0;
    return true;
}

// False for any other text (an exponent, "$", no digits, more than 18 digits), which the general
// readers then take.
bool readPlainDecimal(const QString &Text, QChar Separator, bool AllowSeparator, TPlainDecimal &Out)
{
    const QChar *p = Text.constData();
    const QChar *end = p + Text.size();
    while (p < end && p->isSpace())
        ++p;
    while (end > p && end[-1].isSpace())
        --end;
    bool negative = false;
    if (p < end && (*p == QLatin1Char('-') || *p == QLatin1Char('+'))) {
        negative = *p == QLatin1Char('-');
        ++p;
    }
    const char16_t separator = AllowSeparator ? Separator.unicode() : u'0';
    quint64 mantissa = 0;
    int digits = 0;
    const QChar *point = nullptr;
    for (const QChar *c = p; c < end; ++c) {
        const char16_t code = c->unicode();
        if (char16_t(code - u'0') <= 9) {
            mantissa = mantissa * 10 + (code - u'0');
            ++digits;
        } else if (code == separator && !point) {
            point = c;
        } else {
            return false;
        }
    }
    if (digits == 0 || digits > 18)
        return false;
    Out.Negative = negative;
    Out.Mantissa = mantissa;
    Out.Digits = digits;
    Out.Scale = point ? int(end - point - 1) : 0;
    return true;
}

// The number of decimal digits of Value (one for zero).
int decimalDigits(quint64 Value)
{
    static constexpr quint64 powers[] = {1ULL,
                                         10ULL,
                                         100ULL,
                                         1000ULL,
                                         10000ULL,
                                         100000ULL,
                                         1000000ULL,
                                         10000000ULL,
                                         100000000ULL,
                                         1000000000ULL,
                                         10000000000ULL,
                                         100000000000ULL,
                                         1000000000000ULL,
                                         10000000000000ULL,
                                         100000000000000ULL,
                                         1000000000000000ULL,
                                         10000000000000000ULL,
                                         100000000000000000ULL,
                                         1000000000000000000ULL,
                                         10000000000000000000ULL};
    // The bit length times log10(2) is the digit count or one less.
    const quint64 value = Value | 1;
    const int guess = ((64 - __builtin_clzll(value)) * 1233) >> 12;
    return guess + (value >= powers[guess] ? 1 : 0);
}

// Writes a decimal number into Text: the digits of Mantissa with a separator Scale digits from the
// right, and a zero before a separator that would lead ("0.05"). The length is known first, so the
// digits go straight into Text's buffer.
Q_ALWAYS_INLINE void decimalText(bool Negative, quint64 Mantissa, int Scale, QChar Separator, QString &Text)
{
    // Written from the right end: the fraction digit by digit, the whole part two digits at a time,
    // which halves its divisions.
    static constexpr char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    const int wholeDigits = std::max(decimalDigits(Mantissa) - Scale, 1);
    const qsizetype length = (Negative ? 1 : 0) + wholeDigits + (Scale > 0 ? Scale + 1 : 0);
    char16_t *const start = reinterpret_cast<char16_t *>(ScriptTextOfLength(Text, length));
    char16_t *p = start + length;
    for (int i = 0; i < Scale; ++i) {
        *--p = char16_t(u'0' + Mantissa % 10);
        Mantissa /= 10;
    }
    if (Scale > 0)
        *--p = Separator.unicode();
    while (Mantissa >= 100) {
        const char *pair = pairs + 2 * (Mantissa % 100);
        Mantissa /= 100;
        *--p = char16_t(pair[1]);
        *--p = char16_t(pair[0]);
    }
    if (Mantissa >= 10) {
        *--p = char16_t(pairs[2 * Mantissa + 1]);
        *--p = char16_t(pairs[2 * Mantissa]);
    } else {
        *--p = char16_t(u'0' + Mantissa);
    }
    if (Negative)
        *--p = u'-';
    FERROLIN_ASSERT(p == start, "a decimal text fills the length counted for it");
}

// Values with at most four decimals (amounts, quantities) written without the general formatter:
// when Mantissa / 10^Scale is exactly the double, its digits are those "%.15g" writes.
bool fixedDecimalText(double Value, QChar Separator, QString &Text)
{
    const double magnitude = std::fabs(Value);
    if (!(magnitude < 1e15))
        return false;
    for (int scale = 0; scale <= 4; ++scale) {
        const double scaled = magnitude * kPowersOfTen[scale];
        // At most 15 digits, which a double holds exactly.
        if (scaled >= 1e15)
            return false;
        // Below 10^15 the truncated value is exact, and cheaper to find than the floor.
        const qint64 whole = static_cast<qint64>(scaled);
        if (scaled != static_cast<double>(whole))
            continue;
        if (static_cast<double>(whole) / kPowersOfTen[scale] != magnitude)
            return false;
        quint64 mantissa = quint64(whole);
        // A rounded product can land on a whole number one scale late ("4418.150").
        while (scale > 0 && mantissa % 10 == 0) {
            mantissa /= 10;
            --scale;
        }
        decimalText(std::signbit(Value), mantissa, scale, Separator.isNull() ? QLatin1Char('.') : Separator,
                    Text);
        return true;
    }
    return false;
}

} // namespace

namespace {

// Counts and quantities below 100, most of those written, without counting their digits: their
// length, and the digits into To.
Q_ALWAYS_INLINE qsizetype smallIntegerLength(qint64 Value)
{
    return Value < 10 ? 1 : 2;
}
Q_ALWAYS_INLINE void smallIntegerChars(qint64 Value, QChar *To)
{
    if (Value < 10) {
        To[0] = QLatin1Char(char('0' + Value));
    } else {
        To[0] = QLatin1Char(char('0' + Value / 10));
        To[1] = QLatin1Char(char('0' + Value % 10));
    }
}

} // namespace

void ScriptIntegerToText(qint64 Value, QString &Text)
{
    if (quint64(Value) < 100) {
        smallIntegerChars(Value, ScriptTextOfLength(Text, smallIntegerLength(Value)));
        return;
    }
    const bool negative = Value < 0;
    decimalText(negative, negative ? 0 - quint64(Value) : quint64(Value), 0, QLatin1Char('.'), Text);
}

void ScriptIntegerToText(qint64 Value, TScriptValue &Result)
{
    if (quint64(Value) < 100) {
        smallIntegerChars(Value, Result.charsToFill(smallIntegerLength(Value)));
        return;
    }
    ScriptIntegerToText(Value, Result.textToFill());
}

QString ScriptIntegerToText(qint64 Value)
{
    QString text;
    ScriptIntegerToText(Value, text);
    return text;
}

namespace {

// Value written as the platform's general format with 15 significant digits ("%.15g"): scientific
// when the decimal exponent is below -4 or 15 or more. Returns the length written into Out.
int generalFloatText(double Value, char *Out)
{
    // The shortest digits that read back as Value are those of "%.15g" whenever there are at most
    // 15 of them, and finding them is much quicker than rounding to a precision.
    char sci[48];
    const auto res = std::to_chars(sci, sci + sizeof sci, Value, std::chars_format::scientific);
    const char *p = sci;
    int n = 0;
    if (*p == '-')
        Out[n++] = *p++;
    char digits[24];
    int count = 0;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p != '.' && count < int(sizeof digits))
            digits[count++] = *p;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, exponent);
    // Denormal numbers have fewer shortest digits than the precision shows of them.
    if (count > 15 || (Value != 0 && std::fabs(Value) < std::numeric_limits<double>::min())) {
        const auto slow = std::to_chars(Out + n, Out + 40, std::fabs(Value), std::chars_format::general, 15);
        return int(slow.ptr - Out);
    }
    if (exponent < -4 || exponent >= 15) {
        Out[n++] = digits[0];
        if (count > 1) {
            Out[n++] = '.';
            for (int i = 1; i < count; ++i)
                Out[n++] = digits[i];
        }
        Out[n++] = 'e';
        Out[n++] = exponent < 0 ? '-' : '+';
        const auto e = std::to_chars(Out + n, Out + n + 8, exponent < 0 ? -exponent : exponent);
        return int(e.ptr - Out);
    }
    if (exponent < 0) {
        Out[n++] = '0';
        Out[n++] = '.';
        for (int i = -1; i > exponent; --i)
            Out[n++] = '0';
        for (int i = 0; i < count; ++i)
            Out[n++] = digits[i];
        return n;
    }
    for (int i = 0; i <= exponent; ++i)
        Out[n++] = i < count ? digits[i] : '0';
    if (count > exponent + 1) {
        Out[n++] = '.';
        for (int i = exponent + 1; i < count; ++i)
            Out[n++] = digits[i];
    }
    return n;
}

} // namespace

namespace {

// Every value that is not a fixed decimal, apart from the common case so that its call stays short.
Q_NEVER_INLINE void generalFloatToText(double Value, QString &Text)
{
    if (std::isnan(Value)) {
        Text = QStringLiteral("NAN");
        return;
    }
    if (std::isinf(Value)) {
        Text = Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
        return;
    }
    char buf[64];
    const int length = generalFloatText(Value, buf);
    char out[64];
    int n = 0;
    const char sep = RegionalSettings().DecimalSeparator.toLatin1();
    for (const char *p = buf; p < buf + length; ++p) {
        if (*p == 'e') {
            // "1e+20" -> "1E20", "1e-05" -> "1E-5"
            out[n++] = 'E';
            ++p;
            if (*p == '-')
                out[n++] = '-';
            if (*p == '-' || *p == '+')
                ++p;
            while (p + 1 < buf + length && *p == '0')
                ++p;
            while (p < buf + length)
                out[n++] = *p++;
            break;
        }
        out[n++] = *p == '.' ? (sep ? sep : '.') : *p;
    }
    QChar *to = ScriptTextOfLength(Text, n);
    for (int i = 0; i < n; ++i)
        to[i] = QLatin1Char(out[i]);
}

} // namespace

namespace {

Q_NEVER_INLINE void floatToTextFirst(double Value, QString &Text)
{
    learnSettings();
    ScriptFloatToText(Value, Text);
}

} // namespace

void ScriptFloatToText(double Value, QString &Text)
{
    const TFormatSettings *settings = knownSettings();
    if (Q_UNLIKELY(!settings)) {
        floatToTextFirst(Value, Text);
        return;
    }
    // Amounts first: not a number and the infinities are no fixed decimals.
    if (!fixedDecimalText(Value, settings->DecimalSeparator, Text))
        generalFloatToText(Value, Text);
}

QString ScriptFloatToText(double Value)
{
    QString text;
    ScriptFloatToText(Value, text);
    return text;
}

namespace {

// The text without surrounding blanks as Latin-1 characters, false when it is empty, longer than
// the buffer or holds a character beyond Latin-1.
bool latinText(const QString &Text, char *Buf, int Size, int &Length)
{
    qsizetype from = 0, to = Text.size();
    while (from < to && Text.at(from).isSpace())
        ++from;
    while (to > from && Text.at(to - 1).isSpace())
        --to;
    if (from == to || to - from >= Size)
        return false;
    for (qsizetype i = from; i < to; ++i) {
        const char16_t c = Text.at(i).unicode();
        if (c > 0xFF)
            return false;
        Buf[i - from] = static_cast<char>(c);
    }
    Length = static_cast<int>(to - from);
    return true;
}

} // namespace

namespace {

// The forms of a number text beyond plain digits, apart from the common case so that its call
// stays short (no frame for the buffers below).
Q_NEVER_INLINE bool otherTextToFloat(const QString &Text, QChar Separator, double &Value)
{
    // A plain decimal of at most 15 digits is exactly Mantissa / 10^Scale, both exact doubles, so
    // one correctly rounded division reads it.
    TPlainDecimal plain;
    if (readPlainDecimal(Text, Separator, !Separator.isNull(), plain) && plain.Digits <= 15) {
        const double magnitude = double(plain.Mantissa) / kPowersOfTen[plain.Scale];
        Value = plain.Negative ? -magnitude : magnitude;
        return true;
    }
    char buf[128];
    int n = 0;
    if (!latinText(Text, buf, sizeof buf, n))
        return false;
    const char sep = Separator.toLatin1();
    for (int i = 0; i < n; ++i) {
        const char c = buf[i];
        if (c == sep && sep)
            buf[i] = '.';
        else if (c == '.' && sep != '.')
            return false;
        else if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    }
    const char *first = buf;
    if (*first == '+')
        ++first;
    double d = 0;
    const auto res = std::from_chars(first, buf + n, d, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != buf + n)
        return false;
    Value = d;
    return true;
}

Q_NEVER_INLINE bool otherTextToInteger(const QString &Text, qint64 &Value)
{
    TPlainDecimal plain;
    if (readPlainDecimal(Text, QChar(), false, plain)) {
        Value = plain.Negative ? -qint64(plain.Mantissa) : qint64(plain.Mantissa);
        return true;
    }
    char buf[32];
    int n = 0;
    if (!latinText(Text, buf, sizeof buf, n))
        return false;
    int i = 0;
    bool negative = false;
    if (buf[0] == '-' || buf[0] == '+') {
        negative = buf[0] == '-';
        i = 1;
    }
    const bool hex = i < n && buf[i] == '$';
    if (hex)
        ++i;
    if (i == n)
        return false;
    quint64 u = 0;
    const auto res = std::from_chars(buf + i, buf + n, u, hex ? 16 : 10);
    if (res.ec != std::errc() || res.ptr != buf + n)
        return false;
    if (hex) {
        Value = negative ? -static_cast<qint64>(u) : static_cast<qint64>(u);
        return true;
    }
    if (u > static_cast<quint64>(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0))
        return false;
    Value = negative ? static_cast<qint64>(0 - u) : static_cast<qint64>(u);
    return true;
}

} // namespace

namespace {

Q_NEVER_INLINE bool textToFloatFirst(const QString &Text, double &Value)
{
    learnSettings();
    return ScriptTextToFloat(Text, Value);
}

} // namespace

bool ScriptTextToFloat(const QString &Text, double &Value)
{
    const TFormatSettings *settings = knownSettings();
    if (Q_UNLIKELY(!settings))
        return textToFloatFirst(Text, Value);
    const QChar separator = settings->DecimalSeparator;
    TPlainDecimal plain;
    if (readDigits(Text, separator.unicode(), plain)) {
        // At most 15 digits: Mantissa / 10^Scale of two exact doubles, one correctly rounded
        // division.
        const double magnitude = double(plain.Mantissa) / kPowersOfTen[plain.Scale];
        Value = magnitude;
        return true;
    }
    return otherTextToFloat(Text, separator, Value);
}

bool ScriptTextToInteger(const QString &Text, qint64 &Value)
{
    TPlainDecimal plain;
    if (readDigits(Text, 0, plain)) {
        Value = qint64(plain.Mantissa);
        return true;
    }
    return otherTextToInteger(Text, Value);
}

qint64 ScriptRound(double Value)
{
    // Below 2^52 the whole part and the fraction are exact doubles, so the fraction decides.
    if (std::fabs(Value) < 4503599627370496.0) {
        const qint64 whole = static_cast<qint64>(Value);
        const double fraction = std::fabs(Value - static_cast<double>(whole));
        // Halves go to the even neighbour.
        if (fraction > 0.5 || (fraction == 0.5 && whole % 2 != 0))
            return Value < 0 ? whole - 1 : whole + 1;
        return whole;
    }
    // Halves go to the even neighbour.
    const double r = std::round(Value);
    if (std::fabs(Value - std::trunc(Value)) == 0.5)
        return static_cast<qint64>(2 * std::round(Value / 2));
    return static_cast<qint64>(r);
}

namespace {

// The common case of two numbers that are integers or floating-point values (no dates), answered
// before the general rules: integers that do not overflow stay integers, anything else is a
// floating-point value. False when the operands are of other kinds or the integers overflow.
template<typename IntOpT, typename FloatOpT>
bool plainNumbers(const TScriptValue &A, const TScriptValue &B, IntOpT IntOp, FloatOpT FloatOp,
                  TScriptValue &Result)
{
    const TScriptValueKind a = A.kind(), b = B.kind();
    if (a == svkInteger && b == svkInteger) {
        qint64 r = 0;
        if (IntOp(A.toInteger(), B.toInteger(), &r))
            return false;
        Result = r;
        return true;
    }
    if ((a == svkFloat || a == svkInteger) && (b == svkFloat || b == svkInteger)) {
        Result = FloatOp(A.toFloat(), B.toFloat());
        return true;
    }
    return false;
}

} // namespace

TScriptValue ScriptAdd(const TScriptValue &A, const TScriptValue &B)
{
    TScriptValue sum;
    if (plainNumbers(A, B, addOverflow, addFloat, sum))
        return sum;
    if (A.isEmpty() && B.isEmpty())
        return TScriptValue();
    if (classOf(A, B) == ocText)
        return A.text() + B.text();
    return arithmetic(A, B, addOverflow, addFloat, true);
}

TScriptValue ScriptSubtract(const TScriptValue &A, const TScriptValue &B)
{
    TScriptValue difference;
    if (plainNumbers(A, B, subOverflow, subFloat, difference))
        return difference;
    if (A.kind() == svkDateTime && B.kind() == svkDateTime)
        return A.toFloat() - B.toFloat();
    if (classOf(A, B) == ocText)
        return A.toFloat() - B.toFloat();
    return arithmetic(A, B, subOverflow, subFloat, true);
}

TScriptValue ScriptMultiply(const TScriptValue &A, const TScriptValue &B)
{
    TScriptValue product;
    if (plainNumbers(A, B, mulOverflow, mulFloat, product))
        return product;
    if (classOf(A, B) == ocText)
        return A.toFloat() * B.toFloat();
    return arithmetic(A, B, mulOverflow, mulFloat, false);
}

TScriptValue ScriptDivide(const TScriptValue &A, const TScriptValue &B)
{
    if (A.isNull() || B.isNull())
        return TScriptValue::null();
    const double divisor = B.toFloat();
    const double dividend = A.toFloat();
    if (divisor == 0)
        throw EZelError(QStringLiteral("Floating point division by zero"));
    return dividend / divisor;
}

TScriptValue ScriptIntDivide(const TScriptValue &A, const TScriptValue &B)
{
    if (A.isNull() || B.isNull())
        return TScriptValue::null();
    checkIntegerOperands(A, B);
    const qint64 a = A.toInteger(), b = B.toInteger();
    if (b == 0)
        throw EZelError(QStringLiteral("Division by zero"));
    if (b == -1)
        return -a;
    return a / b;
}

TScriptValue ScriptModulo(const TScriptValue &A, const TScriptValue &B)
{
    if (A.isNull() || B.isNull())
        return TScriptValue::null();
    checkIntegerOperands(A, B);
    const qint64 a = A.toInteger(), b = B.toInteger();
    if (b == 0)
        throw EZelError(QStringLiteral("Division by zero"));
    if (b == -1)
        return qint64(0);
    return a % b;
}

TScriptValue ScriptPower(const TScriptValue &A, const TScriptValue &B)
{
    if (A.isNull() || B.isNull())
        return TScriptValue::null();
    return std::pow(A.toFloat(), B.toFloat());
}

TScriptValue ScriptShiftLeft(const TScriptValue &A, const TScriptValue &B)
{
    if (A.isNull() || B.isNull())
        return TScriptValue::null();
    const qint64 n = integerOperand(B);
    if (n < 0 || n > 63)
        return qint64(0);
    return static_cast<qint64>(static_cast<quint64>(integerOperand(A)) << n);
}

TScriptValue ScriptShiftRight(const TScriptValue &A, const TScriptValue &B)
{
    if (A.isNull() || B.isNull())
        return TScriptValue::null();
    const qint64 n = integerOperand(B);
    if (n < 0 || n > 63)
        return qint64(0);
    return static_cast<qint64>(static_cast<quint64>(integerOperand(A)) >> n);
}

TScriptValue ScriptAnd(const TScriptValue &A, const TScriptValue &B)
{
    return logical(
        A, B, [](bool A, bool B) { return A && B; }, [](qint64 A, qint64 B) { return A & B; });
}

TScriptValue ScriptOr(const TScriptValue &A, const TScriptValue &B)
{
    return logical(
        A, B, [](bool A, bool B) { return A || B; }, [](qint64 A, qint64 B) { return A | B; });
}

TScriptValue ScriptXor(const TScriptValue &A, const TScriptValue &B)
{
    return logical(
        A, B, [](bool A, bool B) { return A != B; }, [](qint64 A, qint64 B) { return A ^ B; });
}

TScriptValue ScriptNot(const TScriptValue &A)
{
    if (A.isNull())
        return A;
    if (isBooleanLike(A) || A.isEmpty())
        return !A.toBoolean();
    return ~integerOperand(A);
}

TScriptValue ScriptNegate(const TScriptValue &A)
{
    switch (A.kind()) {
    case svkNull:
        return A;
    case svkInteger:
    case svkBoolean:
    case svkEmpty: {
        const qint64 i = A.toInteger();
        if (i == std::numeric_limits<qint64>::min())
            return -static_cast<double>(i);
        return -i;
    }
    case svkDateTime:
        return TScriptValue::dateTime(-A.toFloat());
    default:
        return -A.toFloat();
    }
}

bool ScriptCompare(const TScriptValue &A, const TScriptValue &B, TScriptComparison Op)
{
    int c = 0;
    if (A.isNull() || B.isNull())
        c = A.isNull() && B.isNull() ? 0 : (A.isNull() ? -1 : 1);
    else if (A.kind() == svkBoolean || B.kind() == svkBoolean)
        c = (A.toBoolean() ? 1 : 0) - (B.toBoolean() ? 1 : 0);
    else
        c = compareOrdered(A, B);
    return ScriptOrderHolds(c, Op);
}

} // namespace ferrolin
