#include "script/ScriptCode.h"

#include "foundation/ZelException.h"
#include "script/ScriptError.h"
#include "script/ScriptNodes.h"

namespace ferrolin {

// --- Store, code and builder -------------------------------------------------------------------

const TScriptValue *TScriptStore::Constant(const TScriptValue &Value)
{
    const TScriptValue &owned = FOwned.emplace_back(TScriptValue(Value).owned());
    return &FValues.emplace_back(owned.isText() ? TScriptValue::borrowedText(owned.text()) : owned);
}

TScriptValue *TScriptStore::WorkingValue()
{
    return &FValues.emplace_back();
}

const TScriptCallback *TScriptStore::Callback(const TScriptCallback &Callback)
{
    return &FCallbacks.emplace_back(Callback);
}

TScriptCode::TScriptCode(std::vector<TScriptStep> Steps, TScriptPlace Value, int Line, int Column)
    : FSteps(std::move(Steps))
    , FValue(Value)
    , FLine(Line)
    , FColumn(Column)
{}

void TScriptCode::RaisePlaced(const EZelError &Error, const TScriptStep &Step)
{
    throw EScriptError(Error.message(), Step.Line, Step.Column);
}

TScriptCodeBuilder::TScriptCodeBuilder(TScriptStore &Store, std::vector<TScriptValue> &Slots)
    : FStore(Store)
    , FSlots(Slots)
{}

TScriptCode TScriptCodeBuilder::Build(const TScriptExpr &Expr)
{
    FSteps.clear();
    FCopiesVariables = Expr.ChangesVariables();
    const TScriptPlace value = Expr.Lower(*this);
    return TScriptCode(std::move(FSteps), value, Expr.Line(), Expr.Column());
}

TScriptStep &TScriptCodeBuilder::Add(TScriptStepHandler Handler, const TScriptExpr &Where)
{
    TScriptStep &step = FSteps.emplace_back();
    step.Handler = Handler;
    step.Line = Where.Line();
    step.Column = Where.Column();
    return step;
}

TScriptValue *TScriptCodeBuilder::ResultFor(const TScriptPlace &Left)
{
    return Left.Working ? Left.Working : FStore.WorkingValue();
}

TScriptPlace TScriptCodeBuilder::CopyOf(const TScriptValue *Value, const TScriptExpr &Where)
{
    TScriptStep &step = Add(ScriptSteps::Copy(), Where);
    step.A = Value;
    step.Out = FStore.WorkingValue();
    return TScriptPlace{step.Out, step.Out};
}

// --- Steps -------------------------------------------------------------------------------------

namespace {

const TScriptStep *following(const TScriptStep &Step)
{
    return &Step + 1;
}

bool isPlainNumber(TScriptValueKind Kind)
{
    return Kind == svkInteger || Kind == svkFloat;
}

// A number or a text operand as a floating-point value: a number text read in place, anything else
// by the general conversion (which reports what is no number).
Q_ALWAYS_INLINE double operandFloat(const TScriptValue &Value)
{
    double number = 0;
    if (Value.kind() == svkText && ScriptTextToFloat(Value.text(), number))
        return number;
    return Value.toFloat();
}

// The value of a plain number (isPlainNumber) as a floating-point value, read without the general
// conversion.
Q_ALWAYS_INLINE double plainFloat(const TScriptValue &Value)
{
    return Value.kind() == svkInteger ? static_cast<double>(Value.toInteger()) : Value.toFloat();
}

const TScriptStep *callStep(const TScriptStep &Step)
{
    // A routine that sets no result leaves the empty value, not what the value held before.
    Step.Out->clear();
    (*Step.Callback)(*Step.Out, Step.CallArgs());
    return following(Step);
}

const TScriptStep *routineStep(const TScriptStep &Step)
{
    Step.Out->clear();
    Step.Routine(*Step.Out, Step.CallArgs());
    return following(Step);
}

const TScriptStep *namingRoutineStep(const TScriptStep &Step)
{
    Step.Out->clear();
    CallScriptRoutine(Step.Routine, Step.ErrorName, *Step.Out, Step.CallArgs());
    return following(Step);
}

const TScriptStep *callWritingBackStep(const TScriptStep &Step)
{
    callStep(Step);
    for (const auto &[variable, changed] : Step.WriteBack)
        *variable = *changed;
    return following(Step);
}

const TScriptStep *unaryStep(const TScriptStep &Step)
{
    *Step.Out = Step.Unary(*Step.A);
    return following(Step);
}

const TScriptStep *generalStep(const TScriptStep &Step)
{
    *Step.Out = Step.Binary(*Step.A, *Step.B);
    return following(Step);
}

const TScriptStep *copyStep(const TScriptStep &Step)
{
    *Step.Out = *Step.A;
    return following(Step);
}

// A source field's text in double quotes.
const TScriptStep *quotedStep(const TScriptStep &Step)
{
    const QString &text = Step.A->text();
    QChar *to = Step.Out->charsToFill(text.size() + 2);
    to[0] = to[text.size() + 1] = QLatin1Char('"');
    ScriptCopyChars(text.constData(), text.size(), to + 1);
    return following(Step);
}

// Two texts joined into Out, which may hold the left one already.
void joinTexts(TScriptValue &Out, const TScriptValue &Left, const TScriptValue &Right)
{
    if (&Out == &Left) {
        Out.appendText(Right.text());
        return;
    }
    const QString &a = Left.text(), &b = Right.text();
    QChar *to = Out.charsToFill(a.size() + b.size());
    ScriptCopyChars(a.constData(), a.size(), to);
    ScriptCopyChars(b.constData(), b.size(), to + a.size());
}

enum TArithmetic
{
    taAdd,
    taSubtract,
    taMultiply,
    taDivide
};

// The floating-point result in Out, false for a division by zero (which the general rules report).
template<TArithmetic Op>
bool floatResult(TScriptValue &Out, double X, double Y)
{
    if constexpr (Op == taAdd)
        Out.setFloat(X + Y);
    else if constexpr (Op == taSubtract)
        Out.setFloat(X - Y);
    else if constexpr (Op == taMultiply)
        Out.setFloat(X * Y);
    else {
        if (Y == 0)
            return false;
        Out.setFloat(X / Y);
    }
    return true;
}

// Two texts joined by "+" and a number meeting a text (read as a number) computed in place; every
// other pair, an integer overflow and a division by zero go by the general rules. Apart from the
// two plain numbers of arithmeticStep, so that its call saves no registers.
template<TArithmetic Op>
Q_NEVER_INLINE const TScriptStep *mixedArithmeticStep(const TScriptStep &Step)
{
    TScriptValue &out = *Step.Out;
    const TScriptValue &a = *Step.A, &b = *Step.B;
    const TScriptValueKind ka = a.kind(), kb = b.kind();
    if (ka == svkText && kb == svkText) {
        if constexpr (Op == taAdd) {
            joinTexts(out, a, b);
            return following(Step);
        }
    } else if ((isPlainNumber(ka) && kb == svkText) || (ka == svkText && isPlainNumber(kb))) {
        const double x = operandFloat(a);
        const double y = operandFloat(b);
        if (floatResult<Op>(out, x, y))
            return following(Step);
    }
    return generalStep(Step);
}

// Integers and floating-point values computed in place; any other pair goes on to
// mixedArithmeticStep.
template<TArithmetic Op>
const TScriptStep *arithmeticStep(const TScriptStep &Step)
{
    TScriptValue &out = *Step.Out;
    const TScriptValue &a = *Step.A, &b = *Step.B;
    const TScriptValueKind ka = a.kind(), kb = b.kind();
    if (ka == svkInteger && kb == svkInteger) {
        if constexpr (Op != taDivide) {
            const qint64 i = a.toInteger(), j = b.toInteger();
            qint64 r = 0;
            bool overflow = false;
            if constexpr (Op == taAdd)
                overflow = __builtin_add_overflow(i, j, &r);
            else if constexpr (Op == taSubtract)
                overflow = __builtin_sub_overflow(i, j, &r);
            else
                overflow = __builtin_mul_overflow(i, j, &r);
            // An overflow gives a floating-point value under the general rules.
            if (!overflow) {
                out.setInteger(r);
                return following(Step);
            }
        } else if (floatResult<Op>(out, a.toFloat(), b.toFloat())) {
            return following(Step);
        }
    } else if (isPlainNumber(ka) && isPlainNumber(kb)) {
        if (floatResult<Op>(out, plainFloat(a), plainFloat(b)))
            return following(Step);
    }
    return mixedArithmeticStep<Op>(Step);
}

// "+" that works in the value of its left operand (Out is A, as TBinaryExpr::Lower chose this step
// for): two texts, the joins of a chain, grow that text in place; any other pair goes by
// arithmeticStep.
const TScriptStep *appendingAddStep(const TScriptStep &Step)
{
    const TScriptValue &b = *Step.B;
    if (Step.A->kind() == svkText && b.kind() == svkText) {
        Step.Out->appendText(b.text());
        return following(Step);
    }
    return arithmeticStep<taAdd>(Step);
}

// "and" / "or" after the left operand did not decide: two Booleans give the right one.
const TScriptStep *logicalStep(const TScriptStep &Step)
{
    const TScriptValue &b = *Step.B;
    if (Step.A->kind() == svkBoolean && b.kind() == svkBoolean) {
        Step.Out->setBoolean(b.toBoolean());
        return following(Step);
    }
    return generalStep(Step);
}

// A Boolean left operand that decides "and" (false) or "or" (true) is the value, and the right
// one is not evaluated.
template<bool Decides>
const TScriptStep *decideStep(const TScriptStep &Step)
{
    const TScriptValue &a = *Step.A;
    if (a.kind() == svkBoolean && a.toBoolean() == Decides) {
        if (Step.Out != &a)
            *Step.Out = a;
        return &Step + Step.Jump;
    }
    return following(Step);
}

// Texts compared directly and any other pair by the general rules, apart from the numbers of
// compareStep, so that its call saves no registers.
template<TScriptComparison Op>
Q_NEVER_INLINE const TScriptStep *compareOthersStep(const TScriptStep &Step)
{
    const TScriptValue &a = *Step.A, &b = *Step.B;
    const bool holds = a.kind() == svkText && b.kind() == svkText
                           ? ScriptOrderHolds(a.text().compare(b.text()), Op)
                           : ScriptCompare(a, b, Op);
    Step.Out->setBoolean(holds);
    return following(Step);
}

template<TScriptComparison Op>
const TScriptStep *compareStep(const TScriptStep &Step)
{
    const TScriptValue &a = *Step.A, &b = *Step.B;
    // Integers and floating-point values are ordered directly; texts and any other pair go on to
    // compareOthersStep.
    const TScriptValueKind ka = a.kind(), kb = b.kind();
    bool holds = false;
    if (ka == svkInteger && kb == svkInteger) {
        const qint64 x = a.toInteger(), y = b.toInteger();
        holds = ScriptOrderHolds(x < y ? -1 : (x > y ? 1 : 0), Op);
    } else if (isPlainNumber(ka) && isPlainNumber(kb)) {
        const double x = plainFloat(a), y = plainFloat(b);
        holds = ScriptOrderHolds(x < y ? -1 : (x > y ? 1 : 0), Op);
    } else {
        return compareOthersStep<Op>(Step);
    }
    Step.Out->setBoolean(holds);
    return following(Step);
}

} // namespace

namespace ScriptSteps {

TScriptStepHandler Call(bool WritesBack)
{
    return WritesBack ? callWritingBackStep : callStep;
}

TScriptStepHandler Routine(bool Names)
{
    return Names ? namingRoutineStep : routineStep;
}

TScriptStepHandler Unary()
{
    return unaryStep;
}

TScriptStepHandler Binary(TBinaryOp Op, bool AppendsToLeft, bool MeetsText)
{
    if (Op == ScriptAdd && AppendsToLeft)
        return appendingAddStep;
    if (Op == ScriptAdd)
        return MeetsText ? mixedArithmeticStep<taAdd> : arithmeticStep<taAdd>;
    if (Op == ScriptSubtract)
        return MeetsText ? mixedArithmeticStep<taSubtract> : arithmeticStep<taSubtract>;
    if (Op == ScriptMultiply)
        return MeetsText ? mixedArithmeticStep<taMultiply> : arithmeticStep<taMultiply>;
    if (Op == ScriptDivide)
        return MeetsText ? mixedArithmeticStep<taDivide> : arithmeticStep<taDivide>;
    if (Op == ScriptAnd || Op == ScriptOr)
        return logicalStep;
    return generalStep;
}

TScriptStepHandler Compare(TScriptComparison Op)
{
    switch (Op) {
    case scEqual:
        return compareStep<scEqual>;
    case scNotEqual:
        return compareStep<scNotEqual>;
    case scLess:
        return compareStep<scLess>;
    case scGreater:
        return compareStep<scGreater>;
    case scLessOrEqual:
        return compareStep<scLessOrEqual>;
    case scGreaterOrEqual:
        return compareStep<scGreaterOrEqual>;
    }
    return compareStep<scEqual>;
}

TScriptStepHandler Decide(TBinaryOp Op)
{
    if (Op == ScriptAnd)
        return decideStep<false>;
    if (Op == ScriptOr)
        return decideStep<true>;
    return nullptr;
}

TScriptStepHandler Copy()
{
    return copyStep;
}

TScriptStepHandler Quoted()
{
    return quotedStep;
}

} // namespace ScriptSteps

} // namespace ferrolin
