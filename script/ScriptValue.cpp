#include "script/ScriptValue.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "script/ScriptDateFormat.h"

#include <charconv>
#include <cmath>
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

TScriptValue arithmetic(const TScriptValue &A, const TScriptValue &B, IntOp intOp,
                        double (*floatOp)(double, double), bool keepsDate)
{
    switch (classOf(A, B)) {
    case ocNull:
        return TScriptValue::null();
    case ocInteger: {
        qint64 r = 0;
        if (!intOp(A.toInteger(), B.toInteger(), &r))
            return r;
        return floatOp(static_cast<double>(A.toInteger()), static_cast<double>(B.toInteger()));
    }
    case ocDate: {
        const double r = floatOp(A.toFloat(), B.toFloat());
        return keepsDate ? TScriptValue::dateTime(r) : TScriptValue(r);
    }
    default:
        return floatOp(A.toFloat(), B.toFloat());
    }
}

bool addOverflow(qint64 a, qint64 b, qint64 *r)
{
    return __builtin_add_overflow(a, b, r);
}
bool subOverflow(qint64 a, qint64 b, qint64 *r)
{
    return __builtin_sub_overflow(a, b, r);
}
bool mulOverflow(qint64 a, qint64 b, qint64 *r)
{
    return __builtin_mul_overflow(a, b, r);
}
double addFloat(double a, double b)
{
    return a + b;
}
double subFloat(double a, double b)
{
    return a - b;
}
double mulFloat(double a, double b)
{
    return a * b;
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

template<typename BoolOp, typename IntOpT>
TScriptValue logical(const TScriptValue &A, const TScriptValue &B, BoolOp boolOp, IntOpT intOp)
{
    if (A.isNull() || B.isNull())
        return TScriptValue::null();
    if (isBooleanLike(A) || isBooleanLike(B))
        return TScriptValue(static_cast<bool>(boolOp(A.toBoolean(), B.toBoolean())));
    return TScriptValue(static_cast<qint64>(intOp(integerOperand(A), integerOperand(B))));
}

int compareOrdered(const TScriptValue &A, const TScriptValue &B)
{
    switch (classOf(A, B)) {
    case ocText:
        return A.toText().compare(B.toText());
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
    return FKind == svkText ? std::move(FText) : std::as_const(*this).toText();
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
        return QString::number(FData.AsInteger);
    case svkFloat:
        return ScriptFloatToText(FData.AsFloat);
    case svkDateTime:
        return FormatDateTimeText(QString(), FData.AsFloat);
    case svkText:
        return FText;
    }
    return QString();
}

qint64 TScriptValue::toInteger() const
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
        if (ScriptTextToInteger(FText, i))
            return i;
        double d = 0;
        if (ScriptTextToFloat(FText, d) && std::fabs(d) < 9.2e18)
            return ScriptRound(d);
        conversionError(svkText, svkInteger);
    }
    case svkNull:
        break;
    }
    conversionError(FKind, svkInteger);
}

double TScriptValue::toFloat() const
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
        if (ScriptTextToFloat(FText, d))
            return d;
        qint64 i = 0;
        if (ScriptTextToInteger(FText, i))
            return static_cast<double>(i);
        conversionError(svkText, svkFloat);
    }
    case svkNull:
        break;
    }
    conversionError(FKind, svkFloat);
}

bool TScriptValue::toBoolean() const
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
        const QString t = FText.trimmed();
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
        if (TryStrToDateTimeText(FText, d))
            return d;
        conversionError(svkText, svkDateTime);
    }
    if (FKind == svkNull)
        conversionError(svkNull, svkDateTime);
    return toFloat();
}

QString ScriptFloatToText(double Value)
{
    if (std::isnan(Value))
        return QStringLiteral("NAN");
    if (std::isinf(Value))
        return Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::general, 15);
    char out[64];
    int n = 0;
    const char sep = RegionalSettings().DecimalSeparator.toLatin1();
    for (const char *p = buf; p < res.ptr; ++p) {
        if (*p == 'e') {
            // "1e+20" -> "1E20", "1e-05" -> "1E-5"
            out[n++] = 'E';
            ++p;
            if (*p == '-')
                out[n++] = '-';
            if (*p == '-' || *p == '+')
                ++p;
            while (p + 1 < res.ptr && *p == '0')
                ++p;
            while (p < res.ptr)
                out[n++] = *p++;
            break;
        }
        out[n++] = *p == '.' ? (sep ? sep : '.') : *p;
    }
    return QString::fromLatin1(out, n);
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

bool ScriptTextToFloat(const QString &Text, double &Value)
{
    char buf[128];
    int n = 0;
    if (!latinText(Text, buf, sizeof buf, n))
        return false;
    const char sep = RegionalSettings().DecimalSeparator.toLatin1();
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

bool ScriptTextToInteger(const QString &Text, qint64 &Value)
{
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

qint64 ScriptRound(double Value)
{
    // Halves go to the even neighbour.
    const double r = std::round(Value);
    if (std::fabs(Value - std::trunc(Value)) == 0.5)
        return static_cast<qint64>(2 * std::round(Value / 2));
    return static_cast<qint64>(r);
}

TScriptValue ScriptAdd(const TScriptValue &A, const TScriptValue &B)
{
    if (A.isEmpty() && B.isEmpty())
        return TScriptValue();
    if (classOf(A, B) == ocText)
        return A.text() + B.text();
    return arithmetic(A, B, addOverflow, addFloat, true);
}

TScriptValue ScriptSubtract(const TScriptValue &A, const TScriptValue &B)
{
    if (A.kind() == svkDateTime && B.kind() == svkDateTime)
        return A.toFloat() - B.toFloat();
    if (classOf(A, B) == ocText)
        return A.toFloat() - B.toFloat();
    return arithmetic(A, B, subOverflow, subFloat, true);
}

TScriptValue ScriptMultiply(const TScriptValue &A, const TScriptValue &B)
{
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
        A, B, [](bool a, bool b) { return a && b; }, [](qint64 a, qint64 b) { return a & b; });
}

TScriptValue ScriptOr(const TScriptValue &A, const TScriptValue &B)
{
    return logical(
        A, B, [](bool a, bool b) { return a || b; }, [](qint64 a, qint64 b) { return a | b; });
}

TScriptValue ScriptXor(const TScriptValue &A, const TScriptValue &B)
{
    return logical(
        A, B, [](bool a, bool b) { return a != b; }, [](qint64 a, qint64 b) { return a ^ b; });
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
    switch (Op) {
    case scEqual:
        return c == 0;
    case scNotEqual:
        return c != 0;
    case scLess:
        return c < 0;
    case scGreater:
        return c > 0;
    case scLessOrEqual:
        return c <= 0;
    case scGreaterOrEqual:
        return c >= 0;
    }
    return false;
}

} // namespace ferrolin
