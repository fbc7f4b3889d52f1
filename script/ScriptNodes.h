#pragma once

// The compiled form of a script: a tree of expression and statement nodes whose names are already
// bound to variable slots and function callbacks. Internal to the interpreter.
//
// An expression evaluates into a value its caller owns (Eval(Frame, Out)), so a value is built
// once where it is needed instead of being returned and copied on every level. Every node keeps
// the working values of its operands and arguments from one evaluation to the next, so evaluating
// a compiled script does not allocate for numbers, Booleans, constants and source-field
// references; constants and source-field texts are borrowed, never shared or copied. A program is
// therefore run by one thread at a time, and a node is never evaluated inside its own evaluation.

#include "script/ScriptAdapter.h"
#include "script/ScriptValue.h"

#include <functional>
#include <memory>
#include <vector>

namespace ferrolin {

// How a declared variable keeps its value: assignments convert to the declared type.
enum TScriptSlotType : int
{
    sstVariant,
    sstInteger,
    sstFloat,
    sstText,
    sstBoolean,
    sstDateTime
};

struct TScriptFrame
{
    std::vector<TScriptValue> Slots;
    bool ResultAssigned = false;
    TScriptValue LastValue;
};

enum TScriptFlow : int
{
    sfNormal,
    sfBreak,
    sfContinue,
    sfExit
};

class TFieldExpr;

class TScriptExpr
{
public:
    TScriptExpr(int Line, int Column)
        : FLine(Line)
        , FColumn(Column)
    {}
    virtual ~TScriptExpr() = default;

    // Out receives the value; it is never a variable's own slot.
    virtual void Eval(TScriptFrame &Frame, TScriptValue &Out) const = 0;
    // The slot of a variable reference, -1 for any other expression.
    virtual int Slot() const { return -1; }
    // The value of a constant expression as it is handed out (a text borrowed from the node), null
    // for any other. It lives as long as the node.
    virtual const TScriptValue *Constant() const { return nullptr; }
    // An operator whose operands are all constants.
    virtual bool Foldable() const { return false; }
    // The node as a reference to the text of a source field ([NAME]), null for any other.
    virtual const TFieldExpr *PlainField() const { return nullptr; }

    int Line() const { return FLine; }
    int Column() const { return FColumn; }

private:
    int FLine;
    int FColumn;
};

using TScriptExprPtr = std::unique_ptr<TScriptExpr>;

class TConstExpr : public TScriptExpr
{
public:
    TConstExpr(int Line, int Column, TScriptValue Value);
    void Eval(TScriptFrame &, TScriptValue &Out) const override { Out = FBorrowed; }
    const TScriptValue *Constant() const override { return &FBorrowed; }

private:
    TScriptValue FValue;
    // FValue as handed out: its text borrowed from FValue.
    TScriptValue FBorrowed;
};

class TSlotExpr : public TScriptExpr
{
public:
    TSlotExpr(int Line, int Column, int Slot)
        : TScriptExpr(Line, Column)
        , FSlot(Slot)
    {}
    void Eval(TScriptFrame &Frame, TScriptValue &Out) const override { Out = Frame.Slots[FSlot]; }
    int Slot() const override { return FSlot; }

private:
    int FSlot;
};

// The text of the host's current row for one source field, as a value ([NAME]) or enclosed in
// double quotes ("NAME").
class TFieldExpr : public TScriptExpr
{
public:
    TFieldExpr(int Line, int Column, const std::vector<const QString *> &Texts, int Index, bool Quoted)
        : TScriptExpr(Line, Column)
        , FTexts(Texts)
        , FIndex(Index)
        , FQuoted(Quoted)
    {}
    void Eval(TScriptFrame &Frame, TScriptValue &Out) const override;
    const TFieldExpr *PlainField() const override { return FQuoted ? nullptr : this; }
    // The field's text in the current row.
    const QString &Text() const { return TextOf(FTexts, FIndex); }
    static const QString &TextOf(const std::vector<const QString *> &Texts, size_t Index)
    {
        return Index < Texts.size() ? *Texts[Index] : Missing();
    }
    const std::vector<const QString *> &Texts() const { return FTexts; }
    size_t Index() const { return FIndex; }

private:
    static const QString &Missing();

