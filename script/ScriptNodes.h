#pragma once

// A parsed script: expression nodes whose names are already bound to variable slots, source fields
// and function callbacks, which the compiler turns into steps (script/ScriptCode), and the
// statements that run those steps. Internal to the interpreter.
//
// A program keeps the working values of its steps from one run to the next, so it is run by one
// thread at a time.

#include "script/ScriptAdapter.h"
#include "script/ScriptCode.h"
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

class TScriptExpr
{
public:
    TScriptExpr(int Line, int Column)
        : FLine(Line)
        , FColumn(Column)
    {}
    virtual ~TScriptExpr() = default;

    // Adds the steps that compute the node's value and says where the value will be.
    virtual TScriptPlace Lower(TScriptCodeBuilder &Builder) const = 0;
    // The slot of a variable reference, -1 for any other expression.
    virtual int Slot() const { return -1; }
    // The value of a constant expression, null for any other.
    virtual const TScriptValue *Constant() const { return nullptr; }
    // An operator whose operands are all constants.
    virtual bool Foldable() const { return false; }
    // Whether the expression calls a routine that changes a variable passed to it.
    virtual bool ChangesVariables() const { return false; }
    // False when the value is never a text (a difference, a product or a quotient), so a "+" on it
    // never joins texts.
    virtual bool MayBeText() const { return true; }
    // True for a text of the host's row, which a source field's value is as a rule.
    virtual bool RowText() const { return false; }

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
    TScriptPlace Lower(TScriptCodeBuilder &Builder) const override;
    const TScriptValue *Constant() const override { return &FValue; }

private:
    TScriptValue FValue;
};

class TSlotExpr : public TScriptExpr
{
public:
    TSlotExpr(int Line, int Column, int Slot)
        : TScriptExpr(Line, Column)
        , FSlot(Slot)
    {}
    TScriptPlace Lower(TScriptCodeBuilder &Builder) const override;
    int Slot() const override { return FSlot; }

private:
    int FSlot;
};

// The text of the host's current row for one source field, as a value ([NAME]) or enclosed in
// double quotes ("NAME"): Value is the host's value of the field, which it keeps current.
class TFieldExpr : public TScriptExpr
{
public:
    TFieldExpr(int Line, int Column, const TScriptValue &Value, bool Quoted)
        : TScriptExpr(Line, Column)
        , FValue(Value)
        , FQuoted(Quoted)
    {}
    TScriptPlace Lower(TScriptCodeBuilder &Builder) const override;
    bool RowText() const override { return true; }

private:
    const TScriptValue &FValue;
    bool FQuoted;
};

class TUnaryExpr : public TScriptExpr
{
public:
    TUnaryExpr(int Line, int Column, TUnaryOp Op, TScriptExprPtr Operand)
        : TScriptExpr(Line, Column)
        , FOp(Op)
        , FOperand(std::move(Operand))
    {}
    TScriptPlace Lower(TScriptCodeBuilder &Builder) const override;
    bool Foldable() const override { return FOperand->Constant(); }
    bool ChangesVariables() const override { return FOperand->ChangesVariables(); }

private:
    TUnaryOp FOp;
    TScriptExprPtr FOperand;
};

class TBinaryExpr : public TScriptExpr
{
public:
    TBinaryExpr(int Line, int Column, TBinaryOp Op, TScriptExprPtr Left, TScriptExprPtr Right)
        : TScriptExpr(Line, Column)
        , FOp(Op)
        , FLeft(std::move(Left))
        , FRight(std::move(Right))
    {}
    TScriptPlace Lower(TScriptCodeBuilder &Builder) const override;
    bool Foldable() const override { return FLeft->Constant() && FRight->Constant(); }
    bool ChangesVariables() const override { return FLeft->ChangesVariables() || FRight->ChangesVariables(); }
    bool MayBeText() const override;

private:
    TBinaryOp FOp;
    TScriptExprPtr FLeft;
    TScriptExprPtr FRight;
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
    TScriptPlace Lower(TScriptCodeBuilder &Builder) const override;
    bool Foldable() const override { return FLeft->Constant() && FRight->Constant(); }
    bool ChangesVariables() const override { return FLeft->ChangesVariables() || FRight->ChangesVariables(); }

private:
    TScriptComparison FOp;
    TScriptExprPtr FLeft;
    TScriptExprPtr FRight;
};

