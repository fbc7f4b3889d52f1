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
    // The host's source-field values that the codes point into, and where they were at compile time.
    const std::vector<TScriptValue> *FieldValues = nullptr;
    const TScriptValue *FieldData = nullptr;
    size_t FieldCount = 0;

    bool FieldValuesInPlace() const
    {
        return !FieldValues || (FieldValues->data() == FieldData && FieldValues->size() == FieldCount);
    }
};

// Raises EScriptError at the first fault.
std::unique_ptr<TScriptProgramImpl> CompileScript(const QString &Source, const TScriptAdapter &Adapter,
                                                  const TScriptHost &Host);

} // namespace ferrolin