    const std::vector<const QString *> &FTexts;
    size_t FIndex;
    bool FQuoted;
};

using TUnaryOp = TScriptValue (*)(const TScriptValue &);
using TBinaryOp = TScriptValue (*)(const TScriptValue &, const TScriptValue &);

// An operand of an operator or an argument of a call, read the quickest way its kind allows: a
// constant where it is, a source-field reference as the row's text, anything else evaluated. The
// two common kinds then cost no virtual call.
class TScriptOperand
{
public:
    explicit TScriptOperand(TScriptExprPtr Expr)
        : FExpr(std::move(Expr))
        , FConstant(FExpr->Constant())
    {
        if (const TFieldExpr *field = FExpr->PlainField()) {
            FFieldTexts = &field->Texts();
            FFieldIndex = field->Index();
        }
    }
    // The value in Value, or the constant itself.
    const TScriptValue &Eval(TScriptFrame &Frame, TScriptValue &Value) const
    {
        if (FConstant)
            return *FConstant;
        EvalInto(Frame, Value);
        return Value;
    }
    // The value always in Value.
    void EvalInto(TScriptFrame &Frame, TScriptValue &Value) const
    {
        if (FFieldTexts)
            Value.borrowText(TFieldExpr::TextOf(*FFieldTexts, FFieldIndex));
        else
            FExpr->Eval(Frame, Value);
    }
    const TScriptExpr &Expr() const { return *FExpr; }
    const TScriptValue *Constant() const { return FConstant; }

private:
    TScriptExprPtr FExpr;
    const TScriptValue *FConstant;
    // Set for a source-field reference: the row's texts and the field's index among them.
    const std::vector<const QString *> *FFieldTexts = nullptr;
    size_t FFieldIndex = 0;
};

class TUnaryExpr : public TScriptExpr
{
public:
    TUnaryExpr(int Line, int Column, TUnaryOp Op, TScriptExprPtr Operand)
        : TScriptExpr(Line, Column)
        , FOp(Op)
        , FOperand(std::move(Operand))
    {}
    void Eval(TScriptFrame &Frame, TScriptValue &Out) const override;
    bool Foldable() const override { return FOperand->Constant(); }

private:
    TUnaryOp FOp;
    TScriptExprPtr FOperand;
};

class TBinaryExpr : public TScriptExpr
{
public:
    TBinaryExpr(int Line, int Column, TBinaryOp Op, TScriptExprPtr Left, TScriptExprPtr Right);
    void Eval(TScriptFrame &Frame, TScriptValue &Out) const override;
    bool Foldable() const override { return FLeft.Constant() && FRight.Constant(); }

private:
    // The operators that have a quick path for plain numbers (and Booleans, for "and" / "or").
    enum TQuickOp
    {
        qoNone,
        qoAdd,
        qoSubtract,
        qoMultiply,
        qoDivide,
        qoAnd,
        qoOr
    };
    // The result of the common cases computed in place: numbers of kind integer or floating-point,
    // a number meeting a text, two Booleans. False when the general rules must decide.
    bool Quick(TScriptValue &Out, const TScriptValue &Right) const;
    // The floating-point result of x and y, false for a division by zero.
    bool QuickFloat(TScriptValue &Out, double X, double Y) const;
    // A number meeting a text, which is read as a number.
    bool QuickNumberAndText(TScriptValue &Out, const TScriptValue &Right) const;

