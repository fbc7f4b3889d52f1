#pragma once

// The compiled form of a script: a tree of expression and statement nodes whose names are already
// bound to variable slots and function callbacks. Internal to the interpreter.

#include "script/ScriptAdapter.h"
#include "script/ScriptValue.h"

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

    virtual TScriptValue Eval(TScriptFrame &Frame) const = 0;
    // The slot of a variable reference, -1 for any other expression.
    virtual int Slot() const { return -1; }

    int Line() const { return FLine; }
    int Column() const { return FColumn; }

private:
    int FLine;
    int FColumn;
};

using TScriptExprPtr = std::unique_ptr<TScriptExpr>;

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

} // namespace ferrolin