class TCallExpr : public TScriptExpr
{
public:
    // Function is a registered function, or null and Owned is the host's callback.
    TCallExpr(int Line, int Column, const TScriptFunction *Function, TScriptCallback Owned,
              std::vector<TScriptExprPtr> Args)
        : TScriptExpr(Line, Column)
        , FOwned(std::move(Owned))
        , FFunction(Function)
        , FArgs(std::move(Args))
        , FVarParams(Function ? Function->VarParams : 0)
    {}
    TScriptPlace Lower(TScriptCodeBuilder &Builder) const override;
    bool ChangesVariables() const override;

private:
    TScriptCallback FOwned;
    const TScriptFunction *FFunction;
    std::vector<TScriptExprPtr> FArgs;
    quint32 FVarParams;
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
    explicit TExprStmt(TScriptCode Code)
        : FCode(std::move(Code))
    {}
    TScriptFlow Exec(TScriptFrame &Frame) const override;
    const TScriptCode &Code() const { return FCode; }

private:
    TScriptCode FCode;
};

class TAssignStmt : public TScriptStmt
{
public:
    TAssignStmt(int Slot, TScriptSlotType Type, TScriptCode Code)
        : FSlot(Slot)
        , FType(Type)
        , FCode(std::move(Code))
    {}
    TScriptFlow Exec(TScriptFrame &Frame) const override;

private:
    int FSlot;
    TScriptSlotType FType;
    TScriptCode FCode;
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

// A condition of a statement: the code of its expression, whose value is read as a Boolean.
class TScriptCondition
{
public:
    explicit TScriptCondition(TScriptCode Code)
        : FCode(std::move(Code))
    {}
    bool Holds() const;

private:
    TScriptCode FCode;
};

class TIfStmt : public TScriptStmt
{
public:
    TIfStmt(TScriptCode Cond, TScriptStmtPtr Then, TScriptStmtPtr Else)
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
    TWhileStmt(TScriptCode Cond, TScriptStmtPtr Body)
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
    TRepeatStmt(TScriptStmts Body, TScriptCode Cond)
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
    TForStmt(int Slot, TScriptCode From, TScriptCode To, bool Down, TScriptStmtPtr Body)
        : FSlot(Slot)
        , FFrom(std::move(From))
        , FTo(std::move(To))
        , FDown(Down)
        , FBody(std::move(Body))
    {}
    TScriptFlow Exec(TScriptFrame &Frame) const override;

private:
    static qint64 BoundOf(const TScriptCode &Code);

    int FSlot;
    TScriptCode FFrom;
    TScriptCode FTo;
    bool FDown;
    TScriptStmtPtr FBody;
};

struct TCaseLabel
{
    TScriptCode Low;
    // Set for a range "Low..High".
    bool IsRange = false;
    TScriptCode High;
};

struct TCaseBranch
{
    std::vector<TCaseLabel> Labels;
    TScriptStmtPtr Body;
};

class TCaseStmt : public TScriptStmt
{
public:
    TCaseStmt(TScriptCode Selector, std::vector<TCaseBranch> Branches, TScriptStmts Else)
        : FSelector(std::move(Selector))
        , FBranches(std::move(Branches))
        , FElse(std::move(Else))
    {}
    TScriptFlow Exec(TScriptFrame &Frame) const override;

private:
    bool Matches(const TCaseLabel &Label, const TScriptValue &Selector) const;

    TScriptCode FSelector;
    std::vector<TCaseBranch> FBranches;
    TScriptStmts FElse;
    // The selector's value, kept apart from the labels' steps.
    mutable TScriptValue FSelectorValue;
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
