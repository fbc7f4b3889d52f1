/*
 * Registers the SysUtils routines that turn numbers and dates into text and back. Each one is a
 * lambda with a fixed argument count that reads its arguments from Args and leaves its answer in
 * Result. Number and date parsing is left to shared helpers that report failure with a bool; the
 * code here turns that false into a script error quoting the text, or into the caller's default
 * for StrToIntDef. The three date readers differ only in parser and message, so one table and loop
 * registers them.
 */
#include "script/ScriptDateFormat.h"
#include "script/ScriptStandardUnits.h"

namespace ferrolin {

namespace {

// The errors of the readers below, apart from them so that a call on every row sets up no text.
[[noreturn]] Q_NEVER_INLINE void notANumber(const char *Message, const QString &S)
{
    ScriptArgumentError(QString::fromLatin1(Message).arg(S));
}

// Has the shape ScriptWithText expects of a reader: text in, value out. Since notANumber does not
// return, reaching the return means that the whole conversion succeeded.
Q_ALWAYS_INLINE qint64 integerText(const QString &S)
{
    qint64 v = 0;
    if (!ScriptTextToInteger(S, v))
        notANumber("'%1' is not a valid integer value", S);
    return v;
}

Q_ALWAYS_INLINE double floatText(const QString &S)
{
    double v = 0;
    if (!ScriptTextToFloat(S, v))
        notANumber("'%1' is not a valid floating point value", S);
    return v;
}

} // namespace

void RegisterStandardConversionRoutines(TScriptAdapter &Adapter)
{
    const QString sysUtils = QStringLiteral("SysUtils");
    Adapter.AddFunction(
        sysUtils, QStringLiteral("IntToStr"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            ScriptIntegerToText(Args[0].toInteger(), Result);
        },
        1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("IntToHex"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            // The range of the value, not a declared type, picks the width: -1 lies within 32 bits
            // and gives FFFFFFFF, while -3000000000 does not and gives FFFFFFFF4D2FA200.
            const qint64 v = Args[0].toInteger();
            // Negative values show their two's complement in the width of their type.
            const quint64 bits =
                (v >= INT32_MIN && v <= INT32_MAX) ? static_cast<quint32>(v) : static_cast<quint64>(v);
            // Clamped while still 64 bits wide, so that a huge count cannot wrap in the cast. A
            // negative count becomes 0, which means no padding.
            const int digits = static_cast<int>(std::clamp<qint64>(Args[1].toInteger(), 0, 32));
            // The count is a minimum, as rightJustified pads but does not cut here: 255 with 4
            // digits gives 00FF, 4096 with 2 digits stays 1000.
            Result = QString::number(bits, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
        },
        2);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("StrToInt"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            Result.setInteger(ScriptWithText(Args[0], integerText));
        },
        1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("StrToIntDef"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            QString buffer;
            qint64 value = 0;
            // The condition is complete before either branch is read, so value is already filled
            // in. The default is converted only when the text is no integer, so an unsuitable
            // default does no harm beside a good text.
            Result = ScriptTextToInteger(Args[0].textOf(buffer), value) ? value : Args[1].toInteger();
        },
        2);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("FloatToStr"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            ScriptFloatToText(Args[0].toFloat(), Result.textToFill());
        },
        1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("StrToFloat"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            Result.setFloat(ScriptWithText(Args[0], floatText));
        },
        1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("DateToStr"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            Result = FormatDateTimeText(QStringLiteral("ddddd"), Args[0].toDateTime());
        },
        1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("TimeToStr"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            Result = FormatDateTimeText(QStringLiteral("tt"), Args[0].toDateTime());
        },
        1);
    Adapter.AddFunction(
        sysUtils, QStringLiteral("DateTimeToStr"),
        [](TScriptValue &Result, const TScriptArgs &Args) {
            Result = FormatDateTimeText(QString(), Args[0].toDateTime());
        },
        1);
    using TReader = bool (*)(const QString &, TDateTime &);
    // To add a reader of this kind, add a row; its message needs the %1 that takes the rejected
    // text.
    const std::pair<const char *, std::pair<TReader, const char *>> readers[] = {
        {"StrToDate", {TryStrToDateText, "'%1' is not a valid date"}},
        {"StrToTime", {TryStrToTimeText, "'%1' is not a valid time"}},
        {"StrToDateTime", {TryStrToDateTimeText, "'%1' is not a valid date and time"}}};
    for (const auto &[name, reader] : readers) {
        // The lambda outlives this function and the table, so it captures its own copies of the
        // function pointer and the message.
        const TReader read = reader.first;
        const QString message = QString::fromLatin1(reader.second);
        Adapter.AddFunction(
            sysUtils, QString::fromLatin1(name),
            [read, message](TScriptValue &Result, const TScriptArgs &Args) {
                // Kept in a variable because the error message quotes the same text that the
                // reader rejected.
                const QString s = Args[0].toText();
                TDateTime v = 0;
                if (!read(s, v))
                    ScriptArgumentError(message.arg(s));
                Result = TScriptValue::dateTime(v);
            },
            1);
    }
}

} // namespace ferrolin
