#include "script/ScriptNodes.h"

#include "foundation/ZelException.h"
#include "script/ScriptError.h"

#include <algorithm>

namespace ferrolin {

namespace {

// Runs Action; an error without a place gets the place of Where.
template<typename TAction>
auto placed(const TScriptExpr &Where, TAction &&Action) -> decltype(Action())
{
    try {
        return Action();
    } catch (const EScriptError &) {
        throw;
    } catch (const EZelError &e) {
        throw EScriptError(e.message(), Where.Line(), Where.Column());
    }
}

// The flow after one pass of a loop body: true when the loop must stop, with Flow what to return.
bool loopStops(TScriptFlow Body, TScriptFlow &Flow)
{
    if (Body == sfBreak) {
        Flow = sfNormal;
        return true;
    }
    if (Body == sfExit) {
        Flow = sfExit;
        return true;
    }
    return false;
}

} // namespace

// --- Expressions -------------------------------------------------------------------------------

TConstExpr::TConstExpr(int Line, int Column, TScriptValue Value)
    : TScriptExpr(Line, Column)
    , FValue(std::move(Value).owned())
    , FBorrowed(FValue.isText() ? TScriptValue::borrowedText(FValue.text()) : FValue)
{}

const QString &TFieldExpr::Missing()
{
    static const QString empty;
    return empty;
}

void TFieldExpr::Eval(TScriptFrame &, TScriptValue &Out) const
{
    const QString &text = Text();
    if (!FQuoted) {
        Out.borrowText(text);
        return;
    }
    QString &quoted = Out.textToFill();
    QChar *to = ScriptTextOfLength(quoted, text.size() + 2);
    to[0] = to[text.size() + 1] = QLatin1Char('"');
    std::copy_n(text.constData(), text.size(), to + 1);
}

void TUnaryExpr::Eval(TScriptFrame &Frame, TScriptValue &Out) const
{
    FOperand->Eval(Frame, Out);
    Out = placed(*this, [&] { return FOp(Out); });
}

TBinaryExpr::TBinaryExpr(int Line, int Column, TBinaryOp Op, TScriptExprPtr Left, TScriptExprPtr Right)
    : TScriptExpr(Line, Column)
    , FOp(Op)
    , FQuick(Op == ScriptAdd        ? qoAdd
             : Op == ScriptSubtract ? qoSubtract
             : Op == ScriptMultiply ? qoMultiply
             : Op == ScriptDivide   ? qoDivide
             : Op == ScriptAnd      ? qoAnd
             : Op == ScriptOr       ? qoOr
                                    : qoNone)
    , FLeft(std::move(Left))
    , FRight(std::move(Right))
{}

void TBinaryExpr::Eval(TScriptFrame &Frame, TScriptValue &Out) const
{
    FLeft.EvalInto(Frame, Out);
    // Boolean "and" / "or" stop as soon as the left side decides.
    if (Out.kind() == svkBoolean) {
        if (FQuick == qoAnd && !Out.toBoolean())
            return;
        if (FQuick == qoOr && Out.toBoolean())
            return;
    }
    const TScriptValue &right = FRight.Eval(Frame, FRightValue);
    // Two texts are joined onto the left one, which Out holds, instead of into a third; a chain of
    // joins then grows one text.
    if (FQuick == qoAdd && Out.isText() && right.isText()) {
        Out.appendText(right.text());
        return;
    }
    if (Quick(Out, right))
        return;
    Out = placed(*this, [&] { return FOp(Out, right); });
}

namespace {

bool isPlainNumber(TScriptValueKind Kind)
{
    return Kind == svkInteger || Kind == svkFloat;
}

} // namespace

bool TBinaryExpr::Quick(TScriptValue &Out, const TScriptValue &Right) const
{
    const TScriptValueKind a = Out.kind(), b = Right.kind();
    if (FQuick == qoNone)
        return false;
    if (FQuick == qoAnd || FQuick == qoOr) {
        // The left side did not decide, so the right one does.
        if (a != svkBoolean || b != svkBoolean)
            return false;
        Out.setBoolean(Right.toBoolean());
        return true;
    }
    if (!isPlainNumber(a) || !isPlainNumber(b))
        return QuickNumberAndText(Out, Right);
    if (a == svkInteger && b == svkInteger && FQuick != qoDivide) {
        const qint64 i = Out.toInteger(), j = Right.toInteger();
        qint64 r = 0;
        const bool overflow = FQuick == qoAdd        ? __builtin_add_overflow(i, j, &r)
                              : FQuick == qoSubtract ? __builtin_sub_overflow(i, j, &r)
                                                     : __builtin_mul_overflow(i, j, &r);
        // An overflow gives a floating-point value under the general rules.
        if (overflow)
            return false;
        Out.setInteger(r);
        return true;
    }
    return QuickFloat(Out, Out.toFloat(), Right.toFloat());
}

bool TBinaryExpr::QuickNumberAndText(TScriptValue &Out, const TScriptValue &Right) const
{
    const TScriptValueKind a = Out.kind(), b = Right.kind();
    if (!(isPlainNumber(a) && b == svkText) && !(a == svkText && isPlainNumber(b)))
        return false;
    double x = 0, y = 0;
    placed(*this, [&] {
        x = Out.toFloat();
        y = Right.toFloat();
    });
    return QuickFloat(Out, x, y);
}

bool TBinaryExpr::QuickFloat(TScriptValue &Out, double X, double Y) const
{
    switch (FQuick) {
    case qoAdd:
        Out.setFloat(X + Y);
        return true;
    case qoSubtract:
        Out.setFloat(X - Y);
        return true;
    case qoMultiply:
        Out.setFloat(X * Y);
        return true;
    case qoDivide:
        // The general rules raise the error of a division by zero.
        if (Y == 0)
            return false;
        Out.setFloat(X / Y);
        return true;
    default:
        return false;
    }
}

void TCompareExpr::Eval(TScriptFrame &Frame, TScriptValue &Out) const
{
    FLeft.EvalInto(Frame, Out);
    const TScriptValue &right = FRight.Eval(Frame, FRightValue);
    // Integers, floating-point values and texts of the same kind are ordered directly; any other
    // pair follows the general rules.
    const TScriptValueKind a = Out.kind(), b = right.kind();
    if (a == svkInteger && b == svkInteger) {
        const qint64 x = Out.toInteger(), y = right.toInteger();
        Out.setBoolean(ScriptOrderHolds(x < y ? -1 : (x > y ? 1 : 0), FOp));
    } else if (isPlainNumber(a) && isPlainNumber(b)) {
        const double x = Out.toFloat(), y = right.toFloat();
        Out.setBoolean(ScriptOrderHolds(x < y ? -1 : (x > y ? 1 : 0), FOp));
    } else if (a == svkText && b == svkText) {
        Out.setBoolean(ScriptOrderHolds(Out.text().compare(right.text()), FOp));
    } else {
        Out = placed(*this, [&] { return ScriptCompare(Out, right, FOp); });
    }
}

TCallExpr::TCallExpr(int Line, int Column, const TScriptCallback *Callback, TScriptCallback Owned,
                     std::vector<TScriptExprPtr> Args, quint32 VarParams)
    : TScriptExpr(Line, Column)
    , FOwned(std::move(Owned))
    , FCallback(Callback ? Callback : &FOwned)
    , FVarParams(VarParams)
    , FValues(Args.size())
{
    // Routines change only their variable parameters, which are never constants, so a constant
    // stays in its slot from call to call.
    FArgs.reserve(Args.size());
    for (size_t i = 0; i < Args.size(); ++i) {
        FArgs.emplace_back(std::move(Args[i]));
        if (const TScriptValue *constant = FArgs[i].Constant())
            FValues[i] = *constant;
        else
            FEvaluated.push_back(i);
    }
}

void TCallExpr::Eval(TScriptFrame &Frame, TScriptValue &Out) const
{
    for (const size_t i : FEvaluated)
        FArgs[i].EvalInto(Frame, FValues[i]);
    // A routine that sets no result leaves the empty value, not what the slot held before.
    Out.clear();
    const int n = static_cast<int>(FValues.size());
    placed(*this, [&] { (*FCallback)(Out, TScriptArgs(FValues.data(), n)); });
    if (FVarParams != 0)
        for (int i = 0; i < n; ++i)
            if (FVarParams & (1u << i))
                Frame.Slots[FArgs[i].Expr().Slot()] = FValues[i];
}

TScriptExprPtr FoldConstants(TScriptExprPtr Node)
{
    if (!Node->Foldable())
        return Node;
    TScriptFrame frame;
    TScriptValue value;
    try {
        Node->Eval(frame, value);
    } catch (const EZelError &) {
        return Node;
    }
    return std::make_unique<TConstExpr>(Node->Line(), Node->Column(), std::move(value));
}

// --- Statements --------------------------------------------------------------------------------

TScriptFlow ExecScriptStmts(const TScriptStmts &Stmts, TScriptFrame &Frame)
{
    for (const TScriptStmtPtr &s : Stmts) {
        const TScriptFlow flow = s->Exec(Frame);
        if (flow != sfNormal)
            return flow;
    }
    return sfNormal;
}

TScriptValue ConvertToSlotType(const TScriptValue &Value, TScriptSlotType Type)
{
    if (Value.isNull())
        return Value;
    switch (Type) {
    case sstInteger:
        return Value.toInteger();
    case sstFloat:
        return Value.toFloat();
    case sstText:
        return Value.toText();
    case sstBoolean:
        return Value.toBoolean();
    case sstDateTime:
        return TScriptValue::dateTime(Value.toDateTime());
    case sstVariant:
        break;
    }
    return Value;
}

TScriptFlow TExprStmt::Exec(TScriptFrame &Frame) const
{
    FExpr->Eval(Frame, Frame.LastValue);
    return sfNormal;
}

TScriptFlow TAssignStmt::Exec(TScriptFrame &Frame) const
{
    FExpr->Eval(Frame, FValue);
    if (FType != sstVariant)
        FValue = placed(*FExpr, [&] { return ConvertToSlotType(FValue, FType); });
    Frame.Slots[FSlot] = std::move(FValue);
    if (FSlot == 0)
        Frame.ResultAssigned = true;
    return sfNormal;
}

bool TScriptCondition::Holds(TScriptFrame &Frame) const
{
    FExpr->Eval(Frame, FValue);
    return placed(*FExpr, [&] { return FValue.toBoolean(); });
}

TScriptFlow TIfStmt::Exec(TScriptFrame &Frame) const
{
    if (FCond.Holds(Frame))
        return FThen ? FThen->Exec(Frame) : sfNormal;
    return FElse ? FElse->Exec(Frame) : sfNormal;
}

TScriptFlow TWhileStmt::Exec(TScriptFrame &Frame) const
{
    TScriptFlow flow = sfNormal;
    while (FCond.Holds(Frame))
        if (FBody && loopStops(FBody->Exec(Frame), flow))
            break;
    return flow;
}

TScriptFlow TRepeatStmt::Exec(TScriptFrame &Frame) const
{
    TScriptFlow flow = sfNormal;
    do {
        if (loopStops(ExecScriptStmts(FBody, Frame), flow))
            break;
    } while (!FCond.Holds(Frame));
    return flow;
}

qint64 TForStmt::BoundOf(const TScriptExpr &Expr, TScriptFrame &Frame) const
{
    Expr.Eval(Frame, FBound);
    return placed(Expr, [&] { return FBound.toInteger(); });
}

TScriptFlow TForStmt::Exec(TScriptFrame &Frame) const
{
    const qint64 from = BoundOf(*FFrom, Frame);
    const qint64 to = BoundOf(*FTo, Frame);
    TScriptFlow flow = sfNormal;
    for (qint64 i = from; FDown ? i >= to : i <= to; FDown ? --i : ++i) {
        Frame.Slots[FSlot] = i;
        if (FSlot == 0)
            Frame.ResultAssigned = true;
        if (FBody && loopStops(FBody->Exec(Frame), flow))
            break;
    }
    return flow;
}

bool TCaseStmt::Matches(const TCaseLabel &Label, TScriptFrame &Frame) const
{
    Label.Low->Eval(Frame, FLow);
    if (Label.High)
        Label.High->Eval(Frame, FHigh);
    return placed(*Label.Low, [&] {
        if (!Label.High)
            return ScriptCompare(FSelectorValue, FLow, scEqual);
        return ScriptCompare(FSelectorValue, FLow, scGreaterOrEqual) &&
               ScriptCompare(FSelectorValue, FHigh, scLessOrEqual);
    });
}

TScriptFlow TCaseStmt::Exec(TScriptFrame &Frame) const
{
    FSelector->Eval(Frame, FSelectorValue);
    for (const TCaseBranch &branch : FBranches)
        for (const TCaseLabel &label : branch.Labels)
            if (Matches(label, Frame))
                return branch.Body ? branch.Body->Exec(Frame) : sfNormal;
    return ExecScriptStmts(FElse, Frame);
}

TScriptFlow TTryFinallyStmt::Exec(TScriptFrame &Frame) const
{
    TScriptFlow flow = sfNormal;
    try {
        flow = ExecScriptStmts(FBody, Frame);
    } catch (...) {
        ExecScriptStmts(FFinally, Frame);
        throw;
    }
    const TScriptFlow after = ExecScriptStmts(FFinally, Frame);
    return after != sfNormal ? after : flow;
}

TScriptFlow TTryExceptStmt::Exec(TScriptFrame &Frame) const
{
    try {
        return ExecScriptStmts(FBody, Frame);
    } catch (const EZelError &) {
    } catch (const EZelAbort &) {
    }
    return ExecScriptStmts(FHandler, Frame);
}

} // namespace ferrolin
