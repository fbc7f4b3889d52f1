#pragma once

// The Python runner with which a user tries a calculation written in Python: an embedded CPython,
// started at the first script in an isolated configuration (no environment variables, no user
// site folder, no signal handlers of its own) and kept for the life of the process.
//
// A runner has its own main namespace, which carries over from one script to the next, holding:
//   GetVariable(name)         the text of a package variable ('' when no one answers)
//   SetVariable(name, value)  sets a package variable to the text of value
//   WriteToLog(message)       logs the text of message as "Information"
//   Result                    an object whose attribute Value (in any letter case) is the result
// Text that a script prints goes nowhere.

#include "foundation/ZelTypes.h"
#include "script/ScriptValue.h"

#include <QString>

#include <memory>

namespace ferrolin {

class TPythonDM
{
public:
    // Starts the Python runtime when no runner did yet; raises EZelError when it cannot start.
    TPythonDM();
    ~TPythonDM();

    TPythonDM(const TPythonDM &) = delete;
    TPythonDM &operator=(const TPythonDM &) = delete;

    TOnGetVariable OnGetVariable;
    TOnSetVariable OnSetVariable;
    TWriteToLog OnWriteLog;

    // Runs Script as a sequence of statements in the runner's namespace, after a round trip through
    // the 8-bit code page (characters it lacks become "?"), carriage returns removed and a final
    // line feed added. A syntax error or an exception the script does not catch raises
    // EScriptError with Python's message, and the line and column of the script it arose at.
    void Execute(const QString &Script);

    // Binds the identifier Name in the runner's namespace to the text Value, so a script reads it
    // as a variable. EZelError when Name is no Python identifier.
    void SetName(const QString &Name, const QString &Value);

    // The current Result.Value: None as null, Booleans, integers, floating-point numbers and texts
    // as themselves, any other object as its text.
    TScriptValue ResultValue() const;

private:
    struct TNamespace;
    std::unique_ptr<TNamespace> FNamespace;
};

// Runs Script in the process-wide runner (made at the first call, without events) and returns
// Result.Value.
TScriptValue PythonExecute(const QString &Script);

} // namespace ferrolin
