#include "script/ZelFuncConversions.h"

#include "foundation/ZelToolsStrings.h"
#include "script/ZelFunctionSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <limits>

namespace ferrolin {

namespace {

double numberText(const QString &S)
{
    double value = 0;
    if (!ScriptTextToFloat(S, value))
        throw EZelError(QStringLiteral("'%1' is not a valid floating point value").arg(S));
    return value;
}

qint64 integer32Text(const TScriptValue &S)
{
    const qint64 value = ZelIntegerText(S);
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        throw EZelError(QStringLiteral("'%1' is not a valid integer value").arg(S.toText()));
    return value;
}

qint64 sign(double X)
{
    // Negative zero and NaN count as zero.
    return X < 0 ? -1 : (X > 0 ? 1 : 0);
}

// Field FieldNo (from 1) of S; a missing field is empty. Only the fields up to the one asked for
// matter, so a huge FieldNo costs no more than the text itself.
QString fieldOf(const QString &S, qint64 FieldNo, const QString &Delimiter, const QString &Quote)
{
    if (FieldNo < 1)
        return QString();
    const StringArray fields = SplitStringEx(S, Delimiter, Quote);
    return FieldNo <= fields.size() ? fields[static_cast<qsizetype>(FieldNo - 1)] : QString();
}

QString unquoted(QString Argument)
{
    if (Argument.size() >= 2 && Argument.startsWith(QLatin1Char('"')) && Argument.endsWith(QLatin1Char('"')))
        return Argument.mid(1, Argument.size() - 2);
    return Argument;
}

} // namespace

QStringList ZelCommandLine()
{
    QStringList arguments;
    if (QCoreApplication::instance()) {
        arguments = QCoreApplication::arguments();
        if (!arguments.isEmpty())
            arguments[0] = QCoreApplication::applicationFilePath();
    } else {
        // No application object (a tool or a test): the kernel's record of this process.
        QFile cmdline(QStringLiteral("/proc/self/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly))
            for (const QByteArray &argument : cmdline.readAll().split('\0'))
                arguments << QFile::decodeName(argument);
        if (!arguments.isEmpty() && arguments.last().isEmpty())
            arguments.removeLast();
        const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        if (arguments.isEmpty())
            arguments << program;
        else
            arguments[0] = program;
    }
    for (QString &argument : arguments)
        argument = unquoted(argument);
    return arguments;
}

void RegisterZelConversionFunctions(TScriptAdapter &Adapter)
{
    AddZelFunction(Adapter, "Sign", 1,
                   [](TScriptValue &Result, const TScriptArgs &Args) { Result = sign(Args[0].toFloat()); });
    AddZelFunction(Adapter, "StringToNumber", 1, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = numberText(Args[0].toText());
    });
    // IntegerToString writes the number as NumberToString does, fraction and exponent included.
    for (const char *name : {"NumberToString", "IntegerToString"})
        AddZelFunction(Adapter, name, 1, [](TScriptValue &Result, const TScriptArgs &Args) {
            Result = ScriptFloatToText(Args[0].toFloat());
        });
    AddZelFunction(Adapter, "StringToInteger", 1,
                   [](TScriptValue &Result, const TScriptArgs &Args) { Result = integer32Text(Args[0]); });
    // Both values have been evaluated before the call; the chosen one keeps its own kind.
    AddZelFunction(Adapter, "Iif", 3, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = Args[0].toBoolean() ? Args[1] : Args[2];
    });
    AddZelFunction(Adapter, "StrGetLine", 4, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = fieldOf(Args[0].toText(), Args[1].toInteger(), Args[2].toText(), Args[3].toText());
    });
    AddZelFunction(Adapter, "GUID", 0, [](TScriptValue &Result, const TScriptArgs &) {
        Result = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    });
    AddZelFunction(Adapter, "CommandLineParameter", 1, [](TScriptValue &Result, const TScriptArgs &Args) {
        const qint64 n = Args[0].toInteger();
        const QStringList arguments = ZelCommandLine();
        Result = n >= 0 && n < arguments.size() ? arguments[static_cast<qsizetype>(n)] : QString();
    });
}

} // namespace ferrolin
