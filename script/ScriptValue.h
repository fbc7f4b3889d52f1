#pragma once

// The script language's value: a variant that is empty, null, Boolean, a 64-bit integer, a
// floating-point number, a date-time (days since 1899-12-30) or a UTF-16 text, with the conversions
// and operators the scripts rely on. A conversion that cannot be made raises EZelError.
//
// A value is a small tagged union: numbers, Booleans and dates are held in place, a text either in
// its own QString or, for the constants of a compiled script and the texts of the current row,
// borrowed: a pointer to a text that someone else keeps alive, so reading it shares nothing and
// copies nothing. A part of such a text (what Trim and Copy give) is borrowed too, as a view the
// value holds over the characters. A value that must outlive the evaluation it came from (a run's
// result, a value a routine keeps) is taken with toText() or owned().
//
// A value that holds no text of its own keeps the text buffer it last had as a spare, and a routine
// that writes its text result into textToFill() reuses it: the working values of a compiled script
// then build the same results row after row without allocating.

#include "foundation/ZelAssert.h"
#include "foundation/ZelTypes.h"

#include <QString>

#include <cstring>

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
    // Copying and moving carry the text member only for a text of the value's own; a value keeps
    // its spare buffer when it receives any other value.
    TScriptValue(const TScriptValue &Other)
        : FKind(Other.FKind)
        , FBorrowed(Other.FBorrowed)
        , FData(Other.FData)
    {
        if (Other.ownsText())
            FText = Other.FText;
        else if (Other.isView())
            takeView(Other);
    }
    TScriptValue(TScriptValue &&Other) noexcept
        : FKind(Other.FKind)
        , FBorrowed(Other.FBorrowed)
        , FData(Other.FData)
    {
        if (Other.ownsText())
            FText.swap(Other.FText);
        else if (Other.isView())
            takeView(Other);
    }
    TScriptValue &operator=(const TScriptValue &Other)
    {
        if (Other.ownsText())
            FText = Other.FText;
        FKind = Other.FKind;
        FBorrowed = Other.FBorrowed;
        FData = Other.FData;
        if (Other.isView())
            takeView(Other);
        return *this;
    }
    TScriptValue &operator=(TScriptValue &&Other) noexcept
    {
        if (Other.ownsText())
            FText.swap(Other.FText);
        FKind = Other.FKind;
        FBorrowed = Other.FBorrowed;
        FData = Other.FData;
        if (Other.isView())
            takeView(Other);
        return *this;
    }
    ~TScriptValue() = default;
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
    // A text value that refers to Text instead of holding it: Text must stay unchanged for as long
    // as the value and its copies are read.
    static TScriptValue borrowedText(const QString &Text)
    {
        TScriptValue v;
        v.borrowText(Text);
        return v;
    }

    TScriptValueKind kind() const { return FKind; }
    bool isEmpty() const { return FKind == svkEmpty; }
    bool isNull() const { return FKind == svkNull; }
    bool isText() const { return FKind == svkText; }
    bool isNumeric() const { return FKind == svkInteger || FKind == svkFloat || FKind == svkDateTime; }

    // The conversions every function reads its arguments through.
    QString toText() const &;
    // A text value hands its text over instead of sharing it.
    QString toText() &&;
    Q_ALWAYS_INLINE qint64 toInteger() const
    {
        return FKind == svkInteger ? FData.AsInteger : otherToInteger();
    }
    Q_ALWAYS_INLINE double toFloat() const
    {
        if (FKind == svkFloat || FKind == svkDateTime)
            return FData.AsFloat;
        return FKind == svkInteger ? static_cast<double>(FData.AsInteger) : otherToFloat();
    }
    bool toBoolean() const { return FKind == svkBoolean ? FData.AsBoolean : otherToBoolean(); }
    TDateTime toDateTime() const;

    // The text of a text value without copying it; any other kind converted into Buffer.
    const QString &textOf(QString &Buffer) const
    {
        if (FKind == svkText)
            return text();
        return otherTextOf(Buffer);
    }

    // The raw text of a text value (empty for any other kind); no conversion.
    Q_ALWAYS_INLINE const QString &text() const
    {
        if (FKind != svkText)
            return emptyText();
        return FBorrowed ? *FData.AsText : FText;
    }
    // Adds Text to the end of a text value (a borrowed text is copied first).
    Q_ALWAYS_INLINE void appendText(const QString &Text);

    // Makes the value a text of its own and returns that text for a routine to write its result
    // into; its content is unspecified, so the routine sets it whole (assigns, or resizes and
    // writes). A buffer the value holds alone is reused.
    QString &textToFill()
    {
        if (!FText.isDetached() || FText.capacity() > LargestSpare)
            dropSpare();
        FKind = svkText;
        FBorrowed = false;
        return FText;
    }
    // textToFill() of Length characters (ScriptTextOfLength), for a routine to overwrite: the
    // buffer a value holds alone, with room and no larger than a spare may be, is checked once.
    Q_ALWAYS_INLINE QChar *charsToFill(qsizetype Length);
    // Makes the value a text of its own holding the Length characters at Data.
    void setText(const QChar *Data, qsizetype Length);
    // Hands Buffer to the value as its spare, for the next text result to reuse.
    void giveBuffer(QString &&Buffer);
    // The value becomes empty, and its text buffer (its own text or its spare) and Buffer change
    // places.
    void exchangeBuffer(QString &Buffer)
    {
        FKind = svkEmpty;
        FText.swap(Buffer);
    }
    // A text value that holds its text itself, not borrowed.
    bool ownsText() const { return FKind == svkText && !FBorrowed; }
    // The value becomes a number, a Boolean or a borrowed text in place; a text buffer of its own
    // stays as the spare.
    void setInteger(qint64 Value)
    {
        FKind = svkInteger;
        FData.AsInteger = Value;
    }
    void setFloat(double Value)
    {
        FKind = svkFloat;
        FData.AsFloat = Value;
    }
    void setBoolean(bool Value)
    {
        FKind = svkBoolean;
        FData.AsBoolean = Value;
    }
    void borrowText(const QString &Text)
    {
        FKind = svkText;
        FBorrowed = true;
        FData.AsText = &Text;
    }
    // The value becomes a text borrowed from Length characters at Data, without copying them: Data
    // must stay unchanged for as long as the value and its copies are read.
    void borrowChars(const QChar *Data, qsizetype Length)
    {
        setView(Data, Length);
        FKind = svkText;
        FBorrowed = true;
    }
    // A text borrowed from a text that stays unchanged for the whole run: a constant, a text of the
    // row, or a part of one. Parts of it may be borrowed in turn.
    bool isBorrowedText() const { return FKind == svkText && FBorrowed; }

    // The same value holding its own text, so it no longer depends on what it borrowed from.
    TScriptValue owned() &&;
    // Back to the empty value; a text buffer of its own stays as the spare.
    void clear() { FKind = svkEmpty; }

    // The name of a kind as error messages show it.
    static QString kindName(TScriptValueKind Kind);

