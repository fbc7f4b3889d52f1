#pragma once

// The script language's value: a variant that is empty, null, Boolean, a 64-bit integer, a
// floating-point number, a date-time (days since 1899-12-30) or a UTF-16 text, with the conversions
// and operators the scripts rely on. A conversion that cannot be made raises EZelError.

#include "foundation/ZelTypes.h"

#include <QString>

namespace ferrolin {

enum TScriptValueKind : int
{
    svkEmpty,
    svkNull,
    svkBoolean,
    svkInteger,
    svkFloat,
    svkDateTime,
    svkText
};

class TScriptValue
{
public:
    TScriptValue() = default;
    TScriptValue(bool Value)
        : FKind(svkBoolean)
    {
        FData.AsBoolean = Value;
    }
    TScriptValue(int Value)
        : FKind(svkInteger)
    {
        FData.AsInteger = Value;
    }
    TScriptValue(qint64 Value)
        : FKind(svkInteger)
    {
        FData.AsInteger = Value;
    }
    TScriptValue(double Value)
        : FKind(svkFloat)
    {
        FData.AsFloat = Value;
    }
    TScriptValue(const QString &Value)
        : FKind(svkText)
        , FText(Value)
    {}
    TScriptValue(QString &&Value)
        : FKind(svkText)
        , FText(std::move(Value))
    {}
    TScriptValue(const char *Value) = delete;

    static TScriptValue null();
    static TScriptValue dateTime(TDateTime Value);

    TScriptValueKind kind() const { return FKind; }
    bool isEmpty() const { return FKind == svkEmpty; }
    bool isNull() const { return FKind == svkNull; }
    bool isText() const { return FKind == svkText; }
    bool isNumeric() const { return FKind == svkInteger || FKind == svkFloat || FKind == svkDateTime; }

    // The conversions every function reads its arguments through.
    QString toText() const &;
    // A text value hands its text over instead of sharing it.
    QString toText() &&;
    qint64 toInteger() const;
    double toFloat() const;
    bool toBoolean() const;
    TDateTime toDateTime() const;

    // The raw text of a text value (empty for any other kind); no conversion.
    const QString &text() const { return FText; }
    // Adds Text to the end of a text value.
    void appendText(const QString &Text) { FText += Text; }

    // The name of a kind as error messages show it.
    static QString kindName(TScriptValueKind Kind);

private:
    TScriptValueKind FKind = svkEmpty;
    union
    {
        bool AsBoolean;
        qint64 AsInteger;
        double AsFloat;
    } FData = {};
    QString FText;
};

// Operators of the language. Null in arithmetic gives null; a text meeting a number is read as a
// number; two texts are joined by "+".
TScriptValue ScriptAdd(const TScriptValue &A, const TScriptValue &B);
TScriptValue ScriptSubtract(const TScriptValue &A, const TScriptValue &B);
TScriptValue ScriptMultiply(const TScriptValue &A, const TScriptValue &B);
TScriptValue ScriptDivide(const TScriptValue &A, const TScriptValue &B);
TScriptValue ScriptIntDivide(const TScriptValue &A, const TScriptValue &B);
TScriptValue ScriptModulo(const TScriptValue &A, const TScriptValue &B);
TScriptValue ScriptPower(const TScriptValue &A, const TScriptValue &B);
TScriptValue ScriptShiftLeft(const TScriptValue &A, const TScriptValue &B);
TScriptValue ScriptShiftRight(const TScriptValue &A, const TScriptValue &B);
TScriptValue ScriptAnd(const TScriptValue &A, const TScriptValue &B);
TScriptValue ScriptOr(const TScriptValue &A, const TScriptValue &B);
TScriptValue ScriptXor(const TScriptValue &A, const TScriptValue &B);
TScriptValue ScriptNot(const TScriptValue &A);
TScriptValue ScriptNegate(const TScriptValue &A);

enum TScriptComparison : int
{
    scEqual,
    scNotEqual,
    scLess,
    scGreater,
    scLessOrEqual,
    scGreaterOrEqual
};

// Null equals only null and sorts before every other value.
bool ScriptCompare(const TScriptValue &A, const TScriptValue &B, TScriptComparison Op);

// Number texts in the user's regional settings: up to 15 significant digits, no thousands
// separators, the exponent written as "E".
QString ScriptFloatToText(double Value);
// The text as a number in the user's regional settings (blanks around it allowed); false when it
// is not one.
bool ScriptTextToFloat(const QString &Text, double &Value);
// A decimal or "$"-hexadecimal integer text (blanks around it allowed); false when it is not one.
bool ScriptTextToInteger(const QString &Text, qint64 &Value);
// Rounds half to even, as the platform's Round does.
qint64 ScriptRound(double Value);

} // namespace ferrolin
