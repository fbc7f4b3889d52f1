#include "script/ScriptStandardUnits.h"

#include <QRandomGenerator>

#include <cmath>
#include <numbers>

namespace ferrolin {

namespace {

constexpr double Pi = std::numbers::pi;

// A result that is not a number, or infinite from finite arguments, is an error of the call, as
// the platform's floating-point checks make it.
double checked(double Value)
{
    if (std::isnan(Value))
        ScriptArgumentError(QStringLiteral("Invalid floating point operation"));
    if (std::isinf(Value))
        ScriptArgumentError(QStringLiteral("Floating point overflow"));
    return Value;
}

qint64 toIntegerResult(double Value)
{
    if (!std::isfinite(Value) || std::fabs(Value) >= 9.2e18)
        ScriptArgumentError(QStringLiteral("Invalid floating point operation"));
    return static_cast<qint64>(Value);
}

bool bothIntegral(const TScriptValue &A, const TScriptValue &B)
{
    return (A.kind() == svkInteger || A.kind() == svkBoolean) &&
           (B.kind() == svkInteger || B.kind() == svkBoolean);
}

double intPower(double Base, qint64 Exponent)
{
    double result = 1, b = Base;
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

void RegisterStandardMathRoutines(TScriptAdapter &A)
{
    const QString System = QStringLiteral("System");
    const QString Math = QStringLiteral("Math");

    A.AddFunction(
        System, QStringLiteral("Abs"),
        [](TScriptValue &R, const TScriptArgs &a) {
            if (a[0].kind() == svkInteger && a[0].toInteger() != INT64_MIN)
                R = std::abs(a[0].toInteger());
            else
                R = std::fabs(a[0].toFloat());
        },
        1);
    A.AddFunction(
        System, QStringLiteral("Round"),
        [](TScriptValue &R, const TScriptArgs &a) { R = ScriptRound(checked(a[0].toFloat())); }, 1);
    A.AddFunction(
        System, QStringLiteral("Trunc"),
        [](TScriptValue &R, const TScriptArgs &a) { R = toIntegerResult(std::trunc(a[0].toFloat())); }, 1);
    A.AddFunction(
        Math, QStringLiteral("Floor"),
        [](TScriptValue &R, const TScriptArgs &a) { R = toIntegerResult(std::floor(a[0].toFloat())); }, 1);
    A.AddFunction(
        Math, QStringLiteral("Ceil"),
        [](TScriptValue &R, const TScriptArgs &a) { R = toIntegerResult(std::ceil(a[0].toFloat())); }, 1);
    A.AddFunction(
        Math, QStringLiteral("Max"),
        [](TScriptValue &R, const TScriptArgs &a) {
            if (bothIntegral(a[0], a[1]))
                R = std::max(a[0].toInteger(), a[1].toInteger());
            else
                R = std::max(a[0].toFloat(), a[1].toFloat());
        },
        2);
    A.AddFunction(
        Math, QStringLiteral("Min"),
        [](TScriptValue &R, const TScriptArgs &a) {
            if (bothIntegral(a[0], a[1]))
                R = std::min(a[0].toInteger(), a[1].toInteger());
            else
                R = std::min(a[0].toFloat(), a[1].toFloat());
        },
        2);
    A.AddFunction(
        System, QStringLiteral("Sqr"),
        [](TScriptValue &R, const TScriptArgs &a) {
            qint64 square = 0;
            const qint64 i = a[0].kind() == svkInteger ? a[0].toInteger() : 0;
            if (a[0].kind() == svkInteger && !__builtin_mul_overflow(i, i, &square))
                R = square;
            else
                R = checked(a[0].toFloat() * a[0].toFloat());
        },
        1);
    A.AddFunction(
        System, QStringLiteral("PI"), [](TScriptValue &R, const TScriptArgs &) { R = Pi; }, 0);
    A.AddFunction(
        Math, QStringLiteral("RandG"),
        [](TScriptValue &R, const TScriptArgs &a) {
            // Marsaglia's polar method: normally distributed around Mean.
            double u = 0, v = 0, s = 0;
            do {
                u = QRandomGenerator::global()->generateDouble() * 2 - 1;
                v = QRandomGenerator::global()->generateDouble() * 2 - 1;
                s = u * u + v * v;
            } while (s >= 1 || s == 0);
            R = a[0].toFloat() + a[1].toFloat() * u * std::sqrt(-2 * std::log(s) / s);
        },
        2);
    A.AddFunction(
        Math, QStringLiteral("RandomRange"),
        [](TScriptValue &R, const TScriptArgs &a) {
            const qint64 from = a[0].toInteger(), to = a[1].toInteger();
            const qint64 low = std::min(from, to), high = std::max(from, to);
            R = low == high ? low : QRandomGenerator::global()->bounded(low, high);
        },
        2);

    using TFloatFunction = double (*)(double);
    const std::pair<const char *, TFloatFunction> unary[] = {
        {"Sqrt", [](double x) { return std::sqrt(x); }},
        {"Exp", [](double x) { return std::exp(x); }},
        {"Ln", [](double x) { return std::log(x); }},
        {"Sin", [](double x) { return std::sin(x); }},
        {"Cos", [](double x) { return std::cos(x); }},
        {"Tan", [](double x) { return std::tan(x); }},
        {"ArcTan", [](double x) { return std::atan(x); }},
        {"ArcCos", [](double x) { return std::acos(x); }},
        {"ArcCosh", [](double x) { return std::acosh(x); }},
        {"ArcCot", [](double x) { return x == 0 ? Pi / 2 : std::atan(1 / x); }},
        {"ArcCotH", [](double x) { return std::atanh(1 / x); }},
        {"ArcCsc", [](double x) { return std::asin(1 / x); }},
        {"ArcCscH", [](double x) { return std::asinh(1 / x); }},
        {"ArcSec", [](double x) { return std::acos(1 / x); }},
        {"ArcSecH", [](double x) { return std::acosh(1 / x); }},
        {"ArcSin", [](double x) { return std::asin(x); }},
        {"ArcSinh", [](double x) { return std::asinh(x); }},
        {"ArcTanh", [](double x) { return std::atanh(x); }},
        {"Cosecant", [](double x) { return 1 / std::sin(x); }},
        {"Cosh", [](double x) { return std::cosh(x); }},
        {"Cot", [](double x) { return 1 / std::tan(x); }},
        {"Cotan", [](double x) { return 1 / std::tan(x); }},
        {"CotH", [](double x) { return 1 / std::tanh(x); }},
        {"Csc", [](double x) { return 1 / std::sin(x); }},
        {"CscH", [](double x) { return 1 / std::sinh(x); }},
        {"CycleToDeg", [](double x) { return x * 360; }},
        {"CycleToGrad", [](double x) { return x * 400; }},
        {"CycleToRad", [](double x) { return x * 2 * Pi; }},
        {"DegToCycle", [](double x) { return x / 360; }},
        {"DegToGrad", [](double x) { return x * 400 / 360; }},
        {"DegToRad", [](double x) { return x * Pi / 180; }},
        {"GradToCycle", [](double x) { return x / 400; }},
        {"GradToDeg", [](double x) { return x * 360 / 400; }},
        {"GradToRad", [](double x) { return x * Pi / 200; }},
        {"LnXP1", [](double x) { return std::log1p(x); }},
        {"Log10", [](double x) { return std::log10(x); }},
        {"Log2", [](double x) { return std::log2(x); }},
        {"RadToCycle", [](double x) { return x / (2 * Pi); }},
        {"RadToDeg", [](double x) { return x * 180 / Pi; }},
        {"RadToGrad", [](double x) { return x * 200 / Pi; }},
        {"Sec", [](double x) { return 1 / std::cos(x); }},
        {"SecH", [](double x) { return 1 / std::cosh(x); }},
        {"Sinh", [](double x) { return std::sinh(x); }},
        {"Tanh", [](double x) { return std::tanh(x); }}};
    const QStringList systemNames = {QStringLiteral("Sqrt"), QStringLiteral("Exp"), QStringLiteral("Ln"),
                                     QStringLiteral("Sin"),  QStringLiteral("Cos"), QStringLiteral("ArcTan")};
    for (const auto &[name, fn] : unary) {
        const QString n = QString::fromLatin1(name);
        const TFloatFunction f = fn;
        A.AddFunction(
            systemNames.contains(n) ? System : Math, n,
            [f](TScriptValue &R, const TScriptArgs &a) { R = checked(f(a[0].toFloat())); }, 1);
    }

    A.AddFunction(
        Math, QStringLiteral("Hypot"),
        [](TScriptValue &R, const TScriptArgs &a) {
            R = checked(std::hypot(a[0].toFloat(), a[1].toFloat()));
        },
        2);
    A.AddFunction(
        Math, QStringLiteral("IntPower"),
        [](TScriptValue &R, const TScriptArgs &a) {
            R = checked(intPower(a[0].toFloat(), a[1].toInteger()));
        },
        2);
    A.AddFunction(
        Math, QStringLiteral("Ldexp"),
        [](TScriptValue &R, const TScriptArgs &a) {
            const int p = static_cast<int>(std::clamp<qint64>(a[1].toInteger(), -100000, 100000));
            R = checked(std::ldexp(a[0].toFloat(), p));
        },
        2);
    A.AddFunction(
        Math, QStringLiteral("LogN"),
        [](TScriptValue &R, const TScriptArgs &a) {
            R = checked(std::log(a[1].toFloat()) / std::log(a[0].toFloat()));
        },
        2);
    A.AddFunction(
        Math, QStringLiteral("Power"),
        [](TScriptValue &R, const TScriptArgs &a) { R = checked(std::pow(a[0].toFloat(), a[1].toFloat())); },
        2);
}

} // namespace ferrolin