private:
    // The conversions of the kinds that are not numbers already.
    qint64 otherToInteger() const;
    double otherToFloat() const;
    const QString &otherTextOf(QString &Buffer) const;
    bool otherToBoolean() const;
    void dropSpare();
    // appendText apart from a text of the value's own with room for Text.
    void appendTextOther(const QString &Text);
    static const QString &emptyText();
    // A buffer grown by one huge value is not kept for the rows after it.
    static constexpr qsizetype LargestSpare = 1 << 16;
    // A text borrowed as a view of characters, which the value holds itself (so a copy holds its own).
    bool isView() const { return FKind == svkText && FBorrowed && FData.AsText == &FView; }
    void takeView(const TScriptValue &Other) { setView(Other.FView.constData(), Other.FView.size()); }
    // The view is written in place: it never holds a buffer, so there is none to share or release.
    void setView(const QChar *Data, qsizetype Length)
    {
        QStringPrivate &view = FView.data_ptr();
        FERROLIN_ASSERT(!view.d_ptr(), "a view of borrowed characters holds no buffer");
        view.ptr = const_cast<char16_t *>(reinterpret_cast<const char16_t *>(Data));
        view.size = Length;
        FData.AsText = &FView;
    }

    TScriptValueKind FKind = svkEmpty;
    // For a text value: the text is *FData.AsText; FText, if anything, is the spare. Read only for
    // a text value, so the values of other kinds leave it as it was (one store less on every step).
    bool FBorrowed = false;
    union
    {
        bool AsBoolean;
        qint64 AsInteger;
        double AsFloat;
        const QString *AsText;
    } FData = {};
    // The text of a text value of its own; for any other value a spare buffer (of any content).
    QString FText;
    // The characters a view borrows, in a QString that does not own them.
    QString FView;
};

// Action(text) for the text of Value: a text value's own, read in place; any other kind converted
// first, apart from the common case, so that the call of a routine on a text sets up no local text.
template<typename TAction>
Q_NEVER_INLINE decltype(auto) ScriptWithConvertedText(const TScriptValue &Value, TAction &&Action)
{
    const QString text = Value.toText();
    return Action(text);
}
template<typename TAction>
inline decltype(auto) ScriptWithText(const TScriptValue &Value, TAction &&Action)
{
    if (Value.isText())
        return Action(Value.text());
    return ScriptWithConvertedText(Value, Action);
}