    TBinaryOp FOp;
    TQuickOp FQuick;
    TScriptOperand FLeft;
    TScriptOperand FRight;
    mutable TScriptValue FRightValue;
};

class TCompareExpr : public TScriptExpr
{
public:
    TCompareExpr(int Line, int Column, TScriptComparison Op, TScriptExprPtr Left, TScriptExprPtr Right)
        : TScriptExpr(Line, Column)
        , FOp(Op)
        , FLeft(std::move(Left))
        , FRight(std::move(Right))
    {}
    void Eval(TScriptFrame &Frame, TScriptValue &Out) const override;
    bool Foldable() const override { return FLeft.Constant() && FRight.Constant(); }

private:
    TScriptComparison FOp;
    TScriptOperand FLeft;
    TScriptOperand FRight;
    mutable TScriptValue FRightValue;
};

class TCallExpr : public TScriptExpr
{
public:
    // Callback points at a registered function, or is null and Owned is the host's callback.
    TCallExpr(int Line, int Column, const TScriptCallback *Callback, TScriptCallback Owned,
              std::vector<TScriptExprPtr> Args, quint32 VarParams);
    void Eval(TScriptFrame &Frame, TScriptValue &Out) const override;

private:
    TScriptCallback FOwned;
    const TScriptCallback *FCallback;
    std::vector<TScriptOperand> FArgs;
    // The arguments evaluated on every call; a constant argument is placed in its slot once.
    std::vector<size_t> FEvaluated;
    quint32 FVarParams;
    // The argument slots of this call site, reused by every call.
    mutable std::vector<TScriptValue> FValues;
};

// The value of Node computed now when it is an operator on constants; Node itself when it is not,
// or when computing it fails (the fault then shows when the script runs, as it would unfolded).
TScriptExprPtr FoldConstants(TScriptExprPtr Node);

class TScriptStmt
{
public:
    virtual ~TScriptStmt() = default;
    virtual TScriptFlow Exec(TScriptFrame &Frame) const = 0;
};

using TScriptStmtPtr = std::unique_ptr<TScriptStmt>;
using TScriptStmts = std::vector<TScriptStmtPtr>;

// Runs statements in order until one leaves the flow.
TScriptFlow ExecScriptStmts(const TScriptStmts &Stmts, TScriptFrame &Frame);

// The value converted to a slot's type.
TScriptValue ConvertToSlotType(const TScriptValue &Value, TScriptSlotType Type);

class TExprStmt : public TScriptStmt
{
public:
    explicit TExprStmt(TScriptExprPtr Expr)
        : FExpr(std::move(Expr))
    {}
    TScriptFlow Exec(TScriptFrame &Frame) const override;
    const TScriptExpr &Expression() const { return *FExpr; }

private:
    TScriptExprPtr FExpr;
};

class TAssignStmt : public TScriptStmt
{
public:
    TAssignStmt(int Slot, TScriptSlotType Type, TScriptExprPtr Expr)
        : FSlot(Slot)
        , FType(Type)
        , FExpr(std::move(Expr))
    {}
    TScriptFlow Exec(TScriptFrame &Frame) const override;

private:
    int FSlot;
    TScriptSlotType FType;
    TScriptExprPtr FExpr;
    // The new value is computed apart, because the expression may read the variable itself.
    mutable TScriptValue FValue;
};

class TBlockStmt : public TScriptStmt
{
public:
    explicit TBlockStmt(TScriptStmts Body)
        : FBody(std::move(Body))
    {}
    TScriptFlow Exec(TScriptFrame &Frame) const override { return ExecScriptStmts(FBody, Frame); }

private:
    TScriptStmts FBody;
};

// A condition of a statement: its expression and the working value it is evaluated into.
class TScriptCondition
{
public:
    explicit TScriptCondition(TScriptExprPtr Expr)
        : FExpr(std::move(Expr))
    {}
    bool Holds(TScriptFrame &Frame) const;

private:
    TScriptExprPtr FExpr;
    mutable TScriptValue FValue;
};

class TIfStmt : public TScriptStmt
{
public:
    TIfStmt(TScriptExprPtr Cond, TScriptStmtPtr Then, TScriptStmtPtr Else)
        : FCond(std::move(Cond))
        , FThen(std::move(Then))
        , FElse(std::move(Else))
    {}
    TScriptFlow Exec(TScriptFrame &Frame) const override;

private:
    TScriptCondition FCond;
    TScriptStmtPtr FThen;
    TScriptStmtPtr FElse;
};

class TWhileStmt : public TScriptStmt
{
public:
    TWhileStmt(TScriptExprPtr Cond, TScriptStmtPtr Body)
        : FCond(std::move(Cond))
        , FBody(std::move(Body))
    {}
    TScriptFlow Exec(TScriptFrame &Frame) const override;

private:
    TScriptCondition FCond;
    TScriptStmtPtr FBody;
};

class TRepeatStmt : public TScriptStmt
{
public:
    TRepeatStmt(TScriptStmts Body, TScriptExprPtr Cond)
        : FBody(std::move(Body))
        , FCond(std::move(Cond))
    {}
    TScriptFlow Exec(TScriptFrame &Frame) const override;

private:
    TScriptStmts FBody;
    TScriptCondition FCond;
};

class TForStmt : public TScriptStmt
{
public:
    TForStmt(int Slot, TScriptExprPtr From, TScriptExprPtr To, bool Down, TScriptStmtPtr Body)
        : FSlot(Slot)
        , FFrom(std::move(From))
        , FTo(std::move(To))
        , FDown(Down)
        , FBody(std::move(Body))
    {}
    TScriptFlow Exec(TScriptFrame &Frame) const override;

private:
    qint64 BoundOf(const TScriptExpr &Expr, TScriptFrame &Frame) const;

