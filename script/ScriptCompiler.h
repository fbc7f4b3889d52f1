#pragma once

// Turns a script's tokens into its compiled form. Internal to the interpreter.

#include "script/ScriptInterpreter.h"
#include "script/ScriptNodes.h"

namespace ferrolin {

class TScriptProgramImpl
{
public:
    QString Source;
    QString RewrittenSource;
    // The constants and working values of every code below.
    TScriptStore Store;
    TScriptStmts Body;
    // Slot 0 is Result; every slot starts a run with its default (constants with their value).
    std::vector<TScriptValue> SlotDefaults;
    std::vector<std::pair<int, TScriptCode>> ConstantInits;
    TScriptFrame Frame;
    // Set when the script is one expression and declares nothing (most calculations and filters):
    // a run then only runs its code.
    const TScriptCode *SingleExpression = nullptr;
};

// Raises EScriptError at the first fault.
std::unique_ptr<TScriptProgramImpl> CompileScript(const QString &Source, const TScriptAdapter &Adapter,
                                                  const TScriptHost &Host);

} // namespace ferrolin
