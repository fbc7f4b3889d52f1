/*
 * Turns bound expression nodes into steps and runs the statements that use them. Lowering goes
 * depth first: a node lowers its operands, adds its own step if it needs one, and returns the
 * place of its value to its parent. At run time a statement runs its code, uses the value, and
 * reports by a flow whether to go on; loops absorb break and continue, while exit travels up. The
 * statements share a frame with the variables, the last expression value and the mark that Result
 * was assigned.
 */
#include "script/ScriptNodes.h"

#include "foundation/ZelException.h"
#include "script/ScriptError.h"

#include <algorithm>

namespace ferrolin {

namespace {

// Runs Action; an error without a place gets the place of Where.
template<typename TWhere, typename TAction>
auto placed(const TWhere &Where, TAction &&Action) -> decltype(Action())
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
    // Break ends only this loop, so the enclosing statements see a normal flow, while Exit must
    // reach them. Continue gives false like a normal end, and the loop goes on.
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
{}

TScriptPlace TConstExpr::Lower(TScriptCodeBuilder &Builder) const
{
    return TScriptPlace{Builder.Store().Constant(FValue), nullptr};
}

// Without the copy, x + F(x) with an F that changes x would read the left x after the call.
TScriptPlace TSlotExpr::Lower(TScriptCodeBuilder &Builder) const
{
    // A routine further on may change the variable, so its value is taken here.
    if (Builder.CopiesVariables())
        return Builder.CopyOf(Builder.Slot(FSlot), *this);
    return TScriptPlace{Builder.Slot(FSlot), nullptr};
}

// An unquoted field needs no step: later steps read the host's value in place, so it must keep its
// address while the program lives.
TScriptPlace TFieldExpr::Lower(TScriptCodeBuilder &Builder) const
{
    if (!FQuoted)
        return TScriptPlace{&FValue, nullptr};
    TScriptStep &step = Builder.Add(ScriptSteps::Quoted(), *this);
    step.A = &FValue;
    step.Out = Builder.Store().WorkingValue();
    return TScriptPlace{step.Out, step.Out};
}

TScriptPlace TUnaryExpr::Lower(TScriptCodeBuilder &Builder) const
{
    const TScriptPlace operand = FOperand->Lower(Builder);
    TScriptStep &step = Builder.Add(ScriptSteps::Unary(), *this);
    step.Unary = FOp;
    step.A = operand.Value;
    step.Out = Builder.ResultFor(operand);
    return TScriptPlace{step.Out, step.Out};
}

TScriptPlace TBinaryExpr::Lower(TScriptCodeBuilder &Builder) const
{
    const TScriptPlace left = FLeft->Lower(Builder);
    TScriptValue *out = Builder.ResultFor(left);
    // Boolean "and" / "or" stop as soon as the left side decides.
    size_t decide = 0;
    const TScriptStepHandler decides = ScriptSteps::Decide(FOp);
    // This step stands between the operands so that it can skip the right one. Its index is kept
    // for the jump, which is known only after the right side is lowered. Both steps write to the
    // same out, so the value is there either way.
    if (decides) {
        decide = Builder.StepCount();
        TScriptStep &step = Builder.Add(decides, *this);
        step.A = left.Value;
        step.Out = out;
    }
    const TScriptPlace right = FRight->Lower(Builder);
    const bool inLeft = out == left.Working;
    FERROLIN_ASSERT(!inLeft || out == left.Value, "a working value is where its expression's value is");
    // A left operand that is never a text takes the arithmetic step at once, not through the check
    // of the text it would append to.
    TScriptStep &step = Builder.Add(
        ScriptSteps::Binary(FOp, inLeft && FLeft->MayBeText(), FLeft->RowText() || FRight->RowText()), *this);
    step.Binary = FOp;
    step.A = left.Value;
    step.B = right.Value;
    step.Out = out;
    // With one step for each operand, the left is step 0, this test 1, the right 2 and the
    // operator 3. The count is then 4 and the jump 4 - 1 = 3, which leads from the test to just
    // past the operator.
    if (decides)
        Builder.StepAt(decide).Jump = int(Builder.StepCount() - decide);
    return TScriptPlace{out, out};
}

bool TBinaryExpr::MayBeText() const
{
    // The arithmetic of these gives null, a number or a date-time, whatever the operands.
    return FOp != ScriptSubtract && FOp != ScriptMultiply && FOp != ScriptDivide;
}

TScriptPlace TCompareExpr::Lower(TScriptCodeBuilder &Builder) const
{
    const TScriptPlace left = FLeft->Lower(Builder);
    const TScriptPlace right = FRight->Lower(Builder);
    TScriptStep &step = Builder.Add(ScriptSteps::Compare(FOp), *this);
    step.A = left.Value;
    step.B = right.Value;
    step.Out = Builder.ResultFor(left);
    return TScriptPlace{step.Out, step.Out};
}

// Looks into nested arguments too, so F(G(x)) counts when only G changes x.
bool TCallExpr::ChangesVariables() const
{
    if (FVarParams != 0)
        return true;
    return std::any_of(FArgs.begin(), FArgs.end(),
                       [](const TScriptExprPtr &A) { return A->ChangesVariables(); });
}

TScriptPlace TCallExpr::Lower(TScriptCodeBuilder &Builder) const
{
    std::vector<const TScriptValue *> args;
    std::vector<std::pair<TScriptValue *, const TScriptValue *>> writeBack;
    args.reserve(FArgs.size());
    // Arguments are computed from left to right. Bit i of the mask marks argument i: a mask of 5
    // marks the first and the third. A marked argument has to be a variable reference, as Slot()
    // is -1 for anything else.
    for (size_t i = 0; i < FArgs.size(); ++i) {
        const TScriptPlace arg = FArgs[i]->Lower(Builder);
        args.push_back(arg.Value);
        // A variable parameter is changed in a copy, which goes back into the variable after the
        // call.
        if (FVarParams & (1u << i))
            writeBack.emplace_back(Builder.SlotToChange(FArgs[i]->Slot()), arg.Value);
    }
    // A plain routine is called directly, by its own step where it has one.
    const TScriptRoutine routine = FFunction && writeBack.empty() ? FFunction->Routine : nullptr;
    TScriptStepHandler handler = ScriptSteps::Call(!writeBack.empty());
    if (routine)
        handler = FFunction->Step ? FFunction->Step : ScriptSteps::Routine(FFunction->ErrorName != nullptr);
    TScriptStep &step = Builder.Add(handler, *this);
    // The step points into the registered function, which must therefore outlive the program. A
    // host's callback goes through the store instead.
    step.Callback = FFunction ? &FFunction->Callback : Builder.Store().Callback(FOwned);
    step.Routine = routine;
    step.ErrorName = routine ? FFunction->ErrorName : nullptr;
    step.Args = std::move(args);
    step.WriteBack = std::move(writeBack);
    step.Out = Builder.Store().WorkingValue();
    return TScriptPlace{step.Out, step.Out};
}

TScriptExprPtr FoldConstants(TScriptExprPtr Node)
{
    // Only the direct operands are checked, so folding works from the inside out: 2 * 3 + 1 folds
    // once 2 * 3 has become 6.
    if (!Node->Foldable())
        return Node;
    TScriptStore store;
    std::vector<TScriptValue> noSlots;
    TScriptCodeBuilder builder(store, noSlots);
    try {
        const TScriptCode code = builder.Build(*Node);
        code.Run();
        // The local store ends with this method, so the value must not depend on it; the
        // constructor of TConstExpr takes it through owned().
        return std::make_unique<TConstExpr>(Node->Line(), Node->Column(), TScriptValue(code.Value()));
    } catch (const EZelError &) {
        return Node;
    }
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
    // Null passes whatever the declared type, so an integer variable can hold null.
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
    FCode.Run();
    FCode.TakeValue(Frame.LastValue);
    return sfNormal;
}

// A conversion that fails throws before the slot is written, so the variable keeps its old value.
// Slot 0 is Result.
TScriptFlow TAssignStmt::Exec(TScriptFrame &Frame) const
{
    FCode.Run();
    // The new value is computed apart from the variable, which the expression may read itself.
    if (FType != sstVariant)
        Frame.Slots[FSlot] = placed(FCode, [&] { return ConvertToSlotType(FCode.Value(), FType); });
    else
        FCode.TakeValue(Frame.Slots[FSlot]);
    if (FSlot == 0)
        Frame.ResultAssigned = true;
    return sfNormal;
}

bool TScriptCondition::Holds() const
{
    FCode.Run();
    return placed(FCode, [&] { return FCode.Value().toBoolean(); });
}

TScriptFlow TIfStmt::Exec(TScriptFrame &Frame) const
{
    if (FCond.Holds())
        return FThen ? FThen->Exec(Frame) : sfNormal;
    return FElse ? FElse->Exec(Frame) : sfNormal;
}

TScriptFlow TWhileStmt::Exec(TScriptFrame &Frame) const
{
    TScriptFlow flow = sfNormal;
    while (FCond.Holds())
        if (FBody && loopStops(FBody->Exec(Frame), flow))
            break;
    return flow;
}

// The condition says when to stop, and the body runs at least once. Continue goes on to the
// condition, Break leaves without computing it.
TScriptFlow TRepeatStmt::Exec(TScriptFrame &Frame) const
{
    TScriptFlow flow = sfNormal;
    do {
        if (loopStops(ExecScriptStmts(FBody, Frame), flow))
            break;
    } while (!FCond.Holds());
    return flow;
}

qint64 TForStmt::BoundOf(const TScriptCode &Code)
{
    Code.Run();
    return placed(Code, [&] { return Code.Value().toInteger(); });
}

// Both bounds are computed once, before the first pass. The counter is kept apart from the
// variable, so a body that assigns the variable does not change the number of passes. From 1 to 3
// the variable ends as 3; from 3 to 1 without FDown there is no pass, and the variable is
// untouched.
TScriptFlow TForStmt::Exec(TScriptFrame &Frame) const
{
    const qint64 from = BoundOf(FFrom);
    const qint64 to = BoundOf(FTo);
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

bool TCaseStmt::Matches(const TCaseLabel &Label, const TScriptValue &Selector) const
{
    Label.Low.Run();
    if (!Label.IsRange)
        return placed(Label.Low, [&] { return ScriptCompare(Selector, Label.Low.Value(), scEqual); });
    // The low end is kept apart while the high one is computed.
    TScriptValue low;
    Label.Low.TakeValue(low);
    // Both ends belong to the range: 1..5 matches 1 and 5, while 5..1 matches nothing.
    Label.High.Run();
    return placed(Label.Low, [&] {
        return ScriptCompare(Selector, low, scGreaterOrEqual) &&
               ScriptCompare(Selector, Label.High.Value(), scLessOrEqual);
    });
}

// The selector is computed once, and labels in order until one matches; later ones are not
// computed. A matching branch without a body does nothing and does not lead to the else part.
TScriptFlow TCaseStmt::Exec(TScriptFrame &Frame) const
{
    FSelector.Run();
    FSelector.TakeValue(FSelectorValue);
    for (const TCaseBranch &branch : FBranches)
        for (const TCaseLabel &label : branch.Labels)
            if (Matches(label, FSelectorValue))
                return branch.Body ? branch.Body->Exec(Frame) : sfNormal;
    return ExecScriptStmts(FElse, Frame);
}

TScriptFlow TTryFinallyStmt::Exec(TScriptFrame &Frame) const
{
    TScriptFlow flow = sfNormal;
    try {
        flow = ExecScriptStmts(FBody, Frame);
    } catch (...) {
        // The flow of the finally part is dropped here, as the error goes on. An error raised in
        // it replaces the first one.
        ExecScriptStmts(FFinally, Frame);
        throw;
    }
    // Break, Continue and Exit leave the body as flows, not exceptions, so they pass here too. A
    // flow from the finally part wins over the body's.
    const TScriptFlow after = ExecScriptStmts(FFinally, Frame);
    return after != sfNormal ? after : flow;
}

// The handler runs after the catch has ended, so an error it raises goes to the enclosing
// statement. Break or Exit in the body returns without running it.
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
