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

void RegisterZelConversionFunctions(TScriptAdapter &A)
{
    AddZelFunction(A, "Sign", 1, [](TScriptValue &R, const TScriptArgs &a) { R = sign(a[0].toFloat()); });
    AddZelFunction(A, "StringToNumber", 1,
                   [](TScriptValue &R, const TScriptArgs &a) { R = numberText(a[0].toText()); });
    // IntegerToString writes the number as NumberToString does, fraction and exponent included.
    for (const char *name : {"NumberToString", "IntegerToString"})
        AddZelFunction(A, name, 1,
                       [](TScriptValue &R, const TScriptArgs &a) { R = ScriptFloatToText(a[0].toFloat()); });
    AddZelFunction(A, "StringToInteger", 1,
                   [](TScriptValue &R, const TScriptArgs &a) { R = integer32Text(a[0]); });
    // Both values have been evaluated before the call; the chosen one keeps its own kind.
    AddZelFunction(A, "Iif", 3,
                   [](TScriptValue &R, const TScriptArgs &a) { R = a[0].toBoolean() ? a[1] : a[2]; });
    AddZelFunction(A, "StrGetLine", 4, [](TScriptValue &R, const TScriptArgs &a) {
        R = fieldOf(a[0].toText(), a[1].toInteger(), a[2].toText(), a[3].toText());
    });
    AddZelFunction(A, "GUID", 0, [](TScriptValue &R, const TScriptArgs &) {
        R = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    });
    AddZelFunction(A, "CommandLineParameter", 1, [](TScriptValue &R, const TScriptArgs &a) {
        const qint64 n = a[0].toInteger();
        const QStringList arguments = ZelCommandLine();
        R = n >= 0 && n < arguments.size() ? arguments[static_cast<qsizetype>(n)] : QString();
    });
}

} // namespace ferrolin
