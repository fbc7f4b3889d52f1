/*
 * Registers the numeric routines of the units System and Math. Integer arguments stay integers
 * where the result fits in 64 bits, as in Abs, Sqr, Max and Min; otherwise the work is done in
 * double. Most floating-point results pass through checked, which turns NaN and infinity into
 * script errors, so the formulas need no domain tests of their own. Functions of one argument sit
 * in a table of name and function pointer, and a single loop registers them all with that check
 * around them.
 */
#include "script/ScriptStandardUnits.h"

#include <QRandomGenerator>

#include <cmath>
#include <numbers>

namespace ferrolin {

namespace {

constexpr double Pi = std::numbers::pi;

// A result that is not a number, or infinite from finite arguments, is an error of the call, as
// the platform's floating-point checks make it.
[[noreturn]] Q_NEVER_INLINE void notFinite(double Value)
{
    // checked sends only non-finite values here, so whatever is not NaN is an infinity. Sqrt(-1)
    // therefore reports an invalid operation, and Ln(0), which is minus infinity, an overflow.
    ScriptArgumentError(std::isnan(Value) ? QStringLiteral("Invalid floating point operation")
                                          : QStringLiteral("Floating point overflow"));
}

// Tests the result alone, after the calculation. A result too small for a double becomes 0, which
// is finite and passes.
Q_ALWAYS_INLINE double checked(double Value)
{
    if (!std::isfinite(Value))
        notFinite(Value);
    return Value;
}

// For values that are already whole, as Trunc, Floor and Ceil pass them. The limit lies a little
// below 2^63, about 9.223e18, because casting a double outside the range of qint64 is undefined;
// the test for finiteness catches NaN, which would slip through the comparison.
qint64 toIntegerResult(double Value)
{
    if (!std::isfinite(Value) || std::fabs(Value) >= 9.2e18)
        ScriptArgumentError(QStringLiteral("Invalid floating point operation"));
    return static_cast<qint64>(Value);
}

// Lets Max and Min compare as integers, which stays exact above 2^53 where a double no longer
// holds each integer. One argument of another kind is enough to move both to double.
bool bothIntegral(const TScriptValue &A, const TScriptValue &B)
{
    return (A.kind() == svkInteger || A.kind() == svkBoolean) &&
           (B.kind() == svkInteger || B.kind() == svkBoolean);
}

// Squares the base once per bit of the exponent and multiplies in the squares whose bit is set.
// For 3 to the power 5, binary 101, result becomes 3, the base goes to 9 and then 81, and 3 * 81
// gives 243. Exponent 0 skips the loop and gives 1 for any base. A negative exponent gives the
// reciprocal, so base 0 then ends in infinity, which the caller's checked reports.
double intPower(double Base, qint64 Exponent)
{
    double result = 1, b = Base;
    // Adding 1 before the negation and again after it keeps the smallest qint64 from overflowing:
    // its magnitude, 2^63, fits only in the unsigned type.
    quint64 e = Exponent < 0 ? static_cast<quint64>(-(Exponent + 1)) + 1 : static_cast<quint64>(Exponent);
    while (e) {
        if (e & 1)
            result *= b;
        b *= b;
        e >>= 1;
    }
    return Exponent < 0 ? 1 / result : result;
}

} // namespace

void RegisterStandardMathRoutines(TScriptAdapter &Adapter)
{
    const QString system = QStringLiteral("System");
    const QString math = QStringLiteral("Math");

    Adapter.AddFunction(
        system, QStringLiteral("Abs"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            // The smallest qint64 has no positive counterpart in 64 bits, so it takes the double
            // branch and gives about 9.22e18.
            if (Args[0].kind() == svkInteger && Args[0].toInteger() != INT64_MIN)
                Result = std::abs(Args[0].toInteger());
            else
                Result = std::fabs(Args[0].toFloat());
        },
        1);
    Adapter.AddFunction(
        system, QStringLiteral("Round"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            // checked comes first so that NaN and infinity end in a script error and do not reach
            // ScriptRound.
            Result.setInteger(ScriptRound(checked(Args[0].toFloat())));
        },
        1);
    Adapter.AddFunction(
        system, QStringLiteral("Trunc"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            Result = toIntegerResult(std::trunc(Args[0].toFloat()));
        },
        1);
    Adapter.AddFunction(
        math, QStringLiteral("Floor"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            Result = toIntegerResult(std::floor(Args[0].toFloat()));
        },
        1);
    Adapter.AddFunction(
        math, QStringLiteral("Ceil"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            Result = toIntegerResult(std::ceil(Args[0].toFloat()));
        },
        1);
    Adapter.AddFunction(
        math, QStringLiteral("Max"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            if (bothIntegral(Args[0], Args[1]))
                Result = std::max(Args[0].toInteger(), Args[1].toInteger());
            else
                Result = std::max(Args[0].toFloat(), Args[1].toFloat());
        },
        2);
    Adapter.AddFunction(
        math, QStringLiteral("Min"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            if (bothIntegral(Args[0], Args[1]))
                Result = std::min(Args[0].toInteger(), Args[1].toInteger());
            else
                Result = std::min(Args[0].toFloat(), Args[1].toFloat());
        },
        2);
    Adapter.AddFunction(
        system, QStringLiteral("Sqr"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            qint64 square = 0;
            // The 0 for other kinds is a mere placeholder; the kind is tested again below so that
            // its square is not taken for the result.
            const qint64 i = Args[0].kind() == svkInteger ? Args[0].toInteger() : 0;
            // An integer square that does not fit moves to double: 3037000499 squared is still an
            // integer, 3037000500 squared is not.
            if (Args[0].kind() == svkInteger && !__builtin_mul_overflow(i, i, &square))
                Result = square;
            else
                Result = checked(Args[0].toFloat() * Args[0].toFloat());
        },
        1);
    Adapter.AddFunction(
        system, QStringLiteral("PI"), [](TScriptValue &Result, const TScriptArgs &) { Result = Pi; }, 0);
    Adapter.AddFunction(
        math, QStringLiteral("RandG"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            // Marsaglia's polar method: normally distributed around Mean.
            double u = 0, v = 0, s = 0;
            // Draws points in the square from -1 to 1 until one falls inside the unit circle. The
            // centre is refused as well, because s = 0 would break the logarithm and the division
            // below; with s between 0 and 1 the value under the root is positive. The second
            // argument scales the spread around the mean.
            do {
                u = QRandomGenerator::global()->generateDouble() * 2 - 1;
                v = QRandomGenerator::global()->generateDouble() * 2 - 1;
                s = u * u + v * v;
            } while (s >= 1 || s == 0);
            Result = Args[0].toFloat() + Args[1].toFloat() * u * std::sqrt(-2 * std::log(s) / s);
        },
        2);
    Adapter.AddFunction(
        math, QStringLiteral("RandomRange"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            const qint64 from = Args[0].toInteger(), to = Args[1].toInteger();
            // The bounds may come in either order. The upper one is not drawn, as bounded leaves
            // it out: 1 and 4 give 1, 2 or 3. Equal bounds leave bounded nothing to choose from,
            // so that value is returned directly.
            const qint64 low = std::min(from, to), high = std::max(from, to);
            Result = low == high ? low : QRandomGenerator::global()->bounded(low, high);
        },
        2);

    using TFloatFunction = double (*)(double);
    // Lambdas without captures convert to plain function pointers, which also settles which
    // overload of each std function is meant. Entries built on 1 / X rely on IEEE division at 0:
    // ArcCsc(0) becomes the arcsine of infinity, a NaN that checked reports. ArcCot handles 0
    // itself because its value there, Pi / 2, is finite. The angle conversions take a full circle
    // as 1 cycle, 360 degrees, 400 grads or 2 * Pi, so GradToDeg(100) is 90.
    const std::pair<const char *, TFloatFunction> unary[] = {
        {"Sqrt", [](double X) { return std::sqrt(X); }},
        {"Exp", [](double X) { return std::exp(X); }},
        {"Ln", [](double X) { return std::log(X); }},
        {"Sin", [](double X) { return std::sin(X); }},
        {"Cos", [](double X) { return std::cos(X); }},
        {"Tan", [](double X) { return std::tan(X); }},
        {"ArcTan", [](double X) { return std::atan(X); }},
        {"ArcCos", [](double X) { return std::acos(X); }},
        {"ArcCosh", [](double X) { return std::acosh(X); }},
        {"ArcCot", [](double X) { return X == 0 ? Pi / 2 : std::atan(1 / X); }},
        {"ArcCotH", [](double X) { return std::atanh(1 / X); }},
        {"ArcCsc", [](double X) { return std::asin(1 / X); }},
        {"ArcCscH", [](double X) { return std::asinh(1 / X); }},
        {"ArcSec", [](double X) { return std::acos(1 / X); }},
        {"ArcSecH", [](double X) { return std::acosh(1 / X); }},
        {"ArcSin", [](double X) { return std::asin(X); }},
        {"ArcSinh", [](double X) { return std::asinh(X); }},
        {"ArcTanh", [](double X) { return std::atanh(X); }},
        {"Cosecant", [](double X) { return 1 / std::sin(X); }},
        {"Cosh", [](double X) { return std::cosh(X); }},
        {"Cot", [](double X) { return 1 / std::tan(X); }},
        {"Cotan", [](double X) { return 1 / std::tan(X); }},
        {"CotH", [](double X) { return 1 / std::tanh(X); }},
        {"Csc", [](double X) { return 1 / std::sin(X); }},
        {"CscH", [](double X) { return 1 / std::sinh(X); }},
        {"CycleToDeg", [](double X) { return X * 360; }},
        {"CycleToGrad", [](double X) { return X * 400; }},
        {"CycleToRad", [](double X) { return X * 2 * Pi; }},
        {"DegToCycle", [](double X) { return X / 360; }},
        {"DegToGrad", [](double X) { return X * 400 / 360; }},
        {"DegToRad", [](double X) { return X * Pi / 180; }},
        {"GradToCycle", [](double X) { return X / 400; }},
        {"GradToDeg", [](double X) { return X * 360 / 400; }},
        {"GradToRad", [](double X) { return X * Pi / 200; }},
        {"LnXP1", [](double X) { return std::log1p(X); }},
        {"Log10", [](double X) { return std::log10(X); }},
        {"Log2", [](double X) { return std::log2(X); }},
        {"RadToCycle", [](double X) { return X / (2 * Pi); }},
        {"RadToDeg", [](double X) { return X * 180 / Pi; }},
        {"RadToGrad", [](double X) { return X * 200 / Pi; }},
        {"Sec", [](double X) { return 1 / std::cos(X); }},
        {"SecH", [](double X) { return 1 / std::cosh(X); }},
        {"Sinh", [](double X) { return std::sinh(X); }},
        {"Tanh", [](double X) { return std::tanh(X); }}};
    // Names from the table that belong to System; a name not listed here is registered under Math.
    // The spelling has to match the table exactly, including case.
    const QStringList systemNames = {QStringLiteral("Sqrt"), QStringLiteral("Exp"), QStringLiteral("Ln"),
                                     QStringLiteral("Sin"),  QStringLiteral("Cos"), QStringLiteral("ArcTan")};
    for (const auto &[name, fn] : unary) {
        const QString n = QString::fromLatin1(name);
        // Copied so that the lambda holds the pointer by value; the table is gone once this
        // function returns.
        const TFloatFunction f = fn;
        Adapter.AddFunction(
            systemNames.contains(n) ? system : math, n,
            [f](TScriptValue &Result, const TScriptArgs &Args) { Result = checked(f(Args[0].toFloat())); },
            1);
    }

    Adapter.AddFunction(
        math, QStringLiteral("Hypot"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            Result = checked(std::hypot(Args[0].toFloat(), Args[1].toFloat()));
        },
        2);
    Adapter.AddFunction(
        math, QStringLiteral("IntPower"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            Result = checked(intPower(Args[0].toFloat(), Args[1].toInteger()));
        },
        2);
    Adapter.AddFunction(
        math, QStringLiteral("Ldexp"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            // The limit makes the cast to int harmless and changes no result: doubles span roughly
            // 2^-1074 to 2^1024, so a shift of 100000 already overflows or reaches 0 for any
            // nonzero value.
            const int p = static_cast<int>(std::clamp<qint64>(Args[1].toInteger(), -100000, 100000));
            Result = checked(std::ldexp(Args[0].toFloat(), p));
        },
        2);
    Adapter.AddFunction(
        math, QStringLiteral("LogN"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            // The base is the first argument: LogN(2, 8) is ln 8 / ln 2 = 3. Base 1 divides by ln
            // 1 = 0, and checked reports the infinity or NaN that follows.
            Result = checked(std::log(Args[1].toFloat()) / std::log(Args[0].toFloat()));
        },
        2);
    Adapter.AddFunction(
        math, QStringLiteral("Power"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            // A negative base with a fractional exponent gives NaN and so an error; with a whole
            // exponent it works, as Power(-2, 3) = -8.
            Result = checked(std::pow(Args[0].toFloat(), Args[1].toFloat()));
        },
        2);
}

} // namespace ferrolin