// Copies Count characters to To, which does not overlap From. Texts of up to 16 characters, most of
// a row's values, are copied by moves of a fixed size that the compiler writes in place. The C
// library's copy of 16 to 31 bytes cost far more during a run (a calculation giving an 8-character
// constant took 140 instead of 17 ns a row; a vzeroupper before the copy took the cost away, so the
// processor's upper vector state, left in use by something else, is what makes it slow).
// Two moves of Size bytes that may overlap, which cover every length from Size to twice it.
template<size_t Size>
Q_ALWAYS_INLINE void ScriptTwoMoves(const char *From, size_t Bytes, char *To)
{
    std::memcpy(To, From, Size);
    std::memcpy(To + Bytes - Size, From + Bytes - Size, Size);
}
Q_ALWAYS_INLINE void ScriptCopyChars(const QChar *From, qsizetype Count, QChar *To)
{
    const char *from = reinterpret_cast<const char *>(From);
    char *to = reinterpret_cast<char *>(To);
    const size_t bytes = size_t(Count) * sizeof(QChar);
    if (bytes > 32)
        std::memcpy(to, from, bytes);
    else if (bytes >= 16)
        ScriptTwoMoves<16>(from, bytes, to);
    else if (bytes >= 8)
        ScriptTwoMoves<8>(from, bytes, to);
    else if (bytes >= 4)
        ScriptTwoMoves<4>(from, bytes, to);
    else if (bytes == 2)
        std::memcpy(to, from, 2);
}

// Grown in place while the buffer has room, as a chain of joins on every row does: the characters
// and the terminating null written, the length set.
void TScriptValue::appendText(const QString &Text)
{
    QStringPrivate &d = FText.data_ptr();
    const qsizetype size = d.size, length = size + Text.size();
    if (FBorrowed || d.needsDetach() || length > d.constAllocatedCapacity() - d.freeSpaceAtBegin()) {
        appendTextOther(Text);
        return;
    }
    char16_t *const to = d.data();
    ScriptCopyChars(Text.constData(), Text.size(), reinterpret_cast<QChar *>(to + size));
    to[length] = u'\0';
    d.size = length;
}

// The characters of Text resized to Length, apart from the common case so that its call stays
// short.
QChar *ScriptResizedText(QString &Text, qsizetype Length);

// The characters of Text, Length of them, for a routine to overwrite. A buffer of its own with room
// is only given the new length (and the terminating null that resize() writes), without the library
// call, and a text of that length already keeps its size, as texts of the same length on every row
// do.
Q_ALWAYS_INLINE QChar *ScriptTextOfLength(QString &Text, qsizetype Length)
{
    QStringPrivate &d = Text.data_ptr();
    if (d.needsDetach() || Length > d.constAllocatedCapacity() - d.freeSpaceAtBegin())
        return ScriptResizedText(Text, Length);
    if (d.size != Length) {
        d.size = Length;
        d.data()[Length] = u'\0';
    }
    return reinterpret_cast<QChar *>(d.data());
}

QChar *TScriptValue::charsToFill(qsizetype Length)
{
    QStringPrivate &d = FText.data_ptr();
    if (d.needsDetach() || d.constAllocatedCapacity() > LargestSpare ||
        Length > d.constAllocatedCapacity() - d.freeSpaceAtBegin())
        return ScriptResizedText(textToFill(), Length);
    FKind = svkText;
    FBorrowed = false;
    if (d.size != Length) {
        d.size = Length;
        d.data()[Length] = u'\0';
    }
    return reinterpret_cast<QChar *>(d.data());
}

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
// Whether an order (negative, zero, positive: A before, equal to, after B) satisfies Op.
inline bool ScriptOrderHolds(int Order, TScriptComparison Op)
{
    switch (Op) {
    case scEqual:
        return Order == 0;
    case scNotEqual:
        return Order != 0;
    case scLess:
        return Order < 0;
    case scGreater:
        return Order > 0;
    case scLessOrEqual:
        return Order <= 0;
    case scGreaterOrEqual:
        return Order >= 0;
    }
    return false;
}

// Number texts in the user's regional settings: up to 15 significant digits, no thousands
// separators, the exponent written as "E".
QString ScriptFloatToText(double Value);
// The decimal text of an integer.
QString ScriptIntegerToText(qint64 Value);
// The same into Text, reusing its buffer.
void ScriptFloatToText(double Value, QString &Text);
void ScriptIntegerToText(qint64 Value, QString &Text);
// The same as Result's text, in its buffer; a short one checked once (charsToFill).
void ScriptIntegerToText(qint64 Value, TScriptValue &Result);
// The text as a number in the user's regional settings (blanks around it allowed); false when it
// is not one.
bool ScriptTextToFloat(const QString &Text, double &Value);
// A decimal or "$"-hexadecimal integer text (blanks around it allowed); false when it is not one.
bool ScriptTextToInteger(const QString &Text, qint64 &Value);
// Rounds half to even, as the platform's Round does.
qint64 ScriptRound(double Value);

} // namespace ferrolin