    int FSlot;
    TScriptExprPtr FFrom;
    TScriptExprPtr FTo;
    bool FDown;
    TScriptStmtPtr FBody;
    mutable TScriptValue FBound;
};

struct TCaseLabel
{
    TScriptExprPtr Low;
    // Set for a range "Low..High".
    TScriptExprPtr High;
};

struct TCaseBranch
{
    std::vector<TCaseLabel> Labels;
    TScriptStmtPtr Body;
};

class TCaseStmt : public TScriptStmt
{
public:
    TCaseStmt(TScriptExprPtr Selector, std::vector<TCaseBranch> Branches, TScriptStmts Else)
        : FSelector(std::move(Selector))
        , FBranches(std::move(Branches))
        , FElse(std::move(Else))
    {}
    TScriptFlow Exec(TScriptFrame &Frame) const override;

private:
    bool Matches(const TCaseLabel &Label, TScriptFrame &Frame) const;

    TScriptExprPtr FSelector;
    std::vector<TCaseBranch> FBranches;
    TScriptStmts FElse;
    mutable TScriptValue FSelectorValue;
    mutable TScriptValue FLow;
    mutable TScriptValue FHigh;
};

class TTryFinallyStmt : public TScriptStmt
{
public:
    TTryFinallyStmt(TScriptStmts Body, TScriptStmts Finally)
        : FBody(std::move(Body))
        , FFinally(std::move(Finally))
    {}
    TScriptFlow Exec(TScriptFrame &Frame) const override;

private:
    TScriptStmts FBody;
    TScriptStmts FFinally;
};

class TTryExceptStmt : public TScriptStmt
{
public:
    TTryExceptStmt(TScriptStmts Body, TScriptStmts Handler)
        : FBody(std::move(Body))
        , FHandler(std::move(Handler))
    {}
    TScriptFlow Exec(TScriptFrame &Frame) const override;

private:
    TScriptStmts FBody;
    TScriptStmts FHandler;
};

class TFlowStmt : public TScriptStmt
{
public:
    explicit TFlowStmt(TScriptFlow Flow)
        : FFlow(Flow)
    {}
    TScriptFlow Exec(TScriptFrame &) const override { return FFlow; }

private:
    TScriptFlow FFlow;
};

} // namespace ferrolin
